// The toggles, switches, push buttons and checkboxes on a plain editor: the shared press rule
// at exactly 0.5 with its host report and handler call, the switches that also save into the
// global settings, the greyed toggles that take no press, and a panel of every kind drawn at
// GUI scale 1 and 2, probed at the pill, thumb, accent and greyed colours.
#include "meter/controls/ButtonGeneric.h"
#include "meter/controls/Checkboxes.h"
#include "meter/controls/IconToggles.h"
#include "meter/controls/InvertTimeCodeButton.h"
#include "meter/controls/OnOffSwitches.h"
#include "meter/controls/ToogleButton.h"
#include "meter/controls/WindowButtons.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/ParameterTable.h"
#include "meter/presets/GlobalSettings.h"
#include "tests/meter/displays/support_controls.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace Param;

// Sixty redraw checks of 6 ms: every 0.3 s and 0.6 s run is over.
void Settle(DisplayBench& bench)
{
  // 120 steps of 6 ms advance the clock by 720 ms, past the longest run of 0.6 s.
  for (int i = 0; i < 120; ++i)
  {
    bench.clock.AdvanceMs(6);
    RectF dirty;
    // The answer and the rectangle are dropped; the poll itself is wanted, once per step, so that
    // running animations see the time pass gradually.
    bench.editor->IsDirty(dirty);
  }
}

// Builds a new GlobalSettings for each question, so the answer comes from the records as they are
// read now and not from state kept by an earlier object. A record whose flag is kFlagEmpty does
// not count as saved.
bool SavedGlobally(IPlugBase& plug, int paramIdx)
{
  const std::vector<GlobalRecord> records = GlobalSettings(plug, GlobalSettingsExcludedParams()).ReadRecords();
  return std::any_of(records.begin(), records.end(),
                     [&](const GlobalRecord& r) { return r.paramIdx == paramIdx && r.flag != GlobalSettings::kFlagEmpty; });
}

// One row of the press test. The row brings its own factory and accessor, so a single loop can
// drive unrelated control classes through IControl.
struct Toggle
{
  const char* name;
  // A factory and not a finished control, because each row gets a new bench, and the control needs
  // that bench's plug and clock. It is called twice per row, for the toggle and its twin.
  std::function<IControl*(DisplayBench&)> make;
  int param;
  // Compared for equality after the press, so false means that the press must leave no record.
  bool savesGlobally;
  // The state animation a value of exactly 0.5 runs toward: on or off.
  std::function<const ControlAnimation*(IControl*)> state;
  // Read only when state returns an animation; in the rows without one the value has no effect.
  bool halfDrawsOn;
};

// Each rectangle starts at (10, 10) and contains (15, 15), the point used for the presses. The
// casts in the state accessors hold only for a control made by the same row.
std::vector<Toggle> Toggles()
{
  // A null animation makes the test skip the check of the draw at 0.5; the press checks still run.
  const auto none = [](IControl*) -> const ControlAnimation* { return nullptr; };
  return {
      {"AUTO", [](DisplayBench& b) { return new ToogleButton(&b.plug, RectF(10, 10, 70, 30), AutoClear, "AUTO", false, b.clock); },
       AutoClear, false, [](IControl* c) { return &static_cast<ToogleButton*>(c)->OnAnimation(); }, true},
      {"bars tab", [](DisplayBench& b) { return new HideTopBottomBarsButton(&b.plug, RectF(10, 10, 50, 40), b.clock); },
       HideTopBottomBars, false, none, false},
      {"tracking", [](DisplayBench& b) { return new TrackingSwitch(&b.plug, RectF(10, 10, 35, 40), b.clock); },
       GraphTracking, false, [](IControl* c) { return &static_cast<TrackingSwitch*>(c)->OnAnimation(); }, false},
      {"sync paused",
       [](DisplayBench& b) { return new TrackingSyncPausedSwitch(&b.plug, RectF(10, 10, 35, 20), b.clock); },
       SyncPlayheadWhilePaused, false,
       [](IControl* c) { return &static_cast<TrackingSyncPausedSwitch*>(c)->OnAnimation(); }, false},
      {"time count",
       [](DisplayBench& b) { return new InvertTimeCodeButton(&b.plug, RectF(10, 10, 30, 25), InvertTimeCount, b.clock); },
       InvertTimeCount, false, none, false},
      {"play/pause", [](DisplayBench& b) { return new PlayPauseSwitch(&b.plug, RectF(10, 10, 40, 40), b.clock); },
       PlayPause, false, [](IControl* c) { return &static_cast<PlayPauseSwitch*>(c)->RunningAnimation(); }, true},
      {"display G",
       [](DisplayBench& b) { return new DisplaySwitch(&b.plug, RectF(10, 10, 35, 35), ShowRelativeGateBar, "G", b.clock); },
       ShowRelativeGateBar, true, [](IControl* c) { return &static_cast<DisplaySwitch*>(c)->StateAnimation(); },
       false},
      {"material",
       [](DisplayBench& b) { return new MaterialDesignSwitch(&b.plug, RectF(10, 10, 68, 37), TruePeakAlerts, b.clock); },
       TruePeakAlerts, true, [](IControl* c) { return &static_cast<MaterialDesignSwitch*>(c)->ThumbAnimation(); },
       true},
  };
}

// Runs every row through the same sequence: the draw at 0.5, a press on, a press off, a press
// while greyed and a press when enabled again. Each step starts from the value the one before
// left, so their order matters.
TEST(Switches, APressAtExactlyHalfTurnsOnThroughTheEditorPathAndExactlyHalfDrawsAsEachSwitchReadsIt)
{
  for (const Toggle& t : Toggles())
  {
    SCOPED_TRACE(t.name);
    // Declared before the bench, so it is set up first and removed last. A new one per row keeps a
    // record saved by one switch out of the next row's check.
    TempConfigDir config;
    DisplayBench bench(120, 60);
    IControl* toggle = bench.Add(t.make(bench));
    // Another control on the same parameter, as the builder sometimes places one.
    IControl* twin = bench.Add(t.make(bench));

    // Sets the undecided value directly, without a press. Some switches draw it as on and others
    // as off, while the press below treats it alike for all.
    toggle->SetValue(0.5);
    if (const ControlAnimation* state = t.state(toggle))
    {
      // The draw sets the state animation running, and settling lets it reach its end, so the
      // value compared is exactly 0 or 1.
      bench.Draw(*toggle);
      Settle(bench);
      EXPECT_EQ(state->GetValue(), t.halfDrawsOn ? 1.0 : 0.0) << "the draw at exactly 0.5";
    }

    // Cleared so that the entries found below come from the press and not from setup.
    bench.plug.calls.clear();
    // Called on the control itself, since the twin covers the same place. The value is still 0.5,
    // which is not above 0.5, so the press goes to 1 and not to 0.
    toggle->OnMouseDown(15, 15, MouseModifiers(true));
    EXPECT_EQ(bench.plug.GetParam(t.param)->Value(), 1.0) << "above 0.5 is the only way off";
    EXPECT_EQ(toggle->GetValue(), 1.0);
    // The twin was not pressed; it has to follow through the shared parameter.
    EXPECT_EQ(twin->GetValue(), 1.0);
    const std::string index = std::to_string(t.param);
    // The search accepts the entry anywhere in the list, so neither the order of the host report
    // and the handler call nor other entries matter.
    EXPECT_NE(std::find(bench.plug.calls.begin(), bench.plug.calls.end(), "host " + index), bench.plug.calls.end());
    EXPECT_NE(std::find(bench.plug.calls.begin(), bench.plug.calls.end(), "change " + index + " 2"),
              bench.plug.calls.end());
    EXPECT_EQ(SavedGlobally(bench.plug, t.param), t.savesGlobally);

    // Now the value is 1, above 0.5, so the same press turns it off.
    toggle->OnMouseDown(15, 15, MouseModifiers(true));
    EXPECT_EQ(bench.plug.GetParam(t.param)->Value(), 0.0);
    EXPECT_EQ(twin->GetValue(), 0.0);

    // The editor delivers no press to a greyed toggle.
    toggle->GrayOut(true);
    // The twin lies on the same rectangle and could take the editor's press in place of the greyed
    // toggle.
    twin->Hide(true);
    // This press goes through the editor, because the greyed state is honoured on the way to the
    // control; a direct call as above would bypass that.
    bench.editor->OnMouseDown(15, 15, MouseModifiers(true));
    // Ends the first press before the next one begins.
    bench.editor->OnMouseUp(15, 15, MouseModifiers(true));
    EXPECT_EQ(bench.plug.GetParam(t.param)->Value(), 0.0) << "greyed";
    toggle->GrayOut(false);
    // The same point with the grey removed. The change from 0 to 1 proves that the earlier press
    // failed because of the grey state and not because it missed the control.
    bench.editor->OnMouseDown(15, 15, MouseModifiers(true));
    EXPECT_EQ(bench.plug.GetParam(t.param)->Value(), 1.0) << "enabled again";
  }
}

// Pixels of the logical rect within 12 per channel of the colour.
int CountNear(const RenderTarget& target, const RectF& r, int red, int green, int blue)
{
  // Samples one point per logical unit, at its centre, so a 20 by 20 box gives 400 points at
  // either scale and the limits used below fit both.
  int count = 0;
  for (double y = r.top + 0.5; y < r.bottom; y += 1.0)
    for (double x = r.left + 0.5; x < r.right; x += 1.0)
    {
      const SheetColor c = target.At(x, y);
      if (std::abs(c.r - red) <= 12 && std::abs(c.g - green) <= 12 && std::abs(c.b - blue) <= 12)
        ++count;
    }
  return count;
}

// Compares neighbouring channels only, so red and blue may differ by up to 6: 100, 103, 106 still
// passes.
bool Grey(const SheetColor& c)
{
  return std::abs(c.r - c.g) <= 3 && std::abs(c.g - c.b) <= 3;
}

// Draws all the controls into one picture and then probes it. The probes use logical coordinates,
// so the same expectations apply at both scales.
TEST(Switches, APanelOfEveryKindDrawnAtGuiScaleOneAndTwo)
{
  const ColorARGB accent(255, 101, 148, 245);
  for (const double scale : {1.0, 2.0})
  {
    SCOPED_TRACE(scale);
    DisplayBench bench(400, 190, scale);
    DefaultParamsPlug& plug = bench.plug;
    // Sets the value of this one control and leaves others on the same parameter alone. That lets
    // the panel show AutoClear off in a material switch and on in a pill at the same time.
    const auto on = [&](IControl* c) { c->SetValue(1.0); return c; };
    // The rectangles do not overlap, so a probe inside one sees a single control over the
    // background.
    const RectF displayOn(20, 20, 45, 45), displayOff(50, 20, 75, 45);
    const RectF materialOn(90, 19, 148, 46), materialOff(160, 19, 218, 46), materialGreyed(230, 19, 288, 46);
    const RectF autoOn(300, 22, 360, 42), intLraOff(300, 52, 360, 72);
    const RectF trackingOn(20, 60, 45, 90), syncOn(60, 70, 85, 80), paused(100, 60, 130, 90), measuring(140, 60, 170, 90);
    const RectF barsTab(180, 60, 220, 90), highlighted(230, 90, 390, 115), plainButton(230, 125, 390, 150);
    const RectF reset(20, 110, 140, 150), checked(160, 115, 180, 135), unchecked(190, 115, 210, 135);
    const RectF greyedAuto(20, 160, 80, 180);
    plug.Set(PlayPause, 1);
    // The checkboxes get no SetValue in the list; their state comes from the parameters, this one
    // at 1 and CompressGraphs at 0.
    plug.Set(ShowDynamicsTargets, 1);
    std::vector<IControl*> panel = {
        on(bench.Add(new DisplaySwitch(&plug, displayOn, ShowShortTermGraph, "S", bench.clock))),
        bench.Add(new DisplaySwitch(&plug, displayOff, ShowDialogueIndication, "D", bench.clock)),
        on(bench.Add(new MaterialDesignSwitch(&plug, materialOn, TruePeakAlerts, bench.clock))),
        bench.Add(new MaterialDesignSwitch(&plug, materialOff, AutoClear, bench.clock)),
        on(bench.Add(new MaterialDesignSwitch(&plug, materialGreyed, PauseIntegratedRange, bench.clock))),
        on(bench.Add(new ToogleButton(&plug, autoOn, AutoClear, "AUTO", false, bench.clock))),
        bench.Add(new ToogleButton(&plug, intLraOff, PauseIntegratedRange, "INT-LRA", true, bench.clock)),
        on(bench.Add(new TrackingSwitch(&plug, trackingOn, bench.clock))),
        on(bench.Add(new TrackingSyncPausedSwitch(&plug, syncOn, bench.clock))),
        bench.Add(new PlayPauseSwitch(&plug, paused, bench.clock)),
        on(bench.Add(new PlayPauseSwitch(&plug, measuring, bench.clock))),
        bench.Add(new HideTopBottomBarsButton(&plug, barsTab, bench.clock)),
        bench.Add(new ButtonGeneric(&plug, highlighted, ChangelogButton, "CHANGELOG", nullptr, true, bench.clock)),
        bench.Add(new ButtonGeneric(&plug, plainButton, ResetAllSettingsButton, "RESET ALL SETTINGS", nullptr, false,
                                    bench.clock)),
        bench.Add(new ResetWindowSize(&plug, reset, bench.clock)),
        bench.Add(new ParameterCheckbox(&plug, checked, ShowDynamicsTargets, bench.clock)),
        bench.Add(new ParameterCheckbox(&plug, unchecked, CompressGraphs, bench.clock)),
        on(bench.Add(new ToogleButton(&plug, greyedAuto, AutoClear, "AUTO", false, bench.clock))),
    };
    plug.Set(CompressGraphs, 0);
    // Index 4 is the material switch at materialGreyed, and the last entry is the greyed AUTO
    // pill. Inserting a control before them or appending one moves the grey to another control.
    panel[4]->GrayOut(true);
    panel.back()->GrayOut(true);
    // Clears once and then draws every control with false, so the later ones add to the picture
    // instead of replacing it.
    const auto drawPanel = [&]
    {
      bench.target.Clear();
      for (IControl* control : panel)
        bench.Draw(*control, false);
    };
    drawPanel(); // starts every run toward its state
    Settle(bench);
    // The first picture shows the animations at their start; the probes need this one, drawn after
    // they ended.
    drawPanel();
    bench.target.WritePng("switch_panel_" + std::to_string(static_cast<int>(scale)) + ".png");
    const RenderTarget& t = bench.target;

    // Display switches: the blue disc when on, the grey one when off (away from the letter).
    EXPECT_TRUE(ColorNear(t.At(displayOn.left + 4, 32.5), accent.r, accent.g, accent.b, 3));
    EXPECT_TRUE(ColorNear(t.At(displayOff.left + 4, 32.5), 97, 109, 116, 3));
    // Material switches, inset 4 by 3.5, scaled to 93 %: the fill and the thumb.
    EXPECT_TRUE(ColorNear(t.At(materialOn.left + 10, 32.5), accent.r, accent.g, accent.b, 3)) << "filled track";
    // The inset leaves 50 by 20 of the 58 by 27 rectangle, and 93 % of that is 46.5 by 18.6. The
    // thumb probes mirror each other, 14.5 from the right edge when on and 14.5 from the left when
    // off.
    EXPECT_TRUE(ColorNear(t.At(materialOn.right - 14.5, 32.5), 250, 250, 250, 3)) << "thumb at the right end";
    EXPECT_TRUE(ColorNear(t.At(materialOff.left + 14.5, 32.5), 250, 250, 250, 3)) << "thumb at the left end";
    // Over the background 26, 28, 32, white at 0.2 gives about 26 + 0.2 * 229 = 72 in red, within
    // the tolerance of 4.
    EXPECT_TRUE(ColorNear(t.At(materialOff.right - 10, 32.5), 71, 72, 76, 4)) << "the plain track, white at 0.2";
    const SheetColor greyed = t.At(materialGreyed.left + 10, 32.5);
    // The exact shade is left open: the channels must agree, and the next check bounds the
    // brightness.
    EXPECT_TRUE(Grey(greyed)) << greyed.r << " " << greyed.g << " " << greyed.b;
    EXPECT_LT(greyed.r, 150) << "at 70 % brightness";
    // Toggle pills: "AUTO" on is blue, the inverted "INT-LRA" is blue while off.
    EXPECT_TRUE(ColorNear(t.At(autoOn.left + 6, 32), accent.r, accent.g, accent.b, 3));
    EXPECT_TRUE(ColorNear(t.At(intLraOff.left + 6, 62), accent.r, accent.g, accent.b, 3));
    // Black at 150/255 leaves 105/255 of the accent: 101 becomes 42, 148 becomes 61 and 245
    // becomes 101.
    EXPECT_TRUE(ColorNear(t.At(greyedAuto.left + 6, 170), 42, 61, 101, 3)) << "covered by black at 150/255";
    // Icons: an orange play-to-end sign and loop; the discs of the pause and resume signs.
    EXPECT_GT(CountNear(t, trackingOn, 229, 127, 0), 40);
    // The loop's rectangle has only 25 by 10 = 250 sample points, hence a lower limit than for the
    // larger sign.
    EXPECT_GT(CountNear(t, syncOn, 229, 127, 0), 10);
    EXPECT_TRUE(ColorNear(t.At(paused.left + 3, 75), accent.r, accent.g, accent.b, 3)) << "paused: blue";
    EXPECT_TRUE(ColorNear(t.At(measuring.left + 3, 75), 97, 109, 116, 3)) << "measuring: grey";
    EXPECT_TRUE(ColorNear(t.At(measuring.left + 10, 75), 250, 250, 250, 3)) << "the left pause bar";
    // Counts in a 12 by 14 area inside the disc, so the sign's exact outline does not matter.
    EXPECT_GT(CountNear(t, RectF(paused.left + 8, 68, paused.left + 20, 82), 250, 250, 250), 20) << "resume sign";
    // The bars tab in the light theme, inset by 5.
    EXPECT_TRUE(ColorNear(t.At(200, 75), 199, 199, 199, 3));
    // Push buttons: the highlighted box in accent blue, the plain one translucent grey.
    EXPECT_TRUE(ColorNear(t.At(highlighted.left + 8, 102.5), accent.r, accent.g, accent.b, 3));
    const SheetColor plainBox = t.At(plainButton.left + 8, 137.5);
    // The bare background would fail here, as its green and blue differ by 4, so the box must
    // really have been drawn.
    EXPECT_TRUE(Grey(plainBox));
    EXPECT_GT(plainBox.r, 70);
    EXPECT_GT(CountNear(t, plainButton, 250, 250, 250), 30) << "the label";
    EXPECT_GT(CountNear(t, reset, 250, 250, 250), 30) << "RESET";
    // Checkboxes: a solid blue box with the white tick, and a near-white frame round the background.
    EXPECT_GT(CountNear(t, checked, accent.r, accent.g, accent.b), 100);
    // The tick covers few points, so a count is steadier than a probe at one place.
    EXPECT_GT(CountNear(t, checked, 250, 250, 250), 10);
    // Zero leaves no room for a stray blue point in the open box.
    EXPECT_EQ(CountNear(t, unchecked, accent.r, accent.g, accent.b), 0);
    EXPECT_TRUE(ColorNear(t.At(200, 125), 26, 28, 32, 2)) << "the open box shows the background";
    EXPECT_GT(CountNear(t, unchecked, 250, 250, 250), 20) << "its frame";
  }
}

// The time-count arrow, drawn large: its head lies in the right end of the shaft while the count
// runs forward, in the left end when reversed; grey where the mode has no direction.
const RectF kArrowRect(10, 10, 110, 40);
// Inside the head at either end, just above the shaft.
constexpr double kRightHeadX = 93, kLeftHeadX = 27, kHeadY = 22;

// The first settling ends runs already under way, the first draw starts those toward the current
// state, the second settling ends them, and the last draw shows the result. With a single draw the
// picture could catch the head in mid-slide.
void DrawSettled(DisplayBench& bench, IControl& control)
{
  Settle(bench);
  bench.Draw(control);
  Settle(bench);
  bench.Draw(control);
}

// Direction and grey are separate results. In system time the arrow is grey in both rows, yet its
// head still changes ends; in time code it is grey and the head sits at the left although the
// parameter is 0.
TEST(TimeCountButton, TheHeadFollowsTheDirectionAndTheModeGreysIt)
{
  const struct
  {
    const char* name;
    int mode;
    int reversed;
    bool headRight;
    bool grey;
  } cases[] = {
      {"elapsed forward", 0, 0, true, false},   {"elapsed reversed", 0, 1, false, false},
      {"continuous forward", 3, 0, true, false}, {"time code ignores 85", 1, 0, false, true},
      {"system time forward", 2, 0, true, true}, {"system time reversed", 2, 1, false, true},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    DisplayBench bench(120, 50);
    // Both parameters are set before the button exists, so it is built with the mode and direction
    // already in place.
    bench.plug.Set(Param::MeasurementMode, c.mode);
    bench.plug.Set(InvertTimeCount, c.reversed);
    auto* button = bench.Add(new InvertTimeCodeButton(&bench.plug, kArrowRect, InvertTimeCount, bench.clock));
    DrawSettled(bench, *button);
    EXPECT_EQ(button->IsGrayed(), c.grey);
    const ColorARGB color = InvertTimeCodeButton::ArrowColor(c.grey ? 1.0 : 0.0);
    // The two probes mirror each other about the arrow's centre at 60: 60 + 33 = 93 and 60 - 33 =
    // 27. Checking both ends rules out a head drawn twice.
    const double headX = c.headRight ? kRightHeadX : kLeftHeadX, emptyX = c.headRight ? kLeftHeadX : kRightHeadX;
    EXPECT_TRUE(ColorNear(bench.target.At(headX, kHeadY), color.r, color.g, color.b, 3));
    // The wide tolerance makes this check stricter, as even a faint trace of the head would fail.
    // The grey arrow still differs enough from the background: 81 - 26 = 55 in red, above 40.
    EXPECT_FALSE(ColorNear(bench.target.At(emptyX, kHeadY), color.r, color.g, color.b, 40));
  }
  // The loop takes its expected colour from ArrowColor itself, so fixed numbers are needed to
  // catch a change in that function.
  EXPECT_EQ(InvertTimeCodeButton::ArrowColor(0.0), ColorARGB(255, 254, 184, 50));
  EXPECT_EQ(InvertTimeCodeButton::ArrowColor(1.0), ColorARGB(255, 81, 94, 96));
}

// Follows one button from rest through hover, press, and leaving and returning. Direction says at
// which end the head sits, 1 for right and 0 for left; Hover says how far the preview has run.
TEST(TimeCountButton, HoverPreviewsTheOtherDirectionInPlaceAndAPressSlidesTheHead)
{
  DisplayBench bench(120, 50);
  bench.plug.Set(InvertTimeCount, 0);
  auto* button = bench.Add(new InvertTimeCodeButton(&bench.plug, kArrowRect, InvertTimeCount, bench.clock));
  DrawSettled(bench, *button);
  const ColorARGB amber = InvertTimeCodeButton::ArrowColor(0.0);
  // Pointing right, the head is thin near its base's far side; pointing left it is wide there.
  const double nearTip = kArrowRect.right - 10;
  // With the head pointing right, the probe at x = 100 lies outside it, so finding amber there
  // later shows that the head has turned.
  EXPECT_FALSE(ColorNear(bench.target.At(nearTip, kHeadY), amber.r, amber.g, amber.b, 40)) << "points right";

  button->OnMouseOver(50, 25, MouseModifiers());
  DrawSettled(bench, *button);
  // Hovering turns the head but leaves Direction alone; only the press moves it.
  EXPECT_EQ(button->Direction().GetValue(), 1.0) << "the head stays at the right end";
  EXPECT_TRUE(ColorNear(bench.target.At(nearTip, kHeadY), amber.r, amber.g, amber.b, 3)) << "and points left";

  button->OnMouseDown(50, 25, MouseModifiers(true));
  // The press changes the parameter at once, while the head slides over the following steps.
  EXPECT_EQ(bench.plug.GetParam(InvertTimeCount)->Value(), 1.0);
  button->OnMouseOver(50, 25, MouseModifiers()); // still pressed: no preview
  DrawSettled(bench, *button);
  // The pointer is still over the button, yet the preview has run back to 0; otherwise the head
  // would point against the direction just chosen.
  EXPECT_EQ(button->Hover().GetValue(), 0.0);
  EXPECT_EQ(button->Direction().GetValue(), 0.0);
  EXPECT_TRUE(ColorNear(bench.target.At(kLeftHeadX, kHeadY), amber.r, amber.g, amber.b, 3)) << "slid to the left";

  // Leaving is enough to allow the preview again; no release of the mouse is sent in between.
  button->OnMouseOut();
  button->OnMouseOver(50, 25, MouseModifiers());
  DrawSettled(bench, *button);
  EXPECT_EQ(button->Hover().GetValue(), 1.0) << "out and in again previews";
}
} // namespace
