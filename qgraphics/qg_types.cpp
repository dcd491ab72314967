/*
 * Does the arithmetic behind colours, rectangles, transforms and gradient paints. The gradient
 * factories build a matrix that takes user space into a unit-sized pattern space and append their
 * stops through ResetStops and CopyStops. ColorAdjustStack starts from a neutral entry, and Apply
 * runs a colour through the top entry's opacity, saturation and brightness.
 */
#include "qgraphics/qg_types.h"

#include <algorithm>
#include <cmath>

namespace
{
int ClampByte(int v)
{
  return std::clamp(v, 0, 255);
}
} // namespace

ColorARGB ColorARGB::Lerp(const ColorARGB& from, const ColorARGB& to, double t)
{
  auto mix = [t](int f, int e) { return static_cast<int>((e - f) * t + f); };
  return {mix(from.a, to.a), mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)};
}

// Replaces the alpha instead of multiplying it: 0.5 gives 127 (127.5 truncated) whatever the alpha
// was before.
ColorARGB ColorARGB::WithOpacity(float x) const
{
  ColorARGB c = *this;
  // NaN must not reach the int conversion: it counts as fully transparent.
  const float clamped = std::isnan(x) ? 0.f : std::min(1.f, std::max(0.f, x));
  c.a = static_cast<int>(clamped * 255.f);
  return c;
}

// At 0 pure red (255, 0, 0) has luma 76.2 and becomes (76, 76, 76). Above 1 the channels move away
// from the luma: at 2 the same red computes to 433 and -76, clamped to 255 and 0. Alpha is kept.
ColorARGB ColorARGB::WithSaturation(float x) const
{
  if (x == 1.f)
    return *this;
  const float luma = 0.587f * static_cast<float>(g) + 0.299f * static_cast<float>(r) + 0.114f * static_cast<float>(b);
  auto mix = [x, luma](int c)
  {
    const float v = static_cast<float>(c) * x + luma * (1.f - x);
    // The negated test also catches NaN, which fails both comparisons and ends as 0. Values this
    // large must not reach the int conversion.
    if (!(v > -1e9f && v < 1e9f))
      return v > 0.f ? 255 : 0;
    return ClampByte(static_cast<int>(v));
  };
  return {a, mix(r), mix(g), mix(b)};
}

bool RectF::Intersects(const RectF& other) const
{
  if (IsAllZero() || other.IsAllZero())
    return false;
  // The answer can depend on which rectangle is asked: 0..10 against 10..20 overlaps horizontally
  // (10 >= 10), while 10..20 against 0..10 does not (10 < 10 fails).
  return right >= other.left && left < other.right && bottom >= other.top && top < other.bottom;
}

RectF RectF::Union(const RectF& other) const
{
  if (IsAllZero())
    return other;
  if (other.IsAllZero())
    return *this;
  return {std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
          std::max(bottom, other.bottom)};
}

AffineMatrix AffineMatrix::Rotation(double radians)
{
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  return {c, s, -s, c, 0, 0};
}

// Needs the old values throughout, hence the copy. A scale by 2 multiplied by a translation of (5,
// 0) gets x0 = 10, because the translation happens first and is then scaled.
void AffineMatrix::Multiply(const AffineMatrix& o)
{
  const AffineMatrix t = *this;
  xx = t.xx * o.xx + t.xy * o.yx;
  yx = t.yx * o.xx + t.yy * o.yx;
  xy = t.xx * o.xy + t.xy * o.yy;
  yy = t.yx * o.xy + t.yy * o.yy;
  x0 = t.xx * o.x0 + t.xy * o.y0 + t.x0;
  y0 = t.yx * o.x0 + t.yy * o.y0 + t.y0;
}

bool AffineMatrix::Invert()
{
  const double det = xx * yy - xy * yx;
  if (det == 0.0 || !std::isfinite(det))
    return false;
  const double inv = 1.0 / det;
  const AffineMatrix t = *this;
  xx = t.yy * inv;
  yx = -t.yx * inv;
  xy = -t.xy * inv;
  yy = t.xx * inv;
  // The new offset sends the old one back to the origin: scale 2 with x0 = 10 inverts to scale 0.5
  // with x0 = (0 - 2 * 10) / 4 = -5.
  x0 = (t.xy * t.y0 - t.yy * t.x0) * inv;
  y0 = (t.yx * t.x0 - t.xx * t.y0) * inv;
  return true;
}

void AffineMatrix::TransformPoint(double& x, double& y) const
{
  const double px = x;
  const double py = y;
  x = xx * px + xy * py + x0;
  y = yx * px + yy * py + y0;
}

namespace
{
void ResetStops(FillPattern& p)
{
  for (FillStop& s : p.stops)
    s = FillStop{ColorARGB(255, 0, 0, 0), 0.f};
  p.stopCount = 0;
}

// Appends from stopCount on, so ResetStops has to set it to 0 first.
void CopyStops(FillPattern& p, std::initializer_list<FillStop> stops)
{
  for (const FillStop& s : stops)
  {
    if (p.stopCount >= FillPattern::kMaxStops)
      break;
    p.stops[p.stopCount++] = s;
  }
}
} // namespace

FillPattern FillPattern::MakeSolid(const ColorARGB& color)
{
  FillPattern p;
  ResetStops(p);
  p.type = kSolid;
  p.stops[0].color = color;
  p.stopCount = 1;
  p.antiAlias = true;
  return p;
}

FillPattern FillPattern::MakeLinear(float x1, float y1, float x2, float y2, std::initializer_list<FillStop> stops)
{
  FillPattern p;
  ResetStops(p);
  p.type = kLinear;
  p.antiAlias = true;
  const double dx = static_cast<double>(x2) - x1;
  const double dy = static_cast<double>(y2) - y1;
  const double len = std::sqrt(dx * dx + dy * dy);
  // From (0, 0) to (10, 0) the angle is 90 degrees, so c = 0 and s = 0.1, and the end point maps
  // to (0, 0.1 * 10) = (0, 1). Dividing by the length is what makes the span 1.
  const double h = std::atan2(dx, dy); // dx first: the gradient axis is the pattern's y axis
  const double c = std::cos(h) / len;
  const double s = std::sin(h) / len;
  auto single = [](double v) { return static_cast<double>(static_cast<float>(v)); };
  p.transform = AffineMatrix(single(c), single(s), single(-s), single(c), single(-(x1 * c - y1 * s)),
                             single(-(y1 * c + x1 * s)));
  CopyStops(p, stops);
  return p;
}

FillPattern FillPattern::MakeRadial(float cx, float cy, float r, std::initializer_list<FillStop> stops)
{
  FillPattern p;
  ResetStops(p);
  p.type = kRadial;
  p.antiAlias = true;
  // The centre maps to (0, 0) and a point at distance r to distance 1: with cx = 50 and r = 10, x
  // = 60 gives 6 - 5 = 1.
  p.transform = AffineMatrix(1.0 / r, 0.0, 0.0, 1.0 / r, -cx / static_cast<double>(r), -cy / static_cast<double>(r));
  CopyStops(p, stops);
  return p;
}

ColorAdjust ColorAdjust::Neutral()
{
  ColorAdjust c;
  c.clip = RectF(0.f, 0.f, 1000000.f, 1000000.f);
  return c;
}

ColorAdjustStack::ColorAdjustStack() : entries{ColorAdjust::Neutral()} {}

// Growing the vector can move its entries, so a reference taken from Top() must not be used after
// a Push.
void ColorAdjustStack::Push()
{
  entries.push_back(entries.back());
}

void ColorAdjustStack::Pop()
{
  if (entries.size() > 1)
    entries.pop_back();
}

// The steps run in a fixed order, brightness darkening the already desaturated channels. A NaN
// factor fails its < 1 test and so skips its step.
ColorARGB ColorAdjustStack::Apply(const ColorARGB& color) const
{
  const ColorAdjust& top = entries.back();
  ColorARGB c = color;
  // Converts a computed channel to 0-255; NaN or huge values from a bad factor cannot overflow.
  auto toByte = [](double v)
  {
    if (!(v > -1e9 && v < 1e9))
      return v > 0 ? 255 : 0;
    return ClampByte(static_cast<int>(v));
  };
  if (top.opacity < 1.f)
    c.a = toByte(static_cast<float>(c.a) * top.opacity);
  if (top.saturation < 1.f)
  {
    const double grey = std::min(1.0, std::max(0.0, 1.0 - static_cast<double>(top.saturation)));
    c.a = ClampByte(c.a);
    // The luma is already weighted by the grey share. At saturation 0.5 pure red has 38.25 here,
    // giving red 127.5 + 38.25 = 165 and green and blue 38.
    const double luma = (0.59 * c.g + 0.3 * c.r + 0.11 * c.b) * grey;
    auto mix = [&](int ch) { return toByte(static_cast<float>(ch * (1.0 - grey) + luma)); };
    c.r = mix(c.r);
    c.g = mix(c.g);
    c.b = mix(c.b);
  }
  if (top.brightness < 1.f)
  {
    c.r = toByte(static_cast<float>(c.r) * top.brightness);
    c.g = toByte(static_cast<float>(c.g) * top.brightness);
    c.b = toByte(static_cast<float>(c.b) * top.brightness);
  }
  return c;
}
