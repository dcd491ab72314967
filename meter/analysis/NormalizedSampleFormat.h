#pragma once

#include "meter/analysis/WavFileLayout.h"

#include <cstddef>
#include <cstdint>

// The sample formats of the normalised file ("EXPORT FILE FORMAT"); Auto is resolved from the
// input before writing.
enum class NormalizedFormat : int
{
  Auto = 0,
  Pcm8 = 1,
  Pcm16 = 2,
  Pcm24 = 3,
  Pcm32 = 4,
  Float32 = 5,
};

// A menu value outside 0..5 is Auto.
NormalizedFormat NormalizedFormatFromIndex(int index);
// 8, 16, 24 or 32 (Auto: 0).
int BitsOf(NormalizedFormat format);
uint16_t FormatTagOf(NormalizedFormat format);
bool IsIntegerFormat(NormalizedFormat format);

// Converts count samples into the file's little-endian bytes (BitsOf(format) / 8 per sample):
// 8-bit unsigned with its centre at 128, 16 to 32 bits signed, rounded half up and held at the
// integer limits; float as it is. A sample that is not a number becomes silence in the integer
// formats.
void ConvertSamples(NormalizedFormat format, const float* samples, std::size_t count, uint8_t* out);
