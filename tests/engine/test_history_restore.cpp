// Writes outside the engine's ticks go through LoudnessMeter::HistoryRestore: when it ends,
// the gated sets, their membership bytes and the gated readouts are those of a direct
// computation over the stored powers, and the ticks that follow keep them so.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tests/engine/support_loudness.h"

using namespace enginetest;

namespace {

// Measures synthetic tones with an engine, overwrites its stored powers inside a HistoryRestore
// scope and compares the gated sets with a recount from the histories. GateDirectly does the
// recount and GatedSetsAgree names the first difference, so an empty string means agreement. The
// comparison runs before the write, after the scope closes and after more audio. The dialogue case
// writes one constant power and checks the resulting mean.
constexpr double kRate = 48000.0;
// Positions of a fresh start whose 400 ms window is not yet full (10 Hz ticks).
constexpr int64_t kPartialMomentaryTicks = 3;
constexpr int64_t kRangeWarmUpTicks = 30;

struct DirectGate {
    GatedPowerSet::Tally integrated;
    GatedPowerSet::Tally range;
};

// Recounts from the stored powers alone and never reads the engine's own tallies or membership, so
// an error in those cannot hide here. Both series share the first valid index but skip different
// warm-ups: with a start at 0, counting begins at 3 and at 30.
DirectGate GateDirectly(const LoudnessMeter& engine) {
    DirectGate gate;
    const int64_t first = engine.FirstValid10Hz();
    for (int64_t i = first + kPartialMomentaryTicks; i < engine.momentaryPower.Length(); ++i) {
        const float p = engine.momentaryPower.Get(i);
        if (p >= 1e-7f) {
            ++gate.integrated.count;
            gate.integrated.sum += p;
        }
    }
    for (int64_t i = first + kRangeWarmUpTicks; i < engine.shortTermPower.Length(); ++i) {
        const float p = engine.shortTermPower.Get(i);
        if (p >= 1e-7f) {
            ++gate.range.count;
            gate.range.sum += p;
        }
    }
    return gate;
}

// Every gated fact of the engine against the direct computation; empty when they agree.
std::string GatedSetsAgree(const LoudnessMeter& engine) {
    const DirectGate direct = GateDirectly(engine);
    const GatedPowerSet::Tally integrated = engine.IntegratedTally();
    const GatedPowerSet::Tally range = engine.RangeTally();
    if (integrated.count != direct.integrated.count) return "integrated count " + std::to_string(integrated.count);
    // Counts must match exactly, but sums may differ by rounding: up to 1e-9 for sums below 1, in
    // proportion above that.
    if (std::abs(integrated.sum - direct.integrated.sum) > 1e-9 * std::max(1.0, direct.integrated.sum))
        return "integrated sum " + std::to_string(integrated.sum);
    if (range.count != direct.range.count) return "range count " + std::to_string(range.count);
    if (std::abs(range.sum - direct.range.sum) > 1e-9 * std::max(1.0, direct.range.sum))
        return "range sum " + std::to_string(range.sum);
    const int64_t first = engine.FirstValid10Hz();
    for (int64_t i = first; i < engine.momentaryPower.Length(); ++i) {
        // Membership must be zero in the warm-up even where the power passes the gate: with a
        // start at 0, entry 2 is out and entry 3 is judged by its power.
        const bool inIntegrated = i >= first + kPartialMomentaryTicks && engine.momentaryPower.Get(i) >= 1e-7f;
        if ((engine.IntegratedMembership().Get(i) != 0) != inIntegrated) return "integrated member " + std::to_string(i);
        const bool inRange = i >= first + kRangeWarmUpTicks && engine.shortTermPower.Get(i) >= 1e-7f;
        if ((engine.RangeMembership().Get(i) != 0) != inRange) return "range member " + std::to_string(i);
    }
    const double expected = DirectIntegratedLufs(engine, first + kPartialMomentaryTicks);
    if (std::abs(engine.LiveReadout(kReadoutIntegratedLufs) - expected) > 1e-3)
        return "integrated readout " + std::to_string(engine.LiveReadout(kReadoutIntegratedLufs)) + " for " +
               std::to_string(expected);
    return "";
}

// Inverse of LUFS = -0.691 + 10 log10(power): -80 gives about 1.2e-8, below the 1e-7 gate, and -30
// gives about 1.2e-3, above it.
float PowerOfLufs(double lufs) { return static_cast<float>(std::pow(10.0, (lufs + 0.691) / 10.0)); }

}  // namespace

TEST(HistoryRestore, GatedSetsFollowEveryWriteOfTheStoredPowers) {
    struct Case {
        const char* name;
        std::function<void(LoudnessMeter::HistoryRestore&)> write;
    };
    const Case cases[] = {
        {"louder stretch", [](LoudnessMeter::HistoryRestore& r) {
             for (int64_t i = 40; i < 80; ++i) {
                 r.momentaryPower.Set(i, PowerOfLufs(-12.0));
                 r.shortTermPower.Set(i, PowerOfLufs(-14.0));
             }
         }},
        {"below the absolute gate", [](LoudnessMeter::HistoryRestore& r) {
             r.momentaryPower.Fill(10, 60, PowerOfLufs(-80.0));
             r.shortTermPower.Fill(35, 70, LoudnessMeter::kEmptyPower);
         }},
        {"beyond the end", [](LoudnessMeter::HistoryRestore& r) {
             // Read once before writing, since the first Fill lengthens the momentary series and a
             // second read would place the short-term values further on.
             const int64_t end = r.momentaryPower.Length();
             r.momentaryPower.Fill(end, end + 50, PowerOfLufs(-30.0));
             r.shortTermPower.Fill(end, end + 50, PowerOfLufs(-31.0));
         }},
        {"cleared", [](LoudnessMeter::HistoryRestore& r) {
             r.momentaryPower.Clear();
             r.shortTermPower.Clear();
         }},
    };
    for (const Case& c : cases) {
        auto engine = Measure(testsignals::ToneSteps(kRate, 2, {{6, -23.0}, {6, -33.0}}));
        ASSERT_EQ(GatedSetsAgree(*engine), "") << c.name << ": before";
        const GatedPowerSet::Tally before = engine->IntegratedTally();
        {
            // The inner scope matters: the sets are brought in line when restore is destroyed, so
            // the checks come after the closing brace.
            LoudnessMeter::HistoryRestore restore(*engine);
            c.write(restore);
        }
        EXPECT_EQ(GatedSetsAgree(*engine), "") << c.name;
        // Guards against a write that changes nothing, which would pass the agreement check
        // without testing the restore.
        EXPECT_NE(engine->IntegratedTally().sum, before.sum) << c.name << ": the write changed the gated powers";
        // The ticks that follow keep the invariant from the restored state.
        Feed(*engine, testsignals::ToneSteps(kRate, 2, {{4, -18.0}}));
        EXPECT_EQ(GatedSetsAgree(*engine), "") << c.name << ": after more blocks";
    }
}

TEST(HistoryRestore, DialogueGatedSetsFollowTheRestoredPowers) {
    auto engine = Measure(testsignals::ToneSteps(kRate, 2, {{8, -23.0}}));
    ASSERT_GT(engine->Dialogue().MomentaryPowerHistory().Length(), 40);
    {
        LoudnessMeter::HistoryRestore restore(*engine);
        FloatHistory& powers = restore.dialogue.MomentaryPowerHistory();
        // 10 log10(1e-4) is -40 with no 0.691 offset, and equal powers give this mean however many
        // blocks count.
        powers.Fill(powers.FirstValid(), powers.Length(), 1e-4f);
    }
    // Every stored block passes the absolute gate and is 1e-4: the mean is -40 dB.
    EXPECT_NEAR(engine->Dialogue().LiveIntegratedDb(), -40.0, 1e-3);
}
