#pragma once
// What the standalone and the command-line wrappers share: the plug-in object is its own host.
// Every channel is connected, blocks are 1024 frames, the 20 ms idle timer runs, host
// notifications go nowhere and the time information is fixed (tempo 120, every position -1,
// 4/4, running).

#include "WDL/IPlug/IPlugBase.h"

class IPlugOwnHost : public IPlugBase
{
public:
  static constexpr int kBlockSize = 1024;

  void HostBeginParamEdit(int paramIdx) override {}
  void HostSetParamValue(int paramIdx, double normalized) override {}
  void HostEndParamEdit(int paramIdx) override {}
  void HostUpdateDisplay() override {}
  double GetSamplePosition() override { return 0.0; }
  double GetTempo() override { return 120.0; }
  // Leaves the outputs as they are: there is no host time signature.
  void GetTimeSignature(int* numerator, int* denominator) override {}
  // Tempo 120, every position -1, 4/4, running, no loop; nothing for null.
  void GetTimeInfo(TimeInfo* info) override;

protected:
  // hostName is looked up in the host list for the host id.
  IPlugOwnHost(const IPlugConfig& config, const char* hostName);
  // Tells the plug-in of the editor's new size when an editor is attached.
  void TellEditorResized(int width, int height);
};
