#pragma once
// A programme-like stereo WAV for the file benchmarks: 48 kHz 24-bit, a tone pair with hiss
// whose level steps every 10 s (so it has a loudness range), written with libsndfile.

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

inline bool WriteBenchProgramme(const std::filesystem::path& path, int seconds)
{
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file)
    return false;
  std::vector<float> block(2 * 48000);
  uint32_t noise = 12345;
  for (int s = 0; s < seconds; ++s)
  {
    const double level = 0.15 + 0.1 * ((s / 10) % 3);
    for (int j = 0; j < 48000; ++j)
    {
      noise = noise * 1664525u + 1013904223u;
      const double t = s + j / 48000.0;
      const double tone = level * (std::sin(2.0 * M_PI * 440.0 * t) + 0.3 * std::sin(2.0 * M_PI * 3100.0 * t));
      const double hiss = 0.05 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
      block[2 * j] = static_cast<float>(tone + hiss);
      block[2 * j + 1] = static_cast<float>(tone - hiss);
    }
    if (sf_writef_float(file, block.data(), 48000) != 48000)
    {
      sf_close(file);
      return false;
    }
  }
  return sf_close(file) == 0;
}
