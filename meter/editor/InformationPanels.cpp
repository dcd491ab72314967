/*
 * Draws three passive displays from the plug-in's current parameters: a helper text block, an info
 * icon with a hover popup, and a tint over the readouts. The popup's rows come from the kRows
 * table: BuildGroup filters and formats them into newline-separated columns, and DrawPopup
 * measures, places and draws those columns. Animations carry the hover, slide and tint states
 * between draws, and drawing reads their values. PresetTargetsInfo also changes its own draw rect,
 * which grows with the open popup and shrinks back once the hover value reaches zero.
 */
#include "meter/editor/InformationPanels.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/Formatting.h"
#include "engine/ChannelLayouts.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/core/ParameterIndex.h"
#include "meter/editor/InfoPopupDrawing.h"
#include "qgraphics/qg_backend.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr const char* kFallbackFont = "OpenSans-SemiBold";
constexpr const char* kValueFont = "OpenSans-SemiBold";
constexpr const char* kHeadingFont = "OpenSans-ExtraBold";

// Switches count as on from 0.5 upwards; a missing parameter counts as off.
bool ParamOn(IPlugBase& plug, int index)
{
  const IParam* p = plug.GetParam(index);
  return p != nullptr && p->Value() >= 0.5;
}

double ParamValue(IPlugBase& plug, int index)
{
  const IParam* p = plug.GetParam(index);
  return p != nullptr ? p->Value() : 0.0;
}

ColorARGB WithAlpha(const ColorARGB& c, double alpha01)
{
  // Replaces the colour's own alpha instead of multiplying it. The cast truncates, so 0.5 gives
  // 127.
  return ColorARGB(static_cast<int>(std::clamp(alpha01, 0.0, 1.0) * 255.0), c.r, c.g, c.b);
}

// Connected channels from the first one up to the first unconnected one.
template <class IsConnected> int LeadingConnected(int channels, IsConnected connected)
{
  // A gap ends the count: connected, connected, open, connected gives 2.
  int n = 0;
  while (n < channels && connected(n))
    ++n;
  return n;
}

const char* DeliverableText(int apiKind)
{
  switch (apiKind)
  {
  case kApiVst2: return "VST2 64 Bit";
  case kApiVst3: return "VST3 64 Bit";
  case kApiAax: return "AAX 64 Bit";
  case kApiStandalone: return "Application 64 Bit";
  default: return "";
  }
}

// One row of the popup: its label, limits and unit kind.
struct LimitRow
{
  int group;
  const char* label;
  int lower;
  int upper;
  // 0 loudness (LU, LKFS or LUFS, relative to the target in relative mode), else the fixed unit.
  const char* unit;
};

// Table order is display order within a group. A null unit marks the loudness rows, the only ones
// BuildGroup shifts by the target in relative mode.
constexpr LimitRow kRows[] = {
    {1, "INTEGRATED", Param::IntegratedAlertLow, Param::IntegratedAlertHigh, nullptr},
    {1, "INTEGRATED DIAL", Param::IntegratedDialAlertLow, Param::IntegratedDialAlertHigh, nullptr},
    {1, "LOUDNESS RANGE", Param::RangeAlertLow, Param::RangeAlertHigh, "LU"},
    {1, "LOUDNESS RANGE DIAL", Param::RangeDialAlertLow, Param::RangeDialAlertHigh, "LU"},
    {1, "AVERAGE DYNAMICS (PLR)", Param::AverageDynamicsAlertLow, Param::AverageDynamicsAlertHigh, "LU"},
    {1, "MOMENTARY HOLD", Param::MomentaryMaxAlertLow, Param::MomentaryMaxAlertHigh, nullptr},
    {1, "SHORT TERM HOLD", Param::ShortTermMaxAlertLow, Param::ShortTermMaxAlertHigh, nullptr},
    {1, "TRUE PEAK HOLD", Param::TruePeakMaxAlertLow, Param::TruePeakMax, "dB"},
    {2, "SHORT TERM", Param::ShortTermAlertLow, Param::ShortTermAlertHigh, nullptr},
    {2, "REALTIME DYNAMICS", Param::DynamicsAlertLow, Param::DynamicsAlertHigh, "LU"},
};

// Relative mode wins over the LKFS/LUFS choice; TargetUnit ignores it because the target itself is
// an absolute value.
const char* LoudnessUnit(IPlugBase& plug)
{
  if (ParamOn(plug, Param::RelativeScale))
    return "LU";
  return ParamOn(plug, Param::UseLkfsUnit) ? "LKFS" : "LUFS";
}

double Tenths(double v)
{
  // Halves round away from zero: -23.25 becomes -23.3.
  return std::round(v * 10.0) / 10.0;
}

// Appends a row's entry; a line break first once the column holds text, so that the
// bottom-aligned columns keep every value on its row's line.
void AddEntry(std::string& column, const std::string& entry)
{
  // Leading blanks add no line: the entries "", "", "-1.0" leave just "-1.0", which bottom
  // alignment still puts on the third row. A later blank does count: "-1.0", "" gives "-1.0" plus
  // a line break, which holds the last row open.
  if (!column.empty())
    column += '\n';
  column += entry;
}

TextStyle Style(const char* font, float size, const ColorARGB& color, int h, int v)
{
  return TextStyle(font, size, color, h, v);
}
} // namespace

// ---- DebugInfo ----

DebugInfo::DebugInfo(IPlugBase* plug, const RectF& rect) : IControl(rect)
{
  if (plug != nullptr)
    SetPlug(plug);
}

std::string DebugInfo::Text(IPlugBase& plug)
{
  const int busChannels = static_cast<int>(plug.GetHostInputChannelValue());
  // The layout follows the host's channel number, while the two counts below follow the connected
  // pins, so they can differ.
  const ChannelLayout layout = plug.GetDefaultChannelLayout(busChannels);
  const int inputs = LeadingConnected(plug.NInChannels(), [&](int i) { return plug.IsInChannelConnected(i); });
  const int outputs = LeadingConnected(plug.NOutChannels(), [&](int i) { return plug.IsOutChannelConnected(i); });
  std::string text = "HELPER INFORMATION:\n\n";
  text += std::string("Linux ") + DeliverableText(plug.GetApiKind()) + "\n";
  // There is no GPU back end: the editor always draws in software.
  text += "Software GUI Rendering\n\n";
  text += "Bus Configuration: " + LayoutName(AutomaticLayout{layout}, layout) + "\n";
  text += "Input Channels: " + FormatInteger(inputs) + "\n";
  text += "Output Channels: " + FormatInteger(outputs);
  return text;
}

void DebugInfo::Draw(IGraphics& graphics)
{
  IPlugBase* plug = GetPlug();
  if (plug == nullptr)
    return;
  graphics.FillRoundRect(ColorARGB(38, 20, 20, 20), mDrawRect, 2.f);
  const qg_backend* backend = graphics.GetBackend();
  // Points into the back end's own string, so it is used only within this call.
  const char* font =
      backend != nullptr && !backend->defaultFontName.empty() ? backend->defaultFontName.c_str() : kFallbackFont;
  const TextStyle style(font, 13.f, ColorARGB(255, 250, 250, 250), TextStyle::kLeft, TextStyle::kMiddle);
  const RectF inset(mDrawRect.left + 10, mDrawRect.top + 10, mDrawRect.right - 10, mDrawRect.bottom - 10);
  graphics.DrawTextWrapped(style, Text(*plug).c_str(), inset, 1.f);
}

// ---- PresetTargetsInfo ----

PresetTargetsInfo::PresetTargetsInfo(IPlugBase* plug, const RectF& rect, const AnimationClock& clock)
    : IControl(rect), mHover(clock), mSlide(clock)
{
  SetUpAnimation(mHover, 0.0, 1.0, kEaseQuintOut, kHoverInSeconds, kHoverOutSeconds);
  SetUpAnimation(mSlide, 0.0, 1.0, kEaseQuintOut, kSlideSeconds, kSlideSeconds);
  if (plug != nullptr)
    SetPlug(plug);
}

PresetTargetsInfo::~PresetTargetsInfo() = default;

void PresetTargetsInfo::OnAttached()
{
  RegisterOnce(mHover, this);
  RegisterOnce(mSlide, this);
}

PresetTargetsInfo::Group PresetTargetsInfo::BuildGroup(IPlugBase& plug, int group)
{
  Group g;
  const bool relative = ParamOn(plug, Param::RelativeScale);
  const double target = ParamValue(plug, Param::LoudnessTarget);
  for (const LimitRow& row : kRows)
  {
    if (row.group != group)
      continue;
    const IParam* lower = plug.GetParam(row.lower);
    const IParam* upper = plug.GetParam(row.upper);
    if (lower == nullptr || upper == nullptr)
      continue;
    // A limit at the end of its range means "not set"; the tolerance absorbs small conversion
    // errors. One such limit leaves its cell blank, two drop the whole row.
    const bool lowerAtEnd = std::fabs(lower->Value() - lower->GetMin()) <= 0.001;
    const bool upperAtEnd = std::fabs(upper->Value() - upper->GetMax()) <= 0.001;
    if (lowerAtEnd && upperAtEnd)
      continue;
    const bool loudness = row.unit == nullptr;
    const std::string unit = loudness ? LoudnessUnit(plug) : row.unit;
    // With a target of -23 in relative mode, a limit of -22 becomes 1.0. Rows with a fixed unit
    // keep their plain value.
    const auto value = [&](double v) { return FormatFixed(Tenths(loudness && relative ? v - target : v), 1); };
    // Each kept row makes one entry in all five columns, blank or not; skipping one for an unset
    // limit would move the other values off their rows.
    AddEntry(g.labels, row.label);
    AddEntry(g.minValues, lowerAtEnd ? std::string() : value(lower->Value()));
    AddEntry(g.minUnits, lowerAtEnd ? std::string() : unit);
    AddEntry(g.maxValues, upperAtEnd ? std::string() : value(upper->Value()));
    AddEntry(g.maxUnits, upperAtEnd ? std::string() : unit);
  }
  return g;
}

std::string PresetTargetsInfo::TargetText(IPlugBase& plug)
{
  return FormatFixed(Tenths(ParamValue(plug, Param::LoudnessTarget)), 1);
}

const char* PresetTargetsInfo::TargetUnit(IPlugBase& plug)
{
  return ParamOn(plug, Param::UseLkfsUnit) ? "LKFS" : "LUFS";
}

void PresetTargetsInfo::OnMouseOver(float, float, const MouseModifiers&)
{
  HeadToward(mHover, true);
}

void PresetTargetsInfo::OnMouseOut()
{
  HeadToward(mHover, false);
}

// Picks the colours that the next Draw uses, so a theme change shows after a tick. Without a
// plug-in the light theme's set applies.
void PresetTargetsInfo::OnTick()
{
  IPlugBase* plug = GetPlug();
  const bool dark = plug != nullptr && ParamOn(*plug, Param::PluginDarkTheme);
  mIconColor = dark ? ColorARGB(255, 210, 210, 210) : ColorARGB(255, 29, 31, 35);
  mPanelColor = dark ? ColorARGB(255, 49, 51, 53) : ColorARGB(255, 250, 250, 250);
  mTextColor = dark ? ColorARGB(255, 250, 250, 250) : ColorARGB(255, 29, 31, 35);
}

void PresetTargetsInfo::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  IPlugBase* plug = GetPlug();
  if (ctx == nullptr || plug == nullptr)
    return;
  const double h = mHover.GetValue();
  // The view window, sliding in from the left, covers the icon as it opens.
  HeadToward(mSlide, ParamOn(*plug, Param::ViewWindowOpen));
  const double s = mSlide.GetValue();

  const RectF icon(mTargetRect.left + 2, mTargetRect.top + 2, mTargetRect.right - 2, mTargetRect.bottom - 2);
  ctx->save();
  // The icon is cut off left of this edge, which moves from 304 to 320 as the slide runs from 0 to
  // 1, unless the draw rect starts further right. The width below is held at zero once the edge
  // passes the rect's right side.
  const double clipLeft = std::max<double>(mDrawRect.left, 304.0 + 16.0 * s);
  ctx->clip_rect(clipLeft, mDrawRect.top, std::max(0.0, mDrawRect.right - clipLeft), mDrawRect.H());
  DrawInfoIcon(graphics, icon, WithAlpha(ThroughColorStack(mIconColor), 0.5 + 0.5 * h));
  ctx->restore();

  // Undoes the enlarged draw rect that DrawPopup left behind, so the closed control covers just
  // its icon again.
  if (h <= 0.0)
  {
    mDrawRect = mTargetRect;
    mPanel = RectF();
    return;
  }
  DrawPopup(graphics, h);
}

// Expects the plug-in and the context to be non-null, as Draw has checked. Works in three passes:
// measure the text, place the groups while the panel's height and width grow, then draw with
// everything known.
void PresetTargetsInfo::DrawPopup(IGraphics& graphics, double h)
{
  IPlugBase& plug = *GetPlug();
  qg_context* ctx = graphics.GetContext();
  ColorAdjustStack* stack = GetColorAdjustStack();
  ColorAdjustStack local;
  // Without a shared stack a local one takes its place, so the code below needs no second path.
  ColorAdjustStack& colours = stack != nullptr ? *stack : local;
  colours.Push();
  // Multiplied, so the fade follows the hover and keeps any opacity already in force. The Pop at
  // the end must match this Push, or later users of a shared stack would inherit the fade.
  colours.Top().opacity *= static_cast<float>(h);
  const ColorARGB text = colours.Apply(mTextColor);

  const TextStyle value = Style(kValueFont, 15.f, text, TextStyle::kRight, TextStyle::kBottom);
  const TextStyle label = Style(kValueFont, 15.f, text, TextStyle::kLeft, TextStyle::kBottom);
  const TextStyle heading = Style(kHeadingFont, 15.f, text, TextStyle::kCenter, TextStyle::kTop);
  const TextStyle unitStyle = Style(kValueFont, 10.f, text, TextStyle::kLeft, TextStyle::kBottom);

  const auto measure = [&](const TextStyle& style, const char* s) {
    RectF r;
    graphics.MeasureText(style, s, r);
    return r;
  };
  // The sample strings are longer than the usual contents, so column widths stay fixed while the
  // values change.
  const RectF u = measure(unitStyle, "-LUFS-");
  const RectF targetLabel = measure(label, "LOUDNESS TARGET");
  const float Wl = targetLabel.W(), Hl = targetLabel.H();
  const float V = measure(value, "-99.9999").W();
  const float T = measure(heading, "PRESET INFO").H();
  // Keeps the division below defined when the measured height is zero.
  const float uH = u.H() > 0 ? u.H() : 1.f;
  // Stretches the line spacing of the small unit text to match the value rows. With heights of 18
  // and 12, r is 1.5 and the unit spacing 2.25, so both step by 27.
  const float r = Hl / uH;
  // Half the height difference less 1, the downward shift of the units against their values: 2 for
  // heights 18 and 12.
  const float o = (Hl - u.H()) / 2 - 1;

  const Group groups[2] = {BuildGroup(plug, 1), BuildGroup(plug, 2)};
  const char* headings[2] = {"ALERTS / TARGETS", "ALERTS"};
  struct Placed
  {
    // Offsets from the panel's top, except height, which is the measured label block. Groups
    // without rows keep zeros and are skipped when drawing.
    float separator = 0, heading = 0, rows = 0, height = 0;
  } placed[2];
  // Running height of the content, starting with the title and the target row. With T and Hl both
  // 18 it is 52, so the first group's separator is at 68, its heading at 84 and its rows at 118.
  float h0 = T + 16 + Hl;
  float W = Wl + 30 + V + 10 + u.W();
  for (int i = 0; i < 2; ++i)
  {
    if (groups[i].Empty())
      continue;
    const WrappedTextSize size = graphics.MeasureTextWrapped(label, groups[i].labels.c_str(), RectF(0, 0, 1390, 630), 1.5f);
    placed[i].separator = h0 + 16;
    placed[i].heading = h0 + 32;
    placed[i].rows = h0 + 32 + T + 16;
    placed[i].height = size.height;
    h0 = placed[i].rows + size.height;
    // The widest group decides. The columns below use 30 less than this sum, which leaves the
    // labels some slack before they would wrap.
    W = std::max(W, size.width + 2 * (V + 30) + 2 * (u.W() + 10));
  }

  const float centre = (mTargetRect.left + mTargetRect.right) / 2;
  // Centred over the icon with its lower edge 32 above it, so more rows make the panel grow
  // upwards.
  RectF panel(centre - W / 2, mTargetRect.top - 32 - h0, centre + W / 2, mTargetRect.top - 32);
  const float editorWidth = graphics.GetLogicalWidth();
  if (panel.right > editorWidth)
  {
    // Leaves a margin of 40 on the right: a panel ending at 1030 in an editor 1000 wide moves by
    // 70 and ends at 960.
    const float shift = panel.right - editorWidth + 40;
    panel.left -= shift;
    panel.right -= shift;
  }
  mPanel = panel;
  // The 36 is the box's padding of 16 plus the shadow size of 20. The bottom reaches past the
  // icon, so one rect covers both.
  mDrawRect = RectF(panel.left - 36, panel.top - 36, panel.right + 36, mTargetRect.bottom + 36);

  graphics.PushTransform();
  ctx->save();
  // The panel's size is known only now, so the clip in force may still be that of the smaller icon
  // rect and would cut the popup off.
  ctx->reset_clip();
  DrawPopupBox(graphics, RectF(panel.left - 16, panel.top - 16, panel.right + 16, panel.bottom + 16),
               colours.Apply(mPanelColor), 0.3 * h);

  const float R = panel.right;
  // Columns are laid out from the right edge leftwards, and the labels take what remains. Only
  // left and right matter here; band supplies the vertical extent.
  const RectF maxUnit(R - u.W(), 0, R, 0);
  const RectF maxValue(R - u.W() - 10 - V, 0, R - u.W() - 10, 0);
  const RectF minUnit(maxValue.left - u.W(), 0, maxValue.left, 0);
  const RectF minValue(minUnit.left - 10 - V, 0, minUnit.left - 10, 0);
  const RectF labels(panel.left, 0, minValue.left - 30, 0);
  const auto band = [](const RectF& column, float top, float height) {
    return RectF(column.left, top, column.right, top + height);
  };

  graphics.DrawText(heading, "PRESET INFO", RectF(panel.left, panel.top, panel.right, panel.top + T));
  const float y = panel.top + T + 16;
  graphics.DrawText(label, "LOUDNESS TARGET", band(labels, y, Hl));
  graphics.DrawText(value, TargetText(plug).c_str(), band(maxValue, y, Hl));
  // Top-aligned, unlike the units in the rows, so it gets its own offset to sit beside the larger
  // target value.
  graphics.DrawText(Style(kValueFont, 10.f, text, TextStyle::kLeft, TextStyle::kTop), TargetUnit(plug),
                    RectF(maxUnit.left, y + 3 * o + 0.5f, R, y + 3 * o + u.H() + 0.5f));

  const TextStyle headingLeft = Style(kHeadingFont, 15.f, text, TextStyle::kLeft, TextStyle::kTop);
  const TextStyle headingRight = Style(kHeadingFont, 15.f, text, TextStyle::kRight, TextStyle::kTop);
  for (int i = 0; i < 2; ++i)
  {
    if (groups[i].Empty())
      continue;
    const Group& g = groups[i];
    const float sep = panel.top + placed[i].separator;
    graphics.DrawLine(text, panel.left, sep, R, sep, 2.f);
    const float top = panel.top + placed[i].heading;
    graphics.DrawText(headingLeft, headings[i], band(labels, top, T));
    graphics.DrawText(headingRight, "MIN", band(minValue, top, T));
    graphics.DrawText(headingRight, "MAX", band(maxValue, top, T));
    const float rows = panel.top + placed[i].rows;
    const float Hg = placed[i].height;
    graphics.DrawTextWrapped(label, g.labels.c_str(), band(labels, rows, Hg), 1.5f);
    graphics.DrawTextWrapped(value, g.minValues.c_str(), band(minValue, rows, Hg), 1.5f);
    graphics.DrawTextWrapped(value, g.maxValues.c_str(), band(maxValue, rows, Hg), 1.5f);
    // The shift o and the factor r work together: one lines up the last row, the other keeps the
    // rows above in step.
    graphics.DrawTextWrapped(unitStyle, g.minUnits.c_str(), band(minUnit, rows + o, Hg), 1.5f * r);
    graphics.DrawTextWrapped(unitStyle, g.maxUnits.c_str(), band(maxUnit, rows + o, Hg), 1.5f * r);
  }
  graphics.PopState();
  colours.Pop();
}

// ---- RecalculateReadoutsBackground ----

RecalculateReadoutsBackground::RecalculateReadoutsBackground(const RectF& rect, const AnimationClock& clock)
    : IControl(rect), mActive(clock)
{
  SetUpHoverAnimation(mActive);
}

RecalculateReadoutsBackground::~RecalculateReadoutsBackground() = default;

void RecalculateReadoutsBackground::OnAttached()
{
  RegisterOnce(mActive, this);
}

void RecalculateReadoutsBackground::FollowSelection()
{
  IPlugBase* plug = GetPlug();
  if (plug == nullptr)
    return;
  // Only -1 at both ends means no selection; one end set is enough to bring up the tint.
  const bool none = static_cast<int>(ParamValue(*plug, Param::SelectionStart)) == -1 &&
                    static_cast<int>(ParamValue(*plug, Param::SelectionEnd)) == -1;
  HeadToward(mActive, !none);
}

void RecalculateReadoutsBackground::OnTick()
{
  FollowSelection();
}

void RecalculateReadoutsBackground::Draw(IGraphics& graphics)
{
  // Repeated here so that a draw between two ticks already heads the right way.
  FollowSelection();
  const double a = mActive.GetValue();
  if (a < 0.001)
    return;
  // Fill and outline fade together. Fully active, the factors 0.05 and 0.2 give alphas of 12 and
  // 51.
  const auto alpha = [a](double k) { return static_cast<int>(std::clamp(k * a, 0.0, 1.0) * 255.0); };
  graphics.FillRect(ColorARGB(alpha(0.05), 101, 148, 245), mDrawRect);
  // Moved in by 1 so that the outline stays inside the draw rect.
  const RectF inset(mDrawRect.left + 1, mDrawRect.top + 1, mDrawRect.right - 1, mDrawRect.bottom - 1);
  graphics.DrawRect(ColorARGB(alpha(0.2), 101, 148, 245), inset, 1.f);
}
