// The editor's links to its layout containers, its animations and the resize control: kept apart
// so that the editor core reads only these few operations of those classes.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/IGraphicsResize.h"
#include "WDL/IPlug/graphics/LayoutContainer.h"

LayoutContainer* IGraphics::BeginLayoutContainer()
{
  auto* root = new LayoutContainer(mPlug);
  mLayoutContainers.push_back(root);
  return root;
}

void IGraphics::AddToOpenLayoutContainers(IControl* control)
{
  for (LayoutContainer* root : mLayoutContainers)
    if (LayoutContainer* open = root->GetOpenContainer())
      open->AddMember(control);
}

void IGraphics::DeleteLayoutContainers()
{
  for (LayoutContainer* root : mLayoutContainers)
    delete root;
  mLayoutContainers.clear();
}

void IGraphics::UpdateAnimations()
{
  // By index: an update may register further animations.
  for (std::size_t i = 0; i < mAnimations.size(); ++i)
    mAnimations[i]->Update(true);
}

void IGraphics::AttachResizeControl(IPlugGuiSizeValues* resizeControl)
{
  auto* resize = dynamic_cast<IGraphicsResize*>(resizeControl);
  if (resize == nullptr)
    return;
  // Attached once: a second AttachEditor only pushes the parameter values again.
  const int index = resize->GetControlIdx();
  if (index >= 0 && index < GetControlCount() && GetControl(index) == resize)
    return;
  resize->AttachEdgeHandles();
  AddControl(resize);
}
