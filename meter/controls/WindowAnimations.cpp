#include "meter/controls/WindowAnimations.h"

#include "WDL/IPlug/graphics/IGraphics.h"

namespace
{
// The window markers repaint 40 units beyond each side for the slid content and its shadow.
constexpr float kWindowRectMargin = 40.f;
// The slide moves a twentieth of the marker's width.
constexpr double kSlideFraction = 1.0 / 20.0;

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

void CompleteAnimationRun(ControlAnimation& animation)
{
  AnimationRun& run = animation.GetDirection() == ControlAnimation::kForward ? animation.GetForwardRun()
                                                                             : animation.GetBackwardRun();
  run.remainingDelayMs = 0.0;
  run.elapsedMs = run.durationMs;
  animation.Update(false);
}

SlideQueue::SlideQueue(IControl* owner) : mOwner(owner)
{
  PushSlide();
}

void SlideQueue::PushSlide()
{
  auto slide = std::make_unique<ControlAnimation>();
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

StartWindowAnimation::StartWindowAnimation(IPlugBase* plug, const RectF& rect, int side)
    : IControl(Widened(rect)), mSide(side), mSlides(this)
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

double StartWindowAnimation::SlideOffset() const
{
  const double a = (mDrawRect.right - mDrawRect.left) * kSlideFraction;
  const double v = mSlides.NewestValue();
  if (mSide >= 0)
    return mSlides.direction < 0 ? a * (1.0 - v) : a * v;
  return mSlides.direction < 0 ? -a * v : -a * (1.0 - v);
}

// The fade and the offset of the window's content are applied by the drawing layer's group
// (with the editor's drawing of the window frames); the marker itself paints nothing.
void StartWindowAnimation::Draw(IGraphics& graphics) {}

EndWindowAnimation::EndWindowAnimation(StartWindowAnimation* start, IPlugBase* plug, const RectF& rect)
    : IControl(Widened(rect)), mStart(start)
{
  MakeUnhittable(*this);
  SetUpSlide(mVisibility);
  mVisibility.Register(this, plug, false);
}

void EndWindowAnimation::Open()
{
  mHideRecord.clear();
  mVisibility.RunToward(true);
  if (mStart != nullptr)
    mStart->Fade().RunToward(true);
  SetDirty(false);
}

void EndWindowAnimation::Close(bool instant)
{
  mHideRecord.clear();
  if (mGraphics != nullptr && mStart != nullptr)
    for (int j = mStart->GetControlIdx(); j >= 0 && j <= GetControlIdx() && j < mGraphics->GetControlCount(); ++j)
      mHideRecord.push_back(mGraphics->GetControl(j)->IsHidden());
  mVisibility.RunToward(false);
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
  if (mGraphics != nullptr && mStart != nullptr && (w > 0.0 || !mWasZero))
  {
    const int first = mStart->GetControlIdx();
    std::size_t i = 0;
    for (int j = first; j >= 0 && j <= GetControlIdx() && j < mGraphics->GetControlCount(); ++j, ++i)
    {
      IControl* control = mGraphics->GetControl(j);
      if (i < mHideRecord.size())
        control->Hide(mHideRecord[i] || w <= 0.0);
      if (w < 1.0)
        control->SetDirty(false);
    }
  }
  mWasZero = w == 0.0;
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

void EndWindowAnimation::Draw(IGraphics& graphics) {}

StartTabsAnimation::StartTabsAnimation(IPlugBase* plug, const RectF& rect) : IControl(rect), mSlides(this)
{
  MakeUnhittable(*this);
}

void StartTabsAnimation::OnTick()
{
  if (mSlides.Tick())
    SetDirty(false);
}

double StartTabsAnimation::SlideOffset() const
{
  const double a = (mDrawRect.right - mDrawRect.left) * kSlideFraction;
  const double v = mSlides.NewestValue();
  return mSlides.direction > 0 ? -a * (1.0 - v) : a * (1.0 - v);
}

void StartTabsAnimation::Draw(IGraphics& graphics) {}

EndTabsAnimation::EndTabsAnimation(StartTabsAnimation* start, IPlugBase* plug, const RectF& rect)
    : IControl(rect), mStart(start)
{
  MakeUnhittable(*this);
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

void EndTabsAnimation::Draw(IGraphics& graphics) {}
