/*
 * Offers, after a change to the global settings, to push that change to the custom presets, and
 * shows the time left as a shrinking bar. OnTick drives it: it picks up the changed mark, starts
 * the countdown and shows or fades the panel by the countdown's value. mPending marks an open
 * offer, which ends with a press on the button or when the time runs out. Draw sets the button's
 * rectangle, so a press can hit only after a first draw.
 */
#include "meter/controls/UpdateAllPresetsControl.h"

#include <vector>

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/Easing.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/ButtonGeneric.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/controls/ControlDrawing.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/ParameterTable.h"
#include "meter/presets/CustomPresets.h"
#include "meter/presets/GlobalSettings.h"
#include "qgraphics/qg_context.h"

namespace
{
const ColorARGB kNearWhite{255, 250, 250, 250};
const ColorARGB kButtonFill{76, 200, 200, 200};

bool On(IPlugBase* plug, int paramIdx)
{
  const IParam* param = plug != nullptr && paramIdx >= 0 ? plug->GetParam(paramIdx) : nullptr;
  return param != nullptr && param->Value() >= 0.5;
}
} // namespace

UpdateAllPresetsControl::UpdateAllPresetsControl(IPlugBase* plug, const RectF& rect, int windowParam,
                                                 const AnimationClock& clock)
    : IControl(rect, Param::GlobalSettingsChanged), mWindowParam(windowParam)
{
  mPlug = plug;
  QKnobDesignQG::Init();
  SetDesignClock(*this, clock);
  mVisibility.SetClock(clock);
  SetUpAnimation(mVisibility, 0.0, 1.0, kEaseQuintOut, kFadeSeconds, kFadeSeconds);
  mCountdown.SetClock(clock);
  SetUpAnimation(mCountdown, 0.0, 1.0, kEaseLinear, 0.0, kShowSeconds);
}

void UpdateAllPresetsControl::OnAttached()
{
  RegisterOnce(mVisibility, this);
  RegisterOnce(mCountdown, this);
}

void UpdateAllPresetsControl::OnTick()
{
  // Tested before a new change is looked for, so a countdown started further down brings the panel
  // up at the next tick at the earliest.
  if (mCountdown.GetValue() > 0.0)
    HeadToward(mVisibility, true);
  else
  {
    HeadToward(mVisibility, false);
    if (mPending)
    {
      // Dropped: the change stays in the global settings only.
      GlobalSettings(*mPlug, GlobalSettingsExcludedParams()).ClearPendingFlags();
      mPending = false;
    }
  }
  IParam* changed = mPlug != nullptr ? mPlug->GetParam(Param::GlobalSettingsChanged) : nullptr;
  // While the switch at mWindowParam is off, the mark is left set, so the change can still be
  // picked up when the switch comes on.
  if (changed == nullptr || changed->Value() < 0.5 || !On(mPlug, mWindowParam))
    return;
  // Cleared before the presets are listed, so without custom presets the change is used up with no
  // offer and the list is not read again at the next tick.
  changed->Set(changed->Constrain(0.0));
  std::vector<PresetRecord> presets;
  CustomPresets(mPlug, false).ListPresets(presets);
  if (presets.empty())
    return;
  // From 1 down to 0 in 6 s, restarted by every further change.
  mCountdown.StartBackward();
  mPending = true;
}

bool UpdateAllPresetsControl::IsHidden() { return mVisibility.GetValue() == 0.0 || IControl::IsHidden(); }

bool UpdateAllPresetsControl::InButton(float x, float y) const
{
  return !mButtonRect.IsAllZero() && x >= mButtonRect.left && x < mButtonRect.right && y >= mButtonRect.top &&
         y < mButtonRect.bottom;
}

void UpdateAllPresetsControl::EndCountdown()
{
  // Both runs are put at their end, so the countdown is over whichever one is active; once its
  // value reads 0, OnTick fades the panel out.
  for (AnimationRun* run : {&mCountdown.GetForwardRun(), &mCountdown.GetBackwardRun()})
  {
    run->elapsedMs = run->durationMs;
    run->remainingDelayMs = 0.0;
  }
}

void UpdateAllPresetsControl::OnMouseDown(float x, float y, const MouseModifiers& mod)
{
  if (!InButton(x, y))
    return;
  StartClickAnimation(this, x, y);
  // The marks are cleared only after a push that reached every preset; a failed one is offered
  // again at the next change.
  GlobalSettings(*mPlug, GlobalSettingsExcludedParams()).PushPendingAndClear();
  // Reset so that OnTick, on finding the countdown over, does not take its dropping branch as
  // well, which would clear the marks that a failed push leaves in place.
  mPending = false;
  EndCountdown();
}

void UpdateAllPresetsControl::OnMouseOver(float x, float y, const MouseModifiers& mod)
{
  if (InButton(x, y))
    ButtonHoverIn(*this, *this);
  else
    ButtonHoverOut(*this, *this);
}

void UpdateAllPresetsControl::OnMouseOut() { ButtonHoverOut(*this, *this); }

void UpdateAllPresetsControl::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const double a = mVisibility.GetValue();
  const double c = mCountdown.GetValue();
  const bool dark = On(mPlug, Param::PluginDarkTheme);
  ctx->save();
  // The fade goes into the context's saved state, so the parts drawn below fade together without
  // each taking the value.
  ctx->top().opacity *= a;

  const RectF& r = mDrawRect;
  const RectF panel(r.left + 10, r.top + 10, r.right - 10, r.bottom - 10);
  qgraphics_panel_shadow::opacity = 0.1 * a;
  qgraphics_panel_shadow::size = 10.0;
  qgraphics_panel_shadow::distance = 0.0;
  qgraphics_panel_shadow::draw(*ctx, panel, 5.0);
  graphics.FillRoundRect(dark ? ColorARGB(255, 58, 60, 64) : ColorARGB(255, 71, 79, 85), panel, 5.f);
  // With a panel 300 wide and the countdown at 0.5 the bar is 150 wide; its left end stays put
  // while the right end moves in.
  const RectF strip(panel.left, panel.bottom - 2, static_cast<float>(panel.left + c * panel.W()), panel.bottom);
  graphics.FillRoundRectCorners(dark ? ColorARGB(255, 36, 38, 43) : ColorARGB(255, 38, 41, 46), strip, 0.f, 0.f,
                                5.f, 0.f);

  const float cy = (panel.top + panel.bottom) / 2.f;
  mButtonRect = RectF(panel.right - 100, cy - 10, panel.right - 10, cy + 10);
  mTextRect = RectF(panel.left + 10, panel.top + 10, mButtonRect.left - 10, panel.bottom - 10);
  font_index = ctx->find_font(DefaultLabelFont(graphics));
  qgraphics_text::draw(*ctx, kText, kTextSize, kNearWhite, mTextRect, TextStyle::kLeft, TextStyle::kMiddle);
  DrawBox(*ctx, mButtonRect, kButtonFill, false, true, kNearWhite);
  DrawButtonBackground(*ctx, mButtonRect);
  qgraphics_text::draw(*ctx, kButtonText, kTextSize, kNearWhite, mButtonRect, TextStyle::kCenter,
                       TextStyle::kMiddle);

  ctx->top().opacity = 1.0;
  ctx->restore();
}
