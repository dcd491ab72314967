/*
 * Flips a two-state parameter on a press, moves the cursor and hover animation as the pointer
 * comes and goes, and saves an edited parameter to the global settings. The save is a separate
 * call that the toggle does not make itself.
 */
#include "meter/controls/ToggleRule.h"

#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/controls/ControlAnimationSteps.h"
#include "meter/core/ParameterTable.h"
#include "meter/presets/GlobalSettings.h"

void ToggleBoundParameter(IControl& control)
{
  IPlugBase* plug = control.GetPlug();
  IParam* param = plug != nullptr ? plug->GetParam(control.GetParamIdx()) : nullptr;
  if (param == nullptr)
    return;
  const double next = control.GetValue() > 0.5 ? 0.0 : 1.0;
  const double stored = param->Set(param->Constrain(next));
  // The control's own value is still the old one here, and that difference is what makes the
  // editor update it and send the edit on.
  if (IGraphics* graphics = control.GetGUI())
    graphics->SetControlValueByParam(control.GetParamIdx(), param->ToNormalized(stored));
  control.SetDirty(false);
}

void ToggleHoverIn(IControl& control, ControlAnimation& hover)
{
  if (IGraphics* graphics = control.GetGUI())
    graphics->SetCursorKind(kCursorHandKind);
  HeadToward(hover, true);
}

void ToggleHoverOut(IControl& control, ControlAnimation& hover)
{
  if (IGraphics* graphics = control.GetGUI())
    graphics->SetCursorKind(kCursorArrowKind);
  HeadToward(hover, false);
}

void SaveGlobalParameter(IPlugBase* plug, int paramIdx)
{
  if (plug != nullptr && paramIdx >= 0)
    GlobalSettings(*plug, GlobalSettingsExcludedParams()).SaveParameter(paramIdx);
}
