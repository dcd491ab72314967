// Prints the cost of the K-weighting kernels in nanoseconds per channel-sample, for each
// kernel level this processor runs and for the reference biquads: a stereo pair, a pair
// that also stores each channel's powers (the dialogue meter's input), a lone channel and
// 5.1 (three pairs, the later ones adding to the frame sums), fed in the engine's runs of
// one 100 Hz tick. Options: --seconds <n> of audio per figure (default 600), --rate <hz>
// (default 48000), --run <frames> per call (default a 100 Hz tick; a plug-in's host may
// hand over blocks as short as 32 frames, where each call's own work shows).
#include "bench/support/MultiplyAddRate.h"
#include "engine/CpuFeatures.h"
#include "engine/KWeightingKernels.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace
{

struct Case
{
  const char* name;
  int channels;
  bool powers;
};

const Case kCases[] = {{"stereo", 2, false}, {"stereo_powers", 2, true}, {"mono", 1, false}, {"surround51", 6, false}};

// One second of noise per channel, fed over and over: the engine filters samples it has
// just read, so they are in cache.
struct Input
{
  int frames = 0;
  std::vector<std::vector<double>> channels;
};

Input MakeInput(int frames)
{
  Input input;
  input.frames = frames;
  std::mt19937 random(11);
  std::uniform_real_distribution<double> noise(-0.5, 0.5);
  for (int c = 0; c < 6; ++c)
  {
    std::vector<double> samples(static_cast<size_t>(frames));
    for (double& x : samples)
      x = noise(random);
    input.channels.push_back(std::move(samples));
  }
  return input;
}

template <typename FilterRun>
double NanosecondsPerChannelSample(const Case& test, const Input& input, int run, int64_t totalFrames,
                                   FilterRun filterRun)
{
  double best = 1e30;
  // Best of five: the machine is shared.
  for (int round = 0; round < 5; ++round)
  {
    const auto start = std::chrono::steady_clock::now();
    for (int64_t fed = 0; fed < totalFrames;)
      for (int at = 0; at + run <= input.frames && fed < totalFrames; at += run, fed += run)
        filterRun(at);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, seconds * 1e9 / (static_cast<double>(totalFrames) * test.channels));
  }
  return best;
}

#if defined(__x86_64__)
// Four-lane double multiply-adds a second: the rate the block kernels' vectors run at.
__attribute__((target("avx2,fma"))) double MultiplyAddRateAvx2()
{
  typedef double Double4 __attribute__((vector_size(32)));
  return MultiplyAddRateOf<Double4, double>();
}
#endif

} // namespace

int main(int argc, char** argv)
{
  double seconds = 600.0;
  double rate = 48000.0;
  int runFrames = 0;
  for (int i = 1; i + 1 < argc; ++i)
  {
    if (std::strcmp(argv[i], "--run") == 0)
      runFrames = std::clamp(std::atoi(argv[i + 1]), 1, 48000);
    if (std::strcmp(argv[i], "--seconds") == 0)
      seconds = std::max(1.0, std::atof(argv[i + 1]));
    if (std::strcmp(argv[i], "--rate") == 0)
      rate = std::clamp(std::atof(argv[i + 1]), 8000.0, 384000.0);
  }
  const int run = runFrames > 0 ? std::min(runFrames, static_cast<int>(rate)) : static_cast<int>(rate) / 100;
  const int64_t totalFrames = static_cast<int64_t>(seconds * rate);
  const Input input = MakeInput(static_cast<int>(rate));
  const BiquadCoefficients shelf = BiquadCoefficients::ForSampleRate(KWeightingShelfReference(), rate);
  const BiquadCoefficients pass = BiquadCoefficients::ForSampleRate(KWeightingHighPassReference(), rate);
  const kweighting::Section section = kweighting::Section::From(shelf, pass);
  const double weights[6] = {1.0, 1.0, 1.0, 0.0, 1.41, 1.41};
  std::vector<double> sums(static_cast<size_t>(run)), power0(static_cast<size_t>(run)),
      power1(static_cast<size_t>(run));
  double check = 0.0;

  std::printf("rate: %.0f\nrun_frames: %d\nbest_level: %d\n", rate, run, static_cast<int>(BestSimdLevel()));
  const struct
  {
    const char* name;
    SimdLevel level;
  } levels[] = {{"sse", SimdLevel::Sse}, {"avx2", SimdLevel::Avx2}, {"avx512", SimdLevel::Avx512}};
  for (const auto& level : levels)
  {
    if (!CpuFeatures::Get().Supports(level.level))
    {
      std::printf("%s: not run on this processor\n", level.name);
      continue;
    }
    const kweighting::PairFunction kernel = kweighting::PairKernel(level.level);
    for (const Case& test : kCases)
    {
      kweighting::State states[6];
      const double ns = NanosecondsPerChannelSample(test, input, run, totalFrames, [&](int at) {
        for (int c = 0; c < test.channels; c += 2)
        {
          const bool pair = c + 1 < test.channels;
          const double weight[2] = {weights[c], pair ? weights[c + 1] : 0.0};
          kernel(section, states[c], states[pair ? c + 1 : c], input.channels[static_cast<size_t>(c)].data() + at,
                 pair ? input.channels[static_cast<size_t>(c + 1)].data() + at : nullptr, run, weight,
                 test.powers ? power0.data() : nullptr, test.powers && pair ? power1.data() : nullptr, sums.data(),
                 c == 0);
        }
        check += sums[0];
      });
      std::printf("%s_%s_ns_per_channel_sample: %.3f\n", level.name, test.name, ns);
#if defined(__x86_64__)
      // A pair's block of four frames takes, per channel, 14 multiplies and multiply-adds
      // on four-lane vectors: 3 for the FIR, 6 for the input lags, 4 for the earlier
      // outputs and 1 for the square.
      if (level.level != SimdLevel::Sse && test.channels == 2 && !test.powers)
        std::printf("%s_stereo_multiply_add_use: %.2f\n", level.name,
                    14.0 / 4.0 / (ns * 1e-9) / MultiplyAddRateAvx2());
#endif
    }
  }

  // The reference biquads, a stereo pair storing its powers as the reference path does.
  const kweighting::ReferenceCoefficients reference = {shelf.b0, shelf.b1, shelf.b2, shelf.a1, shelf.a2,
                                                       pass.b0,  pass.b1,  pass.b2,  pass.a1,  pass.a2};
  kweighting::ReferencePairState state{};
  const double weight[2] = {1.0, 1.0};
  const double ns = NanosecondsPerChannelSample(kCases[0], input, run, totalFrames, [&](int at) {
    kweighting::FilterPairReference(reference, state, input.channels[0].data() + at, input.channels[1].data() + at, 1,
                                    run, weight, true, power0.data(), power1.data(), sums.data(), true);
    check += sums[0];
  });
  std::printf("reference_stereo_ns_per_channel_sample: %.3f\n", ns);
  // Keeps the work from being optimised away.
  std::printf("checksum: %.6g\n", check);
  return 0;
}
