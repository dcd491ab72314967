/*
 * Builds the loudness log as a table of text columns and writes it out as CSV. BuildLogTable first
 * takes a snapshot of the settings and history lengths and settles a span of whole seconds. It
 * then samples the histories into one vector per quantity over that same span, so entry j of each
 * vector belongs to the same line. The loop over the lines turns these entries into cells and
 * judges the warnings from them, while the closing summary comes mainly from readouts fetched
 * earlier. The dialogue setting decides which columns carry values and which hold "NA".
 */
#include "meter/export/LogReportExport.h"

#include "WDL/IPlug/IPlugBase.h"
#include "common/Formatting.h"
#include "engine/LoudnessMeter.h"
#include "meter/core/ParameterIndex.h"
#include "meter/export/ExportSource.h"
#include "meter/export/ExportText.h"
#include "meter/export/LogSeriesSampler.h"

#include <cmath>

namespace
{
// The column titles and the per-second rows in BuildLogTable each list this many cells, so a new
// column means changing all three together.
constexpr size_t kLogColumnCount = 15;
// Near -120 neighbouring doubles lie about 1.4e-14 apart, so there this amounts to an exact match
// with the floor. For small numbers such as tolerances it still absorbs a rounding error in the
// last digits.
constexpr double kEqualWithin = 1e-14;

const LogTargetWarningRow kInfiniteDialogue{"Infinite Dialogue Measurement Target Warning",
                                            Param::InfiniteDialogueWarning, Param::InfiniteDialogueTarget,
                                            Param::InfiniteDialogueTolPlus, Param::InfiniteDialogueTolMinus};
const LogLimitWarningRow kShortTermDialogue{"Min and Max Short Term Dialogue Warning", Param::ShortTermDialogueWarning,
                                            Param::ShortTermDialogueMax, Param::ShortTermDialogueMin};
const LogTargetWarningRow kInfiniteAll{"Infinite Non-dialogue Measurement Target Warning", Param::InfiniteAllWarning,
                                       Param::InfiniteAllTarget, Param::InfiniteAllTolPlus, Param::InfiniteAllTolMinus};
const LogTargetWarningRow kIntegratedEbu{"Integrated EBU R128 Measurement Target Warning", Param::IntegratedEbuWarning,
                                         Param::IntegratedEbuTarget, Param::IntegratedEbuTolPlus,
                                         Param::IntegratedEbuTolMinus};
const LogLimitWarningRow kRangeEbu{"Loudness Range EBU R128 Warning", Param::RangeEbuWarning, Param::RangeEbuMax, -1};
const LogLimitWarningRow kTruePeak{"True Peak Value Warning", Param::TruePeakValueWarning, Param::TruePeakValueMax, -1};

// Cuts toward zero, so a target of -23.7 is written as -23. IsOutsideTarget truncates its target
// in the same way, which keeps the logged setting in step with the one the warnings are judged by.
std::string Whole(double value)
{
  return FormatInt("%i", static_cast<int>(std::trunc(value)));
}

void AppendSettingRow(CsvColumns& table, const ExportSnapshot& snap, const LogTargetWarningRow& row)
{
  // A warning that is off leaves no row, so the number of header rows varies with the settings.
  if (snap.Value(row.enable) < 0.5)
    return;
  AppendRow(table, {row.name, "Target", Whole(snap.Value(row.target)), "Tolerance Plus",
                    FormatTolerance(snap.Value(row.tolerancePlus)), "Tolerance Minus",
                    FormatTolerance(snap.Value(row.toleranceMinus))});
}

void AppendSettingRow(CsvColumns& table, const ExportSnapshot& snap, const LogLimitWarningRow& row)
{
  if (snap.Value(row.enable) < 0.5)
    return;
  // min is a parameter index, not a limit: -1 marks a setting without a lower limit and must not
  // reach snap.Value.
  if (row.min >= 0)
    AppendRow(table, {row.name, "Min", Whole(snap.Value(row.min)), "Max", Whole(snap.Value(row.max))});
  else
    AppendRow(table, {row.name, "Max", Whole(snap.Value(row.max))});
}

// The loudness of everything measured so far with the absolute gate only, one value per entry.
std::vector<float> InfiniteAllSeries(const FloatHistory& momentaryPower, int64_t length, const DecibelScale& scale)
{
  // A negative length would turn into a huge size in the cast, so it counts as empty here; the
  // loop below does not run for it either.
  std::vector<float> series(static_cast<size_t>(std::max<int64_t>(length, 0)));
  // The mean is formed from linear powers and converted afterwards. Averaging decibels would give
  // another figure: powers 1 and 0.01 average to 0.505, about -3 dB in plain 10*log10 terms, while
  // their levels 0 and -20 average to -10.
  double sum = 0.0;
  int64_t count = 0;
  for (int64_t k = 0; k < length; ++k)
  {
    const double power = momentaryPower.Get(k);
    if (power > LoudnessMeter::kAbsoluteGatePower)
    {
      sum += power;
      ++count;
    }
    // Entries 0 to 2 hold the floor whatever was measured, as do all entries until a first power
    // passes the gate. The count test also keeps the division away from zero.
    series[static_cast<size_t>(k)] =
        count < 1 || k < 3 ? -120.0f : static_cast<float>(scale.PowerToDb(sum / static_cast<double>(count)));
  }
  return series;
}

// A plain vector read as a history.
struct SeriesView
{
  // Only a reference, so the vector must outlive the view. Get checks nothing; the sampler
  // compares each index with the length it was given, which therefore must not exceed the vector's
  // size.
  const std::vector<float>& values;
  float Get(int64_t index) const { return values[static_cast<size_t>(index)]; }
};

// Reads one line's entry and falls back to the fill value past the end, so a series shorter than
// the log cannot be read out of bounds.
template <typename T> T At(const std::vector<T>& values, size_t line, double fill)
{
  return line < values.size() ? values[line] : static_cast<T>(fill);
}
} // namespace

// 2.0 gives "2" and 1.5 gives "1.5", but 0.96 gives "1.0": the whole-number test looks at the
// value before it is rounded to one decimal.
std::string FormatTolerance(double value)
{
  if (std::fabs(value - std::round(value)) < kEqualWithin)
    return FormatInt("%i", static_cast<int>(std::round(value)));
  return FormatDouble("%.1f", RoundToOneDecimal(value));
}

void AppendLogWarning(std::string& warnings, const char* name)
{
  if (!warnings.empty())
    warnings += ", ";
  warnings += name;
}

// The limits themselves still pass. With a target of -24 and a plus tolerance of 2 the upper limit
// is -22: in whole units -21.6 becomes -22 and passes, while -21.4 becomes -21 and is outside.
// Without whole units -21.6 is already outside. Tolerances are used as set; only the target is
// truncated.
bool IsOutsideTarget(const ExportSnapshot& snap, double value, double floor, int enable, int target,
                     int tolerancePlus, int toleranceMinus, bool wholeUnits)
{
  if (snap.Value(enable) < 0.5 || std::fabs(value - floor) < kEqualWithin)
    return false;
  double w = RoundToOneDecimal(value);
  if (wholeUnits)
    w = std::round(w);
  const double t = std::trunc(snap.Value(target));
  return w > t + snap.Value(tolerancePlus) || w < t - snap.Value(toleranceMinus);
}

// Bits above the lowest three are ignored. The letters come in the fixed order L, R, C, so 3 (left
// and centre) gives "L, C". The quotes belong to the cell text: without them the comma would split
// the cell in the CSV.
std::string DialoguePresence(unsigned flags)
{
  flags &= 7u;
  if (flags == 7u)
    return "all";
  if (flags == 0u)
    return "none";
  std::string letters;
  for (const auto& [bit, letter] : {std::pair<unsigned, const char*>{2u, "L"}, {4u, "R"}, {1u, "C"}})
    if (flags & bit)
      letters += (letters.empty() ? "" : ", ") + std::string(letter);
  return "\"" + letters + "\"";
}

CsvColumns BuildLogTable(const ExportSource& source)
{
  // The lengths are fields of this object, so the columns below share the same bounds even if the
  // histories grow during the export.
  const ExportSnapshot snap(source);
  const LoudnessMeter& engine = source.engine;
  const DialogueMeter& dialogueMeter = engine.Dialogue();
  // The shorter history decides: 1234 values at 100 Hz reach second 12, but 119 values at 10 Hz
  // reach only second 11, so the log ends at 11.
  const int64_t lastSecond = std::min(snap.length100Hz / 100, snap.length10Hz / 10);
  const bool range = snap.On(Param::ExportSpecifyRange);
  const double s = snap.Value(Param::TimeCodeStart);
  const double e = snap.Value(Param::TimeCodeEnd);
  const double historyStart = static_cast<double>(snap.historyStart100Hz) / 100.0;
  // Without a chosen range the log starts where the valid history does. A start at position 250 is
  // 2.5 seconds: a becomes 2 and x 0.5, and every line is then sampled half a second after its
  // whole second.
  int64_t a = static_cast<int64_t>(std::trunc(historyStart));
  double x = historyStart - std::floor(historyStart);
  int64_t b = lastSecond;
  if (range)
  {
    // a is capped first because std::clamp below needs its lower bound not to exceed its upper
    // one. An end before the start becomes a, which leaves a log of one line.
    a = std::min(lastSecond, static_cast<int64_t>(std::trunc(s)));
    x = s - std::floor(s);
    b = std::clamp(static_cast<int64_t>(std::trunc(e)), a, lastSecond);
  }
  // Constructed before the readouts are fetched and alive until the table is returned, so it spans
  // both the summary values and the sampling of the histories.
  ExportRangeSelection selection(source.engine, source.recalculation, range, ExportSelectionIndex(snap, s),
                                 ExportSelectionIndex(snap, e));
  const ExportReadouts r = ReadExportReadouts(engine);
  const bool dialogue = snap.On(Param::DialogReadouts);
  const std::string date = CurrentDateString();
  const std::string time = CurrentTimeString();

  CsvColumns table(kLogColumnCount);
  AppendRow(table, {"Quorvan Meter 2"});
  AppendRow(table, {date, time});
  const AnalysedFileRecord& file = source.file;
  if (file.analysed)
  {
    // A copy, so that shortening the paths leaves the analysed file's record as it was.
    std::vector<std::string> paths = file.inputPaths;
    ShortenPaths(paths, snap.On(Param::ExportShortFilePaths));
    // With fewer paths than channels the last path serves the remaining ones: six channels from
    // one file all show paths[0]. Without any path the rows are left out, which also keeps size()
    // - 1 from wrapping round.
    if (!paths.empty())
      for (size_t i = 0; i < file.channelNames.size(); ++i)
        AppendRow(table, {CsvCell("     " + file.channelNames[i]), CsvCell(paths[std::min(i, paths.size() - 1)])});
  }
  else
  {
    for (size_t i = 0; i < snap.liveChannelNames.size(); ++i)
      AppendRow(table, {CsvCell("     " + snap.liveChannelNames[i]), "Channel " + FormatInt("%i", static_cast<int>(i + 1))});
  }
  // One truncated threshold serves the header row, the peak count and the peak warning, so the
  // three cannot disagree.
  const double peakThreshold = std::trunc(snap.Value(Param::TruePeakValueMax));
  AppendRow(table, {"Peak Count Threshold", Whole(peakThreshold)});
  AppendRow(table, {"Log File Path", CsvCell(FileNameOnly(source.exportPath, snap.On(Param::ExportShortFilePaths)))});
  if (dialogue)
  {
    AppendSettingRow(table, snap, kInfiniteDialogue);
    AppendSettingRow(table, snap, kShortTermDialogue);
    AppendSettingRow(table, snap, kInfiniteAll);
  }
  else
  {
    AppendSettingRow(table, snap, kInfiniteAll);
    AppendSettingRow(table, snap, kIntegratedEbu);
    AppendSettingRow(table, snap, kRangeEbu);
  }
  AppendSettingRow(table, snap, kTruePeak);
  AppendRow(table, {});
  AppendRow(table, {"Timecode", "Date", "Time of Day", "Dialogue Present", "Infinite Dialogue (LKFS)",
                    "Short Term Dialogue (LKFS)", "Infinite All", "Short Term All", "Integrated EBU R128 (LUFS)",
                    "Short Term EBU R128 (LUFS)", "Loudness Range EBU R128 (LU)", "True Peak (dBTP)", "Peak Count",
                    "LeqM", "Warnings"});

  // The series, one value per line, read below the published lengths without the lock.
  DecibelScale scale;
  scale.amplitudeFloorDb = -120.0;
  scale.powerFloorDb = -120.0;
  scale.powerFloorLinear = 1e-12;
  const int64_t n100 = snap.length100Hz;
  const int64_t n10 = snap.length10Hz;
  LogSeriesSampler sampler;
  std::vector<uint8_t> flags;
  std::vector<float> dialogueIntegrated, dialogueShortTerm, infiniteAll, shortTerm, integrated, loudnessRange, truePeak;
  std::vector<int> peaks;
  // The braces set delay, rate and fill in that order. The one sampler is reassigned before each
  // series, and the rate must match the history that follows.
  sampler = {0.0, 100, 0.0};
  sampler.SamplePoints(engine.speechFlags, n100, flags, x, a, b);
  sampler = {0.0, 10, -120.0};
  // The dialogue histories are bounded by their own lengths; a line past their end gets the fill
  // value.
  sampler.SamplePoints(dialogueMeter.IntegratedHistory(), dialogueMeter.IntegratedHistory().Length(),
                       dialogueIntegrated, x, a, b);
  // This history holds powers, so its fill is a power too: 1e-12 corresponds to -120 dB. The
  // conversion to decibels follows only after sampling.
  sampler = {1.0, 10, 1e-12};
  sampler.SamplePoints(dialogueMeter.ShortTermPowerHistory(), dialogueMeter.ShortTermPowerHistory().Length(),
                       dialogueShortTerm, x, a, b);
  for (float& v : dialogueShortTerm)
    v = static_cast<float>(scale.PowerToDb(v));
  const std::vector<float> allSeries = InfiniteAllSeries(engine.momentaryPower, n10, scale);
  sampler = {1.0, 10, -120.0};
  sampler.SamplePoints(SeriesView{allSeries}, n10, infiniteAll, x, a, b);
  // The delay takes the value from 1.5 seconds before the line's time: second 10 with x = 0.25
  // reads position 1000 + 25 - 150 = 875. The first lines may fall before position 0 and then show
  // -120.
  sampler = {1.5, 100, -120.0};
  sampler.SamplePoints(engine.shortTermDb, n100, shortTerm, x, a, b);
  sampler = {1.0, 10, -120.0};
  sampler.SamplePoints(engine.integratedDb, n10, integrated, x, a, b);
  sampler = {0.0, 10, 0.0};
  sampler.SamplePoints(engine.loudnessRangeDb, n10, loudnessRange, x, a, b);
  sampler = {0.0, 100, 0.0};
  sampler.CountPeaks(engine.truePeakDb, n100, peaks, x, a, b, peakThreshold);
  sampler = {0.0, 100, -120.0};
  sampler.SampleWindowMaxima(engine.truePeakDb, n100, truePeak, x, a, b);

  const bool useReference = snap.On(Param::UseBwfTimeReference);
  // The reference shifts only the printed timecode: with 3600 the line for second 5 shows the time
  // of 3605, while its values still come from second 5.
  const int64_t reference = static_cast<int64_t>(std::trunc(snap.Value(Param::BwfTimeReference)));
  const std::string na = "NA";
  // Both ends are included, as in the sampler's loops, so j runs in step with the sampled vectors.
  for (int64_t line = 0; a + line <= b; ++line)
  {
    const size_t j = static_cast<size_t>(line);
    const int64_t second = a + line;
    const double vDialogue = At(dialogueIntegrated, j, -120.0);
    const double vDialogueShort = At(dialogueShortTerm, j, -120.0);
    const double vAll = At(infiniteAll, j, -120.0);
    const double vShort = At(shortTerm, j, -120.0);
    const double vIntegrated = At(integrated, j, -120.0);
    const double vRange = At(loudnessRange, j, 0.0);
    const double vPeak = At(truePeak, j, -120.0);
    std::string warnings;
    // Captures by reference, so it adds to this line's own list. Both branches call it last, which
    // puts "Peak" at the end of the names.
    const auto peakWarning = [&] {
      if (snap.On(Param::TruePeakValueWarning) && std::fabs(vPeak + 120.0) >= kEqualWithin &&
          RoundToOneDecimal(vPeak) > peakThreshold)
        AppendLogWarning(warnings, "Peak");
    };
    if (dialogue)
    {
      if (IsOutsideTarget(snap, vDialogue, -120.0, kInfiniteDialogue.enable, kInfiniteDialogue.target,
                          kInfiniteDialogue.tolerancePlus, kInfiniteDialogue.toleranceMinus, true))
        AppendLogWarning(warnings, "Infinite Dlg");
      // Checked here rather than through IsOutsideTarget because the limits are absolute, not a
      // target with tolerances. The value is rounded to a whole number, and one equal to either
      // limit passes.
      if (snap.On(Param::ShortTermDialogueWarning) && std::fabs(vDialogueShort + 120.0) >= kEqualWithin)
      {
        const double w = std::round(RoundToOneDecimal(vDialogueShort));
        if (w > std::trunc(snap.Value(Param::ShortTermDialogueMax)) ||
            w < std::trunc(snap.Value(Param::ShortTermDialogueMin)))
          AppendLogWarning(warnings, "Short Term Dlg");
      }
      if (IsOutsideTarget(snap, vAll, -120.0, kInfiniteAll.enable, kInfiniteAll.target, kInfiniteAll.tolerancePlus,
                          kInfiniteAll.toleranceMinus, true))
        AppendLogWarning(warnings, "Infinite All");
      peakWarning();
    }
    else
    {
      if (IsOutsideTarget(snap, vAll, -120.0, kInfiniteAll.enable, kInfiniteAll.target, kInfiniteAll.tolerancePlus,
                          kInfiniteAll.toleranceMinus, true))
        AppendLogWarning(warnings, "Infinite All");
      if (IsOutsideTarget(snap, vIntegrated, -120.0, kIntegratedEbu.enable, kIntegratedEbu.target,
                          kIntegratedEbu.tolerancePlus, kIntegratedEbu.toleranceMinus, false))
        AppendLogWarning(warnings, "Integrated EBU R128");
      // A range of 0 stands for no value yet and never warns. The value is judged to one decimal
      // against a truncated limit, so 15.1 exceeds a limit of 15.
      if (snap.On(Param::RangeEbuWarning) && std::fabs(vRange) >= kEqualWithin &&
          RoundToOneDecimal(vRange) > std::trunc(snap.Value(Param::RangeEbuMax)))
        AppendLogWarning(warnings, "Loudness Range");
      peakWarning();
    }
    const int64_t t = useReference ? second + reference : second;
    // The cells must keep the order of the titles above. The warnings cell is quoted because its
    // names are separated by commas.
    AppendRow(table, std::vector<std::string>{
                         FormatClockTime(t) + ":00", date, time,
                         dialogue ? DialoguePresence(At(flags, j, 0.0)) : na, dialogue ? Tenths(vDialogue) : na,
                         dialogue ? Tenths(vDialogueShort) : na, Tenths(dialogue ? vAll : vIntegrated), Tenths(vShort),
                         dialogue ? na : Tenths(vIntegrated), dialogue ? na : Tenths(vShort),
                         dialogue ? na : Tenths(vRange), Tenths(vPeak), FormatInt("%i", At(peaks, j, 0.0)), " ",
                         "\"" + warnings + "\""});
  }
  AppendRow(table, {});
  AppendRow(table, {});
  if (dialogue)
  {
    AppendRow(table, {"Measured Dialogue Loudness (Dialogue)", Tenths(r.dialogueIntegrated, " LKFS")});
    // back() on an empty vector is undefined, so a measurement without any values reports the
    // floor instead.
    AppendRow(table, {"Measured Overall Loudness (No Dialogue)",
                      Tenths(allSeries.empty() ? -120.0 : allSeries.back(), " LKFS")});
    AppendRow(table, {"True peak", Tenths(r.maxTruePeak, " dBTP")});
    AppendRow(table, {"Speech content", FormatInt("%i", static_cast<int>(r.speechPercent)) + " percent"});
  }
  else
  {
    AppendRow(table, {"Measured Overall Loudness (No Dialogue)", Tenths(r.integrated, " LKFS")});
    AppendRow(table, {"Measured EBU R128 Loudness", Tenths(r.integrated, " LUFS")});
    AppendRow(table, {"Measured Loudness Range EBU R128", Tenths(r.loudnessRange, " LU")});
    AppendRow(table, {"Max. Short Term Loudness", Tenths(r.maxShortTerm, " LUFS")});
    AppendRow(table, {"Max. Momentary Loudness", Tenths(r.maxMomentary, " LUFS")});
    AppendRow(table, {"True peak", Tenths(r.maxTruePeak, " dBTP")});
  }
  return table;
}

bool WriteDolbyCsv(const ExportSource& source)
{
  return WriteCsvColumns(source.exportPath, BuildLogTable(source));
}
