// The audio side of IPlugVST3: set-up, on/off, the block call and the host's transport.

#include "vst3/IPlugVST3.h"

#include <algorithm>
#include <cmath>

#include <pluginterfaces/vst/ivstparameterchanges.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// Restart flag of a changed latency.
constexpr int32 kLatencyChangedFlag = 8;

// A bus counts as connected when the plug-in's bus is active, or else when every channel
// pointer the host passes is present.
template <class Sample> bool BusConnected(AudioBus* ownBus, Sample** buffers, int32 channels)
{
  // An active bus counts as connected without a look at its pointers, so callers still have to
  // test each channel for null. With no own bus, or an inactive one, the pointers decide.
  if (ownBus && ownBus->isActive())
    return true;
  if (!buffers)
    return false;
  for (int32 c = 0; c < channels; ++c)
    if (!buffers[c])
      return false;
  return true;
}
} // namespace

tresult PLUGIN_API IPlugVST3::setupProcessing(ProcessSetup& setup)
{
  // An unknown sample size is refused before anything changes, so the earlier set-up stays in
  // force.
  if (setup.symbolicSampleSize != kSample32 && setup.symbolicSampleSize != kSample64)
    return kResultFalse;
  SetBypassed(false);
  HostSetSampleRate(setup.sampleRate);
  // The block size is passed on only when it differs, the sample rate each time. HostReset follows
  // both, so it runs with the new values.
  if (setup.maxSamplesPerBlock != GetBlockSize())
    HostSetBlockSize(setup.maxSamplesPerBlock);
  HostReset();
  mProcessMode = setup.processMode;
  mSymbolicSampleSize = setup.symbolicSampleSize;
  mMaxSamplesPerBlock = setup.maxSamplesPerBlock;
  mSetupSampleRate = setup.sampleRate;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setProcessing(TBool state)
{
  // The reset is done on stopping, so switching processing on has nothing left to do.
  if (!state)
    HostReset();
  return kResultOk;
}

void IPlugVST3::ApplyParameterChanges(IParameterChanges* changes)
{
  // Audio thread: the preset recall allocates only when it fills an unused slot.
  if (!changes)
    return;
  const int32 queues = changes->getParameterCount();
  for (int32 q = 0; q < queues; ++q)
  {
    IParamValueQueue* queue = changes->getParameterData(q);
    if (!queue || queue->getPointCount() <= 0)
      continue;
    int32 offset = 0;
    ParamValue value = 0.0;
    // Only the last point of a queue counts, and it holds for the whole block: with points at
    // samples 0, 100 and 400, the third value is applied and its offset is ignored.
    if (queue->getPoint(queue->getPointCount() - 1, offset, value) != kResultOk)
      continue;
    const ParamID id = queue->getParameterId();
    // The switch lies strictly above one half: 0.5 leaves bypass off, 0.51 turns it on.
    if (id == kBypassParamId)
      SetBypassed(value > 0.5);
    else if (id == kPresetParamId)
      RestorePreset(static_cast<int>(value * NPresets()));
    else if (IsHostVisible(id) && id < static_cast<ParamID>(NParams()))
    {
      // The parameter takes the plain value, while the editor control takes the normalized one.
      // HandleParamChange comes last, so code it runs can already read the new value from the
      // parameter.
      IParam* param = GetParam(static_cast<int>(id));
      param->Set(param->FromNormalized(value));
      if (IPlugEditorLink* editor = GetGraphics())
        editor->SetControlFromParam(static_cast<int>(id), value, true);
      HandleParamChange(static_cast<int>(id), kParamSourceHost);
    }
  }
}

tresult PLUGIN_API IPlugVST3::process(ProcessData& data)
{
  // Audio thread: no allocation, locks or I/O but the plug-in's spin lock.
  SpinLockGuard guard(GetSpinLock());
  // The context is copied because the host's pointer belongs to this call, while the transport
  // getters may be asked later. A block without a context keeps the previous one's values.
  if (data.processContext)
    mProcessContext = *data.processContext;
  // Changes are applied before the checks on sample size and length, so a call with zero samples
  // still delivers them. They are applied once, ahead of all pieces.
  ApplyParameterChanges(data.inputParameterChanges);
  if (mSymbolicSampleSize != kSample32 && mSymbolicSampleSize != kSample64)
    return kResultOk;
  // The conversion buffers hold the block size announced at setup: longer blocks go in pieces.
  const int limit = GetBlockSize() > 0 ? GetBlockSize() : 0;
  // A limit of 0 must not reach the loop below, whose step it is: the loop would never advance.
  if (data.numSamples <= 0 || limit <= 0)
    return kResultOk;
  // With a limit of 512, a block of 1200 samples runs as pieces of 512, 512 and 176 at offsets 0,
  // 512 and 1024.
  for (int offset = 0; offset < data.numSamples; offset += limit)
    ProcessPiece(data, offset, std::min(limit, data.numSamples - offset));
  return kResultOk;
}

void IPlugVST3::ProcessPiece(ProcessData& data, int offset, int nFrames)
{
  // Audio thread: no allocation, locks or I/O.
  const bool is32 = mSymbolicSampleSize == kSample32;
  if (data.numInputs > 0 && data.inputs)
  {
    // Only the host's first input bus is read.
    AudioBusBuffers& bus = data.inputs[0];
    const int32 channels = std::max<int32>(bus.numChannels, 0);
    const bool connected = is32 ? BusConnected(AudioBusAt(kInput, 0), bus.channelBuffers32, channels)
                                : BusConnected(AudioBusAt(kInput, 0), bus.channelBuffers64, channels);
    // The host's channels are marked first, then the remaining ones are switched off: with 2 host
    // channels and 4 of the plug-in's, 0 and 1 follow the bus, and 2 and 3 are off.
    SetInputChannelConnections(0, channels, connected);
    SetInputChannelConnections(channels, NInChannels() - channels, false);
    float* floats[64];
    int next = 0;
    for (int c = 0; c < NInChannels() && c < channels; ++c)
    {
      if (!IsInChannelConnected(c))
        continue;
      // Float input is only gathered here and converted after the loop by SetInputsFromFloats.
      // Double input needs no copy: the channel's slot points straight into the host's buffer,
      // moved on by the piece's offset. A missing double buffer disconnects that one channel.
      if (is32)
      {
        if (next < 64)
          floats[next++] = bus.channelBuffers32 && bus.channelBuffers32[c] ? bus.channelBuffers32[c] + offset : nullptr;
      }
      else if (double* host = bus.channelBuffers64 ? bus.channelBuffers64[c] : nullptr)
        *GetInChannel(c)->slot = host + offset;
      else
        SetInputChannelConnections(c, 1, false);
    }
    if (is32)
      SetInputsFromFloats(0, std::min<int>(channels, NInChannels()), floats, nFrames);
  }
  // Only the plug-in's own buses are read: a host bus beyond them is left alone.
  int first = 0;
  const int32 outBuses = std::min<int32>(data.outputs ? data.numOutputs : 0, AudioBusCount(kOutput));
  for (int32 b = 0; b < outBuses; ++b)
  {
    AudioBusBuffers& bus = data.outputs[b];
    const int32 channels = std::max<int32>(bus.numChannels, 0);
    const bool connected = is32 ? BusConnected(AudioBusAt(kOutput, b), bus.channelBuffers32, channels)
                                : BusConnected(AudioBusAt(kOutput, b), bus.channelBuffers64, channels);
    // first is where this bus begins in the plug-in's flat channel list: 0 and then 2 for two
    // stereo buses. Everything behind the bus is switched off here, and the next bus switches its
    // own channels on again.
    SetOutputChannelConnections(first, channels, connected);
    SetOutputChannelConnections(first + channels, NOutChannels() - (first + channels), false);
    for (int c = 0; c < channels && first + c < NOutChannels(); ++c)
    {
      OutputChannel* channel = GetOutChannel(first + c);
      if (!channel->connected)
        continue;
      if (is32)
      {
        // For a float host the plug-in writes doubles into its scratch buffer, and hostFloats
        // remembers where the result goes. With a null host buffer the channel is still processed,
        // but its result is not copied out.
        float* host = bus.channelBuffers32 ? bus.channelBuffers32[c] : nullptr;
        channel->hostFloats = host ? host + offset : nullptr;
        *channel->slot = channel->ScratchData();
      }
      else if (double* host = bus.channelBuffers64 ? bus.channelBuffers64[c] : nullptr)
        *channel->slot = host + offset;
      else
        SetOutputChannelConnections(first + c, 1, false);
    }
    first += channels;
  }
  // With no output bus the loop above has not run, so connections left from an earlier block must
  // be cleared here.
  if (outBuses == 0)
    SetOutputChannelConnections(0, NOutChannels(), false);

  // Both branches rely on the slots set above, so the buffers must be in place before either runs.
  if (IsBypassed())
    PassInputsToOutputs(nFrames);
  else
    ProcessBlock(GetInputPointers(), GetOutputPointers(), nFrames);

  // This runs after bypass as well as after ProcessBlock. Double output is skipped because it was
  // written directly to the host's memory.
  if (is32)
    for (int c = 0; c < NOutChannels(); ++c)
    {
      OutputChannel* channel = GetOutChannel(c);
      if (channel->connected && channel->hostFloats)
        CopyDoublesToFloats(channel->hostFloats, *channel->slot, nFrames);
    }
}

bool IPlugVST3::IsRenderingOffline()
{
  return mProcessMode == kOffline;
}

double IPlugVST3::GetSamplePosition()
{
  return static_cast<double>(static_cast<int32>(static_cast<uint32>(mProcessContext.projectTimeSamples)));
}

double IPlugVST3::GetTempo()
{
  return mProcessContext.tempo;
}

void IPlugVST3::GetTimeSignature(int* numerator, int* denominator)
{
  // Either pointer may be null when the caller wants only the other half.
  if (numerator)
    *numerator = mProcessContext.timeSigNumerator;
  if (denominator)
    *denominator = mProcessContext.timeSigDenominator;
}

void IPlugVST3::GetTimeInfo(TimeInfo* info)
{
  if (!info)
    return;
  // The musical positions count quarter notes, whereas mSamplePos counts samples.
  info->mTempo = mProcessContext.tempo;
  info->mSamplePos = static_cast<double>(mProcessContext.projectTimeSamples);
  info->mPPQPos = mProcessContext.projectTimeMusic;
  info->mLastBar = mProcessContext.barPositionMusic;
  info->mCycleStart = mProcessContext.cycleStartMusic;
  info->mCycleEnd = mProcessContext.cycleEndMusic;
  info->mNumerator = mProcessContext.timeSigNumerator;
  info->mDenominator = mProcessContext.timeSigDenominator;
  // The state field packs several flags in one word, so each is masked out and turned into 0 or 1.
  info->mTransportIsRunning = (mProcessContext.state & ProcessContext::kPlaying) ? 1 : 0;
  info->mTransportLoopEnabled = (mProcessContext.state & ProcessContext::kCycleActive) ? 1 : 0;
}

void IPlugVST3::SetLatency(int samples)
{
  // The base class gets the new latency before the host is notified, since the host may ask for it
  // from within restartComponent.
  IPlugBase::SetLatency(samples);
  if (IComponentHandler* handler = getComponentHandler())
    handler->restartComponent(kLatencyChangedFlag);
}
