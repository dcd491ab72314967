// The band renderers: full-height bands over the runs of marked positions, one flag per pixel
// column at most, filled with one colour.
#include "meter/displays/GraphsDraw.h"

#include "qgraphics/qg_context.h"

#include <algorithm>
#include <cmath>

namespace
{
// Positions to draw from a series of `size` entries: 0 when nothing can be drawn.
int DrawnCount(std::size_t size, int first, int count, const RectF& rect)
{
  // The sizes are tested as a negated comparison so that a NaN width or height is refused as well.
  if (first < 0 || static_cast<std::size_t>(first) >= size || !(rect.W() >= 1.0f) || !(rect.H() >= 1.0f))
    return 0;
  // Works in long long so the subtraction cannot wrap. With 100 entries, first 90 and count 20,
  // ten remain; a negative count gives 0.
  return static_cast<int>(std::max<long long>(std::min<long long>(static_cast<long long>(size) - first, count), 0));
}
} // namespace

// Reduces the values according to samplingType, marks the entries against the threshold in
// mByteColumns, then fills bands over the marked runs. The scratch vectors are members, so their
// contents last only until the next drawing call that uses them.
void GraphsDraw::DrawThresholdBand(qg_context& ctx, std::span<const float> values, int first, int count,
                                   double threshold, const RectF& rect, const ColorARGB& color, int samplingType)
{
  PrepareSampler();
  const int n = DrawnCount(values.size(), first, count, rect);
  if (n < 1)
    return;
  const int columns = Columns(rect);
  float right = rect.right;
  if (samplingType == 2)
  {
    // Keeps the maximum of each group, so a short peak above the threshold still marks its column.
    const int rem = DecimateByPowerOfTwo(mSampler, values, mCurveColumns, first, n, columns, kAggregateMax);
    // The rem entries left over at the end have no column, so the band area shrinks by their
    // share: 2 of 50 entries on 100 pixels take 4 pixels off the right.
    right = rect.right - rect.W() / n * rem;
    mByteColumns.resize(columnOverride > 0 ? static_cast<std::size_t>(columnOverride) : mCurveColumns.size());
    MarkAboveThreshold(mCurveColumns, mByteColumns, static_cast<unsigned>(mCurveColumns.size()), threshold);
  }
  else if (samplingType == 1)
  {
    SampleColumns(values, first, n, columns);
    mByteColumns.resize(static_cast<std::size_t>(columns));
    MarkAboveThreshold(mCurveColumns, mByteColumns, static_cast<unsigned>(columns), threshold);
  }
  else
  {
    // Any other sampling type marks each source entry directly, without reducing the series first.
    mByteColumns.resize(static_cast<std::size_t>(n));
    MarkAboveThreshold(values.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(n)), mByteColumns,
                       static_cast<unsigned>(n), threshold);
  }
  ctx.save();
  ctx.new_path();
  qg_array_path path;
  path.SetRect(rect.left, rect.top, right, rect.bottom);
  path.AppendBandsWhereSet(ctx, mByteColumns, static_cast<int>(mByteColumns.size()), columns);
  SetColor(ctx, color);
  ctx.fill();
  ctx.restore();
}

void GraphsDraw::DrawBytesBand(qg_context& ctx, std::span<const std::uint8_t> flags, int first, int count,
                               const RectF& rect, const ColorARGB& color, int samplingType, bool whereSet)
{
  PrepareSampler();
  const int n = DrawnCount(flags.size(), first, count, rect);
  if (n < 1)
    return;
  const int columns = Columns(rect);
  ctx.save();
  ctx.new_path();
  qg_array_path path;
  float right = rect.right;
  // Captures right by reference, so it has to be called after the decimating branch has moved that
  // edge.
  auto bands = [&](std::span<const std::uint8_t> series, int start, int sourceCount) {
    path.SetRect(rect.left, rect.top, right, rect.bottom);
    if (whereSet)
      path.AppendBandsWhereSetAt(ctx, series, start, sourceCount, columns);
    else
      path.AppendBandsWhereZeroAt(ctx, series, start, sourceCount, columns);
  };
  if (samplingType == 2)
  {
    // Without columns the flags are emptied, which also keeps the loop below from running with a
    // limit it could never reach.
    if (columns <= 0)
      mByteColumns.clear();
    else if (columns < n)
    {
      // Every E-th entry, aligned to multiples of E so that the same entries show from one
      // redraw to the next.
      int e = 2;
      // Doubles the step until the entries fit: 1000 flags on 300 columns go from 2 (500 entries)
      // to 4 (250 entries).
      while (columns < n / e)
        e *= 2;
      const int kept = (n - n % e) / e;
      mByteColumns.resize(static_cast<std::size_t>(kept));
      // Subtracting first % e aligns the start: with e = 4, a first of 10 or 11 reads from 8
      // onwards. The index can lie up to e - 1 before first but not below 0, and stays below first
      // + n.
      for (int i = 0; i < kept; ++i)
        mByteColumns[static_cast<std::size_t>(i)] = flags[static_cast<std::size_t>(first + i * e - first % e)];
      // The n % e entries that fill no whole step give up their width on the right.
      right = rect.right - rect.W() / n * (n % e);
    }
    else
      mByteColumns.assign(flags.begin() + first, flags.begin() + first + n);
    bands(mByteColumns, 0, static_cast<int>(mByteColumns.size()));
  }
  else if (samplingType == 1)
  {
    if (IsSampled(flags.data(), first, n, columns))
      mByteColumns.assign(flags.begin(), flags.end());
    else
    {
      mByteColumns.resize(static_cast<std::size_t>(columns));
      ResampleBytesMax(mSampler, flags, mByteColumns, first, n, columns);
    }
    bands(mByteColumns, 0, columns);
  }
  else
  {
    // Passes the untouched series with its start and count, so nothing is copied.
    bands(flags, first, n);
  }
  SetColor(ctx, color);
  ctx.fill();
  ctx.restore();
}

void GraphsDraw::DrawFlagBand(qg_context& ctx, std::span<const std::uint8_t> flags, int first, int count,
                              const RectF& rect, const ColorARGB& color, int samplingType)
{
  DrawBytesBand(ctx, flags, first, count, rect, color, samplingType, true);
}

// The counterpart of DrawFlagBand: the bands cover the runs where the flag is zero.
void GraphsDraw::DrawClearFlagBand(qg_context& ctx, std::span<const std::uint8_t> flags, int first, int count,
                                   const RectF& rect, const ColorARGB& color, int samplingType)
{
  DrawBytesBand(ctx, flags, first, count, rect, color, samplingType, false);
}
