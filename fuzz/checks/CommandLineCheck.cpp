/*
 * Runs NUL-separated bytes as a command line through ConvertArguments and checks the outcome.
 * SplitArguments makes the argument list, and CheckCommandLineBytes first settles the length
 * limit, then requires ReadCommandLineOptions to agree on the same list, and last tests the paths
 * of an accepted run. JoinArguments builds such bytes from a list.
 */
#include "fuzz/checks/CommandLineCheck.h"

#include "cmd/CommandLineArguments.h"
#include "cmd/CommandLineOptions.h"

#include <algorithm>
#include <sstream>

namespace
{
// Compares field by field, so a field added to CommandLineOptions has to be added here too, or a
// difference in it goes unnoticed.
bool SameOptions(const CommandLineOptions& a, const CommandLineOptions& b)
{
  return a.inputFilePaths == b.inputFilePaths && a.presetName == b.presetName &&
         a.channelConfiguration == b.channelConfiguration && a.exportRequested == b.exportRequested &&
         a.exportFolderPath == b.exportFolderPath && a.exportTypes == b.exportTypes &&
         a.exportFileName == b.exportFileName && a.normalize == b.normalize &&
         a.normalizeFolderPath == b.normalizeFolderPath && a.renameNormalizedFile == b.renameNormalizedFile &&
         a.presetImportPath == b.presetImportPath && a.printResult == b.printResult && a.help == b.help;
}

// A path option's value after the trailing separator went: empty ("/" itself) or absolute.
bool AbsoluteOrEmpty(const std::string& path)
{
  return path.empty() || path[0] == '/';
}
} // namespace

std::vector<std::string> SplitArguments(std::string_view bytes)
{
  std::vector<std::string> arguments;
  size_t start = 0;
  // The bound includes size() so that the piece after the last NUL counts: "a", NUL gives "a" and
  // an empty argument, and empty input gives one empty argument.
  while (start <= bytes.size())
  {
    // find returns npos, the largest size_t, when no NUL is left; min turns that into the end of
    // the bytes.
    const size_t end = std::min(bytes.find('\0', start), bytes.size());
    arguments.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

std::string JoinArguments(const std::vector<std::string>& arguments)
{
  std::string bytes;
  // The separator is built by count and character, since a "\0" literal would convert to an empty
  // string.
  for (size_t i = 0; i < arguments.size(); ++i)
    bytes += (i == 0 ? "" : std::string(1, '\0')) + arguments[i];
  return bytes;
}

std::string CheckCommandLineBytes(std::string_view bytes)
{
  const std::vector<std::string> arguments = SplitArguments(bytes);
  std::vector<const char*> argv;
  // The pointers borrow from arguments, which must stay unchanged while argv is in use. No
  // argument contains a NUL, so c_str() cuts nothing off.
  for (const std::string& argument : arguments)
    argv.push_back(argument.c_str());
  CommandLineOptions options;
  std::ostringstream out;
  const bool accepted = ConvertArguments(options, static_cast<int>(argv.size()), argv.data(), out);

  const bool tooLong = std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
    return argument.size() > static_cast<size_t>(CommandLineArguments::kMaxArgumentLength);
  });
  if (tooLong)
  {
    if (accepted)
      return "an argument over the length limit was taken";
    if (!SameOptions(options, CommandLineOptions()))
      return "a refused vector filled options";
    return {};
  }

  // Within the limit the converter is the reader on the same list.
  CommandLineArguments table;
  CommandLineOptions read;
  std::ostringstream readOut;
  // Refused lists are compared as well: both sides must leave the same options behind.
  if (ReadCommandLineOptions(table, read, arguments, readOut) != accepted || !SameOptions(read, options))
    return "the converter and the reader disagree";
  // A help request needs no input file, so the checks below do not apply to it.
  if (!accepted || options.help)
    return {};
  if (options.inputFilePaths.empty())
    return "a run without an input was accepted";
  for (const std::string& path : options.inputFilePaths)
  {
    if (path.empty() || path[0] != '/')
      return "an accepted input path is not absolute";
    // An argument of its own, or the value of a "--key=value" argument.
    const bool given = std::any_of(arguments.begin(), arguments.end(), [&path](const std::string& argument) {
      // For "--input=/a.wav" (14 characters) and "/a.wav" (6), the comparison starts at 14 - 6 - 1
      // = 7, the equals sign. The size test before it keeps the subtraction from wrapping.
      return argument == path || (argument.size() > path.size() && argument.compare(0, 2, "--") == 0 &&
                                  argument.compare(argument.size() - path.size() - 1, std::string::npos, "=" + path) == 0);
    });
    if (!given)
      return "an input path is not one of the arguments";
  }
  if (!AbsoluteOrEmpty(options.exportFolderPath) || !AbsoluteOrEmpty(options.normalizeFolderPath) ||
      !AbsoluteOrEmpty(options.presetImportPath))
    return "an accepted folder or import path is not absolute";
  return {};
}
