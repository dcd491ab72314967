/*
 * Runs an arrow button whose head shows the direction of the time count. OnTick copies the
 * parameter into mValue and notices when the measurement mode changes the greyed state; Draw turns
 * both into animation targets, and DrawArrow mixes the direction and hover values into one head
 * shape. A press toggles the parameter and holds the hover preview off until the pointer has left.
 */
#include "meter/controls/InvertTimeCodeButton.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/controls/ControlDrawing.h"
#include "meter/controls/ToggleRule.h"
#include "meter/core/ParameterIndex.h"
#include "qgraphics/qg_context.h"

namespace
{
// The modes whose time count has no direction.
bool CountHasNoDirection(const IPlugBase* plug)
{
  if (plug == nullptr)
    return false;
  const int mode = plug->GetParam(Param::MeasurementMode)->Int();
  return mode == 1 || mode == 2;
}
} // namespace

InvertTimeCodeButton::InvertTimeCodeButton(IPlugBase* plug, const RectF& rect, int paramIdx,
                                           const AnimationClock& clock)
    : IControl(rect, paramIdx), mHover(clock), mDirection(clock), mGrayFade(clock)
{
  mPlug = plug;
  SetUpHoverAnimation(mHover);
  SetUpAnimation(mDirection, 0.0, 1.0, kEaseQuintOut, 0.3, 0.3);
  SetUpHoverAnimation(mGrayFade);
  SetDblAsSingleClick(true);
  SetTooltip(kTooltip);
}

// Goes from 254,184,50 at g = 0 to 81,94,96 at g = 1.
ColorARGB InvertTimeCodeButton::ArrowColor(double g)
{
  return ColorARGB(255, static_cast<int>(254 - 173 * g), static_cast<int>(184 - 90 * g),
                   static_cast<int>(50 + 46 * g));
}

void InvertTimeCodeButton::OnTick()
{
  if (mPlug == nullptr || mParamIdx < 0)
    return;
  const IParam* param = mPlug->GetParam(mParamIdx);
  mValue = param->ToNormalized(param->Value());
  const bool grayed = CountHasNoDirection(mPlug);
  if (grayed != mGrayed)
    GrayOut(grayed);
}

void InvertTimeCodeButton::OnMouseDown(float, float, const MouseModifiers&)
{
  ToggleBoundParameter(*this);
  // The preview has to end with the click. Direction and hover then move together and the head
  // keeps pointing the way it was previewed; with hover left at 1 it would swing back to the old
  // direction.
  HeadToward(mHover, false);
  SetDirty(false);
  mPressed = true;
}

void InvertTimeCodeButton::OnMouseUp(float, float, const MouseModifiers&)
{
  if (mPlug != nullptr)
    mPlug->HostUpdateDisplay();
}

void InvertTimeCodeButton::OnMouseOver(float, float, const MouseModifiers&)
{
  if (IGraphics* graphics = GetGUI())
    graphics->SetCursorKind(kCursorHandKind);
  if (!mPressed)
    HeadToward(mHover, true);
}

void InvertTimeCodeButton::OnMouseOut()
{
  // Cleared here and not on release, so the preview returns only when the pointer leaves and comes
  // back.
  mPressed = false;
  ToggleHoverOut(*this, mHover);
}

void InvertTimeCodeButton::Draw(IGraphics& graphics)
{
  for (ControlAnimation* animation : {&mHover, &mDirection, &mGrayFade})
    RegisterOnce(*animation, this);
  HeadToward(mGrayFade, mGrayed);
  const bool timeCode = mPlug != nullptr && mPlug->GetParam(Param::MeasurementMode)->Int() == 1;
  // Mode 1 sends the head to the left end whatever the parameter says; mode 2 still follows the
  // parameter.
  HeadToward(mDirection, !(timeCode || mValue > 0.5));
  DrawArrow(graphics, mDrawRect);
}

void InvertTimeCodeButton::DrawArrow(IGraphics& graphics, const RectF& r)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const double c = 0.35 * r.H();
  const double cy = (r.top + r.bottom) / 2.0;
  const double x0 = r.left + c / 1.5, x1 = r.right - c / 1.5;
  const double n = x1 - x0, f = 0.15 * n;
  const double d = mDirection.GetValue();
  // For a rect 54 wide and 30 high the shaft runs from 7 to 47 and f is 6. With d = 1 and no hover
  // the base is at 41 and the tip at 47; with d = 0 they are at 13 and 7. At shape 0.5 base and
  // tip meet, and only the outline stroke keeps the head visible.
  const double shape = HeadShape(d, mHover.GetValue());
  const double shift = (n - f) * d;
  const double baseX = x0 + f * (1.0 - shape) + shift;
  const double tipX = x0 + f * shape + shift;

  ctx->save();
  ctx->set_line_join(1);
  ctx->set_line_cap(1);
  ctx->set_line_width(2.0);
  SetColor(*ctx, ArrowColor(mGrayFade.GetValue()), 1.0);
  ctx->new_path();
  ctx->move_to(x0, cy);
  ctx->line_to(x1, cy);
  ctx->stroke();
  ctx->move_to(baseX, r.top + c);
  ctx->line_to(tipX, cy);
  ctx->line_to(baseX, r.bottom - c);
  ctx->close_path();
  ctx->fill_preserve();
  ctx->stroke();
  ctx->restore();
}
