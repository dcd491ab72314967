#pragma once
// The tests' VST3 host: loads the bundle's library like a host does (the SDK subset has no
// module loader), makes instances through its factory with the SDK's host context, and gives
// what the subset lacks: process data over owned buffers, parameter-change queues, an event
// list, a component handler that records every edit, and a plug frame whose IRunLoop runs on
// an X11EventLoop. It includes nothing of the wrapper: the plug-in is reached through the SDK's
// interfaces only.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include "platform/x11/X11EventLoop.h"

inline constexpr Steinberg::Vst::ParamID kPresetId = 0x70727374; // 'prst'
inline constexpr Steinberg::Vst::ParamID kBypassId = 0x62706173; // 'bpas'

// The loaded module: its entry called on load, its exit on unload.
class Vst3Module
{
public:
  // The bundle this build made; the process's one module (loaded on first use).
  static Vst3Module& Bundle();
  static std::string BundleLibraryPath();

  explicit Vst3Module(const std::string& libraryPath);
  ~Vst3Module();
  bool IsLoaded() const { return mFactory != nullptr; }
  const std::string& Error() const { return mError; }
  Steinberg::IPluginFactory* Factory() const { return mFactory; }
  // The class ID of the factory's one class.
  Steinberg::TUID& ClassId() { return mClassId; }

private:
  void* mHandle = nullptr;
  Steinberg::IPluginFactory* mFactory = nullptr;
  Steinberg::TUID mClassId{};
  std::string mError;
};

// A host application with a chosen name ("Ardour" is host 28 to the plug-in).
class NamedHostApplication : public Steinberg::Vst::HostApplication
{
public:
  explicit NamedHostApplication(std::string name) : mName(std::move(name)) {}
  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;

private:
  std::string mName;
};

// Records every begin, perform and end edit and every restart.
class RecordingComponentHandler : public Steinberg::Vst::IComponentHandler
{
public:
  struct Edit
  {
    char kind; // 'b', 'p', 'e'
    Steinberg::Vst::ParamID id;
    double value;
  };
  std::vector<Edit> edits;
  std::vector<Steinberg::int32> restarts;

  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// One parameter's queue of points.
class ParamQueue : public Steinberg::Vst::IParamValueQueue
{
public:
  explicit ParamQueue(Steinberg::Vst::ParamID id) : mId(id) {}
  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
  Steinberg::int32 PLUGIN_API getPointCount() override { return static_cast<Steinberg::int32>(mPoints.size()); }
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                         Steinberg::Vst::ParamValue& value) override;
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                         Steinberg::int32& index) override;
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
  Steinberg::Vst::ParamID mId;
  std::vector<std::pair<Steinberg::int32, double>> mPoints;
};

class ParamChanges : public Steinberg::Vst::IParameterChanges
{
public:
  // Adds a point to the parameter's queue (made on first use).
  void Add(Steinberg::Vst::ParamID id, double value, Steinberg::int32 offset = 0);
  void Clear() { mQueues.clear(); }
  Steinberg::int32 PLUGIN_API getParameterCount() override { return static_cast<Steinberg::int32>(mQueues.size()); }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                Steinberg::int32& index) override;
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
  std::vector<std::unique_ptr<ParamQueue>> mQueues;
};

class EmptyEventList : public Steinberg::Vst::IEventList
{
public:
  Steinberg::int32 PLUGIN_API getEventCount() override { return 0; }
  Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32, Steinberg::Vst::Event&) override
  {
    return Steinberg::kResultFalse;
  }
  Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event&) override { return Steinberg::kResultFalse; }
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// Process data over buffers it owns: one input bus and any number of output buses, 32 or
// 64 bit. Channel pointers may be made null to model a host's missing channel.
class ProcessBlock
{
public:
  ProcessBlock(int inputChannels, std::vector<int> outputBusChannels, int frames, bool doubles);
  Steinberg::Vst::ProcessData& Data() { return mData; }
  void SetInput(int channel, const std::vector<double>& samples);
  double Input(int channel, int frame) const;
  double Output(int bus, int channel, int frame) const;
  void FillOutputs(double value);
  void SetInputPointerNull(int channel);
  int Frames() const { return mFrames; }
  ParamChanges& Changes() { return mChanges; }
  void SetContext(const Steinberg::Vst::ProcessContext& context);

private:
  int mFrames;
  bool mDoubles;
  std::vector<std::vector<float>> mIn32;
  std::vector<std::vector<double>> mIn64;
  std::vector<std::vector<std::vector<float>>> mOut32;
  std::vector<std::vector<std::vector<double>>> mOut64;
  std::vector<float*> mInPtr32;
  std::vector<double*> mInPtr64;
  std::vector<std::vector<float*>> mOutPtr32;
  std::vector<std::vector<double*>> mOutPtr64;
  Steinberg::Vst::AudioBusBuffers mInBus{};
  std::vector<Steinberg::Vst::AudioBusBuffers> mOutBuses;
  ParamChanges mChanges;
  EmptyEventList mEvents;
  Steinberg::Vst::ProcessContext mContext{};
  Steinberg::Vst::ProcessData mData{};
};

// A run loop for the plug-in's view over the test's X11EventLoop; it counts what is
// registered. Several handlers may watch one descriptor (instances share an X connection).
class TestRunLoop : public Steinberg::Linux::IRunLoop
{
public:
  explicit TestRunLoop(X11EventLoop& loop) : mLoop(loop) {}
  ~TestRunLoop();
  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override;
  Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                              Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

  int HandlerCount() const { return static_cast<int>(mHandlers.size()); }
  int TimerCount() const { return static_cast<int>(mTimers.size()); }

private:
  void Dispatch(int fd);

  X11EventLoop& mLoop;
  std::vector<std::pair<Steinberg::Linux::IEventHandler*, int>> mHandlers;
  std::vector<std::pair<Steinberg::Linux::ITimerHandler*, int>> mTimers; // with the loop's timer id
};

// The host window's frame: gives the run loop and records resize requests.
class TestPlugFrame : public Steinberg::IPlugFrame
{
public:
  explicit TestPlugFrame(TestRunLoop& loop) : mLoop(loop) {}
  Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }
  std::vector<Steinberg::ViewRect> resizes;

private:
  TestRunLoop& mLoop;
};

// One plug-in instance, initialised with a host context, its interfaces queried.
class PluginInstance
{
public:
  // hostName empty: the SDK's host application.
  explicit PluginInstance(const std::string& hostName = "");
  ~PluginInstance();
  bool Ok() const { return mComponent != nullptr; }
  Steinberg::tresult InitResult() const { return mInitResult; }

  Steinberg::Vst::IComponent* Component() const { return mComponent; }
  Steinberg::Vst::IAudioProcessor* Processor() const { return mProcessor; }
  Steinberg::Vst::IEditController* Controller() const { return mController; }
  Steinberg::Vst::IUnitInfo* Units() const { return mUnits; }
  Steinberg::FUnknown* HostContext() const { return mHost.get(); }

  // setupProcessing, setActive and setProcessing on.
  bool Start(int maxBlock, double rate, bool doubles);
  void Stop();
  // getState into a fresh byte string.
  std::string State();
  Steinberg::tresult SetState(const std::string& bytes);

private:
  std::unique_ptr<Steinberg::Vst::HostApplication> mHost;
  Steinberg::Vst::IComponent* mComponent = nullptr;
  Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
  Steinberg::Vst::IEditController* mController = nullptr;
  Steinberg::Vst::IUnitInfo* mUnits = nullptr;
  Steinberg::tresult mInitResult = Steinberg::kResultFalse;
};

// UTF-16 to ASCII for the test's comparisons.
std::string Narrow(const Steinberg::char16* text);
