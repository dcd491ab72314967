/*
 * Measures the true peak of one channel, either sample by sample in double or block by block in
 * float runs of up to 512 frames. Both paths continue from the same ring of the last 32 samples,
 * so calls to them can be mixed on one stream. The coefficients are laid out at compile time as
 * doubles for the sample path and as plain and paired floats for the block kernels. Until SetEco
 * picks a set there are no taps, and the result is simply the largest |x|. The block path writes
 * to the ring only after its checks have passed, so a rejected block leaves no trace.
 */
#include "engine/TruePeakFilter.h"
#include "engine/TruePeakFilterKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{

constexpr int kEcoCount = TruePeakFilter::kPhases * TruePeakFilter::kEcoTapsPerPhase;
constexpr int kLongCount = TruePeakFilter::kPhases * TruePeakFilter::kLongTapsPerPhase;

// ITU-R BS.1770-4 Annex 2 interpolator, by phase, taps oldest first.
constexpr double kEcoByPhase[4][12] = {
    {0.001708984375, 0.010986328125, -0.0196533203125, 0.033203125, -0.0594482421875, 0.1373291015625,
     0.97216796875, -0.102294921875, 0.047607421875, -0.026611328125, 0.014892578125, -0.00830078125},
    {-0.0291748046875, 0.029296875, -0.0517578125, 0.089111328125, -0.16650390625, 0.465087890625,
     0.77978515625, -0.2003173828125, 0.1015625, -0.0582275390625, 0.0330810546875, -0.0189208984375},
    {-0.0189208984375, 0.0330810546875, -0.0582275390625, 0.1015625, -0.2003173828125, 0.77978515625,
     0.465087890625, -0.16650390625, 0.089111328125, -0.0517578125, 0.029296875, -0.0291748046875},
    {-0.00830078125, 0.014892578125, -0.026611328125, 0.047607421875, -0.102294921875, 0.97216796875,
     0.1373291015625, -0.0594482421875, 0.033203125, -0.0196533203125, 0.010986328125, 0.001708984375},
};

// First half of the symmetric 124-tap low-pass (h[123 - k] = h[k]), before the gain of 4.
constexpr double kLongHalf[62] = {
    -0.00010596953952139623, 0.0007195412224476867,  0.001122841174885641,    0.001453870923816645,
    0.001353454738394625,    0.000724302944681282,   -0.00023050786891214557, -0.001063551448041335,
    -0.001303313629267683,   -0.0007424312242663387, 0.000379162120558124,    0.001439088539205532,
    0.001754494043062283,    0.001002935226799133,   -0.000511457394750119,   -0.001947191994704186,
    -0.002376038449355541,   -0.001363951415040096,  0.0006714892704856973,   0.002594331822223102,
    0.003163991069548205,    0.001813840486228476,   -0.0008838352778019492,  -0.003413346206260029,
    -0.004145846439721348,   -0.002358832635925174,  0.001171407070341593,    0.004450563316951303,
    0.005367333914682982,    0.0030141790076749,     -0.001565451079019982,   -0.005775808831368754,
    -0.006900979754610312,   -0.003811190326058767,  0.002108067502080251,    0.007492390952430875,
    0.008859629252785845,    0.004795202827907872,   -0.002872965372829644,   -0.009785102641967082,
    -0.011451328624048678,   -0.006065437812222044,  0.003976730303538601,    0.012982780667156,
    0.015063905781191086,    0.007808996734628935,   -0.005664469599391461,   -0.017789917443607427,
    -0.02056231203776353,    -0.010470527954332098,  0.008510617155925607,    0.025982992207431617,
    0.030278062257499856,    0.015345048766685361,   -0.014308531115174173,   -0.04372199221466878,
    -0.05334814361143801,    -0.028354224340612244,  0.0330545616427983,      0.11664316742297075,
    0.19649199552849106,     0.245155966844678,
};

struct CoefficientTables
{
  std::array<double, kEcoCount> eco{};
  std::array<double, kLongCount> longSet{};
  std::array<float, kEcoCount> ecoFloat{};
  std::array<float, kLongCount> longFloat{};
  std::array<float, truepeakkernels::PairedCount(TruePeakFilter::kEcoTapsPerPhase)> ecoPaired{};
  std::array<float, truepeakkernels::PairedCount(TruePeakFilter::kLongTapsPerPhase)> longPaired{};
};

constexpr CoefficientTables BuildTables()
{
  CoefficientTables t;
  // Turns the by-phase table into the interleaved order: phase 1, tap 2 lands at index 4 x 2 + 1 =
  // 9.
  for (int phase = 0; phase < 4; ++phase)
    for (int tap = 0; tap < TruePeakFilter::kEcoTapsPerPhase; ++tap)
      t.eco[static_cast<size_t>(4 * tap + phase)] = kEcoByPhase[phase][tap];
  // The second half reads the table backwards: k = 62 takes entry 61 and k = 123 takes entry 0.
  // This symmetry also makes phase 3 the reverse of phase 0 and phase 2 the reverse of phase 1.
  for (int k = 0; k < kLongCount; ++k)
    t.longSet[static_cast<size_t>(k)] = 4.0 * kLongHalf[k < 62 ? k : kLongCount - 1 - k];
  for (int k = 0; k < kEcoCount; ++k)
    t.ecoFloat[static_cast<size_t>(k)] = static_cast<float>(t.eco[static_cast<size_t>(k)]);
  for (int k = 0; k < kLongCount; ++k)
    t.longFloat[static_cast<size_t>(k)] = static_cast<float>(t.longSet[static_cast<size_t>(k)]);
  // Pairing reads the float tables, so it has to come after both have been filled.
  truepeakkernels::PreparePaired(t.ecoFloat.data(), TruePeakFilter::kEcoTapsPerPhase, t.ecoPaired.data());
  truepeakkernels::PreparePaired(t.longFloat.data(), TruePeakFilter::kLongTapsPerPhase, t.longPaired.data());
  return t;
}

// Being constexpr, the tables can be tested by the static_asserts below and need no set-up at run
// time.
constexpr CoefficientTables kTables = BuildTables();

// The block path computes phase pairs together, which needs mirrored phases.
static_assert(truepeakkernels::IsPhaseMirrored(kTables.ecoFloat.data(), TruePeakFilter::kEcoTapsPerPhase));
static_assert(truepeakkernels::IsPhaseMirrored(kTables.longFloat.data(), TruePeakFilter::kLongTapsPerPhase));

const float* FloatCoefficients(bool eco)
{
  return eco ? kTables.ecoFloat.data() : kTables.longFloat.data();
}

// memcpy reinterprets the bit pattern without breaking the aliasing rules.
float FloatOfBits(uint32_t bits)
{
  float x;
  std::memcpy(&x, &bits, sizeof x);
  return x;
}

const float* PairedCoefficients(bool eco)
{
  return eco ? kTables.ecoPaired.data() : kTables.longPaired.data();
}

} // namespace

const double* TruePeakFilter::LongCoefficients()
{
  return kTables.longSet.data();
}

const double* TruePeakFilter::EcoCoefficients()
{
  return kTables.eco.data();
}

TruePeakFilter::TruePeakFilter() = default;

// The three fields have to change together: Process reads coefficients_ and tapsPerPhase_, while
// the block path picks its float tables by eco_ and runs them with tapsPerPhase_.
void TruePeakFilter::SetEco(bool eco)
{
  eco_ = eco;
  coefficients_ = Coefficients(eco);
  tapsPerPhase_ = TapsPerPhase(eco);
}

void TruePeakFilter::Reset()
{
  // From -1 the next sample goes to index 0. The chosen coefficient set is not touched.
  position_ = -1;
  std::fill(std::begin(history_), std::end(history_), 0.0);
}

double TruePeakFilter::Process(double sample)
{
  position_ = position_ >= kHistoryLength - 1 ? 0 : position_ + 1;
  history_[position_] = sample;
  history_[position_ + kHistoryLength] = sample;

  const int taps = tapsPerPhase_;
  // With 12 taps and position 5 the window runs from 5 + 32 - 11 = 26 to 37, where the second copy
  // of the newest sample lies, so the loop below needs no wrap.
  const double* window = history_ + position_ + kHistoryLength - (taps - 1);
  const double* h = coefficients_;
  double y0 = 0.0, y1 = 0.0, y2 = 0.0, y3 = 0.0;
  for (int i = 0; i < taps; ++i)
  {
    const double x = window[i];
    y0 += h[4 * i + 0] * x;
    y1 += h[4 * i + 1] * x;
    y2 += h[4 * i + 2] * x;
    y3 += h[4 * i + 3] * x;
  }
  return std::max({std::fabs(sample), std::fabs(y0), std::fabs(y1), std::fabs(y2), std::fabs(y3)});
}

double TruePeakFilter::ProcessBlock(const double* samples, int frames)
{
  // An infinite limit rules out the -1 result: the path without taps skips its check, and
  // LargestMagnitude returns at most infinity, which still passes.
  return ProcessBlockWithin(samples, frames, std::numeric_limits<double>::infinity());
}

double TruePeakFilter::ProcessBlockWithin(const double* samples, int frames, double limit)
{
  if (frames <= 0)
    return 0.0;
  double largestInput = 0.0;
  float peak = 0.0f;
  const int taps = tapsPerPhase_;
  if (taps == 0)
  {
    const bool checked = limit < std::numeric_limits<double>::infinity();
    for (int n = 0; n < frames; ++n)
    {
      // The negated <= also rejects NaN, for which the comparison is false.
      if (checked && !(std::fabs(samples[n]) <= limit))
        return -1.0;
      largestInput = std::max(largestInput, std::fabs(samples[n]));
    }
  }
  else
  {
    // The window starts with the whole history as floats, oldest first: 32 samples convert
    // without the kernel's odd tail, and the run's floats land on whole vectors.
    constexpr int kLead = kHistoryLength;
    static_assert(kLead >= kMaxTapsPerPhase - 1);
    alignas(32) float window[kLead + kBlockRunFrames];
    // A position of -1 is read as 31 and yields 32 zeros. With position 5 the values come from
    // indices 6 to 37, the last being the newest sample.
    const int newest = position_ < 0 ? kHistoryLength - 1 : position_;
    truepeakkernels::ConvertRunFloatBits(history_ + newest + 1, kLead, window);
    const float* h = FloatCoefficients(eco_);
    const float* q = PairedCoefficients(eco_);
    uint32_t largestBits = 0;
    for (int done = 0; done < frames;)
    {
      // A block of 1200 frames is filtered as runs of 512, 512 and 176.
      const int run = std::min(frames - done, kBlockRunFrames);
      largestBits = std::max(largestBits, truepeakkernels::ConvertRunFloatBits(samples + done, run, window + kLead));
      // Starting taps - 1 floats before the run puts the newest tap of output n on window[32 + n],
      // the sample that output belongs to.
      peak = std::max(peak, truepeakkernels::PairedPeakOfRun(window + kLead - (taps - 1), run, h, q, taps));
      done += run;
      // Only a full run of 512 is followed by another, so the last 32 floats cannot overlap the 32
      // at the front, as memcpy requires.
      if (done < frames)
        std::memcpy(window, window + run, sizeof(float) * kLead);
    }
    // Every |x| lies below the float above the largest |float| (rounding keeps the order;
    // a normal float, so that flushing denormals to zero cannot hide a sample). When that
    // bound is within the limit and the float-safe range, and the peak lies above the
    // largest |float|, the exact largest input changes nothing; else it is found.
    constexpr double kFloatSafeAmplitude = 1e36;
    constexpr uint32_t kSmallestNormalBits = 0x00800000u;
    constexpr uint32_t kInfinityBits = 0x7f800000u;
    // The peak is itself a float, so lying above the largest |float| means reaching at least the
    // next one, which bounds every |x|. For example, with a largest |float| of 0.5, a limit of 1
    // and a peak of 0.6, the block is settled without reading the doubles again.
    const bool belowPeak = largestBits >= kSmallestNormalBits && largestBits < kInfinityBits &&
                           static_cast<double>(FloatOfBits(largestBits + 1)) <= std::min(limit, kFloatSafeAmplitude) &&
                           peak > FloatOfBits(largestBits);
    if (!belowPeak)
    {
      largestInput = truepeakkernels::LargestMagnitude(samples, frames);
      // Ring and position have not been written yet, so returning here keeps the filter as it was.
      // A non-finite sample makes largestInput infinite and so fails any finite limit.
      if (!(largestInput <= limit))
        return -1.0;
    }
    // Samples near the float range overflow the float filter (and beyond it become
    // infinite): such a block is measured again in double, from the history as it was.
    if (largestInput > kFloatSafeAmplitude || !(peak <= static_cast<float>(kFloatSafeAmplitude)))
    {
      // Process appends to the ring itself, so this branch must return before the history update
      // below, which would add the block a second time.
      double exact = 0.0;
      for (int n = 0; n < frames; ++n)
        exact = std::max(exact, Process(samples[n]));
      return exact;
    }
  }
  // The double history takes the latest samples exactly, as Process would have left them
  // (where the ring starts is not seen from outside, so a full one restarts at 0).
  if (frames >= kHistoryLength)
  {
    // Both halves of the ring receive the same 32 samples, as the contiguous window needs, and
    // position 31 sends the next sample to index 0, over the oldest one.
    const double* latest = samples + frames - kHistoryLength;
    std::memcpy(history_, latest, sizeof(double) * kHistoryLength);
    std::memcpy(history_ + kHistoryLength, latest, sizeof(double) * kHistoryLength);
    position_ = kHistoryLength - 1;
  }
  else
    for (int k = 0; k < frames; ++k)
    {
      // A short block overwrites only as many of the oldest entries as it has frames; the rest
      // still serve as history.
      position_ = position_ >= kHistoryLength - 1 ? 0 : position_ + 1;
      history_[position_] = samples[k];
      history_[position_ + kHistoryLength] = samples[k];
    }
  // largestInput is still 0 where the peak was shown to bound every input; otherwise it is the
  // exact maximum in double.
  return std::max(largestInput, static_cast<double>(peak));
}

// filters, channels and peaks run in parallel and need channelCount entries each. The filters
// share no state, so each may have its own coefficient set.
void TruePeakFilter::ProcessChannels(TruePeakFilter* filters, const double* const* channels, int channelCount,
                                     int frames, double* peaks)
{
  for (int c = 0; c < channelCount; ++c)
    peaks[c] = filters[c].ProcessBlock(channels[c], frames);
}

void TruePeakFilter::CopyHistory(double* out, int count) const
{
  // out needs room for the clamped count. With position 5 and a count of 3, indices 35 to 37 are
  // copied; places not filled since the last Reset come out as zeros.
  count = std::clamp(count, 0, kHistoryLength);
  const int newest = position_ < 0 ? kHistoryLength - 1 : position_;
  for (int k = 0; k < count; ++k)
    out[k] = history_[newest + kHistoryLength - (count - 1) + k];
}
