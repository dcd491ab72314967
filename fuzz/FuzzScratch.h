#pragma once
// What the reader targets share: a scratch folder of this process under the temporary folder,
// which is also the settings folder, and a meter built once over it (never the user's files).
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "meter/Quorvan_Meter.h"

inline const std::string& FuzzScratchFolder()
{
  static const std::string folder = [] {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qv-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    ::setenv("XDG_CONFIG_HOME", path.c_str(), 1);
    ::setenv("HOME", path.c_str(), 1);
    return path.string();
  }();
  return folder;
}

inline Quorvan_Meter& FuzzMeter()
{
  FuzzScratchFolder();
  static Quorvan_Meter* meter = new Quorvan_Meter();
  return *meter;
}
