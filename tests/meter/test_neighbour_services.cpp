// The operations of the neighbouring subsystems that the meter core calls: the histogram-mode
// menu's host defaults, the preset menu's mark and name, the colour-zone bars, the display
// settings and the editor task queue.

#include "meter/Quorvan_Meter.h"

#include "meter/controls/ColorKnobBase.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/controls/HistogramModeDropDownMenu.h"
#include "meter/core/ParameterTable.h"
#include "meter/controls/QuorvanDropDownMenuControlBase.h"
#include "meter/presets/menu/StandardDropDownMenu.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Param;

// The API kind goes in through the constructor's info, so it is in place while the meter is being
// built. The host id is different: the tests set it afterwards.
std::unique_ptr<Quorvan_Meter> MakeMeter(ApiKind api)
{
  QuorvanInstanceInfo info;
  info.apiKind = api;
  return std::make_unique<Quorvan_Meter>(info);
}

// One case of the decision: the first five fields are what the test sets up, the last three what
// must be found after deciding and storing.
struct HostDefaultsRow
{
  const char* name;
  ApiKind api;
  int hostId;
  // The version of the settings that were read. In the table 20099 counts as old and 20514 does
  // not.
  int settingsVersion;
  bool chosenByUser;
  // Mode 3 is continuous. The tests start from mode 0, so an expected 0 means that the decision
  // left the mode alone.
  double expectedMode;
  double expectedChosen;
  // False leaves the question open for a later check, which the table expects while the host is
  // still unidentified.
  bool expectedDone;
};

// The rows show which rule wins. Standalone and WaveLab become continuous although the user has
// chosen a mode, whereas an unknown host respects that choice. Old settings raise the chosen flag
// from 0 to 1, and that in turn keeps mode 0 on a host that would otherwise get mode 3.
const HostDefaultsRow kHostDefaultsRows[] = {
    {"StandaloneIsContinuous", kApiStandalone, 24, 20514, true, 3, 1, true},
    {"WaveLabIsContinuous", kApiVst3, kHostWaveLab, 20514, true, 3, 1, true},
    {"MultitrackIsContinuous", kApiVst2, kHostMultitrack, 20514, false, 3, 0, true},
    {"UnknownHostWithoutChoiceIsContinuous", kApiVst3, kHostUnknown, 20514, false, 3, 0, true},
    {"UnknownHostKeepsTheUsersChoice", kApiVst3, kHostUnknown, 20514, true, 0, 1, true},
    {"ReaperKeepsTheMode", kApiVst3, kHostReaper, 20514, false, 0, 0, true},
    {"OldSettingsMarkTheModeChosen", kApiVst3, kHostUnknown, 20099, false, 0, 1, true},
    {"UnidentifiedHostTriesAgain", kApiVst3, kHostUninit, 20514, false, 0, 0, false},
};

// The temporary configuration directory is a fixture member, so it exists before the test body
// builds its meter and outlives that meter.
class HostDefaults : public ::testing::TestWithParam<HostDefaultsRow>
{
protected:
  TempConfigDir mConfig;
};

TEST_P(HostDefaults, ChooseContinuousOnlyWhereTheTransportDoesNotFit)
{
  const HostDefaultsRow& row = GetParam();
  auto meter = MakeMeter(row.api);
  meter->SetHostId(row.hostId);
  meter->GetParam(Param::MeasurementMode)->Set(0);
  meter->GetParam(HistogramModeChosen)->Set(row.chosenByUser ? 1 : 0);
  HistogramModeHostDefaults& defaults = meter->GetHistogramModeHostDefaults();
  HistogramModeDropDownMenu menu(defaults);
  // The version is handed straight to the decision object here. The editor test below passes it
  // through the meter instead.
  defaults.SetSettingsVersion(row.settingsVersion);
  // Deciding and storing are separate calls because they belong to different threads in the
  // running plug-in. The parameters are read after both.
  defaults.Decide(*meter);
  defaults.StoreDecided(*meter);
  EXPECT_EQ(meter->GetParam(Param::MeasurementMode)->Value(), row.expectedMode);
  EXPECT_EQ(meter->GetParam(HistogramModeChosen)->Value(), row.expectedChosen);
  EXPECT_EQ(menu.HostDefaultsDone(), row.expectedDone);
  if (row.expectedMode == 3)
  {
    EXPECT_EQ(meter->GetParam(Param::MeasurementMode)->GetDefault(), 3.0);
    // The mode reached the engine through the change handling.
    EXPECT_EQ(meter->GetEngine().Mode(), ::MeasurementMode::Continuous);
  }
}

// The editor's pass (the menu's redraw check): the same decisions, except that the
// standalone program and the listed hosts set only the mode's value and leave its default.
TEST_P(HostDefaults, TheMenusRedrawCheckDecidesTheSameThroughTheEditor)
{
  const HostDefaultsRow& row = GetParam();
  auto meter = MakeMeter(row.api);
  meter->SetHostId(row.hostId);
  IParam* mode = meter->GetParam(Param::MeasurementMode);
  mode->Set(0);
  // Taken before the menu's check runs, because for the listed hosts the default must come out
  // unchanged.
  const double defaultBefore = mode->GetDefault();
  meter->GetParam(HistogramModeChosen)->Set(row.chosenByUser ? 1 : 0);
  HistogramModeHostDefaults& defaults = meter->GetHistogramModeHostDefaults();
  // What a state read before the host is known leaves: its version is the one that counts.
  meter->SetHistogramMenuVersion(row.settingsVersion);
  HistogramModeDropDownMenu menu(meter.get(), RectF(0, 0, 200, 30), &defaults);
  // This redraw check is the single call that decides and stores in the editor's pass, so no
  // explicit Decide or StoreDecided follows.
  menu.UpdateStyle();
  EXPECT_EQ(mode->Value(), row.expectedMode);
  EXPECT_EQ(meter->GetParam(HistogramModeChosen)->Value(), row.expectedChosen);
  EXPECT_EQ(defaults.EditorDone(), row.expectedDone);
  const bool listed = row.api == kApiStandalone || row.hostId == kHostWaveLab || row.hostId == kHostMultitrack;
  // The unknown host without a choice ends with value 3 and default 3. WaveLab also ends with
  // value 3, but it is listed, so its default stays what it was before the check.
  EXPECT_EQ(mode->GetDefault(), row.expectedMode == 3 && !listed ? 3.0 : defaultBefore);
  // Done with a known host: later checks change nothing.
  if (row.expectedDone)
  {
    // Mode 1 is neither the starting mode nor the one a decision would store, so a second decision
    // could not go unnoticed.
    mode->Set(1);
    menu.UpdateStyle();
    EXPECT_EQ(mode->Value(), 1.0);
  }
}

// The row's name becomes the test's suffix, so names must be unique and made of characters that
// are valid in an identifier.
INSTANTIATE_TEST_SUITE_P(Table, HostDefaults, ::testing::ValuesIn(kHostDefaultsRows),
                         [](const ::testing::TestParamInfo<HostDefaultsRow>& info) { return std::string(info.param.name); });

// Reaper settles the question without touching the mode. WaveLab would force mode 3 if the
// decision were taken again, so the surviving value 1 shows that the second round did nothing.
TEST(HostDefaultsOnce, AKnownHostEndsTheChecks)
{
  TempConfigDir config;
  auto meter = MakeMeter(kApiVst3);
  meter->SetHostId(kHostReaper);
  HistogramModeHostDefaults& defaults = meter->GetHistogramModeHostDefaults();
  HistogramModeDropDownMenu menu(defaults);
  defaults.SetSettingsVersion(20514);
  defaults.Decide(*meter);
  defaults.StoreDecided(*meter);
  ASSERT_TRUE(menu.HostDefaultsDone());
  meter->SetHostId(kHostWaveLab);
  meter->GetParam(Param::MeasurementMode)->Set(1);
  defaults.Decide(*meter);
  defaults.StoreDecided(*meter);
  EXPECT_EQ(meter->GetParam(Param::MeasurementMode)->Value(), 1.0);
}

// The audio path only decides; nothing is stored, told or handled on the audio thread. The
// next tick of the GUI thread stores the decision; the file job stores it before it feeds.
TEST(HostDefaultsOnce, TheBlockDecidesAndTheTickOrTheFileJobStores)
{
  TempConfigDir config;
  // Both paths start from mode 0 in a standalone meter and must end in mode 3. They differ in who
  // stores the decision.
  for (const bool fileJob : {false, true})
  {
    SCOPED_TRACE(fileJob ? "file job" : "live blocks");
    auto meter = MakeMeter(kApiStandalone);
    meter->GetParam(Param::MeasurementMode)->Set(0);
    std::vector<double> silence(4410, 0.0);
    // The channel pointers all lead to one silent buffer, which is enough because the test looks
    // at timing and mode, not at levels.
    std::vector<double*> channels(static_cast<size_t>(meter->NInChannels()), silence.data());
    if (fileJob)
    {
      meter->GetOfflineJobFlag().store(1);
      // The first call stores the pending decision before any audio is fed, and the engine changes
      // mode with it.
      meter->PrepareOfflineFeed();
      EXPECT_EQ(meter->GetParam(Param::MeasurementMode)->Value(), 3.0);
      EXPECT_EQ(meter->GetEngine().Mode(), ::MeasurementMode::Continuous);
      // Ten blocks of 4410 samples are 44100 samples, one second at 44.1 kHz and therefore about
      // 100 frames at 100 Hz. The limit of 99 leaves room for one frame that is not complete.
      for (int block = 0; block < 10; ++block)
        meter->AnalyseBlock(channels.data(), 4410, 2);
      // Called again after the feed: a mode change that came only now would reset the engine and
      // lose the frames just recorded.
      meter->PrepareOfflineFeed();
      EXPECT_GE(meter->GetEngine().History100HzLength(), 99) << "the mode's reset came before the first frame";
      continue;
    }
    // After the block the decision is marked done, but the parameter and the engine still show the
    // old mode, as the audio thread must not store it.
    meter->ProcessBlock(channels.data(), nullptr, 64);
    EXPECT_TRUE(meter->GetHistogramModeHostDefaults().Done());
    EXPECT_EQ(meter->GetParam(Param::MeasurementMode)->Value(), 0.0);
    EXPECT_EQ(meter->GetEngine().Mode(), ::MeasurementMode::Elapsed);
    meter->OnEditorTick();
    EXPECT_EQ(meter->GetParam(Param::MeasurementMode)->Value(), 3.0);
    EXPECT_EQ(meter->GetParam(Param::MeasurementMode)->GetDefault(), 3.0);
    EXPECT_EQ(meter->GetEngine().Mode(), ::MeasurementMode::Continuous);
  }
}

// The name and the title are different texts: preset 13 is called EBU R128 S1, but its title is
// the shorter EBU S1, with an asterisk in front while the preset counts as modified.
TEST(PresetMenu, MarkAndNameOfTheSelectedPreset)
{
  TempConfigDir config;
  auto meter = MakeMeter(kApiVst3);
  StandardDropDownMenu menu(meter.get(), &meter->GetSettingsStore(), &meter->GetEngine(),
                            GlobalSettingsExcludedParams());
  meter->GetParam(PresetIndex)->Set(13);
  EXPECT_EQ(menu.GetSelectedPresetName(), "EBU R128 S1");
  menu.SetPresetModified();
  EXPECT_EQ(meter->GetParam(PresetModified)->Value(), 1.0);
  EXPECT_EQ(menu.GetTitleOverride(), "*EBU S1");
  menu.UpdateModifiedMark(false, 13);
  EXPECT_EQ(menu.GetTitleOverride(), "EBU S1");
  menu.UpdateModifiedMark(true, StandardDropDownMenu::kDefaultPresetId);
  menu.UpdateModifiedMark(true, 77);
  EXPECT_EQ(menu.GetTitleOverride(), "EBU S1") << "the default entry and unknown ids carry no mark";
  // Clearing removes the title override altogether rather than just the asterisk, and sets the
  // parameter back to 0.
  menu.ClearPresetModified();
  EXPECT_EQ(meter->GetParam(PresetModified)->Value(), 0.0);
  EXPECT_EQ(menu.GetTitleOverride(), "");
  meter->GetParam(PresetIndex)->Set(StandardDropDownMenu::kDefaultPresetId);
  EXPECT_EQ(menu.GetSelectedPresetName(), "DEFAULT");
  meter->GetParam(PresetIndex)->Set(40);
  EXPECT_EQ(menu.GetSelectedPresetName(), "");
}

// With zones 2 and 3 switched off, zone 1 reaches up to the threshold of zone 4, which is 8, and
// zone 4 reaches down to that of zone 1, which is 2. The outermost zones take the parameter's own
// range as their limits.
TEST(ColourZones, LimitsComeFromTheNearestEnabledNeighbours)
{
  TempConfigDir config;
  auto meter = MakeMeter(kApiVst3);
  const double thresholds[] = {0, 2, 4, 6, 8, 24};
  for (int i = 0; i < 6; ++i)
  {
    // Adding the zone number to the first index works because the six threshold parameters follow
    // one another in zone order, and so do the six enable parameters.
    meter->GetParam(DynamicsGrayThreshold + i)->Set(thresholds[i]);
    meter->GetParam(DynamicsGrayEnabled + i)->Set(i == 2 || i == 3 ? 0 : 1);
  }
  PLRColorKnob knob(meter.get(), RectF());
  // Cleared first, so the dirty state checked below can come only from the sync.
  knob.SetClean();
  knob.SyncZonesFromParams();
  EXPECT_TRUE(knob.IsDirty());
  EXPECT_EQ(knob.GetZone(1).lowerLimit, 0.0);
  EXPECT_EQ(knob.GetZone(1).upperLimit, 8.0) << "orange and yellow are off";
  EXPECT_EQ(knob.GetZone(4).lowerLimit, 2.0);
  EXPECT_EQ(knob.GetZone(0).lowerLimit, meter->GetParam(DynamicsGrayThreshold)->GetMin());
  EXPECT_EQ(knob.GetZone(5).upperLimit, meter->GetParam(DynamicsBlueThreshold)->GetMax());
  // A threshold out of order is shown at the border it crossed.
  meter->GetParam(DynamicsRedThreshold)->Set(12);
  // The red threshold is now 12 while its upper neighbour is still at 8, so the zone shows 8. Only
  // the displayed value is checked here.
  knob.SyncZonesFromParams();
  EXPECT_EQ(knob.GetZone(1).threshold, 8.0);
}

// TakeChanged reads the mark and clears it, so the second call would return true only if setting
// the same length had marked a change again.
TEST(DisplaySettings, WindowLengthMarksChangedOnlyWhenItChanges)
{
  DisplayProperties properties;
  EXPECT_TRUE(properties.SetWindowLength(30000));
  EXPECT_TRUE(properties.TakeChanged());
  EXPECT_FALSE(properties.SetWindowLength(30000));
  EXPECT_FALSE(properties.TakeChanged());
}

TEST(DisplaySettings, GraphPositionGlidesWhileTrackingAndJumpsOtherwise)
{
  DisplayProperties properties;
  properties.SetWindowLength(10000);
  properties.ResetGraphPosition(true, false);
  EXPECT_FALSE(properties.IsGliding());
  EXPECT_EQ(properties.ViewOffsetAt(0.0), -1000.0) << "a tenth of the window before the end in TIME CODE";
  // The glide starts where the jump left the view, at -1000, a tenth of the 10000 window, and ends
  // at 0. The argument of ViewOffsetAt is the time since the glide began, so the test needs no
  // waiting.
  properties.ResetGraphPosition(false, true);
  EXPECT_TRUE(properties.IsGliding());
  EXPECT_EQ(properties.ViewOffsetAt(0.0), -1000.0);
  EXPECT_EQ(properties.ViewOffsetAt(DisplayProperties::kGlideSeconds), 0.0);
  EXPECT_GT(properties.ViewOffsetAt(0.1), -1000.0);
  EXPECT_LT(properties.ViewOffsetAt(0.1), 0.0);
}

// Tasks 1 and 2 wait in the queue, as the worker's own RunPending does nothing. Posting 3 from the
// test's thread drains them in order. Task 2 posts 4 while it runs, and 4 lands behind 3, which
// was already queued.
TEST(EditorTasks, OnlyTheGuiThreadRunsThemInOrder)
{
  RecursiveSpinLock lock;
  EditorTaskQueue queue(lock);
  std::vector<int> order;
  std::thread worker([&] {
    queue.Post([&] { order.push_back(1); });
    queue.Post([&] {
      order.push_back(2);
      // Posted while running: picked up by the same drain.
      queue.Post([&] { order.push_back(4); });
    });
    queue.RunPending(); // not the GUI thread: nothing runs
  });
  // The join makes it valid to read the vector here, since the worker has finished with everything
  // it captured by reference.
  worker.join();
  EXPECT_TRUE(order.empty());
  queue.Post([&] { order.push_back(3); });
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(queue.PendingCount(), 0);
}
} // namespace

// The states form a list with one entry per header, in the order the headers were added, and plain
// items take no place in it. Calls with an id that is not a header, or not in the menu, return
// false and change no state.
TEST(DropDownMenus, GroupStatesFollowTheHeadersInOrder)
{
  QuorvanDropDownMenuControlBase menu;
  menu.AddGroupHeader(100, "STEREO", true);
  menu.AddItem(1, "STEREO", "STEREO");
  menu.AddGroupHeader(101, "SURROUND", false);
  menu.AddItem(3, "5.1 ITU", "5.1 ITU");
  menu.AddGroupHeader(102, "IMMERSIVE", true);
  EXPECT_EQ(menu.GetGroupStates(), (std::vector<int16_t>{1, 0, 1}));
  EXPECT_TRUE(menu.SetGroupOpen(101, true));
  EXPECT_FALSE(menu.SetGroupOpen(3, false)) << "not a header";
  EXPECT_EQ(menu.GetGroupStates(), (std::vector<int16_t>{1, 1, 1}));
  EXPECT_FALSE(menu.SetItemText(55, "X"));
  EXPECT_TRUE(menu.SetItemText(3, "5.1"));
  EXPECT_EQ(menu.FindItem(3)->buttonText, "5.1");
}
