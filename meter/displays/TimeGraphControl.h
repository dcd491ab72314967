#pragma once
// What the three time graphs (loudness, true peak, dynamics) share: their links, the geometry of
// the visible window, the pointer handling (scroll drag with its direction lock, the level drag,
// wheel zoom and Ctrl-wheel scroll, the Ctrl-drag selection, double click back to live) and the
// pieces of their pictures that are alike (live-position line, selection, hover line and box).
// The curves and scales come from GraphsDraw and ScaleDraw; the data from DisplayProperties.
// GUI thread only.

#include "WDL/IPlug/graphics/IControl.h"
#include "meter/displays/GraphsDraw.h"
#include "meter/displays/ScaleDraw.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

class DisplayProperties;
class GraphSelection;
class LoudnessMeter;
class TransportTracker;

class TimeGraphControl : public IControl, public GraphsDraw, public ScaleDraw
{
public:
  // The builder's seven colour records; stored, the drawing uses none of them.
  using Colors = std::array<ColorARGB, 7>;

  TimeGraphControl(LoudnessMeter& engine, DisplayProperties& display, TransportTracker& transport, IPlugBase* plug,
                   GraphSelection& selection, const RectF& rect, const Colors& colors);

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseUp(float x, float y, const MouseModifiers& mod) override;
  void OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod) override;
  void OnMouseDblClick(float x, float y, const MouseModifiers& mod) override;
  void OnMouseWheel(float x, float y, const MouseModifiers& mod, float delta) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  // The graphs redraw with the display properties' graphs-dirty tick.
  bool IsDirty() override;
  void OnWindowClose() override { ReleaseCachedSurfaces(); }
  void OnScaleChanged(float scale) override;

  const Colors& StoredColors() const { return mColors; }
  bool IsHovered() const { return mHovered; }
  bool IsPressed() const { return mPressed; }
  bool IsTracking() const { return mTracking; }

  // The x range of the visible data and of the newest position, as the last draw computed them.
  struct Geometry
  {
    double dataLeft = 0.0;
    double dataEnd = 0.0;
    double liveX = 0.0;
    double clipRight = 0.0;
    int first = 0;
    int count = 0;
    int offset = 0;
  };
  const Geometry& LastGeometry() const { return mGeometry; }

  // The hovered position in whole seconds as the hover box prints it (mode, parameter 85).
  int HoverSeconds(float x) const;
  // The hovered position's text, as the time axis writes a position of the current mode.
  std::string HoverPositionText(float x) const;
  // The left edge of the 120-wide hover box for a pointer at x over a graph whose left is L.
  static float HoverBoxLeft(float x, float left);

  // The hover box's text colours.
  static const ColorARGB kHoverWhite, kAlertRed, kAlertOrange;
  // One decimal and the unit, or "-" (with the unit when asked) at -70 and below.
  static std::string TenthsWithUnit(double value, const char* unit, bool unitOnDash);
  // round(v x 10) / 10, halves away from zero.
  static double RoundTenth(double v) { return std::round(v * 10.0) / 10.0; }

protected:
  // Value at a press that a vertical drag changes, and the drag itself (y grows downwards).
  virtual void BeginLevelDrag() = 0;
  virtual void LevelDrag(float dy) = 0;
  // The box under the pointer with the time and the values there.
  virtual void DrawHoverBox(IGraphics& graphics, RectF box) = 0;
  // The parameter takes the value as a drag in the editor sets it: constrained, the host told,
  // the change handled.
  void SetFromEditor(int param, double value);

  // Draw steps: the mouse-over tracking on and the clip reset to the draw rect, the tracking
  // captured and the geometry computed (the selection gets the data area).
  void BeginDraw(IGraphics& graphics);
  RectF DataRect() const;
  void DrawLiveLine(IGraphics& graphics, bool warmUp);
  // The last steps of every graph: the selection, then, while hovered and not pressed, the
  // faint line under the pointer and the hover box `boxHeight` high.
  void DrawSelectionAndHover(IGraphics& graphics, float boxHeight);
  static void DrawBoxFrame(qg_context& ctx, const RectF& box);
  static void DrawBoxText(IGraphics& graphics, const std::string& text, const RectF& rect, const ColorARGB& color,
                          bool rightAligned);
  // The value of a display series under the pointer rounded to 0.1, or -120; `keep` is the
  // previous value, returned when the pointer has not moved and tracking is off.
  double SampleAt(const std::vector<float>* series, double keep, bool keepBeyondSeries);
  bool TimeCodeMode() const;
  double ParamValue(int index) const;
  bool ParamOn(int index) const { return ParamValue(index) >= 0.5; }
  void SetTracking(bool on);
  void RequestGraphRedraw();

  LoudnessMeter& mEngine;
  DisplayProperties& mDisplay;
  TransportTracker& mTransport;
  GraphSelection& mSelection;
  Colors mColors;
  Geometry mGeometry;
  bool mTracking = true;
  float mPointerX = 0.f, mPointerY = 0.f;
  bool mHovered = false;
  bool mPressed = false;
  float mPressX = 0.f, mPressY = 0.f;
  bool mDirectionChosen = false, mHorizontalDrag = false, mVerticalDrag = false;
  float mLastSampledX = -1.f;
  bool mSampledOnce = false;
};
