/*
 * Turns the play state and the detector's flag into two fades, and those into what is drawn and
 * what can be clicked. OnTick smooths the flag, steers the fades and hides the control once both
 * are at 0; Draw reads the fades and records the button rectangles; IsHit, OnMouseDown and
 * OnMouseOver look the pointer up in those rectangles through PartAt. A click therefore meets what
 * was last drawn. The Part value doubles as the index into mDesigns and mDesignHoverRegistered, so
 * the enum and both arrays must keep the same order and size.
 */
#include "meter/displays/PausedMeasurementsDraw.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "engine/MeasurementMode.h"
#include "meter/core/IncomingAudioDetector.h"
#include "meter/core/ParameterIndex.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <cmath>

namespace
{
const ColorARGB kBoxGrey(76, 200, 200, 200);
const ColorARGB kSwitchBlue(255, 101, 148, 245);
const ColorARGB kStrokeWhite(255, 250, 250, 250);
constexpr double kTextSize = 13.0;
constexpr double kNoticeTextSize = 15.0;

uint8_t AlphaOf(double v)
{
  return static_cast<uint8_t>(std::trunc(255.0 * std::clamp(v, 0.0, 1.0)));
}

bool Inside(const RectF& r, float x, float y)
{
  // A rectangle that was not drawn yet is all zero and holds no point. The right and bottom edges
  // lie outside, so at a right edge of 100 an x of 100 misses.
  return !r.IsAllZero() && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void SetUp(ControlAnimation& a)
{
  a.SetRange(0.0, 1.0, 0);
  a.SetEasing(kEaseQuintOut);
  a.SetForwardDuration(PausedMeasurementsDraw::kFadeSeconds);
  a.SetBackwardDuration(PausedMeasurementsDraw::kFadeSeconds);
}

} // namespace

PausedMeasurementsDraw::PausedMeasurementsDraw(IPlugBase* plug, const RectF& rect, DisplayProperties* display,
                                               IncomingAudioDetector& detector, const AnimationClock& clock)
    : IControl(rect, -1), mDetector(detector), mDisplay(display), mPausedFade(clock), mNoticeFade(clock),
      mHoverFade(clock)
{
  mPlug = plug;
  for (QKnobDesignQG& design : mDesigns)
  {
    design.Init();
    design.Hover().SetClock(clock);
  }
  for (ControlAnimation* a : {&mPausedFade, &mNoticeFade, &mHoverFade})
    SetUp(*a);
  PeakEnvelope::SetTimes(mEnvelope, kEnvelopeRateHz, kAttackMs, kReleaseMs, kEnvelopeMode);
  SetTargetRect(RectF());
  RegisterAnimations();
}

void PausedMeasurementsDraw::RegisterAnimations()
{
  for (ControlAnimation* a : {&mPausedFade, &mNoticeFade, &mHoverFade})
    a->Register(this, mPlug, false);
}

void PausedMeasurementsDraw::OnAttached()
{
  RegisterAnimations();
}

IGraphics* PausedMeasurementsDraw::Editor() const
{
  return mGraphics != nullptr ? mGraphics : IGraphics::FromPlug(mPlug);
}

void PausedMeasurementsDraw::RetimeEnvelope()
{
  PeakEnvelope::SetTimes(mEnvelope, kEnvelopeRateHz, kAttackMs, kReleaseMs, kEnvelopeMode);
  mDetector.Clear();
}

void PausedMeasurementsDraw::Hide(bool hide)
{
  mHideRequest = hide;
}

void PausedMeasurementsDraw::OnTick()
{
  const double x = mDetector.IncomingAudio() ? 1.0 : 0.0;
  // The distance to x shrinks by the factor k at each tick, whatever time has passed. From 0 with
  // x at 1 the value after n ticks is 1 - k^n, so short bursts of audio stay below the 0.5 that
  // starts the notice.
  const double k = x > mEnvelope.value ? mEnvelope.attackCoefficient : mEnvelope.releaseCoefficient;
  mEnvelope.value = x + (mEnvelope.value - x) * k;

  mNoticeFade.RunToward(mEnvelope.value > 0.5);
  // Without a plug-in the state counts as paused.
  const bool measuring = mPlug != nullptr && mPlug->GetParam(Param::PlayPause)->Value() >= 0.5;
  mPausedFade.RunToward(!measuring);

  // The layout's request takes effect only while a fade is above 0. Testing the fades and not
  // their targets keeps the overlay visible until it has faded out.
  if (mPausedFade.GetValue() > 0.0 || mNoticeFade.GetValue() > 0.0)
    IControl::Hide(mHideRequest);
  else
  {
    IControl::Hide(true);
    mHoverFade.RunToward(false);
  }
}

bool PausedMeasurementsDraw::IsHit(float x, float y)
{
  return PartAt(x, y) >= 0;
}

int PausedMeasurementsDraw::PartAt(float x, float y)
{
  // While the paused part shows, the notice's buttons cannot be hit, just as Draw leaves them out;
  // their rectangles may still hold an earlier draw.
  if (PausedShown())
    return Inside(mResumeRect, x, y) ? kResumeBox : -1;
  if (NoticeShown())
  {
    if (Inside(mDismissRect, x, y))
      return kDismissBox;
    if (Inside(mSwitchRect, x, y))
      return kSwitchBox;
  }
  return -1;
}

void PausedMeasurementsDraw::DismissForGood()
{
  if (IGraphics* editor = Editor())
    editor->SetParamFromEditor(Param::DisableSignalDetect, 1.0, true);
}

void PausedMeasurementsDraw::OnMouseDown(float x, float y, const MouseModifiers& /*mod*/)
{
  IGraphics* editor = Editor();
  if (editor == nullptr)
    return;
  const int part = PartAt(x, y);
  if (part == kResumeBox)
  {
    editor->SetParamFromEditor(Param::PlayPause, 1.0, true);
    return;
  }
  // SWITCH goes on into the next block, so it also does what DISMISS does.
  if (part == kSwitchBox)
    editor->SetParamFromEditor(Param::MeasurementMode, static_cast<double>(MeasurementMode::Continuous), false);
  if (part == kSwitchBox || part == kDismissBox)
  {
    DismissForGood();
    mDetector.Clear();
    // At 0 the envelope has nothing left to run down, so the notice fade turns back without
    // waiting for the release.
    mEnvelope.value = 0.0;
  }
}

void PausedMeasurementsDraw::OnMouseOver(float x, float y, const MouseModifiers& /*mod*/)
{
  const int part = PartAt(x, y);
  if (part < 0)
  {
    if (!PausedShown() && !NoticeShown())
      mHoverFade.RunToward(false);
    return;
  }
  if (IGraphics* editor = Editor())
    editor->SetCursorKind(kCursorHand);
  ControlAnimation& hover = mDesigns[static_cast<size_t>(part)].Hover();
  // The result of Register is kept, so a registration that failed is tried again at the next
  // event.
  if (!mDesignHoverRegistered[static_cast<size_t>(part)])
    mDesignHoverRegistered[static_cast<size_t>(part)] = hover.Register(this, mPlug, false);
  hover.RunToward(true);
  mHoverFade.RunToward(true);
}

void PausedMeasurementsDraw::OnMouseOut()
{
  if (IGraphics* editor = Editor())
    editor->SetCursorKind(0);
  for (size_t i = 0; i < mDesigns.size(); ++i)
  {
    ControlAnimation& hover = mDesigns[i].Hover();
    if (!mDesignHoverRegistered[i])
      mDesignHoverRegistered[i] = hover.Register(this, mPlug, false);
    hover.RunToward(false);
  }
  mHoverFade.RunToward(false);
}

void PausedMeasurementsDraw::DrawLabel(qg_context& ctx, const char* text, const RectF& rect, double alpha)
{
  const ColorARGB color(AlphaOf(alpha), 250, 250, 250);
  mText.draw(ctx, text, kTextSize, color, rect, TextStyle::kCenter, TextStyle::kMiddle);
}

void PausedMeasurementsDraw::DrawButton(qg_context& ctx, Part part, const RectF& rect, const ColorARGB& fill,
                                        double opacity)
{
  QKnobDesignQG& design = mDesigns[static_cast<size_t>(part)];
  design.SetOpacity(opacity);
  design.DrawBox(ctx, rect, fill, false, true, kStrokeWhite);
}

void PausedMeasurementsDraw::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  mText.owner = &graphics;
  mText.font_index = ctx->find_font("OpenSans-ExtraBold");
  const RectF& r = mDrawRect;
  const float cx = (r.left + r.right) / 2.f;
  const float cy = (r.top + r.bottom) / 2.f;
  const double paused = mPausedFade.GetValue();
  const double notice = mNoticeFade.GetValue();
  const double hover = mHoverFade.GetValue();

  // The paused part wins over the notice, which is skipped by the return below. With hover at 0.25
  // and paused at 1, PAUSED has alpha 191 while the box's opacity is 0.25 and RESUME has alpha 63.
  if (paused > 0.001)
  {
    mResumeRect = RectF(cx - 45.f, cy - 15.f, cx + 45.f, cy + 15.f);
    // The box shows only while hovered.
    DrawButton(*ctx, kResumeBox, mResumeRect, kBoxGrey, hover * paused);
    DrawLabel(*ctx, "PAUSED", mResumeRect, (1.0 - hover) * paused);
    DrawLabel(*ctx, "RESUME", mResumeRect, hover * paused);
    return;
  }
  if (notice <= 0.001)
    return;

  const float x0 = cx - 110.f;
  const float y0 = cy - 15.f;
  // Both buttons are 90 by 30: DISMISS runs from cx - 100 to cx - 10 and SWITCH from cx + 10 to cx
  // + 100, 20 below the box of the notice text.
  mDismissRect = RectF(x0 + 10.f, y0 + 50.f, x0 + 100.f, y0 + 80.f);
  mSwitchRect = RectF(x0 + 120.f, y0 + 50.f, x0 + 210.f, y0 + 80.f);
  // Without its font the notice text is skipped; the buttons still show.
  if (mText.apply_font(*ctx))
    mText.draw_wrapped(*ctx, kNoticeText, kNoticeTextSize, ColorARGB(AlphaOf(notice), 250, 250, 250),
                       RectF(r.left + 100.f, r.top, r.right - 100.f, y0 + 30.f), TextStyle::kCenter,
                       TextStyle::kBottom);
  DrawButton(*ctx, kDismissBox, mDismissRect, kBoxGrey, notice);
  DrawLabel(*ctx, "DISMISS", mDismissRect, notice);
  DrawButton(*ctx, kSwitchBox, mSwitchRect, kSwitchBlue, notice);
  DrawLabel(*ctx, "SWITCH", mSwitchRect, notice);
}
