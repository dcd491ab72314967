/*
 * Builds the output names as text from each input's folder and stem, and touches the disk only to
 * check the target folder or create the subfolder. Names come in the order of source.files, and
 * one folder failure empties the whole result, so a caller gets all names or none. Splitting a
 * name per channel is a separate, purely textual step.
 */
#include "meter/analysis/NormalizedOutputPaths.h"

#include "meter/analysis/StripNameSuffix.h"
#include "platform/posix/FileUtils.h"

namespace
{
std::size_t NameStart(const std::string& path)
{
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

// Cut at the last "." of the file name; a "." in a folder name is not an extension.
std::string WithoutExtension(const std::string& path)
{
  const std::size_t dot = path.find_last_of('.');
  // In "/a.b/song" the last dot lies before the name's start, so the path stays whole;
  // "/a.b/song.wav" loses ".wav".
  return dot == std::string::npos || dot < NameStart(path) ? path : path.substr(0, dot);
}

std::string StemOf(const std::string& path, const std::string& channelName)
{
  const std::string name = path.substr(NameStart(path));
  return WithoutExtension(StripNameSuffix(name, channelName));
}
} // namespace

std::vector<std::string> MakeNormalizedOutputPaths(const NormalizeSource& source, const std::string& folder,
                                                   const std::string& summary, bool rename)
{
  const bool besideInput = folder.empty() || folder == kNormalizeBesideInput;
  const bool subfolder = folder == kNormalizeIntoSubfolder;
  if (!besideInput && !subfolder && !IsDirectory(folder))
    return {};

  std::vector<std::string> paths;
  for (std::size_t i = 0; i < source.files.size(); ++i)
  {
    const std::string& input = source.files[i];
    const std::string channelName = i < source.channelNames.size() ? source.channelNames[i] : std::string();
    std::string output;
    if (besideInput)
      output = WithoutExtension(StripNameSuffix(input, channelName));
    else if (subfolder)
    {
      const std::string target = input.substr(0, NameStart(input)) + "Normalized";
      // The second look accepts a folder that something else created between the first look and
      // the failed create.
      if (!IsDirectory(target) && !CreateDirectoryUTF8(target) && !IsDirectory(target))
        return {};
      output = target + "/" + StemOf(input, channelName);
    }
    else
      output = (folder.back() == '/' ? folder : folder + "/") + StemOf(input, channelName);
    if (rename)
      output += " (" + summary + ")";
    output += channelName + ".wav";
    paths.push_back(std::move(output));
  }
  return paths;
}

std::string SplitChannelPath(const std::string& path, const std::string& channelName)
{
  const std::string stem = WithoutExtension(path);
  // stem is a prefix of path, so its length marks where the extension begins; without an extension
  // nothing follows the channel name.
  return stem + "." + channelName + path.substr(stem.size());
}
