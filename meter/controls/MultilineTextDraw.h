#pragma once
// Long wrapped text inside a control's rect, with a thin scroll bar when it does not fit. A
// drawing mixin: the owning control forwards its mouse events and its draw.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "meter/controls/ScrollBarGeometry.h"
#include "qgraphics/qgraphics_text.h"

#include <string_view>

class IControl;
class IGraphics;
class IPlugBase;
struct qg_context;

class MultilineTextDraw
{
public:
  explicit MultilineTextDraw(const AnimationClock& clock = AnimationClock::Steady()) : mHover(clock) {}

  void Init(IGraphics* graphics);
  void Draw(qg_context& ctx, IControl* owner, std::string_view text, double fontSize, const ColorARGB& color,
            const RectF& rect);
  void OnMouseDown(float x, float y);
  void OnMouseDrag(float x, float y);
  // Notches; a positive delta scrolls towards the top, 3 lines a notch.
  void OnMouseWheel(float delta);
  void OnMouseOver(float x, float y);
  void SetupAnimations(IPlugBase* plug, IControl* owner);

  ControlAnimation& HoverAnimation() { return mHover; }
  const ScrollBarGeometry& Bar() const { return mBar; }
  double ScrollPosition() const { return mBar.position; }
  void SetScrollPosition(double position) { mBar.position = position; }
  int LineCount() const { return mLineCount; }
  bool IsBarShown() const { return mBarShown; }

private:
  double TrackLength() const { return mBar.track.H(); }

  ScrollBarGeometry mBar;
  int mLineCount = 0;
  bool mBarShown = false;
  qgraphics_text mText;
  ControlAnimation mHover;
};
