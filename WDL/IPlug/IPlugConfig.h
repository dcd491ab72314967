#pragma once
// Identity and shape of a plug-in object, given to IPlugBase by its wrapper.
// The defaults are this product's.

#include <cstdint>

#include "WDL/IPlug/IPlugStructs.h"

// A four-character code whose characters are the value's bytes in memory order
// (little-endian: the first character is the lowest byte).
constexpr uint32_t FourCharCodeInMemoryOrder(const char (&code)[5])
{
  return static_cast<uint32_t>(static_cast<uint8_t>(code[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(code[3])) << 24;
}

// major in bits 16 and up, minor in bits 8-15, patch in bits 0-7
constexpr uint32_t PackVersion(int major, int minor, int patch)
{
  return static_cast<uint32_t>(major) << 16 | static_cast<uint32_t>(minor & 0xFF) << 8 |
         static_cast<uint32_t>(patch & 0xFF);
}

inline constexpr const char* kPlugEffectName = "Quorvan Meter 2";
inline constexpr const char* kPlugMfrName = "Quorvan";
inline constexpr uint32_t kPlugUniqueId = FourCharCodeInMemoryOrder("Qzvn");
inline constexpr uint32_t kPlugMfrId = FourCharCodeInMemoryOrder("Qkwd");
inline constexpr uint32_t kPlugVersion = PackVersion(2, 5, 14);
inline constexpr const char* kPlugChannelIOList =
    "1-1 2-2 3-3 4-4 5-5 6-6 7-7 8-8 9-9 10-10 11-11 12-12 13-13 14-14 15-15 16-16 24-24";
// The AAX build has no 24-channel configuration.
inline constexpr const char* kPlugChannelIOListAax =
    "1-1 2-2 3-3 4-4 5-5 6-6 7-7 8-8 9-9 10-10 11-11 12-12 13-13 14-14 15-15 16-16";
inline constexpr int kPlugParamCount = 221;
inline constexpr double kPlugDefaultSampleRate = 44100.0;

struct IPlugConfig
{
  ApiKind apiKind = kApiStandalone;
  const char* effectName = kPlugEffectName;
  const char* productName = "";
  const char* mfrName = kPlugMfrName;
  uint32_t uniqueId = kPlugUniqueId;
  uint32_t mfrId = kPlugMfrId;
  uint32_t version = kPlugVersion;
  const char* channelIOList = kPlugChannelIOList;
  int firstGroupParamCount = 0;
  int secondGroupParamCount = kPlugParamCount;
  // The meter sends no MIDI; a wrapper passes MIDI on only for a plug-in that declares it.
  bool midiOutput = false;
};
