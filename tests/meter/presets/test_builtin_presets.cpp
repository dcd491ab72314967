// The apply step of the preset menu on a real meter: the built-in target table, when a running
// measurement makes it ask first, the answers, custom presets, and the startup preset.
#include "support_preset_menu.h"

#include "BuiltInPresets.h"
#include "ParameterIndex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace Param;

namespace
{
class ProbeControl : public IControl
{
public:
  using IControl::IControl;
  void Draw(IGraphics&) override {}
};

const std::string kQuestionEnd = "\" preset requires clearing all measurements.\nConfirm reset and apply new preset?";

using BuiltInPresetsTest = PresetMenuTest;

// Every value a row stands for, by parameter.
std::vector<std::pair<int, double>> ExpectedValues(const BuiltInPresetRow& row)
{
  const int gateMenu = row.relativeGateLu == -8 ? 1 : 2;
  return {{LoudnessTarget, row.loudnessTargetLufs},
          {LoudnessBlueThreshold, row.blueThresholdLufs},
          {LoudnessGrayThreshold, row.grayThresholdLufs},
          {ColorTransition, row.colorTransition},
          {TruePeakMax, row.truePeakMaxDbtp},
          {RelativeGate, row.relativeGateLu},
          {LoudnessGateMenu, gateMenu},
          {RelativeGateDisabled, 0},
          {UseLkfsUnit, row.useLkfs},
          {ShortTermAlertHigh, row.shortTermAlertLufs},
          {ShortTermMaxAlertHigh, row.shortTermAlertLufs},
          {IntegratedAlertHigh, row.integratedHighLufs},
          {IntegratedAlertLow, row.integratedLowLufs},
          {IntegratedDialAlertHigh, row.integratedDialHighLufs},
          {AverageDynamicsAlertHigh, row.averageDynamicsHighLu},
          {DynamicsTarget, row.dynamicsTargetLu},
          {DialogReadouts, row.dialReadouts},
          {DialGateMode, row.dialGateMode}};
}
} // namespace

TEST(BuiltInPresetTable, EveryMenuItemHasOneRowWithItsButtonText)
{
  std::set<int> ids;
  int headers = 0;
  for (const PresetMenuEntry& entry : PresetMenuEntries())
  {
    if (entry.IsHeader())
    {
      ++headers;
      continue;
    }
    const BuiltInPresetRow* row = FindBuiltInPreset(entry.id);
    ASSERT_NE(row, nullptr) << entry.listText;
    EXPECT_STREQ(row->buttonText, entry.buttonText) << entry.listText;
    EXPECT_TRUE(ids.insert(entry.id).second) << "id " << entry.id << " twice";
  }
  EXPECT_EQ(headers, 3);
  EXPECT_EQ(ids.size(), BuiltInPresetTable().size());
  EXPECT_EQ(ids.size(), 29u);
  for (int id = kFirstLegacyPresetId; id <= kLastLegacyPresetId; ++id)
    EXPECT_EQ(ids.count(id), 0u) << "the legacy slots have no entry";
}

TEST(BuiltInPresetTable, GateMenuFollowsTheRelativeGate)
{
  EXPECT_EQ(GateMenuForRelativeGate(-8), 1);
  EXPECT_EQ(GateMenuForRelativeGate(-10), 2);
  EXPECT_EQ(GateMenuForRelativeGate(-100), 0);
  EXPECT_EQ(GateMenuForRelativeGate(-9), -1);
}

TEST_F(BuiltInPresetsTest, WithNothingMeasuredEveryPresetAppliesAtOnceWithItsTargetsAsDefaults)
{
  for (const BuiltInPresetRow& row : BuiltInPresetTable())
  {
    SCOPED_TRACE(row.buttonText);
    SetFromEditor(MomentaryWindowMs, 300);
    SetFromEditor(ShortTermWindowMs, 2000);
    SetFromEditor(LoudnessTarget, 0); // marks the preset modified
    ASSERT_TRUE(Menu().OnItemChosen(row.id));
    EXPECT_TRUE(Desktop().boxes.empty());
    for (const auto& [paramIdx, value] : ExpectedValues(row))
    {
      EXPECT_EQ(Value(paramIdx), value) << "parameter " << paramIdx;
      if (paramIdx != RelativeGateDisabled)
      {
        EXPECT_EQ(mMeter->GetParam(paramIdx)->GetDefault(), value) << "default of parameter " << paramIdx;
      }
    }
    EXPECT_EQ(Value(MomentaryWindowMs), 400);
    EXPECT_EQ(Value(ShortTermWindowMs), 3000);
    EXPECT_EQ(Value(PresetIndex), row.id);
    EXPECT_EQ(Value(PresetModified), 0);
    EXPECT_EQ(Menu().GetTitleOverride(), "");
  }
}

TEST_F(BuiltInPresetsTest, PresetsSharingGateWindowAndLayoutApplyDuringAMeasurementAndKeepIt)
{
  Measure(3.0);
  ASSERT_GT(MeasuredLength(), 0);
  ASSERT_TRUE(Menu().OnItemChosen(1)); // EBU R128 after DEFAULT
  ASSERT_TRUE(Menu().OnItemChosen(7)); // SPOTIFY
  EXPECT_TRUE(Desktop().boxes.empty());
  EXPECT_EQ(Value(LoudnessTarget), -14);
  EXPECT_GT(MeasuredLength(), 0) << "the measurement goes on";
}

TEST_F(BuiltInPresetsTest, AnotherGateAsksAndNoLeavesEveryParameterAndTheMeasurement)
{
  ASSERT_TRUE(Menu().OnItemChosen(1));
  Measure(4.0);
  const std::vector<double> before = Values();
  const double integrated = Integrated();
  const int64_t length = MeasuredLength();

  Answer(kAnswerNo);
  EXPECT_FALSE(Menu().OnItemChosen(5)); // AGCOM 219/09/CSP, -8 LU
  ASSERT_EQ(Desktop().boxes.size(), 1u);
  EXPECT_EQ(Messages()[0], "Applying \"AGCOM 219/09/CSP" + kQuestionEnd);
  EXPECT_EQ(Titles()[0], "WARNING");
  EXPECT_EQ(Desktop().boxes[0].kindFlags, kBoxYesNo);
  EXPECT_EQ(Values(), before);
  EXPECT_EQ(Integrated(), integrated);
  EXPECT_EQ(MeasuredLength(), length);
  EXPECT_FALSE(Menu().IsQuestionPending());
  EXPECT_EQ(Menu().GetPendingPresetId(), -1);
}

TEST_F(BuiltInPresetsTest, YesAppliesTheNewPresetClearsTheMeasurementAndSelectsIt)
{
  ASSERT_TRUE(Menu().OnItemChosen(1));
  Measure(4.0);
  Answer(kAnswerYes);
  EXPECT_TRUE(Menu().OnItemChosen(5));
  EXPECT_EQ(Desktop().boxes.size(), 1u);
  EXPECT_EQ(Value(RelativeGate), -8);
  EXPECT_EQ(Value(LoudnessGateMenu), 1);
  EXPECT_EQ(Value(PresetIndex), 5);
  EXPECT_EQ(MeasuredLength(), 0) << "the measurement was cleared";
  EXPECT_FALSE(Menu().IsQuestionPending());
}

TEST_F(BuiltInPresetsTest, AnAnswerThatComesLaterStillAppliesAndSelectsThePendingPreset)
{
  ASSERT_TRUE(Menu().OnItemChosen(1));
  Measure(4.0);
  // A box closed without Yes or No leaves the question open, as an in-editor box still showing.
  Answer(kAnswerCancel);
  EXPECT_FALSE(Menu().OnItemChosen(5));
  EXPECT_TRUE(Menu().IsQuestionPending());
  EXPECT_EQ(Menu().GetPendingPresetId(), 5);
  EXPECT_EQ(Value(PresetIndex), 1);
  Menu().OnApplyAnswer(kAnswerYes);
  EXPECT_EQ(Value(PresetIndex), 5);
  EXPECT_EQ(Value(RelativeGate), -8);
  EXPECT_EQ(MeasuredLength(), 0);
  EXPECT_FALSE(Menu().IsQuestionPending());
}

TEST_F(BuiltInPresetsTest, AMomentaryWindowOtherThan400MakesEveryBuiltInPresetAsk)
{
  ASSERT_TRUE(Menu().OnItemChosen(1));
  SetFromEditor(MomentaryWindowMs, 300);
  Measure(3.0);
  const std::vector<double> before = Values();
  size_t asked = 0;
  for (const BuiltInPresetRow& row : BuiltInPresetTable())
  {
    Answer(kAnswerNo);
    EXPECT_FALSE(Menu().OnItemChosen(row.id)) << row.buttonText;
    EXPECT_EQ(Desktop().boxes.size(), ++asked) << row.buttonText << " (also the preset already selected)";
  }
  EXPECT_EQ(Values(), before);
}

TEST_F(BuiltInPresetsTest, AfterEbuR128TheIntegratedUpperAlertResetsToItsTarget)
{
  auto* alert = new ProbeControl(RectF(0, 0, 10, 10), IntegratedAlertHigh);
  mEditor->AddControl(alert);
  alert->SetValueFromParam(mMeter->GetParam(IntegratedAlertHigh)->GetNormalized());
  ASSERT_TRUE(Menu().OnItemChosen(1));
  EXPECT_EQ(Value(IntegratedAlertHigh), -23);
  EXPECT_EQ(alert->GetValue(), mMeter->GetParam(IntegratedAlertHigh)->GetNormalized()) << "the control follows";
  SetFromEditor(IntegratedAlertHigh, -10);
  alert->SetValue(mMeter->GetParam(IntegratedAlertHigh)->GetNormalized());
  alert->OnMouseDblClick(5, 5, MouseModifiers());
  EXPECT_EQ(Value(IntegratedAlertHigh), -23) << "not the table default 30";
  // DEFAULT differs from EBU R128 only there: the alert is off again.
  ASSERT_TRUE(Menu().OnItemChosen(kDefaultPresetId));
  EXPECT_EQ(Value(IntegratedAlertHigh), 30);
}

TEST_F(BuiltInPresetsTest, MarkingChangesSetTheModifiedMarkAndTheNextPresetClearsIt)
{
  ASSERT_TRUE(Menu().OnItemChosen(1));
  SetFromEditor(IntegratedAlertHigh, -20);
  EXPECT_EQ(Value(PresetModified), 1);
  EXPECT_EQ(Menu().GetTitleOverride(), "*EBU R128");
  ASSERT_TRUE(Menu().OnItemChosen(7));
  EXPECT_EQ(Value(PresetModified), 0);
  EXPECT_EQ(Menu().GetTitleOverride(), "");
}

TEST_F(BuiltInPresetsTest, CustomPresetLoadsItsParametersAndIsSelected)
{
  SetFromEditor(LoudnessTarget, -16);
  SetFromEditor(TruePeakMax, -3);
  SavePresetNow(4, "Mastering");
  Menu().BuildMenu();
  SetFromEditor(LoudnessTarget, -30);
  SetFromEditor(TruePeakMax, 0);
  ASSERT_TRUE(Menu().OnItemChosen(504));
  EXPECT_TRUE(Desktop().boxes.empty());
  EXPECT_EQ(Value(LoudnessTarget), -16);
  EXPECT_EQ(Value(TruePeakMax), -3);
  EXPECT_EQ(Value(PresetIndex), 504);
  EXPECT_EQ(Value(PresetModified), 0);
  EXPECT_EQ(Menu().GetSelectedPresetName(), "Mastering");
}

TEST_F(BuiltInPresetsTest, CustomPresetWithTheSameModeAndLayoutKeepsARunningMeasurement)
{
  SetFromEditor(ChannelConfiguration, 1);
  SetFromEditor(LoudnessTarget, -16);
  SavePresetNow(0, "Same setup");
  Menu().BuildMenu();
  Measure(4.0);
  const double integrated = Integrated();
  ASSERT_TRUE(Menu().OnItemChosen(500));
  EXPECT_TRUE(Desktop().boxes.empty());
  EXPECT_EQ(Integrated(), integrated) << "no default passed through the mode or the layout";
  EXPECT_GT(MeasuredLength(), 0);
}

TEST_F(BuiltInPresetsTest, CustomPresetWithAnotherLayoutOrModeAsksWhileMeasuring)
{
  struct Row
  {
    const char* what;
    int paramIdx;
    double presetValue;
  };
  const Row rows[] = {{"layout", ChannelConfiguration, 3}, {"measurement mode", Param::MeasurementMode, 0}};
  int number = 0;
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    const double current = Value(row.paramIdx);
    mMeter->GetParam(row.paramIdx)->Set(row.presetValue);
    SavePresetNow(number, row.what);
    mMeter->GetParam(row.paramIdx)->Set(current);
    mMeter->HandleParamChange(row.paramIdx, kParamSourceStateLoad);
    Menu().BuildMenu();
    Measure(2.0);
    const std::vector<double> before = Values();
    Answer(kAnswerNo);
    EXPECT_FALSE(Menu().OnItemChosen(500 + number));
    ASSERT_EQ(Desktop().boxes.size(), static_cast<size_t>(number + 1));
    EXPECT_EQ(Messages().back(), "Applying \"" + std::string(row.what) + kQuestionEnd);
    EXPECT_EQ(Values(), before);
    EXPECT_GT(MeasuredLength(), 0);
    ++number;
  }
}

TEST_F(BuiltInPresetsTest, MissingCustomPresetFileShowsTheReadErrorAndChangesNothing)
{
  SavePresetNow(2, "Gone soon");
  Menu().BuildMenu();
  ASSERT_TRUE(Menu().OnItemChosen(1));
  SetFromEditor(LoudnessTarget, -18);
  std::filesystem::remove(PresetPath(2));
  const std::vector<double> before = Values();
  EXPECT_FALSE(Menu().OnItemChosen(502));
  ASSERT_EQ(Messages(), std::vector<std::string>{"An error occurred while reading the preset."});
  EXPECT_EQ(Titles()[0], "Error");
  EXPECT_EQ(Values(), before) << "a file that does not read loses nothing";
}

TEST_F(BuiltInPresetsTest, DamagedCustomPresetFileIsRefusedLikeAMissingOne)
{
  const std::string path = SavePresetNow(3, "Damaged");
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 8);
  Menu().BuildMenu();
  const std::vector<double> before = Values();
  EXPECT_FALSE(Menu().OnItemChosen(503));
  EXPECT_EQ(Messages(), std::vector<std::string>{"An error occurred while reading the preset."});
  EXPECT_EQ(Values(), before);
}

TEST_F(BuiltInPresetsTest, LegacyPresetAlwaysAsksWhileMeasuringBecauseItClears)
{
  Measure(2.0);
  const std::vector<double> before = Values();
  Answer(kAnswerNo);
  EXPECT_FALSE(Menu().ApplyPreset(15));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Applying \"" + kQuestionEnd});
  EXPECT_EQ(Values(), before);
}

TEST_F(BuiltInPresetsTest, StartupPresetAppliesTheStoredDefaultUnmodified)
{
  ApplyStartupPreset(Menu(), 1);
  EXPECT_EQ(Value(IntegratedAlertHigh), -23);
  EXPECT_EQ(Value(PresetModified), 0);
  EXPECT_EQ(Menu().GetTitleOverride(), "");
  EXPECT_TRUE(Desktop().boxes.empty());
}

TEST_F(BuiltInPresetsTest, SelectedPresetNameIsTheListTextAndDefaultWithoutBlanks)
{
  ASSERT_TRUE(Menu().OnItemChosen(13));
  EXPECT_EQ(Menu().GetSelectedPresetName(), "EBU R128 S1");
  ASSERT_TRUE(Menu().OnItemChosen(kDefaultPresetId));
  EXPECT_EQ(Menu().GetSelectedPresetName(), "DEFAULT");
  mMeter->GetParam(PresetIndex)->Set(45);
  EXPECT_EQ(Menu().GetSelectedPresetName(), "");
}
