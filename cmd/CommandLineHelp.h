#pragma once
// The analyser's help, and the two walks over a drop-down menu's entries that the help and
// the run use.

#include <ostream>
#include <string>
#include <vector>

class QuorvanDropDownMenu;
class Quorvan_Meter;

// The help text: with a meter, its version line first and the live lists of presets, channel
// configurations and export types after the fixed text.
std::string HelpText(Quorvan_Meter* meter);
// The help text and a newline on out.
void PrintHelp(Quorvan_Meter* meter, std::ostream& out);

// The list texts of the entries that can be chosen (group headers skipped), in list order.
std::vector<std::string> ListSelectableMenuItems(const QuorvanDropDownMenu& menu);
// The index of the first entry that can be chosen whose list text contains the text
// (case-sensitive; an empty text matches the first one); -1 for none. A group header never
// matches, so "STEREO" does not stop at "MONO-STEREO".
int FindMenuItemByText(const QuorvanDropDownMenu& menu, const std::string& text);

// An export type of the command line: its text and its value of Param::ExportFileType.
struct CommandLineExportType
{
  const char* text;
  int value;
};
// In the help's order.
const std::vector<CommandLineExportType>& CommandLineExportTypes();
