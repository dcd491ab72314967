/*
 * Presents the IPlugBase plug-in to a VST3 host as a single component holding both processor and
 * controller. The constructor sets up channels and the editor's platform, initialize adds buses
 * and parameters and loads the first preset, and setBusArrangements may replace the buses later. A
 * saved state is a 32-bit chunk length, the chunk and a 32-bit bypass flag, and getState and
 * setState must agree on that order. Both of them, and the preset load in initialize, hold the
 * plug-in's spin lock.
 */
#include "vst3/IPlugVST3.h"

#include <algorithm>
#include <cstring>

#include "WDL/IPlug/HostId.h"
#include "platform/x11/X11Platform.h"
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include "vst3/SpeakerArrangements.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// A String128 holds 127 characters and the closing zero.
constexpr int kHostNameChars = 127;
// Hosts that mishandle a changed arrangement keep the default one.
constexpr int kHostIdMixbus = 44;
constexpr int kHostIdArdour = 28;
// A stream that cannot tell its size is read in pieces of this many bytes.
constexpr int kStatePieceBytes = 1 << 16;

IPlugConfig Vst3Config(IPlugConfig config)
{
  // Set here because the base class receives the configuration before the constructor's body runs.
  config.apiKind = kApiVst3;
  return config;
}

// Copies each byte to one 16-bit character. Text that is too long is cut to capacity - 1
// characters, and a null pointer gives an empty string; the closing zero is written in either
// case.
void WidenAscii(const char* text, TChar* out, int capacity)
{
  int i = 0;
  for (; text && text[i] && i < capacity - 1; ++i)
    out[i] = static_cast<TChar>(static_cast<unsigned char>(text[i]));
  out[i] = 0;
}

// A short read counts as a failure, so a truncated stream cannot yield a half-filled value.
bool ReadInt32(IBStream* stream, int32& value)
{
  int32 read = 0;
  return stream->read(&value, sizeof(value), &read) == kResultOk && read == static_cast<int32>(sizeof(value));
}

bool WriteInt32(IBStream* stream, int32 value)
{
  int32 written = 0;
  return stream->write(&value, sizeof(value), &written) == kResultOk &&
         written == static_cast<int32>(sizeof(value));
}
} // namespace

IPlugVST3::IPlugVST3(const IPlugConfig& config) : IPlugBase(Vst3Config(config))
{
  SetInputChannelConnections(0, NInChannels(), true);
  SetOutputChannelConnections(0, NOutChannels(), true);
  // One delay line serves both sides, so it takes the larger channel count.
  if (NInChannels() > 0)
    CreateLatencyDelayLine(std::max(NInChannels(), NOutChannels()));
  SetInputBusLabel(0, "Main Input");
  SetOutputBusLabel(0, "Output");
  CreateIdleTimer();
  // The platform works on mRunLoop, so the editor's timers and descriptors reach the host through
  // that loop once a view attaches it.
  mPlatform = std::make_unique<X11Platform>(mRunLoop);
  mEditorServices = mPlatform->Services();
}

IPlugVST3::~IPlugVST3()
{
  // The editor runs on the platform below: it goes first.
  SetResizeControl(nullptr);
  SetGraphics(nullptr);
  mPlatform.reset();
}

tresult PLUGIN_API IPlugVST3::initialize(FUnknown* context)
{
  // A set hostContext means initialize has already run. The result is then not kResultOk, which
  // keeps the buses and parameters below from being added twice.
  const tresult result = hostContext ? kResultFalse : SingleComponentEffect::initialize(context);
  if (FUnknownPtr<IHostApplication> app(context); app)
  {
    String128 name{};
    if (app->getName(name) == kResultOk)
    {
      char narrow[kHostNameChars + 1] = {};
      for (int i = 0; i < kHostNameChars && name[i]; ++i)
        narrow[i] = static_cast<char>(name[i] & 0xFF);
      // The id found here matters later: setBusArrangements refuses changes for two particular
      // hosts.
      SetHostId(LookupHostId(narrow));
      SetHostVersion(0);
    }
  }
  if (result == kResultOk)
  {
    String128 label{};
    // An arrangement of 0 stands for no input, and no input bus is added then.
    if (const uint64_t in = DefaultSpeakerArrangement(NInChannels()); in != 0)
      AddAudioInput(GetInputBusLabel(0), in);
    AddAudioOutput(GetOutputBusLabel(0), DefaultSpeakerArrangement(NOutChannels()));
    if (NPresets() > 0)
    {
      String128 title{};
      WidenAscii("Preset", title, 128);
      auto* preset = new Parameter(title, kPresetParamId, nullptr, 0.0, NPresets(), ParameterInfo::kIsProgramChange,
                                   kRootUnitId);
      preset->setPrecision(4);
      parameters.addParameter(preset);
    }
    WidenAscii("Bypass", label, 128);
    // The order of the entries gives the values: off is 0 and on is 1.
    auto* bypass = new StringListParameter(label, kBypassParamId, nullptr,
                                           ParameterInfo::kCanAutomate | ParameterInfo::kIsList |
                                               ParameterInfo::kIsBypass,
                                           kRootUnitId);
    String128 entry{};
    WidenAscii("off", entry, 128);
    bypass->appendString(entry);
    WidenAscii("on", entry, 128);
    bypass->appendString(entry);
    parameters.addParameter(bypass);
  }
  // A host may initialise on any of its threads: the preset and the refresh run under the lock.
  SpinLockGuard guard(GetSpinLock());
  // The order matters: the channel setup comes first, then the preset's values, and then each
  // parameter is handled once so that the plug-in acts on the values just restored.
  OnChannelConfigChanged();
  RestorePreset(0);
  for (int i = 0; i < NParams(); ++i)
    HandleParamChange(i, kParamSourceStateLoad);
  return result;
}

tresult PLUGIN_API IPlugVST3::setActive(TBool state)
{
  SetActive(state != 0);
  return kResultOk;
}

// Judges the host's proposal by the channel counts of its first input and output arrangement. A
// refusal leaves the present buses in place, but the proposed values have been recorded by then.
tresult PLUGIN_API IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts)
{
  SetInputChannelConnections(0, NInChannels(), false);
  SetOutputChannelConnections(0, NOutChannels(), false);
  SpeakerArrangement in = (numIns >= 1 && inputs) ? inputs[0] : 0;
  SpeakerArrangement out = (numOuts >= 1 && outputs) ? outputs[0] : 0;
  const int nIn = SpeakerCount(in);
  const int nOut = SpeakerCount(out);
  // -1 records that the host named no bus at all, as distinct from an arrangement of 0, which is a
  // bus without speakers.
  SetHostChannelValues((numIns >= 1 && inputs) ? static_cast<int64_t>(in) : -1,
                       (numOuts >= 1 && outputs) ? static_cast<int64_t>(out) : -1);
  if (!IsLegalIO(nIn, nOut) || GetHostId() == kHostIdMixbus || GetHostId() == kHostIdArdour)
    return kResultFalse;
  // Only the layout is swapped, for the default with the same number of channels, so the counts
  // checked above still hold.
  if (!IsSupportedSpeakerArrangement(in))
    in = DefaultSpeakerArrangement(nIn);
  if (!IsSupportedSpeakerArrangement(out))
    out = DefaultSpeakerArrangement(nOut);
  if (AudioBusCount(kInput) == 0 || AudioBusCount(kOutput) == 0)
    return kResultFalse;
  // The old bus goes before the new one is added, so the number of buses stays the same.
  RemoveFirstAudioBus(kInput);
  AddAudioInput("Input", in);
  RemoveFirstAudioBus(kOutput);
  AddAudioOutput("Output", out);
  return numIns == 1 ? kResultOk : kResultFalse;
}

tresult PLUGIN_API IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize)
{
  return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 PLUGIN_API IPlugVST3::getLatencySamples()
{
  return static_cast<uint32>(GetLatency());
}

uint32 PLUGIN_API IPlugVST3::getTailSamples()
{
  // -1 is the endless tail, 0xFFFFFFFF to the host.
  return static_cast<uint32>(GetTailSize());
}

int32 PLUGIN_API IPlugVST3::getUnitCount()
{
  return 1;
}

tresult PLUGIN_API IPlugVST3::getUnitInfo(int32 unitIndex, UnitInfo& info)
{
  if (unitIndex != 0)
    return kResultFalse;
  info.id = kRootUnitId;
  info.parentUnitId = kNoParentUnitId;
  WidenAscii("Root Unit", info.name, 128);
  // The preset parameter's id doubles as the program list's id. getProgramListInfo and
  // getProgramName use the same one, and the three must stay equal.
  info.programListId = kPresetParamId;
  return kResultOk;
}

int32 PLUGIN_API IPlugVST3::getProgramListCount()
{
  return NPresets() > 0 ? 1 : 0;
}

tresult PLUGIN_API IPlugVST3::getProgramListInfo(int32 listIndex, ProgramListInfo& info)
{
  if (listIndex != 0 || NPresets() == 0)
    return kResultFalse;
  info.id = kPresetParamId;
  WidenAscii("Factory Presets", info.name, 128);
  info.programCount = NPresets();
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getProgramName(ProgramListID listId, int32 programIndex, String128 name)
{
  if (listId != static_cast<ProgramListID>(kPresetParamId))
    return kResultFalse;
  // An index without a slot gives an empty name, not an error.
  const PresetSlot* slot = GetPresetSlot(programIndex);
  WidenAscii(slot ? slot->name : "", name, 128);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getState(IBStream* state)
{
  if (!state)
    return kResultFalse;
  SpinLockGuard guard(GetSpinLock());
  int64 start = 0;
  state->tell(&start);
  // Holds the place of the length, which is known only once the chunk has been written.
  if (!WriteInt32(state, 0))
    return kResultFalse;
  StateChunk chunk;
  if (!SaveState(chunk) || chunk.Size() <= 0)
    return kResultFalse;
  int32 written = 0;
  if (state->write(chunk.GetData(), chunk.Size(), &written) != kResultOk || written != chunk.Size())
    return kResultFalse;
  int64 end = 0;
  state->tell(&end);
  // Goes back to fill in the length, then returns to the end so that the bypass flag follows the
  // chunk. From position 0 with a chunk of 1000 bytes, the length takes bytes 0 to 3, the chunk 4
  // to 1003 and the flag 1004 to 1007.
  state->seek(start, IBStream::kIBSeekSet, nullptr);
  WriteInt32(state, chunk.Size());
  state->seek(end, IBStream::kIBSeekSet, nullptr);
  return WriteInt32(state, IsBypassed() ? 1 : 0) ? kResultOk : kResultFalse;
}

tresult IPlugVST3::ReadStateBody(IBStream* state, int32 length, StateChunk& chunk)
{
  // A damaged project may name any length: it is checked against what the stream holds
  // before anything is allocated.
  int64 here = 0, end = 0;
  // Measures the stream by seeking to its end and back. All three calls must succeed, otherwise
  // the piecewise path below is used.
  const bool canTell = state->tell(&here) == kResultOk && state->seek(0, IBStream::kIBSeekEnd, &end) == kResultOk &&
                       state->seek(here, IBStream::kIBSeekSet, nullptr) == kResultOk;
  if (canTell)
  {
    // With the position at 4, the end at 204 and a length of 500, only 200 bytes remain and the
    // state is refused.
    if (end - here < length)
      return kResultFalse;
    if (!chunk.Resize(length))
      return kOutOfMemory;
    int32 read = 0;
    if (state->read(chunk.GetData(), length, &read) != kResultOk || read != length)
      return kResultFalse;
    return kResultOk;
  }
  // A stream that cannot tell: the chunk grows only with what arrived.
  int32 total = 0;
  while (total < length)
  {
    // A length of 100000 asks for 65536 bytes first and, if they all arrive, for 34464 next. A
    // shorter read is no error: the next piece starts where it ended.
    const int32 want = std::min(kStatePieceBytes, length - total);
    if (!chunk.Resize(total + want))
      return kOutOfMemory;
    int32 read = 0;
    if (state->read(chunk.GetData() + total, want, &read) != kResultOk || read <= 0)
      break;
    total += read;
  }
  // Drops the part of the last piece that was never filled.
  chunk.Resize(total);
  return total == length ? kResultOk : kResultFalse;
}

tresult PLUGIN_API IPlugVST3::setState(IBStream* state)
{
  if (!state)
    return kResultFalse;
  SpinLockGuard guard(GetSpinLock());
  int32 length = 0;
  // A length of zero or less is refused before it can reach the size arithmetic in ReadStateBody.
  if (!ReadInt32(state, length) || length <= 0)
    return kResultFalse;
  StateChunk chunk;
  if (const tresult body = ReadStateBody(state, length, chunk); body != kResultOk)
    return body;
  // The outcome is kept, not returned at once, so that the bypass flag is still read and applied
  // when the chunk does not load.
  const bool loaded = LoadState(chunk, 0) > 0;
  int32 bypass = 0;
  if (!ReadInt32(state, bypass))
    return kResultFalse;
  SetBypassed(bypass != 0);
  // The host may call from another thread, so refreshing the controls is handed to the editor's.
  RunOnEditorThread([this] { PushParamsToControls(); });
  return loaded ? kResultOk : kResultFalse;
}
