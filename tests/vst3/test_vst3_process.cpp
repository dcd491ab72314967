// Processing through the host interface: the audio passes untouched in 32 and 64 bit, with and
// without bypass, also in blocks longer than announced and with host buses beyond the
// plug-in's; parameter queues and the preset parameter.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/vst3/support_programme.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
std::vector<double> Ramp(int frames, double start)
{
  std::vector<double> v(frames);
  for (int i = 0; i < frames; ++i)
    v[i] = start + 0.001 * i - 0.3 * std::sin(0.01 * i);
  return v;
}
} // namespace

TEST(Vst3Process, OutputEqualsInput)
{
  struct Row
  {
    const char* name;
    bool doubles;
    bool bypass;
    int maxBlock;            // announced at set-up
    int frames;              // the host's block
    std::vector<int> outBuses; // the host's output buses (the plug-in has one)
  };
  const Row rows[] = {
      {"32-bit", false, false, 256, 256, {2}},
      {"64-bit", true, false, 256, 256, {2}},
      {"32-bit bypassed", false, true, 256, 256, {2}},
      {"64-bit bypassed", true, true, 256, 256, {2}},
      {"32-bit block longer than announced", false, false, 64, 1000, {2}},
      {"64-bit bypassed block longer than announced", true, true, 64, 1000, {2}},
      {"32-bit with two extra host buses", false, false, 256, 256, {2, 2, 4}},
      {"64-bit bypassed with an extra host bus", true, true, 256, 256, {2, 2}},
  };
  for (const Row& row : rows)
  {
    SCOPED_TRACE(row.name);
    PluginInstance plugin;
    ASSERT_TRUE(plugin.Ok());
    ASSERT_TRUE(StartStereo(plugin, row.doubles, row.maxBlock));
    ProcessBlock block(2, row.outBuses, row.frames, row.doubles);
    block.SetInput(0, Ramp(row.frames, 0.1));
    block.SetInput(1, Ramp(row.frames, -0.2));
    for (int pass = 0; pass < 3; ++pass)
    {
      block.FillOutputs(9.0);
      block.Changes().Clear();
      block.Changes().Add(kBypassId, row.bypass ? 1.0 : 0.0);
      EXPECT_EQ(plugin.Processor()->process(block.Data()), kResultOk);
      for (int c = 0; c < 2; ++c)
        for (int i = 0; i < row.frames; ++i)
          ASSERT_EQ(block.Output(0, c, i), block.Input(c, i)) << "channel " << c << " frame " << i;
      // Buses the plug-in did not negotiate are the host's own.
      for (size_t b = 1; b < row.outBuses.size(); ++b)
        for (int c = 0; c < row.outBuses[b]; ++c)
          ASSERT_EQ(block.Output(static_cast<int>(b), c, row.frames - 1), 9.0f);
    }
    EXPECT_EQ(plugin.Controller()->getParamNormalized(kBypassId), row.bypass ? 1.0 : 0.0);
    plugin.Stop();
  }
}

TEST(Vst3Process, BypassedOutputsWithoutAnInputAreSilent)
{
  // Ardour keeps the 24-channel default: a mono host input on that bus fills one channel.
  for (bool doubles : {false, true})
  {
    SCOPED_TRACE(doubles ? "64-bit" : "32-bit");
    PluginInstance plugin;
    ASSERT_TRUE(plugin.Ok());
    ASSERT_TRUE(plugin.Start(128, 48000.0, doubles));
    ProcessBlock block(1, {4}, 128, doubles);
    block.SetInput(0, Ramp(128, 0.25));
    block.FillOutputs(9.0);
    block.Changes().Add(kBypassId, 0.9);
    plugin.Processor()->process(block.Data());
    for (int i = 0; i < 128; ++i)
    {
      ASSERT_EQ(block.Output(0, 0, i), block.Input(0, i));
      for (int c = 1; c < 4; ++c)
        ASSERT_EQ(block.Output(0, c, i), 0.0) << "channel " << c;
    }
  }
}

TEST(Vst3Process, AQueueAppliesItsLastPointOnly)
{
  PluginInstance plugin;
  ASSERT_TRUE(plugin.Ok());
  ASSERT_TRUE(StartStereo(plugin, false));
  ProcessBlock block(2, {2}, 64, false);
  block.Changes().Add(kBypassId, 1.0, 0);
  block.Changes().Add(kBypassId, 0.2, 10);
  plugin.Processor()->process(block.Data());
  EXPECT_EQ(plugin.Controller()->getParamNormalized(kBypassId), 0.0);
  block.Changes().Clear();
  block.Changes().Add(kBypassId, 0.0, 0);
  block.Changes().Add(kBypassId, 0.51, 30);
  plugin.Processor()->process(block.Data());
  EXPECT_EQ(plugin.Controller()->getParamNormalized(kBypassId), 1.0);
  // Set-up switches bypass off.
  plugin.Stop();
  ASSERT_TRUE(StartStereo(plugin, false));
  EXPECT_EQ(plugin.Controller()->getParamNormalized(kBypassId), 0.0);
}

TEST(Vst3Process, PresetParameterMapsOntoTheSlots)
{
  PluginInstance plugin;
  ASSERT_TRUE(plugin.Ok());
  ASSERT_TRUE(StartStereo(plugin, true));
  const std::string initial = plugin.State();
  long frames = 0;
  ASSERT_TRUE(FeedProgramme(plugin, 1.0, true, frames));
  const std::string measured = plugin.State();
  ASSERT_TRUE(measured != initial);

  ProcessBlock block(2, {2}, 16, true);
  // 1.0 x one slot is index 1: no slot, nothing selected.
  block.Changes().Add(kPresetId, 1.0);
  plugin.Processor()->process(block.Data());
  EXPECT_EQ(plugin.State().size(), measured.size());
  // 0 recalls "Default", the state at construction.
  block.Changes().Clear();
  block.Changes().Add(kPresetId, 0.0);
  plugin.Processor()->process(block.Data());
  EXPECT_TRUE(plugin.State() != measured) << "the default preset was not recalled";
  String128 name{};
  plugin.Units()->getProgramName(kPresetId, 0, name);
  EXPECT_EQ(Narrow(name), "Default");
}
