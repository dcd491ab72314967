#pragma once
// The renderer every graph and meter display mixes in: the colour zones all displays share,
// the fill-colour adjustment, zone bands and coloured backgrounds, the loudness, true-peak and
// dynamics curves, the pause, warm-up and dialogue overlays, the relative-gate line, the bar
// painters and the colour-map layers. Every drawing operation takes the context first and
// leaves its state as it found it. Start and count are history positions: they are scaled by
// the display ratio onto the display series, or used unchanged in full-resolution mode.
//
// GUI thread only, except the recompute request, which any thread may raise. Parameters and
// engine values are read as whole published values.

#include "engine/GatedPowerSet.h"
#include "meter/displays/GraphColorMap.h"
#include "meter/displays/quorvan_array_smooth.h"
#include "qgraphics/qg_array_path.h"
#include "qgraphics/qg_paint.h"
#include "qgraphics/qg_types.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

class IPlugBase;
class LoudnessMeter;
struct qg_context;
struct qg_surface;

// The seven display series the renderer draws and the display entries per history position.
// The display copies fill it; a missing series draws nothing.
struct GraphSeriesSet
{
  const std::vector<float>* momentary = nullptr;
  const std::vector<float>* shortTerm = nullptr;
  const std::vector<float>* truePeak = nullptr;
  const std::vector<float>* dynamics = nullptr;
  const std::vector<std::uint8_t>* pauseFlags = nullptr;
  const std::vector<std::uint8_t>* states = nullptr; // 0 warming up, 1 full windows, 2 never measured
  const std::vector<std::uint8_t>* speechFlags = nullptr;
  double ratio = 1.0; // at most 1
};

class GraphsDraw : public quorvan_array_smooth
{
public:
  enum Layer : int
  {
    kDynamicsBarLayer = 0,
    kCurveLayer = 1,
    kDynamicsCurveLayer = 2,
    kDistributionLayer = 3,
  };

  // Positions 205 ahead: the speech detector decides 2.05 s after the audio it judged.
  static constexpr int kDialogueLead = 205;

  explicit GraphsDraw(const IPlugBase* plug = nullptr);
  ~GraphsDraw();
  GraphsDraw(const GraphsDraw&) = delete;
  GraphsDraw& operator=(const GraphsDraw&) = delete;

  // Full recomputation at the next draw; any thread.
  void RequestRecompute() { mRecompute.store(true, std::memory_order_release); }
  bool TakeRecompute() { return mRecompute.exchange(false, std::memory_order_acq_rel); }
  bool IsRecomputeRequested() const { return mRecompute.load(std::memory_order_acquire); }

  // ---- colour zones
  // Positions are 0 at the bottom and 1 at the top of the graph's value range; colour i fills
  // the band up to position i.
  void BuildLoudnessZones(std::vector<double>& positions, std::vector<ColorARGB>& colors, bool greyOverride) const;
  void BuildTruePeakZones(std::vector<double>& positions, std::vector<ColorARGB>& colors, bool grey) const;
  // Brightness shift, saturation (parameter 195) and opacity, composited over the background
  // colour, so translucent fills come out opaque over the default background.
  ColorARGB AdjustFillColor(const ColorARGB& color, float opacity, float contrast) const;
  std::vector<ColorARGB> AdjustFillColors(const std::vector<ColorARGB>& colors, float opacity, float contrast) const;
  void PaintZoneBands(qg_context& ctx, const RectF& rect, const std::vector<ColorARGB>& colors,
                      const std::vector<double>& positions, double transition, float opacity);
  void DrawLoudnessColoredBackground(qg_context& ctx, const RectF& rect);
  void DrawTruePeakColoredBackground(qg_context& ctx, const RectF& rect);

  // ---- quantities over time
  void DrawShortTermGraph(qg_context& ctx, int start, int count, const RectF& rect, double lineWidth, int samplingType);
  void DrawMomentaryGraph(qg_context& ctx, int start, int count, const RectF& rect, double lineWidth, int samplingType);
  void DrawShortTermLine(qg_context& ctx, int start, int count, const RectF& rect, double lineWidth, int samplingType,
                         bool lightPage);
  void DrawMomentaryLine(qg_context& ctx, int start, int count, const RectF& rect, double lineWidth, int samplingType,
                         bool lightPage);
  void DrawTruePeakGraph(qg_context& ctx, int start, int count, const RectF& rect, double lineWidth, int samplingType,
                         bool strip, bool curve, bool grey);
  void DrawStateShading(qg_context& ctx, int start, int count, const RectF& rect, int samplingType, bool lightPage);
  void DrawWarmUpShading(qg_context& ctx, int start, int count, const RectF& rect, int samplingType);
  // `rect` becomes the bar's rect. `missingAtEnd`: positions the view ends before the newest data.
  void DrawDialogueBar(qg_context& ctx, int start, int count, RectF& rect, int samplingType, int missingAtEnd);
  void DrawDynamicsGraph(qg_context& ctx, int start, int count, const RectF& rect, double extent, double lineWidth,
                         int samplingType);
  void DrawRelativeGateLine(qg_context& ctx, const RectF& rect, double lineWidth);
  void DrawDashedLevelLine(qg_context& ctx, const RectF& rect, double level, double span, double top, double lineWidth);
  // The integrated loudness's relative-gate level: -120 before any gated block.
  static double RelativeGateLevel(const GatedPowerSet::Tally& tally, double relativeFactor);

  // ---- colour-map loaders
  void LoadLoudnessColorMap(qg_context& ctx, int layer, double transition);
  void LoadTruePeakColorMap(qg_context& ctx, const std::vector<double>& positions, const std::vector<ColorARGB>& colors,
                            int layer, double transition);
  void LoadDynamicsColorMap(qg_context& ctx, int layer, bool rebuild);
  // Destroys the cached surfaces of the four layers; they are made again on demand.
  void ReleaseCachedSurfaces();

  // ---- plot operations (a float series drawn as a filled and stroked curve)
  void DrawCurve(qg_context& ctx, std::span<const float> series, int first, int count, double bottomValue,
                 double topValue, const RectF& rect, const ColorARGB& color, double lineWidth, int samplingType,
                 bool fill, float fillOpacity);
  void DrawZoneCurve(qg_context& ctx, std::span<const float> series, int first, int count, double bottomValue,
                     double topValue, const RectF& rect, const std::vector<ColorARGB>& colors,
                     const std::vector<double>& thresholds, double transition, double lineWidth, bool fill,
                     int samplingType, float fillOpacity);
  void DrawColorMapCurve(qg_context& ctx, std::span<const float> series, int first, int count, double bottomValue,
                         double topValue, const RectF& rect, double imageWidth, double lineWidth, int layer,
                         int samplingType, bool fill, float fillOpacity);
  void DrawMirroredColorMapCurve(qg_context& ctx, std::span<const float> series, int first, int count,
                                 double bottomValue, double topValue, const RectF& rect, double imageWidth,
                                 double lineWidth, int samplingType, float fillOpacity);

  // ---- band operations (full-height bands over runs of marked positions)
  void DrawThresholdBand(qg_context& ctx, std::span<const float> series, int first, int count, double threshold,
                         const RectF& rect, const ColorARGB& color, int samplingType);
  void DrawFlagBand(qg_context& ctx, std::span<const std::uint8_t> series, int first, int count, const RectF& rect,
                    const ColorARGB& color, int samplingType);
  void DrawClearFlagBand(qg_context& ctx, std::span<const std::uint8_t> series, int first, int count,
                         const RectF& rect, const ColorARGB& color, int samplingType);

  // ---- bar painters (a fraction is a distance from the rect's top as a share of its height)
  void DrawZoneBar(qg_context& ctx, const RectF& rect, const std::vector<ColorARGB>& colors,
                   const std::vector<double>& positions, double topFraction, double transition, float opacity);
  void DrawLoudnessBar(qg_context& ctx, const RectF& rect, double loudness);
  void DrawPeakBar(qg_context& ctx, const RectF& rect, double truePeak, double hold);
  void DrawDynamicsBar(qg_context& ctx, const RectF& rect, double dynamics, double baseLevel);
  void DrawRangeBrackets(qg_context& ctx, const RectF& rect, const ColorARGB& color, double upperFraction,
                         double lowerFraction);

  // ---- distribution painters (GraphDistributionRenderers.cpp): a histogram smoothed to
  // kDistributionPoints points and drawn as a filled curve whose bins run upward from the
  // rect's bottom, the counts growing leftward from its right edge. Fewer than 3 bins draw nothing.
  static constexpr int kDistributionPoints = 300;
  void DrawDistributionCurve(qg_context& ctx, std::span<const float> bins, int first, int count, double valueMin,
                             double valueFloor, const RectF& rect, const std::vector<ColorARGB>& colors,
                             const std::vector<double>& limits, double transition, double lineWidth, bool fill,
                             float fillOpacity);
  // The dynamics histogram from bin 0 up and mirrored below the middle line, in the PLR zone colours.
  void DrawMirroredDistribution(qg_context& ctx, std::span<const float> bins, int count, double valueMin,
                                double zoneRange, const RectF& rect, double lineWidth, float opacity);
  void DrawLoudnessDistribution(qg_context& ctx, std::span<const float> bins, int first, int count,
                                const RectF& rect, double lineWidth);
  void DrawTruePeakDistribution(qg_context& ctx, std::span<const float> bins, int first, int count,
                                const RectF& rect, double lineWidth);
  // floor((top + bottom) / 2): where the mirrored distribution's halves meet.
  static double MirrorLine(const RectF& rect) { return std::floor((rect.top + rect.bottom) / 2.0); }

  // Gradient stops of a zone list: each colour holds from the previous position to its own,
  // with a linear ramp of height `transition` above each lower edge when it is positive.
  static void AddZoneStops(qg_paint& gradient, const std::vector<ColorARGB>& colors,
                           const std::vector<double>& positions, double transition);
  // Those stops on a gradient from the rect's bottom to its top, made the context's source.
  static void SetZoneGradient(qg_context& ctx, const RectF& rect, const std::vector<ColorARGB>& colors,
                              const std::vector<double>& positions, double transition);

  // ---- fields
  const IPlugBase* plug = nullptr;
  const GraphSeriesSet* series = nullptr;  // the display series (set by the owner)
  const LoudnessMeter* engine = nullptr;   // the histories drawn in full-resolution mode
  // The engine's gated-block tally (count and power sum of the 400 ms blocks above the absolute
  // gate). The gated set belongs to the audio thread, so the relative-gate line copies the
  // engine's published tally here before it draws (with no engine, the owner sets it).
  GatedPowerSet::Tally relativeGateTally;
  bool fullResolution = false;
  ColorARGB backgroundColor{255, 26, 28, 32};
  int columnOverride = -1;  // columns of sampling types 1 and 2; -1: one per pixel
  bool smoothingOff = false; // aggregate with a window of 1
  int smoothingWindow = 100;
  int decimationMode = kAggregateNone; // aggregate mode of sampling type 2
  int lineJoin = 2;                    // bevel
  double pathTolerance = 0.01;
  bool strokeCurves = true;
  GraphColorMap layers[4];
  StrokeOptions pathOptions;

private:
  enum FloatSeriesId : int
  {
    kMomentarySeries,
    kShortTermSeries,
    kTruePeakSeries,
    kDynamicsSeries,
  };
  enum ByteSeriesId : int
  {
    kPauseSeries,
    kStateSeries,
    kSpeechSeries,
  };
  // One curve being drawn: the reduced values, the path builder and the edges it drew in.
  struct CurveFrame
  {
    RectF rect;
    float right = 0.f; // pulled in by the decimation's remainder
    int first = 0;
    int count = 0;     // history positions drawn
    int columns = 0;
    std::span<const float> values;
    qg_array_path path;
  };

  static void SetColor(qg_context& ctx, const ColorARGB& color);
  double Param(int index) const;
  bool ParamOn(int index) const { return Param(index) >= 0.5; }
  float Contrast() const;
  // The series to draw and the range on it: the display series with the range scaled by the
  // display ratio or, in full-resolution mode, the engine's own history. There sampling type 1
  // reads the history in place and gives its `columns` columns (the range becomes 0 ..
  // columns), so a draw takes time by the columns, not by the range; the other types get a copy
  // of just the drawn range, with `start` moved onto the copy.
  std::span<const float> FloatSeries(int id, int& start, int& count, int samplingType, int columns);
  std::span<const std::uint8_t> ByteSeries(int id, int& start, int& count, int samplingType, int columns);
  // Clamps the range to the history as a copy up to its end would; false when nothing is drawn.
  bool SampleInPlace(int64_t length, int start, int& count, int columns);
  template <typename T>
  std::span<const T> TakeSampled(const std::vector<T>& columns, int& start, int& count);
  // Whether a series is the columns the last in-place sampling made for this draw.
  bool IsSampled(const void* data, int first, int n, int columns) const
  {
    return data != nullptr && data == mSampled && first == 0 && n == columns;
  }
  void PrepareSampler();
  // Sampling type 1: one value per column, the maximum of its span (interpolated under 1).
  void SampleColumns(std::span<const float> series, int first, int n, int columns);
  int Columns(const RectF& rect) const;
  void LoadZoneColorMap(qg_context& ctx, const std::vector<double>& positions, const std::vector<ColorARGB>& colors,
                        int layer, double transition, int top, int span);
  void DrawLoudnessGraph(qg_context& ctx, int id, int start, int count, const RectF& rect, double lineWidth,
                         int samplingType);
  void DrawLine(qg_context& ctx, int id, int start, int count, const RectF& rect, double lineWidth, int samplingType,
                const ColorARGB& color);
  bool BeginCurve(qg_context& ctx, std::span<const float> series, int first, int count, double bottomValue,
                  double topValue, const RectF& rect, double lineWidth, int samplingType, bool clipToRect,
                  bool mirrored, CurveFrame& frame);
  void StrokeCurve(qg_context& ctx, double lineWidth, bool butt);
  const qg_surface* ColorMapImage(qg_context& ctx, const CurveFrame& frame, std::span<const float> series, int layer,
                                  int samplingType, double imageWidth);
  void PaintWithImage(qg_context& ctx, const CurveFrame& frame, const qg_surface* image, bool fill, float fillOpacity,
                      double lineWidth);
  void DrawBytesBand(qg_context& ctx, std::span<const std::uint8_t> series, int first, int count, const RectF& rect,
                     const ColorARGB& color, int samplingType, bool whereSet);
  // The distribution smoothing: grouped maxima of every bin interpolated back to full length
  // (mDistributionFull), then the visible bins reduced to kDistributionPoints
  // (mDistributionPoints). Returns false when there is nothing to draw; `top` is the largest
  // smoothed value of the whole series.
  bool SmoothDistribution(std::span<const float> bins, int first, int n, double& top);
  // The curve through mDistributionPoints from baseY (first bin) up to the rect's top, closed
  // on the value-minimum side outside the rect.
  void BuildDistributionPath(qg_context& ctx, const RectF& rect, double baseY, double lineWidth, double valueMin,
                             double valueTop);

  std::atomic<bool> mRecompute{false};
  SamplerSettings mSampler;
  std::vector<float> mCurveColumns;
  std::vector<float> mMapColumns;
  std::vector<std::uint8_t> mByteColumns;
  std::vector<float> mFullFloat[4];
  std::vector<std::uint8_t> mFullBytes[3];
  const void* mSampled = nullptr; // the columns of the last in-place sampling
  int mSampledSize = 0;           // where a copy up to the drawn range's end would have ended
  std::vector<double> mPositions;
  std::vector<ColorARGB> mColors;
  std::vector<float> mDistributionFull;
  std::vector<float> mDistributionPoints;
};
