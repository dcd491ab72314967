#pragma once
// A paint of the drawing context: a solid colour, an image, or a linear or radial gradient.

#include "qgraphics/qg_types.h"

#include <cstdint>
#include <vector>

struct qg_surface;

struct qg_color_stop
{
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
  double alpha = 1.0;
  double offset = 0.0; // 0..1
};

struct qg_paint
{
  enum Kind : std::int32_t
  {
    kSolid = 0,
    kImage = 1,
    kLinear = 2,
    kRadial = 3,
  };

  std::int32_t kind = kSolid;
  double red = 0.0; // solid colour, 0..1
  double green = 0.0;
  double blue = 0.0;
  double alpha = 1.0;
  const qg_surface* image = nullptr; // kImage; not owned
  AffineMatrix matrix;               // pattern matrix
  bool applyMatrix = false;          // when true the matrix is applied once by set_source, which clears it
  double linearX0 = 0.0, linearY0 = 0.0, linearX1 = 0.0, linearY1 = 0.0; // kLinear: start and end point
  double radialCx0 = 0.0, radialCy0 = 0.0, radialR0 = 0.0;               // kRadial: start circle
  double radialCx1 = 0.0, radialCy1 = 0.0, radialR1 = 0.0;               // kRadial: end circle
  double imageX = 0.0, imageY = 0.0;   // kImage: where the image's top-left corner lies
  std::vector<qg_color_stop> stops;    // kLinear, kRadial: sorted by offset

  static qg_paint create_linear(double x0, double y0, double x1, double y1);
  static qg_paint create_radial(double cx0, double cy0, double r0, double cx1, double cy1, double r1);

  // Adds a stop at the offset clamped to 0..1 (NaN counts as 0). Ignored once a stop at offset 1
  // exists; stops stay sorted by offset, equal offsets in the order they were added.
  void add_color_stop(double offset, double red, double green, double blue, double alpha);
};
