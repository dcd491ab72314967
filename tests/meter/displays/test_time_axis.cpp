// The graphs' time axis: the label step by window length, the placement of the labels from each
// form's reference, their texts by mode and parameter 85, and the row under the graphs drawn over
// a measured history.
#include "meter/core/ParameterIndex.h"
#include "meter/core/TransportTracker.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/displays/TimelineDraw.h"
#include "tests/engine/support_loudness.h"
#include "tests/meter/displays/support_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Form = TimelineDraw::Form;

TEST(TimeAxis, LabelStepByWindowLength)
{
  // Windows are counted in positions of 10 ms, 100 to a second. Where neighbouring rows differ by
  // one position they pin a limit from both sides: 599 (5.99 s) still gets 1 s labels, 600 gets 2
  // s.
  const struct
  {
    int64_t window;
    int step;
  } rows[] = {{1, 1},          {599, 1},         {600, 2},         {1099, 2},        {1100, 5},
              {3099, 5},       {3100, 15},       {6099, 15},       {6100, 30},       {12100, 60},
              {54099, 60},     {54100, 120},     {60100, 300},     {270100, 600},    {360100, 900},
              {720100, 1800},  {1440100, 3600},  {4320099, 3600},  {4320100, 7200},  {8640099, 7200},
              {8640100, 18000}};
  for (const auto& row : rows)
    EXPECT_EQ(TimelineDraw::StepSecondsForWindow(row.window), row.step) << row.window;
}

struct Expected
{
  // Where the text starts, in pixels; it may lie outside the row on either side.
  float x;
  const char* text;
};

void ExpectLabels(const std::vector<TimelineLabel>& labels, const std::vector<Expected>& expected)
{
  // A size mismatch ends this helper before the loop can index past the shorter list; the calling
  // test still goes on to its next case.
  ASSERT_EQ(labels.size(), expected.size());
  for (std::size_t i = 0; i < labels.size(); ++i)
  {
    EXPECT_NEAR(labels[i].x, expected[i].x, 1e-3) << i;
    EXPECT_EQ(labels[i].text, expected[i].text) << i;
  }
}

TEST(TimeAxis, LabelsStartAtTheReferenceRemainderAndRunLeftOneStepApart)
{
  struct Case
  {
    const char* name;
    Form form;
    // The position at the row's right edge: counted back from the newest data for Elapsed, the
    // negated time for the other forms. Its remainder by the step shifts the first label. 350 with
    // steps of 200 leaves 150, so "2s" stands 150 * 0.6 = 90 px beyond the edge at 690; -300
    // leaves -100, so "00:00:02" stands at 540.
    int64_t reference;
    // An input of its own, so a case need not follow the step table: the hour labels use 3600 s
    // where the table gives 7200 s for that window.
    int step;
    double window;
    // The list ends with the first label that starts left of the row, as its text may still reach
    // in. Each distance from the first label is truncated from the full product, not summed from
    // truncated steps: at a window of 700, 171.43, 342.86, 514.29 and 685.71 px become 171, 342,
    // 514 and 685. The first label keeps its fraction, as in 480.6.
    std::vector<Expected> labels;
  };
  // A 600 px row from 0 to 600; a 10 s window is 0.6 px per position.
  const Case cases[] = {
      {"live edge", Form::Elapsed, 0, 2, 1000,
       {{600, "0s"}, {480, "2s"}, {360, "4s"}, {240, "6s"}, {120, "8s"}, {0, "10s"}, {-120, "12s"}}},
      {"scrolled back 3.5 s", Form::Elapsed, 350, 2, 1000,
       {{690, "2s"}, {570, "4s"}, {450, "6s"}, {330, "8s"}, {210, "10s"}, {90, "12s"}, {-30, "14s"}}},
      {"counted from a 10 s history's start", Form::ElapsedInverted, -1000, 2, 1000,
       {{600, "10s"}, {480, "8s"}, {360, "6s"}, {240, "4s"}, {120, "2s"}, {0, "0s"}, {-120, "-2s"}}},
      {"time code reaching 1 s into the future", Form::TimeCode, -100 - 1000, 2, 1000,
       {{540, "00:00:10"}, {420, "00:00:08"}, {300, "00:00:06"}, {180, "00:00:04"}, {60, "00:00:02"},
        {-60, "00:00:00"}}},
      {"time code before the origin", Form::TimeCode, -300, 2, 1000,
       {{540, "00:00:02"}, {420, "00:00:00"}, {300, "-00:00:02"}, {180, "-00:00:04"}, {60, "-00:00:06"},
        {-60, "-00:00:08"}}},
      {"time of day past midnight", Form::TimeOfDay, -(999 + 100 * 86398), 2, 1000,
       {{480.6f, "24:00:06"}, {360.6f, "24:00:04"}, {240.6f, "24:00:02"}, {120.6f, "24:00:00"},
        {0.6f, "23:59:58"}, {-119.4f, "23:59:56"}}},
      // 600 / 700 px per position: the distance to the first label is truncated to whole pixels.
      {"whole-pixel steps", Form::Elapsed, 0, 2, 700, {{600, "0s"}, {429, "2s"}, {258, "4s"}, {86, "6s"}, {-85, "8s"}}},
      {"hour labels", Form::Elapsed, 0, 3600, 8640000,
       {{600, "0s"}, {575, "1h"}, {550, "2h"}, {525, "3h"}, {500, "4h"}, {475, "5h"}, {450, "6h"}, {425, "7h"},
        {400, "8h"},  {375, "9h"}, {350, "10h"}, {325, "11h"}, {300, "12h"}, {275, "13h"}, {250, "14h"},
        {225, "15h"}, {200, "16h"}, {175, "17h"}, {150, "18h"}, {125, "19h"}, {100, "20h"}, {75, "21h"},
        {50, "22h"},  {25, "23h"},  {0, "24h"},  {-25, "25h"}}},
      {"no window", Form::Elapsed, 0, 2, 0, {}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    std::vector<TimelineLabel> labels;
    TimelineDraw::PlaceLabels(c.form, c.reference, c.step, c.window, 0.f, 600.f, labels);
    ExpectLabels(labels, c.labels);
  }
  // The old entry shows that the output list is emptied even when nothing can be placed.
  std::vector<TimelineLabel> labels{{1.f, "stale"}};
  TimelineDraw::PlaceLabels(Form::Elapsed, 0, 2, 1000, 600.f, 600.f, labels);
  EXPECT_TRUE(labels.empty()) << "no width";
}

TEST(TimeAxis, PositionTextsByMode)
{
  // A minus sign leads the whole text instead of marking each part. From an hour on the seconds
  // are left out, so 3661 s reads "1h 1m", and clock hours run past 24 instead of wrapping.
  const struct
  {
    MeasurementMode mode;
    int64_t seconds;
    const char* text;
  } rows[] = {
      {MeasurementMode::Elapsed, 59, "59s"},          {MeasurementMode::Elapsed, 90, "1m 30s"},
      {MeasurementMode::Continuous, 3661, "1h 1m"},   {MeasurementMode::Elapsed, -90, "-1m 30s"},
      {MeasurementMode::TimeCode, 3725, "01:02:05"},  {MeasurementMode::TimeCode, -5, "-00:00:05"},
      {MeasurementMode::SystemTime, 90000, "25:00:00"}, {MeasurementMode::SystemTime, 0, "00:00:00"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(TimelineDraw::PositionText(row.mode, row.seconds), row.text) << row.seconds;
}

// The row under the graphs over 10 s of measured history.
class LoggerTextTest : public ::testing::Test
{
protected:
  // The five whole days must not show in the labels: time of day counts from 86398 s, not from
  // 518398 s.
  static int64_t LateEvening() { return 5 * TransportTracker::kSecondsPerDay + 86398; } // 23:59:58

  void SetUp() override
  {
    // The clock has to be replaced before the start is marked, or the start would be the real time
    // and the time-of-day labels would change with each run.
    mTransport.SetClock(&LateEvening);
    mTransport.MarkStartNow();
    DisplayLinks links;
    links.engine = mBench.engine.get();
    links.plug = &mBench.plug;
    links.transport = &mTransport;
    mDisplay = mBench.Add(new DisplayProperties(links));
    // The row is 600 px wide, so 1000 positions again take 0.6 px each; positions match the
    // placement table's plus 50.
    mAxis = mBench.Add(new LoggerText(*mDisplay, mTransport, &mBench.plug, RectF(50, 10, 650, 30)));
    testsignals::Signal tone(48000, 2);
    testsignals::AppendSine(tone, 10.0, 1000.0, {-20.0, -20.0});
    enginetest::Feed(*mBench.engine, tone);
    mBench.plug.Set(Param::GraphWindowSize, 1); // 10 s
    mBench.plug.Set(Param::InvertTimeCount, 0);
    mDisplay->ForceUpdate();
    mDisplay->OnTick();
  }
  std::vector<TimelineLabel> Labels()
  {
    std::vector<TimelineLabel> labels;
    mAxis->ComputeLabels(50.f, 650.f, labels);
    return labels;
  }

  // Must be declared before the transport tracker, whose initializer uses its plug.
  DisplayBench mBench{700, 40};
  TransportTracker mTransport{mBench.plug};
  DisplayProperties* mDisplay = nullptr;
  LoggerText* mAxis = nullptr;
};

TEST_F(LoggerTextTest, FormFollowsTheModeAndTheCountDirection)
{
  // The inverted count and the time of day below both depend on the history being exactly 10 s
  // long.
  ASSERT_EQ(mDisplay->Length(), 1000);
  mTransport.SetMode(MeasurementMode::Elapsed);
  EXPECT_EQ(mAxis->CurrentForm(), Form::Elapsed);
  std::vector<TimelineLabel> labels = Labels();
  ASSERT_GE(labels.size(), 2u);
  EXPECT_EQ(labels[1].text, "2s");
  EXPECT_FLOAT_EQ(labels[1].x, 530.f);

  mBench.plug.Set(Param::InvertTimeCount, 1);
  EXPECT_EQ(mAxis->CurrentForm(), Form::ElapsedInverted);
  labels = Labels();
  // The right edge is 10 s after the history start, so one 2 s step to the left is 8 s.
  EXPECT_EQ(labels[1].text, "8s") << "time since the history start";
  mTransport.SetMode(MeasurementMode::Continuous);
  EXPECT_EQ(Labels()[1].text, "8s");

  // Parameter 85 counts only elapsed time.
  mTransport.SetMode(MeasurementMode::SystemTime);
  EXPECT_EQ(mAxis->CurrentForm(), Form::TimeOfDay);
  labels = Labels();
  // The newest position is 999, which puts the right edge at 86398 + 9.99 = 86407.99 s. The last
  // even second before it is 86406, or 24:00:06, 199 positions back: 650 - 199 * 0.6 = 530.6.
  EXPECT_EQ(labels[0].text, "24:00:06");
  EXPECT_NEAR(labels[0].x, 530.6f, 1e-3);
  mTransport.SetMode(MeasurementMode::TimeCode);
  EXPECT_EQ(mAxis->CurrentForm(), Form::TimeCode);

  // The window comes from parameters 3 and 209 at every label step.
  mBench.plug.Set(Param::CustomWindowLength, 6);
  // 6 s is 600 positions, the shortest window with 2 s labels, so the step stays as it was at 10 s
  // and only the window length shows the change.
  EXPECT_EQ(mAxis->LabelStepSeconds(), 2);
  EXPECT_EQ(mDisplay->WindowLength(), 600);
}

TEST_F(LoggerTextTest, DrawsEachLabelFromItsPositionAndRedrawsWithTheGraphs)
{
  mTransport.SetMode(MeasurementMode::Elapsed);
  mBench.Draw(*mAxis);
  // "2s" starts at 530; nothing lies between it and the clipped "0s" at the right edge.
  EXPECT_GT(mBench.target.CountNot(530, 10, 546, 30, 26, 28, 32, 40), 0);
  // "0s" starts at 650, exactly on the right edge, so all of it is clipped.
  EXPECT_EQ(mBench.target.CountNot(552, 10, 650, 30, 26, 28, 32, 40), 0);
  EXPECT_GT(mBench.target.CountNot(50, 10, 66, 30, 26, 28, 32, 40), 0) << "10s at the left edge";
  EXPECT_EQ(mBench.target.CountNot(650, 0, 700, 40, 26, 28, 32, 2), 0) << "clipped to the row";

  mDisplay->RequestGraphChange();
  mDisplay->OnTick();
  EXPECT_TRUE(mAxis->IsDirty());
  // Further ticks must keep the axis in step with the graphs both ways: dirty while they are, and
  // not dirty once they are not.
  for (int tick = 0; tick < 5; ++tick)
  {
    mDisplay->OnTick();
    EXPECT_EQ(mAxis->IsDirty(), mDisplay->GraphsDirty());
  }
}
} // namespace
