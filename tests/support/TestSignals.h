// Synthesised test signals for loudness conformance tests: tones at a peak level in dBFS
// or at a loudness in LUFS per channel, level steps, bursts and seeded noise, and the
// signals of the EBU loudness (Tech 3341) and loudness-range (Tech 3342) test cases
// that can be generated. Every signal is non-interleaved double, like the engine's input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsignals {

// Any level at or below this is silence.
constexpr double kSilenceDb = -200.0;

struct Signal {
    double rateHz = 48000.0;
    std::vector<std::vector<double>> channels;
    // Where the last sine ended, so a tone appended at the same frequency runs on seamlessly.
    double toneFrequencyHz = 0.0;
    double tonePhaseRadians = 0.0;
    int64_t toneEndFrame = -1;

    Signal() = default;
    Signal(double rate, int channelCount) : rateHz(rate), channels(static_cast<size_t>(channelCount)) {}
    int ChannelCount() const { return static_cast<int>(channels.size()); }
    int64_t Frames() const { return channels.empty() ? 0 : static_cast<int64_t>(channels[0].size()); }
    double Seconds() const { return static_cast<double>(Frames()) / rateHz; }
    // Channel pointers for a frame offset (valid until the signal changes).
    std::vector<const double*> Pointers(int64_t firstFrame = 0) const;
};

// Amplitude of a peak level: 10^(dB / 20); 0 at or below kSilenceDb.
double PeakDbToAmplitude(double peakDbfs);

// Power gain of the BS.1770 K-weighting (both stages, 48 kHz reference design) at a
// frequency, in dB: about +0.69 dB at 1 kHz.
double KWeightingGainDb(double frequencyHz);

// Peak level of a sine at that frequency that reads the loudness on one channel of the
// given weight (1.0 for L, R, C; 1.41 for the surrounds), alone.
double SinePeakDbForLufs(double lufs, double frequencyHz, double channelWeight = 1.0);
// The same when the tone is on channelCount channels of weight 1.0 at once.
double SinePeakDbForLufsOnChannels(double lufs, double frequencyHz, int channelCount);

// Appends a sine of the given length. peakDbfs holds one level per channel (one value
// means every channel). The phase runs on across calls for one frequency, so steps are
// seamless; startPhaseRadians applies only when the signal was empty.
void AppendSine(Signal& signal, double seconds, double frequencyHz, const std::vector<double>& peakDbfs,
                double startPhaseRadians = 0.0);
void AppendSilence(Signal& signal, double seconds);
// White noise, uniform in [-a, a] with a = the peak level's amplitude, seeded.
void AppendWhiteNoise(Signal& signal, double seconds, double peakDbfs, uint32_t seed);

struct Step {
    double seconds;
    double peakDbfs;  // the same on every channel
};
// A 1 kHz (or other) tone whose level follows the steps, on channelCount channels.
Signal ToneSteps(double rateHz, int channelCount, const std::vector<Step>& steps, double frequencyHz = 1000.0);

// Tone bursts of burstSeconds at a loudness (stereo, both channels) separated by silence;
// each burst starts offsetsSeconds[k] later inside its own slot of slotSeconds.
Signal StereoBursts(double rateHz, double burstSeconds, double lufs, double slotSeconds,
                    const std::vector<double>& offsetsSeconds, double frequencyHz = 1000.0);

// One EBU case: its signal and the expected values (NaN when the case does not check it).
struct ConformanceCase {
    std::string name;
    Signal signal;
    double integratedLufs;
    double loudnessRangeLu;
    double toleranceLu;
};

// Tech 3341 cases 1 to 6 (integrated loudness) and Tech 3342 cases 1 to 4 (loudness
// range), generated at a sample rate. Case 6 is five channels L, R, C, Ls, Rs.
std::vector<ConformanceCase> Tech3341IntegratedCases(double rateHz);
std::vector<ConformanceCase> Tech3342RangeCases(double rateHz);

}  // namespace testsignals
