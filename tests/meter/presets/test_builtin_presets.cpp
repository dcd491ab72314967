// The apply step of the preset menu on a real meter: the built-in target table, when a running
// measurement makes it ask first, the answers, custom presets, and the startup preset.
#include "tests/meter/presets/support_preset_menu.h"

#include "meter/presets/BuiltInPresets.h"
#include "meter/presets/CustomPresets.h"
#include "meter/presets/SettingsFile.h"
#include "meter/core/ParameterIndex.h"
#include "engine/LoudnessMeter.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace Param;

namespace
{
// Paints nothing; it serves a test that needs just the value handling and the double-click reset
// of the base class.
class ProbeControl : public IControl
{
public:
  using IControl::IControl;
  void Draw(IGraphics&) override {}
};

// Starts with the quote that closes the preset's name, so a full message is "Applying \"" plus the
// name plus this text.
const std::string kQuestionEnd = "\" preset requires clearing all measurements.\nConfirm reset and apply new preset?";

using BuiltInPresetsTest = PresetMenuTest;

// Every value a row stands for, by parameter.
std::vector<std::pair<int, double>> ExpectedValues(const BuiltInPresetRow& row)
{
  // The gate menu entry is derived from the row's gate: -8 LU gives entry 1 and the other gate
  // used in the table, -10 LU, gives entry 2.
  const int gateMenu = row.relativeGateLu == -8 ? 1 : 2;
  // One short-term limit feeds two parameters, the alert for the current value and the one for the
  // maximum. EBU S1 with -18 therefore expects -18 in both.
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

// The published targets, written out here so that a wrong number in the meter's own table shows.
TEST(BuiltInPresetTable, RowsHoldThePublishedTargets)
{
  struct Expected
  {
    int id;
    const char* buttonText;
    // 17, 10, 11, 12, 13, 14, 15, 33 and 34, 36, 37, 92, 42, 77, 90, 98
    std::array<double, 15> values;
  };
  // clang-format off
  const Expected rows[] = {
      {29, "DEFAULT", {-23, -23, -70, 0, -1, -10, 0, 30, 30, -70, 30, 100, 16, 0, 0}},
      {0, "BS.1770-4", {-24, -24, -70, 0, -2, -10, 1, 30, -24, -70, 30, 100, 16, 0, 0}},
      {1, "EBU R128", {-23, -23, -70, 0, -1, -10, 0, 30, -23, -70, 30, 100, 16, 0, 0}},
      {13, "EBU S1", {-23, -23, -70, 0, -1, -10, 0, -18, -23, -70, 30, 100, 16, 0, 0}},
      {2, "ATSC A/85", {-24, -24, -70, 0, -2, -10, 1, 30, -24, -70, 30, 100, 16, 0, 0}},
      {38, "ATSC A/85 DIAL", {-24, -24, -70, 0, -2, -10, 1, 30, 30, -70, -24, 100, 16, 1, 0}},
      {3, "OP-59", {-24, -24, -70, 0, -2, -10, 1, 30, -24, -70, 30, 100, 16, 0, 0}},
      {4, "ARIB TR-B32", {-24, -24, -70, 0, -1, -10, 1, 30, -24, -70, 30, 100, 16, 0, 0}},
      {5, "AGCOM 219/09/CSP", {-24, -24, -70, 0, -2, -8, 0, 30, -24, -70, 30, 100, 16, 0, 0}},
      {11, "ASWG HOME", {-24, -24, -70, 1, -1, -10, 0, 30, -24, -70, 30, 100, 16, 0, 0}},
      {12, "ASWG PORT", {-18, -18, -70, 1, -1, -10, 0, 30, -18, -70, 30, 100, 12, 0, 0}},
      {36, "1770-1 DI", {-27, -27, -70, 2, -2, -10, 1, 30, 30, -70, -27, 100, 16, 1, 0}},
      {37, "1770-2 DI", {-27, -27, -70, 2, -2, -10, 1, 30, 30, -70, -27, 100, 16, 1, 1}},
      {6, "AES STREAMING", {-18, -16, -20, 0, -1, -10, 0, 30, -16, -20, 30, 100, 10, 0, 0}},
      {35, "AES SHORT", {-18, -16, -20, 0, -1, -10, 0, -13, -16, -20, 30, 100, 10, 0, 0}},
      {7, "SPOTIFY", {-14, -14, -70, 2, -1, -10, 0, 30, -14, -70, 30, 100, 8, 0, 0}},
      {25, "SPOTIFY LOUD", {-11, -11, -70, 2, -2, -10, 0, 30, -11, -70, 30, 100, 6, 0, 0}},
      {8, "YOUTUBE", {-14, -14, -70, 2, -1, -10, 0, 30, -14, -70, 30, 100, 8, 0, 0}},
      {9, "APPLE MUSIC", {-16, -16, -70, 1, -1, -10, 0, 30, -16, -70, 30, 100, 8, 0, 0}},
      {24, "APPLE PODCAST", {-16, -16, -70, 1, -1, -10, 0, 30, -16, -70, 30, 100, 10, 0, 0}},
      {10, "TIDAL", {-14, -14, -70, 2, -1, -10, 0, 30, -14, -70, 30, 100, 8, 0, 0}},
      {30, "DEEZER", {-15, -15, -70, 2, -1, -10, 0, 30, -15, -70, 30, 100, 8, 0, 0}},
      {28, "NETFLIX", {-27, -27, -70, 2, -2, -10, 1, 30, 30, -70, -27, 100, 16, 1, 0}},
      {31, "HBO", {-27, -27, -70, 2, -2, -10, 1, 30, 30, -70, -27, 100, 16, 1, 0}},
      {32, "DISNEY+", {-27, -27, -70, 2, -2, -10, 1, 30, 30, -70, -27, 100, 16, 1, 0}},
      {26, "AMAZ MUSIC", {-14, -14, -70, 0, -2, -10, 0, 30, -14, -19, 30, 100, 8, 0, 0}},
      {27, "AMAZ ALEXA", {-14, -14, -70, 0, -2, -10, 0, 30, -14, -19, 30, 100, 10, 0, 0}},
      {33, "EBU S2", {-18, -18, -70, 2, -1, -10, 0, 30, -18, -70, 30, 100, 10, 0, 0}},
      {34, "EBU S2 MUSIC", {-16, -16, -70, 2, -1, -10, 0, 30, -16, -70, 30, 15, 15, 0, 0}},
  };
  // clang-format on
  ASSERT_EQ(BuiltInPresetTable().size(), std::size(rows));
  // Rows are found by id, so their order in the meter's table does not matter here. The size check
  // before the loop is what reveals a row that this list lacks.
  for (const Expected& expected : rows)
  {
    SCOPED_TRACE(expected.buttonText);
    const BuiltInPresetRow* row = FindBuiltInPreset(expected.id);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->buttonText, expected.buttonText);
    // The order must match the values array in Expected, since the two are compared position by
    // position. A field moved here without moving its column there would compare unrelated
    // numbers.
    const std::array<double, 15> actual = {row->loudnessTargetLufs,
                                           row->blueThresholdLufs,
                                           row->grayThresholdLufs,
                                           row->colorTransition,
                                           row->truePeakMaxDbtp,
                                           row->relativeGateLu,
                                           row->useLkfs,
                                           row->shortTermAlertLufs,
                                           row->integratedHighLufs,
                                           row->integratedLowLufs,
                                           row->integratedDialHighLufs,
                                           row->averageDynamicsHighLu,
                                           row->dynamicsTargetLu,
                                           row->dialReadouts,
                                           row->dialGateMode};
    EXPECT_EQ(actual, expected.values);
  }
}

TEST(BuiltInPresetTable, MenuEntriesHaveTheirIdsTextsAndHeadersInListOrder)
{
  struct Expected
  {
    int id; // -1: group header
    const char* listText;
    const char* buttonText;
  };
  // clang-format off
  const Expected entries[] = {
      {29, "    DEFAULT", "DEFAULT"},
      {-1, "FILM - TV - GAMING", ""},
      {0, "ITU-R BS.1770-4", "BS.1770-4"},
      {1, "EBU R128", "EBU R128"},
      {13, "EBU R128 S1", "EBU S1"},
      {2, "ATSC A/85", "ATSC A/85"},
      {38, "ATSC A/85 DIAL", "ATSC A/85 DIAL"},
      {3, "OP-59", "OP-59"},
      {4, "ARIB TR-B32", "ARIB TR-B32"},
      {5, "AGCOM 219/09/CSP", "AGCOM 219/09/CSP"},
      {11, "ASWG-R001 HOME", "ASWG HOME"},
      {12, "ASWG-R001 PORTABLE", "ASWG PORT"},
      {-1, "ONLINE STREAMING", ""},
      {36, "ITU-R BS.1770-1 DIAL", "1770-1 DI"},
      {37, "ITU-R BS.1770-2 DIAL", "1770-2 DI"},
      {6, "AES STREAMING", "AES STREAMING"},
      {35, "AES SHORT FORM", "AES SHORT"},
      {7, "SPOTIFY", "SPOTIFY"},
      {25, "SPOTIFY LOUD", "SPOTIFY LOUD"},
      {8, "YOUTUBE", "YOUTUBE"},
      {9, "APPLE MUSIC", "APPLE MUSIC"},
      {24, "APPLE PODCAST", "APPLE PODCAST"},
      {10, "TIDAL", "TIDAL"},
      {30, "DEEZER", "DEEZER"},
      {28, "NETFLIX", "NETFLIX"},
      {31, "HBO", "HBO"},
      {32, "DISNEY+", "DISNEY+"},
      {26, "AMAZON MUSIC", "AMAZ MUSIC"},
      {27, "AMAZON ALEXA", "AMAZ ALEXA"},
      {33, "EBU R128 S2", "EBU S2"},
      {34, "EBU R128 S2 MUSIC", "EBU S2 MUSIC"},
      {-1, "CUSTOM PRESETS", ""},
  };
  // clang-format on
  const auto actual = PresetMenuEntries();
  // Stops the test on a size mismatch, because the loop runs over actual and would otherwise read
  // past the end of entries.
  ASSERT_EQ(actual.size(), std::size(entries));
  for (std::size_t i = 0; i < actual.size(); ++i)
  {
    SCOPED_TRACE(entries[i].listText);
    EXPECT_EQ(actual[i].id, entries[i].id);
    EXPECT_EQ(actual[i].IsHeader(), entries[i].id < 0);
    EXPECT_STREQ(actual[i].listText, entries[i].listText);
    // Headers are compared by id and list text; their button text is left out of the comparison.
    if (entries[i].id >= 0)
    {
      EXPECT_STREQ(actual[i].buttonText, entries[i].buttonText);
    }
  }
}

TEST(BuiltInPresetTable, EveryMenuItemHasOneRowWithItsButtonText)
{
  std::set<int> ids;
  int headers = 0;
  for (const PresetMenuEntry& entry : PresetMenuEntries())
  {
    // Headers all share a negative id, so they are counted apart and kept out of the set, where
    // they would look like duplicates.
    if (entry.IsHeader())
    {
      ++headers;
      continue;
    }
    const BuiltInPresetRow* row = FindBuiltInPreset(entry.id);
    ASSERT_NE(row, nullptr) << entry.listText;
    EXPECT_STREQ(row->buttonText, entry.buttonText) << entry.listText;
    // insert reports false in second when the id is already in the set, which catches two menu
    // items with the same id.
    EXPECT_TRUE(ids.insert(entry.id).second) << "id " << entry.id << " twice";
  }
  EXPECT_EQ(headers, 3);
  // Each id found a row above, so equal counts also mean that no row of the table is left without
  // a menu item.
  EXPECT_EQ(ids.size(), BuiltInPresetTable().size());
  EXPECT_EQ(ids.size(), 29u);
  // Legacy ids can still be applied through ApplyPreset, but the menu must not offer them.
  for (int id = kFirstLegacyPresetId; id <= kLastLegacyPresetId; ++id)
    EXPECT_EQ(ids.count(id), 0u) << "the legacy slots have no entry";
}

TEST(BuiltInPresetTable, GateMenuFollowsTheRelativeGate)
{
  EXPECT_EQ(GateMenuForRelativeGate(-8), 1);
  EXPECT_EQ(GateMenuForRelativeGate(-10), 2);
  // -100 has a menu entry of its own, 0, while a gate that no entry stands for, such as -9, gives
  // -1.
  EXPECT_EQ(GateMenuForRelativeGate(-100), 0);
  EXPECT_EQ(GateMenuForRelativeGate(-9), -1);
}

TEST_F(BuiltInPresetsTest, WithNothingMeasuredEveryPresetAppliesAtOnceWithItsTargetsAsDefaults)
{
  for (const BuiltInPresetRow& row : BuiltInPresetTable())
  {
    SCOPED_TRACE(row.buttonText);
    // Both windows are moved away from 400 and 3000 ms before every row, so each preset has to put
    // them back itself. Without this, the first row would do the work and the later ones would
    // pass untested.
    SetFromEditor(MomentaryWindowMs, 300);
    SetFromEditor(ShortTermWindowMs, 2000);
    SetFromEditor(LoudnessTarget, 0); // marks the preset modified
    ASSERT_TRUE(Menu().OnItemChosen(row.id));
    EXPECT_TRUE(Desktop().boxes.empty());
    for (const auto& [paramIdx, value] : ExpectedValues(row))
    {
      EXPECT_EQ(Value(paramIdx), value) << "parameter " << paramIdx;
      // The row's values must also become the parameters' defaults, because a control's reset goes
      // back to the default. RelativeGateDisabled is checked by its value alone.
      if (paramIdx != RelativeGateDisabled)
      {
        EXPECT_EQ(mMeter->GetParam(paramIdx)->GetDefault(), value) << "default of parameter " << paramIdx;
      }
    }
    // The rows hold no window lengths; applying a built-in preset sets these two in addition to
    // the row's values.
    EXPECT_EQ(Value(MomentaryWindowMs), 400);
    EXPECT_EQ(Value(ShortTermWindowMs), 3000);
    EXPECT_EQ(Value(PresetIndex), row.id);
    EXPECT_EQ(Value(PresetModified), 0);
    EXPECT_EQ(Menu().GetTitleOverride(), "");
  }
}

TEST_F(BuiltInPresetsTest, PresetsSharingGateWindowAndLayoutApplyDuringAMeasurementAndKeepIt)
{
  // DEFAULT, EBU R128 and SPOTIFY all use a -10 LU gate, so moving between them changes targets
  // and alerts but nothing that would make the measured history invalid.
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
  // The snapshot covers every parameter, the selected preset and its modified mark included, so a
  // choice that was partly applied would show in the comparison.
  const std::vector<double> before = Values();
  const double integrated = Integrated();
  const int64_t length = MeasuredLength();

  // The answer is queued first because the box is shown and answered inside OnItemChosen.
  Answer(kAnswerNo);
  // The gate would go from -10 to -8 LU while a measurement runs, which calls for the question.
  // The false result means that the preset was not applied.
  EXPECT_FALSE(Menu().OnItemChosen(5)); // AGCOM 219/09/CSP, -8 LU
  ASSERT_EQ(Desktop().boxes.size(), 1u);
  EXPECT_EQ(Messages()[0], "Applying \"AGCOM 219/09/CSP" + kQuestionEnd);
  EXPECT_EQ(Titles()[0], "WARNING");
  EXPECT_EQ(Desktop().boxes[0].kindFlags, kBoxYesNo);
  EXPECT_EQ(Values(), before);
  EXPECT_EQ(Integrated(), integrated);
  EXPECT_EQ(MeasuredLength(), length);
  // No settles the question: nothing stays pending, and the pending id returns to -1.
  EXPECT_FALSE(Menu().IsQuestionPending());
  EXPECT_EQ(Menu().GetPendingPresetId(), -1);
}

TEST_F(BuiltInPresetsTest, YesAppliesTheNewPresetClearsTheMeasurementAndSelectsIt)
{
  ASSERT_TRUE(Menu().OnItemChosen(1));
  Measure(4.0);
  Answer(kAnswerYes);
  EXPECT_TRUE(Menu().OnItemChosen(5));
  // The box appeared once, so the Yes led straight to the change without a second question.
  EXPECT_EQ(Desktop().boxes.size(), 1u);
  EXPECT_EQ(Value(RelativeGate), -8);
  EXPECT_EQ(Value(LoudnessGateMenu), 1);
  EXPECT_EQ(Value(PresetIndex), 5);
  // No audio is fed after the answer, so a length of 0 can come from nothing but the clearing.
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
  // The selection still names the old preset: it moves together with the parameters when the
  // answer arrives, not when the item is chosen.
  EXPECT_EQ(Value(PresetIndex), 1);
  // The answer carries no preset id, so the menu has to remember 5 from the choice made earlier.
  Menu().OnApplyAnswer(kAnswerYes);
  EXPECT_EQ(Value(PresetIndex), 5);
  EXPECT_EQ(Value(RelativeGate), -8);
  EXPECT_EQ(MeasuredLength(), 0);
  EXPECT_FALSE(Menu().IsQuestionPending());
}

TEST_F(BuiltInPresetsTest, AYesAfterTheQuestionWasSettledOtherwiseChangesNothing)
{
  ASSERT_TRUE(Menu().OnItemChosen(1));
  Measure(4.0);
  Answer(kAnswerCancel); // the question stays open
  EXPECT_FALSE(Menu().OnItemChosen(5));
  // SPOTIFY shares the -10 LU gate with EBU R128, so it applies without a box even during the
  // measurement, and doing so must drop the question about preset 5.
  ASSERT_TRUE(Menu().OnItemChosen(7)); // taken while the question was open: it settles it
  ASSERT_FALSE(Menu().IsQuestionPending());
  const std::vector<double> before = Values();
  const int64_t length = MeasuredLength();
  // Stands for a Yes from a box that outlived its question. If preset 5 were still remembered,
  // this would set its gate and clear the measurement under the newly chosen preset.
  Menu().OnApplyAnswer(kAnswerYes);
  EXPECT_EQ(Values(), before);
  EXPECT_EQ(MeasuredLength(), length) << "no measurement is cleared for a question no longer asked";
}

// While one question is open, another choice that would clear the running measurement asks
// for itself instead of applying unasked; the answer then goes to the latest question.
TEST_F(BuiltInPresetsTest, ASecondChoiceWhileTheQuestionIsOpenAsksWhenItNeedsTo)
{
  ASSERT_TRUE(Menu().OnItemChosen(1));
  Measure(4.0);
  Answer(kAnswerCancel); // the question stays open
  EXPECT_FALSE(Menu().OnItemChosen(5));
  const std::vector<double> before = Values();
  const int64_t length = MeasuredLength();
  // Each box takes one queued answer, so the second question needs its own.
  Answer(kAnswerCancel);
  // Called directly because the legacy ids have no menu item to choose.
  EXPECT_FALSE(Menu().ApplyPreset(15)); // a legacy preset always clears
  ASSERT_EQ(Desktop().boxes.size(), 2u) << "the second choice asked";
  EXPECT_EQ(Values(), before);
  EXPECT_EQ(MeasuredLength(), length);
  // The later question replaces the earlier one: 15 is pending now and 5 is forgotten, so one No
  // is enough to leave nothing open.
  EXPECT_EQ(Menu().GetPendingPresetId(), 15);
  Menu().OnApplyAnswer(kAnswerNo);
  EXPECT_FALSE(Menu().IsQuestionPending());
  EXPECT_EQ(Values(), before);
}

TEST_F(BuiltInPresetsTest, AQuestionAnsweredNoOrAnUnreadablePresetKeepsTheModifiedMark)
{
  SavePresetNow(2, "Gone soon");
  // The menu is built while the file exists, so it has an item 502 whose file is then removed.
  Menu().BuildMenu();
  std::filesystem::remove(PresetPath(2));
  ASSERT_TRUE(Menu().OnItemChosen(1));
  // Moves the alert from the preset's -23 to -20, which sets the modified mark and puts the star
  // in front of the title.
  SetFromEditor(IntegratedAlertHigh, -20);
  ASSERT_EQ(Menu().GetTitleOverride(), "*EBU R128");
  EXPECT_FALSE(Menu().OnItemChosen(502));
  EXPECT_EQ(Menu().GetTitleOverride(), "*EBU R128") << "nothing was applied";
  Measure(2.0);
  // The second way to apply nothing: the gate of preset 5 raises the question, and No must keep
  // the mark just as the failed read did.
  Answer(kAnswerNo);
  EXPECT_FALSE(Menu().OnItemChosen(5));
  EXPECT_EQ(Value(PresetModified), 1);
  EXPECT_EQ(Menu().GetTitleOverride(), "*EBU R128") << "the preset is still the modified EBU R128";
}

TEST_F(BuiltInPresetsTest, AMomentaryWindowOtherThan400MakesEveryBuiltInPresetAsk)
{
  ASSERT_TRUE(Menu().OnItemChosen(1));
  // Built-in presets bring the window back to 400 ms, so with 300 ms every one of them would
  // change a running measurement, whatever its gate.
  SetFromEditor(MomentaryWindowMs, 300);
  Measure(3.0);
  const std::vector<double> before = Values();
  size_t asked = 0;
  for (const BuiltInPresetRow& row : BuiltInPresetTable())
  {
    Answer(kAnswerNo);
    EXPECT_FALSE(Menu().OnItemChosen(row.id)) << row.buttonText;
    // The list of boxes keeps growing over the loop, so each choice must add exactly one. Since
    // every answer is No, EBU R128 stays selected, and the table's own EBU R128 row covers
    // choosing the current preset again.
    EXPECT_EQ(Desktop().boxes.size(), ++asked) << row.buttonText << " (also the preset already selected)";
  }
  EXPECT_EQ(Values(), before);
}

TEST_F(BuiltInPresetsTest, AfterEbuR128TheIntegratedUpperAlertResetsToItsTarget)
{
  auto* alert = new ProbeControl(RectF(0, 0, 10, 10), IntegratedAlertHigh);
  mEditor->AddControl(alert);
  // Gives the control the value from before the preset, so that the later check proves the preset
  // updated it.
  alert->SetValueFromParam(mMeter->GetParam(IntegratedAlertHigh)->GetNormalized());
  ASSERT_TRUE(Menu().OnItemChosen(1));
  EXPECT_EQ(Value(IntegratedAlertHigh), -23);
  EXPECT_EQ(alert->GetValue(), mMeter->GetParam(IntegratedAlertHigh)->GetNormalized()) << "the control follows";
  SetFromEditor(IntegratedAlertHigh, -10);
  // Brings the control to -10 as well, so the double-click starts from a value that differs from
  // the target.
  alert->SetValue(mMeter->GetParam(IntegratedAlertHigh)->GetNormalized());
  // The point lies inside the control's 10 by 10 area. The reset goes to the parameter's default,
  // which applying EBU R128 turned into -23.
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
  // Choosing another preset makes the parameters match a preset again, so the mark and the title
  // with the star both go.
  ASSERT_TRUE(Menu().OnItemChosen(7));
  EXPECT_EQ(Value(PresetModified), 0);
  EXPECT_EQ(Menu().GetTitleOverride(), "");
}

TEST_F(BuiltInPresetsTest, CustomPresetLoadsItsParametersAndIsSelected)
{
  SetFromEditor(LoudnessTarget, -16);
  SetFromEditor(TruePeakMax, -3);
  SavePresetNow(4, "Mastering");
  // The menu has to be rebuilt after saving, so that preset number 4 is present as item 504.
  Menu().BuildMenu();
  // Moves both parameters away from the saved values, so that -16 and -3 can come back from
  // nowhere but the file.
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
  // Set before saving, so the file holds the layout in use. The mode is the one the fixture set,
  // which means that neither has to change on loading.
  SetFromEditor(ChannelConfiguration, 1);
  SetFromEditor(LoudnessTarget, -16);
  SavePresetNow(0, "Same setup");
  Menu().BuildMenu();
  Measure(4.0);
  const double integrated = Integrated();
  ASSERT_TRUE(Menu().OnItemChosen(500));
  EXPECT_TRUE(Desktop().boxes.empty());
  // Compared exactly, since no audio runs in between. Had the reset before loading sent the mode
  // or the layout through its default, the measurement would have started again.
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
  // The fixture measures in mode 3, so a preset with mode 0 differs from it; the other row does
  // the same with the layout.
  const Row rows[] = {{"layout", ChannelConfiguration, 3}, {"measurement mode", Param::MeasurementMode, 0}};
  int number = 0;
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.what);
    const double current = Value(row.paramIdx);
    // The parameter takes the other value just long enough to be written to the file. It is then
    // put back, and HandleParamChange tells the meter about the restored value, so the measurement
    // runs with the original setup.
    mMeter->GetParam(row.paramIdx)->Set(row.presetValue);
    SavePresetNow(number, row.what);
    mMeter->GetParam(row.paramIdx)->Set(current);
    mMeter->HandleParamChange(row.paramIdx, kParamSourceStateLoad);
    Menu().BuildMenu();
    Measure(2.0);
    const std::vector<double> before = Values();
    Answer(kAnswerNo);
    EXPECT_FALSE(Menu().OnItemChosen(500 + number));
    // Boxes add up over the rows: the first row must bring the total to 1 and the second to 2.
    ASSERT_EQ(Desktop().boxes.size(), static_cast<size_t>(number + 1));
    EXPECT_EQ(Messages().back(), "Applying \"" + std::string(row.what) + kQuestionEnd);
    EXPECT_EQ(Values(), before);
    EXPECT_GT(MeasuredLength(), 0);
    ++number;
  }
}

// The reset before a custom preset leaves the window lengths to the preset's block, so equal
// lengths do not pass through the defaults and restart the engine's windows.
TEST_F(BuiltInPresetsTest, CustomPresetWithTheCurrentWindowLengthsLeavesTheWindowsRunning)
{
  // Neither length is the default of 400 or 3000 ms, so passing through the defaults during
  // loading would really change the windows.
  SetFromEditor(MomentaryWindowMs, 300);
  SetFromEditor(ShortTermWindowMs, 2000);
  SavePresetNow(4, "Short windows");
  Menu().BuildMenu();
  Measure(4.0);
  const double momentary = mMeter->GetEngine().LiveReadout(kReadoutMomentaryLufs);
  const double shortTerm = mMeter->GetEngine().LiveReadout(kReadoutShortTermLufs);
  // The tone reads well above -30, so both windows are known to hold signal. Without these two
  // checks, comparing two empty readings could pass as well.
  ASSERT_GT(momentary, -30.0);
  ASSERT_GT(shortTerm, -30.0);
  ASSERT_TRUE(Menu().OnItemChosen(504));
  EXPECT_TRUE(Desktop().boxes.empty());
  EXPECT_EQ(Value(MomentaryWindowMs), 300);
  EXPECT_EQ(Value(ShortTermWindowMs), 2000);
  // A restarted window would be empty, as no audio follows the choice, and its reading would fall
  // far from the one taken before.
  EXPECT_NEAR(mMeter->GetEngine().LiveReadout(kReadoutMomentaryLufs), momentary, 1e-9) << "not restarted";
  EXPECT_NEAR(mMeter->GetEngine().LiveReadout(kReadoutShortTermLufs), shortTerm, 1e-9) << "not restarted";
  EXPECT_GT(MeasuredLength(), 0);
}

TEST_F(BuiltInPresetsTest, MissingCustomPresetFileShowsTheReadErrorAndChangesNothing)
{
  SavePresetNow(2, "Gone soon");
  Menu().BuildMenu();
  ASSERT_TRUE(Menu().OnItemChosen(1));
  // Leaves the current preset modified, so the snapshot also shows whether a failed load disturbs
  // the mark or the changed target.
  SetFromEditor(LoudnessTarget, -18);
  std::filesystem::remove(PresetPath(2));
  const std::vector<double> before = Values();
  EXPECT_FALSE(Menu().OnItemChosen(502));
  // Comparing the whole list also proves that this was the one box shown.
  ASSERT_EQ(Messages(), std::vector<std::string>{"An error occurred while reading the preset."});
  EXPECT_EQ(Titles()[0], "Error");
  EXPECT_EQ(Values(), before) << "a file that does not read loses nothing";
}

TEST_F(BuiltInPresetsTest, DamagedCustomPresetFileIsRefusedLikeAMissingOne)
{
  const std::string path = SavePresetNow(3, "Damaged");
  // The file is cut before the menu is built, unlike in the test above, where it disappears
  // afterwards. It still exists and opens, so the damage has to be noticed in its contents.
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
  // The question for a legacy preset has an empty name between the quotes.
  EXPECT_EQ(Messages(), std::vector<std::string>{"Applying \"" + kQuestionEnd});
  EXPECT_EQ(Values(), before);
}

// A legacy file that verifies but whose block stops short, or one that fails its checksum:
// read and checked before anything is set, so the current settings and choice stay.
TEST_F(BuiltInPresetsTest, DamagedOrCutShortLegacyPresetShowsTheReadErrorAndChangesNothing)
{
  // Takes a valid parameter block from the meter itself, so that each file below is wrong in one
  // respect.
  StateChunk block;
  ASSERT_TRUE(mMeter->SerializeParams(block));
  const std::string body(reinterpret_cast<const char*>(block.GetData()), static_cast<size_t>(block.Size()));
  const std::string cutShort = body.substr(0, body.size() / 2);
  struct Row
  {
    const char* name;
    std::string text;
  };
  // The first file's checksum is computed over the shortened block, so it verifies and only
  // reading the block can reveal the missing half. The second holds the whole block under a
  // checksum that does not belong to it.
  const Row rows[] = {
      {"cut short", "20400\nunused\nCut\n" + Fnv1a64Decimal(cutShort) + "\n" + cutShort},
      {"checksum mismatch", "20400\nunused\nBad\n12345\n" + body},
  };
  // Selects a preset and then changes two parameters, so a load that resets or sets anything
  // before its checks would be seen.
  ASSERT_TRUE(Menu().OnItemChosen(3));
  SetFromEditor(LoudnessTarget, -18);
  SetFromEditor(InputGainCorrection, 4);
  const double chosen = Value(PresetIndex);
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    // Slots count from 1 in the file name and in LoadLegacyPreset but from kFirstLegacyPresetId in
    // the menu, so slot 2 is that id plus 1.
    WriteTestFile(GetLegacyPresetPath(*mMeter, "Custom Preset 2"), row.text);
    const std::vector<double> before = Values();
    // Boxes from the previous row are still in the list, so the check looks for one more than
    // before.
    const size_t shown = Messages().size();
    EXPECT_FALSE(Menu().ApplyPreset(kFirstLegacyPresetId + 1));
    ASSERT_EQ(Messages().size(), shown + 1);
    EXPECT_EQ(Messages().back(), "An error occurred while reading the preset.");
    EXPECT_EQ(Values(), before);
    EXPECT_EQ(Value(PresetIndex), chosen) << "the menu's choice stays";
    // The same file goes through the loader without the menu, which shows that the protection does
    // not rest on the menu's own checks.
    EXPECT_FALSE(LoadLegacyPreset(*mMeter, 2));
    EXPECT_EQ(Values(), before) << "the direct load checks the block first too";
  }
}

TEST_F(BuiltInPresetsTest, StartupPresetAppliesTheStoredDefaultUnmodified)
{
  // Applying id 1 moves the alert from 30 to -23, yet the result must count as a fresh preset,
  // with no mark, no star and no question.
  ApplyStartupPreset(Menu(), 1);
  EXPECT_EQ(Value(IntegratedAlertHigh), -23);
  EXPECT_EQ(Value(PresetModified), 0);
  EXPECT_EQ(Menu().GetTitleOverride(), "");
  EXPECT_TRUE(Desktop().boxes.empty());
}

TEST_F(BuiltInPresetsTest, SelectedPresetNameIsTheListTextAndDefaultWithoutBlanks)
{
  ASSERT_TRUE(Menu().OnItemChosen(13));
  // The name comes from the list text; the button text of this preset is the shorter "EBU S1".
  EXPECT_EQ(Menu().GetSelectedPresetName(), "EBU R128 S1");
  ASSERT_TRUE(Menu().OnItemChosen(kDefaultPresetId));
  // The list text starts with four blanks, which the name must not carry.
  EXPECT_EQ(Menu().GetSelectedPresetName(), "DEFAULT");
  // No menu entry has id 45, so the name is empty rather than that of the preset chosen before.
  mMeter->GetParam(PresetIndex)->Set(45);
  EXPECT_EQ(Menu().GetSelectedPresetName(), "");
}
