#pragma once
// The VST3 wrapper: one object that is the host's component, audio processor and edit
// controller, translating host calls into IPlugBase calls. No plug-in parameter is shown to
// the host: it sees "Bypass" and "Preset" only, and keeps the meter's settings through the
// state stream. IPlugVST3.cpp: construction, initialisation, buses, units and the state
// stream; IPlugVST3Processing.cpp: set-up and process; IPlugVST3Controller.cpp: controller
// calls and host notifications; IPlugVST3View.cpp: the editor view.

#include <memory>

#include "WDL/IPlug/IPlugBase.h"
#include "platform/PlatformServices.h"
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include "vst3/HostRunLoopOverVst3.h"
#include "vst3/SingleComponentEffect.h"

class IPlugVST3View;
class X11Platform;

inline constexpr Steinberg::Vst::ParamID kPresetParamId = 0x70727374; // 'prst'
inline constexpr Steinberg::Vst::ParamID kBypassParamId = 0x62706173; // 'bpas'

class IPlugVST3 : public IPlugBase, public SingleComponentEffect
{
public:
  using ParamID = Steinberg::Vst::ParamID;
  using ParamValue = Steinberg::Vst::ParamValue;

  explicit IPlugVST3(const IPlugConfig& config);
  ~IPlugVST3() override;

  // ---- IPlugBase ----
  void HostBeginParamEdit(int paramIdx) override;
  void HostSetParamValue(int paramIdx, double normalized) override;
  void HostEndParamEdit(int paramIdx) override;
  void HostUpdateDisplay() override;
  bool IsRenderingOffline() override;
  double GetSamplePosition() override;
  double GetTempo() override;
  void GetTimeSignature(int* numerator, int* denominator) override;
  void GetTimeInfo(TimeInfo* info) override;
  bool ResizeEditor(int width, int height) override;
  void SetLatency(int samples) override;
  const PlatformServices* GetEditorPlatformServices() override { return &mEditorServices; }

  // ---- IPluginBase, IComponent ----
  tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  tresult PLUGIN_API setActive(Steinberg::TBool state) override;
  tresult PLUGIN_API setState(Steinberg::IBStream* state) override;
  tresult PLUGIN_API getState(Steinberg::IBStream* state) override;

  // ---- IAudioProcessor ----
  tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, int32 numIns,
                                        Steinberg::Vst::SpeakerArrangement* outputs, int32 numOuts) override;
  tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
  Steinberg::uint32 PLUGIN_API getLatencySamples() override;
  Steinberg::uint32 PLUGIN_API getTailSamples() override;
  tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
  tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
  tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;

  // ---- IUnitInfo ----
  int32 PLUGIN_API getUnitCount() override;
  tresult PLUGIN_API getUnitInfo(int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
  int32 PLUGIN_API getProgramListCount() override;
  tresult PLUGIN_API getProgramListInfo(int32 listIndex, Steinberg::Vst::ProgramListInfo& info) override;
  tresult PLUGIN_API getProgramName(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                                    Steinberg::Vst::String128 name) override;
  tresult PLUGIN_API getProgramInfo(Steinberg::Vst::ProgramListID, int32, Steinberg::Vst::CString,
                                    Steinberg::Vst::String128) override
  {
    return Steinberg::kNotImplemented;
  }
  tresult PLUGIN_API hasProgramPitchNames(Steinberg::Vst::ProgramListID, int32) override
  {
    return Steinberg::kNotImplemented;
  }
  tresult PLUGIN_API getProgramPitchName(Steinberg::Vst::ProgramListID, int32, Steinberg::int16,
                                         Steinberg::Vst::String128) override
  {
    return Steinberg::kNotImplemented;
  }
  Steinberg::Vst::UnitID PLUGIN_API getSelectedUnit() override { return 0; }
  tresult PLUGIN_API selectUnit(Steinberg::Vst::UnitID) override { return Steinberg::kNotImplemented; }
  tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType, Steinberg::Vst::BusDirection, int32, int32,
                                  Steinberg::Vst::UnitID&) override
  {
    return Steinberg::kNotImplemented;
  }
  tresult PLUGIN_API setUnitProgramData(int32, int32, Steinberg::IBStream*) override
  {
    return Steinberg::kNotImplemented;
  }

  // ---- IEditController ----
  // Component and controller are one object: the state has already arrived through setState.
  tresult PLUGIN_API setComponentState(Steinberg::IBStream* state) override { return Steinberg::kResultOk; }
  ParamValue PLUGIN_API getParamNormalized(ParamID tag) override;
  tresult PLUGIN_API setParamNormalized(ParamID tag, ParamValue value) override;
  tresult PLUGIN_API getParamStringByValue(ParamID tag, ParamValue valueNormalized,
                                           Steinberg::Vst::String128 string) override;
  tresult PLUGIN_API getParamValueByString(ParamID tag, Steinberg::Vst::TChar* string,
                                           ParamValue& valueNormalized) override;
  ParamValue PLUGIN_API plainParamToNormalized(ParamID tag, ParamValue plainValue) override;
  Steinberg::IPlugView* PLUGIN_API createView(Steinberg::FIDString name) override;

  // ---- For the view ----
  HostRunLoopOverVst3& EditorRunLoop() { return mRunLoop; }
  // Called by a view when it is destroyed: the plug-in forgets it if it is the recorded one.
  void ForgetView(IPlugVST3View* view);
  IPlugVST3View* GetView() const { return mView; }

private:
  bool IsHostVisible(ParamID tag) const { return tag < static_cast<ParamID>(mHostVisibleParamCount); }
  // The block within the size announced at setup (audio thread).
  void ProcessPiece(Steinberg::Vst::ProcessData& data, int offset, int nFrames);
  void ApplyParameterChanges(Steinberg::Vst::IParameterChanges* changes);
  tresult ReadStateBody(Steinberg::IBStream* state, Steinberg::int32 length, StateChunk& chunk);

  // The host's process set-up.
  int32 mProcessMode = 0;
  int32 mSymbolicSampleSize = 0;
  int32 mMaxSamplesPerBlock = 0;
  double mSetupSampleRate = 0.0;
  int32 mHostVisibleParamCount = 0;
  int32 mSideChainChannels = 0;
  bool mSideChainBusActive = false;
  Steinberg::Vst::ProcessContext mProcessContext{};
  IPlugVST3View* mView = nullptr; // not owned: the host counts the view's references

  // The editor's platform over the host's run loop.
  HostRunLoopOverVst3 mRunLoop;
  std::unique_ptr<X11Platform> mPlatform;
  PlatformServices mEditorServices;
};
