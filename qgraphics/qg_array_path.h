#pragma once
// Turns a series into a path on a drawing context: a polyline through one point per sample
// (or per group of samples) mapped into a rectangle, or rectangular bands over the runs of a
// flag series. It only appends to the context's current path; the caller fills, strokes and
// clips. Every point it emits widens `bounds`, so a caller can close an area past the curve.
//
// Mapping: the sample index runs from cornerA to cornerB along x (along y when vertical); the
// value u = (v - valueMin) / (valueMax - valueMin) (0 for an empty range) lies at
// y = (1 - u) B.y + u A.y (vertical: x = (1 - u) A.x + u B.x). Nothing is clamped.

#include <cstdint>
#include <span>

struct qg_context;

struct qg_array_path
{
  // The bounding box as two corners; an axis whose second edge started smaller than its first
  // runs backwards and keeps its orientation while it widens.
  struct Bounds
  {
    float ax = 0.f, ay = 0.f, bx = 0.f, by = 0.f;
    bool xBackwards = false; // bx < ax
    bool yBackwards = false; // by < ay
  };

  bool vertical = false;
  double cornerAX = 0.0, cornerAY = 0.0, cornerBX = 0.0, cornerBY = 0.0;
  double valueMin = 0.0;
  double valueMax = 1.0;
  double tolerance = 0.0; // thinning distance along the value axis; 0 keeps every point
  // End extensions: when any is not 0 the path starts before the first sample and ends past the
  // last one (left/right when horizontal, top/bottom when vertical).
  float extendLeft = 0.f, extendTop = 0.f, extendRight = 0.f, extendBottom = 0.f;
  Bounds bounds;

  // Corners and bounds from a rectangle (A = left/top, B = right/bottom).
  void SetRect(double left, double top, double right, double bottom);
  // Bounds from the corners, orientation flags included.
  void ResetBounds();
  // Widens the bounds to hold (x, y), keeping each axis's orientation.
  void ExtendBounds(double x, double y);

  // Path of values[0 .. n - 1] with at most about `pointLimit` (>= 1) points.
  void BuildPath(qg_context& ctx, const float* values, int n, int pointLimit);
  // Path of series[start .. start + n - 1].
  void BuildPathRange(qg_context& ctx, std::span<const float> series, int start, int n, int pointLimit);

  // Bands over the runs of zero (WhereZero) or non-zero (WhereSet) bytes of a series of
  // `sourceCount` samples drawn over `columns` columns; horizontal orientation only. The last
  // column is not tested: a band open there closes at B.x.
  void AppendBandsWhereZero(qg_context& ctx, std::span<const std::uint8_t> series, int sourceCount, int columns);
  void AppendBandsWhereSet(qg_context& ctx, std::span<const std::uint8_t> series, int sourceCount, int columns);
  void AppendBandsWhereZeroAt(qg_context& ctx, std::span<const std::uint8_t> series, int start, int sourceCount,
                              int columns);
  void AppendBandsWhereSetAt(qg_context& ctx, std::span<const std::uint8_t> series, int start, int sourceCount,
                             int columns);

private:
  double ValueCoordinate(double v) const;
  void Move(qg_context& ctx, double x, double y);
  void Line(qg_context& ctx, double x, double y);
  void Build(qg_context& ctx, const float* values, int n, int pointLimit);
  void Bands(qg_context& ctx, std::span<const std::uint8_t> series, int start, int sourceCount, int columns,
             bool whereSet);
};
