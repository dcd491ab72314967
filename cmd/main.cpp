// qvm2: the command-line analyser.
#include "cmd/CommandLineRun.h"
#include "platform/x11/CrashHandler.h"

#include <iostream>

int main(int argc, char** argv)
{
  // Installed before the run, so the handler is in place throughout it.
  InstallCrashHandler();
  return RunCommandLine(argc, argv, std::cout);
}
