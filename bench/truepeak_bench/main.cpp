// Prints the cost of the true-peak filter per hour of one channel at 48 kHz (block path
// in the engine's run sizes, and the per-sample path), of its paired kernel and its float
// conversions alone (with the exact largest |x|, and with the largest |float| the block path
// takes) on a 10 ms run in cache, how much of the processor's multiply-add rate the
// kernel uses (and that rate at each vector width), and of one re-measurement of a
// selection over a long stored history.
// Options: --hours <n> for the history (default 18).
#include "bench/support/MultiplyAddRate.h"
#include "engine/CpuFeatures.h"
#include "engine/QuorvanRecalculate.h"
#include "engine/TruePeakFilter.h"
#include "engine/TruePeakFilterKernels.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace
{

double Seconds(std::chrono::steady_clock::time_point since)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

const char* KernelName()
{
  const auto chosen = truepeakkernels::ChoosePeakOfRun();
#if QV_TRUE_PEAK_X86_KERNELS
  if (chosen == truepeakkernels::PeakOfRunAvx512)
    return "avx512";
  if (chosen == truepeakkernels::PeakOfRunAvx2)
    return "avx2";
#endif
  return chosen == truepeakkernels::PeakOfRunBaseline ? "baseline" : "other";
}

typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));
typedef float Float16 __attribute__((vector_size(64)));

double MultiplyAddRateBaseline()
{
  return MultiplyAddRateOf<Float4, float>();
}
#if QV_TRUE_PEAK_X86_KERNELS
__attribute__((target("avx2,fma"))) double MultiplyAddRateAvx2()
{
  return MultiplyAddRateOf<Float8, float>();
}
__attribute__((target("avx512f,avx2,fma"))) double MultiplyAddRateAvx512()
{
  return MultiplyAddRateOf<Float16, float>();
}
#endif

// Vector lanes and the multiply-add rate at the chosen kernel's width.
std::pair<int, double> KernelWidthAndRate()
{
  const auto chosen = truepeakkernels::ChoosePairedPeakOfRun();
#if QV_TRUE_PEAK_X86_KERNELS
  if (chosen == truepeakkernels::PairedPeakOfRunAvx512)
    return {16, MultiplyAddRateAvx512()};
  if (chosen == truepeakkernels::PairedPeakOfRunAvx2)
    return {8, MultiplyAddRateAvx2()};
#endif
  (void)chosen;
  return {4, MultiplyAddRateBaseline()};
}

} // namespace

int main(int argc, char** argv)
{
  double hours = 18.0;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--hours") == 0)
      hours = std::max(0.01, std::atof(argv[i + 1]));

  // Ten seconds of noise, fed over and over: the engine hands the filter samples it has
  // just read, so the input is in cache.
  constexpr double kRate = 48000.0;
  std::vector<double> samples(static_cast<size_t>(kRate * 10));
  std::mt19937 random(5);
  std::uniform_real_distribution<double> noise(-0.5, 0.5);
  for (double& x : samples)
    x = noise(random);
  const double hoursFed = 0.1; // 6 minutes per figure
  const int64_t totalFrames = static_cast<int64_t>(hoursFed * 3600.0 * kRate);

  std::printf("kernel: %s\n", KernelName());
  for (bool eco : {false, true})
  {
    // Best of three: the machine is shared.
    double block = 1e9;
    double peak = 0.0;
    for (int round = 0; round < 3; ++round)
    {
      TruePeakFilter filter;
      filter.SetEco(eco);
      peak = 0.0;
      const auto start = std::chrono::steady_clock::now();
      for (int64_t fed = 0; fed < totalFrames;)
        for (size_t at = 0; at + 480 <= samples.size() && fed < totalFrames; at += 480, fed += 480)
          peak = std::max(peak, filter.ProcessBlock(samples.data() + at, 480));
      block = std::min(block, Seconds(start) / hoursFed);
    }

    TruePeakFilter single;
    single.SetEco(eco);
    double peakSingle = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (int64_t fed = 0; fed < totalFrames / 10;)
      for (size_t at = 0; at < samples.size() && fed < totalFrames / 10; ++at, ++fed)
        peakSingle = std::max(peakSingle, single.Process(samples[at]));
    const double perSample = Seconds(start) / (hoursFed / 10.0);
    std::printf("%s_block_seconds_per_channel_hour: %.3f\n", eco ? "eco" : "long", block);
    std::printf("%s_per_sample_seconds_per_channel_hour: %.3f\n", eco ? "eco" : "long", perSample);
    std::printf("%s_peak_difference_db: %.6f\n", eco ? "eco" : "long",
                std::fabs(20.0 * std::log10(peak) - 20.0 * std::log10(peakSingle)));
  }

  // The kernel and the conversion alone, best of five, on one 10 ms run held in cache.
  {
    constexpr int kRun = 480;
    std::vector<float> window(kRun + TruePeakFilter::kMaxTapsPerPhase);
    std::vector<float> converted(kRun);
    for (float& x : window)
      x = static_cast<float>(noise(random));
    const auto [lanes, multiplyAddsPerSecond] = KernelWidthAndRate();
    const double runsPerHour = kRate * 3600.0 / kRun;
    constexpr int kRuns = 100000;
    for (bool eco : {false, true})
    {
      const int taps = TruePeakFilter::TapsPerPhase(eco);
      std::vector<float> h(static_cast<size_t>(4 * taps));
      for (size_t k = 0; k < h.size(); ++k)
        h[k] = static_cast<float>(TruePeakFilter::Coefficients(eco)[k]);
      std::vector<float> q(static_cast<size_t>(truepeakkernels::PairedCount(taps)));
      truepeakkernels::PreparePaired(h.data(), taps, q.data());
      double kernel = 1e9;
      float sink = 0.0f;
      for (int round = 0; round < 5; ++round)
      {
        const auto start = std::chrono::steady_clock::now();
        for (int r = 0; r < kRuns; ++r)
          sink = std::max(sink, truepeakkernels::PairedPeakOfRun(window.data(), kRun, h.data(), q.data(), taps));
        kernel = std::min(kernel, Seconds(start) / kRuns);
      }
      // The paired form's multiply-adds per output: four per pair of taps, two for a middle one.
      const double multiplyAdds = 4.0 * (taps / 2) + 2.0 * (taps & 1);
      const double used = multiplyAdds * kRun / lanes / kernel / multiplyAddsPerSecond;
      const char* name = eco ? "eco" : "long";
      std::printf("%s_kernel_seconds_per_channel_hour: %.3f\n", name, kernel * runsPerHour);
      std::printf("%s_kernel_multiply_add_use: %.2f (largest %.2f)\n", name, used, sink);
    }
    double convert = 1e9;
    double sink = 0.0;
    for (int round = 0; round < 5; ++round)
    {
      const auto start = std::chrono::steady_clock::now();
      for (int r = 0; r < kRuns; ++r)
        sink = std::max(sink, truepeakkernels::ConvertRun(samples.data() + 480 * (r & 7), kRun, converted.data()));
      convert = std::min(convert, Seconds(start) / kRuns);
    }
    std::printf("convert_seconds_per_channel_hour: %.3f (largest %.2f)\n", convert * runsPerHour, sink);
    // The block path's conversion: the largest |float| only, by its bits.
    double convertBits = 1e9;
    uint32_t largestBits = 0;
    for (int round = 0; round < 5; ++round)
    {
      const auto start = std::chrono::steady_clock::now();
      for (int r = 0; r < kRuns; ++r)
        largestBits = std::max(largestBits, truepeakkernels::ConvertRunFloatBits(samples.data() + 480 * (r & 7), kRun,
                                                                                 converted.data()));
      convertBits = std::min(convertBits, Seconds(start) / kRuns);
    }
    std::printf("convert_float_bits_seconds_per_channel_hour: %.3f (largest bits %08x)\n", convertBits * runsPerHour,
                largestBits);
    std::printf("multiply_adds_per_second: %.3g (%d lanes)\n", multiplyAddsPerSecond, lanes);
    // Lanes a second at each width this processor runs: where the widest gives no more
    // than the one below it, its kernels can only save instructions, not arithmetic.
    std::printf("multiply_add_lanes_per_second: sse %.3g", 4.0 * MultiplyAddRateBaseline());
#if QV_TRUE_PEAK_X86_KERNELS
    if (HasAvx2Fma())
      std::printf(", avx2 %.3g", 8.0 * MultiplyAddRateAvx2());
    if (HasAvx512())
      std::printf(", avx512 %.3g", 16.0 * MultiplyAddRateAvx512());
#endif
    std::printf("\n");
  }

  // A stored history of the given length, measured whole.
  const int64_t blocks = static_cast<int64_t>(hours * 36000.0);
  struct StoredHistories
  {
    FloatHistory shortTermDb{kNoValueDbFloat}, momentaryDb{kNoValueDbFloat}, truePeakDb{kNoValueDbFloat},
        dynamicsDb{kNoValueDbFloat};
    FloatHistory momentaryPower{1e-12f}, shortTermPower{1e-12f};
    ByteHistory integratedMembership{0}, rangeMembership{0}, speechFlags{0};
    const ByteHistory& IntegratedMembership() const { return integratedMembership; }
    const ByteHistory& RangeMembership() const { return rangeMembership; }
  } histories;
  std::uniform_real_distribution<double> level(-40.0, -10.0);
  for (int64_t j = 0; j < blocks; ++j)
  {
    const float p = static_cast<float>(std::pow(10.0, level(random) / 10.0));
    histories.momentaryPower.Put(j, p);
    histories.shortTermPower.Put(j, p);
    histories.integratedMembership.Put(j, j >= 3 ? 1 : 0);
    histories.rangeMembership.Put(j, j >= 30 ? 1 : 0);
    for (int k = 0; k < 10; ++k)
    {
      const float db = static_cast<float>(10.0 * std::log10(p));
      histories.shortTermDb.Put(10 * j + k, db);
      histories.momentaryDb.Put(10 * j + k, db);
      histories.truePeakDb.Put(10 * j + k, db + 10.0f);
      histories.dynamicsDb.Put(10 * j + k, 10.0f);
      histories.speechFlags.Put(10 * j + k, k & 1);
    }
  }
  QuorvanRecalculate recalculation;
  recalculation.AttachSources(MakeRecalculationSources(histories));
  const auto start = std::chrono::steady_clock::now();
  recalculation.MeasureSelectionNow(0, -1, 0.1);
  const double run = Seconds(start);
  std::printf("history_hours: %.2f\n", hours);
  std::printf("recalculation_seconds: %.3f\n", run);
  std::printf("recalculation_integrated: %.2f\n", recalculation.results.integratedLufs.load());
  std::printf("recalculation_loudness_range: %.2f\n", recalculation.results.loudnessRangeLu.load());
  return 0;
}
