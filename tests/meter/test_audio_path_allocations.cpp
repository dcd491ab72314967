// The audio path allocates nothing once the history pages' pools are primed. Each event of the
// table runs through the live block processing and through the file job's feed; only the
// allocations of the thread that processes are counted (a host thread may allocate freely).
#include "meter/Quorvan_Meter.h"

#include "engine/ChannelLayouts.h"
#include "WDL/IPlug/HostId.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/ToneBlocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;
constexpr int kChannels = 2;
constexpr int kMaxFrames = 8192;

// A host whose transport the test moves: a play head in samples, playing or stopped.
class HostedMeter : public Quorvan_Meter
{
public:
  std::atomic<double> playHead{0.0};
  std::atomic<bool> playing{false};

  void GetTimeInfo(TimeInfo* info) override
  {
    *info = TimeInfo();
    info->mTempo = 120.0;
    info->mSamplePos = playHead.load();
    info->mPPQPos = playHead.load() / kRate * 2.0;
    info->mTransportIsRunning = playing.load() ? 1 : 0;
  }
  int GetHostId() override { return kHostReaper; }
  int GetApiKind() override { return kApiVst3; }
};

enum class Path
{
  Live,
  FileJob,
};

// One meter driven through one path, with its buffers.
class MeterOnPath
{
public:
  explicit MeterOnPath(Path path) : mPath(path)
  {
    meter->SetInputChannelConnections(0, meter->NInChannels(), false);
    meter->SetInputChannelConnections(0, kChannels, true);
    meter->SetOutputChannelConnections(0, meter->NOutChannels(), false);
    meter->SetOutputChannelConnections(0, kChannels, true);
    meter->SetSampleRate(kRate);
    meter->Reset();
    if (mPath == Path::FileJob)
      meter->GetOfflineJobFlag().store(1);
    // Measuring from the first block on, whatever the host's transport.
    Set(Param::MeasurementMode, 3);
    meter->playing.store(true);
    // The first block decides the host defaults; the tick or the file job stores them.
    Block(512);
    Prime();
  }

  // A non-audio thread's turn: the GUI tick, or the file job before its next batch.
  void Prime()
  {
    if (mPath == Path::FileJob)
      meter->PrepareOfflineFeed();
    else
      meter->OnEditorTick();
  }

  // One block of a -20 dBFS 1 kHz tone through the path; a playing play head moves on.
  void Block(int frames)
  {
    mTone.Fill(frames);
    if (mPath == Path::FileJob)
      meter->AnalyseBlock(mTone.Inputs(), frames, kChannels);
    else
      meter->ProcessBlock(mTone.Inputs(), mTone.Outputs(), frames);
    if (meter->playing.load())
      meter->playHead.store(meter->playHead.load() + frames);
  }
  void Seconds(double seconds, int blockFrames)
  {
    for (int64_t done = 0; done < static_cast<int64_t>(seconds * kRate); done += blockFrames)
      Block(blockFrames);
  }
  void Set(int index, double value) { meter->SetParamValue(index, value, kParamSourceHost); }
  void MoveTheHostsPlayHead(double seconds) { meter->playHead.store(meter->playHead.load() + seconds * kRate); }

  TempConfigDir config;
  std::unique_ptr<HostedMeter> meter = std::make_unique<HostedMeter>();

private:
  Path mPath;
  ToneBlocks mTone{meter->NInChannels(), meter->NOutChannels(), kMaxFrames, kChannels, kRate};
};

// Parameters a host changes while audio runs: engine, transport, layout and display settings.
constexpr int kHostChangedParameters[] = {
    Param::LoudnessTarget,       Param::RelativeGate,      Param::PauseIntegratedRange, Param::ChannelConfiguration,
    Param::EcoTruePeakMode,      Param::InputGainCorrection, Param::MomentaryWindowMs,  Param::ShortTermWindowMs,
    Param::DialGateMode,         Param::MinDialogPercent,  Param::ClearMeasurements,    Param::ShowPeakMeters,
    Param::GraphWindowSize,      Param::TruePeakMax,       Param::LoudnessScaleRange,   Param::AutoClear,
};

struct EventRow
{
  const char* name;
  // Before the count, on the test thread (it may allocate, as a host or the GUI thread would);
  // the pools are primed after it.
  std::function<void(MeterOnPath&)> setup;
  // Counted: what the thread that processes does.
  std::function<void(MeterOnPath&)> events;
  // When given, a host thread runs it in rounds while the events run.
  std::function<void(MeterOnPath&, unsigned round)> hostRound = nullptr;
};

const EventRow kEventRows[] = {
    {"SteadyBlocksOf1To8192Frames", nullptr,
     [](MeterOnPath& m) {
       for (int frames : {1, 2, 63, 441, 512, 1024, 4096, 4097, 8191, 8192})
         m.Seconds(0.3, frames);
     }},
    {"TheHostsChannelCountChangesTheAutomaticLayout",
     [](MeterOnPath& m) {
       m.Set(Param::ChannelConfiguration, kAutomaticChannelLayout);
       m.meter->SetHostChannelValues(2, 2);
       m.Seconds(0.2, 512);
     },
     [](MeterOnPath& m) {
       m.meter->SetHostChannelValues(6, 6);
       m.Seconds(0.2, 512);
       EXPECT_EQ(m.meter->GetEngine().LayoutChannelCount(), 6);
       m.meter->SetHostChannelValues(1, 1);
       m.Seconds(0.2, 512);
       EXPECT_EQ(m.meter->GetEngine().LayoutChannelCount(), 1);
     }},
    {"AResetWhenPlayStartsAndAClearedMeasurement",
     [](MeterOnPath& m) {
       m.Set(Param::MeasurementMode, 0);
       m.Set(Param::AutoClear, 1.0);
       m.Seconds(1.0, 512);
     },
     [](MeterOnPath& m) {
       m.meter->playing.store(true);
       m.Seconds(1.0, 512);
       m.meter->ResetMeasurement();
       m.Seconds(1.5, 512);
     }},
    // The host's new rate arrives through its reset; the first blocks at it convert for the
    // speech detector with converters built there.
    {"TheHostsSampleRateChanges",
     [](MeterOnPath& m) {
       for (double rate : {96000.0, 22050.0})
       {
         m.meter->SetSampleRate(rate);
         m.meter->Reset();
       }
     },
     [](MeterOnPath& m) { m.Seconds(1.0, 512); }},
    {"TimeCodeJumps",
     [](MeterOnPath& m) {
       m.Set(Param::MeasurementMode, 1);
       m.MoveTheHostsPlayHead(3600.0);
       m.meter->playing.store(true);
       m.Seconds(1.0, 512);
     },
     [](MeterOnPath& m) {
       m.MoveTheHostsPlayHead(30.0);
       m.Seconds(1.0, 512);
       m.MoveTheHostsPlayHead(-20.0);
       m.Seconds(1.0, 512);
     }},
    // 90 s at 100 Hz cross the first page boundary of every 100 Hz series.
    {"ARunAcrossHistoryPages", nullptr, [](MeterOnPath& m) { m.Seconds(90.0, 4096); }},
    {"AStateLoadThenProcessing",
     [](MeterOnPath& m) {
       m.Seconds(5.0, 1024);
       StateChunk chunk;
       ASSERT_TRUE(m.meter->SaveState(chunk));
       m.Seconds(1.0, 1024);
       ASSERT_EQ(m.meter->LoadState(chunk, 0), chunk.Size());
     },
     [](MeterOnPath& m) { m.Seconds(3.0, 1024); }},
    {"HostParameterChangesFromAnotherThread", nullptr, [](MeterOnPath& m) { m.Seconds(20.0, 512); },
     [](MeterOnPath& m, unsigned round) {
       const int index = kHostChangedParameters[round % std::size(kHostChangedParameters)];
       const IParam* param = m.meter->GetParam(index);
       const double value = param->GetMin() + (param->GetMax() - param->GetMin()) * ((round * 37u) % 100u) / 99.0;
       m.meter->SetParamValue(index, value, kParamSourceHost);
       std::this_thread::sleep_for(std::chrono::microseconds(300));
     }},
};

class AudioPathAllocations : public ::testing::TestWithParam<Path>
{
};

TEST_P(AudioPathAllocations, NoEventOfTheTableAllocatesOnceThePoolsArePrimed)
{
  for (const EventRow& row : kEventRows)
  {
    SCOPED_TRACE(row.name);
    MeterOnPath m(GetParam());
    if (row.setup)
      row.setup(m);
    m.Prime();
    const int64_t dryBefore = m.meter->GetEngine().HistoryDryAllocations();
    const auto measured = [&m] { return std::pair(m.meter->GetEngine().Ticks100Hz(), m.meter->GetEngine().Current100HzIndex()); };
    const auto measuredBefore = measured();
    std::atomic<bool> stop{false};
    std::atomic<unsigned> hostRounds{0};
    std::thread host;
    if (row.hostRound)
    {
      host = std::thread([&] {
        while (!stop.load())
          row.hostRound(m, hostRounds++);
      });
      // The host is already changing parameters when the blocks start, however loaded the
      // machine is.
      while (hostRounds.load() < 2)
        std::this_thread::yield();
    }
    int64_t allocated = 0;
    {
      AllocationCounter allocations;
      row.events(m);
      allocated = allocations.Count();
    }
    stop.store(true);
    if (host.joinable())
      host.join();
    EXPECT_EQ(allocated, 0);
    if (row.hostRound)
    {
      EXPECT_GE(hostRounds.load(), 2u) << "the host changed parameters while the blocks ran";
    }
    EXPECT_EQ(m.meter->GetEngine().HistoryDryAllocations(), dryBefore);
    // (The host's clears may end anywhere, so only rows without a host show it.)
    if (!row.hostRound)
    {
      EXPECT_NE(measured(), measuredBefore) << "the events were measured";
    }
  }
}

// Without the pools' keeper the writer still stores every position: a dry pool allocates,
// and the count says so.
TEST_P(AudioPathAllocations, ADryPoolAllocatesRatherThanLosingPositionsAndCountsIt)
{
  MeterOnPath m(GetParam());
  // Three page boundaries of the 100 Hz series, two more than the pools hold, with no
  // top-up between them.
  int64_t allocated = 0;
  {
    AllocationCounter allocations;
    m.Seconds(3.0 * 8192 / 100.0 + 5.0, 8192);
    allocated = allocations.Count();
  }
  EXPECT_GT(allocated, 0);
  EXPECT_EQ(m.meter->GetEngine().HistoryDryAllocations(), allocated);
  EXPECT_GE(m.meter->GetEngine().History100HzLength(), 3 * 8192);
}

INSTANTIATE_TEST_SUITE_P(Paths, AudioPathAllocations, ::testing::Values(Path::Live, Path::FileJob),
                         [](const ::testing::TestParamInfo<Path>& info) {
                           return std::string(info.param == Path::Live ? "ProcessBlock" : "FileJobFeed");
                         });
} // namespace
