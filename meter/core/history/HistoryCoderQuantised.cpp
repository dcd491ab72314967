// The quantised encoding of older states (read only): levels and powers as uint16
// hundredths of a dB, bins as bytes scaled by a float, states packed three decimal digits
// to a byte.
#include "meter/core/history/HistoryCoder.h"

#include <cmath>
#include <cstring>

#include "engine/LoudnessMeter.h"

namespace {

bool HasBytes(const StateChunk& chunk, int position, int64_t bytes)
{
  return position >= 0 && bytes >= 0 && int64_t(position) + bytes <= chunk.Size();
}

// float32 scale x, int32 count n, n bytes b: bin = b / 255 * x.
int ReadQuantisedBins(const StateChunk& chunk, int position, std::vector<float>& bins)
{
  float scale = 0.0f;
  int32_t count = 0;
  int pos = position < 0 ? -1 : chunk.Get(&scale, position);
  pos = pos < 0 ? -1 : chunk.Get(&count, pos);
  if (pos < 0 || count < 0 || count > HistoryCoder::kMaxBinCount || !HasBytes(chunk, pos, count)) return -1;
  if (count == 0) return pos;
  if (!std::isfinite(scale)) scale = 0.0f;
  bins.assign(static_cast<size_t>(count), 0.0f);
  const uint8_t* data = chunk.GetData() + pos;
  for (int32_t i = 0; i < count; ++i) bins[size_t(i)] = static_cast<float>(data[i] / 255.0 * scale);
  return pos + count;
}

// int32 count n, n uint16 v: a level v / 100 - 100 dB, or that level as a power. The
// series keeps its start; it is cleared first, so a count of 0 leaves it empty.
template <typename Series>
int ReadQuantisedLevels(const StateChunk& chunk, int position, Series& series, bool asPower)
{
  int32_t count = 0;
  const int pos = position < 0 ? -1 : chunk.Get(&count, position);
  if (pos < 0 || count < 0 || count > ContainerSplitter::kMaxSeriesLength || !HasBytes(chunk, pos, int64_t(count) * 2))
    return -1;
  const int64_t first = series.FirstValid();
  series.Clear();
  const uint8_t* data = count > 0 ? chunk.GetData() + pos : nullptr;
  for (int32_t i = 0; i < count; ++i) {
    uint16_t stored;
    std::memcpy(&stored, data + int64_t(i) * 2, 2);
    const double levelDb = stored / 100.0 - 100.0;
    series.Set(i, static_cast<float>(asPower ? std::pow(10.0, levelDb / 10.0) : levelDb));
  }
  series.SetFirstValid(first);
  return pos + count * 2;
}

// int32 element count n, int32 byte count c, c bytes; byte i holds elements 3i, 3i + 1
// and 3i + 2 as its units, tens and hundreds digits. Elements no byte reaches are 0.
int ReadPackedStates(const StateChunk& chunk, int position, ByteHistory& series)
{
  int32_t count = 0, byteCount = 0;
  int pos = position < 0 ? -1 : chunk.Get(&count, position);
  pos = pos < 0 ? -1 : chunk.Get(&byteCount, pos);
  if (pos < 0 || count < 0 || byteCount < 0 || count > ContainerSplitter::kMaxSeriesLength ||
      !HasBytes(chunk, pos, byteCount))
    return -1;
  const int64_t first = series.FirstValid();
  series.Clear();
  if (byteCount > 0) {
    series.Fill(0, count, 0);
    const uint8_t* data = chunk.GetData() + pos;
    for (int64_t i = 0; i < byteCount && 3 * i < count; ++i) {
      const uint8_t digits[3] = {uint8_t(data[i] % 10), uint8_t(data[i] / 10 % 10), uint8_t(data[i] / 100)};
      for (int64_t d = 0; d < 3 && 3 * i + d < count; ++d) series.Set(3 * i + d, digits[d]);
    }
  }
  series.SetFirstValid(first);
  return pos + byteCount;
}

}  // namespace

int HistoryCoder::ReadQuantisedBlock(int p, LoudnessMeter::HistoryRestore& restore, std::vector<float>& loudnessBins,
                                     std::vector<float>& plrBins)
{
  const StateChunk& chunk = *current_;
  DialogueMeter& dialogue = restore.dialogue;
  DiscardedSeries<float> list(0.0f);
  p = ReadQuantisedBins(chunk, p, loudnessBins);
  p = ReadQuantisedBins(chunk, p, plrBins);
  p = ReadQuantisedLevels(chunk, p, restore.momentaryDb, false);
  p = ReadQuantisedLevels(chunk, p, restore.shortTermDb, false);
  p = ReadQuantisedLevels(chunk, p, restore.truePeakDb, false);
  p = ReadPackedStates(chunk, p, restore.pauseFlags);
  p = ReadPackedStates(chunk, p, restore.states100);
  p = ReadQuantisedLevels(chunk, p, restore.momentaryPower, true);
  p = ReadQuantisedLevels(chunk, p, restore.shortTermPower, true);
  p = ReadQuantisedLevels(chunk, p, list, true);
  p = ReadPackedStates(chunk, p, restore.states10);
  p = ReadQuantisedLevels(chunk, p, restore.dynamicsDb, false);
  p = ReadQuantisedLevels(chunk, p, restore.spareSeries, false);
  if (version_ >= kDialogueSeriesVersion) {
    p = ReadQuantisedLevels(chunk, p, dialogue.MomentaryPowerHistory(), true);
    p = ReadQuantisedLevels(chunk, p, dialogue.ShortTermPowerHistory(), true);
    p = ReadQuantisedLevels(chunk, p, list, true);
    p = ReadPackedStates(chunk, p, dialogue.States());
    p = ReadPackedStates(chunk, p, restore.speechFlags);
  }
  if (version_ >= kSeriesStartVersion) {
    p = ReadQuantisedLevels(chunk, p, restore.integratedDb, false);
    p = ReadQuantisedLevels(chunk, p, restore.loudnessRangeDb, false);
    p = ReadQuantisedLevels(chunk, p, dialogue.IntegratedHistory(), false);
    p = ReadQuantisedLevels(chunk, p, dialogue.LoudnessRangeHistory(), false);
  }
  if (p >= 0) RebuildMissingSeries(restore);
  return p;
}

int HistoryCoder::ReadQuantisedHistories(int position, LoudnessMeter& engine, std::vector<float>& loudnessBins,
                                         std::vector<float>& plrBins, int32_t version)
{
  if (!current_ || position < 0 || current_->IsReadOnly()) {
    ResetHistories(engine, loudnessBins, plrBins);
    return -1;
  }
  version_ = version;
  oldStates_ = version <= kLastInt32StatesVersion ? 1 : 0;
  int next = -1;
  {
    LoudnessMeter::HistoryRestore restore(engine);
    next = ReadQuantisedBlock(position, restore, loudnessBins, plrBins);
  }
  if (next < 0) ResetHistories(engine, loudnessBins, plrBins);
  return next;
}
