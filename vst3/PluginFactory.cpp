/*
 * Gives the host one shared factory that describes a single audio class and creates its instances.
 * AcquirePluginFactory creates the factory when there is none and otherwise adds a reference; the
 * last release deletes it and clears the shared pointer under the same mutex. The class records of
 * all three forms are filled by common templates. createInstance compares the class ID, builds the
 * meter and lets queryInterface choose the pointer the host receives.
 */
#include "vst3/PluginFactory.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "meter/Quorvan_Meter.h"
#include <pluginterfaces/base/ustring.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>

using namespace Steinberg;

namespace
{
constexpr const char* kFactoryUrl = "https://www.quorvan.com";
constexpr const char* kFactoryEmail = "support@quorvan.com";
constexpr const char* kCategory = "Audio Module Class";
constexpr const char* kSubCategories = "Fx|Analyzer";
constexpr const char* kClassVersion = "2.5.14";
constexpr const char* kClassSdkVersion = "VST 3.7.4";
constexpr int32 kManyInstances = 0x7FFFFFFF;
constexpr uint32 kSimpleModeSupported = 2;

// The class ID's four words: two fixed ones, then the maker and plug-in codes.
const TUID kClassId = INLINE_UID(0xF2AEE70D, 0x00DE4F4E, kPlugMfrId, kPlugUniqueId);

template <size_t N> void SetText(char8 (&dest)[N], const char* src)
{
  // strncpy writes no terminator when the text fills the space, so the last element is set by
  // hand: a field of 4 given "Meter" holds "Met".
  std::strncpy(dest, src, N - 1);
  dest[N - 1] = 0;
}

// Overloading on the field's character type lets the same fill code serve narrow and wide records.
template <size_t N> void SetText(char16 (&dest)[N], const char* src)
{
  UString(dest, N).fromAscii(src);
}

// What every form of the class record says; the text fields take each form's characters.
template <class Info> void FillClassIdentity(Info& info)
{
  // Fields that are not set afterwards stay zero, so their text reads as empty.
  std::memset(&info, 0, sizeof(info));
  std::memcpy(info.cid, kClassId, sizeof(TUID));
  info.cardinality = kManyInstances;
  SetText(info.category, kCategory);
  SetText(info.name, kPlugEffectName);
}

template <class Info> void FillExtendedClassInfo(Info& info)
{
  // This must come first, because it zeroes the whole record and would wipe anything set before
  // it.
  FillClassIdentity(info);
  info.classFlags = kSimpleModeSupported;
  SetText(info.subCategories, kSubCategories);
  SetText(info.version, kClassVersion);
  SetText(info.sdkVersion, kClassSdkVersion);
}

FUnknown* CreateMeterInstance()
{
  // Two instances never run their constructors at the same time.
  static std::mutex creation;
  std::lock_guard<std::mutex> lock(creation);
  // A standard exception from the constructor, a failed allocation included, becomes a null
  // result, which createInstance reports as kOutOfMemory.
  try
  {
    auto* meter = new Quorvan_Meter(QuorvanInstanceInfo());
    // The meter inherits FUnknown through several interfaces, so the cast names one path to make
    // the conversion unambiguous.
    return static_cast<Vst::IAudioProcessor*>(meter);
  }
  catch (const std::exception&)
  {
    return nullptr;
  }
}

class MeterFactory : public IPluginFactory3
{
public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
  {
    // On a match the macro adds a reference, stores the pointer and returns, so the lines after
    // the four tests run only for an unknown interface.
    QUERY_INTERFACE(iid, obj, FUnknown::iid, IPluginFactory3)
    QUERY_INTERFACE(iid, obj, IPluginFactory::iid, IPluginFactory3)
    QUERY_INTERFACE(iid, obj, IPluginFactory2::iid, IPluginFactory3)
    QUERY_INTERFACE(iid, obj, IPluginFactory3::iid, IPluginFactory3)
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++mRefs; }
  uint32 PLUGIN_API release() override;

  tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override
  {
    if (!info)
      return kInvalidArgument;
    *info = PFactoryInfo(kPlugMfrName, kFactoryUrl, kFactoryEmail, PFactoryInfo::kUnicode);
    return kResultOk;
  }
  int32 PLUGIN_API countClasses() override { return 1; }
  tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override
  {
    // countClasses reports one class, so 0 is the only valid index.
    if (index != 0 || !info)
      return kInvalidArgument;
    FillClassIdentity(*info);
    return kResultOk;
  }
  tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override
  {
    if (index != 0 || !info)
      return kInvalidArgument;
    FillExtendedClassInfo(*info);
    return kResultOk;
  }
  tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override
  {
    if (index != 0 || !info)
      return kInvalidArgument;
    FillExtendedClassInfo(*info);
    return kResultOk;
  }
  tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override
  {
    if (!obj)
      return kInvalidArgument;
    *obj = nullptr;
    // The class ID is compared as raw bytes: despite its type, cid is not a zero-terminated text
    // here.
    if (!cid || std::memcmp(cid, kClassId, sizeof(TUID)) != 0)
      return kNoInterface;
    FUnknown* instance = CreateMeterInstance();
    if (!instance)
      return kOutOfMemory;
    // The new instance holds one reference and a successful query adds the host's, making two; the
    // release below leaves the host's alone. If the query fails, that same release takes the count
    // to zero and frees the instance.
    const tresult result = instance->queryInterface(iid, obj);
    instance->release();
    return result;
  }
  tresult PLUGIN_API setHostContext(FUnknown* context) override { return kResultOk; }

private:
  // The count starts at 1 for the caller that caused the creation, which is why
  // AcquirePluginFactory calls addRef only on an existing factory.
  std::atomic<uint32> mRefs{1};
};

std::mutex gFactoryMutex;
MeterFactory* gFactory = nullptr; // guarded by gFactoryMutex

uint32 PLUGIN_API MeterFactory::release()
{
  // The lock covers both the count and the pointer, so AcquirePluginFactory cannot hand out a
  // factory whose last reference is just going. The mutex is global and outlives the deleted
  // object.
  std::lock_guard<std::mutex> lock(gFactoryMutex);
  const uint32 left = --mRefs;
  if (left == 0)
  {
    gFactory = nullptr;
    delete this;
  }
  return left;
}
} // namespace

IPluginFactory* AcquirePluginFactory()
{
  std::lock_guard<std::mutex> lock(gFactoryMutex);
  // If the allocation fails, the pointer stays null, the host receives null and the next call
  // tries again.
  if (gFactory)
    gFactory->addRef();
  else
    gFactory = new (std::nothrow) MeterFactory();
  return gFactory;
}
