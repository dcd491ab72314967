/*
 * Turns a scroll position from 0 to 1 into a thumb rectangle on a vertical track, and presses and
 * drags back into a position. The mouse methods change the position but not the rectangle, so
 * PlaceThumb has to run again before the next press is tested against the thumb.
 */
#include "meter/controls/ScrollBarGeometry.h"

#include <algorithm>

void ScrollBarGeometry::PlaceThumb(double trackLength)
{
  thumb = track;
  // With a 200-unit track, a quarter visible and position 0.5, the thumb starts 75 below the
  // track's top and is 50 long.
  thumb.top = static_cast<float>(track.top + position * trackLength * (1.0 - visibleFraction));
  thumb.bottom = static_cast<float>(thumb.top + visibleFraction * trackLength);
}

bool ScrollBarGeometry::Hit(const RectF& r, float x, float y)
{
  if (r.left == 0.f && r.top == 0.f && r.right == 0.f && r.bottom == 0.f)
    return false;
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

bool ScrollBarGeometry::InThumbZone(float x, float y) const
{
  if (thumb.left == 0.f && thumb.top == 0.f && thumb.right == 0.f && thumb.bottom == 0.f)
    return false;
  return Hit(RectF(thumb.left - kHotZone, thumb.top - kHotZone, thumb.right + kHotZone, thumb.bottom + kHotZone), x, y);
}

void ScrollBarGeometry::MouseDown(float x, float y, double trackLength)
{
  if (visibleFraction >= 1.0)
    return;
  if (InThumbZone(x, y))
  {
    dragStartPosition = position;
    dragStartY = y;
    dragging = true;
    return;
  }
  dragging = false;
  if (Hit(track, x, y))
  {
    const double thumbLength = ThumbLength(trackLength);
    const double room = trackLength - thumbLength;
    if (room > 0.0)
      position = std::clamp((y - (track.top + thumbLength / 2.0)) / room, 0.0, 1.0);
  }
}

void ScrollBarGeometry::MouseDrag(float y, double trackLength)
{
  if (visibleFraction >= 1.0 || !dragging)
    return;
  const double room = trackLength - ThumbLength(trackLength);
  // Measured from where the drag began, so a pointer that overshoots an end and returns finds the
  // thumb under it again.
  if (room > 0.0)
    position = std::clamp(dragStartPosition + (y - dragStartY) / room, 0.0, 1.0);
}
