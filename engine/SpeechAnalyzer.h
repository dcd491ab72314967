// Speech analysis of one channel group at 16 kHz: seven acoustic features updated block
// by block (1024 samples), classified every 8 blocks by 20 weighted decision stumps.
// The constants and tables define the detector; no published standard describes it.
#pragma once

#include <cstdint>

#include "engine/CpuFeatures.h"

// In-place radix-2 complex transform on separate float arrays, X[k] = sum x[n] e^(-2 pi i k n / N),
// unscaled, natural order. Sizes 256, 512 and 1024 only.
struct Fft {
    // Returns 0, or -1 for any other size (the arrays are left alone).
    static int Transform(float* re, float* im, int size);
    // The same with the kernels of a level (one the processor has); every level gives
    // the same bits.
    static int TransformAt(float* re, float* im, int size, SimdLevel level);
};

enum SpeechFeature : int {
    kFluxLevel = 0,
    kSlopeIrregularity = 1,
    kEnvelopeDips = 2,
    kZeroCrossingSkewness = 3,
    kZeroCrossingMedianRatio = 4,
    kVarianceRhythm = 5,
    kEnvelopeRhythm = 6,
    kFeatureCount = 7,
};

struct SpeechClassifier {
    // Weighted sum of the 20 stumps over a feature vector.
    static float Score(const float* features);
};

class alignas(32) SpeechAnalyzer {
public:
    static constexpr int kBlockSize = 1024;

    SpeechAnalyzer() : level_(BestSimdLevel()) { Reset(); }
    // Result -1, block counter -24, every ring and tracker at its start state.
    void Reset();

    // The kernels of a level, for checks of one level against another (every level gives
    // the same bits); a level the processor lacks gives its widest. The constructor takes
    // the widest.
    void UseKernelLevel(SimdLevel level);
    SimdLevel KernelLevel() const { return level_; }

    // Audio thread: no allocation. One block of 1024 samples already scaled to 16-bit
    // full scale (x 32768). Returns the current result: -1 (no decision yet), 0 or 1.
    int AnalyzeScaledBlock(const float* block);
    // The same for a block at full scale 1: each sample is scaled (x 32768, in double) and
    // rounded to float straight into the frame; a block whose peak is below one 16-bit step
    // is analysed as the zero block instead.
    int AnalyzeBlock(const double* block, const double* zeroBlock);

    // The median of 128 values without NaN: the mean of the 64th and 65th largest.
    static double MedianOf128(const float* values);

    int Result() const { return result_; }
    const float* Features() const { return features_; }
    // The last analysis frame (lags the input by 32 samples).
    const float* Frame() const { return input_; }

private:
    // Sums, peaks and sign changes of the frame, its halves and its quarters, in one pass
    // where the level allows.
    struct FrameMoments;
    void FrameMomentsOf(const float* frame, FrameMoments& moments) const;
    void UpdateSlopes(const float* frame, const FrameMoments& moments);
    void UpdateQuarter(const float* quarter, const FrameMoments& moments, int index);
    void UpdateFlux(const float* frame, const FrameMoments& moments);
    void ComputeFeatures();
    // Transforms re + i im (im zero), replaces it by its power spectrum and transforms
    // that (size 256 or 512).
    void TransformRealTwice(float* re, float* im, int size);
    // From the means of the variance ring and of the envelope series (its history, then
    // the ring in time order).
    float VarianceRhythm(double varianceMean);
    float EnvelopeRhythm(double envelopeMean);

    // The analysis frame lags the converted signal by 32 samples: the last 32 of the
    // previous block, then the first 992 of this one. A block is written at kFrameLag, so
    // the frame is the first 1024 samples; the last 32 move to the front before the next
    // block comes in.
    static constexpr int kFrameLag = 32;
    void CarryLag();
    int AnalyzeFrame();
    alignas(32) float input_[kFrameLag + kBlockSize];

    // The frame, transform and spectrum arrays start on 32 bytes, so that no vector access
    // splits a cache line.

    // Spectral slope of each half-frame.
    float slopes_[64];
    int slopeIndex_;
    float halfPeaks_[16];
    int halfPeakIndex_;
    alignas(32) float slopeRe_[512];
    alignas(32) float slopeIm_[512];

    // Quarter-frame energies: envelope ring with its older history. The dips are counted
    // on the ring as it is stored.
    float envelope_[128];
    int envelopeIndex_;
    float envelopeHistory_[128];
    alignas(32) float envelopeRe_[512];
    alignas(32) float envelopeIm_[512];

    // Quarter-frame variances and the two earlier autocorrelations.
    float variances_[128];
    int varianceIndex_;
    float autocorr1_[128];
    float autocorr2_[128];
    alignas(32) float varianceRe_[256];
    alignas(32) float varianceIm_[256];

    // Spectral flux of each frame.
    float flux_[32];
    int fluxIndex_;
    // The magnitudes of this frame and the last one, in turn (the last one's at
    // previousMagnitude_).
    alignas(32) float magnitudes_[2][512];
    int previousMagnitude_;
    // The squares of the last frame's magnitudes, as its energy summed them; each bin is
    // read and then replaced by this frame's, so one array serves both.
    alignas(32) float squares_[512];
    alignas(32) float fluxRe_[512];
    alignas(32) float fluxIm_[512];

    // The zero-crossing counts of the last 128 quarters; both crossing features read them.
    // A count is a whole number 0 .. 256, so the ring also keeps how many of its entries
    // hold each one, from which the median is read without sorting.
    struct ZeroCrossings {
        float counts[128];
        int index;
        int negative;  // 0: last non-zero sample positive (or none yet), 1: negative
        uint8_t histogram[257];
    };
    // MedianOf128 of the counts, from their histogram.
    double CountMedian() const;
    ZeroCrossings crossings_;

    float scores_[4];
    int scoreIndex_;
    float features_[kFeatureCount];
    int blockCounter_;
    int result_;
    SimdLevel level_;
};
