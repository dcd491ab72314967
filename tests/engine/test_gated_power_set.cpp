#include "engine/GatedPowerSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

double BruteGatedMean(const std::vector<float>& values, double factor) {
    if (values.empty()) return 0.0;
    double sum = 0.0;
    for (float v : values) sum += v;
    const float relative = static_cast<float>(sum / values.size() * factor);
    double gatedSum = 0.0;
    int64_t gatedCount = 0;
    for (float v : values)
        if (v > relative && v > 1e-7f) {
            gatedSum += v;
            ++gatedCount;
        }
    return gatedCount ? static_cast<float>(gatedSum / gatedCount) : 0.0;
}

}  // namespace

TEST(GatedPowerSet, MatchesAFullRecountUnderRandomInsertsAndRemovals) {
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> pick(0, 59);  // few distinct values: many repeats
    GatedPowerSet set;
    std::vector<float> mirror;
    for (int step = 0; step < 20000; ++step) {
        const bool remove = !mirror.empty() && (random() % 3 == 0);
        if (remove) {
            const size_t at = random() % mirror.size();
            ASSERT_TRUE(set.Remove(mirror[at]));
            mirror.erase(mirror.begin() + static_cast<long>(at));
        } else {
            const float v = std::pow(10.0f, -pick(random) / 10.0f);
            set.Insert(v);
            mirror.push_back(v);
        }
        if (step % 97 == 0) {
            std::vector<float> sorted = mirror;
            std::sort(sorted.begin(), sorted.end());
            ASSERT_EQ(set.Count(), static_cast<int64_t>(sorted.size()));
            for (size_t k = 0; k < sorted.size(); k += 1 + sorted.size() / 13)
                ASSERT_EQ(set.ElementAt(static_cast<int64_t>(k)), sorted[k]) << "rank " << k;
            const float probe = std::pow(10.0f, -pick(random) / 10.0f);
            ASSERT_EQ(set.CountBelow(probe),
                      std::lower_bound(sorted.begin(), sorted.end(), probe) - sorted.begin());
            ASSERT_NEAR(set.RelativeGatedMean(0.1), BruteGatedMean(mirror, 0.1),
                        1e-6 * BruteGatedMean(mirror, 0.1));
        }
    }
}

TEST(GatedPowerSet, RemovingAnAbsentValueChangesNothing) {
    GatedPowerSet set;
    set.Insert(0.5f);
    EXPECT_FALSE(set.Remove(0.25f));
    EXPECT_EQ(set.Count(), 1);
    EXPECT_TRUE(set.Remove(0.5f));
    EXPECT_TRUE(set.Empty());
    EXPECT_FALSE(set.Remove(0.5f));
    EXPECT_EQ(set.ElementAt(0), 0.0f);
    EXPECT_FALSE(set.NearestRankRange(0.01).valid);
    EXPECT_EQ(set.RelativeGatedMean(0.1), 0.0);
}

TEST(GatedPowerSet, NearestRankRangeOfTwoLevels) {
    // 50 blocks at 1.0 and 50 at 0.1 (-10 dB): both pass the -20 LU gate.
    GatedPowerSet set;
    for (int i = 0; i < 50; ++i) {
        set.Insert(1.0f);
        set.Insert(0.1f);
    }
    const auto range = set.NearestRankRange(0.01);
    ASSERT_TRUE(range.valid);
    EXPECT_FLOAT_EQ(range.low, 0.1f);
    EXPECT_FLOAT_EQ(range.high, 1.0f);
}

TEST(GatedPowerSet, RememberedRangeAnswersAsAFreshSetAfterEveryChange) {
    // The range read after every change, as the 10 Hz tick does, against a set built anew
    // from the same values (which walks for every answer). Kinds of change: one insert
    // (below, at and above the percentiles and the gate), two inserts, a removal and a
    // clear; values from a few levels (ties at the gate and the percentiles), from a wide
    // spread, and from a slowly moving level as a programme gives. The gated mean is read
    // the same way.
    struct Case {
        const char* name;
        float (*value)(std::mt19937& random, int step);
    };
    const Case cases[] = {
        {"few levels", [](std::mt19937& random, int) { return std::pow(10.0f, -static_cast<float>(random() % 8) / 2.0f); }},
        {"wide spread", [](std::mt19937& random, int) { return std::pow(10.0f, -static_cast<float>(random() % 100000) / 10000.0f); }},
        {"moving level",
         [](std::mt19937& random, int step) {
             return std::pow(10.0f, static_cast<float>(-3.0 + 1.5 * std::sin(step * 0.01)) +
                                        static_cast<float>(random() % 1000) / 4000.0f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 random(77);
        GatedPowerSet set;
        std::vector<float> mirror;
        for (int step = 0; step < 6000; ++step) {
            const unsigned kind = random() % 40;
            if (kind == 0) {
                set.Clear();
                mirror.clear();
            } else if (kind < 4 && !mirror.empty()) {
                const size_t at = random() % mirror.size();
                ASSERT_TRUE(set.Remove(mirror[at]));
                mirror.erase(mirror.begin() + static_cast<long>(at));
            } else {
                for (unsigned k = 0; k < (kind < 7 ? 2u : 1u); ++k) {
                    const float v = c.value(random, step);
                    set.Insert(v);
                    mirror.push_back(v);
                }
            }
            // The gated mean, remembered while nothing changed, against the walk it stands for
            // (read twice, with the factor changed now and then).
            for (const double factor : {0.1, 0.1, kind % 3 == 0 ? 0.2 : 0.1}) {
                const GatedPowerSet::Tally all = set.All();
                const double walked =
                    all.count == 0 ? 0.0
                                   : static_cast<float>(
                                         set.Above(std::max(static_cast<float>(all.Mean() * factor), 1e-7f)).Mean());
                ASSERT_EQ(set.RelativeGatedMean(factor), walked) << "step " << step;
            }
            if (kind % 5 == 1) continue;  // now and then two changes between reads
            GatedPowerSet fresh;
            for (float v : mirror) fresh.Insert(v);
            const auto expected = fresh.NearestRankRange(0.01);
            const auto got = set.NearestRankRange(0.01);
            ASSERT_EQ(got.valid, expected.valid) << "step " << step;
            ASSERT_EQ(got.low, expected.low) << "step " << step;
            ASSERT_EQ(got.high, expected.high) << "step " << step;
        }
    }
}
