// Damaged and hostile chunks: every one loads faithfully or fails cleanly (-1 and a reset
// measurement), without crashing, hanging or holding memory beyond the chunk's size.
#include "tests/meter/support_state.h"

#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>

namespace
{
// Keeps one good chunk as bytes, compressed and plain, and lets each test damage a copy of it.
// LoadAndCheck then loads the copy and checks what must hold for any input; the test itself adds
// only whether that input has to load or to fail.
class StateCorpusTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    sConfig = new TempConfigDir();
    auto meter = MakeStateTestMeter();
    meter->GetParam(Param::SaveGraphs)->Set(1.0);
    meter->GetParam(Param::CompressGraphs)->Set(1.0);
    MeasureProgramme(*meter, 40.0, 21);
    auto other = MakeStateTestMeter();
    MeasureProgramme(*other, 10.0, 22);
    // Fills memory B with forced histories, so the A/B block of the corpus holds a complete nested
    // state and not an empty one.
    other->WriteMeasurementState(meter->GetGraphMemoryB(), true);
    meter->GetStateExtras().exportFileName = "corpus";
    meter->GetStateExtras().dropChannelList = "L\nR";
    sGood = new std::vector<uint8_t>(BytesOf(SaveChunk(*meter)));
    meter->GetParam(Param::CompressGraphs)->Set(0.0);
    sPlain = new std::vector<uint8_t>(BytesOf(SaveChunk(*meter)));
    // The layout belongs to the compressed chunk. For the plain one its offsets hold only up to
    // the start of field 19, since the histories differ in size from there on.
    sLayout = new std::vector<FieldSpan>(MeasurementStateLayout(ChunkOf(*sGood), 0));
    // The fuzz target's seeds come from here: QV_STATE_SEED_DIR names the folder.
    if (const char* seedFolder = std::getenv("QV_STATE_SEED_DIR"))
    {
      // The temporary stream closes at the end of the statement, so the seed is on disk before the
      // next one is written.
      std::ofstream(std::string(seedFolder) + "/seed-compressed", std::ios::binary)
          .write(reinterpret_cast<const char*>(sGood->data()), static_cast<std::streamsize>(sGood->size()));
      std::ofstream(std::string(seedFolder) + "/seed-plain", std::ios::binary)
          .write(reinterpret_cast<const char*>(sPlain->data()), static_cast<std::streamsize>(sPlain->size()));
    }
  }
  static void TearDownTestSuite()
  {
    delete sLayout;
    delete sGood;
    delete sPlain;
    delete sConfig;
  }

  // A new meter for each test, but one meter for all loads within a test, so leftovers of a
  // damaged load meet the next one.
  void SetUp() override { mMeter = MakeStateTestMeter(); }

  // Loads the bytes into a meter that holds a measurement; checks the outcome is one of
  // the two allowed ones and returns the load's result.
  int LoadAndCheck(const std::vector<uint8_t>& bytes)
  {
    // Gives the meter something to lose: without it the -120 checks after a failed load would pass
    // on a meter that was never reset.
    MeasureProgramme(*mMeter, 0.5, 1);
    StateChunk chunk = ChunkOf(bytes);
    const int result = mMeter->LoadState(chunk, 0);
    LoudnessMeter& e = mMeter->GetEngine();
    // A result of 0 is not allowed either: a load that succeeds has read at least the version.
    EXPECT_TRUE(result == -1 || (result > 0 && result <= chunk.Size())) << result;
    if (result == -1)
    {
      EXPECT_EQ(e.LiveReadout(kReadoutIntegratedLufs), -120.0);
      EXPECT_EQ(e.LiveReadout(kReadoutMaxTruePeakDbtp), -120.0);
    }
    const int ids[] = {kReadoutMaxMomentaryLufs, kReadoutMaxShortTermLufs, kReadoutMaxTruePeakDbtp, kReadoutIntegratedLufs,
                       kReadoutLoudnessRangeLu, kReadoutPlrLu};
    for (int id : ids)
      EXPECT_FALSE(std::isnan(e.LiveReadout(id))) << id;
    // Nothing read is larger than the chunk it came from.
    const size_t bound = bytes.size();
    const MeasurementStateExtras& x = mMeter->GetStateExtras();
    EXPECT_LE(static_cast<size_t>(mMeter->GetGraphMemoryA().Size()), bound);
    EXPECT_LE(static_cast<size_t>(mMeter->GetGraphMemoryB().Size()), bound);
    for (const std::string* text : {&x.exportFileName, &x.exportFolder, &x.dropFileLine, &x.dropCaptionLine,
                                    &x.dropFilePath, &x.dropChannelList, &x.dropChannelConfiguration})
      EXPECT_LE(text->size(), bound);
    EXPECT_LE(e.FirstValid100Hz(), kHistoryIndexLimit);
    EXPECT_GE(e.Position(), 0);
    return result;
  }

  std::unique_ptr<StateTestMeter> mMeter;
  static TempConfigDir* sConfig;
  static std::vector<uint8_t>* sGood;
  // The same measurement with its histories uncompressed.
  static std::vector<uint8_t>* sPlain;
  static std::vector<FieldSpan>* sLayout;
};
TempConfigDir* StateCorpusTest::sConfig = nullptr;
std::vector<uint8_t>* StateCorpusTest::sGood = nullptr;
std::vector<uint8_t>* StateCorpusTest::sPlain = nullptr;
std::vector<FieldSpan>* StateCorpusTest::sLayout = nullptr;

// The undamaged chunks have to load to their last byte, or the failures expected by the other
// tests would prove nothing.
TEST_F(StateCorpusTest, GoodChunkLoadsCompletely)
{
  ASSERT_FALSE(sLayout->empty());
  EXPECT_EQ(FieldOf(*sLayout, 19).number, 19) << "the histories are in the corpus";
  EXPECT_EQ(LoadAndCheck(*sGood), static_cast<int>(sGood->size()));
  EXPECT_EQ(LoadAndCheck(*sPlain), static_cast<int>(sPlain->size()));
}

TEST_F(StateCorpusTest, TruncatedPlainHistoriesFail)
{
  const size_t historiesStart = static_cast<size_t>(FieldOf(*sLayout, 19).offset);
  // The step keeps the number of loads near 300 whatever the length: with 30000 bytes of histories
  // and later data it is 101, which makes 298 cuts. The whole chunk is never among them.
  for (size_t cut = historiesStart; cut < sPlain->size(); cut += 1 + (sPlain->size() - historiesStart) / 300)
  {
    std::vector<uint8_t> bytes(sPlain->begin(), sPlain->begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(LoadAndCheck(bytes), -1) << cut;
  }
}

TEST_F(StateCorpusTest, TruncationAtEveryFieldBoundaryAndInsideFieldsFails)
{
  std::vector<size_t> cuts;
  for (const FieldSpan& f : *sLayout)
  {
    cuts.push_back(static_cast<size_t>(f.offset));
    // For a field of one byte, size / 2 is 0 and this repeats the cut at its start.
    cuts.push_back(static_cast<size_t>(f.offset + f.size / 2));
  }
  const size_t abStart = static_cast<size_t>(sLayout->back().offset + sLayout->back().size);
  // Beyond the measurement state the layout lists no fields, so the A/B and parameter blocks are
  // cut at a fixed stride. The last cut, added below, lacks just the final byte.
  for (size_t c = abStart; c < sGood->size(); c += 37)
    cuts.push_back(c);
  cuts.push_back(sGood->size() - 1);
  for (size_t cut : cuts)
  {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    std::vector<uint8_t> bytes(sGood->begin(), sGood->begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(LoadAndCheck(bytes), -1);
  }
}

TEST_F(StateCorpusTest, SeededByteFlipsLoadOrFailCleanly)
{
  // A fixed seed and the standard's exact definition of mt19937 make a failing round repeatable
  // from its number.
  std::mt19937 random(20514);
  // The 8 bytes are the A/B block's header: the active side and the memory length.
  const size_t stateEnd = static_cast<size_t>(sLayout->back().offset + sLayout->back().size) + 8;
  int loaded = 0;
  for (int round = 0; round < 600; ++round)
  {
    // Rounds 2, 5, 8 and so on use the plain chunk, where a flip can reach history values directly
    // and not through the compressed data.
    std::vector<uint8_t> bytes = round % 3 == 2 ? *sPlain : *sGood;
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips; ++i)
    {
      // Mostly inside the measurement state and the A/B header, where the structure is.
      const size_t span = round % 4 == 0 ? bytes.size() : stateEnd;
      // Flips one bit of one byte. Two flips may hit the same bit and cancel out, which leaves a
      // good chunk and is an allowed outcome.
      bytes[random() % span] ^= static_cast<uint8_t>(1u << (random() % 8));
    }
    SCOPED_TRACE("round " + std::to_string(round));
    loaded += LoadAndCheck(bytes) >= 0 ? 1 : 0;
  }
  EXPECT_GT(loaded, 0) << "flips in value fields still load";
}

TEST_F(StateCorpusTest, HugeAndNegativeCountsAndLengthsFail)
{
  // The large values also catch size arithmetic in 32 bits: 1 << 28 elements of 8 bytes are 2^31,
  // just past int32_t, and 1 << 30 elements of 4 bytes are 2^32, which wraps to 0.
  const int32_t values[] = {-1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 1 << 28,
                            1 << 30};
  for (const FieldSpan& f : *sLayout)
  {
    if (f.kind != FieldKind::Container && f.kind != FieldKind::Text && f.kind != FieldKind::Record)
      continue;
    for (int32_t v : values)
      for (int part = 0; part < (f.kind == FieldKind::Container ? 2 : 1); ++part)
      {
        SCOPED_TRACE("field " + std::to_string(f.number) + " part " + std::to_string(part) + " value " +
                     std::to_string(v));
        std::vector<uint8_t> bytes = *sGood;
        std::memcpy(bytes.data() + f.offset + 4 * part, &v, 4);
        EXPECT_EQ(LoadAndCheck(bytes), -1);
      }
  }
  // The A/B block's memory length and history starts past the engine's index limit.
  const size_t abStart = static_cast<size_t>(sLayout->back().offset + sLayout->back().size);
  for (int32_t v : values)
  {
    std::vector<uint8_t> bytes = *sGood;
    // Skips the active side to reach the memory length.
    std::memcpy(bytes.data() + abStart + 4, &v, 4);
    EXPECT_EQ(LoadAndCheck(bytes), -1) << v;
  }
  for (int field : {38, 39})
  {
    std::vector<uint8_t> bytes = *sGood;
    // One past the limit, the smallest start that has to be refused. LoadAndCheck accepts the
    // limit itself.
    const int32_t past = static_cast<int32_t>(kHistoryIndexLimit + 1);
    std::memcpy(bytes.data() + FieldOf(*sLayout, field).offset, &past, 4);
    EXPECT_EQ(LoadAndCheck(bytes), -1) << field;
  }
  // Graph extents are held to the histories' index range; the state still loads. The scroll
  // offset (13) may be negative (a TIME CODE view reaching past the end), the end (22) not.
  const int32_t limit = static_cast<int32_t>(kHistoryIndexLimit);
  // A value written into the field and the value expected after loading; a damaged extent is
  // clamped and does not fail the load.
  struct ExtentCase
  {
    int field;
    int32_t stored;
    int32_t held;
  };
  const ExtentCase extents[] = {
      {13, -1, -1},
      {13, -1000, -1000},
      {13, std::numeric_limits<int32_t>::min(), -limit},
      {13, std::numeric_limits<int32_t>::max(), limit},
      {22, -1, 0},
      {22, std::numeric_limits<int32_t>::max(), limit},
  };
  for (const ExtentCase& c : extents)
  {
    std::vector<uint8_t> bytes = *sGood;
    std::memcpy(bytes.data() + FieldOf(*sLayout, c.field).offset, &c.stored, 4);
    EXPECT_EQ(LoadAndCheck(bytes), static_cast<int>(bytes.size())) << c.field << " " << c.stored;
    const MeasurementStateExtras& x = mMeter->GetStateExtras();
    EXPECT_EQ(c.field == 13 ? x.graphLength : x.graphEndIndex, c.held) << c.field << " " << c.stored;
  }
  // A position no writer can reach.
  std::vector<uint8_t> bytes = *sGood;
  // Large enough that adding even one sample to it would overflow int64_t.
  const int64_t far = std::numeric_limits<int64_t>::max();
  std::memcpy(bytes.data() + FieldOf(*sLayout, 11).offset, &far, 8);
  EXPECT_EQ(LoadAndCheck(bytes), -1);
}

TEST_F(StateCorpusTest, NonFiniteValuesInEveryDoubleFieldStillLoad)
{
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  for (const FieldSpan& f : *sLayout)
  {
    std::vector<int> offsets;
    if (f.kind == FieldKind::Double)
      offsets.push_back(f.offset);
    // The channel maxima are doubles inside a container, so the kind check above misses them.
    // After the 8 leading bytes, (size - 8) / 8 of them follow.
    if (f.number == 25)
      for (int i = 0; i < (f.size - 8) / 8; ++i)
        offsets.push_back(f.offset + 8 + 8 * i);
    // The speech record begins with its int32_t length, then three doubles at 4, 12 and 20. They
    // are not aligned to 8, which is why the value is copied in with memcpy.
    if (f.number == 37)
      for (int i = 0; i < 3; ++i)
        offsets.push_back(f.offset + 4 + 8 * i);
    for (int offset : offsets)
      for (double v : bad)
      {
        SCOPED_TRACE("field " + std::to_string(f.number) + " at " + std::to_string(offset));
        std::vector<uint8_t> bytes = *sGood;
        std::memcpy(bytes.data() + offset, &v, 8);
        EXPECT_EQ(LoadAndCheck(bytes), static_cast<int>(bytes.size()));
        for (int c = 0; c < LoudnessMeter::kMaxChannels; ++c)
          EXPECT_TRUE(std::isfinite(mMeter->GetEngine().ChannelMaxTruePeakDb(c)));
        EXPECT_TRUE(std::isfinite(mMeter->GetEngine().SpeechRatioRecord().percent));
      }
  }
}

TEST_F(StateCorpusTest, VersionsOutsideTheReadableRangeFail)
{
  // One step outside each end of the range, then values far off; -20514 would pass a check that
  // ignored the sign.
  for (int32_t v : {19999, 20515, 30000, -20514, 0})
  {
    std::vector<uint8_t> bytes = *sGood;
    std::memcpy(bytes.data(), &v, 4);
    EXPECT_EQ(LoadAndCheck(bytes), -1) << v;
  }
}
TEST_F(StateCorpusTest, KeptFuzzInputsLoadOrFailCleanly)
{
  // Seeds of the state fuzz target and every finding ever fixed, kept under fuzz/regressions.
  const char* source = std::getenv("QV_SOURCE_DIR");
  // Without the variable the root is found from this source file: three parents up from
  // tests/meter/test_state_corpus.cpp. That needs __FILE__ to be a path that resolves from the
  // working directory.
  const std::filesystem::path root =
      source ? std::filesystem::path(source) : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
  const std::filesystem::path folder = root / "fuzz" / "regressions" / "meter_state";
  // Stops the test before directory_iterator, which throws if the folder does not exist.
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
  {
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ++files;
    const int result = LoadAndCheck(input);
    // True only for names that begin with "seed-". Those have to load to the end; other inputs may
    // also fail, as long as LoadAndCheck finds the failure clean.
    if (entry.path().filename().string().rfind("seed-", 0) == 0)
    {
      EXPECT_EQ(result, static_cast<int>(input.size())) << "seeds are good chunks";
    }
  }
  // An empty folder would otherwise pass without loading anything.
  EXPECT_GE(files, 2);
}
} // namespace
