#pragma once
// Wrapper of the standalone program (host id 24 from "standalone"): the plug-in object is its
// own host (IPlugOwnHost), an editor resize is allowed only while the main window resizes the
// editor itself, and MIDI goes to the program's MIDI output for a plug-in that declares one.

#include <cstddef>
#include <cstdint>

#include "WDL/IPlug/IPlugOwnHost.h"

// The program's MIDI output device; the program's audio and MIDI code implements it.
class MidiOutputPort
{
public:
  virtual ~MidiOutputPort() = default;
  virtual void Send(const uint8_t* bytes, size_t count) = 0;
};

// What the program hands the wrapper; neither pointer is owned.
struct StandaloneMidi
{
  MidiOutputPort* output = nullptr;         // null when the MIDI output could not be made
  const uint16_t* outputChannel = nullptr;  // the settings' MIDI output channel (1 to 16)
};

class IPlugStandalone : public IPlugOwnHost
{
public:
  explicit IPlugStandalone(const StandaloneMidi& midi = StandaloneMidi(),
                           const IPlugConfig& config = IPlugConfig());
  ~IPlugStandalone() override = default;

  // Tells the plug-in (with an editor attached); true only while the main window resizes
  // the editor itself.
  bool ResizeEditor(int width, int height) override;
  // Nothing is sent unless the plug-in declares MIDI output. A channel message goes out on
  // the configured output channel; any other status byte is sent as channel data only.
  bool SendMidiMessage(const MidiMessage* message) override;
  bool SendSysExMessage(const SysExMessage* message) override;

  void SetResizeFromWindow(bool resizing) { mResizeFromWindow = resizing; }
  bool IsResizeFromWindow() const { return mResizeFromWindow; }

private:
  MidiOutputPort* mMidiOutput;
  const uint16_t* mMidiOutputChannel;
  bool mResizeFromWindow = false;
};

// The routing of the standalone program asks for this many inputs and outputs (a negative
// count is 0); every one is connected. Only while the audio stream is closed.
void SetStandaloneChannelCounts(IPlugBase& plug, int inputs, int outputs);
