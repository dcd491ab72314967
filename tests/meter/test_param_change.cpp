// Parameter changes of the meter: each parameter's effect on the engine, the parameters it
// drives and the editor objects, by source (0 host, 1 state load, 2 editor) and calling thread.

#include "meter/Quorvan_Meter.h"
#include "meter/presets/BuiltInPresets.h"
#include "tests/support/AllocationCounter.h"

#include "meter/controls/ColorKnobBase.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/export/ExportCreatePDF.h"
#include "common/Formatting.h"
#include "meter/displays/GraphDisplays.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "meter/core/ParameterTable.h"
#include "meter/displays/PausedMeasurementsDraw.h"
#include "meter/controls/QuorvanDropDownMenuControlBase.h"
#include "common/SettingsStore.h"
#include "meter/core/SettingsStores.h"
#include "meter/presets/menu/StandardDropDownMenu.h"
#include "tests/support/TempConfigDir.h"
#include "meter/controls/MultiTabs.h"
#include "meter/controls/WindowAnimations.h"
#include "meter/editor/TabSlideLinks.h"
#include "meter/editor/MeterEditorLinks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Param;

// A control that can be created without any drawing, so that tests can read the value, hidden and
// grayed states that parameter changes leave on it. The default index of -1 binds it to no
// parameter.
class ProbeControl : public IControl
{
public:
  explicit ProbeControl(int paramIdx = -1) : IControl(RectF(0, 0, 10, 10), paramIdx) {}
  void Draw(IGraphics&) override {}
};

// Builds a whole meter and gives its editor links real graph, overlay and export objects. The
// tests then store a value, run the change with a chosen source, and read the result from the
// engine, the parameters or those objects. Further links are filled in by the tests that need
// them.
class ParamChangeTest : public ::testing::Test
{
public:
  // The links take plain addresses of members, which is possible here because all members are
  // constructed before the body runs.
  ParamChangeTest()
  {
    links().loudnessGraph = &mLoudnessGraph;
    links().truePeakGraph = &mTruePeakGraph;
    links().displayProperties = &mDisplayProperties;
    links().pausedOverlay = &mPaused;
    links().exportControl = &mExport;
  }

  MeterEditorLinks& links() { return mMeter->GetEditorLinks(); }
  IGraphics& editor() { return *mMeter->GetEditorWindow(); }
  double value(int index) { return mMeter->GetParam(index)->Value(); }

  // Stores the value as its source would and runs the change.
  void change(int index, double v, int source)
  {
    // The value has to be stored first: the handler receives just the index and the source and
    // takes the value from the parameter.
    mMeter->GetParam(index)->Set(v);
    mMeter->HandleParamChange(index, source);
  }

  // The editor owns the control after AddControl, so callers keep the plain pointer and must not
  // delete it.
  ProbeControl* control(int paramIdx = -1)
  {
    return static_cast<ProbeControl*>(editor().AddControl(new ProbeControl(paramIdx)));
  }
  // A group with one control of its own.
  LayoutContainer* group()
  {
    // The fixture owns the container and the editor owns the control inside it, so the two have
    // separate lifetimes.
    mGroups.push_back(std::make_unique<LayoutContainer>(mMeter.get()));
    mGroups.back()->AddMember(control());
    return mGroups.back().get();
  }
  // A group counts as shown only if neither the container nor its first control is hidden, so a
  // container that changed its own flag without passing it on would be noticed.
  static bool shown(LayoutContainer* g) { return !g->IsHidden() && !g->GetMember(0).control->IsHidden(); }
  static bool grayed(LayoutContainer* g) { return g->GetMember(0).control->IsGrayed(); }

  // Declaration order matters here. Members are destroyed in reverse, so the groups, graphs and
  // export control go before the meter they refer to, while the display settings and the
  // configuration directory outlast it.
  TempConfigDir mConfig;
  DisplayProperties mDisplayProperties;
  std::unique_ptr<Quorvan_Meter> mMeter = std::make_unique<Quorvan_Meter>();
  ExportCreatePDF mExport{nullptr, nullptr, mMeter.get(), RectF(0, 0, 300, 40)};
  LoggerDisplay mLoudnessGraph{mMeter->GetEngine(), mDisplayProperties, mMeter->GetTransport(), mMeter.get(),
                               mMeter->GetGraphSelection(), RectF(780, 60, 1380, 465), {}};
  TruePeakDisplay mTruePeakGraph{mMeter->GetEngine(), mDisplayProperties, mMeter->GetTransport(), mMeter.get(),
                                 mMeter->GetGraphSelection(), RectF(780, 60, 1380, 465), {}};
  // Not attached: without the plug-in it registers no animation with the editor.
  PausedMeasurementsDraw mPaused{nullptr, RectF(0, 0, 600, 405), nullptr, mMeter->GetIncomingAudio()};
  // Destroyed before the meter whose editor owns their controls.
  std::vector<std::unique_ptr<LayoutContainer>> mGroups;
};

// ---- Engine, tracker and processing values ----

struct EngineRow
{
  const char* name;
  // Runs before the change under test to bring the meter into a starting state; null where the
  // state after construction is enough.
  std::function<void(ParamChangeTest&)> setup;
  int index;
  double value;
  int source;
  // Receives both the fixture, for parameter values and editor objects, and the meter, for the
  // engine side.
  std::function<void(ParamChangeTest&, Quorvan_Meter&)> expect;
};

// Joins the fixture with the table's parameter, so that a row's functions can use change, value
// and the linked objects.
class EngineEffects : public ParamChangeTest, public ::testing::WithParamInterface<EngineRow>
{
};

// Each row runs on a fresh meter, so rows do not depend on one another. Where a parameter is
// expected to be driven to a value, setup often stores the opposite first, so that an unchanged
// value cannot pass. The two rows on the loudness scale show its limit: range 65 with offset -5 is
// accepted, while range 70 moves the offset from -10 to 0.
const EngineRow kEngineRows[] = {
    {"TimeCodeFromEditorSetsAutoClearOff", nullptr, Param::MeasurementMode, 1, kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter& m) {
       // The mode has to arrive in two places, the engine and the transport tracker, which each
       // keep their own copy.
       EXPECT_EQ(m.GetEngine().Mode(), ::MeasurementMode::TimeCode);
       EXPECT_EQ(m.GetTransport().Mode(), ::MeasurementMode::TimeCode);
       EXPECT_EQ(t.value(AutoClear), 0.0);
       EXPECT_EQ(t.value(GraphTracking), 1.0);
     }},
    {"ElapsedFromEditorSetsAutoClearOn", [](ParamChangeTest& t) { t.change(AutoClear, 0, kParamSourceStateLoad); },
     Param::MeasurementMode, 0, kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter& m) {
       EXPECT_EQ(m.GetEngine().Mode(), ::MeasurementMode::Elapsed);
       EXPECT_EQ(t.value(AutoClear), 1.0);
       EXPECT_TRUE(m.GetTransport().AutoReset());
     }},
    {"SystemTimeFromHostSetsAutoClearOn", [](ParamChangeTest& t) { t.change(AutoClear, 0, kParamSourceStateLoad); },
     Param::MeasurementMode, 2, kParamSourceHost,
     [](ParamChangeTest& t, Quorvan_Meter& m) {
       // A change from the host drives automatic clearing just as one from the editor does. The
       // state load is the source that does not.
       EXPECT_EQ(m.GetEngine().Mode(), ::MeasurementMode::SystemTime);
       EXPECT_EQ(t.value(AutoClear), 1.0);
     }},
    {"ModeFromStateLoadKeepsAutoClear",
     [](ParamChangeTest& t) {
       // A stored state brings its own values for these two parameters. If loading the mode drove
       // them as the editor does, it would overwrite what the state had just restored.
       t.change(AutoClear, 0, kParamSourceStateLoad);
       t.change(GraphTracking, 0, kParamSourceStateLoad);
     },
     Param::MeasurementMode, 1, kParamSourceStateLoad,
     [](ParamChangeTest& t, Quorvan_Meter& m) {
       EXPECT_EQ(m.GetEngine().Mode(), ::MeasurementMode::TimeCode);
       EXPECT_EQ(t.value(AutoClear), 0.0);
       EXPECT_EQ(t.value(GraphTracking), 0.0);
     }},
    {"Gate8LuSetsMenuTo8Lu", nullptr, RelativeGate, -8, kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter& m) {
       // The gate is a ratio of powers, so the factor is 10 to the power of gate / 10: -8 gives
       // about 0.158 and -10 gives 0.1. The menu follows with entry 1 for -8, entry 2 for -10 and
       // entry 0 when the gate is disabled.
       EXPECT_NEAR(m.GetEngine().RelativeGateFactor(), std::pow(10.0, -0.8), 1e-12);
       EXPECT_EQ(t.value(LoudnessGateMenu), 1.0);
     }},
    {"Gate10LuSetsMenuTo10Lu", nullptr, RelativeGate, -10, kParamSourceHost,
     [](ParamChangeTest& t, Quorvan_Meter& m) {
       EXPECT_NEAR(m.GetEngine().RelativeGateFactor(), 0.1, 1e-12);
       EXPECT_EQ(t.value(LoudnessGateMenu), 2.0);
     }},
    {"DisabledGateGivesTinyFactorAndMenuDisabled",
     [](ParamChangeTest& t) { t.change(RelativeGateDisabled, 1, kParamSourceEditor); }, RelativeGate, -10,
     kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter& m) {
       // The gate parameter says -10, which alone would give 0.1, but the disabled flag wins. The
       // factor is tiny instead of zero, hence the very small tolerance.
       EXPECT_NEAR(m.GetEngine().RelativeGateFactor(), 1e-10, 1e-22);
       EXPECT_EQ(t.value(LoudnessGateMenu), 0.0);
     }},
    {"AutoClearOnClearsPendingReset", nullptr, AutoClear, 1, kParamSourceHost,
     [](ParamChangeTest&, Quorvan_Meter& m) {
       EXPECT_TRUE(m.GetTransport().AutoReset());
       EXPECT_FALSE(m.GetTransport().ResetPending());
     }},
    {"EcoTruePeakOn", nullptr, EcoTruePeakMode, 1, kParamSourceHost,
     [](ParamChangeTest&, Quorvan_Meter& m) { EXPECT_TRUE(m.GetEngine().TruePeakEco()); }},
    {"EcoTruePeakOff", [](ParamChangeTest& t) { t.change(EcoTruePeakMode, 1, kParamSourceHost); }, EcoTruePeakMode, 0,
     kParamSourceHost, [](ParamChangeTest&, Quorvan_Meter& m) { EXPECT_FALSE(m.GetEngine().TruePeakEco()); }},
    {"InputGainMinus6Db", nullptr, InputGainCorrection, -6, kParamSourceHost,
     [](ParamChangeTest&, Quorvan_Meter& m) {
       // The gain acts on sample amplitudes, so it divides by 20 where the gate divides by 10: -6
       // dB gives about 0.501.
       EXPECT_NEAR(m.GetProcessingState().inputGainFactor, std::pow(10.0, -6.0 / 20.0), 1e-12);
     }},
    {"PlayPauseOffPauses", nullptr, PlayPause, 0, kParamSourceEditor,
     [](ParamChangeTest&, Quorvan_Meter& m) { EXPECT_FALSE(m.GetProcessingState().playFlag); }},
    {"CompressGraphsOn", nullptr, CompressGraphs, 1, kParamSourceHost,
     [](ParamChangeTest&, Quorvan_Meter& m) { EXPECT_TRUE(m.GetParamChangeState().compressGraphs.load()); }},
    {"GraphSavingAuto", nullptr, SaveGraphs, 2, kParamSourceHost,
     [](ParamChangeTest&, Quorvan_Meter& m) { EXPECT_EQ(m.GetParamChangeState().graphSavingMode.load(), 2); }},
    {"ScaleRange70MovesOffsetUp", [](ParamChangeTest& t) { t.change(LoudnessScaleOffset, -10, kParamSourceStateLoad); },
     LoudnessScaleRange, 70, kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter&) { EXPECT_EQ(t.value(LoudnessScaleOffset), 0.0); }},
    {"ScaleRangeWithinLimitKeepsOffset",
     [](ParamChangeTest& t) { t.change(LoudnessScaleOffset, -5, kParamSourceStateLoad); }, LoudnessScaleRange, 65,
     kParamSourceEditor, [](ParamChangeTest& t, Quorvan_Meter&) { EXPECT_EQ(t.value(LoudnessScaleOffset), -5.0); }},
    {"LayoutSurround51", nullptr, ChannelConfiguration, 3, kParamSourceHost,
     [](ParamChangeTest&, Quorvan_Meter& m) {
       // Layout index 3 has six channels. The engine and the processing state each hold the count,
       // and the two must agree after the change.
       EXPECT_EQ(m.GetEngine().LayoutIndex(), 3);
       EXPECT_EQ(m.GetEngine().LayoutChannelCount(), 6);
       EXPECT_EQ(m.GetProcessingState().layoutChannelCount, 6);
       EXPECT_EQ(m.GetProcessingState().lastAppliedLayout, 3);
     }},
    {"AutomaticLayoutWithSixHostChannelsIs51",
     [](ParamChangeTest& t) { t.mMeter->SetHostChannelValues(6, 6); }, ChannelConfiguration, 1000,
     kParamSourceHost, [](ParamChangeTest&, Quorvan_Meter& m) { EXPECT_EQ(m.GetEngine().LayoutIndex(), 3); }},
    {"AutomaticLayoutWithoutHostCountIsStereo",
     [](ParamChangeTest& t) { t.change(ChannelConfiguration, 3, kParamSourceHost); }, ChannelConfiguration, 1000,
     kParamSourceHost, [](ParamChangeTest&, Quorvan_Meter& m) { EXPECT_EQ(m.GetEngine().LayoutIndex(), 1); }},
    {"ReadoutsPanelComesBackWhenLastPanelGoes",
     [](ParamChangeTest& t) {
       // Three of the four panels are hidden beforehand, so hiding the peak meters would leave
       // nothing on screen. The change then switches the readouts back on.
       t.change(ShowDistributionGraph, 0, kParamSourceEditor);
       t.change(ShowHistogramGraph, 0, kParamSourceEditor);
       t.change(ShowReadouts, 0, kParamSourceEditor);
     },
     ShowPeakMeters, 0, kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter&) { EXPECT_EQ(t.value(ShowReadouts), 1.0); }},
    {"OpeningViewClosesSettingsAndExport",
     [](ParamChangeTest& t) { t.change(SettingsWindowOpen, 1, kParamSourceEditor); }, ViewWindowOpen, 1,
     kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter&) {
       // The three windows exclude one another through their parameters: opening one sets the
       // others to 0, so the exclusion is visible to the host too.
       EXPECT_EQ(t.value(SettingsWindowOpen), 0.0);
       EXPECT_EQ(t.value(ExportWindowOpen), 0.0);
       EXPECT_EQ(t.value(ViewWindowOpen), 1.0);
     }},
    {"HidingBarsClosesEveryWindow", [](ParamChangeTest& t) { t.change(ExportWindowOpen, 1, kParamSourceEditor); },
     HideTopBottomBars, 1, kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter&) {
       EXPECT_EQ(t.value(SettingsWindowOpen), 0.0);
       EXPECT_EQ(t.value(ViewWindowOpen), 0.0);
       EXPECT_EQ(t.value(ExportWindowOpen), 0.0);
     }},
    {"DynamicsTargetPlacesAllZones",
     [](ParamChangeTest& t) {
       // The loop relies on the six enable parameters lying next to each other, from gray to blue.
       for (int i = DynamicsGrayEnabled; i <= DynamicsBlueEnabled; ++i)
         t.change(i, 1, kParamSourceStateLoad);
       t.change(AutoColors, 1, kParamSourceStateLoad);
     },
     DynamicsTarget, 8, kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter&) {
       // The zones are placed relative to the target: 8 - 14 is below zero and becomes 0, then 8 -
       // 6 = 2, 8 - 4 = 4, 8 - 2 = 6, the target 8 itself, and 8 + 16 = 24.
       EXPECT_EQ(t.value(DynamicsGrayThreshold), 0.0);
       EXPECT_EQ(t.value(DynamicsRedThreshold), 2.0);
       EXPECT_EQ(t.value(DynamicsOrangeThreshold), 4.0);
       EXPECT_EQ(t.value(DynamicsYellowThreshold), 6.0);
       EXPECT_EQ(t.value(DynamicsGreenThreshold), 8.0);
       EXPECT_EQ(t.value(DynamicsBlueThreshold), 24.0);
     }},
    {"DynamicsTargetWithOnlyYellow",
     [](ParamChangeTest& t) {
       for (int i = DynamicsGrayEnabled; i <= DynamicsBlueEnabled; ++i)
         t.change(i, i == DynamicsYellowEnabled ? 1 : 0, kParamSourceStateLoad);
       t.change(AutoColors, 1, kParamSourceStateLoad);
     },
     DynamicsTarget, 12, kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter&) {
       // With every zone enabled, yellow would sit at 12 - 2 = 10. As the only enabled zone it
       // takes the target itself, 12, and the disabled gray zone is placed at 10.
       EXPECT_EQ(t.value(DynamicsYellowThreshold), 12.0);
       EXPECT_EQ(t.value(DynamicsGrayThreshold), 10.0);
     }},
    {"DynamicsTargetIgnoredWithoutAutoColors",
     [](ParamChangeTest& t) {
       // Automatic colours are off, so the threshold belongs to the user: 40 is far from anything
       // a target of 12 would produce and must survive.
       t.change(AutoColors, 0, kParamSourceStateLoad);
       t.change(DynamicsYellowThreshold, 40, kParamSourceStateLoad);
     },
     DynamicsTarget, 12, kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter&) { EXPECT_EQ(t.value(DynamicsYellowThreshold), 40.0); }},
    {"AlertFromEditorMarksPreset", nullptr, TruePeakMax, -2, kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter&) { EXPECT_EQ(t.value(PresetModified), 1.0); }},
    {"AlertFromStateLoadLeavesMark", nullptr, TruePeakMax, -2, kParamSourceStateLoad,
     [](ParamChangeTest& t, Quorvan_Meter&) { EXPECT_EQ(t.value(PresetModified), 0.0); }},
    {"ColourTransitionNeverMarks", nullptr, ColorTransition, 1, kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter&) { EXPECT_EQ(t.value(PresetModified), 0.0); }},
    {"GateMenuFromEditorMarks", nullptr, LoudnessGateMenu, 1, kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter&) { EXPECT_EQ(t.value(PresetModified), 1.0); }},
    {"DialogueSettingMarks", nullptr, MinDialogPercent, 20, kParamSourceHost,
     [](ParamChangeTest& t, Quorvan_Meter&) { EXPECT_EQ(t.value(PresetModified), 1.0); }},
    {"DialReadoutsFromEditorMarks", nullptr, DialogReadouts, 1, kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter&) { EXPECT_EQ(t.value(PresetModified), 1.0); }},
    {"NewsIsPutBackToTheStoredKey",
     [](ParamChangeTest& t) { t.mMeter->GetSettingsStore().SetBool(kSettingsSection, "Enable News", false); },
     EnableNews, 1, kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter&) { EXPECT_EQ(t.value(EnableNews), 0.0); }},
    {"GpuWithoutKeyIsOn", nullptr, GpuRendering, 0, kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter&) { EXPECT_EQ(t.value(GpuRendering), 1.0); }},
    {"WindowSizeSetsGraphLength", nullptr, CustomWindowLength, 30, kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter&) {
       // The custom length counts together with the window size setting, so the expected span is
       // computed by the same function from both values.
       EXPECT_EQ(t.mDisplayProperties.WindowLength(), GraphTimeSpan(static_cast<int>(t.value(GraphWindowSize)), 30));
       EXPECT_TRUE(t.mDisplayProperties.IsChanged());
     }},
    {"GraphSamplingResamples", nullptr, GraphSamplingType, 1, kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter&) { EXPECT_TRUE(t.mDisplayProperties.IsChanged()); }},
    {"StateBFromEditorSwitchesMemories", nullptr, StateAB, 1, kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter&) {
       // A switch in the editor exchanges the memories and asks for a full recomputation. The
       // state load in the next row just records which side is active, so that a later change can
       // be told from a repeat.
       EXPECT_TRUE(t.mDisplayProperties.IsABSwitched());
       EXPECT_TRUE(t.mDisplayProperties.IsFullRecomputeRequested());
     }},
    {"StateBFromStateLoadOnlyRecords", nullptr, StateAB, 1, kParamSourceStateLoad,
     [](ParamChangeTest& t, Quorvan_Meter& m) {
       EXPECT_FALSE(t.mDisplayProperties.IsABSwitched());
       EXPECT_EQ(m.GetParamChangeState().lastStateAB, 1);
     }},
    {"GraphStrokeOn", nullptr, ExportGraphPathStroke, 1, kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter&) { EXPECT_TRUE(t.mExport.GetGraphStroke()); }},
    {"GraphStrokeOff", nullptr, ExportGraphPathStroke, 0, kParamSourceEditor,
     [](ParamChangeTest& t, Quorvan_Meter&) { EXPECT_FALSE(t.mExport.GetGraphStroke()); }},
};

TEST_P(EngineEffects, ChangeHasItsEffect)
{
  const EngineRow& row = GetParam();
  // The refresh at construction stored values that a row may depend on; start from a clean mark.
  mMeter->GetParam(PresetModified)->Set(0.0);
  if (row.setup)
    row.setup(*this);
  // Cleared a second time because the setup uses the same change path and may have marked the
  // preset itself. Without this the rows that expect a mark could pass for the wrong reason.
  mMeter->GetParam(PresetModified)->Set(0.0);
  // Takes away a changed mark left by construction or setup, so that the display rows see only
  // what their own change caused.
  mDisplayProperties.TakeChanged();
  change(row.index, row.value, row.source);
  row.expect(*this, *mMeter);
}

INSTANTIATE_TEST_SUITE_P(Table, EngineEffects, ::testing::ValuesIn(kEngineRows),
                         [](const ::testing::TestParamInfo<EngineRow>& info) { return std::string(info.param.name); });

// Checks that construction itself runs the placement: the test makes no change, so the thresholds
// can only come from the default preset's target.
TEST_F(ParamChangeTest, ConstructionPlacesTheAutomaticDynamicsZonesFromTheTarget)
{
  ASSERT_TRUE(mMeter->GetParam(AutoColors)->Bool());
  // The default preset's target, applied at construction.
  const double t = FindBuiltInPreset(kDefaultPresetId)->dynamicsTargetLu;
  ASSERT_EQ(value(DynamicsTarget), t);
  // The same offsets as in the table above, with the lowest zone held at 0 or more. A target of
  // 12, for example, would give 0, 6, 8, 10, 12 and 28.
  const double expected[] = {std::max(0.0, t - 14), t - 6, t - 4, t - 2, t, t + 16};
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(value(DynamicsGrayThreshold + i), expected[i]) << "zone " << i;
}

// ---- Measurement reset ----

TEST_F(ParamChangeTest, ClearFromEditorResetsTrackerEngineAndBinsButNotFromStateLoad)
{
  // The two sources run on the same meter. The state load leaves 5 in the loudness bin, so the
  // editor pass starts from 10 and must still end at 0.
  for (int source : {kParamSourceStateLoad, kParamSourceEditor})
  {
    SCOPED_TRACE(source);
    mMeter->GetDistributions().loudness.Add(-23.0, 5.0f);
    mMeter->GetDistributions().truePeak.Add(-3.0, 2.0f);
    mMeter->GetTransport().SetSampleCounter(48000);
    // Switched off so that the reset has something to turn on again.
    mMeter->GetParam(GraphTracking)->Set(0.0);
    change(ClearMeasurements, 1, source);
    const bool reset = source != kParamSourceStateLoad;
    // Bins are addressed by index, so the level is converted with BinOf, the mapping of the
    // distribution itself.
    const int loudnessBin = mMeter->GetDistributions().loudness.BinOf(-23.0);
    const int peakBin = mMeter->GetDistributions().truePeak.BinOf(-3.0);
    EXPECT_EQ(mMeter->GetDistributions().loudness.Bin(loudnessBin), reset ? 0.0f : 5.0f);
    EXPECT_EQ(mMeter->GetDistributions().truePeak.Bin(peakBin), reset ? 0.0f : 2.0f);
    EXPECT_EQ(mMeter->GetTransport().SampleCounter(), reset ? 0 : 48000);
    EXPECT_EQ(value(GraphTracking), reset ? 1.0 : 0.0);
  }
}

TEST_F(ParamChangeTest, HistoryHoursGrowTheEngineCapacityAndKeepWhatIsRecorded)
{
  EXPECT_GE(mMeter->GetEngine().Capacity100Hz(), 18 * 360000) << "the default 18 hours";
  // This upper limit proves that 24 hours do not fit yet. Without it the checks after the change
  // could pass with no growth at all.
  EXPECT_LT(mMeter->GetEngine().Capacity100Hz(), 24 * 360000);
  change(RamUsageSettings, 24, kParamSourceEditor);
  EXPECT_GE(mMeter->GetEngine().Capacity100Hz(), 24 * 360000);
  EXPECT_GE(mMeter->GetEngine().Capacity10Hz(), 24 * 36000);
}

// In TIME CODE mode the position comes from the host's timeline, so a reset of the measurement
// must leave the counter at 96000. In the test above, a reset from the editor set it to 0.
TEST_F(ParamChangeTest, ResetInTimeCodeModeKeepsTheSampleCounter)
{
  change(Param::MeasurementMode, 1, kParamSourceEditor);
  mMeter->GetTransport().SetSampleCounter(96000);
  change(ClearMeasurements, 1, kParamSourceEditor);
  EXPECT_EQ(mMeter->GetTransport().SampleCounter(), 96000);
}

// The distribution bin serves as the witness. It keeps its 5 when layout 3 is applied twice and
// falls to 0 with the real change to layout 1, so a host repeating its layout does not cost the
// user the measurement.
TEST_F(ParamChangeTest, SameLayoutAgainResetsNothing)
{
  change(ChannelConfiguration, 3, kParamSourceHost);
  mMeter->GetDistributions().loudness.Add(-23.0, 5.0f);
  change(ChannelConfiguration, 3, kParamSourceHost);
  EXPECT_EQ(mMeter->GetDistributions().loudness.Bin(mMeter->GetDistributions().loudness.BinOf(-23.0)), 5.0f);
  change(ChannelConfiguration, 1, kParamSourceHost);
  EXPECT_EQ(mMeter->GetDistributions().loudness.Bin(mMeter->GetDistributions().loudness.BinOf(-23.0)), 0.0f);
}

TEST_F(ParamChangeTest, EveryChangeAsksBothGraphsToRecomputeAndRedraw)
{
  for (int index : {2, 61, 217, 218, 219, 220})
  {
    SCOPED_TRACE(index);
    // Taking the requests clears them, so the four checks after the change cannot be satisfied by
    // a request left over from construction or from the previous index.
    mLoudnessGraph.Graphs().TakeRecompute();
    mLoudnessGraph.TakeRedraw();
    mTruePeakGraph.Graphs().TakeRecompute();
    mTruePeakGraph.TakeRedraw();
    const double before = value(PresetModified);
    // The parameter is given the value it already has. The graphs must be asked to recompute even
    // so, and the preset mark must stay as it was.
    change(index, value(index), kParamSourceEditor);
    EXPECT_TRUE(mLoudnessGraph.Graphs().TakeRecompute());
    EXPECT_TRUE(mLoudnessGraph.TakeRedraw());
    EXPECT_TRUE(mTruePeakGraph.Graphs().TakeRecompute());
    EXPECT_TRUE(mTruePeakGraph.TakeRedraw());
    EXPECT_EQ(value(PresetModified), before);
  }
}

// ---- Editor effects ----

TEST_F(ParamChangeTest, GroupsShownHiddenAndGrayedByTheirParameters)
{
  // Every slot gets a group of its own, so that showing or graying one can be told apart from its
  // neighbours. The links must be filled before the first change, because the handlers work on
  // whatever is linked at that time.
  MeterEditorLinks& l = links();
  for (auto* arrays : {&l.settingsPages})
    for (auto& g : *arrays)
      g = group();
  for (auto& g : l.viewPages)
    g = group();
  for (auto& g : l.exportPages)
    g = group();
  for (auto& g : l.targetsTabs)
    g = group();
  for (auto& g : l.loudnessTabs)
    g = group();
  for (auto& g : l.peakMeterTabs)
    g = group();
  for (auto& g : l.dolbyCsvTabs)
    g = group();
  for (auto& g : l.histogramGraphGroups)
    g = group();
  for (auto& g : l.histogramDistributionGroups)
    g = group();
  for (auto& g : l.meterBarGroups)
    g = group();
  for (auto& g : l.dolbyWarningGroups)
    g = group();
  for (auto& g : l.windows)
    g = group();
  l.topBarLeft = group();
  l.topBarRight = group();
  l.graphCompressionGroup = group();
  l.imageOptionsGroup = group();
  l.csvIntervalGroup = group();
  l.autoColorGroup = group();
  l.normalReadoutGroup = group();
  l.dialReadoutGroup = group();
  l.dialGateGroup = group();
  l.integratedReadoutGroup = group();
  l.relativeIntegratedReadoutGroup = group();
  l.exportRangeGroup = group();
  // A real colour bar is needed here because the link has that type. The tolerance label and knob
  // below can be plain probes.
  l.dynamicsColorKnob = static_cast<PLRColorKnob*>(editor().AddControl(new PLRColorKnob(mMeter.get(), RectF())));
  l.toleranceLabel = control();
  l.toleranceKnob = control();

  struct Row
  {
    int index;
    double value;
    int source;
    // The functions refer to the local links by reference, which holds because the rows are run
    // within this same test body.
    std::function<void()> expect;
  };
  // The rows run in order on one meter, and some depend on what came before. Reordering them or
  // removing one can change what a later row sees.
  const Row rows[] = {
      {SettingsPage, 3, kParamSourceEditor,
       [&] {
         // Looking at all eight pages catches both failures: the new page not shown, and the old
         // one left visible.
         for (int p = 0; p < 8; ++p)
           EXPECT_EQ(shown(l.settingsPages[p]), p == 3) << p;
       }},
      {ViewPage, 2, kParamSourceStateLoad, [&] { EXPECT_TRUE(shown(l.viewPages[2]) && !shown(l.viewPages[0])); }},
      // Page values outside the list (automation, an old state) show the nearest page.
      {SettingsPage, 1000, kParamSourceHost,
       [&] {
         // Page values are limited to the list, so 1000 ends at the last of the eight pages, index
         // 7.
         for (int p = 0; p < 8; ++p)
           EXPECT_EQ(shown(l.settingsPages[p]), p == 7) << p;
       }},
      {ViewPage, -1, kParamSourceHost, [&] { EXPECT_TRUE(shown(l.viewPages[0]) && !shown(l.viewPages[2])); }},
      {ExportPage, 1000, kParamSourceStateLoad,
       [&] { EXPECT_TRUE(shown(l.exportPages[3]) && !shown(l.exportPages[1])); }},
      {ExportPage, 1, kParamSourceHost, [&] { EXPECT_TRUE(shown(l.exportPages[1]) && !shown(l.exportPages[3])); }},
      {TargetsTab, 2, kParamSourceEditor, [&] { EXPECT_TRUE(shown(l.targetsTabs[2]) && !shown(l.targetsTabs[1])); }},
      {LoudnessSettingsTab, 7, kParamSourceEditor,
       [&] { EXPECT_TRUE(shown(l.loudnessTabs[2]) && !shown(l.loudnessTabs[0])); }},
      {TruePeakSettingsTab, 5, kParamSourceEditor,
       [&] { EXPECT_TRUE(shown(l.peakMeterTabs[1]) && !shown(l.peakMeterTabs[0])); }},
      {DolbyCsvTab, 0, kParamSourceEditor, [&] { EXPECT_TRUE(shown(l.dolbyCsvTabs[0]) && !shown(l.dolbyCsvTabs[1])); }},
      {HistogramView, 1, kParamSourceEditor,
       [&] {
         // One view value controls two sets of groups, the graph and the distribution, which have
         // to switch together.
         for (int v = 0; v < 3; ++v)
         {
           EXPECT_EQ(shown(l.histogramGraphGroups[v]), v == 1) << v;
           EXPECT_EQ(shown(l.histogramDistributionGroups[v]), v == 1) << v;
         }
       }},
      {MeterBarType, 3, kParamSourceEditor,
       [&] {
         for (int b = 0; b < 5; ++b)
           EXPECT_EQ(shown(l.meterBarGroups[b]), b == 3) << b;
       }},
      // Types outside the five layouts show layout 0 alone.
      {MeterBarType, 1000, kParamSourceHost,
       [&] {
         // This differs from the pages above: 1000 does not become the nearest layout, 4, but
         // falls back to 0.
         for (int b = 0; b < 5; ++b)
           EXPECT_EQ(shown(l.meterBarGroups[b]), b == 0) << b;
       }},
      {MeterBarType, 4, kParamSourceEditor, [&] { EXPECT_TRUE(shown(l.meterBarGroups[4]) && !shown(l.meterBarGroups[0])); }},
      {MeterBarType, -1, kParamSourceStateLoad,
       [&] {
         // The row before selected layout 4, so the fallback to 0 is a real change here and not a
         // leftover.
         for (int b = 0; b < 5; ++b)
           EXPECT_EQ(shown(l.meterBarGroups[b]), b == 0) << b;
       }},
      {SaveGraphs, 0, kParamSourceEditor, [&] { EXPECT_TRUE(grayed(l.graphCompressionGroup)); }},
      {SaveGraphs, 1, kParamSourceEditor, [&] { EXPECT_FALSE(grayed(l.graphCompressionGroup)); }},
      {ExportFileType, 3, kParamSourceEditor,
       [&] { EXPECT_TRUE(grayed(l.imageOptionsGroup) && !grayed(l.csvIntervalGroup)); }},
      {ExportFileType, 5, kParamSourceEditor,
       [&] { EXPECT_TRUE(grayed(l.imageOptionsGroup) && grayed(l.csvIntervalGroup)); }},
      {ExportFileType, 1, kParamSourceEditor,
       [&] { EXPECT_TRUE(!grayed(l.imageOptionsGroup) && grayed(l.csvIntervalGroup)); }},
      {AutoColors, 1, kParamSourceEditor,
       [&] { EXPECT_TRUE(shown(l.autoColorGroup) && l.dynamicsColorKnob->IsGrayed()); }},
      {AutoColors, 0, kParamSourceEditor,
       [&] { EXPECT_TRUE(!shown(l.autoColorGroup) && !l.dynamicsColorKnob->IsGrayed()); }},
      {DialogReadouts, 1, kParamSourceEditor,
       [&] {
         // With the dialogue readouts on, their group replaces the normal one and the gate
         // controls become usable. The integrated readout keeps its ordinary form until the next
         // row asks for the other.
         EXPECT_TRUE(shown(l.dialReadoutGroup) && !shown(l.normalReadoutGroup) && !grayed(l.dialGateGroup));
         EXPECT_TRUE(shown(l.integratedReadoutGroup) && !shown(l.relativeIntegratedReadoutGroup));
       }},
      {PersistentIntegratedReadout, 1, kParamSourceEditor,
       [&] { EXPECT_TRUE(!shown(l.integratedReadoutGroup) && shown(l.relativeIntegratedReadoutGroup)); }},
      {DialogReadouts, 0, kParamSourceEditor,
       [&] {
         // The persistent setting is still 1 from the row before, yet the ordinary integrated
         // readout is back: the setting counts only while the dialogue readouts are on.
         EXPECT_TRUE(!shown(l.dialReadoutGroup) && shown(l.normalReadoutGroup) && grayed(l.dialGateGroup));
         EXPECT_TRUE(shown(l.integratedReadoutGroup) && !shown(l.relativeIntegratedReadoutGroup));
       }},
      {NormalizationRequireHittingTarget, 0, kParamSourceEditor,
       [&] { EXPECT_TRUE(l.toleranceLabel->IsGrayed() && l.toleranceKnob->IsGrayed()); }},
      {NormalizationRequireHittingTarget, 1, kParamSourceEditor,
       [&] { EXPECT_TRUE(!l.toleranceLabel->IsGrayed() && !l.toleranceKnob->IsGrayed()); }},
      {ShortTermDialogueWarning, 0, kParamSourceEditor, [&] { EXPECT_TRUE(grayed(l.dolbyWarningGroups[1])); }},
      {TruePeakValueWarning, 1, kParamSourceEditor, [&] { EXPECT_FALSE(grayed(l.dolbyWarningGroups[5])); }},
      {ExportSpecifyRange, 0, kParamSourceEditor, [&] { EXPECT_TRUE(grayed(l.exportRangeGroup)); }},
      {SettingsWindowOpen, 1, kParamSourceEditor,
       [&] { EXPECT_TRUE(shown(l.windows[0]) && !shown(l.topBarRight) && shown(l.topBarLeft)); }},
      {ViewWindowOpen, 1, kParamSourceEditor,
       [&] {
         // The settings window was left open by the row before and has to close. The top bar
         // follows: the settings window hides its right part, the view window its left part.
         EXPECT_TRUE(!shown(l.windows[0]) && shown(l.windows[1]));
         EXPECT_TRUE(shown(l.topBarRight) && !shown(l.topBarLeft));
       }},
      {ViewWindowOpen, 0, kParamSourceStateLoad, [&] { EXPECT_TRUE(!shown(l.windows[1]) && shown(l.topBarLeft)); }},
  };
  for (const Row& row : rows)
  {
    // Names the row in any failure below. The rows share a single test, so the line of the check
    // alone would not tell which parameter was being changed.
    SCOPED_TRACE(testing::Message() << "parameter " << row.index << " = " << row.value << " source " << row.source);
    change(row.index, row.value, row.source);
    row.expect();
  }
}

// The bars' state follows the value alone: on slides them out, off back in, whatever ran
// before; a state load shows the end at once.
TEST_F(ParamChangeTest, HidingTheBarsFollowsTheValueAndAStateLoadSkipsTheSlide)
{
  ControlAnimation& bars = mMeter->GetBarsAnimation();
  // What the animation must look like right after a change, before it is moved on.
  enum Shown
  {
    kSliding, // the run goes on
    kAtEnd,   // the value already at the run's end
    kEither,  // a turn before the last run moved: nothing is left of the way back
  };
  // The steps share one animation, so each expectation also depends on where the steps before left
  // it.
  struct Step
  {
    double value;
    int source;
    int direction;
    Shown shown;
  } steps[] = {
      {1, kParamSourceEditor, ControlAnimation::kForward, kSliding},
      {1, kParamSourceHost, ControlAnimation::kForward, kSliding}, // a repeat does not restart
      {0, kParamSourceEditor, ControlAnimation::kBackward, kEither},
      {0, kParamSourceEditor, ControlAnimation::kBackward, kEither},
      {1, kParamSourceStateLoad, ControlAnimation::kForward, kAtEnd},
      {1, kParamSourceStateLoad, ControlAnimation::kForward, kAtEnd},
      {1, kParamSourceHost, ControlAnimation::kForward, kAtEnd}, // hidden bars stay hidden
      {0, kParamSourceEditor, ControlAnimation::kBackward, kSliding},
      {0, kParamSourceStateLoad, ControlAnimation::kBackward, kAtEnd},
      {1, kParamSourceHost, ControlAnimation::kForward, kSliding},
  };
  for (const Step& step : steps)
  {
    SCOPED_TRACE(testing::Message() << "183 = " << step.value << " source " << step.source);
    change(HideTopBottomBars, step.value, step.source);
    // The direction is checked for every step. The kEither steps check nothing else, because their
    // run may or may not have ended already.
    EXPECT_EQ(bars.GetDirection(), step.direction);
    if (step.shown == kAtEnd)
    {
      // The end of a run has the same number as the parameter, 1 for hidden and 0 for shown, so
      // the step's value can be compared directly.
      EXPECT_EQ(bars.GetValue(), step.value);
    }
    else if (step.shown == kSliding)
    {
      EXPECT_FALSE(bars.IsFinished());
    }
    bars.Update(false); // the editor's next redraw check
  }
}

TEST_F(ParamChangeTest, SwitchesFollowTheirParameters)
{
  // The controls are linked by hand, and the checks read the controls rather than the parameters,
  // so they show that the change was carried over into the editor.
  links().trackingSwitch = control();
  links().playPauseSwitch = control();
  links().dialReadoutsSwitch = control();
  links().autoClearButton = control();
  links().trackingSyncPausedSwitch = control();
  change(GraphTracking, 0, kParamSourceStateLoad);
  EXPECT_EQ(links().trackingSwitch->GetValue(), 0.0);
  change(PlayPause, 0, kParamSourceHost);
  EXPECT_EQ(links().playPauseSwitch->GetValue(), 0.0);
  change(DialogReadouts, 1, kParamSourceHost);
  EXPECT_EQ(links().dialReadoutsSwitch->GetValue(), 1.0);
  // Mode 3 is continuous, where automatic clearing and the tracking link to pauses do not apply.
  // Both controls are grayed, and the paused overlay and the incoming-audio state are put back to
  // nothing.
  change(Param::MeasurementMode, 3, kParamSourceEditor);
  EXPECT_TRUE(links().autoClearButton->IsGrayed());
  EXPECT_TRUE(links().trackingSyncPausedSwitch->IsGrayed());
  EXPECT_EQ(mPaused.Envelope().value, 0.0);
  EXPECT_FALSE(mMeter->GetIncomingAudio().IncomingAudio());
  change(Param::MeasurementMode, 1, kParamSourceEditor);
  EXPECT_FALSE(links().autoClearButton->IsGrayed());
  EXPECT_FALSE(links().trackingSyncPausedSwitch->IsGrayed());
  // The mode change turns tracking back on, and the switch shows it.
  EXPECT_EQ(value(GraphTracking), 1.0);
}

TEST_F(ParamChangeTest, PresetMenuMarkNameAndExportFolderTexts)
{
  StandardDropDownMenu menu(mMeter.get(), &mMeter->GetSettingsStore(), &mMeter->GetEngine(),
                            GlobalSettingsExcludedParams());
  links().presetMenu = &menu;
  QuorvanDropDownMenuControlBase folders;
  // The texts start empty, so whatever is found later was written by the parameter change.
  for (int id = 0; id < 3; ++id)
    folders.AddItem(id, "", "");
  links().exportFolderMenu = &folders;

  change(PresetIndex, 1, kParamSourceEditor);
  EXPECT_EQ(mExport.GetPresetName(), "EBU R128");
  // A changed target no longer matches the selected preset, so the title gets the asterisk in
  // front of the preset's name.
  change(LoudnessTarget, -16, kParamSourceEditor);
  EXPECT_EQ(menu.GetTitleOverride(), "*EBU R128");
  change(PresetIndex, 29, kParamSourceEditor);
  EXPECT_EQ(mExport.GetPresetName(), "DEFAULT");

  // Value 1 is checked through the button text of item 1, value 0 through the list text of item 2,
  // so the item ids do not equal the parameter's values.
  change(ExportToInputFolder, 1, kParamSourceEditor);
  EXPECT_EQ(folders.FindItem(1)->buttonText, "INPUT, DOCUMENTS");
  change(ExportToInputFolder, 0, kParamSourceEditor);
  EXPECT_EQ(folders.FindItem(2)->listText, "CUSTOM");
}

TEST_F(ParamChangeTest, ZoneEnablesResyncTheColourBarsExceptOnStateLoad)
{
  PLRColorKnob dynamics(mMeter.get(), RectF());
  LoudnessColorKnob loudness(mMeter.get(), RectF());
  links().dynamicsColorKnob = &dynamics;
  links().loudnessColorKnob = &loudness;
  change(AutoColors, 0, kParamSourceStateLoad);
  change(DynamicsOrangeEnabled, 1, kParamSourceEditor);
  EXPECT_TRUE(dynamics.GetZone(2).enabled);
  change(DynamicsOrangeEnabled, 0, kParamSourceStateLoad);
  EXPECT_TRUE(dynamics.GetZone(2).enabled) << "a state load does not resync";
  // The parameter is already 0 from the state load, so this change brings no new value. It is the
  // editor as source that makes the bar read its zones again.
  change(DynamicsOrangeEnabled, 0, kParamSourceEditor);
  EXPECT_FALSE(dynamics.GetZone(2).enabled);
  // With orange off, the yellow zone reaches down to the next enabled neighbour, so its lower
  // limit is now the red threshold.
  EXPECT_EQ(dynamics.GetZone(3).lowerLimit, value(DynamicsRedThreshold));
  change(LoudnessBlueEnabled, 0, kParamSourceHost);
  // Zone numbers are local to each bar: blue is zone 2 in the loudness bar, while index 2 is
  // orange in the dynamics bar.
  EXPECT_FALSE(loudness.GetZone(2).enabled);
}

// ---- Threads ----

TEST_F(ParamChangeTest, EditorEffectsOfOtherThreadsWaitForTheGuiTick)
{
  MeterEditorLinks& l = links();
  for (auto& g : l.meterBarGroups)
    g = group();
  l.playPauseSwitch = control();
  // Set to the opposite of what the host will send, so that the switch shows whether the effect
  // has arrived.
  l.playPauseSwitch->SetValue(1.0);
  // A change from a thread other than the GUI thread is split: the engine part runs at once on
  // that thread, and the editor part is posted to the task queue.
  std::thread host([this] {
    change(MeterBarType, 4, kParamSourceHost);
    change(PlayPause, 0, kParamSourceHost);
    change(InputGainCorrection, -20, kParamSourceHost);
  });
  host.join();
  // The engine side is already there; the editor side is not.
  EXPECT_FALSE(mMeter->GetProcessingState().playFlag);
  // A gain of -20 dB is the factor 0.1, already in force although no editor task has run.
  EXPECT_NEAR(mMeter->GetProcessingState().inputGainFactor, 0.1, 1e-12);
  EXPECT_EQ(l.playPauseSwitch->GetValue(), 1.0);
  EXPECT_FALSE(shown(l.meterBarGroups[4]) && !shown(l.meterBarGroups[0]));
  EXPECT_GT(mMeter->GetEditorTasks().PendingCount(), 0);

  // The test's own thread counts as the GUI thread, so this call stands for the editor's tick.
  mMeter->RunEditorTasks();
  EXPECT_EQ(l.playPauseSwitch->GetValue(), 0.0);
  EXPECT_TRUE(shown(l.meterBarGroups[4]));
  EXPECT_FALSE(shown(l.meterBarGroups[0]));
  EXPECT_EQ(mMeter->GetEditorTasks().PendingCount(), 0);
}

TEST_F(ParamChangeTest, TheEditorsRedrawCheckRunsThePostedEffects)
{
  links().playPauseSwitch = control();
  links().playPauseSwitch->SetValue(1.0);
  std::thread host([this] { change(PlayPause, 0, kParamSourceHost); });
  host.join();
  IGraphics* editor = mMeter->GetEditorWindow();
  ASSERT_NE(editor, nullptr);
  RectF dirty;
  // Called for its side effect: the redraw check runs the waiting tasks before it looks for dirty
  // controls. The rectangle it fills in is not used.
  editor->IsDirty(dirty);
  EXPECT_EQ(links().playPauseSwitch->GetValue(), 0.0);
  EXPECT_EQ(mMeter->GetEditorTasks().PendingCount(), 0);
}

TEST_F(ParamChangeTest, GuiThreadChangeRunsEarlierPostedEffectsFirst)
{
  MeterEditorLinks& l = links();
  for (auto& g : l.meterBarGroups)
    g = group();
  std::thread host([this] { change(MeterBarType, 4, kParamSourceHost); });
  host.join();
  // The host's change to 4 is still waiting at this point. If the editor's change were shown first
  // and the queue drained later, layout 4 would replace the newer 2.
  change(MeterBarType, 2, kParamSourceEditor);
  EXPECT_TRUE(shown(l.meterBarGroups[2]));
  EXPECT_FALSE(shown(l.meterBarGroups[4]));
}

TEST_F(ParamChangeTest, DisplayPropertiesTickDrainsThePostedEffects)
{
  links().playPauseSwitch = control();
  links().playPauseSwitch->SetValue(1.0);
  Quorvan_Meter* meter = mMeter.get();
  // The display settings have no access to the task queue of their own, so the hook is what
  // connects their tick with the meter.
  mDisplayProperties.SetTickHook([meter] { meter->RunEditorTasks(); });
  std::thread host([this] { change(PlayPause, 0, kParamSourceHost); });
  host.join();
  mDisplayProperties.OnTick();
  EXPECT_EQ(links().playPauseSwitch->GetValue(), 0.0);
}

// Exercises the lock between four changing threads and the draining test thread. Since the order
// of the threads is open, the end is checked only for consistency: an empty queue and exactly one
// visible layout.
TEST_F(ParamChangeTest, ChangesFromManyThreadsKeepTheLockAndLoseNoEffect)
{
  for (auto& g : links().meterBarGroups)
    g = group();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([this, t] {
      for (int i = 0; i < 200; ++i)
      {
        // Even threads walk through the five bar layouts. Odd threads alternate the gate: -8 for
        // even values of i and -10 for odd ones.
        change(t % 2 ? RelativeGate : MeterBarType, t % 2 ? -8 - 2 * (i % 2) : i % 5, kParamSourceHost);
        change(InputGainCorrection, -(i % 30), kParamSourceHost);
      }
    });
  // Drains while the threads are still posting, so that posting and running overlap.
  for (int i = 0; i < 200; ++i)
    mMeter->RunEditorTasks();
  for (auto& thread : threads)
    thread.join();
  // The loop above may have ended before the last change was posted, so one more run after the
  // joins is needed to empty the queue.
  mMeter->RunEditorTasks();
  EXPECT_EQ(mMeter->GetEditorTasks().PendingCount(), 0);
  int shownCount = 0;
  for (auto* g : links().meterBarGroups)
    shownCount += shown(g) ? 1 : 0;
  EXPECT_EQ(shownCount, 1);
}

// The queue has a fixed capacity, so that a host thread never has to allocate. What does not fit
// cannot be posted, and the next tick makes up for it by bringing the whole editor in line with
// the parameters.
TEST_F(ParamChangeTest, HostChangesPastTheQueueCapacityAllocateNothingAndTheTickResyncsTheEditor)
{
  MeterEditorLinks& l = links();
  StandardDropDownMenu menu(mMeter.get(), &mMeter->GetSettingsStore(), &mMeter->GetEngine(),
                            GlobalSettingsExcludedParams());
  l.presetMenu = &menu;
  for (auto& g : l.meterBarGroups)
    g = group();
  l.playPauseSwitch = control();
  l.playPauseSwitch->SetValue(1.0);
  // Bound to a parameter but not listed in the links, so it can only be brought up to date by the
  // resync of all controls.
  ProbeControl* target = control(LoudnessTarget);
  change(PresetIndex, 1, kParamSourceEditor);
  // Selecting the preset may touch the mark, so it is cleared here. The asterisk at the end then
  // has to come from the host's change of the target.
  mMeter->GetParam(PresetModified)->Set(0.0);

  // Starts at -1, so a thread that never reached the count would fail the check instead of passing
  // as zero.
  int allocations = -1;
  std::thread host([&] {
    // Created inside the thread, so that the allocations made to start the thread are not counted.
    AllocationCounter counted;
    // One round makes two changes, so as many rounds as the queue has places are sure to fill it
    // even if only one change in a round posts a task.
    for (int i = 0; i < EditorTaskQueue::kCapacity; ++i)
    {
      change(MeterBarType, i % 5, kParamSourceHost);
      change(InputGainCorrection, -(i % 30), kParamSourceHost);
    }
    // These find the queue full.
    change(MeterBarType, 2, kParamSourceHost);
    change(PlayPause, 0, kParamSourceHost);
    change(LoudnessTarget, -16, kParamSourceHost);
    allocations = static_cast<int>(counted.Count());
  });
  host.join();
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(l.playPauseSwitch->GetValue(), 1.0) << "nothing reaches the editor before its tick";
  // Controls hold values from 0 to 1, so the comparison needs the normalized form and not -16.
  const double targetNormalized = mMeter->GetParam(LoudnessTarget)->GetNormalized();
  // Confirms that the control is really out of date before the tick, as the check after it would
  // otherwise prove nothing.
  ASSERT_NE(target->GetValue(), targetNormalized);

  mMeter->RunEditorTasks();
  EXPECT_EQ(mMeter->GetEditorTasks().PendingCount(), 0);
  // Every control shows its parameter, and the lost effects are shown too.
  EXPECT_EQ(target->GetValue(), targetNormalized);
  EXPECT_EQ(l.playPauseSwitch->GetValue(), 0.0);
  // Layout 2 came from a change that found the queue full. The queued tasks alone would have ended
  // on the layout of the last round.
  for (int b = 0; b < 5; ++b)
    EXPECT_EQ(shown(l.meterBarGroups[b]), b == 2) << b;
  EXPECT_EQ(menu.GetTitleOverride(), "*EBU R128");
}
} // namespace

namespace
{
// ---- Window and page animations ----

class WindowAnimationTest : public ParamChangeTest
{
public:
  // Lays out the settings, view and export windows at indexes 0, 1 and 2, each with a window
  // animation and a page animation. The view window sits at the left edge and the other two at the
  // right.
  WindowAnimationTest()
  {
    const RectF right(1070, 0, 1390, 605);
    const RectF left(0, 0, 320, 605);
    for (std::size_t w = 0; w < 3; ++w)
    {
      const RectF& rect = w == 1 ? left : right;
      // The last argument gives the edge the window belongs to, -1 for left and 1 for right, and
      // with it the side it slides in from.
      start[w] = static_cast<StartWindowAnimation*>(
          editor().AddControl(new StartWindowAnimation(mMeter.get(), rect, w == 1 ? -1 : 1)));
      // The order of adding matters: this control stands between the start and end controls of its
      // window, and so is one of those the animation shows and hides.
      member[w] = control();
      end[w] = static_cast<EndWindowAnimation*>(
          editor().AddControl(new EndWindowAnimation(start[w], mMeter.get(), rect)));
      pageStart[w] = static_cast<StartTabsAnimation*>(editor().AddControl(new StartTabsAnimation(mMeter.get(), rect)));
      pageEnd[w] = static_cast<EndTabsAnimation*>(
          editor().AddControl(new EndTabsAnimation(pageStart[w], mMeter.get(), rect)));
      // The links hold the end controls, which know their start controls from construction, so one
      // pointer reaches both.
      links().windowAnimations[w] = end[w];
      links().windowPageSlides[w] = pageEnd[w];
    }
  }

  std::array<StartWindowAnimation*, 3> start{};
  std::array<ProbeControl*, 3> member{};
  std::array<EndWindowAnimation*, 3> end{};
  std::array<StartTabsAnimation*, 3> pageStart{};
  std::array<EndTabsAnimation*, 3> pageEnd{};
};

TEST_F(WindowAnimationTest, OpeningFromTheEditorFadesInAndSlidesFromItsEdge)
{
  const int slidesBefore = start[0]->Slides().Size();
  change(SettingsWindowOpen, 1, kParamSourceEditor);
  EXPECT_EQ(end[0]->Visibility().GetDirection(), ControlAnimation::kForward);
  EXPECT_TRUE(end[0]->Visibility().IsRunning());
  EXPECT_EQ(start[0]->Fade().GetDirection(), ControlAnimation::kForward);
  // The direction tells which way things move: -1 is to the left, as fits a window that comes in
  // from the right edge.
  EXPECT_EQ(start[0]->Slides().direction, -1);
  EXPECT_EQ(start[0]->Slides().Size(), slidesBefore + 1);
  // The settings window enters from the right: 20 units right of its place at first.
  EXPECT_NEAR(start[0]->SlideOffset(), 20.0, 1e-9);
  // The pages inside the window slide along with it in the same direction, although the page
  // parameter has not changed.
  EXPECT_EQ(pageStart[0]->Slides().direction, -1);
}

TEST_F(WindowAnimationTest, OpeningTheViewWindowClosesTheSettingsWindowWithBothAnimated)
{
  change(SettingsWindowOpen, 1, kParamSourceEditor);
  change(ViewWindowOpen, 1, kParamSourceEditor);
  EXPECT_EQ(value(SettingsWindowOpen), 0.0);
  EXPECT_EQ(end[0]->Visibility().GetDirection(), ControlAnimation::kBackward);
  // The settings window leaves the way it came, so its direction is now 1, the reverse of its
  // entry. The view window also moves with 1, because it enters from the left.
  EXPECT_EQ(start[0]->Slides().direction, 1);
  EXPECT_EQ(end[1]->Visibility().GetDirection(), ControlAnimation::kForward);
  EXPECT_EQ(start[1]->Slides().direction, 1);
  EXPECT_EQ(pageStart[1]->Slides().direction, 1);
}

TEST_F(WindowAnimationTest, StateLoadPlacesTheWindowWithoutASlide)
{
  const int pageSlides = pageStart[2]->Slides().Size();
  change(ExportWindowOpen, 1, kParamSourceStateLoad);
  // The slide is already at its end value of 1, so the window stands in its place with no offset,
  // and no page slide was added.
  EXPECT_NEAR(start[2]->Slides().NewestValue(), 1.0, 1e-12);
  EXPECT_NEAR(start[2]->SlideOffset(), 0.0, 1e-9);
  EXPECT_EQ(pageStart[2]->Slides().Size(), pageSlides);
  // It still fades in; once in, its controls show.
  EXPECT_EQ(end[2]->Visibility().GetDirection(), ControlAnimation::kForward);
  // Puts the fade at its end without waiting. The controls are shown or hidden only by the tick
  // that follows, so both calls are needed.
  CompleteAnimationRun(end[2]->Visibility());
  end[2]->OnTick();
  EXPECT_FALSE(member[2]->IsHidden());
  // Closing from a state load is instant.
  change(ExportWindowOpen, 0, kParamSourceStateLoad);
  // Unlike the opening, which still fades, this closing is finished at once. The next tick then
  // hides the window's control.
  EXPECT_EQ(end[2]->Visibility().GetValue(), 0.0);
  end[2]->OnTick();
  EXPECT_TRUE(member[2]->IsHidden());
}

TEST_F(WindowAnimationTest, PageSlidesForwardOnlyToTheNextPage)
{
  struct Row
  {
    int from;
    int to;
    int direction;
  };
  // A page past the list was the last page: the first page follows it.
  const Row rows[] = {{0, 1, 1}, {1, 0, -1}, {7, 0, 1}, {0, 7, -1}, {2, 5, -1}, {1000, 0, 1}, {1000, 6, -1}};
  for (const Row& row : rows)
  {
    SCOPED_TRACE(testing::Message() << row.from << " -> " << row.to);
    // The state load sets the starting page without a slide of its own, so the direction read
    // below belongs to the second change.
    change(SettingsPage, row.from, kParamSourceStateLoad);
    change(SettingsPage, row.to, kParamSourceEditor);
    EXPECT_EQ(pageStart[0]->Slides().direction, row.direction);
  }
  // The number of slides, not the direction, is compared here, because a state load must not add
  // one at all.
  const int before = pageStart[0]->Slides().Size();
  change(SettingsPage, 3, kParamSourceStateLoad);
  EXPECT_EQ(pageStart[0]->Slides().Size(), before);
}

TEST_F(WindowAnimationTest, TabsSlideOnlyForEditorChangesInTheTabControlsDirection)
{
  auto* tabStart = static_cast<StartTabsAnimation*>(editor().AddControl(new StartTabsAnimation(mMeter.get(), RectF(0, 0, 320, 100))));
  auto* tabEnd = static_cast<EndTabsAnimation*>(editor().AddControl(new EndTabsAnimation(tabStart, mMeter.get(), RectF(0, 0, 320, 100))));
  int lastMove = 1;
  links().tabSlides[2] = tabEnd;
  // The direction is asked for through a function at the moment of the change. It captures the
  // variable by reference, so the test can turn the direction round in between.
  links().tabLastMove[2] = [&lastMove] { return lastMove; };
  const int before = tabStart->Slides().Size();
  // A change from the host shows the tab without any movement, so the number of slides stays the
  // same.
  change(LoudnessSettingsTab, 1, kParamSourceHost);
  EXPECT_EQ(tabStart->Slides().Size(), before);
  change(LoudnessSettingsTab, 2, kParamSourceEditor);
  EXPECT_EQ(tabStart->Slides().direction, 1);
  lastMove = -1;
  change(LoudnessSettingsTab, 0, kParamSourceEditor);
  EXPECT_EQ(tabStart->Slides().direction, -1);
}

TEST_F(WindowAnimationTest, TabRowPressesSlideTheirPagesInTheRowsDirection)
{
  const RectF rect(0, 0, 320, 100);
  auto* tabStart = static_cast<StartTabsAnimation*>(editor().AddControl(new StartTabsAnimation(mMeter.get(), rect)));
  links().tabSlides[0] = static_cast<EndTabsAnimation*>(editor().AddControl(new EndTabsAnimation(tabStart, mMeter.get(), rect)));
  auto* tabs = static_cast<MultiTabs*>(
      editor().AddControl(new MultiTabs(mMeter.get(), RectF(0, 0, 300, 30), TargetsTab, {"MAIN", "DIAL", "DYNAMIC"})));
  // The row is matched to its slide by the parameter it controls, so the slot at index 0 has to
  // belong to the targets tabs. The file browser's row has no such slot and is refused.
  ASSERT_TRUE(LinkTabSlideDirection(links(), *tabs));
  MultiTabs browse(mMeter.get(), RectF(0, 0, 260, 30), FileBrowseMode, {"ANALYZE", "NORMALIZE"});
  EXPECT_FALSE(LinkTabSlideDirection(links(), browse)) << "its tabs slide nothing";

  // The tab rects exist after a draw; an editor without a surface draws nothing else.
  tabs->Draw(editor());
  const int before = tabStart->Slides().Size();
  // Three tabs share a width of 300, so each takes 100, and x = 250 falls on the third, index 2.
  // The press sets the parameter and must add one slide to the right.
  tabs->OnMouseDown(250, 15, MouseModifiers(true));
  mMeter->RunEditorTasks();
  EXPECT_EQ(value(TargetsTab), 2);
  EXPECT_EQ(tabStart->Slides().Size(), before + 1);
  EXPECT_EQ(tabStart->Slides().direction, 1);
  // The point x = 150 lies on the middle tab, index 1. Coming from index 2 this is a move back, so
  // the direction turns to -1.
  tabs->OnMouseDown(150, 15, MouseModifiers(true));
  mMeter->RunEditorTasks();
  EXPECT_EQ(tabStart->Slides().direction, -1);
}
} // namespace
