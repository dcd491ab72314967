#pragma once
// The scale pieces beside the bars, histograms and zone editors: the tick lines or the labels
// of the loudness, true-peak and dynamics scales. Each only chooses the scale operation and
// its sub-rect; ScaleDraw does the work. Their target rect is empty, so the mouse reaches the
// control below, and they are drawn when their area is repainted.

#include "WDL/IPlug/graphics/IControl.h"
#include "meter/displays/ScaleDraw.h"

class MeterScaleDecoration : public IControl, public ScaleDraw
{
public:
  enum Kind
  {
    kMeterText,     // loudness labels, 10 px in at both ends
    kMeterTextTP,   // true-peak labels, 10 px in
    kMeterTextTop,  // loudness labels, 5 px and 2.5 % in
    kMeterLines,    // loudness lines over the whole rect
    kMeterLinesTP,  // true-peak lines over the whole rect
    kMeterLinesTop, // loudness lines, 2.5 % in
    kPLRLines,      // dynamics lines, centred
    kPLRLinesTop,   // dynamics lines from the bottom, 2.5 % in
    kPLRText,       // dynamics labels, centred, 10 px in
    kPLRTextTop,    // dynamics labels from the bottom, 5 px and 2.5 % in
  };

  MeterScaleDecoration(IPlugBase* plug, const RectF& rect, Kind kind);
  Kind GetKind() const { return mKind; }
  // The rect the scale operation gets.
  RectF ScaleRect() const;
  void Draw(IGraphics& graphics) override;

private:
  Kind mKind;
};

// The named forms the editor builder places.
template <MeterScaleDecoration::Kind K> class ScaleDecorationOf : public MeterScaleDecoration
{
public:
  ScaleDecorationOf(IPlugBase* plug, const RectF& rect) : MeterScaleDecoration(plug, rect, K) {}
};
using MeterText = ScaleDecorationOf<MeterScaleDecoration::kMeterText>;
using MeterTextTP = ScaleDecorationOf<MeterScaleDecoration::kMeterTextTP>;
using MeterTextTop = ScaleDecorationOf<MeterScaleDecoration::kMeterTextTop>;
using MeterLines = ScaleDecorationOf<MeterScaleDecoration::kMeterLines>;
using MeterLinesTP = ScaleDecorationOf<MeterScaleDecoration::kMeterLinesTP>;
using MeterLinesTop = ScaleDecorationOf<MeterScaleDecoration::kMeterLinesTop>;
using PLRLines = ScaleDecorationOf<MeterScaleDecoration::kPLRLines>;
using PLRLinesTop = ScaleDecorationOf<MeterScaleDecoration::kPLRLinesTop>;
using PLRText = ScaleDecorationOf<MeterScaleDecoration::kPLRText>;
using PLRTextTop = ScaleDecorationOf<MeterScaleDecoration::kPLRTextTop>;
