#pragma once
// Fake desktop programs for the tests: a script of a given name in a private folder put first on
// PATH. It records its arguments (NUL-separated) in a log file, compares them with an expected
// list when one was given (exit 99 on a difference), prints a scripted answer and exits with a
// scripted code.

#include <filesystem>
#include <string>
#include <vector>

class FakeProgramFolder
{
public:
  // keepSystemPath false: PATH holds only the fake folder (the scripts reach the few system
  // programs they use through absolute paths), so no real desktop program is found.
  explicit FakeProgramFolder(bool keepSystemPath = true);
  ~FakeProgramFolder();
  FakeProgramFolder(const FakeProgramFolder&) = delete;
  FakeProgramFolder& operator=(const FakeProgramFolder&) = delete;

  // Adds a program that answers with output and exit code after sleeping delaySeconds.
  void AddProgram(const std::string& name, const std::string& output, int exitCode, double delaySeconds = 0.0);
  // The program checks its arguments against these (exit 99 on a difference); a first element
  // equal to the program's name stands for argv[0] and is not compared.
  void ExpectArguments(const std::string& name, const std::vector<std::string>& arguments);
  // The arguments of the program's last run (without argv[0]); empty when it never ran.
  std::vector<std::string> LoggedArguments(const std::string& name) const;
  bool Ran(const std::string& name) const;

  const std::filesystem::path& Path() const { return mFolder; }

private:
  std::filesystem::path mFolder;
  std::string mOldPath;
};

// Joins arguments with NUL after each, as the scripts log them.
std::string JoinArguments(const std::vector<std::string>& arguments);
