// The editor's text operations and its font registry. Fonts are registered once by name and
// loaded into each drawing context at every paint (loading an already loaded name costs a lookup).

#include <cmath>
#include <cstring>
#include <memory>

#include "resources/EmbeddedFonts.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_font_cache.h"

namespace
{
int HAlignOf(const TextStyle& style)
{
  // 0 and 2 pass through; any other value, such as -1 or 7, becomes 1.
  return style.hAlign == 0 || style.hAlign == 2 ? style.hAlign : 1;
}

int VAlignOf(const TextStyle& style)
{
  return style.vAlign == 0 || style.vAlign == 2 ? style.vAlign : 1;
}

bool IsEmptyText(const char* text)
{
  return text == nullptr || text[0] == '\0';
}
} // namespace

// Makes a registered font current in text for this context. After a failed apply_font the
// font_index is already overwritten, so callers must not draw or measure on false.
bool IGraphics::SelectFont(qg_context& context, qgraphics_text& text, const TextStyle& style)
{
  if (FindFont(style.fontName) < 0)
    return false;
  // This is the context's own index, not the registry position that FindFont returns; the two need
  // not match, since a record can fail to load and fallback-only records load later.
  text.font_index = context.find_font(style.fontName);
  if (!text.apply_font(context))
    return false;
  text.set_font_size(context, style.size);
  return true;
}

void IGraphics::DrawText(const TextStyle& style, const char* text, const RectF& rect)
{
  if (IsEmptyText(text))
    return;
  // Pushed even when no rotation follows, so that the single PopTransform at the end matches on
  // each path, including the one where the font cannot be selected.
  PushTransform();
  if (style.rotation != 0.f)
  {
    double dx = 0.0, dy = 0.0;
    // The offset comes from the unrotated rect, the angle and the alignment. The translation must
    // go into mTransform ahead of the rotation; swapping the two steps would place the text
    // elsewhere.
    qgraphics_text::rotated_placement_offset(rect, style.rotation, HAlignOf(style), VAlignOf(style), dx, dy);
    mTransform.Multiply(AffineMatrix::Translation(dx, dy));
    Rotate(style.rotation);
  }
  if (mContext != nullptr && SelectFont(*mContext, mText, style))
  {
    // Snapping is asked for when the origin is off the pixel grid: (10.5, 20) sets it, (10, 20)
    // does not. It is tested after the rotation offset has gone in, because that offset can make
    // the origin fractional.
    mText.pixel_snap = mTransform.x0 != std::floor(mTransform.x0) || mTransform.y0 != std::floor(mTransform.y0);
    mText.draw(*mContext, text, style.size, style.color, rect, HAlignOf(style), VAlignOf(style));
  }
  PopTransform();
}

float IGraphics::MeasureText(const TextStyle& style, const char* text, RectF& rect)
{
  if (IsEmptyText(text) || mContext == nullptr || !SelectFont(*mContext, mText, style))
    return 0.f;
  return static_cast<float>(mText.measure_text_in_rect(*mContext, style, text, rect));
}

WrappedTextSize IGraphics::DrawTextWrapped(const TextStyle& style, const char* text, const RectF& rect,
                                           float lineSpacing)
{
  WrappedTextSize size;
  if (IsEmptyText(text) || mContext == nullptr || !SelectFont(*mContext, mText, style))
    return size;
  mText.line_spacing = lineSpacing;
  mText.draw_wrapped(*mContext, text, style.size, style.color, rect, HAlignOf(style), VAlignOf(style));
  const qg_wrapped_size measured = mText.measure_wrapped(*mContext, text, style.size, rect);
  size.width = static_cast<float>(measured.width);
  size.height = static_cast<float>(measured.height);
  return size;
}

WrappedTextSize IGraphics::MeasureTextWrapped(const TextStyle& style, const char* text, const RectF& rect,
                                              float lineSpacing)
{
  WrappedTextSize size;
  if (IsEmptyText(text) || mContext == nullptr || !SelectFont(*mContext, mText, style))
    return size;
  mText.line_spacing = lineSpacing;
  const qg_wrapped_size measured = mText.measure_wrapped(*mContext, text, style.size, rect);
  size.width = static_cast<float>(measured.width);
  size.height = static_cast<float>(measured.height);
  return size;
}

// ---- Font registry ----

int IGraphics::FindFont(const char* name) const
{
  if (name == nullptr)
    return -1;
  const int n = NFonts();
  for (int i = 0; i < n; ++i)
    if (mFonts[static_cast<std::size_t>(i)].name == name)
      return i;
  return -1;
}

// Stores the data pointer, not a copy: LoadFontRecord reads it again for a new context, so the
// bytes must stay valid as long as the record. A name already registered returns true and keeps
// its first data, even if the new data differs.
bool IGraphics::RegisterMemoryFont(const char* name, const void* data, int size)
{
  if (name == nullptr)
    return false;
  if (FindFont(name) >= 0)
    return true;
  // The platform font lives only for this statement, long enough to fill the scaled-font cache. A
  // failed load does not stop the registration.
  if (std::unique_ptr<PlatformFont> font{LoadFontFromMemory(name, data, size)})
    CacheScaledFont(name, font.get());
  FontRecord record;
  record.name = name;
  record.fromMemory = true;
  record.data = data;
  record.size = size;
  mFonts.push_back(std::move(record));
  // Resetting the serial makes the next LoadFontsOnce load again into a context it has already
  // served, provided that context's serial is not 0; otherwise the new record would not reach it.
  mFontsContextSerial = 0;
  return true;
}

bool IGraphics::RegisterNamedFont(const char* name, const char* source)
{
  if (name == nullptr)
    return false;
  if (FindFont(name) >= 0)
    return true;
  if (std::unique_ptr<PlatformFont> font{LoadFontResource(name, source != nullptr ? source : "")})
    CacheScaledFont(name, font.get());
  FontRecord record;
  record.name = name;
  record.source = source != nullptr ? source : "";
  mFonts.push_back(std::move(record));
  mFontsContextSerial = 0;
  return true;
}

bool IGraphics::AddFallbackFont(const char* fontName, const char* fallbackName, const void* data, int size,
                                const char* path, int faceIndex)
{
  if (fontName == nullptr || fallbackName == nullptr)
    return false;
  // Kept as an index because the registration below appends to mFonts and may move its records;
  // the reference to fallbackNames is taken only afterwards.
  const int font = FindFont(fontName);
  if (font < 0)
    return false;
  if (FindFont(fallbackName) < 0)
  {
    bool registered = false;
    if (data != nullptr && size > 0)
      registered = RegisterMemoryFont(fallbackName, data, size);
    else if (path != nullptr && path[0] != '\0')
      registered = RegisterNamedFont(fallbackName, path);
    if (!registered)
      return false;
    // The name was not found above, so a successful registration has just appended it and back()
    // is that record. A fallback registered earlier skips this and keeps its own flag and face
    // index.
    mFonts.back().fallbackOnly = true;
    mFonts.back().faceIndex = faceIndex > 0 ? faceIndex : 0;
  }
  std::vector<std::string>& names = mFonts[static_cast<std::size_t>(font)].fallbackNames;
  for (const std::string& existing : names)
    if (existing == fallbackName)
      return true;
  names.emplace_back(fallbackName);
  mFontsContextSerial = 0;
  return true;
}

int IGraphics::LoadFontRecord(qg_context& context, const FontRecord& record)
{
  const int loaded = context.find_font(record.name);
  if (loaded >= 0)
    return loaded;
  if (record.fromMemory && record.faceIndex > 0)
  {
    qg_font_cache* cache = qg_font_cache::of(context, true);
    // A negative size is passed as 0; cast directly, -1 would become the largest 64-bit value.
    return cache != nullptr ? cache->add_from_memory(record.name, static_cast<const std::uint8_t*>(record.data),
                                                     record.size > 0 ? static_cast<std::uint64_t>(record.size) : 0,
                                                     record.faceIndex)
                            : -1;
  }
  if (record.fromMemory)
  {
    context.add_font_from_memory(record.name, static_cast<const unsigned char*>(record.data),
                                 record.size > 0 ? static_cast<std::size_t>(record.size) : 0);
    return context.find_font(record.name);
  }
  // A source is an embedded font's name, or else a font file's path.
  if (FindEmbeddedFont(record.source) != nullptr)
  {
    mText.add_font_from_resource(context, record.name, record.source);
    return context.find_font(record.name);
  }
  if (context.kind != qg_context::kCairo)
    return -1;
  qg_font_cache* cache = qg_font_cache::of(context, true);
  return cache != nullptr ? cache->add_from_file(record.name, record.source, record.faceIndex) : -1;
}

void IGraphics::LoadFontsOnce(qg_context& context)
{
  if (context.serial == mFontsContextSerial)
    return;
  LoadFontsIntoContext(context);
  mFontsContextSerial = context.serial;
  ++mFontLoadCount;
}

void IGraphics::LoadFontsIntoContext(qg_context& context)
{
  // Main fonts go first because the second pass needs their indices in the context. Fallback-only
  // records wait there until a loaded main font names them, and a fallback that fails to load does
  // not stop the next one.
  for (const FontRecord& record : mFonts)
    if (!record.fallbackOnly)
      LoadFontRecord(context, record);
  for (const FontRecord& record : mFonts)
  {
    if (record.fallbackOnly || record.fallbackNames.empty())
      continue;
    const int index = context.find_font(record.name);
    if (index < 0 || context.kind != qg_context::kCairo)
      continue;
    for (const std::string& fallbackName : record.fallbackNames)
    {
      const int fallback = FindFont(fallbackName.c_str());
      if (fallback < 0 || LoadFontRecord(context, mFonts[static_cast<std::size_t>(fallback)]) < 0)
        continue;
      if (qg_font_cache* cache = qg_font_cache::of(context, false))
        cache->link_fallback(index, fallbackName);
    }
  }
}
