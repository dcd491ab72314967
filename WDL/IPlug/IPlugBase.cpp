/*
 * Holds a plug-in's parameters, preset slots, channel buffers, editor and timer, and supplies the
 * default behaviour that derived plug-ins override. Host setup calls pass through RunSetupStep,
 * which turns running out of memory into a false result. A parameter edit is stored first, then
 * reported to the host, then handed to HandleParamChange, so the later steps can already read the
 * new value. Channel records and the pointer arrays given to processing are tied together: each
 * record's slot is the address of an array element, so resizing an array means binding the slots
 * again. Scratch buffers follow the block size and stand in for channels that have no host data.
 */
#include "WDL/IPlug/IPlugBase.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <stdexcept>

namespace
{
// N is deduced from the destination array, so a name that is too long is cut to N - 1 characters
// and still terminated. A null source gives an empty name.
template <size_t N> void CopyName(char (&dest)[N], const char* src)
{
  std::snprintf(dest, N, "%s", src ? src : "");
}

// "%Y%m%d %H:%M " and the offset from UTC as sign and "%02d%02d".
std::string ConstructionTimeStamp()
{
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  const size_t n = std::strftime(text, sizeof(text), "%Y%m%d %H:%M ", &local);
  // tm_gmtoff counts seconds east of UTC: -12600 gives -210 minutes, written as "-0330". The sign
  // is printed separately, so the hours and minutes are taken from the absolute value.
  const long offsetMinutes = local.tm_gmtoff / 60;
  const long absMinutes = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  // strftime's count leaves out the terminator, so the offset starts on top of it and continues
  // the same string.
  std::snprintf(text + n, sizeof(text) - n, "%c%02ld%02ld", offsetMinutes < 0 ? '-' : '+', absMinutes / 60,
                absMinutes % 60);
  return text;
}
} // namespace

SpinLockGuard::SpinLockGuard(IPlugBase& plug) : mLock(plug.GetSpinLock())
{
  mLock.Lock();
}

IPlugBase::IPlugBase(const IPlugConfig& config)
    : mUniqueID(config.uniqueId), mMfrID(config.mfrId), mVersion(config.version), mApiKind(config.apiKind),
      mMidiOutput(config.midiOutput),
      mFirstGroupParamCount(config.firstGroupParamCount > 0 ? config.firstGroupParamCount : 0),
      mSecondGroupParamCount(config.secondGroupParamCount > 0 ? config.secondGroupParamCount : 0)
{
  CopyName(mEffectName, config.effectName);
  CopyName(mProductName, config.productName);
  CopyName(mMfrName, config.mfrName);

  const int nParams = mFirstGroupParamCount + mSecondGroupParamCount;
  mParams.reserve(nParams);
  for (int i = 0; i < nParams; ++i)
    mParams.push_back(IParam::Create());

  // The single initial slot is named "empty" but stays unused, so MakeDefaultPreset can still
  // claim it.
  auto slot = std::make_unique<PresetSlot>();
  CopyName(slot->name, "empty");
  mPresets.push_back(std::move(slot));

  int maxInputs = 0, maxOutputs = 0;
  ParseChannelIO(config.channelIOList, maxInputs, maxOutputs);
  // Both arrays get their full size before any element address is taken, because growing them
  // later would leave the slots dangling.
  mInputPointers.assign(maxInputs, nullptr);
  mOutputPointers.assign(maxOutputs, nullptr);
  for (int i = 0; i < maxInputs; ++i)
  {
    auto channel = std::make_unique<InputChannel>();
    channel->slot = &mInputPointers[i];
    mInChannels.push_back(std::move(channel));
  }
  for (int i = 0; i < maxOutputs; ++i)
  {
    auto channel = std::make_unique<OutputChannel>();
    channel->slot = &mOutputPointers[i];
    mOutChannels.push_back(std::move(channel));
  }

  TraceMessage("IPlugBase::IPlugBase", __LINE__, "%s %s", mEffectName, ConstructionTimeStamp().c_str());
}

IPlugBase::~IPlugBase()
{
  // The editor owns the resize control, so the borrowed pointer is cleared as soon as the editor
  // is gone.
  mGraphics.reset();
  mResizeControl = nullptr;
  mPresets.clear();
  mInChannels.clear();
  mOutChannels.clear();
  mDelayLine.reset();
  if (mTimer)
    mTimer->Stop();
  mTimer.reset();
  mParams.clear();
}

// Each blank-separated token adds one pair, and the two maxima are found independently: "1-2 2-1"
// adds two pairs and gives maxima of 2 and 2. A null list adds no pair, but an empty list or a
// trailing blank adds 0-0.
void IPlugBase::ParseChannelIO(const char* list, int& maxInputs, int& maxOutputs)
{
  maxInputs = maxOutputs = 0;
  if (!list)
    return;
  const char* p = list;
  for (;;)
  {
    // A token that does not parse leaves 0 in the numbers it lacks.
    int inputs = 0, outputs = 0;
    std::sscanf(p, "%d-%d", &inputs, &outputs);
    mChannelIO.push_back({inputs, outputs});
    if (inputs > maxInputs)
      maxInputs = inputs;
    if (outputs > maxOutputs)
      maxOutputs = outputs;
    const char* blank = std::strchr(p, ' ');
    if (!blank)
      break;
    p = blank + 1;
  }
}

void IPlugBase::Reset()
{
  SpinLockGuard guard(mLock);
}

// Only the two exceptions that mean a failed or impossible allocation are absorbed. Others pass
// through to the caller and leave mSetupComplete as it was.
template <class Step> bool IPlugBase::RunSetupStep(const char* what, Step&& step)
{
  try
  {
    step();
    // Set only after the step has returned; the release pairs with the acquire in IsSetupComplete,
    // so a thread that reads true also sees what the step wrote.
    mSetupComplete.store(true, std::memory_order_release);
    return true;
  }
  catch (const std::bad_alloc&)
  {
  }
  catch (const std::length_error&)
  {
  }
  mSetupComplete.store(false, std::memory_order_release);
  std::printf("Not enough memory to %s\n", what);
  std::fflush(stdout);
  return false;
}

bool IPlugBase::HostSetSampleRate(double sampleRate)
{
  return RunSetupStep("change the sample rate", [&] {
    // The rate is stored first so that an overriding Reset can compute from the new one. It stays
    // stored even if Reset then fails.
    SetSampleRate(sampleRate);
    Reset();
  });
}

bool IPlugBase::HostSetBlockSize(int nFrames)
{
  return RunSetupStep("change the block size", [&] { SetBlockSize(nFrames); });
}

bool IPlugBase::HostReset()
{
  return RunSetupStep("reset the audio processing", [&] { Reset(); });
}

void IPlugBase::HandleParamChange(int paramIdx, int source)
{
  SpinLockGuard guard(mLock);
}

void IPlugBase::ProcessBlock(double** inputs, double** outputs, int nFrames)
{
  // Audio thread: no allocation, locks or I/O.
  if (!outputs || nFrames <= 0)
    return;
  const int nIn = NInChannels();
  const int nOut = NOutChannels();
  for (int j = 0; j < nOut; ++j)
  {
    double* out = outputs[j];
    if (!out)
      continue;
    const double* in = (inputs && j < nIn) ? inputs[j] : nullptr;
    if (in)
    {
      // A host may pass one buffer as both input and output; the data is then already in place.
      // memmove also copes with buffers that partly overlap.
      if (in != out)
        std::memmove(out, in, sizeof(double) * static_cast<size_t>(nFrames));
    }
    else
      std::memset(out, 0, sizeof(double) * static_cast<size_t>(nFrames));
  }
}

void IPlugBase::SetActive(bool active)
{
  SpinLockGuard guard(mLock);
}

void IPlugBase::HandleMidiMessage(const MidiMessage* message)
{
  SendMidiMessage(message);
}

bool IPlugBase::GetMidiNoteText(int note, char* text)
{
  if (text)
    text[0] = '\0';
  return false;
}

bool IPlugBase::SaveState(StateChunk& chunk)
{
  return SerializeParams(chunk);
}

int IPlugBase::LoadState(const StateChunk& chunk, int position)
{
  // The returned position lets an override go on reading its own data after the parameter block.
  return UnserializeParams(chunk, position);
}

bool IPlugBase::StateEquals(const double* values, int first)
{
  if (!values)
    return false;
  const int n = NParams();
  for (int i = 0; i < n; ++i)
  {
    // Both sides are narrowed to float, so a value that was once stored in 32 bits still matches
    // its double original.
    const float current = static_cast<float>(mParams[i]->Value());
    const float stored = static_cast<float>(values[first + i]);
    // Written as a negated "less than" so that a NaN in the stored values counts as a difference.
    if (!(std::fabs(current - stored) < 1e-5f))
      return false;
  }
  return true;
}

void IPlugBase::SetParamFromEditor(int paramIdx, double normalized)
{
  IParam* param = GetParam(paramIdx);
  if (!param)
    return;
  param->Set(param->FromNormalized(normalized));
  // The host receives the editor's normalised value as given, whereas SetParamValue sends one
  // computed from the stored value.
  HostSetParamValue(paramIdx, normalized);
  HandleParamChange(paramIdx, kParamSourceEditor);
}

void IPlugBase::SetLatency(int samples)
{
  // Kept even without a delay line, because CreateLatencyDelayLine sizes its line from it later.
  mLatency = samples;
  if (mDelayLine)
  {
    const int64_t length = samples > 0 ? samples : 0;
    // 64 samples on 2 channels need 64 x 2 x 8 = 1024 bytes. A size beyond the int range requests
    // 0 bytes instead, which fails the comparison below and gives length 0.
    const int64_t bytes = length * mDelayLine->channels * static_cast<int64_t>(sizeof(double));
    mDelayLine->buffer.Resize(bytes <= INT32_MAX ? static_cast<int>(bytes) : 0);
    const bool sized = mDelayLine->buffer.GetSize() == bytes;
    // A line that cannot be had delays nothing rather than reading past its end.
    mDelayLine->length = sized ? static_cast<int32_t>(length) : 0;
    if (void* data = mDelayLine->buffer.Get())
      std::memset(data, 0, static_cast<size_t>(mDelayLine->buffer.GetSize()));
    // The old position could lie beyond a shorter line.
    mDelayLine->writePosition = 0;
  }
}

void IPlugBase::CreateLatencyDelayLine(int channels)
{
  mDelayLine = std::make_unique<LatencyDelayLine>();
  // The channel count must be set before SetLatency, which multiplies by it.
  mDelayLine->channels = channels > 0 ? channels : 0;
  SetLatency(mLatency);
}

void IPlugBase::PushParamsToControls()
{
  if (!mGraphics)
    return;
  const int n = NParams();
  // Plain values go with false here; AttachEditor sends normalised values with true.
  for (int i = 0; i < n; ++i)
    mGraphics->SetControlFromParam(i, mParams[i]->Value(), false);
}

void IPlugBase::SetBlockSize(int nFrames)
{
  if (nFrames == mBlockSize)
    return;
  for (auto& channel : mInChannels)
    SizeScratch(*channel, nFrames);
  for (auto& channel : mOutChannels)
    SizeScratch(*channel, nFrames);
  // Written last: if sizing throws, the old number remains and a repeated call with the same size
  // is not skipped as unchanged.
  mBlockSize = nFrames;
}

void IPlugBase::SizeScratch(InputChannel& channel, int nFrames)
{
  // Computed in 64 bits because 300,000,000 frames would need 2,400,000,000 bytes, more than an
  // int holds; such a size becomes 0.
  int64_t bytes = nFrames > 0 ? static_cast<int64_t>(nFrames) * static_cast<int64_t>(sizeof(double)) : 0;
  if (bytes > INT32_MAX)
    bytes = 0;
  channel.scratch.Resize(static_cast<int>(bytes));
  if (double* data = channel.ScratchData())
    std::memset(data, 0, static_cast<size_t>(channel.scratch.GetSize()));
  // Resizing may move the buffer, so a disconnected channel's slot has to be pointed at it again.
  // A connected channel's slot is left alone.
  if (!channel.connected)
    PointSlotAtScratch(channel);
}

IParam* IPlugBase::GetParam(int paramIdx) const
{
  if (paramIdx < 0 || paramIdx >= NParams())
    return nullptr;
  return mParams[paramIdx].get();
}

void IPlugBase::SetParamValue(int paramIdx, double value, int source)
{
  IParam* param = GetParam(paramIdx);
  if (!param)
    return;
  const double stored = param->Set(value);
  // With a range of 0..1, a value of 1.7 is stored as 1, and the host is told the normalised form
  // of 1.
  HostSetParamValue(paramIdx, param->ToNormalized(stored));
  HandleParamChange(paramIdx, source);
}

void IPlugBase::RefreshAllParams()
{
  const int n = NParams();
  // The base handler takes the lock separately for each parameter, so a caller that needs the
  // whole pass undivided must hold the lock around it.
  for (int i = 0; i < n; ++i)
    HandleParamChange(i, kParamSourceStateLoad);
}

PresetSlot* IPlugBase::GetPresetSlot(int index) const
{
  if (index < 0 || index >= NPresets())
    return nullptr;
  return mPresets[index].get();
}

void IPlugBase::MakeDefaultPreset()
{
  for (auto& slot : mPresets)
    if (!slot->used)
    {
      slot->used = true;
      CopyName(slot->name, "Default");
      // Saving appends to the chunk, so old contents would otherwise stay in front of the new
      // state.
      slot->chunk.Clear();
      SaveState(slot->chunk);
      return;
    }
}

int IPlugBase::GetDecimalVersion() const
{
  const int major = static_cast<int>(mVersion >> 16);
  const int minor = static_cast<int>((mVersion >> 8) & 0xFF);
  const int patch = static_cast<int>(mVersion & 0xFF);
  // 0x00010203 gives 10203. The parts stay distinct only while minor and patch are below 100.
  return major * 10000 + minor * 100 + patch;
}

std::string IPlugBase::GetVersionString() const
{
  char text[48];
  std::snprintf(text, sizeof(text), "V%u.%u.%u", mVersion >> 16, (mVersion >> 8) & 0xFF, mVersion & 0xFF);
  return text;
}

void IPlugBase::SetHostChannelValues(int64_t inputValue, int64_t outputValue)
{
  mHostInputChannelValue.store(inputValue, std::memory_order_relaxed);
  mHostOutputChannelValue = outputValue;
}

bool IPlugBase::IsLegalIO(int inputs, int outputs) const
{
  // The pair must match as a whole: with "1-1 2-2", 1 in and 2 out is not legal although each
  // count occurs.
  for (const ChannelIOPair& pair : mChannelIO)
    if (pair.inputs == inputs && pair.outputs == outputs)
      return true;
  return false;
}

bool IPlugBase::IsInChannelConnected(int index) const
{
  const InputChannel* channel = GetInChannel(index);
  return channel && channel->connected;
}

bool IPlugBase::IsOutChannelConnected(int index) const
{
  const OutputChannel* channel = GetOutChannel(index);
  return channel && channel->connected;
}

int IPlugBase::NInChannelsConnected() const
{
  int n = 0;
  for (const auto& channel : mInChannels)
    n += channel->connected ? 1 : 0;
  return n;
}

int IPlugBase::NOutChannelsConnected() const
{
  int n = 0;
  for (const auto& channel : mOutChannels)
    n += channel->connected ? 1 : 0;
  return n;
}

// The slot must already be bound. It holds a raw pointer, so this has to run again after the
// scratch buffer is resized.
void IPlugBase::PointSlotAtScratch(InputChannel& channel)
{
  *channel.slot = channel.ScratchData();
}

void IPlugBase::SetInputChannelConnections(int first, int count, bool connected)
{
  // The range is clipped, not shifted: first -1 with count 3 covers channels 0 and 1.
  for (int i = first < 0 ? 0 : first; i < first + count && i < NInChannels(); ++i)
  {
    InputChannel& channel = *mInChannels[i];
    channel.connected = connected;
    if (!connected)
    {
      // Host input is converted into this buffer, so without clearing it the last block would keep
      // sounding on a disconnected channel.
      if (double* data = channel.ScratchData())
        std::memset(data, 0, static_cast<size_t>(channel.scratch.GetSize()));
      PointSlotAtScratch(channel);
    }
  }
}

void IPlugBase::SetOutputChannelConnections(int first, int count, bool connected)
{
  for (int i = first < 0 ? 0 : first; i < first + count && i < NOutChannels(); ++i)
  {
    OutputChannel& channel = *mOutChannels[i];
    channel.connected = connected;
    if (!connected)
    {
      // Drops the pointer into host memory, which belongs to a past block.
      channel.hostBuffer = nullptr;
      PointSlotAtScratch(channel);
    }
  }
}

void IPlugBase::SetChannelCounts(int inputs, int outputs)
{
  const size_t nIn = static_cast<size_t>(inputs > 0 ? inputs : 0);
  const size_t nOut = static_cast<size_t>(outputs > 0 ? outputs : 0);
  // Clears every entry and may move the storage, so all slots, including those of surviving
  // records, are bound again below.
  mInputPointers.assign(nIn, nullptr);
  mOutputPointers.assign(nOut, nullptr);
  mInChannels.resize(nIn);
  mOutChannels.resize(nOut);
  // A new record gets scratch room for the block as the existing ones have: the host buffers
  // of a block are converted into it.
  for (size_t i = 0; i < nIn; ++i)
  {
    const bool fresh = !mInChannels[i];
    if (fresh)
      mInChannels[i] = std::make_unique<InputChannel>();
    // Must precede SizeScratch, which writes through the slot of a channel that is not yet
    // connected.
    mInChannels[i]->slot = &mInputPointers[i];
    if (fresh)
      SizeScratch(*mInChannels[i], mBlockSize);
  }
  for (size_t i = 0; i < nOut; ++i)
  {
    const bool fresh = !mOutChannels[i];
    if (fresh)
      mOutChannels[i] = std::make_unique<OutputChannel>();
    mOutChannels[i]->slot = &mOutputPointers[i];
    mOutChannels[i]->hostFloats = nullptr;
    if (fresh)
      SizeScratch(*mOutChannels[i], mBlockSize);
  }
  // Disconnecting first points every slot, nulled above, at its scratch buffer. Connecting
  // afterwards only sets the flag, so the slots keep those pointers instead of null.
  SetInputChannelConnections(0, NInChannels(), false);
  SetOutputChannelConnections(0, NOutChannels(), false);
  SetInputChannelConnections(0, NInChannels(), true);
  SetOutputChannelConnections(0, NOutChannels(), true);
}

InputChannel* IPlugBase::GetInChannel(int index) const
{
  if (index < 0 || index >= NInChannels())
    return nullptr;
  return mInChannels[index].get();
}

OutputChannel* IPlugBase::GetOutChannel(int index) const
{
  if (index < 0 || index >= NOutChannels())
    return nullptr;
  return mOutChannels[index].get();
}

void IPlugBase::SetGraphics(IPlugEditorLink* graphics)
{
  // Resetting to the pointer already owned would delete the editor being kept.
  if (mGraphics.get() == graphics)
    return;
  if (mGraphics != nullptr)
    OnEditorReplaced();
  mGraphics.reset(graphics);
}

void IPlugBase::AttachEditor(IPlugEditorLink* graphics)
{
  if (!graphics)
    return;
  // The lock keeps out other code that takes it, but parameter values are atomic and may still
  // change during the loop.
  SpinLockGuard guard(mLock);
  if (mResizeControl)
    graphics->AttachResizeControl(mResizeControl);
  const int n = NParams();
  for (int i = 0; i < n; ++i)
    graphics->SetControlFromParam(i, mParams[i]->ToNormalized(mParams[i]->Value()), true);
}

void IPlugBase::SetTimer(Timer* timer)
{
  // Setting the same timer again must not stop and delete it. A null timer just removes the
  // current one.
  if (mTimer.get() == timer)
    return;
  if (mTimer)
    mTimer->Stop();
  mTimer.reset(timer);
}

void IPlugBase::CreateIdleTimer()
{
  // The callback keeps a raw this, so the timer must not run beyond the object's life; the
  // destructor stops it.
  SetTimer(Timer::Create([this](Timer& timer) { OnIdleTick(timer); }));
}
