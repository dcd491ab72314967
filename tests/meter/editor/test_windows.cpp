// In-editor windows on a headless editor and a manual clock: pairing of the markers, opening and
// closing by parameter and by Hide, the close box, clicks swallowed while open, the theme fade,
// and the drawing that the end marker undoes.
#include "meter/editor/QuorvanWindows.h"

#include "qgraphics/qg_types.h"
#include "tests/meter/displays/support_controls.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kBoundParam = 153;
constexpr int kThemeParam = 68;
const RectF kWindowRect(310, -20, 1080, 600);

struct Pressable : IControl
{
  explicit Pressable(const RectF& r) : IControl(r) {}
  void Draw(IGraphics&) override { ++draws; }
  void OnMouseDown(float, float, const MouseModifiers&) override { ++presses; }
  int presses = 0;
  int draws = 0;
};

struct Bench
{
  Bench() : display(1390, 630)
  {
    display.editor->ShareGlobalObject(nullptr);
    background = display.Add(new Pressable(RectF(0, 0, 1390, 630)));
    start = display.Add(new QuorvanWindowStart(kWindowRect, kBoundParam,
                                               [this](QuorvanWindowStart*) { ++closes; }, display.clock));
    member = display.Add(new Pressable(RectF(400, 100, 500, 140)));
    end = display.Add(new QuorvanWindowEnd(kWindowRect));
    display.editor->ShareGlobalObject(&stack);
  }
  void Tick(int count = 1)
  {
    for (int i = 0; i < count; ++i)
    {
      display.clock.AdvanceMs(6);
      RectF dirty;
      display.editor->IsDirty(dirty);
    }
  }
  // Draws the window as the editor does: start, members, end, on one surface.
  void DrawWindow()
  {
    display.target.Clear();
    for (IControl* control : {static_cast<IControl*>(start), static_cast<IControl*>(member), static_cast<IControl*>(end)})
      if (!control->IsHidden())
      {
        display.editor->SetCurrentControlRect(control->GetDrawRect());
        control->Draw(*display.editor);
      }
  }
  void Click(float x, float y) { display.editor->OnMouseDown(x, y, MouseModifiers(true)); }
  void SetParam(int index, double value) { display.plug.GetParam(index)->Set(value); }

  DisplayBench display;
  ColorAdjustStack stack;
  Pressable* background = nullptr;
  QuorvanWindowStart* start = nullptr;
  Pressable* member = nullptr;
  QuorvanWindowEnd* end = nullptr;
  int closes = 0;
};
} // namespace

TEST(InEditorWindows, EachEndMarkerPairsWithTheNearestStartBelowIt)
{
  Bench b;
  auto* second = b.display.Add(new QuorvanWindowStart(kWindowRect, nullptr));
  b.display.Add(new Pressable(RectF(0, 0, 10, 10)));
  auto* secondEnd = b.display.Add(new QuorvanWindowEnd(kWindowRect));
  EXPECT_EQ(b.end->GetStart(), b.start);
  EXPECT_EQ(secondEnd->GetStart(), second);
  EXPECT_EQ(b.start->GetStartIndex(), 1);
  EXPECT_EQ(b.start->GetEndIndex(), 3);
  EXPECT_EQ(second->GetStartIndex(), 4);
  EXPECT_EQ(second->GetEndIndex(), 6);
  // An end marker with nothing to pair with does nothing.
  DisplayBench lone(200, 200);
  auto* orphan = lone.Add(new QuorvanWindowEnd(kWindowRect));
  EXPECT_EQ(orphan->GetStart(), nullptr);
}

TEST(InEditorWindows, TheBoundParameterOpensInThreeTenthsAndClosesInSixTenths)
{
  Bench b;
  b.Tick(3);
  EXPECT_TRUE(b.start->IsHidden());
  EXPECT_TRUE(b.member->IsHidden());
  b.SetParam(kBoundParam, 1.0); // as a host or a state load would
  // The next tick starts the run; the members show once it has moved (the animations advance
  // after the controls' ticks).
  b.Tick(4);
  EXPECT_FALSE(b.member->IsHidden());
  EXPECT_GT(b.start->OpenAmount().GetValue(), 0.0);
  b.Tick(29); // 0.2 s: the eased value is still below the hit threshold
  EXPECT_LT(b.start->OpenAmount().GetValue(), 0.999);
  EXPECT_FALSE(b.start->IsHit(5, 5));
  b.Tick(20); // past 0.3 s
  EXPECT_DOUBLE_EQ(b.start->OpenAmount().GetValue(), 1.0);
  EXPECT_TRUE(b.start->IsHit(5, 5)); // anywhere, whatever the rects
  b.SetParam(kBoundParam, 0.0);
  b.Tick(95);
  EXPECT_GT(b.start->OpenAmount().GetValue(), 0.0);
  EXPECT_FALSE(b.member->IsHidden());
  b.Tick(8);
  EXPECT_EQ(b.start->OpenAmount().GetValue(), 0.0);
  EXPECT_TRUE(b.member->IsHidden());
  EXPECT_TRUE(b.start->IsHidden());
}

TEST(InEditorWindows, AWindowWithoutParameterFollowsHide)
{
  DisplayBench display(1390, 630);
  display.Add(new Pressable(RectF(0, 0, 1390, 630)));
  auto* start = display.Add(new QuorvanWindowStart(kWindowRect, nullptr, display.clock));
  auto* member = display.Add(new Pressable(RectF(400, 100, 500, 140)));
  display.Add(new QuorvanWindowEnd(kWindowRect));
  const auto tick = [&](int n) {
    for (int i = 0; i < n; ++i)
    {
      display.clock.AdvanceMs(6);
      RectF dirty;
      display.editor->IsDirty(dirty);
    }
  };
  tick(2);
  EXPECT_TRUE(member->IsHidden());
  start->Hide(false);
  tick(60);
  EXPECT_DOUBLE_EQ(start->OpenAmount().GetValue(), 1.0);
  EXPECT_FALSE(member->IsHidden());
  start->Hide(true);
  tick(120);
  EXPECT_TRUE(member->IsHidden());
}

TEST(InEditorWindows, OpenWindowSwallowsClicksAndItsCloseBoxClosesWithoutTellingTheHost)
{
  Bench b;
  b.SetParam(kBoundParam, 1.0);
  b.Tick(60);
  b.DrawWindow();
  const RectF box = b.start->GetCloseBoxRect();
  EXPECT_EQ(box, RectF(1040 - 45, 20, 1040, 50));
  EXPECT_EQ(b.start->GetPanelRect(), RectF(350, 20, 1040, 560));

  b.Click(450, 120); // a member takes its own clicks
  EXPECT_EQ(b.member->presses, 1);
  b.Click(100, 100); // beside the window: swallowed
  b.Click(700, 300); // on the panel: swallowed
  b.Click(box.right, box.top + 5);   // the close box's right edge is outside it
  b.Click(box.left + 5, box.bottom); // and so is its bottom edge
  EXPECT_EQ(b.background->presses, 0);
  EXPECT_EQ(b.closes, 0);
  EXPECT_DOUBLE_EQ(b.display.plug.GetParam(kBoundParam)->Value(), 1.0);

  b.display.plug.calls.clear();
  b.Click(box.left + 1, box.top + 1);
  EXPECT_EQ(b.closes, 1);
  EXPECT_DOUBLE_EQ(b.display.plug.GetParam(kBoundParam)->Value(), 0.0);
  EXPECT_TRUE(b.display.plug.calls.empty()); // no parameter change and no host edit
  b.Tick(120);
  EXPECT_TRUE(b.member->IsHidden());
  b.Click(100, 100);
  EXPECT_EQ(b.background->presses, 1); // closed: clicks reach the editor again
}

TEST(InEditorWindows, TheThemeFadesThePanelAndTheEndMarkerUndoesTheFade)
{
  Bench b;
  b.SetParam(kBoundParam, 1.0);
  b.SetParam(kThemeParam, 0.0);
  b.Tick(120);
  b.DrawWindow();
  EXPECT_EQ(b.stack.Depth(), 1u);
  EXPECT_FALSE(b.start->Drew());
  // Light panel (97, 109, 116) in the middle of the panel, the veil (26, 28, 32 at 60 %) beside it.
  EXPECT_TRUE(ColorNear(b.display.target.At(700, 300), 97, 109, 116, 2));
  // The cross is white at the close box's centre, the box red beside the cross.
  const RectF box = b.start->GetCloseBoxRect();
  const SheetColor centre = b.display.target.At((box.left + box.right) / 2, (box.top + box.bottom) / 2);
  EXPECT_GT(centre.g, 200);
  EXPECT_TRUE(ColorNear(b.display.target.At(box.left + 3, box.top + 3), 201, 120, 120, 3));

  b.SetParam(kThemeParam, 1.0);
  b.Tick(25); // half-way through the 0.3 s fade to dark
  const double halfway = b.start->Theme().GetValue();
  EXPECT_GT(halfway, 0.5);
  EXPECT_LT(halfway, 1.0);
  b.Tick(30);
  EXPECT_DOUBLE_EQ(b.start->Theme().GetValue(), 1.0);
  b.DrawWindow();
  EXPECT_TRUE(ColorNear(b.display.target.At(700, 300), 75, 78, 81, 2));
  // Back to light takes 0.6 s.
  b.SetParam(kThemeParam, 0.0);
  b.Tick(60);
  EXPECT_GT(b.start->Theme().GetValue(), 0.0);
  b.Tick(45);
  EXPECT_EQ(b.start->Theme().GetValue(), 0.0);
}
