#pragma once
// The square checkbox look of the settings pages: a near-white frame that fills with accent
// blue as it is checked, a white tick drawn leg by leg, and a slight growth under the pointer.
// Not a control: the checkbox embeds it, drives it from its parameter and calls Draw from its
// own Draw. GUI thread only.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "qgraphics/qg_types.h"

class IControl;
class IPlugBase;
struct qg_context;

class MaterialCheckboxDesign
{
public:
  static constexpr double kLineWidth = 2.0;
  static constexpr double kCheckSeconds = 0.15;
  static constexpr double kHoverScale = 1.07;

  explicit MaterialCheckboxDesign(const AnimationClock& clock = AnimationClock::Steady());

  // Registers the animations with the owner's editor at the first call, then draws the box and
  // the tick inside rect.
  void Draw(IPlugBase* plug, IControl* owner, qg_context& ctx, const RectF& rect);
  // The tick at the tick animation's value; nothing below 0.00005.
  void DrawTick(qg_context& ctx, const RectF& rect);
  // The check and tick animations toward checked or back.
  void FollowChecked(bool checked);
  // Grows toward 1.07 under the pointer and back to 1 when it leaves.
  void HoverIn(IControl& owner);
  void HoverOut(IControl& owner);

  // The box colour at check value v: near-white off, accent blue on.
  static ColorARGB BoxColor(double v);
  const ColorARGB& GetBoxColor() const { return mBoxColor; }
  const ControlAnimation& CheckAnimation() const { return mCheck; }
  const ControlAnimation& TickAnimation() const { return mTick; }
  const ControlAnimation& HoverAnimation() const { return mHover; }

private:
  void SetUp();

  double mLineWidth = kLineWidth;
  ControlAnimation mCheck;
  ControlAnimation mTick;
  ControlAnimation mHover;
  ColorARGB mBoxColor{255, 250, 250, 250};
};
