// libFuzzer target: the text and URI lists a drop or the clipboard delivers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzFailure.h"
#include "fuzz/checks/ReaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  AbortOnFailure(CheckDropText(bytes));
  return 0;
}
