/*
 * Stands in for desktop programs: shell scripts in a fresh temporary folder are found through PATH
 * in place of real ones. The constructor changes PATH for the whole process and the destructor
 * restores it, so nested instances must end in reverse order. A script shares its log, expected
 * list and answer with the methods here through files named after it.
 */
#include "tests/support/TestFiles.h"
#include "tests/platform/x11/support_fakeprograms.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Between single quotes the shell treats no character as special except the quote itself, which
// must close the string, be escaped and open it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text)
{
  std::string quoted = "'";
  for (char c : text)
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

} // namespace

std::string JoinArguments(const std::vector<std::string>& arguments)
{
  std::string joined;
  for (const std::string& a : arguments)
  {
    joined += a;
    // Added as a character, since an empty C string would append nothing. The NUL after each
    // argument keeps empty ones visible: {"a", ""} gives a, NUL, NUL.
    joined += '\0';
  }
  return joined;
}

FakeProgramFolder::FakeProgramFolder(bool keepSystemPath)
{
  char pattern[] = "/tmp/qv-fakeprog-XXXXXX";
  mFolder = ::mkdtemp(pattern);
  const char* path = std::getenv("PATH");
  mOldPath = path ? path : "";
  const std::string newPath = mFolder.string() + (keepSystemPath ? ":" + mOldPath : std::string());
  ::setenv("PATH", newPath.c_str(), 1);
}

FakeProgramFolder::~FakeProgramFolder()
{
  ::setenv("PATH", mOldPath.c_str(), 1);
  std::error_code ignored;
  fs::remove_all(mFolder, ignored);
}

void FakeProgramFolder::AddProgram(const std::string& name, const std::string& output, int exitCode,
                                   double delaySeconds)
{
  const fs::path log = mFolder / (name + ".log");
  const fs::path expected = mFolder / (name + ".expected");
  const fs::path answer = mFolder / (name + ".answer");
  // Adding a name again replaces the answer and the script but leaves an earlier expected list in
  // force.
  std::ofstream(answer, std::ios::binary) << output;
  std::ofstream script(mFolder / name);
  // The log is emptied before the loop, so it holds only the last run, and a run without arguments
  // still leaves the file that Ran looks for.
  script << "#!/bin/sh\n"
         << ": > " << ShellQuote(log.string()) << "\n"
         << "for a in \"$@\"; do printf '%s\\000' \"$a\" >> " << ShellQuote(log.string()) << "; done\n";
  if (delaySeconds > 0.0)
    script << "/bin/sleep " << delaySeconds << "\n";
  script << "if [ -f " << ShellQuote(expected.string()) << " ]; then /usr/bin/cmp -s "
         << ShellQuote(log.string()) << " " << ShellQuote(expected.string()) << " || exit 99; fi\n"
         << "/bin/cat " << ShellQuote(answer.string()) << "\n"
         << "exit " << exitCode << "\n";
  // Closing flushes the text, and Linux refuses to execute a file still open for writing.
  script.close();
  fs::permissions(mFolder / name, fs::perms::owner_all);
}

void FakeProgramFolder::ExpectArguments(const std::string& name, const std::vector<std::string>& arguments)
{
  // The scripts log their arguments without their own name.
  const bool named = !arguments.empty() && arguments[0] == name;
  std::ofstream(mFolder / (name + ".expected"), std::ios::binary)
    << JoinArguments(std::vector<std::string>(arguments.begin() + (named ? 1 : 0), arguments.end()));
}

std::vector<std::string> FakeProgramFolder::LoggedArguments(const std::string& name) const
{
  const std::string body = ReadTestFile(mFolder / (name + ".log"));
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < body.size())
  {
    const std::size_t end = body.find('\0', start);
    if (end == std::string::npos)
      break;
    arguments.push_back(body.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

bool FakeProgramFolder::Ran(const std::string& name) const
{
  return fs::exists(mFolder / (name + ".log"));
}
