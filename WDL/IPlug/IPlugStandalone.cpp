/*
 * Forwards MIDI from the plug-in to the program's output port and answers resize requests from the
 * flag set with SetResizeFromWindow. The port and channel pointers are borrowed, so their targets
 * must outlive this object. The channel is read again at each SendMidiMessage, so a changed
 * setting applies to the next message.
 */
#include "WDL/IPlug/IPlugStandalone.h"

IPlugStandalone::IPlugStandalone(const StandaloneMidi& midi, const IPlugConfig& config)
    : IPlugOwnHost(config, "standalone"), mMidiOutput(midi.output), mMidiOutputChannel(midi.outputChannel)
{
}

bool IPlugStandalone::ResizeEditor(int width, int height)
{
  TellEditorResized(width, height);
  return mResizeFromWindow;
}

bool IPlugStandalone::SendMidiMessage(const MidiMessage* message)
{
  if (!DoesMidiOutput() || message == nullptr || mMidiOutput == nullptr)
    return false;
  uint8_t bytes[3] = {message->mStatus, message->mData1, message->mData2};
  if (mMidiOutputChannel != nullptr)
  {
    // Status 0x93 with output channel 5 becomes 0x94: the upper four bits stay and the lower four
    // become 5 - 1.
    const int kind = bytes[0] >> 4;
    const int high = kind >= 0x8 && kind <= 0xE ? kind : 0;
    // Channel 0 (no channel chosen) sends on channel 1.
    const int channel = *mMidiOutputChannel > 0 ? (*mMidiOutputChannel - 1) & 0xF : 0;
    bytes[0] = static_cast<uint8_t>(high << 4 | channel);
  }
  mMidiOutput->Send(bytes, sizeof bytes);
  return true;
}

bool IPlugStandalone::SendSysExMessage(const SysExMessage* message)
{
  if (message == nullptr || mMidiOutput == nullptr)
    return false;
  if (message->mSize > 0 && message->mData != nullptr)
    mMidiOutput->Send(message->mData, static_cast<size_t>(message->mSize));
  return true;
}

void SetStandaloneChannelCounts(IPlugBase& plug, int inputs, int outputs)
{
  plug.SetChannelCounts(inputs, outputs);
}
