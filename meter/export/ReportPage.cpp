/*
 * Renders the loudness report as a one-page PDF, PNG or SVG through cairo. WriteImageFile creates
 * the surface and swaps the finished file into place, RenderPage prepares the fonts and completes
 * the output, and DrawExportPage lays the page out from top to bottom. The range and the readouts
 * are fetched into members before anything is drawn, and the panels, time strips and readout band
 * then work from those. Drawing uses a coordinate system 1080 units high whatever the pixel size,
 * so only the width in units varies. Text is drawn in the font last selected, which makes the
 * order of SelectFont and DrawText calls matter.
 */
#include "meter/export/ReportPage.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/RecursiveSpinLock.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "common/Formatting.h"
#include "engine/LoudnessMeter.h"
#include "engine/QuorvanRecalculate.h"
#include "meter/core/ParameterIndex.h"
#include "meter/editor/EditorFonts.h"
#include "platform/posix/FileUtils.h"
#include "qgraphics/TextStyle.h"
#include "qgraphics/qg_context.h"

#include <cairo.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
constexpr const char* kBoldFont = "OpenSans-ExtraBold";
constexpr const char* kSemiBoldFont = "OpenSans-SemiBold";
constexpr double kLeftEdge = 60.0;
constexpr double kFirstPanelTop = 141.6;
constexpr double kStripGap = 15.0;
constexpr double kStripHeight = 24.0;
// The readout band ends and the footer begins here, so the two share this edge; the footer runs on
// to the page bottom at 1080.
constexpr double kBandBottom = 1050.0;
constexpr double kPageBottom = 1080.0;
constexpr int kPageSampling = 1; // one value per point: the maximum of its span

enum class Panel
{
  kLoudness,
  kDynamics,
  kTruePeak,
};
struct PanelRow
{
  Panel panel;
  double top, bottom;
};
// Only the first count rows are filled in; the others are zero and must not be drawn.
struct ContentLayout
{
  PanelRow rows[3];
  int count;
};

// The panels of Param::ExportContent; each but the last is followed by a time-label strip.
ContentLayout LayoutFor(int content)
{
  using enum Panel;
  // The positions leave room for a strip between panels: a panel ending at 504.8 is followed by a
  // 15 gap, a 24 high strip and another 15 gap, which gives the next top of 558.8. Changing the
  // strip's height or gap means recomputing these rows. An unknown content value gives no panels,
  // and the page then shows only a time scale and the readouts.
  switch (content)
  {
  case 0: return {{{kLoudness, 141.6, 504.8}, {kDynamics, 558.8, 922.0}}, 2};
  case 1: return {{{kLoudness, 141.6, 868.0}}, 1};
  case 2: return {{{kDynamics, 141.6, 868.0}}, 1};
  case 3: return {{{kTruePeak, 141.6, 868.0}}, 1};
  case 4: return {{{kLoudness, 141.6, 504.8}, {kTruePeak, 558.8, 922.0}}, 2};
  case 5: return {{{kDynamics, 141.6, 504.8}, {kTruePeak, 558.8, 922.0}}, 2};
  case 6:
    return {{{kLoudness, 141.6, 383.7333}, {kDynamics, 437.7333, 679.8667}, {kTruePeak, 733.8667, 976.0}}, 3};
  default: return {{}, 0};
  }
}

// The sign is split off first so that the divisions work on a positive number: -3725 gives
// "-01:02:05". Hours are not wrapped at 24.
std::string TimeCodeLabel(int seconds)
{
  const int a = std::abs(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%s%02i:%02i:%02i", seconds < 0 ? "-" : "", a / 3600, (a / 60) % 60, a % 60);
  return text;
}

std::string CairoStatusText(cairo_status_t status) { return cairo_status_to_string(status); }
} // namespace

// The renderer keeps a plain pointer to the engine and this object keeps references, so the
// plug-in and the engine must outlive the page.
ReportPage::ReportPage(IPlugBase& plug, LoudnessMeter& engine)
    : ScaleDraw(&plug), renderer(&plug), mPlug(plug), mEngine(engine)
{
  renderer.engine = &engine;
}

// A missing parameter reads as 0. The calls of the form Param(Param::X) compile because a name in
// front of :: is looked up without regard to functions, so the method does not hide the scope of
// the same name.
double ReportPage::Param(int index) const
{
  const IParam* param = mPlug.GetParam(index);
  return param != nullptr ? param->Value() : 0.0;
}

// The test runs on the rounded value, so what is shown and what is replaced by a dash agree. As a
// level, -70.04 rounds to -70.0 and is shown, while -70.06 becomes -70.1 and gives "-". For the
// range kind 0.04 rounds to 0 and gives "-" as well.
std::string ReportPage::ReadoutText(double value, bool rangeKind)
{
  const double rounded = std::round(value * 10.0) / 10.0;
  if (rangeKind ? rounded == 0.0 : rounded < -70.0)
    return "-";
  return FormatFixed(rounded, 1);
}

// The text stays in lastError for the caller even when no editor is open to show the message box.
void ReportPage::ReportImageError(const std::string& status)
{
  lastError = std::string(kImageFileErrorMessage) + "\n\nINFO: " + status;
  if (editor != nullptr)
    editor->ShowMessageBox(lastError.c_str(), "Error", kBoxOk, nullptr);
}

// type is 0 for PDF, 1 for PNG and 2 for SVG. The size, export path and style members must be set
// before the call. True is returned only once the page stands under its final name.
bool ReportPage::WriteImageFile(int type)
{
  lastError.clear();
  renderer.fullResolution = true;
  renderer.backgroundColor = ParamOn(Param::DarkExportTheme) ? ColorARGB(255, 26, 28, 32) : ColorARGB(255, 255, 255, 255);
  renderer.strokeCurves = stroke;
  renderer.lineJoin = 1;

  // Checked before any surface exists, so a bad size neither creates a file nor reaches the
  // divisions by the page height.
  if (size.width > qg_surface::kMaxPixelSide || size.height > qg_surface::kMaxPixelSide || size.width < 1 ||
      size.height < 1)
  {
    ReportImageError(CairoStatusText(CAIRO_STATUS_INVALID_SIZE));
    return false;
  }
  // The page goes to a temporary name beside the target and replaces it only when complete,
  // so a failed write never leaves a truncated page under the export's name.
  const std::string temporary = SafeSaveTemporaryPath(exportPath);
  cairo_surface_t* surface = nullptr;
  switch (type)
  {
  case 0: surface = cairo_pdf_surface_create(temporary.c_str(), size.width, size.height); break;
  // The image surface lives in memory only; RenderPage writes it to the temporary path at the end.
  // The PDF and SVG surfaces are bound to that path from the start.
  case 1: surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height); break;
  case 2: surface = cairo_svg_surface_create(temporary.c_str(), size.width, size.height); break;
  default: return false;
  }
  mOutputPath = temporary;
  // cairo reports a failed surface through the context made from it, so the status check below
  // covers both creations.
  cairo_t* cr = cairo_create(surface);
  cairo_surface_set_device_scale(surface, 1, 1);
  bool written = false;
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS)
    ReportImageError(CairoStatusText(cairo_status(cr)));
  else
    written = RenderPage(cr, surface, type);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  // Runs after the surface is destroyed, when cairo has finished with the file. rename replaces an
  // existing export in one step, so a reader sees the old page or the new one.
  if (written && std::rename(temporary.c_str(), exportPath.c_str()) != 0)
  {
    ReportImageError(std::strerror(errno));
    written = false;
  }
  // Cleans up after a failure at any stage. The file may not exist yet, for example when a PNG was
  // never written, and the result of remove is therefore ignored.
  if (!written)
    std::remove(temporary.c_str());
  return written;
}

// Drawing errors are not checked one by one: a cairo context keeps its first error and ignores
// later drawing, so a single status test after the page is enough.
bool ReportPage::RenderPage(cairo_t* cr, cairo_surface_t* surface, int type)
{
  qg_context* ctx = qg_context::create_for_cairo(cr);
  if (editor != nullptr)
    editor->LoadFontsIntoContext(*ctx);
  mText = qgraphics_text(editor);
  // A title in a script the page's fonts lack brings in the editor's fallback fonts.
  SelectFont(*ctx, kBoldFont);
  // The title is measured here only for its side effect: laying out the text sets missingGlyph if
  // a character has no glyph. The size matches the one used for the real title.
  qg_text_extents title;
  mText.set_font_size(*ctx, 40.8);
  mText.text_extents(*ctx, fileName, title);
  if (ctx->missingGlyph && editor != nullptr && fallbacks != nullptr)
  {
    // The fonts are loaded into this context a second time because the first load came before the
    // fallbacks were registered.
    RegisterFallbackFonts(*editor, *fallbacks);
    editor->LoadFontsIntoContext(*ctx);
  }
  // Cleared so that the page's drawing does not start with the flag left by this trial
  // measurement.
  ctx->missingGlyph = false;
  DrawExportPage(*ctx, RectF(0.f, 0.f, static_cast<float>(size.width), static_cast<float>(size.height)));
  qg_context::destroy(ctx);

  cairo_status_t status = cairo_status(cr);
  if (status == CAIRO_STATUS_SUCCESS)
  {
    if (type == 1)
      status = cairo_surface_write_to_png(surface, mOutputPath.c_str());
    else
    {
      // Only the PDF needs its page emitted explicitly before the surface is finished.
      if (type == 0)
        cairo_show_page(cr);
      // The file is complete only once the surface is finished; a full disk shows here.
      cairo_surface_finish(surface);
      status = cairo_surface_status(surface);
    }
  }
  if (status != CAIRO_STATUS_SUCCESS)
  {
    ReportImageError(CairoStatusText(status));
    return false;
  }
  return true;
}

// Returns the span to draw, in positions of the 100 Hz history. With a chosen range it also
// changes the engine's selection, and the caller must put that back from previousFirst and
// previousLast, where -1 in both means there was none.
ReportPage::Range ReportPage::ReadRange(bool& selected, int& previousFirst, int& previousLast)
{
  Range range;
  std::int64_t length = 0, first = 0;
  {
    // The lock covers only the two reads, so that length and first position belong together. first
    // is clamped into 0 to length, which also covers an empty history.
    SpinLockGuard guard(mPlug.GetSpinLock());
    length = mEngine.History100HzLength();
    first = std::clamp<std::int64_t>(mEngine.FirstValid100Hz(), 0, length);
  }
  // The drawing calls take int positions, so a longer history is cut off at the largest int
  // instead of overflowing.
  const int L = static_cast<int>(std::min<std::int64_t>(length, INT32_MAX));
  selected = ParamOn(Param::ExportSpecifyRange);
  QuorvanRecalculate* recalculation = mEngine.Recalculation();
  previousFirst = recalculation != nullptr ? recalculation->SelectionFirst() : -1;
  previousLast = recalculation != nullptr ? recalculation->SelectionLast() : -1;
  if (!selected)
  {
    // The whole valid history is drawn and the user's selection is left alone, which is why the
    // caller restores it only when a range was chosen.
    range.start = static_cast<int>(first);
    range.count = L - range.start;
    range.startSeconds = range.start / 100.0;
    return range;
  }
  range.startSeconds = Param(Param::TimeCodeStart);
  // The range never reaches before the first measured position nor past the last one.
  const int last = std::max(L - 1, static_cast<int>(first));
  // With 6000 values from position 0 and a range of 10 to 70 seconds, S is 1000 and E is 7000. E
  // is then limited to 5999, which gives a count of 4999 and a selection from 1000 to 5999.
  const int S = std::clamp(static_cast<int>(range.startSeconds * 100.0), static_cast<int>(first), last);
  const int E = static_cast<int>(Param(Param::TimeCodeEnd) * 100.0);
  range.start = S;
  // Limited to the same bounds as S, so the first time label matches the first value drawn, but
  // kept in seconds so that the fraction is not lost.
  range.startSeconds = std::clamp(range.startSeconds, first / 100.0, last / 100.0);
  // An end before the start gives a count of 0 rather than a negative one. With an empty history L
  // - 1 is -1, and the two max calls bring the count back to 0.
  range.count = std::min(std::max(std::min(std::max(E, 0), L - 1) - S, 0), std::max(L - 1, 0));
  // The re-measure reads the histories, which need no lock below their published length.
  mEngine.SetSelection(S, std::max(S, std::min(std::max(E, 0), std::max(L - 1, 0))));
  return range;
}

void ReportPage::DrawExportPage(qg_context& ctx, const RectF& pixels)
{
  bool selected = false;
  int previousFirst = -1, previousLast = -1;
  // Must come before the readouts are fetched, since it sets the selection for a chosen range.
  // From here on the function has to reach its last block: an early return would leave the
  // export's selection in place of the user's.
  mRange = ReadRange(selected, previousFirst, previousLast);
  {
    SpinLockGuard guard(mPlug.GetSpinLock());
    const DialogueMeter& dialogue = mEngine.Dialogue();
    // The values are matched by position, so their order must follow that of the members
    // DrawReadoutBand reads.
    mReadouts = {mEngine.GetReadout(kReadoutIntegratedLufs),  mEngine.GetReadout(kReadoutLoudnessRangeLu),
                 dialogue.GetIntegrated(),                     dialogue.GetLoudnessRange(),
                 dialogue.GetSpeechPercent(),                  mEngine.GetReadout(kReadoutPlrLu),
                 mEngine.GetReadout(kReadoutMaxMomentaryLufs), mEngine.GetReadout(kReadoutMaxShortTermLufs),
                 mEngine.GetReadout(kReadoutMaxTruePeakDbtp)};
  }

  ctx.save();
  const bool dark = ParamOn(Param::DarkExportTheme);
  mTextColor = dark ? ColorARGB(255, 250, 250, 250) : ColorARGB(216, 29, 31, 35);
  mGridColor = ColorARGB(20, mTextColor.r, mTextColor.g, mTextColor.b);
  renderer.backgroundColor = dark ? ColorARGB(255, 26, 28, 32) : ColorARGB(255, 255, 255, 255);
  if (dark)
    ctx.set_source_rgba(26 / 255.0, 28 / 255.0, 32 / 255.0, 1.0);
  else
    ctx.set_source_rgba(1.0, 1.0, 1.0, 1.0);
  // The background is filled in pixels, before the scaling below, and covers the whole page. A PNG
  // surface starts out transparent and would stay so without it.
  ctx.rectangle(pixels.left, pixels.top, pixels.W(), pixels.H());
  ctx.fill();

  const double H = pixels.H(), W = pixels.W();
  // The height is fixed at 1080 units and the width follows the page's shape: 1920 by 1080 pixels
  // gives 1920 units and a right margin at 1860, while 3840 by 1080 gives 3840 and 3780.
  mUnitsWide = static_cast<float>(W / (H * 1.7777777f) * 1920.0f);
  mRight = mUnitsWide - 60.0;
  // Both factors are the same up to rounding, so nothing is distorted: a height of 2160 gives 2
  // for each. All coordinates after this line are units, not pixels.
  ctx.scale(H * 1.7777777777777 / 1920.0, H / 1080.0);

  DrawDebugOutline(ctx, RectF(60.f, 30.f, static_cast<float>(mRight), 111.6f));
  if (!logoPath.empty())
    DrawLogo(ctx, mRight);
  SelectFont(ctx, kBoldFont);
  DrawText(ctx, fileName, 40.8, mTextColor, RectF(60.f, 30.f, static_cast<float>(mRight), 111.6f), TextStyle::kLeft);

  // Half a column per unit of panel width: 1800 units and a density factor of 1 give 900 columns.
  // The lower bound of 100 keeps narrow pages from becoming too coarse.
  renderer.columnOverride = std::max(100, static_cast<int>((mRight - 60.0) * 0.5 * densityFactor));

  const ContentLayout layout = LayoutFor(static_cast<int>(Param(Param::ExportContent)));
  // The bottom of the strip that is drawn when there are no panels, so the readout band has a
  // position in that case too.
  double below = 907.0;
  for (int i = 0; i < layout.count; ++i)
  {
    const PanelRow& row = layout.rows[i];
    const RectF rect(static_cast<float>(kLeftEdge), static_cast<float>(row.top), static_cast<float>(mRight),
                     static_cast<float>(row.bottom));
    switch (row.panel)
    {
    case Panel::kLoudness: DrawLoudnessPanel(ctx, rect); break;
    case Panel::kDynamics: DrawDynamicsPanel(ctx, rect); break;
    case Panel::kTruePeak: DrawTruePeakPanel(ctx, rect); break;
    }
    below = row.bottom;
    const bool last = i == layout.count - 1;
    // A lone panel also gets its strip below. On pages with several panels the last one has none,
    // and the readout band follows the panel directly: a bottom of 922 puts the band's top at 937.
    if (!last || layout.count == 1)
    {
      const RectF strip(static_cast<float>(kLeftEdge), static_cast<float>(row.bottom + kStripGap),
                        static_cast<float>(mRight), static_cast<float>(row.bottom + kStripGap + kStripHeight));
      DrawTimeScale(ctx, 16.0, strip, mRange.startSeconds, mRange.count, mTextColor);
      below = strip.bottom;
    }
  }
  if (layout.count == 0)
    DrawTimeScale(ctx, 16.0, RectF(static_cast<float>(kLeftEdge), 883.f, static_cast<float>(mRight), 907.f),
                  mRange.startSeconds, mRange.count, mTextColor);

  // On a widened page the band keeps roughly its base width instead of spreading its columns over
  // the whole page. With a base of 1920, a width of 3840 and mRight at 3780 this gives 3720 / 2 +
  // 120 = 1980.
  const double bandRight =
      size.width == size.baseWidth ? mRight + 60.0 : (mRight - 60.0) * size.baseWidth / size.width + 120.0;
  DrawReadoutBand(ctx, RectF(0.f, static_cast<float>(below + kStripGap), static_cast<float>(bandRight),
                             static_cast<float>(kBandBottom)), mTextColor);
  SelectFont(ctx, kSemiBoldFont);
  DrawFooter(ctx, RectF(60.f, static_cast<float>(kBandBottom), static_cast<float>(mRight + 54.0),
                        static_cast<float>(kPageBottom)), mTextColor);
  ctx.restore();

  if (selected)
  {
    // The user's own selection comes back, re-measured, so the graphs and readouts agree.
    if (previousFirst != -1 || previousLast != -1)
      mEngine.SetSelection(previousFirst, previousLast);
    else if (QuorvanRecalculate* recalculation = mEngine.Recalculation())
      recalculation->ClearSelection();
  }
}

void ReportPage::DrawLogo(qg_context& ctx, double right)
{
  // cairo returns a surface with an error status for a file it cannot read, never null. The logo
  // is then skipped and the page goes on without it, but the surface is destroyed either way.
  cairo_surface_t* image = cairo_image_surface_create_from_png(logoPath.c_str());
  const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS && w > 0 && h > 0)
  {
    cairo_t* cr = ctx.cairo();
    cairo_save(cr);
    // The logo has to fit the title's box, 30 to 111.6, so its height is limited to 81.6: a 204
    // pixel high image is scaled by 0.4. Smaller images are not enlarged but centred in the box.
    double m = h > 81.6 ? 81.6 / h : 1.0;
    if (w > right - 60.0)
      m = m * (right - 60.0) / w;
    const double top = h < 81.6 ? 30.0 + (81.6 - h) / 2.0 : 30.0;
    cairo_scale(cr, m, m);
    // No padded extend: cairo's SVG would turn the whole page into one image.
    cairo_set_source_surface(cr, image, (right - w * m) / m, top / m);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_surface_destroy(image);
}

// The label goes into the margin to the right of the panel. The strip from 0 to 52.5 on the left
// holds the scale text, which the panel methods draw themselves.
void ReportPage::DrawPanelLabel(qg_context& ctx, const RectF& rect, const char* label)
{
  const RectF scale(0.f, rect.top, 52.5f, rect.bottom);
  const RectF labelStrip(static_cast<float>(mRight), rect.top, static_cast<float>(mUnitsWide), rect.bottom);
  DrawDebugOutline(ctx, rect);
  DrawDebugOutline(ctx, scale);
  DrawDebugOutline(ctx, labelStrip);
  SelectFont(ctx, kBoldFont);
  DrawText(ctx, label, 24.0, mTextColor, labelStrip, TextStyle::kCenter);
}

void ReportPage::DrawLoudnessPanel(qg_context& ctx, const RectF& rect)
{
  DrawLoudnessGraphArea(ctx, rect);
  DrawLoudnessScaleText(ctx, mTextColor, 16.0, RectF(0.f, rect.top, 52.5f, rect.bottom));
  DrawPanelLabel(ctx, rect, "LU");
}

void ReportPage::DrawDynamicsPanel(qg_context& ctx, const RectF& rect)
{
  // The clip holds for the curves and the lines inside the panel. It has to be lifted before the
  // scale text and the label, because both lie outside the rectangle.
  ctx.save();
  ctx.clip_rect(rect.left, rect.top, rect.W(), rect.H());
  renderer.DrawDynamicsGraph(ctx, mRange.start, mRange.count, rect, rect.W(), 2.0, kPageSampling);
  DrawPlrScaleLines(ctx, mGridColor, 1.0, rect, false);
  ctx.restore();
  DrawPlrScaleText(ctx, mTextColor, 16.0, RectF(0.f, rect.top, 52.5f, rect.bottom), false);
  DrawPanelLabel(ctx, rect, "DR");
}

void ReportPage::DrawTruePeakPanel(qg_context& ctx, const RectF& rect)
{
  DrawTruePeakGraphArea(ctx, rect);
  DrawTruePeakScaleText(ctx, mTextColor, 16.0, RectF(0.f, rect.top, 52.5f, rect.bottom));
  DrawPanelLabel(ctx, rect, "TP");
}

// The drawing order decides what covers what: coloured background, filled graph, second graph,
// clipping marks, dialogue bar, gate line and state shading, with the scale lines on top.
void ReportPage::DrawLoudnessGraphArea(qg_context& ctx, const RectF& rect)
{
  const int S = mRange.start, N = mRange.count;
  const bool light = !ParamOn(Param::DarkExportTheme);
  const bool shortTerm = ParamOn(Param::ShowShortTermGraph), momentary = ParamOn(Param::ShowMomentaryPlot);
  ctx.save();
  ctx.clip_rect(rect.left, rect.top, rect.W(), rect.H());
  if (ParamOn(Param::LoudnessColoredBackground))
    renderer.DrawLoudnessColoredBackground(ctx, rect);
  // The priority graph is filled; the other is drawn over it as a line, or filled when alone.
  using Filled = void (GraphsDraw::*)(qg_context&, int, int, const RectF&, double, int);
  using Line = void (GraphsDraw::*)(qg_context&, int, int, const RectF&, double, int, bool);
  // With both graphs on and no momentary priority, the short term graph is filled and the
  // momentary one is a line over it. If only one is on it is filled, whichever has priority, so a
  // single graph looks the same either way.
  const bool momentaryFirst = ParamOn(Param::LoudnessGraphMomentaryPriority);
  const bool underOn = momentaryFirst ? momentary : shortTerm, overOn = momentaryFirst ? shortTerm : momentary;
  const Filled under = momentaryFirst ? &GraphsDraw::DrawMomentaryGraph : &GraphsDraw::DrawShortTermGraph;
  const Filled overFilled = momentaryFirst ? &GraphsDraw::DrawShortTermGraph : &GraphsDraw::DrawMomentaryGraph;
  const Line overLine = momentaryFirst ? &GraphsDraw::DrawShortTermLine : &GraphsDraw::DrawMomentaryLine;
  if (underOn)
    (renderer.*under)(ctx, S, N, rect, 2.0, kPageSampling);
  if (overOn && underOn)
    (renderer.*overLine)(ctx, S, N, rect, 2.0, kPageSampling, light);
  else if (overOn)
    (renderer.*overFilled)(ctx, S, N, rect, 2.0, kPageSampling);
  if (ParamOn(Param::ShowTruePeakClipping))
    renderer.DrawTruePeakGraph(ctx, S, N, rect, 2.0, kPageSampling, true, false, false);
  if (ParamOn(Param::ShowDialogueIndication))
  {
    // A copy, so the later steps still work with the panel's own rectangle whatever the call does
    // to this one.
    RectF bar = rect;
    renderer.DrawDialogueBar(ctx, S, N, bar, kPageSampling, 0);
  }
  if (ParamOn(Param::ShowRelativeGateBar))
  {
    // The tally has to be handed over before the line is drawn, as the draw call itself receives
    // no loudness value.
    renderer.relativeGateTally = mEngine.PublishedIntegratedTally();
    renderer.DrawRelativeGateLine(ctx, rect, 1.5);
  }
  renderer.DrawStateShading(ctx, S, N, rect, kPageSampling, light);
  ctx.restore();
  // Comes after the restore, so lines on the panel's top or bottom edge are not cut in half by the
  // clip.
  DrawLoudnessScaleLines(ctx, mGridColor, 1.0, rect, false, ParamOn(Param::LoudnessTargetAccent),
                         ParamOn(Param::LoudnessColoredLines));
}

void ReportPage::DrawTruePeakGraphArea(qg_context& ctx, const RectF& rect)
{
  ctx.save();
  ctx.clip_rect(rect.left, rect.top, rect.W(), rect.H());
  if (ParamOn(Param::TruePeakColoredBackground))
    renderer.DrawTruePeakColoredBackground(ctx, rect);
  renderer.DrawTruePeakGraph(ctx, mRange.start, mRange.count, rect, 2.0, kPageSampling,
                             ParamOn(Param::TruePeakAlerts), true, false);
  DrawTruePeakScaleLines(ctx, mTextColor, rect, 0.078, false, false);
  ctx.restore();
}

// count is in 100 Hz values and startSeconds is the time of the first one. The last label ends at
// the strip's right edge, so room for the widest text is taken off the span before it is divided.
void ReportPage::DrawTimeScale(qg_context& ctx, double fontSize, const RectF& strip, double startSeconds, int count,
                               const ColorARGB& color)
{
  DrawDebugOutline(ctx, strip);
  SelectFont(ctx, kSemiBoldFont);
  const int seconds = count / 100;
  // At most one label per second and 20 on a page of base width; a page twice as wide gets 40.
  // Anything shorter than one second gives 0, which the code below handles separately.
  int labels = static_cast<int>(static_cast<double>(size.width) / size.baseWidth * std::min(seconds, 20));
  const bool timeCode = static_cast<int>(Param(Param::MeasurementMode)) == 1;
  // Time codes are longer texts, so fewer fit: 20 becomes 13, and a single label becomes 0.
  if (timeCode)
    labels = static_cast<int>(labels * 0.65);
  auto label = [timeCode](int s) { return timeCode ? TimeCodeLabel(s) : FormatDuration(s); };
  mText.font_index = ctx.find_font(kSemiBoldFont);
  mText.set_font_size(ctx, fontSize);
  qg_text_extents widest;
  mText.text_extents(ctx, label(seconds), widest);
  const double span = strip.right - strip.left;
  // With a strip of 1800 units, a text 60 wide and 20 labels the step is 87. Label 20 then starts
  // 1740 units in and ends exactly at the edge, so 21 texts appear in all.
  const double step = labels > 0 ? (span - widest.width) / labels : span;
  const double timeStep = labels > 0 ? (static_cast<double>(count) / labels) / 100.0 : 0.0;
  // Starts at a whole second, and each label is rounded to the nearest one. 65 seconds in 20 steps
  // advance by 3.25, which prints the seconds 0, 3, 7, 10 and 13.
  double t = static_cast<int>(startSeconds);
  for (double x = strip.left; x < strip.right; x += step, t += timeStep)
  {
    DrawText(ctx, label(static_cast<int>(t + 0.5)), fontSize, color,
             RectF(static_cast<float>(x), strip.top, strip.right, strip.bottom), TextStyle::kLeft);
    // Without labels to spread, only the one at the left is drawn. A step of zero or less would
    // never bring x to the right edge, and the loop would not end.
    if (labels == 0 || step <= 0.0)
      break;
  }
}

// Draws the column at the given position and advances it, so consecutive calls fill the band from
// left to right. columns must equal the number of calls made for the band, or it stays partly
// empty or overflows.
void ReportPage::DrawReadoutColumn(qg_context& ctx, const RectF& band, int& column, int columns,
                                   const std::string& caption, double value, bool rangeKind, const ColorARGB& color)
{
  const double w = band.W() / columns;
  const double left = band.left + column * w, right = left + w, top = band.top;
  ++column;
  SelectFont(ctx, kBoldFont);
  DrawText(ctx, ReadoutText(value, rangeKind), 24.0, color,
           RectF(static_cast<float>(left), static_cast<float>(top), static_cast<float>(right), static_cast<float>(top + 40)),
           TextStyle::kCenter);
  SelectFont(ctx, kSemiBoldFont);
  DrawText(ctx, caption, 16.0, color,
           RectF(static_cast<float>(left), static_cast<float>(top + 40), static_cast<float>(right),
                 static_cast<float>(top + 60)),
           TextStyle::kCenter);
  // column has already been advanced, so the last column gets no divider on its right.
  if (column < columns)
  {
    ctx.set_source_rgba(color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0);
    ctx.set_line_width(1.0);
    ctx.new_path();
    ctx.move_to(right, top + 15);
    ctx.line_to(right, top + 45);
    ctx.stroke();
  }
}

void ReportPage::DrawReadoutBand(qg_context& ctx, const RectF& band, const ColorARGB& color)
{
  DrawDebugOutline(ctx, band);
  const bool all = ParamOn(Param::ExportShowAllMeasurements);
  const bool dialogueOn = ParamOn(Param::DialogReadouts);
  // Two standard, two dialogue and four common columns make 8. Otherwise one of the first two
  // pairs is left out, which makes 6. A new readout must be counted here as well.
  const int columns = all ? 8 : 6;
  int column = 0;
  if (all || !dialogueOn)
  {
    DrawReadoutColumn(ctx, band, column, columns, "INTEGRATED", mReadouts.integrated, false, color);
    DrawReadoutColumn(ctx, band, column, columns, "LOUDNESS RANGE", mReadouts.loudnessRange, true, color);
  }
  if (all || dialogueOn)
  {
    char caption[64];
    // The percentage is cut, not rounded, so 99.9 shows as 99%. The doubled sign prints a single
    // one.
    std::snprintf(caption, sizeof caption, "INTEGRATED DIAL %i%%", static_cast<int>(mReadouts.speechPercent));
    DrawReadoutColumn(ctx, band, column, columns, caption, mReadouts.dialogueIntegrated, false, color);
    DrawReadoutColumn(ctx, band, column, columns, "LOUDNESS RANGE DIAL", mReadouts.dialogueRange, true, color);
  }
  DrawReadoutColumn(ctx, band, column, columns, "AVERAGE DYNAMICS (PLR)", mReadouts.plr, true, color);
  DrawReadoutColumn(ctx, band, column, columns, "MOMENTARY MAX", mReadouts.momentaryMax, false, color);
  DrawReadoutColumn(ctx, band, column, columns, "SHORT TERM MAX", mReadouts.shortTermMax, false, color);
  DrawReadoutColumn(ctx, band, column, columns, "TRUE PEAK MAX", mReadouts.truePeakMax, false, color);
}

void ReportPage::DrawFooter(qg_context& ctx, const RectF& rect, const ColorARGB& color)
{
  DrawDebugOutline(ctx, rect);
  const std::uint32_t version = mPlug.GetVersion();
  char text[64];
  // The version is packed into one number with the major part above bit 16 and 8 bits for each of
  // the others: 0x020301 prints as v2.3.1.
  std::snprintf(text, sizeof text, "Made by Quorvan Meter v%d.%d.%d", static_cast<int>(version >> 16),
                static_cast<int>((version >> 8) & 255), static_cast<int>(version & 255));
  const int alpha = ParamOn(Param::DarkExportTheme) ? 25 : 51;
  DrawText(ctx, text, 16.0, ColorARGB(alpha, color.r, color.g, color.b), rect, TextStyle::kRight);
}

// Does nothing unless debugOutline is set. When it draws, it leaves its own colour, line width and
// path in the context, so callers should set theirs afterwards.
void ReportPage::DrawDebugOutline(qg_context& ctx, const RectF& rect)
{
  if (!debugOutline)
    return;
  ctx.set_source_rgba(0.0, 1.0, 0.0, 1.0);
  ctx.set_line_width(1.0);
  ctx.new_path();
  ctx.rectangle(rect.left, rect.top, rect.W(), rect.H());
  ctx.stroke();
}

// Stores the font as an index into this context's list, so it has to be called again for a new
// context. The choice holds for later DrawText calls until it is replaced.
void ReportPage::SelectFont(qg_context& ctx, const char* name) { mText.font_index = ctx.find_font(name); }

void ReportPage::DrawText(qg_context& ctx, const std::string& text, double fontSize, const ColorARGB& color,
                          const RectF& rect, int hAlign)
{
  // With a negative font index the text is silently left out, and the rest of the page is still
  // drawn.
  if (mText.font_index < 0)
    return;
  mText.draw(ctx, text, fontSize, color, rect, hAlign, TextStyle::kMiddle);
}
