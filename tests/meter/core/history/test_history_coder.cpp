// The histories block: round trips of a measured programme, the run encoding's edges and
// the older encodings built byte by byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "tests/meter/core/history/support_history.h"

using namespace historytest;

namespace {

// The programme is measured once, on first use, and shared by the tests that only read it; tests
// that alter histories measure their own engine.
const LoudnessMeter& Measured()
{
  static const auto engine = MeasureProgramme(Programme{});
  return *engine;
}

struct RoundTripCase {
  const char* name;
  bool compressed;
  bool measuringPass;
};

class HistoryRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

}  // namespace

TEST_P(HistoryRoundTrip, MeasuredProgrammeComesBackIdentical)
{
  const RoundTripCase c = GetParam();
  const LoudnessMeter& source = Measured();
  // The feeds add up to 134 s, at most 13400 entries at 100 Hz, so passing 15000 shows that the 60
  // s jump is part of the series.
  ASSERT_GT(source.truePeakDb.Length(), 15000);
  const std::vector<float> loudnessBins = {0, 3, 17, 250.5f, 0, 9};
  const std::vector<float> plrBins = {1, 2, 3};
  HistoryCoder writer;
  StateChunk chunk;
  const int length = WriteBlock(writer, source, loudnessBins, plrBins, c.compressed, c.measuringPass, chunk);
  ASSERT_EQ(length, chunk.Size());
  if (c.measuringPass) {
    EXPECT_TRUE(writer.Splitter().SilentRanges().empty()) << "the save empties the list";
  }

  auto target = MakeEngine();
  // The empty list has to grow to six bins, while the one that already has five may only have its
  // first three replaced.
  std::vector<float> readLoudness, readPlr = {7, 7, 7, 7, 7};
  HistoryCoder reader;
  EXPECT_EQ(ReadBlock(reader, chunk, *target, readLoudness, readPlr, c.compressed), chunk.Size());
  EXPECT_EQ(CompareHistories(source, *target), "");
  EXPECT_EQ(readLoudness, loudnessBins);
  EXPECT_EQ(readPlr, (std::vector<float>{1, 2, 3, 7, 7})) << "bins beyond the stored ones stay";

  // The gated sets rebuilt from the loaded powers give the source's readouts.
  target->SetHistoryStart(source.FirstValid100Hz(), source.FirstValid10Hz());
  target->Dialogue().RebuildFromHistories();
  std::vector<float> expectedSorted, actualSorted;
  source.CopySortedShortTermPowers(expectedSorted);
  target->CopySortedShortTermPowers(actualSorted);
  EXPECT_EQ(actualSorted, expectedSorted);
  source.Dialogue().CopySortedShortTermPowers(expectedSorted);
  target->Dialogue().CopySortedShortTermPowers(actualSorted);
  EXPECT_EQ(actualSorted, expectedSorted);
  // The source added up its sums while measuring and the target while rebuilding, so rounding may
  // differ slightly; the sorted lists above have to match exactly.
  EXPECT_NEAR(target->LiveReadout(kReadoutIntegratedLufs), source.LiveReadout(kReadoutIntegratedLufs), 1e-9);
  EXPECT_NEAR(target->LiveReadout(kReadoutLoudnessRangeLu), source.LiveReadout(kReadoutLoudnessRangeLu), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Encodings, HistoryRoundTrip,
                         ::testing::Values(RoundTripCase{"plain", false, false},
                                           RoundTripCase{"plain_with_silent_ranges", false, true},
                                           RoundTripCase{"compressed", true, false},
                                           RoundTripCase{"compressed_after_measuring_pass", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HistoryRoundTrip, SilentStretchesCostRecordsButKeepMeasuredSilenceApartFromTheGap)
{
  const LoudnessMeter& source = Measured();
  HistoryCoder coder;
  StateChunk measuring;
  // The coder is called directly because WriteBlock clears the ranges before it returns, and here
  // they have to stay for inspection.
  measuring.SetReadOnly(true);
  coder.SetOutputChunk(measuring);
  coder.WriteHistories(source, {}, {}, 20514);
  ASSERT_FALSE(coder.Splitter().SilentRanges().empty());
  // The silence runs into the never-measured gap inside one silent range: the states
  // change there, so a block spanning the change must not become one constant run.
  const EmptyRange range = coder.Splitter().SilentRanges().front();
  bool statesChange = false;
  for (int64_t i = range.first100Hz; i + 1 < range.end100Hz; ++i)
    statesChange |= source.states100.Get(i) != source.states100.Get(i + 1);
  EXPECT_TRUE(statesChange) << "the programme must put the gap inside the silent range";

  StateChunk withRanges, without;
  // The second write uses the same coder without measuring, and it starts without ranges because
  // the first call cleared them.
  ASSERT_GT(WriteBlock(coder, source, {}, {}, false, true, withRanges), 0);
  ASSERT_GT(WriteBlock(coder, source, {}, {}, false, false, without), 0);
  // A constant run takes one 32-byte record whatever its count, whereas 1024 stored floats take
  // 4096 bytes on top of their record.
  EXPECT_LT(withRanges.Size(), without.Size() - 30000) << "silent blocks stored as constant runs";
  auto target = MakeEngine();
  std::vector<float> a, b;
  ASSERT_EQ(ReadBlock(coder, withRanges, *target, a, b, false), withRanges.Size());
  EXPECT_EQ(CompareHistories(source, *target), "");
}

TEST(HistoryRoundTrip, NonFiniteValuesComeBackAsTheSeriesEmptyValue)
{
  // The initialisers follow the declaration order of Programme, not the order of feeding: 5 s
  // programme, no silence, a 2 s gap, no pause and 2 s closing.
  auto source = MeasureProgramme(Programme{5, 0, 2, 0, 2});
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  {
    LoudnessMeter::HistoryRestore restore(*source);
    restore.momentaryDb.Set(10, nan);
    restore.truePeakDb.Set(20, inf);
    restore.dialogue.MomentaryPowerHistory().Set(3, -inf);
    restore.integratedDb.Set(7, nan);
  }
  HistoryCoder coder;
  StateChunk chunk;
  ASSERT_GT(WriteBlock(coder, *source, {nan, 1}, {}, false, false, chunk), 0);
  auto target = MakeEngine();
  std::vector<float> bins, plr;
  ASSERT_EQ(ReadBlock(coder, chunk, *target, bins, plr, false), chunk.Size());
  EXPECT_EQ(target->momentaryDb.Get(10), -120.0f);
  EXPECT_EQ(target->truePeakDb.Get(20), -120.0f);
  EXPECT_EQ(target->Dialogue().MomentaryPowerHistory().Get(3), DialogueMeter::kEmptyPower);
  EXPECT_EQ(target->integratedDb.Get(7), -120.0f);
  EXPECT_EQ(bins, (std::vector<float>{0, 1}));
  {
    // The source gets the same substitutes, after which the bitwise comparison of the series shows
    // that no other entry changed. Without this step the planted NaN would be reported as a
    // difference.
    LoudnessMeter::HistoryRestore restore(*source);
    restore.momentaryDb.Set(10, -120.0f);
    restore.truePeakDb.Set(20, -120.0f);
    restore.dialogue.MomentaryPowerHistory().Set(3, DialogueMeter::kEmptyPower);
    restore.integratedDb.Set(7, -120.0f);
  }
  EXPECT_EQ(CompareHistories(*source, *target), "");
}

TEST(HistoryRead, GatedSetsAreThoseOfTheStoredPowersNotOfTheEarlierMeasurement)
{
  // This timeline spans 8 s and the one the target measures first spans 9 s, so entries or sums
  // left from that earlier measurement would show.
  auto source = MeasureProgramme(Programme{6, 0, 1, 0, 1});
  HistoryCoder coder;
  StateChunk chunk;
  ASSERT_GT(WriteBlock(coder, *source, {}, {}, false, false, chunk), 0);
  // The engine that reads it measured something else first.
  auto target = MeasureProgramme(Programme{2, 0, 3, 0, 4});
  std::vector<float> bins, plr;
  ASSERT_EQ(ReadBlock(coder, chunk, *target, bins, plr, false), chunk.Size());
  // The source's sets rebuilt the same way from the same powers.
  { LoudnessMeter::HistoryRestore rebuild(*source); }
  EXPECT_EQ(target->IntegratedTally().count, source->IntegratedTally().count);
  EXPECT_DOUBLE_EQ(target->IntegratedTally().sum, source->IntegratedTally().sum);
  EXPECT_EQ(target->RangeTally().count, source->RangeTally().count);
  EXPECT_DOUBLE_EQ(target->RangeTally().sum, source->RangeTally().sum);
  // Exact equality is possible here, unlike in the round trip, because both engines rebuilt their
  // sets the same way from the same powers.
  EXPECT_EQ(target->LiveReadout(kReadoutIntegratedLufs), source->LiveReadout(kReadoutIntegratedLufs));
  EXPECT_EQ(target->Dialogue().LiveIntegratedDb(), source->Dialogue().LiveIntegratedDb());
}

// ---- run encoding edges ----

namespace {

struct Records {
  int64_t start = 0, length = 0;
  std::vector<std::array<int64_t, 3>> runs;  // kind, first, count
};

// Walks the bytes without the splitter's own reader, so the writer is checked against the layout
// itself. The chunk must hold exactly one series: a 16-byte header with start and length, then
// 32-byte records with the kind at byte 0, the first index at 8 and the count at 16.
Records Decode(const StateChunk& chunk, int64_t bytesPerValue)
{
  Records r;
  std::memcpy(&r.start, chunk.GetData(), 8);
  std::memcpy(&r.length, chunk.GetData() + 8, 8);
  int64_t pos = 16;
  while (pos < chunk.Size()) {
    const uint8_t* rec = chunk.GetData() + pos;
    int64_t first, count;
    std::memcpy(&first, rec + 8, 8);
    std::memcpy(&count, rec + 16, 8);
    r.runs.push_back({rec[0], first, count});
    pos += 32;
    // Kind 2 is followed by 8 more bytes and its values; other kinds are complete in 32 bytes. A
    // chunk with one run of 2500 floats therefore ends at 16 + 32 + 8 + 10000 = 10056.
    if (rec[0] == 2) pos += 8 + count * bytesPerValue;
  }
  return r;
}

}  // namespace

TEST(ContainerSplitterRuns, EdgesOfTheRunEncoding)
{
  ContainerSplitter splitter(1024, true, 0, 128);
  struct Row {
    const char* name;
    int64_t start, length;
    size_t records;
  };
  // When the start equals the length of 300 nothing is valid, so no record is written though the
  // length survives. The 2500 values fill blocks of 1024, 1024 and 452, which are neighbours of
  // the same kind and share one record.
  for (const Row& row : {Row{"empty", 0, 0, 0}, Row{"start at the end", 300, 300, 0}, Row{"three blocks merge", 0, 2500, 1}}) {
    SCOPED_TRACE(row.name);
    FloatHistory series(-120.0f);
    for (int64_t i = 0; i < row.length; ++i) series.Set(i, float(i % 7));
    series.SetFirstValid(row.start);
    StateChunk chunk;
    ASSERT_GT(splitter.WriteFloatSeries(series, chunk), 0);
    const Records r = Decode(chunk, 4);
    EXPECT_EQ(r.start, row.start);
    EXPECT_EQ(r.length, row.length);
    ASSERT_EQ(r.runs.size(), row.records);
    if (row.records) {
      EXPECT_EQ(r.runs[0], (std::array<int64_t, 3>{2, 0, 2500}));
    }
    FloatHistory back(-120.0f);
    // Index 5000 lies beyond the longest row, so Length() would stay at 5001 if the read did not
    // clear the series first.
    back.Set(5000, 3.0f);  // cleared by the read
    EXPECT_EQ(ContainerSplitter::ReadFloatSeries(back, chunk, 0), chunk.Size());
    EXPECT_EQ(back.Length(), row.length);
    EXPECT_EQ(back.FirstValid(), row.start);
    for (int64_t i = row.start; i < row.length; ++i) ASSERT_EQ(back.Get(i), series.Get(i));
  }
}

TEST(ContainerSplitterRuns, SilentRangeOfTwentyThousandQuietTicks)
{
  FloatHistory peak(-120.0f);
  peak.Fill(0, 20000, -120.0f);
  ContainerSplitter splitter(1024, true, 1, 128);
  splitter.FindSilentRanges(peak);
  ASSERT_EQ(splitter.SilentRanges().size(), 1u);
  const EmptyRange r = splitter.SilentRanges()[0];
  // The range stops 5000 entries short of either end of the quiet stretch; the 10 Hz limits are
  // the 100 Hz ones divided by 10.
  EXPECT_EQ((std::array<int64_t, 4>{r.first100Hz, r.end100Hz, r.first10Hz, r.end10Hz}),
            (std::array<int64_t, 4>{5000, 15000, 500, 1500}));
  // Blocks wholly inside 5000..15000 are constant runs when the series' own values agree.
  StateChunk chunk;
  ASSERT_GT(splitter.WriteFloatSeries(peak, chunk), 0);
  const Records rec = Decode(chunk, 4);
  ASSERT_EQ(rec.runs.size(), 3u);
  // The first block boundary at or after 5000 is 5 * 1024 = 5120 and the last at or before 15000
  // is 14 * 1024 = 14336, which leaves nine constant blocks, or 9216 entries. The outer parts hold
  // the same -120 but are not wholly inside the range, so they are stored value by value, the tail
  // being 20000 - 14336 = 5664 entries.
  EXPECT_EQ(rec.runs[0], (std::array<int64_t, 3>{2, 0, 5120}));
  EXPECT_EQ(rec.runs[1], (std::array<int64_t, 3>{1, 5120, 9216}));
  EXPECT_EQ(rec.runs[2], (std::array<int64_t, 3>{2, 14336, 5664}));
}

TEST(ContainerSplitterRuns, RecordKindsZeroFailsAndUnknownIsSkipped)
{
  StateChunk chunk;
  chunk.Put(int64_t(0));
  chunk.Put(int64_t(4));
  // Only the kind is set; first index and count stay 0. The reader has to step over these 32 bytes
  // to reach the valid record.
  uint8_t record[32] = {7};
  chunk.PutBytes(record, 32);
  // Kind 1 is a constant run: its first index is still 0, the count goes to byte 16 and the value
  // to byte 24, so four entries become -23.
  record[0] = 1;
  const int64_t count = 4;
  std::memcpy(record + 16, &count, 8);
  const float value = -23.0f;
  std::memcpy(record + 24, &value, 4);
  chunk.PutBytes(record, 32);
  FloatHistory series(-120.0f);
  EXPECT_EQ(ContainerSplitter::ReadFloatSeries(series, chunk, 0), chunk.Size());
  EXPECT_EQ(series.Length(), 4);
  EXPECT_EQ(series.Get(3), -23.0f);
  // Byte 16 is the kind of the first record, directly after the header. Changing it from 7 to 0
  // turns a skipped record into a failed read.
  chunk.GetData()[16] = 0;
  EXPECT_EQ(ContainerSplitter::ReadFloatSeries(series, chunk, 0), -1);
}

// ---- older encodings, built from their byte layouts ----

namespace {

// The fields carry no tags, so a test must list them in exactly the order in which the reader of
// that version takes them.
struct Fixture {
  StateChunk chunk;
  void I32(int32_t v) { chunk.Put(v); }
  void F32(float v) { chunk.Put(v); }
  void U8(uint8_t v) { chunk.Put(v); }
  void U16(uint16_t v) { chunk.Put(v); }
  // A sized container; the offset field only where the version has it.
  void Floats(bool offsetField, int32_t offset, std::vector<float> v)
  {
    if (offsetField) I32(offset);
    I32(int32_t(v.size()));
    for (float f : v) F32(f);
  }
  void Bytes(bool offsetField, std::vector<uint8_t> v)
  {
    if (offsetField) I32(0);
    I32(int32_t(v.size()));
    for (uint8_t b : v) U8(b);
  }
  void Int32s(std::vector<int32_t> v)
  {
    I32(int32_t(v.size()));
    for (int32_t b : v) I32(b);
  }
};

int ReadFixture(Fixture& f, LoudnessMeter& engine, int32_t version, bool quantised = false)
{
  HistoryCoder coder;
  coder.SetOutputChunk(f.chunk);
  std::vector<float> a, b;
  return quantised ? coder.ReadQuantisedHistories(0, engine, a, b, version)
                   : coder.ReadHistories(0, engine, a, b, version);
}

}  // namespace

TEST(LegacyHistories, Version20505StoresStartOffsetCountAndValues)
{
  Fixture f;
  f.Floats(true, 0, {1, 2});
  f.Floats(true, 0, {});
  // Start 2 and offset 2 with two values give a length of 4, entries 0 and 1 being the empty -120.
  // The s term tells the series apart: true peak (s = 2) has -32 at index 2.
  for (int s = 0; s < 3; ++s) {  // momentary, short-term, true peak: start 2, values from 2
    f.I32(2);
    f.Floats(true, 2, {-30.0f - s, -31.0f - s});
  }
  for (int s = 0; s < 2; ++s) {  // pause flags, states100
    f.I32(0);
    f.Bytes(true, {0, 1, 1, 1});
  }
  f.I32(1);
  f.Floats(true, 1, {1e-3f});  // momentary power
  f.I32(1);
  f.Floats(true, 1, {2e-3f});  // short-term power
  f.I32(0);
  f.Floats(true, 0, {2e-3f});  // sorted list
  f.I32(0);
  f.Bytes(true, {2, 1});  // states10
  f.I32(std::numeric_limits<int32_t>::max());  // dynamics: the largest int32 start is 0
  f.Floats(true, 0, {5, 6, 7, 8});
  f.I32(-4);  // spare: a negative start is 0
  f.Floats(true, 0, {});
  for (int s = 0; s < 2; ++s) {  // dialogue powers
    f.I32(0);
    f.Floats(true, 0, {4e-4f, 5e-4f});
  }
  f.I32(0);
  f.Floats(true, 0, {});
  f.I32(0);
  f.Bytes(true, {1, 1});
  f.I32(0);
  f.Bytes(true, {0, 1, 0, 1});
  // The s term identifies the targets again: s = 0 lands in integratedDb with -20 at index 0, and
  // s = 3 in the dialogue loudness range, where index 1 is -21 + 3 = -18.
  for (int s = 0; s < 4; ++s) {
    f.I32(0);
    f.Floats(true, 0, {-20.0f + s, -21.0f + s});
  }
  auto engine = MakeEngine();
  ASSERT_EQ(ReadFixture(f, *engine, 20505), f.chunk.Size());
  EXPECT_EQ(engine->momentaryDb.FirstValid(), 2);
  EXPECT_EQ(engine->momentaryDb.Length(), 4);
  EXPECT_EQ(engine->momentaryDb.Get(0), -120.0f);
  EXPECT_EQ(engine->momentaryDb.Get(3), -31.0f);
  EXPECT_EQ(engine->truePeakDb.Get(2), -32.0f);
  EXPECT_EQ(engine->states100.Get(2), 1);
  EXPECT_EQ(engine->momentaryPower.Get(1), 1e-3f);
  EXPECT_EQ(engine->states10.Get(0), 2);
  EXPECT_EQ(engine->dynamicsDb.FirstValid(), 0);
  EXPECT_EQ(engine->dynamicsDb.Get(3), 8.0f);
  EXPECT_EQ(engine->speechFlags.Get(3), 1);
  EXPECT_EQ(engine->Dialogue().LoudnessRangeHistory().Get(1), -18.0f);
  EXPECT_EQ(engine->integratedDb.Get(0), -20.0f);
}

TEST(LegacyHistories, Version20200HasInt32StatesNoOffsetsAndRebuildsTheNewerSeries)
{
  Fixture f;
  f.Floats(false, 0, {1});
  f.Floats(false, 0, {2});
  // Three entries at 100 Hz here and two at 10 Hz further down set the lengths that the rebuilt
  // series must take.
  for (int s = 0; s < 3; ++s) f.Floats(false, 0, {-40, -41, -42});
  f.Int32s({0, 0, 1});         // pause flags
  f.Int32s({2, 1, 1});         // states100
  f.Floats(false, 0, {1e-4f, 2e-4f});  // momentary power: two 10 Hz values
  f.Floats(false, 0, {1e-4f, 3e-4f});
  f.Floats(false, 0, {1e-4f});
  f.Int32s({1, 1});            // states10
  f.Floats(false, 0, {3, 3, 3});
  f.Floats(false, 0, {});
  auto engine = MakeEngine();
  // A series that a newer measurement left behind must not survive the load.
  {
    LoudnessMeter::HistoryRestore restore(*engine);
    restore.dialogue.MomentaryPowerHistory().Fill(0, 50, 0.5f);
    restore.speechFlags.Fill(0, 50, 1);
  }
  f.chunk.legacyContainers = 1;
  ASSERT_EQ(ReadFixture(f, *engine, 20200), f.chunk.Size());
  EXPECT_EQ(engine->pauseFlags.Get(2), 1);
  EXPECT_EQ(engine->states100.Get(0), 2);
  EXPECT_EQ(engine->states10.Length(), 2);
  EXPECT_EQ(engine->momentaryDb.FirstValid(), 0);
  const DialogueMeter& d = engine->Dialogue();
  // The fixture holds no dialogue series, so they come back at the 10 Hz length of the momentary
  // power with empty values, and the speech flags at the 100 Hz length. The 50 entries filled in
  // earlier would break both lengths if they survived.
  EXPECT_EQ(d.MomentaryPowerHistory().Length(), 2);
  EXPECT_EQ(d.MomentaryPowerHistory().Get(0), 1e-12f);
  EXPECT_EQ(d.States().Get(1), kNeverMeasured);
  EXPECT_EQ(engine->speechFlags.Length(), 3);
  EXPECT_EQ(engine->speechFlags.Get(0), 0);
  EXPECT_EQ(engine->integratedDb.Length(), 2);
  EXPECT_EQ(engine->integratedDb.Get(1), -120.0f);
  EXPECT_EQ(engine->Dialogue().LoudnessRangeHistory().Get(1), 0.0f);
}

TEST(LegacyHistories, QuantisedEncodingDecodesLevelsPowersAndPackedStates)
{
  Fixture f;
  // A byte is a fraction of the scale: 255 gives 100 * 255 / 255 = 100 and 51 gives 100 * 51 / 255
  // = 20.
  f.F32(100.0f);  // loudness bins: scale, count, bytes
  f.I32(2);
  f.U8(255);
  f.U8(51);
  f.F32(1.0f);
  f.I32(0);
  // A 16-bit level counts hundredths of a dB above -100: 7700 gives -23 and 10000 gives 0. Powers
  // use the same code and are converted from dB, so 7000 is -30 dB, or 1e-3.
  auto levels = [&](std::vector<uint16_t> v) {
    f.I32(int32_t(v.size()));
    for (uint16_t x : v) f.U16(x);
  };
  // Up to three states share a byte as decimal digits, lowest first: 0, 1, 1 is 0 + 10 + 100 =
  // 110, and a fourth state starts the next byte. The n argument counts states, not bytes.
  auto packed = [&](int32_t n, std::vector<uint8_t> bytes) {
    f.I32(n);
    f.I32(int32_t(bytes.size()));
    for (uint8_t b : bytes) f.U8(b);
  };
  levels({7700, 8000});       // momentary: -23, -20 dB
  levels({7700});
  levels({9900});
  packed(4, {110, 1});        // pause flags 0,1,1 then 1
  packed(4, {121, 2});        // states 1,2,1 then 2
  levels({7000, 9000});       // momentary power: 1e-3, 0.1
  levels({7000});
  levels({});
  packed(2, {11});
  levels({10000});
  levels({});
  for (int s = 0; s < 3; ++s) levels({8000});  // dialogue powers and sorted list
  packed(1, {1});
  packed(3, {});              // a byte count of 0: nothing stored
  for (int s = 0; s < 4; ++s) levels({7750});
  auto engine = MakeEngine();
  HistoryCoder coder;
  coder.SetOutputChunk(f.chunk);
  std::vector<float> bins, plr;
  ASSERT_EQ(coder.ReadQuantisedHistories(0, *engine, bins, plr, 20514), f.chunk.Size())
      << "the last element ends exactly at the end of the data";
  EXPECT_EQ(bins, (std::vector<float>{100.0f, 20.0f}));
  EXPECT_FLOAT_EQ(engine->momentaryDb.Get(0), -23.0f);
  EXPECT_FLOAT_EQ(engine->momentaryDb.Get(1), -20.0f);
  EXPECT_EQ(std::vector<int>({engine->pauseFlags.Get(0), engine->pauseFlags.Get(1), engine->pauseFlags.Get(2),
                              engine->pauseFlags.Get(3)}),
            std::vector<int>({0, 1, 1, 1}));
  EXPECT_EQ(engine->states100.Get(1), 2);
  EXPECT_FLOAT_EQ(engine->momentaryPower.Get(0), 1e-3f);
  EXPECT_FLOAT_EQ(engine->momentaryPower.Get(1), 0.1f);
  EXPECT_FLOAT_EQ(engine->dynamicsDb.Get(0), 0.0f);
  EXPECT_EQ(engine->speechFlags.Length(), 0);
  EXPECT_FLOAT_EQ(engine->Dialogue().IntegratedHistory().Get(0), -22.5f);
  // Elements past the end of the data fail before anything is resized.
  f.chunk.Resize(f.chunk.Size() - 1);
  // One byte less cuts the last 16-bit value in half. The engine still held the histories of the
  // first read, so finding it empty shows that the failed read clears them.
  EXPECT_EQ(coder.ReadQuantisedHistories(0, *engine, bins, plr, 20514), -1);
  EXPECT_TRUE(HistoriesEmpty(*engine));
}

TEST(LegacyHistories, OlderVersionsWrittenAndReadBackKeepTheirSeries)
{
  auto source = MeasureProgramme(Programme{6, 3, 2, 1, 3});
  struct Row {
    int32_t version;
    // False means the first valid index is not stored. CompareHistories also compares starts, so
    // those rows are checked value by value instead.
    bool startsKept;
  };
  for (const Row& row : {Row{20505, true}, Row{20503, true}, Row{20400, false}, Row{20203, false}}) {
    SCOPED_TRACE(row.version);
    HistoryCoder coder;
    StateChunk chunk;
    coder.SetOutputChunk(chunk);
    const std::vector<float> bins = {1, 2};
    const int written = coder.WriteHistories(*source, bins, bins, row.version);
    ASSERT_EQ(written, chunk.Size());
    auto target = MakeEngine();
    std::vector<float> readBins, readPlr;
    ASSERT_EQ(coder.ReadHistories(0, *target, readBins, readPlr, row.version), chunk.Size());
    EXPECT_EQ(readBins, bins);
    if (row.startsKept) {
      EXPECT_EQ(CompareHistories(*source, *target), "");
      continue;
    }
    // Without stored starts every series comes back from index 0 with its values.
    const auto expected = FloatSeriesOf(*source), actual = FloatSeriesOf(*target);
    // The loop ends before integratedDb, which these versions do not bring back by value; only its
    // rebuilt length is checked below.
    for (size_t s = 0; s < 7; ++s) {
      ASSERT_EQ(actual[s].series->Length(), expected[s].series->Length()) << expected[s].name;
      for (int64_t i = 0; i < expected[s].series->Length(); ++i)
        ASSERT_EQ(actual[s].series->Get(i), expected[s].series->Get(i)) << expected[s].name << " " << i;
    }
    for (int64_t i = 0; i < source->states100.Length(); ++i) ASSERT_EQ(target->states100.Get(i), source->states100.Get(i));
    EXPECT_EQ(target->integratedDb.Length(), source->momentaryPower.Length()) << "rebuilt to the 10 Hz length";
  }
}
