/*
 * Converts float blocks to the chosen format and streams them into temporary files that take their
 * final names only at the end. Open claims the names, settles the format and writes provisional
 * headers; WriteBlock appends audio; Finish adds the trailer and the true header, then renames.
 * mFiles records what must be undone: a failure while opening or finishing files goes through
 * Abandon, which deletes what is listed there, while a failed WriteBlock leaves that to the caller
 * or the destructor.
 */
#include "meter/analysis/NormalizedWavWriter.h"

#include "meter/analysis/BextMetadata.h"
#include "meter/analysis/ExclusiveFileClaim.h"
#include "meter/analysis/NormalizedOutputPaths.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace
{
NormalizedFormat AutoFormatOf(const NormalizeSource& source)
{
  if (!source.wavInput || source.formatTag != kWavFormatPcm)
    return NormalizedFormat::Float32;
  switch (source.bitsPerSample)
  {
  case 8:
    return NormalizedFormat::Pcm8;
  case 16:
    return NormalizedFormat::Pcm16;
  case 24:
    return NormalizedFormat::Pcm24;
  case 32:
    return NormalizedFormat::Pcm32;
  default:
    return NormalizedFormat::Float32;
  }
}

// A negative offset writes at the file position; any other writes at that offset and leaves the
// position alone. A short write goes on with the rest, and a result of 0 counts as failure, so the
// loop cannot spin.
bool WriteAll(int fd, const uint8_t* bytes, std::size_t count, off_t offset = -1)
{
  while (count > 0)
  {
    const ssize_t written = offset < 0 ? ::write(fd, bytes, count) : ::pwrite(fd, bytes, count, offset);
    if (written < 0 && errno == EINTR)
      continue;
    if (written <= 0)
      return false;
    bytes += written;
    count -= static_cast<std::size_t>(written);
    if (offset >= 0)
      offset += written;
  }
  return true;
}

bool WriteAll(int fd, const std::string& bytes, off_t offset = -1)
{
  return WriteAll(fd, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), offset);
}
} // namespace

NormalizedWavWriter::~NormalizedWavWriter()
{
  Abandon();
}

ChosenWavFormat NormalizedWavWriter::ChooseFormat(const NormalizeSource& source, NormalizedFormat format,
                                                  bool splitChannels, bool withBext, uint64_t riffLimit)
{
  ChosenWavFormat chosen;
  WavContainer container = WavContainer::Riff;
  if (format == NormalizedFormat::Auto)
  {
    format = AutoFormatOf(source);
    // Only Auto keeps the input's container; an explicit format starts from RIFF even when the
    // input was something else.
    if (source.wavInput)
      container = source.container;
  }
  chosen.format = format;
  chosen.data.formatTag = FormatTagOf(format);
  chosen.data.bitsPerSample = static_cast<uint16_t>(BitsOf(format));
  chosen.data.channels = static_cast<uint16_t>(splitChannels ? 1 : source.channels);
  chosen.data.sampleRate = static_cast<uint32_t>(source.sampleRate);
  chosen.dataBytes = static_cast<uint64_t>(chosen.data.BlockAlign()) * source.frames;
  chosen.data.container = ContainerForSize(container, withBext, chosen.dataBytes, riffLimit);
  return chosen;
}

bool NormalizedWavWriter::Open(const std::vector<std::string>& paths, const NormalizeSource& source,
                               const FileReadouts& readouts, const NormalizedWriteOptions& options)
{
  Abandon();
  if (paths.empty() || source.channels < 1)
    return false;
  const std::vector<std::string>& names = options.layoutChannelNames;
  // A multi-mono input is split whatever the options say; other inputs need at least two channels
  // and one layout name for each.
  mSplit = source.multiMono || (options.alwaysSplit && source.channels >= 2 &&
                                names.size() == static_cast<std::size_t>(source.channels));
  std::vector<std::string> wanted = paths;
  if (mSplit && !source.multiMono)
  {
    wanted.clear();
    for (const std::string& name : names)
      wanted.push_back(SplitChannelPath(paths.front(), name));
  }
  if (!mSplit)
    wanted.resize(1);
  // A multi-mono set has one path per file; each file holds one channel.
  if (mSplit && wanted.size() != static_cast<std::size_t>(source.channels))
    return false;

  mChannels = source.channels;
  mRiffLimit = options.riffLimit;
  mFramesWritten = 0;
  mFormat = ChooseFormat(source, options.format, mSplit, options.writeBext, options.riffLimit);
  for (std::string& path : wanted)
    if (!OpenFile(std::move(path), source, readouts, options))
    {
      Abandon();
      return false;
    }
  return true;
}

bool NormalizedWavWriter::OpenFile(std::string path, const NormalizeSource& source, const FileReadouts& readouts,
                                   const NormalizedWriteOptions& options)
{
  if (path.empty() || ClaimUniqueFile(path) != FileClaim::Claimed)
    return false;
  mPaths.push_back(path);
  // Recorded only after the claim: Abandon unlinks every finalPath in mFiles, so an unclaimed name
  // there could delete a file that already existed.
  OutputFile& file = mFiles.emplace_back();
  file.finalPath = std::move(path);
  file.fd = CreateTemporaryBeside(file.finalPath, file.tempPath);
  if (file.fd < 0)
    return false;
  if (options.writeBext)
    file.bext = MakeNormalizedBext(readouts, options.dialogue, source.timeReference).Bytes();
  // file.bext stays stored because Complete must build a header of the same length; a longer one
  // would overwrite the first samples.
  return WriteAll(file.fd, WavHeaderBytes(mFormat.data, file.bext, mFormat.dataBytes, source.frames));
}

bool NormalizedWavWriter::WriteBytes(OutputFile& file, const uint8_t* bytes, std::size_t count)
{
  if (!WriteAll(file.fd, bytes, count))
    return false;
  file.dataBytes += count;
  return true;
}

bool NormalizedWavWriter::WriteBlock(const float* interleaved, int frames)
{
  // An empty block succeeds even without open files, but audio with nowhere to go fails.
  if (mFiles.empty() || frames < 1)
    return frames < 1;
  const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(mChannels);
  const std::size_t sampleBytes = static_cast<std::size_t>(BitsOf(mFormat.format) / 8);
  if (!mSplit)
  {
    mBytes.resize(count * sampleBytes);
    ConvertSamples(mFormat.format, interleaved, count, mBytes.data());
    if (!WriteBytes(mFiles.front(), mBytes.data(), mBytes.size()))
      return false;
  }
  else
  {
    mChannelSamples.resize(static_cast<std::size_t>(frames));
    mBytes.resize(mChannelSamples.size() * sampleBytes);
    for (std::size_t k = 0; k < mFiles.size(); ++k)
    {
      // Takes every mChannels-th sample: of two channels, k = 1 reads positions 1, 3, 5. Open made
      // sure that there is one file per channel.
      for (std::size_t j = 0; j < mChannelSamples.size(); ++j)
        mChannelSamples[j] = interleaved[k + j * static_cast<std::size_t>(mChannels)];
      ConvertSamples(mFormat.format, mChannelSamples.data(), mChannelSamples.size(), mBytes.data());
      if (!WriteBytes(mFiles[k], mBytes.data(), mBytes.size()))
        return false;
    }
  }
  mFramesWritten += static_cast<uint64_t>(frames);
  return true;
}

bool NormalizedWavWriter::Complete(OutputFile& file)
{
  // The reader delivers the whole input, which may be longer than its announced frames; a RIFF
  // size field cannot hold more than the limit.
  if (mFormat.data.container == WavContainer::Riff && RiffSizeOf(!file.bext.empty(), file.dataBytes) > mRiffLimit)
    return false;
  const std::string header = WavHeaderBytes(mFormat.data, file.bext, file.dataBytes, mFramesWritten);
  // The trailer goes to the file position, right after the audio; then the real header replaces
  // the provisional one at offset 0.
  if (!WriteAll(file.fd, WavTrailerBytes(mFormat.data, file.dataBytes)) || !WriteAll(file.fd, header, 0))
    return false;
  const int fd = file.fd;
  // Cleared before the close, so Abandon does not close the same descriptor again if the close
  // fails.
  file.fd = -1;
  if (::close(fd) != 0)
    return false;
  if (std::rename(file.tempPath.c_str(), file.finalPath.c_str()) != 0)
    return false;
  file.tempPath.clear();
  return true;
}

bool NormalizedWavWriter::Finish()
{
  for (OutputFile& file : mFiles)
    if (!Complete(file))
    {
      // Files already renamed are still in mFiles, so a set whose second file fails loses its
      // first one too.
      Abandon();
      return false;
    }
  // Emptying the list is what keeps the files, because the destructor calls Abandon; mPaths stays
  // readable.
  mFiles.clear();
  return true;
}

void NormalizedWavWriter::Abandon()
{
  for (OutputFile& file : mFiles)
  {
    if (file.fd >= 0)
      ::close(file.fd);
    if (!file.tempPath.empty())
      ::unlink(file.tempPath.c_str());
    ::unlink(file.finalPath.c_str());
  }
  mFiles.clear();
  mPaths.clear();
}

