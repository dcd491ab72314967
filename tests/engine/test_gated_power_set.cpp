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
