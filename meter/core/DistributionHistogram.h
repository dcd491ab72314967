#pragma once

#include "engine/NoValue.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// The bins of one distribution histogram: how many 100 Hz history positions hold a value
// in each slice of the scale. The plug-in's block processing counts into them; the
// distribution display reads them on the GUI thread without a lock (each bin is one
// whole float, so a reader is at most one update behind) and the measurement state
// writes and reads them whole.
class DistributionHistogram
{
public:
  static constexpr int kBinCount = 1000;

  // bin = trunc((value + offsetDb) x resolution); values at or below `emptyValue`
  // (within 0.001) are never counted; `zeroIsEmpty`: a value of exactly 0 is not either.
  DistributionHistogram(double resolution, double offsetDb, double emptyValue, bool zeroIsEmpty);

  int BinCount() const { return kBinCount; }
  double Resolution() const { return mResolution; }
  double OffsetDb() const { return mOffsetDb; }
  // The bin of a value, -1 when it is not counted or falls outside the table.
  int BinOf(double value) const;

  // Any thread; relaxed: readers need whole values, not an order.
  float Bin(int index) const { return mBins[static_cast<size_t>(index)].load(std::memory_order_relaxed); }
  // The value moves out of (-1) or into (+1) its bin; nothing for an uncounted value.
  void Add(double value, float delta);
  void Clear();
  void CopyTo(std::vector<float>& out) const;
  // Bins beyond the given ones become 0; extra given ones are ignored.
  void Assign(const std::vector<float>& in);

  // Engine 100 Hz index counted last and the one before it.
  int32_t CurrentIndex() const { return mCurrentIndex.load(std::memory_order_relaxed); }
  int32_t PreviousIndex() const { return mPreviousIndex.load(std::memory_order_relaxed); }
  void SeeIndex(int32_t index);

  // Set when a bin changed; the display takes it when it redraws.
  void MarkChanged() { mChanged.store(true, std::memory_order_release); }
  bool TakeChanged() { return mChanged.exchange(false, std::memory_order_acq_rel); }

  // Sample rate / 100, truncated: frames per history position.
  int UpdateStepFrames() const { return mUpdateStepFrames.load(std::memory_order_relaxed); }
  void SetUpdateStepFrames(int frames) { mUpdateStepFrames.store(frames, std::memory_order_relaxed); }

private:
  double mResolution;
  double mOffsetDb;
  double mEmptyValue;
  bool mZeroIsEmpty;
  std::unique_ptr<std::atomic<float>[]> mBins;
  std::atomic<int32_t> mCurrentIndex{0};
  std::atomic<int32_t> mPreviousIndex{0};
  std::atomic<bool> mChanged{false};
  std::atomic<int> mUpdateStepFrames{441};
};

// The meter's three histograms, with the layouts their displays draw.
struct DistributionHistograms
{
  // Short-term loudness: -70 to +30 LUFS in 0.1 LU bins.
  DistributionHistogram loudness{10.0, 70.0, -1e300, false};
  // Dynamics: 0 to 100 LU in 0.1 LU bins; 0 means no value.
  DistributionHistogram plr{10.0, 0.0, -1e300, true};
  // True peak: -150 to +50 dBTP in 0.2 dB bins; kNoValueDb and below means no peak.
  DistributionHistogram truePeak{5.0, 150.0, kNoValueDb, false};
};

inline DistributionHistogram::DistributionHistogram(double resolution, double offsetDb, double emptyValue, bool zeroIsEmpty)
    : mResolution(resolution), mOffsetDb(offsetDb), mEmptyValue(emptyValue), mZeroIsEmpty(zeroIsEmpty),
      mBins(new std::atomic<float>[kBinCount])
{
  Clear();
}

inline int DistributionHistogram::BinOf(double value) const
{
  if (!std::isfinite(value) || value <= mEmptyValue + 0.001 || (mZeroIsEmpty && value == 0.0))
    return -1;
  const double scaled = std::trunc((value + mOffsetDb) * mResolution);
  if (scaled < 0.0 || scaled >= kBinCount)
    return -1;
  return static_cast<int>(scaled);
}

// Audio thread: no allocation, locks or I/O. One writer at a time (the processing path
// and the resets, under the plug-in lock), so a load and a store are enough. A count
// never goes below 0.
inline void DistributionHistogram::Add(double value, float delta)
{
  const int bin = BinOf(value);
  if (bin < 0)
    return;
  std::atomic<float>& slot = mBins[static_cast<size_t>(bin)];
  const float updated = slot.load(std::memory_order_relaxed) + delta;
  slot.store(updated < 0.0f ? 0.0f : updated, std::memory_order_relaxed);
}

inline void DistributionHistogram::Clear()
{
  for (int i = 0; i < kBinCount; ++i)
    mBins[static_cast<size_t>(i)].store(0.0f, std::memory_order_relaxed);
  MarkChanged();
}

inline void DistributionHistogram::CopyTo(std::vector<float>& out) const
{
  out.resize(kBinCount);
  for (int i = 0; i < kBinCount; ++i)
    out[static_cast<size_t>(i)] = Bin(i);
}

inline void DistributionHistogram::Assign(const std::vector<float>& in)
{
  for (int i = 0; i < kBinCount; ++i)
    mBins[static_cast<size_t>(i)].store(static_cast<size_t>(i) < in.size() ? in[static_cast<size_t>(i)] : 0.0f,
                                        std::memory_order_relaxed);
  MarkChanged();
}

inline void DistributionHistogram::SeeIndex(int32_t index)
{
  mPreviousIndex.store(mCurrentIndex.load(std::memory_order_relaxed), std::memory_order_relaxed);
  mCurrentIndex.store(index, std::memory_order_relaxed);
}
