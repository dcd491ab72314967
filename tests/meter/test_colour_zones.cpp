// The colour-zone bars and their threshold knobs on the meter's editor: positions plain and
// top-anchored, which zone a pointer takes, dragging between the enabled neighbours, the fine
// drag with Ctrl, the reset, the resync after a zone is switched and the knobs' typed values.
#include "tests/meter/support_image.h"
#include "tests/meter/support_state.h"

#include "WDL/IPlug/graphics/AnimationClock.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/ColorKnobBase.h"
#include "meter/core/ParameterIndex.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using namespace Param;

// 200 units high, so a share s of the height lies at y = 200 (1 - s).
const RectF kBar(0, 0, 20, 200);
float YAt(double share) { return static_cast<float>(200.0 * (1.0 - share)); }

const MouseModifiers kLeft(true);
const MouseModifiers kCtrl(true, false, false, true);
const MouseModifiers kRight(false, true);

class ColourZoneTest : public ::testing::Test
{
protected:
  template <class Control> Control* Add(Control* control)
  {
    editor().AddControl(control);
    return control;
  }
  IGraphics& editor() { return *mMeter->GetEditorWindow(); }
  void Set(int paramIdx, double value) { mMeter->GetParam(paramIdx)->Set(value); }
  double Value(int paramIdx) { return mMeter->GetParam(paramIdx)->Value(); }
  // Draws the control into a small image (the bar takes its zones' switches from the draw).
  void Draw(IControl& control)
  {
    mImage.Draw([&](qg_context& ctx) {
      editor().SetDrawingTarget(&ctx, nullptr);
      control.Draw(editor());
      editor().SetDrawingTarget(nullptr, nullptr);
    });
  }
  // The dynamics thresholds at the table's defaults 6, 8, 10, 12, 14, 16 over a range of 24,
  // every zone on.
  void DynamicsDefaults()
  {
    Set(DynamicsScaleRange, 24);
    for (int i = 0; i < 6; ++i)
    {
      Set(DynamicsGrayEnabled + i, 1);
      Set(DynamicsGrayThreshold + i, 6 + 2 * i);
    }
  }

  ManualAnimationClock mClock; // outlives the controls
  TempConfigDir mConfig;
  std::unique_ptr<StateTestMeter> mMeter = MakeStateTestMeter();
  TestImage mImage{20, 200};
};

TEST_F(ColourZoneTest, PositionsPlainAndTopAnchored)
{
  auto* loudness = Add(new LoudnessColorKnob(mMeter.get(), kBar));
  auto* dynamics = Add(new PLRColorKnob(mMeter.get(), kBar));
  struct Case
  {
    ColorKnobBase* bar;
    int offset; // -1: the bar has none
    double range;
    int threshold;
    double value;
    double position;
  };
  const Case cases[] = {
      {loudness, 0, 60, LoudnessBlueThreshold, -23, 37.0 / 60},
      {loudness, 0, 60, LoudnessBlueThreshold, -60, 0.0},
      {loudness, 0, 60, LoudnessBlueThreshold, 0, 1.0},
      {loudness, 10, 40, LoudnessBlueThreshold, -23, 7.0 / 40},
      {dynamics, -1, 24, DynamicsYellowThreshold, 12, 0.5},
      {dynamics, -1, 24, DynamicsYellowThreshold, 6.3, 6.3 / 24},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.value);
    if (c.offset >= 0)
      Set(LoudnessScaleOffset, c.offset);
    Set(c.bar == loudness ? LoudnessScaleRange : DynamicsScaleRange, c.range);
    Set(c.threshold, c.value);
    c.bar->RefreshPositions();
    const int zone = c.threshold == LoudnessBlueThreshold ? 2 : 3;
    EXPECT_NEAR(c.bar->GetPosition(zone), c.position, 1e-12);
  }

  // On the bar a position p lies at the share 0.025 + 0.95 p: the blue zone at -23 (purple
  // and everything above blue switched off by default) is taken just below it, nothing above.
  Set(LoudnessScaleOffset, 0);
  Set(LoudnessScaleRange, 60);
  Set(LoudnessBlueThreshold, -23);
  Draw(*loudness);
  const double share = 0.025 + 0.95 * 37.0 / 60;
  loudness->RefreshPositions();
  EXPECT_EQ(loudness->HitTestZone(share - 1e-3), 2);
  EXPECT_EQ(loudness->HitTestZone(share + 1e-3), -1);
}

TEST_F(ColourZoneTest, HitZonesFollowTheSwitchedOnZones)
{
  // Borders at the shares 0.2625, 0.3417, 0.4208, 0.5, 0.5792, 0.6583.
  auto* bar = Add(new PLRColorKnob(mMeter.get(), kBar));
  DynamicsDefaults();
  struct Case
  {
    double share;
    int all;       // every zone on
    int withoutTwo; // orange and yellow off
  };
  const Case cases[] = {
      {0.10, 0, 0}, {0.27, 0, 0},  // the bottom handle reaches 0.015 further
      {0.28, 1, 1}, {0.40, 2, 4},  {0.49, 3, 4},
      {0.65, 5, 5}, {0.70, -1, -1},
  };
  Draw(*bar);
  for (const Case& c : cases)
  {
    bar->OnMouseOver(10, YAt(c.share), kLeft);
    EXPECT_EQ(bar->GetSelectedZone(), c.all) << c.share;
  }
  Set(DynamicsOrangeEnabled, 0);
  Set(DynamicsYellowEnabled, 0);
  Draw(*bar);
  for (const Case& c : cases)
  {
    bar->OnMouseOver(10, YAt(c.share), kLeft);
    EXPECT_EQ(bar->GetSelectedZone(), c.withoutTwo) << c.share;
  }
  EXPECT_EQ(bar->HandleAnimation(5).GetDirection(), ControlAnimation::kBackward);
  bar->OnMouseOver(10, YAt(0.65), kLeft);
  EXPECT_EQ(bar->HandleAnimation(5).GetDirection(), ControlAnimation::kForward) << "the selected handle grows";
}

TEST_F(ColourZoneTest, DragsStopAtTheEnabledNeighbours)
{
  auto* bar = Add(new PLRColorKnob(mMeter.get(), kBar));
  struct Case
  {
    const char* name;
    std::vector<int> off; // enable parameters switched off
    int zone;
    double startShare;
    double toShare;
    double expected;
  };
  const Case cases[] = {
      {"green up past blue", {}, 4, 0.57, 0.9, 16},
      {"green down past yellow", {}, 4, 0.57, 0.1, 12},
      {"green down with orange and yellow off", {DynamicsOrangeEnabled, DynamicsYellowEnabled}, 4, 0.57, 0.1, 8},
      {"blue down to gray, only gray and blue on",
       {DynamicsRedEnabled, DynamicsOrangeEnabled, DynamicsYellowEnabled, DynamicsGreenEnabled}, 5, 0.65, 0.0, 6},
      {"blue up to twice the range, only gray and blue on",
       {DynamicsRedEnabled, DynamicsOrangeEnabled, DynamicsYellowEnabled, DynamicsGreenEnabled}, 5, 0.65, 5.0, 48},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.name);
    DynamicsDefaults();
    for (int p : c.off)
      Set(p, 0);
    Draw(*bar);
    bar->OnMouseDown(10, YAt(c.startShare), kLeft);
    ASSERT_EQ(bar->GetSelectedZone(), c.zone);
    bar->OnMouseDrag(10, YAt(c.toShare), 0, 0, kLeft);
    bar->OnMouseUp(10, YAt(c.toShare), kLeft);
    EXPECT_NEAR(Value(DynamicsGrayThreshold + c.zone), c.expected, 1e-9);
  }
}

TEST_F(ColourZoneTest, CtrlDragIsAQuarterAsFastAndResumesWithoutAJump)
{
  auto* bar = Add(new PLRColorKnob(mMeter.get(), kBar));
  DynamicsDefaults();
  Set(DynamicsOrangeEnabled, 0);
  Set(DynamicsGreenEnabled, 0); // yellow (12) moves between red (8) and blue (16)
  Draw(*bar);
  bar->OnMouseDown(10, 101, kLeft);
  ASSERT_EQ(bar->GetSelectedZone(), 3);
  struct Step
  {
    float y;
    const MouseModifiers& mod;
    double expected;
  };
  const Step steps[] = {
      {81, kLeft, 14.4}, // a tenth of the height: 2.4
      {81, kCtrl, 14.4}, // Ctrl pressed: the drag restarts here
      {61, kCtrl, 15.0}, // a tenth again, a quarter as fast
      {61, kLeft, 15.0}, // Ctrl released: no jump
      {56, kLeft, 15.6},
  };
  for (const Step& s : steps)
  {
    bar->OnMouseDrag(10, s.y, 0, 0, s.mod);
    EXPECT_NEAR(Value(DynamicsYellowThreshold), s.expected, 1e-9) << s.y;
  }
  bar->OnMouseUp(10, 56, kLeft);
  EXPECT_FALSE(bar->IsFineMode());
}

TEST_F(ColourZoneTest, ResetGoesToTheDefaultBetweenTheNeighbours)
{
  auto* bar = Add(new PLRColorKnob(mMeter.get(), kBar));
  DynamicsDefaults();
  Set(DynamicsYellowThreshold, 13);
  Draw(*bar);
  bar->OnMouseOver(10, YAt(0.53), kLeft);
  ASSERT_EQ(bar->GetSelectedZone(), 3);
  bar->OnMouseDblClick(10, YAt(0.53), kLeft);
  EXPECT_EQ(Value(DynamicsYellowThreshold), 12.0);

  // A right press resets the zone the last hit test found, clamped above orange.
  Set(DynamicsOrangeThreshold, 12.5);
  Set(DynamicsYellowThreshold, 13);
  bar->OnMouseDown(10, YAt(0.53), kRight);
  EXPECT_EQ(Value(DynamicsYellowThreshold), 12.5);
}

TEST_F(ColourZoneTest, SyncStoresTheClampedThresholdsInOrder)
{
  PLRColorKnob bar(mMeter.get(), kBar);
  Set(DynamicsScaleRange, 24);
  const double before[] = {6, 12, 4, 6, 9, 8};
  const double after[] = {6, 6, 4, 6, 8, 8}; // orange is off and stays where it was
  for (int i = 0; i < 6; ++i)
  {
    Set(DynamicsGrayThreshold + i, before[i]);
    Set(DynamicsGrayEnabled + i, i == 2 ? 0 : 1);
  }
  bar.SyncZonesFromParams();
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(Value(DynamicsGrayThreshold + i), after[i], 1e-9) << i;

  // The loudness bar stores whole numbers inside its top-anchored range.
  LoudnessColorKnob loudness(mMeter.get(), kBar);
  Set(LoudnessScaleOffset, 0);
  Set(LoudnessScaleRange, 60);
  Set(LoudnessGrayThreshold, -20);
  Set(LoudnessBlueThreshold, -23);
  loudness.SyncZonesFromParams();
  EXPECT_EQ(Value(LoudnessGrayThreshold), -23.0);
  EXPECT_EQ(Value(LoudnessBlueThreshold), -23.0);
}

TEST_F(ColourZoneTest, ThresholdKnobsTypedValuesAndHits)
{
  auto* bar = Add(new PLRColorKnob(mMeter.get(), kBar));
  auto* loudnessBar = Add(new LoudnessColorKnob(mMeter.get(), kBar));
  const RectF rect(40, 0, 160, 30);
  auto* yellow = Add(new ColorThreshKnob(mMeter.get(), bar, rect, ColorARGB(255, 251, 198, 72), "YELLOW",
                                         DynamicsYellowThreshold, DynamicsYellowEnabled, AutoColors, 48, false));
  auto* blue = Add(new ColorThreshKnob(mMeter.get(), loudnessBar, rect, ColorARGB(255, 120, 152, 203), "BLUE",
                                       LoudnessBlueThreshold, LoudnessBlueEnabled, -1, 20, true));
  Set(RelativeScale, 1);
  Set(LoudnessTarget, -23);
  DynamicsDefaults();

  // A dynamics threshold is no loudness: shown and stored as typed while relative mode is on.
  Set(DynamicsYellowThreshold, 12);
  EXPECT_EQ(yellow->ValueText(), "12.0");
  yellow->OnTextEntryDone("13");
  EXPECT_EQ(Value(DynamicsYellowThreshold), 13.0);
  yellow->OnTextEntryDone("20");
  EXPECT_EQ(Value(DynamicsYellowThreshold), 14.0) << "typed values stop at the green threshold";
  // A loudness threshold is offered and read around the target.
  Set(LoudnessBlueThreshold, -18);
  EXPECT_EQ(blue->ValueText(), "5");
  blue->OnTextEntryDone("2");
  EXPECT_EQ(Value(LoudnessBlueThreshold), -21.0);

  struct Hit
  {
    int enabled;
    int locked;
    bool hit;
  };
  const Hit hits[] = {{1, 0, true}, {0, 0, false}, {1, 1, false}};
  for (const Hit& h : hits)
  {
    Set(DynamicsYellowEnabled, h.enabled);
    Set(AutoColors, h.locked);
    EXPECT_EQ(yellow->IsHit(100, 15), h.hit) << h.enabled << h.locked;
  }
  auto* top = Add(new ColorThreshKnob(mMeter.get(), bar, rect, ColorARGB(255, 50, 46, 103), "PURPLE", -1, -1, -1,
                                      48, false));
  EXPECT_FALSE(top->IsHit(100, 15)) << "the top zone's knob has no threshold";
}

TEST_F(ColourZoneTest, ThresholdKnobsFadeTowardsTheBottomGreyWhenOffOrLocked)
{
  auto* bar = Add(new PLRColorKnob(mMeter.get(), kBar, mClock));
  auto* yellow = Add(new ColorThreshKnob(mMeter.get(), bar, RectF(0, 0, 20, 30), ColorARGB(255, 251, 198, 72),
                                         "YELLOW", DynamicsYellowThreshold, DynamicsYellowEnabled, AutoColors, 48,
                                         false, mClock));
  Set(GraphFillContrast, 0);
  Set(GraphFillSaturation, 100);
  struct Case
  {
    int enabled;
    int locked;
    ColorARGB color;
  };
  const Case cases[] = {
      {1, 0, ColorARGB(255, 251, 198, 72)},
      {0, 0, ColorARGB(255, 81, 94, 96)},  // the bottom zone's grey
      {1, 1, ColorARGB(255, 166, 146, 84)}, // half-way there
      {1, 0, ColorARGB(255, 251, 198, 72)},
  };
  for (const Case& c : cases)
  {
    Set(DynamicsYellowEnabled, c.enabled);
    Set(AutoColors, c.locked);
    Draw(*yellow);
    for (int ms = 0; ms < 700; ms += 6)
    {
      mClock.AdvanceMs(6);
      RectF dirty;
      editor().IsDirty(dirty);
    }
    EXPECT_EQ(yellow->CurrentColor(), c.color) << c.enabled << c.locked;
  }
}

TEST_F(ColourZoneTest, BarFrameFollowsTheTheme)
{
  auto* bar = Add(new PLRColorKnob(mMeter.get(), kBar));
  Draw(*bar);
  EXPECT_EQ(mImage.Red(0, 0), 97);
  EXPECT_EQ(mImage.Green(0, 0), 109);
  EXPECT_EQ(mImage.Blue(0, 0), 116);
}
} // namespace
