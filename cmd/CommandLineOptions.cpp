/*
 * Turns the program's raw arguments into a filled options record. ConvertArguments copies argv
 * into strings and passes them to ReadCommandLineOptions, which has the argument table parse them
 * and then reads it key by key. Path options go through CheckAbsolutePath, where an empty result
 * means refusal. The checks come last, so a help request can still override a refused or absent
 * path.
 */
#include "cmd/CommandLineOptions.h"

#include "cmd/CommandLineArguments.h"
#include "meter/export/FileNameChars.h"

#include <cstring>
#include <filesystem>

namespace
{
// The key's last value into the field; a key without values leaves the field as it is.
bool TakeLast(const CommandLineArguments& arguments, const char* key, std::string& field)
{
  // The result says whether the field was written; on false a default such as "DEFAULT" for the
  // preset name survives.
  if (arguments.Values(key).empty())
    return false;
  field = arguments.LastValue(key);
  return true;
}

// A path option: its last value through the absolute-path rule and without a trailing
// separator. False when the rule refused it.
bool TakePath(const CommandLineArguments& arguments, const char* key, std::string& field, std::ostream& out)
{
  std::string value;
  // An option that was not given counts as accepted.
  if (!TakeLast(arguments, key, value))
    return true;
  field = CheckAbsolutePath(value, out);
  // Decided before stripping, because the root path "/" is accepted yet becomes empty once its
  // separator is dropped.
  const bool accepted = !field.empty();
  StripTrailingSeparator(field);
  return accepted;
}
} // namespace

bool ConvertArguments(CommandLineOptions& options, int argc, const char* const* argv, std::ostream& out)
{
  std::vector<std::string> list;
  for (int i = 0; i < argc; ++i)
  {
    // A null entry becomes an empty string, since strlen must not be given null.
    const char* argument = argv[i] != nullptr ? argv[i] : "";
    if (std::strlen(argument) > static_cast<std::size_t>(CommandLineArguments::kMaxArgumentLength))
      return false;
    list.emplace_back(argument);
  }
  CommandLineArguments arguments;
  return ReadCommandLineOptions(arguments, options, list, out);
}

bool ReadCommandLineOptions(CommandLineArguments& arguments, CommandLineOptions& options,
                            const std::vector<std::string>& argumentList, std::ostream& out)
{
  if (!arguments.Parse(argumentList, out))
    return false;

  // Every refused path prints its messages before the run ends, so all of them show at once.
  bool pathsAccepted = true;
  for (const std::string& path : arguments.Values("--input-file-path"))
  {
    // A refused path is still stored, as an empty entry, so the check for a missing input does not
    // add its own message.
    options.inputFilePaths.push_back(CheckAbsolutePath(path, out));
    pathsAccepted = pathsAccepted && !options.inputFilePaths.back().empty();
  }
  TakeLast(arguments, "--preset-name", options.presetName);
  TakeLast(arguments, "--channel-config", options.channelConfiguration);
  options.exportRequested = arguments.HasKey("--export") || arguments.HasKey("--export-type");
  // The call stands left of && so that it runs, and prints its messages, even after an earlier
  // path was refused.
  pathsAccepted = TakePath(arguments, "--export-folder-path", options.exportFolderPath, out) && pathsAccepted;
  options.exportTypes = arguments.Values("--export-type");
  if (TakeLast(arguments, "--export-file-name", options.exportFileName))
    RemoveInvalidFileNameChars(options.exportFileName);
  options.normalize = arguments.HasKey("--normalize");
  pathsAccepted =
      TakePath(arguments, "--normalize-folder-path", options.normalizeFolderPath, out) && pathsAccepted;
  std::string rename;
  // Only the exact text "disabled" turns renaming off.
  if (TakeLast(arguments, "--rename-normalized-file", rename))
    options.renameNormalizedFile = rename != "disabled";
  pathsAccepted = TakePath(arguments, "--preset-import-path", options.presetImportPath, out) && pathsAccepted;
  options.printResult = arguments.HasKey("--print-result");
  options.help = arguments.HasKey("--help") || arguments.HasKey("--h");

  if (!options.help && options.inputFilePaths.empty())
  {
    out << "Input file argument is mandatory!\n";
    return false;
  }
  // A refused path would otherwise write into another folder or run another job.
  return pathsAccepted || options.help;
}

std::string MakeAbsolutePath(const std::string& text)
{
  try
  {
    return std::filesystem::absolute(std::filesystem::path(text)).string();
  }
  catch (const std::exception&)
  {
    return std::string();
  }
}

std::string CheckAbsolutePath(const std::string& text, std::ostream& out)
{
  const std::string absolute = MakeAbsolutePath(text);
  if (absolute.empty())
  {
    out << "Path is empty\n";
    return std::string();
  }
  // The text must match its absolute form exactly: in folder /home, "a.wav" becomes "/home/a.wav"
  // and is refused.
  if (absolute == text)
    return text;
  out << "Relative paths are not allowed: " << text << "\n";
  out << "Path will be normalized to: " << absolute << "\n";
  return std::string();
}

void StripTrailingSeparator(std::string& text)
{
  // The order matters: "dir/\" loses both characters, while "dir\/" loses only the slash.
  if (!text.empty() && text.back() == '\\')
    text.pop_back();
  if (!text.empty() && text.back() == '/')
    text.pop_back();
}
