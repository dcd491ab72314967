#pragma once
// The shared look of knobs and push buttons: a rounded box (a pill for knobs) that grows with
// the hover animation, a soft glow while the mouse is over it and a ripple spreading from the
// click point. Not a control: an owner embeds it, calls Init from its constructor, the drawing
// operations from its Draw and StartClickAnimation from its OnMouseDown. GUI thread only.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "qgraphics/qg_types.h"

struct qg_context;
class IControl;

class QKnobDesignQG
{
public:
  // Outline width of an unfilled box and the inset of every box path.
  static constexpr float kDefaultLineWidth = 2.f;
  // Corner radius of a box that is not a pill.
  static constexpr double kBoxCornerRadius = 5.0;
  static constexpr double kRippleDurationSeconds = 0.375;

  // Every member back to its initial value; the animations get their ranges, easings and
  // durations (the two ripple animations take their range at each click).
  void Init();

  // The box inside rect (the stroke sits inside it). A non-pill box is scaled about its centre
  // by the hover value (97 % at rest). filled: the colour fills the box and the stroke colour
  // outlines it thinly; otherwise the colour outlines it at the line width, with the opacity as
  // its alpha so that even a transparent colour shows. pill: half-height corners and the spin
  // arrows at the right end.
  void DrawBox(qg_context& ctx, const RectF& rect, const ColorARGB& color, bool pill, bool filled,
               const ColorARGB& strokeColor);
  // Adds the two chevrons of a knob to the path (the caller strokes them); size is the chevron
  // height, rightInset the gap between the right edge and the chevrons.
  void DrawSpinArrows(qg_context& ctx, double size, const RectF& rect, float rightInset);
  // The hover glow and the click ripple over the box drawn last.
  void DrawButtonBackground(qg_context& ctx, const RectF& rect);
  // Restarts the ripple at the click point, registering its animations with the owner first.
  void StartClickAnimation(IControl* owner, double x, double y);
  // A knob under the pointer: the north-south resize cursor (8), and the spin arrows turn
  // upright and grow; HoverOut gives the arrow cursor (0) and turns them back from where they
  // are. Each starts a run only when the arrows last ran the other way.
  void HoverIn(IControl* owner);
  void HoverOut(IControl* owner);

  ControlAnimation& RippleFade() { return mRippleFade; }
  ControlAnimation& RippleGrowth() { return mRippleGrowth; }
  ControlAnimation& ArrowAngle() { return mArrowAngle; }
  ControlAnimation& ArrowScale() { return mArrowScale; }
  // Run by the owner: forward on mouse over, backward on mouse out.
  ControlAnimation& Hover() { return mHover; }

  double GetClickX() const { return mClickX; }
  double GetClickY() const { return mClickY; }
  const ColorARGB& GetBoxColor() const { return mBoxColor; }
  void SetActiveColor(const ColorARGB& color) { mActiveColor = color; }
  void SetActive(bool active) { mActive = active; }
  void SetOpacity(double opacity) { mOpacity = opacity; }
  double GetOpacity() const { return mOpacity; }
  void SetLineWidth(float width) { mLineWidth = width; }
  void SetForcedPill(bool forced) { mForcedPill = forced; }
  bool IsPill() const { return mPill; }

  static constexpr int kCursorArrow = 0;
  static constexpr int kCursorResizeNorthSouth = 8;

private:
  void RegisterArrows(IControl* owner);
  // The box path of DrawBox and DrawButtonBackground: inset by half the line width.
  void AddBoxPath(qg_context& ctx, const RectF& rect) const;
  double BoxRadius(const RectF& rect) const;

  ControlAnimation mRippleFade;
  ControlAnimation mRippleGrowth;
  ControlAnimation mArrowAngle;
  ControlAnimation mArrowScale;
  ControlAnimation mHover;
  double mClickX = 0.0;
  double mClickY = 0.0;
  ColorARGB mBoxColor{255, 0, 0, 0};
  ColorARGB mActiveColor{255, 0, 0, 0};
  double mRippleGrowthDuration = kRippleDurationSeconds;
  double mRippleFadeDuration = kRippleDurationSeconds;
  double mHoverFactor = static_cast<double>(0.2f);
  double mOpacity = 1.0;
  float mLineWidth = kDefaultLineWidth;
  bool mPill = false;
  bool mActive = false;
  bool mForcedPill = false;
};

// Fades its owner into the disabled look while the owner is greyed out: 0.3 s in, 0.6 s back.
// Not a control: the owner embeds it and calls ApplyFade first in its Draw. GUI thread only.
class GrayOutControl
{
public:
  GrayOutControl();
  // Runs the fade toward the owner's greyed state, then scales the drawing state's saturation
  // by (1 - f) and brightness by 0.7 + 0.3 (1 - f) for a fade f above 0.01: a fully greyed
  // control is drawn without colour at 70 % brightness. Returns true when it changed the state
  // (the owner sets both back to 1 at the end of its draw).
  bool ApplyFade(IControl* owner, qg_context& ctx);
  ControlAnimation& Fade() { return mFade; }

private:
  ControlAnimation mFade;
};
