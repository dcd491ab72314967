/*
 * Maps samples to points in a rectangle given by two corners and appends them to a context's path,
 * widening a bounding box with each point. The corners are set first, then the bounds reset fixes
 * the direction of each axis, then the path calls use both. The curve calls end in one loop that
 * picks samples, thins flat stretches and adds the end extensions. The band calls end in another
 * that turns runs of flags into closed rectangles. Empty or too short input appends nothing.
 */
#include "qgraphics/qg_array_path.h"

#include "qgraphics/qg_context.h"

#include <algorithm>
#include <cmath>
#include <limits>

void qg_array_path::SetRect(double left, double top, double right, double bottom)
{
  cornerAX = left;
  cornerAY = top;
  cornerBX = right;
  cornerBY = bottom;
  ResetBounds();
}

// The direction flags are fixed here and later widening relies on them, so this must run again
// after the corners change. Equal edges count as forward.
void qg_array_path::ResetBounds()
{
  bounds.ax = static_cast<float>(cornerAX);
  bounds.ay = static_cast<float>(cornerAY);
  bounds.bx = static_cast<float>(cornerBX);
  bounds.by = static_cast<float>(cornerBY);
  bounds.xBackwards = bounds.bx < bounds.ax;
  bounds.yBackwards = bounds.by < bounds.ay;
}

namespace
{
// The first edge keeps the minimum on a forward axis, the second on a backward one.
void Widen(float& first, float& second, bool backwards, float v)
{
  // With first = 100 and second = 20 on a backward axis, v = 10 lowers second to 10 and v = 120
  // raises first to 120. A NaN fails both comparisons and changes neither edge.
  float& low = backwards ? second : first;
  float& high = backwards ? first : second;
  low = std::min(low, v);
  high = std::max(high, v);
}
} // namespace

void qg_array_path::ExtendBounds(double x, double y)
{
  Widen(bounds.ax, bounds.bx, bounds.xBackwards, static_cast<float>(x));
  Widen(bounds.ay, bounds.by, bounds.yBackwards, static_cast<float>(y));
}

double qg_array_path::ValueCoordinate(double v) const
{
  // With values from 0 to 1, A.y = 10 and B.y = 110, v = 0.25 gives 0.75 * 110 + 0.25 * 10 = 85.
  const double range = valueMax - valueMin;
  const double u = range == 0.0 ? 0.0 : (v - valueMin) / range;
  return vertical ? (1.0 - u) * cornerAX + u * cornerBX : (1.0 - u) * cornerBY + u * cornerAY;
}

void qg_array_path::Move(qg_context& ctx, double x, double y)
{
  ctx.move_to(x, y);
  ExtendBounds(x, y);
}

void qg_array_path::Line(qg_context& ctx, double x, double y)
{
  ctx.line_to(x, y);
  ExtendBounds(x, y);
}

void qg_array_path::BuildPath(qg_context& ctx, const float* values, int n, int pointLimit)
{
  Build(ctx, values, n, pointLimit);
}

void qg_array_path::BuildPathRange(qg_context& ctx, std::span<const float> series, int start, int n, int pointLimit)
{
  // The signs are tested first, since a negative start or n would become a huge size_t in the sum.
  if (n < 1 || start < 0 || series.size() < static_cast<std::size_t>(start) + static_cast<std::size_t>(n))
    return;
  Build(ctx, series.data() + start, n, pointLimit);
}

void qg_array_path::Build(qg_context& ctx, const float* values, int n, int pointLimit)
{
  if (n < 1 || values == nullptr)
    return;
  // f is the number of samples per step, at least 1; a limit above n counts as n, one below 1 as
  // 1. With n = 10 and pointLimit = 4, f is 2.5, the samples taken are 0, 2, 5 and 7, and d is a
  // quarter of the axis.
  const double f = std::max(1.0, static_cast<double>(n) / std::min(n, std::max(pointLimit, 1)));
  const int skipAhead = static_cast<int>(f);
  const double s = vertical ? cornerAY : cornerAX;
  const double e = vertical ? cornerBY : cornerBX;
  const double d = (e - s) / (n / f);
  const bool extended = extendLeft != 0.f || extendTop != 0.f || extendRight != 0.f || extendBottom != 0.f;
  auto point = [&](double c, double w) {
    if (vertical)
      Line(ctx, w, c);
    else
      Line(ctx, c, w);
  };

  // Infinity keeps the first sample from passing the thinning test below.
  double last = std::numeric_limits<double>::infinity();
  int lastEmitted = -1;
  double sum = 0.0;
  for (int k = 0;; ++k, sum += f)
  {
    const int i = static_cast<int>(sum);
    if (i >= n)
      break;
    const double c = s + k * d;
    const double w = ValueCoordinate(values[i]);
    // A point is dropped only when it and the sample skipAhead further on both lie within
    // tolerance of the last emitted one. Looking ahead keeps the point before a jump, so a flat
    // run followed by a step does not turn into a slope.
    if (tolerance > 0.0 && i + skipAhead < n - 1 && std::fabs(last - w) < tolerance &&
        std::fabs(last - ValueCoordinate(values[i + skipAhead])) < tolerance)
      continue;
    if (lastEmitted < 0)
    {
      const double pre = vertical ? s - extendTop : s - extendLeft;
      const double startC = extended ? pre : c;
      if (vertical)
        Move(ctx, w, startC);
      else
        Move(ctx, startC, w);
      if (extended)
        point(c, w);
    }
    else
    {
      point(c, w);
    }
    last = w;
    lastEmitted = i;
  }
  const double wLast = ValueCoordinate(values[n - 1]);
  // When the steps passed over the last sample, it is drawn at the end of the axis; with n = 10
  // and f = 2.5 this is sample 9.
  if (lastEmitted != n - 1)
    point(e, wLast);
  if (extended)
    point(vertical ? e + extendBottom : e + extendRight, wLast);
}

void qg_array_path::Bands(qg_context& ctx, std::span<const std::uint8_t> series, int start, int sourceCount,
                          int columns, bool whereSet)
{
  if (sourceCount < 1 || columns < 1 || start < 0 ||
      series.size() < static_cast<std::size_t>(start) + static_cast<std::size_t>(sourceCount))
    return;
  // With 8 samples and 4 columns r is 2, so the loop tests samples 0, 2 and 4 at 0, 1/4 and 1/2 of
  // the width. A single column tests nothing and draws nothing.
  const int n = std::min(columns, sourceCount);
  const double r = static_cast<double>(sourceCount) / n;
  bool open = false;
  for (int i = 0; i <= n - 2; ++i)
  {
    const std::uint8_t v = series[static_cast<std::size_t>(start + static_cast<int>(i * r))];
    const bool belongs = whereSet ? v >= 1 : v == 0;
    const double t = static_cast<double>(i) / n;
    const double x = (1.0 - t) * cornerAX + t * cornerBX;
    // A band starts with its opening edge, from B.y to A.y; the first column outside the run adds
    // the opposite edge and closes the rectangle.
    if (belongs && !open)
    {
      Move(ctx, x, cornerBY);
      Line(ctx, x, cornerAY);
      open = true;
    }
    else if (!belongs && open)
    {
      Line(ctx, x, cornerAY);
      Line(ctx, x, cornerBY);
      ctx.close_path();
      open = false;
    }
  }
  if (open)
  {
    Line(ctx, cornerBX, cornerAY);
    Line(ctx, cornerBX, cornerBY);
    ctx.close_path();
  }
}

void qg_array_path::AppendBandsWhereZero(qg_context& ctx, std::span<const std::uint8_t> series, int sourceCount,
                                         int columns)
{
  Bands(ctx, series, 0, sourceCount, columns, false);
}

void qg_array_path::AppendBandsWhereSet(qg_context& ctx, std::span<const std::uint8_t> series, int sourceCount,
                                        int columns)
{
  Bands(ctx, series, 0, sourceCount, columns, true);
}

void qg_array_path::AppendBandsWhereZeroAt(qg_context& ctx, std::span<const std::uint8_t> series, int start,
                                           int sourceCount, int columns)
{
  Bands(ctx, series, start, sourceCount, columns, false);
}

void qg_array_path::AppendBandsWhereSetAt(qg_context& ctx, std::span<const std::uint8_t> series, int start,
                                          int sourceCount, int columns)
{
  Bands(ctx, series, start, sourceCount, columns, true);
}
