#pragma once
// The broadcast loudness log ("DOLBY CSV"): a header with the channel assignment and the enabled
// warning settings, one line per second of measurement with its warnings, and a summary.

#include "meter/export/CsvColumns.h"

#include <string>
#include <vector>

class IPlugBase;
struct ExportSource;
struct ExportSnapshot;

// One warning setting: its enable parameter and its values (-1 where there is none).
struct LogTargetWarningRow
{
  const char* name;
  int enable, target, tolerancePlus, toleranceMinus;
};
struct LogLimitWarningRow
{
  const char* name;
  int enable, max, min;
};

// A tolerance: "%i" when whole (within 1e-14), else "%.1f" of it rounded to 0.1.
std::string FormatTolerance(double value);
// Appends the name to a line's warnings (", " between names).
void AppendLogWarning(std::string& warnings, const char* name);
// False while the warning is off or the value is the floor (within 1e-14); else whether the value
// (rounded to 0.1, then to a whole number with wholeUnits) lies beyond the target's tolerances.
bool IsOutsideTarget(const ExportSnapshot& snap, double value, double floor, int enable, int target,
                     int tolerancePlus, int toleranceMinus, bool wholeUnits);
// The dialogue-presence cell of a speech-flag byte (2 left, 4 right, 1 centre).
std::string DialoguePresence(unsigned flags);

CsvColumns BuildLogTable(const ExportSource& source);
// Builds the log and writes it at the source's export path; false when it was not written.
bool WriteDolbyCsv(const ExportSource& source);
