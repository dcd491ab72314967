#pragma once
// The small text controls of the meter page and the settings pages: static labels, the
// speech-content caption, the unit caption under a loudness bar and the scrollable text pages
// (change log, "WHAT'S NEW"). Only the text page takes the mouse, for its scroll bar.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "meter/controls/MultilineTextDraw.h"

#include <string>

class LoudnessMeter;

// The fade of a greyed label: saturation and brightness lowered while it is greyed.
class GreyOutFade
{
public:
  explicit GreyOutFade(const AnimationClock& clock);
  // Runs towards the greyed state and applies the fade to the context's state.
  void Apply(IControl& owner, qg_context& ctx);
  // Saturation and brightness back to 1.
  static void Restore(qg_context& ctx);
  ControlAnimation& Animation() { return mAnimation; }

private:
  ControlAnimation mAnimation;
};

class TextDraw : public IControl
{
public:
  TextDraw(IPlugBase* plug, std::string text, double size, const ColorARGB& color, const RectF& rect, int hAlign,
           int vAlign, bool followsTextSize, bool wrapped, bool bold,
           const AnimationClock& clock = AnimationClock::Steady());
  bool IsHit(float, float) override { return false; }
  void Draw(IGraphics& graphics) override;
  const std::string& Text() const { return mText; }
  GreyOutFade& Fade() { return mFade; }

protected:
  std::string mText;
  double mSize;
  ColorARGB mColor;
  int mHAlign, mVAlign;
  bool mFollowsTextSize, mWrapped, mBold;
  GreyOutFade mFade;
};

class TextDrawPercentageDI : public TextDraw
{
public:
  TextDrawPercentageDI(IPlugBase* plug, const LoudnessMeter& engine, double size, const ColorARGB& color,
                       const RectF& rect);
  // "INTEGRATED DIAL " and the whole percent of speech in the measurement (or selection).
  static std::string Caption(double speechPercent);
  bool IsDirty() override;
  void Draw(IGraphics& graphics) override;

private:
  const LoudnessMeter& mEngine;
};

class TextDrawBelowMeter : public IControl
{
public:
  TextDrawBelowMeter(IPlugBase* plug, double size, const ColorARGB& color, const RectF& rect,
                     const AnimationClock& clock = AnimationClock::Steady());
  // "LUFS", "LKFS", "LU" or "LK" for the unit options (parameters 15 and 16).
  static const char* UnitFor(bool lkfs, bool relative);
  bool IsHit(float, float) override { return false; }
  // Takes the wanted text and marks the caption dirty only when it changed.
  void OnTick() override;
  void Draw(IGraphics& graphics) override;
  const std::string& Text() const { return mText; }

private:
  std::string mText;
  double mSize;
  ColorARGB mColor;
  GreyOutFade mFade;
};

class MultilineTextPageDraw : public IControl, public MultilineTextDraw
{
public:
  static constexpr double kFontSize = 15.0;
  // spacingWidth > 0: a page narrower than it shows its lines separated by blank lines.
  MultilineTextPageDraw(IPlugBase* plug, const RectF& rect, std::string text, double spacingWidth,
                        const AnimationClock& clock = AnimationClock::Steady());
  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod) override;
  void OnMouseWheel(float x, float y, const MouseModifiers& mod, float delta) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void Draw(IGraphics& graphics) override;
  // The text the next draw shows.
  const std::string& ShownText() const;

private:
  std::string mPage;
  std::string mSpaced;
  double mSpacingWidth;
};
