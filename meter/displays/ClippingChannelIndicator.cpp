/*
 * Builds the list of channels whose held true peak exceeds the target and paints it in one of
 * three layouts: the long label alone, the list alone, or a label with the list beside it.
 * CurrentList gathers names, peaks and target, and ChannelList filters and formats them. Draw
 * records the result in mShown, and IsDirty rebuilds the list and compares it with that record to
 * decide on a repaint. Measuring and drawing share mText, so Draw sets its owner and font before
 * it measures.
 */
#include "meter/displays/ClippingChannelIndicator.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/Formatting.h"
#include "engine/LoudnessMeter.h"
#include "meter/core/ParameterIndex.h"
#include "qgraphics/qg_context.h"

#include <algorithm>

namespace
{
const ColorARGB kLabelColor(255, 250, 250, 250);
const ColorARGB kListColor(255, 241, 60, 69);
const char* const kLongLabel = "TRUE PEAK MAX";
const char* const kShortLabel = "TP MAX";
} // namespace

ClippingChannelIndicator::ClippingChannelIndicator(LoudnessMeter& engine, IPlugBase* plug, const RectF& rect,
                                                   const AnimationClock& clock)
    : IControl(rect, -1), mEngine(engine), mMarquee(clock)
{
  mPlug = plug;
  // The marquee value is a fraction of the overflow, so a new text width changes only the
  // durations and the range stays.
  mMarquee.SetRange(0.0, 1.0, 0);
  mMarquee.SetEasing(kEaseLinear);
  mMaxima.reserve(LoudnessMeter::kMaxChannels);
}

std::string ClippingChannelIndicator::ChannelList(const std::vector<std::string>& names,
                                                  const std::vector<double>& maxima, double target)
{
  const double t = RoundToOneDecimal(target);
  std::string list;
  for (size_t i = 0; i < names.size() && i < maxima.size(); ++i)
  {
    // Both sides are rounded, so the list agrees with one-decimal values: at a target of -1.0, a
    // peak of -0.96 rounds to -1.0 and stays out, while -0.94 becomes -0.9 and is listed.
    if (RoundToOneDecimal(maxima[i]) <= t)
      continue;
    list += list.empty() ? " (" : " ";
    list += names[i];
  }
  if (!list.empty())
    list += ")";
  return list;
}

double ClippingChannelIndicator::MeasureWidth(qg_context& ctx, const std::string& text, double size)
{
  if (text.empty())
    return 0.0;
  mText.apply_font(ctx);
  mText.set_font_size(ctx, size);
  mText.text = text;
  mText.font_extents(ctx, mText.font_ext);
  mText.text_extents(ctx, text, mText.text_ext);
  // The advance, not the ink width: the list's leading blank must keep its room.
  return mText.text_ext.x_advance;
}

std::string ClippingChannelIndicator::CurrentList()
{
  if (mPlug == nullptr)
    return std::string();
  const std::vector<std::string>& names = mNames.Current(*mPlug);
  // The engine keeps no per-channel values per selection, so a selection shows the
  // measurement's holds too.
  mMaxima.clear();
  for (int i = 0; i < LoudnessMeter::kMaxChannels; ++i)
    mMaxima.push_back(mEngine.ChannelMaxTruePeakDb(i));
  return ChannelList(names, mMaxima, mPlug->GetParam(Param::TruePeakMax)->Value());
}

bool ClippingChannelIndicator::IsDirty()
{
  // mDrawnOnce is set only after Draw has found a context and a plug, so a draw that returned
  // early is asked for again.
  if (mDirty || !mDrawnOnce)
    return true;
  // The scrolling flag is tested too, because the layout with a label does not halt the marquee.
  if (mShown.scrolling && mMarquee.IsRunning())
    return true;
  return CurrentList() != mShown.list;
}

void ClippingChannelIndicator::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr || mPlug == nullptr)
    return;
  mDrawnOnce = true;
  mText.owner = &graphics;
  mText.font_index = ctx->find_font("OpenSans-SemiBold");
  ctx->save();
  const double size = kTextSize * TextSizeFactor(mPlug->GetParam(Param::TextScaling)->Int());
  const std::string list = CurrentList();
  const RectF& r = mDrawRect;
  mShown = Shown();
  mShown.list = list;
  if (list.empty())
  {
    mMarquee.GetForwardRun().halted = true;
    mMarquee.GetBackwardRun().halted = true;
    mShown.label = kLongLabel;
    mText.draw(*ctx, kLongLabel, size, kLabelColor, r, TextStyle::kCenter, TextStyle::kMiddle);
    mMeasuredList.clear();
    ctx->restore();
    return;
  }
  const double ws = MeasureWidth(*ctx, kShortLabel, size);
  const double wl = MeasureWidth(*ctx, kLongLabel, size);
  const double wt = MeasureWidth(*ctx, list, size);
  // Re-measured whenever the text changes: two lists of one length differ in width.
  if (list != mMeasuredList || size != mMeasuredSize)
  {
    mMeasuredList = list;
    mMeasuredSize = size;
    // A list 150 wide in a control 120 wide overflows by 30, which takes 3 seconds each way at 10
    // pixels per second.
    mOverflow = std::max(wt - r.W(), 0.0);
    mMarquee.SetForwardDuration(mOverflow / kScrollPixelsPerSecond);
    mMarquee.SetBackwardDuration(mOverflow / kScrollPixelsPerSecond);
  }
  // The short label decides: with 120 of room, a list of 100 and a short label of 45 do not fit
  // together, so the list stands alone, here without overflow.
  if (wt + ws > r.W())
  {
    mShown.scrolling = true;
    if (!mMarquee.IsRegistered())
      mMarquee.Register(this, nullptr, false);
    // A list that overflows by nothing stands still instead of bouncing at every tick.
    if (mOverflow > 0.0)
    {
      const double v = mMarquee.GetValue();
      // The value alone cannot tell a finished run from one just started, so the direction is
      // checked as well; the second half of the condition below covers the first start.
      const bool atStart = v <= 0.0 && mMarquee.GetDirection() == ControlAnimation::kBackward;
      const bool atEnd = v >= 1.0 && mMarquee.GetDirection() == ControlAnimation::kForward;
      if (atStart || (!mMarquee.IsRunning() && v <= 0.0))
        mMarquee.StartForward();
      else if (atEnd)
        mMarquee.StartBackward();
    }
    ctx->save();
    // At value 1 the shift equals the overflow, which brings the list's right end to the control's
    // right edge.
    ctx->translate(-mOverflow * mMarquee.GetValue(), 0);
    mText.draw(*ctx, list, size, kListColor, r, TextStyle::kLeft, TextStyle::kMiddle);
    ctx->restore();
  }
  else
  {
    const bool longFits = wt + wl <= r.W();
    const char* label = longFits ? kLongLabel : kShortLabel;
    const double wlab = longFits ? wl : ws;
    // Label and list are centred as one block: with widths 90 and 30 in 200, the label starts at
    // 40 and the list at 130.
    const float x0 = static_cast<float>(r.left + (r.W() - (wlab + wt)) / 2);
    mShown.label = label;
    mText.draw(*ctx, label, size, kLabelColor, RectF(x0, r.top, static_cast<float>(x0 + wlab), r.bottom),
               TextStyle::kLeft, TextStyle::kMiddle);
    mText.draw(*ctx, list, size, kListColor,
               RectF(static_cast<float>(x0 + wlab), r.top, static_cast<float>(x0 + wlab + wt), r.bottom),
               TextStyle::kRight, TextStyle::kMiddle);
  }
  ctx->restore();
}
