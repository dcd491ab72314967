/*
 * Maps each control in the layout tree to its container and member, then uses that map to check
 * tables of expected controls and to draw chosen panels. CheckRun and DrawPanels build a fresh map
 * from the root on every call and walk the editor's controls by index, so creation order decides
 * both which row meets which control and what is painted over what.
 */
#include "tests/meter/editor/support_main_page.h"

#include "WDL/IPlug/graphics/IControl.h"
#include "resources/EmbeddedFonts.h"

#include <string>

void Collect(LayoutContainer* container, std::map<IControl*, Placement>& out)
{
  // The assignment overwrites, so a control listed twice keeps the placement visited last.
  for (int i = 0; i < container->NMembers(); ++i)
    out[container->GetMember(i).control] = {container, &container->GetMember(i)};
  for (int i = 0; i < container->NChildren(); ++i)
    Collect(container->GetChild(i), out);
}

bool Within(const LayoutContainer* container, const LayoutContainer* ancestor)
{
  // The walk starts at the container itself, so a panel lies within itself; a null container gives
  // false.
  for (const LayoutContainer* c = container; c != nullptr; c = c->GetParent())
    if (c == ancestor)
      return true;
  return false;
}

int MainPageTest::IndexOf(const IControl* control)
{
  for (int i = 0; i < Editor().GetControlCount(); ++i)
    if (Editor().GetControl(i) == control)
      return i;
  return -1;
}

int MainPageTest::Find(const std::function<bool(IControl*)>& is, int from)
{
  for (int i = from; i < Editor().GetControlCount(); ++i)
    if (is(Editor().GetControl(i)))
      return i;
  return -1;
}

int MainPageTest::CheckRun(const std::vector<ControlRow>& rows, int first)
{
  std::map<IControl*, Placement> placed;
  Collect(L().root, placed);
  int index = first;
  for (const ControlRow& row : rows)
  {
    // Past the last control the row gets null, fails its class check and ends the run at that
    // index.
    IControl* control = index < Editor().GetControlCount() ? Editor().GetControl(index) : nullptr;
    SCOPED_TRACE(testing::Message() << "control " << index << ", " << row.cls << " at " << row.rect.left << ","
                                    << row.rect.top);
    EXPECT_TRUE(row.is(control));
    if (control == nullptr)
      return index;
    // For a control in no container, operator[] adds an empty placement: its container compares as
    // null, and rect and anchors are skipped.
    const Placement& p = placed[control];
    EXPECT_EQ(p.container, row.container(L()));
    if (p.member != nullptr)
    {
      const RectF& r = p.member->drawRect;
      EXPECT_TRUE(r == row.rect) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
      EXPECT_EQ(p.member->anchorCodes, row.anchors);
    }
    const char* tip = control->GetTooltip();
    EXPECT_EQ(std::string(tip != nullptr ? tip : ""), std::string(row.tooltip != nullptr ? row.tooltip : ""));
    if (row.stored)
      EXPECT_EQ(row.stored(L()), control) << "stored";
    ++index;
  }
  return index;
}

void MainPageTest::CheckContainers(const std::vector<ContainerRow>& rows)
{
  for (const ContainerRow& row : rows)
  {
    SCOPED_TRACE(row.name);
    // A null container leaves the function here, so the rows after it go unchecked.
    ASSERT_NE(row.container, nullptr);
    EXPECT_EQ(row.container->GetParent(), row.parent);
    EXPECT_EQ(row.container->GetOwnAnchorCodes(), row.anchors);
  }
}

void MainPageTest::DrawPanels(RenderTarget& target, const std::vector<LayoutContainer*>& panels)
{
  target.Clear();
  IGraphics& editor = Editor();
  for (const EmbeddedFont& font : EmbeddedOpenSansFonts())
    editor.RegisterMemoryFont(font.name, font.data, static_cast<int>(font.size));
  editor.SetDrawingTarget(&target.Ctx(), target.Surface());
  editor.LoadFontsOnce(target.Ctx());
  std::map<IControl*, Placement> placed;
  Collect(L().root, placed);
  // Starts at 1: control 0 is not drawn, even if a panel holds it.
  for (int i = 1; i < editor.GetControlCount(); ++i)
  {
    IControl* control = editor.GetControl(i);
    bool inPanels = false;
    for (const LayoutContainer* panel : panels)
      inPanels = inPanels || Within(placed[control].container, panel);
    if (!inPanels || control->IsHidden())
      continue;
    const RectF d = control->GetDrawRect();
    target.Ctx().save();
    target.Ctx().clip_rect(d.left, d.top, d.W(), d.H());
    editor.SetCurrentControlRect(d);
    control->Draw(editor);
    target.Ctx().restore();
  }
  // The target is the caller's and may be destroyed before the editor, which must not keep
  // pointers to it.
  editor.SetDrawingTarget(nullptr, nullptr);
}
