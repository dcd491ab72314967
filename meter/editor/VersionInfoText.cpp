/*
 * Draws the version text and turns quick clicks into a progress that, when full, shows a hidden
 * control. A counted click first drains the progress for the time gone by and then adds a step; a
 * draw drains it again and paints dark text over the light text up to that share. While progress
 * is left IsDirty stays true, so the redraws themselves carry the drain on.
 */
#include "meter/editor/VersionInfoText.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "qgraphics/qg_backend.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <ctime>

namespace
{
const ColorARGB kLight(255, 250, 250, 250);
const ColorARGB kDark(255, 29, 31, 35);
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr const char* kFallbackFont = "OpenSans-SemiBold";
} // namespace

VersionInfoText::VersionInfoText(IPlugBase* plug, const std::string* text, double size, const ColorARGB&,
                                 const RectF& rect, const AnimationClock& clock)
    : IControl(rect), mText(text), mSize(size), mClock(&clock), mDate(LocalDate())
{
  if (plug != nullptr)
    SetPlug(plug);
  // Every click of a quick series counts, the second of a pair too.
  SetDblAsSingleClick(true);
}

VersionInfoText::~VersionInfoText() = default;

VersionInfoText::DateSource VersionInfoText::LocalDate()
{
  return [](int& year, int& month, int& day) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr)
      return false;
    // tm_year counts from 1900 and tm_mon from 0: 118 and 3 mean April 2018.
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
    day = local.tm_mday;
    return true;
  };
}

void VersionInfoText::SetDateSource(DateSource source)
{
  // An empty source brings the local date back.
  mDate = source ? std::move(source) : LocalDate();
}

bool VersionInfoText::ClicksCount(int year, int month)
{
  return year > 2018 || (year == 2018 && month >= 4);
}

void VersionInfoText::OnMouseDown(float, float, const MouseModifiers&)
{
  int year = 0, month = 0, day = 0;
  if (!mDate || !mDate(year, month, day) || !ClicksCount(year, month))
    return;
  // Must come before the request is set: at zero progress Drain clears mRedrawRequest. It also
  // charges the elapsed time to the old progress, not to the new step.
  Drain();
  mRedrawRequest = true;
  mProgress += kStep;
  // The small tolerance absorbs rounding in the summed steps.
  if (mProgress >= 1.0 - 1e-9)
  {
    if (mGame != nullptr)
      mGame->Hide(false);
    mRedrawRequest = false;
    mProgress = 0.0;
    mDraining = false;
  }
  SetDirty(false);
}

bool VersionInfoText::IsDirty()
{
  return mRedrawRequest || IControl::IsDirty();
}

void VersionInfoText::Drain()
{
  const AnimationClock::TimePoint now = mClock->Now();
  if (mDraining && mProgress < 1.0)
  {
    const double frames = AnimationClock::MsBetween(mLastDrain, now) / kFrameMs;
    // 100 ms are 6 frames and take off 0.06, so 0.2 falls to 0.14.
    mProgress = std::max(0.0, mProgress - frames * kStep / 20.0);
  }
  mLastDrain = now;
  mDraining = mProgress > 0.0;
  if (!mDraining)
    mRedrawRequest = false;
}

void VersionInfoText::Draw(IGraphics& graphics)
{
  Drain();
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr || mText == nullptr)
    return;
  const qg_backend* backend = graphics.GetBackend();
  const char* font =
      backend != nullptr && !backend->defaultFontName.empty() ? backend->defaultFontName.c_str() : kFallbackFont;
  mTextObject = qgraphics_text(&graphics);
  mTextObject.font_index = ctx->find_font(font);
  mTextObject.draw(*ctx, *mText, mSize, kLight, mDrawRect, 1, 1);
  if (mProgress > 0.0 && mProgress <= 1.0)
  {
    ctx->save();
    // At a progress of 0.4 the left 40 percent of the rect shows the dark text.
    ctx->clip_rect(mDrawRect.left, mDrawRect.top, mDrawRect.W() * mProgress, mDrawRect.H());
    mTextObject.draw(*ctx, *mText, mSize, kDark, mDrawRect, 1, 1);
    ctx->restore();
  }
}
