#pragma once
// The three time graphs on a measuring meter, drawn into an image on the meter's own editor, with
// the display properties ticked by hand: feed a programme, tick, then point, drag and draw.

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/displays/GraphDisplays.h"
#include "meter/displays/GraphSelection.h"
#include "meter/displays/PLRDisplayHorizontal.h"
#include "tests/meter/displays/support_render.h"
#include "tests/meter/support_state.h"
#include "tests/support/TestSignals.h"
#include "tests/support/TempConfigDir.h"

#include <memory>

class GraphBench
{
public:
  static inline const RectF kGraphRect{780, 60, 1380, 465};

  explicit GraphBench(double scale = 1.0);
  ~GraphBench();
  GraphBench(const GraphBench&) = delete;
  GraphBench& operator=(const GraphBench&) = delete;

  // Through the meter's block processing (10 ms blocks), then one display tick.
  void Feed(const testsignals::Signal& signal);
  // A stereo sine programme: each part its seconds at its loudness.
  testsignals::Signal Programme(std::initializer_list<std::pair<double, double>> secondsAndLufs) const;
  // One display tick that updates the scroll state whatever the pacing.
  void Tick();
  void Draw(IControl& control, bool clear = true) { DrawInto(target, control, clear); }
  void DrawInto(RenderTarget& image, IControl& control, bool clear);
  double Param(int index) const { return meter->GetParam(index)->Value(); }
  void SetParam(int index, double value) { meter->GetParam(index)->Set(value); }
  // The x that the last draw maps the position onto.
  float XOf(int position) const;

  TempConfigDir config;
  ManualAnimationClock clock;
  std::unique_ptr<StateTestMeter> meter;
  std::unique_ptr<DisplayProperties> display;
  IGraphics* editor = nullptr;
  RenderTarget target;
  GraphSelection* selection = nullptr;
  // Owned by the editor.
  LoggerDisplay* loudness = nullptr;
  TruePeakDisplay* truePeak = nullptr;
  PLRDisplayHorizontal* dynamics = nullptr;
};
