// Damaged and hostile histories blocks: every one loads faithfully or fails cleanly
// (-1, histories empty), without crash or hang, and no single allocation passes a bound
// that the read checks make true.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "tests/meter/core/history/support_history.h"
#include "tests/support/AllocationCounter.h"

using namespace historytest;

namespace {

// One allocation of a read may not pass this: a page of a series is 32 KB, a stated raw
// size of a compressed block is bounded by 1032 x the packed bytes.
constexpr size_t kAllocationBound = size_t(8) << 20;

struct Corpus {
  std::unique_ptr<LoudnessMeter> source = MeasureProgramme(Programme{3, 2, 1, 1, 1});
  StateChunk plain, compressed;
  Corpus()
  {
    HistoryCoder coder;
    WriteBlock(coder, *source, {1, 2, 3}, {4, 5}, false, false, plain);
    WriteBlock(coder, *source, {1, 2, 3}, {4, 5}, true, false, compressed);
  }
};

const Corpus& TheCorpus()
{
  static const Corpus corpus;
  return corpus;
}

// Loads a mutant; checks the outcome is a clean failure or a load of finite, bounded
// series. Returns the read result.
int LoadMutant(const std::vector<uint8_t>& bytes, bool compressed, LoudnessMeter& engine, HistoryCoder& coder)
{
  StateChunk chunk;
  chunk.PutBytes(bytes.data(), int(bytes.size()));
  std::vector<float> bins, plr;
  AllocationCounter allocations;
  const int result = ReadBlock(coder, chunk, engine, bins, plr, compressed);
  EXPECT_LE(allocations.Largest(), kAllocationBound);
  EXPECT_LE(coder.ScratchChunk().Size(), int64_t(bytes.size()) * HistoryCoder::kMaxInflateRatio + 64);
  if (result < 0) {
    EXPECT_TRUE(HistoriesEmpty(engine));
    return result;
  }
  EXPECT_LE(result, chunk.Size());
  for (const auto& s : FloatSeriesOf(engine)) {
    EXPECT_LE(s.series->Length(), kHistoryIndexLimit);
    for (int64_t i = 0; i < std::min<int64_t>(s.series->Length(), 100000); ++i)
      if (!std::isfinite(s.series->Get(i))) {
        ADD_FAILURE() << s.name << "[" << i << "] not finite";
        break;
      }
  }
  for (float b : bins) EXPECT_TRUE(std::isfinite(b));
  return result;
}

std::vector<uint8_t> BytesOf(const StateChunk& chunk)
{
  return std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size());
}

class Corrupted : public ::testing::TestWithParam<bool> {};

}  // namespace

TEST_P(Corrupted, TruncationAtEveryByteFailsCleanly)
{
  const std::vector<uint8_t> full = BytesOf(GetParam() ? TheCorpus().compressed : TheCorpus().plain);
  auto engine = MakeEngine();
  HistoryCoder coder;
  for (size_t cut = 0; cut < full.size(); ++cut) {
    SCOPED_TRACE(cut);
    const std::vector<uint8_t> part(full.begin(), full.begin() + std::ptrdiff_t(cut));
    ASSERT_EQ(LoadMutant(part, GetParam(), *engine, coder), -1);
  }
  EXPECT_EQ(LoadMutant(full, GetParam(), *engine, coder), int(full.size()));
  EXPECT_EQ(CompareHistories(*TheCorpus().source, *engine), "");
}

TEST_P(Corrupted, SeededByteFlipsLoadOrFailCleanly)
{
  const std::vector<uint8_t> full = BytesOf(GetParam() ? TheCorpus().compressed : TheCorpus().plain);
  auto engine = MakeEngine();
  HistoryCoder coder;
  std::mt19937 random(20514);
  for (int mutant = 0; mutant < 3000; ++mutant) {
    SCOPED_TRACE(mutant);
    std::vector<uint8_t> bytes = full;
    const int flips = 1 + int(random() % 8);
    for (int f = 0; f < flips; ++f) bytes[random() % bytes.size()] ^= uint8_t(1 + random() % 255);
    LoadMutant(bytes, GetParam(), *engine, coder);
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Blocks, Corrupted, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "compressed" : "plain"; });

TEST(HostileHistories, HugeCountsOffsetsAndSizesAtEveryPositionFailOrLoadBounded)
{
  const std::vector<uint8_t> full = BytesOf(TheCorpus().plain);
  auto engine = MakeEngine();
  HistoryCoder coder;
  const int64_t hugeValues[] = {int64_t(std::numeric_limits<int32_t>::max()), kHistoryIndexLimit + 1,
                                int64_t(1) << 40, -1, std::numeric_limits<int64_t>::max()};
  // Each position gets one of the values in turn, as int32 and as int64.
  for (size_t at = 0; at + 8 <= full.size(); ++at)
    for (int64_t value : {hugeValues[at % 5]})
      for (int width : {4, 8}) {
        std::vector<uint8_t> bytes = full;
        std::memcpy(bytes.data() + at, &value, size_t(width));
        LoadMutant(bytes, false, *engine, coder);
        if (HasFailure()) {
          ADD_FAILURE() << "at byte " << at << " value " << value << " width " << width;
          return;
        }
      }
}

TEST(HostileHistories, CompressedBlockSizesAreCheckedBeforeAllocating)
{
  const std::vector<uint8_t> full = BytesOf(TheCorpus().compressed);
  auto engine = MakeEngine();
  HistoryCoder coder;
  struct Row {
    const char* name;
    int32_t rawSize, packedSize;
  };
  const int32_t packed = int32_t(full.size()) - 8;
  for (const Row& row : {Row{"raw size beyond deflate's ratio", std::numeric_limits<int32_t>::max(), packed},
                         Row{"negative raw size", -5, packed}, Row{"raw size 0", 0, packed},
                         Row{"packed size past the end", 100, packed + 1}, Row{"negative packed size", 100, -1},
                         Row{"raw size one short", 0, packed}}) {
    SCOPED_TRACE(row.name);
    std::vector<uint8_t> bytes = full;
    int32_t raw = row.rawSize;
    if (std::string(row.name) == "raw size one short") std::memcpy(&raw, full.data(), 4), --raw;
    std::memcpy(bytes.data(), &raw, 4);
    std::memcpy(bytes.data() + 4, &row.packedSize, 4);
    EXPECT_EQ(LoadMutant(bytes, true, *engine, coder), -1);
  }
}

TEST(HostileHistories, NonFiniteValuesInEveryFloatPositionBecomeEmptyValues)
{
  // Every 4-byte window of the plain block overwritten with NaN and with infinity: a
  // value lands in the series' empty value, a count or header fails cleanly.
  const std::vector<uint8_t> full = BytesOf(TheCorpus().plain);
  auto engine = MakeEngine();
  HistoryCoder coder;
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    for (size_t at = 0; at + 4 <= full.size(); ++at) {
      std::vector<uint8_t> bytes = full;
      std::memcpy(bytes.data() + at, &bad, 4);
      LoadMutant(bytes, false, *engine, coder);
      if (HasFailure()) {
        ADD_FAILURE() << "at byte " << at;
        return;
      }
    }
}

TEST(HostileHistories, KeptFuzzInputsLoadOrFailCleanly)
{
  // Inputs of the fuzz target (first byte: flags, bit 0 compressed; second: version
  // choice), kept under fuzz/regressions: seeds and every finding ever fixed.
  const char* source = std::getenv("QV_SOURCE_DIR");
  if (!source) source = QV_SOURCE_DIR_DEFAULT;
  const std::filesystem::path folder = std::filesystem::path(source) / "fuzz" / "regressions" / "history_coder";
  ASSERT_TRUE(std::filesystem::is_directory(folder));
  auto engine = MakeEngine();
  HistoryCoder coder;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (input.size() < 2) continue;
    ++files;
    // The fuzz target's own decoding of the two leading bytes.
    constexpr int32_t kVersions[] = {20000, 20100, 20200, 20203, 20204, 20300, 20400, 20502,
                                     20503, 20505, 20506, 20507, 20510, 20514};
    const int32_t version = kVersions[input[1] % 14];
    const bool compressed = input[0] & 1, quantised = input[0] & 2;
    StateChunk chunk;
    chunk.PutBytes(input.data() + 2, int(input.size() - 2));
    chunk.legacyContainers = (input[0] & 4) ? 1 : 0;
    std::vector<float> bins(64), plr(64);
    coder.SetOutputChunk(chunk);
    int result = compressed ? coder.InflateBlock(0) : 0;
    if (result == 0) {
      const int read = quantised ? coder.ReadQuantisedHistories(0, *engine, bins, plr, version)
                                 : coder.ReadHistories(0, *engine, bins, plr, version);
      result = compressed ? coder.EndCompressedBlock(read) : read;
    } else {
      HistoryCoder::ResetHistories(*engine, bins, plr);
    }
    if (result < 0) {
      EXPECT_TRUE(HistoriesEmpty(*engine));
    } else {
      EXPECT_LE(result, chunk.Size());
    }
  }
  EXPECT_GT(files, 0);
}
