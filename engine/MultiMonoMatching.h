// Which layout a set of mono files forms and which file feeds which channel, from the
// channel label written into each file name (Mix.L.wav, Mix-LFE.wav, Mix.3.wav).
#pragma once

#include "engine/ChannelLayouts.h"

#include <string>
#include <vector>

struct ChannelFileMatch
{
  // The file paths in the order they were matched.
  std::vector<std::string> files;
  // labels[k] matched files[k]: the channel's name, or its 1-based position in decimal.
  std::vector<std::string> labels;
  // Set when the number of matched entries differs from the number of input files.
  bool mismatch = false;
};

// True when the name ends with separator + label + ending for a separator "." or "-" and
// an ending ".wav" (or, for names with a "." eighth from the end, those four characters
// plus ".wav", as in Mix.L.mp3.wav), and holds no earlier copy of that candidate. Byte
// for byte and case-sensitive.
bool FileNameMatchesChannel(const std::string& fileName, const std::string& label);

// Resolves the layout (1000 through automatic); when the number of files differs from its
// channel count, the default layout for the number of files is used instead.
// channelOrder false: each file once, at its first matching channel, in input order.
// channelOrder true: for each channel in layout order every matching file, so a channel
// may collect several files and a file may serve several channels.
ChannelFileMatch MatchMultiMonoFiles(const AutomaticLayout& automatic, const std::vector<std::string>& files,
                                     ChannelLayout layout, bool channelOrder);

// MatchMultiMonoFiles in channel order.
ChannelFileMatch MatchFilesToLayout(const AutomaticLayout& automatic, const std::vector<std::string>& files,
                                    ChannelLayout layout);
