#pragma once
// The frame of a window that slides over the main page (settings, export, view): its soft
// shadow, the panel with its header strip, and the close strip over the header. The panel and
// the strip close the window through its open parameter. GUI thread only.

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"

// Drawn 40 units beyond each side of the window; never hit.
class WindowBackgroundShadow : public IControl
{
public:
  static constexpr float kShadowSize = 40.f;

  WindowBackgroundShadow(IPlugBase* plug, const RectF& windowRect);
  void Draw(IGraphics& graphics) override;
};

// The panel with a 50-unit header; a press on the header closes the window. Its colours fade
// with the interface theme after the first draw.
class WindowBackground : public IControl
{
public:
  static constexpr float kHeaderHeight = 50.f;
  static constexpr double kThemeSeconds = 0.6;

  WindowBackground(IPlugBase* plug, const RectF& windowRect, int windowParam,
                   const AnimationClock& clock = AnimationClock::Steady());

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void Draw(IGraphics& graphics) override;

  const RectF& HeaderRect() const { return mHeaderRect; }
  ControlAnimation& Theme() { return mTheme; }

private:
  RectF mHeaderRect;
  ControlAnimation mTheme;
  bool mInitialised = false;
};

// Over the header strip: repaints it, shows a close cross and closes the window on any press.
class WindowBackgroundExit : public IControl
{
public:
  static constexpr double kCrossHalfSize = 7.5;
  static constexpr double kFadeSeconds = 0.3;

  WindowBackgroundExit(IPlugBase* plug, const RectF& headerRect, int windowParam,
                       const AnimationClock& clock = AnimationClock::Steady());

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void OnTick() override;
  // While hidden, the hover stays off until the pointer has left once.
  bool IsDirty() override;
  void Draw(IGraphics& graphics) override;

  const RectF& CrossRect() const { return mCrossRect; }
  bool HoverSuppressed() const { return mHoverSuppressed; }
  ControlAnimation& Visibility() { return mVisibility; }
  ControlAnimation& Hover() { return mHover; }

private:
  RectF mCrossRect;
  bool mHoverSuppressed = false;
  ControlAnimation mVisibility;
  ControlAnimation mHover;
};

// Sets the window's open parameter to 0 from the editor (the handler closes the window).
void CloseWindowFromEditor(IPlugBase* plug, int windowParam);
