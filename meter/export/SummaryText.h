#pragma once
// The plain-text summary of the current measurement: the TEXT SUMMARY export, the COPY SUMMARY
// clipboard text and the analyser's print ("\n" line ends).

#include <string>

struct ExportSource;

// With the export range switched on, the readouts are those of the range (re-measured for the
// call; the user's selection comes back afterwards).
std::string GetSummaryText(const ExportSource& source);
// The same text written as a file (CR LF line ends); false when it could not be written.
bool WriteSummaryFile(const ExportSource& source);
