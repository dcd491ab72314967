/*
 * Checks the speech detection chain from the transform up to the share of speech decisions on
 * whole signals. The lower layers are held against references: a plain DFT and feature formulas in
 * double, or the SSE kernel level, which wider levels must match bit for bit. Higher up, input
 * goes through PushSamples, whose callback runs as a block of 1024 samples at 16 kHz completes,
 * and from there to AnalyzeBlock. The analyser keeps history across blocks, so blocks go in stream
 * order and a reused analyser is Reset first. The rate is set before the first push.
 */
#include "engine/SpeechDetector.h"
#include "tests/engine/test_speech_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using speechaudio::kPi;

namespace {

// Naive DFT power or magnitude bins 0 .. bins-1 of x (length n), in double.
std::vector<std::complex<double>> Dft(const std::vector<double>& x, int bins)
{
    const int n = int(x.size());
    std::vector<double> c(n), s(n);
    for (int m = 0; m < n; ++m) {
        c[m] = std::cos(2 * kPi * m / n);
        s[m] = std::sin(2 * kPi * m / n);
    }
    std::vector<std::complex<double>> out(bins);
    for (int k = 0; k < bins; ++k) {
        double re = 0, im = 0;
        for (int i = 0; i < n; ++i) {
            // The phase index is reduced modulo n in integers, so each product reads an exact
            // table entry and no error grows with k * i. For n = 1024, k = 3 and i = 400 read
            // entry 176.
            const int m = int((int64_t(k) * i) % n);
            re += x[i] * c[m];
            im -= x[i] * s[m];
        }
        out[k] = {re, im};
    }
    return out;
}

// The half-sample offset makes the window symmetric: n = 0 and n = size - 1 get the same weight.
double Hamming(int n, int size) { return 0.54 - 0.46 * std::cos(2 * kPi * (n + 0.5) / size); }

// The seven features after the first 32 blocks of a stream, straight from their
// definitions: frames lag the stream by 32 samples, every ring holds exactly those 32
// frames, the envelope history and the earlier autocorrelations are still zero.
std::vector<double> ReferenceFeatures(const std::vector<float>& stream)
{
    // Frame b starts 32 samples before block b. The first 32 values of frame 0 are therefore
    // zeros, and the last 32 samples of a 32-block stream are not used.
    auto frame = [&](int b) {
        std::vector<double> f(1024);
        for (int n = 0; n < 1024; ++n) {
            const int i = b * 1024 + n - 32;
            f[n] = i < 0 ? 0.0 : stream[size_t(i)];
        }
        return f;
    };
    std::vector<double> slopes, energies, variances, crossings, fluxes;
    // Peaks of the last 16 analysed half-frames, started at 16-bit full scale. Until 16 such
    // halves have replaced these entries, the divisor taken from them stays at 32768 or more.
    std::vector<double> peaks(16, 32768.0);
    int peakIndex = 0;
    // The sign state lives outside the frame loop, so a change of sign across a quarter or frame
    // border is counted in the later quarter.
    int negative = 0;
    std::vector<double> previous(512, 0.0);
    for (int b = 0; b < 32; ++b) {
        const auto x = frame(b);
        for (int h = 0; h < 2; ++h) {
            std::vector<double> half(x.begin() + 512 * h, x.begin() + 512 * (h + 1));
            double abs = 0, sum = 0, peak = 0;
            for (double v : half) {
                abs += std::fabs(v);
                sum += v;
                peak = std::max(peak, std::fabs(v));
            }
            // A half-frame with a mean magnitude below 10 (5120 over 512 samples) is taken as
            // silent. It still enters a slope of 0, which keeps the count at 64, but it leaves the
            // peak ring where it is.
            if (abs < 5120) {
                slopes.push_back(0);
                continue;
            }
            peaks[peakIndex] = std::max(1.0, peak);
            peakIndex = (peakIndex + 1) % 16;
            const double scale = std::max(1.0, *std::max_element(peaks.begin(), peaks.end()));
            std::vector<double> u(512);
            // The mean goes before the window is applied. Otherwise a constant offset would leak
            // into the lowest bins and tilt the slope.
            for (int n = 0; n < 512; ++n) u[n] = (half[n] - sum / 512) * Hamming(n, 512) / scale;
            const auto spectrum = Dft(u, 256);
            double skd = 0, sd = 0, sk = 0, skk = 0;
            for (int k = 0; k < 256; ++k) {
                const double p = std::norm(spectrum[k]);
                // A power of zero has no finite logarithm, so -120 dB stands in for it and keeps
                // the line fit finite.
                const double d = p > 0 ? 10 * std::log10(p) : -120;
                skd += k * d;
                sd += d;
                sk += k;
                skk += double(k) * k;
            }
            // Least-squares slope of the level in dB over the bin number; a spectrum with the same
            // level in all 256 bins gives 0.
            slopes.push_back((256 * skd - sd * sk) / (256 * skk - sk * sk));
        }
        for (int q = 0; q < 4; ++q) {
            double sum = 0, sq = 0;
            int count = 0;
            for (int n = 0; n < 256; ++n) {
                const double v = x[256 * q + n];
                sum += v;
                sq += v * v;
                // A zero sample leaves the state alone: after a negative sample, 0 and then 1
                // count one crossing, while 0 and then -1 count none. The state starts as not
                // negative, so a stream whose first nonzero sample is negative counts a crossing
                // there.
                if (negative == 0 && v < 0) {
                    negative = 1;
                    ++count;
                } else if (negative == 1 && v > 0) {
                    negative = 0;
                    ++count;
                }
            }
            energies.push_back(sq / 256);
            double var = 0;
            for (int n = 0; n < 256; ++n) var += std::pow(x[256 * q + n] - sum / 256, 2);
            variances.push_back(var / 256);
            crossings.push_back(count);
        }
        double peak = 0;
        for (double v : x) peak = std::max(peak, std::fabs(v));
        std::vector<double> u(1024);
        // Each frame is scaled by its own peak, not by the ring used for the slopes. The floor of
        // 1 keeps frames fainter than one 16-bit step from being amplified.
        for (int n = 0; n < 1024; ++n) u[n] = x[n] / std::max(1.0, peak) * Hamming(n, 1024);
        const auto spectrum = Dft(u, 512);
        double e = 0;
        std::vector<double> m(512);
        for (int k = 0; k < 512; ++k) {
            m[k] = std::abs(spectrum[k]);
            e += m[k] * m[k] + previous[k] * previous[k];
        }
        // Root mean square over the 1024 magnitudes of this frame and the one before, 512 from
        // each, so that the flux does not depend on their common level. Two silent frames give g =
        // 1 and a flux of 0 instead of 0/0.
        const double g = e > 0 ? std::sqrt(e / 1024) : 1.0;
        double flux = 0;
        for (int k = 7; k <= 499; ++k) flux += std::pow((m[k] - previous[k]) / g, 2);
        // Replaced only after the flux is summed, which needs the spectrum of the frame before.
        // For the first frame that spectrum is all zeros.
        previous = m;
        fluxes.push_back(flux);
    }
    auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return s / double(v.size());
    };
    std::vector<double> f(7);
    // From here on the collected values are reduced: 32 fluxes, 64 slopes, and 128 each of
    // energies, variances and crossings. The logarithms and divisions need a stream with sound in
    // it, since silence would make the means zero.
    f[0] = std::log(mean(fluxes));
    {
        const double mu = mean(slopes);
        double m3 = 0;
        for (double v : slopes) m3 += std::pow(v - mu, 3);
        // The third central moment can have either sign, so its magnitude goes into the logarithm.
        f[1] = std::log(std::fabs(m3 / 64));
    }
    {
        const double mu = mean(energies);
        int dips = 0;
        // A dip is a fall from above a quarter of the mean to below it between neighbouring
        // quarter-frames. With a mean of 100, 30 followed by 20 counts, but 22 followed by 20 does
        // not, because it was already below.
        for (int i = 1; i < 128; ++i) dips += (4 * energies[i] < mu && 4 * energies[i - 1] > mu);
        f[2] = dips;
    }
    {
        const double mu = mean(crossings);
        double m2 = 0, m3 = 0;
        for (double v : crossings) {
            m2 += std::pow(v - mu, 2) / 128;
            m3 += std::pow(v - mu, 3) / 128;
        }
        // Dividing by the 1.5th power of the variance removes the scale, so doubling all the
        // counts leaves the skewness as it was.
        f[3] = m3 / (m2 * std::sqrt(m2));
        auto sorted = crossings;
        std::sort(sorted.begin(), sorted.end());
        // With 128 values the median is the mean of the two middle ones, at indices 63 and 64
        // after sorting.
        f[4] = (sorted[63] + sorted[64]) / 2 / mu;
    }
    {
        const double m = mean(variances);
        std::vector<double> u(128);
        double t = 0;
        for (double v : variances) t += v / m / 128;
        // Divided by their mean the variances average 1, so t is 1 but for rounding, and u is
        // centred on zero as the autocorrelation needs.
        for (int k = 0; k < 128; ++k) u[k] = variances[k] / m - t;
        auto lagged = [&](int lag) {
            double s = 0;
            for (int n = 0; n + lag < 128; ++n) s += u[n] * u[n + lag];
            return s;
        };
        double best = 0;
        // One lag is a quarter-frame, 256 samples or 16 ms, so the search starts at 160 ms. As
        // best starts at 0, the feature is 0 when no lag correlates positively.
        for (int k = 10; k < 128; ++k) best = std::max(best, lagged(k));
        f[5] = best / lagged(0);
    }
    {
        // The envelope history is 256 values long, and 32 frames fill only its later half. The
        // leading zeros count in the mean and in the lag products, so leaving them out would
        // change the result.
        std::vector<double> s(128, 0.0);
        s.insert(s.end(), energies.begin(), energies.end());
        const double mu = mean(s);
        for (double& v : s) v -= mu;
        auto lagged = [&](int lag) {
            double r = 0;
            for (int n = 0; n + lag < 256; ++n) r += s[n] * s[n + lag];
            return r;
        };
        double best = 0;
        for (int k = 30; k <= 255; ++k) best = std::max(best, lagged(k));
        f[6] = best / lagged(0);
    }
    return f;
}

// Voiced syllables at 4 per second with a gliding pitch, noisy consonants and short
// pauses, at 16 kHz and 16-bit scale.
std::vector<float> SyllableStream(int samples)
{
    std::vector<float> x(static_cast<size_t>(samples));
    uint32_t seed = 12345;
    double phase = 0;
    for (int i = 0; i < samples; ++i) {
        const double t = i / 16000.0;
        const double pitch = 130 + 40 * std::sin(2 * kPi * 0.7 * t);
        // The phase is summed sample by sample because the pitch moves. A sine of pitch times t
        // would not follow the intended frequency.
        phase += 2 * kPi * pitch / 16000.0;
        const double syllable = std::fmod(t, 0.25);
        // Within each 250 ms the voice swells and fades over the first 160 ms, and the stronger
        // noise sounds between 180 and 220 ms. The weak noise floor runs throughout, so the pauses
        // are not digital zeros.
        const double voiced = syllable < 0.16 ? std::sin(kPi * syllable / 0.16) : 0.0;
        double v = 0;
        for (int h = 1; h <= 6; ++h) v += std::sin(h * phase) / h;
        seed = seed * 1664525u + 1013904223u;
        const double noise = (double(seed >> 8) / double(1 << 24) - 0.5);
        const double fricative = (syllable > 0.18 && syllable < 0.22) ? 0.4 : 0.0;
        x[size_t(i)] = float(32768 * (0.25 * voiced * v + fricative * noise + 0.001 * noise));
    }
    return x;
}

// Share of the analyser decisions (after the first) that say speech, for a mono or
// stereo signal fed through the detector.
struct Tally {
    int decisions = 0;
    int speech = 0;
    double Share() const { return decisions ? double(speech) / decisions : 0.0; }
};

Tally Classify(const std::vector<std::vector<double>>& channels, int rateHz)
{
    SpeechDetector detector;
    detector.SetSampleRate(rateHz);
    SpeechAnalyzer analyser;
    Tally tally;
    std::vector<const double*> pointers;
    for (const auto& c : channels) pointers.push_back(c.data());
    // The first channel sets the length, so the others must be at least as long.
    const int frames = int(channels[0].size());
    int previousResult = -1;
    int blocks = 0;
    for (int first = 0; first < frames; first += 512) {
        const int count = std::min(512, frames - first);
        detector.PushSamples(pointers.data(), first, count, int(channels.size()), [&] {
            const int r = SpeechDetector::AnalyzeBlock(analyser, detector.Block(0), detector.ZeroBlock());
            ++blocks;
            // Features are renewed at blocks 32, 40, 48 and so on, so only the results there are
            // counted; those in between rest on no new features. Before block 32 the result is -1.
            // Twenty seconds make 312 blocks and thus 36 decisions.
            if (r != -1 && (blocks - 32) % 8 == 0) {
                ++tally.decisions;
                tally.speech += r;
            }
            previousResult = r;
        });
    }
    return tally;
}

// Whether this processor runs a kernel level; says so when it does not.
bool TestableHere(SimdLevel level)
{
    // Callers skip a level that is not supported, so a test can pass without having run it; the
    // printed line shows that in the log.
    if (CpuFeatures::Get().Supports(level)) return true;
    std::printf("kernel level %s: not supported by this processor, not tested here\n",
                level == SimdLevel::Avx2 ? "AVX2" : "AVX-512");
    return false;
}

}  // namespace

TEST(Fft, MatchesTheDefinitionAndRefusesOtherSizes)
{
    for (int size : {256, 512, 1024}) {
        std::vector<float> re(size), im(size);
        std::vector<double> x(size);
        for (int i = 0; i < size; ++i) {
            // A sine plus a chirp spreads energy over many bins. Only re is filled, because the
            // reference takes real input; im stays zero.
            x[i] = std::sin(0.37 * i) + 0.25 * std::cos(1.9 * i * i / double(size));
            re[i] = float(x[i]);
        }
        ASSERT_EQ(Fft::Transform(re.data(), im.data(), size), 0);
        const auto want = Dft(x, size);
        for (int k = 0; k < size; ++k) {
            ASSERT_NEAR(re[k], want[k].real(), 2e-3) << size << " bin " << k;
            ASSERT_NEAR(im[k], want[k].imag(), 2e-3) << size << " bin " << k;
        }
    }
    std::vector<float> re(128, 1.0f), im(128, 0.0f);
    // A refused size must leave the data alone. Had the 128 ones been transformed, re[0] would
    // hold their sum, 128.
    EXPECT_EQ(Fft::Transform(re.data(), im.data(), 128), -1);
    EXPECT_EQ(re[0], 1.0f);
}

TEST(Fft, EveryInstructionSetGivesThePortableBits)
{
    std::vector<SimdLevel> levels;
    for (SimdLevel level : {SimdLevel::Avx2, SimdLevel::Avx512})
        if (CpuFeatures::Get().Supports(level)) levels.push_back(level);
    for (int size : {256, 512, 1024}) {
        std::vector<float> re(size), im(size);
        for (int i = 0; i < size; ++i) {
            re[i] = float(std::sin(0.37 * i) * 1000.0 + (i % 7 == 0 ? -0.0 : 0.0));
            im[i] = float(std::cos(0.011 * i * i));
        }
        std::vector<float> wantRe = re, wantIm = im;
        ASSERT_EQ(Fft::TransformAt(wantRe.data(), wantIm.data(), size, SimdLevel::Sse), 0);
        for (SimdLevel level : levels) {
            std::vector<float> gotRe = re, gotIm = im;
            ASSERT_EQ(Fft::TransformAt(gotRe.data(), gotIm.data(), size, level), 0);
            for (int k = 0; k < size; ++k) {
                // Bytes are compared, not values, because == would take -0 and +0 as equal.
                ASSERT_EQ(std::memcmp(&gotRe[k], &wantRe[k], sizeof(float)), 0) << size << " bin " << k;
                ASSERT_EQ(std::memcmp(&gotIm[k], &wantIm[k], sizeof(float)), 0) << size << " bin " << k;
            }
        }
    }
}

TEST(SpeechAnalyzer, SevenFeaturesOfAFixedBlockMatchTheirDefinitions)
{
    const auto stream = SyllableStream(32 * 1024);
    SpeechAnalyzer analyser;
    for (int b = 0; b < 31; ++b) ASSERT_EQ(analyser.AnalyzeScaledBlock(stream.data() + 1024 * b), -1) << "block " << b;
    const int result = analyser.AnalyzeScaledBlock(stream.data() + 31 * 1024);
    ASSERT_NE(result, -1);

    const auto want = ReferenceFeatures(stream);
    const float* got = analyser.Features();
    // The dips are a whole count and must match exactly, hence the 0. The others allow for float
    // arithmetic against double.
    const double tolerance[7] = {1e-3, 2e-3, 0, 1e-4, 1e-6, 1e-3, 1e-3};
    const char* names[7] = {"flux level", "slope irregularity", "envelope dips", "zero-crossing skewness",
                            "zero-crossing median ratio", "variance rhythm", "envelope rhythm"};
    for (int f = 0; f < 7; ++f) {
        std::printf("feature %d (%s): %.6f (reference %.6f)\n", f, names[f], got[f], want[f]);
        // The tolerance is relative for references above 1 in magnitude and absolute below: with
        // 1e-3, a reference of 5 allows 0.005 and one of 0.2 allows 0.001.
        EXPECT_NEAR(got[f], want[f], tolerance[f] * std::max(1.0, std::fabs(want[f]))) << names[f];
    }
    // The first decision rests on one score: speech when it is not negative.
    EXPECT_EQ(result, SpeechClassifier::Score(got) >= 0.0f ? 1 : 0);
}

TEST(SpeechAnalyzer, DecidesAfter32BlocksThenEvery8)
{
    const auto stream = SyllableStream(60 * 1024);
    SpeechAnalyzer analyser;
    std::vector<int> decidedAt;
    float lastFeature = 0.0f;  // features are zero until the first computation
    for (int b = 0; b < 60; ++b) {
        const int r = analyser.AnalyzeScaledBlock(stream.data() + 1024 * b);
        if (b < 31) {
            EXPECT_EQ(r, -1);
        }
        // A new computation shows as a change in the first feature, which the test relies on being
        // different each time. b + 1 is the number of blocks fed so far.
        if (analyser.Features()[0] != lastFeature) {
            decidedAt.push_back(b + 1);
            lastFeature = analyser.Features()[0];
        }
    }
    // The next computation would come at block 64, beyond the 60 fed here.
    EXPECT_EQ(decidedAt, (std::vector<int>{32, 40, 48, 56}));
}

TEST(SpeechAnalyzer, MedianOf128IsTheMiddlePairOfTheSortedValues)
{
    // Whole counts as the zero-crossing trackers hold them, with ties, runs and extremes.
    std::vector<std::vector<float>> cases;
    uint32_t seed = 5;
    // A spread of 1 gives all zeros and 3 gives long ties. With 257 the values cover 0 to 256, the
    // whole range of a count over 256 samples.
    for (int spread : {1, 3, 40, 257}) {
        std::vector<float> v(128);
        for (float& x : v) {
            seed = seed * 1664525u + 1013904223u;
            x = float((seed >> 8) % uint32_t(spread));
        }
        cases.push_back(v);
    }
    std::vector<float> ascending(128), descending(128), split(128);
    for (int i = 0; i < 128; ++i) {
        ascending[i] = float(i);
        descending[i] = float(255 - 2 * i);
        // Half zeros and half 256 put the middle pair on both sides of the gap, so the median is
        // 128, a value that does not occur in the input.
        split[i] = i % 2 ? 256.0f : 0.0f;
    }
    cases.insert(cases.end(), {ascending, descending, split, std::vector<float>(128, 17.0f)});
    for (size_t c = 0; c < cases.size(); ++c) {
        std::vector<float> sorted = cases[c];
        // Sorted downwards, the middle pair still sits at indices 63 and 64, so the order does not
        // affect the expected value.
        std::sort(sorted.begin(), sorted.end(), std::greater<float>());
        const double want = (sorted[63] + sorted[64]) / 2.0;
        const double got = SpeechAnalyzer::MedianOf128(cases[c].data());
        EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "case " << c << ": " << got << " against " << want;
    }
}

TEST(SpeechAnalyzer, EveryKernelLevelGivesThePortableFramesFeaturesAndResults)
{
    // Syllables at three levels, with silent, near-silent, clipped and constant stretches
    // (a constant half-frame is analysed and has zero powers, which the slopes read as
    // -120 dB), lone zeros among the sign changes, frames with one half silent between
    // them and whole silent frames: the moment, window, slope, flux and transform kernels
    // all see their edge cases.
    const auto syllables = SyllableStream(96 * 1024);
    std::vector<float> stream(syllables.size());
    // The assignments below run in order and a later one overrides or edits an earlier one. Block
    // 22, for example, becomes the constant 20 and then has lone zeros written into it.
    for (size_t i = 0; i < stream.size(); ++i) {
        const size_t block = i / 1024;
        const float gain[] = {1.0f, 0.02f, 4.0f};
        stream[i] = syllables[i] * gain[block % 3];
        if (block % 11 == 5) stream[i] = 0.0f;
        if (block % 13 == 7) stream[i] = syllables[i] * 1e-21f;
        if (block % 17 == 9) stream[i] = std::clamp(syllables[i] * 50.0f, -32768.0f, 32767.0f);
        // The sum over a half-frame is 512 * 20 = 10240, above the silence limit of 5120, yet
        // nothing is left once the mean is removed.
        if (block % 19 == 3) stream[i] = 20.0f;  // loud enough to analyse, flat: zero powers
        // As 263 is odd, the zeros move through the positions of an 8- or 16-wide vector instead
        // of always falling in the same one.
        if (block % 6 == 4 && i % 263 == 0) stream[i] = (i / 263) % 3 ? -0.0f : 0.0f;  // lone zeros, every lane
        if (block % 7 == 2 && i % 1024 >= 600) stream[i] = 0.0f;  // an analysed and a silent half-frame
        // Whole frames of +0, of both zeros, and of zeros around a lone faint or subnormal
        // sample; the first after a negative sample, so that the crossing state is held
        // through them.
        if (block == 59 && i % 1024 == 1023) stream[i] = -100.0f;
        if (block >= 60 && block <= 62) stream[i] = 0.0f;
        if (block >= 63 && block <= 64) stream[i] = i % 3 ? -0.0f : 0.0f;
        if (block >= 65 && block <= 66) stream[i] = i % 1024 == 500 ? (block == 65 ? 1e-20f : 1e-45f) : 0.0f;
        // Near the end (they stay in the rings): overs, infinities and NaN.
        if (block == 88) stream[i] = syllables[i] * 3.0f;
        // Non-finite values spoil each mean that includes them for as long as they stay in the
        // history. Placed here they reach only the computation after block 96; those up to block
        // 88 still compare finite features.
        if (block == 90 && i % 301 == 0) stream[i] = i % 2 ? -INFINITY : INFINITY;
        if (block == 92 && i % 97 == 0) stream[i] = i % 2 ? -NAN : NAN;
    }
    SpeechAnalyzer portable;
    portable.UseKernelLevel(SimdLevel::Sse);
    ASSERT_EQ(portable.KernelLevel(), SimdLevel::Sse);
    for (SimdLevel level : {SimdLevel::Avx2, SimdLevel::Avx512}) {
        if (!TestableHere(level)) continue;
        SpeechAnalyzer wide;
        wide.UseKernelLevel(level);
        ASSERT_EQ(wide.KernelLevel(), level);
        // The portable analyser serves both levels, so its history is cleared to start level with
        // the new one.
        portable.Reset();
        int decisions = 0;
        for (int b = 0; b < 96; ++b) {
            const int want = portable.AnalyzeScaledBlock(stream.data() + 1024 * b);
            ASSERT_EQ(wide.AnalyzeScaledBlock(stream.data() + 1024 * b), want) << "block " << b;
            // The frame is compared after each block, whereas the features change only every
            // eighth, so a difference in framing shows at the block where it arises.
            ASSERT_EQ(std::memcmp(wide.Frame(), portable.Frame(), 1024 * sizeof(float)), 0) << "block " << b;
            ASSERT_EQ(std::memcmp(wide.Features(), portable.Features(), kFeatureCount * sizeof(float)), 0)
                << "block " << b;
            decisions += want != -1;
        }
        // Guards against a vacuous pass in which both analysers return -1 throughout.
        EXPECT_GT(decisions, 0);
    }
}

TEST(SpeechAnalyzer, EveryKernelLevelScalesFullScaleBlocksIntoTheFrameAsThePortableAnalyser)
{
    // Blocks at full scale 1, each scaled and rounded into the frame: speech at three levels,
    // blocks whose peak lies just below, at and above one 16-bit step (the first two are
    // analysed as the zero block), halves of -0, overs and a NaN among faint samples (NaN
    // is passed over by the peak, as by std::max). The zero block is not silence here, so
    // that a path writing zeros in its place fails.
    const auto syllables = SyllableStream(40 * 1024);
    std::vector<double> stream(syllables.size());
    for (size_t i = 0; i < stream.size(); ++i) {
        const size_t block = i / 1024, n = i % 1024;
        const double x = syllables[i] / 32768.0;
        const double level[] = {1.0, 0.03, 2.5};
        stream[i] = x * level[block % 3];
        // Scaled, the peak is 0.999 and so below 1, which makes the analyser take the zero block
        // instead.
        if (block == 4) stream[i] = (n == 700 ? 0.999 : 0.5) / 32768.0;  // peak below one step
        // The peak comes from a negative sample, so a path that ignored the sign would miss it.
        // Scaled it is exactly 1, which is not below 1, and the block is kept.
        if (block == 7) stream[i] = (n == 3 ? -1.0 : 0.25) / 32768.0;    // peak of exactly one step
        if (block == 10 && n < 512) stream[i] = -0.0;
        // The other samples scale to 0.5. With the NaN passed over, the peak is below one step and
        // the zero block is taken, so the NaN does not reach the frame.
        if (block == 13) stream[i] = n == 77 ? std::nan("") : 0.5 / 32768.0;
        if (block == 16) stream[i] = n % 5 ? 3e-20 : -1.7;
    }
    std::vector<double> zeroBlock(1024);
    // The values are -0.001, 0 and 0.001 in turn. They go into the frame as they are, without the
    // factor 32768.
    for (int n = 0; n < 1024; ++n) zeroBlock[size_t(n)] = (n % 3 - 1) * 1e-3;
    // The scaled blocks as the analyser is to see them.
    std::vector<float> scaled(stream.size());
    for (size_t b = 0; b < stream.size() / 1024; ++b) {
        float peak = 0.0f;
        for (size_t n = 0; n < 1024; ++n) {
            scaled[1024 * b + n] = static_cast<float>(stream[1024 * b + n] * 32768.0);
            // The order of the arguments matters: std::max returns its first argument when the
            // comparison with a NaN is false, so the running peak survives.
            peak = std::max(peak, std::fabs(scaled[1024 * b + n]));
        }
        // The decision needs the peak of the whole block, so the replacement comes only after all
        // 1024 samples have been scaled.
        if (peak < 1.0f)
            for (size_t n = 0; n < 1024; ++n) scaled[1024 * b + n] = static_cast<float>(zeroBlock[n]);
    }
    SpeechAnalyzer portable;
    portable.UseKernelLevel(SimdLevel::Sse);
    // SSE is tested as well, because here the analyser starts from unscaled doubles while the
    // portable one gets blocks scaled by this test.
    for (SimdLevel level : {SimdLevel::Sse, SimdLevel::Avx2, SimdLevel::Avx512}) {
        if (!TestableHere(level)) continue;
        SpeechAnalyzer analyser;
        analyser.UseKernelLevel(level);
        portable.Reset();
        for (int b = 0; b < 40; ++b) {
            const int want = portable.AnalyzeScaledBlock(scaled.data() + 1024 * b);
            ASSERT_EQ(SpeechDetector::AnalyzeBlock(analyser, stream.data() + 1024 * b, zeroBlock.data()), want)
                << "block " << b;
            ASSERT_EQ(std::memcmp(analyser.Frame(), portable.Frame(), 1024 * sizeof(float)), 0) << "block " << b;
            ASSERT_EQ(std::memcmp(analyser.Features(), portable.Features(), kFeatureCount * sizeof(float)), 0)
                << "block " << b;
        }
        // The frame lags by 32: its last sample is the 992nd of the last block.
        EXPECT_EQ(analyser.Frame()[1023], scaled[39 * 1024 + 991]);
    }
}

TEST(SpeechDetector, SilentBlocksAreAnalysedAsExactSilence)
{
    SpeechAnalyzer analyser;
    std::vector<double> faint(1024);
    for (int i = 0; i < 1024; ++i) faint[i] = (i % 2 ? 1 : -1) * 0.9 / 32768.0;  // below one 16-bit step
    const std::vector<double> zero(1024, 0.0);
    // All 32 blocks are needed: the features are first computed at the 32nd, and before that their
    // zeros would prove nothing.
    for (int b = 0; b < 32; ++b) SpeechDetector::AnalyzeBlock(analyser, faint.data(), zero.data());
    for (int i = 0; i < 1024; ++i) ASSERT_EQ(analyser.Frame()[i], 0.0f);
    // Zero crossings, energies and slopes of silence are all 0.
    EXPECT_EQ(analyser.Features()[kZeroCrossingSkewness], 0.0f);
    EXPECT_EQ(analyser.Features()[kZeroCrossingMedianRatio], 0.0f);
    EXPECT_EQ(analyser.Features()[kSlopeIrregularity], 0.0f);
    EXPECT_EQ(analyser.Features()[kEnvelopeRhythm], 0.0f);
}

TEST(SpeechDetector, SincLengthAndModeFollowTheRate)
{
    // In the last-but-one row sinc is false: SincLength still reports 2, but the converter must
    // report 0 taps. The block length is a tenth of a second of input, so 4410 samples at 44100
    // Hz.
    struct Row { int rate, taps; bool sinc; };
    const Row rows[] = {{22050, 22, true}, {32000, 26, true}, {44100, 34, true}, {48000, 38, true},
                        {88200, 72, true}, {96000, 76, true}, {192000, 104, true}, {8000, 6, true},
                        {4000, 4, true},   {2000, 2, false}, {176400, 140, true}};
    for (const Row& row : rows) {
        SpeechDetector d;
        d.SetSampleRate(row.rate);
        EXPECT_EQ(d.SincLength(), row.taps) << row.rate;
        EXPECT_EQ(d.Converter(0).SincTaps(), row.sinc ? row.taps : 0) << row.rate;
        EXPECT_EQ(d.BlockLength(), int(row.rate * 0.1)) << row.rate;
    }
}

TEST(SpeechDetector, FirstBlockCallbacksComeEvery1024ConvertedSamples)
{
    for (int rate : {44100, 48000}) {
        SpeechDetector d;
        d.SetSampleRate(rate);
        const auto tone = speechaudio::Tone(rate, 3.0, 440, 0.5);
        const double* p = tone.data();
        std::vector<int> at;
        // Pushing one frame at a time makes i + 1 the exact number of input frames taken when a
        // block completes.
        for (int i = 0; i < int(tone.size()); ++i) d.PushSamples(&p, i, 1, 1, [&] { at.push_back(i + 1); });
        ASSERT_GE(at.size(), 40u);
        // 32 blocks = 2.048 s of converted signal; the converter's lead-in shortens it by
        // half its taps at most.
        EXPECT_NEAR(at[31], 2.048 * rate, d.SincLength()) << rate;
        // The difference of two times cancels the converter's lead-in, so the bound can be tight.
        // At 48000 Hz eight blocks take 24576 frames; at 44100 Hz they take 22579.2, which is why
        // a whole frame count needs some room.
        EXPECT_NEAR(at[39] - at[31], 8 * 1024 * rate / 16000.0, 1.5) << rate;
    }
}

TEST(SpeechDetector, EspeakSpeechIsMostlySpeech)
{
    const auto speech = speechaudio::RenderSpeech(speechaudio::SpeechText(), speechaudio::TempPath("speech.wav"));
    ASSERT_FALSE(speech.samples.empty()) << "espeak-ng did not render speech (tools/setup.sh installs it)";
    struct Row { const char* name; int rate; int channels; };
    const Row rows[] = {{"22.05 kHz mono", 22050, 1}, {"48 kHz stereo", 48000, 2}, {"44.1 kHz mono", 44100, 1}};
    for (const Row& row : rows) {
        // Speech already at the rate of the row is used as rendered; otherwise it is interpolated
        // to that rate.
        std::vector<double> x = row.rate == int(speech.rateHz) ? speech.samples : speechaudio::Interpolate(speech, row.rate);
        for (double& v : x) v *= 0.7;
        std::vector<std::vector<double>> channels(size_t(row.channels), x);
        // The second channel is halved so that the two channels differ in level.
        if (row.channels == 2) for (double& v : channels[1]) v *= 0.5;
        const Tally t = Classify(channels, row.rate);
        std::printf("%s: %d of %d decisions say speech (%.0f %%)\n", row.name, t.speech, t.decisions, 100 * t.Share());
        RecordProperty(std::string("speech_share_") + row.name, std::to_string(t.Share()));
        // Checked first, since a share taken from a handful of decisions would say little and
        // would be 0 with none at all.
        ASSERT_GT(t.decisions, 20) << row.name;
        EXPECT_GT(t.Share(), 0.5) << row.name;
    }
}

TEST(SpeechDetector, ToneNoiseAndMusicAreMostlyNotSpeech)
{
    const int rate = 48000;
    struct Row { const char* name; std::vector<double> signal; };
    const Row rows[] = {
        {"1 kHz tone", speechaudio::Tone(rate, 20.0, 1000, 0.3)},
        {"white noise", speechaudio::WhiteNoise(rate, 20.0, 0.3, 20261219u)},
        {"music", speechaudio::Music(rate, 20.0)},
    };
    for (const Row& row : rows) {
        const Tally t = Classify({row.signal}, rate);
        std::printf("%s: %d of %d decisions say speech (%.0f %%)\n", row.name, t.speech, t.decisions, 100 * t.Share());
        // Twenty seconds give about 36 decisions, comfortably above this limit.
        ASSERT_GT(t.decisions, 20) << row.name;
        EXPECT_LT(t.Share(), 0.5) << row.name;
    }
}

TEST(SpeechDetector, NonFiniteSamplesAreSilence)
{
    const int rate = 48000;
    auto x = speechaudio::Tone(rate, 3.0, 300, 0.3);
    // The step is odd, so the index changes parity each time and the faults alternate: infinity at
    // 1000, NaN at 1977, and so on.
    for (size_t i = 1000; i < x.size(); i += 977) x[i] = (i % 2) ? std::nan("") : HUGE_VAL;
    SpeechDetector d;
    d.SetSampleRate(rate);
    SpeechAnalyzer analyser;
    const double* p = x.data();
    int blocks = 0;
    // The whole signal goes in with one call, so the callback runs many times inside it. A failed
    // ASSERT in the lambda leaves only that callback, not the test.
    d.PushSamples(&p, 0, int(x.size()), 1, [&] {
        ++blocks;
        for (int i = 0; i < 1024; ++i) ASSERT_TRUE(std::isfinite(d.Block(0)[i])) << "block " << blocks << " sample " << i;
        SpeechDetector::AnalyzeBlock(analyser, d.Block(0), d.ZeroBlock());
    });
    // Three seconds make 46 blocks. At least 32 are needed before the features checked below have
    // been computed at all.
    ASSERT_GE(blocks, 40);
    for (int f = 0; f < kFeatureCount; ++f) EXPECT_TRUE(std::isfinite(analyser.Features()[f])) << "feature " << f;
}

TEST(SpeechDetector, LongStepsCompleteEachBlockAtTheSameFrameWithTheSameContents)
{
    // Whole-block steps (at the multiples of 16 kHz) against steps of kStep: each block
    // must complete in the same call, after the same frame, and hold the same bits in
    // every group, for mono, stereo and 5.1, fed frame by frame (which tells the frame
    // itself) and in calls of odd sizes.
    struct Block {
        // Index of the PushSamples call in which the block completed. When frames are fed one by
        // one, it is also the index of the input frame.
        int call;
        std::vector<double> samples;  // the active groups' blocks, one after another
    };
    for (int rate : {32000, 44100, 48000, 96000, 192000}) {
        for (int channels : {1, 2, 6}) {
            const int frames = rate * 3;
            std::vector<std::vector<double>> signal(static_cast<size_t>(channels), std::vector<double>(static_cast<size_t>(frames)));
            uint32_t seed = 12345u + uint32_t(rate + channels);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < frames; ++i) {
                    seed = seed * 1664525u + 1013904223u;
                    const double noise = (double(seed >> 8) / double(1 << 24) - 0.5) * 0.2;
                    // Each channel has its own frequency and noise, so a mix-up of channels or
                    // groups would change the compared bits.
                    signal[size_t(c)][size_t(i)] = 0.4 * std::sin(2 * kPi * (220.0 + 90.0 * c) * i / rate) + noise;
                }
            std::vector<const double*> pointers;
            for (const auto& s : signal) pointers.push_back(s.data());
            // Mono and stereo fill one group, and three or more channels fill three; only the
            // groups in use are compared.
            const int groups = channels >= 3 ? 3 : 1;
            for (bool oneByOne : {true, false}) {
                auto run = [&](bool longSteps) {
                    SpeechDetector d;
                    // Chosen before SetSampleRate, and the expectation after it confirms the step
                    // that results for this rate.
                    d.UseLongSteps(longSteps);
                    d.SetSampleRate(rate);
                    EXPECT_EQ(d.StepOutputs(), longSteps ? SpeechDetector::StepOutputsForRate(rate) : SpeechDetector::kStep);
                    std::vector<Block> blocks;
                    // The sizes range from one frame to more than several blocks' worth, so calls
                    // end at varying points within a step and a single call can complete more than
                    // one block.
                    const int sizes[] = {1, 7, 333, 64, 4097, 191, 2, 1500, 12001};
                    int done = 0;
                    for (int call = 0; done < frames; ++call) {
                        const int n = std::min(oneByOne ? 1 : sizes[call % 9], frames - done);
                        d.PushSamples(pointers.data(), done, n, channels, [&] {
                            Block b{call, {}};
                            // Copied inside the callback, while the block that has just completed
                            // is current, so later pushes cannot alter what is compared.
                            for (int g = 0; g < groups; ++g) b.samples.insert(b.samples.end(), d.Block(g), d.Block(g) + 1024);
                            blocks.push_back(std::move(b));
                        });
                        done += n;
                    }
                    return blocks;
                };
                const std::vector<Block> shortSteps = run(false), longSteps = run(true);
                ASSERT_GE(shortSteps.size(), 40u) << rate;
                ASSERT_EQ(longSteps.size(), shortSteps.size()) << rate << " Hz, " << channels << " channels";
                for (size_t b = 0; b < shortSteps.size(); ++b) {
                    // The call is compared before the samples, so a block that is right but comes
                    // early or late is reported as a timing difference.
                    ASSERT_EQ(longSteps[b].call, shortSteps[b].call)
                        << rate << " Hz, " << channels << " channels, one by one " << oneByOne << ", block " << b;
                    ASSERT_EQ(std::memcmp(longSteps[b].samples.data(), shortSteps[b].samples.data(),
                                          shortSteps[b].samples.size() * sizeof(double)), 0)
                        << rate << " Hz, " << channels << " channels, one by one " << oneByOne << ", block " << b;
                }
            }
        }
    }
    // 48000 Hz is three times 16 kHz, so a step covers a whole block. 44100 Hz is no multiple and
    // keeps the short step, so in the loop above both of its runs use the same step.
    EXPECT_EQ(SpeechDetector::StepOutputsForRate(48000), SpeechDetector::kBlockSize);
    EXPECT_EQ(SpeechDetector::StepOutputsForRate(44100), SpeechDetector::kStep);
}
