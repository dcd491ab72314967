// The "R" button of the colour-zone bars on the meter's headless editor: the thresholds go back
// to their defaults through the editor path; the zone switches stay.
#include "tests/meter/editor/support_control_editor.h"

#include "meter/controls/ColorKnobBase.h"
#include "meter/controls/ResetColorKnob.h"
#include "meter/core/ParameterIndex.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using ResetColorKnobTest = ControlEditorTest;

struct KnobKind
{
  const char* name;
  std::function<ColorKnobBase*(IPlugBase*, const RectF&, const AnimationClock&)> make;
};

const KnobKind kKinds[] = {
    {"loudness", [](IPlugBase* p, const RectF& r, const AnimationClock& c) { return new LoudnessColorKnob(p, r, c); }},
    {"dynamics", [](IPlugBase* p, const RectF& r, const AnimationClock& c) { return new PLRColorKnob(p, r, c); }},
};

TEST_F(ResetColorKnobTest, PutsTheThresholdsBackToTheirDefaults)
{
  // Automatic dynamics colours would place the dynamics thresholds from the target again.
  mMeter->SetParamValue(Param::AutoColors, 0, kParamSourceEditor);
  float x = 20;
  for (const KnobKind& kind : kKinds)
  {
    SCOPED_TRACE(kind.name);
    ColorKnobBase* knob = Add(kind.make(mMeter.get(), RectF(x, 20, x + 40, 180), mClock));
    Add(new ResetColorKnob(RectF(x + 50, 20, x + 80, 50), knob, mClock));
    const auto& thresholds = knob->GetSetup().thresholdParams;
    const int moved = thresholds[2];
    const int enable = knob->GetSetup().enableParams[2];
    const double enabled = Value(enable);
    const double movedDefault = P(moved).GetDefault();
    P(moved).Set(P(moved).Constrain(movedDefault - 1.0));
    ASSERT_NE(Value(moved), movedDefault);

    Click(x + 65, 35);
    EXPECT_EQ(Value(moved), movedDefault);
    for (int paramIdx : thresholds)
      EXPECT_EQ(Value(paramIdx), P(paramIdx).GetDefault()) << "threshold " << paramIdx;
    EXPECT_EQ(Value(enable), enabled) << "the zone switches stay";
    EXPECT_EQ(knob->GetPosition(2), [&] {
      knob->RefreshPositions();
      return knob->GetPosition(2);
    }()) << "the bar shows the reset";
    x += 150;
  }
}
} // namespace
