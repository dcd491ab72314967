#pragma once
// The module's class factory: one class, the loudness meter, made as a Quorvan_Meter per
// instance. It lives from the first GetPluginFactory until the host releases it.

#include <pluginterfaces/base/ipluginbase.h>

// Adds a reference to the factory (making it on the first call) and returns it.
Steinberg::IPluginFactory* AcquirePluginFactory();
