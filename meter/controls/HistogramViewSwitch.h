#pragma once
// Three round icon tabs (loudness, dynamics, true peak) choosing the histogram the meter shows.
// The chosen view lives in its parameter, read at every draw; a press writes it and repaints the
// editor, and the plug-in's change handler shows the view's groups. Entering the loudness tab
// regrows its sound waves one after another, entering the dynamics tab its waveform; hovering the
// true-peak tab makes its wave taller. GUI thread only.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"

#include <array>

class HistogramViewSwitch : public IControl
{
public:
  static constexpr int kTabCount = 3;

  HistogramViewSwitch(IPlugBase* plug, const RectF& rect,
                      const AnimationClock& clock = AnimationClock::Steady());

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  void OnAttached() override;
  void Draw(IGraphics& graphics) override;

  int HoveredTab() const { return mHovered; }
  // All zero until the first draw.
  const RectF& TabRect(int i) const { return mTabRects[static_cast<std::size_t>(i)]; }
  const ControlAnimation& Hover(int i) const { return mHover[static_cast<std::size_t>(i)]; }
  const ControlAnimation& Selection(int i) const { return mSelection[static_cast<std::size_t>(i)]; }
  // The loudness icon's arcs (1 outermost) and the dynamics icon's waveform.
  const ControlAnimation& Wave(int i) const { return mWaves[static_cast<std::size_t>(i)]; }
  const ControlAnimation& Waveform() const { return mWaveform; }
  // Amplitude of the true-peak icon's wave now, and the distance E between its inner limits.
  double TruePeakAmplitude() const;
  double TruePeakSpan() const;

private:
  void DrawIconFrame(qg_context& ctx, int tab) const;
  void DrawLoudnessIcon(qg_context& ctx, const RectF& tab) const;
  void DrawDynamicsIcon(qg_context& ctx, const RectF& tab) const;
  void DrawTruePeakIcon(qg_context& ctx, const RectF& tab) const;

  int mHovered = -1;
  std::array<RectF, kTabCount> mTabRects{};
  std::array<ControlAnimation, kTabCount> mHover;
  std::array<ControlAnimation, kTabCount> mSelection;
  std::array<ControlAnimation, 3> mWaves;
  ControlAnimation mWaveform;
};
