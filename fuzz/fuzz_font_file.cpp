// libFuzzer target: font files and collections through the font-file reader.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzFailure.h"
#include "fuzz/checks/ReaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  AbortOnFailure(CheckFontFileBytes(data, size));
  return 0;
}
