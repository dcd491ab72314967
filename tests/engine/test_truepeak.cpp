#include "engine/TruePeakFilter.h"
#include "engine/TruePeakFilterKernels.h"
#include "engine/CpuFeatures.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr double kPi = 3.14159265358979323846;

double ToDb(double amplitude)
{
  return 20.0 * std::log10(amplitude);
}

// The largest result from sample skipFrames on (an abrupt start rings the FIR for its
// first 32 outputs; the steady tone's peak is what a tone case checks).
double PeakThroughFilter(const std::vector<double>& samples, bool eco, size_t skipFrames = 0)
{
  TruePeakFilter filter;
  filter.SetEco(eco);
  double peak = 0.0;
  for (size_t n = 0; n < samples.size(); ++n)
  {
    const double result = filter.Process(samples[n]);
    if (n >= skipFrames)
      peak = std::max(peak, result);
  }
  return peak;
}

double SamplePeak(const std::vector<double>& samples)
{
  double peak = 0.0;
  for (double x : samples)
    peak = std::max(peak, std::fabs(x));
  return peak;
}

struct ToneCase
{
  const char* name;
  double rateHz;
  double frequencyHz;
  double peakDb;       // the sine's true (continuous) peak
  double phaseDeg;     // start phase: places the samples off the crests
  double minimumGapDb; // how far below the true peak the sample peak lies, at least
};

// Tones whose inter-sample peak is known analytically: a sine's continuous peak is its
// amplitude whatever its samples show. Tolerance +0.2 / -0.4 dB as the standard gives.
const ToneCase kToneCases[] = {
    {"48k_quarter_rate_45deg_0dB", 48000.0, 12000.0, 0.0, 45.0, 3.0},
    {"48k_quarter_rate_45deg_minus6dB", 48000.0, 12000.0, -6.0, 45.0, 3.0},
    {"48k_sixth_rate_0deg", 48000.0, 8000.0, 0.0, 0.0, 1.2},
    {"48k_eighth_rate_22deg", 48000.0, 6000.0, -1.0, 22.5, 0.6},
    {"48k_third_rate_0deg", 48000.0, 16000.0, -3.0, 0.0, 1.2},
    {"48k_1kHz_minus6dB", 48000.0, 1000.0, -6.0, 0.0, 0.0},
    {"48k_997Hz_0dB", 48000.0, 997.0, 0.0, 10.0, 0.0},
    {"44k1_quarter_rate_45deg", 44100.0, 11025.0, 0.0, 45.0, 3.0},
    {"44k1_sixth_rate_0deg", 44100.0, 7350.0, -2.0, 0.0, 1.2},
    {"44k1_third_rate_0deg", 44100.0, 14700.0, 0.0, 0.0, 1.2},
    {"44k1_997Hz_minus3dB", 44100.0, 997.0, -3.0, 0.0, 0.0},
    {"96k_quarter_rate_45deg", 96000.0, 24000.0, 0.0, 45.0, 3.0},
    {"96k_sixth_rate_0deg", 96000.0, 16000.0, -1.0, 0.0, 1.2},
    {"96k_eighth_rate_22deg", 96000.0, 12000.0, -6.0, 22.5, 0.6},
    {"96k_1kHz_0dB", 96000.0, 1000.0, 0.0, 0.0, 0.0},
    // Samples at full scale, the crests 3 dB above it: a meter must read over 0 dBTP.
    {"48k_quarter_rate_45deg_over_full_scale", 48000.0, 12000.0, 3.0103, 45.0, 3.0},
    {"44k1_quarter_rate_45deg_over_full_scale", 44100.0, 11025.0, 3.0103, 45.0, 3.0},
    {"96k_quarter_rate_45deg_over_full_scale", 96000.0, 24000.0, 3.0103, 45.0, 3.0},
};

class TruePeakTones : public ::testing::TestWithParam<std::tuple<ToneCase, bool>>
{
};

TEST_P(TruePeakTones, ReadsTheSinesContinuousPeakWithinTolerance)
{
  const auto& [tone, eco] = GetParam();
  testsignals::Signal signal(tone.rateHz, 1);
  testsignals::AppendSine(signal, 1.0, tone.frequencyHz, {tone.peakDb}, tone.phaseDeg * kPi / 180.0);
  const auto& samples = signal.channels[0];

  // The row really holds an inter-sample peak where it claims one.
  EXPECT_LE(ToDb(SamplePeak(samples)), tone.peakDb - tone.minimumGapDb + 1e-9);

  const double measuredDb = ToDb(PeakThroughFilter(samples, eco, 64));
  EXPECT_LE(measuredDb, tone.peakDb + 0.2);
  EXPECT_GE(measuredDb, tone.peakDb - 0.4);
}

std::string ToneName(const ::testing::TestParamInfo<std::tuple<ToneCase, bool>>& info)
{
  return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "_eco" : "_long");
}

INSTANTIATE_TEST_SUITE_P(Conformance, TruePeakTones,
                         ::testing::Combine(::testing::ValuesIn(kToneCases), ::testing::Bool()), ToneName);

TEST(TruePeakFilter, DcSettlesAtTheLargestPhaseSum)
{
  std::vector<double> ones(200, 1.0);
  EXPECT_NEAR(PeakThroughFilter(ones, true, 100), 1.0015869140625, 1e-12);
  // The long set: 4 x the largest sum over one phase of the low-pass.
  EXPECT_NEAR(PeakThroughFilter(ones, false, 100), 4.0 * 0.2521710768860092, 1e-9);
}

TEST(TruePeakFilter, CoefficientSetsAreInterleavedByTapAndPhase)
{
  const double* eco = TruePeakFilter::EcoCoefficients();
  EXPECT_EQ(eco[4 * 0 + 0], 0.001708984375);
  EXPECT_EQ(eco[4 * 6 + 0], 0.97216796875);
  EXPECT_EQ(eco[4 * 5 + 3], 0.97216796875);
  EXPECT_EQ(eco[4 * 11 + 1], -0.0189208984375);
  EXPECT_EQ(eco[4 * 0 + 3], -0.00830078125);

  const double* longSet = TruePeakFilter::LongCoefficients();
  EXPECT_EQ(longSet[0], 4.0 * -0.00010596953952139623);
  EXPECT_EQ(longSet[61], 4.0 * 0.245155966844678);
  EXPECT_EQ(longSet[62], longSet[61]);
  EXPECT_EQ(longSet[123], longSet[0]);
  const double sum = std::accumulate(longSet, longSet + 124, 0.0);
  EXPECT_NEAR(sum, 4.0 * 1.0077045729150138, 1e-12);
}

TEST(TruePeakFilter, WithoutAChosenSetReturnsTheSampleMagnitude)
{
  TruePeakFilter filter;
  EXPECT_EQ(filter.TapsPerPhase(), 0);
  EXPECT_EQ(filter.Process(-0.25), 0.25);
  EXPECT_EQ(filter.Process(0.5), 0.5);
  const double block[] = {0.1, -0.7, 0.3};
  EXPECT_EQ(filter.ProcessBlock(block, 3), 0.7);
}

TEST(TruePeakFilter, ParameterPicksEcoAtOrAboveOneHalf)
{
  EXPECT_FALSE(TruePeakFilter::EcoFromParameter(0.49));
  EXPECT_TRUE(TruePeakFilter::EcoFromParameter(0.5));
  TruePeakFilter filter;
  filter.SetEco(true);
  EXPECT_EQ(filter.TapsPerPhase(), 12);
  filter.SetEco(false);
  EXPECT_EQ(filter.TapsPerPhase(), 31);
}

TEST(TruePeakFilter, QuarterRateSineAt45DegreesReadsAbout3dBAboveItsSamples)
{
  testsignals::Signal signal(48000.0, 1);
  testsignals::AppendSine(signal, 0.1, 12000.0, {0.0}, kPi / 4.0);
  EXPECT_NEAR(SamplePeak(signal.channels[0]), std::sqrt(0.5), 1e-9);
  for (bool eco : {true, false})
    EXPECT_NEAR(PeakThroughFilter(signal.channels[0], eco, 64), 1.0, 0.03) << (eco ? "eco" : "long");
}

TEST(TruePeakFilter, ResetForgetsEverySampleBefore)
{
  std::mt19937 random(7);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (bool eco : {true, false})
  {
    TruePeakFilter used, fresh;
    used.SetEco(eco);
    fresh.SetEco(eco);
    for (int n = 0; n < 100; ++n)
      used.Process(dist(random));
    used.Reset();
    double history[32];
    used.CopyHistory(history, 32);
    EXPECT_TRUE(std::all_of(history, history + 32, [](double v) { return v == 0.0; }));
    for (int n = 0; n < 64; ++n)
    {
      const double x = dist(random);
      const double a = used.Process(x);
      EXPECT_EQ(a, fresh.Process(x));
      EXPECT_GE(a, std::fabs(x));
    }
  }
}

TEST(TruePeakFilter, BlockPathMatchesPerSamplePathForAnyBlockSplit)
{
  std::mt19937 random(1234);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  std::vector<double> samples(5000);
  for (auto& x : samples)
    x = dist(random);
  const int splits[] = {1, 3, 7, 8, 9, 31, 32, 33, 255, 256, 257, 1000};
  for (bool eco : {true, false})
  {
    TruePeakFilter single, block;
    single.SetEco(eco);
    block.SetEco(eco);
    size_t at = 0;
    for (int round = 0; at < samples.size(); ++round)
    {
      const int frames =
          static_cast<int>(std::min<size_t>(splits[round % std::size(splits)], samples.size() - at));
      double expected = 0.0;
      for (int n = 0; n < frames; ++n)
        expected = std::max(expected, single.Process(samples[at + static_cast<size_t>(n)]));
      const double got = block.ProcessBlock(samples.data() + at, frames);
      ASSERT_NEAR(got, expected, expected * 2e-6) << "eco " << eco << " frames " << frames << " at " << at;
      at += static_cast<size_t>(frames);
    }
    double a[32], b[32];
    single.CopyHistory(a, 32);
    block.CopyHistory(b, 32);
    EXPECT_TRUE(std::equal(a, a + 32, b));
    // Both continue identically from there: the position wrapped the same way.
    EXPECT_EQ(single.Process(0.3), block.Process(0.3));
  }
}

// Every run length up to past one pass of the block path, each after a call of another
// length, so the history's lead is taken at every ring position and pass edge; one
// stretch lies near the float range (the exact fallback) and one is denormal.
TEST(TruePeakFilter, BlockPathMatchesPerSamplePathForEveryRunLengthBetweenOthers)
{
  std::mt19937 random(77);
  std::uniform_real_distribution<double> dist(-1.0, 1.0);
  for (bool eco : {true, false})
  {
    TruePeakFilter single, block;
    single.SetEco(eco);
    block.SetEco(eco);
    for (int frames = 1; frames <= 600; ++frames)
    {
      const int before = 1 + (frames * 37) % 70;
      for (int length : {before, frames})
      {
        const double scale = frames == 300 ? 3e38 : frames == 400 ? 1e-40 : 1.0;
        std::vector<double> samples(static_cast<size_t>(length));
        for (double& x : samples)
          x = scale * dist(random);
        double expected = 0.0;
        for (double x : samples)
          expected = std::max(expected, single.Process(x));
        const double got = block.ProcessBlock(samples.data(), length);
        // Float denormals (below 1.2e-38) keep absolute, not relative, precision.
        ASSERT_NEAR(got, expected, expected * 2e-6 + 1e-42)
            << "eco " << eco << " frames " << frames << " length " << length;
        if (scale > 1e36)
        {
          ASSERT_EQ(got, expected) << "eco " << eco << " frames " << frames;
        }
      }
      double a[32], b[32];
      single.CopyHistory(a, 32);
      block.CopyHistory(b, 32);
      ASSERT_TRUE(std::equal(a, a + 32, b)) << "eco " << eco << " frames " << frames;
    }
  }
}

TEST(TruePeakFilter, ChannelsBlockGivesEachChannelItsOwnPeak)
{
  std::vector<double> loud(100, 0.0), quiet(100, 0.0);
  loud[50] = 0.9;
  quiet[20] = -0.1;
  TruePeakFilter filters[2];
  for (auto& f : filters)
    f.SetEco(false);
  const double* channels[] = {loud.data(), quiet.data()};
  double peaks[2];
  TruePeakFilter::ProcessChannels(filters, channels, 2, 100, peaks);
  EXPECT_NEAR(peaks[0], PeakThroughFilter(loud, false), 1e-6);
  EXPECT_NEAR(peaks[1], PeakThroughFilter(quiet, false), 1e-7);
  EXPECT_GT(peaks[0], 0.9 - 1e-12);
}

// The levels of a kernel this processor runs, and a set's coefficients as the kernels
// take them (h plain, q paired).
template <typename F>
std::vector<std::pair<const char*, F>> KernelsHere(F baseline, F avx2, F avx512)
{
  std::vector<std::pair<const char*, F>> kernels = {{"baseline", baseline}};
  if (avx2 && HasAvx2Fma())
    kernels.push_back({"avx2", avx2});
  if (avx512 && HasAvx512())
    kernels.push_back({"avx512", avx512});
  return kernels;
}

#if QV_TRUE_PEAK_X86_KERNELS
auto PlainKernelsHere()
{
  using namespace truepeakkernels;
  return KernelsHere<PeakOfRunFunction>(PeakOfRunBaseline, PeakOfRunAvx2, PeakOfRunAvx512);
}
auto PairedKernelsHere()
{
  using namespace truepeakkernels;
  return KernelsHere<PairedPeakOfRunFunction>(PairedPeakOfRunBaseline, PairedPeakOfRunAvx2, PairedPeakOfRunAvx512);
}
#else
auto PlainKernelsHere()
{
  return KernelsHere<truepeakkernels::PeakOfRunFunction>(truepeakkernels::PeakOfRunBaseline, nullptr, nullptr);
}
auto PairedKernelsHere()
{
  return KernelsHere<truepeakkernels::PairedPeakOfRunFunction>(truepeakkernels::PairedPeakOfRunBaseline, nullptr,
                                                               nullptr);
}
#endif

struct KernelCoefficients
{
  int taps;
  std::vector<float> h, q;
  explicit KernelCoefficients(bool eco) : taps(TruePeakFilter::TapsPerPhase(eco))
  {
    h.resize(static_cast<size_t>(4 * taps));
    for (size_t k = 0; k < h.size(); ++k)
      h[k] = static_cast<float>(TruePeakFilter::Coefficients(eco)[k]);
    q.resize(static_cast<size_t>(truepeakkernels::PairedCount(taps)));
    truepeakkernels::PreparePaired(h.data(), taps, q.data());
  }
};

TEST(TruePeakKernels, EveryInstructionSetAndFormGivesThePlainSumsPeak)
{
  std::mt19937 random(99);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> window(600);
  for (auto& x : window)
    x = dist(random);
  using namespace truepeakkernels;
  const auto kernels = PlainKernelsHere();
  const auto paired = PairedKernelsHere();
  for (bool eco : {true, false})
  {
    const auto& [taps, h, q] = KernelCoefficients(eco);
    ASSERT_TRUE(IsPhaseMirrored(h.data(), taps));
    // Run lengths around every step width (1, 4, 8, 16, 32, 48 outputs), the engine's
    // 10 ms runs (441, 480), strides that overlap (511) and runs past the strided form.
    for (int frames : {0, 1, 3, 4, 7, 8, 15, 16, 17, 31, 32, 33, 47, 48, 49, 63, 64, 65, 95, 96, 100, 441, 480,
                       511, 512, 513, 560})
    {
      double expected = 0.0;
      for (int n = 0; n < frames; ++n)
        for (int p = 0; p < 4; ++p)
        {
          double y = 0.0;
          for (int i = 0; i < taps; ++i)
            y += static_cast<double>(h[static_cast<size_t>(4 * i + p)]) * window[static_cast<size_t>(n + i)];
          expected = std::max(expected, std::fabs(y));
        }
      for (const auto& [name, kernel] : kernels)
        EXPECT_NEAR(kernel(window.data(), frames, h.data(), taps), expected, 1e-5)
            << name << " eco " << eco << " frames " << frames;
      for (const auto& [name, kernel] : paired)
        EXPECT_NEAR(kernel(window.data(), frames, h.data(), q.data(), taps), expected, 1e-5)
            << "paired " << name << " eco " << eco << " frames " << frames;
    }
  }
}

TEST(TruePeakKernels, EveryKernelSeesEachWindowSampleInEachOfItsOutputs)
{
  // One unit impulse in a window of zeros, at every position: the peak is the largest
  // |coefficient| of the taps that reach it from the outputs asked for. A sample a lane or
  // a column of the kernel's rearranged window dropped or misplaced reads smaller or larger.
  const auto paired = PairedKernelsHere();
  for (bool eco : {true, false})
  {
    const auto& [taps, h, q] = KernelCoefficients(eco);
    for (int frames : {17, 33, 47, 80, 100, 441, 480, 511, 512})
    {
      std::vector<float> window(static_cast<size_t>(frames + taps - 1), 0.0f);
      for (int s = 0; s < frames + taps - 1; ++s)
      {
        float expected = 0.0f;
        for (int i = 0; i < taps; ++i)
          if (s - i >= 0 && s - i < frames)
            for (int p = 0; p < 4; ++p)
              expected = std::max(expected, std::fabs(h[static_cast<size_t>(4 * i + p)]));
        window[static_cast<size_t>(s)] = 1.0f;
        for (const auto& [name, kernel] : paired)
          ASSERT_NEAR(kernel(window.data(), frames, h.data(), q.data(), taps), expected, 1e-6f * expected)
              << name << " eco " << eco << " frames " << frames << " impulse at " << s;
        window[static_cast<size_t>(s)] = 0.0f;
      }
    }
  }
}

uint32_t MagnitudeBitsOf(float x)
{
  uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits & 0x7fffffffu;
}

TEST(TruePeakKernels, EveryConversionFindsTheLargestSampleAndAnyNonFiniteOne)
{
  using namespace truepeakkernels;
  std::vector<std::pair<const char*, ConvertRunFunction>> kernels = {{"baseline", ConvertRunBaseline}};
  std::vector<std::pair<const char*, ConvertRunFloatBitsFunction>> floatBits = {
      {"baseline", ConvertRunFloatBitsBaseline}};
  std::vector<std::pair<const char*, LargestMagnitudeFunction>> largestOnly = {{"baseline", LargestMagnitudeBaseline}};
#if QV_TRUE_PEAK_X86_KERNELS
  if (HasAvx2Fma())
  {
    kernels.push_back({"avx2", ConvertRunAvx2});
    floatBits.push_back({"avx2", ConvertRunFloatBitsAvx2});
    largestOnly.push_back({"avx2", LargestMagnitudeAvx2});
  }
  if (HasAvx512())
  {
    kernels.push_back({"avx512", ConvertRunAvx512});
    floatBits.push_back({"avx512", ConvertRunFloatBitsAvx512});
    largestOnly.push_back({"avx512", LargestMagnitudeAvx512});
  }
  else
    std::printf("This processor has no AVX-512: its conversions are not tested here.\n");
#endif
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row
  {
    int frames;
    int at;       // where the odd sample goes
    double value; // the odd sample
    double expected;
  };
  // In the vector body and in the tail of every width; a NaN must not hide behind the
  // running maximum, and the largest finite double is still finite.
  const double largest = std::numeric_limits<double>::max();
  const double floatMax = std::numeric_limits<float>::max();
  const Row rows[] = {
      {37, 3, -0.9, 0.9},  {37, 36, 0.95, 0.95}, {37, 5, nan, inf},  {37, 36, nan, inf},
      {37, 20, -inf, inf}, {37, 0, inf, inf},    {3, 1, nan, inf},    {64, 63, -0.7, 0.7},
      {37, 9, -largest, largest}, {37, 36, largest, largest}, {37, 12, -nan, inf},
      // Past the float range by less than half its last step (the float is the largest
      // finite one), and a sample the floats cannot tell from its neighbour; every step
      // width's body and tail.
      {100, 50, -(floatMax + 0x1p102), floatMax + 0x1p102}, {100, 99, 0.75 + 0x1p-40, 0.75 + 0x1p-40},
      {100, 31, nan, inf}, {100, 64, -0.8, 0.8}, {31, 30, 0.9, 0.9},
  };
  for (const Row& row : rows)
  {
    std::vector<double> samples(static_cast<size_t>(row.frames));
    for (size_t k = 0; k < samples.size(); ++k)
      samples[k] = 0.5 * std::sin(0.3 * static_cast<double>(k));
    samples[static_cast<size_t>(row.at)] = row.value;
    for (const auto& [name, kernel] : kernels)
    {
      std::vector<float> out(samples.size());
      EXPECT_EQ(kernel(samples.data(), row.frames, out.data()), row.expected)
          << name << " frames " << row.frames << " at " << row.at;
      for (size_t k = 0; k < samples.size(); ++k) {
        if (std::isfinite(samples[k])) {
          ASSERT_EQ(out[k], static_cast<float>(samples[k])) << name << " sample " << k;
        }
      }
    }
    for (const auto& [name, kernel] : largestOnly)
      EXPECT_EQ(kernel(samples.data(), row.frames), row.expected)
          << "largest " << name << " frames " << row.frames << " at " << row.at;
    // The float of the largest |x|, or at least infinity's bits.
    const uint32_t expectedBits =
        std::isfinite(row.expected) ? MagnitudeBitsOf(static_cast<float>(row.expected)) : 0x7f800000u;
    for (const auto& [name, kernel] : floatBits)
    {
      std::vector<float> out(samples.size());
      const uint32_t bits = kernel(samples.data(), row.frames, out.data());
      if (expectedBits >= 0x7f800000u)
        EXPECT_GE(bits, 0x7f800000u) << "float bits " << name << " frames " << row.frames << " at " << row.at;
      else
        EXPECT_EQ(bits, expectedBits) << "float bits " << name << " frames " << row.frames << " at " << row.at;
      for (size_t k = 0; k < samples.size(); ++k)
      {
        if (std::isfinite(samples[k]))
        {
          ASSERT_EQ(out[k], static_cast<float>(samples[k])) << "float bits " << name << " sample " << k;
        }
      }
    }
  }
}

TEST(TruePeakFilter, BlockWithinALimitRefusesOtherSamplesAndKeepsTheFilter)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Sets: none chosen yet (the sample magnitudes), the long one, the eco one.
  for (int set : {0, 1, 2})
    for (double odd : {nan, std::numeric_limits<double>::infinity(), 2e100, -2e100})
      for (int frames : {5, 100, 700})
      {
        std::vector<double> samples(static_cast<size_t>(frames));
        for (size_t k = 0; k < samples.size(); ++k)
          samples[k] = 0.4 * std::cos(0.2 * static_cast<double>(k));
        TruePeakFilter checked, plain;
        if (set > 0)
        {
          checked.SetEco(set == 2);
          plain.SetEco(set == 2);
        }
        const double fine = checked.ProcessBlockWithin(samples.data(), frames, 1e100);
        EXPECT_EQ(fine, plain.ProcessBlock(samples.data(), frames));
        samples[static_cast<size_t>(frames - 2)] = odd;
        EXPECT_EQ(checked.ProcessBlockWithin(samples.data(), frames, 1e100), -1.0) << odd << " " << frames;
        // Nothing was taken: both filters go on alike.
        EXPECT_EQ(checked.ProcessBlock(samples.data(), 3), plain.ProcessBlock(samples.data(), 3));
        double a[32], b[32];
        checked.CopyHistory(a, 32);
        plain.CopyHistory(b, 32);
        EXPECT_TRUE(std::equal(a, a + 32, b));
      }
}

// The block result is the larger of the exact largest |x| and the float filter's peak,
// also where floats cannot tell the largest sample from its neighbours and where the
// filter's peak lies below it (a lone impulse rings below its own height).
TEST(TruePeakFilter, BlockResultIsTheLargerOfTheExactSamplePeakAndTheFilterPeak)
{
  using namespace truepeakkernels;
  std::mt19937 random(31);
  std::uniform_real_distribution<double> dist(-0.1, 0.1);
  for (bool eco : {true, false})
  {
    const int taps = TruePeakFilter::TapsPerPhase(eco);
    std::vector<float> h(static_cast<size_t>(4 * taps));
    for (size_t k = 0; k < h.size(); ++k)
      h[k] = static_cast<float>(TruePeakFilter::Coefficients(eco)[k]);
    std::vector<float> q(static_cast<size_t>(PairedCount(taps)));
    PreparePaired(h.data(), taps, q.data());
    for (int frames : {16, 17, 100, 480, 512})
      // The impulse against noise of 0.1: none, within it, above it, and alone (no noise).
      for (double impulse : {0.0, 0.05, 0.1 * (1.0 + 0x1p-30), 0.7, 8.0 + 0x1p-27, 1e-39, 0.3})
        for (bool noise : {true, false})
        {
          std::vector<double> samples(static_cast<size_t>(frames), 0.0);
          if (noise)
            for (double& x : samples)
              x = dist(random);
          samples[static_cast<size_t>(frames / 2)] = impulse;
          std::vector<float> window(static_cast<size_t>(taps - 1 + frames), 0.0f);
          double exact = 0.0;
          for (int n = 0; n < frames; ++n)
          {
            window[static_cast<size_t>(taps - 1 + n)] = static_cast<float>(samples[static_cast<size_t>(n)]);
            exact = std::max(exact, std::fabs(samples[static_cast<size_t>(n)]));
          }
          const double expected = std::max(exact, static_cast<double>(PairedPeakOfRun(window.data(), frames, h.data(),
                                                                                      q.data(), taps)));
          TruePeakFilter filter;
          filter.SetEco(eco);
          EXPECT_EQ(filter.ProcessBlock(samples.data(), frames), expected)
              << "eco " << eco << " frames " << frames << " impulse " << impulse << " noise " << noise;
        }
  }
}

// The limit is compared with the samples in double, finer than floats tell them apart:
// for a lone impulse (the filter's peak below the sample) and for a steady level (the
// filter's peak above it).
TEST(TruePeakFilter, BlockWithinALimitComparesEachSampleExactly)
{
  const double limit = 0.7;
  for (bool eco : {true, false})
    for (bool steady : {false, true})
      for (int frames : {16, 480})
      {
        std::vector<double> samples(static_cast<size_t>(frames), steady ? limit : 0.01);
        samples[3] = limit;
        TruePeakFilter checked, plain;
        checked.SetEco(eco);
        plain.SetEco(eco);
        // The steady level's second block starts with a full history of it.
        if (steady)
        {
          EXPECT_EQ(checked.ProcessBlockWithin(samples.data(), frames, limit), plain.ProcessBlock(samples.data(), frames));
        }
        const double expected = plain.ProcessBlock(samples.data(), frames);
        EXPECT_EQ(checked.ProcessBlockWithin(samples.data(), frames, limit), expected) << eco << steady << frames;
        EXPECT_EQ(expected == limit, !steady) << eco << steady << frames;
        samples[3] = std::nextafter(limit, 1.0);
        EXPECT_EQ(checked.ProcessBlockWithin(samples.data(), frames, limit), -1.0) << eco << steady << frames;
      }
}

} // namespace
