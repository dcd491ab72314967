/*
 * Draws a labelled pill for an on/off parameter and flips that parameter on a press. Presses and
 * hovering go to the shared toggle rules, while the look follows three animations. Draw steers the
 * on and greyed ones from the control's current value and state, so a change made elsewhere also
 * fades in once the pill is drawn.
 */
#include "meter/controls/ToogleButton.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/controls/ControlDrawing.h"
#include "meter/controls/ToggleRule.h"
#include "qgraphics/qg_context.h"

namespace
{
const ColorARGB kLabelColor(255, 250, 250, 250);
constexpr double kGreyedCoverAlpha = 150.0;
} // namespace

ToogleButton::ToogleButton(IPlugBase* plug, const RectF& rect, int paramIdx, const std::string& label,
                           bool inverted, const AnimationClock& clock)
    : IControl(rect, paramIdx), mLabel(label), mInverted(inverted), mHover(clock), mOn(clock), mGreyed(clock)
{
  mPlug = plug;
  for (ControlAnimation* animation : {&mHover, &mOn, &mGreyed})
  {
    SetUpHoverAnimation(*animation);
    RegisterOnce(*animation, this);
  }
  SetDblAsSingleClick(true);
}

void ToogleButton::OnMouseDown(float, float, const MouseModifiers&)
{
  ToggleBoundParameter(*this);
}

void ToogleButton::OnMouseOver(float, float, const MouseModifiers&)
{
  ToggleHoverIn(*this, mHover);
}

void ToogleButton::OnMouseOut()
{
  ToggleHoverOut(*this, mHover);
}

ColorARGB ToogleButton::StateColor(double b) const
{
  // Both branches run between the same two colours in opposite directions: at b = 1 this one ends
  // at 97, 109, 116, where the other starts.
  if (mInverted)
    return ColorARGB(255, static_cast<int>(101 - 4 * b), static_cast<int>(148 - 39 * b),
                     static_cast<int>(245 - 129 * b));
  return ColorARGB(255, static_cast<int>(97 + 4 * b), static_cast<int>(109 + 39 * b),
                   static_cast<int>(116 + 129 * b));
}

void ToogleButton::Draw(IGraphics& graphics)
{
  for (ControlAnimation* animation : {&mHover, &mOn, &mGreyed})
    RegisterOnce(*animation, this);
  HeadToward(mOn, mValue >= 0.5);
  HeadToward(mGreyed, IsGrayed());
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const RectF& r = mDrawRect;
  const double radius = r.H() / 2.0;
  const auto pill = [&]
  {
    ctx->new_path();
    ctx->rounded_rectangle(r.left, r.top, r.W(), r.H(), radius, radius, radius, radius);
  };
  ctx->save();
  pill();
  SetColor(*ctx, StateColor(mOn.GetValue()), 1.0);
  // Keeps the path, so the white hover layer, at most 20 % opaque, fills the same pill.
  ctx->fill_preserve();
  SetColor(*ctx, ColorARGB(255, 255, 255, 255), 0.2 * mHover.GetValue());
  ctx->fill();
  ctx->new_path();
  graphics.DrawText(TextStyle(DefaultLabelFont(graphics), kLabelSize, kLabelColor), mLabel.c_str(), r);
  // Truncated to a whole alpha step: fully greyed gives 150 of 255, about 59 % black, and an
  // animation value below 1/150 draws no cover. The cover comes after the label, so the text is
  // dimmed too.
  const int cover = static_cast<int>(kGreyedCoverAlpha * mGreyed.GetValue());
  if (cover > 0)
  {
    pill();
    SetColor(*ctx, ColorARGB(255, 0, 0, 0), cover / 255.0);
    ctx->fill();
    ctx->new_path();
  }
  ctx->restore();
}
