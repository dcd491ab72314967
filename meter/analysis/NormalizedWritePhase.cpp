/*
 * Decodes the input once more, applies the gain and hands every block to the writer. Names are
 * made first, then the files, then the input is rewound, and blocks follow until one comes back
 * empty. The writer is a local object, so each early return after its Open destroys it and thereby
 * deletes what it had opened; only a successful Finish keeps the files.
 */
#include "meter/analysis/NormalizedWritePhase.h"

#include "meter/analysis/NormalizedOutputPaths.h"

int JobErrorOf(NormalizedWriteOutcome outcome)
{
  switch (outcome)
  {
  case NormalizedWriteOutcome::Written:
    return 0;
  case NormalizedWriteOutcome::FolderMissing:
    return 4;
  case NormalizedWriteOutcome::CannotWrite:
    return 2;
  case NormalizedWriteOutcome::ReadFailed:
    return 3;
  case NormalizedWriteOutcome::Cancelled:
    return -1;
  }
  return 2;
}

NormalizedWriteResult RunNormalizedWrite(NormalizedBlockSource& input, const NormalizeSource& source,
                                         const FileReadouts& readouts, const NormalizedWriteRequest& request)
{
  NormalizedWriteResult result;
  const std::vector<std::string> wanted =
      MakeNormalizedOutputPaths(source, request.folder, request.summary, request.rename);
  if (wanted.empty())
  {
    result.outcome = NormalizedWriteOutcome::FolderMissing;
    return result;
  }
  NormalizedWavWriter writer;
  // result starts as CannotWrite, so the returns that set no outcome report a writing failure.
  if (!writer.Open(wanted, source, readouts, request.options))
    return result;
  if (!input.Rewind(request.blockFrames))
  {
    result.outcome = NormalizedWriteOutcome::ReadFailed;
    return result;
  }
  uint64_t done = 0;
  for (;;)
  {
    if (input.CancelRequested())
    {
      result.outcome = NormalizedWriteOutcome::Cancelled;
      return result;
    }
    float* block = nullptr;
    int frames = 0;
    if (!input.ReadBlock(block, frames))
    {
      result.outcome = NormalizedWriteOutcome::ReadFailed;
      return result;
    }
    if (frames < 1)
      break;
    const std::size_t count = static_cast<std::size_t>(frames) * static_cast<std::size_t>(source.channels);
    // Multiplied in double and narrowed once, in the input's own buffer, which the writer then
    // reads.
    for (std::size_t i = 0; i < count; ++i)
      block[i] = static_cast<float>(block[i] * request.gain);
    if (!writer.WriteBlock(block, frames))
      return result;
    done += static_cast<uint64_t>(frames);
    input.Written(done);
  }
  result.paths = writer.Paths();
  if (!writer.Finish())
  {
    // Finish has already deleted the files, so the names copied before it must not be reported.
    result.paths.clear();
    return result;
  }
  result.outcome = NormalizedWriteOutcome::Written;
  return result;
}
