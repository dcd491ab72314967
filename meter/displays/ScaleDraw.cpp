/*
 * Scale lines and labels for the loudness, true-peak and dynamics displays are worked out here
 * from the plug-in's parameters and then drawn. Each Draw method first fills mLines or mLabels
 * through the matching list method and then hands over to StrokeLines or ShowLabels, which draw
 * whatever the list holds. The three scales share these two lists, so a returned reference shows
 * its content only until the next call that fills the same list. Loudness and dynamics each use
 * one walk for both lines and labels, which keeps the choice of values in one place.
 */
#include "meter/displays/ScaleDraw.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "common/Formatting.h"
#include "meter/core/ParameterIndex.h"
#include "common/Formatting.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
using namespace Param;

const ColorARGB kHighlight(255, 251, 198, 72);
// The dynamics labels' font: the default of the drawing layer's embedded faces.
const char* const kDefaultFont = "OpenSans-Regular";
const char* const kLabelFont = "OpenSans-SemiBold";

// The zone thresholds in scale order, their enables and the colour of the band above each.
struct ZoneThreshold
{
  // This and the enable are parameter indices, to be read through Param and ParamOn, not values in
  // themselves.
  int threshold;
  int enable;
  ColorARGB band;
};
// The order carries meaning: EnabledThresholdAt returns a position in this table, and
// ThresholdLineColor searches upwards from it.
const ZoneThreshold kZoneThresholds[] = {
    {LoudnessGrayThreshold, LoudnessGrayEnabled, {191, 81, 94, 96}},
    {LoudnessPurpleThreshold, LoudnessPurpleEnabled, {191, 50, 46, 103}},
    {LoudnessBlueThreshold, LoudnessBlueEnabled, {191, 120, 152, 203}},
    {LoudnessGreenThreshold, LoudnessGreenEnabled, {191, 128, 220, 126}},
    {LoudnessYellowThreshold, LoudnessYellowEnabled, {191, 251, 198, 72}},
    {LoudnessOrangeThreshold, LoudnessOrangeEnabled, {191, 227, 117, 55}},
};
const ColorARGB kTopBand(191, 191, 86, 73);

int NearestMultiple(double value, int step)
{
  // Halves round away from zero, so -1.0 with step 2 gives -2, and -10 with step 3 gives -9. The
  // step must not be 0.
  return static_cast<int>(std::round(value / step)) * step;
}
} // namespace

ScaleDraw::ScaleDraw(const IPlugBase* plug) : mScalePlug(plug)
{
  // The lists are cleared and refilled on every call, so memory reserved once serves the later
  // draws.
  mLines.reserve(128);
  mLabels.reserve(64);
}

double ScaleDraw::Param(int index) const
{
  // A missing plug-in or parameter reads as 0. For the scale ranges this means a span of 0, at
  // which the walks emit nothing.
  const IParam* param = mScalePlug != nullptr ? mScalePlug->GetParam(index) : nullptr;
  return param != nullptr ? param->Value() : 0.0;
}

ScaleDraw::SegmentList ScaleDraw::LoudnessSegments() const
{
  // Each entry is a lower bound, an upper bound and a step, and the first entry that contains a
  // value decides. Narrow ranges therefore stand before the wide ones they cut into: in
  // kRelaxedMid, -12 falls into the step 0 entry and gets no grid line, although the last entry's
  // step of 6 would give it one. The tables are static because the returned list refers to them.
  static constexpr Segment kFine[] = {{-99, 90, 1}};
  static constexpr Segment kThrees[] = {{-99, 90, 3}};
  static constexpr Segment kRelaxedMid[] = {{-9, 9, 3}, {-17, 17, 0}, {-99, 99, 6}};
  static constexpr Segment kRelaxedWide[] = {{-9, 9, 3}, {-99, 99, 9}};
  static constexpr Segment kStreamingNarrow[] = {{-14, -14, 1}, {-16, -12, 0}, {-99, 99, 3}};
  static constexpr Segment kStreamingMid[] = {{-14, -14, 1}, {-9, 9, 3}, {-17, 17, 0}, {-99, 99, 6}};
  static constexpr Segment kStreamingWide[] = {{-14, -14, 1}, {-9, 9, 3}, {-99, 99, 9}};
  const int span = static_cast<int>(Param(LoudnessScaleRange));
  int type = static_cast<int>(Param(LoudnessScaleType));
  // In relative mode values count from the target, so the streaming tables, with their own entry
  // at -14, give way to the relaxed ones. The compact type is kept.
  if (ParamOn(RelativeScale) && type != kCompact)
    type = kRelaxed;
  // The last number of a list is the separation. Here it is 0, so neighbouring integers may all be
  // shown; the longer spans use 2.
  if (span < 20)
    return {kFine, 1, 0};
  if (type == kCompact || span < 45)
  {
    if (type == kRelaxedStreaming)
      return {kStreamingNarrow, 3, 2};
    return {kThrees, 1, 2};
  }
  if (type == kRelaxedStreaming)
    return span < 60 ? SegmentList{kStreamingMid, 4, 2} : SegmentList{kStreamingWide, 3, 2};
  return span < 60 ? SegmentList{kRelaxedMid, 3, 2} : SegmentList{kRelaxedWide, 2, 2};
}

int ScaleDraw::EnabledThresholdAt(int absolute) const
{
  for (int i = 0; i < static_cast<int>(std::size(kZoneThresholds)); ++i)
  {
    const ZoneThreshold& z = kZoneThresholds[i];
    // The threshold is cut to an integer towards zero, so -23.5 matches at -23. If two enabled
    // thresholds share a value, the earlier one in the table wins.
    if (ParamOn(z.enable) && absolute == static_cast<int>(Param(z.threshold)))
      return i;
  }
  return -1;
}

bool ScaleDraw::IsNearTargetOrThreshold(int absolute, int separation, bool coloured) const
{
  // Grid lines give way around the target whether or not the thresholds are coloured. With the
  // target at -23 and a separation of 2, the values from -25 to -21 lose their grid line, and the
  // walk adds the target itself back.
  if (std::abs(absolute - static_cast<int>(Param(LoudnessTarget))) <= separation)
    return true;
  if (!coloured)
    return false;
  for (const ZoneThreshold& z : kZoneThresholds)
    if (ParamOn(z.enable) && std::abs(absolute - static_cast<int>(Param(z.threshold))) <= separation)
      return true;
  return false;
}

bool ScaleDraw::IsThresholdValue(int absolute, int separation, bool coloured, bool targetCheck) const
{
  if (targetCheck)
  {
    const int d = std::abs(absolute - static_cast<int>(Param(LoudnessTarget)));
    // A threshold close to the target gives way to it, but one exactly on it (d = 0) does not.
    // With the target at -23 and a separation of 2, a threshold at -24 is refused.
    if (d > 0 && d <= separation)
      return false;
  }
  return coloured && EnabledThresholdAt(absolute) >= 0;
}

ColorARGB ScaleDraw::ThresholdLineColor(int thresholdIndex) const
{
  // The colour comes from the next enabled threshold further up the table, not from the line's own
  // entry. With green disabled, a line at the blue threshold takes the yellow entry's band; past
  // the last enabled one it takes kTopBand.
  for (int i = thresholdIndex + 1; i < static_cast<int>(std::size(kZoneThresholds)); ++i)
    if (ParamOn(kZoneThresholds[i].enable))
      return kZoneThresholds[i].band;
  return kTopBand;
}

// Steps down from the top of the scale one unit at a time and calls emit for the values to show.
// Lines and labels differ only in the end test and in the threshold lookup, so both pick from the
// same candidates.
template <class Emit> void ScaleDraw::WalkLoudness(const RectF& rect, double unitOffset, Walk walk, Emit&& emit)
{
  const double span = Param(LoudnessScaleRange);
  // Written as a negation so that a NaN span is refused as well.
  if (!(span > 0.0))
    return;
  const double w = (rect.H() - unitOffset) / span;
  // A rectangle shorter than unitOffset gives a negative w, which would place the values above
  // rect.top.
  if (w < 0.01)
    return;
  const bool relative = ParamOn(RelativeScale);
  const int target = static_cast<int>(Param(LoudnessTarget));
  // On a relative scale v is the distance from the target: with an offset of -9 and a target of
  // -23 the top is 14, and the target lies at v = 0.
  const int top = static_cast<int>(Param(LoudnessScaleOffset)) - (relative ? target : 0);
  const bool coloured = ParamOn(LoudnessColorThreshOnScale);
  const SegmentList list = LoudnessSegments();
  const double limit = std::ceil(rect.bottom);
  // Far outside the values the tables cover, so the first candidate always counts as spaced.
  int last = -1000;
  for (int k = 0;; ++k)
  {
    const int v = top - k;
    const double y = rect.top + k * w;
    if ((walk == Walk::kLines ? y + unitOffset : y) > limit)
      break;
    const Segment* segment = nullptr;
    for (int s = 0; s < list.count && segment == nullptr; ++s)
      if (list.segments[s].lower <= v && v <= list.segments[s].upper)
        segment = &list.segments[s];
    // The tables cover a bounded range, and the walk ends at the first value outside it.
    if (segment == nullptr)
      break;
    const int absolute = v + (relative ? target : 0);
    const bool isTarget = absolute == target;
    // A segment of step 0 only has no grid: the target and the thresholds keep their lines.
    const bool grid = segment->step != 0 && v % segment->step == 0 &&
                      !IsNearTargetOrThreshold(absolute, list.separation, coloured);
    const bool candidate = grid || isTarget || IsThresholdValue(absolute, list.separation, coloured, true);
    // Candidates are taken from the top down, each more than the separation below the last one
    // taken. Grid lines and thresholds near the target have already been refused, so nothing taken
    // above the target can crowd it out.
    const bool spaced = candidate && std::abs(last - v) > list.separation;
    const int threshold = walk == Walk::kLines ? EnabledThresholdAt(absolute) : -1;
    if (spaced)
      last = v;
    // In the line walk an enabled threshold is reported even when it is not spaced. It then leaves
    // last unchanged, so it does not push out the values below it.
    if (spaced || threshold >= 0)
      emit(v, y, isTarget, threshold, spaced);
  }
}

const std::vector<ScaleLine>& ScaleDraw::LoudnessLines(const ColorARGB& color, double lineWidth, const RectF& rect,
                                                       bool plainTarget, bool targetEmphasis, bool thresholdLines)
{
  mLines.clear();
  const bool relative = ParamOn(RelativeScale);
  WalkLoudness(rect, lineWidth, Walk::kLines,
               [&](int v, double y, bool isTarget, int threshold, bool spaced)
               {
                 // A threshold line is drawn in any case, but only when asked for.
                 if (!thresholdLines)
                   threshold = -1;
                 // Threshold lines that were not asked for end here, unless the value also earned
                 // its place by spacing.
                 if (!spaced && threshold < 0)
                   return;
                 ScaleLine line{v, y, color, lineWidth};
                 // The target is tested first, so a threshold on the same value does not recolour
                 // its line. Emphasis keeps the caller's colour but makes it opaque and thicker;
                 // the highlight colour is for absolute scales only.
                 if (isTarget)
                 {
                   if (targetEmphasis)
                   {
                     line.color.a = 255;
                     line.width = lineWidth * targetLineFactor;
                   }
                   else if (!plainTarget && !relative)
                     line.color = kHighlight;
                 }
                 else if (threshold >= 0)
                   line.color = ThresholdLineColor(threshold);
                 mLines.push_back(line);
               });
  return mLines;
}

const std::vector<ScaleLabel>& ScaleDraw::LoudnessLabels(const ColorARGB& color, const RectF& rect)
{
  mLabels.clear();
  const bool relative = ParamOn(RelativeScale);
  // The unit height here allows for a line width of 1, so labels sit exactly level with lines
  // drawn at that width. On a relative scale the text is the distance from the target, which
  // itself reads 0 and is not highlighted.
  WalkLoudness(rect, 1.0, Walk::kLabels,
               [&](int v, double y, bool isTarget, int, bool)
               { mLabels.push_back({FormatInteger(v), y, isTarget && !relative ? kHighlight : color}); });
  return mLabels;
}

int ScaleDraw::TruePeakStep(int type, int span) const
{
  // Short spans use every integer whatever the type. Otherwise an unknown type gives 0, which
  // callers must treat as nothing to draw, because they divide by the step.
  if (span < 21)
    return 1;
  switch (type)
  {
  case 0:
    return span <= 35 ? 2 : 4;
  case 1:
    return 5;
  case 2:
    return span <= 50 ? 3 : 6;
  case 3:
    return 7;
  default:
    return 0;
  }
}

const std::vector<ScaleLine>& ScaleDraw::TruePeakLines(const ColorARGB& color, const RectF& rect, double opacity,
                                                       bool plainThreshold, bool thresholdEmphasis)
{
  mLines.clear();
  const int type = static_cast<int>(Param(TruePeakScaleType));
  const int top = static_cast<int>(Param(PeakMeterScaleOffset));
  const int span = static_cast<int>(Param(PeakMeterScaleRange));
  const int step = TruePeakStep(type, span);
  if (span <= 0 || step <= 0 || type < 0 || type > 3)
    return mLines;
  // The opacity replaces the alpha of the caller's colour: 0.5 gives 127.
  const int alpha = static_cast<int>(std::clamp(opacity, 0.0, 1.0) * 255);
  ColorARGB lineColor = color;
  lineColor.a = alpha;
  ColorARGB highlight = kHighlight;
  highlight.a = alpha;
  const double raw = Param(TruePeakMax);
  const double threshold = RoundToOneDecimal(raw);
  // Linear over the full height, with top at rect.top and top - span at rect.bottom. With top 3,
  // span 60 and a height of 300, the value 0 lies 15 below rect.top.
  const auto yOf = [&](double value) { return rect.top + (top - value) / span * rect.H(); };
  const double limit = std::ceil(rect.bottom);
  // Above the join there is a line for each unit, below it one for each step. Type 0 joins at -4
  // and type 3 at -7; for spans of 21 and more the join is itself a multiple of the step.
  const int join = -(4 + type);
  const Segment segments[2] = {{join, 36, 1}, {-144, join, step}};
  for (const Segment& s : segments)
  {
    // The threshold has no line of its own: the grid line nearest to it stands in for it and is
    // moved to the exact height below.
    const int nearest = NearestMultiple(threshold, s.step);
    const bool thresholdHere = s.lower <= threshold && threshold <= s.upper;
    for (int c = top;; --c)
    {
      const double y = yOf(c);
      if (y + 1.0 > limit)
        break;
      // The upper end belongs to the segment above, so a join is drawn once.
      if (c >= s.upper || c < s.lower || c % s.step != 0)
        continue;
      ScaleLine line{c, y, lineColor, 1.0};
      if (thresholdHere && c == nearest)
      {
        // Emphasis ignores the opacity and draws at full alpha and greater width. With
        // plainThreshold and no emphasis, the line keeps its grid height and colour.
        if (thresholdEmphasis)
        {
          line.y = yOf(raw);
          line.color.a = 255;
          line.width = targetLineFactor;
        }
        else if (!plainThreshold)
        {
          line.y = yOf(raw);
          line.color = highlight;
        }
      }
      mLines.push_back(line);
    }
  }
  return mLines;
}

const std::vector<ScaleLabel>& ScaleDraw::TruePeakLabels(const ColorARGB& color, const RectF& rect)
{
  mLabels.clear();
  const int type = static_cast<int>(Param(TruePeakScaleType));
  const int top = static_cast<int>(Param(PeakMeterScaleOffset));
  const int span = static_cast<int>(Param(PeakMeterScaleRange));
  const int step = TruePeakStep(type, span);
  if (span <= 0 || step <= 0)
    return mLabels;
  const double raw = Param(TruePeakMax);
  const double threshold = RoundToOneDecimal(raw);
  // Labels use one step over the whole scale, so they are sparser than the lines near the top. The
  // label nearest the threshold is replaced by it: at -1.0 with step 2 that is the label for -2,
  // which then shows the threshold at the threshold's own height.
  const int nearest = NearestMultiple(threshold, step);
  const bool thresholdShown = -160 <= threshold && threshold <= 36;
  const auto yOf = [&](double value) { return rect.top + (top - value) / span * rect.H(); };
  const double limit = std::ceil(rect.bottom);
  for (int i = top;; --i)
  {
    const double y = yOf(i);
    if (y > limit)
      break;
    if (i < -160 || i > 35 || i % step != 0)
      continue;
    if (i == nearest && thresholdShown)
      mLabels.push_back({FormatTenths(threshold), yOf(raw), kHighlight});
    else
      mLabels.push_back({FormatInteger(i), y, color});
  }
  return mLabels;
}

int ScaleDraw::PlrStep(double span)
{
  // A span of 30 or more is marked every 6, one from 12 up to 30 every 3, and a shorter one at
  // every unit.
  if (span >= 30)
    return 6;
  return span >= 12 ? 3 : 1;
}

namespace
{
// e = 0, step, ... up to 70 at unit height d from the bottom, or mirrored about the centre.
template <class Emit> void WalkPlr(const RectF& rect, double span, double unitOffset, bool centred, Emit&& emit)
{
  if (!(span > 0.0))
    return;
  const int step = ScaleDraw::PlrStep(span);
  const double centre = (rect.top + rect.bottom) / 2.0;
  // When centred, the span applies to each half, so a unit is about half as high as on a scale
  // that starts at the bottom.
  const double d = ((centred ? rect.H() / 2.0 : rect.H()) - unitOffset) / span;
  if (d < 0.01)
    return;
  for (int e = 0; e <= 70; e += step)
  {
    // Measured downwards from the top or the centre, this also bounds the values that are drawn
    // upwards, since the distances are equal. With a height of 201, offset 1, span 20 and step 3,
    // the last value is 18; 21 would need 211.
    if ((centred ? centre : rect.top) + e * d + 1 > rect.bottom)
      break;
    if (!centred)
      emit(e, rect.bottom - e * d);
    else if (e == 0)
      emit(0, centre);
    else
    {
      emit(e, centre + e * d);
      emit(e, centre - e * d);
    }
  }
}
} // namespace

const std::vector<ScaleLine>& ScaleDraw::PlrLines(const ColorARGB& color, double lineWidth, const RectF& rect,
                                                  bool centred)
{
  mLines.clear();
  WalkPlr(rect, Param(DynamicsScaleRange), lineWidth, centred,
          [&](int e, double y) { mLines.push_back({e, y, color, lineWidth}); });
  return mLines;
}

const std::vector<ScaleLabel>& ScaleDraw::PlrLabels(const ColorARGB& color, const RectF& rect, bool centred)
{
  mLabels.clear();
  // Both halves of a centred scale carry the same unsigned number, because e only counts the
  // distance from the centre.
  WalkPlr(rect, Param(DynamicsScaleRange), 1.0, centred,
          [&](int e, double y) { mLabels.push_back({FormatInteger(e), y, color}); });
  return mLabels;
}

void ScaleDraw::StrokeLines(qg_context& ctx, const RectF& rect)
{
  // Saving and restoring keeps the stroke options, colour and width set here from reaching later
  // drawing on the same context.
  ctx.save();
  ctx.apply_stroke_options(pathOptions);
  for (const ScaleLine& line : mLines)
  {
    const ColorARGB& c = line.color;
    ctx.set_source_rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
    ctx.set_line_width(line.width);
    ctx.new_path();
    // The half unit puts a line of width 1 at a whole-number y onto a single pixel row instead of
    // spreading it over two.
    ctx.move_to(rect.left, line.y + 0.5);
    ctx.line_to(rect.right, line.y + 0.5);
    // The stroke leaves the path in place, so it is dropped right after; otherwise this line would
    // still be in the context when the loop ends.
    ctx.stroke_preserve();
    ctx.new_path();
  }
  ctx.restore();
}

void ScaleDraw::ShowLabels(qg_context& ctx, double size, double half, const RectF& rect, bool defaultFont)
{
  // The font is looked up in the context being drawn to, before any label is drawn, and serves the
  // whole list.
  mText.font_index = ctx.find_font(defaultFont ? kDefaultFont : kLabelFont);
  ctx.save();
  for (const ScaleLabel& label : mLabels)
    mText.draw(ctx, label.text, size, label.color,
               RectF(rect.left, static_cast<float>(label.y - half), rect.right, static_cast<float>(label.y + half)),
               TextStyle::kRight, TextStyle::kMiddle);
  ctx.restore();
}

void ScaleDraw::DrawLoudnessScaleLines(qg_context& ctx, const ColorARGB& color, double lineWidth, const RectF& rect,
                                       bool plainTarget, bool targetEmphasis, bool thresholdLines)
{
  LoudnessLines(color, lineWidth, rect, plainTarget, targetEmphasis, thresholdLines);
  StrokeLines(ctx, rect);
}

void ScaleDraw::DrawLoudnessScaleText(qg_context& ctx, const ColorARGB& color, double fontSize, const RectF& rect)
{
  LoudnessLabels(color, rect);
  // The text scaling parameter changes the glyph size and, through it, the height of the box
  // around each label, so the text stays centred on its value.
  const double size = fontSize * TextSizeFactor(static_cast<int>(Param(TextScaling)));
  ShowLabels(ctx, size, size * qgraphics_text::kLineHeightFactor / 2.0, rect, false);
}

void ScaleDraw::DrawTruePeakScaleLines(qg_context& ctx, const ColorARGB& color, const RectF& rect, double opacity,
                                       bool plainThreshold, bool thresholdEmphasis)
{
  TruePeakLines(color, rect, opacity, plainThreshold, thresholdEmphasis);
  StrokeLines(ctx, rect);
}

void ScaleDraw::DrawTruePeakScaleText(qg_context& ctx, const ColorARGB& color, double fontSize, const RectF& rect)
{
  const double size = fontSize * TextSizeFactor(static_cast<int>(Param(TextScaling)));
  TruePeakLabels(color, rect);
  // One font size above and below each label's line.
  ShowLabels(ctx, size, size, rect, false);
}

void ScaleDraw::DrawPlrScaleLines(qg_context& ctx, const ColorARGB& color, double lineWidth, const RectF& rect,
                                  bool centred)
{
  PlrLines(color, lineWidth, rect, centred);
  StrokeLines(ctx, rect);
}

void ScaleDraw::DrawPlrScaleText(qg_context& ctx, const ColorARGB& color, double fontSize, const RectF& rect,
                                 bool centred)
{
  PlrLabels(color, rect, centred);
  const double size = fontSize * TextSizeFactor(static_cast<int>(Param(TextScaling)));
  ShowLabels(ctx, size, size * qgraphics_text::kLineHeightFactor / 2.0, rect, true);
}
