#pragma once
// Valid inputs of each reader target, made by the writers the meter itself uses: the fuzz
// targets start from them, and the tests check that they and every prefix of them pass.

#include <string>
#include <vector>

class Quorvan_Meter;

struct ReaderInput
{
  std::string target; // the fuzz target's name without "fuzz_"
  std::string name;
  std::string bytes;
};

std::vector<ReaderInput> ReaderSeeds(Quorvan_Meter& meter);

// Runs the check of `input.target` (folder: a scratch folder for the container check).
std::string CheckReaderInput(Quorvan_Meter& meter, const ReaderInput& input, const std::string& folder);

// The targets in the order tools/fuzz.sh runs them.
const std::vector<std::string>& ReaderTargets();
