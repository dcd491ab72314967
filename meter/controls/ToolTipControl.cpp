/*
 * Looks up the tooltip under the pointer on each mouse move and shows it as a line of text that
 * fades and, when too long, slides. The mouse handlers store the text and mark the strip dirty;
 * measuring waits for Draw, which has the context and the font. mTextChanged carries that request
 * across, so a new text is measured once and later draws reuse the stored overflow.
 */
#include "meter/controls/ToolTipControl.h"

#include <algorithm>

#include "WDL/IPlug/graphics/Easing.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/controls/ControlDrawing.h"
#include "qgraphics/qg_context.h"

namespace
{
constexpr double kInitialSlideSeconds = 10.0;
const ColorARGB kStripColor{255, 26, 28, 32};
const ColorARGB kTopLineColor{25, 250, 250, 250};
} // namespace

ToolTipControl::ToolTipControl(IPlugBase* plug, const RectF& rect, const AnimationClock& clock) : IControl(rect, -1)
{
  mPlug = plug;
  mFade.SetClock(clock);
  SetUpAnimation(mFade, 0.0, 1.0, kEaseQuintOut, kFadeSeconds, kFadeSeconds);
  mSlide.SetClock(clock);
  SetUpAnimation(mSlide, 0.0, 1.0, kEaseLinear, kInitialSlideSeconds, 0.0);
  mSlide.SetForwardDelay(kSlideDelaySeconds);
}

void ToolTipControl::OnAttached()
{
  RegisterOnce(mFade, this);
  RegisterOnce(mSlide, this);
}

void ToolTipControl::OnMouseMoveAnywhere(float x, float y, const MouseModifiers& mod)
{
  IGraphics* gui = GetGUI();
  if (gui == nullptr)
    return;
  std::string text;
  // Index 0, the background, is never asked.
  for (int i = gui->GetControlCount() - 1; i >= 1; --i)
  {
    IControl* control = gui->GetControl(i);
    if (!control->IsHidden() && control->IsHit(x, y))
    {
      text = control->GetTooltip();
      break;
    }
  }
  SetText(text);
}

void ToolTipControl::SetText(const std::string& text)
{
  if (text == mText)
    return;
  mTextChanged = true;
  mText = text;
  // This direction holds only until the next draw, which steers the fade by whether there is any
  // text.
  HeadToward(mFade, mFade.GetValue() < 0.5);
  IControl::SetDirty(false);
}

void ToolTipControl::OnMouseLeaveWindow()
{
  mText.clear();
  // Otherwise the old text stays on screen until something else redraws the strip.
  IControl::SetDirty(false);
}

void ToolTipControl::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const RectF& r = mDrawRect;
  ctx->reset_clip();
  graphics.FillRect(kStripColor, RectF(r.left, r.top, r.right, r.bottom + 5));
  graphics.DrawLine(kTopLineColor, r.left, r.top, r.right, r.top, 1.f);
  HeadToward(mFade, !mText.empty());

  ctx->save();
  const int alpha = static_cast<int>(std::clamp(mFade.GetValue(), 0.0, 1.0) * 255.0);
  font_index = ctx->find_font(DefaultLabelFont(graphics));
  if (mTextChanged)
  {
    mTextChanged = false;
    // The slide rests at 0 for every new text.
    HeadToward(mSlide, false);
    // Both runs are put at their end with no delay left, so the update below settles the slide at
    // 0 in this same draw, before the new text is placed.
    for (AnimationRun* run : {&mSlide.GetForwardRun(), &mSlide.GetBackwardRun()})
    {
      run->elapsedMs = run->durationMs;
      run->remainingDelayMs = 0.0;
    }
    mSlide.Update(false);
    // Without its font the text measures 0 and never slides.
    double width = 0.0;
    if (apply_font(*ctx))
    {
      set_font_size(*ctx, kTextSize);
      qg_text_extents extents{};
      text_extents(*ctx, mText, extents);
      width = std::max(0.0, extents.width);
    }
    mOverflow = std::max(0.0, width - (r.right - r.left - kTextMargins));
    if (mOverflow > 0.0)
    {
      // A strip 400 wide leaves 370 for the text, so a text of 470 overflows by 100 and slides for
      // 2 s. The duration grows with the overflow to keep the speed the same for every text.
      mSlide.SetForwardDuration(mOverflow / kSlidePixelsPerSecond);
      HeadToward(mSlide, true);
    }
  }
  // At the end of the slide the text has moved left by exactly its overflow, which puts its right
  // end 20 units inside the strip.
  const double shift = mSlide.GetValue() * mOverflow;
  const RectF textRect(static_cast<float>(r.left + 10 - shift), r.top, static_cast<float>(r.right - 20 - shift),
                       r.bottom);
  qgraphics_text::draw(*ctx, mText, kTextSize, ColorARGB(alpha, 210, 210, 210), textRect, TextStyle::kLeft,
                       TextStyle::kMiddle);
  ctx->restore();
}
