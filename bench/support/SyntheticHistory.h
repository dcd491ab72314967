#pragma once
// A measurement the benchmarks draw and copy: positions [from, to) of every 100 Hz history
// written with a slow loudness ramp, true peaks 10 dB above it and speech every other 3 s.

#include "engine/LoudnessMeter.h"

#include <cstdint>

inline void FillSyntheticHistory(LoudnessMeter& meter, std::int64_t from, std::int64_t to)
{
  LoudnessMeter::HistoryRestore engine(meter);
  for (std::int64_t i = from; i < to; ++i)
  {
    const float level = -23.f + static_cast<float>(i % 500) * 0.01f;
    engine.momentaryDb.Set(i, level);
    engine.shortTermDb.Set(i, level);
    engine.truePeakDb.Set(i, level + 10.f);
    engine.dynamicsDb.Set(i, 8.f);
    engine.pauseFlags.Set(i, 0);
    engine.states100.Set(i, 1);
    engine.speechFlags.Set(i, static_cast<std::uint8_t>(i / 300 % 2));
  }
}
