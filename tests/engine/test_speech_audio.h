// Test audio for the speech detector and the dialogue meter: speech rendered by
// espeak-ng at test time, and synthetic non-speech (tone, seeded noise, music).
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. RenderSpeech passes it on so that the child runs
// in the environment of the test.
extern char** environ;

namespace speechaudio {

constexpr double kPi = 3.14159265358979323846;

// Samples have full scale 1. A default Mono, with rate 0 and no samples, is what ReadPcm16Wav and
// RenderSpeech return on failure, so test samples.empty() before using the rate.
struct Mono {
    double rateHz = 0;
    std::vector<double> samples;
};

// Assembled byte by byte, so neither alignment nor host byte order matters. The top byte is
// widened to unsigned first, because as an int a value of 128 or more would be shifted into the
// sign bit.
inline uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
inline uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }

// 16-bit PCM mono or the first channel of a multichannel file; empty on any fault.
inline Mono ReadPcm16Wav(const std::string& path)
{
    Mono out;
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return out;
    size_t pos = 12;
    int channels = 0, bits = 0;
    // Walks the RIFF chunks, each an 8-byte header and a body. The format chunk has to come before
    // the data chunk: until it is read, bits is 0 and the data branch returns an empty result.
    while (pos + 8 <= bytes.size()) {
        const uint32_t size = Le32(bytes.data() + pos + 4);
        const unsigned char* body = bytes.data() + pos + 8;
        const size_t avail = bytes.size() - (pos + 8);
        if (std::memcmp(bytes.data() + pos, "fmt ", 4) == 0 && avail >= 16) {
            channels = Le16(body + 2);
            out.rateHz = Le32(body + 4);
            bits = Le16(body + 14);
        } else if (std::memcmp(bytes.data() + pos, "data", 4) == 0) {
            if (bits != 16 || channels < 1) return Mono{};
            // The stated size is capped at the bytes present, so a header that claims more than
            // the file holds cannot cause a read past the end. The division drops a trailing
            // partial frame: 1003 bytes of stereo give 250 frames.
            const size_t usable = std::min<size_t>(size, avail) / (2 * channels);
            out.samples.resize(usable);
            for (size_t i = 0; i < usable; ++i)
                out.samples[i] = int16_t(Le16(body + 2 * channels * i)) / 32768.0;
            return out;
        }
        // RIFF pads a chunk to an even length without counting the pad byte: a body of 5 bytes
        // moves pos by 14.
        pos += 8 + size + (size & 1);
    }
    return Mono{};
}

// Runs espeak-ng with an argument vector (no shell) and reads what it wrote.
inline Mono RenderSpeech(const std::string& text, const std::string& wavPath)
{
    std::vector<std::string> args = {"espeak-ng", "-w", wavPath, "-s", "160", text};
    std::vector<char*> argv;
    // Taken by reference because the pointers must refer to the strings held in args. A copy would
    // be gone after each pass, and args must not change before the spawn.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "espeak-ng", nullptr, nullptr, argv.data(), environ) != 0) return Mono{};
    int status = 0;
    // Waiting reaps the child and ensures that the file is complete before it is read. An end by
    // signal or a nonzero exit code counts as failure.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return Mono{};
    Mono speech = ReadPcm16Wav(wavPath);
    std::error_code ignored;
    std::filesystem::remove(wavPath, ignored);
    std::filesystem::remove(std::filesystem::path(wavPath).parent_path(), ignored);  // when empty
    return speech;
}

inline std::string SpeechText()
{
    return "The committee met on Tuesday morning to discuss the new budget for the coming year. "
           "Several members argued that the library needed more money for books and computers, "
           "while others wanted to repair the old bridge near the river before the winter storms arrived. "
           "After a long debate, they agreed to split the funds and to meet again in two weeks. "
           "Meanwhile, the children of the village prepared a small concert for the spring festival, "
           "and their teachers practised every afternoon with remarkable patience.";
}

// Linear-phase-free but clean enough up-conversion for test input: cubic interpolation.
inline std::vector<double> Interpolate(const Mono& in, double rateHz)
{
    const size_t count = size_t(double(in.samples.size()) * rateHz / in.rateHz);
    std::vector<double> out(count);
    auto at = [&](int64_t i) { return (i < 0 || i >= int64_t(in.samples.size())) ? 0.0 : in.samples[size_t(i)]; };
    for (size_t n = 0; n < count; ++n) {
        // Position of output n on the input's scale, so in.rateHz must not be 0. From 22050 to
        // 48000 Hz, n = 3 gives t = 1.378, hence i = 1 and f = 0.378.
        const double t = double(n) * in.rateHz / rateHz;
        const int64_t i = int64_t(t);
        const double f = t - double(i);
        const double y0 = at(i - 1), y1 = at(i), y2 = at(i + 1), y3 = at(i + 2);
        // Catmull-Rom cubic: f = 0 gives y1 and f = 1 would give y2, so the curve passes through
        // the input samples. Neighbours beyond either end read as 0.
        out[n] = y1 + 0.5 * f * (y2 - y0 + f * (2 * y0 - 5 * y1 + 4 * y2 - y3 + f * (3 * (y1 - y2) + y3 - y0)));
    }
    return out;
}

inline std::vector<double> Tone(double rateHz, double seconds, double frequencyHz, double amplitude)
{
    std::vector<double> x(size_t(rateHz * seconds));
    for (size_t i = 0; i < x.size(); ++i) x[i] = amplitude * std::sin(2 * kPi * frequencyHz * double(i) / rateHz);
    return x;
}

inline std::vector<double> WhiteNoise(double rateHz, double seconds, double amplitude, uint32_t seed)
{
    std::vector<double> x(size_t(rateHz * seconds));
    uint32_t s = seed;
    for (double& v : x) {
        s = s * 1664525u + 1013904223u;
        // Takes the upper 24 bits, since the low bits of such a generator repeat after short
        // periods. The result lies in [-amplitude, amplitude).
        v = amplitude * (double(s >> 8) / double(1 << 24) * 2.0 - 1.0);
    }
    return x;
}

// Chords of harmonic tones changing every beat (120 bpm) with plucked envelopes on the
// eighth notes, over a bass line: rhythm and harmony, no speech.
inline std::vector<double> Music(double rateHz, double seconds)
{
    const double chords[4][3] = {{261.63, 329.63, 392.0}, {220.0, 261.63, 329.63}, {174.61, 220.0, 261.63}, {196.0, 246.94, 293.66}};
    const double bass[4] = {65.41, 55.0, 43.65, 49.0};
    std::vector<double> x(size_t(rateHz * seconds));
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = double(i) / rateHz;
        const int bar = int(t / 2.0) % 4;  // one chord per bar of four beats
        const double eighth = std::fmod(t, 0.25);
        const double pluck = std::exp(-eighth * 12.0);
        double v = 0;
        for (double f : chords[bar])
            for (int h = 1; h <= 4; ++h) v += std::sin(2 * kPi * f * h * t) / (h * h);
        // The pluck factor falls from 1 to about 0.33 within each eighth note. With the 1/h²
        // weights the three notes stay below 0.35, and with the bass below 0.5, so the sum cannot
        // clip.
        v *= 0.08 * (0.3 + 0.7 * pluck);
        v += 0.15 * std::sin(2 * kPi * bass[bar] * t) * (0.5 + 0.5 * std::exp(-std::fmod(t, 0.5) * 6.0));
        x[i] = v;
    }
    return x;
}

inline std::string TempPath(const std::string& name)
{
    // The process id keeps test processes that run at the same time apart.
    const auto dir = std::filesystem::temp_directory_path() / ("qv_speech_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

}  // namespace speechaudio
