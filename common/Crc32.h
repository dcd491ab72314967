#pragma once
// CRC-32 of ISO-HDLC / IEEE 802.3 / zlib (reflected polynomial 0xEDB88320,
// initial value and final XOR 0xFFFFFFFF), chainable: a running value that
// starts at 0 and is updated piece by piece equals the checksum of the whole.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

void Crc32Update(uint32_t& running, const void* bytes, size_t count);
// The checksum of the text as exactly 8 lower-case hexadecimal digits.
std::string Crc32Hex(std::string_view text);
