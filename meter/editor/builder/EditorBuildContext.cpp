/*
 * Attaches controls to the editor under construction and keeps its layout containers nested.
 * BeginTree and Begin make a container current and push it on mOpen; End undoes both, so each
 * needs its own End in reverse order.
 */
#include "meter/editor/builder/MainPageSections.h"

#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "meter/Quorvan_Meter.h"
#include "meter/displays/TextLabels.h"

EditorBuildContext::EditorBuildContext(IGraphics& editor, Quorvan_Meter& meter, MeterEditorLinks& editorLinks)
    : graphics(editor), plug(meter), links(editorLinks)
{
}

void EditorBuildContext::Attach(IControl* control, const char* tooltip)
{
  graphics.AddControl(control);
  // The tooltip goes to the control the editor holds last, which is the one just attached.
  if (tooltip != nullptr)
    graphics.GetControl(graphics.GetControlCount() - 1)->SetTooltip(tooltip);
}

void EditorBuildContext::Anchor(std::initializer_list<int> codes)
{
  // Applies to the control added last, so it must directly follow that control's Attach. Without
  // an open container it does nothing.
  if (LayoutContainer* open = Open())
    for (int code : codes)
      open->AnchorLastControl(code, 0.f);
}

TextDraw* EditorBuildContext::Label(const char* text, double size, const ColorARGB& color, const RectF& rect,
                                    int hAlign, int vAlign, unsigned flags)
{
  return Add(new TextDraw(&plug, text, size, color, rect, hAlign, vAlign, (flags & kLabelScaled) != 0,
                          (flags & kLabelWrapped) != 0, (flags & kLabelBold) != 0));
}

LayoutContainer* EditorBuildContext::BeginTree()
{
  LayoutContainer* tree = graphics.BeginLayoutContainer();
  tree->PushCurrent();
  mOpen.push_back(tree);
  return tree;
}

LayoutContainer* EditorBuildContext::Begin(LayoutContainer* parent, std::initializer_list<int> anchorsToParent)
{
  LayoutContainer* child = parent->AddChild();
  // Anchored to its parent before it becomes current, so the controls that follow land in a
  // container already tied down.
  for (int code : anchorsToParent)
    child->AnchorToParent(code);
  child->PushCurrent();
  mOpen.push_back(child);
  return child;
}

LayoutContainer* EditorBuildContext::Begin(std::initializer_list<int> anchorsToParent)
{
  // Needs a container already open, as that one becomes the parent.
  return Begin(Open(), anchorsToParent);
}

void EditorBuildContext::End()
{
  // One End too many is ignored.
  if (mOpen.empty())
    return;
  mOpen.back()->PopCurrent();
  mOpen.pop_back();
}
