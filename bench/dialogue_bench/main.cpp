// Times the dialogue sub-meter (speech detector, gated averages, 10 Hz gating) over a
// generated stereo programme, fed in 1024-frame calls as the engine feeds it. Prints
// `name: value` lines; asserts nothing.
#include "engine/DialogueMeter.h"

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    double seconds = 3600.0;
    double rate = 48000.0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) seconds = std::atof(argv[++i]);
        else if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc) rate = std::atof(argv[++i]);
        else {
            std::fprintf(stderr, "usage: dialogue_bench [--seconds N] [--rate HZ]\n");
            return 1;
        }
    }
    // Ten seconds of a syllable-like signal, repeated: a gliding harmonic tone in bursts.
    const int loopFrames = static_cast<int>(rate * 10);
    std::vector<double> left(loopFrames), right(loopFrames), powerL(loopFrames), powerR(loopFrames);
    double phase = 0;
    for (int i = 0; i < loopFrames; ++i) {
        const double t = i / rate;
        phase += 2 * M_PI * (140 + 30 * std::sin(2 * M_PI * 0.5 * t)) / rate;
        const double env = std::fmod(t, 0.25) < 0.16 ? std::sin(M_PI * std::fmod(t, 0.25) / 0.16) : 0.0;
        double v = 0;
        for (int h = 1; h <= 5; ++h) v += std::sin(h * phase) / h;
        left[i] = 0.2 * env * v;
        right[i] = 0.15 * env * v;
        powerL[i] = left[i] * left[i];
        powerR[i] = right[i] * right[i];
    }
    DialogueMeter meter;
    meter.SetSampleRate(rate);
    const int64_t total = static_cast<int64_t>(seconds * rate);
    const int call = 1024;
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    for (int64_t done = 0; done < total;) {
        const int at = static_cast<int>(done % loopFrames);
        const int count = static_cast<int>(std::min<int64_t>({call, total - done, loopFrames - at}));
        const double* samples[2] = {left.data(), right.data()};
        const double* powers[2] = {powerL.data() + at, powerR.data() + at};
        DialogueFeed feed;
        feed.samples = samples;
        feed.firstFrame = at;
        feed.powers = powers;
        feed.frameCount = count;
        feed.channelCount = 2;
        feed.position = done;
        meter.Process(feed, nullptr, nullptr);
        done += count;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // CPU time of this process: steadier than the wall clock on a shared machine.
    const double cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
    std::printf("dialogue_integrated: %.2f\n", meter.LiveIntegratedDb());
    std::printf("dialogue_loudness_range: %.2f\n", meter.LiveLoudnessRangeLu());
    std::printf("dialogue_seconds: %.3f\n", elapsed);
    std::printf("cpu_seconds: %.3f\n", cpu);
    std::printf("seconds_per_hour: %.3f\n", elapsed * 3600.0 / seconds);
    std::printf("cpu_seconds_per_hour: %.3f\n", cpu * 3600.0 / seconds);
    std::printf("times_realtime: %.1f\n", seconds / elapsed);
    return 0;
}
