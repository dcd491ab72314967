// A setup step that runs out of memory stops at the host boundary: one line of diagnostics,
// false to the entry layer, no measuring on a half-built engine, and a later setup that
// succeeds measures again.
#include "meter/Quorvan_Meter.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/ToneBlocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// One second of a -20 dBFS 1 kHz tone on both channels, in blocks of 512.
void OneSecond(Quorvan_Meter& meter, double rate)
{
  ToneBlocks tone(meter.NInChannels(), meter.NOutChannels(), 512, 2, rate);
  for (int block = 0; block < static_cast<int>(rate / 512.0) + 1; ++block)
  {
    tone.Fill(512);
    meter.ProcessBlock(tone.Inputs(), tone.Outputs(), 512);
  }
}

TEST(SetupOutOfMemory, TheHostBoundaryReportsItAndALaterSetupMeasuresAgain)
{
  TempConfigDir config;
  Quorvan_Meter meter;
  meter.SetInputChannelConnections(0, meter.NInChannels(), false);
  meter.SetInputChannelConnections(0, 2, true);
  meter.SetParamValue(Param::MeasurementMode, 3, kParamSourceHost);
  ASSERT_TRUE(meter.HostSetSampleRate(44100.0));
  OneSecond(meter, 44100.0);
  const int64_t ticks = meter.GetEngine().Ticks100Hz();
  ASSERT_GT(ticks, 90);

  struct Step
  {
    const char* name;
    std::function<bool()> run;
    const char* line;
  };
  const Step steps[] = {
      {"sample rate", [&] { return meter.HostSetSampleRate(192000.0); }, "Not enough memory to change the sample rate\n"},
      {"reset", [&] { return meter.HostReset(); }, "Not enough memory to reset the audio processing\n"},
  };
  for (const Step& step : steps)
  {
    SCOPED_TRACE(step.name);
    bool done = true;
    testing::internal::CaptureStdout();
    {
      FailingAllocations exhausted(1);
      EXPECT_NO_THROW(done = step.run());
      EXPECT_GT(exhausted.Refused(), 0);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), step.line);
    EXPECT_FALSE(done);
    EXPECT_FALSE(meter.IsSetupComplete());
    // The engine may be half set up: the blocks pass but are not measured.
    const int64_t before = meter.GetEngine().Ticks100Hz();
    OneSecond(meter, 192000.0);
    EXPECT_EQ(meter.GetEngine().Ticks100Hz(), before);
  }

  // The retry redoes the whole rate change and measures at the new rate.
  ASSERT_TRUE(meter.HostReset());
  EXPECT_TRUE(meter.IsSetupComplete());
  EXPECT_EQ(meter.GetEngine().SampleRate(), 192000.0);
  meter.ResetMeasurement();
  OneSecond(meter, 192000.0);
  EXPECT_GT(meter.GetEngine().Ticks100Hz(), 90);
  EXPECT_NEAR(meter.GetEngine().Readouts().momentaryLufs.load(), -20.0, 0.1);
}
} // namespace
