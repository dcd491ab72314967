/*
 * Keeps the effect's audio buses in two lists, one per direction, and answers the host's bus calls
 * from them. The protected Add methods create named buses and append them; host calls then reach a
 * bus by its position through AudioBusAt, which checks the range. Media types other than audio
 * have no buses here. Parameters and reference counting stay with EditControllerEx1, and terminate
 * empties the lists before handing over to it.
 */
#include "vst3/SingleComponentEffect.h"

#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/ivstmessage.h>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
AudioBus* MakeMainBus(const char* name, SpeakerArrangement arrangement)
{
  String128 wide{};
  UString(wide, 128).fromAscii(name);
  return new AudioBus(wide, kMain, BusInfo::kDefaultActive, arrangement);
}
} // namespace

SingleComponentEffect::SingleComponentEffect() : mAudioInputs(kAudio, kInput), mAudioOutputs(kAudio, kOutput) {}

SingleComponentEffect::~SingleComponentEffect() = default;

tresult PLUGIN_API SingleComponentEffect::initialize(FUnknown* context)
{
  return EditControllerEx1::initialize(context);
}

tresult PLUGIN_API SingleComponentEffect::terminate()
{
  RemoveAudioBuses();
  parameters.removeAll();
  return EditControllerEx1::terminate();
}

BusList& SingleComponentEffect::Buses(BusDirection dir)
{
  return dir == kInput ? mAudioInputs : mAudioOutputs;
}

const BusList& SingleComponentEffect::Buses(BusDirection dir) const
{
  return dir == kInput ? mAudioInputs : mAudioOutputs;
}

int32 PLUGIN_API SingleComponentEffect::getBusCount(MediaType type, BusDirection dir)
{
  return type == kAudio ? AudioBusCount(dir) : 0;
}

int32 SingleComponentEffect::AudioBusCount(BusDirection dir) const
{
  return static_cast<int32>(Buses(dir).size());
}

AudioBus* SingleComponentEffect::AudioBusAt(BusDirection dir, int32 index) const
{
  const BusList& list = Buses(dir);
  if (index < 0 || index >= static_cast<int32>(list.size()))
    return nullptr;
  // The downcast holds because both Add methods put AudioBus objects in the lists. An index is a
  // position, so after RemoveFirstAudioBus the bus at 1 answers to 0.
  return static_cast<AudioBus*>(list[index].get());
}

tresult PLUGIN_API SingleComponentEffect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info)
{
  AudioBus* bus = type == kAudio ? AudioBusAt(dir, index) : nullptr;
  if (!bus)
    return kInvalidArgument;
  // The bus object stores neither its media type nor its direction, so both are filled in here
  // before it adds the rest.
  info.mediaType = type;
  info.direction = dir;
  return bus->getInfo(info) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
  AudioBus* bus = type == kAudio ? AudioBusAt(dir, index) : nullptr;
  if (!bus)
    return kInvalidArgument;
  bus->setActive(state);
  return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::getBusArrangement(BusDirection dir, int32 index,
                                                            SpeakerArrangement& arrangement)
{
  AudioBus* bus = AudioBusAt(dir, index);
  if (!bus)
    return kResultFalse;
  arrangement = bus->getArrangement();
  return kResultTrue;
}

AudioBus* SingleComponentEffect::AddAudioInput(const char* name, SpeakerArrangement arrangement)
{
  AudioBus* bus = MakeMainBus(name, arrangement);
  // Passing false makes the IPtr take over the reference that came with new; adding another would
  // keep the bus from ever being freed. The returned pointer is borrowed from the list entry.
  mAudioInputs.push_back(IPtr<Vst::Bus>(bus, false));
  return bus;
}

AudioBus* SingleComponentEffect::AddAudioOutput(const char* name, SpeakerArrangement arrangement)
{
  AudioBus* bus = MakeMainBus(name, arrangement);
  mAudioOutputs.push_back(IPtr<Vst::Bus>(bus, false));
  return bus;
}

void SingleComponentEffect::RemoveFirstAudioBus(BusDirection dir)
{
  BusList& list = Buses(dir);
  if (!list.empty())
    list.erase(list.begin());
}

void SingleComponentEffect::RemoveAudioBuses()
{
  mAudioInputs.clear();
  mAudioOutputs.clear();
}

tresult PLUGIN_API SingleComponentEffect::queryInterface(const TUID iid, void** obj)
{
  // This test must come first, because EditControllerEx1 implements IConnectionPoint itself and
  // the final call would hand it out.
  if (FUnknownPrivate::iidEqual(iid, IConnectionPoint::iid))
  {
    *obj = nullptr;
    return kNoInterface;
  }
  // On a match the macro adds a reference, stores the pointer and returns. FUnknown matches none
  // of these and goes to the base.
  QUERY_INTERFACE(iid, obj, IUnitInfo::iid, IUnitInfo)
  QUERY_INTERFACE(iid, obj, IComponent::iid, IComponent)
  QUERY_INTERFACE(iid, obj, IAudioProcessor::iid, IAudioProcessor)
  QUERY_INTERFACE(iid, obj, IProcessContextRequirements::iid, IProcessContextRequirements)
  return EditControllerEx1::queryInterface(iid, obj);
}
