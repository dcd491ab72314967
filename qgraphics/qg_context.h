#pragma once
// The drawing context: paths, paints, fills, strokes, clips and transforms on one qg_surface,
// with its own stack of drawing states (opacity, saturation, brightness, operator, clip) and its
// own record of the current path. Contexts draw through cairo (kind kCairo); the GPU kind of the
// original design is not built here, so no context of kind kNanoVG is ever made. A context of
// kind kNone ignores every operation.
//
// Bad values never poison the context: an operation given a non-finite coordinate, a zero scale
// or a transform that cannot be inverted is ignored, colours are clamped to 0..1, and a paint
// that cairo would refuse leaves the current source unchanged.
//
// GUI thread only (window paint, control drawing, offscreen rendering, export).

#include "qgraphics/qg_paint.h"
#include "qgraphics/qg_surface.h"
#include "qgraphics/qg_types.h"

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

// One entry of the context's state stack. Callers write opacity, saturation, brightness and the
// base clip of the top entry directly; the change takes effect at the next colour or paint set.
struct qg_state
{
  static constexpr double kNoClip = DBL_MAX;

  std::int32_t op = 2; // compositing operator (qg_context::Operator)
  double opacity = 1.0;
  double saturation = 1.0;
  double brightness = 1.0;
  double baseClipX1 = 0.0, baseClipY1 = 0.0, baseClipX2 = kNoClip, baseClipY2 = kNoClip; // re-applied by reset_clip
  double clipX1 = 0.0, clipY1 = 0.0, clipX2 = kNoClip, clipY2 = kNoClip;                 // set last by clip_rect

  bool has_base_clip() const { return baseClipX2 != kNoClip || baseClipY2 != kNoClip; }
};

struct qg_path_element
{
  enum Type : std::int32_t
  {
    kMoveTo = 0,
    kLineTo = 1,
    kCurveTo = 2,
    kClosePath = 3,
    kRectangle = 4,
    kArc = 5,
    kArcNegative = 6,
  };

  std::int32_t type = kMoveTo;
  // move/line: x, y; curve: x1, y1, x2, y2, x3, y3; rectangle: x, y, width, height;
  // arc: centre x, centre y, radius, start angle, end angle (as the caller gave it).
  double v[6] = {0, 0, 0, 0, 0, 0};
};

// The fonts loaded into one context (the font layer's cache derives from it and is made on the
// first font load). The context owns it and destroys it with itself.
class qg_font_cache_base
{
public:
  virtual ~qg_font_cache_base() = default;
};

struct qg_context
{
  enum Kind : std::int32_t
  {
    kNone = 0,
    kCairo = 1,
    kNanoVG = 2,
  };

  // Compositing operators, numbered as cairo numbers them; any other number acts as kOver.
  enum Operator : std::int32_t
  {
    kClear = 0,
    kSource = 1,
    kOver = 2,
    kIn = 3,
    kOut = 4,
    kAtop = 5,
    kDest = 6,
    kDestOver = 7,
    kDestIn = 8,
    kDestOut = 9,
    kDestAtop = 10,
    kXor = 11,
    kAdd = 12,
    kSaturate = 13,
    kMultiply = 14, // 14..28: cairo's blend modes in cairo's order, up to kLuminosity
    kLuminosity = 28,
  };

  // kCairo for surfaces of kinds kImage to kSvg, kNone for any other (or a missing) surface.
  static qg_context* create_for_surface(qg_surface* surface);

  // A kCairo context drawing through `cr` (takes its own reference). It describes the cairo target
  // in its own surface record: pixel size of an image target (0 otherwise), its horizontal device
  // scale, logical size = pixels / scale, kind from the cairo surface type.
  static qg_context* create_for_cairo(cairo_t* cr);

  // Destroys the cairo context, the font cache and the context itself; the surface stays.
  static void destroy(qg_context* context);

  ~qg_context();
  qg_context(const qg_context&) = delete;
  qg_context& operator=(const qg_context&) = delete;

  // --- state
  void save();
  void restore(); // never pops the first state
  void set_operator(int op);
  qg_state& top() { return states.back(); }
  const qg_state& top() const { return states.back(); }

  // --- groups
  // Everything drawn until the matching pop_group goes to an offscreen group; the drawing state
  // (and the cairo state) is saved with it.
  void push_group();
  // Closes the group opened last, restores the state saved with it and paints the group shifted
  // by (dx, dy) at the given alpha. An unmatched pop does nothing.
  void pop_group(double dx, double dy, double alpha);
  int group_depth() const { return groupDepth; }

  // --- paint
  void set_source_rgba(double red, double green, double blue, double alpha);
  // Keeps the current paint's red, green and blue and replaces its alpha.
  void set_source_alpha(double alpha);
  void set_source(const qg_paint& paint);
  void set_source_surface(const qg_surface* surface, double x, double y);
  // Anti-aliasing of fills and strokes: best when true, none when false.
  void set_antialias(bool best);

  // --- path
  void new_path();
  void move_to(double x, double y);
  void line_to(double x, double y);
  void curve_to(double x1, double y1, double x2, double y2, double x3, double y3);
  void rel_move_to(double dx, double dy);
  void rel_line_to(double dx, double dy);
  void close_path();
  void rectangle(double x, double y, double width, double height);
  void arc(double xc, double yc, double radius, double angle1, double angle2);
  void arc_negative(double xc, double yc, double radius, double angle1, double angle2);
  void rounded_rectangle(double x, double y, double width, double height, double radiusTopLeft,
                         double radiusTopRight, double radiusBottomLeft, double radiusBottomRight);
  // A rounded rectangle growing from the point (px, py) inside the box as progress goes 0 -> 1.
  void rounded_rectangle_clamped(double progress, double px, double py, double boxX, double boxY,
                                 double boxWidth, double boxHeight, double radiusLimit);
  void append_path(const std::vector<qg_path_element>& elements);

  // --- fill, stroke
  void fill_preserve();
  void fill();
  void stroke_preserve();
  void stroke();
  void set_fill_rule(int rule);  // 0 winding, 1 even-odd; others ignored
  void set_line_join(int join);  // 0 miter, 1 round, 2 bevel
  void set_line_cap(int cap);    // 0 butt, 1 round, 2 square
  void set_line_width(double width);
  void set_miter_limit(double limit);
  void apply_stroke_options(const StrokeOptions& options);

  // --- clip, transform
  void clip_rect(double x, double y, double width, double height);
  void reset_clip();
  void translate(double dx, double dy);
  void scale(double sx, double sy);
  void rotate(double radians);
  void set_transform(const AffineMatrix& matrix); // replaces the user-space transform
  AffineMatrix get_transform() const;

  // --- fonts (implemented by the font layer, qg_font_cache.cpp)
  int find_font(const std::string& name) const; // index or -1
  bool add_font_from_memory(const std::string& name, const unsigned char* data, std::size_t size);

  // The cairo context of a kCairo context, null otherwise. Code that draws through it directly
  // must keep its values finite (see the file comment).
  cairo_t* cairo() const { return cr; }

  // The cairo context has entered an error state (nothing more will be drawn on it).
  bool in_error() const;

  std::int32_t kind = kNone;
  qg_surface* target = nullptr; // not owned (unless made by create_for_cairo)
  std::vector<qg_state> states;  // never empty
  qg_paint paint;                // the last paint set, before any state factor
  std::vector<qg_path_element> path; // recorded since the last new_path
  bool missingGlyph = false;     // text met characters no font could draw; cleared by its readers
  std::unique_ptr<qg_font_cache_base> fontCache;
  // Different for every context made in this process, so that a new context is told apart from
  // a destroyed one whose memory it took over.
  const std::uint64_t serial = next_serial();

private:
  qg_context() = default;
  static std::uint64_t next_serial();
  void record(const qg_path_element& element);
  bool last_point(double& x, double& y) const;
  void set_effective_color(double red, double green, double blue, double alpha);
  void fill_image_preserve();

  cairo_t* cr = nullptr;             // owned reference
  int groupDepth = 0;                // groups pushed and not yet popped
  std::unique_ptr<qg_surface> ownTarget; // the record made by create_for_cairo
};
