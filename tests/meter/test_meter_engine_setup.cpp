// The measurement part of the meter's construction: engine, re-measurement, channel
// count and sample rate, history capacity, and the engine's reset through the plug-in.
#include "meter/Quorvan_Meter.h"

#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <memory>

// Eighteen hours are 64800 seconds, which is 648000 frames at 10 Hz and 6480000 at 100 Hz. The
// last check compares addresses: the engine has to point at the meter's own re-measurement object,
// not at a second one.
TEST(MeterEngineSetup, ConstructionSizesTheEngineForTheDefaultEighteenHours) {
    TempConfigDir config;
    auto meter = std::make_unique<Quorvan_Meter>();
    LoudnessMeter& engine = meter->GetEngine();
    EXPECT_EQ(engine.SampleRate(), meter->GetSampleRate());
    EXPECT_EQ(engine.Capacity10Hz(), 648000);
    EXPECT_EQ(engine.Capacity100Hz(), 6480000);
    EXPECT_EQ(engine.Recalculation(), &meter->GetRecalculation());
}

// One hour takes 360000 frames at 100 Hz, so 24 hours need 8640000. The later setting of 2 hours
// would need just 720000, yet the capacity stays, because a smaller setting must not shrink it.
TEST(MeterEngineSetup, MoreHoursGrowTheCapacityAndFewerLeaveIt) {
    TempConfigDir config;
    auto meter = std::make_unique<Quorvan_Meter>();
    meter->GetParam(Param::RamUsageSettings)->Set(24);
    meter->ApplyHistoryCapacity();
    EXPECT_EQ(meter->GetEngine().Capacity100Hz(), 24 * 360000);
    meter->GetParam(Param::RamUsageSettings)->Set(2);
    meter->ApplyHistoryCapacity();
    EXPECT_EQ(meter->GetEngine().Capacity100Hz(), 24 * 360000);
}

// The reset is called on the engine, but the checks read the plug-in's parameters, so they hold
// only if the engine reports back to its meter.
TEST(MeterEngineSetup, EngineResetClearsTheSelectionParametersAndStoresTheRate) {
    TempConfigDir config;
    auto meter = std::make_unique<Quorvan_Meter>();
    meter->GetParam(Param::SelectionStart)->Set(10);
    meter->GetParam(Param::SelectionEnd)->Set(200);
    meter->GetParam(Param::BwfTimeReference)->Set(5);
    meter->GetEngine().Reset();
    EXPECT_EQ(meter->GetParam(Param::SelectionStart)->Value(), -1.0);
    EXPECT_EQ(meter->GetParam(Param::SelectionEnd)->Value(), -1.0);
    EXPECT_EQ(meter->GetParam(Param::BwfTimeReference)->Value(), 0.0);
    EXPECT_EQ(meter->GetParam(Param::MeasuredSampleRate)->Value(), meter->GetSampleRate());
    EXPECT_FALSE(meter->GetRecalculation().SelectionActive());
}
