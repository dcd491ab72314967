/*
 * Tests the standalone form of the plug-in, where the application stands in for a host. The tests
 * build it with a MIDI port and a channel number, then check its fixed time information, its
 * answer to resize requests, what reaches the port, and how its channels follow the audio routing.
 * Whether MIDI goes out depends on both the configuration and the port.
 */
#include <gtest/gtest.h>

#include <vector>

#include "WDL/IPlug/HostId.h"
#include "WDL/IPlug/IPlugStandalone.h"

namespace
{
class RecordingMidiPort : public MidiOutputPort
{
public:
  // Copies the bytes, so the record stays valid after the sender's buffer is gone.
  void Send(const uint8_t* bytes, size_t count) override { sent.emplace_back(bytes, bytes + count); }
  std::vector<std::vector<uint8_t>> sent;
};

// A small standalone plug-in; `config` says whether it declares MIDI output.
class StandalonePlug : public IPlugStandalone
{
public:
  explicit StandalonePlug(const StandaloneMidi& midi, const IPlugConfig& config = IPlugConfig())
      : IPlugStandalone(midi, config)
  {
  }
  void OnEditorResized(int width, int height) override { resized.emplace_back(width, height); }
  std::vector<std::pair<int, int>> resized;
};

class NoEditor : public IPlugEditorLink
{
public:
  void SetControlFromParam(int, double, bool) override {}
};

IPlugConfig WithMidiOutput()
{
  IPlugConfig config;
  config.midiOutput = true;
  return config;
}
} // namespace

TEST(IPlugStandalone, ConstructionConnectsEveryChannelAndIdentifiesTheStandaloneHost)
{
  StandalonePlug plug({});
  EXPECT_EQ(plug.GetHostId(), kHostStandalone);
  // Pins the number itself, so inserting an id earlier in the enumeration would be noticed.
  EXPECT_EQ(plug.GetHostId(), 24);
  EXPECT_EQ(plug.GetHostVersion(), 0x2050E);
  EXPECT_EQ(plug.GetApiKind(), 5);
  EXPECT_EQ(plug.GetBlockSize(), 1024);
  EXPECT_EQ(plug.NInChannelsConnected(), plug.NInChannels());
  EXPECT_EQ(plug.NOutChannelsConnected(), plug.NOutChannels());
  EXPECT_NE(plug.GetTimer(), nullptr);
  EXPECT_EQ(plug.GetTimer()->IntervalMs(), 20);
}

TEST(IPlugStandalone, TimeInformationIsFixed)
{
  StandalonePlug plug({});
  TimeInfo info;
  // Starts from values unlike the fixed ones, so a field that was not written would show.
  info.mTempo = 90.0;
  info.mSamplePos = 1000.0;
  info.mNumerator = 3;
  info.mTransportIsRunning = 0;
  plug.GetTimeInfo(&info);
  EXPECT_EQ(info.mTempo, 120.0);
  for (double position : {info.mSamplePos, info.mPPQPos, info.mLastBar, info.mCycleStart, info.mCycleEnd})
    EXPECT_EQ(position, -1.0);
  EXPECT_EQ(info.mNumerator, 4);
  EXPECT_EQ(info.mDenominator, 4);
  EXPECT_EQ(info.mTransportIsRunning, 1);
  plug.GetTimeInfo(nullptr);
  EXPECT_EQ(plug.GetTempo(), 120.0);
  EXPECT_EQ(plug.GetSamplePosition(), 0.0);
}

TEST(IPlugStandalone, ResizeEditorTellsTheEditorAndAnswersTheWindowFlag)
{
  StandalonePlug plug({});
  EXPECT_FALSE(plug.ResizeEditor(800, 600));
  // With no editor attached there is no one to tell, so the request is not reported.
  EXPECT_TRUE(plug.resized.empty());
  plug.SetGraphics(new NoEditor());
  EXPECT_FALSE(plug.ResizeEditor(800, 600));
  // The flag changes the answer but not the report: both sizes are in the list at the end.
  plug.SetResizeFromWindow(true);
  EXPECT_TRUE(plug.ResizeEditor(1000, 700));
  EXPECT_EQ(plug.resized, (std::vector<std::pair<int, int>>{{800, 600}, {1000, 700}}));
}

TEST(IPlugStandalone, MidiReachesTheOutputOnlyWhenThePluginDeclaresIt)
{
  RecordingMidiPort port;
  // The port and the channel are passed by address, so both are declared ahead of the plug-ins
  // that use them. The channel counts from 1, as on a user's screen.
  const uint16_t channel = 3;
  // The meter declares no MIDI output: input passed on through HandleMidiMessage sends nothing.
  StandalonePlug meterLike({&port, &channel});
  const MidiMessage noteOn{0, 0x91, 60, 100};
  meterLike.HandleMidiMessage(&noteOn);
  EXPECT_FALSE(meterLike.SendMidiMessage(&noteOn));
  EXPECT_TRUE(port.sent.empty());

  StandalonePlug sender({&port, &channel}, WithMidiOutput());
  // The upper half of the status byte is kept and the lower half becomes the channel minus 1: with
  // channel 3, 0xE5 turns into 0xE0 + 2 = 0xE2. The two data bytes pass unchanged.
  const struct
  {
    uint8_t status;
    uint8_t sentStatus;
  } rows[] = {
    {0x91, 0x92}, // note on of channel 2 goes out on channel 3
    {0x80, 0x82},
    {0xE5, 0xE2},
    {0xF8, 0x02}, // not a channel message: the kind is dropped
    {0x7F, 0x02},
  };
  for (const auto& row : rows)
  {
    // Emptied for each row, so the size check sees the message of that row alone.
    port.sent.clear();
    const MidiMessage message{0, row.status, 1, 2};
    EXPECT_TRUE(sender.SendMidiMessage(&message));
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0], (std::vector<uint8_t>{row.sentStatus, 1, 2})) << int(row.status);
  }

  // This one declares MIDI output but has no port, so both kinds of message answer false.
  StandalonePlug noPort({nullptr, &channel}, WithMidiOutput());
  EXPECT_FALSE(noPort.SendMidiMessage(&noteOn));
  const uint8_t sysexBytes[] = {0xF0, 0x7E, 0xF7};
  const SysExMessage sysex{0, 3, sysexBytes};
  EXPECT_FALSE(noPort.SendSysExMessage(&sysex));
  port.sent.clear();
  EXPECT_TRUE(sender.SendSysExMessage(&sysex));
  // A system exclusive message goes out byte for byte; the channel is not written into it.
  EXPECT_EQ(port.sent, (std::vector<std::vector<uint8_t>>{{0xF0, 0x7E, 0xF7}}));
}

TEST(IPlugStandalone, ChannelCountsFollowTheRouting)
{
  StandalonePlug plug({});
  // The steps run on one plug-in and both grow and shrink it, so each starts from the layout the
  // last one left. A count of -1 is taken as 0.
  const struct
  {
    int inputs, outputs;
    int expectedInputs, expectedOutputs;
  } steps[] = {{2, 2, 2, 2}, {24, 24, 24, 24}, {-1, 3, 0, 3}, {5, 0, 5, 0}};
  for (const auto& step : steps)
  {
    SetStandaloneChannelCounts(plug, step.inputs, step.outputs);
    EXPECT_EQ(plug.NInChannels(), step.expectedInputs) << step.inputs;
    EXPECT_EQ(plug.NOutChannels(), step.expectedOutputs) << step.outputs;
    EXPECT_EQ(plug.NInChannelsConnected(), step.expectedInputs);
    EXPECT_EQ(plug.NOutChannelsConnected(), step.expectedOutputs);
    for (int i = 0; i < plug.NInChannels(); ++i)
    {
      // Changing the number of channels may move the pointer table, so the records that stay must
      // be tied to the new one as well.
      EXPECT_EQ(plug.GetInChannel(i)->slot, plug.GetInputPointers() + i);
      ASSERT_EQ(plug.GetInChannel(i)->ScratchFrames(), 1024) << "a new channel takes a block";
    }
    for (int i = 0; i < plug.NOutChannels(); ++i)
      EXPECT_EQ(plug.GetOutChannel(i)->slot, plug.GetOutputPointers() + i);
  }
  // The grown channels carry a block of host audio into their scratch buffers.
  SetStandaloneChannelCounts(plug, 24, 24);
  std::vector<float> host(1024, 0.5f);
  // The 24 entries share one block, which is enough because the plug-in just reads from it.
  std::vector<float*> buffers(24, host.data());
  plug.SetInputsFromFloats(0, 24, buffers.data(), 1024);
  // Looks at the last frame of the last channel, the one a scratch buffer that is too short or a
  // missing connection would lose.
  EXPECT_EQ(plug.GetInputPointers()[23][1023], 0.5);
}
