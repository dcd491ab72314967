#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The drop zone: the members the meter core sets. The file job, its pool and the drop
// handling come with the file analysis.
class DragAndDrop
{
public:
  // Folder for normalised files, copied from the NORMALIZE page's folder menu. GUI thread.
  void SetNormalizationPath(const std::string& path) { mNormalizationPath = path; }
  const std::string& GetNormalizationPath() const { return mNormalizationPath; }
  // Results of an analysed file are shown; parameter 104 clears it.
  void SetResultsShown(bool shown) { mResultsShown.store(shown ? 1 : 0, std::memory_order_release); }
  bool AreResultsShown() const { return mResultsShown.load(std::memory_order_acquire) != 0; }
  // A state-file load is marked with Quorvan_Meter::SetStateFileLoading, the one flag the
  // state chunk reads.

private:
  std::string mNormalizationPath;
  std::atomic<uint8_t> mResultsShown{0};
};
