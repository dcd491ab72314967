/*
 * Tests the shared plug-in base without a real host. BarePlug shows the base's own defaults, while
 * RecordingPlug keeps what the host and the plug-in are told when a parameter changes. The tests
 * follow a plug-in's life: construction and channel layout, block size and connections, parameter
 * changes, presets, then audio passed from host buffers through the inputs and the delay line to
 * the outputs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <thread>
#include <vector>

#include "tests/WDL/IPlug/TestPlugs.h"

namespace
{
// The bare base with the host answers filled in, to see its own defaults.
class BarePlug : public IPlugBase
{
public:
  using IPlugBase::IPlugBase;
  void HostBeginParamEdit(int) override {}
  void HostSetParamValue(int, double) override {}
  void HostEndParamEdit(int) override {}
  void HostUpdateDisplay() override {}
  double GetSamplePosition() override { return 0.0; }
  double GetTempo() override { return 120.0; }
  void GetTimeSignature(int*, int*) override {}
  void GetTimeInfo(TimeInfo*) override {}
  bool ResizeEditor(int, int) override { return false; }
};

// n-in/n-out pairs for every n from `first` to `last`, then for each of `more`.
std::vector<ChannelIOPair> MatchedPairs(int first, int last, std::initializer_list<int> more = {})
{
  std::vector<ChannelIOPair> pairs;
  for (int n = first; n <= last; ++n)
    pairs.push_back({n, n});
  for (int n : more)
    pairs.push_back({n, n});
  return pairs;
}

IPlugConfig ConfigWithChannels(const char* list)
{
  // The other fields keep their defaults, so a test that uses this differs from the stock plug-in
  // in its channel list alone.
  IPlugConfig config;
  config.channelIOList = list;
  return config;
}
} // namespace

TEST(IPlugBase, IdentityAndDefaultsAfterConstruction)
{
  BarePlug plug;
  EXPECT_STREQ(plug.GetEffectName(), "Quorvan Meter 2");
  EXPECT_STREQ(plug.GetProductName(), "");
  EXPECT_STREQ(plug.GetMfrName(), "Quorvan");
  const uint32_t uniqueId = plug.GetUniqueID();
  const uint32_t mfrId = plug.GetMfrID();
  // Compares the ids as they lie in memory, first letter at the lowest address. Building them with
  // shifts, first letter highest, would fail this on a little-endian machine.
  EXPECT_EQ(std::memcmp(&uniqueId, "Qzvn", 4), 0);
  EXPECT_EQ(std::memcmp(&mfrId, "Qkwd", 4), 0);
  // The packed version holds one byte for each part: 0x02, 0x05 and 0x0E are 2, 5 and 14. The
  // decimal form is 2 * 10000 + 5 * 100 + 14 = 20514.
  EXPECT_EQ(plug.GetVersion(), 0x2050Eu);
  EXPECT_EQ(plug.GetDecimalVersion(), 20514);
  EXPECT_EQ(plug.GetVersionString(), "V2.5.14");
  EXPECT_EQ(plug.GetApiKind(), kApiStandalone);
  EXPECT_EQ(plug.GetHostId(), -1);
  EXPECT_EQ(plug.GetHostVersion(), 0);
  EXPECT_EQ(plug.GetSampleRate(), 44100.0);
  EXPECT_EQ(plug.GetBlockSize(), 0);
  EXPECT_EQ(plug.GetLatency(), 0);
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 0);
  EXPECT_EQ(plug.GetHostInputChannelValue(), -1);
  EXPECT_EQ(plug.GetHostOutputChannelValue(), -1);
  EXPECT_EQ(plug.NParams(), 221);
  EXPECT_EQ(plug.NFirstGroupParams(), 0);
  EXPECT_EQ(plug.NSecondGroupParams(), 221);
  for (int i = 0; i < plug.NParams(); ++i)
    ASSERT_EQ(plug.GetParam(i)->Type(), IParam::kTypeNone) << "parameter " << i;
  // The indices just outside each end give null rather than a neighbouring parameter.
  EXPECT_EQ(plug.GetParam(-1), nullptr);
  EXPECT_EQ(plug.GetParam(221), nullptr);
  ASSERT_EQ(plug.NPresets(), 1);
  EXPECT_STREQ(plug.GetPresetSlot(0)->name, "empty");
  EXPECT_FALSE(plug.GetPresetSlot(0)->used);
  EXPECT_EQ(plug.GetTimer(), nullptr);
  EXPECT_EQ(plug.GetGraphics(), nullptr);
}

TEST(IPlugBase, VersionTextsFollowThePackedVersion)
{
  struct Case
  {
    uint32_t packed;
    int decimal;
    const char* text;
  };
  // 0x30A00 has 0x0A = 10 in the middle byte, which shows that the parts are converted to decimal
  // and not printed as hex digits: 3 * 10000 + 10 * 100 = 31000.
  const Case cases[] = {{0x2050E, 20514, "V2.5.14"}, {0x10000, 10000, "V1.0.0"}, {0x30A00, 31000, "V3.10.0"}};
  for (const Case& c : cases)
  {
    IPlugConfig config;
    config.version = c.packed;
    BarePlug plug(config);
    EXPECT_EQ(plug.GetDecimalVersion(), c.decimal) << std::hex << c.packed;
    EXPECT_EQ(plug.GetVersionString(), c.text) << std::hex << c.packed;
  }
}

TEST(IPlugBase, LegalChannelListIsParsedIntoPairsAndChannelRecords)
{
  struct Case
  {
    const char* list;
    std::vector<ChannelIOPair> pairs;
    int inputs, outputs;
  };
  // The channel counts are the largest value on each side, taken separately: "1-2 6-1" gives 6
  // inputs and 2 outputs, though no single pair says so. An empty list still gives one pair, 0-0.
  const Case cases[] = {
      {kPlugChannelIOList, MatchedPairs(1, 16, {24}), 24, 24},
      {kPlugChannelIOListAax, MatchedPairs(1, 16), 16, 16},
      {"2-4", {{2, 4}}, 2, 4},
      {"1-2 6-1", {{1, 2}, {6, 1}}, 6, 2},
      // A token that does not parse keeps 0 for what it lacks.
      {"2-2 x 5", {{2, 2}, {0, 0}, {5, 0}}, 5, 2},
      {"", {{0, 0}}, 0, 0},
  };
  for (const Case& c : cases)
  {
    BarePlug plug(ConfigWithChannels(c.list));
    std::vector<ChannelIOPair> pairs;
    for (int i = 0; i < plug.NChannelIO(); ++i)
      pairs.push_back(plug.GetChannelIO(i));
    EXPECT_EQ(pairs, c.pairs) << "list \"" << c.list << "\"";
    EXPECT_EQ(plug.NInChannels(), c.inputs) << "list \"" << c.list << "\"";
    EXPECT_EQ(plug.NOutChannels(), c.outputs) << "list \"" << c.list << "\"";
    EXPECT_EQ(plug.NInChannelsConnected(), 0);
    // Each channel record must point at its own entry in the pointer table. If the table moved in
    // memory while channels were added, records made earlier would point into the old one.
    for (int i = 0; i < plug.NInChannels(); ++i)
      EXPECT_EQ(plug.GetInChannel(i)->slot, plug.GetInputPointers() + i);
    for (int i = 0; i < plug.NOutChannels(); ++i)
      EXPECT_EQ(plug.GetOutChannel(i)->slot, plug.GetOutputPointers() + i);
  }
  BarePlug plug;
  EXPECT_TRUE(plug.IsLegalIO(24, 24));
  EXPECT_TRUE(plug.IsLegalIO(1, 1));
  // Legal means listed as a pair: 2-1 is refused although both numbers occur in the list, and
  // 20-20 is refused although it is below the maximum of 24.
  EXPECT_FALSE(plug.IsLegalIO(2, 1));
  EXPECT_FALSE(plug.IsLegalIO(20, 20));
}

TEST(IPlugBase, DefaultProcessBlockCopiesSharedChannelsAndZeroesTheRest)
{
  BarePlug plug(ConfigWithChannels("2-4"));
  constexpr int kFrames = 8;
  double in[2][kFrames], out[4][kFrames];
  // Each input sample gets its own non-zero value, so a swapped channel or a shifted frame would
  // show.
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < kFrames; ++i)
      in[c][i] = c * 100 + i + 1;
  // The outputs start at 7, so a frame that was never written cannot pass for silence.
  for (auto& channel : out)
    for (double& s : channel)
      s = 7.0;
  double* inputs[] = {in[0], in[1]};
  double* outputs[] = {out[0], out[1], out[2], out[3]};
  plug.ProcessBlock(inputs, outputs, kFrames);
  for (int i = 0; i < kFrames; ++i)
  {
    EXPECT_EQ(out[0][i], in[0][i]);
    EXPECT_EQ(out[1][i], in[1][i]);
    EXPECT_EQ(out[2][i], 0.0);
    EXPECT_EQ(out[3][i], 0.0);
  }
  // No outputs: nothing to write, nothing to crash.
  plug.ProcessBlock(inputs, nullptr, kFrames);
  // No inputs: every output is silence.
  out[0][0] = 5.0;
  plug.ProcessBlock(nullptr, outputs, kFrames);
  EXPECT_EQ(out[0][0], 0.0);
}

TEST(IPlugBase, SetBlockSizeSizesAndZeroesEveryScratchBuffer)
{
  BarePlug plug(ConfigWithChannels("2-3"));
  plug.SetBlockSize(512);
  EXPECT_EQ(plug.GetBlockSize(), 512);
  for (int i = 0; i < plug.NInChannels(); ++i)
  {
    InputChannel* channel = plug.GetInChannel(i);
    ASSERT_EQ(channel->ScratchFrames(), 512);
    EXPECT_EQ(*channel->slot, channel->ScratchData()) << "a disconnected input reads its own scratch";
    for (int k = 0; k < channel->ScratchFrames(); ++k)
      ASSERT_EQ(channel->ScratchData()[k], 0.0);
  }
  for (int i = 0; i < plug.NOutChannels(); ++i)
    EXPECT_EQ(plug.GetOutChannel(i)->ScratchFrames(), 512);
  // The arguments are the first channel, the number of channels and the new state, so this
  // connects channel 0 alone.
  plug.SetInputChannelConnections(0, 1, true);
  EXPECT_TRUE(plug.IsInChannelConnected(0));
  EXPECT_FALSE(plug.IsInChannelConnected(1));
  // Index 5 is past the two inputs and answers false instead of reading beyond the records.
  EXPECT_FALSE(plug.IsInChannelConnected(5));
  EXPECT_EQ(plug.NInChannelsConnected(), 1);
}

TEST(IPlugBase, SetParamValueConstrainsTellsTheHostAndReports)
{
  RecordingPlug plug;
  plug.GetParam(17)->InitDouble("", -23.0, -60.0, 0.0, 0.1);
  // Drops earlier reports, so what remains comes from SetParamValue.
  plug.changes.clear();
  // -12.34 rounds to the nearest 0.1, which is -12.3. The host is told the normalised form of the
  // rounded value, (60 - 12.3) / 60 = 0.795, not that of the input.
  plug.SetParamValue(17, -12.34, kParamSourceHost);
  EXPECT_DOUBLE_EQ(plug.GetParam(17)->Value(), -12.3);
  ASSERT_EQ(plug.hostValues.size(), 1u);
  EXPECT_EQ(plug.hostValues[0].first, 17);
  EXPECT_NEAR(plug.hostValues[0].second, (60.0 - 12.3) / 60.0, 1e-12);
  EXPECT_EQ(plug.changes, (std::vector<ParamChange>{{17, kParamSourceHost}}));
  plug.SetParamValue(500, 1.0, kParamSourceHost);
  EXPECT_EQ(plug.changes.size(), 1u) << "an index out of range is ignored";
}

TEST(IPlugBase, SetParamFromEditorMapsTheNormalisedValueAndReportsSourceTwo)
{
  RecordingPlug plug;
  plug.GetParam(3)->InitDouble("", 0.0, -10.0, 10.0, 0.5);
  plug.changes.clear();
  // 0.76 of the range -10..10 is 5.2, which the step of 0.5 rounds to 5.0. The host still receives
  // 0.76 as the editor sent it, and not 0.75, which would match the rounded value.
  plug.SetParamFromEditor(3, 0.76);
  EXPECT_DOUBLE_EQ(plug.GetParam(3)->Value(), 5.0);
  ASSERT_EQ(plug.hostValues.size(), 1u);
  EXPECT_DOUBLE_EQ(plug.hostValues[0].second, 0.76);
  EXPECT_EQ(plug.changes, (std::vector<ParamChange>{{3, kParamSourceEditor}}));
}

TEST(IPlugBase, RefreshAllParamsVisitsEveryIndexInOrder)
{
  RecordingPlug plug;
  plug.RefreshAllParams();
  EXPECT_TRUE(plug.AllRefreshedInOrder());
}

TEST(IPlugBase, StateEqualsComparesAtFloatPrecision)
{
  BarePlug plug;
  // The very small step keeps 1/3 nearly unchanged; a coarse step would round it away from the
  // values compared below.
  plug.GetParam(0)->InitDouble("", 0.0, 0.0, 100.0, 1e-9);
  plug.GetParam(0)->Set(1.0 / 3.0);
  // The second argument of StateEquals is the index where the parameter values begin, so parameter
  // 0 is at values[2]. The other parameters are still 0 and match the zeros here.
  std::vector<double> values(2 + plug.NParams(), 0.0);
  // Neighbouring floats near 1/3 are about 3e-8 apart, so a difference of 1e-12 disappears at
  // float precision, while 0.3334 is far enough away to count.
  values[2] = 1.0 / 3.0 + 1e-12;
  EXPECT_TRUE(plug.StateEquals(values.data(), 2));
  values[2] = 0.3334;
  EXPECT_FALSE(plug.StateEquals(values.data(), 2));
}

TEST(IPlugBase, MakeDefaultPresetFillsTheFirstFreeSlotOnce)
{
  RecordingPlug plug;
  plug.GetParam(5)->InitDouble("", 0.25, 0.0, 1.0, 0.25);
  plug.MakeDefaultPreset();
  const PresetSlot* slot = plug.GetPresetSlot(0);
  ASSERT_TRUE(slot->used);
  EXPECT_STREQ(slot->name, "Default");
  // The chunk is 12 bytes followed by one 8-byte double for each of the 221 parameters.
  EXPECT_EQ(slot->chunk.Size(), 12 + 221 * 8);
  plug.GetParam(5)->Set(1.0);
  plug.MakeDefaultPreset(); // no free slot: nothing changes
  double stored = 0.0;
  // Parameter 5 starts at byte 12 + 5 * 8 = 52. It still holds 0.25 and not the later 1.0, so the
  // second call did not overwrite the slot.
  EXPECT_GT(slot->chunk.Get(&stored, 12 + 5 * 8), 0);
  EXPECT_EQ(stored, 0.25);
}

TEST(IPlugBase, EditorReceivesPlainValuesAndIsDeletedWithThePlugin)
{
  bool deleted = false;
  {
    // The inner scope ends the plug-in's life before the last check. The plug-in owns the editor
    // it is given, so a test must not delete the editor itself.
    BarePlug plug;
    plug.GetParam(1)->InitDouble("", 4.0, 0.0, 10.0, 1.0);
    auto* editor = new FakeEditor(&deleted);
    plug.SetGraphics(editor);
    plug.PushParamsToControls();
    ASSERT_EQ(editor->calls.size(), 221u);
    EXPECT_EQ(editor->calls[0].paramIdx, 0);
    EXPECT_EQ(editor->calls[1].paramIdx, 1);
    // The editor gets the plain 4.0 with the normalised flag off; the normalised form would be
    // 0.4.
    EXPECT_EQ(editor->calls[1].value, 4.0);
    EXPECT_FALSE(editor->calls[1].normalized);
    EXPECT_FALSE(deleted);
  }
  EXPECT_TRUE(deleted);
}

TEST(IPlugBase, SetLatencyResizesAnExistingDelayLine)
{
  BarePlug plug;
  plug.SetLatency(10);
  EXPECT_EQ(plug.GetLatency(), 10);
  // Without a delay line the latency is just a number; SetLatency does not create one.
  EXPECT_EQ(plug.GetLatencyDelayLine(), nullptr);
  plug.CreateLatencyDelayLine(2);
  plug.SetLatency(64);
  const LatencyDelayLine* line = plug.GetLatencyDelayLine();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->length, 64);
  // Two channels of 64 frames make 128 doubles of 8 bytes each.
  EXPECT_EQ(line->buffer.GetSize(), 128 * 8);
  EXPECT_EQ(line->writePosition, 0);
}

TEST(IPlugBase, DefaultOperationsTakeTheLockAndNestUnderIt)
{
  BarePlug plug;
  {
    // The thread already holds the lock when it makes the calls below, so a lock that could not be
    // taken again by its owner would hang here.
    SpinLockGuard outer(plug);
    plug.Reset();
    plug.SetActive(true);
    plug.HandleParamChange(0, kParamSourceHost);
    EXPECT_TRUE(plug.GetSpinLock().IsHeldByCurrentThread());
    // The count is back to 1, the outer guard's own hold, so each call released what it took.
    EXPECT_EQ(plug.GetSpinLock().NestingCount(), 1);
  }
  EXPECT_EQ(plug.GetSpinLock().OwnerThreadId(), 0);

  // Another thread's Reset waits for the holder.
  std::atomic<bool> done{false};
  plug.GetSpinLock().Lock();
  std::thread other(
      [&]
      {
        plug.Reset();
        done.store(true);
      });
  // Gives the other thread time to reach the lock. If Reset did not wait, done would most likely
  // be set by now; a thread that starts late cannot make the check fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(done.load());
  // The unlock has to come before join, or both threads would wait for each other.
  plug.GetSpinLock().Unlock();
  other.join();
  EXPECT_TRUE(done.load());
}

TEST(IPlugBase, MidiDefaults)
{
  BarePlug plug;
  MidiMessage message{0, 0x90, 60, 100};
  plug.HandleMidiMessage(&message);
  EXPECT_FALSE(plug.SendMidiMessage(&message));
  SysExMessage sysex{};
  EXPECT_FALSE(plug.SendSysExMessage(&sysex));
  // The buffer starts with text in it, so the check below shows that the call empties it even
  // though it answers false.
  char text[8] = "x";
  EXPECT_FALSE(plug.GetMidiNoteText(60, text));
  EXPECT_STREQ(text, "");
}

TEST(IPlugBase, RestorePresetLoadsAUsedSlotAndFillsAnUnusedOne)
{
  BarePlug plug(IPlugConfig{});
  ASSERT_EQ(plug.NPresets(), 1);
  EXPECT_FALSE(plug.RestorePreset(-1));
  EXPECT_FALSE(plug.RestorePreset(1));
  // The framework's one slot starts unused: it takes the current state as "user preset 1".
  plug.GetParam(3)->Set(0.0);
  EXPECT_TRUE(plug.RestorePreset(0));
  EXPECT_STREQ(plug.GetPresetSlot(0)->name, "user preset 1");
  EXPECT_TRUE(plug.GetPresetSlot(0)->used);
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 0);
  // Now used: recalling it loads what it holds.
  plug.GetParam(3)->Set(1.0);
  EXPECT_TRUE(plug.RestorePreset(0));
  EXPECT_EQ(plug.GetParam(3)->Value(), 0.0);
  EXPECT_STREQ(plug.GetPresetSlot(0)->name, "user preset 1");
}

TEST(IPlugBase, HostBuffersPassThroughAndDelayByTheLatency)
{
  BarePlug plug(IPlugConfig{});
  plug.SetBlockSize(8);
  plug.SetInputChannelConnections(0, plug.NInChannels(), true);
  plug.SetOutputChannelConnections(0, plug.NOutChannels(), true);
  // Channel 1 is disconnected: it takes no host buffer and reads silence.
  plug.SetInputChannelConnections(1, 1, false);
  std::vector<float> a{1, 2, 3, 4, 5, 6, 7, 8}, b{-1, -2, -3, -4, -5, -6, -7, -8};
  float* host[] = {a.data(), b.data()};
  // The range covers channels 0 to 2 but there are just two host buffers: a goes to channel 0 and
  // b to channel 2, as channel 1 takes none.
  plug.SetInputsFromFloats(0, 3, host, 8);
  EXPECT_EQ(plug.GetInputPointers()[0][3], 4.0);
  EXPECT_EQ(plug.GetInputPointers()[2][3], -4.0) << "the second host buffer goes to the next connected channel";
  EXPECT_EQ(plug.GetInputPointers()[1][3], 0.0);

  // A host that passes a null buffer in a connected channel gives silence there.
  float* withHole[] = {nullptr, b.data()};
  plug.SetInputsFromFloats(0, 3, withHole, 8);
  // The call before left 4.0 in this frame, so 0.0 shows that old samples are cleared and not
  // played again.
  EXPECT_EQ(plug.GetInputPointers()[0][3], 0.0);
  plug.SetInputsFromFloats(0, 3, host, 8);

  plug.PassInputsToOutputs(8);
  EXPECT_EQ(plug.GetOutputPointers()[0][7], 8.0);
  EXPECT_EQ(plug.GetOutputPointers()[2][0], -1.0);
  EXPECT_EQ(plug.GetOutputPointers()[1][5], 0.0);

  plug.CreateLatencyDelayLine(plug.NInChannels());
  // Set after the line is created, so that the line is sized for 3 frames. The first block then
  // starts with three zeros and ends with sample 5.
  plug.SetLatency(3);
  plug.PassInputsToOutputs(8);
  const double expected[] = {0, 0, 0, 1, 2, 3, 4, 5};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(plug.GetOutputPointers()[0][i], expected[i]) << "frame " << i;
  plug.PassInputsToOutputs(8);
  // Samples 6, 7 and 8 were still waiting in the line and lead this block, which is why frame 2 is
  // 8 further down.
  EXPECT_EQ(plug.GetOutputPointers()[0][0], 6.0) << "the delay carries over into the next block";

  std::vector<float> floats(8);
  CopyDoublesToFloats(floats.data(), plug.GetOutputPointers()[0], 8);
  EXPECT_EQ(floats[2], 8.0f);
}

TEST(IPlugBase, BusLabelsBypassAndTail)
{
  BarePlug plug(IPlugConfig{});
  EXPECT_STREQ(plug.GetInputBusLabel(0), "Input");
  EXPECT_STREQ(plug.GetOutputBusLabel(0), "Output");
  // A bus without a label gives an empty string, not null.
  EXPECT_STREQ(plug.GetInputBusLabel(3), "");
  plug.SetInputBusLabel(0, "Main Input");
  plug.SetOutputBusLabel(2, "Aux");
  EXPECT_STREQ(plug.GetInputBusLabel(0), "Main Input");
  EXPECT_STREQ(plug.GetOutputBusLabel(2), "Aux");
  EXPECT_FALSE(plug.IsBypassed());
  plug.SetBypassed(true);
  EXPECT_TRUE(plug.IsBypassed());
  EXPECT_EQ(plug.GetTailSize(), 0);
}
