#pragma once
// One object that is component, audio processor and edit controller at once, so a host never
// connects a separate controller. It stands on the SDK's edit-controller base and keeps the
// audio buses itself; the plug-in answers the processing calls. Queries for the connection
// point are refused: there is no peer to talk to.

#include <public.sdk/source/vst/vstbus.h>
#include <public.sdk/source/vst/vsteditcontroller.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

class SingleComponentEffect : public Steinberg::Vst::EditControllerEx1,
                              public Steinberg::Vst::IComponent,
                              public Steinberg::Vst::IAudioProcessor,
                              public Steinberg::Vst::IProcessContextRequirements
{
public:
  using tresult = Steinberg::tresult;
  using int32 = Steinberg::int32;

  SingleComponentEffect();
  ~SingleComponentEffect() override;

  // ---- IPluginBase ----
  tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
  // Drops the host context, the buses and the parameter objects.
  tresult PLUGIN_API terminate() override;

  // ---- IComponent ----
  tresult PLUGIN_API getControllerClassId(Steinberg::TUID classId) override { return Steinberg::kNotImplemented; }
  tresult PLUGIN_API setIoMode(Steinberg::Vst::IoMode mode) override { return Steinberg::kNotImplemented; }
  int32 PLUGIN_API getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
  tresult PLUGIN_API getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 index,
                                Steinberg::Vst::BusInfo& info) override;
  tresult PLUGIN_API getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo, Steinberg::Vst::RoutingInfo& outInfo) override
  {
    return Steinberg::kNotImplemented;
  }
  tresult PLUGIN_API activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 index,
                                 Steinberg::TBool state) override;
  tresult PLUGIN_API setActive(Steinberg::TBool state) override { return Steinberg::kResultOk; }

  // ---- IAudioProcessor ----
  tresult PLUGIN_API getBusArrangement(Steinberg::Vst::BusDirection dir, int32 index,
                                       Steinberg::Vst::SpeakerArrangement& arrangement) override;

  // ---- IProcessContextRequirements ----
  Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override { return 0; }

  // ---- FUnknown: the edit controller's interfaces, then these ----
  tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return EditControllerEx1::addRef(); }
  Steinberg::uint32 PLUGIN_API release() override { return EditControllerEx1::release(); }

protected:
  Steinberg::Vst::AudioBus* AddAudioInput(const char* name, Steinberg::Vst::SpeakerArrangement arrangement);
  Steinberg::Vst::AudioBus* AddAudioOutput(const char* name, Steinberg::Vst::SpeakerArrangement arrangement);
  // Null for an index out of range.
  Steinberg::Vst::AudioBus* AudioBusAt(Steinberg::Vst::BusDirection dir, int32 index) const;
  int32 AudioBusCount(Steinberg::Vst::BusDirection dir) const;
  void RemoveFirstAudioBus(Steinberg::Vst::BusDirection dir);
  void RemoveAudioBuses();

private:
  Steinberg::Vst::BusList& Buses(Steinberg::Vst::BusDirection dir);
  const Steinberg::Vst::BusList& Buses(Steinberg::Vst::BusDirection dir) const;

  Steinberg::Vst::BusList mAudioInputs;
  Steinberg::Vst::BusList mAudioOutputs;
};
