// The engine benchmark as a user runs it on a file: it refuses what it cannot measure with
// a message that says why (exit 1), takes the layout from a WAV file's channel mask, and
// reads the file in blocks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/SampleRateLimits.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

struct BenchRun {
    int exitCode = -1;
    std::string output;
    std::string errors;
    long maxRssKb = 0;
};

// fork and exec, not posix_spawn: a child that shares the test's memory until its exec
// (vfork style) inherits the test's peak as its own maximum resident size.
BenchRun RunBench(const fs::path& folder, const std::vector<std::string>& arguments) {
    const std::string outPath = (folder / "bench.out").string(), errPath = (folder / "bench.err").string();
    std::vector<std::string> argv{QV_ENGINE_BENCH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    BenchRun run;
    const pid_t pid = ::fork();
    if (pid < 0) return run;
    if (pid == 0) {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.maxRssKb = usage.ru_maxrss;
    run.output = ReadTestFile(outPath);
    run.errors = ReadTestFile(errPath);
    return run;
}

// The text of a "name: value" line of the benchmark's output (empty when missing), and
// as a number (NaN when missing).
std::string Line(const std::string& output, const std::string& name) {
    const std::string text = "\n" + output;
    const size_t at = text.find("\n" + name + ": ");
    if (at == std::string::npos) return {};
    const size_t start = at + name.size() + 3;
    return text.substr(start, text.find('\n', start) - start);
}

double Figure(const std::string& output, const std::string& name) {
    const std::string value = Line(output, name);
    return value.empty() ? std::nan("") : std::strtod(value.c_str(), nullptr);
}

void PutLe(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A 16-bit PCM WAV file; with a mask, WAVE_FORMAT_EXTENSIBLE. sample(channel, frame) in -1..1.
void WriteWav(const fs::path& path, uint32_t rate, int channels, int64_t frames, const uint32_t* mask,
              const std::function<double(int, int64_t)>& sample) {
    std::string format;
    const uint32_t blockAlign = static_cast<uint32_t>(channels) * 2;
    PutLe(format, mask ? 0xFFFE : 1, 2);
    PutLe(format, static_cast<uint64_t>(channels), 2);
    PutLe(format, rate, 4);
    PutLe(format, static_cast<uint64_t>(rate) * blockAlign, 4);
    PutLe(format, blockAlign, 2);
    PutLe(format, 16, 2);
    if (mask) {
        PutLe(format, 22, 2);
        PutLe(format, 16, 2);
        PutLe(format, *mask, 4);
        format += std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
    }
    std::string data;
    data.reserve(static_cast<size_t>(frames) * blockAlign);
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            PutLe(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(32767.0 * sample(c, f)))), 2);
    std::string file = "RIFF";
    PutLe(file, 4 + 8 + format.size() + 8 + data.size(), 4);
    file += "WAVEfmt ";
    PutLe(file, format.size(), 4);
    file += format + "data";
    PutLe(file, data.size(), 4);
    file += data;
    WriteTestFile(path, file);
}

// A 997 Hz sine at that peak level (dBFS).
std::function<double(int, int64_t)> Tone(double rate, const std::vector<double>& peakDbPerChannel) {
    return [rate, peakDbPerChannel](int channel, int64_t frame) {
        const double db = peakDbPerChannel[static_cast<size_t>(channel) % peakDbPerChannel.size()];
        return std::pow(10.0, db / 20.0) * std::sin(2.0 * std::numbers::pi * 997.0 * static_cast<double>(frame) / rate);
    };
}

class EngineBench : public ::testing::Test {
protected:
    fs::path At(const std::string& name) const { return mTemp.Path() / name; }
    TempConfigDir mTemp;
};

}  // namespace

// A 44-byte WAV (a header and no audio) whose rate field is beyond what the engine can
// size its windows for once took gigabytes or overflowed; now the rate is named and
// refused, and no run needs more memory than measuring a 768 kHz file.
TEST_F(EngineBench, RefusesAnUnsupportedRateNamingItWithinTheMemoryOf768kHz) {
    WriteWav(At("768k.wav"), 768000, 2, 768000, nullptr, Tone(768000.0, {-20.0}));
    const BenchRun reference = RunBench(mTemp.Path(), {At("768k.wav").string(), "--no-reference"});
    ASSERT_EQ(reference.exitCode, 0) << reference.errors;
    ASSERT_GT(reference.maxRssKb, 0);

    const struct {
        uint32_t rate;
        bool supported;
    } rows[] = {{0, false},          {1, true},           {8000, true},       {768000, true},
                {768001, false},     {10000000, false},   {715827882, false}, {2147483647, false}};
    for (const auto& row : rows) {
        const fs::path path = At("rate" + std::to_string(row.rate) + ".wav");
        WriteWav(path, row.rate, 1, 0, nullptr, Tone(48000.0, {-20.0}));
        ASSERT_EQ(fs::file_size(path), 44u);
        const BenchRun run = RunBench(mTemp.Path(), {path.string()});
        EXPECT_EQ(run.exitCode, 1) << row.rate << ": " << run.errors;
        EXPECT_EQ(run.output, "") << row.rate;
        const std::string expected =
            row.supported ? "the file holds no audio frames" : SampleRateRefusalText(static_cast<double>(row.rate));
        EXPECT_NE(run.errors.find(expected), std::string::npos) << row.rate << ": " << run.errors;
        EXPECT_LE(run.maxRssKb, reference.maxRssKb) << row.rate;
    }
}

// The mask decides which channels count and how: an LFE-only file reads as silence, a
// 6-channel file that names only FL and FR is measured as stereo, a 5.1 mask as 5.1. The
// benchmark's libebur128 run gets the same channel weights and agrees.
TEST_F(EngineBench, TakesTheLayoutFromTheChannelMask) {
    constexpr double kRate = 48000.0;
    const uint32_t lfe = 0x8, frontPair = 0x3, fiveOne = 0x3F;
    const struct {
        const char* label;
        int channels;
        const uint32_t* mask;
        std::vector<double> peaks;  // per channel, repeating
        const char* layout;
        int measured;
        double integrated;  // LUFS
    } rows[] = {
        {"mono, no mask", 1, nullptr, {-20.0}, "MONO", 1, -23.0},
        {"mono LFE", 1, &lfe, {-20.0}, "channel mask 0x8", 1, -120.0},
        {"6 channels, FL|FR only", 6, &frontPair, {-20.0, -20.0, -6.0, -6.0, -6.0, -6.0}, "STEREO", 2, -20.0},
        {"5.1 with its mask", 6, &fiveOne, {-20.0}, "5.1 ITU", 6, -23.0 + 10.0 * std::log10(3.0 + 2.0 * 1.4125)},
    };
    for (const auto& row : rows) {
        const fs::path path = At("layout.wav");
        WriteWav(path, static_cast<uint32_t>(kRate), row.channels, static_cast<int64_t>(5 * kRate), row.mask,
                 Tone(kRate, row.peaks));
        const BenchRun run = RunBench(mTemp.Path(), {path.string(), "--no-dialogue"});
        ASSERT_EQ(run.exitCode, 0) << row.label << ": " << run.errors;
        EXPECT_EQ(Line(run.output, "layout"), row.layout) << row.label;
        EXPECT_EQ(Figure(run.output, "measured_channels"), row.measured) << row.label;
        EXPECT_NEAR(Figure(run.output, "integrated"), row.integrated, 0.1) << row.label;
        EXPECT_NEAR(Figure(run.output, "libebur128_integrated"), Figure(run.output, "integrated"), 0.1) << row.label;
        if (row.channels > row.measured) {
            EXPECT_NE(run.errors.find("not measured"), std::string::npos) << row.label;
        }
    }
}

TEST_F(EngineBench, RefusesFilesItCannotMeasureSayingWhy) {
    WriteTestFile(At("empty.wav"), "");
    WriteTestFile(At("text.wav"), std::string(200, 't'));
    fs::create_directory(At("folder.wav"));
    const struct {
        const char* file;
        const char* reason;
    } rows[] = {
        {"empty.wav", "the file is empty (0 bytes)"},
        {"text.wav", "not a sound file"},
        {"missing.wav", "No such file or directory"},
        {"folder.wav", "it is a folder"},
    };
    for (const auto& row : rows) {
        const BenchRun run = RunBench(mTemp.Path(), {At(row.file).string()});
        EXPECT_EQ(run.exitCode, 1) << row.file;
        EXPECT_EQ(run.output, "") << row.file << ": no figures, so no nan or inf";
        EXPECT_NE(run.errors.find(row.reason), std::string::npos) << row.file << ": " << run.errors;
        EXPECT_NE(run.errors.find(At(row.file).string()), std::string::npos) << row.file;
    }
}

// Twenty times the audio costs about the same memory: the file is never held whole (as
// floats this one would take 70 MB).
TEST_F(EngineBench, ReadsTheFileInBlocks) {
    constexpr double kRate = 48000.0;
    const auto noiseLike = [](int channel, int64_t frame) {
        return 0.25 * std::sin(0.37 * static_cast<double>(frame) + channel) * std::sin(0.0011 * static_cast<double>(frame));
    };
    WriteWav(At("short.wav"), static_cast<uint32_t>(kRate), 4, static_cast<int64_t>(4.5 * kRate), nullptr, noiseLike);
    WriteWav(At("long.wav"), static_cast<uint32_t>(kRate), 4, static_cast<int64_t>(90 * kRate), nullptr, noiseLike);
    const BenchRun shortRun = RunBench(mTemp.Path(), {At("short.wav").string(), "--no-dialogue"});
    const BenchRun longRun = RunBench(mTemp.Path(), {At("long.wav").string(), "--no-dialogue"});
    ASSERT_EQ(shortRun.exitCode, 0) << shortRun.errors;
    ASSERT_EQ(longRun.exitCode, 0) << longRun.errors;
    EXPECT_NEAR(Figure(longRun.output, "audio_seconds"), 90.0, 0.01);
    EXPECT_LT(longRun.maxRssKb - shortRun.maxRssKb, 30 * 1024);
}
