// What the entry layers share around block processing: the host's 32-bit buffers, the bypass
// copy, the bus names and the recall of a preset slot.

#include "WDL/IPlug/IPlugBase.h"

#include <cstdio>
#include <cstring>

// Values outside -1.0 to 1.0 are not clipped, only rounded to float precision; both buffers must
// hold nFrames samples.
void CopyDoublesToFloats(float* destination, const double* source, int nFrames)
{
  // Audio thread: no allocation, locks or I/O.
  for (int i = 0; i < nFrames; ++i)
    destination[i] = static_cast<float>(source[i]);
}

void IPlugBase::SetInputsFromFloats(int first, int count, float** hostBuffers, int nFrames)
{
  // Audio thread: no allocation, locks or I/O.
  if (!hostBuffers)
    return;
  // hostBuffers has entries for connected channels only, so next runs apart from i: with channels
  // 0 and 2 connected, channel 2 reads hostBuffers[1].
  int next = 0;
  for (int i = first < 0 ? 0 : first; i < first + count && i < NInChannels(); ++i)
  {
    InputChannel& channel = *mInChannels[i];
    if (!channel.connected)
      continue;
    const float* source = hostBuffers[next++];
    double* scratch = channel.ScratchData();
    // A block longer than the scratch buffer is cut, so the write cannot run past its end.
    const int frames = nFrames < channel.ScratchFrames() ? nFrames : channel.ScratchFrames();
    // A missing host buffer reads as silence, not as the previous block.
    if (scratch)
      for (int s = 0; s < frames; ++s)
        scratch[s] = source ? source[s] : 0.0;
    *channel.slot = scratch;
  }
}

void IPlugBase::PassInputsToOutputs(int nFrames)
{
  // Audio thread: no allocation, locks or I/O.
  const int nIn = NInChannels();
  const int nOut = NOutChannels();
  LatencyDelayLine* line = mDelayLine.get();
  // With no delay line or no latency, length is 0, ring stays null and the undelayed copy at the
  // end runs instead.
  const int length = (line && mLatency > 0) ? line->length : 0;
  double* ring = length > 0 ? static_cast<double*>(line->buffer.Get()) : nullptr;
  if (ring)
  {
    const int channels = line->channels;
    int position = line->writePosition;
    for (int s = 0; s < nFrames; ++s)
    {
      for (int c = 0; c < nOut; ++c)
      {
        double* out = mOutputPointers[c];
        // Outputs without an input or without storage in the ring are silenced, and the ring is
        // not touched for them.
        if (c >= channels || c >= nIn)
        {
          if (out)
            out[s] = 0.0;
          continue;
        }
        // Channels lie one after another, length cells each: with length 100, channel 2 at
        // position 5 uses cell 205.
        double& cell = ring[static_cast<size_t>(c) * length + position];
        const double input = mInputPointers[c] ? mInputPointers[c][s] : 0.0;
        // The old cell is taken before the new input replaces it, so with length 3 the input of
        // frame 0 leaves at frame 3. The input is also read before the output is written, so a
        // channel may work in place.
        const double delayed = cell;
        cell = input;
        if (out)
          out[s] = delayed;
      }
      // The position is shared by the channels, so it moves once per frame, after the last of
      // them.
      position = position + 1 < length ? position + 1 : 0;
    }
    line->writePosition = position;
    return;
  }
  for (int c = 0; c < nOut; ++c)
  {
    double* out = mOutputPointers[c];
    if (!out)
      continue;
    const double* in = c < nIn ? mInputPointers[c] : nullptr;
    // When both pointers are equal the samples are already in place and neither branch runs.
    if (in && in != out)
      std::memmove(out, in, sizeof(double) * static_cast<size_t>(nFrames));
    else if (!in)
      std::memset(out, 0, sizeof(double) * static_cast<size_t>(nFrames));
  }
}

namespace
{
const char* LabelAt(const std::vector<std::string>& labels, int index)
{
  return index >= 0 && index < static_cast<int>(labels.size()) ? labels[index].c_str() : "";
}

void SetLabelAt(std::vector<std::string>& labels, int index, const char* label)
{
  if (index < 0)
    return;
  // Indices skipped by the growth get empty labels.
  if (index >= static_cast<int>(labels.size()))
    labels.resize(index + 1);
  labels[index] = label ? label : "";
}
} // namespace

const char* IPlugBase::GetInputBusLabel(int index) const
{
  return LabelAt(mInputBusLabels, index);
}

const char* IPlugBase::GetOutputBusLabel(int index) const
{
  return LabelAt(mOutputBusLabels, index);
}

void IPlugBase::SetInputBusLabel(int index, const char* label)
{
  SetLabelAt(mInputBusLabels, index, label);
}

void IPlugBase::SetOutputBusLabel(int index, const char* label)
{
  SetLabelAt(mOutputBusLabels, index, label);
}

bool IPlugBase::RestorePreset(int index)
{
  PresetSlot* slot = GetPresetSlot(index);
  if (!slot)
    return false;
  bool restored = false;
  if (slot->used)
    restored = LoadState(slot->chunk, 0) > 0;
  else
  {
    // An unused slot is filled from the current state instead of loaded. Its number is one more
    // than the names already containing the text: two such names give "user preset 3".
    int userPresets = 0;
    for (int i = 0; i < NPresets(); ++i)
      if (std::strstr(mPresets[i]->name, "user preset"))
        ++userPresets;
    slot->used = true;
    std::snprintf(slot->name, sizeof(slot->name), "%s %d", "user preset", userPresets + 1);
    slot->chunk.Clear();
    restored = SaveState(slot->chunk);
  }
  if (restored)
  {
    // The index moves only after success, and before the notifications, so they see the new preset
    // as current.
    mCurrentPresetIdx = index;
    OnPresetNameChanged();
    PushParamsToControls();
  }
  return restored;
}
