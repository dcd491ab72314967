#pragma once
// The tick with its circling arc that the EXPORT button shows after a written file and the
// COPY SUMMARY button after a copy. GUI thread.

struct qg_context;

struct DoneMarkStyle
{
  double tickWidth = 2.0;
  double arcWidth = 2.42;
  // The tick's short leg stands this far right of the square's inner edge.
  double legInset = 2.0;
  // Added to a quarter of the inner edge for the horizontal shift before the rotation.
  double shiftX = 1.0;
};

inline constexpr DoneMarkStyle kExportDoneMark{2.0, 2.42, 2.0, 1.0};
inline constexpr DoneMarkStyle kCopiedMark{1.5, 1.815, 1.5, 0.75};

// The mark in the square (x0, y0)-(x1, y1) at progress t (0 to 1), also its alpha: the short leg
// grows over the first half, the long leg over the second, the arc sweeps with t. Nothing is
// drawn while min(1, 2t) is below 0.0001.
void DrawDoneMark(qg_context& ctx, double x0, double y0, double x1, double y1, double t, const DoneMarkStyle& style);
