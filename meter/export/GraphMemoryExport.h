#pragma once
// The graph-memory export: the whole plug-in state, measurement histories included, in a file
// that the drop zone and the import load back.

#include <functional>
#include <string>

class IPlugBase;

struct GraphMemorySource
{
  IPlugBase& plugin;
  // The plug-in's state-export flag: set, the state is written in full whatever the host.
  std::function<void(bool running)> setStateExportRunning;
  std::string exportPath;
};

// The state with graph saving switched to ENABLE for the call (the user's choice comes back
// before the lock is released). The state is made before the file is touched, so a failure
// leaves an existing file as it was. False with errorText "The file cannot be saved." or
// "An error occurred while saving the state.".
bool WriteGraphMemory(const GraphMemorySource& source, std::string& errorText);
