/*
 * Builds one shell command that runs qvm2 in the test's folder, waits for it to end, and returns
 * its exit code with both output streams, which pass through files in that folder. A second helper
 * reads single numbers from the captured summary.
 */
#include "tests/cmd/support_qvm2.h"

#include "tests/meter/analysis/support_audio_fixtures.h"
#include "tests/support/TestFiles.h"

#include <cmath>
#include <cstdlib>
#include <sys/wait.h>

Qvm2Run RunQvm2(const std::filesystem::path& home, const std::vector<std::string>& arguments)
{
  const std::filesystem::path out = home / "qvm2.out";
  const std::filesystem::path err = home / "qvm2.err";
  // Under the leak checker: fontconfig keeps the configuration it parsed when cairo first
  // looked at the report page's fonts for the life of the process.
  const std::filesystem::path suppressions = home / "qvm2.lsan";
  WriteTestFile(suppressions, "leak:libfontconfig.so\n");
  std::string command =
      "cd " + Quoted(home) + " && env -u DISPLAY LSAN_OPTIONS=suppressions=" + Quoted(suppressions) +
      " HOME=" + Quoted(home) + " XDG_CONFIG_HOME=" + Quoted(home / "config") + " " + Quoted(QVM2_PATH);
  for (const std::string& argument : arguments)
    command += " " + Quoted(argument);
  command += " >" + Quoted(out) + " 2>" + Quoted(err);
  const int status = std::system(command.c_str());
  Qvm2Run run;
  // An exit status exists only after a normal end; other endings give -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadTestFile(out);
  run.err = ReadTestFile(err);
  return run;
}

double SummaryValue(const std::string& out, const std::string& name)
{
  const std::size_t at = out.find("\n" + name + " = ");
  if (at == std::string::npos)
    return std::nan("");
  // The 4 skips the newline and " = " around the name; strtod stops at the unit.
  return std::strtod(out.c_str() + at + name.size() + 4, nullptr);
}
