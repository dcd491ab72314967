// The curve renderers: a range of a float series reduced to at most one value per pixel
// column, built into a path, closed into an area, filled and stroked.
#include "meter/displays/GraphsDraw.h"

#include "meter/core/ParameterIndex.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_surface.h"

#include <algorithm>
#include <cmath>

// On true the context is left saved and clipped with the curve as its current path, and the caller
// must restore it. Each false return comes before the save, so the caller then just leaves.
// frame.values may view mCurveColumns, so that vector must not be refilled while the frame is in
// use.
bool GraphsDraw::BeginCurve(qg_context& ctx, std::span<const float> series, int first, int count, double bottomValue,
                            double topValue, const RectF& rect, double lineWidth, int samplingType, bool clipToRect,
                            bool mirrored, CurveFrame& frame)
{
  PrepareSampler();
  if (first < 0 || series.empty() || static_cast<std::size_t>(first) >= series.size())
    return false;
  // Limits the count to what follows first; a zero or negative count ends in the refusal below.
  const int n = static_cast<int>(std::min<long long>(static_cast<long long>(series.size()) - first, count));
  if (n < 1 || !(rect.W() >= 1.0f) || !(rect.H() >= 1.0f))
    return false;
  const int columns = Columns(rect);
  frame.rect = rect;
  frame.right = rect.right;
  frame.first = first;
  frame.count = n;
  frame.columns = columns;
  if (samplingType == 2)
  {
    const int rem = DecimateByPowerOfTwo(mSampler, series, mCurveColumns, first, n, columns, decimationMode);
    // Entries that fill no whole group have no column, so the curve ends earlier by their share of
    // the width.
    frame.right = rect.right - rect.W() / n * rem;
    frame.values = mCurveColumns;
  }
  else if (samplingType == 1)
  {
    SampleColumns(series, first, n, columns);
    frame.values = mCurveColumns;
  }
  else
  {
    frame.values = series.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(n));
  }
  if (frame.values.empty())
    return false;

  ctx.save();
  // The clip ends at the full rectangle or at the shortened curve, plus half a line width so the
  // stroke is not cut at its middle.
  const double clipRight = clipToRect ? rect.right : frame.right;
  ctx.clip_rect(rect.left, rect.top, clipRight - rect.left + lineWidth / 2.0, rect.H());
  ctx.new_path();
  // A mirrored curve uses only the upper half. Rounding down keeps the middle line on a whole
  // pixel: edges 0 and 101 give 50.
  const double bottomEdge = mirrored ? std::floor((rect.top + rect.bottom) / 2.0) : rect.bottom;
  qg_array_path& path = frame.path;
  path = qg_array_path();
  path.SetRect(rect.left, rect.top, frame.right, bottomEdge);
  path.valueMin = bottomValue;
  path.valueMax = topValue;
  path.tolerance = pathTolerance;
  // Lets the path run past the rectangle by twice the line width, 4 pixels for a 2 pixel line,
  // which puts the closing edges out of view.
  const float extension = static_cast<float>(2.0 * lineWidth);
  path.extendLeft = path.extendTop = path.extendRight = path.extendBottom = extension;
  path.BuildPath(ctx, frame.values.data(), static_cast<int>(frame.values.size()), columns);
  // A mirrored path stays open, since its caller appends the second half and closes it.
  if (!mirrored)
  {
    // The closing edges lie outside the clip, so only the curve shows its stroke.
    const qg_array_path::Bounds& b = path.bounds;
    // The two corners of the bounds come in no assumed order, so each side is picked by
    // comparison.
    const double boxRight = std::max(b.ax, b.bx), boxLeft = std::min(b.ax, b.bx), boxBottom = std::max(b.ay, b.by);
    ctx.line_to(boxRight + extension, boxBottom + extension);
    ctx.line_to(boxLeft - extension, boxBottom + extension);
    ctx.close_path();
  }
  return true;
}

void GraphsDraw::StrokeCurve(qg_context& ctx, double lineWidth, bool butt)
{
  // The fill preserved the path for the stroke. With strokes off it must be dropped, or it would
  // leak into the next drawing.
  if (!strokeCurves)
  {
    ctx.new_path();
    return;
  }
  ctx.set_line_width(lineWidth);
  ctx.set_line_join(lineJoin);
  if (butt)
    ctx.set_line_cap(StrokeOptions::kCapButt);
  ctx.stroke();
}

void GraphsDraw::DrawCurve(qg_context& ctx, std::span<const float> values, int first, int count, double bottomValue,
                           double topValue, const RectF& rect, const ColorARGB& color, double lineWidth,
                           int samplingType, bool fill, float fillOpacity)
{
  CurveFrame frame;
  if (!BeginCurve(ctx, values, first, count, bottomValue, topValue, rect, lineWidth, samplingType, true, false, frame))
    return;
  if (fill)
  {
    // The fill takes its alpha from fillOpacity and ignores the colour's own.
    ctx.set_source_rgba(color.r / 255.0, color.g / 255.0, color.b / 255.0, fillOpacity);
    ctx.fill_preserve();
  }
  if (strokeCurves)
    SetColor(ctx, color);
  StrokeCurve(ctx, lineWidth, false);
  ctx.restore();
}

void GraphsDraw::DrawZoneCurve(qg_context& ctx, std::span<const float> values, int first, int count,
                               double bottomValue, double topValue, const RectF& rect,
                               const std::vector<ColorARGB>& colors, const std::vector<double>& thresholds,
                               double transition, double lineWidth, bool fill, int samplingType, float fillOpacity)
{
  CurveFrame frame;
  if (!BeginCurve(ctx, values, first, count, bottomValue, topValue, rect, lineWidth, samplingType, false, false,
                  frame))
    return;
  const float contrast = Contrast();
  if (fill)
  {
    // Fill and stroke each get their own gradient: the fill is adjusted with fillOpacity, the
    // stroke with 1. Both span the full rectangle, not the shortened curve, so the zones stay put
    // when decimation moves the right end.
    SetZoneGradient(ctx, rect, AdjustFillColors(colors, fillOpacity, contrast), thresholds, transition);
    ctx.fill_preserve();
  }
  if (strokeCurves)
  {
    SetZoneGradient(ctx, rect, AdjustFillColors(colors, 1.0f, contrast), thresholds, transition);
  }
  StrokeCurve(ctx, lineWidth, false);
  ctx.restore();
}

const qg_surface* GraphsDraw::ColorMapImage(qg_context& ctx, const CurveFrame& frame, std::span<const float> values,
                                            int layer, int samplingType, double imageWidth)
{
  std::span<const float> columns = frame.values;
  if (samplingType == 2)
  {
    // The colours show each column's maximum, whatever the curve's own decimation.
    DecimateByPowerOfTwo(mSampler, values, mMapColumns, frame.first, frame.count, frame.columns, kAggregateMax);
    // Kept in a separate vector because frame.values still refers to mCurveColumns.
    columns = mMapColumns;
  }
  GraphColorMap& map = layers[layer];
  const int count = static_cast<int>(columns.size());
  // The painted surfaces exist for cairo only; other back ends fall through to the lookup image
  // whatever the flag says.
  if (map.surfaceFlag && ctx.kind == qg_context::kCairo)
    return map.PaintColumnsSurface(ctx, columns, count, frame.rect.W(), frame.rect.H(), std::ceil(imageWidth));
  return map.ColumnImage(ctx, columns, count, frame.rect.W(), std::ceil(imageWidth));
}

void GraphsDraw::PaintWithImage(qg_context& ctx, const CurveFrame& frame, const qg_surface* image, bool fill,
                                float fillOpacity, double lineWidth)
{
  // With no image there is no source to paint with, so the path is discarded; the caller still
  // restores the context.
  if (image == nullptr)
  {
    ctx.new_path();
    return;
  }
  if (fill)
  {
    const double opacity = ctx.top().opacity;
    // Scales the context's opacity for the fill alone: 0.8 with a fill of 0.5 paints at 0.4, and
    // the stroke gets 0.8 back.
    ctx.top().opacity = opacity * fillOpacity;
    // Anchors the image at the rectangle's corner, so its first column falls on the left edge.
    ctx.set_source_surface(image, frame.rect.left, frame.rect.top);
    ctx.fill_preserve();
    ctx.top().opacity = opacity;
  }
  if (strokeCurves)
    ctx.set_source_surface(image, frame.rect.left, frame.rect.top);
  StrokeCurve(ctx, lineWidth, true);
}

void GraphsDraw::DrawColorMapCurve(qg_context& ctx, std::span<const float> values, int first, int count,
                                   double bottomValue, double topValue, const RectF& rect, double imageWidth,
                                   double lineWidth, int layer, int samplingType, bool fill, float fillOpacity)
{
  // The layer indexes the renderer's four colour maps, so it is checked before use.
  if (layer < 0 || layer > 3)
    return;
  CurveFrame frame;
  if (!BeginCurve(ctx, values, first, count, bottomValue, topValue, rect, lineWidth, samplingType, false, false,
                  frame))
    return;
  PaintWithImage(ctx, frame, ColorMapImage(ctx, frame, values, layer, samplingType, imageWidth), fill, fillOpacity,
                 lineWidth);
  ctx.restore();
}

void GraphsDraw::DrawMirroredColorMapCurve(qg_context& ctx, std::span<const float> values, int first, int count,
                                           double bottomValue, double topValue, const RectF& rect, double imageWidth,
                                           double lineWidth, int samplingType, float fillOpacity)
{
  // Loaded before the image is made below, which takes its colours from this layer.
  LoadDynamicsColorMap(ctx, kDynamicsCurveLayer, true);
  CurveFrame frame;
  if (!BeginCurve(ctx, values, first, count, bottomValue, topValue, rect, lineWidth, samplingType, false, true,
                  frame))
    return;
  // The curve and its mirror image below the middle line form one band: the recorded points
  // again in reverse order, drawn through y -> 2m - y.
  const double m = std::floor((rect.top + rect.bottom) / 2.0);
  // This pivot makes the four transforms add up to 2m - y. For edges 0 and 100, m is 50 and the
  // pivot 75: y = 20 moves to 70, flips to 80, which is 100 - 20.
  const double pivot = m + (m - rect.top) / 2.0;
  // A copy is needed because line_to adds to the context's path while the loop reads the points.
  const std::vector<qg_path_element> curve = ctx.path;
  ctx.save();
  ctx.translate(0, pivot);
  ctx.scale(1, -1);
  ctx.translate(0, -pivot);
  ctx.translate(0, m - rect.top);
  // Reverse order starts the mirror image at the right end, where the curve stopped, so the
  // outline continues without crossing the band.
  for (auto e = curve.rbegin(); e != curve.rend(); ++e)
    if (e->type == qg_path_element::kMoveTo || e->type == qg_path_element::kLineTo)
      ctx.line_to(e->v[0], e->v[1]);
  // Ends the flip before painting, so the image is placed in the normal orientation.
  ctx.restore();
  ctx.close_path();
  PaintWithImage(ctx, frame, ColorMapImage(ctx, frame, values, kDynamicsCurveLayer, samplingType, imageWidth), true,
                 fillOpacity, lineWidth);
  ctx.restore();
}
