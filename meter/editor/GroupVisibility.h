#pragma once
// Showing and hiding the editor's groups and controls where the editor may not have built them:
// a null group or control is left alone.

#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/LayoutContainer.h"

inline void ShowGroup(LayoutContainer* group, bool shown)
{
  if (group == nullptr)
    return;
  if (shown)
    group->Show();
  else
    group->Hide();
}

inline void ShowControl(IControl* control, bool shown)
{
  if (control != nullptr)
    control->Hide(!shown);
}
