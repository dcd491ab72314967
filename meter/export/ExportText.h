#pragma once
// Small text routines the export writers share: printf-style numbers, the realtime time
// code, clamping, file names for the short-path option and table cells.

#include <string>
#include <vector>

// printf-style formatting of one number into a string of the exact needed length, in the C
// locale's form whatever the process locale ("." decimal point). Throws std::runtime_error
// "Error during formatting." when the formatter reports an error.
std::string FormatDouble(const char* format, double value);
std::string FormatInt(const char* format, int value);
// min(max(value, low), high): high wins when low exceeds high.
int ClampInt(int value, int low, int high);
// "hh:mm:ss.mmm" of the seconds at 1000 per second, wrapped at 24 hours.
std::string FormatRealtimeTimecode(double seconds);
// With shortPaths, the part after the last "/" or "\" that is not the path's final character
// (a trailing separator stays with the last name); the whole path when there is none.
// Without shortPaths, the path unchanged.
std::string FileNameOnly(const std::string& path, bool shortPaths);
void ShortenPaths(std::vector<std::string>& paths, bool shortPaths);
// A table cell holding free text: quoted with doubled quotes when it holds a comma, a double
// quote, CR or LF, else unchanged.
std::string CsvCell(const std::string& text);
