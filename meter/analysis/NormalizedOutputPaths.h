#pragma once

#include "meter/analysis/NormalizeSource.h"

#include <string>
#include <vector>

// The folder choices of the normalisation settings besides a folder path.
inline constexpr const char* kNormalizeBesideInput = "***CURRENT***";
inline constexpr const char* kNormalizeIntoSubfolder = "***SUBDIR***";

// The wanted names of the normalised files, one per input file: beside the input (empty folder
// text or kNormalizeBesideInput), in a "Normalized" folder beside it (kNormalizeIntoSubfolder,
// created when missing) or in the given folder; the input's name without the channel name of a
// multi-mono set and without extension, then with rename " (summary)", then the channel name
// (so the files of a set stay apart) and ".wav". Empty when the folder is missing or the
// subfolder cannot be made. The names are not yet made unique: the writer claims them.
std::vector<std::string> MakeNormalizedOutputPaths(const NormalizeSource& source, const std::string& folder,
                                                   const std::string& summary, bool rename);

// A split output's wanted name: "song.wav" and channel "L" give "song.L.wav".
std::string SplitChannelPath(const std::string& path, const std::string& channelName);
