// libFuzzer target: a custom preset file loaded into a meter.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzFailure.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/checks/ReaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  AbortOnFailure(CheckCustomPresetBytes(FuzzMeter(), bytes));
  return 0;
}
