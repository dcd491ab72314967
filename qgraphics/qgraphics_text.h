#pragma once
// The text object of the drawing layer: measures, places, shortens, wraps and draws UTF-8 text on
// a qg_context. On cairo it lays the text out itself: runs whose glyphs the selected font has are
// drawn with it, the rest go to the font's fallback fonts, and characters no font has are drawn
// with the font's missing-glyph box (the context's missing-glyph flag reports them).

#include "qgraphics/TextStyle.h"
#include "qgraphics/qg_types.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct qg_context;
class IGraphics;

struct qg_text_extents
{
  double x_bearing = 0.0;
  double y_bearing = 0.0;
  double width = 0.0;
  double height = 0.0;
  double x_advance = 0.0;
  double y_advance = 0.0;
};

struct qg_font_extents
{
  double ascent = 0.0;
  double descent = 0.0;
  double height = 0.0; // always font size x 1.215
  double max_x_advance = 0.0;
  double max_y_advance = 0.0;
};

struct qg_wrapped_size
{
  double width = 0.0;
  double height = 0.0;
  int lines = 0;
};

// True when `text` is well-formed UTF-8 by the lead/continuation byte rules (surrogates refused).
bool IsValidUtf8(std::string_view text);

// Byte length of the UTF-8 character that starts at `text[at]` (1 for a stray byte), never past the end.
std::size_t Utf8CharLength(std::string_view text, std::size_t at);

class qgraphics_text
{
public:
  static constexpr double kLineHeightFactor = 1.215;

  qgraphics_text() = default;
  explicit qgraphics_text(IGraphics* owner) : owner(owner) {}
  static qgraphics_text qgraphics_text_for(IGraphics* owner) { return qgraphics_text(owner); }
  virtual ~qgraphics_text() = default;

  // Selects the font `font_index` in the context; false when it is -1 or not loaded.
  bool apply_font(qg_context& ctx);
  void set_font_size(qg_context& ctx, double size);

  // Extents of one line, fallback fonts included; zeros without a font.
  void text_extents(qg_context& ctx, std::string_view text, qg_text_extents& out);
  void font_extents(qg_context& ctx, qg_font_extents& out);

  // Stores the alignments and the rectangle and computes the drawing position.
  void place_in_rect(qg_context& ctx, std::string_view text, const RectF& rect, int h_align, int v_align);

  // Draws the text at the position (pixel-snapped once when pixel_snap is set, which clears it).
  void show_run(qg_context& ctx, std::string_view text);

  // One line in the rectangle with the alignments (shortened with "..." when `shorten` is set).
  void draw(qg_context& ctx, std::string_view text, double size, const ColorARGB& color, const RectF& rect,
            int h_align, int v_align);

  // The text, or its longest prefix of whole characters followed by "..." that fits `width`.
  std::string shorten_to_width(qg_context& ctx, std::string_view text, double width);

  // Breaks the text into lines no wider than the rectangle; cached on (text, rectangle).
  void wrap(qg_context& ctx, std::string_view text, const RectF& rect);
  qg_wrapped_size measure_wrapped(qg_context& ctx, std::string_view text, double size, const RectF& rect);
  RectF measure_lines(qg_context& ctx, std::string_view text, double size, const RectF& rect, int h_align,
                      int v_align);
  void draw_wrapped(qg_context& ctx, std::string_view text, double size, const ColorARGB& color,
                    const RectF& rect, int h_align, int v_align);
  void draw_lines(qg_context& ctx);

  // Font loading into the context. A resource is one of the font files built into the program,
  // named by its registration name.
  bool add_font_from_resource(qg_context& ctx, const std::string& name, const std::string& resource_name);
  // Links `fallback_name` to the loaded font `font_name`, loading the fallback from data (face
  // `face_index` of a collection) or from the resource when it is not loaded yet. Returns false
  // on cairo, as callers do not use the result.
  bool add_fallback_font(qg_context& ctx, const std::string& font_name, const std::string& fallback_name,
                         const std::uint8_t* data, std::uint64_t size, const std::string& resource_name,
                         int face_index = 0);

  // The editor's one-line measure: the advance width, and in `rect` the text's box placed in the
  // rectangle by the style's alignments (and rotation). 0 and rect unchanged without a font.
  double measure_text_in_rect(qg_context& ctx, const TextStyle& style, std::string_view text, RectF& rect);

  // Offset that places a rectangle rotated by `degrees` about the origin inside `rect` by the alignments.
  static void rotated_placement_offset(const RectF& rect, double degrees, int h_align, int v_align,
                                       double& dx, double& dy);

  std::string text;
  std::string laid_out_text;
  std::vector<std::string> lines;
  RectF line_rect;
  RectF wrap_rect;
  RectF drawn_bounds;
  double line_spacing = 1.2;
  std::int32_t h_align = 1;
  std::int32_t v_align = 1;
  std::int32_t wrapped_h_align = 1;
  std::int32_t wrapped_v_align = 1;
  qg_text_extents text_ext;
  qg_font_extents font_ext;
  double x = 0.0;
  double y = 0.0;
  std::int32_t font_index = -1;
  double font_size = 10.0;
  bool pixel_snap = false;
  bool shorten = false;
  IGraphics* owner = nullptr;

  double line_height() const { return font_size * kLineHeightFactor * line_spacing; }

private:
  void place_word(qg_context& ctx, std::string& word, double& pen_x, int tab_count, double tab_width,
                  const std::string& tab_text, double limit);
  void new_line(double& pen_x, int tab_count, double tab_width, const std::string& tab_text);
  double advance_of(qg_context& ctx, std::string_view text);
};
