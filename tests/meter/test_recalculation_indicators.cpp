// The re-measurement of a range selected on the loudness graph, end to end: the readouts show
// what a direct measurement of the same audio gives, the pill shows the range and clears it,
// the spinner runs while the engine works, and a run the engine refuses is undone and reported.
#include "tests/meter/support_graph_bench.h"

#include "WDL/IPlug/graphics/IGraphics.h"
#include "engine/QuorvanRecalculate.h"
#include "meter/core/ParameterIndex.h"
#include "meter/displays/RecalculationIndicators.h"
#include "tests/engine/support_loudness.h"
#include "tests/meter/recording_message_box.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
constexpr float kY = 260.f;
const MouseModifiers kCtrl(true, false, false, true);

struct IndicatorBench : GraphBench
{
  IndicatorBench()
  {
    SetParam(Param::GraphWindowSize, 4); // 60 s
    SetParam(Param::CustomWindowLength, 0);
    signal = Programme({{30.0, -20.0}, {20.0, -30.0}});
    Feed(signal);
    pill = new RecalculateSelectionIndicator(meter.get(), *selection, RectF(350, 485, 495, 505), clock);
    spinner = new RecalculateLoadingAnimation(RectF(630, 50, 660, 80), *selection, clock);
    editor->AddControl(pill);
    editor->AddControl(spinner);
    box = new RecordingMessageBox();
    editor->AddControl(box);
    editor->SetMessageBoxControl(box);
    editor->EnableCustomMessageBox(true);
    Draw(*loudness);
  }
  void Select(int first, int last)
  {
    loudness->OnMouseDown(XOf(first), kY, kCtrl);
    loudness->OnMouseDrag(XOf(last), kY, XOf(last) - XOf(first), 0, kCtrl);
    loudness->OnMouseUp(XOf(last), kY, kCtrl);
  }
  // One editor tick of 6 ms: the controls' ticks and the animations.
  void EditorTick()
  {
    clock.AdvanceMs(6);
    RectF dirty;
    editor->IsDirty(dirty);
  }
  void WaitIdle()
  {
    for (int k = 0; k < 20000 && meter->GetRecalculation().IsBusy(); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The part of the programme between two positions, measured on an engine of its own.
  std::unique_ptr<LoudnessMeter> MeasureDirectly(int first, int last) const
  {
    const int64_t perPosition = static_cast<int64_t>(signal.rateHz / 100);
    testsignals::Signal part(signal.rateHz, 2);
    for (int c = 0; c < 2; ++c)
    {
      const auto& from = signal.channels[static_cast<size_t>(c)];
      part.channels[static_cast<size_t>(c)].assign(from.begin() + first * perPosition,
                                                   from.begin() + (last + 1) * perPosition);
    }
    return enginetest::Measure(part);
  }

  testsignals::Signal signal;
  RecalculateSelectionIndicator* pill = nullptr;
  RecalculateLoadingAnimation* spinner = nullptr;
  RecordingMessageBox* box = nullptr;
};
} // namespace

TEST(RecalculationIndicators, PillTextOfARange)
{
  struct Row
  {
    int first, last;
    const char* text;
  };
  const Row rows[] = {{6500, 12050, "00:01:05 - 00:02:00"},
                      {-1, -1, "00:00:00 - 00:00:00"},
                      {360000, 366199, "01:00:00 - 01:01:01"}};
  for (const Row& r : rows)
    EXPECT_EQ(RecalculateSelectionIndicator::RangeText(r.first, r.last), r.text);
}

TEST(RecalculationIndicators, SelectedRangeReadsAsTheSameAudioMeasuredDirectly)
{
  IndicatorBench b;
  LoudnessMeter& engine = b.meter->GetEngine();
  const double liveIntegrated = engine.GetReadout(kReadoutIntegratedLufs);
  b.Select(2000, 4000);
  const int first = static_cast<int>(b.Param(Param::SelectionStart));
  const int last = static_cast<int>(b.Param(Param::SelectionEnd));
  ASSERT_NEAR(first, 2000, 1);
  ASSERT_NEAR(last, 4000, 1);
  b.EditorTick();
  b.WaitIdle();
  b.EditorTick();

  const std::unique_ptr<LoudnessMeter> direct = b.MeasureDirectly(first, last);
  // Half of the range at -20 LUFS, half at -30 LUFS (the whole programme: 3 to 2).
  EXPECT_NEAR(engine.GetReadout(kReadoutIntegratedLufs), direct->GetReadout(kReadoutIntegratedLufs), 0.1);
  EXPECT_NEAR(engine.GetReadout(kReadoutIntegratedLufs), -22.6, 0.1);
  EXPECT_NEAR(liveIntegrated, -21.9, 0.1);
  EXPECT_NEAR(engine.GetReadout(kReadoutMaxMomentaryLufs), direct->GetReadout(kReadoutMaxMomentaryLufs), 0.1);
  EXPECT_NEAR(engine.GetReadout(kReadoutMaxTruePeakDbtp), direct->GetReadout(kReadoutMaxTruePeakDbtp), 0.2);
  EXPECT_NEAR(engine.GetReadout(kReadoutLoudnessRangeLu), direct->GetReadout(kReadoutLoudnessRangeLu), 1.0);

  // The pill is shown and hit-testable; hovering cross-fades its text into "DISMISS".
  b.Draw(*b.pill);
  for (int i = 0; i < 60; ++i)
    b.EditorTick();
  EXPECT_EQ(b.pill->ShowAnimation().GetValue(), 1.0);
  EXPECT_TRUE(b.pill->IsHit(400, 495));
  b.Draw(*b.pill);
  const RenderTarget& t = b.target;
  const int timeText = t.CountNot(350, 485, 495, 505, 229, 127, 0, 40);
  b.pill->OnMouseOver(400, 495, MouseModifiers());
  for (int i = 0; i < 60; ++i)
    b.EditorTick();
  EXPECT_EQ(b.pill->HoverAnimation().GetValue(), 1.0);
  b.Draw(*b.pill);
  // "DISMISS" has fewer dark pixels than "00:00:10 - 00:00:30".
  const int dismissText = t.CountNot(350, 485, 495, 505, 229, 127, 0, 40);
  EXPECT_GT(dismissText, 20);
  EXPECT_LT(dismissText, timeText);

  // A click clears the selection: the readouts are live again and tracking is back on.
  b.pill->OnMouseDown(400, 495, MouseModifiers(true));
  EXPECT_EQ(b.Param(Param::SelectionStart), -1.0);
  EXPECT_EQ(b.Param(Param::SelectionEnd), -1.0);
  EXPECT_EQ(b.Param(Param::GraphTracking), 1.0);
  b.EditorTick();
  EXPECT_EQ(engine.GetReadout(kReadoutIntegratedLufs), engine.LiveReadout(kReadoutIntegratedLufs));
  b.Draw(*b.pill);
  for (int i = 0; i < 60; ++i)
    b.EditorTick();
  EXPECT_FALSE(b.pill->IsHit(400, 495));
  EXPECT_TRUE(b.box->boxes.empty());
}

TEST(RecalculationIndicators, SpinnerFadesOutWhenTheRunEndsAndTurnsAllTheTime)
{
  IndicatorBench b;
  b.Select(500, 4500);
  for (int i = 0; i < 80; ++i)
  {
    b.EditorTick();
    b.WaitIdle();
  }
  EXPECT_EQ(b.spinner->Fade().GetValue(), 0.0);
  EXPECT_NEAR(b.spinner->Phase(), 80 * 0.03, 1e-9);
  EXPECT_NE(b.meter->GetEngine().GetReadout(kReadoutIntegratedLufs),
            b.meter->GetEngine().LiveReadout(kReadoutIntegratedLufs));
}

TEST(RecalculationIndicators, RefusedRunClearsTheSelectionAndIsReportedOnce)
{
  IndicatorBench b;
  // Every push of this recalculator fails; the engine reads its selection from it.
  QuorvanRecalculate refusing(false);
  refusing.Attach(b.meter->GetEngine());
  b.Select(1000, 3000);
  ASSERT_GE(b.Param(Param::SelectionStart), 0.0);
  for (int i = 0; i < 20; ++i)
    b.EditorTick();
  EXPECT_EQ(b.Param(Param::SelectionStart), -1.0);
  EXPECT_EQ(b.Param(Param::SelectionEnd), -1.0);
  EXPECT_FALSE(refusing.SelectionActive());
  EXPECT_FALSE(refusing.IsBusy());
  EXPECT_EQ(b.spinner->Fade().GetValue(), 0.0);
  ASSERT_EQ(b.box->boxes.size(), 1u);
  EXPECT_EQ(b.box->boxes[0].text, refusing.PushError());
  EXPECT_FALSE(b.box->boxes[0].text.empty());
  // The readouts are live, not a range that was never measured.
  LoudnessMeter& engine = b.meter->GetEngine();
  EXPECT_EQ(engine.GetReadout(kReadoutIntegratedLufs), engine.LiveReadout(kReadoutIntegratedLufs));
  // The meter's own recalculator goes back to the engine before `refusing` is destroyed.
  b.meter->GetRecalculation().Attach(engine);
}
