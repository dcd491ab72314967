/*
 * Edits one time span that is held in two parameters, an index into the span list and a custom
 * length in seconds. The handlers that change it work in the same order: record the old span,
 * change the parameters, scale the scroll offset by new span over old, then save. A drag, a wheel
 * turn or a reset first leaves any custom span, which would otherwise hide the index. A typed
 * entry goes through ParseSpanSeconds and sets only the custom length.
 */
#include "meter/displays/WindowSizeKnob.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/Formatting.h"
#include "meter/core/ParameterIndex.h"
#include "meter/displays/DisplayProperties.h"
#include "qgraphics/qg_context.h"

namespace
{
constexpr long long kMaxCustomSeconds = 86400;
// Parts are held here before they are multiplied, so that no sum can overflow 64 bits.
constexpr long long kPartCap = 1'000'000'000'000LL;

// The base-10 integer the text starts with (after blanks); digits only, as the field takes no sign.
bool LeadingDigits(const std::string& text, long long& out)
{
  // The digit test is what keeps a minus sign out, as from_chars would accept one. Text after the
  // number is ignored, so "30s" gives 30. A number too long for 64 bits makes from_chars fail and
  // the text is refused, while a smaller one above kPartCap is cut to it.
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
    ++i;
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i])))
    return false;
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value, 10);
  if (ec != std::errc())
    return false;
  out = std::min(value, kPartCap);
  return true;
}

void ReplaceSuffix(std::string& text, const std::string& from, const std::string& to)
{
  if (text.size() >= from.size() && text.compare(text.size() - from.size(), from.size(), from) == 0)
    text.replace(text.size() - from.size(), from.size(), to);
}
} // namespace

WindowSizeKnob::WindowSizeKnob(IPlugBase* plug, DisplayProperties* display, const RectF& rect, double gearing)
    : QKnobBase(plug, rect, Param::GraphWindowSize, gearing), mDisplay(display)
{
  QKnobDesignQG::Init();
  mTextEntryEnabled = false; // its double-click does not consult the flag
  SetTextEntryLength(kTextEntryLength);
}

IParam* WindowSizeKnob::SpanIndexParam() const
{
  return mPlug != nullptr ? mPlug->GetParam(Param::GraphWindowSize) : nullptr;
}

IParam* WindowSizeKnob::CustomSpanParam() const
{
  return mPlug != nullptr ? mPlug->GetParam(Param::CustomWindowLength) : nullptr;
}

// Returns 0 when a parameter is missing, and KeepScrollPosition takes a recorded 0 as nothing to
// scale from.
int WindowSizeKnob::CurrentSpan() const
{
  const IParam* index = SpanIndexParam();
  const IParam* custom = CustomSpanParam();
  if (index == nullptr || custom == nullptr)
    return 0;
  return GraphTimeSpan(index->Int(), custom->Int());
}

std::string WindowSizeKnob::SpanText() const { return FormatCentiseconds(CurrentSpan()); }

// At most one replacement applies, because after it the text ends in a bare letter with no blank
// before its unit.
std::string WindowSizeKnob::EntryText() const
{
  std::string text = SpanText();
  ReplaceSuffix(text, " sec", "s");
  ReplaceSuffix(text, " min", "m");
  ReplaceSuffix(text, " hrs", "h");
  return text;
}

// The search relies on list spans rising with the index. If neighbouring entries were 1000 and
// 3000, a custom span of 2000 would go to 3000, or to 1000 towards lower; a custom span of exactly
// 3000 stays there in both directions.
void WindowSizeKnob::LeaveCustomSpan(bool towardsLower)
{
  IParam* index = SpanIndexParam();
  IParam* custom = CustomSpanParam();
  if (index == nullptr || custom == nullptr || custom->Int() == 0)
    return;
  // Read before the custom length is reset, since afterwards CurrentSpan would report the list
  // entry.
  const int current = CurrentSpan();
  custom->Set(custom->GetDefault());
  const int first = static_cast<int>(index->GetMin());
  const int last = static_cast<int>(index->GetMax());
  int chosen = last; // a custom span beyond the list goes to its end
  for (int i = first; i <= last; ++i)
    if (GraphTimeSpan(i, 0) >= current)
    {
      chosen = i;
      if (towardsLower && GraphTimeSpan(i, 0) > current)
        chosen = std::max(first, i - 1);
      break;
    }
  const double stored = index->Set(index->Constrain(chosen));
  // The knob's own value has to follow the index, or the push in SetDirty(true) would put the old
  // one back.
  mValue = index->ToNormalized(stored);
  SetDirty(true);
  SaveKnobParameter(mPlug, Param::CustomWindowLength);
}

void WindowSizeKnob::KeepScrollPosition()
{
  if (mDisplay == nullptr || mPreviousSpan <= 0)
    return;
  // Only a negative offset is scaled. Going from span 1000 to 3000 turns an offset of -500 into
  // -1500. The division is done in double, as whole numbers would lose the ratio.
  const int length = mDisplay->AnimatedLength();
  if (length < 0)
    mDisplay->SetLength(static_cast<int>(static_cast<double>(CurrentSpan()) / mPreviousSpan * length));
}

void WindowSizeKnob::OnMouseDown(float x, float y, const MouseModifiers& mod)
{
  if (mod.right)
  {
    OnMouseDblClick(x, y, mod);
    return;
  }
  // Reloads the value from the parameter, so the relative steps of a following drag start from the
  // current index.
  if (const IParam* index = SpanIndexParam())
    mValue = index->GetNormalized();
  SetDirty(false);
  SaveKnobParameter(mPlug, Param::GraphWindowSize);
}

void WindowSizeKnob::OnMouseUp(float x, float y, const MouseModifiers& mod)
{
  SetDirty(false);
  QKnobBase::OnMouseUp(x, y, mod);
}

void WindowSizeKnob::OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod)
{
  // The span is recorded anew for each drag event, so each one scales the offset by its own change
  // and not by the whole drag's.
  RecordSpan();
  LeaveCustomSpan(dy > 0);
  // Added after LeaveCustomSpan, which overwrites mValue.
  mValue += DragStep(dx, dy, mod);
  SetDirty(true);
  KeepScrollPosition();
  SaveKnobParameter(mPlug, Param::GraphWindowSize);
}

void WindowSizeKnob::OnMouseWheel(float x, float y, const MouseModifiers& mod, float deltaNotches)
{
  const IParam* index = SpanIndexParam();
  if (index == nullptr)
    return;
  RecordSpan();
  // A positive turn starts from the entry below the custom span, so that the step added next moves
  // up from there and does not begin past it. The index is then read again because this call may
  // have changed it.
  LeaveCustomSpan(deltaNotches > 0);
  mValue = index->GetNormalized() + deltaNotches * WheelNotchDelta(*index, IsFineEdit(mod));
  SetDirty(true);
  KeepScrollPosition();
  SaveKnobParameter(mPlug, Param::GraphWindowSize);
}

void WindowSizeKnob::OnMouseDblClick(float x, float y, const MouseModifiers& mod)
{
  const IParam* index = SpanIndexParam();
  if (index == nullptr)
    return;
  RecordSpan();
  if (mod.control || mod.right)
  {
    // The custom length must go first, as it would override the default index. The direction does
    // not matter here, since the default replaces the chosen entry.
    LeaveCustomSpan(false);
    mValue = index->ToNormalized(index->GetDefault());
    mDefaultValue = mValue;
    SetDirty(true);
    KeepScrollPosition();
  }
  else
  {
    // Nothing changes yet on this path; OnTextEntryDone receives the text later and records the
    // span again itself.
    SetTextEntryCharacters(kEntryCharacters, false);
    OpenTextEntry(mText, mDrawRect, EntryText());
  }
  SaveKnobParameter(mPlug, Param::GraphWindowSize);
}

// A colon is looked for first, then unit letters, and otherwise the number is minutes. "1:30" is
// 90 s, "1:15:53" and "1h 15m 53s" are both 4553 s, and "5" is 300 s. "1500" would be 90000 s and
// is held at 86400.
std::optional<long long> WindowSizeKnob::ParseSpanSeconds(const std::string& typed)
{
  std::string text(typed);
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  long long seconds = 0;
  if (text.find(':') != std::string::npos)
  {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
      parts.push_back(text.substr(start, colon - start));
    parts.push_back(text.substr(start));
    long long h = 0, m = 0, s = 0;
    // Parts after the third are not read, and an empty part such as the one in ":30" refuses the
    // whole entry. Parts may exceed 59: "90:00" is 5400 s.
    if (parts.size() >= 3)
    {
      if (!LeadingDigits(parts[0], h) || !LeadingDigits(parts[1], m) || !LeadingDigits(parts[2], s))
        return std::nullopt;
    }
    else if (!LeadingDigits(parts[0], m) || !LeadingDigits(parts[1], s))
      return std::nullopt;
    seconds = h * 3600 + m * 60 + s;
  }
  else if (text.find_first_of("hms") != std::string::npos)
  {
    std::string digits;
    bool any = false;
    for (char c : text)
    {
      // Digits gather until a unit letter closes them, and other characters are skipped, so "1 5m"
      // counts as 15 minutes. A unit with no digits before it refuses the entry.
      if (std::isdigit(static_cast<unsigned char>(c)))
        digits += c;
      else if (c == 'h' || c == 'm' || c == 's')
      {
        long long n = 0;
        if (!LeadingDigits(digits, n))
          return std::nullopt;
        seconds += n * (c == 'h' ? 3600 : c == 'm' ? 60 : 1);
        seconds = std::min(seconds, kPartCap);
        digits.clear();
        any = true;
      }
    }
    if (!any)
      return std::nullopt;
  }
  else
  {
    long long minutes = 0;
    if (!LeadingDigits(text, minutes))
      return std::nullopt;
    seconds = minutes * 60;
  }
  return std::min(seconds, kMaxCustomSeconds);
}

void WindowSizeKnob::OnTextEntryDone(const char* text)
{
  IParam* index = SpanIndexParam();
  IParam* custom = CustomSpanParam();
  if (index == nullptr || custom == nullptr || text == nullptr)
    return;
  RecordSpan();
  const std::optional<long long> seconds = ParseSpanSeconds(text);
  // Unreadable text leaves both parameters as they were.
  if (!seconds)
    return;
  custom->Set(custom->Constrain(static_cast<double>(*seconds)));
  // The index keeps its value; pushing it again lets SetDirty(true) report the change while the
  // new custom length decides the span.
  mValue = index->GetNormalized();
  SetDirty(true);
  KeepScrollPosition();
  SaveKnobParameter(mPlug, Param::CustomWindowLength);
  SaveKnobParameter(mPlug, Param::GraphWindowSize);
}

void WindowSizeKnob::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const IParam* theme = mPlug != nullptr ? mPlug->GetParam(Param::PluginDarkTheme) : nullptr;
  const ColorARGB color = theme != nullptr && theme->Bool() ? ColorARGB(255, 210, 210, 210)
                                                            : ColorARGB(255, 29, 31, 35);
  ctx->save();
  DrawBox(*ctx, mDrawRect, color, true, false, ColorARGB(255, 250, 250, 250));
  font_index = ctx->find_font(kFontName);
  qgraphics_text::draw(*ctx, SpanText(), kTextSize, color, mDrawRect, TextStyle::kCenter, TextStyle::kMiddle);
  ctx->restore();
}
