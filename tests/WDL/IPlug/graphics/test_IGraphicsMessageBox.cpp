// Routing of message boxes to the in-editor box, and the editor's other shared hooks.

#include <gtest/gtest.h>

#include "tests/WDL/IPlug/graphics/support_editor.h"

#include <memory>

namespace
{
// Stands in for the in-editor message box: keeps what it is asked and answers on request.
class ScriptedMessageBox : public RecordingControl
{
public:
  using RecordingControl::RecordingControl;
  // Nothing is answered here. The callback is moved into pending, which lets a test choose the
  // moment and the value of the answer.
  void ShowMessage(const char* title, const char* text, int kind, MessageBoxCallback callback) override
  {
    shownTitle = title;
    shownText = text;
    shownKind = kind;
    pending = std::move(callback);
  }
  void Answer(int answer)
  {
    // Before the first message pending is empty and must not be called. It is not cleared
    // afterwards, so a second Answer would call it again.
    if (pending)
      pending(answer);
  }

  std::string shownTitle, shownText;
  // -1 means that no message has come in.
  int shownKind = -1;
  MessageBoxCallback pending;
};

class MessageBoxTest : public ::testing::Test, public EditorFixture
{
protected:
  ScriptedMessageBox* box = nullptr;
  void SetUp() override
  {
    // The box is added after the background, so it has index 1. It gets no messages until a test
    // names it as the message box control.
    box = new ScriptedMessageBox(&log, "box", RectF(0, 0, 10, 10));
    editor->AddControl(box);
  }
};
} // namespace

TEST_F(MessageBoxTest, InEditorBoxGetsTheMessageOnlyWhileEnabledAndPresent)
{
  struct Row
  {
    const char* name;
    bool setControl, enable, routed;
  };
  // The four rows cover all combinations of the two switches; only both together route the
  // message.
  const Row rows[] = {
      {"neither", false, false, false},
      {"control only", true, false, false},
      {"enabled without control", false, true, false},
      {"enabled with control", true, true, true},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    // Both switches are set for each row, so none inherits the state of the row before.
    editor->SetMessageBoxControl(row.setControl ? box : nullptr);
    editor->EnableCustomMessageBox(row.enable);
    // Reset so that a message that wrongly reaches the box in an unrouted row shows up.
    box->shownKind = -1;
    int answered = 0;
    MessageBoxCallback callback = [&answered](int answer) { answered = answer; };
    // Routing takes the text before the title, while the box's ShowMessage takes the title first.
    // The checks below catch a swap.
    EXPECT_EQ(editor->RouteToCustomMessageBox("The file cannot be loaded.", "Error", kBoxOk, callback), row.routed);
    if (row.routed)
    {
      EXPECT_EQ(box->shownTitle, "Error");
      EXPECT_EQ(box->shownText, "The file cannot be loaded.");
      EXPECT_EQ(box->shownKind, kBoxOk);
      EXPECT_FALSE(callback) << "the box took the callback";
      EXPECT_EQ(answered, 0) << "the in-editor box does not answer at once";
      box->Answer(kAnswerOk);
      EXPECT_EQ(answered, kAnswerOk);
    }
    else
    {
      // The box stays untouched and the callback stays usable, so the caller can still ask in
      // another way.
      EXPECT_EQ(box->shownKind, -1);
      ASSERT_TRUE(callback) << "the caller keeps the callback for the system box";
    }
  }
}

TEST_F(MessageBoxTest, YesNoAnswerArrivesThroughTheCallbackLater)
{
  editor->SetMessageBoxControl(box);
  editor->EnableCustomMessageBox(true);
  // A list instead of a single number also shows whether the callback ran more than once.
  std::vector<int> answers;
  MessageBoxCallback callback = [&answers](int answer) { answers.push_back(answer); };
  ASSERT_TRUE(editor->RouteToCustomMessageBox("Would you like to restore all settings to their default values?",
                                              "Warning", kBoxYesNo, callback));
  EXPECT_TRUE(answers.empty());
  box->Answer(kAnswerNo);
  EXPECT_EQ(answers, (std::vector<int>{kAnswerNo}));
}

TEST_F(MessageBoxTest, SharedObjectReachesOnlyControlsWithTheGlobalBase)
{
  // The second base marks a control as a receiver of the shared object. The background and the box
  // lack it and have to be passed over.
  class GlobalControl : public RecordingControl, public QuorvanIGraphicsGlobal
  {
  public:
    using RecordingControl::RecordingControl;
  };
  auto* menu = new GlobalControl(&log, "menu", RectF(0, 0, 1, 1));
  editor->AddControl(menu);
  ColorAdjustStack stack;
  editor->ShareGlobalObject(&stack);
  // The same address comes back, so the object is shared and not copied.
  EXPECT_EQ(menu->GetColorAdjustStack(), &stack);
}

TEST_F(MessageBoxTest, ForEachControlVisitsInListOrder)
{
  std::vector<int> order;
  editor->ForEachControl([&order](IControl* c) { order.push_back(c->GetControlIdx()); });
  // 0 is the background and 1 is the box from set-up.
  EXPECT_EQ(order, (std::vector<int>{0, 1}));
}

TEST_F(MessageBoxTest, WindowSizeBaseAsksThePlugInOnlyForANewSize)
{
  // This is the size the editor already has, so the plug-in is not asked and the answer is false.
  EXPECT_FALSE(editor->ResizeWindow(1390, 630));
  EXPECT_TRUE(plug->calls.empty());
  // A change in either dimension is enough for a request, and the plug-in's answer becomes the
  // result.
  EXPECT_TRUE(editor->ResizeWindow(1200, 700));
  EXPECT_EQ(plug->calls, (std::vector<std::string>{"resize 1200x700"}));
  EXPECT_EQ(editor->GetWindowPixelWidth(), 1200);
  EXPECT_EQ(editor->GetWindowPixelHeight(), 700);
  plug->resizeAnswer = false;
  EXPECT_FALSE(editor->ResizeWindow(1300, 700));
  // Since the refused size is stored, asking for 1300 by 700 again would count as no change.
  EXPECT_EQ(editor->GetWindowPixelWidth(), 1300) << "stored whatever the answer";
}
