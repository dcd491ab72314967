// The distribution painters of the renderer: the loudness and true-peak histograms standing on
// the right edge of their rect, and the dynamics histogram mirrored about its middle line.
#include "meter/core/ParameterIndex.h"
#include "meter/displays/GraphsDraw.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <limits>

namespace
{
// Every span aggregates 3 bins or a little more before the kernel interpolates them back.
constexpr int kBinsPerGroup = 3;
} // namespace

// Turns raw bins into the smooth curve that BuildDistributionPath reads from mDistributionPoints.
// All bins are first reduced to group maxima, then interpolated back to one value per bin, and
// finally the visible n bins from `first` are resampled to kDistributionPoints values. On false,
// top is left as the caller set it.
bool GraphsDraw::SmoothDistribution(std::span<const float> bins, int first, int n, double& top)
{
  const int total = static_cast<int>(bins.size());
  const int groups = total / kBinsPerGroup;
  // Fewer than 3 bins leave no group to interpolate from.
  if (groups < 1 || n <= 0 || first < 0 || total < first + n)
    return false;
  const SamplerSettings settings{100, true};
  RangeSample sample;
  mDistributionPoints.resize(static_cast<std::size_t>(groups));
  // Spreads the remainder over the groups so that no bin at the end is lost: 100 bins make 33
  // groups of about 3.03 bins.
  const double groupSpan = static_cast<double>(total) / groups;
  for (int i = 0; i < groups; ++i)
  {
    SampleRange(settings, sample, bins, 0, i * groupSpan, groupSpan, total - 1, kLinear, kAggregateMax);
    mDistributionPoints[static_cast<std::size_t>(i)] = groupSpan <= 1.0 ? sample.value : sample.maximum;
  }
  mDistributionFull.resize(static_cast<std::size_t>(total));
  // The step in groups per bin, the inverse of groupSpan: with 99 bins and 33 groups, three bins
  // advance by one group.
  const double back = static_cast<double>(groups) / total;
  for (int i = 0; i < total; ++i)
  {
    SampleRange(settings, sample, mDistributionPoints, 0, i * back, back, groups - 1, kOptimal6Point16x,
                kAggregateNone);
    mDistributionFull[static_cast<std::size_t>(i)] = sample.value;
  }
  // The top covers every bin, so it does not change with the visible range.
  top = *std::max_element(mDistributionFull.begin(), mDistributionFull.end());
  // The group maxima are overwritten here, which is possible only because mDistributionFull is
  // complete by now.
  mDistributionPoints.resize(kDistributionPoints);
  const double span = static_cast<double>(n) / kDistributionPoints;
  for (int i = 0; i < kDistributionPoints; ++i)
  {
    SampleRange(settings, sample, mDistributionFull, first, i * span, span, n - 1, kLinear, kAggregateMax);
    // With more points than bins, the span is at most 1 and the interpolated value is used;
    // otherwise a point covers several bins and takes their maximum, so narrow peaks stay visible.
    mDistributionPoints[static_cast<std::size_t>(i)] = span <= 1.0 ? sample.value : sample.maximum;
  }
  return true;
}

// Leaves a closed path in ctx for the caller to fill and stroke. It takes its values from
// mDistributionPoints, so SmoothDistribution must have succeeded just before.
void GraphsDraw::BuildDistributionPath(qg_context& ctx, const RectF& rect, double baseY, double lineWidth,
                                       double valueMin, double valueTop)
{
  const float ext = static_cast<float>(2.0 * lineWidth);
  qg_array_path path;
  path.vertical = true;
  // valueMin lies at the right edge and valueTop at the left, so higher values reach further left.
  // Both are moved in by half a line width to keep the stroke inside the rect.
  path.cornerAX = rect.right - lineWidth / 2.0;
  path.cornerAY = baseY;
  path.cornerBX = rect.left + lineWidth / 2.0;
  path.cornerBY = rect.top;
  path.valueMin = valueMin;
  path.valueMax = valueTop;
  path.ResetBounds();
  path.extendLeft = ext;
  path.extendTop = 0.f;
  path.extendRight = ext;
  path.extendBottom = -ext;
  path.tolerance = pathTolerance;
  ctx.new_path();
  path.BuildPath(ctx, mDistributionPoints.data(), kDistributionPoints, kDistributionPoints);
  // Closed past the value-minimum side, outside the rect.
  const qg_array_path::Bounds& b = path.bounds;
  const double minY = std::min(b.ay, b.by), maxY = std::max(b.ay, b.by);
  const double x1 = std::max(b.ax, b.bx) + ext, y1 = minY - ext;
  ctx.line_to(x1, y1);
  path.ExtendBounds(x1, y1);
  // The bounds are read again after ExtendBounds took in the first corner, so this corner is
  // measured from the widened bounds.
  ctx.line_to(std::max(path.bounds.ax, path.bounds.bx) + ext, maxY);
  ctx.close_path();
}

void GraphsDraw::DrawDistributionCurve(qg_context& ctx, std::span<const float> bins, int first, int count,
                                       double valueMin, double valueFloor, const RectF& rect,
                                       const std::vector<ColorARGB>& colors, const std::vector<double>& limits,
                                       double transition, double lineWidth, bool fill, float fillOpacity)
{
  // The negated comparisons also turn away a rect whose size is NaN.
  if (bins.empty() || first < 0 || !(rect.W() >= 1.f) || !(rect.H() >= 1.f))
    return;
  // Goes negative when `first` lies past the end, for instance 100 bins and first 120 give -20;
  // SmoothDistribution then refuses and nothing is drawn.
  const int n = std::min(count, static_cast<int>(bins.size()) - first);
  double top = 0.0;
  if (!SmoothDistribution(bins, first, n, top))
    return;
  top = std::max(top, valueFloor);
  ctx.save();
  // Cuts off the closing edges, which the path runs outside the rect and which the stroke would
  // otherwise show.
  ctx.clip_rect(rect.left, rect.top, rect.W() + lineWidth / 2.0, rect.H());
  BuildDistributionPath(ctx, rect, rect.bottom, lineWidth, valueMin, top);
  const float contrast = Contrast();
  if (fill)
  {
    SetZoneGradient(ctx, rect, AdjustFillColors(colors, fillOpacity, contrast), limits, transition);
    ctx.fill_preserve();
  }
  if (strokeCurves)
  {
    // The outline uses the same zones as the fill, but its alpha is forced to 255 so the fill
    // opacity cannot fade it.
    std::vector<ColorARGB> outline = AdjustFillColors(colors, 1.0f, contrast);
    for (ColorARGB& c : outline)
      c.a = 255;
    SetZoneGradient(ctx, rect, outline, limits, transition);
    ctx.set_line_width(lineWidth);
    ctx.set_line_join(lineJoin);
    ctx.stroke_preserve();
  }
  // The preserving calls leave the path in ctx, and the next drawing would otherwise add to it.
  ctx.new_path();
  ctx.restore();
}

// Builds the curve once for the half above the middle line, paints it, then paints a flipped copy
// below. Both halves share one colour image as high as the upper half.
void GraphsDraw::DrawMirroredDistribution(qg_context& ctx, std::span<const float> bins, int count, double valueMin,
                                          double zoneRange, const RectF& rect, double lineWidth, float opacity)
{
  if (bins.empty() || !(rect.W() >= 1.f) || !(rect.H() >= 1.f))
    return;
  const int n = std::min(count, static_cast<int>(bins.size()));
  double top = std::numeric_limits<double>::lowest();
  if (!SmoothDistribution(bins, 0, n, top))
    return;
  const double mid = MirrorLine(rect);
  GraphColorMap& map = layers[kDistributionLayer];
  LoadDynamicsColorMap(ctx, kDistributionLayer, true);
  const qg_surface* image = map.surfaceFlag && ctx.kind == qg_context::kCairo
                                ? map.PaintRowsSurface(ctx, zoneRange, rect.W(), mid - rect.top)
                                : map.GradientImage(ctx, zoneRange, mid - rect.top);
  // Ends each half and leaves the path empty whether or not curves are stroked. The opacity is set
  // to 1 inside its own save, so the line ignores the factor applied to the fill.
  auto outline = [&]
  {
    if (!strokeCurves)
    {
      ctx.new_path();
      return;
    }
    ctx.save();
    ctx.top().opacity = 1.0;
    ctx.set_line_width(lineWidth);
    ctx.set_line_join(lineJoin);
    ctx.set_line_cap(StrokeOptions::kCapButt);
    ctx.stroke_preserve();
    ctx.new_path();
    ctx.restore();
  };

  ctx.save();
  BuildDistributionPath(ctx, rect, mid, lineWidth, valueMin, top);
  // Kept because outline() empties the path after the upper half, and the lower half needs the
  // same elements again.
  const std::vector<qg_path_element> curve = ctx.path;

  // Upper half: only the image is turned (the path was built before), so the zone colours
  // start at the middle line.
  ctx.save();
  ctx.top().opacity *= opacity;
  // A half turn about the centre of the upper half: with left 0, right 100, top 0 and mid 50 the
  // centre is (50, 25), and the image corner (0, 0) lands on (100, 50).
  const double cx = (rect.left + rect.right) / 2.0, cy = (rect.top + mid) / 2.0;
  ctx.translate(cx, cy);
  ctx.rotate(3.141592653589793);
  ctx.translate(-cx, -cy);
  ctx.set_source_surface(image, rect.left, rect.top);
  ctx.fill_preserve();
  outline();
  ctx.restore();

  // Lower half: the same path through y -> 2 mid - y, the image upright from the middle line.
  ctx.save();
  ctx.top().opacity *= opacity;
  ctx.new_path();
  // Set before the flip below, so the image stays upright while the path is mirrored.
  ctx.set_source_surface(image, rect.left, mid);
  ctx.save();
  // With top 0 and mid 50, c is 75. A point at y 0 is first moved to 50 and then flipped about 75
  // to 100, while y 50 goes to 100 and comes back to 50, so the halves meet at the middle line.
  const double c = mid + (mid - rect.top) / 2.0;
  ctx.translate(0, c);
  ctx.scale(1, -1);
  ctx.translate(0, -c);
  ctx.translate(0, mid - rect.top);
  ctx.append_path(curve);
  // Drops the flip but keeps the mirrored path for the fill.
  ctx.restore();
  ctx.fill_preserve();
  outline();
  ctx.restore();

  ctx.new_path();
  ctx.restore();
  // Undoes the colour stops loaded for this drawing, so it comes after both halves have used the
  // image.
  map.ClearStops();
}

void GraphsDraw::DrawLoudnessDistribution(qg_context& ctx, std::span<const float> bins, int first, int count,
                                          const RectF& rect, double lineWidth)
{
  BuildLoudnessZones(mPositions, mColors, false);
  // At least 1, as it divides the transition width below: a transition of 3 on a range of 60
  // becomes 0.05 of the scale.
  const double span = std::max(1, static_cast<int>(Param(Param::LoudnessScaleRange)));
  ctx.save();
  DrawDistributionCurve(ctx, bins, first, count, 0.0, 0.0, rect, mColors, mPositions,
                        Param(Param::ColorTransition) / span, lineWidth, ParamOn(Param::LoudnessFillGraph),
                        static_cast<float>(Param(Param::GraphFillOpacity) / 100.0));
  ctx.restore();
}

void GraphsDraw::DrawTruePeakDistribution(qg_context& ctx, std::span<const float> bins, int first, int count,
                                          const RectF& rect, double lineWidth)
{
  BuildTruePeakZones(mPositions, mColors, false);
  ctx.save();
  // Same path as the loudness histogram, but with a transition width of 0 between the zones.
  DrawDistributionCurve(ctx, bins, first, count, 0.0, 0.0, rect, mColors, mPositions, 0.0, lineWidth,
                        ParamOn(Param::TruePeakFillGraph), static_cast<float>(Param(Param::GraphFillOpacity) / 100.0));
  ctx.restore();
}
