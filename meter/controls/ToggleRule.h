#pragma once
// The press and hover rules that the toggles and switches share, and the save into the global
// settings that follows an edit. GUI thread only.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"

// The new value is 0 when the control's value is above 0.5, else 1. It is stored, constrained,
// into the bound parameter; then every control bound to the parameter whose value differs
// (this one included) takes it and sends it on through the editor path (host told, handler
// with source 2); the control is marked dirty. Nothing happens without a parameter.
void ToggleBoundParameter(IControl& control);
// The hand cursor and the hover animation toward 1; out, the arrow and back toward 0.
void ToggleHoverIn(IControl& control, ControlAnimation& hover);
void ToggleHoverOut(IControl& control, ControlAnimation& hover);
// Hands the parameter to "Settings-Global" after an edit. A failed write is not shown for each
// edit: it leaves the "global settings changed" mark unset, so nothing unsaved is offered.
void SaveGlobalParameter(IPlugBase* plug, int paramIdx);
