/*
 * Tests the command-line form of the plug-in, which runs with no host around it. It connects its
 * channels by itself, reports fixed time information, sends no MIDI and drives its idle work from
 * a timer in the shared TimerList. The ManualClock fixture replaces that list's clock, so timer
 * tests choose the time instead of waiting.
 */
#include <gtest/gtest.h>

#include "tests/WDL/IPlug/TestPlugs.h"

namespace
{
class ManualClock : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TimerList::Instance().SetClock([this] { return mNowMs; });
  }
  // The list outlives each test and the clock function captures this fixture, so leaving it in
  // place would let later tests call into a destroyed object.
  void TearDown() override { TimerList::Instance().SetClock(nullptr); }
  int64_t mNowMs = 0;
};
} // namespace

TEST(IPlugCMD, ConstructionConnectsEveryChannelAndIdentifiesNoHost)
{
  RecordingPlug plug;
  EXPECT_EQ(plug.GetHostId(), 0);
  EXPECT_EQ(plug.GetHostVersion(), 0x2050E);
  EXPECT_EQ(plug.GetApiKind(), 5);
  EXPECT_EQ(plug.GetBlockSize(), 1024);
  EXPECT_EQ(plug.NInChannels(), 24);
  EXPECT_EQ(plug.NOutChannels(), 24);
  EXPECT_EQ(plug.NInChannelsConnected(), 24);
  EXPECT_EQ(plug.NOutChannelsConnected(), 24);
  for (int i = 0; i < plug.NInChannels(); ++i)
    ASSERT_EQ(plug.GetInChannel(i)->ScratchFrames(), 1024);
  EXPECT_NE(plug.GetTimer(), nullptr);
}

TEST(IPlugCMD, TimeInfoReportsNoHostTransport)
{
  RecordingPlug plug;
  TimeInfo info;
  // Values that differ from the expected ones show that the call really writes these fields.
  info.mTempo = 1.0;
  info.mTransportLoopEnabled = 1;
  plug.GetTimeInfo(&info);
  EXPECT_EQ(info.mTempo, 120.0);
  EXPECT_EQ(info.mSamplePos, -1.0);
  EXPECT_EQ(info.mPPQPos, -1.0);
  EXPECT_EQ(info.mLastBar, -1.0);
  EXPECT_EQ(info.mCycleStart, -1.0);
  EXPECT_EQ(info.mCycleEnd, -1.0);
  EXPECT_EQ(info.mNumerator, 4);
  EXPECT_EQ(info.mDenominator, 4);
  EXPECT_EQ(info.mTransportIsRunning, 1);
  EXPECT_EQ(info.mTransportLoopEnabled, 0);
  EXPECT_TRUE(info == TimeInfo::NoHostTransport());
  plug.GetTimeInfo(nullptr); // nothing to fill, nothing to crash

  EXPECT_EQ(plug.GetTempo(), 120.0);
  EXPECT_EQ(plug.GetSamplePosition(), 0.0);
  // The call leaves its arguments alone, so 7 and 8 survive even though the time information above
  // says 4/4.
  int numerator = 7, denominator = 8;
  plug.GetTimeSignature(&numerator, &denominator);
  EXPECT_EQ(numerator, 7);
  EXPECT_EQ(denominator, 8);
}

TEST(IPlugCMD, ResizeEditorTellsAnAttachedEditorAndAnswersFalse)
{
  RecordingPlug plug;
  EXPECT_FALSE(plug.ResizeEditor(800, 600));
  EXPECT_TRUE(plug.resized.empty()) << "no editor, nothing to tell";
  plug.SetGraphics(new FakeEditor());
  EXPECT_FALSE(plug.ResizeEditor(800, 600));
  EXPECT_EQ(plug.resized, (std::vector<std::pair<int, int>>{{800, 600}}));
}

TEST(IPlugCMD, SendsNoMidi)
{
  RecordingPlug plug;
  MidiMessage message{0, 0x90, 60, 100};
  EXPECT_FALSE(plug.SendMidiMessage(&message));
  SysExMessage sysex{};
  EXPECT_FALSE(plug.SendSysExMessage(&sysex));
}

TEST_F(ManualClock, IdleTimerTicksEveryTwentyMillisecondsUntilThePluginGoes)
{
  // The list is shared by the whole process, so counts are compared with this starting value and
  // not with fixed numbers.
  const size_t before = TimerList::Instance().Count();
  auto plug = std::make_unique<RecordingPlug>();
  EXPECT_EQ(TimerList::Instance().Count(), before + 1);
  EXPECT_EQ(plug->GetTimer()->IntervalMs(), 20);
  // The timer was created at time 0: at 19 ms it is not yet due, while 20 and 40 ms each give one
  // tick.
  TimerList::Instance().FireDueTimers(19);
  EXPECT_EQ(plug->idleTicks, 0);
  TimerList::Instance().FireDueTimers(20);
  TimerList::Instance().FireDueTimers(40);
  EXPECT_EQ(plug->idleTicks, 2);
  // Destroying the plug-in must take its timer off the list; otherwise the later call at 1000 ms
  // would reach a deleted object.
  plug.reset();
  EXPECT_EQ(TimerList::Instance().Count(), before);
  EXPECT_EQ(TimerList::Instance().FireDueTimers(1000), 0);
}

TEST(IPlugCMD, ANewTimerReplacesTheOldOne)
{
  RecordingPlug plug;
  const size_t count = TimerList::Instance().Count();
  // The constructor has already made a timer, so the count stays the same only if the old one is
  // removed.
  plug.CreateIdleTimer();
  EXPECT_EQ(TimerList::Instance().Count(), count);
}
