// The run's file-job step in-process, on a meter without a window: the ends that a child
// process cannot provoke (a cancelled job, a processing flag that never clears).
#include "cmd/CommandLineOptions.h"
#include "cmd/CommandLineRun.h"
#include "meter/Quorvan_Meter.h"
#include "meter/analysis/DragAndDrop.h"
#include "meter/analysis/JobCodes.h"
#include "meter/editor/MeterEditorLinks.h"
#include "tests/meter/analysis/support_audio_fixtures.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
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
  // The FIFO's writer sees its reader go when the job is cancelled.
  std::signal(SIGPIPE, SIG_IGN);
  const std::filesystem::path fifo = mDir.Path() / "slow.wav";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string bytes = WavBytes(SineSignal(48000, 2, 16, 48000 * 20));
  std::thread writer(
      [&]
      {
        std::ofstream out(fifo, std::ios::binary);
        for (std::size_t at = 0; at < bytes.size() && out; at += 48000)
        {
          out.write(bytes.data() + at,
                    static_cast<std::streamsize>(std::min<std::size_t>(48000, bytes.size() - at)));
          out.flush();
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
      });
  std::thread canceller(
      [&]
      {
        while (mDrop->GetJobState() != JobState::kAnalysing)
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        mDrop->CancelJob();
      });
  CommandLineOptions options;
  options.inputFilePaths = {fifo.string()};
  std::ostringstream out;
  EXPECT_FALSE(RunFileJob(mMeter, options, out));
  canceller.join();
  writer.join();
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
} // namespace
