// libFuzzer target: the histories block read path (plain, run-encoded, quantised and
// compressed, every stored version). The first input byte picks the encoding flags, the
// second the version; the rest is the chunk. Any crash, leak, hang or out-of-memory is
// a finding; a read must end in -1 with the histories empty, or in a bounded load.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "meter/core/history/HistoryCoder.h"
#include "engine/LoudnessMeter.h"

namespace {

constexpr int32_t kVersions[] = {20000, 20100, 20200, 20203, 20204, 20300, 20400, 20502,
                                 20503, 20505, 20506, 20507, 20510, 20514};

bool Empty(const LoudnessMeter& engine)
{
  return engine.momentaryDb.Length() == 0 && engine.states100.Length() == 0 && engine.speechFlags.Length() == 0 &&
         engine.Dialogue().States().Length() == 0 && engine.loudnessRangeDb.Length() == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
  static LoudnessMeter* engine = [] {
    auto* e = new LoudnessMeter(LoudnessMeterOwner{}, nullptr);
    e->SetSampleRate(48000.0);
    e->Reset();
    return e;
  }();
  static HistoryCoder coder;
  if (size < 2 || size > (1u << 24)) return 0;
  const bool compressed = data[0] & 1;
  const bool quantised = data[0] & 2;
  const bool legacyContainers = data[0] & 4;
  const int32_t version = kVersions[data[1] % (sizeof kVersions / sizeof kVersions[0])];
  StateChunk chunk;
  chunk.PutBytes(data + 2, static_cast<int>(size - 2));
  chunk.legacyContainers = legacyContainers;
  std::vector<float> loudnessBins(64), plrBins(64);
  coder.SetOutputChunk(chunk);
  int result = 0;
  if (compressed && coder.InflateBlock(0) < 0) {
    HistoryCoder::ResetHistories(*engine, loudnessBins, plrBins);
    result = -1;
  }
  if (result == 0) {
    const int read = quantised ? coder.ReadQuantisedHistories(0, *engine, loudnessBins, plrBins, version)
                               : coder.ReadHistories(0, *engine, loudnessBins, plrBins, version);
    result = compressed ? coder.EndCompressedBlock(read) : read;
  }
  if (result < 0 && !Empty(*engine)) std::abort();
  if (result > chunk.Size()) std::abort();
  return 0;
}
