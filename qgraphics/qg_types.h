#pragma once
// Plain value records passed to every drawing call: colours, rectangles, transforms, paints,
// stroke settings and the colour-adjust stack that fades whole groups of controls.

#include <cstdint>
#include <initializer_list>
#include <vector>

// A colour with 0-255 channels (alpha 255 = opaque). Plain construction stores values as given;
// the operations that compute channels clamp them to 0-255.
struct ColorARGB
{
  std::int32_t a = 255;
  std::int32_t r = 0;
  std::int32_t g = 0;
  std::int32_t b = 0;

  ColorARGB() = default;
  ColorARGB(std::int32_t alpha, std::int32_t red, std::int32_t green, std::int32_t blue)
      : a(alpha), r(red), g(green), b(blue)
  {
  }

  static ColorARGB FromARGB(int alpha, int red, int green, int blue) { return {alpha, red, green, blue}; }

  // Channel by channel (int)((to - from) * t + from), truncated toward zero; t is not clamped.
  static ColorARGB Lerp(const ColorARGB& from, const ColorARGB& to, double t);

  // A copy with alpha = (int)(clamp(x, 0, 1) * 255).
  ColorARGB WithOpacity(float x) const;

  // Mixes red, green and blue toward their luma (0.299/0.587/0.114) by 1 - x; 1 is unchanged.
  ColorARGB WithSaturation(float x) const;

  bool operator==(const ColorARGB&) const = default;
};

// A rectangle in logical units. All four values 0 is the empty rectangle; no other rectangle is
// treated as empty, whatever its width.
struct RectF
{
  float left = 0.f;
  float top = 0.f;
  float right = 0.f;
  float bottom = 0.f;

  RectF() = default;
  RectF(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

  bool IsAllZero() const { return left == 0.f && top == 0.f && right == 0.f && bottom == 0.f; }
  float W() const { return right - left; }
  float H() const { return bottom - top; }

  // False when either rectangle is all-zero. The test is deliberately asymmetric (right >= left,
  // left < right): rectangles that only touch with this one on the left count as overlapping.
  bool Intersects(const RectF& other) const;

  // The bounding rectangle; an all-zero operand is ignored.
  RectF Union(const RectF& other) const;

  bool operator==(const RectF&) const = default;
};

// 2-D transform: a point (x, y) maps to (xx*x + xy*y + x0, yx*x + yy*y + y0).
struct AffineMatrix
{
  double xx = 1.0;
  double yx = 0.0;
  double xy = 0.0;
  double yy = 1.0;
  double x0 = 0.0;
  double y0 = 0.0;

  AffineMatrix() = default;
  AffineMatrix(double xx_, double yx_, double xy_, double yy_, double x0_, double y0_)
      : xx(xx_), yx(yx_), xy(xy_), yy(yy_), x0(x0_), y0(y0_)
  {
  }

  static AffineMatrix Identity() { return {}; }
  static AffineMatrix Rotation(double radians);
  static AffineMatrix Translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }

  // this := this x other: `other` applies to a point first, then this.
  void Multiply(const AffineMatrix& other);

  // The inverse; false (and this left unchanged) when the matrix cannot be inverted.
  bool Invert();

  void TransformPoint(double& x, double& y) const;

  bool operator==(const AffineMatrix&) const = default;
};

// One colour stop of a FillPattern.
struct FillStop
{
  ColorARGB color;
  float offset = 0.f; // 0..1
};

// A paint description: a solid colour or a gradient given in its own pattern space.
// In pattern space a linear gradient runs from (0, 0) at offset 0 to (0, 1) at offset 1, and a
// radial gradient is the unit circle around (0, 0); `transform` maps user space into it.
struct FillPattern
{
  static constexpr int kMaxStops = 16;

  enum Type : std::int32_t
  {
    kSolid = 0,
    kLinear = 1,
    kRadial = 2,
  };

  std::int32_t type = kSolid;
  FillStop stops[kMaxStops];
  std::int32_t stopCount = 0;
  AffineMatrix transform;
  bool antiAlias = true; // best anti-aliasing when true, none when false

  static FillPattern MakeSolid(const ColorARGB& color);

  // Stops beyond the 16th are ignored. Coinciding points (or radius 0) have no defined transform.
  static FillPattern MakeLinear(float x1, float y1, float x2, float y2, std::initializer_list<FillStop> stops);
  static FillPattern MakeRadial(float cx, float cy, float r, std::initializer_list<FillStop> stops);
};

// Stroke settings applied before a stroke.
struct StrokeOptions
{
  enum Cap : std::int32_t
  {
    kCapButt = 0,
    kCapRound = 1,
    kCapSquare = 2,
  };
  enum Join : std::int32_t
  {
    kJoinMiter = 0,
    kJoinRound = 1,
    kJoinBevel = 2,
  };

  float miterLimit = 10.f;
  bool preservePath = false; // false: the path is cleared after the stroke
  std::int32_t lineCap = kCapButt;
  std::int32_t lineJoin = kJoinMiter;

  // Round caps and joins, as the vector icons draw their lines.
  static StrokeOptions Rounded()
  {
    StrokeOptions options;
    options.lineCap = kCapRound;
    options.lineJoin = kJoinRound;
    return options;
  }
};

// One entry of the colour-adjust stack.
struct ColorAdjust
{
  RectF clip;
  float opacity = 1.f;    // 1 = unchanged
  float saturation = 1.f; // 1 = unchanged, 0 = grey
  float brightness = 1.f; // 1 = unchanged, 0 = black
  float translateX = 0.f;
  float translateY = 0.f;
  float scaleX = 1.f;
  float scaleY = 1.f;
  float pivotX = 0.f; // the point about which the scale applies
  float pivotY = 0.f;

  static ColorAdjust Neutral();
};

// The shared stack that fades, desaturates, darkens, moves and scales every control drawn between
// an in-editor window's opening and closing markers. Its top entry applies; it is never empty.
class ColorAdjustStack
{
public:
  ColorAdjustStack(); // one neutral entry

  // Appends a copy of the top entry; the caller then changes the new top.
  void Push();
  // Removes the top entry unless it is the last one.
  void Pop();

  ColorAdjust& Top() { return entries.back(); }
  const ColorAdjust& Top() const { return entries.back(); }
  std::size_t Depth() const { return entries.size(); }

  // The colour adjusted by the top entry. Values of 1 or more leave a channel alone: the stack can
  // only fade, desaturate and darken.
  ColorARGB Apply(const ColorARGB& color) const;

private:
  std::vector<ColorAdjust> entries;
};

// An index with a second value; index -1 means unset.
struct IndexPair
{
  std::int32_t index = -1;
  std::int32_t second = -1;

  void ResetIfUnset()
  {
    if (index == -1)
    {
      index = 0;
      second = 0;
    }
  }

  bool operator==(const IndexPair&) const = default;
};
