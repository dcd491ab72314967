// The GUI-scale menu on the meter's editor: a choice rescales and asks whether to keep the
// scale, "no" returns to the scale before the choice, and the redraw check follows the editor's
// scale into parameter 61.
#include "tests/meter/support_state.h"

#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/IGraphicsResize.h"
#include "meter/controls/SetGUIScaleDropDownMenu.h"
#include "tests/meter/recording_message_box.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// The tests drive the menu directly and play the user's part in two places: they answer the
// recorded question and they call the resize control's tick. Either can come first, which lets a
// test check an answer given before or after the scale took effect.
class GuiScaleMenuTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mEditor = mMeter->GetEditorWindow();
    ASSERT_NE(mEditor, nullptr);
    mResize = IGraphicsResize::FromPlug(mMeter.get());
    ASSERT_NE(mResize, nullptr);
    mBox = new RecordingMessageBox();
    mEditor->AddControl(mBox);
    mEditor->SetMessageBoxControl(mBox);
    mEditor->EnableCustomMessageBox(true);
    mMenu = std::make_unique<SetGUIScaleDropDownMenu>(mMeter.get());
  }
  // The resize control's tick applies a pending scale and clears the flag.
  void Tick()
  {
    mResize->OnTick();
    ASSERT_FALSE(mResize->IsStorePending());
  }
  // Chooses an item and answers its question (when one is asked) with yes.
  void ChooseAndKeep(int id)
  {
    // Whatever is in the list after OnSelect then belongs to this choice. It can stay empty, since
    // 100 % is kept without a question.
    mBox->boxes.clear();
    mMenu->OnSelect(id);
    if (!mBox->boxes.empty())
      mBox->boxes.back().answer(kAnswerYes);
    Tick();
    mBox->boxes.clear();
  }
  double Param61() const { return mMeter->GetParam(Param::GuiScale)->Value(); }

  TempConfigDir mConfig;
  std::unique_ptr<StateTestMeter> mMeter = MakeStateTestMeter();
  IGraphics* mEditor = nullptr;        // owned by the meter
  IGraphicsResize* mResize = nullptr;  // owned by the editor
  RecordingMessageBox* mBox = nullptr; // owned by the editor
  // Declared last and so destroyed first, while the meter it was built on still exists.
  std::unique_ptr<SetGUIScaleDropDownMenu> mMenu;
};

// The ids do not follow the rows: 11 (65%) and 12 (85%) sit between the older low numbers. An id
// must therefore be looked up and never taken for a position, and the header row uses -1.
TEST_F(GuiScaleMenuTest, ListsTheScalesInRisingOrderAndStartsWithThePlaceholder)
{
  // The title header, then the scales.
  const std::vector<std::pair<int, std::string>> expected = {
      {-1, "GUI SCALING"}, {0, "50%"},  {11, "65%"}, {1, "75%"},  {12, "85%"}, {2, "100%"}, {3, "125%"},  {4, "150%"},
      {5, "175%"}, {6, "200%"}, {7, "250%"}, {8, "300%"}, {9, "350%"}, {10, "400%"}};
  ASSERT_EQ(mMenu->NItems(), static_cast<int>(expected.size()));
  for (int i = 0; i < mMenu->NItems(); ++i)
  {
    SCOPED_TRACE(i);
    EXPECT_EQ(mMenu->ItemAt(i).id, expected[i].first);
    EXPECT_EQ(mMenu->ItemAt(i).listText, expected[i].second);
    EXPECT_EQ(mMenu->ItemAt(i).buttonText, expected[i].second);
  }
  EXPECT_EQ(mMenu->GetPlaceholderText(), "CUSTOM SCALING");
  // No real scale is -1, so the first redraw check finds a difference and brings the parameter in
  // line.
  EXPECT_EQ(mMenu->GetLastSeenScale(), -1.0);
  EXPECT_EQ(mMenu->GetPreviousScale(), 1.0);
}

TEST_F(GuiScaleMenuTest, ChoosingAScaleSetsItAndAsksOnlyAwayFrom100Percent)
{
  struct Case
  {
    int id;
    float scale;
    const char* question; // null: nothing is asked
  };
  const Case cases[] = {
      {4, 1.5f, "Would you like to keep the GUI scaling of 150% ?"},
      {11, 0.65f, "Would you like to keep the GUI scaling of 65% ?"},
      {12, 0.85f, "Would you like to keep the GUI scaling of 85% ?"},
      {10, 4.0f, "Would you like to keep the GUI scaling of 400% ?"},
      {2, 1.0f, nullptr},
      {0, 0.5f, "Would you like to keep the GUI scaling of 50% ?"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.id);
    // Going back to 100 % first gives each case the same previous scale of 1.0, whatever the case
    // before it chose.
    ChooseAndKeep(2);
    mBox->boxes.clear();
    EXPECT_TRUE(mMenu->OnSelect(c.id));
    EXPECT_EQ(mEditor->GetGuiScale(), c.scale);
    EXPECT_EQ(mResize->GetGUIScale(), c.scale);
    EXPECT_TRUE(mResize->IsStorePending()) << "the next tick applies the scale";
    EXPECT_EQ(mMenu->GetPreviousScale(), 1.0);
    if (c.question == nullptr)
    {
      EXPECT_TRUE(mBox->boxes.empty());
      // The scale is still pending here. The tick in the next round's ChooseAndKeep clears it.
      continue;
    }
    ASSERT_EQ(mBox->boxes.size(), 1u);
    EXPECT_EQ(mBox->boxes[0].text, c.question);
    EXPECT_EQ(mBox->boxes[0].title, "WARNING");
    EXPECT_EQ(mBox->boxes[0].kind, kBoxYesNo);
    mBox->boxes[0].answer(kAnswerYes);
    Tick();
  }
}

TEST_F(GuiScaleMenuTest, NoReturnsToTheScaleBeforeTheChoiceAtTheNextTick)
{
  ChooseAndKeep(3); // 125 %
  ASSERT_EQ(mEditor->GetGuiScale(), 1.25f);
  mMenu->OnSelect(6); // 200 %
  ASSERT_EQ(mBox->boxes.size(), 1u);
  EXPECT_EQ(mMenu->GetPreviousScale(), 1.25);
  // The tick before the answer stores the 200 %, so "no" has to undo a scale already in effect and
  // not just drop a pending one.
  Tick();
  ASSERT_EQ(mResize->ReadStoredScale(0.f), 2.0f) << "the new scale took effect before the answer";

  mBox->boxes[0].answer(kAnswerNo);
  EXPECT_EQ(mEditor->GetGuiScale(), 1.25f);
  EXPECT_EQ(mResize->GetGUIScale(), 1.25f);
  EXPECT_TRUE(mResize->IsStorePending());
  Tick();
  EXPECT_EQ(mResize->ReadStoredScale(0.f), 1.25f) << "the old scale is stored again";
  EXPECT_EQ(mBox->boxes.size(), 1u) << "no second question";
}

TEST_F(GuiScaleMenuTest, YesOrClosingTheBoxKeepsTheNewScale)
{
  for (int answer : {static_cast<int>(kAnswerYes), static_cast<int>(kAnswerCancel), 0})
  {
    SCOPED_TRACE(answer);
    ChooseAndKeep(2);
    mMenu->OnSelect(4);
    ASSERT_EQ(mBox->boxes.size(), 1u);
    // With the pending flag cleared before the answer, a flag set afterwards could come only from
    // the answer itself.
    Tick();
    mBox->boxes[0].answer(answer);
    EXPECT_EQ(mEditor->GetGuiScale(), 1.5f);
    EXPECT_FALSE(mResize->IsStorePending()) << "nothing more to apply";
    EXPECT_EQ(mResize->ReadStoredScale(0.f), 1.5f);
  }
}

TEST_F(GuiScaleMenuTest, AnAnswerArrivingAfterTheMenuIsGoneKeepsTheScale)
{
  ChooseAndKeep(2);
  mMenu->OnSelect(4); // 150 %
  ASSERT_EQ(mBox->boxes.size(), 1u);
  Tick();
  // The question outlives the menu that asked it. The answer must cope without the menu, and the
  // scale to return to is gone with it, so even "no" leaves 150 % in place.
  mMenu.reset();
  mBox->Answer(0, kAnswerNo);
  EXPECT_EQ(mEditor->GetGuiScale(), 1.5f);
  EXPECT_FALSE(mResize->IsStorePending());
}

TEST_F(GuiScaleMenuTest, RedrawCheckFollowsTheEditorScaleIntoParameter61)
{
  IParam* param = mMeter->GetParam(Param::GuiScale);
  param->Set(7); // a stale entry: the first check brings it in line with 100 %
  // Cleared first, so that IsDirty afterwards reports only what UpdateStyle did.
  mMenu->SetClean();
  mMenu->UpdateStyle();
  EXPECT_EQ(Param61(), 2.0);
  EXPECT_EQ(mMenu->GetShownText(), "100%");
  EXPECT_EQ(mMenu->GetLastSeenScale(), 1.0);
  EXPECT_TRUE(mMenu->IsDirty());

  struct Case
  {
    float scale; // as a Ctrl+Alt drag of the corner leaves it
    double param;
    const char* shown;
  };
  // A scale without a menu item gives -1 and a text in whole percent: 2.113 is shown as 211%. A
  // scale very close to an item counts as that item, so 1.25005 selects id 3.
  const Case cases[] = {
      {1.37f, -1.0, "137%"}, {1.25f, 3.0, "125%"}, {1.25005f, 3.0, "125%"},
      {0.65f, 11.0, "65%"},  {2.113f, -1.0, "211%"}, {4.0f, 10.0, "400%"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.scale);
    mResize->SetGUIScale(c.scale);
    mMenu->SetClean();
    mMenu->UpdateStyle();
    EXPECT_EQ(Param61(), c.param);
    // The control holds the normalised form of the id, the -1 of a custom scale included.
    EXPECT_EQ(mMenu->GetValue(), param->ToNormalized(c.param));
    EXPECT_EQ(mMenu->GetShownText(), c.shown);
    EXPECT_TRUE(mMenu->IsDirty());
    // The scale is remembered as it is and not as the matched item: 1.25005 stays 1.25005. The
    // next check compares with this value.
    EXPECT_EQ(mMenu->GetLastSeenScale(), static_cast<double>(c.scale));
  }

  // An unchanged scale leaves the menu alone, even when the parameter was changed meanwhile.
  param->Set(5);
  // The last case left the scale at 4.0, which the menu has already seen. The check compares
  // scales and not parameter values, so the 5 stays.
  mMenu->SetClean();
  mMenu->UpdateStyle();
  EXPECT_EQ(Param61(), 5.0);
  EXPECT_FALSE(mMenu->IsDirty());
}

TEST_F(GuiScaleMenuTest, AChoiceFollowedByTheRedrawCheckSelectsTheItem)
{
  // No tick is needed here: the editor has the new scale as soon as the item is chosen, and the
  // redraw check reads it from there.
  mMenu->OnSelect(12);
  mMenu->UpdateStyle();
  EXPECT_EQ(Param61(), 12.0);
  EXPECT_EQ(mMenu->GetShownText(), "85%");
  // The previous scale was 100 %, so the check after "no" finds id 2 again.
  mBox->boxes.at(0).answer(kAnswerNo);
  mMenu->UpdateStyle();
  EXPECT_EQ(Param61(), 2.0);
  EXPECT_EQ(mMenu->GetShownText(), "100%");
}
} // namespace
