/*
 * Ties one press to the two time-code fields and to the button's own picture. The press goes to
 * the fields first, which change their own bound parameters, and then starts the spin; the button
 * keeps no time itself. Draw takes the icon's turn from that same animation.
 */
#include "meter/displays/SyncTimeCode.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/ButtonGeneric.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/controls/ControlDrawing.h"
#include "meter/displays/TimeCodeControl.h"
#include "qgraphics/qg_context.h"

namespace
{
constexpr float kLabelSize = 15.f;
constexpr float kIconInset = 5.f;
const ColorARGB kBoxColor(255, 101, 148, 245);
const ColorARGB kForeground(255, 250, 250, 250);
} // namespace

SyncTimeCode::SyncTimeCode(IPlugBase* plug, const RectF& rect, TimeCodeControl* startField,
                           TimeCodeControl* endField, const AnimationClock& clock)
    : IControl(rect), mSync(clock), mStartField(startField), mEndField(endField)
{
  mPlug = plug;
  Init();
  // The design and the grey fade get the same clock as the spin, so one clock passed in drives
  // them all.
  SetDesignClock(*this, clock);
  Fade().SetClock(clock);
  // Once round on the way there; the way back is instant, so the next press spins again.
  SetUpAnimation(mSync, 0.0, 1.0, kEaseQuintOut, kSpinSeconds, 0.0);
  SetDblAsSingleClick(true);
}

void SyncTimeCode::OnMouseDown(float, float, const MouseModifiers&)
{
  // Each field is tested by itself, so with one missing the other is still set.
  if (mStartField != nullptr)
    mStartField->ResetBoundParam();
  if (mEndField != nullptr)
    mEndField->SetBoundParamToElapsedTime();
  RegisterOnce(mSync, this);
  mSync.StartForward();
  SetDirty(false);
}

void SyncTimeCode::OnMouseOver(float, float, const MouseModifiers&)
{
  ButtonHoverIn(*this, *this);
}

void SyncTimeCode::OnMouseOut()
{
  ButtonHoverOut(*this, *this);
}

void SyncTimeCode::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const bool greyed = ApplyFade(this, *ctx);
  const RectF& r = mDrawRect;
  DrawBox(*ctx, r, kBoxColor, false, true, kForeground);
  DrawButtonBackground(*ctx, r);
  // The label ends where the icon's square at the right end begins.
  const float h = r.H();
  graphics.DrawText(TextStyle(DefaultLabelFont(graphics), kLabelSize, kForeground, TextStyle::kRight,
                              TextStyle::kMiddle),
                    kLabel, RectF(r.left, r.top, r.right - h, r.bottom));
  // The icon's square is as wide as the button is high, less the inset on each side: a button 30
  // high gets an icon of 20 by 20.
  graphics.DrawSyncIcon(RectF(r.right - h + kIconInset, r.top + kIconInset, r.right - kIconInset,
                              r.bottom - kIconInset),
                        FillPattern::MakeSolid(kForeground), static_cast<float>(mSync.GetValue()));
  if (greyed)
    EndGreyedLook(*ctx);
}
