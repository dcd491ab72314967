#pragma once

#include "meter/analysis/FileReadouts.h"

#include <array>
#include <cstdint>
#include <string>

// A broadcast-WAV bext chunk, version 2, without coding history. Texts longer than their field
// are cut; shorter ones are zero-filled.
struct BextFields
{
  std::string description;          // 256
  std::string originator;           // 32
  std::string originatorReference;  // 32
  std::string originationDate;      // 10, "yyyy-mm-dd"
  std::string originationTime;      // 8, "hh:mm:ss"
  uint64_t timeReference = 0;       // samples since midnight
  uint16_t version = 2;
  std::array<uint8_t, 32> umid{};   // the basic UMID; the extended half stays zero
  int16_t loudnessValue = 0;        // LUFS x 100
  int16_t loudnessRange = 0;        // LU x 100
  int16_t maxTruePeakLevel = 0;     // dBTP x 100
  int16_t maxMomentaryLoudness = 0; // LUFS x 100
  int16_t maxShortTermLoudness = 0; // LUFS x 100

  // The chunk body (kBextChunkBytes).
  std::string Bytes() const;
};

// The bext of a normalised file: our description and originator, a fresh originator reference
// and UMID, the local date and time, the input's time reference and the measured loudness
// (dialogue-gated loudness and range when dialogue is set).
BextFields MakeNormalizedBext(const FileReadouts& readouts, bool dialogue, uint64_t timeReference);
// x 100, halves away from zero, held in the int16 range; not a number gives 0.
int16_t LoudnessHundredths(double value);
// A basic SMPTE UMID: the fixed label, length 0x0D, the low 24 bits of the UTC milliseconds and
// a random material number.
std::array<uint8_t, 32> MakeUmid();
// "aaqvm132366", the last 6 digits of the process id, the local hhmmss and 9 random digits:
// always 32 characters.
std::string MakeOriginatorReference();
