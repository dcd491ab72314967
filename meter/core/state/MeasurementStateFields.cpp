/*
 * Takes the scalar, text and list fields of a saved measurement from a StateReader and bounds the
 * numbers among them before the state coder applies any. Damage is met in two ways: a non-finite
 * or out-of-range number is mostly replaced or clamped, while a field that cannot be read, or a
 * position or history start beyond its limit, ends the read with -1. Both functions consume the
 * fields strictly in chunk order, and the version word decides which of them are present.
 */
#include "meter/core/state/MeasurementStateFields.h"
#include "engine/NoValue.h"
#include "engine/SampleRateLimits.h"

#include "engine/MeasurementHistory.h"
#include "meter/core/state/StateReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double kMaxStateSampleRateHz = kMaxSampleRateHz;
constexpr double kPlrLimit = 1000000.0;
constexpr double kFallbackSampleRateHz = MeasurementStateFields::kFallbackSampleRateHz;
constexpr int kSpeechRecordBytes = MeasurementStateFields::kSpeechRecordBytes;
// The last history index at the slowest history rate of the fastest sample rate: no
// writer can have measured further.
constexpr int64_t kMaxStatePosition = kHistoryIndexLimit * static_cast<int64_t>(kMaxStateSampleRateHz / 10.0);

double FiniteOr(double value, double resetValue)
{
  return std::isfinite(value) ? value : resetValue;
}
} // namespace

int ReadLeadingFields(StateReader& in, int32_t version, MeasurementStateFields& f)
{
  double results[9] = {};
  for (double& v : results)
    in.Get(v);
  // One check stands for all nine reads, so it relies on the reader keeping an earlier failure.
  if (!in.Ok())
    return -1;
  // The first four are levels and fall back to "no value"; the range, sums and counts fall back to
  // 0.
  const double resetValues[9] = {kNoValueDb, kNoValueDb, kNoValueDb, kNoValueDb, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (int i = 0; i < 9; ++i)
    results[i] = FiniteOr(results[i], resetValues[i]);
  f.maxMomentaryDb = results[0];
  f.maxShortTermDb = results[1];
  f.maxTruePeakDb = results[2];
  f.integratedDb = results[3];
  f.loudnessRangeLu = results[4];
  f.integratedSum = results[5];
  f.integratedCount = results[6];
  f.rangeSum = results[7];
  f.rangeCount = results[8];

  // An int32 sample position runs out after about 12.4 hours at 48 kHz (2147483647 / 48000 = 44739
  // s); later versions store 64 bits.
  if (version <= 20203)
  {
    int32_t position32 = 0;
    in.Get(position32);
    f.position = position32;
  }
  else
    in.Get(f.position);
  in.Get(f.startTimeOfDay);
  in.Get(f.graphLength);
  in.Get(f.sampleRateHz);
  in.Get(f.always1);
  in.Get(f.quantised);
  in.Get(f.compressed);
  in.Get(f.histories);
  if (!in.Ok())
    return -1;
  // A negative position is taken as the start, but one past the limit refuses the state instead of
  // being clamped.
  if (f.position < 0)
    f.position = 0;
  if (f.position > kMaxStatePosition)
    return -1;
  // Written as a negated range test so that NaN, which fails both comparisons, takes the fallback
  // too. The coder divides by this rate, so it must never be 0.
  if (!(f.sampleRateHz > 0.0 && f.sampleRateHz <= kMaxStateSampleRateHz))
    f.sampleRateHz = kFallbackSampleRateHz;
  f.startTimeOfDay = std::clamp<int32_t>(f.startTimeOfDay, 0, 86399);
  // The graph's scroll offset is a display value: held to the histories' index range either way
  // (a TIME CODE view whose window reaches past the end has a negative offset).
  f.graphLength = static_cast<int32_t>(std::clamp<int64_t>(f.graphLength, -kHistoryIndexLimit, kHistoryIndexLimit));
  return in.Position();
}

int ReadTrailingFields(StateReader& in, int32_t version, MeasurementStateFields& f, MeasurementStateExtras& extras)
{
  // A working copy: fields an older version lacks keep the caller's values, and a failure further
  // down leaves `extras` untouched. `f` is filled directly, so after -1 it may be half read.
  MeasurementStateExtras read = extras;
  in.GetContainerText(read.exportFileName);
  in.Get(f.plrDb);
  if (!in.Ok())
    return -1;
  // A broken number takes the reset value; a finite one out of range keeps the PLR.
  f.plrValid = f.plrDb > -kPlrLimit && f.plrDb < kPlrLimit;
  // NaN and infinity fail the range test above and become a valid 0. A finite 2000000 stays
  // invalid, and the coder then skips RestorePlr.
  if (!std::isfinite(f.plrDb))
  {
    f.plrDb = 0.0;
    f.plrValid = true;
  }
  if (version >= 20200)
  {
    in.Get(read.graphEndIndex);
    read.graphEndIndex = static_cast<int32_t>(std::clamp<int64_t>(read.graphEndIndex, 0, kHistoryIndexLimit));
  }
  if (version >= 20201)
  {
    in.GetText(read.dropFileLine);
    in.GetText(read.dropCaptionLine);
  }
  if (version >= 20300)
  {
    in.GetContainer(f.channelMaxima);
    for (double& v : f.channelMaxima)
      v = FiniteOr(v, kNoValueDb);
  }
  if (version >= 20301)
  {
    // Menu group states: read and discarded.
    std::vector<int16_t> groupStates;
    in.GetContainer(groupStates);
    groupStates.clear();
    in.GetContainer(groupStates);
  }
  if (version >= 20400)
  {
    in.GetContainerText(read.exportFolder);
    // Read only to move past their 24 bytes; the percentage that is kept comes from the speech
    // record below.
    double speechPercent = 0.0, unused1 = 0.0, unused2 = 0.0;
    in.Get(speechPercent);
    in.Get(unused1);
    in.Get(unused2);
    in.Get(f.dialogueIntegratedDb);
    in.Get(f.dialogueRangeLu);
    f.dialogueIntegratedDb = FiniteOr(f.dialogueIntegratedDb, kNoValueDb);
    f.dialogueRangeLu = FiniteOr(f.dialogueRangeLu, 0.0);
    f.hasDialogue = true;
  }
  if (version >= 20503)
  {
    in.GetContainerText(read.dropFilePath);
    in.GetContainerText(read.dropChannelList);
    in.GetContainerText(read.dropChannelConfiguration);
    int32_t recordLength = 0;
    if (!in.Get(recordLength) || recordLength < 1 || recordLength > in.Remaining())
      return -1;
    // Prefilled so that a short record keeps defaults for its missing tail: one of 24 bytes
    // supplies the three doubles and leaves the indices at -1, -1, 0 and 0.
    uint8_t record[kSpeechRecordBytes];
    const double doubleDefaults[3] = {0.0, 0.0, 0.0};
    const int64_t indexDefaults[4] = {-1, -1, 0, 0};
    std::memcpy(record, doubleDefaults, sizeof doubleDefaults);
    std::memcpy(record + 24, indexDefaults, sizeof indexDefaults);
    // Longer records of later writers: what follows the known part is skipped.
    const int copied = std::min(recordLength, kSpeechRecordBytes);
    // The copy stays at the record's start while `in` jumps the stated length, so the next field
    // is found however much is used: of an 80-byte record, 56 bytes are taken and 24 passed over.
    StateReader recordReader = in;
    in.Skip(recordLength);
    if (!in.Ok())
      return -1;
    for (int i = 0; i < copied; ++i)
      recordReader.Get(record[i]);
    std::memcpy(&f.speechPercent, record, 8);
    std::memcpy(&f.speechFlagged, record + 8, 8);
    std::memcpy(&f.speechCounted, record + 16, 8);
    std::memcpy(&f.speechLastFirst, record + 24, 8);
    std::memcpy(&f.speechLastLast, record + 32, 8);
    std::memcpy(&f.speechFirst, record + 40, 8);
    std::memcpy(&f.speechLast, record + 48, 8);
    f.speechPercent = FiniteOr(f.speechPercent, 0.0);
    f.speechFlagged = FiniteOr(f.speechFlagged, 0.0);
    f.speechCounted = FiniteOr(f.speechCounted, 0.0);
    // Counts and indices outside the histories cannot be real: the record starts over.
    const auto index = [](int64_t v) { return v >= -1 && v < kHistoryIndexLimit; };
    const auto count = [](double v) { return v >= 0.0 && v <= static_cast<double>(kHistoryIndexLimit); };
    // A record that fails here does not fail the state: reading goes on, and the coder leaves the
    // engine's own record alone. Five flagged out of three counted, for example, is turned down.
    f.hasSpeechRecord = index(f.speechLastFirst) && index(f.speechLastLast) && index(f.speechFirst) &&
                        index(f.speechLast) && count(f.speechFlagged) && count(f.speechCounted) &&
                        f.speechFlagged <= f.speechCounted;
    in.Get(f.first100Hz);
    in.Get(f.first10Hz);
    if (!in.Ok())
      return -1;
    if (f.first100Hz > kHistoryIndexLimit || f.first10Hz > kHistoryIndexLimit)
      return -1;
    f.first100Hz = std::max(f.first100Hz, 0);
    f.first10Hz = std::max(f.first10Hz, 0);
    f.hasHistoryStart = true;
    in.GetContainer(f.truePeakBins);
    f.hasTruePeakBins = true;
  }
  if (version >= 20506)
  {
    in.Get(f.startKnown);
    f.hasStartKnown = true;
  }
  if (!in.Ok())
    return -1;
  extras = read;
  return in.Position();
}
