/*
 * Answers a button's release with one host display refresh, or nothing without a plug-in.
 */
#include "meter/controls/ForwardMouseUpToPlug.h"

#include "WDL/IPlug/IPlugBase.h"

void ForwardMouseUpToPlug(IPlugBase* plug)
{
  if (plug != nullptr)
    plug->HostUpdateDisplay();
}
