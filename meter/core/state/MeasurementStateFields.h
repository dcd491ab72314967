#pragma once
// The fields of a measurement state around its histories block. The reader takes them
// whole and checked; the state coder applies them only once the whole state was read.

#include "meter/core/MeasurementStateExtras.h"
#include "engine/NoValue.h"

#include <cstdint>
#include <vector>

class StateReader;

// What a measurement state carries besides the histories, read completely before any of
// it is applied.
struct MeasurementStateFields
{
  // The value of a level that was never measured.
  // The rate a state without a usable one is taken to be measured at.
  static constexpr double kFallbackSampleRateHz = 44100.0;
  // Bytes of the speech-ratio record this version writes and reads.
  static constexpr int kSpeechRecordBytes = 56;

  double maxMomentaryDb = kNoValueDb, maxShortTermDb = kNoValueDb, maxTruePeakDb = kNoValueDb;
  double integratedDb = kNoValueDb, loudnessRangeLu = 0.0;
  double integratedSum = 0.0, integratedCount = 0.0, rangeSum = 0.0, rangeCount = 0.0;
  int64_t position = 0;
  int32_t startTimeOfDay = 0;
  int32_t graphLength = 0;
  double sampleRateHz = kFallbackSampleRateHz;
  uint8_t always1 = 1, quantised = 0, compressed = 0, histories = 0;
  double plrDb = 0.0;
  bool plrValid = false;
  std::vector<double> channelMaxima;
  double dialogueIntegratedDb = kNoValueDb, dialogueRangeLu = 0.0;
  bool hasDialogue = false;
  bool hasSpeechRecord = false;
  double speechPercent = 0.0, speechFlagged = 0.0, speechCounted = 0.0;
  int64_t speechLastFirst = -1, speechLastLast = -1, speechFirst = 0, speechLast = 0;
  int32_t first100Hz = 0, first10Hz = 0;
  bool hasHistoryStart = false;
  std::vector<int32_t> truePeakBins;
  bool hasTruePeakBins = false;
  uint8_t startKnown = 0;
  bool hasStartKnown = false;
};

// Fields 2 to 18 (the values before the histories block). Returns the position after them,
// -1 for a structure that cannot be read (a broken scalar takes its reset value instead).
int ReadLeadingFields(StateReader& in, int32_t version, MeasurementStateFields& f);
// Fields 20 to 41. The extras take the texts read only when every field could be read.
int ReadTrailingFields(StateReader& in, int32_t version, MeasurementStateFields& f, MeasurementStateExtras& extras);
