#include "WDL/IPlug/IPlugCMD.h"

#include "WDL/IPlug/HostId.h"

IPlugCMD::IPlugCMD(const IPlugConfig& config) : IPlugBase(config)
{
  SetInputChannelConnections(0, NInChannels(), true);
  SetOutputChannelConnections(0, NOutChannels(), true);
  if (GetBlockSize() != kBlockSize)
    SetBlockSize(kBlockSize);
  SetHostId(LookupHostId("cmd"));
  SetHostVersion(static_cast<int>(GetVersion()));
  CreateIdleTimer();
}

void IPlugCMD::GetTimeInfo(TimeInfo* info)
{
  if (info)
    *info = TimeInfo::NoHostTransport();
}

bool IPlugCMD::ResizeEditor(int width, int height)
{
  if (GetGraphics())
    OnEditorResized(width, height);
  return false;
}
