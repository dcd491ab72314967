#pragma once
// Framework base of every plug-in object: identity, legal channel
// configurations and channel buffers, sample rate and block size, the
// parameters, the preset slots, the attached editor, the recursive spin lock
// and the virtual operations through which entry layers and the editor drive
// the plug-in.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/HeapBuffer.h"
#include "WDL/IPlug/HostId.h"
#include "WDL/IPlug/IParam.h"
#include "WDL/IPlug/IPlugConfig.h"
#include "WDL/IPlug/IPlugEditorLink.h"
#include "WDL/IPlug/IPlugStructs.h"
#include "WDL/IPlug/RecursiveSpinLock.h"
#include "WDL/IPlug/StateChunk.h"
#include "common/WDL_String.h"
#include "WDL/IPlug/Timer.h"

struct PlatformServices;

// The framework's trace hook; it does nothing in these builds.
inline void TraceMessage(const char* /*function*/, int /*line*/, const char* /*format*/, ...)
{
}

// One channel of the plug-in; `slot` is its entry in the data-pointer array.
struct InputChannel
{
  bool connected = false;
  double** slot = nullptr;
  HeapBuffer scratch{HeapBuffer::kLargeGranularity}; // block-size doubles, zeroed
  WDL_String label;

  double* ScratchData() { return static_cast<double*>(scratch.Get()); }
  int ScratchFrames() const { return scratch.GetSize() / static_cast<int>(sizeof(double)); }
};

struct OutputChannel : InputChannel
{
  double* hostBuffer = nullptr; // the host's output of the current block
  float* hostFloats = nullptr;  // the host's 32-bit output of the current block
};

// Converts each sample to float.
void CopyDoublesToFloats(float* destination, const double* source, int nFrames);

// A delay line the entry layers may create; nothing in this product sets a
// latency above 0.
struct LatencyDelayLine
{
  HeapBuffer buffer{HeapBuffer::kLargeGranularity}; // length x channels doubles
  int32_t writePosition = 0;
  int32_t channels = 0;
  int32_t length = 0;
};

struct PresetSlot
{
  static constexpr int kNameSize = 256;
  bool used = false;
  char name[kNameSize] = {};
  StateChunk chunk;
};

class IPlugBase
{
public:
  static constexpr int kNameSize = 128;

  explicit IPlugBase(const IPlugConfig& config = IPlugConfig());
  virtual ~IPlugBase();
  IPlugBase(const IPlugBase&) = delete;
  IPlugBase& operator=(const IPlugBase&) = delete;

  // ---- Virtual operations (defaults of the base) ----

  // After a sample-rate or block-size change and on deactivation.
  virtual void Reset();
  // The reaction to one parameter's new value; see ParamChangeSource.
  virtual void HandleParamChange(int paramIdx, int source);
  // Audio thread: no allocation, locks or I/O. Copies input j to output j
  // while both exist and zeroes every other output; null outputs are skipped.
  virtual void ProcessBlock(double** inputs, double** outputs, int nFrames);
  virtual void OnEditorOpened() {}
  virtual void OnEditorClosing() {}
  // Target of the framework's 20 ms timer.
  virtual void OnIdleTick(Timer& timer) {}
  // GUI thread, at every redraw check of an open editor: the place to run
  // editor work that other threads have posted.
  virtual void OnEditorTick() {}
  virtual void SetActive(bool active);
  virtual void HandleMidiMessage(const MidiMessage* message);
  virtual void HandleSysExMessage(const SysExMessage* message) {}
  // Writes an empty text (text must hold at least one byte).
  virtual bool GetMidiNoteText(int note, char* text);
  virtual bool SaveState(StateChunk& chunk);
  virtual int LoadState(const StateChunk& chunk, int position);
  // True when every parameter, as a float, is within 1e-5 of values[first + i].
  virtual bool StateEquals(const double* values, int first);
  virtual void OnEditorResized(int width, int height) {}
  virtual void OnLayoutChange(float width, float height, uint8_t mode) {}
  virtual void OnChannelConfigChanged() {}
  virtual void OnParamRightClick(int paramIdx, float x, float y) {}
  // The layout index for a channel count, -1 for none.
  virtual int GetDefaultChannelLayout(int channels) { return -1; }
  virtual void SetParamFromEditor(int paramIdx, double normalized);
  virtual void HostBeginParamEdit(int paramIdx) = 0;
  virtual void HostSetParamValue(int paramIdx, double normalized) = 0;
  virtual void HostEndParamEdit(int paramIdx) = 0;
  virtual void HostUpdateDisplay() = 0;
  virtual bool IsRenderingOffline() { return false; }
  virtual double GetSamplePosition() = 0;
  virtual double GetTempo() = 0;
  virtual void GetTimeSignature(int* numerator, int* denominator) = 0;
  virtual void GetTimeInfo(TimeInfo* info) = 0;
  virtual int GetHostId() { return mHostId; }
  virtual int GetApiKind() { return mApiKind; }
  virtual bool ResizeEditor(int width, int height) = 0;
  virtual void InitForHost() {}
  virtual void SetLatency(int samples);
  virtual bool SendMidiMessage(const MidiMessage* message) { return false; }
  virtual bool SendSysExMessage(const SysExMessage* message) { return false; }
  // Gives every parameter's plain value to the attached editor, index 0 first.
  virtual void PushParamsToControls();
  virtual void OnPresetNameChanged() {}
  virtual void SetBlockSize(int nFrames);
  // The platform an editor window of this wrapper runs on; null for the no-window platform.
  virtual const PlatformServices* GetEditorPlatformServices() { return nullptr; }
  // Runs work that touches the editor on the GUI thread: at once here, posted to the GUI
  // thread's tick by plug-ins that know which thread that is.
  virtual void RunOnEditorThread(std::function<void()> work) { work(); }

  // ---- Host boundary ----

  // The audio-setup calls of the entry layers: the sample rate (then Reset), the block size
  // and Reset alone. When the plug-in's step runs out of memory the exception stops here:
  // one line on standard output, false to the entry layer, and IsSetupComplete() false
  // until a later step of the boundary succeeds (the block processing then measures nothing).
  bool HostSetSampleRate(double sampleRate);
  bool HostSetBlockSize(int nFrames);
  bool HostReset();
  bool IsSetupComplete() const { return mSetupComplete.load(std::memory_order_acquire); }

  // ---- Parameters ----

  int NParams() const { return static_cast<int>(mParams.size()); }
  int NFirstGroupParams() const { return mFirstGroupParamCount; }
  int NSecondGroupParams() const { return mSecondGroupParamCount; }
  // Null for an index out of range.
  IParam* GetParam(int paramIdx) const;
  // Stores the constrained value, tells the host, then HandleParamChange.
  void SetParamValue(int paramIdx, double value, int source);
  // HandleParamChange(i, source 1) for every parameter; takes no lock itself.
  void RefreshAllParams();

  // ---- State (parameter block) ----

  // Appends the parameter block; false when the chunk could not take a value.
  bool SerializeParams(StateChunk& chunk);
  // Reads a parameter block and refreshes every parameter (under the lock),
  // whether or not it was read. Returns the position after the stored block,
  // or -1. Stored values beyond the current counts are skipped; a value that
  // cannot be read leaves its parameter unchanged and ends the read with -1.
  int UnserializeParams(const StateChunk& chunk, int position);
  // Rewrites a parameter block (at position 0) with the current counts and
  // one parameter replaced. False, with the chunk unchanged, for an index out
  // of range or a block that cannot be read.
  bool PatchParamInChunk(StateChunk& chunk, int paramIdx, double value);

  // ---- Presets ----

  int NPresets() const { return static_cast<int>(mPresets.size()); }
  PresetSlot* GetPresetSlot(int index) const;
  // Saves the state into the first unused slot, named "Default"; nothing when
  // every slot is used.
  void MakeDefaultPreset();
  int GetCurrentPresetIdx() const { return mCurrentPresetIdx; }
  void SetCurrentPresetIdx(int index) { mCurrentPresetIdx = index; }
  // Selects a slot: loads an initialised one; an uninitialised one becomes "user preset N"
  // holding the current state. False for an index out of range or a failed load or save.
  bool RestorePreset(int index);

  // ---- Identity and host ----

  const char* GetEffectName() const { return mEffectName; }
  const char* GetProductName() const { return mProductName; }
  const char* GetMfrName() const { return mMfrName; }
  uint32_t GetUniqueID() const { return mUniqueID; }
  uint32_t GetMfrID() const { return mMfrID; }
  // Packed: major in bits 16 and up, minor in bits 8-15, patch in bits 0-7.
  uint32_t GetVersion() const { return mVersion; }
  // major x 10000 + minor x 100 + patch.
  int GetDecimalVersion() const;
  // "V" major "." minor "." patch.
  std::string GetVersionString() const;
  void SetHostId(int hostId) { mHostId = hostId; }
  int GetHostVersion() const { return mHostVersion; }
  void SetHostVersion(int version) { mHostVersion = version; }

  // ---- Audio setup ----

  double GetSampleRate() const { return mSampleRate; }
  void SetSampleRate(double sampleRate) { mSampleRate = sampleRate; }
  int GetBlockSize() const { return mBlockSize; }
  int GetLatency() const { return mLatency; }
  const LatencyDelayLine* GetLatencyDelayLine() const { return mDelayLine.get(); }
  // For entry layers that delay their output by the latency.
  void CreateLatencyDelayLine(int channels);
  // The channel values the host reports (-1 until known): arrangement codes,
  // stem formats or channel counts, by entry layer.
  // The entry layer writes it while the GUI (channel menu) and the audio path read it.
  int64_t GetHostInputChannelValue() const { return mHostInputChannelValue.load(std::memory_order_relaxed); }
  int64_t GetHostOutputChannelValue() const { return mHostOutputChannelValue; }
  void SetHostChannelValues(int64_t inputValue, int64_t outputValue);

  // ---- Channels ----

  // Bus names the entry layers give their hosts; index 0 is the main bus.
  const char* GetInputBusLabel(int index) const;
  const char* GetOutputBusLabel(int index) const;
  void SetInputBusLabel(int index, const char* label);
  void SetOutputBusLabel(int index, const char* label);
  // Set by the entry layers; block processing is replaced by PassInputsToOutputs while set.
  bool IsBypassed() const { return mBypassed.load(std::memory_order_relaxed); }
  void SetBypassed(bool bypassed) { mBypassed.store(bypassed, std::memory_order_relaxed); }
  // Frames of output after the input ends; -1 for an endless tail.
  int GetTailSize() const { return mTailSize; }
  void SetTailSize(int frames) { mTailSize = frames; }

  // Whether the plug-in declares a MIDI output (IPlugConfig::midiOutput).
  bool DoesMidiOutput() const { return mMidiOutput; }
  // Gives the plug-in exactly this many input and output channels (a negative count is 0),
  // every one connected; records beyond a count go, new ones get block-size scratch buffers.
  // Only while no audio is processed.
  void SetChannelCounts(int inputs, int outputs);

  int NChannelIO() const { return static_cast<int>(mChannelIO.size()); }
  const ChannelIOPair& GetChannelIO(int index) const { return mChannelIO[index]; }
  bool IsLegalIO(int inputs, int outputs) const;
  int NInChannels() const { return static_cast<int>(mInChannels.size()); }
  int NOutChannels() const { return static_cast<int>(mOutChannels.size()); }
  bool IsInChannelConnected(int index) const;
  bool IsOutChannelConnected(int index) const;
  int NInChannelsConnected() const;
  int NOutChannelsConnected() const;
  // A disconnected channel's slot points at its own (zeroed) scratch buffer.
  void SetInputChannelConnections(int first, int count, bool connected);
  void SetOutputChannelConnections(int first, int count, bool connected);
  // Audio thread: the connected input channels from first, in order, take the next host
  // buffer converted into their scratch buffers (which must hold nFrames doubles).
  void SetInputsFromFloats(int first, int count, float** hostBuffers, int nFrames);
  // Audio thread: each output is its input (delayed by the latency when the delay line has
  // one); outputs without an input are silent.
  void PassInputsToOutputs(int nFrames);
  InputChannel* GetInChannel(int index) const;
  OutputChannel* GetOutChannel(int index) const;
  double** GetInputPointers() { return mInputPointers.data(); }
  double** GetOutputPointers() { return mOutputPointers.data(); }

  // ---- Editor and timer ----

  IPlugEditorLink* GetGraphics() const { return mGraphics.get(); }
  // Takes ownership; the editor is deleted with the plug-in (or when replaced).
  void SetGraphics(IPlugEditorLink* graphics);
  // Called when SetGraphics deletes an editor for another one, before the old one goes.
  virtual void OnEditorReplaced() {}
  // Under the spin lock: attaches the resize control (when there is one) to the
  // editor, then gives every parameter's normalised value to its controls, index
  // 0 first. Nothing for a null editor. The caller keeps the editor pointer.
  void AttachEditor(IPlugEditorLink* graphics);
  IPlugGuiSizeValues* GetResizeControl() const { return mResizeControl; }
  // Not owned: the resize control belongs to the editor.
  void SetResizeControl(IPlugGuiSizeValues* resizeControl) { mResizeControl = resizeControl; }
  Timer* GetTimer() const { return mTimer.get(); }
  // Takes ownership; a timer set before is stopped and deleted.
  void SetTimer(Timer* timer);
  // Binds a new 20 ms timer to OnIdleTick.
  void CreateIdleTimer();

  RecursiveSpinLock& GetSpinLock() { return mLock; }

private:
  // Runs a setup step of the host boundary; false (and the line "Not enough memory to " what)
  // when it ran out of memory.
  template <class Step> bool RunSetupStep(const char* what, Step&& step);
  void ParseChannelIO(const char* list, int& maxInputs, int& maxOutputs);
  static void PointSlotAtScratch(InputChannel& channel);
  static void SizeScratch(InputChannel& channel, int nFrames);

  std::vector<ChannelIOPair> mChannelIO;
  RecursiveSpinLock mLock;
  char mEffectName[kNameSize] = {};
  char mProductName[kNameSize] = {};
  char mMfrName[kNameSize] = {};
  uint32_t mUniqueID = 0;
  uint32_t mMfrID = 0;
  uint32_t mVersion = 0;
  ApiKind mApiKind = kApiStandalone;
  bool mMidiOutput = false;
  int32_t mHostId = kHostUninit;
  int32_t mHostVersion = 0;
  double mSampleRate = kPlugDefaultSampleRate;
  int32_t mBlockSize = 0;
  int32_t mLatency = 0;
  int32_t mCurrentPresetIdx = 0;
  std::unique_ptr<LatencyDelayLine> mDelayLine;
  std::atomic<int64_t> mHostInputChannelValue{-1};
  int64_t mHostOutputChannelValue = -1;
  int32_t mFirstGroupParamCount = 0;
  int32_t mSecondGroupParamCount = 0;
  std::unique_ptr<IPlugEditorLink> mGraphics;
  IPlugGuiSizeValues* mResizeControl = nullptr;
  std::vector<std::unique_ptr<IParam>> mParams;
  std::vector<std::unique_ptr<PresetSlot>> mPresets;
  std::vector<double*> mInputPointers;
  std::vector<double*> mOutputPointers;
  std::vector<std::unique_ptr<InputChannel>> mInChannels;
  std::vector<std::unique_ptr<OutputChannel>> mOutChannels;
  std::unique_ptr<Timer> mTimer;
  std::atomic<bool> mSetupComplete{true};
  std::vector<std::string> mInputBusLabels{"Input"};
  std::vector<std::string> mOutputBusLabels{"Output"};
  std::atomic<bool> mBypassed{false};
  int32_t mTailSize = 0;
};
