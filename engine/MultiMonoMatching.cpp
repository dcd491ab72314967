/*
 * Pairs mono files with channels by the endings of their names. MatchMultiMonoFiles settles on a
 * layout, takes its channel names and asks FileNameMatchesChannel about files and channels in the
 * wanted order; that function builds the candidate endings and leaves the comparison to
 * EndsWithOnlyCopy. Nothing is kept between calls.
 */
#include "engine/MultiMonoMatching.h"

#include <optional>

namespace
{

// The search runs from the front and must land exactly on the tail: .L.wav in Mix.L.wav is found
// at 3, which equals 9 - 6, while in A.L.wav.L.wav it is found at 1 and not at 7.
bool EndsWithOnlyCopy(const std::string& name, const std::string& candidate)
{
  if (candidate.size() > name.size())
    return false;
  const size_t first = name.find(candidate);
  return first != std::string::npos && first == name.size() - candidate.size();
}

} // namespace

bool FileNameMatchesChannel(const std::string& fileName, const std::string& label)
{
  std::vector<std::string> endings{".wav"};
  // In Mix.L.mp3.wav, 13 characters long, position 5 is the dot of .mp3, so .mp3.wav joins the
  // endings. The size test keeps the unsigned index from wrapping on short names.
  if (fileName.size() > 8 && fileName[fileName.size() - 8] == '.')
    endings.push_back(fileName.substr(fileName.size() - 8, 4) + ".wav");
  for (const std::string& ending : endings)
    for (const char* separator : {".", "-"})
      if (EndsWithOnlyCopy(fileName, separator + label + ending))
        return true;
  return false;
}

ChannelFileMatch MatchMultiMonoFiles(const AutomaticLayout& automatic, const std::vector<std::string>& files,
                                     ChannelLayout layout, bool channelOrder)
{
  ChannelLayout chosen = automatic.Resolve(layout);
  if (static_cast<size_t>(ChannelCountForLayout(automatic, chosen)) != files.size())
    chosen = DefaultLayoutForChannelCount(static_cast<int>(files.size()));
  const std::vector<std::string> names = ChannelNamesForLayout(automatic, chosen);

  ChannelFileMatch match;
  // Both lists grow together, which keeps labels[k] paired with files[k].
  auto append = [&match](const std::string& file, const std::string& label)
  {
    match.files.push_back(file);
    match.labels.push_back(label);
  };
  // The name label is tried before the number label within one channel.
  auto labelFor = [&names](const std::string& file, size_t channel) -> std::optional<std::string>
  {
    if (FileNameMatchesChannel(file, names[channel]))
      return names[channel];
    // Channels count from 0 here but from 1 in file names, so channel 2 looks for 3.
    std::string number = std::to_string(channel + 1);
    if (FileNameMatchesChannel(file, number))
      return number;
    return std::nullopt;
  };

  if (channelOrder)
  {
    for (size_t channel = 0; channel < names.size(); ++channel)
      for (const std::string& file : files)
        if (const auto label = labelFor(file, channel))
          append(file, *label);
  }
  else
  {
    for (const std::string& file : files)
      for (size_t channel = 0; channel < names.size(); ++channel)
        if (const auto label = labelFor(file, channel))
        {
          append(file, *label);
          break;
        }
  }
  match.mismatch = match.files.size() != files.size();
  return match;
}

ChannelFileMatch MatchFilesToLayout(const AutomaticLayout& automatic, const std::vector<std::string>& files,
                                    ChannelLayout layout)
{
  return MatchMultiMonoFiles(automatic, files, layout, true);
}
