/*
 * Builds the CSV export as one in-memory table and hands it to the file writer. BuildCsvTable
 * takes a snapshot of the source, fixes the exported span in two forms (seconds for the printed
 * times, 100 Hz positions for the histories), and appends a block of name/value rows followed by
 * the sampled history rows. The row interval turns the span into a row count. The same first
 * position, count and row count go to all four SampleHistoryRows calls, so the values in one row
 * belong to the same moment.
 */
#include "meter/export/CsvTableExport.h"

#include "WDL/IPlug/IPlugBase.h"
#include "common/Formatting.h"
#include "engine/LoudnessMeter.h"
#include "meter/core/ParameterIndex.h"
#include "meter/export/ExportSource.h"
#include "meter/export/ExportText.h"

#include <cmath>

namespace
{
// Wider than the longest row built here, which has six cells. Unused columns stay empty and add
// nothing to the file, because a row's text ends at its first empty cell.
constexpr size_t kCsvColumnCount = 25;
} // namespace

double CsvRowInterval(int setting)
{
  static const double kIntervals[8] = {0.1, 0.4, 1.0, 3.0, 5.0, 10.0, 30.0, 60.0};
  return setting >= 0 && setting < 8 ? kIntervals[setting] : 1.0;
}

CsvColumns BuildCsvTable(const ExportSource& source)
{
  const ExportSnapshot snap(source);
  const int64_t n = snap.length100Hz;
  const int64_t h = snap.historyStart100Hz;
  const bool range = snap.On(Param::ExportSpecifyRange);
  const double s = snap.Value(Param::TimeCodeStart);
  const double e = snap.Value(Param::TimeCodeEnd);
  int64_t first = h;
  int64_t count = n - h;
  double start = static_cast<double>(h) / 100.0;
  double end = static_cast<double>(n) / 100.0;
  if (range)
  {
    start = std::min(s, static_cast<double>(n) / 100.0);
    end = std::min(static_cast<double>(n) / 100.0, std::max(start, e));
    // Seconds become 100 Hz positions, and both ends are included. With s = 2.5, e = 4.0, h = 0
    // and n = 1000 the positions are 250 to 400, so count is 151. With an empty history (n = 0)
    // first is 0, last is -1 and count is 0.
    const int64_t startIndex = static_cast<int64_t>(std::trunc(100.0 * s));
    const int64_t endIndex = static_cast<int64_t>(std::trunc(100.0 * e));
    first = std::max<int64_t>(0, std::min(std::max(startIndex, h), n - 1));
    // A negative end position selects up to the last recorded one.
    const int64_t last = endIndex >= 0 ? std::min(endIndex, n - 1) : n - 1;
    count = std::max<int64_t>(0, last - first + 1);
  }
  ExportRangeSelection selection(source.engine, source.recalculation, range, ExportSelectionIndex(snap, s),
                                 ExportSelectionIndex(snap, e));
  const ExportReadouts r = ReadExportReadouts(source.engine);
  const std::string unit = " " + snap.Unit();
  const double u = CsvRowInterval(static_cast<int>(snap.Value(Param::CsvTimeInterval)));
  // A span of 10.5 s counts as 11 s: 11 rows at 1 s, 27 at 0.4 s and none at 30 s, since the
  // quotient is cut to a whole number.
  const int64_t rows = static_cast<int64_t>((std::trunc(end - start) + 1.0) / u);

  CsvColumns table(kCsvColumnCount);
  AppendRow(table, {"Quorvan Meter 2", source.plugin.IPlugBase::GetVersionString()});
  AppendRow(table, {});
  AppendRow(table, {"Date", CurrentDateString()});
  AppendRow(table, {"Time", CurrentTimeString()});
  // Shifts only the two printed time codes; start and end keep their own values for the history
  // rows.
  const double offset = snap.Value(Param::BwfTimeReference);
  AppendRow(table, {"Timecode Start", FormatRealtimeTimecode(offset + start)});
  AppendRow(table, {"Timecode End", FormatRealtimeTimecode(offset + end)});
  AppendRow(table, {});
  AppendRow(table, {"Preset Name", CsvCell(source.presetName)});
  AppendRow(table, {});
  const bool all = snap.On(Param::ExportShowAllMeasurements);
  const bool dialogue = snap.On(Param::DialogReadouts);
  if (dialogue || all)
  {
    AppendRow(table, {"Integrated Dial", Tenths(r.dialogueIntegrated) + unit});
    AppendRow(table, {"Loudness Range Dial", Tenths(r.dialogueLoudnessRange, " LU")});
    AppendRow(table, {"Speech Content", FormatInt("%i", static_cast<int>(r.speechPercent)) + "%"});
  }
  if (!dialogue || all)
  {
    AppendRow(table, {"Integrated", Tenths(r.integrated) + unit});
    AppendRow(table, {"Loudness Range", Tenths(r.loudnessRange, " LU")});
  }
  AppendRow(table, {"Average Dynamics (PLR)", Tenths(r.plr, " LU")});
  AppendRow(table, {"Momentary Max", Tenths(r.maxMomentary) + unit});
  AppendRow(table, {"Short Term Max", Tenths(r.maxShortTerm) + unit});
  AppendRow(table, {"True Peak Max", Tenths(r.maxTruePeak, " dBTP")});
  AppendRow(table, {});

  const AnalysedFileRecord& file = source.file;
  if (file.analysed)
  {
    const double seconds =
        file.sampleRate > 0 ? static_cast<double>(file.lengthSamples) / static_cast<double>(file.sampleRate) : 0.0;
    AppendRow(table, {"File Duration", FormatDuration(seconds)});
    AppendRow(table, {"File Samplerate", FormatInt("%i", file.sampleRate) + "Hz"});
    if (file.bitRate > 0)
      AppendRow(table, {"File Bitrate", FormatInt("%i", file.bitRate)});
    AppendRow(table, {});
    AppendRow(table, {"Channel Size", FormatInt("%i", file.channelCount)});
    AppendRow(table, {"Channel Layout"});
    std::vector<std::string> paths = file.inputPaths;
    ShortenPaths(paths, snap.On(Param::ExportShortFilePaths));
    // Channels beyond the last path reuse it: two paths and three channels take paths 0, 1 and 1.
    // The check keeps paths.size() - 1 from wrapping round when there are no paths.
    if (!paths.empty())
      for (size_t i = 0; i < file.channelNames.size(); ++i)
        AppendRow(table, {CsvCell(file.channelNames[i]), CsvCell(paths[std::min(i, paths.size() - 1)])});
  }
  else
  {
    AppendRow(table, {"Channel Size", FormatInt("%i", static_cast<int>(snap.liveChannelNames.size()))});
    AppendRow(table, {"Channel Layout"});
    for (const std::string& name : snap.liveChannelNames)
      AppendRow(table, {CsvCell(name)});
  }
  AppendRow(table, {});
  AppendRow(table, {"Transport Time", "System Time", "Momentary Loudness", "Short Term Loudness", "Dynamic Range",
                 "True Peak"});

  const LoudnessMeter& engine = source.engine;
  const std::vector<float> momentary = SampleHistoryRows(engine.momentaryDb, first, count, rows);
  const std::vector<float> shortTerm = SampleHistoryRows(engine.shortTermDb, first, count, rows);
  const std::vector<float> dynamics = SampleHistoryRows(engine.dynamicsDb, first, count, rows);
  const std::vector<float> truePeak = SampleHistoryRows(engine.truePeakDb, first, count, rows);
  for (int64_t k = 0; k < rows; ++k)
  {
    // Multiplying by the row number avoids the rounding drift that repeatedly adding 0.1 or 0.4
    // would build up.
    const double t = static_cast<double>(k) * u;
    const size_t i = static_cast<size_t>(k);
    AppendRow(table, {FormatRealtimeTimecode(start + t),
                   FormatClockTime(static_cast<int64_t>(std::trunc(source.resetTimeOfDay + t))), Tenths(momentary[i]),
                   Tenths(shortTerm[i]), Tenths(dynamics[i]), Tenths(truePeak[i])});
  }
  return table;
}

bool WriteCsv(const ExportSource& source)
{
  return WriteCsvColumns(source.exportPath, BuildCsvTable(source));
}
