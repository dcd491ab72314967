/*
 * Slides and fades whole groups of controls by bracketing them between a start and an end marker
 * in the control list. The start marker's Draw opens an offscreen group, the controls between draw
 * as usual, and the end marker's Draw paints the group back shifted and faded. The end marker
 * attaches itself to the start marker when it is constructed, so the start marker has to be made
 * first, and it must also come first in the control list. Ticks advance the queued slides; a
 * window's end marker also uses its tick to hide the bracketed controls once a closing has faded
 * out.
 */
#include "meter/controls/WindowAnimations.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "qgraphics/qg_context.h"

namespace
{
// The window markers repaint 40 units beyond each side for the slid content and its shadow.
constexpr float kWindowRectMargin = 40.f;
// The slide moves a twentieth of the marker's width.
constexpr double kSlideFraction = 1.0 / 20.0;

// Only the sides grow; top and bottom stay. The slide distance is later taken from the widened
// rectangle, so a window 400 wide has a marker 480 wide and slides by 24.
RectF Widened(const RectF& rect)
{
  return RectF(rect.left - kWindowRectMargin, rect.top, rect.right + kWindowRectMargin, rect.bottom);
}

void SetUpSlide(ControlAnimation& animation)
{
  animation.SetRange(0.0, 1.0, 0);
  animation.SetEasing(SlideQueue::kSlideEasing);
  animation.SetForwardDuration(SlideQueue::kSlideSeconds);
  animation.SetBackwardDuration(SlideQueue::kSlideSeconds);
}

// Marker rectangles are drawn into but never hit.
void MakeUnhittable(IControl& control)
{
  control.SetTargetRect(RectF());
}
} // namespace

// Picks the run by the animation's current direction, so a caller that wants to jump to the other
// end must first turn the animation around, as Close does with RunToward. The value itself only
// changes in the final Update.
void CompleteAnimationRun(ControlAnimation& animation)
{
  AnimationRun& run = animation.GetDirection() == ControlAnimation::kForward ? animation.GetForwardRun()
                                                                             : animation.GetBackwardRun();
  run.remainingDelayMs = 0.0;
  run.elapsedMs = run.durationMs;
  animation.Update(false);
}

SlideQueue::SlideQueue(IControl* owner, const AnimationClock& clock) : mOwner(owner), mClock(&clock)
{
  // The queue gets its first slide here and Tick never removes the last one, which is why
  // mSlides.back() may be read without a check for empty.
  PushSlide();
}

void SlideQueue::PushSlide()
{
  auto slide = std::make_unique<ControlAnimation>(*mClock);
  SetUpSlide(*slide);
  slide->StartForward();
  mSlides.push_back(std::move(slide));
}

void SlideQueue::CompleteAll()
{
  for (auto& slide : mSlides)
    CompleteAnimationRun(*slide);
}

bool SlideQueue::Tick()
{
  bool moving = false;
  for (auto& slide : mSlides)
  {
    slide->Update(false);
    moving = moving || !slide->IsFinished();
  }
  // Finished slides go from the oldest on until one is left. Slides share one duration and are
  // pushed at the back, so older ones end no later than newer ones and the slide that stays is the
  // newest. With two finished slides, the first is erased and the size of 1 then stops the loop.
  for (auto it = mSlides.begin(); it != mSlides.end() && mSlides.size() > 1;)
    if ((*it)->IsFinished())
      it = mSlides.erase(it);
    else
      ++it;
  if (moving && mOwner != nullptr)
    mOwner->SetDirty(false);
  return !mSlides.back()->IsFinished();
}

double SlideQueue::NewestValue() const
{
  return mSlides.back()->GetValue();
}

void MarkerGroup::Begin(IGraphics& graphics, IControl* end, double offset, double alpha)
{
  // Cleared before the early returns, so that End can't pop a group that this frame never pushed.
  mOpen = false;
  qg_context* ctx = graphics.GetContext();
  // The end marker is drawn in the same frame whenever it is shown: both have the same rect.
  if (ctx == nullptr || end == nullptr || end->IsHidden())
    return;
  if (offset == 0.0 && alpha >= 1.0)
    return;
  ctx->push_group();
  mOpen = true;
  mOffset = offset;
  mAlpha = alpha;
}

void MarkerGroup::End(IGraphics& graphics)
{
  if (!mOpen)
    return;
  // Cleared before the context is fetched, so one Begin leads to at most one pop.
  mOpen = false;
  if (qg_context* ctx = graphics.GetContext())
    ctx->pop_group(mOffset, 0.0, mAlpha);
}

StartWindowAnimation::StartWindowAnimation(IPlugBase* plug, const RectF& rect, int side,
                                           const AnimationClock& clock)
    : IControl(Widened(rect)), mSide(side), mSlides(this, clock), mFade(clock)
{
  MakeUnhittable(*this);
  SetUpSlide(mFade);
  mFade.Register(this, plug, false);
}

void StartWindowAnimation::OnTick()
{
  if (mSlides.Tick())
    SetDirty(false);
}

// For a right-hand window with a distance of 24, direction -1 runs from 24 to 0 and brings the
// content in, while direction 1 runs from 0 to 24 and takes it out. On the left the roles swap:
// direction 1 runs from -24 to 0, and -1 from 0 to -24. An outward slide therefore stays shifted
// after it has finished.
double StartWindowAnimation::SlideOffset() const
{
  const double a = (mDrawRect.right - mDrawRect.left) * kSlideFraction;
  const double v = mSlides.NewestValue();
  if (mSide >= 0)
    return mSlides.direction < 0 ? a * (1.0 - v) : a * v;
  return mSlides.direction < 0 ? -a * v : -a * (1.0 - v);
}

// The window's controls, up to the end marker, fade and shift together.
void StartWindowAnimation::Draw(IGraphics& graphics)
{
  mGroup.Begin(graphics, mEnd, SlideOffset(), mFade.GetValue());
}

EndWindowAnimation::EndWindowAnimation(StartWindowAnimation* start, IPlugBase* plug, const RectF& rect,
                                       const AnimationClock& clock)
    : IControl(Widened(rect)), mStart(start), mVisibility(clock)
{
  if (mStart != nullptr)
    mStart->SetEnd(this);
  MakeUnhittable(*this);
  SetUpSlide(mVisibility);
  mVisibility.Register(this, plug, false);
}

void EndWindowAnimation::Open()
{
  // With an empty record, OnTick leaves the hidden state of the controls alone.
  mHideRecord.clear();
  mVisibility.RunToward(true);
  if (mStart != nullptr)
    mStart->Fade().RunToward(true);
  SetDirty(false);
}

void EndWindowAnimation::Close(bool instant)
{
  mHideRecord.clear();
  // Entry i belongs to the control at the start marker's index plus i, both markers included:
  // indices 10 to 14 give five entries. The states are read before the fade begins, because OnTick
  // overwrites them from this record.
  if (mGraphics != nullptr && mStart != nullptr)
    for (int j = mStart->GetControlIdx(); j >= 0 && j <= GetControlIdx() && j < mGraphics->GetControlCount(); ++j)
      mHideRecord.push_back(mGraphics->GetControl(j)->IsHidden());
  mVisibility.RunToward(false);
  // Must follow RunToward(false), since the completion acts on the current direction.
  if (instant)
    CompleteAnimationRun(mVisibility);
  if (mStart != nullptr)
  {
    mStart->Fade().RunToward(false);
    if (instant)
      CompleteAnimationRun(mStart->Fade());
  }
  SetDirty(false);
}

void EndWindowAnimation::Slide(int direction)
{
  if (mStart != nullptr)
  {
    // The new slide starts from 0 and the offset follows only the newest slide, so an unfinished
    // earlier slide no longer affects the position.
    mStart->Slides().PushSlide();
    mStart->Slides().direction = direction;
  }
  SetDirty(false);
}

void EndWindowAnimation::SlideForward()
{
  Slide(1);
}

void EndWindowAnimation::SlideBackward()
{
  Slide(-1);
}

void EndWindowAnimation::ResetAnimations()
{
  if (mStart != nullptr)
    mStart->Slides().CompleteAll();
}

// While the window fades out, the controls that were visible when it closed stay drawn; at the
// first tick with nothing left to see all of them (the markers too) are hidden.
void EndWindowAnimation::OnTick()
{
  const double w = mVisibility.GetValue();
  // The test on mWasZero allows one more pass after the value has reached 0. That pass hides the
  // recorded controls; later ticks skip the loop. mWasZero must therefore be updated after the
  // loop.
  if (mGraphics != nullptr && mStart != nullptr && (w > 0.0 || !mWasZero))
  {
    const int first = mStart->GetControlIdx();
    std::size_t i = 0;
    for (int j = first; j >= 0 && j <= GetControlIdx() && j < mGraphics->GetControlCount(); ++j, ++i)
    {
      IControl* control = mGraphics->GetControl(j);
      // The bound covers both an empty record, as after Open, and controls beyond the recorded
      // ones.
      if (i < mHideRecord.size())
        control->Hide(mHideRecord[i] || w <= 0.0);
      if (w < 1.0)
        control->SetDirty(false);
    }
  }
  mWasZero = w == 0.0;
  // mFullyOpen changes only at the two ends, so the whole editor is repainted once on reaching 1
  // and once on the return to 0. A fade that drops to 0.3 and turns back to 1 causes neither.
  if (!mFullyOpen && w == 1.0)
  {
    if (mGraphics != nullptr)
      mGraphics->SetAllControlsDirty(false);
    mFullyOpen = true;
  }
  else if (mFullyOpen && w == 0.0)
  {
    if (mGraphics != nullptr)
      mGraphics->SetAllControlsDirty(false);
    mFullyOpen = false;
  }
}

void EndWindowAnimation::Draw(IGraphics& graphics)
{
  if (mStart != nullptr)
    mStart->Group().End(graphics);
}

StartTabsAnimation::StartTabsAnimation(IPlugBase* plug, const RectF& rect, const AnimationClock& clock)
    : IControl(rect), mSlides(this, clock)
{
  MakeUnhittable(*this);
}

void StartTabsAnimation::OnTick()
{
  if (mSlides.Tick())
    SetDirty(false);
}

// Both directions end at 0: with a distance of 30, direction 1 runs from -30 and -1 from 30. As
// the same slide value is also the alpha, a finished slide gives offset 0 and alpha 1, and the
// page is drawn without a group.
double StartTabsAnimation::SlideOffset() const
{
  const double a = (mDrawRect.right - mDrawRect.left) * kSlideFraction;
  const double v = mSlides.NewestValue();
  return mSlides.direction > 0 ? -a * (1.0 - v) : a * (1.0 - v);
}

// The page fades in as it slides.
void StartTabsAnimation::Draw(IGraphics& graphics)
{
  mGroup.Begin(graphics, mEnd, SlideOffset(), mSlides.NewestValue());
}

EndTabsAnimation::EndTabsAnimation(StartTabsAnimation* start, IPlugBase* plug, const RectF& rect)
    : IControl(rect), mStart(start)
{
  MakeUnhittable(*this);
  if (mStart != nullptr)
    mStart->SetEnd(this);
}

void EndTabsAnimation::SlideForward()
{
  if (mStart != nullptr)
  {
    mStart->Slides().PushSlide();
    mStart->Slides().direction = 1;
  }
  SetDirty(false);
}

void EndTabsAnimation::SlideBackward()
{
  if (mStart != nullptr)
  {
    mStart->Slides().PushSlide();
    mStart->Slides().direction = -1;
  }
  SetDirty(false);
}

// The page's controls may have clipped the context anywhere; what follows starts unclipped.
void EndTabsAnimation::Draw(IGraphics& graphics)
{
  // The group is closed first; the clip is then reset even when no group was open.
  if (mStart != nullptr)
    mStart->Group().End(graphics);
  if (qg_context* ctx = graphics.GetContext())
    ctx->reset_clip();
}
