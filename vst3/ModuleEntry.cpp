// The module's exported entry points on Linux; nothing else leaves the library, so two
// plug-ins in one host cannot mix their symbols. ModuleEntry and ModuleExit run nothing of
// the plug-in.

#include "vst3/PluginFactory.h"

#define QV_VST3_EXPORT extern "C" __attribute__((visibility("default")))

QV_VST3_EXPORT bool ModuleEntry(void* /*sharedLibraryHandle*/)
{
  return true;
}

QV_VST3_EXPORT bool ModuleExit()
{
  return true;
}

QV_VST3_EXPORT Steinberg::IPluginFactory* GetPluginFactory()
{
  return AcquirePluginFactory();
}
