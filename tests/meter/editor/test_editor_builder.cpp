// The constructed meter's whole editor: the two trees, the top layer, the tooltip bar, the
// message box and the resize controls at the end of the control list; the layout-change
// operation with the bars and the tooltip bar; the panel layout's cases; maximising; the bar
// toggle's parameter; and resizing through the resize control.
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/IGraphicsResize.h"
#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "meter/analysis/DragAndDrop.h"
#include "meter/controls/QuorvanDropDownMenuGlobal.h"
#include "meter/controls/ToolTipControl.h"
#include "meter/controls/WindowSwitches.h"
#include "meter/core/ParameterIndex.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/editor/GUIResizeCustomized.h"
#include "meter/editor/InformationPanels.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/news/NewsPannel.h"
#include "meter/editor/QGraphicsBackground.h"
#include "meter/editor/QuorvanMessageBox.h"
#include "meter/presets/menu/StandardDropDownMenu.h"
#include "tests/meter/support_state.h"
#include "tests/support/NewsQuestionAnswered.h"
#include "tests/support/HeadlessPlatform.h"
#include "tests/support/TempConfigDir.h"
#include "WDL/IPlug/graphics/IGraphicsWin.h"
#include "engine/LoudnessMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>

namespace
{
using namespace Param;

void CollectContainers(LayoutContainer* container, std::map<IControl*, LayoutContainer*>& out)
{
  for (int i = 0; i < container->NMembers(); ++i)
    out[container->GetMember(i).control] = container;
  for (int i = 0; i < container->NChildren(); ++i)
    CollectContainers(container->GetChild(i), out);
}

const LayoutMember* MemberOf(LayoutContainer* container, IControl* control)
{
  for (int i = 0; i < container->NMembers(); ++i)
    if (container->GetMember(i).control == control)
      return &container->GetMember(i);
  return nullptr;
}

bool SameRect(const RectF& a, const RectF& b)
{
  return std::fabs(a.left - b.left) < 0.01f && std::fabs(a.top - b.top) < 0.01f &&
         std::fabs(a.right - b.right) < 0.01f && std::fabs(a.bottom - b.bottom) < 0.01f;
}

std::string Text(const RectF& r)
{
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

class EditorBuilder : public ::testing::Test
{
protected:
  MeterEditorLinks& L() { return meter->GetEditorLinks(); }
  IGraphics& Editor() { return *meter->GetEditorWindow(); }
  IGraphicsResize& Resize() { return *IGraphicsResize::FromPlug(meter.get()); }
  IControl* FromEnd(int k) { return Editor().GetControl(Editor().GetControlCount() - 1 - k); }
  void Set(int index, double value, int source = kParamSourceEditor)
  {
    meter->SetParamValue(index, value, source);
    meter->RunEditorTasks();
  }

  TempConfigDir config;
  std::unique_ptr<StateTestMeter> meter = MakeStateTestMeter();
};

TEST_F(EditorBuilder, TheListEndsWithTheTopLayerTooltipBarMessageBoxAndResizeControls)
{
  MeterEditorLinks& l = L();
  ASSERT_NE(l.root, nullptr);
  ASSERT_NE(l.tooltipTree, nullptr);
  // Two trees: every page, then the tooltip bar.
  ASSERT_EQ(Editor().NLayoutContainers(), 2);
  EXPECT_EQ(Editor().GetLayoutContainer(0), l.root);
  EXPECT_EQ(Editor().GetLayoutContainer(1), l.tooltipTree);

  EXPECT_EQ(typeid(*Editor().GetControl(0)), typeid(QGraphicsBackground));
  EXPECT_EQ(typeid(*Editor().GetControl(1)), typeid(DisplayProperties)) << "the builder's first control";
  // The attach adds the edge handles and the corner last; the builder's last control is the box.
  EXPECT_EQ(typeid(*FromEnd(0)), typeid(GUIResizeCustomized));
  EXPECT_EQ(typeid(*FromEnd(1)), typeid(HorisontalResizing));
  EXPECT_EQ(typeid(*FromEnd(2)), typeid(VerticalResizing));
  EXPECT_EQ(FromEnd(3), static_cast<IControl*>(l.messageBox));
  EXPECT_EQ(Editor().GetMessageBoxControl(), static_cast<IControl*>(l.messageBox));
  EXPECT_EQ(typeid(*FromEnd(4)), typeid(ToolTipControl));
  EXPECT_EQ(FromEnd(5), static_cast<IControl*>(l.dropZone)) << "the drop zone lies above the pop-up list";
  EXPECT_EQ(typeid(*FromEnd(6)), typeid(QuorvanDropDownMenuGlobal));
  EXPECT_EQ(FromEnd(7), static_cast<IControl*>(l.newsPanel)) << "the news panel lies below the pop-up list";
  EXPECT_TRUE(l.newsPanel->IsHidden()) << "closed until an answer opens it";
  EXPECT_EQ(FromEnd(8), l.presetInfo);
  EXPECT_EQ(typeid(*l.presetInfo), typeid(PresetTargetsInfo));

  std::map<IControl*, LayoutContainer*> root, tooltips;
  CollectContainers(l.root, root);
  CollectContainers(l.tooltipTree, tooltips);
  struct Row
  {
    IControl* control;
    RectF rect;
    std::vector<int> anchors;
    LayoutContainer* parent; // of the control's container; null: the control is in no container
    std::vector<int> containerAnchors;
  } rows[] = {
      {l.presetInfo, {310, 570, 330, 590}, {8}, l.root, {6, 8}},
      {FromEnd(5), {0, 0, 1390, 605}, {4, 3}, l.root, {1, 2, 3, 4}},
      {FromEnd(6), {0, 0, 1390, 605}, {4, 3}, l.root, {1, 2, 3, 4}},
      {FromEnd(7), {200, 100, 1190, 500}, {4, 3}, l.root, {1, 2, 3, 4}},
      {FromEnd(4), {0, 605, 1390, 630}, {8, 3}, nullptr, {}},
      // Laid out since: the editor's area above the tooltip bar.
      {FromEnd(3),
       {0, 0, Editor().GetLogicalWidth(), Editor().GetLogicalHeight() - (meter->GetParam(EnableTooltips)->Bool() ? 25.f : 0.f)},
       {},
       nullptr,
       {}},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(typeid(*row.control).name());
    EXPECT_TRUE(SameRect(row.control->GetDrawRect(), row.rect)) << Text(row.control->GetDrawRect());
    LayoutContainer* container = root.count(row.control) ? root[row.control] : nullptr;
    if (row.control == FromEnd(4))
    {
      EXPECT_EQ(container, nullptr) << "the tooltip bar is only in its own tree";
      container = tooltips[row.control];
      EXPECT_EQ(container, l.tooltipTree);
    }
    if (row.control == FromEnd(3))
    {
      EXPECT_EQ(container, nullptr);
      EXPECT_EQ(tooltips.count(row.control), 0u) << "the message box is in no container";
      continue;
    }
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetParent(), row.parent);
    if (row.parent != nullptr)
    {
      EXPECT_EQ(container->GetOwnAnchorCodes(), row.containerAnchors);
    }
    EXPECT_EQ(MemberOf(container, row.control)->anchorCodes, row.anchors);
  }
  EXPECT_EQ(l.presetInfoHolder, root[l.presetInfo]);
  // Everything between the background and the top layer belongs to the root tree.
  for (int i = 1; i < Editor().GetControlCount() - 5; ++i)
    EXPECT_EQ(root.count(Editor().GetControl(i)), 1u) << "control " << i;
}

TEST_F(EditorBuilder, QuestionsAfterTheBuildGoToTheInEditorBox)
{
  int answers = 0;
  Editor().ShowMessageBox("Reset everything?", "question", 3, [&](int) { ++answers; });
  RectF dirty;
  Editor().IsDirty(dirty);
  ASSERT_NE(L().messageBox->FrontMessage(), nullptr);
  EXPECT_EQ(answers, 0) << "waiting for a button";
}

// The layout-change operation: the root's edges by the bars' slide and the tooltip bar's room.
TEST_F(EditorBuilder, LayoutChangeMovesTheTreesAndTheBox)
{
  struct Case
  {
    bool barsHidden;
    bool tooltips;
    float rootTop, rootBottom, tooltipTop;
  } cases[] = {
      {false, false, 0.f, 630.f, 630.f},
      {false, true, 0.f, 605.f, 605.f},
      {true, false, -50.5f, 731.f, 630.f},
      {true, true, -50.5f, 706.f, 605.f},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(testing::Message() << "bars hidden " << c.barsHidden << ", tooltips " << c.tooltips);
    Set(EnableTooltips, c.tooltips ? 1 : 0);
    // A state load shows the bars' end state at once.
    Set(HideTopBottomBars, c.barsHidden ? 1 : 0, kParamSourceStateLoad);
    meter->OnLayoutChange(1200.f, 630.f, 0);
    const RectF& root = L().root->GetBounds();
    EXPECT_FLOAT_EQ(root.top, c.rootTop);
    EXPECT_FLOAT_EQ(root.right, 1200.f);
    EXPECT_FLOAT_EQ(root.bottom, c.rootBottom);
    const RectF& tips = L().tooltipTree->GetBounds();
    EXPECT_TRUE(SameRect(tips, {0, c.tooltipTop, 1200, c.tooltipTop + 25})) << Text(tips);
    EXPECT_TRUE(SameRect(L().messageBox->GetDrawRect(), {0, 0, 1200, c.tooltipTop}))
        << Text(L().messageBox->GetDrawRect());
    // The top bar slides out with the root's top edge; the bottom bar by as much downwards.
    EXPECT_FLOAT_EQ(L().topBar->GetBounds().top, c.rootTop);
    EXPECT_FLOAT_EQ(L().bottomBar->GetBounds().bottom, c.tooltipTop - c.rootTop);
  }
}

TEST_F(EditorBuilder, BarToggleRunsTheSlideByTheValueAndAStateLoadJumps)
{
  ControlAnimation& bars = meter->GetBarsAnimation();
  ASSERT_EQ(bars.GetValue(), 0.0) << "the bars show after construction";
  Set(HideTopBottomBars, 1);
  EXPECT_TRUE(bars.IsRunning());
  EXPECT_EQ(bars.GetDirection(), ControlAnimation::kForward) << "on hides";
  EXPECT_EQ(meter->GetParam(SettingsWindowOpen)->Value(), 0.0);
  Set(HideTopBottomBars, 0);
  EXPECT_EQ(bars.GetDirection(), ControlAnimation::kBackward) << "off shows";
  // Twice the same value keeps the run going its way.
  Set(HideTopBottomBars, 0);
  EXPECT_EQ(bars.GetDirection(), ControlAnimation::kBackward);

  Set(HideTopBottomBars, 1, kParamSourceStateLoad);
  EXPECT_EQ(bars.GetValue(), 1.0);
  EXPECT_FLOAT_EQ(L().topBar->GetBounds().top, -50.5f) << "laid out at once";
  Set(HideTopBottomBars, 0, kParamSourceStateLoad);
  EXPECT_EQ(bars.GetValue(), 0.0);
  EXPECT_FLOAT_EQ(L().topBar->GetBounds().top, 0.f);
}

struct PanelCase
{
  const char* name;
  bool peak, loudness, distribution, graph;
  int barCount; // parameter 199; 0 follows the stereo layout
  // Left edges (-1: hidden) and the peak meter panel's right edge.
  float peakRight, loudnessLeft, distributionLeft, graphLeft;
  float minWidth, maxWidth;
  bool browse, menus, badge;
};

const PanelCase kPanelCases[] = {
    {"Defaults", false, true, true, true, 0, -1, 0, 320, 440, 1050, 10500, true, true, true},
    {"AllStereo", true, true, true, true, 0, 150, 150, 470, 590, 1200, 12000, true, true, true},
    {"GraphOnly", false, false, false, true, 0, -1, -1, -1, 10, 620, 6200, true, false, false},
    {"LoudnessOnly", false, true, false, false, 0, -1, 0, -1, -1, 320, 320, false, true, false},
    {"PeakWithoutLoudness", true, false, false, true, 6, 340, -1, -1, 340, 950, 9500, true, true, false},
    {"SixBars", true, true, false, false, 6, 240, 240, -1, -1, 560, 560, true, true, true},
    {"TwentyFourBars", true, true, false, false, 24, 690, 690, -1, -1, 1010, 1010, true, true, true},
    {"BarCountClamped", true, true, false, false, 1000, 690, 690, -1, -1, 1010, 1010, true, true, true},
};

class PanelLayoutCases : public EditorBuilder, public ::testing::WithParamInterface<PanelCase>
{
};

TEST_P(PanelLayoutCases, PanelsLimitsAndTheirDependents)
{
  const PanelCase& c = GetParam();
  Set(PeakMeterChannels, c.barCount);
  // Switched on first, so that one panel is on throughout.
  Set(ShowReadouts, 1);
  Set(ShowPeakMeters, c.peak);
  Set(ShowDistributionGraph, c.distribution);
  Set(ShowHistogramGraph, c.graph);
  Set(ShowReadouts, c.loudness);
  Resize().OnTick();
  MeterEditorLinks& l = L();
  auto left = [](LayoutContainer* panel) { return panel->IsHidden() ? -1.f : panel->GetBounds().left; };
  if (c.peakRight < 0)
    EXPECT_TRUE(l.peakPanel->IsHidden());
  else
    EXPECT_FLOAT_EQ(l.peakPanel->GetBounds().right, c.peakRight);
  EXPECT_FLOAT_EQ(left(l.loudnessPanel), c.loudnessLeft);
  EXPECT_FLOAT_EQ(left(l.distributionPanel), c.distributionLeft);
  EXPECT_FLOAT_EQ(left(l.graphPanel), c.graphLeft);
  EXPECT_FLOAT_EQ(Resize().GetMinWidth(), c.minWidth);
  EXPECT_FLOAT_EQ(Resize().GetMaxWidth(), c.maxWidth);
  EXPECT_FLOAT_EQ(Resize().GetMinHeight(), 630.f);
  EXPECT_FLOAT_EQ(Resize().GetMaxHeight(), 6300.f);
  EXPECT_GE(Resize().GetBaseWidth(), c.minWidth);
  EXPECT_LE(Resize().GetBaseWidth(), c.maxWidth);
  EXPECT_EQ(!l.browseButton->IsHidden(), c.browse);
  EXPECT_EQ(!l.bottomBarMenus->IsHidden(), c.menus);
  EXPECT_EQ(!l.presetInfoHolder->IsHidden(), c.badge);
}

INSTANTIATE_TEST_SUITE_P(Table, PanelLayoutCases, ::testing::ValuesIn(kPanelCases),
                         [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

TEST_F(EditorBuilder, SwitchingTheLastPanelOffBringsTheLoudnessPanelBack)
{
  Set(ShowDistributionGraph, 0);
  Set(ShowHistogramGraph, 0);
  Set(ShowReadouts, 0);
  EXPECT_EQ(meter->GetParam(ShowReadouts)->Value(), 1.0);
  EXPECT_FALSE(L().loudnessPanel->IsHidden());
  EXPECT_FLOAT_EQ(L().loudnessPanel->GetBounds().left, 0.f);
}

TEST_F(EditorBuilder, MaximisingFixesTheSizeAndRestoringGivesTheHandlesBack)
{
  IGraphicsResize& resize = Resize();
  const auto expectMaximised = [&](bool maximised) {
    EXPECT_EQ(meter->IsWindowMaximized(), maximised);
    EXPECT_EQ(resize.IsHidden(), maximised);
    EXPECT_EQ(resize.GetRightHandle()->IsHidden(), maximised);
    EXPECT_EQ(resize.GetBottomHandle()->IsHidden(), maximised);
    EXPECT_EQ(resize.IsUnclamped(), maximised);
  };
  meter->SetWindowMaximized(true);
  expectMaximised(true);
  // The panels still move; the limits wait for the restore.
  Set(ShowPeakMeters, 1);
  EXPECT_FALSE(L().peakPanel->IsHidden());
  EXPECT_FLOAT_EQ(L().loudnessPanel->GetBounds().left, 150.f);
  EXPECT_FLOAT_EQ(resize.GetMinWidth(), 1050.f);

  meter->SetWindowMaximized(false);
  expectMaximised(false);
  meter->LayoutPanels(true);
  EXPECT_FLOAT_EQ(resize.GetMinWidth(), 1200.f);
  EXPECT_FLOAT_EQ(resize.GetBaseWidth(), 1200.f) << "applied at once";
}

// Edge drags through the resize control: the window follows at its tick and the anchors hold.
TEST_F(EditorBuilder, DraggingTheEdgesKeepsTheAnchors)
{
  IGraphicsResize& resize = Resize();
  Set(ShowHistogramGraph, 1);
  resize.DragRightEdge(1600.f);
  resize.DragBottomEdge(800.f);
  resize.OnTick();
  ASSERT_FLOAT_EQ(resize.GetBaseWidth(), 1600.f);
  ASSERT_FLOAT_EQ(resize.GetBaseHeight(), 800.f);
  MeterEditorLinks& l = L();
  const float available = meter->GetParam(EnableTooltips)->Bool() ? 775.f : 800.f;
  EXPECT_FLOAT_EQ(l.root->GetBounds().right, 1600.f);
  EXPECT_FLOAT_EQ(l.root->GetBounds().bottom, available);
  // The bottom bar's menus move down with it; the switches keep their distance to the right.
  EXPECT_FLOAT_EQ(static_cast<IControl*>(l.presetMenu)->GetDrawRect().bottom, available - 10.f);
  IControl* settings = nullptr;
  for (int i = 0; i < Editor().GetControlCount(); ++i)
    if (typeid(*Editor().GetControl(i)) == typeid(SettingsSwitch))
      settings = Editor().GetControl(i);
  ASSERT_NE(settings, nullptr);
  EXPECT_FLOAT_EQ(settings->GetDrawRect().right, 1600.f - 5.f);
  EXPECT_TRUE(SameRect(FromEnd(4)->GetDrawRect(), {0, available, 1600, available + 25}))
      << Text(FromEnd(4)->GetDrawRect());
  EXPECT_TRUE(SameRect(FromEnd(5)->GetDrawRect(), {0, 0, 1600, available})) << "the pop-up list covers the pages";
  // The panels stretch down with the window.
  EXPECT_FLOAT_EQ(l.loudnessPanel->GetBounds().bottom, available - 50.f);
}
} // namespace

namespace
{
// The whole main page as the editor's own window shows it, headless, during a measured programme:
// the frame the timer tick paints, saved as PNG and probed at the panel borders, the readout
// box, the bars and the bar heights.
class MainPageFrame : public ::testing::TestWithParam<int>
{
protected:
  TempConfigDir config;
  HeadlessPlatform platform;
};

bool Near(unsigned int argb, int r, int g, int b, int tolerance)
{
  return std::abs(static_cast<int>(argb >> 16 & 0xFF) - r) <= tolerance &&
         std::abs(static_cast<int>(argb >> 8 & 0xFF) - g) <= tolerance &&
         std::abs(static_cast<int>(argb & 0xFF) - b) <= tolerance;
}

TEST_P(MainPageFrame, ShowsThePanelsAndTheMeasuredLevels)
{
  const int s = GetParam();
  StoreNewsQuestionAnswered();
  auto meter = MakeStateTestMeter(platform.Services());
  auto* editor = dynamic_cast<IGraphicsWin*>(meter->GetEditorWindow());
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->OpenWindow(nullptr), nullptr);
  IGraphicsResize* resize = IGraphicsResize::FromPlug(meter.get());
  resize->SetGUIScale(static_cast<float>(s));
  resize->StoreSize();
  meter->SetParamValue(Param::PluginDarkTheme, 1, kParamSourceEditor);
  meter->RunEditorTasks();
  MeasureProgramme(*meter, 0.05, 1);
  platform.loop.AdvanceMs(6);
  meter->ResetMeasurement();
  MeasureProgramme(*meter, 3.0, 1);
  for (int i = 0; i < 3; ++i)
    platform.loop.AdvanceMs(6);
  HeadlessWindow* window = platform.LastWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->Width(), 1050 * s);
  ASSERT_TRUE(window->SavePng("main_page_scale" + std::to_string(s) + ".png"));
  const auto at = [&](double x, double y) {
    return window->PixelAt(static_cast<int>(x * s), static_cast<int>(y * s));
  };

  // The readout box (#363C45) of the loudness meter panel, laid out at x 0.
  EXPECT_TRUE(Near(at(155, 335), 54, 60, 69, 6)) << std::hex << at(155, 335);
  // The panels' background between the meters and the box.
  EXPECT_TRUE(Near(at(130, 300), 26, 28, 32, 4)) << std::hex << at(130, 300);
  // The top and the bottom bar differ from the panels' background.
  EXPECT_FALSE(Near(at(300, 25), 26, 28, 32, 10));
  EXPECT_FALSE(Near(at(600, 580), 26, 28, 32, 10));
  // The momentary bar (built at x 410 to 435, moved left by 340) stands at the measured level.
  const double momentary = meter->GetEngine().GetReadout(kReadoutMomentaryLufs);
  const double offset = std::trunc(meter->GetParam(LoudnessScaleOffset)->Value());
  const double range = meter->GetParam(LoudnessScaleRange)->Value();
  const double levelY = 60 + 405 * (offset - momentary) / range;
  ASSERT_GT(levelY, 80);
  ASSERT_LT(levelY, 440);
  EXPECT_TRUE(Near(at(82, levelY - 10), 26, 28, 32, 6)) << "above the level";
  EXPECT_FALSE(Near(at(82, levelY + 10), 26, 28, 32, 6)) << "below the level";
  // The loudness graph is drawn at its live edge.
  int filled = 0;
  for (int y = 240; y < 440; y += 10)
    filled += Near(at(1020, y), 26, 28, 32, 8) ? 0 : 1;
  EXPECT_GT(filled, 5);
}

INSTANTIATE_TEST_SUITE_P(GuiScales, MainPageFrame, ::testing::Values(1, 2));
} // namespace
