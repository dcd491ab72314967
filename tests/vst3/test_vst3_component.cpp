// The plug-in as a host sees it before processing: the factory and its class, the exported
// symbols, initialisation, bus negotiation, the two host parameters, units and programs.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <set>

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include "tests/vst3/support_vst3_host.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// The query adds a reference that the caller has to release. The pointer starts as null, so a
// factory without this interface shows up in the caller's null check.
IPluginFactory3* Factory3()
{
  IPluginFactory3* factory = nullptr;
  Vst3Module::Bundle().Factory()->queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&factory));
  return factory;
}
} // namespace

TEST(Vst3Factory, DescribesOneMeterClass)
{
  ASSERT_TRUE(Vst3Module::Bundle().IsLoaded()) << Vst3Module::Bundle().Error();
  IPluginFactory* factory = Vst3Module::Bundle().Factory();
  PFactoryInfo info{};
  ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Quorvan");
  // Compared as a whole value, so a factory that gains or loses a flag fails here.
  EXPECT_EQ(info.flags, 0x10);
  // One class means there is no separate controller class to create. The kNotImplemented expected
  // from getControllerClassId further down is the other half of that rule.
  EXPECT_EQ(factory->countClasses(), 1);

  IPluginFactory3* f3 = Factory3();
  ASSERT_NE(f3, nullptr);
  PClassInfo2 c2{};
  ASSERT_EQ(f3->getClassInfo2(0, &c2), kResultOk);
  EXPECT_STREQ(c2.name, "Quorvan Meter 2");
  EXPECT_STREQ(c2.category, "Audio Module Class");
  EXPECT_STREQ(c2.subCategories, "Fx|Analyzer");
  EXPECT_STREQ(c2.version, "2.5.14");
  EXPECT_STREQ(c2.sdkVersion, "VST 3.7.4");
  EXPECT_STREQ(c2.vendor, "");
  EXPECT_EQ(c2.cardinality, 0x7FFFFFFF);
  EXPECT_EQ(c2.classFlags, 2u);
  PClassInfoW cw{};
  ASSERT_EQ(f3->getClassInfoUnicode(0, &cw), kResultOk);
  EXPECT_EQ(Narrow(cw.name), "Quorvan Meter 2");
  // Valid indices run from 0 to countClasses() - 1, so with one class index 1 is the first that
  // must be refused.
  EXPECT_EQ(f3->getClassInfo2(1, &c2), kInvalidArgument);
  // Gives back the reference that Factory3() took.
  f3->release();

  // The string form of the ID is the one hosts store in their projects.
  char text[64];
  // The text form is 32 hex digits and a terminator, so 64 bytes are enough. A changed ID would
  // leave saved projects pointing at a class the factory no longer has.
  FUID(Vst3Module::Bundle().ClassId()).toString(text);
  EXPECT_STREQ(text, "F2AEE70D00DE4F4E64776B516E767A51");
}

TEST(Vst3Factory, LibraryExportsOnlyTheThreeEntryPoints)
{
  // -D lists the dynamic symbols and --defined-only drops those the library merely imports. The
  // quotes keep a path with spaces together as one shell word.
  const std::string command = "nm -D --defined-only '" + Vst3Module::BundleLibraryPath() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  // popen succeeds as soon as the shell starts, even if nm cannot be run. In that case no names
  // are read and the set comparison at the end fails.
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof(line), pipe))
  {
    char address[64], kind[8], name[400];
    // A defined symbol is printed as address, kind and name; lines without three fields are
    // skipped. Each width is one less than its array, 63 for 64, which leaves room for the
    // terminator.
    if (std::sscanf(line, "%63s %7s %399s", address, kind, name) == 3)
      names.insert(name);
  }
  ::pclose(pipe);
  // The whole set is compared, so an extra exported symbol fails just as a missing entry point
  // does.
  EXPECT_EQ(names, (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit"}));
}

TEST(Vst3Factory, UnknownClassIsRefused)
{
  TUID other = INLINE_UID(1, 2, 3, 4);
  // Starts as a non-null dummy so that the null check below proves createInstance itself cleared
  // the pointer on refusal.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_NE(Vst3Module::Bundle().Factory()->createInstance(other, IComponent::iid, &obj), kResultOk);
  EXPECT_EQ(obj, nullptr);
}

TEST(Vst3Component, InitialisationMakesTheMainBusesAndAnswersItsInterfaces)
{
  PluginInstance plugin;
  ASSERT_TRUE(plugin.Ok());
  EXPECT_EQ(plugin.InitResult(), kResultOk);
  IComponent* c = plugin.Component();
  ASSERT_EQ(c->getBusCount(kAudio, kInput), 1);
  ASSERT_EQ(c->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(c->getBusCount(kEvent, kInput), 0);
  BusInfo in{}, out{};
  ASSERT_EQ(c->getBusInfo(kAudio, kInput, 0, in), kResultTrue);
  ASSERT_EQ(c->getBusInfo(kAudio, kOutput, 0, out), kResultTrue);
  EXPECT_EQ(Narrow(in.name), "Main Input");
  EXPECT_EQ(Narrow(out.name), "Output");
  EXPECT_EQ(in.channelCount, 24);
  EXPECT_EQ(in.busType, kMain);
  EXPECT_EQ(in.flags, static_cast<uint32>(BusInfo::kDefaultActive));
  SpeakerArrangement arrangement = 0;
  ASSERT_EQ(plugin.Processor()->getBusArrangement(kOutput, 0, arrangement), kResultTrue);
  // An arrangement has one bit per speaker. The digits of 0x7307FFFF hold 3 + 2 + 0 + 3 + 16 = 24
  // set bits, which agrees with the 24 channels reported above.
  EXPECT_EQ(arrangement, 0x7307FFFFu);

  void* obj = nullptr;
  // Hosts use IConnectionPoint to link a component to a separate controller. Component and
  // controller come from one class here, so there is nothing to link.
  EXPECT_EQ(c->queryInterface(IConnectionPoint::iid, &obj), kNoInterface);
  EXPECT_EQ(obj, nullptr);
  IProcessContextRequirements* requirements = nullptr;
  ASSERT_EQ(c->queryInterface(IProcessContextRequirements::iid, reinterpret_cast<void**>(&requirements)), kResultOk);
  EXPECT_EQ(requirements->getProcessContextRequirements(), 0u);
  requirements->release();
  TUID controllerId{};
  EXPECT_EQ(c->getControllerClassId(controllerId), kNotImplemented);

  // A second initialise is refused and builds nothing twice.
  EXPECT_EQ(c->initialize(plugin.HostContext()), kResultFalse);
  // A second run that added its objects again would show here as two input buses, and below as
  // four parameters instead of two.
  EXPECT_EQ(c->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(plugin.Controller()->getParameterCount(), 2);
}

TEST(Vst3Component, BusNegotiation)
{
  struct Row
  {
    const char* name;
    const char* host;
    std::vector<SpeakerArrangement> ins, outs;
    tresult expected;
    SpeakerArrangement inAfter, outAfter; // 0: the buses are left as they were
    // Tells whether the buses were rebuilt: those made at initialisation are called "Main Input",
    // those made by a negotiation "Input".
    const char* inName;
  };
  // Matching goes by channel count, not by mask: 0x7E has six bits set and comes back as 0x3F. A
  // refusal does not always mean untouched buses: two stereo inputs return kResultFalse, yet the
  // plug-in ends up with one stereo input and one stereo output.
  const Row rows[] = {
      {"mono", "", {0x80000}, {0x80000}, kResultOk, 0x80000, 0x80000, "Input"},
      {"stereo", "", {0x3}, {0x3}, kResultOk, 0x3, 0x3, "Input"},
      {"5.1", "", {0x3F}, {0x3F}, kResultOk, 0x3F, 0x3F, "Input"},
      {"6 channels, unlisted mask, take 0x3F", "", {0x7E}, {0x7E}, kResultOk, 0x3F, 0x3F, "Input"},
      {"16 channels", "", {0x302D6FF}, {0x302D6FF}, kResultOk, 0x302D6FF, 0x302D6FF, "Input"},
      {"24 channels", "", {0x7307FFFF}, {0x7307FFFF}, kResultOk, 0x7307FFFF, 0x7307FFFF, "Input"},
      {"2 in 6 out is no legal pair", "", {0x3}, {0x3F}, kResultFalse, 0, 0, "Main Input"},
      {"17 channels is no legal pair", "", {0x1FFFF}, {0x1FFFF}, kResultFalse, 0, 0, "Main Input"},
      {"two input buses: rebuilt, refused", "", {0x3, 0x3}, {0x3}, kResultFalse, 0x3, 0x3, "Input"},
      {"Ardour keeps the default", "Ardour", {0x3}, {0x3}, kResultFalse, 0, 0, "Main Input"},
      {"Mixbus keeps the default", "Mixbus", {0x3}, {0x3}, kResultFalse, 0, 0, "Main Input"},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    // Each row needs a fresh instance, because a negotiation can replace the buses and the next
    // row expects to start from the 24-channel default.
    PluginInstance plugin(row.host);
    ASSERT_TRUE(plugin.Ok());
    // The call takes non-const pointers and the table is const, so it gets copies.
    std::vector<SpeakerArrangement> ins = row.ins, outs = row.outs;
    EXPECT_EQ(plugin.Processor()->setBusArrangements(ins.data(), static_cast<int32>(ins.size()), outs.data(),
                                                     static_cast<int32>(outs.size())),
              row.expected);
    SpeakerArrangement in = 0, out = 0;
    plugin.Processor()->getBusArrangement(kInput, 0, in);
    plugin.Processor()->getBusArrangement(kOutput, 0, out);
    // A 0 in the table stands for the 24-channel default, so a row cannot use 0 as a real
    // arrangement.
    EXPECT_EQ(in, row.inAfter ? row.inAfter : 0x7307FFFFu);
    EXPECT_EQ(out, row.outAfter ? row.outAfter : 0x7307FFFFu);
    BusInfo info{};
    plugin.Component()->getBusInfo(kAudio, kInput, 0, info);
    EXPECT_EQ(Narrow(info.name), row.inName);
    EXPECT_EQ(plugin.Component()->getBusCount(kAudio, kInput), 1);
  }
}

TEST(Vst3Component, HostParametersArePresetAndBypassOnly)
{
  PluginInstance plugin;
  ASSERT_TRUE(plugin.Ok());
  IEditController* controller = plugin.Controller();
  ASSERT_EQ(controller->getParameterCount(), 2);
  ParameterInfo preset{}, bypass{};
  ASSERT_EQ(controller->getParameterInfo(0, preset), kResultOk);
  ASSERT_EQ(controller->getParameterInfo(1, bypass), kResultOk);
  EXPECT_EQ(preset.id, kPresetId);
  EXPECT_EQ(Narrow(preset.title), "Preset");
  EXPECT_EQ(Narrow(preset.shortTitle), "");
  EXPECT_EQ(preset.stepCount, 1);
  EXPECT_EQ(preset.flags, ParameterInfo::kIsProgramChange);
  EXPECT_EQ(preset.unitId, kRootUnitId);
  EXPECT_EQ(bypass.id, kBypassId);
  EXPECT_EQ(Narrow(bypass.title), "Bypass");
  EXPECT_EQ(bypass.stepCount, 1);
  // Three bits are set, 0x10000, 0x8 and 0x1, and the exact comparison catches any flag added or
  // dropped.
  EXPECT_EQ(bypass.flags, 0x10009);
  String128 text{};
  ASSERT_EQ(controller->getParamStringByValue(kBypassId, 1.0, text), kResultFalse);
  EXPECT_EQ(controller->getParamStringByValue(5, 0.5, text), kResultFalse);
  // -1 lies outside the normalised range, so the 1.0 expected below must have been written by the
  // call.
  ParamValue value = -1;
  String128 on{};
  // String128 holds 16-bit characters, so the narrow literal is copied one by one. The zeroed rest
  // of the array terminates it.
  for (int i = 0; i < 2; ++i)
    on[i] = "on"[i];
  EXPECT_EQ(controller->getParamValueByString(kBypassId, on, value), kResultOk);
  EXPECT_EQ(value, 1.0);
  // No plug-in parameter is host-visible.
  EXPECT_EQ(controller->getParamNormalized(5), 0.0);
  EXPECT_EQ(controller->setParamNormalized(5, 0.5), kResultFalse);
  EXPECT_EQ(controller->setParamNormalized(kBypassId, 1.0), kResultFalse);
  // The refused call must leave bypass off. Bypass is changed through the parameter queues passed
  // to process(), not through this setter.
  EXPECT_EQ(controller->getParamNormalized(kBypassId), 0.0);
  // An unknown ID gets its plain value back unchanged, without clamping to 0..1.
  EXPECT_EQ(controller->plainParamToNormalized(5, 3.25), 3.25);
}

TEST(Vst3Component, UnitsAndProgramList)
{
  PluginInstance plugin;
  ASSERT_TRUE(plugin.Ok());
  IUnitInfo* units = plugin.Units();
  ASSERT_NE(units, nullptr);
  EXPECT_EQ(units->getUnitCount(), 1);
  UnitInfo root{};
  ASSERT_EQ(units->getUnitInfo(0, root), kResultOk);
  EXPECT_EQ(root.id, 0);
  EXPECT_EQ(root.parentUnitId, -1);
  EXPECT_EQ(Narrow(root.name), "Root Unit");
  // The program list carries the preset parameter's ID, which ties the two together. The cast is
  // needed because parameter IDs are unsigned and list IDs signed.
  EXPECT_EQ(root.programListId, static_cast<ProgramListID>(kPresetId));
  EXPECT_EQ(units->getUnitInfo(1, root), kResultFalse);
  EXPECT_EQ(units->getProgramListCount(), 1);
  ProgramListInfo list{};
  ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
  EXPECT_EQ(list.id, static_cast<ProgramListID>(kPresetId));
  EXPECT_EQ(Narrow(list.name), "Factory Presets");
  EXPECT_EQ(list.programCount, 1);
  EXPECT_EQ(units->getProgramListInfo(1, list), kResultFalse);
  String128 name{};
  ASSERT_EQ(units->getProgramName(kPresetId, 0, name), kResultOk);
  EXPECT_EQ(Narrow(name), "Default");
  // Dirties the buffer so that the empty name expected next can only come from the call clearing
  // it.
  name[0] = 'x';
  // An index past the only program still succeeds, with an empty name. An unknown list ID, tried
  // below, is an error instead.
  EXPECT_EQ(units->getProgramName(kPresetId, 7, name), kResultOk);
  EXPECT_EQ(Narrow(name), "");
  EXPECT_EQ(units->getProgramName(1234, 0, name), kResultFalse);
  EXPECT_EQ(units->getSelectedUnit(), 0);
  EXPECT_EQ(units->selectUnit(0), kNotImplemented);
  EXPECT_EQ(units->getProgramInfo(kPresetId, 0, "x", name), kNotImplemented);
}

TEST(Vst3Component, LatencyTailAndSampleSizes)
{
  PluginInstance plugin;
  ASSERT_TRUE(plugin.Ok());
  IAudioProcessor* p = plugin.Processor();
  EXPECT_EQ(p->getLatencySamples(), 0u);
  EXPECT_EQ(p->getTailSamples(), 0xFFFFFFFFu);
  EXPECT_EQ(p->canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(p->canProcessSampleSize(kSample64), kResultTrue);
  // kSample32 is 0 and kSample64 is 1, so 2 is the first value that names no sample size.
  EXPECT_EQ(p->canProcessSampleSize(2), kResultFalse);
  // Mode, block length and rate are ordinary values, so the refusal can only be due to the sample
  // size of 2.
  ProcessSetup bad{kRealtime, 2, 256, 48000.0};
  EXPECT_EQ(p->setupProcessing(bad), kResultFalse);
}
