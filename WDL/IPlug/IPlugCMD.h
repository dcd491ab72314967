#pragma once
// Wrapper of the command-line analyser and of the tests: a plug-in object with
// no host. It answers host questions with fixed values: no transport, tempo
// 120, 4/4, and host notifications go nowhere.

#include "WDL/IPlug/IPlugBase.h"

class IPlugCMD : public IPlugBase
{
public:
  static constexpr int kBlockSize = 1024;

  explicit IPlugCMD(const IPlugConfig& config = IPlugConfig());
  ~IPlugCMD() override = default;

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
  // Tells the plug-in (with an editor attached) and returns false: there is
  // no host window to resize.
  bool ResizeEditor(int width, int height) override;
  bool SendMidiMessage(const MidiMessage* message) override { return false; }
  bool SendSysExMessage(const SysExMessage* message) override { return false; }
};
