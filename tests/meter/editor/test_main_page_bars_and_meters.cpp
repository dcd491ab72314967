// The main page's top and bottom bars, bar toggle, peak meter panel and meter-bar layouts as the
// constructed meter builds them: every control's class, rect, anchors, container, tooltip and
// order, the containers and what the plug-in keeps of them, the layout that parameter 89 shows,
// and a drawn picture of the panels during a measured tone.
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "engine/LoudnessMeter.h"
#include "meter/controls/BrowseFile.h"
#include "meter/controls/ChannelDropDownMenu.h"
#include "meter/controls/WindowButtons.h"
#include "meter/controls/WindowSwitches.h"
#include "meter/core/ParameterIndex.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/displays/MeterBars.h"
#include "meter/displays/MeterScaleDecorations.h"
#include "meter/displays/PeakMeterBars.h"
#include "meter/displays/TextLabels.h"
#include "meter/editor/EditorDecorations.h"
#include "meter/editor/InformationPanels.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/editor/QuorvanWindows.h"
#include "meter/presets/menu/StandardDropDownMenu.h"
#include "resources/EmbeddedFonts.h"
#include "tests/meter/displays/support_render.h"
#include "tests/meter/editor/support_main_page.h"
#include "tests/meter/support_state.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

namespace
{
const ContainerOf kTopBar = [](MeterEditorLinks& l) { return l.topBar; };
const ContainerOf kRightGroup = [](MeterEditorLinks& l) { return l.topBarRight; };
const ContainerOf kLeftGroup = [](MeterEditorLinks& l) { return l.topBarLeft; };
const ContainerOf kBottomBar = [](MeterEditorLinks& l) { return l.bottomBar; };
const ContainerOf kMenus = [](MeterEditorLinks& l) { return l.bottomBarMenus; };
const ContainerOf kPeakPanel = [](MeterEditorLinks& l) { return l.peakPanel; };
const ContainerOf kLoudnessPanel = [](MeterEditorLinks& l) { return l.loudnessPanel; };
const ContainerOf kRoot = [](MeterEditorLinks& l) { return l.root; };
ContainerOf Layout(int i)
{
  return [i](MeterEditorLinks& l) { return l.meterBarGroups[static_cast<std::size_t>(i)]; };
}

const char* const kMomentaryTip = "This meter displays the momentary loudness.";
const char* const kShortTermTip = "This meter displays the short-term loudness.";

// The bars, the peak meter panel and the loudness meter panel's background, in creation order,
// as one run of controls.
const std::vector<ControlRow> kBarsAndPeakPanel = {
    {CLASS(DisplayProperties), {0, 0, 1, 1}, {3}, kTopBar, nullptr},
    {CLASS(TopRoundedRect), {0, 0, 1390, 50}, {3}, kTopBar, nullptr},
    {CLASS(TitleDraw), {0, 0, 1390, 50}, {3}, kTopBar, nullptr},
    {CLASS(BrowseFile), {1215, 10, 1300, 40}, {7}, kTopBar, "Select an audio or video file for quick analysis."},
    {CLASS(SettingsSwitch), {1345, 5, 1385, 45}, {7}, kRightGroup,
     "The settings button opens the menu to adjust loudness and dynamics settings."},
    {CLASS(ExportSwitch), {1305, 5, 1345, 45}, {7}, kRightGroup,
     "The export button opens the menu to export loudness and dynamic range graphs."},
    {CLASS(ViewSelectorButton), {5, 5, 45, 45}, {}, kLeftGroup,
     "The view button opens the menu to change the GUI, text scaling, and window size."},
    {CLASS(BottomRoundedRect), {0, 555, 1390, 605}, {8, 3}, kBottomBar, nullptr},
    {CLASS(ChannelDropDownMenu), {20, 565, 140, 595}, {8}, kMenus,
     "Use this dropdown menu to change the channel configuration."},
    {CLASS(StandardDropDownMenu), {160, 565, 300, 595}, {8}, kMenus, "Use this dropdown menu to change the meter preset."},
    {CLASS(QuorvanTransparentWindow), {0, 50, 340, 555}, {3, 4}, kPeakPanel, nullptr},
    {CLASS(DrawRect), {338, 50, 340, 555}, {7, 4}, kPeakPanel, nullptr},
    {CLASS(QuorvanPeakMeterBars), {10, 50, 330, 545}, {3, 4}, kPeakPanel, "The peak meter bar per channel is displayed here."},
    {CLASS(QuorvanTransparentWindow), {340, 50, 660, 555}, {4}, kLoudnessPanel, nullptr},
    {CLASS(RecalculateReadoutsBackground), {340, 50, 660, 555}, {4}, kLoudnessPanel,
     "The background color will indicate that the recalculate function is active and all readouts are frozen."},
};

// The five meter-bar layouts, in creation order, as one run of controls.
const std::vector<ControlRow> kMeterBarLayouts = {
    {CLASS(LoudnessMeterBar), {410, 60, 435, 465}, {4}, Layout(0), kMomentaryTip},
    {CLASS(MeterText), {360, 50, 385, 475}, {4}, Layout(0), nullptr},
    {CLASS(MeterLines), {390, 60, 400, 465}, {4}, Layout(0), nullptr},
    {CLASS(MeterLines), {445, 60, 455, 465}, {4}, Layout(0), nullptr},
    {CLASS(MeterTriangle), {460, 55, 475, 470}, {4}, Layout(0), "The triangle on this meter indicates the short-term loudness."},
    {CLASS(LraMeter), {400, 60, 445, 465}, {4}, Layout(0), nullptr},
    {CLASS(TextDraw), {410, 60, 435, 480}, {4}, Layout(0), nullptr},
    {CLASS(TextDrawBelowMeter), {365, 480, 480, 510}, {8}, Layout(0), nullptr},
    {CLASS(LoudnessMeterBar), {410, 60, 420, 465}, {4}, Layout(1), kMomentaryTip},
    {CLASS(LoudnessMeterBar), {440, 60, 450, 465}, {4}, Layout(1), kShortTermTip},
    {CLASS(DynamicRangeMeter), {420, 60, 440, 465}, {4}, Layout(1), "This meter displays the dynamic range."},
    {CLASS(MeterText), {360, 50, 385, 475}, {4}, Layout(1), nullptr},
    {CLASS(MeterLines), {390, 60, 400, 465}, {4}, Layout(1), nullptr},
    {CLASS(MeterLines), {460, 60, 470, 465}, {4}, Layout(1), nullptr},
    {CLASS(LraMeter), {400, 60, 460, 465}, {4}, Layout(1), nullptr},
    {CLASS(TextDrawBelowMeter), {390, 480, 470, 510}, {8}, Layout(1), nullptr},
    {CLASS(TextDraw), {410, 60, 420, 480}, {4}, Layout(1), nullptr},
    {CLASS(TextDraw), {425, 60, 435, 480}, {4}, Layout(1), nullptr},
    {CLASS(TextDraw), {440, 60, 450, 480}, {4}, Layout(1), nullptr},
    {CLASS(LoudnessMeterBar), {410, 60, 425, 465}, {4}, Layout(2), kMomentaryTip},
    {CLASS(LoudnessMeterBar), {435, 60, 450, 465}, {4}, Layout(2), kShortTermTip},
    {CLASS(MeterText), {360, 50, 385, 475}, {4}, Layout(2), nullptr},
    {CLASS(MeterLines), {390, 60, 400, 465}, {4}, Layout(2), nullptr},
    {CLASS(MeterLines), {460, 60, 470, 465}, {4}, Layout(2), nullptr},
    {CLASS(LraMeter), {400, 60, 460, 465}, {4}, Layout(2), nullptr},
    {CLASS(TextDraw), {410, 60, 425, 480}, {4}, Layout(2), nullptr},
    {CLASS(TextDraw), {435, 60, 450, 480}, {4}, Layout(2), nullptr},
    {CLASS(TextDrawBelowMeter), {375, 480, 485, 510}, {8}, Layout(2), nullptr},
    {CLASS(LoudnessMeterBar), {410, 60, 435, 465}, {4}, Layout(3), kMomentaryTip},
    {CLASS(MeterText), {360, 50, 385, 475}, {4}, Layout(3), nullptr},
    {CLASS(MeterLines), {390, 60, 400, 465}, {4}, Layout(3), nullptr},
    {CLASS(MeterLines), {445, 60, 455, 465}, {4}, Layout(3), nullptr},
    {CLASS(LraMeter), {400, 60, 445, 465}, {4}, Layout(3), nullptr},
    {CLASS(TextDraw), {410, 60, 435, 480}, {4}, Layout(3), nullptr},
    {CLASS(TextDrawBelowMeter), {365, 480, 480, 510}, {8}, Layout(3), nullptr},
    {CLASS(LoudnessMeterBar), {410, 60, 435, 465}, {4}, Layout(4), kShortTermTip},
    {CLASS(MeterText), {360, 50, 385, 475}, {4}, Layout(4), nullptr},
    {CLASS(MeterLines), {390, 60, 400, 465}, {4}, Layout(4), nullptr},
    {CLASS(MeterLines), {445, 60, 455, 465}, {4}, Layout(4), nullptr},
    {CLASS(LraMeter), {400, 60, 445, 465}, {4}, Layout(4), nullptr},
    {CLASS(TextDraw), {410, 60, 435, 480}, {4}, Layout(4), nullptr},
    {CLASS(TextDrawBelowMeter), {365, 480, 480, 510}, {8}, Layout(4), nullptr},
};

// The letter of each layout's labels, in creation order.
const std::vector<std::vector<std::string>> kLayoutLetters = {{"M"}, {"M", "D", "S"}, {"M", "S"}, {"M"}, {"S"}};

// The fixture is the shared main-page one; the bars' tests need nothing of their own.
using MainPageBars = MainPageTest;

TEST_F(MainPageBars, ControlsInTheirOrderRectsAnchorsContainersAndTooltips)
{
  MeterEditorLinks& l = L();
  ASSERT_NE(l.root, nullptr);
  // Control 0 is the editor's background; the builder starts right after it.
  const int layoutsStart = CheckRun(kBarsAndPeakPanel, 1);
  const int afterLayouts = CheckRun(kMeterBarLayouts, layoutsStart);

  // The bar toggle: in the root itself, after every control of the main page's panels.
  IControl* toggle = nullptr;
  for (int i = afterLayouts; i < Editor().GetControlCount() && toggle == nullptr; ++i)
    if (Is<HideTopBottomBarsButton>()(Editor().GetControl(i)))
      toggle = Editor().GetControl(i);
  ASSERT_NE(toggle, nullptr);
  const int toggleIndex = IndexOf(toggle);
  CheckRun({{CLASS(HideTopBottomBarsButton), {675, -15, 715, 15}, {10}, kRoot,
             "Toggle the visibility of top and bottom bars."}},
           toggleIndex);
  std::map<IControl*, Placement> placed;
  Collect(l.root, placed);
  for (LayoutContainer* panel : {l.distributionPanel, l.graphPanel})
    if (panel != nullptr)
      for (const auto& [control, p] : placed)
        for (LayoutContainer* c = p.container; c != nullptr; c = c->GetParent())
          if (c == panel)
            EXPECT_LT(IndexOf(control), toggleIndex);

  // What the plug-in keeps.
  EXPECT_EQ(static_cast<IControl*>(l.displayProperties), Editor().GetControl(1));
  EXPECT_EQ(l.browseButton, Editor().GetControl(4));
  EXPECT_EQ(static_cast<IControl*>(l.channelMenu), Editor().GetControl(9));
  EXPECT_EQ(static_cast<IControl*>(l.presetMenu), Editor().GetControl(10));
  EXPECT_EQ(static_cast<IControl*>(l.peakMeterBars), Editor().GetControl(13));
}

TEST_F(MainPageBars, ContainersHangFromTheirParentsWithTheirAnchors)
{
  MeterEditorLinks& l = L();
  CheckContainers({
      {"top bar", l.topBar, l.root, {6, 3}},
      {"top-bar right group", l.topBarRight, l.topBar, {3}},
      {"top-bar left group", l.topBarLeft, l.topBar, {}},
      {"bottom bar", l.bottomBar, l.root, {6, 8, 3}},
      {"bottom-bar menus", l.bottomBarMenus, l.bottomBar, {1, 2, 3, 4}},
      {"peak meter panel", l.peakPanel, l.root, {6, 4}},
      {"loudness meter panel", l.loudnessPanel, l.root, {6, 4}},
      {"layout 0", l.meterBarGroups[0], l.loudnessPanel, {4}},
      {"layout 1", l.meterBarGroups[1], l.loudnessPanel, {5, 4}},
      {"layout 2", l.meterBarGroups[2], l.loudnessPanel, {4}},
      {"layout 3", l.meterBarGroups[3], l.loudnessPanel, {4}},
      {"layout 4", l.meterBarGroups[4], l.loudnessPanel, {4}},
  });
  // Creation order of the root's children: top bar, bottom bar, then the two panels.
  std::vector<LayoutContainer*> children;
  for (int i = 0; i < l.root->NChildren(); ++i)
    children.push_back(l.root->GetChild(i));
  ASSERT_GE(children.size(), 4u);
  EXPECT_EQ(children[0], l.topBar);
  EXPECT_EQ(children[1], l.bottomBar);
  EXPECT_EQ(children[2], l.peakPanel);
  EXPECT_EQ(children[3], l.loudnessPanel);
  // The panels as built (the peak meter panel is off by default, so the layout leaves it alone):
  // the peak meter panel 340 wide, the loudness meter panel 320.
  EXPECT_EQ(l.peakPanel->GetBaseBounds().W(), 340.f);
  EXPECT_EQ(l.loudnessPanel->GetBaseBounds().W(), 320.f);
}

// Every value of 89 shows one layout alone: its bars and letters.
TEST_F(MainPageBars, MeterBarTypeShowsOneLayoutWithItsBarsAndLetters)
{
  MeterEditorLinks& l = L();
  auto shownLetters = [&](int layout) {
    std::vector<std::string> letters;
    LayoutContainer* group = l.meterBarGroups[static_cast<std::size_t>(layout)];
    for (int i = 0; i < group->NMembers(); ++i)
      if (auto* label = dynamic_cast<TextDraw*>(group->GetMember(i).control))
        letters.push_back(label->Text());
    return letters;
  };
  for (int value : {0, 1, 2, 3, 4, 1000, -1})
  {
    meter->SetParamValue(Param::MeterBarType, value, kParamSourceEditor);
    meter->RunEditorTasks();
    const int expected = value < 0 || value > 4 ? 0 : value;
    for (int layout = 0; layout < 5; ++layout)
    {
      LayoutContainer* group = l.meterBarGroups[static_cast<std::size_t>(layout)];
      bool anyShown = false;
      for (int i = 0; i < group->NMembers(); ++i)
        anyShown = anyShown || !group->GetMember(i).control->IsHidden();
      EXPECT_EQ(!group->IsHidden() && anyShown, layout == expected) << "89 = " << value << ", layout " << layout;
    }
    EXPECT_EQ(shownLetters(expected), kLayoutLetters[static_cast<std::size_t>(expected)]);
  }
}

// The root's edges moved as a larger window moves them: the bars stretch, the right-hand buttons
// keep their distance to the right edge, the toggle its share of the width, the bottom bar and
// the unit texts go down with the bottom edge and the meters grow downwards.
TEST_F(MainPageBars, ALargerWindowKeepsTheAnchors)
{
  constexpr float kWider = 610.f, kTaller = 300.f;
  IControl* toggle = nullptr;
  for (int i = 0; i < Editor().GetControlCount(); ++i)
    if (Is<HideTopBottomBarsButton>()(Editor().GetControl(i)))
      toggle = Editor().GetControl(i);
  ASSERT_NE(toggle, nullptr);
  L().root->MoveRightEdge(kWider);
  L().root->MoveBottomEdge(kTaller);
  // The panel layout has moved the loudness meter panel from where it was built.
  const float dx = L().loudnessPanel->GetBounds().left - 340.f;

  struct Row
  {
    int index; // in the editor's control list
    RectF rect;
  } rows[] = {
      {2, {0, 0, 1390 + kWider, 50}},                           // top bar background
      {4, {1215 + kWider, 10, 1300 + kWider, 40}},              // browse button
      {5, {1345 + kWider, 5, 1385 + kWider, 45}},               // settings switch
      {7, {5, 5, 45, 45}},                                      // view switch
      {8, {0, 555 + kTaller, 1390 + kWider, 605 + kTaller}},    // bottom bar background
      {9, {20, 565 + kTaller, 140, 595 + kTaller}},             // channel menu
      {12, {338, 50, 340, 555 + kTaller}},                      // peak panel divider
      {16, {410 + dx, 60, 435 + dx, 465 + kTaller}},            // layout 0: momentary bar
      {23, {365 + dx, 480 + kTaller, 480 + dx, 510 + kTaller}}, // layout 0: unit text
  };
  for (const Row& row : rows)
  {
    const RectF& r = Editor().GetControl(row.index)->GetDrawRect();
    EXPECT_TRUE(std::fabs(r.left - row.rect.left) < 0.01f && std::fabs(r.top - row.rect.top) < 0.01f &&
                std::fabs(r.right - row.rect.right) < 0.01f && std::fabs(r.bottom - row.rect.bottom) < 0.01f)
        << "control " << row.index << ": " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  }
  const RectF& t = toggle->GetDrawRect();
  EXPECT_NEAR((t.left + t.right) / 2, 695.0 / 1390.0 * (1390 + kWider), 0.01);
  EXPECT_EQ(t.top, -15.f);
  EXPECT_EQ(t.W(), 40.f);
}

// With the bars hidden (here from a state load, so without the slide) the top bar is out of
// view, the toggle still straddles the top centre and a press on it brings the bars back.
TEST_F(MainPageBars, TheBarToggleStaysAtTheTopCentreWhileTheBarsAreHidden)
{
  IControl* toggle = nullptr;
  for (int i = 0; i < Editor().GetControlCount(); ++i)
    if (Is<HideTopBottomBarsButton>()(Editor().GetControl(i)))
      toggle = Editor().GetControl(i);
  ASSERT_NE(toggle, nullptr);
  meter->SetParamValue(Param::HideTopBottomBars, 1, kParamSourceStateLoad);
  Editor().SetControlValuesFromParams(); // as a state load gives the controls their values
  meter->RunEditorTasks();
  EXPECT_EQ(meter->GetBarsAnimation().GetValue(), 1.0);
  EXPECT_EQ(Editor().GetMouseControlIdx(695.f, 5.f), IndexOf(toggle)) << "nothing lies over it";
  EXPECT_LE(Editor().GetControl(2)->GetDrawRect().bottom, 0.f) << "the top bar slid out of view";
  const RectF& t = toggle->GetDrawRect();
  EXPECT_TRUE(t.left == 675.f && t.top == -15.f && t.right == 715.f && t.bottom == 15.f)
      << t.left << "," << t.top << "," << t.right << "," << t.bottom;

  MouseModifiers left;
  left.left = 1;
  Editor().OnMouseDown(695.f, 5.f, left);
  Editor().OnMouseUp(695.f, 5.f, MouseModifiers());
  meter->RunEditorTasks();
  EXPECT_EQ(meter->GetParam(Param::HideTopBottomBars)->Value(), 0.0);
  EXPECT_EQ(meter->GetBarsAnimation().GetDirection(), ControlAnimation::kBackward) << "the bars slide back in";
}

// The top-bar groups hide under the windows that open over them: the right one under the
// settings and export windows, the left one under the view window; one window at a time.
TEST_F(MainPageBars, TopBarGroupsHideUnderTheirWindows)
{
  MeterEditorLinks& l = L();
  auto shown = [](LayoutContainer* g) { return !g->IsHidden() && !g->GetMember(0).control->IsHidden(); };
  struct Step
  {
    int param;
    double value;
    bool rightShown, leftShown;
  } steps[] = {
      {Param::SettingsWindowOpen, 1, false, true},
      {Param::ExportWindowOpen, 1, false, true}, // closes the settings window; still covered
      {Param::ViewWindowOpen, 1, true, false},
      {Param::ViewWindowOpen, 0, true, true},
  };
  for (const Step& step : steps)
  {
    SCOPED_TRACE(testing::Message() << "parameter " << step.param << " = " << step.value);
    meter->SetParamValue(step.param, step.value, kParamSourceEditor);
    meter->RunEditorTasks();
    EXPECT_EQ(shown(l.topBarRight), step.rightShown);
    EXPECT_EQ(shown(l.topBarLeft), step.leftShown);
  }
  EXPECT_EQ(meter->GetParam(Param::SettingsWindowOpen)->Value(), 0.0);
  EXPECT_EQ(meter->GetParam(Param::ExportWindowOpen)->Value(), 0.0);
}

// The peak meter panel and the loudness meter bars drawn as the editor draws them (creation
// order, hidden controls left out) during a tone, and probed: the divider, the bar top at the
// measured level, the unit text, the peak holds.
class MainPagePicture : public MainPageBars
{
protected:
  void DrawPanels(RenderTarget& target) { MainPageTest::DrawPanels(target, {L().peakPanel, L().loudnessPanel}); }
};

TEST_F(MainPagePicture, PanelsShowTheMeasuredTone)
{
  meter->SetParamValue(Param::MeterBarType, 0, kParamSourceEditor);
  meter->SetParamValue(Param::PluginDarkTheme, 1, kParamSourceEditor);
  // Both meter panels on: the stereo peak meter panel is narrowed beside the loudness meter panel.
  meter->SetParamValue(Param::ShowPeakMeters, 1, kParamSourceEditor);
  meter->RunEditorTasks();
  ASSERT_EQ(L().peakPanel->GetBounds().right, 150.f);
  ASSERT_EQ(L().loudnessPanel->GetBounds().left, 150.f);
  // The loudness meter panel's controls sit this far left of where they were built.
  const double dx = 150.0 - 340.0;
  RenderTarget silent(700, 560);
  DrawPanels(silent);

  // The first blocks leave the layout's setup to the editor tick, which resets the engine.
  MeasureProgramme(*meter, 0.05, 1);
  RectF dirty;
  Editor().IsDirty(dirty);
  meter->ResetMeasurement();
  MeasureProgramme(*meter, 3.0, 1); // a steady 1 kHz tone
  Editor().IsDirty(dirty);
  const double momentary = meter->GetEngine().GetReadout(kReadoutMomentaryLufs);
  ASSERT_GT(momentary, -30.0);
  RenderTarget tone(700, 560);
  DrawPanels(tone);
  ASSERT_TRUE(tone.WritePng("main_page_bars_tone.png"));

  // The divider: #FAFAFA at 0.15 over the background (26, 28, 32).
  EXPECT_TRUE(ColorNear(tone.At(149, 300), 60, 61, 65, 4));
  // The momentary bar reaches the measured level on the loudness scale and no further.
  const double offset = std::trunc(meter->GetParam(Param::LoudnessScaleOffset)->Value());
  const double range = meter->GetParam(Param::LoudnessScaleRange)->Value();
  const double levelY = 60 + 405 * (offset - momentary) / range;
  ASSERT_GT(levelY, 80);
  ASSERT_LT(levelY, 440);
  EXPECT_EQ(tone.CountNot(411 + dx, levelY - 12, 434 + dx, levelY - 6, 26, 28, 32, 6), 0) << "above the level";
  EXPECT_GT(tone.CountNot(411 + dx, levelY + 6, 434 + dx, levelY + 12, 26, 28, 32, 6), 100) << "below the level";
  EXPECT_EQ(silent.CountNot(411 + dx, levelY + 6, 434 + dx, levelY + 12, 26, 28, 32, 6),
            silent.CountNot(411 + dx, levelY - 12, 434 + dx, levelY - 6, 26, 28, 32, 6))
      << "silence: no bar";
  // The unit text under the meters.
  EXPECT_GT(tone.CountNot(365 + dx, 480, 480 + dx, 510, 26, 28, 32, 40), 20);
  // Two peak bars for the stereo layout, their hold values ("-6.0", "-9.1") above them.
  EXPECT_EQ(L().peakMeterBars->BarCount(), 2);
  EXPECT_GT(tone.CountNot(55, 60, 120, 72, 26, 28, 32, 40), silent.CountNot(55, 60, 120, 72, 26, 28, 32, 40) + 10);
}
} // namespace
