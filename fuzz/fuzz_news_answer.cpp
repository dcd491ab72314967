// libFuzzer target: a downloaded "News" answer processed by the meter's news panel.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/FuzzScratch.h"
#include "fuzz/checks/ReaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string failure = CheckNewsAnswerBytes(FuzzMeter(), bytes);
  if (!failure.empty())
  {
    std::fprintf(stderr, "%s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
