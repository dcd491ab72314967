// The run's file-job step in-process, on a meter without a window: the ends that a child
// process cannot provoke (a cancelled job, a processing flag that never clears).
#include "cmd/CommandLineOptions.h"
#include "cmd/CommandLineRun.h"
#include "meter/Quorvan_Meter.h"
#include "meter/analysis/DragAndDrop.h"
#include "meter/analysis/JobCodes.h"
#include "meter/displays/GraphDisplays.h"
#include "meter/editor/MeterEditorLinks.h"
#include "tests/meter/analysis/support_audio_fixtures.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>

namespace
{
class FileJobRun : public ::testing::Test
{
protected:
  TempConfigDir mDir;
  Quorvan_Meter mMeter;
  DragAndDrop* mDrop = mMeter.GetEditorLinks().dropZone;
};

TEST_F(FileJobRun, CancelledJobEndsThePollWithAnError)
{
  // Long enough to be cancelled inside its pass.
  const std::filesystem::path wav = mDir.Path() / "long.wav";
  WriteTestFile(wav, WavBytes(SineSignal(8000, 1, 16, 8000 * 60 * 20)));
  std::thread canceller(
      [&]
      {
        while (mDrop->GetJobState() != JobState::kAnalysing && mDrop->GetJobState() < JobState::kFinished)
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        mDrop->CancelJob();
      });
  CommandLineOptions options;
  options.inputFilePaths = {wav.string()};
  std::ostringstream out;
  EXPECT_FALSE(RunFileJob(mMeter, options, out));
  canceller.join();
  EXPECT_EQ(mDrop->GetJobState(), JobState::kCancelled);
  const std::string tail = "\nAnalyze error: An error occurred!\n";
  ASSERT_GE(out.str().size(), tail.size());
  EXPECT_EQ(out.str().substr(out.str().size() - tail.size()), tail);
}

TEST_F(FileJobRun, ProcessingThatNeverStopsIsReported)
{
  const std::filesystem::path wav = mDir.Path() / "tone.wav";
  WriteTestFile(wav, WavBytes(SineSignal(48000, 1, 16, 4800)));
  auto& stuck = const_cast<std::atomic<uint8_t>&>(mMeter.GetProcessingFlag());
  stuck.store(1);
  CommandLineOptions options;
  options.inputFilePaths = {wav.string()};
  options.normalize = true;
  std::ostringstream out;
  EXPECT_FALSE(RunFileJob(mMeter, options, out));
  stuck.store(0);
  EXPECT_NE(out.str().find("\nNormalize error: The DSP cannot be blocked!\n"), std::string::npos)
      << out.str();
}
// A file job resets the meter on its worker at the file's rate and again at the host's,
// while the GUI tick hands the rate of a Reset to the graphs: they end at the last one.
TEST_F(FileJobRun, RatesResetOnTheWorkerReachTheGraphs)
{
  std::atomic<bool> done{false};
  std::thread worker(
      [&]
      {
        for (int i = 0; i < 301; ++i)
        {
          {
            SpinLockGuard guard(mMeter.GetSpinLock());
            mMeter.SetSampleRate(i % 2 == 0 ? 44100.0 : 48000.0);
            mMeter.Reset();
          }
          std::this_thread::sleep_for(std::chrono::microseconds(100 + 37 * (i % 7)));
        }
        done.store(true);
      });
  while (!done.load())
  {
    mMeter.OnEditorTick();
    std::this_thread::sleep_for(std::chrono::microseconds(150));
  }
  worker.join();
  mMeter.OnEditorTick();
  ASSERT_NE(mMeter.GetEditorLinks().loudnessGraph, nullptr);
  EXPECT_EQ(mMeter.GetEditorLinks().loudnessGraph->SampleRate(), 44100) << "the rate of the last Reset";
}
} // namespace
