/*
 * Measures, places, wraps and draws UTF-8 text with cairo, splitting a string into glyph runs that
 * switch between the selected font and its fallbacks. GlyphRunner is the shared path: text_extents
 * runs it to add up extents and show_run runs it to draw, so both split the text alike. They use
 * the font state held by the context, so apply_font and set_font_size must come first, as in draw
 * and draw_wrapped. Wrapping fills `lines` through place_word and new_line, and draw_lines then
 * places and draws its entries. On a context that is not cairo, extents are zeros and nothing is
 * drawn.
 */
#include "qgraphics/qgraphics_text.h"

#include "resources/EmbeddedFonts.h"
#include "common/Utf.h"
#include "qgraphics/qg_context.h"
#include "qgraphics/qg_font_cache.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace
{

// Bounds the work for one string that keeps changing fonts; text left over after this many passes
// is not laid out.
constexpr int kMaxFallbackPasses = 8192;
// A soft bound on wrapped lines: it is tested before lines are added, so the final count can end
// slightly above it.
constexpr std::size_t kMaxLines = 65536;
constexpr double kPi = 3.14159265358979323846;

// Font sizes beyond this make cairo's font matrices overflow, which would put the whole context
// into its error state and blank every later drawing; text of such a size is not drawn.
constexpr double kMaxFontSize = 16384.0;

// NaN and infinities fail the first test. Negative sizes pass, because the magnitude is what is
// compared.
bool UsableSize(double size)
{
  return std::isfinite(size) && std::fabs(size) <= kMaxFontSize;
}

// Null for other kinds of context; callers take that as the sign to return without touching cairo.
cairo_t* CairoOf(qg_context& ctx)
{
  return ctx.kind == qg_context::kCairo ? ctx.cairo() : nullptr;
}

// A character that cairo can convert: well formed (not overlong, no surrogate, at most U+10FFFF).
bool CharConvertible(std::string_view s, std::size_t at, std::size_t len)
{
  std::size_t end = at;
  const char32_t cp = DecodeUTF8(s, end);
  // The decoder's U+FFFD result can mean bad input or a real U+FFFD in the text, so the latter is
  // recognised by its own three bytes.
  return end == at + len && (cp != 0xFFFD || s.substr(at, len) == "\xEF\xBF\xBD");
}

// Running extents of the runs of one string. The ink box is the union of the runs' ink boxes at
// their pen positions (adding up the runs' own widths would lose the space between them).
struct ExtentsSum
{
  // `penX` is where the run starts, since cairo gives bearings relative to the run's first glyph.
  // Two runs that advance 10, each with ink 8 wide at bearing 1, cover 1..9 and 11..19, so the
  // stored width is 18 and not 16.
  void Add(double penX, const cairo_text_extents_t& e)
  {
    advance += e.x_advance;
    yAdvance = std::max(yAdvance, e.y_advance);
    // A run of spaces has an advance but no ink. The advance is already counted above, and leaving
    // here keeps the empty box from stretching the union.
    if (e.width <= 0 && e.height <= 0)
      return;
    const double l = penX + e.x_bearing, t = e.y_bearing;
    if (!any)
      left = l, top = t, right = l + e.width, bottom = t + e.height;
    else
    {
      left = std::min(left, l), top = std::min(top, t);
      right = std::max(right, l + e.width), bottom = std::max(bottom, t + e.height);
    }
    any = true;
  }
  void Store(qg_text_extents& out) const
  {
    out = qg_text_extents();
    out.x_advance = advance;
    out.y_advance = yAdvance;
    if (!any)
      return;
    out.x_bearing = left;
    out.y_bearing = top;
    out.width = right - left;
    out.height = bottom - top;
  }
  bool any = false;
  double left = 0, top = 0, right = 0, bottom = 0, advance = 0, yAdvance = 0;
};

// Lays a string out on a cairo context with the context's font and its fallback fonts, drawing it
// or (with `measure` set) adding up its extents.
class GlyphRunner
{
public:
  GlyphRunner(qg_context& ctx, cairo_t* cr, const qg_font_entry* primary, ExtentsSum* measure)
      : ctx_(ctx), cr_(cr), primary_(primary), measure_(measure)
  {
    // Drawing starts at the context's current point, or at 0,0 when there is none. Measuring
    // starts at 0,0, so its results do not depend on earlier drawing.
    if (measure_ == nullptr && cairo_has_current_point(cr_))
      cairo_get_current_point(cr_, &penX_, &penY_);
  }

  void Run(std::string_view text)
  {
    // The reference keeps the font alive while RunWithFallbacks puts other fonts into the context,
    // which may drop the context's own reference.
    cairo_scaled_font_t* primaryFont = cairo_scaled_font_reference(cairo_get_scaled_font(cr_));
    if (cairo_scaled_font_status(primaryFont) != CAIRO_STATUS_SUCCESS)
    {
      cairo_scaled_font_destroy(primaryFont);
      return;
    }
    // The common case is a string the selected font covers completely; it goes out as one run with
    // no fallback lookup.
    if (DrawablePrefix(primaryFont, text) == text.size())
      Emit(primaryFont, text);
    else
      RunWithFallbacks(primaryFont, text);
    cairo_scaled_font_destroy(primaryFont);
    // cairo_show_glyphs leaves the current point alone, so it is moved here to the end of the
    // text.
    if (measure_ == nullptr)
      cairo_move_to(cr_, penX_, penY_);
  }

private:
  // Each pass draws what the primary font can, then hands the remainder to the first linked
  // fallback that can draw its first character. For "ab" followed by a character found in the
  // second fallback, the primary emits two bytes, the first fallback yields 0 and the second
  // draws. The next pass begins with the primary font again.
  void RunWithFallbacks(cairo_scaled_font_t* primaryFont, std::string_view rest)
  {
    const qg_font_cache* cache = qg_font_cache::of(ctx_);
    for (int pass = 0; pass < kMaxFallbackPasses && !rest.empty(); ++pass)
    {
      const std::size_t own = DrawablePrefix(primaryFont, rest);
      if (own > 0)
        Emit(primaryFont, rest.substr(0, own));
      std::string_view remainder = rest.substr(own);
      if (remainder.empty())
        return;

      bool fallbackDrew = false;
      if (primary_ != nullptr && cache != nullptr)
      {
        for (const std::string& name : primary_->fallback_names)
        {
          // Fallbacks are linked by name, so a linked name may have no loaded font; it is skipped.
          const int index = cache->find(name);
          if (index < 0)
            continue;
          cairo_scaled_font_t* font = MakeScaledFont(cache->entry(index).font_face);
          const std::size_t n = font != nullptr ? DrawablePrefix(font, remainder) : 0;
          if (n > 0)
          {
            // cairo_show_glyphs uses the context's font, not the one passed to Emit, so the
            // fallback must be selected before its glyph indices are shown.
            cairo_set_scaled_font(cr_, font);
            Emit(font, remainder.substr(0, n));
            remainder = remainder.substr(n);
            fallbackDrew = true;
          }
          if (font != nullptr)
            cairo_scaled_font_destroy(font);
          if (fallbackDrew)
            break;
        }
        // Glyph indices mean something only within their own font, so the primary must be back in
        // place before the next pass emits with it.
        if (fallbackDrew)
          cairo_set_scaled_font(cr_, primaryFont);
      }
      rest = remainder;
      if (rest.empty() || fallbackDrew)
        continue;
      // No font has this character: show the primary font's missing-glyph box for it and go on
      // with the rest, so one unknown character does not hide the text after it.
      ctx_.missingGlyph = true;
      EmitMissing(primaryFont);
      rest = rest.substr(Utf8CharLength(rest, 0));
    }
  }

  // Builds the fallback with the context's font matrix, transformation and options, so its glyphs
  // match the primary's size and rendering. The caller owns the result and must destroy it; null
  // means cairo could not make the font.
  cairo_scaled_font_t* MakeScaledFont(cairo_font_face_t* face)
  {
    cairo_matrix_t fontMatrix, ctm;
    cairo_get_font_matrix(cr_, &fontMatrix);
    cairo_get_matrix(cr_, &ctm);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_get_font_options(cr_, options);
    cairo_scaled_font_t* font = cairo_scaled_font_create(face, &fontMatrix, &ctm, options);
    cairo_font_options_destroy(options);
    if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS)
    {
      cairo_scaled_font_destroy(font);
      return nullptr;
    }
    return font;
  }

  // Bytes of the longest prefix of whole characters whose glyphs all exist in `font`.
  std::size_t DrawablePrefix(cairo_scaled_font_t* font, std::string_view s)
  {
    // First find how far the bytes are well formed: cairo rejects the whole string for one bad
    // sequence, which would lose the good characters before it.
    std::size_t convertible = 0;
    while (convertible < s.size())
    {
      const std::size_t len = Utf8CharLength(s, convertible);
      if (!CharConvertible(s, convertible, len))
        break;
      convertible += len;
    }
    if (convertible == 0)
      return 0;
    cairo_glyph_t* glyphs = nullptr;
    int glyphCount = 0;
    cairo_text_cluster_t* clusters = nullptr;
    int clusterCount = 0;
    cairo_text_cluster_flags_t flags{};
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, s.data(), static_cast<int>(convertible), &glyphs,
                                         &glyphCount, &clusters, &clusterCount,
                                         &flags) != CAIRO_STATUS_SUCCESS)
      return 0;
    // Whole clusters are counted, because glyphs and characters need not match one to one. With
    // "a", a three-byte character the font lacks, then "b", the first cluster adds 1, the second
    // has glyph index 0 and stops the loop, and the result is 1.
    std::size_t bytes = 0;
    int glyph = 0;
    for (int c = 0; c < clusterCount; ++c)
    {
      bool missing = false;
      for (int g = 0; g < clusters[c].num_glyphs && glyph + g < glyphCount; ++g)
        missing = missing || glyphs[glyph + g].index == 0;
      if (missing)
        break;
      glyph += clusters[c].num_glyphs;
      bytes += static_cast<std::size_t>(clusters[c].num_bytes);
    }
    cairo_glyph_free(glyphs);
    cairo_text_cluster_free(clusters);
    return bytes;
  }

  // Converts at the pen position, so the glyphs carry final coordinates. Callers pass text already
  // accepted by DrawablePrefix for the same font; if conversion still fails, the pen stays where
  // it was.
  void Emit(cairo_scaled_font_t* font, std::string_view s)
  {
    if (s.empty())
      return;
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font, penX_, penY_, s.data(), static_cast<int>(s.size()), &glyphs,
                                         &count, nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
      return;
    EmitGlyphs(font, glyphs, count);
    cairo_glyph_free(glyphs);
  }

  void EmitMissing(cairo_scaled_font_t* font)
  {
    // Glyph index 0 is the font's missing-glyph shape, the same index that DrawablePrefix treats
    // as not drawable.
    cairo_glyph_t glyph{0, penX_, penY_};
    EmitGlyphs(font, &glyph, 1);
  }

  void EmitGlyphs(cairo_scaled_font_t* font, cairo_glyph_t* glyphs, int count)
  {
    cairo_text_extents_t e{};
    cairo_scaled_font_glyph_extents(font, glyphs, count, &e);
    if (measure_ != nullptr)
      measure_->Add(penX_, e);
    else
      cairo_show_glyphs(cr_, glyphs, count);
    // The pen moves only after the run is added or shown, because Add needs the run's start. Both
    // modes advance by the same extents.
    penX_ += e.x_advance;
  }

  qg_context& ctx_;
  cairo_t* cr_;
  const qg_font_entry* primary_;
  ExtentsSum* measure_;
  double penX_ = 0.0, penY_ = 0.0;
};

// Null for an unset index (-1) or one beyond the cache, which the public methods treat as "no
// font".
const qg_font_entry* EntryOf(qg_context& ctx, int index)
{
  const qg_font_cache* cache = qg_font_cache::of(ctx);
  if (cache == nullptr || index < 0 || index >= cache->count())
    return nullptr;
  return &cache->entry(index);
}

double RoundHalfAway(double v)
{
  return std::round(v);
}

} // namespace

// shorten_to_width and place_word use this to tell whether bytes gathered one at a time end on a
// character boundary: a prefix cut inside a character fails the length test below.
bool IsValidUtf8(std::string_view text)
{
  std::size_t i = 0;
  while (i < text.size())
  {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t follow;
    if (lead < 0x80)
      follow = 0;
    else if ((lead & 0xE0) == 0xC0)
      follow = 1;
    else if ((lead & 0xF0) == 0xE0)
      follow = 2;
    else if ((lead & 0xF8) == 0xF0)
      follow = 3;
    else
      return false;
    // Tested before text[i + 1] is read below. As i is less than the size, the subtraction cannot
    // wrap.
    if (follow > text.size() - i - 1)
      return false;
    // After lead byte ED, second bytes A0..BF would encode surrogates: A0 & A0 is A0 and is
    // refused, while 9F & A0 is 80 and passes.
    if (lead == 0xED && (static_cast<unsigned char>(text[i + 1]) & 0xA0) == 0xA0)
      return false;
    for (std::size_t k = 1; k <= follow; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
        return false;
    i += follow + 1;
  }
  return true;
}

std::size_t Utf8CharLength(std::string_view text, std::size_t at)
{
  if (at >= text.size())
    return 0;
  // An ill-formed sequence counts as one character of its maximal ill-formed part.
  std::size_t end = at;
  DecodeUTF8(text, end);
  return end - at;
}

bool qgraphics_text::apply_font(qg_context& ctx)
{
  cairo_t* cr = CairoOf(ctx);
  const qg_font_entry* entry = EntryOf(ctx, font_index);
  if (cr == nullptr || entry == nullptr)
    return false;
  // Setting the face keeps the context's font matrix, so the size chosen earlier survives a font
  // change.
  if (entry->font_face != nullptr)
    cairo_set_font_face(cr, entry->font_face);
  return true;
}

void qgraphics_text::set_font_size(qg_context& ctx, double size)
{
  // Stored even when unusable, so later calls see the bad size and draw nothing instead of using
  // the size still set in cairo.
  font_size = size;
  if (!UsableSize(size))
    return;
  if (cairo_t* cr = CairoOf(ctx))
    cairo_set_font_size(cr, size);
}

// The glyphs come from the font currently set in the context, while font_index supplies the
// fallback list, so apply_font must have run for the same index.
void qgraphics_text::text_extents(qg_context& ctx, std::string_view s, qg_text_extents& out)
{
  out = qg_text_extents();
  cairo_t* cr = CairoOf(ctx);
  const qg_font_entry* entry = EntryOf(ctx, font_index);
  if (cr == nullptr || entry == nullptr || s.empty() || !UsableSize(font_size))
    return;
  ExtentsSum sum;
  GlyphRunner(ctx, cr, entry, &sum).Run(s);
  sum.Store(out);
}

void qgraphics_text::font_extents(qg_context& ctx, qg_font_extents& out)
{
  out = qg_font_extents();
  cairo_t* cr = CairoOf(ctx);
  if (cr == nullptr || EntryOf(ctx, font_index) == nullptr || !UsableSize(font_size))
    return;
  cairo_font_extents_t e{};
  cairo_font_extents(cr, &e);
  out.ascent = e.ascent;
  out.descent = e.descent;
  out.max_x_advance = e.max_x_advance;
  out.max_y_advance = e.max_y_advance;
  // Derived from the size and not from cairo's own height, so fonts with different line gaps get
  // equal line boxes: size 10 gives 12.15.
  out.height = font_size * kLineHeightFactor;
}

double qgraphics_text::advance_of(qg_context& ctx, std::string_view s)
{
  qg_text_extents e;
  text_extents(ctx, s, e);
  return e.x_advance;
}

// Works out the baseline start that show_run reads from x and y. The extents used are kept in
// text_ext and font_ext.
void qgraphics_text::place_in_rect(qg_context& ctx, std::string_view s, const RectF& rect, int h, int v)
{
  h_align = h;
  v_align = v;
  line_rect = rect;
  text_extents(ctx, s, text_ext);
  font_extents(ctx, font_ext);
  const double x1 = rect.left, y1 = rect.top, x2 = rect.right, y2 = rect.bottom;
  switch (h)
  {
  case 0:
    x = x1;
    break;
  case 1:
    // The centring uses the advance, not the ink width: a text of advance 40 in a rectangle from 0
    // to 100 starts at 30.
    x = x1 + (x2 - x1 - text_ext.x_advance) / 2;
    break;
  case 2:
    x = x2 - text_ext.x_advance;
    break;
  default:
    x = 0;
    break;
  }
  switch (v)
  {
  case 0:
    y = y1 + font_ext.ascent;
    break;
  case 1:
    // Centres the line box and puts the baseline a descent above its bottom. With a rectangle from
    // 0 to 30, height 12.15 and descent 3, the box ends at 21.075 and y is 18.075.
    y = y2 - ((y2 - y1) - font_ext.height) / 2 - font_ext.descent;
    break;
  case 2:
    y = y2;
    break;
  default:
    y = 0;
    break;
  }
}

void qgraphics_text::show_run(qg_context& ctx, std::string_view s)
{
  cairo_t* cr = CairoOf(ctx);
  const qg_font_entry* entry = EntryOf(ctx, font_index);
  if (cr == nullptr || entry == nullptr || s.empty() || !std::isfinite(x) || !std::isfinite(y) ||
      !UsableSize(font_size))
  {
    // The snap request is dropped here too, so it cannot carry over to a later, unrelated draw.
    pixel_snap = false;
    return;
  }
  if (!pixel_snap)
  {
    cairo_move_to(cr, x, y);
    GlyphRunner(ctx, cr, entry, nullptr).Run(s);
    return;
  }
  pixel_snap = false;

  // Render into a device-pixel image and paste it on a whole-pixel baseline, so text at a
  // fractional translation stays as crisp as text at a whole one.
  cairo_save(cr);
  cairo_surface_t* target = cairo_get_target(cr);
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(target, &sx, &sy);
  qg_font_extents fe;
  font_extents(ctx, fe);
  qg_text_extents te;
  text_extents(ctx, s, te);
  // The image is sized in device pixels, so both the surface's device scale and the context's
  // transformation go in. A mirrored transformation gives negative distances, hence fabs, and the
  // minimum of 1 avoids an empty image.
  double w = te.x_advance * sx, hgt = fe.height * sy;
  cairo_user_to_device_distance(cr, &w, &hgt);
  const int pw = static_cast<int>(RoundHalfAway(std::max(1.0, std::fabs(w))));
  const int ph = static_cast<int>(RoundHalfAway(std::max(1.0, std::fabs(hgt))));
  cairo_surface_t* image = cairo_surface_create_similar_image(target, CAIRO_FORMAT_ARGB32, pw, ph);
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS)
  {
    cairo_surface_set_device_scale(image, sx, sy);
    cairo_t* ic = cairo_create(image);
    // A new cairo context starts with default font, options and source, so the target's are copied
    // over; otherwise the run would differ from the one measured.
    cairo_set_font_face(ic, cairo_get_font_face(cr));
    cairo_matrix_t fm;
    cairo_get_font_matrix(cr, &fm);
    cairo_set_font_matrix(ic, &fm);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_get_font_options(cr, options);
    cairo_set_font_options(ic, options);
    cairo_font_options_destroy(options);
    cairo_set_source(ic, cairo_get_source(cr));
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The translation is dropped because the image has its own origin; the text's position is
    // applied when the image is pasted.
    m.x0 = 0;
    m.y0 = 0;
    cairo_set_matrix(ic, &m);
    const double d = fe.descent * sy;
    // Rounds the baseline to a whole device pixel inside the image. With sy 2, ph 30 and descent
    // 3.25, d is 6.5, 23.5 rounds to 24 and the baseline is 12.
    const double baseline = RoundHalfAway((ph - d) / sy * sy) / sy;
    cairo_move_to(ic, 0, baseline);
    // The fallback search runs on the image's own context; its missing-glyph report is the same.
    GlyphRunner(ctx, ic, entry, nullptr).Run(s);
    cairo_destroy(ic);
    // The image's top is rounded the same way. Continuing those numbers with an untransformed y of
    // 20.3, 8.55 * 2 = 17.1 rounds to 17, so the top is 8.5 and the baseline lands at 20.5, device
    // row 41.
    cairo_set_source_surface(cr, image, x, RoundHalfAway((y - (ph - d) / sy) * sy) / sy);
    cairo_paint(cr);
  }
  cairo_surface_destroy(image);
  cairo_restore(cr);
}

void qgraphics_text::draw(qg_context& ctx, std::string_view s, double size, const ColorARGB& color,
                          const RectF& rect, int h, int v)
{
  if (!apply_font(ctx))
    return;
  set_font_size(ctx, size);
  // Shortening measures the text, so it has to follow the font and size calls. The string actually
  // drawn is kept in `text`.
  text = shorten ? shorten_to_width(ctx, s, rect.right - rect.left) : std::string(s);
  drawn_bounds = rect;
  place_in_rect(ctx, text, rect, h, v);
  // The colour must be set before show_run, whose snapped path copies the current source into its
  // image.
  ctx.set_source_rgba(color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0);
  show_run(ctx, text);
}

// Tries prefixes one byte longer at a time, each with the dots added, and returns the last that
// stayed under `width` when one reaches it. If not even the first character with dots fits, the
// result is empty.
std::string qgraphics_text::shorten_to_width(qg_context& ctx, std::string_view s, double width)
{
  if (advance_of(ctx, s) < width)
    return std::string(s);
  std::string fitted;
  bool anyFitted = false;
  for (std::size_t i = 1; i <= s.size(); ++i)
  {
    std::string candidate(s.substr(0, i));
    // Only whole characters are cut: a candidate that ends inside a character is skipped.
    if (!IsValidUtf8(candidate))
    {
      if (i == s.size())
        return anyFitted ? fitted : std::string();
      continue;
    }
    candidate += "...";
    if (advance_of(ctx, candidate) >= width)
      return anyFitted ? fitted : std::string();
    fitted = std::move(candidate);
    anyFitted = true;
  }
  return "...";
}

// Starts a line that repeats the paragraph's indent. After one tab of width 20, a wrapped line
// begins with tab_text and pen_x is 20, keeping the pen in step with the text already in the line.
void qgraphics_text::new_line(double& pen_x, int tab_count, double tab_width, const std::string& tab_text)
{
  pen_x = 0;
  lines.emplace_back();
  if (tab_count != 0)
  {
    for (int i = 0; i < tab_count; ++i)
      lines.back() += tab_text;
    pen_x = tab_count * tab_width;
  }
}

void qgraphics_text::place_word(qg_context& ctx, std::string& word, double& pen_x, int tab_count,
                                double tab_width, const std::string& tab_text, double limit)
{
  if (word.empty() || !IsValidUtf8(word))
    return; // an invalid word stays pending and takes in the following bytes
  // With limit 100, one tab of 20 and the pen at 50, a word of 70 misses this line but fits a
  // fresh one (20 + 70), so it moves down. A word of 90 would reach 110 even there and is split.
  const double w = advance_of(ctx, word);
  if (pen_x + w <= limit)
  {
    lines.back() += word;
    pen_x += w;
  }
  else if (tab_count * tab_width + w > limit)
  {
    // Too wide even for a fresh line: split it between whole characters.
    for (std::size_t at = 0; at < word.size();)
    {
      const std::size_t len = Utf8CharLength(word, at);
      const std::string_view ch(word.data() + at, len);
      const double cw = advance_of(ctx, ch);
      // Once the line bound is reached, the remaining characters stay on the last line, so none of
      // the word is lost.
      if (pen_x + cw > limit && lines.size() <= kMaxLines)
        new_line(pen_x, tab_count, tab_width, tab_text);
      lines.back() += ch;
      pen_x += cw;
      at += len;
    }
  }
  else
  {
    new_line(pen_x, tab_count, tab_width, tab_text);
    lines.back() += word;
    pen_x += w;
  }
  word.clear();
}

void qgraphics_text::wrap(qg_context& ctx, std::string_view s, const RectF& rect)
{
  // The key is what the callers stored after their previous layout. The test on `lines` makes sure
  // a first call with empty text still builds its one empty line.
  if (rect == wrap_rect && s == laid_out_text && !lines.empty())
    return;
  // Starting with one empty line keeps lines.back() valid for the rest of the layout.
  lines.assign(1, std::string());
  const std::string tab_text = "    ";
  const double tab_width = advance_of(ctx, tab_text);
  const double space_width = advance_of(ctx, " ");
  const double limit = rect.right - rect.left;
  double pen_x = 0;
  int tab_count = 0;
  std::string word;
  for (std::size_t i = 0; i < s.size() && lines.size() <= kMaxLines; ++i)
  {
    // Going byte by byte is sound because the separators are ASCII, and bytes of multi-byte UTF-8
    // characters have the high bit set.
    const char c = s[i];
    switch (c)
    {
    case '\n':
      place_word(ctx, word, pen_x, tab_count, tab_width, tab_text, limit);
      // Cleared before new_line, so a new paragraph does not inherit the previous one's indent.
      tab_count = 0;
      new_line(pen_x, tab_count, tab_width, tab_text);
      break;
    case '\t':
      place_word(ctx, word, pen_x, tab_count, tab_width, tab_text, limit);
      ++tab_count;
      if (pen_x + tab_width > limit)
        new_line(pen_x, tab_count, tab_width, tab_text);
      lines.back() += tab_text;
      pen_x += tab_width;
      break;
    case ' ':
      place_word(ctx, word, pen_x, tab_count, tab_width, tab_text, limit);
      // A space that would cross the right edge is left out and the pen stays put.
      if (pen_x + space_width <= limit)
      {
        lines.back() += ' ';
        pen_x += space_width;
      }
      break;
    case '\0':
      place_word(ctx, word, pen_x, tab_count, tab_width, tab_text, limit);
      break;
    default:
      word += c;
      break;
    }
  }
  // The last word has no separator after it, so it is placed here.
  place_word(ctx, word, pen_x, tab_count, tab_width, tab_text, limit);
}

qg_wrapped_size qgraphics_text::measure_wrapped(qg_context& ctx, std::string_view s, double size,
                                                const RectF& rect)
{
  qg_wrapped_size result;
  if (!apply_font(ctx))
    return result;
  set_font_size(ctx, size);
  wrap(ctx, s, rect);
  // The key is updated after wrap; set earlier, it would match the new text at once and wrap would
  // keep the old lines.
  wrap_rect = rect;
  laid_out_text = std::string(s);
  for (const std::string& line : lines)
  {
    qg_text_extents e;
    text_extents(ctx, line, e);
    // This is the ink width, so trailing spaces on a line do not widen the result.
    result.width = std::max(result.width, e.width);
  }
  result.lines = static_cast<int>(lines.size());
  // Line height includes line_spacing: at size 10 and spacing 1.2 a line takes 14.58, so three
  // lines take 43.74.
  result.height = result.lines * line_height();
  return result;
}

namespace
{

// Vertical span of line box i of n for the wrapped vertical alignment; `shown` is the line drawn in it.
void LineBox(int v_align, const RectF& r, int i, int n, double h, double& top, double& bottom, int& shown)
{
  shown = i;
  if (v_align == 0)
  {
    top = r.top + i * h;
    bottom = top + h;
  }
  else if (v_align == 2)
  {
    bottom = r.bottom - i * h;
    top = bottom - h;
    shown = n - 1 - i;
  }
  else
  {
    // Centres the block as a whole: three lines of 10 in a rectangle from 0 to 100 start at 35, 45
    // and 55.
    top = r.top + (r.bottom - r.top - n * h) / 2 + i * h;
    bottom = top + h;
  }
}

} // namespace

RectF qgraphics_text::measure_lines(qg_context& ctx, std::string_view s, double size, const RectF& rect,
                                    int h, int v)
{
  if (!apply_font(ctx))
    return RectF();
  set_font_size(ctx, size);
  wrap(ctx, s, rect);
  wrap_rect = rect;
  laid_out_text = std::string(s);
  RectF bounds;
  const int n = static_cast<int>(lines.size());
  const double lh = line_height();
  for (int i = 0; i < n; ++i)
  {
    double top, bottom;
    int shown;
    LineBox(v, rect, i, n, lh, top, bottom, shown);
    // Boxes run from 0 to the line's advance whatever `h` is, so only the vertical span reflects
    // the position in the rectangle.
    bounds =
        bounds.Union(RectF(0.f, static_cast<float>(top), static_cast<float>(advance_of(ctx, lines[shown])),
                           static_cast<float>(bottom)));
  }
  (void)h;
  return bounds;
}

void qgraphics_text::draw_wrapped(qg_context& ctx, std::string_view s, double size, const ColorARGB& color,
                                  const RectF& rect, int h, int v)
{
  if (!apply_font(ctx))
    return;
  set_font_size(ctx, size);
  wrap(ctx, s, rect);
  wrap_rect = rect;
  laid_out_text = std::string(s);
  // draw_lines takes its alignments and rectangle from the members, so these are stored before it
  // is called.
  wrapped_h_align = h;
  wrapped_v_align = v;
  ctx.set_source_rgba(color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0);
  draw_lines(ctx);
}

void qgraphics_text::draw_lines(qg_context& ctx)
{
  drawn_bounds = RectF();
  const int n = static_cast<int>(lines.size());
  const double lh = line_height();
  for (int i = 0; i < n; ++i)
  {
    double top, bottom;
    int shown;
    LineBox(wrapped_v_align, wrap_rect, i, n, lh, top, bottom, shown);
    const RectF box(wrap_rect.left, static_cast<float>(top), wrap_rect.right, static_cast<float>(bottom));
    drawn_bounds = drawn_bounds.Union(box);
    // LineBox has already applied the vertical alignment, so the line is just centred in its own
    // box. This call overwrites h_align and v_align, which is why the wrapped alignments have
    // fields of their own.
    place_in_rect(ctx, lines[shown], box, wrapped_h_align, 1);
    show_run(ctx, lines[shown]);
  }
}

bool qgraphics_text::add_font_from_resource(qg_context& ctx, const std::string& name,
                                            const std::string& resource_name)
{
  // A name already loaded counts as success, so repeated calls do not load the font twice.
  if (ctx.find_font(name) >= 0)
    return true;
  const EmbeddedFont* font = FindEmbeddedFont(resource_name);
  if (font == nullptr)
    return false;
  return ctx.add_font_from_memory(name, font->data, font->size);
}

bool qgraphics_text::add_fallback_font(qg_context& ctx, const std::string& font_name,
                                       const std::string& fallback_name, const std::uint8_t* data,
                                       std::uint64_t size, const std::string& resource_name, int face_index)
{
  if ((data == nullptr || size == 0) && !resource_name.empty())
  {
    const EmbeddedFont* font = FindEmbeddedFont(resource_name);
    if (font == nullptr)
      return false;
    return add_fallback_font(ctx, font_name, fallback_name, font->data, font->size, std::string(), 0);
  }
  qg_font_cache* cache = ctx.kind == qg_context::kCairo ? qg_font_cache::of(ctx, false) : nullptr;
  if (cache == nullptr)
    return false;
  const int index = cache->find(font_name);
  if (index < 0)
    return false;
  // A fallback already in the cache is linked without being loaded again, so several fonts can
  // share it. If loading fails, no link is made.
  if (cache->find(fallback_name) < 0 && cache->add_from_memory(fallback_name, data, size, face_index) < 0)
    return false;
  cache->link_fallback(index, fallback_name);
  return false;
}

void qgraphics_text::rotated_placement_offset(const RectF& rect, double degrees, int h, int v, double& dx,
                                              double& dy)
{
  const double a = degrees / 180.0 * kPi;
  const double c = std::cos(a), s = std::sin(a);
  const double xs[4] = {rect.left, rect.right, rect.right, rect.left};
  const double ys[4] = {rect.top, rect.top, rect.bottom, rect.bottom};
  double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
  // The rotated rectangle's bounds come from its four corners. For 0,0..10,20 turned by 90 degrees
  // they are x -20..0 and y 0..10, so left alignment gives dx 20, and centring gives dx 15 and dy
  // 5.
  for (int i = 0; i < 4; ++i)
  {
    const double px = c * xs[i] - s * ys[i], py = s * xs[i] + c * ys[i];
    minX = std::min(minX, px), maxX = std::max(maxX, px);
    minY = std::min(minY, py), maxY = std::max(maxY, py);
  }
  if (h == 0)
    dx = rect.left - minX;
  else if (h == 2)
    dx = rect.right - maxX;
  else
    dx = (rect.left + rect.right) / 2.0 - (minX + maxX) / 2;
  if (v == 0)
    dy = rect.top - minY;
  else if (v == 2)
    dy = rect.bottom - maxY;
  else
    dy = (rect.top + rect.bottom) / 2.0 - (minY + maxY) / 2;
}

// The box height comes from the font and not from the letters, so it is equal for strings of one
// size. Empty text leaves `rect` as it was, and the returned advance is the unrotated one.
double qgraphics_text::measure_text_in_rect(qg_context& ctx, const TextStyle& style, std::string_view s,
                                            RectF& rect)
{
  if (s.empty() || !apply_font(ctx))
    return 0;
  set_font_size(ctx, style.size);
  qg_text_extents te;
  text_extents(ctx, s, te);
  qg_font_extents fe;
  font_extents(ctx, fe);
  const double w = te.x_advance, h = fe.height, d = fe.descent;
  const RectF given = rect;
  double px = 0, py = 0;
  switch (style.hAlign)
  {
  case 0:
    px = given.left;
    break;
  case 1:
    px = (given.left + given.right) / 2.0;
    break;
  case 2:
    px = given.right;
    break;
  default:
    px = 0;
    break;
  }
  switch (style.vAlign)
  {
  case 0:
    py = given.top;
    break;
  case 1:
    py = (given.top + given.bottom) / 2.0 - d / 2;
    break;
  case 2:
    py = given.bottom;
    break;
  default:
    py = 0;
    break;
  }
  // The anchor already holds the rectangle's left and top edge; adding them again would push the
  // box off by the rectangle's own position.
  RectF box(static_cast<float>(px), static_cast<float>(py), static_cast<float>(px + w),
            static_cast<float>(py + h));
  if (style.rotation != 0.f)
  {
    const double a = style.rotation / 180.0 * kPi;
    const double c = std::cos(a), sn = std::sin(a);
    const double xs[4] = {box.left, box.right, box.right, box.left};
    const double ys[4] = {box.top, box.top, box.bottom, box.bottom};
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    // Takes the upright bounds of the turned box; at 90 degrees its width and height change
    // places.
    for (int i = 0; i < 4; ++i)
    {
      const double qx = c * xs[i] - sn * ys[i], qy = sn * xs[i] + c * ys[i];
      minX = std::min(minX, qx), maxX = std::max(maxX, qx);
      minY = std::min(minY, qy), maxY = std::max(maxY, qy);
    }
    double dx = 0, dy = 0;
    rotated_placement_offset(given, style.rotation, style.hAlign, style.vAlign, dx, dy);
    box = RectF(static_cast<float>(minX + dx), static_cast<float>(minY + dy), static_cast<float>(maxX + dx),
                static_cast<float>(maxY + dy));
  }
  rect = box;
  return w;
}
