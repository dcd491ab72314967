#pragma once
// The analyser's options on any argument vector: the bytes split at NUL are the arguments
// (argument 0 the program name). An argument over the length limit refuses the whole vector
// and fills nothing; an accepted one names only absolute paths, each as it was given.

#include <string>
#include <string_view>
#include <vector>

// The arguments the bytes hold: the pieces between NUL bytes.
std::vector<std::string> SplitArguments(std::string_view bytes);
// The bytes of an argument vector (the inverse of SplitArguments).
std::string JoinArguments(const std::vector<std::string>& arguments);

std::string CheckCommandLineBytes(std::string_view bytes);
