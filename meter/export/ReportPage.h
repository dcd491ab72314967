#pragma once
// The report page: the export's name as title, an optional logo, the loudness, dynamics and
// true-peak panels with their scales and time labels, the readout band and the footer, written
// as a PDF page, a PNG image or an SVG drawing (export types 0, 1 and 2). GUI thread (or the
// analyser's main thread). The plug-in's spin lock is held only while the published history
// length, the readouts and the range are read; the histories below that length are read
// without it, and so is the range re-measure.

#include "meter/displays/GraphsDraw.h"
#include "meter/displays/ScaleDraw.h"
#include "meter/export/ReportPageSize.h"
#include "qgraphics/qgraphics_text.h"

#include <string>

class IGraphics;
struct FallbackFontRegistry;
class IPlugBase;
class LoudnessMeter;
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

inline constexpr const char* kImageFileErrorMessage = "An error occurred while creating the image file.";

class ReportPage : public ScaleDraw
{
public:
  // The readouts the band shows, read once under the lock.
  struct Readouts
  {
    double integrated, loudnessRange, dialogueIntegrated, dialogueRange, speechPercent, plr, momentaryMax,
        shortTermMax, truePeakMax;
  };

  ReportPage(IPlugBase& plug, LoudnessMeter& engine);

  // Writes the page of `type` (0 PDF, 1 PNG, 2 SVG) to exportPath at `size`. False, with the
  // image error message shown, when the surface cannot be made or finished.
  bool WriteImageFile(int type);
  // Draws the page into `cr` and finishes the output of `type` into `surface` (a PNG is written
  // to the write's temporary file).
  bool RenderPage(cairo_t* cr, cairo_surface_t* surface, int type);
  // The whole page into the rectangle of pixels (0, 0, width, height).
  void DrawExportPage(qg_context& ctx, const RectF& pixels);

  // Set by the export before each page.
  IGraphics* editor = nullptr; // fonts and messages; without one texts are skipped
  FallbackFontRegistry* fallbacks = nullptr; // the editor's font-fallback lists
  std::string fileName;        // the title
  std::string logoPath;        // a PNG drawn at the top right; empty: none
  std::string exportPath;
  ReportPageSize size;
  int densityFactor = 1;
  bool stroke = true;
  bool debugOutline = false;
  GraphsDraw renderer;

  // The last error text shown (tests read it; the editor shows it in a box).
  std::string lastError;

  static std::string ReadoutText(double value, bool rangeKind);

private:
  struct Range
  {
    int start = 0, count = 0;
    double startSeconds = 0.0;
  };
  void ReportImageError(const std::string& status);
  Range ReadRange(bool& selected, int& previousFirst, int& previousLast);
  void DrawLogo(qg_context& ctx, double right);
  void DrawLoudnessPanel(qg_context& ctx, const RectF& rect);
  void DrawDynamicsPanel(qg_context& ctx, const RectF& rect);
  void DrawTruePeakPanel(qg_context& ctx, const RectF& rect);
  void DrawLoudnessGraphArea(qg_context& ctx, const RectF& rect);
  void DrawTruePeakGraphArea(qg_context& ctx, const RectF& rect);
  void DrawPanelLabel(qg_context& ctx, const RectF& rect, const char* label);
  void DrawTimeScale(qg_context& ctx, double fontSize, const RectF& strip, double startSeconds, int count,
                     const ColorARGB& color);
  void DrawReadoutBand(qg_context& ctx, const RectF& band, const ColorARGB& color);
  void DrawReadoutColumn(qg_context& ctx, const RectF& band, int& column, int columns, const std::string& caption,
                         double value, bool rangeKind, const ColorARGB& color);
  void DrawFooter(qg_context& ctx, const RectF& rect, const ColorARGB& color);
  void DrawDebugOutline(qg_context& ctx, const RectF& rect);
  void SelectFont(qg_context& ctx, const char* name);
  void DrawText(qg_context& ctx, const std::string& text, double fontSize, const ColorARGB& color, const RectF& rect,
                int hAlign);
  double Param(int index) const;
  bool ParamOn(int index) const { return Param(index) >= 0.5; }

  IPlugBase& mPlug;
  LoudnessMeter& mEngine;
  qgraphics_text mText;
  Range mRange;
  Readouts mReadouts{};
  ColorARGB mTextColor;
  ColorARGB mGridColor;
  double mRight = 0.0; // G: the right edge of title, graphs and time labels, in page units
  double mUnitsWide = 1920.0;
  std::string mOutputPath; // where the write in progress puts the file before it is renamed
};
