// The meter state chunk: a measured programme saved and loaded, the A/B block, the
// version gates, older layouts and the values a damaged number is replaced by.
#include "tests/meter/support_state.h"

#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// One meter's measurement copied out as plain values, so that two meters can be compared after
// either has changed. SnapshotOf fills it and ExpectSame compares it member by member; a member
// added here is checked only once both of them handle it.
struct Snapshot
{
  // In the order of the ids in SnapshotOf: index 3 is the integrated loudness, which the
  // round-trip test uses to prove that something was measured.
  double readouts[6] = {};
  double channelMaxima[LoudnessMeter::kMaxChannels] = {};
  double dialogueIntegrated = 0.0, dialogueRange = 0.0;
  SpeechRatio ratio;
  int64_t position = 0, first100 = 0, first10 = 0;
  bool startKnown = false;
  std::vector<float> truePeakBins, loudnessBins, plrBins;
  // Every series up to its length, floats widened, in a fixed order.
  std::vector<std::vector<double>> series;
  // Runs parallel to series: entry i is the first valid index of series[i].
  std::vector<int64_t> seriesFirst;
};

// Copies from index 0, not from FirstValid, so entries before the valid range have to match too.
// Widening a float to double is exact, so equal doubles mean equal stored floats.
template <class History> void AddSeries(Snapshot& s, const History& h)
{
  std::vector<double> values(static_cast<size_t>(h.Length()));
  for (int64_t i = 0; i < h.Length(); ++i)
    values[static_cast<size_t>(i)] = static_cast<double>(h.Get(i));
  s.series.push_back(std::move(values));
  s.seriesFirst.push_back(h.FirstValid());
}

// Reads the Live values, which a selected range does not change, so the result describes the
// measurement and not what is selected at the moment.
Snapshot SnapshotOf(Quorvan_Meter& meter)
{
  Snapshot s;
  LoudnessMeter& e = meter.GetEngine();
  const int ids[6] = {kReadoutMaxMomentaryLufs, kReadoutMaxShortTermLufs, kReadoutMaxTruePeakDbtp,
                      kReadoutIntegratedLufs,   kReadoutLoudnessRangeLu, kReadoutPlrLu};
  for (int i = 0; i < 6; ++i)
    s.readouts[i] = e.LiveReadout(ids[i]);
  for (int c = 0; c < LoudnessMeter::kMaxChannels; ++c)
    s.channelMaxima[c] = e.ChannelMaxTruePeakDb(c);
  s.dialogueIntegrated = e.Dialogue().LiveIntegratedDb();
  s.dialogueRange = e.Dialogue().LiveLoudnessRangeLu();
  s.ratio = e.SpeechRatioRecord();
  s.position = e.Position();
  s.first100 = e.FirstValid100Hz();
  s.first10 = e.FirstValid10Hz();
  s.startKnown = e.StartKnown();
  meter.GetDistributions().truePeak.CopyTo(s.truePeakBins);
  meter.GetDistributions().loudness.CopyTo(s.loudnessBins);
  meter.GetDistributions().plr.CopyTo(s.plrBins);
  // The order of these calls gives each series its index. The round-trip test relies on
  // momentaryPower being number 4, and the "series N" in a failure message counts from speechFlags
  // as 0.
  AddSeries(s, e.speechFlags);
  AddSeries(s, e.pauseFlags);
  AddSeries(s, e.states100);
  AddSeries(s, e.states10);
  AddSeries(s, e.momentaryPower);
  AddSeries(s, e.shortTermPower);
  AddSeries(s, e.shortTermDb);
  AddSeries(s, e.momentaryDb);
  AddSeries(s, e.truePeakDb);
  AddSeries(s, e.dynamicsDb);
  AddSeries(s, e.integratedDb);
  AddSeries(s, e.loudnessRangeDb);
  const DialogueMeter& d = e.Dialogue();
  AddSeries(s, d.MomentaryPowerHistory());
  AddSeries(s, d.ShortTermPowerHistory());
  AddSeries(s, d.IntegratedHistory());
  AddSeries(s, d.LoudnessRangeHistory());
  return s;
}

// Compares doubles exactly, without a tolerance: a chunk stores the bits, so any difference is a
// loss. A NaN on both sides fails as well, because NaN is not equal to itself.
void ExpectSame(const Snapshot& a, const Snapshot& b)
{
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(a.readouts[i], b.readouts[i]) << "readout " << i;
  for (int c = 0; c < LoudnessMeter::kMaxChannels; ++c)
    EXPECT_EQ(a.channelMaxima[c], b.channelMaxima[c]) << "channel " << c;
  EXPECT_EQ(a.dialogueIntegrated, b.dialogueIntegrated);
  EXPECT_EQ(a.dialogueRange, b.dialogueRange);
  EXPECT_EQ(a.ratio.percent, b.ratio.percent);
  EXPECT_EQ(a.ratio.speechCount, b.ratio.speechCount);
  EXPECT_EQ(a.ratio.entries, b.ratio.entries);
  EXPECT_EQ(a.ratio.previousFirst, b.ratio.previousFirst);
  EXPECT_EQ(a.ratio.previousLast, b.ratio.previousLast);
  EXPECT_EQ(a.ratio.first, b.ratio.first);
  EXPECT_EQ(a.ratio.last, b.ratio.last);
  EXPECT_EQ(a.position, b.position);
  EXPECT_EQ(a.first100, b.first100);
  EXPECT_EQ(a.first10, b.first10);
  EXPECT_EQ(a.startKnown, b.startKnown);
  EXPECT_EQ(a.truePeakBins, b.truePeakBins);
  EXPECT_EQ(a.loudnessBins, b.loudnessBins);
  EXPECT_EQ(a.plrBins, b.plrBins);
  // Stops here on a count mismatch, since the loop indexes both sides by the length of the first.
  // ASSERT leaves only this function; the calling test goes on.
  ASSERT_EQ(a.series.size(), b.series.size());
  for (size_t i = 0; i < a.series.size(); ++i)
  {
    EXPECT_EQ(a.series[i].size(), b.series[i].size()) << "series " << i;
    // Compared as a bool so that a failure names the series and does not print its elements.
    EXPECT_TRUE(a.series[i] == b.series[i]) << "series " << i;
    EXPECT_EQ(a.seriesFirst[i], b.seriesFirst[i]) << "series " << i;
  }
}

// Checks the state a refused load must leave behind: levels at the -120 floor and no history. It
// proves something only if the meter held a measurement before the load, so callers measure first.
void ExpectResetMeasurement(Quorvan_Meter& meter)
{
  LoudnessMeter& e = meter.GetEngine();
  EXPECT_EQ(e.LiveReadout(kReadoutIntegratedLufs), -120.0);
  EXPECT_EQ(e.LiveReadout(kReadoutMaxTruePeakDbtp), -120.0);
  EXPECT_EQ(e.LiveReadout(kReadoutMaxMomentaryLufs), -120.0);
  EXPECT_EQ(e.History100HzLength(), 0);
}

// Overwrites sizeof(T) bytes in place and never grows the chunk. The argument's type decides how
// many bytes change: an int32_t field needs an int32_t, and 22050.0 writes the eight bytes of a
// double. memcpy is used because fields are packed without regard to alignment.
template <class T> void Poke(StateChunk& chunk, int offset, T value)
{
  std::memcpy(chunk.GetData() + offset, &value, sizeof value);
}
// The type has to be named by the caller and must match the stored width, as nothing in the chunk
// tells what sits at an offset.
template <class T> T Peek(const StateChunk& chunk, int offset)
{
  T value{};
  chunk.Get(&value, offset);
  return value;
}

// One meter measured for two minutes (shared: measuring is the slow part), with a second
// state in its B memory.
class StateChunkTest : public ::testing::Test
{
protected:
  // Runs once before the first test of the suite. The config folder comes first, so that it exists
  // before any meter is made.
  static void SetUpTestSuite()
  {
    sConfig = new TempConfigDir();
    // Ownership passes to the raw static pointer; TearDownTestSuite deletes it.
    sMeasured = MakeStateTestMeter().release();
    sMeasured->GetParam(Param::SaveGraphs)->Set(1.0);
    sMeasured->GetParam(Param::CompressGraphs)->Set(1.0);
    MeasureProgramme(*sMeasured, 45.0, 7);
    // State B: another measurement, kept in graph memory B while A is live.
    auto other = MakeStateTestMeter();
    // GraphMemoryReadsBackAsTheLiveMeasurementOfTheOtherState repeats this call with the same
    // arguments to get its expected values. Change both together.
    MeasureProgramme(*other, 20.0, 11);
    // Forced, so the histories go into memory B whatever graph saving mode the other meter has.
    other->WriteMeasurementState(sMeasured->GetGraphMemoryB(), true);
    // Continues the first 45 with 75 more, which gives the 120 seconds the round-trip test counts
    // on.
    MeasureProgramme(*sMeasured, 75.0, 8);
    sMeasured->GetStateExtras().exportFileName = "Programme 7";
    sMeasured->GetStateExtras().dropChannelList = "L\nR\n";
  }
  // The meter goes before the config folder, the reverse of the order they were made in.
  static void TearDownTestSuite()
  {
    delete sMeasured;
    delete sConfig;
  }

  // Shared by all tests of the suite, so a test that changes a parameter of sMeasured has to put
  // it back.
  static TempConfigDir* sConfig;
  static StateTestMeter* sMeasured;
};
TempConfigDir* StateChunkTest::sConfig = nullptr;
StateTestMeter* StateChunkTest::sMeasured = nullptr;

// Runs the round trip with compressed and with plain histories. The snapshot covers what the
// engine reports; saving the loaded meter again and comparing bytes also covers stored fields that
// no snapshot member reads.
TEST_F(StateChunkTest, MeasuredProgrammeComesBackIdenticalAndSavesTheSameBytesAgain)
{
  const Snapshot before = SnapshotOf(*sMeasured);
  ASSERT_GT(before.readouts[3], -60.0) << "the programme was measured";
  // Two minutes are 5292000 samples at 44100; the bound of 119 seconds, 5247900, leaves one second
  // of slack for how the programme is cut into blocks.
  ASSERT_GE(before.position, int64_t(119 * 44100));
  ASSERT_GT(before.ratio.entries, 0);
  ASSERT_GT(before.series[4].size(), 1000u) << "histories were recorded";
  for (double compressed : {1.0, 0.0})
  {
    SCOPED_TRACE(compressed != 0.0 ? "compressed" : "plain");
    sMeasured->GetParam(Param::CompressGraphs)->Set(compressed);
    const StateChunk chunk = SaveChunk(*sMeasured);
    // The four flag bytes start at 100: version 4, nine results 72, position 8, start time 4,
    // graph length 4 and sample rate 8 add up to 100. The third flag, at 102, marks compression
    // and the fourth, at 103, marks included histories.
    EXPECT_EQ(chunk.GetData()[102], compressed != 0.0 ? 1 : 0);
    EXPECT_EQ(chunk.GetData()[103], 1) << "histories included";

    auto loaded = MakeStateTestMeter();
    // LoadState returns the position after the last byte it read, not a byte count, so a result
    // equal to the size means that nothing was left over.
    ASSERT_EQ(loaded->LoadState(chunk, 0), chunk.Size());
    ExpectSame(before, SnapshotOf(*loaded));
    EXPECT_EQ(BytesOf(loaded->GetGraphMemoryB()), BytesOf(sMeasured->GetGraphMemoryB()));
    EXPECT_EQ(loaded->GetStateExtras().exportFileName, "Programme 7");
    // The count is derived from the list on loading: "L\nR\n" has two lines, and the closing line
    // break does not start a third.
    EXPECT_EQ(loaded->GetStateExtras().dropChannelLineCount, 2);
    EXPECT_EQ(loaded->GetParam(Param::SaveGraphs)->Value(), 1.0);
    // Everything the chunk carries came back: saving again gives the same bytes.
    EXPECT_EQ(BytesOf(SaveChunk(*loaded)), BytesOf(chunk));
  }
  // Back to the suite's setting. The version test needs a stored value of 1 here to tell it from
  // its own 0.
  sMeasured->GetParam(Param::CompressGraphs)->Set(1.0);
}

// Looks only at the included flag. The fifth row shows that force wins over a mode that saves no
// histories.
TEST_F(StateChunkTest, HistoriesAreSavedByTheGraphSavingModeOrWhenForced)
{
  auto meter = MakeStateTestMeter();
  MeasureProgramme(*meter, 3.0, 2);
  struct Row
  {
    double saveGraphs;
    int mode;
    bool force;
    uint8_t included;
  };
  // Mode 0 leaves histories out and mode 1 includes them even in measurement mode 3. Mode 2
  // depends on the measurement mode: included for 1, left out for 3.
  const Row rows[] = {{0, 1, false, 0}, {1, 3, false, 1}, {2, 1, false, 1}, {2, 3, false, 0}, {0, 3, true, 1}};
  for (const Row& r : rows)
  {
    SCOPED_TRACE(std::to_string(r.saveGraphs) + " " + std::to_string(r.mode) + " " + std::to_string(r.force));
    meter->GetParam(Param::SaveGraphs)->Set(r.saveGraphs);
    meter->GetParam(Param::MeasurementMode)->Set(r.mode);
    // A fresh chunk for each row, because the flag is read at a fixed offset from the start.
    StateChunk chunk;
    meter->WriteMeasurementState(chunk, r.force);
    EXPECT_EQ(chunk.GetData()[103], r.included);
  }
}

// Measures the other programme again and expects the same values as the copy in memory B, so it
// also depends on measuring being repeatable from one meter to the next.
TEST_F(StateChunkTest, GraphMemoryReadsBackAsTheLiveMeasurementOfTheOtherState)
{
  auto other = MakeStateTestMeter();
  MeasureProgramme(*other, 20.0, 11);
  const Snapshot expected = SnapshotOf(*other);
  auto loaded = MakeStateTestMeter();
  StateChunk memory = sMeasured->GetGraphMemoryB();
  // ReadMeasurementState and not LoadState: a graph memory holds a bare measurement state, without
  // the A/B and parameter blocks that follow it in a full chunk.
  ASSERT_EQ(loaded->ReadMeasurementState(memory, 0), memory.Size());
  ExpectSame(expected, SnapshotOf(*loaded));
}

TEST_F(StateChunkTest, VersionsOutsideTheReadableRangeAreRefusedWithAResetMeter)
{
  // 20515 is one above the version written now, 20514, and 19999 is one below 20000, the oldest
  // that OlderLayoutsLoad reads. The others are far outside, including both ends of int32_t.
  for (int32_t version : {20515, 19999, 0, -1, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()})
  {
    SCOPED_TRACE(version);
    StateChunk chunk = SaveChunk(*sMeasured);
    Poke(chunk, 0, version);
    auto loaded = MakeStateTestMeter();
    MeasureProgramme(*loaded, 5.0, 3);
    // The chunk stores 1 for this parameter, so a 0 after the load shows that reading stopped
    // before the parameter block.
    loaded->GetParam(Param::CompressGraphs)->Set(0.0);
    EXPECT_EQ(loaded->LoadState(chunk, 0), -1);
    ExpectResetMeasurement(*loaded);
    EXPECT_EQ(loaded->GetParam(Param::CompressGraphs)->Value(), 0.0) << "the parameters are not read";
  }
}

// Puts NaN and both infinities into one scalar field at a time. The load has to consume the whole
// chunk, leave finite readouts and write finite numbers when saved again.
TEST_F(StateChunkTest, NonFiniteScalarsTakeTheirFieldsResetValues)
{
  const StateChunk good = SaveChunk(*sMeasured);
  const std::vector<FieldSpan> layout = MeasurementStateLayout(good, 0);
  ASSERT_FALSE(layout.empty());
  // Indexed by field number. Only 2 to 6 are looked up below: the three maxima and the integrated
  // loudness fall back to -120, the loudness range to 0.
  const double reset[] = {0, 0, -120, -120, -120, -120, 0, 0, 0, 0, 0};
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  for (int field : {2, 3, 4, 5, 6, 7, 8, 9, 10, 14, 21, 29, 30, 31, 32, 33})
    for (double value : bad)
    {
      SCOPED_TRACE("field " + std::to_string(field) + " value " + std::to_string(value));
      StateChunk chunk = good;
      Poke(chunk, FieldOf(layout, field).offset, value);
      auto loaded = MakeStateTestMeter();
      ASSERT_EQ(loaded->LoadState(chunk, 0), chunk.Size()) << "one bad number never refuses a project";
      LoudnessMeter& e = loaded->GetEngine();
      const int ids[] = {kReadoutMaxMomentaryLufs, kReadoutMaxShortTermLufs, kReadoutMaxTruePeakDbtp, kReadoutIntegratedLufs,
                         kReadoutLoudnessRangeLu, kReadoutPlrLu};
      for (int id : ids)
        EXPECT_TRUE(std::isfinite(e.LiveReadout(id)));
      EXPECT_TRUE(std::isfinite(e.Dialogue().LiveIntegratedDb()));
      EXPECT_TRUE(std::isfinite(e.Dialogue().LiveLoudnessRangeLu()));
      // Fields 2 to 6 are stored in the order of ids, so field 2 is ids[0] and field 6 is ids[4].
      // The PLR, ids[5], is stored apart from them as field 21.
      if (field >= 2 && field <= 6)
      {
        EXPECT_EQ(e.LiveReadout(ids[field - 2]), reset[field]);
      }
      if (field == 32)
      {
        EXPECT_EQ(e.Dialogue().LiveIntegratedDb(), -120.0);
      }
      // Field 14 is the stored sample rate. Replaced by 44100 it equals the meter's own rate, so
      // the transport position is not rescaled.
      if (field == 14)
      {
        EXPECT_EQ(loaded->GetTransport().SampleCounter(), e.Position()) << "taken as the meter's 44100";
      }
      // The saved state carries only finite numbers again.
      const StateChunk again = SaveChunk(*loaded);
      for (const FieldSpan& f : MeasurementStateLayout(again, 0))
        if (f.kind == FieldKind::Double)
        {
          EXPECT_TRUE(std::isfinite(Peek<double>(again, f.offset))) << "field " << f.number;
        }
    }
}

// The engine position indexes data recorded at the meter's own rate and has to stay as stored. The
// transport counter is converted as position * 44100 / stored rate, so 22050 doubles it.
TEST_F(StateChunkTest, StoredSampleRateRescalesTheTransportPositionOnly)
{
  StateChunk chunk = SaveChunk(*sMeasured);
  const std::vector<FieldSpan> layout = MeasurementStateLayout(chunk, 0);
  const int64_t position = Peek<int64_t>(chunk, FieldOf(layout, 11).offset);
  Poke(chunk, FieldOf(layout, 14).offset, 22050.0);
  auto loaded = MakeStateTestMeter();
  ASSERT_EQ(loaded->LoadState(chunk, 0), chunk.Size());
  EXPECT_EQ(loaded->GetEngine().Position(), position);
  EXPECT_EQ(loaded->GetTransport().SampleCounter(), position * 2);
  // Out of (0, 768000]: taken as 44100, the rate the meter runs at.
  Poke(chunk, FieldOf(layout, 14).offset, 800000.0);
  // The same meter loads a second time, so this also shows that the doubled counter of the first
  // load does not linger.
  ASSERT_EQ(loaded->LoadState(chunk, 0), chunk.Size());
  EXPECT_EQ(loaded->GetTransport().SampleCounter(), position);
}

// Reverses what the chunk used to store while a range was selected: the selection's
// readouts came back as the live results after a reload.
TEST_F(StateChunkTest, SavingWhileARangeIsSelectedStoresTheLiveValues)
{
  auto meter = MakeStateTestMeter();
  MeasureProgramme(*meter, 30.0, 5);
  LoudnessMeter& e = meter->GetEngine();
  e.SetSelection(200, 260);
  // GetReadout follows the selection and LiveReadout does not. Without a difference between them
  // the checks below would pass even if the selection's values were saved.
  ASSERT_NE(e.GetReadout(kReadoutIntegratedLufs), e.LiveReadout(kReadoutIntegratedLufs)) << "the selection reads differently";
  const StateChunk chunk = SaveChunk(*meter);
  const std::vector<FieldSpan> layout = MeasurementStateLayout(chunk, 0);
  EXPECT_EQ(Peek<double>(chunk, FieldOf(layout, 5).offset), e.LiveReadout(kReadoutIntegratedLufs));
  EXPECT_EQ(Peek<double>(chunk, FieldOf(layout, 2).offset), e.LiveReadout(kReadoutMaxMomentaryLufs));
  EXPECT_EQ(Peek<double>(chunk, FieldOf(layout, 3).offset), e.LiveReadout(kReadoutMaxShortTermLufs));
  EXPECT_EQ(Peek<double>(chunk, FieldOf(layout, 6).offset), e.LiveReadout(kReadoutLoudnessRangeLu));
  EXPECT_EQ(Peek<double>(chunk, FieldOf(layout, 32).offset), e.Dialogue().LiveIntegratedDb());
  const FieldSpan& maxima = FieldOf(layout, 25);
  // A container starts with two int32_t, so its first element, here channel 0, lies 8 bytes in.
  EXPECT_EQ(Peek<double>(chunk, maxima.offset + 8), e.ChannelMaxTruePeakDb(0));
}

TEST_F(StateChunkTest, DialogueFallbackIsNotSavedAsTheDialogueLoudness)
{
  auto meter = MakeStateTestMeter();
  MeasureProgramme(*meter, 10.0, 9);
  DialogueMeter& dialogue = meter->GetEngine().Dialogue();
  dialogue.SetFallback(100.0, true);
  dialogue.SetFallbackValue(-33.0);
  const StateChunk chunk = SaveChunk(*meter);
  EXPECT_EQ(Peek<double>(chunk, FieldOf(MeasurementStateLayout(chunk, 0), 32).offset), dialogue.LiveIntegratedDb());
}

TEST_F(StateChunkTest, HostsWithoutChunkSupportGetNothingUnlessAStateExportRuns)
{
  for (int host : {kHostAudacity, kHostFinalCut})
  {
    auto meter = MakeStateTestMeter();
    meter->hostId = host;
    StateChunk chunk;
    // Four bytes already in the chunk: saving must append after them and loading must honour a
    // start offset other than 0. For these hosts SaveState reports success and leaves the size at
    // 4.
    chunk.Put(int32_t(5));
    EXPECT_TRUE(meter->SaveState(chunk));
    EXPECT_EQ(chunk.Size(), 4);
    meter->SetStateExportRunning(true);
    EXPECT_TRUE(meter->SaveState(chunk));
    EXPECT_GT(chunk.Size(), 400);
    // A state file the drop zone loads is not read there (the import reads it).
    meter->SetStateFileLoading(true);
    EXPECT_EQ(meter->LoadState(chunk, 4), -1);
    meter->SetStateFileLoading(false);
    EXPECT_EQ(meter->LoadState(chunk, 4), chunk.Size());
  }
}

// A load that fails resets the measurement but leaves both graph memories as they were, even when
// the cut lies inside the stored memory itself.
TEST_F(StateChunkTest, EmptyChunkAndCutAbBlockResetAndKeepTheMemories)
{
  auto meter = MakeStateTestMeter();
  MeasureProgramme(*meter, 5.0, 1);
  EXPECT_EQ(meter->LoadState(StateChunk(), 0), -1);
  ExpectResetMeasurement(*meter);

  const StateChunk good = SaveChunk(*sMeasured);
  const std::vector<FieldSpan> layout = MeasurementStateLayout(good, 0);
  const int abStart = layout.back().offset + layout.back().size;
  meter->GetGraphMemoryA().Clear();
  // Different sizes, 4 and 0 bytes, so that a memory that was cleared, filled or swapped by the
  // failed load would show.
  meter->GetGraphMemoryA().Put(int32_t(77));
  meter->GetGraphMemoryB().Clear();
  // The block is an int32_t for the active side, an int32_t length and the other side's memory.
  // The cuts fall inside the first number, inside the length, and 10 bytes into the memory.
  for (int cut : {abStart + 2, abStart + 6, abStart + 8 + 10})
  {
    std::vector<uint8_t> bytes = BytesOf(good);
    bytes.resize(static_cast<size_t>(cut));
    // Measured again for each cut, since the load before it has already reset the meter and a
    // reset that did not happen would go unseen.
    MeasureProgramme(*meter, 2.0, 1);
    EXPECT_EQ(meter->LoadState(ChunkOf(bytes), 0), -1) << cut;
    ExpectResetMeasurement(*meter);
    EXPECT_EQ(meter->GetGraphMemoryA().Size(), 4);
    EXPECT_EQ(meter->GetGraphMemoryB().Size(), 0);
  }
}

// A measurement state of an older version from its byte layout: every field the version
// has, sized containers without their offset field; then the A/B block (20200 and later)
// and a parameter block with parameter 46 off.
StateChunk LegacyChunk(int32_t version)
{
  StateChunk chunk;
  // Count and elements only; the current layout has another int32_t between them.
  const auto container = [&](const void* elements, int32_t count, int elementSize) {
    chunk.Put(count);
    chunk.PutBytes(elements, count * elementSize);
  };
  chunk.Put(version);
  const double results[9] = {-10.5, -12.25, -1.5, -23.0, 7.5, 1.0, 2.0, 3.0, 4.0};
  for (double v : results)
    chunk.Put(v);
  // The position widened from 32 to 64 bits after 20203. The versions tested include 20203 and
  // 20204 to cover both sides.
  if (version <= 20203)
    chunk.Put(int32_t(441000));
  else
    chunk.Put(int64_t(441000));
  chunk.Put(int32_t(3600)); // start time of day
  chunk.Put(int32_t(500));  // graph length
  chunk.Put(48000.0);
  // The loop variable's type makes each Put write one byte. The fourth flag is 0, so no histories
  // follow and the text comes next.
  for (uint8_t flag : {1, 0, 0, 0})
    chunk.Put(flag);
  container("abc", 3, 1);
  chunk.Put(11.5); // PLR
  if (version >= 20200)
    chunk.Put(int32_t(9)); // graph end index
  if (version >= 20201)
  {
    chunk.PutString("file line");
    chunk.PutString("caption");
  }
  if (version >= 20300)
  {
    const double maxima[2] = {-3.5, -4.5};
    container(maxima, 2, 8);
  }
  if (version >= 20301)
  {
    const int16_t groups[3] = {1, 0, 1};
    container(groups, 3, 2);
    container(groups, 1, 2);
  }
  if (version >= 20400)
  {
    // Fields 28 to 33: the folder and five doubles, of which -27.0 is field 32, the dialogue
    // loudness, and 5.5 is field 33, its range.
    container("folder", 6, 1);
    for (double v : {40.0, 0.0, 0.0, -27.0, 5.5})
      chunk.Put(v);
  }
  if (version >= 20200)
  {
    chunk.Put(int32_t(1)); // A/B block: B active, empty memory A
    chunk.Put(int32_t(0));
  }
  auto params = MakeStateTestMeter();
  params->GetParam(Param::CompressGraphs)->Set(0.0);
  params->SerializeParams(chunk);
  return chunk;
}

TEST_F(StateChunkTest, OlderLayoutsLoad)
{
  // Chosen around the versions at which a field was added or widened, so each condition in
  // LegacyChunk is met from both sides.
  for (int32_t version : {20000, 20100, 20200, 20203, 20204, 20300, 20301, 20400, 20502})
  {
    SCOPED_TRACE(version);
    StateChunk chunk = LegacyChunk(version);
    auto meter = MakeStateTestMeter();
    // The opposite of what the chunk holds, so the 0 checked below can only come from its
    // parameter block.
    meter->GetParam(Param::CompressGraphs)->Set(1.0);
    ASSERT_EQ(meter->LoadState(chunk, 0), chunk.Size());
    LoudnessMeter& e = meter->GetEngine();
    EXPECT_EQ(meter->GetMeasurementStateVersion(), version);
    EXPECT_EQ(e.LiveReadout(kReadoutMaxMomentaryLufs), -10.5);
    EXPECT_EQ(e.LiveReadout(kReadoutMaxShortTermLufs), -12.25);
    EXPECT_EQ(e.LiveReadout(kReadoutMaxTruePeakDbtp), -1.5);
    EXPECT_EQ(e.LiveReadout(kReadoutIntegratedLufs), -23.0);
    EXPECT_EQ(e.LiveReadout(kReadoutLoudnessRangeLu), 7.5);
    EXPECT_EQ(e.LiveReadout(kReadoutPlrLu), 11.5);
    EXPECT_EQ(e.Position(), 441000);
    // Integer division after the multiplication: 441000 * 44100 / 48000 is 405168.75 and gives
    // 405168. The engine position above stays at 441000.
    EXPECT_EQ(meter->GetTransport().SampleCounter(), int64_t(441000) * 44100 / 48000);
    const MeasurementStateExtras& x = meter->GetStateExtras();
    EXPECT_EQ(x.exportFileName, "abc");
    EXPECT_EQ(x.graphEndIndex, version >= 20200 ? 9 : 0);
    EXPECT_EQ(x.dropCaptionLine, version >= 20201 ? "caption" : "");
    EXPECT_EQ(x.exportFolder, version >= 20400 ? "folder" : "");
    EXPECT_EQ(e.ChannelMaxTruePeakDb(0), version >= 20300 ? -3.5 : -120.0);
    EXPECT_EQ(e.ChannelMaxTruePeakDb(1), version >= 20300 ? -4.5 : -120.0);
    // The chunk holds maxima for two channels only; channels beyond the stored count keep the
    // reset value.
    EXPECT_EQ(e.ChannelMaxTruePeakDb(2), -120.0);
    if (version >= 20400)
    {
      EXPECT_EQ(e.Dialogue().LiveIntegratedDb(), -27.0);
      EXPECT_EQ(e.Dialogue().LiveLoudnessRangeLu(), 5.5);
    }
    EXPECT_EQ(meter->GetParam(Param::CompressGraphs)->Value(), 0.0) << "the parameter block was read";
    // Saved again, it is a current state with the same values.
    auto again = MakeStateTestMeter();
    ASSERT_EQ(again->LoadState(SaveChunk(*meter), 0), SaveChunk(*meter).Size());
    EXPECT_EQ(again->GetEngine().LiveReadout(kReadoutIntegratedLufs), -23.0);
    EXPECT_EQ(again->GetMeasurementStateVersion(), 20514);
  }

  // 20505: the current layout without field 41 (and without histories, whose encoding
  // changed at 20507).
  auto source = MakeStateTestMeter();
  MeasureProgramme(*source, 10.0, 13);
  source->GetParam(Param::SaveGraphs)->Set(0.0);
  StateChunk current = SaveChunk(*source);
  const std::vector<FieldSpan> layout = MeasurementStateLayout(current, 0);
  std::vector<uint8_t> bytes = BytesOf(current);
  // Removes a single byte, which is right only because field 41 is one byte wide. The offsets in
  // layout no longer hold for the fields after it.
  bytes.erase(bytes.begin() + FieldOf(layout, 41).offset);
  StateChunk without41 = ChunkOf(bytes);
  Poke(without41, 0, int32_t(20505));
  auto meter = MakeStateTestMeter();
  EXPECT_EQ(meter->LoadState(without41, 0), without41.Size());
  EXPECT_EQ(meter->GetEngine().LiveReadout(kReadoutIntegratedLufs), source->GetEngine().LiveReadout(kReadoutIntegratedLufs));
  EXPECT_EQ(meter->GetMeasurementStateVersion(), 20505);
}

// A later writer may append to the speech record. The stored length, raised from 56 to 72, has to
// carry the reader over the 16 added bytes; otherwise they would be taken for the fields that
// follow.
TEST_F(StateChunkTest, LongerSpeechRecordIsSkippedByItsLength)
{
  const StateChunk good = SaveChunk(*sMeasured);
  const std::vector<FieldSpan> layout = MeasurementStateLayout(good, 0);
  const FieldSpan& record = FieldOf(layout, 37);
  std::vector<uint8_t> bytes = BytesOf(good);
  bytes.insert(bytes.begin() + record.offset + record.size, 16, uint8_t(0xEE));
  StateChunk longer = ChunkOf(bytes);
  Poke(longer, record.offset, int32_t(56 + 16));
  auto meter = MakeStateTestMeter();
  ASSERT_EQ(meter->LoadState(longer, 0), longer.Size());
  // The history start is stored after the record, so a matching value shows that reading resumed
  // at the right byte.
  EXPECT_EQ(meter->GetEngine().FirstValid100Hz(), sMeasured->GetEngine().FirstValid100Hz());
  EXPECT_EQ(meter->GetEngine().SpeechRatioRecord().entries, sMeasured->GetEngine().SpeechRatioRecord().entries);
}

// The size reported for an empty state has to follow the real writer: a field added to
// WriteMeasurementState but not counted would make the two differ.
TEST_F(StateChunkTest, EmptyStateSizesTheAbMemories)
{
  auto meter = MakeStateTestMeter();
  const int empty = meter->MeasureEmptyState();
  StateChunk chunk;
  meter->WriteMeasurementState(chunk, false);
  EXPECT_EQ(empty, chunk.Size());
  EXPECT_GT(empty, 300);
}
} // namespace
