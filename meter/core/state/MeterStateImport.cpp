// "IMPORT" of a state file. The file is untrusted: the current measurement is kept in a
// backup until the file's state has been read completely, and comes back when it fails.
#include "meter/core/state/MeterStateCoder.h"

#include "WDL/IPlug/IPlugBase.h"
#include "meter/core/ParameterIndex.h"
#include "platform/posix/FileUtils.h"

#include <cstring>

namespace
{
constexpr const char* kCannotLoadText = "The file cannot be loaded.";

bool ReadStateFile(const std::string& path, StateChunk& chunk)
{
  utf8::ifstream file(path, std::ios::binary);
  if (!file.is_open())
    return false;
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  if (size <= 0 || size > MeterStateCoder::kMaxStateFileBytes)
    return false;
  file.seekg(0, std::ios::beg);
  if (!chunk.Resize(static_cast<int>(size)))
    return false;
  file.read(reinterpret_cast<char*>(chunk.GetData()), static_cast<std::streamsize>(size));
  return static_cast<std::streamoff>(file.gcount()) == size && !file.bad();
}

void CopyChunk(const StateChunk& from, StateChunk& to)
{
  to.Clear();
  to.PutBytes(from.GetData(), from.Size());
}
} // namespace

bool MeterStateCoder::ImportStateFile(const char* path, std::string& errorText)
{
  StateChunk file(StateChunk::kDefaultGranularity);
  if (!path || !ReadStateFile(path, file))
  {
    errorText = kCannotLoadText;
    return false;
  }

  RecursiveSpinLock& lock = mPlug.GetSpinLock();
  lock.Lock();
  // What a failed import puts back: the measurement with its histories, both memories and
  // the parameters (the meter keeps its own settings in every case).
  StateChunk savedMeasurement(StateChunk::kDefaultGranularity);
  StateChunk savedMemoryA(StateChunk::kDefaultGranularity), savedMemoryB(StateChunk::kDefaultGranularity);
  StateChunk savedParams(StateChunk::kDefaultGranularity);
  WriteMeasurementState(savedMeasurement, true);
  CopyChunk(mGraphMemoryA, savedMemoryA);
  CopyChunk(mGraphMemoryB, savedMemoryB);
  mPlug.SerializeParams(savedParams);
  const int currentAb = static_cast<int>(mPlug.GetParam(Param::StateAB)->Value());

  mImportRunning.store(1, std::memory_order_release);
  const int loaded = LoadState(file, 0);
  mImportRunning.store(0, std::memory_order_release);
  // The file's A/B flag: the parameter block sets parameter 80 to it.
  const int fileAb = static_cast<int>(mPlug.GetParam(Param::StateAB)->Value());
  mPlug.UnserializeParams(savedParams, 0);

  bool imported = loaded >= 0;
  if (imported && fileAb != currentAb)
  {
    // The live measurement is the file's active state; the meter keeps its own active
    // side, so the live state goes into its memory and the other one comes back live.
    StateChunk& fileInactive = fileAb != 0 ? mGraphMemoryA : mGraphMemoryB;
    StateChunk& fileActive = fileAb != 0 ? mGraphMemoryB : mGraphMemoryA;
    StateChunk other(StateChunk::kDefaultGranularity);
    CopyChunk(fileInactive, other);
    fileActive.Clear();
    WriteMeasurementState(fileActive, true);
    if (other.Size() > 0)
      imported = ReadMeasurementState(other, 0) >= 0;
    else
      mOwner.resetMeasurement();
  }
  if (!imported)
  {
    ReadMeasurementState(savedMeasurement, 0);
    CopyChunk(savedMemoryA, mGraphMemoryA);
    CopyChunk(savedMemoryB, mGraphMemoryB);
    errorText = kCannotLoadText;
  }
  lock.Unlock();
  return imported;
}
