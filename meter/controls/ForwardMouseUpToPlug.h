#pragma once
// The mouse-up of buttons that act on their press: the host is only asked to refresh its
// display of the parameters the press changed.

class IPlugBase;

void ForwardMouseUpToPlug(IPlugBase* plug);
