/*
 * Maps each kind to a sub-rect and to one scale operation, in two switches that must stay in step.
 * Draw asks ScaleRect for the area and passes it on with a fixed colour and font size. A kind
 * added only to the enum would get the whole rect and draw nothing.
 */
#include "meter/displays/MeterScaleDecorations.h"

#include "WDL/IPlug/graphics/IGraphics.h"

namespace
{
const ColorARGB kScaleColor(255, 250, 250, 250);
constexpr double kFontSize = 15.0;
} // namespace

MeterScaleDecoration::MeterScaleDecoration(IPlugBase* plug, const RectF& rect, Kind kind)
    : IControl(rect, -1), ScaleDraw(plug), mKind(kind)
{
  mPlug = plug;
  SetTargetRect(RectF(0, 0, 0, 0));
}

RectF MeterScaleDecoration::ScaleRect() const
{
  const RectF& r = mDrawRect;
  const float m = r.H() * 0.025f;
  // The 2.5 % is taken from the height left after the 5 px margins: a height of 210 gives 5, so
  // the labels start 10 px in.
  const float n = ((r.bottom - 5) - (r.top + 5)) * 0.025f;
  switch (mKind)
  {
  case kMeterText:
  case kMeterTextTP:
  case kPLRText:
    return RectF(r.left, r.top + 10, r.right, r.bottom - 10);
  case kMeterTextTop:
  case kPLRTextTop:
    return RectF(r.left, r.top + 5 + n, r.right, r.bottom - 5 - n);
  case kMeterLinesTop:
  case kPLRLinesTop:
    return RectF(r.left, r.top + m, r.right, r.bottom - m);
  // The line kinds without Top use the full rect.
  default:
    return r;
  }
}

void MeterScaleDecoration::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const RectF r = ScaleRect();
  switch (mKind)
  {
  case kMeterText:
  case kMeterTextTop:
    DrawLoudnessScaleText(*ctx, kScaleColor, kFontSize, r);
    break;
  case kMeterTextTP:
    DrawTruePeakScaleText(*ctx, kScaleColor, kFontSize, r);
    break;
  case kMeterLines:
  case kMeterLinesTop:
    DrawLoudnessScaleLines(*ctx, kScaleColor, 1.0, r, false, false, false);
    break;
  case kMeterLinesTP:
    DrawTruePeakScaleLines(*ctx, kScaleColor, r, 1.0, false, false);
    break;
  case kPLRLines:
  case kPLRLinesTop:
    // The last argument is true for the centred form and false for the one rising from the bottom.
    DrawPlrScaleLines(*ctx, kScaleColor, 1.0, r, mKind == kPLRLines);
    break;
  case kPLRText:
  case kPLRTextTop:
    DrawPlrScaleText(*ctx, kScaleColor, kFontSize, r, mKind == kPLRText);
    break;
  }
}
