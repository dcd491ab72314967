#pragma once
// The characters no exported file name may hold: the folder separators and the marks that
// Windows refuses in names, so a name typed here is also valid on the peers' machines.

#include <string>

// Backslash, slash, colon, asterisk, question mark, double quote, less-than, greater-than and
// vertical bar, in one string (the text field's typing filter refuses the same ones).
inline constexpr const char* kInvalidFileNameChars = "\\/:*?\"<>|";

// The export name used when none is given.
inline constexpr const char* kDefaultExportName = "Quorvan Meter Export";

// Removes every occurrence of those characters; spaces, dots and everything else stay.
void RemoveInvalidFileNameChars(std::string& name);
