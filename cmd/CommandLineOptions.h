#pragma once
// The analyser's options: the record the run reads, filled once from the argument table
// before any work, and the path rules its path options pass through.

#include <ostream>
#include <string>
#include <vector>

class CommandLineArguments;

struct CommandLineOptions
{
  std::vector<std::string> inputFilePaths;
  std::string presetName = "DEFAULT";
  std::string channelConfiguration;
  bool exportRequested = false;
  std::string exportFolderPath;
  std::vector<std::string> exportTypes;
  std::string exportFileName;
  bool normalize = false;
  std::string normalizeFolderPath;
  bool renameNormalizedFile = true;
  std::string presetImportPath;
  bool printResult = false;
  bool help = false;
};

// Takes the program's UTF-8 arguments (argument 0 the program name): false for an argument
// longer than CommandLineArguments::kMaxArgumentLength bytes (silently) and whenever
// ReadCommandLineOptions fails.
bool ConvertArguments(CommandLineOptions& options, int argc, const char* const* argv, std::ostream& out);
// Tokenises and fills the record. False, after its message on out, for a value before any
// key, a path option the absolute-path rule refuses, or no input path without a help request.
bool ReadCommandLineOptions(CommandLineArguments& arguments, CommandLineOptions& options,
                            const std::vector<std::string>& argumentList, std::ostream& out);

// The text when it is an absolute path as written; else empty, with messages on out saying
// why (and the absolute form it would have).
std::string CheckAbsolutePath(const std::string& text, std::ostream& out);
// The absolute form of the text (resolved against the current folder); empty when it has none.
std::string MakeAbsolutePath(const std::string& text);
// Drops one trailing "\" and then one trailing "/".
void StripTrailingSeparator(std::string& text);
