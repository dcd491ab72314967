/*
 * Makes gradient paints in two steps: a create function sets the geometry and leaves the stops
 * empty, then add_color_stop fills them in.
 */
#include "qgraphics/qg_paint.h"

#include <algorithm>

qg_paint qg_paint::create_linear(double x0, double y0, double x1, double y1)
{
  qg_paint p;
  p.kind = kLinear;
  p.linearX0 = x0;
  p.linearY0 = y0;
  p.linearX1 = x1;
  p.linearY1 = y1;
  return p;
}

qg_paint qg_paint::create_radial(double cx0, double cy0, double r0, double cx1, double cy1, double r1)
{
  qg_paint p;
  p.kind = kRadial;
  p.radialCx0 = cx0;
  p.radialCy0 = cy0;
  p.radialR0 = r0;
  p.radialCx1 = cx1;
  p.radialCy1 = cy1;
  p.radialR1 = r1;
  return p;
}

void qg_paint::add_color_stop(double offset, double r, double g, double b, double a)
{
  // "not greater than 0" also catches NaN.
  if (!(offset > 0.0))
    offset = 0.0;
  else if (offset > 1.0)
    offset = 1.0;
  // Runs after the clamp: an offset of 1.7 is stored as 1 and closes the list, so even a later
  // stop at 0.3 is dropped.
  for (const qg_color_stop& s : stops)
    if (s.offset >= 1.0)
      return;
  stops.push_back({r, g, b, a, offset});
  std::stable_sort(stops.begin(), stops.end(),
                   [](const qg_color_stop& x, const qg_color_stop& y) { return x.offset < y.offset; });
}
