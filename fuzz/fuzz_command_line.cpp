// libFuzzer target: the analyser's options on the argument vector the bytes hold.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzFailure.h"
#include "fuzz/checks/CommandLineCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  AbortOnFailure(CheckCommandLineBytes(bytes));
  return 0;
}
