/*
 * Turns one byte string into scratch files, drives an AudioFileReader over them and returns the
 * first broken property as text. CheckAudioFileBytes decodes the leading mode byte, writes the
 * files and opens them. A refused open only has its state and error checked, while an accepted one
 * goes on to CheckOpenedReader. That calls Prepare, then ReadPass, Seek(0) and ReadPass again, and
 * compares the two Pass records. AudioFileInput and MultiMonoInput build inputs in the layout that
 * CheckAudioFileBytes takes apart, so the two sides must change together.
 */
#include "fuzz/checks/AudioFileCheck.h"

#include "fuzz/checks/ScratchFile.h"

#include "engine/ChannelLayouts.h"
#include "meter/analysis/AudioFileReader.h"
#include "meter/analysis/JobCodes.h"

#include <cstring>
#include <vector>

namespace
{
// The file job's block size.
constexpr int32_t kBlockFrames = 4096;

// Indexed by the numeric AudioFileMode, so the order must follow the enum. MultiMono (7) has no
// entry and must not be used as an index.
const char* const kExtensions[] = {".wav", ".w64", ".rf64", ".flac", ".ogg", ".mp3", ""};

// The frames of one pass and a bitwise digest of every sample, so that two passes compare.
struct Pass
{
  uint64_t frames = 0;
  uint64_t digest = 1469598103934665603ull;
  bool failed = false;
};

// Reads blocks until the data ends or decoding fails. A non-empty return is a finding; an empty
// one means either a proper end or, with pass.failed set, a decoding error reported as it should
// be, so callers have to look at both.
std::string ReadPass(AudioFileReader& reader, Pass& pass)
{
  const size_t channels = static_cast<size_t>(reader.Channels());
  for (;;)
  {
    if (!reader.ReadBlock())
    {
      if (reader.GetState() != JobState::kFailed || reader.GetError() != JobError::kDecoding)
        return "a failed read gave state " + std::to_string(reader.GetState()) + " error " +
               std::to_string(reader.GetError());
      pass.failed = true;
      return {};
    }
    const int64_t frames = reader.FramesInBlock();
    if (frames < 0 || frames > reader.BlockFrames())
      return "a block of " + std::to_string(frames) + " frames";
    if (reader.GetProgress() < 0 || reader.GetProgress() > 100)
      return "progress " + std::to_string(reader.GetProgress());
    // A successful read of zero frames marks the end. Only here must the frame count be exact
    // rather than estimated, and the progress 100.
    if (frames == 0)
    {
      if (reader.Frames() != pass.frames || reader.FramesEstimated() || reader.GetProgress() != 100)
        return "the end of the data does not give the frames delivered";
      return {};
    }
    const float* samples = reader.Interleaved();
    for (size_t k = 0; k < static_cast<size_t>(frames) * channels; ++k)
    {
      // The sample's bits are compared, not its value: a NaN then matches itself, and 0.0 differs
      // from -0.0.
      uint32_t bits = 0;
      std::memcpy(&bits, &samples[k], sizeof bits);
      // The multiplication wraps modulo 2^64, and mixing before multiplying makes the digest
      // depend on sample order.
      pass.digest = (pass.digest ^ bits) * 1099511628211ull;
    }
    // The block buffer keeps its full size on a short read. With 1000 stereo frames in a block of
    // 4096, samples 2000 to 8191 must be zero.
    for (size_t k = static_cast<size_t>(frames) * channels; k < static_cast<size_t>(reader.BlockFrames()) * channels; ++k)
      if (samples[k] != 0.0f)
        return "a sample past the block's frames is not zero";
    pass.frames += static_cast<uint64_t>(frames);
    if (reader.Position() != pass.frames)
      return "the position differs from the frames delivered";
  }
}

// Expects a reader fresh from a successful open. framesRead is written only after a complete first
// pass, so a refused preparation or a decoding failure leaves the caller's 0.
std::string CheckOpenedReader(AudioFileReader& reader, uint64_t& framesRead)
{
  if (reader.GetState() != JobState::kOpening || reader.GetError() != JobError::kNone)
    return "an opened file is not in the opening state";
  if (!IsSupportedChannelCount(reader.Channels()))
    return "an opened file has " + std::to_string(reader.Channels()) + " channels";
  if (reader.SampleRate() <= 0)
    return "an opened file has sample rate " + std::to_string(reader.SampleRate());
  if (!reader.Prepare(kBlockFrames))
  {
    const int32_t error = reader.GetError();
    if (reader.GetState() != JobState::kFailed || (error != JobError::kWriting && error != JobError::kLowMemory))
      return "a refused preparation gave error " + std::to_string(error);
    return {};
  }
  Pass first;
  // A first pass that ended in a proper decoding error returns the empty failure here, which is no
  // finding, and there is no second pass.
  if (std::string failure = ReadPass(reader, first); !failure.empty() || first.failed)
    return failure;
  framesRead = first.frames;
  if (!reader.Seek(0))
    return {};
  // The normalising pass reads the file again: it must see what the analysis saw.
  reader.SetState(JobState::kOpening);
  reader.SetProgress(0);
  Pass second;
  if (std::string failure = ReadPass(reader, second); !failure.empty())
    return "second pass: " + failure;
  // The same bytes were decoded to the end once, so even a properly reported error is a finding
  // now.
  if (second.failed)
    return "the second pass failed where the first did not";
  // libmpg123 decodes some damaged streams from uninitialised memory of its own, so their
  // samples may differ from pass to pass; their frame count may not.
  const bool samplesRepeat = reader.Kind() != DecoderKind::Mp3;
  if (second.frames != first.frames || (samplesRepeat && second.digest != first.digest))
    return "the second pass delivered other frames (" + std::to_string(second.frames) + " after " +
           std::to_string(first.frames) + ")";
  return {};
}
} // namespace

std::string AudioFileInput(AudioFileMode mode, std::string_view file)
{
  return static_cast<char>(mode) + std::string(file);
}

// An empty third file means a set of two. Three files in the given order make the option byte 1 |
// 2 = 3. The lengths have to be equal because no sizes are stored and the check splits the bytes
// evenly.
std::string MultiMonoInput(bool keepGivenOrder, std::string_view first, std::string_view second, std::string_view third)
{
  const bool three = !third.empty();
  std::string input;
  input += static_cast<char>(AudioFileMode::MultiMono);
  input += static_cast<char>((three ? 1 : 0) | (keepGivenOrder ? 2 : 0));
  input += first;
  input += second;
  input += third;
  return input;
}

std::string CheckAudioFileBytes(std::string_view bytes, const std::string& folder, uint64_t* framesRead)
{
  uint64_t ignored = 0;
  uint64_t& frames = framesRead ? *framesRead : ignored;
  // Cleared before any early return, so a caller's old count cannot survive a refused input.
  frames = 0;
  if (bytes.empty())
    return {};
  // Modulo 8 gives every byte a mode, for example 11 becomes 3, Flac. The cast to uint8_t comes
  // first because a signed char could give a negative remainder.
  const auto mode = static_cast<AudioFileMode>(static_cast<uint8_t>(bytes[0]) % 8);
  AudioFileReader reader(nullptr);
  if (mode != AudioFileMode::MultiMono)
  {
    const std::string path = folder + "/input" + kExtensions[static_cast<int>(mode)];
    if (!WriteScratchFile(path, bytes.substr(1)))
      return {}; // nothing to read (a full scratch disk is no finding)
    if (!reader.Open(path))
    {
      const int32_t error = reader.GetError();
      if (reader.GetState() != JobState::kFailed || (error != JobError::kDecoding && error != JobError::kChannelCount))
        return "a refused file gave state " + std::to_string(reader.GetState()) + " error " + std::to_string(error);
      return {};
    }
    return CheckOpenedReader(reader, frames);
  }

  if (bytes.size() < 2)
    return {};
  const uint8_t options = static_cast<uint8_t>(bytes[1]);
  const size_t count = 2 + (options & 1);
  const bool keepGivenOrder = (options & 2) != 0;
  const std::string_view rest = bytes.substr(2);
  // Named for the default layout's channels of the count, so that the set matches.
  const std::vector<std::string> names =
      ChannelNamesForLayout(AutomaticLayout{}, DefaultLayoutForChannelCount(static_cast<int>(count)));
  std::vector<std::string> files;
  // With 11 bytes for two files, part is 5 and the files get 5 and 6 bytes. With fewer bytes than
  // files, part is 0 and all but the last are empty.
  const size_t part = rest.size() / count;
  for (size_t k = 0; k < count; ++k)
  {
    const std::string path = folder + "/Mix." + (k < names.size() ? names[k] : std::to_string(k + 1)) + ".wav";
    const std::string_view bytesOfFile = rest.substr(k * part, k + 1 < count ? part : std::string_view::npos);
    if (!WriteScratchFile(path, bytesOfFile))
      return {};
    files.push_back(path);
  }
  if (!reader.OpenMultiMono(files, keepGivenOrder, -1))
  {
    const int32_t error = reader.GetError();
    // A set may be refused for two reasons a single file may not: kMultiMonoSet and
    // kMultiMonoNotMono.
    if (reader.GetState() != JobState::kFailed ||
        (error != JobError::kDecoding && error != JobError::kChannelCount && error != JobError::kMultiMonoSet &&
         error != JobError::kMultiMonoNotMono))
      return "a refused multi-mono set gave state " + std::to_string(reader.GetState()) + " error " +
             std::to_string(error);
    return {};
  }
  return CheckOpenedReader(reader, frames);
}
