/*
 * Builds the summary as one string from three sources: a snapshot of parameters and history
 * lengths, the readouts taken from the engine, and the record of an analysed file if there is one.
 * The snapshot comes first, because the range limits and the unit are taken from it. The readouts
 * follow once the range selection is in place, and the text is then appended from top to bottom.
 * Writing the file only passes that string on.
 */
#include "meter/export/SummaryText.h"

#include "WDL/IPlug/IPlugBase.h"
#include "common/Formatting.h"
#include "engine/LoudnessMeter.h"
#include "meter/core/ParameterIndex.h"
#include "meter/export/CsvColumns.h"
#include "meter/export/ExportSource.h"
#include "meter/export/ExportText.h"

#include <algorithm>

std::string GetSummaryText(const ExportSource& source)
{
  const ExportSnapshot snap(source);
  const bool range = snap.On(Param::ExportSpecifyRange);
  // Positions run at 100 per second, so a length of 6000 is 60.0 s.
  double end = static_cast<double>(snap.length100Hz) / 100.0;
  double start = static_cast<double>(snap.historyStart100Hz) / 100.0;
  const double s = snap.Value(Param::TimeCodeStart);
  const double e = snap.Value(Param::TimeCodeEnd);
  if (range)
  {
    // Keeps start <= end <= recorded length for the printed timecodes. With 60 s recorded, a range
    // of 10 to 5 becomes 10 to 10, and one of 70 to 80 becomes 60 to 60.
    start = std::min(end, s);
    end = std::min(std::max(e, start), end);
  }
  // Has to stand before the readouts are read, or they would describe the user's selection instead
  // of the export range. As a named local it lives until the function returns.
  ExportRangeSelection selection(source.engine, source.recalculation, range, ExportSelectionIndex(snap, s),
                                 ExportSelectionIndex(snap, e));
  const ExportReadouts r = ReadExportReadouts(source.engine);
  const std::string unit = " " + snap.Unit();
  const AnalysedFileRecord& file = source.file;

  std::string text = "Quorvan Meter 2 - " + source.plugin.IPlugBase::GetVersionString() + "\n\n";
  text += CurrentTimeString() + " " + CurrentDateString() + "\n";
  text += "\n";
  if (file.analysed)
  {
    // A sample rate of 0 gives a duration of 0 instead of a division by zero.
    const double seconds =
        file.sampleRate > 0 ? static_cast<double>(file.lengthSamples) / static_cast<double>(file.sampleRate) : 0.0;
    text += "File Duration: " + FormatDuration(seconds) + "\n";
    text += "File Samplerate: " + FormatInt("%i", file.sampleRate) + "Hz\n";
    if (file.bitRate > 0)
      text += "File Bitrate: " + FormatInt("%i", file.bitRate) + "\n\n";
  }
  const int channels = file.analysed ? file.channelCount : static_cast<int>(snap.liveChannelNames.size());
  text += "Channel Size: " + FormatInt("%i", channels) + "\n";
  text += "\nChannel Layout:\n";
  if (file.analysed)
  {
    std::vector<std::string> paths = file.inputPaths;
    ShortenPaths(paths, snap.On(Param::ExportShortFilePaths));
    // Without this check paths.size() - 1 would wrap around for an empty list. When there are
    // fewer paths than channels the last path repeats: two paths and three channels use paths 0, 1
    // and 1.
    if (!paths.empty())
      for (size_t i = 0; i < file.channelNames.size(); ++i)
        text += "\n" + FormatInt("%i", static_cast<int>(i + 1)) + ". " + file.channelNames[i] + ": " +
                paths[std::min(i, paths.size() - 1)];
  }
  else
  {
    for (size_t i = 0; i < snap.liveChannelNames.size(); ++i)
      text += "\n" + FormatInt("%i", static_cast<int>(i + 1)) + ". " + snap.liveChannelNames[i];
  }
  text += "\n\n";
  const double offset = snap.Value(Param::BwfTimeReference);
  text += "Timecode Start: " + FormatRealtimeTimecode(offset + start) + "\n";
  text += "Timecode End: " + FormatRealtimeTimecode(offset + end) + "\n\n";
  text += "Preset Name: " + source.presetName + "\n\n";
  const bool all = snap.On(Param::ExportShowAllMeasurements);
  const bool dialogue = snap.On(Param::DialogReadouts);
  // With all measurements switched on both groups are printed; otherwise the dialogue switch picks
  // exactly one of them.
  if (dialogue || all)
  {
    text += "Integrated Dial = " + Tenths(r.dialogueIntegrated) + unit + "\n";
    text += "Loudness Range Dial = " + Tenths(r.dialogueLoudnessRange, " LU") + "\n";
    // The cast drops the fraction, so 56.9 is shown as 56%.
    text += "Speech Content = " + FormatInt("%i", static_cast<int>(r.speechPercent)) + "%\n";
  }
  if (!dialogue || all)
  {
    text += "Integrated = " + Tenths(r.integrated) + unit + "\n";
    text += "Loudness Range = " + Tenths(r.loudnessRange, " LU") + "\n";
  }
  text += "Average Dynamics (PLR) = " + Tenths(r.plr, " LU") + "\n";
  text += "Momentary Max = " + Tenths(r.maxMomentary) + unit + "\n";
  text += "Short Term Max = " + Tenths(r.maxShortTerm) + unit + "\n";
  text += "True Peak Max = " + Tenths(r.maxTruePeak, " dBTP") + "\n";
  return text;
}

bool WriteSummaryFile(const ExportSource& source)
{
  return WriteTextFile(source.exportPath, GetSummaryText(source));
}
