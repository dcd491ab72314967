#pragma once
// Writes and reads the histories block of a measurement state: the two distribution bin
// lists and every series of the engine and its dialogue sub-meter, in the encoding the
// state's version word selects, optionally inside one zlib block. Runs under the
// plug-in lock (the caller's); block processing does not touch the series meanwhile.
//
// Reads trust no number: sizes, counts, offsets and indices are bounded by the bytes
// left in the chunk and by kHistoryIndexLimit (the engine's own bound, so every history
// it can record loads); a structural fault returns -1 with the histories reset.

#include <cstdint>
#include <vector>

#include "engine/LoudnessMeter.h"
#include "meter/core/history/ContainerSplitter.h"
#include "WDL/IPlug/StateChunk.h"

class HistoryCoder {
public:
  static constexpr int kScratchGranularity = 4096;
  static constexpr int32_t kInitialVersion = 20000;
  static constexpr int64_t kBlockLength = 1024;
  static constexpr size_t kSilentRangeCapacity = 128;

  // Version words at which the block's layout changed.
  static constexpr int32_t kLastInt32StatesVersion = 20203;  // states and flags as int32
  static constexpr int32_t kDialogueSeriesVersion = 20400;   // series 14 to 18
  static constexpr int32_t kSeriesStartVersion = 20503;      // series 19 to 22, int32 start, offsets
  static constexpr int32_t kRunEncodingVersion = 20507;
  // Distribution bin lists are display-sized (a few thousand bins at most).
  static constexpr int64_t kMaxBinCount = int64_t(1) << 20;
  // Deflate cannot expand more than 1032:1; a larger stated raw size is a lie, refused
  // before anything is allocated.
  static constexpr int64_t kMaxInflateRatio = 1032;

  HistoryCoder();

  // Makes `chunk` the output and the current chunk (start of every state write or read).
  void SetOutputChunk(StateChunk& chunk);
  StateChunk* OutputChunk() const { return output_; }
  StateChunk* CurrentChunk() const { return current_; }
  StateChunk& ScratchChunk() { return scratch_; }
  void SetVersion(int32_t version) { version_ = version; }
  int32_t Version() const { return version_; }
  // Set while a state of version 20203 or older is read.
  void SetOldStates(bool oldStates) { oldStates_ = oldStates ? 1 : 0; }
  bool OldStates() const { return oldStates_ != 0; }
  ContainerSplitter& Splitter() { return splitter_; }
  const ContainerSplitter& Splitter() const { return splitter_; }

  // Appends series 1 to 22 to the current chunk; when it is read-only (the measuring
  // pass of an uncompressed save) the silent ranges are found first. The new length of
  // the current chunk, or -1 when it cannot grow.
  int WriteHistories(const LoudnessMeter& engine, const std::vector<float>& loudnessBins,
                     const std::vector<float>& plrBins, int32_t version);
  // Reads the block at `position` of the current chunk in the plain or run encodings;
  // the next position, or -1 (every series and both bin lists cleared).
  int ReadHistories(int position, LoudnessMeter& engine, std::vector<float>& loudnessBins,
                    std::vector<float>& plrBins, int32_t version);
  // The same for the quantised encoding of older states.
  int ReadQuantisedHistories(int position, LoudnessMeter& engine, std::vector<float>& loudnessBins,
                             std::vector<float>& plrBins, int32_t version);

  // Compressed block: BeginCompressedWrite empties the scratch chunk and makes it
  // current; CompressScratch appends int32 raw size, int32 packed size and the zlib
  // stream (level 1) to the output, makes it current again and returns its length (-1
  // when it cannot grow or compression fails).
  void BeginCompressedWrite();
  int CompressScratch();
  // Inflates the block at `position` of the output into the scratch chunk and makes it
  // current: 0 (where the histories begin), or -1 with the output still current.
  int InflateBlock(int position);
  // Makes the output current again: the position after the block, or -1 when `result`
  // (that of the histories read) is -1.
  int EndCompressedBlock(int result);

  // One series in the encoding the version word selects (mode: the silent-range ends it
  // uses, ContainerSplitter::Mode). Puts return the new length or -1; gets the next
  // position or -1.
  int PutFloatHistory(const FloatHistory& series, int32_t mode);
  int PutByteHistory(const ByteHistory& series, int32_t mode);
  int GetFloatHistory(FloatHistory& series, int position);
  int GetByteHistory(ByteHistory& series, int position);

  // Empties every series of the engine and its dialogue sub-meter (the gated sets follow)
  // and zeroes the bins.
  static void ResetHistories(LoudnessMeter& engine, std::vector<float>& loudnessBins, std::vector<float>& plrBins);

private:
  int PutFloatList(const std::vector<float>& values);
  int GetFloatList(int position);
  int PutStates(const ByteHistory& series, int32_t mode);
  int GetStates(ByteHistory& series, int position);
  int PutBins(const std::vector<float>& bins);
  int GetBins(std::vector<float>& bins, int position);
  int ReadSeriesBlock(int position, LoudnessMeter::HistoryRestore& restore, std::vector<float>& loudnessBins,
                      std::vector<float>& plrBins);
  int ReadQuantisedBlock(int position, LoudnessMeter::HistoryRestore& restore, std::vector<float>& loudnessBins,
                         std::vector<float>& plrBins);
  // Series absent from older states, rebuilt empty to the lengths of those read.
  void RebuildMissingSeries(LoudnessMeter::HistoryRestore& restore) const;

  StateChunk* output_ = nullptr;
  StateChunk* current_ = nullptr;
  StateChunk scratch_{kScratchGranularity};
  uint8_t oldStates_ = 0;
  int32_t savedPosition_ = 0;
  int32_t version_ = kInitialVersion;
  ContainerSplitter splitter_{kBlockLength, true, ContainerSplitter::kNoSilentRanges, kSilentRangeCapacity};
  std::vector<float> listScratch_;
  std::vector<uint8_t> packScratch_;
};
