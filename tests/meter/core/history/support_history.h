// Test helpers: an engine that measured a generated programme, and series comparison.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "meter/core/history/HistoryCoder.h"
#include "engine/LoudnessMeter.h"

namespace historytest {

constexpr double kRateHz = 48000.0;

std::unique_ptr<LoudnessMeter> MakeEngine();

// Seconds of each part of a generated programme, fed in TIME CODE mode: speech-like
// modulated noise, digital silence, a paused stretch, a jump of the position (positions
// never measured) and more programme.
struct Programme {
  double programmeSeconds = 30.0;
  double silenceSeconds = 70.0;
  double gapSeconds = 60.0;
  double pausedSeconds = 4.0;
  double closingSeconds = 30.0;
};
std::unique_ptr<LoudnessMeter> MeasureProgramme(const Programme& programme);

// Every stored series of the engine and its dialogue sub-meter, by name.
struct NamedFloat { std::string name; const FloatHistory* series; };
struct NamedByte { std::string name; const ByteHistory* series; };
std::vector<NamedFloat> FloatSeriesOf(const LoudnessMeter& engine);
std::vector<NamedByte> ByteSeriesOf(const LoudnessMeter& engine);

// Empty text when equal (length, start, every value bit for bit), else the first difference.
std::string CompareHistories(const LoudnessMeter& expected, const LoudnessMeter& actual);
// True when every series is empty.
bool HistoriesEmpty(const LoudnessMeter& engine);

// Writes the engine's histories at the current version, as a save does: the measuring
// pass (silent ranges found) when asked, then the real pass, compressed when asked.
// Returns the chunk length or -1.
int WriteBlock(HistoryCoder& coder, const LoudnessMeter& engine, const std::vector<float>& loudnessBins,
               const std::vector<float>& plrBins, bool compressed, bool measuringPass, StateChunk& chunk);
// Reads a block written by WriteBlock; the position after it or -1.
int ReadBlock(HistoryCoder& coder, StateChunk& chunk, LoudnessMeter& engine, std::vector<float>& loudnessBins,
              std::vector<float>& plrBins, bool compressed, int32_t version = 20514);

}  // namespace historytest
