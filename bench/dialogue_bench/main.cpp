// Times the dialogue sub-meter (speech detector, gated averages, 10 Hz gating) over a
// generated programme, fed in 1024-frame calls from a small buffer as the engine feeds
// it (its samples and powers are in cache, as the engine's just-filtered block is).
// Counts only the meter's own CPU time, the median of the repeats. Also times the 16 kHz
// converters alone, driven in the detector's steps at the rate (one, or the three groups of
// 5.1 in step). Prints `name: value` lines; asserts nothing.
//
//   dialogue_bench [--seconds N] [--rate HZ] [--channels 1|2|6] [--repeat N]
#include "engine/DialogueMeter.h"
#include "engine/Resampler.h"
#include "engine/SpeechDetector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct Run {
    double cpu = 0;
    int gatedPositions = 0;
    double integrated = 0, range = 0;
};

// Ten seconds of a syllable-like signal, repeated: a gliding harmonic tone in bursts, a
// quieter hiss between them, each channel at its own level.
std::vector<std::vector<double>> Programme(double rate, int channels)
{
    const int loopFrames = static_cast<int>(rate * 10);
    std::vector<std::vector<double>> out(static_cast<size_t>(channels), std::vector<double>(loopFrames));
    double phase = 0;
    uint32_t seed = 1;
    for (int i = 0; i < loopFrames; ++i) {
        const double t = i / rate;
        phase += 2 * M_PI * (140 + 30 * std::sin(2 * M_PI * 0.5 * t)) / rate;
        const double env = std::fmod(t, 0.25) < 0.16 ? std::sin(M_PI * std::fmod(t, 0.25) / 0.16) : 0.0;
        double v = 0;
        for (int h = 1; h <= 5; ++h) v += std::sin(h * phase) / h;
        for (int c = 0; c < channels; ++c) {
            seed = seed * 1664525u + 1013904223u;
            const double hiss = (double(seed >> 8) / double(1 << 24) - 0.5) * 0.002;
            out[static_cast<size_t>(c)][static_cast<size_t>(i)] = (0.2 - 0.02 * c) * env * v + hiss;
        }
    }
    return out;
}

// One pass over the programme; with feedMeter false only the copying into the call
// buffers, whose time is taken off (a clock read per call would cost more than a call).
Run Measure(const std::vector<std::vector<double>>& loop, double rate, double seconds, bool feedMeter)
{
    const int channels = static_cast<int>(loop.size());
    const int loopFrames = static_cast<int>(loop[0].size());
    constexpr int kCall = 1024;
    std::vector<std::vector<double>> samples(loop.size(), std::vector<double>(kCall));
    std::vector<std::vector<double>> powers(loop.size(), std::vector<double>(kCall));
    std::vector<const double*> samplePointers, powerPointers;
    for (int c = 0; c < channels; ++c) {
        samplePointers.push_back(samples[static_cast<size_t>(c)].data());
        powerPointers.push_back(powers[static_cast<size_t>(c)].data());
    }
    DialogueMeter meter;
    meter.SetSampleRate(rate);
    // Left, right, centre as the 5.1 layout orders them.
    if (channels >= 3) meter.SetChannels(0, 1, 2);
    Run run;
    const int64_t total = static_cast<int64_t>(seconds * rate);
    const double t0 = ThreadSeconds();
    for (int64_t done = 0; done < total;) {
        const int at = static_cast<int>(done % loopFrames);
        const int count = static_cast<int>(std::min<int64_t>({kCall, total - done, loopFrames - at}));
        for (int c = 0; c < channels; ++c) {
            const double* from = loop[static_cast<size_t>(c)].data() + at;
            std::copy_n(from, count, samples[static_cast<size_t>(c)].data());
            for (int k = 0; k < count; ++k) powers[static_cast<size_t>(c)][static_cast<size_t>(k)] = from[k] * from[k];
        }
        DialogueFeed feed;
        feed.samples = samplePointers.data();
        feed.powers = powerPointers.data();
        feed.frameCount = count;
        feed.channelCount = channels;
        feed.position = done;
        if (feedMeter) meter.Process(feed, nullptr, nullptr);
        done += count;
    }
    run.cpu = ThreadSeconds() - t0;
    // 10 Hz positions whose speech-gated momentary power passed the absolute gate.
    for (int64_t i = 0; i < meter.States().Length(); ++i) run.gatedPositions += meter.MomentaryPowerHistory().Get(i) > 1e-7f;
    run.integrated = meter.LiveIntegratedDb();
    run.range = meter.LiveLoudnessRangeLu();
    return run;
}

// The converters alone over the programme's first channels: CPU nanoseconds per output
// of one converter.
double ConverterNanoseconds(const std::vector<std::vector<double>>& loop, double rate, double seconds)
{
    const int groups = loop.size() >= 3 ? Resampler::kGroupSize : 1;
    const int taps = SpeechDetector::SincLengthForRate(static_cast<int>(rate));
    // Steps as the detector takes them at this rate.
    const int step = SpeechDetector::StepOutputsForRate(static_cast<int>(rate));
    Resampler converters[Resampler::kGroupSize];
    for (Resampler& r : converters) {
        r.SetMode(false, 0, true, taps, taps / 2);
        r.SetFilterParameters(1.0, 0.707);
        r.SetRates(rate, SpeechDetector::kInternalRate);
        r.Prepare(step);
        r.Reset();
    }
    const int64_t loopFrames = static_cast<int64_t>(loop[0].size());
    const int64_t total = static_cast<int64_t>(seconds * rate);
    static double out[Resampler::kGroupSize][SpeechDetector::kBlockSize];
    int64_t outputs = 0;
    int64_t at = 0;
    const double t0 = ThreadSeconds();
    for (int64_t done = 0; done < total;) {
        int need[Resampler::kGroupSize] = {};
        for (int g = 0; g < groups; ++g) {
            double* area = nullptr;
            need[g] = converters[g].PrepareInput(step, &area);
            const std::vector<double>& source = loop[static_cast<size_t>(g)];
            const int64_t first = std::min<int64_t>(need[g], loopFrames - at);
            std::copy_n(source.begin() + at, first, area);
            std::copy_n(source.begin(), need[g] - first, area + first);
        }
        at = (at + need[0]) % loopFrames;
        done += need[0];
        if (groups == Resampler::kGroupSize) {
            Resampler* group[] = {&converters[0], &converters[1], &converters[2]};
            double* destinations[] = {out[0], out[1], out[2]};
            int produced[Resampler::kGroupSize];
            Resampler::ProcessGroup(group, destinations, need, step, produced);
            outputs += produced[0];
        } else {
            outputs += converters[0].Process(out[0], need[0], step);
        }
    }
    const double cpu = ThreadSeconds() - t0;
    return outputs > 0 ? cpu * 1e9 / (static_cast<double>(outputs) * groups) : 0.0;
}

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 3600.0;
    double rate = 48000.0;
    int channels = 2;
    int repeat = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc) rate = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--channels") == 0 && i + 1 < argc) channels = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) repeat = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: dialogue_bench [--seconds N] [--rate HZ] [--channels 1|2|6] [--repeat N]\n");
            return 1;
        }
    }
    if (!(seconds > 0) || !(rate >= 8000 && rate <= 768000) || (channels != 1 && channels != 2 && channels != 6) ||
        repeat < 1 || repeat > 1000) {
        std::fprintf(stderr, "dialogue_bench: seconds above 0, a rate of 8 to 768 kHz, 1, 2 or 6 channels, 1 to 1000 repeats\n");
        return 1;
    }
    const auto loop = Programme(rate, channels);
    std::vector<double> cpu;
    Run last;
    for (int r = 0; r < repeat; ++r) {
        last = Measure(loop, rate, seconds, true);
        cpu.push_back(std::max(0.0, last.cpu - Measure(loop, rate, seconds, false).cpu));
    }
    std::sort(cpu.begin(), cpu.end());
    // The copying of the input into the converters is counted in.
    std::vector<double> converter;
    for (int r = 0; r < repeat; ++r) converter.push_back(ConverterNanoseconds(loop, rate, std::min(seconds, 600.0)));
    std::sort(converter.begin(), converter.end());
    const double median = cpu[cpu.size() / 2];
    std::printf("dialogue_integrated: %.2f\n", last.integrated);
    std::printf("dialogue_loudness_range: %.2f\n", last.range);
    std::printf("gated_positions: %d\n", last.gatedPositions);
    std::printf("cpu_seconds: %.3f\n", median);
    std::printf("cpu_seconds_per_hour: %.3f\n", median * 3600.0 / seconds);
    std::printf("cpu_seconds_per_hour_min: %.3f\n", cpu.front() * 3600.0 / seconds);
    std::printf("cpu_seconds_per_hour_max: %.3f\n", cpu.back() * 3600.0 / seconds);
    std::printf("converter_ns_per_output: %.2f\n", converter[converter.size() / 2]);
    std::printf("converter_ns_per_output_min: %.2f\n", converter.front());
    return 0;
}
