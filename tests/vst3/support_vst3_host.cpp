/*
 * Loads the plug-in library, makes instances from its factory and plays the host's side of the
 * VST3 interfaces. A PluginInstance takes the shared module's factory, initialises a component
 * with its host context and queries the other interfaces from it; Start() must succeed before a
 * ProcessBlock's data goes to the processor. ProcessBlock ties buffers, parameter changes and
 * context into one ProcessData by pointers to its own members. TestPlugFrame leads a view to
 * TestRunLoop, which passes descriptor and timer events on from the X11 loop. The host objects
 * ignore reference counts, so their owners must outlive the plug-in's use of them.
 */
#include "tests/vst3/support_vst3_host.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ustring.h>
#include <public.sdk/source/common/memorystream.h>

#include "tests/support/TempConfigDir.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// Answers for one interface and FUnknown, and nulls *obj for other IDs. It takes no reference, as
// the classes that use it have a constant count and live as long as their C++ owner.
template <class Interface> bool Answer(const TUID iid, void** obj, Interface* self)
{
  if (FUnknownPrivate::iidEqual(iid, Interface::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
  {
    *obj = self;
    return true;
  }
  *obj = nullptr;
  return false;
}

// The plug-ins read and write their settings under a temporary folder, never the user's.
class TempConfigEnvironment : public ::testing::Environment
{
public:
  void SetUp() override { mDir = std::make_unique<TempConfigDir>(); }
  void TearDown() override { mDir.reset(); }

private:
  std::unique_ptr<TempConfigDir> mDir;
};
// The initialiser registers the environment before main() runs the tests; the variable exists to
// make that call happen. GoogleTest owns and deletes the object.
const auto* gConfigEnvironment = ::testing::AddGlobalTestEnvironment(new TempConfigEnvironment);
} // namespace

// Keeps the low 7 bits of each unit, so only ASCII survives: 0xE9 becomes 0x69, 'i'. Null gives an
// empty string.
std::string Narrow(const char16* text)
{
  std::string out;
  for (int i = 0; text && text[i]; ++i)
    out += static_cast<char>(text[i] & 0x7F);
  return out;
}

// ---- module ----

std::string Vst3Module::BundleLibraryPath()
{
  return QV_VST3_LIBRARY_PATH;
}

Vst3Module& Vst3Module::Bundle()
{
  // Never deleted, so ~Vst3Module does not run for it and the library stays loaded until the
  // process ends.
  static Vst3Module* module = new Vst3Module(BundleLibraryPath());
  return *module;
}

Vst3Module::Vst3Module(const std::string& libraryPath)
{
  // RTLD_NOW makes an unresolved symbol fail here, with a message, and not later in a call;
  // RTLD_LOCAL keeps the library's symbols out of the lookups of others.
  mHandle = ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!mHandle)
  {
    const char* e = ::dlerror();
    mError = e ? e : "dlopen failed";
    return;
  }
  using Entry = bool (*)(void*);
  using GetFactory = IPluginFactory* (*)();
  auto entry = reinterpret_cast<Entry>(::dlsym(mHandle, "ModuleEntry"));
  auto getFactory = reinterpret_cast<GetFactory>(::dlsym(mHandle, "GetPluginFactory"));
  // ModuleEntry must succeed before the factory is asked for. On failure mFactory stays null,
  // which is what IsLoaded() reports.
  if (!entry || !getFactory || !entry(mHandle))
  {
    mError = "entry points missing or ModuleEntry failed";
    return;
  }
  mFactory = getFactory();
  PClassInfo info{};
  if (mFactory && mFactory->countClasses() > 0 && mFactory->getClassInfo(0, &info) == kResultOk)
    std::memcpy(mClassId, info.cid, sizeof(TUID));
}

// The factory's code lives in the library, so it is released before ModuleExit, and dlclose comes
// last.
Vst3Module::~Vst3Module()
{
  if (mFactory)
    mFactory->release();
  if (mHandle)
  {
    if (auto exit = reinterpret_cast<bool (*)()>(::dlsym(mHandle, "ModuleExit")))
      exit();
    ::dlclose(mHandle);
  }
}

tresult PLUGIN_API NamedHostApplication::getName(String128 name)
{
  UString(name, 128).fromAscii(mName.c_str());
  return kResultTrue;
}

// ---- component handler ----

tresult PLUGIN_API RecordingComponentHandler::beginEdit(ParamID id)
{
  // Begin and end carry no value, so 0.0 only fills the field. All three kinds share one vector,
  // which keeps their order across parameters.
  edits.push_back({'b', id, 0.0});
  return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::performEdit(ParamID id, ParamValue value)
{
  edits.push_back({'p', id, value});
  return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::endEdit(ParamID id)
{
  edits.push_back({'e', id, 0.0});
  return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::restartComponent(int32 flags)
{
  restarts.push_back(flags);
  return kResultOk;
}

tresult PLUGIN_API RecordingComponentHandler::queryInterface(const TUID iid, void** obj)
{
  return Answer<IComponentHandler>(iid, obj, this) ? kResultOk : kNoInterface;
}

// ---- parameter changes ----

tresult PLUGIN_API ParamQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
  if (index < 0 || index >= getPointCount())
    return kResultFalse;
  sampleOffset = mPoints[index].first;
  value = mPoints[index].second;
  return kResultOk;
}

tresult PLUGIN_API ParamQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
  // Taken before the append, so it is the new point's position. Points stay in call order,
  // unsorted: add them by ascending offset.
  index = getPointCount();
  mPoints.emplace_back(sampleOffset, value);
  return kResultOk;
}

tresult PLUGIN_API ParamQueue::queryInterface(const TUID iid, void** obj)
{
  return Answer<IParamValueQueue>(iid, obj, this) ? kResultOk : kNoInterface;
}

void ParamChanges::Add(ParamID id, double value, int32 offset)
{
  int32 index = 0;
  // index serves both calls: first the queue's position, then the point's. Neither is needed
  // afterwards.
  addParameterData(id, index)->addPoint(offset, value, index);
}

IParamValueQueue* PLUGIN_API ParamChanges::getParameterData(int32 index)
{
  return index >= 0 && index < getParameterCount() ? mQueues[index].get() : nullptr;
}

IParamValueQueue* PLUGIN_API ParamChanges::addParameterData(const ParamID& id, int32& index)
{
  // One queue per parameter, in order of first use: adding IDs 5, 9, 5 leaves two queues, and the
  // third call returns index 0. Queues are held by unique_ptr, so pointers handed out survive the
  // vector's growth, until Clear().
  for (size_t i = 0; i < mQueues.size(); ++i)
    if (mQueues[i]->getParameterId() == id)
    {
      index = static_cast<int32>(i);
      return mQueues[i].get();
    }
  index = getParameterCount();
  mQueues.push_back(std::make_unique<ParamQueue>(id));
  return mQueues.back().get();
}

tresult PLUGIN_API ParamChanges::queryInterface(const TUID iid, void** obj)
{
  return Answer<IParameterChanges>(iid, obj, this) ? kResultOk : kNoInterface;
}

tresult PLUGIN_API EmptyEventList::queryInterface(const TUID iid, void** obj)
{
  return Answer<IEventList>(iid, obj, this) ? kResultOk : kNoInterface;
}

// ---- process data ----

ProcessBlock::ProcessBlock(int inputChannels, std::vector<int> outputBusChannels, int frames, bool doubles)
    : mFrames(frames), mDoubles(doubles)
{
  // Both widths are allocated whatever doubles says, so SetInput and FillOutputs need no case
  // split; only the bus pointers choose one. The channel vectors must not be resized later, as the
  // pointer tables hold their addresses.
  mIn32.assign(inputChannels, std::vector<float>(frames, 0.f));
  mIn64.assign(inputChannels, std::vector<double>(frames, 0.0));
  for (int c = 0; c < inputChannels; ++c)
  {
    mInPtr32.push_back(mIn32[c].data());
    mInPtr64.push_back(mIn64[c].data());
  }
  mInBus.numChannels = inputChannels;
  // The two channelBuffers fields share a union, so this null must be written before the 64-bit
  // pointer, not after it.
  mInBus.channelBuffers32 = doubles ? nullptr : mInPtr32.data();
  if (doubles)
    mInBus.channelBuffers64 = mInPtr64.data();
  mOut32.resize(outputBusChannels.size());
  mOut64.resize(outputBusChannels.size());
  mOutPtr32.resize(outputBusChannels.size());
  mOutPtr64.resize(outputBusChannels.size());
  for (size_t b = 0; b < outputBusChannels.size(); ++b)
  {
    mOut32[b].assign(outputBusChannels[b], std::vector<float>(frames, 0.f));
    mOut64[b].assign(outputBusChannels[b], std::vector<double>(frames, 0.0));
    for (int c = 0; c < outputBusChannels[b]; ++c)
    {
      mOutPtr32[b].push_back(mOut32[b][c].data());
      mOutPtr64[b].push_back(mOut64[b][c].data());
    }
  }
  mOutBuses.resize(outputBusChannels.size());
  // A second pass, because data() of a pointer table is stable only once its push_backs are done.
  for (size_t b = 0; b < outputBusChannels.size(); ++b)
  {
    mOutBuses[b].numChannels = outputBusChannels[b];
    if (doubles)
      mOutBuses[b].channelBuffers64 = mOutPtr64[b].data();
    else
      mOutBuses[b].channelBuffers32 = mOutPtr32[b].data();
  }
  mData.processMode = kRealtime;
  mData.symbolicSampleSize = doubles ? kSample64 : kSample32;
  mData.numSamples = frames;
  // Zero input channels means no input bus at all, not a bus without channels.
  mData.numInputs = inputChannels > 0 ? 1 : 0;
  mData.inputs = inputChannels > 0 ? &mInBus : nullptr;
  mData.numOutputs = static_cast<int32>(mOutBuses.size());
  mData.outputs = mOutBuses.data();
  // These point into this object, so a block must stay where it was constructed. Queued changes
  // remain for later process calls until Clear().
  mData.inputParameterChanges = &mChanges;
  mData.inputEvents = &mEvents;
  mData.processContext = nullptr;
}

void ProcessBlock::SetInput(int channel, const std::vector<double>& samples)
{
  // Extra samples are ignored; a short vector leaves the rest of the channel as it was.
  for (int i = 0; i < mFrames && i < static_cast<int>(samples.size()); ++i)
  {
    mIn64[channel][i] = samples[i];
    mIn32[channel][i] = static_cast<float>(samples[i]);
  }
}

double ProcessBlock::Input(int channel, int frame) const
{
  // Reads the width the plug-in was given, so in 32-bit mode the value is already rounded to float
  // and compares exactly with a passed-through output.
  return mDoubles ? mIn64[channel][frame] : mIn32[channel][frame];
}

double ProcessBlock::Output(int bus, int channel, int frame) const
{
  return mDoubles ? mOut64[bus][channel][frame] : mOut32[bus][channel][frame];
}

void ProcessBlock::FillOutputs(double value)
{
  // Frames the plug-in does not write still read as this value through Output().
  for (size_t b = 0; b < mOut32.size(); ++b)
    for (size_t c = 0; c < mOut32[b].size(); ++c)
    {
      std::fill(mOut32[b][c].begin(), mOut32[b][c].end(), static_cast<float>(value));
      std::fill(mOut64[b][c].begin(), mOut64[b][c].end(), value);
    }
}

void ProcessBlock::SetInputPointerNull(int channel)
{
  // Only the table entry the bus points at changes; the samples remain and Input() still reads
  // them.
  mInPtr32[channel] = nullptr;
  mInPtr64[channel] = nullptr;
}

void ProcessBlock::SetContext(const ProcessContext& context)
{
  // Copied, so the caller's context may go away. Before the first call the plug-in sees a null
  // context.
  mContext = context;
  mData.processContext = &mContext;
}

// ---- run loop and frame ----

TestRunLoop::~TestRunLoop()
{
  // The loop's callbacks hold this object and raw handler pointers, so they must be gone before it
  // is. The X11 loop has to outlive this object.
  for (auto& [handler, id] : mTimers)
    mLoop.StopTimer(id);
  std::vector<int> fds;
  for (auto& [handler, fd] : mHandlers)
    fds.push_back(fd);
  for (int fd : fds)
    mLoop.RemoveReadHandler(fd);
}

void TestRunLoop::Dispatch(int fd)
{
  // A handler may unregister itself (or another) while it runs.
  std::vector<Linux::IEventHandler*> due;
  // Calls run from a copy, since unregistering changes mHandlers. Each handler is looked up again
  // first: if A removes B, B is skipped. One added meanwhile waits for the next event.
  for (auto& [handler, handlerFd] : mHandlers)
    if (handlerFd == fd)
      due.push_back(handler);
  for (Linux::IEventHandler* handler : due)
    if (std::any_of(mHandlers.begin(), mHandlers.end(), [&](auto& entry) { return entry.first == handler; }))
      handler->onFDIsSet(fd);
}

tresult PLUGIN_API TestRunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
  if (!handler || fd < 0)
    return kInvalidArgument;
  // Must be worked out before the new entry goes in, or the descriptor would look watched already.
  // The loop gets one callback per descriptor, and Dispatch fans it out.
  const bool watched =
      std::any_of(mHandlers.begin(), mHandlers.end(), [fd](auto& entry) { return entry.second == fd; });
  mHandlers.emplace_back(handler, fd);
  if (!watched)
    mLoop.AddReadHandler(fd, [this, fd] { Dispatch(fd); });
  return kResultOk;
}

tresult PLUGIN_API TestRunLoop::unregisterEventHandler(Linux::IEventHandler* handler)
{
  auto it = std::find_if(mHandlers.begin(), mHandlers.end(), [handler](auto& entry) { return entry.first == handler; });
  if (it == mHandlers.end())
    return kInvalidArgument;
  const int fd = it->second;
  mHandlers.erase(it);
  // The watch ends with the descriptor's last handler: with two on fd 7, removing one leaves it in
  // place.
  if (std::none_of(mHandlers.begin(), mHandlers.end(), [fd](auto& entry) { return entry.second == fd; }))
    mLoop.RemoveReadHandler(fd);
  return kResultOk;
}

tresult PLUGIN_API TestRunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
  if (!handler)
    return kInvalidArgument;
  const int id = mLoop.StartTimer(static_cast<int>(milliseconds), [handler] { handler->onTimer(); });
  // Id 0 means no timer started, so nothing is recorded and TimerCount() stays the same.
  if (id == 0)
    return kResultFalse;
  mTimers.emplace_back(handler, id);
  return kResultOk;
}

tresult PLUGIN_API TestRunLoop::unregisterTimer(Linux::ITimerHandler* handler)
{
  auto it = std::find_if(mTimers.begin(), mTimers.end(), [handler](auto& entry) { return entry.first == handler; });
  if (it == mTimers.end())
    return kInvalidArgument;
  mLoop.StopTimer(it->second);
  mTimers.erase(it);
  return kResultOk;
}

tresult PLUGIN_API TestRunLoop::queryInterface(const TUID iid, void** obj)
{
  return Answer<Linux::IRunLoop>(iid, obj, this) ? kResultOk : kNoInterface;
}

tresult PLUGIN_API TestPlugFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
  // Only records the request; the view is not resized or called back.
  if (newSize)
    resizes.push_back(*newSize);
  return kResultOk;
}

tresult PLUGIN_API TestPlugFrame::queryInterface(const TUID iid, void** obj)
{
  // The view gets its run loop by querying the frame. This comes before Answer, which would null
  // *obj for this ID.
  if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
  {
    *obj = &mLoop;
    return kResultOk;
  }
  return Answer<IPlugFrame>(iid, obj, this) ? kResultOk : kNoInterface;
}

// ---- instance ----

PluginInstance::PluginInstance(const std::string& hostName)
{
  Vst3Module& module = Vst3Module::Bundle();
  if (!module.IsLoaded())
    return;
  mHost = hostName.empty() ? std::make_unique<HostApplication>() : std::make_unique<NamedHostApplication>(hostName);
  void* obj = nullptr;
  // An early return leaves mComponent null, so Ok() is false and the destructor has nothing to
  // undo.
  if (module.Factory()->createInstance(module.ClassId(), IComponent::iid, &obj) != kResultOk || !obj)
    return;
  mComponent = static_cast<IComponent*>(obj);
  // A failed initialize does not make Ok() false; check InitResult() too. The other interfaces are
  // queried from the component itself, with no separate controller object created.
  mInitResult = mComponent->initialize(mHost.get());
  mComponent->queryInterface(IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor));
  mComponent->queryInterface(IEditController::iid, reinterpret_cast<void**>(&mController));
  mComponent->queryInterface(IUnitInfo::iid, reinterpret_cast<void**>(&mUnits));
}

PluginInstance::~PluginInstance()
{
  if (!mComponent)
    return;
  // Terminate comes while all references are held, then each queried interface gives back its own,
  // the component last. mHost is a member, so it outlives this body.
  mComponent->terminate();
  for (FUnknown* i : {static_cast<FUnknown*>(mProcessor), static_cast<FUnknown*>(mController),
                      static_cast<FUnknown*>(mUnits)})
    if (i)
      i->release();
  mComponent->release();
}

bool PluginInstance::Start(int maxBlock, double rate, bool doubles)
{
  ProcessSetup setup{kRealtime, doubles ? kSample64 : kSample32, maxBlock, rate};
  // The order is setup, activate, process, and the first refusal skips the rest without undoing
  // earlier steps. Stop() goes the reverse way.
  return mProcessor->setupProcessing(setup) == kResultOk && mComponent->setActive(true) == kResultOk &&
         mProcessor->setProcessing(true) == kResultOk;
}

void PluginInstance::Stop()
{
  mProcessor->setProcessing(false);
  mComponent->setActive(false);
}

std::string PluginInstance::State()
{
  MemoryStream stream;
  if (mComponent->getState(&stream) != kResultOk)
    return {};
  // Built with an explicit size, so zero bytes inside the state are kept. A failed getState gives
  // an empty string.
  return std::string(stream.getData(), static_cast<size_t>(stream.getSize()));
}

tresult PluginInstance::SetState(const std::string& bytes)
{
  // The stream reads the caller's bytes in place, which last for the whole call.
  MemoryStream stream(const_cast<char*>(bytes.data()), static_cast<TSize>(bytes.size()));
  return mComponent->setState(&stream);
}
