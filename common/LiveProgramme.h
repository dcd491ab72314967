#pragma once
// A stereo programme for the tools that keep the meter's editor live (the viewer, the live editor
// benchmark): a 1 kHz tone whose level swings between -35 and -11 dBFS over 10 s, with a 6 dB
// burst for 0.1 s every 0.7 s, the right channel 3 dB lower, so that every display keeps moving.

#include <cmath>
#include <cstdint>

class LiveProgramme
{
public:
  explicit LiveProgramme(double sampleRate) : mRate(sampleRate) {}

  void Fill(double* left, double* right, int frames)
  {
    constexpr double kTwoPi = 6.283185307179586;
    for (int i = 0; i < frames; ++i, ++mSample)
    {
      const double t = static_cast<double>(mSample) / mRate;
      const double levelDb = -23.0 + 12.0 * std::sin(kTwoPi * t / 10.0) + (std::fmod(t, 0.7) < 0.1 ? 6.0 : 0.0);
      const double s = std::pow(10.0, levelDb / 20.0) * std::sin(kTwoPi * 1000.0 * t);
      left[i] = s;
      right[i] = s * 0.7071;
    }
  }

private:
  double mRate;
  std::int64_t mSample = 0;
};
