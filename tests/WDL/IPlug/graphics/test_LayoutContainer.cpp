// Layout containers: bounds from members, anchor codes on edge moves, child containers, clamping
// to the parent, and show/hide/gray of groups.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "tests/WDL/IPlug/graphics/resize_fixture.h"

namespace
{
enum class Move
{
  X,
  Y,
  TopEdge,
  RightEdge,
  BottomEdge
};

// X and Y shift the whole container, while the edge moves change its size. The delta is signed: a
// negative one on the right or bottom edge shrinks the container.
void Apply(LayoutContainer& container, Move move, float delta)
{
  switch (move)
  {
  case Move::X:
    container.MoveX(delta);
    break;
  case Move::Y:
    container.MoveY(delta);
    break;
  case Move::TopEdge:
    container.MoveTopEdge(delta);
    break;
  case Move::RightEdge:
    container.MoveRightEdge(delta);
    break;
  case Move::BottomEdge:
    container.MoveBottomEdge(delta);
    break;
  }
}
// A root with one member, a child with one member and a grandchild with one member, all closed.
struct ThreeLevels
{
  LayoutContainer *root, *child, *grandchild;
  BoxControl *rootMember, *childMember, *grandchildMember;
};

// A new control joins the container on top of the open stack, so the order of pushing and adding
// decides who owns each member. Each child is pushed while its parent is still open, and its
// control therefore goes to the child alone.
ThreeLevels NestThreeLevels(ResizeFixture& f, const RectF& rootRect, const RectF& childRect, const RectF& grandchildRect)
{
  ThreeLevels t;
  t.root = f.editor->BeginLayoutContainer();
  t.root->PushCurrent();
  t.rootMember = f.Add(rootRect);
  t.child = t.root->AddChild();
  t.child->PushCurrent();
  t.childMember = f.Add(childRect);
  t.grandchild = t.child->AddChild();
  t.grandchild->PushCurrent();
  t.grandchildMember = f.Add(grandchildRect);
  // Closing runs from the innermost container outwards, so each call takes its own container off
  // the top of the stack.
  t.grandchild->PopCurrent();
  t.child->PopCurrent();
  t.root->PopCurrent();
  return t;
}
} // namespace

TEST(LayoutContainer, FirstMemberDefinesTheBoundsAndFurtherMembersWidenThem)
{
  ResizeFixture f;
  LayoutContainer* root = f.editor->BeginLayoutContainer();
  // The start values let plain minimum and maximum work from the first member on: left is
  // min(999999, 10) = 10 and right is max(0, 110) = 110. They also mean that the bounds of an
  // empty container are not a usable rectangle.
  ExpectRect(root->GetBounds(), RectF(999999, 999999, 0, 0), "new container");
  root->PushCurrent();
  f.Add(RectF(10, 20, 110, 70));
  ExpectRect(root->GetBounds(), RectF(10, 20, 110, 70), "one member");
  f.Add(RectF(0, 100, 50, 120));
  // The second member lowers left from 10 to 0 and raises bottom from 70 to 120, while top 20 and
  // right 110 still come from the first.
  ExpectRect(root->GetBounds(), RectF(0, 20, 110, 120), "two members");
  ExpectRect(root->GetBaseBounds(), RectF(0, 20, 110, 120), "base bounds");
  root->PopCurrent();
  f.Add(RectF(500, 500, 600, 600));
  EXPECT_EQ(root->NMembers(), 2) << "a closed container takes no members";
}

TEST(LayoutContainer, MemberBeyondTheWindowIsClampedInTheBoundsButKeepsItsRectangle)
{
  ResizeFixture f;
  // 1390 x 630 pixels at GUI scale 2: the window is 695 x 315 units.
  f.editor->SetGuiScale(2.f);
  LayoutContainer* root = f.editor->BeginLayoutContainer();
  root->PushCurrent();
  BoxControl* wide = f.Add(RectF(-20, 100, 900, 400));
  // Left goes from -20 to 0, right from 900 to 695 and bottom from 400 to 315; the top is already
  // inside. The clamping affects the container's bounds alone, so these can be smaller than the
  // member they hold.
  ExpectRect(root->GetBounds(), RectF(0, 100, 695, 315), "bounds at the window edge");
  ExpectRect(wide->GetDrawRect(), RectF(-20, 100, 900, 400), "member unchanged");
}

TEST(LayoutContainer, MemberOfAGrandchildWidensTheChildAndTheRoot)
{
  ResizeFixture f;
  const ThreeLevels t =
      NestThreeLevels(f, RectF(0, 0, 100, 100), RectF(200, 200, 300, 300), RectF(400, 50, 450, 500));
  LayoutContainer *root = t.root, *child = t.child, *grandchild = t.grandchild;

  ExpectRect(grandchild->GetBounds(), RectF(400, 50, 450, 500), "grandchild");
  // The grandchild reaches up to 50 and out to (450, 500), so the child's bounds stretch to it
  // even though its own member starts at 200. The same widening carries on to the root, while the
  // member counts include direct members only.
  ExpectRect(child->GetBounds(), RectF(200, 50, 450, 500), "child");
  ExpectRect(root->GetBounds(), RectF(0, 0, 450, 500), "root");
  EXPECT_EQ(root->NMembers(), 1);
  EXPECT_EQ(child->NMembers(), 1);
  EXPECT_EQ(grandchild->NMembers(), 1);
  EXPECT_EQ(root->GetOpenContainer(), nullptr);
}

TEST(LayoutContainer, OpenContainersOfTwoRootsBothReceiveANewControl)
{
  ResizeFixture f;
  LayoutContainer* first = f.editor->BeginLayoutContainer();
  LayoutContainer* second = f.editor->BeginLayoutContainer();
  // Each root keeps its own stack of open containers. The first root is on top of its stack and
  // the inner child on top of the second's, so one control ends up a member of both trees.
  first->PushCurrent();
  LayoutContainer* inner = second->AddChild();
  inner->PushCurrent();
  BoxControl* shared = f.Add(RectF(5, 5, 15, 15));
  // These two must stop the test on failure, because member 0 is read right after them.
  ASSERT_EQ(first->NMembers(), 1);
  ASSERT_EQ(inner->NMembers(), 1);
  EXPECT_EQ(first->GetMember(0).control, shared);
  EXPECT_EQ(inner->GetMember(0).control, shared);
  EXPECT_EQ(second->NMembers(), 0) << "only the top of the stack takes the control";
}

TEST(LayoutContainer, AnchorCodeZeroStandsForTheFourEdges)
{
  ResizeFixture f;
  LayoutContainer* root = f.editor->BeginLayoutContainer();
  root->PushCurrent();
  f.Add(RectF(0, 0, 10, 10));
  // Code 0 is not stored; it expands to codes 1 to 4, each carrying the same offset. The next call
  // appends to the same member, so codes and offsets are parallel lists in which entry i of one
  // belongs to entry i of the other.
  root->AnchorLastControl(kAnchorAll, 2.f);
  root->AnchorLastControl(kAnchorCentreHorizontal, -1.f);
  const LayoutMember& member = root->GetMember(0);
  EXPECT_EQ(member.anchorCodes, (std::vector<std::int32_t>{1, 2, 3, 4, 10}));
  EXPECT_EQ(member.anchorOffsets, (std::vector<float>{2, 2, 2, 2, -1}));
  LayoutContainer* child = root->AddChild();
  child->AnchorToParent(kAnchorAll);
  EXPECT_EQ(child->GetOwnAnchorCodes(), (std::vector<std::int32_t>{1, 2, 3, 4}));
}

// Each row: a container framed by (0, 0, 200, 100) with one anchored member, one move, and the
// member's rectangle afterwards (draw and target).
struct AnchorRow
{
  const char* name;
  int code;
  // Added to the position the code yields: with an edge move of 100, code 3 and offset 4 take the
  // right edge from 90 to 194.
  float offset;
  RectF member;
  Move move;
  float delta;
  RectF expected;
};

class AnchorCodes : public ::testing::TestWithParam<AnchorRow>
{
};

TEST_P(AnchorCodes, MoveTheMemberEdgesAsTheCodeSays)
{
  const AnchorRow& row = GetParam();
  ResizeFixture f;
  LayoutContainer* root = f.editor->BeginLayoutContainer();
  root->PushCurrent();
  // Fixes the container at 200 x 100 whatever size the tested member has, and stays without codes
  // so that it does not affect the result.
  f.Add(RectF(0, 0, 200, 100)); // the frame, without anchors
  BoxControl* member = f.Add(row.member);
  root->AnchorLastControl(row.code, row.offset);
  root->PopCurrent();
  // Edge moves work from recorded rectangles, so the layout has to be attached after the members
  // are in place and before the move.
  f.Attach();

  Apply(*root, row.move, row.delta);
  ExpectRect(member->GetDrawRect(), row.expected, std::string(row.name) + " draw");
  ExpectRect(member->GetTargetRect(), row.expected, std::string(row.name) + " target");
  // The recorded rectangle must follow the control's own, since the next edge move starts from it.
  ExpectRect(f.resize->GetRecordedDrawRect(member), row.expected, std::string(row.name) + " recorded");
}

// The right moves widen the container from 200 to 300. Codes 3 and 4 move one edge by the delta,
// and 7 and 8 shift the whole member. The relative codes scale one edge: 50 / 200 x 300 = 75 for
// left, 90 / 200 x 300 = 135 for right. The centre codes scale the middle and keep the size: 100
// becomes 150, giving 130 to 170. On a top move, code 2 shifts just the top edge and code 6 the
// whole member. Moves along X and Y shift the member whatever its code.
INSTANTIATE_TEST_SUITE_P(
    Table, AnchorCodes,
    ::testing::Values(
        AnchorRow{"left_keeps_distance", 1, 0, {50, 20, 90, 40}, Move::RightEdge, 100, {50, 20, 90, 40}},
        AnchorRow{"right_stretches", 3, 0, {50, 20, 90, 40}, Move::RightEdge, 100, {50, 20, 190, 40}},
        AnchorRow{"right_with_offset", 3, 4, {50, 20, 90, 40}, Move::RightEdge, 100, {50, 20, 194, 40}},
        AnchorRow{"move_with_left", 5, 0, {50, 20, 90, 40}, Move::RightEdge, 100, {50, 20, 90, 40}},
        AnchorRow{"move_with_right", 7, 0, {50, 20, 90, 40}, Move::RightEdge, 100, {150, 20, 190, 40}},
        AnchorRow{"move_with_right_offset", 7, 5, {50, 20, 90, 40}, Move::RightEdge, 100, {155, 20, 195, 40}},
        AnchorRow{"centred_horizontally", 10, 0, {80, 20, 120, 40}, Move::RightEdge, 100, {130, 20, 170, 40}},
        AnchorRow{"left_relative", 11, 0, {50, 20, 90, 40}, Move::RightEdge, 100, {75, 20, 90, 40}},
        AnchorRow{"right_relative", 13, 0, {50, 20, 90, 40}, Move::RightEdge, 100, {50, 20, 135, 40}},
        AnchorRow{"all_edges_on_right_move", 0, 0, {50, 20, 90, 40}, Move::RightEdge, 100, {50, 20, 190, 40}},
        AnchorRow{"right_shrinks", 3, 0, {50, 20, 190, 40}, Move::RightEdge, -50, {50, 20, 140, 40}},
        AnchorRow{"bottom_stretches", 4, 0, {50, 20, 90, 40}, Move::BottomEdge, 50, {50, 20, 90, 90}},
        AnchorRow{"move_with_bottom", 8, 0, {50, 20, 90, 40}, Move::BottomEdge, 50, {50, 70, 90, 90}},
        AnchorRow{"centred_vertically", 9, 0, {50, 40, 90, 60}, Move::BottomEdge, 50, {50, 65, 90, 85}},
        AnchorRow{"top_relative", 12, 0, {50, 20, 90, 40}, Move::BottomEdge, 50, {50, 30, 90, 40}},
        AnchorRow{"bottom_relative", 14, 0, {50, 20, 90, 40}, Move::BottomEdge, 50, {50, 20, 90, 60}},
        AnchorRow{"top_keeps_on_bottom_move", 2, 0, {50, 20, 90, 40}, Move::BottomEdge, 50, {50, 20, 90, 40}},
        AnchorRow{"top_follows_top", 2, 0, {50, 20, 90, 60}, Move::TopEdge, 20, {50, 40, 90, 60}},
        AnchorRow{"move_with_top", 6, 0, {50, 20, 90, 60}, Move::TopEdge, 20, {50, 40, 90, 80}},
        AnchorRow{"bottom_keeps_on_top_move", 4, 0, {50, 20, 90, 60}, Move::TopEdge, 20, {50, 20, 90, 60}},
        AnchorRow{"horizontal_move_ignores_codes", 3, 0, {50, 20, 90, 40}, Move::X, 30, {80, 20, 120, 40}},
        AnchorRow{"vertical_move_ignores_codes", 8, 0, {50, 20, 90, 40}, Move::Y, -10, {50, 10, 90, 30}}),
    [](const ::testing::TestParamInfo<AnchorRow>& info) { return std::string(info.param.name); });

TEST(LayoutContainer, RepeatedEdgeMovesAccumulateFromTheRecordedRectangles)
{
  ResizeFixture f;
  LayoutContainer* root = f.editor->BeginLayoutContainer();
  root->PushCurrent();
  f.Add(RectF(0, 0, 200, 100));
  BoxControl* stretched = f.Add(RectF(50, 20, 90, 40));
  root->AnchorLastControl(kAnchorRight, 0);
  BoxControl* moved = f.Add(RectF(50, 50, 90, 70));
  root->AnchorLastControl(kAnchorMoveWithRight, 0);
  root->PopCurrent();
  f.Attach();

  root->MoveRightEdge(100);
  root->MoveRightEdge(100);
  // Each move starts from the result of the one before, so the sum is 100 + 100 - 150 = 50. The
  // container's right edge goes from 200 to 250, code 3 takes the right edge from 90 to 140, and
  // code 7 shifts 50..90 to 100..140.
  root->MoveRightEdge(-150);
  ExpectRect(root->GetBounds(), RectF(0, 0, 250, 100), "bounds");
  ExpectRect(stretched->GetDrawRect(), RectF(50, 20, 140, 40), "code 3");
  ExpectRect(moved->GetDrawRect(), RectF(100, 50, 140, 70), "code 7");
  root->MoveX(10);
  ExpectRect(stretched->GetDrawRect(), RectF(60, 20, 150, 40), "code 3 after a move");
  ExpectRect(root->GetBounds(), RectF(10, 0, 260, 100), "bounds after a move");
}

TEST(LayoutContainer, WithoutRecordedLayoutEdgeMovesLeaveMembersAndMovesTranslateThem)
{
  ResizeFixture f;
  LayoutContainer* root = f.editor->BeginLayoutContainer();
  root->PushCurrent();
  BoxControl* member = f.Add(RectF(50, 20, 90, 40));
  root->AnchorLastControl(kAnchorRight, 0);
  root->PopCurrent();
  // Not attached: nothing is recorded yet.
  root->MoveRightEdge(100);
  // Code 3 would have stretched the right edge to 190, but without recorded rectangles an edge
  // move has nothing to start from and leaves the member alone. Translation works on the control's
  // current rectangles and needs no recording.
  ExpectRect(member->GetDrawRect(), RectF(50, 20, 90, 40), "edge move");
  root->MoveX(10);
  root->MoveY(5);
  ExpectRect(member->GetDrawRect(), RectF(60, 25, 100, 45), "translation");
  ExpectRect(member->GetTargetRect(), RectF(60, 25, 100, 45), "translation of the target");
}

// Each row: a child with one own code inside a parent (0, 0, 200, 100); the parent's edge move.
struct ChildRow
{
  const char* name;
  // Given to the child container itself, not to its member; it says how the child reacts when an
  // edge of its parent moves.
  int code;
  RectF child;
  Move move;
  float delta;
  RectF expected;
};

class ChildCodes : public ::testing::TestWithParam<ChildRow>
{
};

TEST_P(ChildCodes, ChildContainerFollowsItsParentAsItsCodeSays)
{
  const ChildRow& row = GetParam();
  ResizeFixture f;
  LayoutContainer* root = f.editor->BeginLayoutContainer();
  root->PushCurrent();
  f.Add(RectF(0, 0, 200, 100));
  LayoutContainer* child = root->AddChild();
  child->PushCurrent();
  // The child's sole member, so both share one rectangle and one expected result. It has no codes
  // of its own: it moves because shifting a container shifts its members.
  BoxControl* member = f.Add(row.child);
  child->PopCurrent();
  // The codes belong to the child itself, so they can be set after it has been closed, unlike
  // AnchorLastControl, which refers to the member added last.
  child->AnchorToParent(row.code);
  root->PopCurrent();
  f.Attach();

  Apply(*root, row.move, row.delta);
  ExpectRect(child->GetBounds(), row.expected, std::string(row.name) + " bounds");
  ExpectRect(member->GetDrawRect(), row.expected, std::string(row.name) + " member");
}

// The centre codes keep the child's relative position and size. A centre at 50 of 200 is a quarter
// of the way, so in a width of 300 it goes to 75, and the 40-wide child spans 55 to 95. When the
// parent's top moves to 10, its middle is 55, and a 20-high child spans 45 to 65. Code 1 ties the
// child to the left edge, which a right move leaves still, while a move along X takes the child
// along regardless.
INSTANTIATE_TEST_SUITE_P(
    Table, ChildCodes,
    ::testing::Values(
        ChildRow{"moves_with_right", 7, {50, 20, 150, 40}, Move::RightEdge, 100, {150, 20, 250, 40}},
        ChildRow{"centre_in_proportion", 10, {80, 20, 120, 40}, Move::RightEdge, 100, {130, 20, 170, 40}},
        ChildRow{"centre_off_centre", 10, {30, 20, 70, 40}, Move::RightEdge, 100, {55, 20, 95, 40}},
        ChildRow{"moves_with_bottom", 8, {50, 20, 150, 40}, Move::BottomEdge, 50, {50, 70, 150, 90}},
        ChildRow{"centre_on_bottom_move", 9, {50, 40, 150, 60}, Move::BottomEdge, 50, {50, 65, 150, 85}},
        ChildRow{"moves_with_top", 6, {50, 20, 150, 40}, Move::TopEdge, 10, {50, 30, 150, 50}},
        ChildRow{"centre_on_top_move", 9, {50, 40, 150, 60}, Move::TopEdge, 10, {50, 45, 150, 65}},
        ChildRow{"no_code_stays", 1, {50, 20, 150, 40}, Move::RightEdge, 100, {50, 20, 150, 40}},
        ChildRow{"horizontal_move_takes_every_child", 1, {50, 20, 150, 40}, Move::X, 25, {75, 20, 175, 40}}),
    [](const ::testing::TestParamInfo<ChildRow>& info) { return std::string(info.param.name); });

TEST(LayoutContainer, ChildEdgeCodesStretchTheChildAndItsAnchoredMembers)
{
  ResizeFixture f;
  LayoutContainer* root = f.editor->BeginLayoutContainer();
  root->PushCurrent();
  f.Add(RectF(0, 0, 200, 100));
  LayoutContainer* child = root->AddChild();
  child->PushCurrent();
  BoxControl* member = f.Add(RectF(50, 20, 150, 80));
  // Both levels need codes. Those of the child make its bounds follow the root, and these make the
  // member follow the child; without them the child would grow around a member of the old size.
  child->AnchorLastControl(kAnchorAll, 0);
  child->PopCurrent();
  child->AnchorToParent(kAnchorAll);
  root->PopCurrent();
  f.Attach();

  root->MoveRightEdge(100);
  root->MoveBottomEdge(40);
  root->MoveTopEdge(10);
  // Each root move shifts one edge: right 150 + 100 = 250, bottom 80 + 40 = 120, top 20 + 10 = 30.
  // The left edge stays at 50.
  ExpectRect(child->GetBounds(), RectF(50, 30, 250, 120), "child");
  ExpectRect(member->GetDrawRect(), RectF(50, 30, 250, 120), "member");
}

TEST(LayoutContainer, CentredChildKeepsItsRelativePositionInAContainerAwayFromTheOrigin)
{
  ResizeFixture f;
  LayoutContainer* root = f.editor->BeginLayoutContainer();
  root->PushCurrent();
  f.Add(RectF(100, 0, 300, 100));
  LayoutContainer* child = root->AddChild();
  child->PushCurrent();
  f.Add(RectF(130, 20, 170, 40)); // centre a quarter of the way
  child->PopCurrent();
  child->AnchorToParent(kAnchorCentreHorizontal);
  root->PopCurrent();
  f.Attach();

  root->MoveRightEdge(100); // 100..400: a quarter of the way is 175
  // The fraction is measured from the parent's left edge: (150 - 100) / 200 = 0.25, and 100 + 0.25
  // x 300 = 175, which gives 155 to 195 at width 40. Measured from the origin, the centre would
  // land at 200 instead.
  ExpectRect(child->GetBounds(), RectF(155, 20, 195, 40), "child");
}

TEST(LayoutContainer, ClampedChildRegainsItsWidthWhenItsParentGrowsAgain)
{
  ResizeFixture f;
  LayoutContainer* root = f.editor->BeginLayoutContainer();
  root->PushCurrent();
  f.Add(RectF(0, 0, 300, 100));
  LayoutContainer* child = root->AddChild();
  child->EnableClampToParent();
  child->PushCurrent();
  BoxControl* member = f.Add(RectF(100, 0, 300, 50));
  // Lets the member follow the child's width, so that it is squeezed and widened together with the
  // child.
  child->AnchorLastControl(kAnchorAll, 0);
  child->PopCurrent();
  root->PopCurrent();
  f.Attach();

  root->MoveRightEdge(-100);
  // The child has no codes of its own, so the edge move does not reach it. A move by zero shifts
  // nothing but makes the child check itself against the parent's new right edge, 200.
  root->MoveX(0); // every move of the parent moves its children, which clamp themselves
  ExpectRect(child->GetBounds(), RectF(100, 0, 200, 50), "squeezed");
  // The bounds from before the squeeze are remembered, because the width of 200 could not be
  // worked out again from the squeezed 100.
  ExpectRect(child->GetSavedBounds(), RectF(100, 0, 300, 50), "saved");
  ExpectRect(member->GetDrawRect(), RectF(100, 0, 200, 50), "member squeezed");

  root->MoveRightEdge(100);
  root->MoveX(0);
  ExpectRect(child->GetBounds(), RectF(100, 0, 300, 50), "regained");
  ExpectRect(member->GetDrawRect(), RectF(100, 0, 300, 50), "member regained");
  // Once the full size is back the saved rectangle is cleared, so all zeros means that nothing is
  // waiting to be restored.
  EXPECT_TRUE(child->GetSavedBounds().IsAllZero());
}

TEST(LayoutContainer, ClampedChildIsMovedBackInsideOnTheLeftAndTop)
{
  ResizeFixture f;
  LayoutContainer* root = f.editor->BeginLayoutContainer();
  root->PushCurrent();
  f.Add(RectF(50, 50, 300, 300));
  LayoutContainer* child = root->AddChild();
  child->EnableClampToParent();
  child->PushCurrent();
  f.Add(RectF(60, 60, 100, 100));
  child->PopCurrent();
  root->PopCurrent();
  f.Attach();

  // The move would put the left edge at 30, outside the parent's 50, so the child is pushed back
  // to 50. The same happens at the top, where 20 becomes 50. There is room for its size, so it
  // keeps its 40 x 40 and is not squeezed.
  child->MoveX(-30);
  child->MoveY(-40);
  ExpectRect(child->GetBounds(), RectF(50, 50, 90, 90), "inside the parent");
}

TEST(LayoutContainer, HiddenChildStaysHiddenWhenItsParentIsShown)
{
  ResizeFixture f;
  const ThreeLevels t = NestThreeLevels(f, RectF(0, 0, 10, 10), RectF(20, 0, 30, 10), RectF(40, 0, 50, 10));
  LayoutContainer *root = t.root, *grandchild = t.grandchild;
  BoxControl *a = t.rootMember, *b = t.childMember, *g = t.grandchildMember;

  // Each container remembers its own hidden state, and a control is visible only if its container
  // and all ancestors are shown. That is why showing the root later does not undo this call.
  grandchild->Hide();
  EXPECT_TRUE(g->IsHidden());
  EXPECT_FALSE(b->IsHidden());
  root->Hide();
  EXPECT_TRUE(a->IsHidden() && b->IsHidden() && g->IsHidden());
  root->Show();
  EXPECT_FALSE(a->IsHidden());
  EXPECT_FALSE(b->IsHidden());
  EXPECT_TRUE(g->IsHidden()) << "a hidden descendant stays hidden";

  root->Hide();
  // Clears the grandchild's own state while the root is still hidden. The container then reports
  // that it is not hidden although its control still is; showing the root brings the control back
  // without another call.
  grandchild->Show();
  EXPECT_TRUE(g->IsHidden()) << "a hidden ancestor keeps it hidden";
  EXPECT_FALSE(grandchild->IsHidden());
  root->Show();
  EXPECT_FALSE(g->IsHidden());
}

TEST(LayoutContainer, GrayingAGroupGraysItsSubtreeAndUngrayingKeepsGrayedGroups)
{
  ResizeFixture f;
  const ThreeLevels t = NestThreeLevels(f, RectF(0, 0, 10, 10), RectF(20, 0, 30, 10), RectF(40, 0, 50, 10));
  LayoutContainer *root = t.root, *child = t.child;
  BoxControl *a = t.rootMember, *b = t.childMember, *g = t.grandchildMember;

  child->GrayOut();
  EXPECT_FALSE(a->IsGrayed());
  EXPECT_TRUE(b->IsGrayed());
  EXPECT_TRUE(g->IsGrayed());

  // The two controls are set against the state of their groups on purpose: one grayed in a group
  // that is not, one ungrayed below a group that is. Ungraying from the root must settle both
  // according to the groups.
  a->GrayOut(true);
  g->GrayOut(false);
  root->UnGraySubtree();
  EXPECT_FALSE(a->IsGrayed());
  // Ungraying the root's subtree does not clear the child's own grayed state. The child's member
  // stays grayed, and the grandchild's, ungrayed by hand a moment ago, becomes grayed again.
  EXPECT_TRUE(b->IsGrayed()) << "the grayed group stays grayed";
  EXPECT_TRUE(g->IsGrayed()) << "and so does everything below it";
}

TEST(LayoutContainer, HiddenOrGrayedMembersAreNotHit)
{
  ResizeFixture f;
  LayoutContainer* root = f.editor->BeginLayoutContainer();
  root->PushCurrent();
  BoxControl* member = f.Add(RectF(100, 100, 200, 200));
  root->PopCurrent();
  EXPECT_EQ(f.editor->GetMouseControlIdx(150, 150), member->GetControlIdx());
  root->Hide();
  // A hidden member is passed over in the search, which returns 0 in place of its index. Graying
  // has the same effect below, although the control is then still visible.
  EXPECT_EQ(f.editor->GetMouseControlIdx(150, 150), 0);
  root->Show();
  root->GrayOut();
  EXPECT_EQ(f.editor->GetMouseControlIdx(150, 150), 0);
}

TEST(LayoutContainer, ProportionalCodesInAContainerWithoutExtentLeaveTheMemberInPlace)
{
  ResizeFixture f;
  LayoutContainer* root = f.editor->BeginLayoutContainer();
  root->PushCurrent();
  BoxControl* line = f.Add(RectF(50, 20, 50, 20)); // a point: no width, no height
  // The container is as empty as its member, so a relative position would mean dividing by a width
  // or height of zero. Such codes are skipped for the move, but they do not block other codes on
  // the same member.
  root->AnchorLastControl(kAnchorLeftRelative, 0);
  root->AnchorLastControl(kAnchorCentreVertical, 0);
  root->AnchorLastControl(kAnchorMoveWithRight, 0);
  root->PopCurrent();
  f.Attach();

  root->MoveRightEdge(100);
  root->MoveBottomEdge(10);
  // Code 7 adds the 100 of the right move to both side edges, 50 to 150. The bottom move concerns
  // only the vertical centre code, which is skipped, so the member stays at 20.
  ExpectRect(line->GetDrawRect(), RectF(150, 20, 150, 20), "only the non-proportional code acts");
}
