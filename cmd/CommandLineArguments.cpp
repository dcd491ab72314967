/*
 * Turns an argument list into a table of keys and their values, then answers lookups from it.
 * Parse rebuilds the table on each call, so lookups reflect only the latest one.
 */
#include "cmd/CommandLineArguments.h"

bool CommandLineArguments::Parse(const std::vector<std::string>& arguments, std::ostream& out)
{
  mTable.clear();
  mProgramName = arguments.empty() ? std::string() : arguments.front();
  std::vector<std::string>* current = nullptr;
  for (std::size_t i = 1; i < arguments.size(); ++i)
  {
    const std::string& argument = arguments[i];
    if (argument.size() >= 3 && argument.compare(0, 2, "--") == 0)
    {
      const std::size_t equals = argument.find('=');
      // Without '=' the length is npos and the whole argument becomes the key. The pointer stays
      // good as keys are added, since std::map does not move its elements.
      current = &mTable[argument.substr(0, equals)];
      current->clear();
      if (equals != std::string::npos)
        current->push_back(argument.substr(equals + 1));
      continue;
    }
    if (current == nullptr)
    {
      out << "Error parsing argument: " << argument << "\n";
      // Reached only before the first key, so the table is empty here.
      return false;
    }
    current->push_back(argument);
  }
  return true;
}

std::string CommandLineArguments::LastValue(const std::string& key) const
{
  const auto found = mTable.find(key);
  if (found == mTable.end() || found->second.empty())
    return std::string();
  return found->second.back();
}

std::vector<std::string> CommandLineArguments::Values(const std::string& key) const
{
  const auto found = mTable.find(key);
  return found == mTable.end() ? std::vector<std::string>() : found->second;
}
