#pragma once
// Free names for files that must not replace an existing one (exports, normalised copies).

#include <string>

// When `path` names nothing yet, leaves it as it is and returns true. Otherwise tries, for
// N = 1 to kMaxUniqueFileNumber, the name followed by " (N)" and the extension ("a.pdf" gives
// "a (1).pdf"; a name without an extension or ending in a bare "." gives "a (1)"), and replaces
// `path` by the first that names nothing. Only the file name is split at its last ".", never a
// folder of the path. Anything at a name, a dangling link included, takes it.
// False, with `path` unchanged, when all numbers are taken or the file system cannot tell whether
// a name is free (a status query failing for another reason than "not found", for example a
// folder without search permission or a name that is too long). Never throws.
bool MakeUniqueFilePath(std::string& path);

constexpr int kMaxUniqueFileNumber = 65535;
