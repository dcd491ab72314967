/*
 * Draws the labels and captions and hosts the scrollable text page. The labels share one sequence:
 * choose the font, let the fade change the context's state, draw the text, then put the state back
 * for whatever is drawn next. The two changing captions notice a change differently: the speech
 * caption compares texts when asked whether it is dirty, the unit caption on its tick. The text
 * page hands mouse events and drawing on to its MultilineTextDraw base.
 */
#include "meter/displays/TextLabels.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/Formatting.h"
#include "engine/LoudnessMeter.h"
#include "meter/core/ParameterIndex.h"
#include "common/Formatting.h"
#include "qgraphics/qg_context.h"

#include <cmath>

namespace
{
constexpr double kFadeInSeconds = 0.3;
constexpr double kFadeOutSeconds = 0.6;
const ColorARGB kPageColor(255, 250, 250, 250);

// Without a plug the text keeps its given size.
double TextFactor(const IPlugBase* plug)
{
  return plug != nullptr ? TextSizeFactor(plug->GetParam(Param::TextScaling)->Int()) : 1.0;
}
} // namespace

GreyOutFade::GreyOutFade(const AnimationClock& clock) : mAnimation(clock)
{
  // 0 is the normal look and 1 the fully greyed one.
  mAnimation.SetRange(0.0, 1.0, 0);
  mAnimation.SetEasing(kEaseQuintOut);
  mAnimation.SetForwardDuration(kFadeInSeconds);
  mAnimation.SetBackwardDuration(kFadeOutSeconds);
}

// Runs in each draw and compares the animation with the owner's grey state there, so a change of
// that state needs no separate call.
void GreyOutFade::Apply(IControl& owner, qg_context& ctx)
{
  // The owner is first known here, not in the constructor, so the registration waits for the first
  // draw.
  if (!mAnimation.IsRegistered())
    mAnimation.Register(&owner, nullptr, false);
  const bool grayed = owner.IsGrayed();
  const int towards = grayed ? ControlAnimation::kForward : ControlAnimation::kBackward;
  const bool atEnd = grayed ? mAnimation.GetValue() >= 1.0 : mAnimation.GetValue() <= 0.0;
  // Starts a run only if none is heading the right way and the end is not yet reached; otherwise
  // each draw during the fade would start it again.
  if (!(mAnimation.IsRunning() && mAnimation.GetDirection() == towards) && !atEnd)
  {
    if (grayed)
      mAnimation.StartForward();
    else
      mAnimation.StartBackward();
  }
  const double g = mAnimation.GetValue();
  if (g > 0.01)
  {
    // At g = 0.5 saturation is halved and brightness multiplied by 0.85; at g = 1 no saturation is
    // left and brightness is at 0.7.
    ctx.top().saturation *= 1.0 - g;
    ctx.top().brightness *= (1.0 - g) * 0.3 + 0.7;
  }
}

// Sets fixed values, not those found before Apply, so the pair suits a draw that begins with both
// at 1.
void GreyOutFade::Restore(qg_context& ctx)
{
  ctx.top().saturation = 1.0;
  ctx.top().brightness = 1.0;
}

TextDraw::TextDraw(IPlugBase* plug, std::string text, double size, const ColorARGB& color, const RectF& rect,
                   int hAlign, int vAlign, bool followsTextSize, bool wrapped, bool bold, const AnimationClock& clock)
    : IControl(rect, -1), mText(std::move(text)), mSize(size), mColor(color), mHAlign(hAlign), mVAlign(vAlign),
      mFollowsTextSize(followsTextSize), mWrapped(wrapped), mBold(bold), mFade(clock)
{
  mPlug = plug;
}

void TextDraw::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  // The control is its own text object.
  font_index = ctx->find_font(mBold ? "OpenSans-ExtraBold" : "OpenSans-SemiBold");
  mFade.Apply(*this, *ctx);
  double size = mSize;
  if (mFollowsTextSize)
  {
    size *= TextFactor(mPlug);
    shorten = true;
  }
  if (mWrapped)
    draw_wrapped(*ctx, mText, size, mColor, mDrawRect, mHAlign, mVAlign);
  else
    qgraphics_text::draw(*ctx, mText, size, mColor, mDrawRect, mHAlign, mVAlign);
  // Shortening applies only to text that follows the text-size setting, and is off again once the
  // draw ends.
  shorten = false;
  GreyOutFade::Restore(*ctx);
}

TextDrawPercentageDI::TextDrawPercentageDI(IPlugBase* plug, const LoudnessMeter& engine, double size,
                                           const ColorARGB& color, const RectF& rect)
    : TextDraw(plug, "INTEGRATED DIAL", size, color, rect, TextStyle::kCenter, TextStyle::kMiddle, true, false,
               false),
      mEngine(engine)
{
}

// The fraction is cut, not rounded: 47.9 reads 47%. A value that is not finite reads 0%.
std::string TextDrawPercentageDI::Caption(double speechPercent)
{
  const double whole = std::isfinite(speechPercent) ? std::trunc(speechPercent) : 0.0;
  return "INTEGRATED DIAL " + FormatInteger(static_cast<long long>(whole)) + "%";
}

// mText holds the caption last drawn, so a change within the same whole percent asks for no
// redraw.
bool TextDrawPercentageDI::IsDirty()
{
  return mDirty || Caption(mEngine.Dialogue().GetSpeechPercent()) != mText;
}

void TextDrawPercentageDI::Draw(IGraphics& graphics)
{
  mText = Caption(mEngine.Dialogue().GetSpeechPercent());
  TextDraw::Draw(graphics);
}

TextDrawBelowMeter::TextDrawBelowMeter(IPlugBase* plug, double size, const ColorARGB& color, const RectF& rect,
                                       const AnimationClock& clock)
    : IControl(rect, -1), mSize(size), mColor(color), mFade(clock)
{
  mPlug = plug;
}

const char* TextDrawBelowMeter::UnitFor(bool lkfs, bool relative)
{
  if (lkfs)
    return relative ? "LK" : "LKFS";
  return relative ? "LU" : "LUFS";
}

// mText starts empty, so the first tick with a plug sets it and asks for a draw.
void TextDrawBelowMeter::OnTick()
{
  if (mPlug == nullptr)
    return;
  const char* wanted =
      UnitFor(mPlug->GetParam(Param::UseLkfsUnit)->Bool(), mPlug->GetParam(Param::RelativeScale)->Bool());
  if (mText != wanted)
  {
    mText = wanted;
    SetDirty(false);
  }
}

void TextDrawBelowMeter::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  font_index = ctx->find_font("OpenSans-SemiBold");
  mFade.Apply(*this, *ctx);
  qgraphics_text::draw(*ctx, mText, mSize, mColor, mDrawRect, TextStyle::kCenter, TextStyle::kMiddle);
  GreyOutFade::Restore(*ctx);
}

MultilineTextPageDraw::MultilineTextPageDraw(IPlugBase* plug, const RectF& rect, std::string text,
                                             double spacingWidth, const AnimationClock& clock)
    : IControl(rect, -1), MultilineTextDraw(clock), mPage(std::move(text)), mSpacingWidth(spacingWidth)
{
  mPlug = plug;
  Init(IGraphics::FromPlug(plug));
  // The spaced text is built once, here, as the page never changes: "a\nb" becomes "a\n\nb". Twice
  // the size is enough even for a page of line breaks alone.
  if (mSpacingWidth > 0)
  {
    mSpaced.reserve(mPage.size() * 2);
    for (char c : mPage)
    {
      mSpaced += c;
      if (c == '\n')
        mSpaced += '\n';
    }
  }
}

// Decided at each call from the current width, so a resize can switch the text. A width equal to
// the limit still gets the spaced text; with no limit mSpaced is empty and must not be chosen.
const std::string& MultilineTextPageDraw::ShownText() const
{
  return mSpacingWidth > 0 && mSpacingWidth >= mDrawRect.W() ? mSpaced : mPage;
}

void MultilineTextPageDraw::OnMouseDown(float x, float y, const MouseModifiers&)
{
  MultilineTextDraw::OnMouseDown(x, y);
  SetDirty(false);
}

void MultilineTextPageDraw::OnMouseDrag(float x, float y, float, float, const MouseModifiers&)
{
  MultilineTextDraw::OnMouseDrag(x, y);
  SetDirty(false);
}

void MultilineTextPageDraw::OnMouseWheel(float, float, const MouseModifiers&, float delta)
{
  MultilineTextDraw::OnMouseWheel(delta);
  SetDirty(false);
}

void MultilineTextPageDraw::OnMouseOver(float x, float y, const MouseModifiers&)
{
  MultilineTextDraw::OnMouseOver(x, y);
}

void MultilineTextPageDraw::OnMouseOut()
{
  ControlAnimation& hover = HoverAnimation();
  // A fade-out already running is left alone, so repeated calls do not start it over.
  if (!(hover.IsRunning() && hover.GetDirection() == ControlAnimation::kBackward))
    hover.StartBackward();
}

void MultilineTextPageDraw::Draw(IGraphics& graphics)
{
  if (qg_context* ctx = graphics.GetContext())
    MultilineTextDraw::Draw(*ctx, this, ShownText(), kFontSize, kPageColor, mDrawRect);
}
