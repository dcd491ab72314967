#pragma once
// "TRUE PEAK MAX" under the maximum-true-peak readout, followed in red by the channels whose
// held true peak is above the true-peak target; a list too wide for the control scrolls back
// and forth. Dirty only when the shown texts change or the list scrolls.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "meter/displays/DisplayChannelNames.h"
#include "qgraphics/qgraphics_text.h"

#include <string>
#include <vector>

class LoudnessMeter;

class ClippingChannelIndicator : public IControl
{
public:
  static constexpr double kScrollPixelsPerSecond = 10.0;
  static constexpr double kTextSize = 12.0;

  // What the last draw showed: the label ("" while the list scrolls alone) and the list.
  struct Shown
  {
    std::string label;
    std::string list;
    bool scrolling = false;
  };

  ClippingChannelIndicator(LoudnessMeter& engine, IPlugBase* plug, const RectF& rect,
                           const AnimationClock& clock = AnimationClock::Steady());

  // " (L R)" for the channels whose rounded maximum is above the rounded target; "" for none.
  // Only as many channels as both lists hold count.
  static std::string ChannelList(const std::vector<std::string>& names, const std::vector<double>& maxima,
                                 double target);
  // Advance width of the text in the indicator's font at the size; 0 for an empty text.
  double MeasureWidth(qg_context& ctx, const std::string& text, double size);

  const Shown& LastShown() const { return mShown; }
  double Overflow() const { return mOverflow; }
  const ControlAnimation& Marquee() const { return mMarquee; }

  bool IsDirty() override;
  void Draw(IGraphics& graphics) override;

private:
  // The list text at the current parameters and held peaks.
  std::string CurrentList();

  LoudnessMeter& mEngine;
  qgraphics_text mText;
  double mOverflow = 0.0;
  std::string mMeasuredList; // the list the overflow was measured for
  double mMeasuredSize = 0.0;
  ControlAnimation mMarquee;
  DisplayChannelNames mNames;
  std::vector<double> mMaxima;
  Shown mShown;
  bool mDrawnOnce = false;
};
