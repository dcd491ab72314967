#pragma once
// The analyser's arguments as a table: each "--key" with the values that follow it.

#include <map>
#include <ostream>
#include <string>
#include <vector>

class CommandLineArguments
{
public:
  // Longest argument taken, in bytes of UTF-8.
  static constexpr int kMaxArgumentLength = 4096;

  // Argument 0 is the program name. A "--key" (3 bytes or more) starts a key and forgets its
  // earlier values; "--key=value" starts it with that one value. Every other argument is a
  // value of the current key; a value before any key is refused with a message on out.
  bool Parse(const std::vector<std::string>& arguments, std::ostream& out);

  bool HasKey(const std::string& key) const { return mTable.count(key) != 0; }
  // The key's last value; empty when the key is absent or has none.
  std::string LastValue(const std::string& key) const;
  std::vector<std::string> Values(const std::string& key) const;
  const std::string& ProgramName() const { return mProgramName; }

private:
  std::string mProgramName;
  std::map<std::string, std::vector<std::string>> mTable;
};
