// Parameter values between the controls and a real meter on the command-line wrapper, both ways,
// with the source codes the meter's parameter-change operation receives.

#include <gtest/gtest.h>

#include "meter/Quorvan_Meter.h"
#include "tests/support/TempConfigDir.h"
#include "tests/WDL/IPlug/graphics/support_editor.h"

#include <cstdio>
#include <memory>

namespace
{
// The meter, with the host calls and the parameter changes recorded.
class SpyMeter : public Quorvan_Meter
{
public:
  // The three host calls are recorded as text and go no further, in the same list as the parameter
  // changes, so a test can compare the exact order of begin, host, change and end.
  void HostBeginParamEdit(int paramIdx) override { calls.push_back("begin " + std::to_string(paramIdx)); }
  void HostEndParamEdit(int paramIdx) override { calls.push_back("end " + std::to_string(paramIdx)); }
  void HostSetParamValue(int paramIdx, double normalized) override
  {
    char text[64];
    // Six significant digits hide binary rounding: a drag that ends a hair away from 0.6 still
    // reads "host 13 0.6", and 1.0 reads "host 13 1".
    std::snprintf(text, sizeof text, "host %d %.6g", paramIdx, normalized);
    calls.push_back(text);
  }
  void HandleParamChange(int paramIdx, int source) override
  {
    // The meter's own handling runs before the entry is added, so anything it sends to the host
    // while handling the change stands ahead of the "change" entry.
    Quorvan_Meter::HandleParamChange(paramIdx, source);
    calls.push_back("change " + std::to_string(paramIdx) + " source " + std::to_string(source));
  }

  std::vector<std::string> calls;
};

class MeterParamTest : public ::testing::Test
{
protected:
  // Every test starts with a fresh meter, a usable editor and an empty call list. The members are
  // already built when this body runs, so the meter can be asked for its graphics here.
  MeterParamTest()
  {
    // The cast gives null both when the meter has no graphics and when they are of another type.
    // In either case an editor is made here and handed to the meter; the fixture keeps a plain
    // pointer and never deletes it.
    editor = dynamic_cast<IGraphics*>(meter->GetGraphics());
    if (editor == nullptr)
    {
      editor = new IGraphics(meter.get());
      meter->SetGraphics(editor);
    }
    // Whatever setting up the graphics made the meter report is dropped, so the tests can compare
    // the whole list and not just its tail.
    meter->calls.clear();
  }

  // All controls share one rectangle because position plays no part here. An index of -1 makes a
  // control without a parameter of its own.
  RecordingControl* Add(const char* name, int paramIdx)
  {
    auto* control = new RecordingControl(&log, name, RectF(10, 10, 20, 20), paramIdx);
    editor->AddControl(control);
    // A newly attached control is dirty. Cleaning it means that a later IsDirty() comes from the
    // call under test.
    control->SetClean();
    return control;
  }

  IParam& Param(int index) { return *meter->GetParam(index); }

  // The order of these members matters: they are built from top to bottom and destroyed in
  // reverse. The configuration directory and the log therefore exist before the meter and outlive
  // it, and the controls keep a pointer to the log.
  TempConfigDir config;
  EventLog log;
  std::unique_ptr<SpyMeter> meter = std::make_unique<SpyMeter>();
  IGraphics* editor = nullptr;
};

// Normalised values follow (value + 30) / 40, so the default -1 becomes 29 / 40 = 0.725. The
// expected strings below spell this index out as 13 and have to change if the index does.
constexpr int kTruePeakMax = Param::TruePeakMax;           // -30..10 dBTP, step 0.1, default -1
constexpr int kDynamicsRange = Param::DynamicsScaleRange; // 10..70 LU, step 0.1
} // namespace

TEST_F(MeterParamTest, PlainValueFromThePlugInReachesEveryControlOnTheParameterNormalised)
{
  RecordingControl* first = Add("first", kTruePeakMax);
  RecordingControl* second = Add("second", kTruePeakMax);
  RecordingControl* other = Add("other", kDynamicsRange);
  // The last argument tells whether the value is already normalised. With false it is in plain
  // units and converted first: (-1 + 30) / 40 = 0.725.
  editor->SetControlFromParam(kTruePeakMax, -1.0, false);
  EXPECT_DOUBLE_EQ(first->GetValue(), 29.0 / 40.0);
  EXPECT_DOUBLE_EQ(second->GetValue(), 29.0 / 40.0);
  EXPECT_DOUBLE_EQ(first->GetDefaultValue(), 29.0 / 40.0) << "the first value is the default";
  EXPECT_DOUBLE_EQ(other->GetValue(), 0.0);

  editor->SetControlFromParam(kTruePeakMax, 0.25, true);
  EXPECT_DOUBLE_EQ(first->GetValue(), 0.25);
  EXPECT_DOUBLE_EQ(second->GetValue(), 0.25);
  EXPECT_TRUE(first->IsDirty());
  EXPECT_TRUE(meter->calls.empty()) << "nothing goes back to the plug-in";
  // 0.25 would stand for -20 dBTP, yet the parameter still holds its default: this path runs from
  // the plug-in to the controls and stores nothing.
  EXPECT_DOUBLE_EQ(Param(kTruePeakMax).Value(), -1.0);
}

TEST_F(MeterParamTest, AuxiliaryEntriesFollowTheirParameterFirstMatchOnly)
{
  // With -1 as its own index, the control can be reached only through the auxiliary entries added
  // below.
  RecordingControl* graph = Add("graph", -1);
  graph->AddAuxParam(kDynamicsRange);
  graph->AddAuxParam(kTruePeakMax);
  // Entries 1 and 2 name the same parameter on purpose. The search stops at entry 1, so entry 2
  // keeps -1.0, the value of an entry that has not been written yet.
  graph->AddAuxParam(kTruePeakMax);
  editor->SetControlFromParam(kTruePeakMax, 0.5, true);
  EXPECT_DOUBLE_EQ(graph->GetAuxParam(1)->lastValue, 0.5);
  EXPECT_DOUBLE_EQ(graph->GetAuxParam(2)->lastValue, -1.0) << "later entries on the same parameter are not visited";
  EXPECT_DOUBLE_EQ(graph->GetAuxParam(0)->lastValue, -1.0);
  EXPECT_TRUE(graph->IsDirty());
}

TEST_F(MeterParamTest, ControlChangeSetsTheParameterWithTheEditorSource)
{
  RecordingControl* knob = Add("knob", kTruePeakMax);
  knob->SetValue(0.75); // 0 dBTP
  // SetValue changes just the control; SetDirty with true is what sends the value on. 0.75 x 40 -
  // 30 gives 0 dBTP.
  knob->SetDirty(true);
  EXPECT_DOUBLE_EQ(Param(kTruePeakMax).Value(), 0.0);
  // The host hears of the value before the meter handles the change, and source 2 is the code for
  // a change made in the editor.
  EXPECT_EQ(meter->calls, (std::vector<std::string>{"host 13 0.75", "change 13 source 2"}));
}

TEST_F(MeterParamTest, EditorSideNormalisedSetSyncsControlsAndSetsTheParameter)
{
  RecordingControl* knob = Add("knob", kTruePeakMax);
  editor->SetParamFromEditor(kTruePeakMax, 0.5, true); // -10 dBTP
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.5);
  EXPECT_DOUBLE_EQ(Param(kTruePeakMax).Value(), -10.0);
  // One pair of entries, although the knob was updated as well: a control synchronised this way
  // does not send the value a second time.
  EXPECT_EQ(meter->calls, (std::vector<std::string>{"host 13 0.5", "change 13 source 2"}));
}

TEST_F(MeterParamTest, EditorSidePlainSetStoresTheConstrainedValueAndReportsItNormalised)
{
  RecordingControl* knob = Add("knob", kTruePeakMax);
  knob->SetValueFromParam(0.1); // a default, so the next value marks it dirty
  // With false the value is in plain units. 55 is cut to the maximum of 10, and the host and the
  // knob get the normalised form of the stored value, (10 + 30) / 40 = 1, not of the value passed
  // in.
  editor->SetParamFromEditor(kTruePeakMax, 55.0, false);
  EXPECT_DOUBLE_EQ(Param(kTruePeakMax).Value(), 10.0) << "clamped to the range";
  EXPECT_EQ(meter->calls, (std::vector<std::string>{"host 13 1", "change 13 source 2"}));
  EXPECT_DOUBLE_EQ(knob->GetValue(), 1.0);

  meter->calls.clear();
  editor->SetParamFromEditor(kTruePeakMax, -2.04, false);
  EXPECT_NEAR(Param(kTruePeakMax).Value(), -2.0, 1e-12) << "rounded to the 0.1 step";
  // The report is made from the rounded value: (-2.0 + 30) / 40 = 0.7. The raw -2.04 would have
  // printed 0.699.
  EXPECT_EQ(meter->calls, (std::vector<std::string>{"host 13 0.7", "change 13 source 2"}));
}

TEST_F(MeterParamTest, SetControlValueByParamMakesEveryDifferingControlSendItsValue)
{
  RecordingControl* first = Add("first", kTruePeakMax);
  RecordingControl* second = Add("second", kTruePeakMax);
  RecordingControl* same = Add("same", kTruePeakMax);
  // SetValue neither marks the control dirty nor sends anything, so this control just starts out
  // equal to the value set below.
  same->SetValue(0.25);
  editor->SetControlValueByParam(kTruePeakMax, 0.25);
  EXPECT_DOUBLE_EQ(first->GetValue(), 0.25);
  EXPECT_DOUBLE_EQ(second->GetValue(), 0.25);
  EXPECT_FALSE(same->IsDirty()) << "an equal value is left alone";
  // Each differing control sends for itself, so two controls give two identical pairs and the
  // equal one adds none. SyncControlsToParam is the counterpart that sends nothing.
  EXPECT_EQ(meter->calls, (std::vector<std::string>{"host 13 0.25", "change 13 source 2", "host 13 0.25",
                                                    "change 13 source 2"}));
  EXPECT_DOUBLE_EQ(Param(kTruePeakMax).Value(), -20.0);
}

TEST_F(MeterParamTest, AttachEditorPushesEveryParameterNormalisedUnderTheLockWithoutSendingBack)
{
  class LockChecking : public RecordingControl
  {
  public:
    using RecordingControl::RecordingControl;
    void SetValueFromParam(double normalized) override
    {
      // The lock has to be sampled inside the push, because it is free again once AttachEditor has
      // returned. The result is kept in a field and checked afterwards.
      lockedDuringPush = GetPlug()->GetSpinLock().IsHeldByCurrentThread();
      RecordingControl::SetValueFromParam(normalized);
    }
    bool lockedDuringPush = false;
  };
  auto* peak = new LockChecking(&log, "peak", RectF(0, 0, 1, 1), kTruePeakMax);
  editor->AddControl(peak);
  RecordingControl* range = Add("range", kDynamicsRange);
  // Set changes the parameter without touching the control, so the control can only learn of it
  // from AttachEditor: (40 - 10) / 60 = 0.5.
  Param(kDynamicsRange).Set(40.0);
  // Counted before the call, so handles or a corner added a second time would show up as a larger
  // number.
  const int controls = editor->GetControlCount();
  meter->calls.clear();
  meter->AttachEditor(editor);
  EXPECT_DOUBLE_EQ(peak->GetValue(), 29.0 / 40.0);
  EXPECT_DOUBLE_EQ(range->GetValue(), 0.5);
  EXPECT_TRUE(peak->lockedDuringPush);
  EXPECT_TRUE(meter->calls.empty());
  EXPECT_FALSE(meter->GetSpinLock().IsHeldByCurrentThread());
  EXPECT_EQ(editor->GetControlCount(), controls) << "an attached resize control is not attached twice";
}

TEST_F(MeterParamTest, PressAndReleaseOnAParameterControlFrameTheEditForTheHost)
{
  class Dragger : public RecordingControl
  {
  public:
    using RecordingControl::RecordingControl;
    void OnMouseDrag(float x, float y, float dx, float dy, const MouseModifiers& mod) override
    {
      // Window y grows downwards, so dragging up gives a negative dy and raises the value: from y
      // 40 to 30, dy is -10 and 0.5 becomes 0.6.
      mValue -= dy / 100.0;
      SetDirty(true);
    }
  };
  auto* knob = new Dragger(&log, "knob", RectF(10, 10, 50, 50), kTruePeakMax);
  editor->AddControl(knob);
  // This only places the knob at 0.5 as the starting point of the drag; the parameter itself keeps
  // its default until the drag sends a value.
  knob->SetValueFromParam(0.5);
  const MouseModifiers left(true);
  editor->OnMouseDown(20, 40, left);
  editor->OnMouseDrag(20, 30, left);
  editor->OnMouseUp(20, 30, left);
  // The press opens the edit and the release closes it, with the values of the drag in between.
  // The stored value is 0.6 x 40 - 30 = -6 dBTP, compared with a tolerance because 0.6 has no
  // exact binary form.
  EXPECT_EQ(meter->calls, (std::vector<std::string>{"begin 13", "host 13 0.6", "change 13 source 2", "end 13"}));
  EXPECT_NEAR(Param(kTruePeakMax).Value(), -6.0, 1e-12);
}

TEST(AttachEditorOnThePlugInBase, NullEditorIsIgnoredAndAnEditorWithoutResizeControlGetsTheValues)
{
  // The false argument builds the editor without a resize control, the case in which AttachEditor
  // has no handles to place.
  EditorFixture f(kApiStandalone, false);
  RecordingControl* gain = f.Add("gain", RectF(0, 0, 1, 1), 0);
  RecordingControl* mode = f.Add("mode", RectF(0, 0, 1, 1), 2);
  const int controls = f.editor->GetControlCount();
  // A null editor leaves the existing controls as they were; the values arrive only with the
  // second call.
  f.plug->AttachEditor(nullptr);
  EXPECT_DOUBLE_EQ(gain->GetValue(), 0.0);
  f.plug->GetParam(0)->Set(10.0); // -20..20
  f.plug->AttachEditor(f.editor);
  // (10 + 20) / 40 = 0.75.
  EXPECT_DOUBLE_EQ(gain->GetValue(), 0.75);
  EXPECT_DOUBLE_EQ(mode->GetValue(), 0.25); // 1 of 0..4
  EXPECT_EQ(f.editor->GetControlCount(), controls);
  EXPECT_TRUE(f.plug->calls.empty());
}

TEST_F(MeterParamTest, SetParamAndSyncControlsStoresReportsWithTheSourceAndSyncsWithoutTheHost)
{
  RecordingControl* first = Add("first", kTruePeakMax);
  RecordingControl* second = Add("second", kTruePeakMax);
  RecordingControl* other = Add("other", kDynamicsRange);
  const double otherValue = other->GetValue();
  struct Row
  {
    double normalized;
    int source;
    double expectedDbtp;
    double expectedNormalized;
  };
  // Neighbouring rows end at different values (0.5, 0.25, 0.5, 1), so each row gives the controls
  // something new to show. The third: 0.5012 x 40 - 30 = -9.952, which rounds to -10 and goes back
  // to the controls as 0.5. The fourth: 1.7 would be 38 dBTP and stops at 10.
  const Row rows[] = {
      {0.5, 2, -10.0, 0.5},
      {0.25, 0, -20.0, 0.25},
      {0.5012, 2, -10.0, 0.5}, // off the 0.1 dB step: the controls show the stored value
      {1.7, 1, 10.0, 1.0},     // beyond the range: clamped
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.normalized);
    meter->calls.clear();
    first->SetClean();
    editor->SetParamAndSyncControls(kTruePeakMax, row.normalized, row.source);
    EXPECT_NEAR(Param(kTruePeakMax).Value(), row.expectedDbtp, 1e-9);
    // Comparing the whole list proves two things at once: there is no "host" entry, and the source
    // given by the caller reaches the meter unchanged.
    EXPECT_EQ(meter->calls, (std::vector<std::string>{"change 13 source " + std::to_string(row.source)}))
        << "the host is not told";
    EXPECT_NEAR(first->GetValue(), row.expectedNormalized, 1e-12);
    EXPECT_NEAR(second->GetValue(), row.expectedNormalized, 1e-12);
    EXPECT_TRUE(first->IsDirty());
  }
  EXPECT_EQ(other->GetValue(), otherValue);
  EXPECT_FALSE(other->IsDirty());
}

TEST_F(MeterParamTest, SyncControlsToParamLeavesEqualControlsAloneAndSendsNothingBack)
{
  RecordingControl* differing = Add("differing", kTruePeakMax);
  RecordingControl* same = Add("same", kTruePeakMax);
  same->SetValue(0.25);
  editor->SyncControlsToParam(kTruePeakMax, 0.25);
  EXPECT_DOUBLE_EQ(differing->GetValue(), 0.25);
  EXPECT_TRUE(differing->IsDirty());
  EXPECT_FALSE(same->IsDirty());
  EXPECT_TRUE(meter->calls.empty());
  // Without a write to the parameter, the controls now show 0.25 while the parameter is still at
  // -1. Keeping the two in step is left to the caller, as SetParamAndSyncControls does.
  EXPECT_DOUBLE_EQ(Param(kTruePeakMax).Value(), -1.0) << "the parameter is not touched";
}

TEST_F(MeterParamTest, SetParamAndSyncControlsIgnoresAnUnknownIndex)
{
  // The knob carries the unknown index itself, so it would turn dirty if the controls were
  // synchronised before the index is checked.
  RecordingControl* knob = Add("knob", 221);
  editor->SetParamAndSyncControls(221, 0.5, 2);
  // -1 is also the index of controls that have no parameter, so it must be refused like one past
  // the end.
  editor->SetParamAndSyncControls(-1, 0.5, 2);
  EXPECT_TRUE(meter->calls.empty());
  EXPECT_FALSE(knob->IsDirty());
}
