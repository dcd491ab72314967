#pragma once
// The thin vertical scroll bar shared by the scrolling text and the scrolled page: a track
// line and a thumb line that grows while hovered, and the mouse arithmetic on them.

#include "qgraphics/qg_types.h"

struct ScrollBarGeometry
{
  static constexpr float kHotZone = 10.f;

  RectF track;
  RectF thumb;
  double visibleFraction = 1.0; // view height / content height; 1 when everything fits
  double position = 0.0;        // 0 top .. 1 bottom
  double dragStartPosition = 0.0;
  double dragStartY = 0.0;
  bool dragging = false;

  // The thumb along the track for the fraction and the position (with f < 1).
  void PlaceThumb(double trackLength);
  double ThumbLength(double trackLength) const { return visibleFraction * trackLength; }
  // Inclusive left and top, exclusive right and bottom; an all-zero rect is never hit.
  static bool Hit(const RectF& r, float x, float y);
  bool InThumbZone(float x, float y) const;
  // A press on the thumb (or within 10 px of it) starts a drag; elsewhere on the track the
  // thumb centres on the pointer. Nothing while everything fits.
  void MouseDown(float x, float y, double trackLength);
  void MouseDrag(float y, double trackLength);
};
