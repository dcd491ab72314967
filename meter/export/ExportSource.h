#pragma once
// What the text, CSV and log writers read: the plug-in's parameters and lock, the engine and
// its range re-measurement, the analysed-file record, and the export control's fields.

#include <cstdint>
#include <string>
#include <vector>

class IPlugBase;
class LoudnessMeter;
class QuorvanRecalculate;

// The drop zone's record of the last analysed file.
struct AnalysedFileRecord
{
  bool analysed = false;
  std::vector<std::string> inputPaths;
  std::vector<std::string> channelNames;
  int sampleRate = 0;
  int channelCount = 0;
  int64_t lengthSamples = 0;
  int bitRate = 0;
};

struct ExportSource
{
  IPlugBase& plugin;
  LoudnessMeter& engine;
  QuorvanRecalculate& recalculation;
  const AnalysedFileRecord& file;
  std::string presetName;
  std::string exportPath;
  // Time of day of the last measurement reset, seconds since local midnight.
  int32_t resetTimeOfDay = 0;
};

// The readouts of the exported range (the selection's while one is active, else the live ones).
struct ExportReadouts
{
  double integrated = 0;
  double loudnessRange = 0;
  double plr = 0;
  double maxMomentary = 0;
  double maxShortTerm = 0;
  double maxTruePeak = 0;
  double dialogueIntegrated = 0;
  double dialogueLoudnessRange = 0;
  double speechPercent = 0;
};
ExportReadouts ReadExportReadouts(const LoudnessMeter& engine);

// What an export reads under the plug-in's spin lock, taken in one short hold: the parameters,
// the live layout's channel names and the published history lengths. The histories below those
// lengths are read without the lock (their pages never move).
struct ExportSnapshot
{
  explicit ExportSnapshot(const ExportSource& source);

  double Value(int index) const { return values[static_cast<size_t>(index)]; }
  bool On(int index) const { return Value(index) >= 0.5; }
  // The units of the loudness numbers: "LKFS" or "LUFS".
  std::string Unit() const;

  std::vector<double> values;
  std::vector<std::string> liveChannelNames;
  int64_t length100Hz = 0;
  int64_t length10Hz = 0;
  int64_t historyStart100Hz = 0;
};
// The 100 Hz index of an export-range end in seconds (truncated), clamped to the recorded
// positions: a range reaching before the first measured position or past the last one
// measures what was recorded.
int32_t ExportSelectionIndex(const ExportSnapshot& snap, double seconds);
// "%.1f" of the value rounded to one decimal first, with a suffix.
std::string Tenths(double value, const char* suffix = "");

// The export range's re-measurement for the time of one export: with the range switched on
// the engine measures [first, last] on this thread (without the plug-in lock); at the end the
// selection the user had is measured again (or cleared when there was none).
class ExportRangeSelection
{
public:
  ExportRangeSelection(LoudnessMeter& engine, QuorvanRecalculate& recalculation, bool active, int32_t first,
                       int32_t last);
  ~ExportRangeSelection();
  ExportRangeSelection(const ExportRangeSelection&) = delete;
  ExportRangeSelection& operator=(const ExportRangeSelection&) = delete;

private:
  LoudnessMeter& mEngine;
  QuorvanRecalculate& mRecalculation;
  bool mActive = false;
  int32_t mUserFirst = -1;
  int32_t mUserLast = -1;
};
