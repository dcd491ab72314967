#pragma once
// The analyser's run: builds the whole meter without a window, reads the options, then imports
// a preset or analyses (and normalises) the input through the drop zone's file job, printing
// its progress, result and summary. The exit code is 0 or 1.

#include <ostream>
#include <string>

class DragAndDrop;
class ExportCreatePDF;
class Quorvan_Meter;
struct CommandLineOptions;

// The program's run over its UTF-8 arguments; output on out, dialogs' messages on standard error.
int RunCommandLine(int argc, const char* const* argv, std::ostream& out);

// The preset whose list text contains the options' preset name, through the menu's choice.
void SelectPreset(Quorvan_Meter& meter, const CommandLineOptions& options, std::ostream& out);
// Runs the analysis or normalisation (or loads a saved state) and prints its outcome; false
// when it failed.
bool RunFileJob(Quorvan_Meter& meter, const CommandLineOptions& options, std::ostream& out);
// The requested exports through the export control; false when one was not written or a type
// was not known (the types after an unknown one are not exported).
bool ExportResults(Quorvan_Meter& meter, ExportCreatePDF& control, const CommandLineOptions& options,
                   std::ostream& out);
// The message for the job's error code.
std::string GetJobErrorText(const DragAndDrop& dropZone);
