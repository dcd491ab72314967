/*
 * Builds on IPlugOwnHost under the name "cmd" and declines editor resizes.
 */
#include "WDL/IPlug/IPlugCMD.h"

IPlugCMD::IPlugCMD(const IPlugConfig& config) : IPlugOwnHost(config, "cmd") {}

bool IPlugCMD::ResizeEditor(int width, int height)
{
  TellEditorResized(width, height);
  return false;
}
