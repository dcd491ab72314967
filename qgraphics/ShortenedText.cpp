/*
 * Shortens labels by trial: a candidate is cut at character starts, measured through
 * IGraphicsDrawing and returned as soon as it fits. The two caches wrap ShortenMiddle and remember
 * the inputs of the last run, because each attempt costs a measurement.
 */
#include "qgraphics/ShortenedText.h"

#include "qgraphics/IGraphicsDrawing.h"
#include "qgraphics/qgraphics_text.h"

#include <vector>

namespace
{

float Measure(IGraphicsDrawing& graphics, const TextStyle& style, const std::string& text)
{
  RectF rect;
  return graphics.MeasureText(style, text.c_str(), rect);
}

// Byte offsets of every character start, plus the end.
std::vector<std::size_t> CharStarts(const std::string& text)
{
  // The list has one entry more than there are characters: a 1-byte and a 2-byte character give 0,
  // 1, 3. Entry n is thus also the byte length of the first n characters.
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at < text.size(); at += Utf8CharLength(text, at))
    starts.push_back(at);
  starts.push_back(text.size());
  return starts;
}

} // namespace

std::string TruncateTextToWidth(IGraphicsDrawing& graphics, const TextStyle& style, const std::string& text,
                                float width)
{
  if (text.empty())
    return text;
  const std::vector<std::size_t> starts = CharStarts(text);
  // Goes from the whole text down to one character; the empty prefix is not tried.
  for (std::size_t n = starts.size() - 1; n >= 1; --n)
  {
    std::string prefix = text.substr(0, starts[n]);
    if (Measure(graphics, style, prefix) <= width)
      return prefix;
  }
  return text;
}

std::string ShortenMiddle(IGraphicsDrawing& graphics, const TextStyle& style, const std::string& text,
                          float width, float ratio)
{
  if (text.empty() || Measure(graphics, style, text) <= width)
    return text;
  const std::vector<std::size_t> starts = CharStarts(text);
  const long length = static_cast<long>(starts.size()) - 1; // in characters
  if (length < 2)
    return text;
  const long d = static_cast<long>((length - 1) * ratio);
  // Also catches a ratio of 1, which would divide by zero below.
  if (d + 1 >= length)
    return text;
  const float f = ratio / (1.f - ratio);
  float sum = 0.f;
  for (long k = 0;; ++k)
  {
    // The sum keeps the fractions, so uneven ratios even out over the steps.
    sum += f;
    // left is the last character kept before the dots and gap the first one after. Ten characters
    // at ratio 0.5 give d = 4 and f = 1, so "abcdefghij" becomes "abcd...ghij", then "abc...hij".
    const long left = d - static_cast<long>(sum);
    const long gap = d + 2 + k;
    // gap grows by one each turn, so the loop ends; at least one character stays on either side.
    if (left < 0 || left > length - 1 || gap < 0 || gap > length - 1)
      return text;
    std::string candidate = text.substr(0, starts[static_cast<std::size_t>(left + 1)]);
    candidate += "...";
    candidate += text.substr(starts[static_cast<std::size_t>(gap)]);
    if (Measure(graphics, style, candidate) <= width)
      return candidate;
  }
}

bool CachedText::Update(IGraphicsDrawing& graphics, const TextStyle& style, const std::string& text, float w,
                        float r)
{
  // made forces the first run, when empty inputs could equal the initial fields.
  if (made && text == source && style.size == size && w == width && r == ratio)
    return false;
  result = ShortenMiddle(graphics, style, text, w, r);
  source = text;
  size = style.size;
  width = w;
  ratio = r;
  made = true;
  return true;
}

bool CachedMultilineText::Update(IGraphicsDrawing& graphics, const TextStyle& style, const std::string& text,
                                 float w, float r)
{
  if (made && text == source && style.size == size && w == width && r == ratio)
    return false;
  result.clear();
  std::size_t start = 0;
  bool first = true;
  while (start < text.size())
  {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    // Tested by flag, not by an empty result, so that a blank first line keeps its break. A break
    // at the very end of the text is not copied: "a\n" gives "a".
    if (!first)
      result += '\n';
    result += ShortenMiddle(graphics, style, text.substr(start, end - start), w, r);
    first = false;
    start = end + 1;
  }
  source = text;
  size = style.size;
  width = w;
  ratio = r;
  made = true;
  return true;
}
