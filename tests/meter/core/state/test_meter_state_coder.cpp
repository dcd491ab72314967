// The state coder on its own: a framework base, an engine, a transport and histograms, no
// editor and no meter around them. The owner's callbacks are the coder's only way out.
#include "meter/core/state/MeterStateCoder.h"

#include "WDL/IPlug/IPlugCMD.h"
#include "engine/LoudnessMeter.h"
#include "meter/core/DistributionHistogram.h"
#include "meter/core/ParameterInit.h"
#include "meter/core/ParameterTable.h"
#include "meter/core/TransportTracker.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Gives the framework base the parameter table's definitions, so the coder has real parameters to
// save and load.
class CorePlug : public IPlugCMD
{
public:
  CorePlug()
  {
    for (const auto& row : ParameterTable())
      InitParameterFromDefinition(*GetParam(row.index), row);
  }
};

// What the meter builds around its state coder, without the meter.
struct CoreMeter
{
  // Members are built in this order and destroyed in reverse. The coder takes the four objects
  // above it, so it has to stay below them.
  CorePlug plug;
  LoudnessMeter engine{LoudnessMeterOwner{}, nullptr};
  TransportTracker transport{plug};
  DistributionHistograms distributions;
  int resets = 0;
  std::vector<int32_t> versionsRead;
  // Both callbacks capture this, so a copied or moved CoreMeter would still call into the first
  // one. The reset callback has to clear the engine itself, because the tests read the engine
  // after a refused load.
  MeterStateCoder coder{plug, engine, transport, distributions,
                        MeterStateOwner{[this] {
                                          ++resets;
                                          engine.Reset();
                                        },
                                        [this](int32_t version) { versionsRead.push_back(version); }}};

  CoreMeter()
  {
    engine.SetSampleRate(plug.GetSampleRate());
    double weights[LoudnessMeter::kMaxChannels] = {1.0, 1.0};
    engine.SetLayout(1, 2, weights);
    engine.SetInputChannelCount(2);
    engine.ApplyHistoryCapacity(1);
    // Goes straight to the engine, so resets is still 0 here and counts only what the coder asks
    // of its owner.
    engine.Reset();
  }

  // A 1 kHz stereo tone that reads -23 LUFS.
  void MeasureTone(double seconds)
  {
    testsignals::Signal tone(plug.GetSampleRate(), 2);
    testsignals::AppendSine(tone, seconds, 1000.0, {testsignals::SinePeakDbForLufsOnChannels(-23.0, 1000.0, 2)});
    const auto pointers = tone.Pointers();
    // The last block may be shorter: 48000 frames go in as 11 blocks of 4096 and one of 2944.
    for (int64_t start = 0; start < tone.Frames(); start += 4096)
      engine.ProcessBlock(pointers.data(), static_cast<int>(start),
                          static_cast<int>(std::min<int64_t>(4096, tone.Frames() - start)));
  }

  StateChunk Save()
  {
    StateChunk chunk;
    // A failed save is reported without stopping the test, and the chunk is returned as it is.
    EXPECT_TRUE(coder.SaveState(chunk));
    return chunk;
  }
};

std::vector<uint8_t> BytesOf(const StateChunk& chunk)
{
  return std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size());
}

class MeterStateCoderTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Set before any save, so that the loaded parameter can be compared with 1.0.
    mMeasured.plug.GetParam(Param::SaveGraphs)->Set(1.0);
    mMeasured.MeasureTone(12.0);
  }

  CoreMeter mMeasured;
};

TEST_F(MeterStateCoderTest, MeasuredStateLoadsIntoAnotherCoderAndSavesTheSameBytes)
{
  const StateChunk chunk = mMeasured.Save();
  // Without a real reading here, two engines that had measured nothing would agree below as well.
  ASSERT_NEAR(mMeasured.engine.LiveReadout(kReadoutIntegratedLufs), -23.0, 0.1);

  CoreMeter loaded;
  // A complete load returns the position just past the last byte read, which from 0 is the chunk's
  // size.
  ASSERT_EQ(loaded.coder.LoadState(chunk, 0), chunk.Size());
  // The state replaced the measurement (through the owner) and named its version.
  EXPECT_GE(loaded.resets, 1);
  EXPECT_EQ(loaded.versionsRead, std::vector<int32_t>{loaded.plug.GetDecimalVersion()});
  EXPECT_NEAR(loaded.engine.LiveReadout(kReadoutIntegratedLufs), -23.0, 0.1);
  EXPECT_EQ(loaded.engine.LiveReadout(kReadoutIntegratedLufs), mMeasured.engine.LiveReadout(kReadoutIntegratedLufs));
  EXPECT_EQ(loaded.engine.LiveReadout(kReadoutMaxTruePeakDbtp), mMeasured.engine.LiveReadout(kReadoutMaxTruePeakDbtp));
  EXPECT_EQ(loaded.engine.Position(), mMeasured.engine.Position());
  EXPECT_EQ(loaded.engine.History100HzLength(), mMeasured.engine.History100HzLength());
  EXPECT_EQ(loaded.plug.GetParam(Param::SaveGraphs)->Value(), 1.0) << "the parameter block came along";
  // Saving again also covers saved state that has no check of its own above.
  EXPECT_EQ(BytesOf(loaded.Save()), BytesOf(chunk));
}

TEST_F(MeterStateCoderTest, RefusedChunksResetThroughTheOwnerAndKeepTheMemories)
{
  const StateChunk good = mMeasured.Save();
  const int32_t running = mMeasured.plug.GetDecimalVersion();
  struct Case
  {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> newer = BytesOf(good), older = BytesOf(good);
  const int32_t tooNew = running + 1, tooOld = 19999;
  // The version is the leading int32 of the chunk, so overwriting four bytes changes it and leaves
  // the rest intact. A running version of 20514 gives 20515 as too new.
  std::memcpy(newer.data(), &tooNew, sizeof tooNew);
  std::memcpy(older.data(), &tooOld, sizeof tooOld);
  const std::vector<Case> cases = {
      {"empty", {}},
      {"newer than this program", newer},
      {"older than any reader", older},
      {"cut inside the leading fields", std::vector<uint8_t>(good.GetData(), good.GetData() + 40)},
  };
  for (const Case& c : cases)
  {
    // A new meter for each case, given a reading, a histogram entry and a start time that differ
    // from their cleared values, so that a reset is visible in each.
    CoreMeter meter;
    meter.MeasureTone(3.0);
    meter.coder.GraphMemoryA().Put(int32_t(77));
    meter.distributions.truePeak.Add(-6.0, 1.0f);
    meter.coder.Extras().loadedStartTimeOfDay = 3600;
    StateChunk chunk;
    if (!c.bytes.empty())
      chunk.PutBytes(c.bytes.data(), static_cast<int>(c.bytes.size()));

    EXPECT_EQ(meter.coder.LoadState(chunk, 0), -1) << c.name;
    EXPECT_GE(meter.resets, 1) << c.name;
    EXPECT_EQ(meter.engine.LiveReadout(kReadoutIntegratedLufs), -120.0) << c.name;
    EXPECT_EQ(meter.distributions.truePeak.Bin(meter.distributions.truePeak.BinOf(-6.0)), 0.0f) << c.name;
    EXPECT_EQ(meter.coder.Extras().loadedStartTimeOfDay, -1) << c.name;
    // The int32 put in above takes 4 bytes, so a size of 4 shows the memory outlived the reset.
    EXPECT_EQ(meter.coder.GraphMemoryA().Size(), 4) << c.name << ": the A/B memories are no measurement";
  }
}

TEST_F(MeterStateCoderTest, FailedImportKeepsTheMeasurementAndSaysWhy)
{
  TempConfigDir folder;
  StateChunk newer = mMeasured.Save();
  const int32_t tooNew = mMeasured.plug.GetDecimalVersion() + 1;
  std::memcpy(newer.GetData(), &tooNew, sizeof tooNew);
  const std::string damaged = (folder.Path() / "newer.qvms").string();
  // The length is passed explicitly because the chunk may hold zero bytes, at which a plain C
  // string would end.
  WriteTestFile(damaged, std::string(reinterpret_cast<const char*>(newer.GetData()), static_cast<size_t>(newer.Size())));
  const double integrated = mMeasured.engine.LiveReadout(kReadoutIntegratedLufs);
  const int64_t length = mMeasured.engine.History100HzLength();

  for (const std::string& path : {(folder.Path() / "missing.qvms").string(), damaged})
  {
    std::string error;
    EXPECT_FALSE(mMeasured.coder.ImportStateFile(path.c_str(), error)) << path;
    EXPECT_EQ(error, "The file cannot be loaded.") << path;
    // Compared exactly: a refused import leaves the reading alone, whereas a refused LoadState
    // resets it.
    EXPECT_EQ(mMeasured.engine.LiveReadout(kReadoutIntegratedLufs), integrated) << path;
    EXPECT_EQ(mMeasured.engine.History100HzLength(), length) << path;
  }
}
} // namespace
