// What every reader target does with a check's answer: a non-empty one is a finding.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// Prints the failure and aborts, so libFuzzer keeps the input as a crash.
inline void AbortOnFailure(const std::string& failure)
{
  if (failure.empty())
    return;
  std::fprintf(stderr, "%s\n", failure.c_str());
  std::abort();
}
