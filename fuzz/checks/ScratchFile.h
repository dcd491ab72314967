#pragma once
// The checks' scratch files need no durability: a plain write keeps the fuzzers fast.
#include <fstream>
#include <string>
#include <string_view>

inline bool WriteScratchFile(const std::string& path, std::string_view bytes)
{
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}
