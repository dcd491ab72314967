#pragma once
// Callbacks that the editor builder hands to its pop-ups.

#include <functional>

class IControl;
class LayoutContainer;
class Quorvan_Meter;

// Called with the control that closes the pop-up.
using PopupCloseCallback = std::function<void(IControl* closer)>;

// The "WHAT'S NEW" pop-up's close: stores the current what's-new hash under "Whats New Window
// Hash" (section "Settings"), so the pop-up stays closed until the release notes change, then
// hides the pop-up's container with its whole subtree. The plug-in and the container must
// outlive the callback (both live as long as the editor).
PopupCloseCallback MakeWhatsNewCallback(Quorvan_Meter& plugin, LayoutContainer* popup);
