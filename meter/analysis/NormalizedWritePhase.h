#pragma once

#include "meter/analysis/FileReadouts.h"
#include "meter/analysis/NormalizeSource.h"
#include "meter/analysis/NormalizedWavWriter.h"

#include <cstdint>
#include <string>
#include <vector>

// The reader as the write phase uses it: the input decoded once more from its start.
class NormalizedBlockSource
{
public:
  virtual ~NormalizedBlockSource() = default;
  // Back to the first frame, in blocks of blockFrames. False: the input cannot be read again.
  virtual bool Rewind(int blockFrames) = 0;
  virtual bool CancelRequested() const = 0;
  // The next block, interleaved, which the phase may change in place; 0 frames at the end.
  // False: decoding failed.
  virtual bool ReadBlock(float*& interleaved, int& frames) = 0;
  // After each written block: the frames written so far (progress, remaining time).
  virtual void Written(uint64_t frames) = 0;
};

enum class NormalizedWriteOutcome
{
  Written,
  FolderMissing,
  CannotWrite,
  ReadFailed,
  Cancelled,
};

// The job's error code of an outcome: 0, 4, 2, 3 and -1 (cancelled, state 9).
int JobErrorOf(NormalizedWriteOutcome outcome);

struct NormalizedWriteRequest
{
  // The normalisation folder choice (see MakeNormalizedOutputPaths).
  std::string folder;
  // "RENAME NORMALIZED FILE" with the summary of the verified measurement.
  bool rename = false;
  std::string summary;
  NormalizedWriteOptions options;
  // The total gain of the verify step, as a factor.
  double gain = 1.0;
  int blockFrames = 4096;
};

struct NormalizedWriteResult
{
  NormalizedWriteOutcome outcome = NormalizedWriteOutcome::CannotWrite;
  // The files written, when Written.
  std::vector<std::string> paths;
};

// The write phase's file side: the output names, the files, every block gained and written,
// the files completed. On every outcome but Written nothing is left behind.
NormalizedWriteResult RunNormalizedWrite(NormalizedBlockSource& input, const NormalizeSource& source,
                                         const FileReadouts& readouts, const NormalizedWriteRequest& request);
