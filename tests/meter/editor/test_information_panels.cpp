// The information panels: the help page's debug text on real meters of each deliverable, the
// preset-information popup's rows, units and geometry, and the readouts' re-measurement tint,
// on a headless editor and a manual clock.
#include "meter/editor/InformationPanels.h"

#include "meter/core/ParameterIndex.h"
#include "tests/meter/displays/support_controls.h"
#include "tests/meter/support_state.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace
{
// Tests what three information controls show: the debug text, the popup with a preset's target and
// limits, and the tint behind the readouts while a range is selected. The text builders are called
// directly on a meter or plug-in whose parameters each case sets. The drawn controls sit on a
// DisplayBench, where TickAndDraw moves the manual clock, lets the editor check for changes and
// draws, so animations run without real time. Pixels are then compared with the bench's cleared
// background (26, 28, 32).
struct KindMeter : StateTestMeter
{
  int kind = kApiStandalone;
  int GetApiKind() override { return kind; }
};

// Every limit of the popup's rows at its range end, so a case lists only what it sets.
const int kLimitParams[] = {Param::IntegratedAlertLow,      Param::IntegratedAlertHigh,   Param::IntegratedDialAlertLow,
                            Param::IntegratedDialAlertHigh, Param::RangeAlertLow,         Param::RangeAlertHigh,
                            Param::RangeDialAlertLow,       Param::RangeDialAlertHigh,    Param::AverageDynamicsAlertLow,
                            Param::AverageDynamicsAlertHigh, Param::MomentaryMaxAlertLow, Param::MomentaryMaxAlertHigh,
                            Param::ShortTermMaxAlertLow,    Param::ShortTermMaxAlertHigh, Param::TruePeakMaxAlertLow,
                            Param::TruePeakMax,             Param::ShortTermAlertLow,     Param::ShortTermAlertHigh,
                            Param::DynamicsAlertLow,        Param::DynamicsAlertHigh};

// The editor's redraw checks at the window's 6 ms, each followed by a draw of the control.
void TickAndDraw(DisplayBench& display, IControl& control, double ms)
{
  // Rounds up to whole steps of 6 ms: 12 gives 2 ticks, while 400 gives 67 ticks and moves the
  // clock by 402 ms.
  for (double t = 0; t < ms; t += 6)
  {
    display.clock.AdvanceMs(6);
    RectF dirty;
    // Called for its effect on the editor's controls; the dirty rectangle itself is not used,
    // since the control is drawn on every tick anyway.
    display.editor->IsDirty(dirty);
    display.Draw(control);
  }
}

void ClearLimits(DefaultParamsPlug& plug)
{
  // Even entries go to their minimum and odd ones to their maximum, so kLimitParams must keep its
  // low, high order. An entry added without its partner would turn round every limit after it.
  for (size_t i = 0; i < std::size(kLimitParams); ++i)
  {
    IParam* p = plug.GetParam(kLimitParams[i]);
    p->Set(i % 2 == 0 ? p->GetMin() : p->GetMax());
  }
}
} // namespace

TEST(DebugInfo, NamesTheDeliverableAndCountsTheLeadingConnectedChannels)
{
  TempConfigDir config;
  struct Row
  {
    int kind;
    std::initializer_list<bool> inputs; // connection of the first channels; the rest unconnected
    std::initializer_list<bool> outputs;
    // Passed as both host channel values: 1 reads MONO, 2 reads STEREO, and -1 leaves the
    // configuration's name empty.
    int64_t busChannels;
    const char* text;
  };
  const Row rows[] = {
      {kApiStandalone, {}, {}, -1,
       "HELPER INFORMATION:\n\nLinux Application 64 Bit\nSoftware GUI Rendering\n\nBus Configuration: \n"
       "Input Channels: 0\nOutput Channels: 0"},
      {kApiVst3, {true, true}, {true, true}, 2,
       "HELPER INFORMATION:\n\nLinux VST3 64 Bit\nSoftware GUI Rendering\n\nBus Configuration: STEREO\n"
       "Input Channels: 2\nOutput Channels: 2"},
      // A gap ends the count; a list whose first channel is unconnected counts 0.
      {kApiVst2, {true, false, true}, {false, true}, 1,
       "HELPER INFORMATION:\n\nLinux VST2 64 Bit\nSoftware GUI Rendering\n\nBus Configuration: MONO\n"
       "Input Channels: 1\nOutput Channels: 0"},
      {kApiAax, {true}, {true}, 2,
       "HELPER INFORMATION:\n\nLinux AAX 64 Bit\nSoftware GUI Rendering\n\nBus Configuration: STEREO\n"
       "Input Channels: 1\nOutput Channels: 1"},
  };
  for (const Row& row : rows)
  {
    KindMeter meter;
    meter.kind = row.kind;
    // Everything is disconnected first, so that only the channels a row lists as true are
    // connected and the expected counts do not depend on the meter's defaults.
    meter.SetInputChannelConnections(0, meter.NInChannels(), false);
    meter.SetOutputChannelConnections(0, meter.NOutChannels(), false);
    int i = 0;
    for (bool on : row.inputs)
      meter.SetInputChannelConnections(i++, 1, on);
    i = 0;
    for (bool on : row.outputs)
      meter.SetOutputChannelConnections(i++, 1, on);
    meter.SetHostChannelValues(row.busChannels, row.busChannels);
    EXPECT_EQ(DebugInfo::Text(meter), row.text) << "kind " << row.kind;
  }
}

TEST(DebugInfo, DrawsItsTextInsideTheInsetPanel)
{
  DisplayBench b(300, 200);
  auto* info = b.Add(new DebugInfo(&b.plug, RectF(10, 10, 290, 190)));
  b.Draw(*info);
  // The counted area lies 10 inside the control's rectangle on each side. The tolerance of 60
  // passes over shades close to the background, so only the light text counts.
  EXPECT_GT(b.target.CountNot(20, 20, 280, 180, 26, 28, 32, 60), 50) << "light text";
  EXPECT_EQ(b.target.CountNot(0, 0, 300, 8, 26, 28, 32), 0) << "nothing outside the rect";
}

TEST(PresetTargetsInfo, RowGroupsKeepEachValueOnItsRowsLine)
{
  struct Row
  {
    const char* name;
    std::initializer_list<std::pair<int, double>> params;
    PresetTargetsInfo::Group one, two;
  };
  // Each column is a block of lines that has to match the labels. A row without a value below one
  // that has a value leaves its line break, as in "-10.0\n", but empty rows above the first value
  // add nothing: "5.0" stands alone for the second of two rows. In the relative case the limit
  // reads -22 - (-23) = 1.0.
  const Row rows[] = {
      {"integrated range and a true-peak maximum",
       {{Param::IntegratedAlertLow, -24}, {Param::IntegratedAlertHigh, -22}, {Param::TruePeakMax, -1}},
       {"INTEGRATED\nTRUE PEAK HOLD", "-24.0\n", "-22.0\n-1.0", "LUFS\n", "LUFS\ndB"},
       {}},
      {"relative scale: loudness limits from the target, others as they are",
       {{Param::RelativeScale, 1}, {Param::LoudnessTarget, -23}, {Param::IntegratedAlertHigh, -22},
        {Param::TruePeakMax, -1}, {Param::RangeAlertHigh, 15}},
       {"INTEGRATED\nLOUDNESS RANGE\nTRUE PEAK HOLD", "", "1.0\n15.0\n-1.0", "", "LU\nLU\ndB"},
       {}},
      {"a lower limit only on a group's last row lands on the last line",
       {{Param::ShortTermAlertHigh, -10}, {Param::DynamicsAlertLow, 5}},
       {},
       {"SHORT TERM\nREALTIME DYNAMICS", "5.0", "-10.0\n", "LU", "LUFS\n"}},
      {"LKFS names the loudness unit",
       {{Param::UseLkfsUnit, 1}, {Param::MomentaryMaxAlertLow, -40}},
       {"MOMENTARY HOLD", "-40.0", "", "LKFS", ""},
       {}},
      {"limits within 0.001 of their ends leave the row out",
       {{Param::IntegratedAlertLow, -70 + 0.0005}},
       {},
       {}},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    // A new plug-in for each row, so that flags such as RelativeScale or UseLkfsUnit do not carry
    // over.
    DefaultParamsPlug plug;
    ClearLimits(plug);
    for (const auto& [index, value] : row.params)
      plug.Set(index, value);
    for (int group : {1, 2})
    {
      const PresetTargetsInfo::Group g = PresetTargetsInfo::BuildGroup(plug, group);
      const PresetTargetsInfo::Group& want = group == 1 ? row.one : row.two;
      EXPECT_EQ(g.labels, want.labels) << group;
      EXPECT_EQ(g.minValues, want.minValues) << group;
      EXPECT_EQ(g.maxValues, want.maxValues) << group;
      EXPECT_EQ(g.minUnits, want.minUnits) << group;
      EXPECT_EQ(g.maxUnits, want.maxUnits) << group;
    }
  }
}

TEST(PresetTargetsInfo, TheTargetRowNeverReadsLU)
{
  DefaultParamsPlug plug;
  plug.Set(Param::LoudnessTarget, -16);
  // The relative scale turns the unit of loudness limits into LU, as the rows above show; a target
  // measured against itself would read 0.0, so it stays absolute.
  plug.Set(Param::RelativeScale, 1);
  EXPECT_EQ(PresetTargetsInfo::TargetText(plug), "-16.0") << "the target's own value";
  EXPECT_STREQ(PresetTargetsInfo::TargetUnit(plug), "LUFS");
  plug.Set(Param::UseLkfsUnit, 1);
  EXPECT_STREQ(PresetTargetsInfo::TargetUnit(plug), "LKFS");
}

namespace
{
struct PopupBench
{
  explicit PopupBench(const RectF& icon) : display(1390, 630)
  {
    display.editor->SetLogicalSize(1390, 630);
    display.editor->SetMouseOverTracking(true);
    // Clears the limits before setting three of them: the integrated pair fills the first group
    // and the short-term limit the second, so the popup has both groups to lay out.
    ClearLimits(display.plug);
    display.plug.Set(Param::IntegratedAlertLow, -24);
    display.plug.Set(Param::IntegratedAlertHigh, -22);
    display.plug.Set(Param::ShortTermAlertHigh, -10);
    info = display.Add(new PresetTargetsInfo(&display.plug, icon, display.clock));
  }
  void Tick(double ms) { TickAndDraw(display, *info, ms); }
  DisplayBench display;
  PresetTargetsInfo* info = nullptr;
};
} // namespace

TEST(PresetTargetsInfo, HoverOpensThePopupAboveTheIconAndLeavingClosesIt)
{
  PopupBench b(RectF(310, 570, 330, 590));
  // Two ticks without the mouse over the icon must leave the panel rectangle all zero, which is
  // how a closed popup is told from an open one.
  b.Tick(12);
  EXPECT_TRUE(b.info->GetPanelRect().IsAllZero());
  b.info->OnMouseOver(320, 580, MouseModifiers());
  b.Tick(400);
  const RectF panel = b.info->GetPanelRect();
  EXPECT_FLOAT_EQ(panel.bottom, 570 - 32);
  EXPECT_FLOAT_EQ((panel.left + panel.right) / 2, 320);
  EXPECT_GT(panel.H(), 100) << "target row and two groups";
  // The draw rectangle spans panel and icon with 36 to spare around them, so its bottom is 590 +
  // 36 = 626, well below the panel's own 538.
  const RectF draw = b.info->GetDrawRect();
  EXPECT_FLOAT_EQ(draw.left, panel.left - 36);
  EXPECT_FLOAT_EQ(draw.top, panel.top - 36);
  EXPECT_FLOAT_EQ(draw.bottom, 590 + 36);
  // Light theme: the panel is near white where no text lies (its top-left corner).
  EXPECT_TRUE(ColorNear(b.display.target.At(panel.left + 3, panel.top + 3), 250, 250, 250, 3));
  EXPECT_TRUE(b.display.target.WritePng("preset_targets_info.png"));

  // The theme changes while the popup is open, and the panel must follow without another hover.
  b.display.plug.Set(Param::PluginDarkTheme, 1);
  b.Tick(12);
  EXPECT_TRUE(ColorNear(b.display.target.At(panel.left + 3, panel.top + 3), 49, 51, 53, 3));

  b.info->OnMouseOut();
  b.Tick(700);
  EXPECT_TRUE(b.info->GetPanelRect().IsAllZero());
  EXPECT_FLOAT_EQ(b.info->GetDrawRect().top, 570) << "back to the icon";
}

TEST(PresetTargetsInfo, NearTheRightEdgeThePopupKeepsFortyUnitsToIt)
{
  PopupBench b(RectF(1360, 570, 1380, 590));
  b.info->OnMouseOver(1370, 580, MouseModifiers());
  b.Tick(400);
  // Centred on the icon at 1370, the panel would run past the window's edge at 1390, so it is
  // moved left until its right side is at 1350.
  EXPECT_FLOAT_EQ(b.info->GetPanelRect().right, 1390 - 40);
}

TEST(RecalculateReadoutsBackground, TintsWhileARangeIsSelected)
{
  DisplayBench b(400, 300);
  auto* tint = b.Add(new RecalculateReadoutsBackground(RectF(20, 20, 380, 280), b.clock));
  const auto run = [&](double ms) { TickAndDraw(b, *tint, ms); };
  // Alpha a of (101, 148, 245) over the cleared background (26, 28, 32).
  const auto over = [](int a, int bg, int fg) { return bg + (fg - bg) * a / 255; };
  // Whole-number blend: alpha 12 gives 26 + 75 * 12 / 255 = 29 for red, 33 for green and 42 for
  // blue.
  run(100);
  EXPECT_EQ(b.target.CountNot(0, 0, 400, 300, 26, 28, 32), 0) << "no selection, no tint";

  b.plug.Set(Param::SelectionStart, 100);
  b.plug.Set(Param::SelectionEnd, 900);
  run(400);
  EXPECT_TRUE(ColorNear(b.target.At(200, 150), over(12, 26, 101), over(12, 28, 148), over(12, 32, 245), 1));
  // The frame inset by 1, a line of width 1 on a pixel edge: half of its alpha over the fill.
  EXPECT_NEAR(b.target.At(21.5, 150).b, over(12, 32, 245) + (245 - over(12, 32, 245)) * 51 / 2 / 255, 3);
  EXPECT_TRUE(ColorNear(b.target.At(23.5, 150), over(12, 26, 101), over(12, 28, 148), over(12, 32, 245), 1));

  // Both ends at -1 mean that no range is selected, which starts the fade.
  b.plug.Set(Param::SelectionStart, -1);
  b.plug.Set(Param::SelectionEnd, -1);
  run(300);
  EXPECT_GT(tint->Active().GetValue(), 0.001) << "fades out over 0.6 s";
  // Brings the time since the selection ended to about 700 ms, past the 0.6 s fade, so no pixel
  // may differ from the background any more.
  run(400);
  EXPECT_EQ(b.target.CountNot(0, 0, 400, 300, 26, 28, 32), 0);
}
