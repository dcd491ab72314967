/*
 * Builds the command line's help text and holds the tables and menu searches that go with it. The
 * fixed help comes from constant tables; with a meter, its version goes in front and the preset
 * and channel names are read from its editor's menus. Listing and searching a menu share one test
 * of what can be selected, so both consider the same items.
 */
#include "cmd/CommandLineHelp.h"

#include "meter/Quorvan_Meter.h"
#include "meter/controls/ChannelDropDownMenu.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/presets/menu/StandardDropDownMenu.h"

#include <utility>

namespace
{
constexpr std::size_t kHelpColumn = 45;

// Pads the left part to the help column: the 27 characters of --export-folder-path "path" get 18
// blanks. A left part of 45 or more is not cut, and the right part then follows it without a gap.
std::string Padded(const std::string& left, const std::string& right = std::string())
{
  std::string line = left;
  if (line.size() < kHelpColumn)
    line.append(kHelpColumn - line.size(), ' ');
  return line + right + "\n";
}

const char* const kFixedHelp[] = {
    "",
    "This command line tool can be used to analyze and normalize audio files, and export reports.",
    "All settings are taken from the selected preset. ",
    "You can use the Quorvan Meter 2 application to create a new preset with desired settings.",
    "Some settings can be overridden using the command line arguments.",
    "",
    "Note: Relative paths are not allowed. Use absolute paths only.",
    "",
};

// Option lines: left part and right part; a null left part is a line of 45 blanks, an empty
// one an empty line.
const std::pair<const char*, const char*> kOptionHelp[] = {
    {"Usage: --input-file-path \"path\"", "[options]"},
    {nullptr, nullptr},
    {"--input-file-path \"path\"", "Set the input file path. [can take multiple paths for multi-mono]"},
    {nullptr, nullptr},
    {"Options:", ""},
    {nullptr, nullptr},
    {"--preset-name \"name\"", "Set the preset name."},
    {"--channel-config \"config\"", "Set the channel configuration. [default: auto]"},
    {nullptr, nullptr},
    {"--export", "Trigger export."},
    {"--export-folder-path \"path\"", "Set the export path. [default: input path folder]"},
    {"--export-type \"type\"",
     "Set the type of the export. [can take multiple arguments], [default: from current preset]"},
    {"--export-file-name \"filename\"", "Set the name of the export file. [default: input file name]"},
    {nullptr, nullptr},
    {"--normalize", "Export normalized file."},
    {"--normalize-folder-path \"path\"",
     "Set the output path for the normalized file. [default: input path folder]"},
    {"--rename-normalized-file=\"enabled,disabled\"",
     "If enabled, normalized file measurements will be appended to file name [default: enabled]"},
    {"", nullptr},
    {"--preset-import-path \"path\"", "Import preset from file path."},
    {nullptr, nullptr},
    {"--print-result",
     "Print the measurements results to the console. [default: on - if no other command provided]"},
    {nullptr, nullptr},
    {"--help (--h)", "Show help information."},
};

// Adjacent literals join into one string, so a comma, not a source line break, ends a printed
// line; example 2 spans two source lines but prints as one.
const char* const kExamplesHelp[] = {
    "",
    "Note: Replace \"path\", \"name\", \"config\", \"type\", and \"filename\" with your values.",
    "",
    "Examples:",
    "",
    "1. Analyze file and print results: --input-file-path \"/file/path/file.wav\"",
    "2. Analyze file and export png: --input-file-path \"/file/path/file.wav\" --export --export-type "
    "\"PNG\"",
    "3. Analyze file and export png and print summary: --input-file-path \"/file/path/file.wav\" "
    "--export-type "
    "\"PNG\" --export --print-result",
    "4. Analyze file and export pdf: --input-file-path \"/file/path/file.wav\" --export --export-type "
    "\"PDF\"",
    "5. Normalize file and export pdf: --input-file-path \"/file/path/file.wav\" --normalize --export "
    "--export-type "
    "\"PDF\"",
};

bool Selectable(const QuorvanDropDownMenuItem& item)
{
  return item.Kind() == kDropDownItem || item.Kind() == kDropDownItemWithoutRow;
}
} // namespace

// The number belongs to the type and is not its position: GRAPH_MEMORY has 4 but comes after
// DOLBY_CSV with 5. The order here is the order in the help. The table is built on the first call
// and lives until exit, so the reference can be kept.
const std::vector<CommandLineExportType>& CommandLineExportTypes()
{
  static const std::vector<CommandLineExportType> types = {
      {"PDF", 0},       {"PNG", 1},          {"SVG", 2},         {"CSV", 3},
      {"DOLBY_CSV", 5}, {"GRAPH_MEMORY", 4}, {"TEXT_SUMMARY", 6}};
  return types;
}

// Positions in the result are not menu indices, because items that can't be selected are left out.
std::vector<std::string> ListSelectableMenuItems(const QuorvanDropDownMenu& menu)
{
  std::vector<std::string> texts;
  for (int i = 0; i < menu.NItems(); ++i)
    if (Selectable(menu.ItemAt(i)))
      texts.push_back(menu.ItemAt(i).listText);
  return texts;
}

// Matches any part of the item's text, case included, and the first hit in menu order wins: "B"
// finds "AB" before a later "B". An empty text matches the first selectable item. The result is an
// index into the whole menu, or -1 when nothing matches.
int FindMenuItemByText(const QuorvanDropDownMenu& menu, const std::string& text)
{
  for (int i = 0; i < menu.NItems(); ++i)
    if (Selectable(menu.ItemAt(i)) && menu.ItemAt(i).listText.find(text) != std::string::npos)
      return i;
  return -1;
}

std::string HelpText(Quorvan_Meter* meter)
{
  std::string text;
  if (meter != nullptr)
    text += "Quorvan Meter 2 - " + meter->IPlugBase::GetVersionString() + "\n";
  for (const char* line : kFixedHelp)
    text += std::string(line) + "\n";
  // The left part is tested first because a std::string must not be built from a null pointer. A
  // null right part prints the left one unpadded, while an empty right part still pads, so
  // "Options:" is followed by 37 blanks.
  for (const auto& [left, right] : kOptionHelp)
    text +=
        left == nullptr ? Padded("") : (right == nullptr ? std::string(left) + "\n" : Padded(left, right));
  for (const char* line : kExamplesHelp)
    text += std::string(line) + "\n";
  // Everything below reads the meter's menus, so without a meter the help ends after the examples.
  if (meter == nullptr)
    return text;

  const MeterEditorLinks& links = meter->GetEditorLinks();
  text += "\nAdditional info:\n\n";
  text += "--preset-name \"name\" available options:\n\n";
  // A missing menu leaves its heading with an empty list. Only the exact text "    DEFAULT" loses
  // its leading blanks; other items print as the menu holds them.
  if (links.presetMenu != nullptr)
    for (const std::string& item : ListSelectableMenuItems(*links.presetMenu))
      text += (item == "    DEFAULT" ? std::string("DEFAULT") : item) + "\n";
  text += "\n";
  text += "--channel-config \"config\" available options:\n\n";
  // Keeps what stands before the first " - ", so "A - B" prints as "A"; without that separator
  // find gives npos and the whole text stays. The shortened text is still part of the item's text,
  // so FindMenuItemByText can match it.
  if (links.channelMenu != nullptr)
    for (const std::string& item : ListSelectableMenuItems(*links.channelMenu))
      text += item.substr(0, item.find(" - ")) + "\n";
  text += "\n";
  text += "--export-type \"type\" available options:\n\n";
  for (const CommandLineExportType& type : CommandLineExportTypes())
    text += std::string(type.text) + "\n";
  return text;
}

// The text already ends with a line break, so the one added here leaves an empty line after the
// help.
void PrintHelp(Quorvan_Meter* meter, std::ostream& out)
{
  out << HelpText(meter) << "\n";
}
