// Measures a WAV file (or a generated programme) with the loudness engine and with
// libebur128 on the same samples in the same process, and prints `name: value` lines.
//
//   engine_bench [file.wav] [--seconds N] [--channels N] [--eco] [--no-reference] [--no-dialogue] [--repeat N]
//
// A file is read in blocks as it is measured; a WAVE_FORMAT_EXTENSIBLE file's channel mask
// gives its layout. A file that cannot be measured (missing, empty, not a sound file, an
// unsupported channel count or sample rate) ends with a message that says why, exit 1.
//
// --channels N generates N channels (default 2) in the default layout of that count
// (6: 5.1 with its LFE); a file gives its own.
//
// --repeat N measures both meters N times side by side and prints the median and the
// spread of the N speed ratios (the machine may be shared). Side by side means in step:
// each block of the source goes to each meter in turn, which one first rotating, and each
// is timed alone, so that a burst of load falls on all of them alike. Each timed interval
// is charged without what the clock itself costs (clock_cost_microseconds).
//
// --dialogue-share runs a second engine with the dialogue meter switched the other way in
// step with the first (each block to both, in turn) and prints the percentage the meter adds.
#include <ebur128.h>
#include <sndfile.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/LoudnessMeter.h"

namespace {

constexpr int kBlockFrames = 4096;

struct Options {
    std::string path;
    double seconds = 3600.0;
    int channels = 2;
    bool eco = false;
    bool reference = true;
    bool dialogue = true;
    bool dialogueShare = false;
    int repeat = 1;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: engine_bench [file.wav] [--seconds N] [--channels N] [--eco] [--no-reference] [--no-dialogue] "
                 "[--repeat N] [--dialogue-share]\n");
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
        } else if (arg == "--dialogue-share") {
            options.dialogueShare = true;
        } else if (arg == "--repeat") {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            const long repeat = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || repeat < 1 || repeat > 1000) return false;
            options.repeat = static_cast<int>(repeat);
        } else if (arg == "--channels") {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            const long channels = std::strtol(argv[++i], &end, 10);
            if (!end || *end != '\0' || channels < 1 || channels > LoudnessMeter::kMaxChannels) return false;
            options.channels = static_cast<int>(channels);
        } else if (arg == "--seconds") {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            options.seconds = std::strtod(argv[++i], &end);
            if (!end || *end != '\0' || !(options.seconds > 0.0) || options.seconds > 48.0 * 3600.0) return false;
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
// a file read as it is measured, or a generated programme (deterministic, so both meters
// see the same samples).
class Source {
public:
    virtual ~Source() = default;
    virtual int Channels() const = 0;
    virtual double Rate() const = 0;
    virtual int64_t Frames() const = 0;
    // Fills non-interleaved doubles for frames [start, start + count); returns the frames
    // filled (fewer only where a file ends early).
    virtual int Block(int64_t start, int count, std::vector<std::vector<double>>& out) = 0;
};

// What a WAV file's format chunk says (read here too: libsndfile hides the channel mask
// of WAVE_FORMAT_EXTENSIBLE files and refuses some headers without naming the field).
// Reads the chunk headers up to "fmt " or "data" only.
struct WaveHeader {
    bool formatRead = false;
    uint32_t sampleRate = 0;
    uint32_t channelMask = 0;  // 0 for files without one
};

WaveHeader ReadWaveHeader(const std::string& path) {
    WaveHeader result;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return result;
    const auto le32 = [](const unsigned char* p) {
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    };
    unsigned char header[12];
    if (std::fread(header, 1, 12, file) == 12 && (std::memcmp(header, "RIFF", 4) == 0 || std::memcmp(header, "RF64", 4) == 0) &&
        std::memcmp(header + 8, "WAVE", 4) == 0) {
        unsigned char chunk[8];
        for (int chunks = 0; chunks < 64 && std::fread(chunk, 1, 8, file) == 8; ++chunks) {
            const uint32_t size = le32(chunk + 4);
            if (std::memcmp(chunk, "data", 4) == 0) break;
            if (std::memcmp(chunk, "fmt ", 4) == 0) {
                unsigned char format[40];
                const size_t got = std::fread(format, 1, std::min<size_t>(size, sizeof format), file);
                if (got >= 16) {
                    result.formatRead = true;
                    result.sampleRate = le32(format + 4);
                }
                if (got >= 24 && (format[0] | format[1] << 8) == 0xFFFE) result.channelMask = le32(format + 20);
                break;
            }
            if (std::fseek(file, static_cast<long>(size) + (size & 1), SEEK_CUR) != 0) break;
        }
    }
    std::fclose(file);
    return result;
}

// What of a file the engine measures: the layout and the weights of its channels.
struct FileLayout {
    ChannelLayout layout = kStereoChannelLayout;
    int measuredChannels = 2;
    std::array<double, LoudnessMeter::kMaxChannels> weights{};
    DialogueChannels dialogue;
    std::string description;
    int unassignedChannels = 0;  // after the mask's positions: not measured
};

// Without a mask, the default layout of the channel count. With one, its channels are
// those positions in file order: the layout with that mask where the table has one, else
// weights by position (LFE 0, the surround pair +1.5 dB, others 1).
FileLayout LayoutOfFile(int channels, uint32_t mask) {
    FileLayout result;
    const AutomaticLayout automatic = AutomaticLayout::ForInputChannels(channels);
    if (mask == 0) {
        result.layout = DefaultLayoutForChannelCount(channels);
        result.measuredChannels = ChannelCountForLayout(automatic, result.layout);
        result.weights = ChannelWeightsOf(result.layout);
        result.dialogue = DialogueChannelsForLayout(automatic, result.layout);
        result.description = LayoutName(automatic, result.layout);
        return result;
    }
    // Positions beyond the channel count are ignored; channels beyond the positions have none.
    uint32_t positions = 0;
    int assigned = 0;
    for (uint32_t bit = 1; bit != 0 && assigned < channels; bit <<= 1)
        if (mask & bit) positions |= bit, ++assigned;
    result.measuredChannels = assigned;
    result.unassignedChannels = channels - assigned;
    const ChannelLayout matched = LayoutForWaveChannelMask(positions);
    if (matched >= 0) {
        result.layout = matched;
        result.weights = ChannelWeightsOf(matched);
        result.dialogue = DialogueChannelsForLayout(automatic, matched);
        result.description = LayoutName(automatic, matched);
        return result;
    }
    char text[64];
    std::snprintf(text, sizeof text, "channel mask 0x%X", static_cast<unsigned>(positions));
    result.description = text;
    result.layout = DefaultLayoutForChannelCount(assigned);
    const bool sidePair = (positions & kWaveSpeakerSidePair) != 0;
    int channel = 0;
    for (uint32_t bit = 1; bit != 0 && channel < assigned; bit <<= 1) {
        if (!(positions & bit)) continue;
        double weight = 1.0;
        if (bit == kWaveSpeakerLowFrequency)
            weight = 0.0;
        else if ((bit & kWaveSpeakerSidePair) || (!sidePair && (bit & kWaveSpeakerBackPair)))
            weight = kSurroundChannelWeight;
        result.weights[static_cast<size_t>(channel)] = weight;
        if (bit == 0x1) result.dialogue.left = channel;
        if (bit == 0x2) result.dialogue.right = channel;
        if (bit == 0x4) result.dialogue.centre = channel;
        ++channel;
    }
    return result;
}

// A sound file read in blocks of kBlockFrames as it is measured (never whole).
class FileSource : public Source {
public:
    ~FileSource() override {
        if (file_) sf_close(file_);
    }
    bool Open(const std::string& path, std::string& error) {
        // libsndfile's own words for a missing or empty file say little ("SF_INFO struct
        // incomplete"): the file system's come first.
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) {
            error = std::strerror(errno);
            return false;
        }
        if (S_ISDIR(status.st_mode)) {
            error = "it is a folder, not a sound file";
            return false;
        }
        if (status.st_size == 0) {
            error = "the file is empty (0 bytes)";
            return false;
        }
        const WaveHeader wave = ReadWaveHeader(path);
        if (wave.formatRead && !IsSupportedSampleRate(wave.sampleRate)) {
            error = SampleRateRefusalText(wave.sampleRate);
            return false;
        }
        SF_INFO info{};
        file_ = sf_open(path.c_str(), SFM_READ, &info);
        if (!file_) {
            error = std::string("not a sound file libsndfile can read (") + sf_strerror(nullptr) + ")";
            return false;
        }
        if (info.channels < 1 || info.channels > LoudnessMeter::kMaxChannels) {
            error = std::to_string(info.channels) + " channels: the engine measures 1 to " +
                    std::to_string(LoudnessMeter::kMaxChannels);
            return false;
        }
        if (!IsSupportedSampleRate(info.samplerate)) {
            error = SampleRateRefusalText(info.samplerate);
            return false;
        }
        if (info.frames <= 0) {
            error = "the file holds no audio frames";
            return false;
        }
        channels_ = info.channels;
        rate_ = info.samplerate;
        frames_ = info.frames;
        layout_ = LayoutOfFile(channels_, wave.channelMask);
        scratch_.resize(static_cast<size_t>(kBlockFrames) * static_cast<size_t>(channels_));
        return true;
    }
    int Channels() const override { return channels_; }
    double Rate() const override { return rate_; }
    int64_t Frames() const override { return frames_; }
    const FileLayout& Layout() const { return layout_; }
    int Block(int64_t start, int count, std::vector<std::vector<double>>& out) override {
        if (start != next_ && sf_seek(file_, start, SEEK_SET) != start) return 0;
        count = std::min(count, kBlockFrames);
        const sf_count_t got = sf_readf_float(file_, scratch_.data(), count);
        next_ = start + std::max<sf_count_t>(got, 0);
        for (int k = 0; k < got; ++k)
            for (int c = 0; c < channels_; ++c)
                out[static_cast<size_t>(c)][static_cast<size_t>(k)] = scratch_[static_cast<size_t>(k * channels_ + c)];
        return static_cast<int>(std::max<sf_count_t>(got, 0));
    }

private:
    SNDFILE* file_ = nullptr;
    int channels_ = 0;
    double rate_ = 0.0;
    int64_t frames_ = 0;
    int64_t next_ = 0;
    FileLayout layout_;
    std::vector<float> scratch_;
};

// 48 kHz: a tone and noise (each channel its own) whose levels wander between about -40
// and -12 LUFS in steps of a few seconds, so that gating and the loudness range have work
// to do.
class GeneratedSource : public Source {
public:
    GeneratedSource(double seconds, int channels)
        : frames_(static_cast<int64_t>(seconds * 48000.0)), channels_(channels) {
        for (int i = 0; i < 1200; ++i) toneTable_[static_cast<size_t>(i)] = std::sin(2.0 * 3.14159265358979 * 440.0 * i / 48000.0);
    }
    int Channels() const override { return channels_; }
    double Rate() const override { return 48000.0; }
    int64_t Frames() const override { return frames_; }
    int Block(int64_t start, int count, std::vector<std::vector<double>>& out) override {
        for (int k = 0; k < count; ++k) {
            const int64_t frame = start + k;
            const int64_t segment = frame / (48000 * 5);
            if (segment != segment_) {
                segment_ = segment;
                level_ = std::pow(10.0, (-34.0 + 22.0 * Hash01(static_cast<uint64_t>(segment))) / 20.0);
            }
            // 440 Hz: the phase repeats every 1200 frames at 48 kHz.
            const double tone = toneTable_[static_cast<size_t>(frame % 1200)];
            for (int c = 0; c < channels_; ++c) {
                // Channel c of frame n hashes 2n + c + 977 for the first two (as the stereo
                // programme always did), other channels further on.
                const uint64_t key = c < 2 ? static_cast<uint64_t>(frame) * 2 + static_cast<uint64_t>(c) + 977
                                           : (static_cast<uint64_t>(frame) << 8) + static_cast<uint64_t>(c) + (1ULL << 62);
                const double noise = Hash01(key) * 2.0 - 1.0;
                out[static_cast<size_t>(c)][static_cast<size_t>(k)] = level_ * (0.6 * tone + 0.4 * noise);
            }
        }
        return count;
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
    int channels_;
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
    // This clock is a system call: an empty interval reads about 0.7 us, which is a few
    // per cent of the engine's time for a block. Each interval is charged without the
    // least that an empty one read, so neither meter pays for the clock.
    static double Cost() {
        static const double cost = [] {
            double least = 1.0;
            for (int i = 0; i < 1000; ++i) {
                const double begin = now();
                least = std::min(least, now() - begin);
            }
            return least;
        }();
        return cost;
    }
    static double Since(double begin) { return std::max(0.0, now() - begin - Cost()); }
};
using Clock = ThreadClock;

void Print(const char* name, double value) { std::printf("%s: %.2f\n", name, value); }

// One pass of the engine over the source: its readouts, its CPU seconds and the frames the
// source gave.
struct EngineRun {
    double seconds = 0.0;
    int64_t measured = 0;
    double integrated = 0.0, loudnessRange = 0.0, maxMomentary = 0.0, maxShortTerm = 0.0, maxTruePeak = 0.0;
    double plr = 0.0, dialogueIntegrated = 0.0, speechPercent = 0.0;
};

// An engine set up for the source as the options say.
std::unique_ptr<LoudnessMeter> MakeEngine(const Source& source, const FileLayout& layout, const Options& options) {
    const double rate = source.Rate();
    auto engine = std::make_unique<LoudnessMeter>(LoudnessMeterOwner{}, nullptr);
    engine->SetSampleRate(rate);
    engine->SetMeasurementMode(MeasurementMode::Elapsed);
    engine->SetTruePeakEco(options.eco);
    engine->SetLayout(layout.layout, layout.measuredChannels, layout.weights.data());
    engine->SetDialogueChannels(layout.dialogue);
    engine->SetInputChannelCount(source.Channels());
    engine->SetDialogueEnabled(options.dialogue);
    engine->ApplyHistoryCapacity(std::ceil(static_cast<double>(source.Frames()) / rate / 3600.0));
    engine->Reset();
    return engine;
}

void ReadOut(const LoudnessMeter& engine, EngineRun& run) {
    run.integrated = engine.GetReadout(kReadoutIntegratedLufs);
    run.loudnessRange = engine.GetReadout(kReadoutLoudnessRangeLu);
    run.maxMomentary = engine.GetReadout(kReadoutMaxMomentaryLufs);
    run.maxShortTerm = engine.GetReadout(kReadoutMaxShortTermLufs);
    run.maxTruePeak = engine.GetReadout(kReadoutMaxTruePeakDbtp);
    run.plr = engine.GetReadout(kReadoutPlrLu);
    run.dialogueIntegrated = engine.GetReadout(kReadoutDialogueIntegratedLufs);
    run.speechPercent = engine.Dialogue().GetSpeechPercent();
}

// libebur128 (I + LRA + true peak) over the same frames, with the engine's channel
// weights: unmeasured channels unused, +1.5 dB as a surround. Fed block by block; the
// interleaving of a block is not timed.
struct ReferenceRun {
    bool ok = false;
    double seconds = 0.0;
    double integrated = 0.0, loudnessRange = 0.0, maxTruePeakDb = 0.0;
};

class ReferenceMeter {
public:
    ReferenceMeter(const Source& source, const FileLayout& layout)
        : channels_(source.Channels()), measured_(layout.measuredChannels),
          interleaved_(static_cast<size_t>(kBlockFrames) * static_cast<size_t>(source.Channels())) {
        state_ = ebur128_init(static_cast<unsigned>(channels_), static_cast<unsigned long>(source.Rate()),
                              EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK);
        if (!state_) return;
        for (int c = 0; c < channels_; ++c) {
            const double weight = c < layout.measuredChannels ? layout.weights[static_cast<size_t>(c)] : 0.0;
            ebur128_set_channel(state_, static_cast<unsigned>(c),
                                weight == 0.0 ? EBUR128_UNUSED : weight > 1.1 ? EBUR128_LEFT_SURROUND : EBUR128_CENTER);
        }
    }
    ~ReferenceMeter() {
        if (state_) ebur128_destroy(&state_);
    }
    ReferenceMeter(const ReferenceMeter&) = delete;
    ReferenceMeter& operator=(const ReferenceMeter&) = delete;

    bool Ok() const { return state_ != nullptr; }

    void Add(const std::vector<std::vector<double>>& block, int count) {
        for (int k = 0; k < count; ++k)
            for (int c = 0; c < channels_; ++c)
                interleaved_[static_cast<size_t>(k * channels_ + c)] = block[static_cast<size_t>(c)][static_cast<size_t>(k)];
        const auto begin = Clock::now();
        ebur128_add_frames_double(state_, interleaved_.data(), static_cast<size_t>(count));
        seconds_ += Clock::Since(begin);
    }

    ReferenceRun Finish() {
        ReferenceRun run;
        double integrated = 0.0, range = 0.0, peak = 0.0;
        const auto begin = Clock::now();
        ebur128_loudness_global(state_, &integrated);
        ebur128_loudness_range(state_, &range);
        for (int c = 0; c < measured_; ++c) {
            double channelPeak = 0.0;
            ebur128_true_peak(state_, static_cast<unsigned>(c), &channelPeak);
            peak = std::max(peak, channelPeak);
        }
        run.seconds = seconds_ + Clock::Since(begin);
        run.ok = true;
        run.integrated = std::isfinite(integrated) ? integrated : kNoValueDb;
        run.loudnessRange = range;
        run.maxTruePeakDb = peak > 1e-6 ? 20.0 * std::log10(peak) : kNoValueDb;
        return run;
    }

private:
    int channels_;
    int measured_;
    std::vector<double> interleaved_;
    ebur128_state* state_ = nullptr;
    double seconds_ = 0.0;
};

// One pass over the source of the engine the options describe, with withOther of a second
// one that differs in `other` and with withReference of libebur128, all fed the same blocks
// in step: each block goes to each meter in turn, which one first rotating, and each is
// timed alone. A burst of load on a shared machine then falls on all alike, where passes
// one after the other would each see their own. The rate was checked against the engine
// before the first run.
struct Runs {
    EngineRun engine, second;
    ReferenceRun reference;
};

Runs RunInStep(Source& source, const FileLayout& layout, const Options& options, const Options& other, bool withOther,
               bool withReference, std::vector<std::vector<double>>& block,
               const std::vector<const double*>& pointers) {
    const int64_t frames = source.Frames();
    const auto engine = MakeEngine(source, layout, options);
    const auto second = withOther ? MakeEngine(source, layout, other) : nullptr;
    const auto reference = withReference ? std::make_unique<ReferenceMeter>(source, layout) : nullptr;
    Runs runs;
    if (reference && !reference->Ok()) return runs;
    // The meters of this pass, fed each block in a rotation that starts one further on
    // with every block.
    const int meters = 1 + (second ? 1 : 0) + (reference ? 1 : 0);
    int64_t measured = 0;
    for (int64_t k = 0; measured < frames; ++k) {
        const int count =
            source.Block(measured, static_cast<int>(std::min<int64_t>(kBlockFrames, frames - measured)), block);
        if (count <= 0) break;
        for (int turn = 0; turn < meters; ++turn) {
            const int which = static_cast<int>((k + turn) % meters);
            if (which == 0 || (which == 1 && second)) {
                LoudnessMeter& meter = which == 0 ? *engine : *second;
                EngineRun& timed = which == 0 ? runs.engine : runs.second;
                const auto begin = Clock::now();
                meter.ProcessBlock(pointers.data(), 0, count);
                timed.seconds += Clock::Since(begin);
            } else {
                reference->Add(block, count);
            }
        }
        measured += count;
    }
    runs.engine.measured = runs.second.measured = measured;
    ReadOut(*engine, runs.engine);
    if (second) ReadOut(*second, runs.second);
    if (reference) runs.reference = reference->Finish();
    return runs;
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
    FileLayout layout = LayoutOfFile(2, 0);
    if (!options.path.empty()) {
        auto file = std::make_unique<FileSource>();
        std::string error;
        if (!file->Open(options.path, error)) {
            std::fprintf(stderr, "engine_bench: cannot measure %s: %s\n", options.path.c_str(), error.c_str());
            return 1;
        }
        layout = file->Layout();
        if (layout.unassignedChannels > 0)
            std::fprintf(stderr, "engine_bench: %d channel(s) of %s have no speaker position in the channel mask and are not measured\n",
                         layout.unassignedChannels, options.path.c_str());
        source = std::move(file);
    } else {
        source = std::make_unique<GeneratedSource>(options.seconds, options.channels);
        layout = LayoutOfFile(options.channels, 0);
    }
    const int channels = source->Channels();
    const double rate = source->Rate();
    const int64_t frames = source->Frames();
    std::vector<std::vector<double>> block(static_cast<size_t>(channels), std::vector<double>(kBlockFrames));
    std::vector<const double*> pointers(static_cast<size_t>(channels));
    for (int c = 0; c < channels; ++c) pointers[static_cast<size_t>(c)] = block[static_cast<size_t>(c)].data();

    // The rate is checked once: a refused one ends the benchmark before anything runs.
    {
        LoudnessMeter probe(LoudnessMeterOwner{}, nullptr);
        if (probe.SetSampleRate(rate) == SampleRateResult::Refused) {
            std::fprintf(stderr, "engine_bench: %s\n", SampleRateRefusalText(rate).c_str());
            return 1;
        }
    }

    // Side by side: the engine and libebur128 (and with --dialogue-share a second engine
    // with the dialogue meter switched the other way) in step, block by block.
    std::vector<double> engineSeconds, referenceSeconds, ratios, dialogueExtra;
    EngineRun engine;
    ReferenceRun reference;
    for (int r = 0; r < options.repeat; ++r) {
        Options other = options;
        other.dialogue = !options.dialogue;
        const Runs runs =
            RunInStep(*source, layout, options, other, options.dialogueShare, options.reference, block, pointers);
        engine = runs.engine;
        const EngineRun& second = runs.second;
        reference = runs.reference;
        if (options.reference && !reference.ok) {
            std::fprintf(stderr, "engine_bench: libebur128 could not start\n");
            return 1;
        }
        engineSeconds.push_back(engine.seconds);
        if (options.dialogueShare) {
            const double with = options.dialogue ? engine.seconds : second.seconds;
            const double without = options.dialogue ? second.seconds : engine.seconds;
            dialogueExtra.push_back(100.0 * (with / without - 1.0));
        }
        if (options.reference) {
            referenceSeconds.push_back(reference.seconds);
            ratios.push_back(reference.seconds / engine.seconds);
        }
    }
    if (engine.measured < frames)
        std::fprintf(stderr, "engine_bench: the file ended after %lld of its %lld frames; measured what was there\n",
                     static_cast<long long>(engine.measured), static_cast<long long>(frames));
    const double audioSeconds = static_cast<double>(engine.measured) / rate;
    const double engineMedian = Median(engineSeconds);
    std::printf("layout: %s\n", layout.description.c_str());
    Print("measured_channels", layout.measuredChannels);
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
    Print("clock_cost_microseconds", Clock::Cost() * 1e6);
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
    if (options.dialogueShare) {
        // Percent of the engine's time without the dialogue meter that the meter adds.
        const auto [low, high] = std::minmax_element(dialogueExtra.begin(), dialogueExtra.end());
        Print("dialogue_extra_percent_median", Median(dialogueExtra));
        Print("dialogue_extra_percent_spread", *high - *low);
    }
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    return 0;
}
