#pragma once
// The strip under the big graphs: the whole history as a small overview of the graph view
// chosen (loudness, dynamics or true peak), the window of what the big graphs show, the range
// selected on them, and the live edge. Dragging the window, clicking beside it and Ctrl-wheel
// scroll move the shared view (and switch tracking off); the plain wheel zooms. It keeps no
// history or view of its own: both are the display properties'. GUI thread only.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "meter/displays/GraphsDraw.h"

#include <atomic>

class DisplayProperties;
class LoudnessMeter;
class TransportTracker;

// What the strip's geometry depends on, in 100 Hz positions.
struct GraphWindowView
{
  int historyLength = 0; // N
  int liveEdge = 0;      // E: N - 1, or the engine's position in TIME CODE mode
  int window = 0;        // L
  int offset = 0;        // off: from the live edge back to the window's end (negative: the future)
  int remainder = 0;     // R: the display copies' downsampling remainder
};

// Where the window, the overview and the live edge lie. When the window reaches past either end
// of the history, the overview is shifted by the overshoot so the window stays in the control.
// Every coordinate is finite, also without history (then window and live edge sit at the left).
struct GraphWindowGeometry
{
  double windowLeft = 0.0;
  double windowRight = 0.0;
  double leftShift = 0.0;
  double rightShift = 0.0;
  double remainderWidth = 0.0;
  RectF overview;
  double liveEdgeX = 0.0;
  bool hasHistory = false;

  static GraphWindowGeometry Compute(const RectF& control, const GraphWindowView& view);
  // All data lie left of the control, or right of it: the strip shows chevrons pointing there.
  bool AllDataLeft(const RectF& control) const { return control.left > control.right + rightShift; }
  bool AllDataRight(const RectF& control) const { return control.left - leftShift > control.right; }
};

class LoggerDisplayControl : public IControl, public GraphsDraw
{
public:
  static constexpr int kCursorHand = 11;
  static constexpr double kHighlightInSeconds = 0.3;
  static constexpr double kHighlightOutSeconds = 0.6;

  // Not owned: the engine, the shared view, the transport (mode and running flag), the plug-in
  // (parameters, host) and the warm-up flag the plug-in's block processing publishes; the
  // transport and the flag may be null.
  LoggerDisplayControl(LoudnessMeter* engine, DisplayProperties& display, const TransportTracker* transport,
                       IPlugBase* plug, const RectF& rect, const std::atomic<bool>* warmingUp,
                       const AnimationClock& clock = AnimationClock::Steady());

  // The graphs' sample rate (the plug-in passes it at every rate change).
  void SetSampleRate(int rateHz) { mSampleRate = rateHz; }
  int SampleRate() const { return mSampleRate; }

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseUp(float x, float y, const MouseModifiers& mod) override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod) override;
  void OnMouseWheel(float x, float y, const MouseModifiers& mod, float delta) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  // Redrawn when the graphs are, and while its highlight moves.
  bool IsDirty() override;
  void Draw(IGraphics& graphics) override;
  void OnWindowClose() override { ReleaseCachedSurfaces(); }
  void OnAttached() override;

  // The view now and the geometry it gives (recomputed at every draw and after every drag).
  GraphWindowView CurrentView();
  void UpdateWindowGeometry();
  const GraphWindowGeometry& Geometry() const { return mGeometry; }
  // The window as the last draw framed it (the hover area) and its rounded inner rectangle.
  const RectF& HoverRect() const { return mHoverRect; }
  const RectF& InnerWindowRect() const { return mInnerRect; }
  bool IsDraggingWindow() const { return mWindowDrag; }
  ControlAnimation& Highlight() { return mHighlight; }
  // The live-edge marker of the last draw: whether it was drawn and whether it was red.
  bool LiveEdgeDrawn() const { return mLiveEdgeDrawn; }
  bool LiveEdgeRed() const { return mLiveEdgeRed; }

private:
  double Param(int index) const;
  bool ParamOn(int index) const { return Param(index) >= 0.5; }
  int WindowLength() const;
  bool TimeCodeMode() const;
  // Parameter 8 off, stored and shown by its controls.
  void TrackingOff();
  void SetOffset(int offset);
  void RunHighlight(bool forward);
  void DrawOverview(qg_context& ctx);
  void DrawChevrons(qg_context& ctx);
  void DrawEndBrackets(qg_context& ctx);
  void DrawWindow(qg_context& ctx);

  LoudnessMeter* mEngine;
  DisplayProperties& mDisplay;
  const TransportTracker* mTransport;
  const std::atomic<bool>* mWarmingUp;
  int mSampleRate = 44100;
  GraphWindowGeometry mGeometry;
  float mHitMargin = 0.f;
  RectF mHoverRect;
  RectF mInnerRect;
  bool mWindowDrag = false;
  bool mLiveEdgeDrawn = false;
  bool mLiveEdgeRed = false;
  ControlAnimation mHighlight;
  bool mHighlightForward = false;
};
