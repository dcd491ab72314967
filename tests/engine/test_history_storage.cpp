// Measurement histories: gap filling, first valid index, paged storage that never moves,
// front growth, reuse after clearing, the index limit, capacities and the small routines.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/HistoryRoutines.h"
#include "engine/MeasurementHistory.h"
#include "tests/engine/support_loudness.h"
#include "tests/support/AllocationCounter.h"

using namespace enginetest;

// Exercises paged measurement series and the routines that read them, with inputs whose results
// can be worked out by hand. A series has a length and an empty value: a Put past the end
// lengthens it, and positions without a stored page read as empty. Pages come from a pool of
// spares and return to it on Clear, so several cases grow a series over old values and check that
// none reappear. The remaining cases cover engine capacities, sorted powers, gated means, empty
// runs and speech ratios.
TEST(MeasurementHistory, WriteBeyondTheEndFillsTheGapWithTheEmptyValue) {
    FloatHistory series(-120.0f);
    ASSERT_TRUE(series.Put(5, 3.0f));
    ASSERT_EQ(series.Length(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(series.Get(i), -120.0f) << i;
    EXPECT_EQ(series.Get(5), 3.0f);
    // A gap value of its own (the dynamics series fills gaps with 0).
    series.Put(8, 1.0f, 0.0f);
    EXPECT_EQ(series.Get(6), 0.0f);
    EXPECT_EQ(series.Get(7), 0.0f);
    EXPECT_EQ(series.Get(8), 1.0f);
}

TEST(MeasurementHistory, WriteBelowTheFirstValidIndexOfAShorterSeriesGrowsItFirst) {
    FloatHistory series(1e-12f);
    series.SetFirstValid(10);
    series.Put(4, 2.0f);
    // The length becomes 10, the first valid index, and not 5: the series is filled up to there
    // before index 4 is written.
    EXPECT_EQ(series.Length(), 10);
    EXPECT_EQ(series.Get(4), 2.0f);
    EXPECT_EQ(series.Get(9), 1e-12f);
}

TEST(MeasurementHistory, FarPositionsStoreOnlyThePagesWritten) {
    // A time code of 23:00:00:00 at 100 Hz.
    FloatHistory series(-120.0f);
    series.SetFirstValid(8280000);
    series.Put(8280000, -23.0f);
    series.Put(8280001, -22.0f);
    EXPECT_EQ(series.Length(), 8280002);
    EXPECT_EQ(series.StoredPages(), 1);
    EXPECT_EQ(series.Get(100), -120.0f);
    // The start moves backwards (an earlier time code): nothing moves, the gap reads empty.
    series.SetFirstValid(8000000);
    series.Put(8000000, -30.0f);
    EXPECT_EQ(series.Get(8000000), -30.0f);
    EXPECT_EQ(series.Get(8100000), -120.0f);
    EXPECT_EQ(series.Get(8280000), -23.0f);
    // One page near each start; the positions between them cost no further storage.
    EXPECT_EQ(series.StoredPages(), 2);
}

TEST(MeasurementHistory, WritesAtOrBeyondTheIndexLimitAreDropped) {
    ByteHistory series(2);
    EXPECT_FALSE(series.Put(kHistoryIndexLimit, 1));
    EXPECT_FALSE(series.Put(-1, 1));
    EXPECT_EQ(series.Length(), 0);
    EXPECT_TRUE(series.Put(kHistoryIndexLimit - 1, 1, 2));
    EXPECT_EQ(series.Get(kHistoryIndexLimit - 1), 1);
}

TEST(MeasurementHistory, ClearedPagesAreReusedWithoutTheirOldValues) {
    FloatHistory series(1e-12f);
    for (int i = 0; i < 20000; ++i) series.Put(i, 0.5f);
    series.Clear();
    EXPECT_EQ(series.Length(), 0);
    EXPECT_EQ(series.Get(100), 1e-12f);
    series.Put(30000, 0.25f);
    // These positions lie below the new length of 30001 again, so a stale 0.5 on a reused page
    // would show here.
    for (int i : {0, 100, 8191, 8192, 19999, 29999}) EXPECT_EQ(series.Get(i), 1e-12f) << i;
    series.Resize(10);
    series.Resize(20);
    EXPECT_EQ(series.Get(15), 1e-12f);
}

TEST(MeasurementHistory, RegrowingStepByStepReadsEmptyWhereOldValuesWere) {
    // One position at a time, as the ticks grow their state series, across a page edge,
    // over values a shrink left on the stored pages.
    constexpr int64_t kPage = ByteHistory::kPageSize;
    ByteHistory states(kNeverMeasured);
    for (int64_t i = 0; i < kPage + 10; ++i) states.Put(i, kMeasuredFull);
    states.Resize(kPage - 5);
    // The new last position runs from kPage - 5 to kPage + 11, so it crosses the page edge and
    // passes the old end at kPage + 10.
    for (int64_t length = kPage - 4; length <= kPage + 12; ++length) {
        states.Resize(length);
        ASSERT_EQ(states.Length(), length);
        EXPECT_EQ(states.Get(length - 1), kNeverMeasured) << length;
    }
    EXPECT_EQ(states.Get(kPage - 6), kMeasuredFull);
    // Appends at the end (on a stored and on a new page) and overwrites keep every other value.
    FloatHistory series(-120.0f);
    for (int64_t i = 0; i < 2 * kPage + 3; ++i) ASSERT_TRUE(series.Put(i, static_cast<float>(i)));
    ASSERT_TRUE(series.Put(kPage, -1.0f));
    EXPECT_EQ(series.Length(), 2 * kPage + 3);
    for (int64_t i : {int64_t(0), kPage - 1, kPage + 1, 2 * kPage, 2 * kPage + 2})
        EXPECT_EQ(series.Get(i), static_cast<float>(i)) << i;
    EXPECT_EQ(series.Get(kPage), -1.0f);
}

TEST(MeasurementHistory, NewPagesComeFromThePoolAndOnlyADryPoolAllocatesAndIsCounted) {
    constexpr int64_t kPage = FloatHistory::kPageSize;
    FloatHistory series(-120.0f);
    {
        FloatHistory::SpareBatch batch(2);
        series.AddSpares(batch);
        EXPECT_EQ(batch.Count(), 0);
    }
    EXPECT_EQ(series.SpareCount(), 2);
    {
        AllocationCounter allocations;
        series.Put(0, 1.0f);
        series.Put(kPage + 3, 2.0f);  // the gap's page reads as empty: nothing stored for it
        EXPECT_EQ(allocations.Count(), 0);
    }
    EXPECT_EQ(series.SpareCount(), 0);
    EXPECT_EQ(series.DryAllocations(), 0);
    {
        AllocationCounter allocations;
        // The length was kPage + 4, so the gap of zeros lies on the page already stored and only
        // the page of index 2 * kPage is new: one allocation.
        series.Put(2 * kPage, 3.0f, 0.0f);
        EXPECT_EQ(allocations.Count(), 1) << "a dry pool allocates rather than losing the value";
    }
    EXPECT_EQ(series.DryAllocations(), 1);
    EXPECT_EQ(series.Get(2 * kPage), 3.0f);
    EXPECT_EQ(series.Get(kPage + 3), 2.0f);
    // Cleared pages go back to the pool.
    series.Clear();
    // Two pages given as spares plus the one allocated when the pool was dry.
    EXPECT_EQ(series.SpareCount(), 3);
}

TEST(MeasurementHistory, ReadersWithoutTheLockSeeOnlyWrittenValuesWhileTheSeriesGrows) {
    FloatHistory series(-1.0f);
    std::atomic<bool> done{false};
    std::atomic<int64_t> wrong{0};
    std::thread reader([&] {
        while (!done.load()) {
            // The length is read before the values, so the writer must make a value visible before
            // the length that covers it, or the comparison below fails.
            const int64_t length = series.Length();
            for (int64_t i = length > 4096 ? length - 4096 : 0; i < length; ++i)
                if (series.Get(i) != static_cast<float>(i)) wrong.fetch_add(1);
        }
    });
    // Values equal their index, so the reader can judge an entry without knowing the writer's
    // progress; up to 300000 a float holds integers exactly.
    for (int i = 0; i < 300000; ++i) series.Put(i, static_cast<float>(i));
    // Must come before the join, or the reader would never leave its loop.
    done = true;
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Hours are cut to whole ones and held between 1 and 24, at 36000 entries per hour for 10 Hz and
// 360000 for 100 Hz: 1.9 counts as 1, 40 as 24.
TEST(HistoryCapacity, HoursGiveTheEntryCountsAndOutOfRangeValuesTheirBound) {
    const struct {
        double hours;
        int64_t entries10Hz, entries100Hz;
    } rows[] = {{18, 648000, 6480000}, {0, 36000, 360000}, {-3, 36000, 360000}, {1.9, 36000, 360000},
                {24, 864000, 8640000}, {40, 864000, 8640000}};
    for (const auto& row : rows) {
        // A new engine per row, because a smaller setting does not reduce a capacity already
        // reached.
        LoudnessMeter engine(LoudnessMeterOwner{}, nullptr);
        EXPECT_EQ(engine.ApplyHistoryCapacity(row.hours), row.entries100Hz) << row.hours;
        EXPECT_EQ(engine.Capacity10Hz(), row.entries10Hz) << row.hours;
        EXPECT_EQ(engine.Capacity100Hz(), row.entries100Hz) << row.hours;
    }
}

TEST(HistoryCapacity, GrowingTheCapacityKeepsTheRecordedHistoryAndCommitsNothing) {
    auto engine = Measure(testsignals::ToneSteps(48000.0, 2, {{5, -23.0}}));
    const int64_t length = engine->History100HzLength();
    const float value = engine->shortTermDb.Get(length - 1);
    const int64_t pages = engine->shortTermDb.StoredPages();
    engine->ApplyHistoryCapacity(24);
    EXPECT_EQ(engine->History100HzLength(), length);
    EXPECT_EQ(engine->shortTermDb.Get(length - 1), value);
    EXPECT_EQ(engine->shortTermDb.StoredPages(), pages);
    // A smaller setting leaves the capacity.
    engine->ApplyHistoryCapacity(2);
    EXPECT_EQ(engine->Capacity100Hz(), 24 * 360000);
}

TEST(SortedPowerList, InsertKeepsOrderAndRemovingAnAbsentValueChangesNothing) {
    SortedPowerList list;
    for (float v : {0.5f, 0.1f, 0.9f, 0.5f, 0.05f}) list.Insert(v);
    EXPECT_EQ(list.Values(), (std::vector<float>{0.05f, 0.1f, 0.5f, 0.5f, 0.9f}));
    EXPECT_FALSE(list.Remove(0.3f));
    EXPECT_EQ(list.Size(), 5u);
    EXPECT_TRUE(list.Remove(0.5f));
    EXPECT_EQ(list.Values(), (std::vector<float>{0.05f, 0.1f, 0.5f, 0.9f}));
}

TEST(GatedMeanPower, LastOfMinusOneCoversToTheEndAndTheAbortFlagStopsIt) {
    FloatHistory powers(1e-12f);
    for (int i = 0; i < 100; ++i) powers.Put(i, i < 50 ? 1e-3f : 1e-2f);
    EXPECT_NEAR(GatedMeanPower(0, powers, 0.0f, 0, -1, nullptr), (50 * 1e-3 + 50 * 1e-2) / 100, 1e-9);
    // 100 Hz indices 500..990 are 10 Hz 50..99.
    EXPECT_NEAR(GatedMeanPower(0, powers, 0.0f, 500, 990, nullptr), 1e-2, 1e-9);
    // The gate of 5e-3 drops the first 50 powers, leaving those of 1e-2.
    EXPECT_NEAR(GatedMeanPower(0, powers, 5e-3f, 0, -1, nullptr), 1e-2, 1e-9);
    // The first argument counts in 10 Hz entries: 60 leaves 60 to 99. Read as 100 Hz it would
    // start at 6 and give about 5.8e-3.
    EXPECT_NEAR(GatedMeanPower(60, powers, 0.0f, 0, -1, nullptr), 1e-2, 1e-9);
    std::atomic<uint8_t> abort{1};
    EXPECT_EQ(GatedMeanPower(0, powers, 0.0f, 0, -1, &abort), 0.0f);
}

// The third field is a length: from 1000, 10010 positions less 5000 at either end leave 10, which
// is not enough, while 10011 leave 11 and give 6000 up to 6011, exclusive.
TEST(CollectLongEmptyRuns, RunsMustOutlastBothMarginsByMoreThanTenPositions) {
    std::vector<EmptyRange> ranges;
    CollectLongEmptyRuns({1, 1000, 10010, -120.0f}, 5000, ranges);
    EXPECT_TRUE(ranges.empty());
    CollectLongEmptyRuns({1, 1000, 10011, -120.0f}, 5000, ranges);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].first100Hz, 6000);
    EXPECT_EQ(ranges[0].end100Hz, 6011);
    EXPECT_EQ(ranges[0].first10Hz, 600);
    CollectLongEmptyRuns({0, 0, 50000, -120.0f}, 5000, ranges);
    CollectLongEmptyRuns({1, 0, 50000, -119.0f}, 5000, ranges);
    // Results are appended, so the size stays 1 only if neither the first field of 0 nor the level
    // of -119 yields a range.
    EXPECT_EQ(ranges.size(), 1u);
}

TEST(SpeechRatio, IncrementalCountsEqualARecount) {
    ByteHistory flags(0);
    for (int i = 0; i < 1000; ++i) flags.Put(i, (i % 7) < 3 ? 1 : 0);
    SpeechRatio ratio;
    ratio.flags = &flags;
    // Both bounds are inclusive: 0 to 100 holds 45 flagged entries among 101, about 44.55 percent.
    const auto recount = [&](int64_t first, int64_t last) {
        int64_t count = 0;
        for (int64_t i = first; i <= last; ++i) count += flags.Get(i) != 0;
        return 100.0 * static_cast<double>(count) / static_cast<double>(last - first + 1);
    };
    // One ratio object walks through these in order, so its counts must follow the end growing,
    // the end shrinking, the start moving, the end growing again and a range that does not change.
    const int64_t ranges[][2] = {{0, 100}, {0, 500}, {0, 300}, {20, 300}, {20, 999}, {20, 999}};
    for (const auto& range : ranges) {
        ratio.SetRange(range[0], range[1]);
        ratio.Update();
        EXPECT_NEAR(ratio.percent, recount(range[0], range[1]), 1e-9) << range[0] << ".." << range[1];
    }
}
