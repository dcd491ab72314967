#pragma once
// The vertical meters beside the readouts: the loudness bar (momentary or short-term), the
// dynamics bar standing on the short-term level, the loudness-range brackets over the bars
// and the short-term triangle marker. Each reads the engine (the selection's values while one
// is set) and hands the value to a bar painter of GraphsDraw. They redraw only when what they
// show moves by at least 1/8 unit or a parameter changed, not at every redraw check.

#include "WDL/IPlug/graphics/IControl.h"
#include "meter/displays/GraphsDraw.h"
#include "meter/displays/ParamWatch.h"

#include <array>
#include <cstdint>

class LoudnessMeter;

// A picture summarised as a few whole numbers: the displays compare it with the one drawn.
using BarPictureKey = std::array<std::int64_t, 3>;
// A fraction of a height in 1/8 units: the finest step the bars show.
std::int64_t EighthUnits(double fraction, double height);

class MeterBarControl : public IControl, public GraphsDraw
{
public:
  MeterBarControl(IPlugBase* plug, const RectF& rect, const LoudnessMeter& engine);
  void OnWindowClose() override { ReleaseCachedSurfaces(); }
  bool IsDirty() override;
  // What the next draw would show.
  virtual BarPictureKey Key() const = 0;

protected:
  double ParamValue(int index) const;
  // The loudness scale position of a level, 0 at the scale top, 1 at its bottom.
  double LoudnessFraction(double level) const;
  void Drawn() { mDrawnKey = Key(); }

  const LoudnessMeter& mEngine;
  ParamWatch mParams;
  BarPictureKey mDrawnKey{};
};

class LoudnessMeterBar : public MeterBarControl
{
public:
  // kind: kReadoutMomentaryLufs or kReadoutShortTermLufs.
  LoudnessMeterBar(IPlugBase* plug, const LoudnessMeter& engine, const RectF& rect, int kind);
  BarPictureKey Key() const override;
  void Draw(IGraphics& graphics) override;

private:
  int mKind;
};

class DynamicRangeMeter : public MeterBarControl
{
public:
  DynamicRangeMeter(const LoudnessMeter& engine, IPlugBase* plug, const RectF& rect);
  BarPictureKey Key() const override;
  void Draw(IGraphics& graphics) override;
};

class LraMeter : public MeterBarControl
{
public:
  static constexpr double kEqual = 1e-7;
  LraMeter(const LoudnessMeter& engine, IPlugBase* plug, const RectF& rect);
  BarPictureKey Key() const override;
  void Draw(IGraphics& graphics) override;
};

class MeterTriangle : public IControl
{
public:
  MeterTriangle(IPlugBase* plug, const LoudnessMeter& engine, const RectF& rect, float size);
  // The y of the marker's point for a short-term level.
  double MarkerY(double level) const;
  bool IsDirty() override;
  void Draw(IGraphics& graphics) override;

private:
  const LoudnessMeter& mEngine;
  float mSize;
  ParamWatch mParams;
  std::int64_t mDrawnY = 0;
};
