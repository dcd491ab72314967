#pragma once
// The meter scales: lines and labels of the loudness scale (LUFS, or LU relative to the
// target), the true-peak scale and the dynamics (PLR) scale, on the same value ranges as the
// graphs. A mix-in: the displays and the scale decorations own one and call it from their draw.
// Each scale is first laid out as a list of lines or labels (kept for tests and reused, so a
// draw allocates nothing once the lists have grown), then stroked or shown. GUI thread only;
// every call reads the current parameters.

#include "qgraphics/qg_types.h"
#include "qgraphics/qgraphics_text.h"

#include <string>
#include <vector>

class IPlugBase;
struct qg_context;

struct ScaleLine
{
  int value = 0; // the value on the scale (relative in relative mode)
  double y = 0.0;
  ColorARGB color;
  double width = 1.0;
};

struct ScaleLabel
{
  std::string text;
  double y = 0.0;
  ColorARGB color;
};

class ScaleDraw
{
public:
  static constexpr int kCompact = 0;
  static constexpr int kRelaxed = 1;
  static constexpr int kRelaxedStreaming = 2;

  explicit ScaleDraw(const IPlugBase* plug);
  virtual ~ScaleDraw() = default;

  void DrawLoudnessScaleLines(qg_context& ctx, const ColorARGB& color, double lineWidth, const RectF& rect,
                              bool plainTarget, bool targetEmphasis, bool thresholdLines);
  void DrawLoudnessScaleText(qg_context& ctx, const ColorARGB& color, double fontSize, const RectF& rect);
  void DrawTruePeakScaleLines(qg_context& ctx, const ColorARGB& color, const RectF& rect, double opacity,
                              bool plainThreshold, bool thresholdEmphasis);
  void DrawTruePeakScaleText(qg_context& ctx, const ColorARGB& color, double fontSize, const RectF& rect);
  void DrawPlrScaleLines(qg_context& ctx, const ColorARGB& color, double lineWidth, const RectF& rect, bool centred);
  void DrawPlrScaleText(qg_context& ctx, const ColorARGB& color, double fontSize, const RectF& rect, bool centred);

  // The layouts the draws use.
  const std::vector<ScaleLine>& LoudnessLines(const ColorARGB& color, double lineWidth, const RectF& rect,
                                              bool plainTarget, bool targetEmphasis, bool thresholdLines);
  const std::vector<ScaleLabel>& LoudnessLabels(const ColorARGB& color, const RectF& rect);
  const std::vector<ScaleLine>& TruePeakLines(const ColorARGB& color, const RectF& rect, double opacity,
                                              bool plainThreshold, bool thresholdEmphasis);
  const std::vector<ScaleLabel>& TruePeakLabels(const ColorARGB& color, const RectF& rect);
  const std::vector<ScaleLine>& PlrLines(const ColorARGB& color, double lineWidth, const RectF& rect, bool centred);
  const std::vector<ScaleLabel>& PlrLabels(const ColorARGB& color, const RectF& rect, bool centred);
  // The grid step of the dynamics scale for a span.
  static int PlrStep(double span);

  float targetLineFactor = 1.0f;
  StrokeOptions pathOptions;

protected:
  const IPlugBase* mScalePlug;

private:
  struct Segment
  {
    int lower, upper, step;
  };
  struct SegmentList
  {
    const Segment* segments;
    int count;
    int separation;
  };
  enum class Walk
  {
    kLines,
    kLabels
  };

  double Param(int index) const;
  bool ParamOn(int index) const { return Param(index) >= 0.5; }
  SegmentList LoudnessSegments() const;
  // The loudness candidates: grid values outside the target's separation, the target and
  // (with the coloured flag) the zone thresholds, whatever segment they fall in.
  template <class Emit> void WalkLoudness(const RectF& rect, double unitOffset, Walk walk, Emit&& emit);
  bool IsNearTargetOrThreshold(int absolute, int separation, bool coloured) const;
  bool IsThresholdValue(int absolute, int separation, bool coloured, bool targetCheck) const;
  // The enabled zone threshold equal to the level, or -1.
  int EnabledThresholdAt(int absolute) const;
  ColorARGB ThresholdLineColor(int thresholdIndex) const;
  int TruePeakStep(int type, int span) const;
  void StrokeLines(qg_context& ctx, const RectF& rect);
  // Each label right-aligned in the rect's width, `half` above and below its line.
  void ShowLabels(qg_context& ctx, double size, double half, const RectF& rect, bool defaultFont);

  std::vector<ScaleLine> mLines;
  std::vector<ScaleLabel> mLabels;
  qgraphics_text mText;
};
