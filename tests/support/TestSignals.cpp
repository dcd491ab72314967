/*
 * Builds signals by appending tones, silence and noise to every channel, then combines these into
 * level steps, bursts and the conformance cases. Lengths are rounded to whole frames at the
 * signal's rate. The Signal carries the phase and end frame of its last tone, which is how
 * consecutive AppendSine calls join without a click. The loudness helpers invert the K-weighted
 * loudness formula to find the peak level a sine needs.
 */
#include "tests/support/TestSignals.h"

#include <cmath>
#include <complex>
#include <limits>
#include <random>

namespace testsignals {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Squared magnitude of a second-order filter at omega radians per sample, found by putting z^-1 =
// e^(-j omega) into its transfer function. The leading denominator coefficient is 1 and is left
// out of a, so a[0] belongs to z^-1. As this is a power gain, callers take 10 log10 of it, not 20.
double Response(const double b[3], const double a[2], double omega) {
    const std::complex<double> z1 = std::polar(1.0, -omega);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> h = (b[0] + b[1] * z1 + b[2] * z2) / (1.0 + a[0] * z1 + a[1] * z2);
    return std::norm(h);
}

}  // namespace

std::vector<const double*> Signal::Pointers(int64_t firstFrame) const {
    std::vector<const double*> pointers;
    for (const auto& channel : channels) pointers.push_back(channel.data() + firstFrame);
    return pointers;
}

// -20 dBFS gives 0.1. The cut-off returns an exact 0 where the formula would still give 1e-10.
double PeakDbToAmplitude(double peakDbfs) {
    return peakDbfs <= kSilenceDb ? 0.0 : std::pow(10.0, peakDbfs / 20.0);
}

double KWeightingGainDb(double frequencyHz) {
    // ITU-R BS.1770 K-weighting at 48 kHz.
    const double shelfB[3] = {1.53512485958697, -2.69169618940638, 1.19839281085285};
    const double shelfA[2] = {-1.69065929318241, 0.73248077421585};
    const double highPassB[3] = {1.0, -2.0, 1.0};
    const double highPassA[2] = {-1.99004745483398, 0.99007225036621};
    // The coefficients hold for 48 kHz only, so omega uses that rate whatever the signal's own
    // rate is. The frequency must be above 0: at 0 the high-pass gain is 0 and its logarithm is
    // minus infinity.
    const double omega = 2.0 * kPi * frequencyHz / 48000.0;
    return 10.0 * std::log10(Response(shelfB, shelfA, omega) * Response(highPassB, highPassA, omega));
}

double SinePeakDbForLufs(double lufs, double frequencyHz, double channelWeight) {
    // Loudness = -0.691 + 10 log10(weight * A^2 / 2 * K-gain).
    const double meanSquareDb = lufs + 0.691 - KWeightingGainDb(frequencyHz) - 10.0 * std::log10(channelWeight);
    // A sine's mean square is A^2 / 2, so its peak level lies 3.01 dB above it. At 1 kHz the
    // K-gain nearly cancels the 0.691, so -23 LUFS on one channel needs a peak near -20 dBFS.
    return meanSquareDb + 10.0 * std::log10(2.0);
}

// Equal tones add their power, so the count acts as one weight. Two channels take off 3.01 dB,
// which makes the 1 kHz peak level in dBFS about equal to the LUFS value.
double SinePeakDbForLufsOnChannels(double lufs, double frequencyHz, int channelCount) {
    return SinePeakDbForLufs(lufs, frequencyHz, static_cast<double>(channelCount));
}

void AppendSine(Signal& signal, double seconds, double frequencyHz, const std::vector<double>& peakDbfs,
                double startPhaseRadians) {
    const int64_t start = signal.Frames();
    const int64_t count = static_cast<int64_t>(std::llround(seconds * signal.rateHz));
    double phase = startPhaseRadians;
    // Continues the phase only if the last tone had this frequency and ended exactly here. Silence
    // or noise in between moves the end of the signal past toneEndFrame, and the new tone takes
    // startPhaseRadians.
    if (start > 0 && signal.toneEndFrame == start && signal.toneFrequencyHz == frequencyHz)
        phase = signal.tonePhaseRadians;
    const double step = 2.0 * kPi * frequencyHz / signal.rateHz;
    for (int c = 0; c < signal.ChannelCount(); ++c) {
        // Unless it holds a single value, peakDbfs needs one entry for every channel.
        const double level = peakDbfs.size() == 1 ? peakDbfs[0] : peakDbfs[static_cast<size_t>(c)];
        const double amplitude = PeakDbToAmplitude(level);
        auto& channel = signal.channels[static_cast<size_t>(c)];
        channel.reserve(static_cast<size_t>(start + count));
        // The phase is computed from i instead of being summed up, so rounding errors do not build
        // up over a long tone.
        for (int64_t i = 0; i < count; ++i)
            channel.push_back(amplitude * std::sin(phase + step * static_cast<double>(i)));
    }
    signal.toneFrequencyHz = frequencyHz;
    signal.toneEndFrame = start + count;
    // The phase of the first frame after this tone, wrapped to keep it small over many steps.
    signal.tonePhaseRadians = std::fmod(phase + step * static_cast<double>(count), 2.0 * kPi);
}

void AppendSilence(Signal& signal, double seconds) {
    const size_t count = static_cast<size_t>(std::llround(seconds * signal.rateHz));
    for (auto& channel : signal.channels) channel.insert(channel.end(), count, 0.0);
}

void AppendWhiteNoise(Signal& signal, double seconds, double peakDbfs, uint32_t seed) {
    // One generator runs through the channels in turn, so they carry different noise while the
    // same seed repeats the whole signal.
    std::mt19937 random(seed);
    const double amplitude = PeakDbToAmplitude(peakDbfs);
    std::uniform_real_distribution<double> uniform(-amplitude, amplitude);
    const int64_t count = static_cast<int64_t>(std::llround(seconds * signal.rateHz));
    for (auto& channel : signal.channels)
        for (int64_t i = 0; i < count; ++i) channel.push_back(uniform(random));
}

Signal ToneSteps(double rateHz, int channelCount, const std::vector<Step>& steps, double frequencyHz) {
    Signal signal(rateHz, channelCount);
    for (const Step& step : steps) AppendSine(signal, step.seconds, frequencyHz, {step.peakDbfs});
    return signal;
}

Signal StereoBursts(double rateHz, double burstSeconds, double lufs, double slotSeconds,
                    const std::vector<double>& offsetsSeconds, double frequencyHz) {
    Signal signal(rateHz, 2);
    const double peak = SinePeakDbForLufsOnChannels(lufs, frequencyHz, 2);
    for (double offset : offsetsSeconds) {
        AppendSilence(signal, offset);
        AppendSine(signal, burstSeconds, frequencyHz, {peak});
        // Fills the slot up, so an offset moves its own burst without shifting later slots: with a
        // 1 s slot, a 0.4 s burst and offset 0.1, this adds 0.5 s. Offset and burst together must
        // not exceed the slot, as a negative length would turn into a huge count.
        AppendSilence(signal, slotSeconds - offset - burstSeconds);
    }
    return signal;
}

std::vector<ConformanceCase> Tech3341IntegratedCases(double rateHz) {
    // NaN compares unequal even to itself, so a reader of the cases must test for it with isnan.
    const double none = std::numeric_limits<double>::quiet_NaN();
    std::vector<ConformanceCase> cases;
    cases.push_back({"3341 case 1: stereo 1 kHz at -23 dBFS", ToneSteps(rateHz, 2, {{20, -23}}), -23.0, none, 0.1});
    cases.push_back({"3341 case 2: stereo 1 kHz at -33 dBFS", ToneSteps(rateHz, 2, {{20, -33}}), -33.0, none, 0.1});
    cases.push_back({"3341 case 3: -36 / -23 / -36 dBFS",
                     ToneSteps(rateHz, 2, {{10, -36}, {60, -23}, {10, -36}}), -23.0, none, 0.1});
    cases.push_back({"3341 case 4: -72 / -36 / -23 / -36 / -72 dBFS",
                     ToneSteps(rateHz, 2, {{10, -72}, {10, -36}, {60, -23}, {10, -36}, {10, -72}}), -23.0, none,
                     0.1});
    // The 20.1 s make the mean come out: (40 s * 10^-2.6 + 20.1 s * 10^-2) / 60.1 s is about
    // 0.00502, or -23.0 dB.
    cases.push_back({"3341 case 5: -26 / -20 / -26 dBFS",
                     ToneSteps(rateHz, 2, {{20, -26}, {20.1, -20}, {20, -26}}), -23.0, none, 0.1});
    Signal surround(rateHz, 5);
    // The weighted powers are 2 * 10^-2.8 + 10^-2.4 + 2 * 1.41 * 10^-3, about 0.00997 or -20.0 dB;
    // less 3.01 dB for a sine this is -23.0.
    AppendSine(surround, 20, 1000.0, {-28, -28, -24, -30, -30});
    cases.push_back({"3341 case 6: 5.0 channels with surround weights", surround, -23.0, none, 0.1});
    return cases;
}

std::vector<ConformanceCase> Tech3342RangeCases(double rateHz) {
    const double none = std::numeric_limits<double>::quiet_NaN();
    std::vector<ConformanceCase> cases;
    cases.push_back({"3342 case 1: -20 / -30 dBFS", ToneSteps(rateHz, 2, {{20, -20}, {20, -30}}), none, 10.0, 1.0});
    cases.push_back({"3342 case 2: -20 / -15 dBFS", ToneSteps(rateHz, 2, {{20, -20}, {20, -15}}), none, 5.0, 1.0});
    cases.push_back({"3342 case 3: -40 / -20 dBFS", ToneSteps(rateHz, 2, {{20, -40}, {20, -20}}), none, 20.0, 1.0});
    // The expected 15 is the distance from -35 to -20; the -50 steps fall below the relative gate
    // and do not widen the range.
    cases.push_back({"3342 case 4: -50 / -35 / -20 / -35 / -50 dBFS",
                     ToneSteps(rateHz, 2, {{20, -50}, {20, -35}, {20, -20}, {20, -35}, {20, -50}}), none, 15.0,
                     1.0});
    return cases;
}

}  // namespace testsignals
