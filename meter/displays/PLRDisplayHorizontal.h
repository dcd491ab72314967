#pragma once
// The dynamics graph of the main page: the short-term dynamics history as a band mirrored about
// the middle line over the visible window, with the PLR scale lines, the dynamics targets, the
// selection, the live edge and, under the pointer, a box with the time and the value there. A
// vertical drag changes the scale range (parameter 2).

#include "meter/displays/TimeGraphControl.h"

#include <string>

class PLRDisplayHorizontal : public TimeGraphControl
{
public:
  PLRDisplayHorizontal(LoudnessMeter& engine, DisplayProperties& display, TransportTracker& transport,
                       IPlugBase* plug, GraphSelection& selection, const RectF& rect, const Colors& colors);
  void Draw(IGraphics& graphics) override;

  // "-" at -70 and below, else one decimal; then " LU".
  static std::string ValueText(double value);
  // Red at or above the rounded upper alert, orange at or below a positive rounded lower one.
  static ColorARGB ValueColor(double value, double upper, double lower);
  double CursorValue() const { return mCursorValue; }

protected:
  void BeginLevelDrag() override;
  void LevelDrag(float dy) override;
  // The cursor box: the time and the dynamics value under the pointer.
  void DrawHoverBox(IGraphics& graphics, RectF box) override;

private:
  double mRangeAtPress = 24.0;
  double mCursorValue = -120.0;
};
