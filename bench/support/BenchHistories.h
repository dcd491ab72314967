#pragma once
// A measured-looking 100 Hz history for benchmarks: levels ramping over 5 s around -23,
// true peaks 10 dB above, full windows, speech every other 3 s.

#include "engine/LoudnessMeter.h"

#include <cstdint>

inline void FillBenchHistories100Hz(LoudnessMeter::HistoryRestore& engine, int64_t from, int64_t to)
{
  for (int64_t i = from; i < to; ++i)
  {
    const float level = -23.f + static_cast<float>(i % 500) * 0.01f;
    engine.momentaryDb.Set(i, level);
    engine.shortTermDb.Set(i, level);
    engine.truePeakDb.Set(i, level + 10.f);
    engine.dynamicsDb.Set(i, 8.f);
    engine.pauseFlags.Set(i, 0);
    engine.states100.Set(i, 1);
    engine.speechFlags.Set(i, static_cast<uint8_t>(i / 300 % 2));
  }
}
