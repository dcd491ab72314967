/*
 * Draws a fixed sheet of shapes through a qg_context and checks the resulting pixels against a
 * table of known colours. DrawShapeSheet and ShapeSheetProbes share one set of coordinates, so a
 * shape and its probes must change together. CheckProbes reads each point through PixelAt, which
 * maps logical units to device pixels and undoes premultiplied alpha. For PDF output, RasterisePdf
 * first runs pdftoppm to make an image. The remaining helpers choose an output folder and read
 * files back.
 */
#include "tests/qgraphics/support_sheet.h"

#include <cairo.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

extern char** environ;

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Starts a new path, so points left by earlier calls do not join the rectangle. The colour stays
// behind as the context's source.
void FillRect(qg_context& c, double x, double y, double w, double h, double r, double g, double b)
{
  c.new_path();
  c.rectangle(x, y, w, h);
  c.set_source_rgba(r, g, b, 1.0);
  c.fill();
}
} // namespace

// Cell n sits in column n % 4 and row n / 4: cell 6 covers x 320 to 480 and y 120 to 240. All
// cells share one context, so each one puts back the line cap, fill rule, operator or saved state
// it changed.
void DrawShapeSheet(qg_context& c, bool withRasterOnlyCells)
{
  FillRect(c, 0, 0, kSheetWidth, kSheetHeight, 1, 1, 1);

  // 0: solid rectangle.
  FillRect(c, 20, 20, 120, 80, 1, 0, 0);

  // 1: stroked line with round caps, and a triangle made of relative lines.
  c.new_path();
  c.move_to(180, 30);
  c.line_to(300, 90);
  c.set_line_width(8);
  c.set_line_cap(1);
  c.set_source_rgba(0, 0, 1, 1);
  c.stroke();
  c.set_line_cap(0);
  // The triangle has its corners at (180, 110), (220, 110) and (220, 80). At x = 215 the slanted
  // side is at y = 83.75, so the probe at (215, 100) is inside.
  c.move_to(180, 110);
  c.rel_line_to(40, 0);
  c.rel_line_to(0, -30);
  c.close_path();
  c.set_source_rgba(0, 0.5, 0, 1);
  c.fill();

  // 2: full circle.
  c.arc(400, 60, 40, 0, 2 * kPi);
  c.set_source_rgba(0, 1, 0, 1);
  c.fill();

  // 3: arc from pi to 0 runs on through 2 pi: the upper half disc.
  c.arc(560, 60, 40, kPi, 0);
  // Closing joins (600, 60) to (520, 60), which gives the half disc its flat side. With y pointing
  // down, angles from pi to 2 pi lie above the centre.
  c.close_path();
  c.set_source_rgba(1, 0, 1, 1);
  c.fill();

  // 4: arc_negative from 0 to pi runs counter-clockwise to -pi: the upper half disc too.
  c.arc_negative(80, 180, 40, 0, kPi);
  c.close_path();
  c.set_source_rgba(0, 1, 1, 1);
  c.fill();

  // 5: rounded rectangle (Bezier corners).
  c.rounded_rectangle(180, 140, 120, 80, 30, 30, 30, 30);
  // The corner at (180, 140) is rounded about (210, 170). The probe at (183, 143) is about 38
  // units from there, beyond the radius of 30, and so stays white.
  c.set_source_rgba(1, 0.5, 0, 1);
  c.fill();

  // 6: linear gradient black -> white, left to right.
  {
    // The ramp is 140 units wide, so x = 400 lies at its middle and gives 128 in each channel.
    qg_paint p = qg_paint::create_linear(330, 0, 470, 0);
    p.add_color_stop(0, 0, 0, 0, 1);
    p.add_color_stop(1, 1, 1, 1, 1);
    c.set_source(p);
    c.rectangle(330, 140, 140, 80);
    c.fill();
  }

  // 7: radial gradient red at the centre -> blue at radius 50, padded beyond.
  {
    // At (585, 180) the distance is 25 of 50, an even mix of red and blue. (625, 225) is about 79
    // away and takes the last stop's blue.
    qg_paint p = qg_paint::create_radial(560, 180, 0, 560, 180, 50);
    p.add_color_stop(0, 1, 0, 0, 1);
    p.add_color_stop(1, 0, 0, 1, 1);
    c.set_source(p);
    c.rectangle(490, 130, 140, 100);
    c.fill();
  }

  // 8: a clip inside a saved state; restore lifts it.
  c.save();
  c.clip_rect(40, 260, 40, 40);
  FillRect(c, 0, 240, 160, 120, 0, 0.4, 0);
  c.restore();
  // This rectangle lies wholly outside the clip set above, so it appears only if restore has
  // lifted that clip.
  FillRect(c, 100, 320, 40, 30, 0, 0, 0.5);

  // 9: reset_clip keeps the base clip in force.
  c.save();
  // Refers to the state that save() has just made current, so it must not be used after the
  // matching restore.
  qg_state& s = c.top();
  s.baseClipX1 = 180;
  s.baseClipY1 = 260;
  s.baseClipX2 = 240;
  s.baseClipY2 = 340;
  // This clip does not overlap the base clip, so nothing could be drawn until reset_clip. The fill
  // then covers the whole cell but may show only in x 180 to 240 and y 260 to 340.
  c.clip_rect(300, 340, 10, 10);
  c.reset_clip();
  FillRect(c, 160, 240, 160, 120, 0.5, 0, 0.5);
  c.restore();

  // 10: opacity, saturation and brightness of the state.
  c.save();
  c.top().opacity = 0.5;
  FillRect(c, 330, 250, 40, 100, 0, 0, 0);
  // Each value goes back to 1 before the next one changes, so each column shows one effect alone.
  // Black at opacity 0.5 over white gives 128, and so does white at brightness 0.5.
  c.top().opacity = 1;
  c.top().saturation = 0;
  FillRect(c, 380, 250, 40, 100, 1, 0, 0);
  c.top().saturation = 1;
  c.top().brightness = 0.5;
  FillRect(c, 430, 250, 40, 100, 1, 1, 1);
  c.restore();

  // 11: a 2 x 2 image over caller pixels, one pixel per 30 units, nearest filtering; and an
  // offscreen surface similar to the target painted as an image.
  if (withRasterOnlyCells)
  {
    // The surface works on these pixels in place, so they must outlive it. Each value is alpha,
    // red, green, blue from the top byte down, and the stride of 8 is 2 pixels x 4 bytes.
    static std::uint32_t pixels[4] = {0xffff0000u, 0xff00ff00u, 0xff0000ffu, 0xffffffffu};
    qg_surface* img = qg_surface::create_for_data(&c, reinterpret_cast<unsigned char*>(pixels), 2, 2, 8, 30);
    img->smooth = 0;
    c.set_source_surface(img, 500, 260);
    c.rectangle(500, 260, 60, 60);
    c.fill();
    qg_surface::destroy(img);

    // The offscreen surface takes the target's scale, so its pixels match the target's in size;
    // without a target it uses 1.
    double scale = c.target != nullptr ? c.target->scale : 1.0;
    qg_surface* off = qg_surface::create(c.target, 40, 40, scale);
    qg_context* oc = qg_context::create_for_surface(off);
    oc->arc(20, 20, 20, 0, 2 * kPi);
    oc->set_source_rgba(1, 1, 0, 1);
    oc->fill();
    // Drawing is finished before the surface serves as a source, and the surface is destroyed only
    // after the fill that paints it.
    qg_surface::finish_drawing(oc, off);
    qg_context::destroy(oc);
    c.set_source_surface(off, 570, 270);
    c.rectangle(570, 270, 40, 40);
    c.fill();
    qg_surface::destroy(off);
  }

  // 12: even-odd fill rule leaves the inner rectangle open.
  c.set_fill_rule(1);
  // A point in the inner rectangle is enclosed twice, an even count, so it stays unfilled; the
  // ring is enclosed once.
  c.rectangle(20, 380, 120, 80);
  c.rectangle(50, 400, 60, 40);
  c.set_source_rgba(0, 0, 0, 1);
  c.fill();
  c.set_fill_rule(0);

  // 13: the clear operator punches a transparent hole.
  if (withRasterOnlyCells)
  {
    // The grey lies underneath so that the hole shows against something drawn. kOver must come
    // back afterwards, or the later cells would erase instead of paint.
    FillRect(c, 180, 380, 120, 80, 0.5, 0.5, 0.5);
    c.set_operator(qg_context::kClear);
    c.rectangle(220, 400, 40, 40);
    c.fill();
    c.set_operator(qg_context::kOver);
  }

  // 14: click ripple: grows from (400, 420) by 2 x 0.1 x 140 = 28 on each side, corners 10.
  c.rounded_rectangle_clamped(0.1, 400, 420, 330, 370, 140, 100, 10);
  // The ripple covers x 372 to 428 and y 392 to 448, which is inside the 140 x 100 box. The probe
  // at x = 365 is therefore still white.
  c.set_source_rgba(0.5, 0.25, 0, 1);
  c.fill();

  // 15: bad values change nothing and poison nothing; the rectangle after them is drawn.
  c.move_to(std::nan(""), 400);
  c.line_to(std::numeric_limits<double>::infinity(), 0);
  // A zero scale or an all-zero matrix cannot be inverted. If either were taken over, the last
  // rectangle would collapse and its probe would fail.
  c.scale(0, 0);
  c.translate(std::nan(""), 1);
  c.set_transform(AffineMatrix(0, 0, 0, 0, 0, 0));
  c.set_source_rgba(std::nan(""), 2, -1, std::nan(""));
  qg_paint bad = qg_paint::create_linear(std::nan(""), 0, 1, 1);
  c.set_source(bad);
  qg_paint badRadial = qg_paint::create_radial(0, 0, -5, 0, 0, 10);
  c.set_source(badRadial);
  c.set_line_width(std::nan(""));
  c.clip_rect(std::nan(""), 0, 1, 1);
  c.arc(550, 400, std::nan(""), 0, 1);
  c.restore(); // unmatched
  // Drops whatever points the calls above may have left. FillRect then sets its own colour, so the
  // probe at (550, 410) tests the transform and the clip, not the bad sources.
  c.new_path();
  FillRect(c, 500, 380, 100, 60, 0, 0.5, 0.5);
}

// Built on the first call and kept, so the returned reference stays valid. The image rows expect a
// sheet drawn with its raster-only cells, and they are checked in vector-only mode too; that mode
// skips just the cleared hole, where the tolerance is 0.
const std::vector<SheetProbe>& ShapeSheetProbes()
{
  static const std::vector<SheetProbe> probes = {
      {"solid rectangle", 80, 60, {255, 0, 0, 255}, 2, true},
      {"outside the solid rectangle", 10, 10, {255, 255, 255, 255}, 2, true},
      {"stroked line middle", 240, 60, {0, 0, 255, 255}, 2, true},
      {"beside the stroked line", 190, 80, {255, 255, 255, 255}, 2, true},
      {"relative-line triangle", 215, 100, {0, 128, 0, 255}, 3, true},
      {"above the triangle's diagonal", 185, 85, {255, 255, 255, 255}, 2, true},
      {"circle centre", 400, 60, {0, 255, 0, 255}, 2, true},
      {"inside the circle edge", 436, 60, {0, 255, 0, 255}, 2, true},
      {"outside the circle", 446, 60, {255, 255, 255, 255}, 2, true},
      {"arc pi..0 upper half", 560, 40, {255, 0, 255, 255}, 2, true},
      {"arc pi..0 lower half empty", 560, 80, {255, 255, 255, 255}, 2, true},
      {"arc_negative upper half", 80, 160, {0, 255, 255, 255}, 2, true},
      {"arc_negative lower half empty", 80, 200, {255, 255, 255, 255}, 2, true},
      {"rounded corner left open", 183, 143, {255, 255, 255, 255}, 2, true},
      {"rounded rectangle middle", 240, 180, {255, 128, 0, 255}, 3, true},
      {"rounded rectangle left edge", 182, 180, {255, 128, 0, 255}, 3, true},
      {"linear gradient start", 331, 180, {2, 2, 2, 255}, 6, true},
      {"linear gradient middle", 400, 180, {128, 128, 128, 255}, 6, true},
      {"linear gradient end", 469, 180, {253, 253, 253, 255}, 6, true},
      {"radial gradient centre", 560, 180, {255, 0, 0, 255}, 8, true},
      {"radial gradient halfway", 585, 180, {128, 0, 128, 255}, 8, true},
      {"radial gradient padded", 625, 225, {0, 0, 255, 255}, 2, true},
      {"inside the clip", 60, 280, {0, 102, 0, 255}, 2, true},
      {"outside the clip", 20, 250, {255, 255, 255, 255}, 2, true},
      {"after restore, clip gone", 120, 335, {0, 0, 128, 255}, 2, true},
      {"base clip survives reset_clip", 200, 300, {128, 0, 128, 255}, 2, true},
      {"outside the base clip", 280, 300, {255, 255, 255, 255}, 2, true},
      {"opacity 0.5", 350, 300, {128, 128, 128, 255}, 2, true},
      {"saturation 0 gives the grey of red", 400, 300, {77, 77, 77, 255}, 2, true},
      {"brightness 0.5", 450, 300, {128, 128, 128, 255}, 2, true},
      {"image pixel 0,0", 515, 275, {255, 0, 0, 255}, 2, true},
      {"image pixel 1,0", 545, 275, {0, 255, 0, 255}, 2, true},
      {"image pixel 0,1", 515, 305, {0, 0, 255, 255}, 2, true},
      {"image pixel 1,1", 545, 305, {255, 255, 255, 255}, 2, true},
      {"offscreen surface painted", 590, 290, {255, 255, 0, 255}, 2, true},
      {"offscreen surface corner transparent", 571, 271, {255, 255, 255, 255}, 2, true},
      {"even-odd outer ring", 30, 390, {0, 0, 0, 255}, 2, true},
      {"even-odd hole", 80, 420, {255, 255, 255, 255}, 2, true},
      {"clear operator hole", 240, 420, {0, 0, 0, 0}, 0, false},
      {"around the cleared hole", 190, 390, {128, 128, 128, 255}, 2, true},
      {"ripple centre", 400, 420, {128, 64, 0, 255}, 2, true},
      {"beyond the ripple", 365, 420, {255, 255, 255, 255}, 2, true},
      {"ripple corner rounded", 373, 393, {255, 255, 255, 255}, 2, true},
      {"drawn after bad values", 550, 410, {0, 128, 128, 255}, 2, true},
  };
  return probes;
}

SheetColor PixelAt(cairo_surface_t* image, double x, double y, double scale)
{
  // Cairo needs a flush before the pixel memory is read directly, or pending drawing could be
  // missing from it.
  cairo_surface_flush(image);
  const int w = cairo_image_surface_get_width(image);
  const int h = cairo_image_surface_get_height(image);
  // At scale 2, x = 80 gives pixel 160. A point on the far edge, such as x = 640 at scale 1, is
  // clamped to the last pixel, 639.
  const int px = std::min(w - 1, std::max(0, static_cast<int>(std::floor(x * scale))));
  const int py = std::min(h - 1, std::max(0, static_cast<int>(std::floor(y * scale))));
  // Rows are stepped by the stride, which may be larger than the width x 4 bytes.
  const unsigned char* row = cairo_image_surface_get_data(image) + py * cairo_image_surface_get_stride(image);
  SheetColor c;
  // Other formats skip the decoding, and the result is the default colour, opaque black.
  const cairo_format_t format = cairo_image_surface_get_format(image);
  if (format == CAIRO_FORMAT_RGB24 || format == CAIRO_FORMAT_ARGB32)
  {
    const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(row)[px];
    // RGB24 leaves its top byte undefined, so alpha is taken as 255. It must be set before un
    // runs, because un reads it through the captured reference.
    c.a = format == CAIRO_FORMAT_RGB24 ? 255 : static_cast<int>(v >> 24);
    // Stored channels are multiplied by alpha: with alpha 128 a stored 64 gives 64 x 255 / 128 =
    // 127.5, rounded to 128. Alpha 0 yields 0 and avoids a division by zero.
    auto un = [&c](std::uint32_t ch)
    { return c.a == 0 ? 0 : static_cast<int>(std::lround(static_cast<double>(ch) * 255.0 / c.a)); };
    c.r = un((v >> 16) & 0xff);
    c.g = un((v >> 8) & 0xff);
    c.b = un(v & 0xff);
  }
  return c;
}

std::string CheckProbes(cairo_surface_t* image, double scale, const std::vector<SheetProbe>& probes,
                        bool vectorOnly)
{
  std::ostringstream out;
  for (const SheetProbe& p : probes)
  {
    if (vectorOnly && !p.vectorToo)
      continue;
    const SheetColor c = PixelAt(image, p.x, p.y, scale);
    const SheetColor& e = p.expected;
    // A difference equal to the tolerance still passes, so tolerance 0 asks for an exact match.
    auto off = [&](int got, int want) { return std::abs(got - want) > p.tolerance; };
    if (off(c.r, e.r) || off(c.g, e.g) || off(c.b, e.b) || off(c.a, e.a))
      out << p.what << " at (" << p.x << ", " << p.y << "): got " << c.r << "," << c.g << "," << c.b << "," << c.a
          << " want " << e.r << "," << e.g << "," << e.b << "," << e.a << "\n";
  }
  return out.str();
}

namespace
{
// Returns the program's exit code, or -1 when it could not be started, could not be waited for or
// was ended by a signal. args must hold at least the program name, because argv[0] is what gets
// looked up on PATH.
int Run(const std::vector<std::string>& args)
{
  // These pointers lead into the strings of args, which outlive the spawn call. The list must end
  // with a null pointer.
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  // posix_spawnp returns its error number directly; pid is meaningful only when that is 0.
  if (spawned != 0)
    return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0)
    return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

bool HavePdfRasteriser()
{
  return Run({"pdftoppm", "-v"}) == 0;
}

bool RasterisePdf(const std::string& pdfPath, const std::string& pngPath)
{
  // pdftoppm adds ".png" to the name it is given, so "out.png" is passed as "out". A path without
  // that ending gets it appended to the file that is written.
  std::string stem = pngPath;
  if (stem.size() > 4 && stem.substr(stem.size() - 4) == ".png")
    stem.resize(stem.size() - 4);
  // At 72 dpi a page of 640 x 480 points becomes 640 x 480 pixels, so probes apply with scale 1.
  return Run({"pdftoppm", "-png", "-r", "72", "-singlefile", pdfPath, stem}) == 0;
}

std::string SheetOutputDir()
{
  namespace fs = std::filesystem;
  fs::path dir;
  if (const char* bin = std::getenv("QV_SHEET_DIR"))
    dir = bin;
  else
    dir = fs::current_path() / "qgraphics-sheets";
  // An existing folder is no error here; a folder that cannot be made throws.
  fs::create_directories(dir);
  return dir.string();
}

// A file that cannot be opened gives an empty string, the same result as an empty file.
std::string ReadWholeFile(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
