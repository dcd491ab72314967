/*
 * Readies a plug-in object that is its own host: construction connects the channels, fixes the
 * block size, fills in the host identity and creates the idle timer last.
 */
#include "WDL/IPlug/IPlugOwnHost.h"

#include "WDL/IPlug/HostId.h"

IPlugOwnHost::IPlugOwnHost(const IPlugConfig& config, const char* hostName) : IPlugBase(config)
{
  SetInputChannelConnections(0, NInChannels(), true);
  SetOutputChannelConnections(0, NOutChannels(), true);
  if (GetBlockSize() != kBlockSize)
    SetBlockSize(kBlockSize);
  SetHostId(LookupHostId(hostName));
  // The plug-in's own version serves as the host version.
  SetHostVersion(static_cast<int>(GetVersion()));
  CreateIdleTimer();
}

void IPlugOwnHost::GetTimeInfo(TimeInfo* info)
{
  if (info)
    *info = TimeInfo::NoHostTransport();
}

void IPlugOwnHost::TellEditorResized(int width, int height)
{
  if (GetGraphics())
    OnEditorResized(width, height);
}
