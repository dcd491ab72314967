// Block processing on its own: the processor over the bare framework base and an engine,
// without the plug-in object, its editor or its game.
#include "meter/core/MeterProcessor.h"

#include "WDL/IPlug/IPlugCMD.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/ParameterInit.h"
#include "meter/core/ParameterTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;

// The command-line framework base (a host without a transport) with the meter's parameters
// and a record of the parameter changes the processor asks for.
class BarePlug : public IPlugCMD
{
public:
  BarePlug()
  {
    for (int i = 0; i < Param::kCount; ++i)
      InitParameterFromDefinition(*GetParam(i), ParameterTable()[static_cast<size_t>(i)]);
    SetSampleRate(kRate);
    // A stereo host: the first two inputs and outputs connected, the rest not.
    SetInputChannelConnections(0, NInChannels(), false);
    SetOutputChannelConnections(0, NOutChannels(), false);
    SetInputChannelConnections(0, 2, true);
    SetOutputChannelConnections(0, 2, true);
  }
  std::vector<int> changes;
  void HandleParamChange(int paramIdx, int) override { changes.push_back(paramIdx); }
  int GetApiKind() override { return kApiVst3; }
};

// What the processor handed the owner.
struct OwnerRecord
{
  int mixes = 0;
  int mixedChannels = -1;
  int mixedFrames = -1;
  double voicesRate = 0.0;

  MeterProcessorOwner Owner()
  {
    MeterProcessorOwner owner;
    owner.context = this;
    owner.mixIntoOutput = [](void* context, double** outputs, int channels, int frames) {
      auto& self = *static_cast<OwnerRecord*>(context);
      ++self.mixes;
      self.mixedChannels = channels;
      self.mixedFrames = frames;
      outputs[0][0] += 1.0; // the owner's sound over the pass-through
    };
    owner.sampleRateChanged = [](void* context, double rateHz) { static_cast<OwnerRecord*>(context)->voicesRate = rateHz; };
    return owner;
  }
};

struct ProcessorFixture
{
  BarePlug plug;
  std::atomic<uint8_t> processingFlag{0};
  LoudnessMeter engine{LoudnessMeterOwner{}, &processingFlag};
  OwnerRecord record;
  MeterProcessor processor{plug, engine, processingFlag, record.Owner()};

  ProcessorFixture()
  {
    processor.Reset();
    processor.ResetMeasurement();
  }
};
} // namespace

TEST(MeterProcessor, MeasuresPassesThroughAndLetsTheOwnerMixItsSound)
{
  ProcessorFixture f;
  // A 1 kHz tone at -23 dBFS peak on both channels reads -23 LUFS.
  const double amplitude = std::pow(10.0, -23.0 / 20.0);
  constexpr int kBlock = 480;
  std::vector<double> in(kBlock), outLeft(kBlock), outRight(kBlock);
  double* inputs[2] = {in.data(), in.data()};
  double* outputs[2] = {outLeft.data(), outRight.data()};
  int64_t frame = 0;
  for (int block = 0; block < 500; ++block)
  {
    for (int i = 0; i < kBlock; ++i, ++frame)
      in[static_cast<size_t>(i)] = amplitude * std::sin(2.0 * std::numbers::pi * 1000.0 * static_cast<double>(frame) / kRate);
    f.processor.ProcessBlock(inputs, outputs, kBlock);
  }
  EXPECT_NEAR(f.engine.GetReadout(kReadoutIntegratedLufs), -23.0, 0.1);
  EXPECT_EQ(f.record.mixes, 500);
  EXPECT_EQ(f.record.mixedChannels, 2);
  EXPECT_EQ(f.record.mixedFrames, kBlock);
  EXPECT_EQ(outLeft[0], in[0] + 1.0) << "the owner's sound over the pass-through";
  for (int i = 1; i < kBlock; ++i)
    ASSERT_EQ(outLeft[static_cast<size_t>(i)], in[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(outRight, in);
  EXPECT_EQ(f.processingFlag.load(), 0) << "cleared after the block";
  // Every written position reached the loudness distribution.
  EXPECT_GT(f.processor.Distributions().loudness.CurrentIndex(), 450);
}

TEST(MeterProcessor, ARateChangeReachesTheEngineTheParametersAndTheOwner)
{
  ProcessorFixture f;
  EXPECT_EQ(f.record.voicesRate, kRate);
  f.plug.changes.clear();
  f.plug.SetSampleRate(44100.0);
  f.processor.Reset();
  EXPECT_EQ(f.engine.SampleRate(), 44100.0);
  EXPECT_EQ(f.plug.GetParam(Param::MeasuredSampleRate)->Value(), 44100.0);
  EXPECT_EQ(f.record.voicesRate, 44100.0);
  // The refresh hands every parameter to the plug-in's change handling, the peak meters last.
  ASSERT_EQ(static_cast<int>(f.plug.changes.size()), Param::kCount + 1);
  EXPECT_EQ(f.plug.changes.back(), Param::ShowPeakMeters);
  EXPECT_TRUE(f.processor.EditorEffects().Peek() & EditorEffectQueue::kGraphsSampleRate);
}
