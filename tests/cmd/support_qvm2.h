// Runs the built qvm2 as a child process: without a display, with HOME and XDG_CONFIG_HOME in
// the test's temporary folder, from that folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct Qvm2Run
{
  int exitCode = -1;
  std::string out;
  std::string err;
  // Whether the text stands in the standard output.
  bool Prints(const std::string& text) const { return out.find(text) != std::string::npos; }
};

Qvm2Run RunQvm2(const std::filesystem::path& home, const std::vector<std::string>& arguments);
// The number after "name = " in the summary; NaN when the line is missing.
double SummaryValue(const std::string& out, const std::string& name);
