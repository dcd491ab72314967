/*
 * Paints the loudness and true-peak graphs and turns pointer movement on them into hover values
 * and scale changes. A draw first copies the scale parameters into mTop and mSpan, then layers
 * background, curves, scale lines, live line, and last the selection and hover. The shared base
 * class keeps the state that outlives a draw: the hover values with the pointer position they
 * belong to, the running top of a level drag, and an atomic redraw flag. A level drag writes its
 * result to the scale parameter, which the next draw reads back, so the two methods meet only
 * through that parameter.
 */
#include "meter/displays/GraphDisplays.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/Formatting.h"
#include "meter/core/ParameterIndex.h"
#include "meter/displays/DisplayProperties.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kRowHeight = 20.0;
const ColorARGB kFaintWhite(20, 255, 255, 255);
const ColorARGB kScaleWhite(255, 250, 250, 250);

// The label and value rects of row `row` of a hover box.
RectF LabelRect(const RectF& box, int row)
{
  // Row 0 starts 5 px under the box top, so row 2 starts at top + 45. ValueRect uses the same
  // formula, which keeps a label and its value on one line.
  const float y = box.top + 5.f + static_cast<float>(kRowHeight) * row;
  return RectF(box.left + 5.f, y, box.left + 25.f, y + static_cast<float>(kRowHeight));
}
RectF ValueRect(const RectF& box, int row)
{
  const float y = box.top + 5.f + static_cast<float>(kRowHeight) * row;
  return RectF(box.left + 35.f, y, box.right - 5.f, y + static_cast<float>(kRowHeight));
}
} // namespace

// ---- shared

void GraphDisplayBase::SetSampleRate(int rateHz)
{
  mSampleRate = rateHz;
  // Integer division drops any remainder: 44100 gives 882 samples, 11025 gives 220.
  mSamplesPer20Ms = rateHz / 50;
}

void GraphDisplayBase::RequestRecomputeAndRedraw()
{
  // The recompute has to be asked for first. RequestRedraw stores its flag with release order and
  // TakeRedraw reads it with acquire order, so whoever sees the redraw flag also sees the
  // recompute request.
  RequestRecompute();
  RequestRedraw();
}

bool GraphDisplayBase::IsDirty()
{
  // Taken before the base class is asked, because a short-circuited || would leave the request
  // pending whenever the base is dirty already, and cause one more redraw.
  const bool asked = TakeRedraw();
  return TimeGraphControl::IsDirty() || asked;
}

bool GraphDisplayBase::WarmingUp() const
{
  const std::atomic<bool>* flag = mDisplay.Links().graphsWarmingUp;
  return flag != nullptr && flag->load(std::memory_order_relaxed);
}

std::string GraphDisplayBase::PeakValueText(double value)
{
  return TenthsWithUnit(value, " dB", false);
}

ColorARGB GraphDisplayBase::TruePeakColor(double value, double truePeakMax)
{
  // The unrounded value meets a rounded maximum, and equality is still white: with a maximum of
  // -1.0, a peak of -1.0 is white and -0.9 is red.
  return value > RoundTenth(truePeakMax) ? kAlertRed : kHoverWhite;
}

void GraphDisplayBase::SampleHover(bool momentary, bool shortTerm, bool truePeak)
{
  // With tracking off and the pointer at the same x, the earlier samples stand. While tracking,
  // they are taken again at each call, since the data moves under a resting pointer.
  if (!mTracking && mSampledOnce && mPointerX == mLastSampledX)
    return;
  const GraphSeriesSet& s = mDisplay.Series();
  if (momentary)
    mHoverMomentary = SampleAt(s.momentary, mHoverMomentary, true);
  if (shortTerm)
    mHoverShortTerm = SampleAt(s.shortTerm, mHoverShortTerm, true);
  if (truePeak)
    mHoverTruePeak = SampleAt(s.truePeak, mHoverTruePeak, true);
  mLastSampledX = mPointerX;
  mSampledOnce = true;
}

void GraphDisplayBase::DragTop(float dy, int param, double lower, double upper)
{
  // A rect without height would make the division below meaningless, so the drag is then ignored.
  const float height = mTargetRect.H();
  if (height <= 0.f)
    return;
  // Pixels become scale units through the visible span: with a span of 60 over 300 px, a dy of 10
  // raises the top by 2. The sum is kept as a double, so small steps add up although Draw cuts
  // mTop to an integer. The lower limit is applied last and wins if the limits ever cross, a case
  // std::clamp does not allow.
  mTopAtPress = std::max(std::min(mTopAtPress + mSpan / static_cast<double>(height) * dy, upper), lower);
  SetFromEditor(param, mTopAtPress);
}

// ---- loudness graph

LoggerDisplay::LoggerDisplay(LoudnessMeter& engine, DisplayProperties& display, TransportTracker& transport,
                             IPlugBase* plug, GraphSelection& selection, const RectF& rect, const Colors& colors)
    : GraphDisplayBase(engine, display, transport, plug, selection, rect, colors)
{
}

std::string LoggerDisplay::ValueText(double value, bool withUnits, bool relative, double target, bool lkfs)
{
  const char* unit = !withUnits ? " dB" : relative ? (lkfs ? " LK" : " LU") : (lkfs ? " LKFS" : " LUFS");
  // Tested on the absolute value, before the target is subtracted, so the cut-off does not move
  // with the target.
  if (value <= -70.0)
    return TenthsWithUnit(value, unit, true);
  // Only values with units become relative: -20.5 against a target of -23 prints 2.5, while the
  // true-peak row, which passes withUnits as false, stays absolute.
  return FormatFixed(relative && withUnits ? value - target : value, 1) + unit;
}

ColorARGB LoggerDisplay::ShortTermColor(double value, double upper, double lower)
{
  // Written as a negated comparison so that NaN also ends up white.
  if (!(value > -70.0))
    return kHoverWhite;
  if (value > RoundTenth(upper))
    return kAlertRed;
  if (value < RoundTenth(lower))
    return kAlertOrange;
  return kHoverWhite;
}

void LoggerDisplay::LevelDrag(float dy)
{
  // The lower limit keeps the bottom of the scale, top minus span, from going under -70: with a
  // span of 60 the top can move between -10 and 30.
  DragTop(dy, Param::LoudnessScaleOffset, mSpan - 70.0, 30.0);
}

void LoggerDisplay::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  BeginDraw(graphics);
  // Also the values the next level drag starts from, through BeginLevelDrag and DragTop. The cast
  // cuts towards zero, so -22.7 becomes -22.
  mTop = static_cast<int>(ParamValue(Param::LoudnessScaleOffset));
  mSpan = static_cast<int>(ParamValue(Param::LoudnessScaleRange));
  mShowShortTerm = ParamOn(Param::ShowShortTermGraph);
  mShowMomentary = ParamOn(Param::ShowMomentaryPlot);
  mShowTruePeak = ParamOn(Param::ShowTruePeakClipping);
  const RectF& r = mDrawRect;
  const Geometry& g = mGeometry;

  // Painted before the clip is set, so it is not limited to the data area.
  if (ParamOn(Param::LoudnessColoredBackground))
    DrawLoudnessColoredBackground(*ctx, r);
  ctx->save();
  ctx->clip_rect(g.dataLeft, r.top, g.clipRight - g.dataLeft, r.H());
  RectF data = DataRect();
  // The curve with priority goes first and the other is laid over it as a line. A curve shown
  // alone gets its full graph call whatever the priority says.
  if (ParamOn(Param::LoudnessGraphMomentaryPriority))
  {
    if (mShowMomentary)
      DrawMomentaryGraph(*ctx, g.first, g.count, data, 2.0, 0);
    if (mShowShortTerm)
    {
      if (mShowMomentary)
        DrawShortTermLine(*ctx, g.first, g.count, data, 2.0, 0, false);
      else
        DrawShortTermGraph(*ctx, g.first, g.count, data, 2.0, 0);
    }
  }
  else
  {
    if (mShowShortTerm)
      DrawShortTermGraph(*ctx, g.first, g.count, data, 2.0, 0);
    if (mShowMomentary)
    {
      if (mShowShortTerm)
        DrawMomentaryLine(*ctx, g.first, g.count, data, 2.0, 0, false);
      else
        DrawMomentaryGraph(*ctx, g.first, g.count, data, 2.0, 0);
    }
  }
  if (mShowTruePeak)
    DrawTruePeakGraph(*ctx, g.first, g.count, data, 2.0, 0, true, false, false);
  if (ParamOn(Param::ShowDialogueIndication))
  {
    // A copy, so that data keeps its bounds for the shading calls after the clip, whatever happens
    // to the bar's rect.
    RectF bar = data;
    DrawDialogueBar(*ctx, g.first, g.count, bar, 0, g.offset);
  }
  // Ends the clip to the data area; the gate line, scale lines and hover drawn from here on may
  // reach past it.
  ctx->restore();

  const RectF scaleRect(r.left + 45.f, r.top, r.right, r.bottom);
  if (ParamOn(Param::ShowRelativeGateBar))
    DrawRelativeGateLine(*ctx, scaleRect, 1.5);
  DrawStateShading(*ctx, g.first, g.count, data, 0, false);
  if (TimeCodeMode())
    DrawWarmUpShading(*ctx, g.first, g.count, data, 0);
  DrawLoudnessScaleLines(*ctx, kFaintWhite, 1.0, scaleRect, true, ParamOn(Param::LoudnessTargetAccent),
                         ParamOn(Param::LoudnessColoredLines));
  DrawLiveLine(graphics, WarmingUp());
  DrawSelectionAndHover(graphics, 90.f);
}

void LoggerDisplay::DrawHoverBox(IGraphics& graphics, RectF box)
{
  qg_context& ctx = *graphics.GetContext();
  // The box arrives with room for four rows, and each hidden curve takes 20 px off. This has to
  // happen before the frame is drawn.
  box.bottom -= static_cast<float>(kRowHeight) * (!mShowMomentary + !mShowShortTerm + !mShowTruePeak);
  DrawBoxFrame(ctx, box);
  // All three kinds are sampled even when their rows are hidden. A resting pointer skips later
  // sampling, so a row switched on in the meantime already finds its value.
  SampleHover(true, true, true);
  int row = 0;
  DrawBoxText(graphics, "POS", LabelRect(box, row), kHoverWhite, false);
  DrawBoxText(graphics, HoverPositionText(mPointerX), ValueRect(box, row), kHoverWhite, true);
  const bool relative = ParamOn(Param::RelativeScale), lkfs = ParamOn(Param::UseLkfsUnit);
  const double target = ParamValue(Param::LoudnessTarget);
  if (mShowMomentary)
  {
    ++row;
    DrawBoxText(graphics, "M", LabelRect(box, row), kHoverWhite, false);
    DrawBoxText(graphics, ValueText(mHoverMomentary, true, relative, target, lkfs), ValueRect(box, row), kHoverWhite, true);
  }
  if (mShowShortTerm)
  {
    ++row;
    // The colour is judged on the absolute value, even when the text beside it is relative to the
    // target.
    const ColorARGB c =
        ShortTermColor(mHoverShortTerm, ParamValue(Param::ShortTermAlertHigh), ParamValue(Param::ShortTermAlertLow));
    DrawBoxText(graphics, "S", LabelRect(box, row), c, false);
    DrawBoxText(graphics, ValueText(mHoverShortTerm, true, relative, target, lkfs), ValueRect(box, row), c, true);
  }
  if (mShowTruePeak)
  {
    ++row;
    const ColorARGB c = TruePeakColor(mHoverTruePeak, ParamValue(Param::TruePeakMax));
    DrawBoxText(graphics, "TP", LabelRect(box, row), c, false);
    DrawBoxText(graphics, ValueText(mHoverTruePeak, false, relative, target, lkfs), ValueRect(box, row), c, true);
  }
}

// ---- true-peak graph

TruePeakDisplay::TruePeakDisplay(LoudnessMeter& engine, DisplayProperties& display, TransportTracker& transport,
                                 IPlugBase* plug, GraphSelection& selection, const RectF& rect, const Colors& colors)
    : GraphDisplayBase(engine, display, transport, plug, selection, rect, colors)
{
}

void TruePeakDisplay::LevelDrag(float dy)
{
  // Unlike the loudness graph, the limits are fixed and do not depend on the span.
  DragTop(dy, Param::PeakMeterScaleOffset, -70.0, 30.0);
}

void TruePeakDisplay::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  BeginDraw(graphics);
  mTop = static_cast<int>(ParamValue(Param::PeakMeterScaleOffset));
  mSpan = static_cast<int>(ParamValue(Param::PeakMeterScaleRange));
  const RectF& r = mDrawRect;
  const Geometry& g = mGeometry;
  if (ParamOn(Param::TruePeakColoredBackground))
    DrawTruePeakColoredBackground(*ctx, r);
  ctx->save();
  ctx->clip_rect(g.dataLeft, r.top, g.clipRight - g.dataLeft, r.H());
  DrawTruePeakGraph(*ctx, g.first, g.count, DataRect(), 2.0, 0, ParamOn(Param::TruePeakAlerts), true, false);
  ctx->restore();
  DrawTruePeakScaleLines(*ctx, kScaleWhite, RectF(r.left + 55.f, r.top, r.right, r.bottom), 0.078, true,
                         ParamOn(Param::TruePeakTargetAccent));
  DrawLiveLine(graphics, WarmingUp());
  DrawSelectionAndHover(graphics, 90.f);
}

void TruePeakDisplay::DrawHoverBox(IGraphics& graphics, RectF box)
{
  qg_context& ctx = *graphics.GetContext();
  // Only the position and true-peak rows are used here, so two of the four rows are cut off.
  box.bottom -= static_cast<float>(kRowHeight) * 2;
  DrawBoxFrame(ctx, box);
  SampleHover(false, false, true);
  DrawBoxText(graphics, "POS", LabelRect(box, 0), kHoverWhite, false);
  DrawBoxText(graphics, HoverPositionText(mPointerX), ValueRect(box, 0), kHoverWhite, true);
  const ColorARGB c = TruePeakColor(mHoverTruePeak, ParamValue(Param::TruePeakMax));
  DrawBoxText(graphics, "TP", LabelRect(box, 1), c, false);
  DrawBoxText(graphics, PeakValueText(mHoverTruePeak), ValueRect(box, 1), c, true);
}
