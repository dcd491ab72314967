// libFuzzer target: the whole meter state chunk as a host, a preset or a state file hands
// it to LoadState. Any crash, leak, hang or out-of-memory is a finding; a load must end
// in -1 with a reset measurement, or in a position inside the chunk, after which the
// meter's own save of what it took must load again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "meter/Quorvan_Meter.h"

namespace {

Quorvan_Meter& Meter()
{
  static Quorvan_Meter* meter = [] {
    // Settings of the instance go to a folder of this run, never to the user's.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qv-fuzz-state-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    ::setenv("HOME", folder.c_str(), 1);
    return new Quorvan_Meter();
  }();
  return *meter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  if (size > (1u << 24)) return 0;
  Quorvan_Meter& meter = Meter();
  StateChunk chunk;
  chunk.PutBytes(data, static_cast<int>(size));
  const int result = meter.LoadState(chunk, 0);
  if (result > chunk.Size()) std::abort();
  if (result < 0) {
    if (meter.GetEngine().LiveReadout(kReadoutIntegratedLufs) != kNoValueDb) std::abort();
    return 0;
  }
  StateChunk again;
  meter.SaveState(again);
  if (meter.LoadState(again, 0) != again.Size()) std::abort();
  return 0;
}
