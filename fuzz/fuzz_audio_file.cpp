// libFuzzer target: the audio file reader and its decoders on one file or a multi-mono set
// (the first byte chooses; see AudioFileMode), each written to the scratch folder.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzFailure.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/checks/AudioFileCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  AbortOnFailure(CheckAudioFileBytes(bytes, FuzzScratchFolder()));
  return 0;
}
