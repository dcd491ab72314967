#pragma once
// Wrapper of the command-line analyser and of the tests: a plug-in object with
// no host (host id 0 from "cmd"). It answers host questions with fixed values,
// resizes no editor and sends no MIDI.

#include "WDL/IPlug/IPlugOwnHost.h"

class IPlugCMD : public IPlugOwnHost
{
public:
  explicit IPlugCMD(const IPlugConfig& config = IPlugConfig());
  ~IPlugCMD() override = default;

  // Tells the plug-in (with an editor attached) and returns false: there is
  // no host window to resize.
  bool ResizeEditor(int width, int height) override;
  bool SendMidiMessage(const MidiMessage* message) override { return false; }
  bool SendSysExMessage(const SysExMessage* message) override { return false; }
};
