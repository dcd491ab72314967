// Measures a WAV file (or a generated programme) with the loudness engine and with
// libebur128 on the same samples in the same process, and prints `name: value` lines.
//
//   engine_bench [file.wav] [--seconds N] [--eco] [--no-reference] [--no-dialogue] [--repeat N]
//
// --repeat N measures both meters N times side by side, alternating which goes first, and
// prints the median and the spread of the N speed ratios (the machine may be shared).
#include <ebur128.h>
#include <sndfile.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LoudnessMeter.h"

namespace {

constexpr int kBlockFrames = 4096;

struct Options {
    std::string path;
    double seconds = 3600.0;
    bool eco = false;
    bool reference = true;
    bool dialogue = true;
    int repeat = 1;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: engine_bench [file.wav] [--seconds N] [--eco] [--no-reference] [--no-dialogue] [--repeat N]\n");
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--eco") {
            options.eco = true;
        } else if (arg == "--no-reference") {
            options.reference = false;
        } else if (arg == "--no-dialogue") {
            options.dialogue = false;
        } else if (arg == "--seconds") {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            options.seconds = std::strtod(argv[++i], &end);
            if (!end || *end != '\0' || !(options.seconds > 0.0) || options.seconds > 48.0 * 3600.0) return false;
        } else if (arg == "--repeat") {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            const long repeat = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || repeat < 1 || repeat > 1000) return false;
            options.repeat = static_cast<int>(repeat);
        } else if (!arg.empty() && arg[0] == '-') {
            return false;
        } else if (options.path.empty()) {
            options.path = arg;
        } else {
            return false;
        }
    }
    return true;
}

// The samples to measure, produced block by block so that an hour needs no memory: either
// a file read whole into memory, or a generated programme (deterministic, so both meters
// see the same samples).
class Source {
public:
    virtual ~Source() = default;
    virtual int Channels() const = 0;
    virtual double Rate() const = 0;
    virtual int64_t Frames() const = 0;
    // Fills non-interleaved doubles for frames [start, start + count).
    virtual void Block(int64_t start, int count, std::vector<std::vector<double>>& out) = 0;
};

class FileSource : public Source {
public:
    bool Open(const std::string& path, std::string& error) {
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file) {
            error = sf_strerror(nullptr);
            return false;
        }
        if (info.channels < 1 || info.channels > LoudnessMeter::kMaxChannels || info.samplerate < 1) {
            sf_close(file);
            error = "unsupported channel count or sample rate";
            return false;
        }
        channels_ = info.channels;
        rate_ = info.samplerate;
        samples_.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(channels_));
        frames_ = sf_readf_float(file, samples_.data(), info.frames);
        sf_close(file);
        samples_.resize(static_cast<size_t>(frames_) * static_cast<size_t>(channels_));
        return true;
    }
    int Channels() const override { return channels_; }
    double Rate() const override { return rate_; }
    int64_t Frames() const override { return frames_; }
    void Block(int64_t start, int count, std::vector<std::vector<double>>& out) override {
        const float* in = samples_.data() + static_cast<size_t>(start) * static_cast<size_t>(channels_);
        for (int k = 0; k < count; ++k)
            for (int c = 0; c < channels_; ++c) out[static_cast<size_t>(c)][static_cast<size_t>(k)] = in[k * channels_ + c];
    }

private:
    int channels_ = 0;
    double rate_ = 0.0;
    int64_t frames_ = 0;
    std::vector<float> samples_;
};

// Stereo 48 kHz: a tone and noise whose levels wander between about -40 and -12 LUFS in
// steps of a few seconds, so that gating and the loudness range have work to do.
class GeneratedSource : public Source {
public:
    explicit GeneratedSource(double seconds) : frames_(static_cast<int64_t>(seconds * 48000.0)) {
        for (int i = 0; i < 1200; ++i) toneTable_[static_cast<size_t>(i)] = std::sin(2.0 * 3.14159265358979 * 440.0 * i / 48000.0);
    }
    int Channels() const override { return 2; }
    double Rate() const override { return 48000.0; }
    int64_t Frames() const override { return frames_; }
    void Block(int64_t start, int count, std::vector<std::vector<double>>& out) override {
        for (int k = 0; k < count; ++k) {
            const int64_t frame = start + k;
            const int64_t segment = frame / (48000 * 5);
            if (segment != segment_) {
                segment_ = segment;
                level_ = std::pow(10.0, (-34.0 + 22.0 * Hash01(static_cast<uint64_t>(segment))) / 20.0);
            }
            // 440 Hz: the phase repeats every 1200 frames at 48 kHz.
            const double tone = toneTable_[static_cast<size_t>(frame % 1200)];
            for (int c = 0; c < 2; ++c) {
                const double noise = Hash01(static_cast<uint64_t>(frame) * 2 + static_cast<uint64_t>(c) + 977) * 2.0 - 1.0;
                out[static_cast<size_t>(c)][static_cast<size_t>(k)] = level_ * (0.6 * tone + 0.4 * noise);
            }
        }
    }

private:
    static double Hash01(uint64_t x) {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ULL;
        x ^= x >> 33;
        return static_cast<double>(x >> 11) * (1.0 / 9007199254740992.0);
    }
    int64_t frames_;
    int64_t segment_ = -1;
    double level_ = 0.0;
    std::vector<double> toneTable_ = std::vector<double>(1200);
};

// The measuring thread's own CPU time: the figures stay comparable on a busy machine
// (waiting for a core is not counted for either meter).
struct ThreadClock {
    using time_point = double;
    static double now() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
    }
};
using Clock = ThreadClock;

void Print(const char* name, double value) { std::printf("%s: %.2f\n", name, value); }

// One pass of the engine over the source: its readouts and its CPU seconds.
struct EngineRun {
    double seconds = 0.0;
    double integrated = 0.0, loudnessRange = 0.0, maxMomentary = 0.0, maxShortTerm = 0.0, maxTruePeak = 0.0;
    double plr = 0.0, dialogueIntegrated = 0.0, speechPercent = 0.0;
};

EngineRun RunEngine(Source& source, const Options& options, std::vector<std::vector<double>>& block,
                    const std::vector<const double*>& pointers) {
    const int channels = source.Channels();
    const double rate = source.Rate();
    const int64_t frames = source.Frames();
    auto engine = std::make_unique<LoudnessMeter>(LoudnessMeterOwner{}, nullptr);
    engine->SetSampleRate(rate);
    engine->SetMeasurementMode(MeasurementMode::Elapsed);
    engine->SetTruePeakEco(options.eco);
    const ChannelLayout layout = DefaultLayoutForChannelCount(channels);
    const AutomaticLayout automatic = AutomaticLayout::ForInputChannels(channels);
    engine->SetLayout(layout, ChannelCountForLayout(automatic, layout));
    engine->SetDialogueChannels(DialogueChannelsForLayout(automatic, layout));
    engine->SetInputChannelCount(channels);
    engine->SetDialogueEnabled(options.dialogue);
    engine->ApplyHistoryCapacity(std::ceil(static_cast<double>(frames) / rate / 3600.0));
    engine->Reset();
    EngineRun run;
    for (int64_t start = 0; start < frames; start += kBlockFrames) {
        const int count = static_cast<int>(std::min<int64_t>(kBlockFrames, frames - start));
        source.Block(start, count, block);
        const auto begin = Clock::now();
        engine->ProcessBlock(pointers.data(), 0, count);
        run.seconds += (Clock::now() - begin);
    }
    run.integrated = engine->GetReadout(kReadoutIntegrated);
    run.loudnessRange = engine->GetReadout(kReadoutLoudnessRange);
    run.maxMomentary = engine->GetReadout(kReadoutMaxMomentary);
    run.maxShortTerm = engine->GetReadout(kReadoutMaxShortTerm);
    run.maxTruePeak = engine->GetReadout(kReadoutMaxTruePeak);
    run.plr = engine->GetReadout(kReadoutPlr);
    run.dialogueIntegrated = engine->GetReadout(kReadoutDialogueIntegrated);
    run.speechPercent = engine->Dialogue().GetSpeechPercent();
    return run;
}

// One pass of libebur128 (I + LRA + true peak) over the same samples.
struct ReferenceRun {
    bool ok = false;
    double seconds = 0.0;
    double integrated = 0.0, loudnessRange = 0.0, maxTruePeakDb = 0.0;
};

ReferenceRun RunReference(Source& source, std::vector<std::vector<double>>& block) {
    const int channels = source.Channels();
    const int64_t frames = source.Frames();
    ReferenceRun run;
    ebur128_state* state = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(source.Rate()),
                                        EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
    if (!state) return run;
    std::vector<double> interleaved(static_cast<size_t>(kBlockFrames) * static_cast<size_t>(channels));
    for (int64_t start = 0; start < frames; start += kBlockFrames) {
        const int count = static_cast<int>(std::min<int64_t>(kBlockFrames, frames - start));
        source.Block(start, count, block);
        for (int k = 0; k < count; ++k)
            for (int c = 0; c < channels; ++c)
                interleaved[static_cast<size_t>(k * channels + c)] = block[static_cast<size_t>(c)][static_cast<size_t>(k)];
        const auto begin = Clock::now();
        ebur128_add_frames_double(state, interleaved.data(), static_cast<size_t>(count));
        run.seconds += (Clock::now() - begin);
    }
    double integrated = 0.0, range = 0.0, peak = 0.0;
    const auto begin = Clock::now();
    ebur128_loudness_global(state, &integrated);
    ebur128_loudness_range(state, &range);
    for (int c = 0; c < channels; ++c) {
        double channelPeak = 0.0;
        ebur128_true_peak(state, static_cast<unsigned>(c), &channelPeak);
        peak = std::max(peak, channelPeak);
    }
    run.seconds += (Clock::now() - begin);
    ebur128_destroy(&state);
    run.ok = true;
    run.integrated = std::isfinite(integrated) ? integrated : -120.0;
    run.loudnessRange = range;
    run.maxTruePeakDb = peak > 1e-6 ? 20.0 * std::log10(peak) : -120.0;
    return run;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        Usage();
        return 2;
    }
    std::unique_ptr<Source> source;
    if (!options.path.empty()) {
        auto file = std::make_unique<FileSource>();
        std::string error;
        if (!file->Open(options.path, error)) {
            std::fprintf(stderr, "engine_bench: cannot read %s: %s\n", options.path.c_str(), error.c_str());
            return 1;
        }
        source = std::move(file);
    } else {
        source = std::make_unique<GeneratedSource>(options.seconds);
    }
    const int channels = source->Channels();
    const double audioSeconds = static_cast<double>(source->Frames()) / source->Rate();
    std::vector<std::vector<double>> block(static_cast<size_t>(channels), std::vector<double>(kBlockFrames));
    std::vector<const double*> pointers(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) pointers[static_cast<size_t>(c)] = block[static_cast<size_t>(c)].data();

    // Side by side: run r puts the engine first when r is even, libebur128 first when odd.
    std::vector<double> engineSeconds, referenceSeconds, ratios;
    EngineRun engine;
    ReferenceRun reference;
    for (int r = 0; r < options.repeat; ++r) {
        const bool engineFirst = r % 2 == 0;
        if (options.reference && !engineFirst) reference = RunReference(*source, block);
        engine = RunEngine(*source, options, block, pointers);
        if (options.reference && engineFirst) reference = RunReference(*source, block);
        if (options.reference && !reference.ok) {
            std::fprintf(stderr, "engine_bench: libebur128 could not start\n");
            return 1;
        }
        engineSeconds.push_back(engine.seconds);
        if (options.reference) {
            referenceSeconds.push_back(reference.seconds);
            ratios.push_back(reference.seconds / engine.seconds);
        }
    }
    const double engineMedian = Median(engineSeconds);
    Print("integrated", engine.integrated);
    Print("loudness_range", engine.loudnessRange);
    Print("max_momentary", engine.maxMomentary);
    Print("max_short_term", engine.maxShortTerm);
    Print("max_true_peak", engine.maxTruePeak);
    Print("plr", engine.plr);
    Print("dialogue_integrated", engine.dialogueIntegrated);
    Print("speech_percent", engine.speechPercent);
    Print("audio_seconds", audioSeconds);
    Print("engine_seconds", engineMedian);
    Print("seconds_per_hour", engineMedian / audioSeconds * 3600.0);
    Print("times_realtime", audioSeconds / engineMedian);
    if (options.reference) {
        const double referenceMedian = Median(referenceSeconds);
        Print("libebur128_integrated", reference.integrated);
        Print("libebur128_loudness_range", reference.loudnessRange);
        Print("libebur128_max_true_peak", reference.maxTruePeakDb);
        Print("libebur128_seconds", referenceMedian);
        Print("libebur128_seconds_per_hour", referenceMedian / audioSeconds * 3600.0);
        Print("libebur128_times_realtime", audioSeconds / referenceMedian);
        // The median of the side-by-side ratios (with one run, that run's ratio).
        Print("speed_ratio", Median(ratios));
        if (options.repeat > 1) {
            const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
            std::printf("repeat: %d\n", options.repeat);
            Print("speed_ratio_median", Median(ratios));
            Print("speed_ratio_min", *low);
            Print("speed_ratio_max", *high);
            Print("speed_ratio_spread", *high - *low);
            std::printf("speed_ratios:");
            for (double ratio : ratios) std::printf(" %.2f", ratio);
            std::printf("\n");
        }
    }
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    return 0;
}
