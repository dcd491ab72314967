// libFuzzer target: the text of the "Settings" and "News" stores and its round trip.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzFailure.h"
#include "fuzz/checks/ReaderChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  AbortOnFailure(CheckSettingsStoreText(bytes));
  return 0;
}
