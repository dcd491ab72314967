// The in-editor message box on a headless editor and a manual clock: buttons and layout per
// kind, opening and closing times, duplicates, posts from several threads, and clicks that
// never reach the controls under it.
#include "meter/editor/QuorvanMessageBox.h"

#include "tests/meter/displays/support_controls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
struct Counter : IControl
{
  Counter() : IControl(RectF(0, 0, 1390, 630)) {}
  void Draw(IGraphics&) override {}
  void OnMouseDown(float, float, const MouseModifiers&) override { ++presses; }
  int presses = 0;
};

struct Bench
{
  Bench() : display(1390, 630)
  {
    under = display.Add(new Counter());
    box = display.Add(new QuorvanMessageBox(RectF(0, 0, 1390, 630), display.clock));
    display.editor->SetMessageBoxControl(box);
    display.editor->EnableCustomMessageBox(true);
  }
  // As every caller reaches it: the editor's message-box routing.
  void Post(const char* message, const char* title, int kind, MessageBoxCallback callback)
  {
    ASSERT_TRUE(display.editor->RouteToCustomMessageBox(message, title, kind, callback));
  }
  // One 6 ms display tick: the box's tick, the animations, and a draw while it shows.
  void Tick(int count = 1, bool draw = true)
  {
    for (int i = 0; i < count; ++i)
    {
      display.clock.AdvanceMs(6);
      RectF dirty;
      display.editor->IsDirty(dirty);
      if (draw && !box->IsHidden())
        display.Draw(*box);
    }
  }
  // Ticks until the box has no message left, counting them.
  int TicksUntilIdle()
  {
    int ticks = 0;
    while (box->FrontMessage() != nullptr && ticks < 1000)
    {
      Tick();
      ++ticks;
    }
    return ticks;
  }
  void Click(float x, float y) { display.editor->OnMouseDown(x, y, MouseModifiers(true)); }
  void ClickButton(int index)
  {
    const RectF& hit = box->FrontMessage()->buttons.at(static_cast<size_t>(index)).hit;
    Click((hit.left + hit.right) / 2, (hit.top + hit.bottom) / 2);
  }
  std::vector<std::string> Labels() const
  {
    std::vector<std::string> labels;
    for (const auto& button : box->FrontMessage()->buttons)
      labels.push_back(button.label + (button.primary ? "*" : ""));
    return labels;
  }

  DisplayBench display;
  Counter* under = nullptr;
  QuorvanMessageBox* box = nullptr;
};
} // namespace

TEST(MessageBox, ButtonsAndLayoutPerKind)
{
  const struct
  {
    int kind;
    std::vector<std::string> labels;
  } rows[] = {
      {0, {"OK*"}},
      {1, {"CANCEL", "OK*"}},
      {3, {"CANCEL", "NO", "YES*"}},
      {4, {"NO", "YES*"}},
      {5, {"RETRY*", "CANCEL"}},
      {42, {"OK*"}}, // a kind outside the table can still be closed
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.kind);
    Bench b;
    b.Post("Remove the preset?", "Delete Preset", row.kind, nullptr);
    b.Tick(60);
    ASSERT_NE(b.box->FrontMessage(), nullptr);
    EXPECT_EQ(b.box->FrontMessage()->title, "DELETE PRESET");
    EXPECT_EQ(b.Labels(), row.labels);
    const RectF& box = b.box->GetBoxRect();
    // Centred in the 600-wide text area of the editor.
    EXPECT_NEAR((box.left + box.right) / 2, 695.f, 0.01f);
    EXPECT_NEAR((box.top + box.bottom) / 2, 315.f, 0.01f);
    const auto& buttons = b.box->FrontMessage()->buttons;
    const float rowWidth = 160.f * static_cast<float>(buttons.size());
    for (size_t i = 0; i < buttons.size(); ++i)
    {
      const RectF& hit = buttons[i].hit;
      EXPECT_FLOAT_EQ(hit.H(), 30.f);
      EXPECT_FLOAT_EQ(hit.W(), 150.f);
      EXPECT_FLOAT_EQ(hit.bottom, box.bottom - 30.f);
      const float rowLeft = buttons.size() >= 2 ? box.right - rowWidth - 20 : (box.left + box.right - rowWidth) / 2;
      EXPECT_FLOAT_EQ(hit.left, rowLeft + 160.f * static_cast<float>(i) + 5);
    }
  }
}

TEST(MessageBox, AnswersOnceWithTheClickedButtonAndSwallowsEveryOtherClick)
{
  Bench b;
  std::vector<int> answers;
  b.Post("Keep it?", "Question", 3, [&](int answer) { answers.push_back(answer); });
  b.Tick(60);
  const RectF box = b.box->GetBoxRect();
  b.Click(box.left + 10, box.top + 10); // on the box, beside the buttons
  b.Click(5, 5);                        // outside the box
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(b.under->presses, 0);
  b.ClickButton(1);
  b.ClickButton(1); // the box is closing: a second click answers nothing
  EXPECT_EQ(answers, std::vector<int>{kMsgBoxNo});
  b.TicksUntilIdle();
  EXPECT_TRUE(b.box->IsHidden());
  b.Click(700, 300);
  EXPECT_EQ(b.under->presses, 1); // once hidden the box no longer takes clicks
}

TEST(MessageBox, OpensInAFifthOfASecondAndClosesFasterWhileAnotherWaits)
{
  Bench b;
  std::vector<int> answers;
  b.Post("First", "One", 0, [&](int a) { answers.push_back(a); });
  b.Post("Second", "Two", 0, [&](int a) { answers.push_back(10 + a); });
  // One message moves per tick; the first opens over 0.3 s.
  b.Tick(1);
  EXPECT_EQ(b.box->FrontMessage()->text, "First");
  b.Tick(25);
  EXPECT_LT(b.box->OpenAmount().GetValue(), 1.0);
  b.Tick(30);
  EXPECT_DOUBLE_EQ(b.box->OpenAmount().GetValue(), 1.0);
  b.ClickButton(0);
  // A message leaves once the eased closing value falls below 0.001, which the quintic
  // ease-out reaches at this share of the run.
  const double share = 1.0 - std::pow(0.001, 1.0 / 5.0);
  const auto ticksFor = [&](double seconds) { return static_cast<int>(std::ceil(seconds * share / 0.006)); };
  // Closing toward the waiting message runs 0.15 s, then the second opens.
  int ticks = 0;
  while (b.box->FrontMessage()->text == "First" && ticks < 500)
  {
    b.Tick();
    ++ticks;
  }
  EXPECT_GE(ticks, ticksFor(0.15));
  EXPECT_LE(ticks, ticksFor(0.15) + 4);
  b.Tick(60);
  b.ClickButton(0);
  // The last one closes over 0.6 s.
  const int closing = b.TicksUntilIdle();
  EXPECT_GE(closing, ticksFor(0.6));
  EXPECT_LE(closing, ticksFor(0.6) + 4);
  EXPECT_TRUE(b.box->IsHidden());
  EXPECT_EQ(answers, (std::vector<int>{kMsgBoxOk, 10 + kMsgBoxOk}));
}

TEST(MessageBox, ANewerCopyReplacesTheWaitingOneAndTheOlderCallerHearsCancel)
{
  Bench b;
  std::vector<std::string> answers;
  const auto record = [&](const char* who) { return [&answers, who](int a) { answers.push_back(who + std::to_string(a)); }; };
  b.Post("Same text", "Same", 4, record("first:"));
  b.Tick(60);
  ASSERT_DOUBLE_EQ(b.box->OpenAmount().GetValue(), 1.0);
  b.Post("Same text", "Same", 4, record("second:"));
  b.Post("Other text", "Same", 4, record("other:"));
  b.Tick(2);
  // The copy took the place of the one on screen: shown once, without closing in between.
  EXPECT_DOUBLE_EQ(b.box->OpenAmount().GetValue(), 1.0);
  EXPECT_EQ(b.box->WaitingCount(), 2u);
  EXPECT_EQ(answers, std::vector<std::string>{"first:2"});
  b.ClickButton(1);
  b.Tick(200);
  b.ClickButton(0);
  b.TicksUntilIdle();
  EXPECT_EQ(answers, (std::vector<std::string>{"first:2", "second:6", "other:7"}));
}

TEST(MessageBox, LongTextWrapsWithinSixHundredUnits)
{
  Bench b;
  std::string text;
  for (int i = 0; i < 60; ++i)
    text += "loudness ";
  b.Post(text.c_str(), "Info", 0, nullptr);
  b.Tick(60);
  const RectF& box = b.box->GetBoxRect();
  EXPECT_LE(box.W(), 600.f + 2.f + 60.f);
  EXPECT_GT(box.H(), 150.f);
}

TEST(MessageBox, PostsFromSeveralThreadsEachGetExactlyOneAnswer)
{
  Bench b;
  constexpr int kThreads = 4, kPerThread = 25;
  std::atomic<int> answered{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t)
    posters.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i)
      {
        // Every third message repeats one already posted: it replaces it.
        const std::string text = "message " + std::to_string(i % 3 == 0 ? 0 : t * 100 + i);
        b.box->ShowMessage("Info", text.c_str(), 0, [&](int) { answered.fetch_add(1); });
      }
    });
  int ticks = 0;
  while (answered.load() < kThreads * kPerThread && ticks < 200000)
  {
    // Drawn once per message, which places its buttons; the rest of the ticks only animate.
    const QuorvanMessageBox::Message* front = b.box->FrontMessage();
    b.Tick(1, front != nullptr && front->buttons[0].hit.IsAllZero());
    front = b.box->FrontMessage();
    if (front != nullptr && !front->answered && !front->buttons[0].hit.IsAllZero())
      b.ClickButton(0);
    ++ticks;
  }
  for (std::thread& poster : posters)
    poster.join();
  b.TicksUntilIdle();
  EXPECT_EQ(answered.load(), kThreads * kPerThread);
}
