// One-channel sample-rate converter: windowed-sinc interpolation from a precomputed
// table, linear interpolation, or sample picking (the last two optionally behind a chain
// of second-order low-pass stages). The caller pulls output: PrepareInput says how many
// input samples the next n outputs need and where to write them; Process converts.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/CpuFeatures.h"

// Second-order low-pass stages sharing one coefficient set, each with its own state.
class ResamplerLowPass {
public:
    static constexpr int kMaxStages = 256;

    // cutoff: fraction of the Nyquist frequency. Changes under 1e-6 are ignored.
    void SetCutoff(double cutoff, double q);
    // Runs stage `stage` in place over count samples.
    void Run(int stage, double* samples, int count);
    void ClearStates();

private:
    struct State { double x1 = 0, x2 = 0, y1 = 0, y2 = 0; };
    double lastCutoff_ = -1.0;
    double a1_ = 0, a2_ = 0, b0_ = 0, b1_ = 0, b2_ = 0;
    State states_[kMaxStages];
};

class Resampler {
public:
    static constexpr int kMaxSincTaps = 8192;

    Resampler();
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Sinc taps below 4 turn sinc off; odd counts drop to even; at most 8192. The stage
    // count is 0 in sinc mode (and at most 256 otherwise).
    void SetMode(bool linear, int stageCount, bool sinc, int sincTaps, int sincOversampling);
    // position: low-pass cut-off as a fraction of the lower Nyquist frequency.
    void SetFilterParameters(double position, double q);
    // Rates below 1 count as 1.
    void SetRates(double inputRate, double outputRate);
    // Starts a fresh stream: no history, filters cleared.
    void Reset();

    // Input samples needed for outputCount outputs; *input points where to write them.
    // Allocates only when the history must grow past its largest size so far.
    int PrepareInput(int outputCount, double** input);
    // Converts after the caller wrote inputCount samples (fewer than asked flushes the
    // tail with zeros). Writes at most outputCount samples to destination; returns how
    // many. Audio thread once the history and table are sized: no allocation.
    int Process(double* destination, int inputCount, int outputCount);
    // Process for three converters fed alike (the speech detector's channel groups:
    // same mode, rates, position and fill, and the same input counts): in step, where
    // the level runs the AVX2 kernels, one pass computes each output position and table
    // row once for all three; otherwise each converts alone. The same outputs and counts (produced[g]) as
    // Process on each.
    static constexpr int kGroupSize = 3;
    static void ProcessGroup(Resampler* const* group, double* const* destinations, const int* inputCounts,
                             int outputCount, int* produced);
    // One run of sinc outputs as the kernels see it.
    struct SincJob;

    // Inspection, for set-up checks and tests.
    double Ratio() const { return ratio_; }
    int SincTaps() const { return sincTaps_; }
    int TableTaps() const { return tableTaps_; }
    int TableRows() const { return tableRows_; }  // interpolation rows R; the table holds R + 1
    bool TableIsExact() const { return tableExact_; }
    int LatencyCount() const { return latencyCount_; }
    const double* TableRow(int row) const { return tableTaps_ ? table_.data() + size_t(row) * size_t(tableStride_) : nullptr; }
    // Per-fraction row s (0 .. PhaseRows()), as the outputs' row look-up finds it.
    const double* PhaseRow(int s) const { return phaseRows_ ? phaseTable_.data() + phaseOffsets_[size_t(s)] : nullptr; }
    // Builds the sinc table for the cut-off now (normally done by the first Process).
    void BuildTable(double cutoff);
    // Set-up, off the audio thread: builds what the present mode and rates need (table,
    // low-pass stages) and sizes the history for requests of up to maxOutputCount
    // outputs, so that Process and PrepareInput allocate nothing until the next change.
    void Prepare(int maxOutputCount);
    // The sinc kernels of a level, for checks of one level against another; a level the
    // processor lacks gives its widest. The constructor takes the widest.
    void UseKernelLevel(SimdLevel level);
    SimdLevel KernelLevel() const { return kernelLevel_; }
    // An interpolated table at whole rates whose fractions repeat within kMaxPhaseRows
    // outputs also gets one blended row per fraction, so each output is one dot product
    // instead of two (results equal to rounding). On by default; off gives the
    // interpolation itself, for comparison.
    static constexpr int kMaxPhaseRows = 512;
    void UsePhaseTable(bool use);
    int PhaseRows() const { return phaseRows_; }  // 0: none in use

private:
    struct Step {
        int64_t end = 0;       // readable end of the history
        bool flushed = false;  // the tail was padded with zeros
    };
    // Process in its parts: the input taken in, the sinc run set up (false: no table or
    // no room), the linear or picking conversion, and the position and history moved on.
    Step BeginStep(int inputCount);
    bool PrepareSincJob(int64_t end, SincJob& job);
    int ConvertPlain(int64_t end, double& p, double* destination, int outputCount) const;
    int FinishStep(const Step& step, double p, double* destination, int produced);
    // Same table, position and fill as other: the two convert in step.
    bool InStepWith(const Resampler& other) const;
    bool EnsureHistory(int64_t samples);
    // Cut-off of the sinc table: the lower Nyquist frequency, less a margin when decimating.
    double SincCutoff() const { return ratio_ > 1.0 ? 1.0 / (ratio_ * 1.03) : 1.0; }
    // Builds the table unless the one there fits the mode, rates and cut-off.
    void EnsureTable();
    void BuildPhaseTable();

    double inputRate_ = 44100.0;
    double outputRate_ = 44100.0;
    double position_ = 0.0;      // fractional read position in the history, input samples
    double ratio_ = 1.0;         // input / output
    double tableCutoff_ = -1.0;  // -1: no table built
    float filterQ_ = 0.707f;
    float filterPosition_ = 0.693f;
    std::vector<double> history_;  // holds historyFill_ samples; never shrinks
    std::vector<double> table_;    // (rows + 1) x taps, symmetric
    std::unique_ptr<ResamplerLowPass> lowPass_;
    int tableTaps_ = 0;
    int tableStride_ = 0;  // doubles per stored row: taps rounded up to a multiple of four
    int lastRequest_ = 0;
    int latencyCount_ = 0;
    int historyFill_ = 0;
    int tableRows_ = 0;
    int sincTaps_ = 0;
    int stageCount_ = 1;
    int sincOversampling_ = 1;
    bool linear_ = true;
    bool feedMode_ = false;  // when set, PrepareInput's count is an input count
    bool tableExact_ = false;
    bool tableCurrent_ = false;  // the table fits the present mode and rates
    SimdLevel kernelLevel_;
    std::vector<int> tableOffsets_;   // start of each row of table_, in doubles
    std::vector<double> phaseTable_;  // (phaseRows_ + 1) x tableStride_, in output order
    std::vector<int> phaseOffsets_;   // start of each row of phaseTable_, in doubles
    int phaseRows_ = 0;
    bool usePhaseTable_ = true;
};
