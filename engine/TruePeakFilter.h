// True (inter-sample) peak of one channel by 4x oversampling with a polyphase FIR, as
// ITU-R BS.1770 describes. Two coefficient sets: the standard's 48-tap interpolator
// ("eco", 12 taps per phase) and a longer 124-tap low-pass (31 taps per phase).
//
// Coefficient order everywhere: index 4 x tap + phase, tap 0 the oldest sample of the
// window, so one window sample feeds the four phases together.
//
// Samples must be finite: the engine measures non-finite input as 0 before it gets here
// (a NaN would stay in the window for 32 samples).
#pragma once

#include <cstdint>

class TruePeakFilter
{
public:
  static constexpr int kHistoryLength = 32;
  static constexpr int kPhases = 4;
  static constexpr int kEcoTapsPerPhase = 12;
  static constexpr int kLongTapsPerPhase = 31;
  static constexpr int kMaxTapsPerPhase = kLongTapsPerPhase;

  // The interleaved sets as the filter uses them: the long set is already multiplied by
  // 4 (the oversampling gain), the eco set is the standard's table unscaled.
  static const double* LongCoefficients();
  static const double* EcoCoefficients();
  static const double* Coefficients(bool eco) { return eco ? EcoCoefficients() : LongCoefficients(); }
  static int TapsPerPhase(bool eco) { return eco ? kEcoTapsPerPhase : kLongTapsPerPhase; }
  // Param::EcoTruePeakMode ("Eco True Peak Mode") picks the eco set at or above 0.5.
  static bool EcoFromParameter(double value) { return value >= 0.5; }

  // Position -1, no taps (results are |x| until a set is chosen), history zero.
  TruePeakFilter();

  // Chooses a set; the history is kept.
  void SetEco(bool eco);
  bool IsEco() const { return eco_; }
  int TapsPerPhase() const { return tapsPerPhase_; }

  // Position -1 and history zero.
  void Reset();

  // Audio thread: no allocation, locks or I/O. Takes one sample and returns the largest
  // of |x| and the four phase outputs, computed in double in the window's order.
  double Process(double sample);

  // Audio thread: no allocation, locks or I/O. Feeds frames samples and returns the
  // largest result Process would have returned for them (0 for no frames). The FIR runs
  // in single precision across output samples (relative error near 1e-6, far below
  // 0.001 dB); |x| enters in double, so the result is never below the sample peak. The
  // filter is left exactly as after the same samples through Process.
  double ProcessBlock(const double* samples, int frames);
  // ProcessBlock for samples that are all finite and at most limit in magnitude; else
  // returns -1 and leaves the filter as it was (the caller measures a cleaned copy). The
  // check rides on the pass that converts the samples to float; the samples are read
  // again in double only where their floats cannot settle the check or the result.
  double ProcessBlockWithin(const double* samples, int frames, double limit);

  // Audio thread: no allocation, locks or I/O. ProcessBlock over several channels, one
  // filter per channel; peaks[c] receives channel c's result.
  static void ProcessChannels(TruePeakFilter* filters, const double* const* channels, int channelCount,
                              int frames, double* peaks);

  // The latest samples, oldest first (count at most kHistoryLength), for inspection.
  void CopyHistory(double* out, int count) const;

private:
  // Runs of at most this many frames are filtered per pass of the block path; sized so
  // the float window stays on the stack.
  static constexpr int kBlockRunFrames = 512;

  // Each sample is written twice (at position and position + 32), so the window of the
  // latest taps is always contiguous and ends at position + 32.
  double history_[2 * kHistoryLength] = {};
  int32_t position_ = -1;
  const double* coefficients_ = nullptr;
  int tapsPerPhase_ = 0;
  bool eco_ = false;
};
