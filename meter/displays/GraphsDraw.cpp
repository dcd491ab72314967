/*
 * Turns loudness, true-peak, dynamics and flag histories into graphs, overlays and level lines
 * whose colours come from parameter thresholds. A drawing method first asks FloatSeries or
 * ByteSeries for its data; these rewrite start and count to fit the span they return, so later
 * steps must use the rewritten values. It then builds zones or loads a colour-map layer and hands
 * everything to a curve or band painter. The scratch vectors, the sampler and the record of the
 * last in-place sampling are shared members, overwritten from draw to draw, so draws must not
 * overlap.
 */
#include "meter/displays/GraphsDraw.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "common/Formatting.h"
#include "engine/LoudnessMeter.h"
#include "engine/NoValue.h"
#include "meter/core/ParameterTable.h"
#include "qgraphics/qg_context.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

namespace
{
const ColorARGB kGreyCurve{255, 180, 180, 180};
const ColorARGB kLightGrey{255, 216, 219, 226};
const ColorARGB kDarkGrey{255, 81, 94, 96};
const ColorARGB kZoneRed{255, 191, 86, 73};
const ColorARGB kLevelLine{255, 250, 250, 250};

// The clamp comes before the cast because converting a double outside int's range is undefined.
// The cast drops the fraction, so 102.7 becomes 102.
int ClampChannel(double c)
{
  return static_cast<int>(std::min(std::max(c, 0.0), 255.0));
}

// Copies what a draw of history[start .. start + count) reads: from `start` rounded down to a
// multiple of the smallest power of two P >= count (the decimations read blocks aligned to
// absolute multiples of a power of two up to P) to the range's end. Returns the first copied
// index, so positions in the copy keep their remainders modulo P.
template <typename T>
int CopyDrawnRange(const MeasurementHistory<T>& history, std::vector<T>& into, int start, int count)
{
  // The comparison is made in 64 bits because the history length may not fit an int; the result
  // does, since it is at most start + count.
  const int end = static_cast<int>(std::min<int64_t>(std::max(start + count, 0), history.Length()));
  // With start 1000 and count 300 the block size is 512 and the base 1000 - 488 = 512. The floor
  // of 2 keeps a zero or negative count from reaching the unsigned conversion.
  const int base = start > 0 ? static_cast<int>(start - start % static_cast<int64_t>(std::bit_ceil(
                                                                    static_cast<unsigned>(std::max(count, 2)))))
                             : 0;
  // A range that starts beyond the history gives a negative difference, which becomes an empty
  // copy.
  const int length = std::max(end - base, 0);
  into.resize(static_cast<std::size_t>(length));
  for (int i = 0; i < length; ++i)
    into[static_cast<std::size_t>(i)] = history.Get(base + i);
  return base;
}

// What sampling type 1 makes of history[first .. first + n) in `columns` columns, reading in
// place only the positions each column visits, as the sampler would over a copy of the history
// up to `size`: the maximum of the visited positions, or the point interpolated between a
// position and the next where a column covers one position or less.
template <typename T, typename Point>
void SampleHistoryColumns(const SamplerSettings& settings, const MeasurementHistory<T>& history, int first, int n,
                          int size, int columns, T none, std::vector<T>& into, Point&& point)
{
  into.resize(static_cast<std::size_t>(columns));
  // History positions per column. The callers run this after SampleInPlace has succeeded, so
  // columns is at least 1 here.
  const double step = static_cast<double>(n) / columns;
  for (int i = 0; i < columns; ++i)
  {
    const double position = i * step;
    if (step <= 1.0)
    {
      // Truncation gives the position at or before the column, and the remainder is the
      // interpolation fraction. For 100 positions in 200 columns, column 3 sits at 1.5 and so lies
      // halfway between positions 1 and 2.
      const int index = static_cast<int>(position);
      // The clamp holds the last value at the right edge: in that same example column 199 sits at
      // 99.5, and its next position stays 99 instead of leaving the range.
      const int next = first + std::clamp(index + 1, 0, std::max(n - 1, 0));
      const T pair[2] = {first + index < size ? history.Get(first + index) : T{},
                         next < size ? history.Get(next) : T{}};
      into[static_cast<std::size_t>(i)] = point(std::span<const T>(pair), position - index);
      continue;
    }
    // Starting from `none` lets any real value replace it; a column that reads no position below
    // `size` keeps it.
    T maximum = none;
    // The visited k counts from the start of the range, so `first` is added to get the history
    // position.
    quorvan_array_smooth::VisitSpan(settings, position, step, [&](int k, double) {
      if (first + k < size)
        maximum = std::max(maximum, history.Get(first + k));
    });
    into[static_cast<std::size_t>(i)] = maximum;
  }
}
} // namespace

GraphsDraw::GraphsDraw(const IPlugBase* owner) : plug(owner)
{
  // Gives the sampler valid settings before the first draw.
  PrepareSampler();
}

GraphsDraw::~GraphsDraw() = default;

double GraphsDraw::Param(int index) const
{
  // Without a plug-in the table's default values stand in, so the renderer can work alone. An
  // unknown parameter reads as 0 instead of failing.
  if (plug != nullptr)
  {
    const IParam* param = plug->GetParam(index);
    return param != nullptr ? param->Value() : 0.0;
  }
  return index >= 0 && index < Param::kCount ? ParameterTable()[static_cast<std::size_t>(index)].defaultValue : 0.0;
}

float GraphsDraw::Contrast() const
{
  return static_cast<float>(Param(Param::GraphFillContrast) / 100.0);
}

void GraphsDraw::PrepareSampler()
{
  mSampler.readRaw = true;
  // One sample per span switches smoothing off, and a window of zero or less is raised to 1. Both
  // fields are public and may change between draws, so SampleInPlace runs this again before it
  // samples.
  mSampler.maxSamplesPerSpan = smoothingOff ? 1 : std::max(1, smoothingWindow);
}

void GraphsDraw::SampleColumns(std::span<const float> values, int first, int n, int columns)
{
  // Full-resolution data arrives already reduced to one value per column. It is taken over as it
  // is, because `first` and `n` then count columns and no longer history positions.
  if (IsSampled(values.data(), first, n, columns))
  {
    mCurveColumns.assign(values.begin(), values.end());
    return;
  }
  mCurveColumns.resize(static_cast<std::size_t>(std::max(columns, 0)));
  const double step = static_cast<double>(n) / columns;
  RangeSample sample;
  for (int i = 0; i < columns; ++i)
  {
    SampleRange(mSampler, sample, values, first, i * step, step, n - 1, kLinear, kAggregateMax);
    // Uses the same rule as SampleHistoryColumns: the interpolated value when a column covers one
    // position or less, otherwise the maximum, so that short peaks survive the reduction.
    mCurveColumns[static_cast<std::size_t>(i)] = step <= 1.0 ? sample.value : sample.maximum;
  }
}

int GraphsDraw::Columns(const RectF& rect) const
{
  // Rounding up gives a partly covered pixel its own column: a width of 300.4 makes 301.
  return columnOverride > 0 ? columnOverride : static_cast<int>(std::ceil(rect.W()));
}

void GraphsDraw::SetColor(qg_context& ctx, const ColorARGB& c)
{
  ctx.set_source_rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

// Start and count go in as history positions and come out as positions in the returned span. An
// empty span means there is nothing to draw.
std::span<const float> GraphsDraw::FloatSeries(int id, int& start, int& count, int samplingType, int columns)
{
  if (fullResolution)
  {
    if (engine == nullptr)
      return {};
    // The order must match FloatSeriesId, because the id indexes this table as well as the scratch
    // vectors and the display series below.
    const FloatHistory* histories[] = {&engine->momentaryDb, &engine->shortTermDb, &engine->truePeakDb,
                                       &engine->dynamicsDb};
    const FloatHistory& history = *histories[id];
    std::vector<float>& into = mFullFloat[id];
    // Sampling type 1 returns finished columns, while the other types get a raw copy that the
    // painter still has to reduce.
    if (samplingType == 1)
    {
      if (!SampleInPlace(history.Length(), start, count, columns))
        return {};
      SampleHistoryColumns(mSampler, history, start, count, mSampledSize, columns, -FLT_MAX, into,
                           [](std::span<const float> pair, double fraction) {
                             return Interpolate(pair, 0, 0, fraction, 1, kLinear);
                           });
      return TakeSampled(into, start, count);
    }
    // Moves start onto the copy: with start 1000 and count 300 the copy begins at 512, so start
    // becomes 488.
    start -= CopyDrawnRange(history, into, start, count);
    return into;
  }
  if (series == nullptr)
    return {};
  const std::vector<float>* all[] = {series->momentary, series->shortTerm, series->truePeak, series->dynamics};
  // Both values are truncated separately. At a ratio of 0.25, start 1001 and count 400 become 250
  // and 100.
  start = static_cast<int>(start * series->ratio);
  count = static_cast<int>(count * series->ratio);
  return all[id] != nullptr ? std::span<const float>(*all[id]) : std::span<const float>();
}

// The counterpart of FloatSeries for flags and states, with the same rewriting of start and count.
std::span<const std::uint8_t> GraphsDraw::ByteSeries(int id, int& start, int& count, int samplingType, int columns)
{
  if (fullResolution)
  {
    if (engine == nullptr)
      return {};
    // The order must match ByteSeriesId.
    const ByteHistory* histories[] = {&engine->pauseFlags, &engine->states100, &engine->speechFlags};
    const ByteHistory& history = *histories[id];
    std::vector<std::uint8_t>& into = mFullBytes[id];
    if (samplingType == 1)
    {
      if (!SampleInPlace(history.Length(), start, count, columns))
        return {};
      // Starting from 0 and taking the maximum means a single set flag among the visited positions
      // marks the whole column, so short runs stay visible.
      SampleHistoryColumns(mSampler, history, start, count, mSampledSize, columns, std::uint8_t{0}, into,
                           [](std::span<const std::uint8_t> pair, double fraction) {
                             return static_cast<std::uint8_t>(LerpByte(pair, 0, 0, fraction, 1));
                           });
      return TakeSampled(into, start, count);
    }
    start -= CopyDrawnRange(history, into, start, count);
    return into;
  }
  if (series == nullptr)
    return {};
  const std::vector<std::uint8_t>* all[] = {series->pauseFlags, series->states, series->speechFlags};
  start = static_cast<int>(start * series->ratio);
  count = static_cast<int>(count * series->ratio);
  return all[id] != nullptr ? std::span<const std::uint8_t>(*all[id]) : std::span<const std::uint8_t>();
}

bool GraphsDraw::SampleInPlace(int64_t length, int start, int& count, int columns)
{
  // The positions a draw over a copy up to the range's end would take.
  mSampled = nullptr;
  // Clearing the record first means that a failed sampling cannot leave an older buffer recognised
  // as this draw's columns.
  mSampledSize = static_cast<int>(std::min<int64_t>(std::max(start + count, 0), length));
  if (start < 0 || start >= mSampledSize || columns < 1)
    return false;
  // A range that runs past the history is shortened: with length 1000, start 900 and count 300,
  // count becomes 100. The columns then spread over those 100 positions.
  count = std::min(mSampledSize - start, count);
  if (count < 1)
    return false;
  PrepareSampler();
  return true;
}

template <typename T>
std::span<const T> GraphsDraw::TakeSampled(const std::vector<T>& columns, int& start, int& count)
{
  // IsSampled later compares this address with the span it is given. The vector must therefore not
  // be resized between here and the end of the draw.
  mSampled = columns.data();
  // The range now counts columns, which is the form IsSampled expects: first 0 and n equal to the
  // column count.
  start = 0;
  count = static_cast<int>(columns.size());
  return columns;
}

// ---------------------------------------------------------------- zones and colours

void GraphsDraw::BuildLoudnessZones(std::vector<double>& positions, std::vector<ColorARGB>& colors,
                                    bool greyOverride) const
{
  positions.clear();
  colors.clear();
  const int top = static_cast<int>(Param(Param::LoudnessScaleOffset));
  // The range is a divisor below, so it is kept at 1 or more.
  const int span = std::max(1, static_cast<int>(Param(Param::LoudnessScaleRange)));
  const int bottom = top - span;
  struct Stop
  {
    double threshold;
    int enable; // -1: always
    ColorARGB color;
  };
  // Listed from the lowest zone to the highest and not sorted by threshold. Leaving out a disabled
  // zone lets the next enabled one reach down to the previous limit. The last limit of 100 carries
  // red past the top of the scale.
  const Stop stops[] = {
      {Param(Param::LoudnessGrayThreshold), -1, kDarkGrey},
      {Param(Param::LoudnessPurpleThreshold), Param::LoudnessPurpleEnabled, {255, 50, 46, 103}},
      {Param(Param::LoudnessBlueThreshold), Param::LoudnessBlueEnabled, {255, 120, 152, 203}},
      {Param(Param::LoudnessGreenThreshold), Param::LoudnessGreenEnabled, {255, 128, 220, 126}},
      {Param(Param::LoudnessYellowThreshold), Param::LoudnessYellowEnabled, {255, 251, 198, 72}},
      {Param(Param::LoudnessOrangeThreshold), Param::LoudnessOrangeEnabled, {255, 227, 117, 55}},
      {100.0, -1, kZoneRed},
  };
  int blueIndex = -1;
  for (const Stop& stop : stops)
  {
    if (stop.enable >= 0 && !ParamOn(stop.enable))
      continue;
    // Remembers the place in the output lists, which differs from the place in `stops` once a zone
    // has been skipped.
    if (stop.enable == Param::LoudnessBlueEnabled)
      blueIndex = static_cast<int>(positions.size());
    // Thresholds are cut to whole units. With top -10 and span 30 the bottom is -40, so a
    // threshold of -25 gives 0.5. Results are not clamped and can lie below 0 or above 1.
    positions.push_back(static_cast<double>(static_cast<int>(stop.threshold) - bottom) / span);
    colors.push_back(stop.color);
  }
  // A visible range wholly inside the blue zone's neighbours shows its lower band light grey.
  if (greyOverride && blueIndex > 0 && blueIndex + 1 < static_cast<int>(positions.size()) &&
      positions[static_cast<std::size_t>(blueIndex - 1)] <= 0.0 &&
      positions[static_cast<std::size_t>(blueIndex + 1)] >= 1.0)
    colors[static_cast<std::size_t>(blueIndex)] = kLightGrey;
}

void GraphsDraw::BuildTruePeakZones(std::vector<double>& positions, std::vector<ColorARGB>& colors, bool grey) const
{
  positions.clear();
  colors.clear();
  const int top = static_cast<int>(Param(Param::PeakMeterScaleOffset));
  const int span = std::max(1, static_cast<int>(Param(Param::PeakMeterScaleRange)));
  const int bottom = top - span;
  // Unlike the loudness zones, this keeps one decimal. With top 3 and span 20 the bottom is -17,
  // and a threshold of -1 gives 0.8.
  auto position = [&](double threshold) { return (RoundToOneDecimal(threshold) - bottom) / span; };
  const ColorARGB base = grey ? kGreyCurve : kLightGrey;
  // The first band has no height. Dark grey then fills up to the alert limit, the base colour up
  // to the maximum, and red the rest.
  positions = {0.0, position(Param(Param::TruePeakMaxAlertLow)), position(Param(Param::TruePeakMax)), 1.0};
  colors = {base, kDarkGrey, base, kZoneRed};
}

ColorARGB GraphsDraw::AdjustFillColor(const ColorARGB& color, float opacity, float contrast) const
{
  // Contrast is a fraction of full scale that moves all three channels equally: 0.1 adds 25.
  const int shift = static_cast<int>(contrast * 255.0);
  double r = std::clamp(color.r + shift, 0, 255);
  double g = std::clamp(color.g + shift, 0, 255);
  double b = std::clamp(color.b + shift, 0, 255);
  const double s = Param(Param::GraphFillSaturation) / 100.0;
  // Blends each channel with the colour's own grey value: a saturation of 1 leaves it unchanged
  // and 0 gives pure grey. Values above 1 push channels away from grey, which is why the results
  // are clamped again.
  const double luma = (0.299 * r + 0.587 * g + 0.114 * b) * (1.0 - s);
  r = std::clamp(static_cast<int>(r * s + luma), 0, 255);
  g = std::clamp(static_cast<int>(g * s + luma), 0, 255);
  b = std::clamp(static_cast<int>(b * s + luma), 0, 255);
  const int alpha = static_cast<int>(std::min(std::max(opacity, 0.0f), 1.0f) * 255.0);
  // At full opacity the background cannot show through, so the blend is skipped.
  if (alpha == 255)
    return {255, static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)};
  const ColorARGB& bg = backgroundColor;
  const double fb = bg.a / 255.0;
  const double ga = alpha / 255.0;
  const double h = 1.0 - ga;
  // The combined alpha of the colour laid over the background. Dividing by it in `mix` undoes the
  // alpha weighting. Over an opaque background it is 1: channel 180 at opacity 0.5 over 26 gives
  // about 13.1 + 89.6, stored as 102.
  const double k = 1.0 - (1.0 - fb) * h;
  const int resultAlpha = ClampChannel(k * 255.0);
  // Returns before `mix` can divide by a combined alpha of zero.
  if (resultAlpha == 0)
    return {0, 0, 0, 0};
  auto mix = [&](int background, double channel) { return ClampChannel(background * fb * h / k + channel * ga / k); };
  return {resultAlpha, mix(bg.r, r), mix(bg.g, g), mix(bg.b, b)};
}

std::vector<ColorARGB> GraphsDraw::AdjustFillColors(const std::vector<ColorARGB>& colors, float opacity,
                                                    float contrast) const
{
  std::vector<ColorARGB> adjusted;
  adjusted.reserve(colors.size());
  for (const ColorARGB& c : colors)
    adjusted.push_back(AdjustFillColor(c, opacity, contrast));
  return adjusted;
}

void GraphsDraw::SetZoneGradient(qg_context& ctx, const RectF& rect, const std::vector<ColorARGB>& colors,
                                 const std::vector<double>& positions, double transition)
{
  // Runs from bottom to top so that gradient offsets equal zone positions, with 0 at the bottom.
  qg_paint gradient = qg_paint::create_linear(rect.left, rect.bottom, rect.left, rect.top);
  AddZoneStops(gradient, colors, positions, transition);
  ctx.set_source(gradient);
}

void GraphsDraw::AddZoneStops(qg_paint& gradient, const std::vector<ColorARGB>& colors,
                              const std::vector<double>& positions, double transition)
{
  // Lists of different lengths are cut to the shorter one.
  const std::size_t n = std::min(colors.size(), positions.size());
  for (std::size_t i = 0; i < n; ++i)
  {
    const double p = i == 0 ? 0.0 : positions[i - 1];
    const ColorARGB& c = colors[i];
    auto add = [&](double offset) { gradient.add_color_stop(offset, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0); };
    // Two stops keep a colour flat across its band. For a band from 0.3 to 0.6 with transition 0.1
    // they lie at 0.4 and 0.6, leaving 0.3 to 0.4 as the ramp from the colour below. Without a
    // transition, neighbouring stops coincide and the edge is hard. The minimum keeps the ramp
    // inside a narrow band.
    add(transition > 0.0 ? std::min(positions[i], p + transition) : p);
    add(positions[i]);
  }
}

void GraphsDraw::PaintZoneBands(qg_context& ctx, const RectF& rect, const std::vector<ColorARGB>& colors,
                                const std::vector<double>& positions, double transition, float opacity)
{
  ctx.save();
  // The clip sets the visible edges: flush at the left and 2 units past the right. The rectangle
  // filled below is wider on both sides, so its own edges never show.
  ctx.clip_rect(rect.left, rect.top, rect.right + 2 - rect.left, rect.bottom - rect.top);
  qg_paint gradient = qg_paint::create_linear(rect.left - 4, rect.bottom, rect.left - 4, rect.top);
  AddZoneStops(gradient, AdjustFillColors(colors, opacity, Contrast()), positions, transition);
  ctx.set_source(gradient);
  ctx.rectangle(rect.left - 4, rect.top, rect.right - rect.left + 8, rect.bottom - rect.top);
  ctx.fill();
  ctx.restore();
}

void GraphsDraw::DrawLoudnessColoredBackground(qg_context& ctx, const RectF& rect)
{
  BuildLoudnessZones(mPositions, mColors, false);
  // The transition is set in scale units, and dividing by the span turns it into a share of the
  // graph's height, as the zone positions are.
  const double span = std::max(1, static_cast<int>(Param(Param::LoudnessScaleRange)));
  // The background is painted at half the fill opacity, and at a quarter when the curve is filled
  // too, so the curve stands out. A fill opacity of 80 percent gives 0.4 or 0.2.
  const double opacity = Param(Param::GraphFillOpacity) / 100.0 * (ParamOn(Param::LoudnessFillGraph) ? 0.25 : 0.5);
  PaintZoneBands(ctx, rect, mColors, mPositions, Param(Param::ColorTransition) / span, static_cast<float>(opacity));
}

void GraphsDraw::DrawTruePeakColoredBackground(qg_context& ctx, const RectF& rect)
{
  BuildTruePeakZones(mPositions, mColors, false);
  const double opacity = Param(Param::GraphFillOpacity) / 100.0 * (ParamOn(Param::TruePeakFillGraph) ? 0.25 : 0.5);
  PaintZoneBands(ctx, rect, mColors, mPositions, 0.0, static_cast<float>(opacity));
}

// ---------------------------------------------------------------- quantities over time

void GraphsDraw::DrawLoudnessGraph(qg_context& ctx, int id, int start, int count, const RectF& rect,
                                   double lineWidth, int samplingType)
{
  // This must come before the painters are called, since it rewrites start and count.
  const std::span<const float> values = FloatSeries(id, start, count, samplingType, Columns(rect));
  const int top = static_cast<int>(Param(Param::LoudnessScaleOffset));
  const int span = std::max(1, static_cast<int>(Param(Param::LoudnessScaleRange)));
  const int bottom = top - span;
  const float opacity = static_cast<float>(Param(Param::GraphFillOpacity) / 100.0);
  const bool fill = ParamOn(Param::LoudnessFillGraph);
  const double transition = Param(Param::ColorTransition) / span;
  BuildLoudnessZones(mPositions, mColors, false);
  switch (static_cast<int>(Param(Param::LoudnessGraphColors)))
  {
  case 0:
    DrawCurve(ctx, values, start, count, bottom, top, rect, kGreyCurve, lineWidth, samplingType, fill, opacity);
    break;
  case 1:
    DrawZoneCurve(ctx, values, start, count, bottom, top, rect, mColors, mPositions, transition, lineWidth, fill,
                  samplingType, opacity);
    break;
  default:
    // The map has to be loaded before the curve is drawn, because the painter takes its colours
    // from this layer.
    LoadLoudnessColorMap(ctx, kCurveLayer, transition);
    DrawColorMapCurve(ctx, values, start, count, bottom, top, rect, rect.W(), lineWidth, kCurveLayer, samplingType,
                      fill, opacity);
    // The true-peak curve uses the same layer, so the stops are dropped once this draw is done.
    layers[kCurveLayer].ClearStops();
    break;
  }
}

void GraphsDraw::DrawShortTermGraph(qg_context& ctx, int start, int count, const RectF& rect, double lineWidth,
                                    int samplingType)
{
  DrawLoudnessGraph(ctx, kShortTermSeries, start, count, rect, lineWidth, samplingType);
}

void GraphsDraw::DrawMomentaryGraph(qg_context& ctx, int start, int count, const RectF& rect, double lineWidth,
                                    int samplingType)
{
  DrawLoudnessGraph(ctx, kMomentarySeries, start, count, rect, lineWidth, samplingType);
}

void GraphsDraw::DrawLine(qg_context& ctx, int id, int start, int count, const RectF& rect, double lineWidth,
                          int samplingType, const ColorARGB& color)
{
  const std::span<const float> values = FloatSeries(id, start, count, samplingType, Columns(rect));
  const int top = static_cast<int>(Param(Param::LoudnessScaleOffset));
  const int span = std::max(1, static_cast<int>(Param(Param::LoudnessScaleRange)));
  // A plain line in one colour: no fill, full opacity and no zones, but on the same scale as the
  // loudness graph.
  DrawCurve(ctx, values, start, count, top - span, top, rect, color, lineWidth, samplingType, false, 1.0f);
}

void GraphsDraw::DrawShortTermLine(qg_context& ctx, int start, int count, const RectF& rect, double lineWidth,
                                   int samplingType, bool lightPage)
{
  DrawLine(ctx, kShortTermSeries, start, count, rect, lineWidth, samplingType,
           lightPage ? ColorARGB{255, 129, 135, 137} : kLightGrey);
}

void GraphsDraw::DrawMomentaryLine(qg_context& ctx, int start, int count, const RectF& rect, double lineWidth,
                                   int samplingType, bool lightPage)
{
  DrawLine(ctx, kMomentarySeries, start, count, rect, lineWidth, samplingType,
           lightPage ? ColorARGB{255, 129, 135, 137} : kGreyCurve);
}

void GraphsDraw::DrawTruePeakGraph(qg_context& ctx, int start, int count, const RectF& rect, double lineWidth,
                                   int samplingType, bool strip, bool curve, bool grey)
{
  // Fetched once for both the curve and the strip, as start and count are already converted
  // afterwards and must not be converted again.
  const std::span<const float> values = FloatSeries(kTruePeakSeries, start, count, samplingType, Columns(rect));
  if (curve)
  {
    BuildTruePeakZones(mPositions, mColors, grey);
    const int top = static_cast<int>(Param(Param::PeakMeterScaleOffset));
    const int span = std::max(1, static_cast<int>(Param(Param::PeakMeterScaleRange)));
    const int bottom = top - span;
    const bool fill = ParamOn(Param::TruePeakFillGraph);
    const float opacity = static_cast<float>(Param(Param::GraphFillOpacity) / 100.0);
    switch (static_cast<int>(Param(Param::TruePeakGraphColors)))
    {
    case 0:
      DrawCurve(ctx, values, start, count, bottom, top, rect, kGreyCurve, lineWidth, samplingType, fill, opacity);
      break;
    case 1:
      DrawZoneCurve(ctx, values, start, count, bottom, top, rect, mColors, mPositions, 0.0, lineWidth, fill,
                    samplingType, opacity);
      break;
    default:
      LoadTruePeakColorMap(ctx, mPositions, mColors, kCurveLayer, 0.0);
      DrawColorMapCurve(ctx, values, start, count, bottom, top, rect, rect.W(), lineWidth, kCurveLayer, samplingType,
                        fill, opacity);
      layers[kCurveLayer].ClearStops();
      break;
    }
  }
  if (strip)
  {
    // The strip takes a sixtieth of the height but at least 1: a graph 300 high gets a strip of 5.
    const RectF stripRect(rect.left, rect.top, rect.right, rect.top + std::max(1.0f, rect.H() / 60.0f));
    // The limit is rounded as in BuildTruePeakZones, so the strip and the red zone use the same
    // threshold.
    DrawThresholdBand(ctx, values, start, count, RoundToOneDecimal(Param(Param::TruePeakMax)), stripRect,
                      {255, 255, 0, 0}, samplingType);
  }
}

void GraphsDraw::DrawStateShading(qg_context& ctx, int start, int count, const RectF& rect, int samplingType,
                                  bool lightPage)
{
  const std::span<const std::uint8_t> flags = ByteSeries(kPauseSeries, start, count, samplingType, Columns(rect));
  DrawFlagBand(ctx, flags, start, count, rect, lightPage ? ColorARGB{25, 0, 0, 0} : ColorARGB{25, 255, 255, 255},
               samplingType);
}

void GraphsDraw::DrawWarmUpShading(qg_context& ctx, int start, int count, const RectF& rect, int samplingType)
{
  // In full resolution with sampling type 1, a column spanning several positions holds the highest
  // state among those visited, so it reads 0 only if all of them were 0.
  const std::span<const std::uint8_t> states = ByteSeries(kStateSeries, start, count, samplingType, Columns(rect));
  DrawClearFlagBand(ctx, states, start, count, rect, {25, 255, 0, 0}, samplingType);
}

void GraphsDraw::DrawDialogueBar(qg_context& ctx, int start, int count, RectF& rect, int samplingType,
                                 int missingAtEnd)
{
  const float h = rect.H();
  const float g = std::max(1.0f, h / 60.0f);
  // Places the bar below the true-peak strip, which has the height `g`. For a height of 600, g is
  // 10, the bar starts 15 below the top and is 5 high.
  const float barTop = rect.top + g + std::max(2.0f, h / 120.0f);
  const float barHeight = std::max(1.0f, g / 2.0f);
  // Counts the positions at the view's end that have no decision yet: 205 when it ends at the
  // newest data, 105 when it ends 100 earlier, and 0 from 205 on.
  const int missing = std::min(std::max(kDialogueLead - missingAtEnd, 0), kDialogueLead);
  // Shortens the bar by the undecided share: 205 missing out of 1000 ends it at 79.5 percent of
  // the width.
  const float right = count > 0 ? rect.left + rect.W() * (1.0f - static_cast<float>(missing) / count) : rect.left;
  rect = RectF(rect.left, barTop, right, barTop + barHeight);
  // The flag for a position is stored 205 positions later, so reading starts that far ahead to
  // line the bar up with its audio.
  int first = start + kDialogueLead;
  int shown = count - missing;
  // The rect has already been narrowed, so the column count fits the shortened bar.
  const std::span<const std::uint8_t> flags = ByteSeries(kSpeechSeries, first, shown, samplingType, Columns(rect));
  DrawFlagBand(ctx, flags, first, shown, rect, {255, 124, 114, 255}, samplingType);
}

void GraphsDraw::DrawDynamicsGraph(qg_context& ctx, int start, int count, const RectF& rect, double extent,
                                   double lineWidth, int samplingType)
{
  const std::span<const float> values = FloatSeries(kDynamicsSeries, start, count, samplingType, Columns(rect));
  DrawMirroredColorMapCurve(ctx, values, start, count, 0.0, Param(Param::DynamicsScaleRange), rect, extent,
                            lineWidth, samplingType, static_cast<float>(Param(Param::GraphFillOpacity) / 100.0));
}

double GraphsDraw::RelativeGateLevel(const GatedPowerSet::Tally& tally, double relativeFactor)
{
  if (tally.count <= 0)
    return kNoValueDb;
  // The gate is relative to the mean power of the counted blocks. A mean of 0.01 with factor 0.1
  // gives 0.001, which is -30 dB.
  const double power = tally.sum / static_cast<double>(tally.count) * relativeFactor;
  // The comparison keeps powers too small to measure away from the logarithm, and the maximum
  // stops the result from falling below the no-value level.
  return power > LoudnessMeter::kEmptyPower ? std::max(10.0 * std::log10(power), kNoValueDb) : kNoValueDb;
}

void GraphsDraw::DrawRelativeGateLine(qg_context& ctx, const RectF& rect, double lineWidth)
{
  // The gated set is the audio thread's: its published tally stands for it.
  if (engine != nullptr)
    relativeGateTally = engine->PublishedIntegratedTally();
  // Converts the offset from decibels to a power factor: -10 becomes 0.1.
  const double factor = std::pow(10.0, Param(Param::RelativeGate) / 10.0);
  const double level = RelativeGateLevel(relativeGateTally, factor);
  DrawDashedLevelLine(ctx, rect, level, std::max(1, static_cast<int>(Param(Param::LoudnessScaleRange))),
                      static_cast<int>(Param(Param::LoudnessScaleOffset)), lineWidth);
}

void GraphsDraw::DrawDashedLevelLine(qg_context& ctx, const RectF& rect, double level, double span, double top,
                                     double lineWidth)
{
  // The span is a divisor in the next step.
  if (span == 0.0)
    return;
  // Higher levels lie nearer the top. In a rect from 0 to 300 with top -10 and span 30, level -25
  // gives 150, plus half the line width.
  const double y = rect.top + (rect.bottom - rect.top) * (top - level) / span + lineWidth / 2.0;
  ctx.save();
  // Each dash is 12 long with a gap of 8, built as separate segments of one path and stroked
  // together.
  for (double x = rect.left; x < rect.right; x += 20.0)
  {
    ctx.move_to(x, y);
    ctx.line_to(x + 12.0, y);
  }
  SetColor(ctx, kLevelLine);
  ctx.set_line_width(lineWidth);
  ctx.apply_stroke_options(pathOptions);
  ctx.stroke();
  ctx.restore();
}

// ---------------------------------------------------------------- colour-map loaders

void GraphsDraw::LoadZoneColorMap(qg_context& ctx, const std::vector<double>& positions,
                                  const std::vector<ColorARGB>& colors, int layer, double transition, int top, int span)
{
  GraphColorMap& map = layers[layer];
  map.ClearStops();
  map.top = top;
  map.span = span;
  // Tells the map that its stops are shares of the range given by top and span, not values in
  // scale units.
  map.normalising = true;
  // Full opacity is used here because the fill opacity is passed separately to the curve painter.
  const std::vector<ColorARGB> adjusted = AdjustFillColors(colors, 1.0f, Contrast());
  const std::size_t n = std::min(adjusted.size(), positions.size());
  for (std::size_t i = 0; i < n; ++i)
  {
    // The lowest zone's two stops coincide at its own limit, whereas AddZoneStops starts that zone
    // at 0.
    const double p = i == 0 ? positions[0] : positions[i - 1];
    map.AddStop(transition > 0.0 ? std::min(positions[i], p + transition) : p, adjusted[i]);
    map.AddStop(positions[i], adjusted[i]);
  }
  // Must follow the last AddStop, since the lookup is made from the stops.
  map.RebuildLookup(ctx);
}

void GraphsDraw::LoadLoudnessColorMap(qg_context& ctx, int layer, double transition)
{
  // Local lists leave the shared zone lists of the calling draw untouched.
  std::vector<double> positions;
  std::vector<ColorARGB> colors;
  BuildLoudnessZones(positions, colors, false);
  LoadZoneColorMap(ctx, positions, colors, layer, transition, static_cast<int>(Param(Param::LoudnessScaleOffset)),
                   std::max(1, static_cast<int>(Param(Param::LoudnessScaleRange))));
}

void GraphsDraw::LoadTruePeakColorMap(qg_context& ctx, const std::vector<double>& positions,
                                      const std::vector<ColorARGB>& colors, int layer, double transition)
{
  LoadZoneColorMap(ctx, positions, colors, layer, transition, static_cast<int>(Param(Param::PeakMeterScaleOffset)),
                   std::max(1, static_cast<int>(Param(Param::PeakMeterScaleRange))));
}

void GraphsDraw::LoadDynamicsColorMap(qg_context& ctx, int layer, bool rebuild)
{
  GraphColorMap& map = layers[layer];
  map.ClearStops();
  // The stops added below are raw dynamics values, so they are not scaled to a range.
  map.normalising = false;
  const float contrast = Contrast();
  struct Stop
  {
    int threshold;
    int enable; // -1: always
    ColorARGB color;
  };
  // The thresholds here are parameter indices, read in the loop, and not values as in
  // BuildLoudnessZones.
  const Stop stops[] = {
      {Param::DynamicsGrayThreshold, -1, kDarkGrey},
      {Param::DynamicsRedThreshold, Param::DynamicsRedEnabled, kZoneRed},
      {Param::DynamicsOrangeThreshold, Param::DynamicsOrangeEnabled, {255, 227, 117, 55}},
      {Param::DynamicsYellowThreshold, Param::DynamicsYellowEnabled, {255, 251, 198, 72}},
      {Param::DynamicsGreenThreshold, Param::DynamicsGreenEnabled, {255, 128, 220, 126}},
      {Param::DynamicsBlueThreshold, Param::DynamicsBlueEnabled, {255, 120, 152, 203}},
  };
  double last = 0.0, secondToLast = 0.0;
  for (const Stop& stop : stops)
  {
    if (stop.enable >= 0 && !ParamOn(stop.enable))
      continue;
    // Keeps the last two limits to size the zone added after the loop: limits 15 and 20 put its
    // stop at 25. If grey alone is enabled, the width is measured from 0.
    secondToLast = last;
    last = Param(stop.threshold);
    map.AddStop(last, AdjustFillColor(stop.color, 1.0f, contrast));
  }
  // One zone above the highest limit, as wide as the last one (at least 1 LU).
  map.AddStop(last + std::max(last - secondToLast, 1.0), AdjustFillColor({255, 50, 46, 103}, 1.0f, contrast));
  // With `rebuild` false the stops are replaced but the lookup is not remade here.
  if (rebuild)
    map.RebuildLookup(ctx);
}

void GraphsDraw::ReleaseCachedSurfaces()
{
  for (GraphColorMap& layer : layers)
    layer.ReleaseSurfaces();
}
