/*
 * Maps the export formats to their bits and format tags and turns float samples into file bytes.
 * For integer formats ConvertSamples scales, rounds and limits each sample; float samples are
 * copied. The caller must size the output from BitsOf, because no bounds are checked here.
 */
#include "meter/analysis/NormalizedSampleFormat.h"

#include <cmath>
#include <cstring>

namespace
{
uint8_t ToUnsigned8(double x)
{
  if (std::isnan(x))
    return 128;
  if (x <= -1.0)
    return 0;
  // 0.98828125 is 126.5 / 128, the first value that rounds to 127 and so gives 255; from
  // 0.99609375 on the sum below would reach 256 and wrap to 0.
  if (x >= 0.98828125)
    return 255;
  return static_cast<uint8_t>(128 + static_cast<int>(std::trunc(x < 0.0 ? x * 128.0 - 0.5 : x * 128.0 + 0.5)));
}

// x scaled to full scale (2^(bits - 1)), rounded half up and held in the signed range.
int64_t ToSigned(double x, double scale)
{
  // Not a number fails both limit tests below and would reach the integer cast, whose result is
  // then undefined.
  if (std::isnan(x))
    return 0;
  const double c = x * scale;
  if (c <= -scale)
    return static_cast<int64_t>(-scale);
  // The positive limit is one step short of full scale: at 16 bits scale is 32768, so 1.0 is held
  // at 32767.
  if (c >= scale - 1.0)
    return static_cast<int64_t>(scale - 1.0);
  return static_cast<int64_t>(std::floor(c + 0.5));
}

void PutLe(uint8_t* out, int64_t value, int bytes)
{
  // The unsigned form keeps the two's complement bits: -2 in three bytes is FE FF FF.
  const uint64_t bits = static_cast<uint64_t>(value);
  for (int i = 0; i < bytes; ++i)
    out[i] = static_cast<uint8_t>(bits >> (8 * i));
}
} // namespace

NormalizedFormat NormalizedFormatFromIndex(int index)
{
  return index >= 1 && index <= 5 ? static_cast<NormalizedFormat>(index) : NormalizedFormat::Auto;
}

int BitsOf(NormalizedFormat format)
{
  switch (format)
  {
  case NormalizedFormat::Pcm8:
    return 8;
  case NormalizedFormat::Pcm16:
    return 16;
  case NormalizedFormat::Pcm24:
    return 24;
  case NormalizedFormat::Pcm32:
  case NormalizedFormat::Float32:
    return 32;
  case NormalizedFormat::Auto:
    break;
  }
  return 0;
}

uint16_t FormatTagOf(NormalizedFormat format)
{
  return format == NormalizedFormat::Float32 ? kWavFormatFloat : kWavFormatPcm;
}

bool IsIntegerFormat(NormalizedFormat format)
{
  return format != NormalizedFormat::Float32 && format != NormalizedFormat::Auto;
}

void ConvertSamples(NormalizedFormat format, const float* samples, std::size_t count, uint8_t* out)
{
  // One format per call: the choice stays out of the per-sample loop.
  switch (format)
  {
  case NormalizedFormat::Pcm8:
    for (std::size_t i = 0; i < count; ++i)
      out[i] = ToUnsigned8(samples[i]);
    break;
  case NormalizedFormat::Pcm16:
  case NormalizedFormat::Pcm24:
  case NormalizedFormat::Pcm32:
  {
    const int bytes = BitsOf(format) / 8;
    const double scale = std::ldexp(1.0, BitsOf(format) - 1);
    for (std::size_t i = 0; i < count; ++i, out += bytes)
      PutLe(out, ToSigned(samples[i], scale), bytes);
    break;
  }
  case NormalizedFormat::Float32:
    std::memcpy(out, samples, count * sizeof(float));
    break;
  case NormalizedFormat::Auto:
    break;
  }
}
