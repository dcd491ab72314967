/*
 * Puts a plug-in into stereo, then plays it a sine and compares each output sample with its input.
 * StartStereo comes first, with the same doubles flag as FeedProgramme, since the block's sample
 * size must match the setup. The caller keeps frameCounter between calls, so sine and transport go
 * on without a jump.
 */
#include "tests/vst3/support_programme.h"

#include <cmath>

using namespace Steinberg;
using namespace Steinberg::Vst;

bool StartStereo(PluginInstance& plugin, bool doubles, int maxBlock)
{
  SpeakerArrangement in = 0x3, out = 0x3;
  if (plugin.Processor()->setBusArrangements(&in, 1, &out, 1) != kResultOk)
    return false;
  return plugin.Start(maxBlock, kProgrammeRate, doubles);
}

bool FeedProgramme(PluginInstance& plugin, double seconds, bool doubles, long& frameCounter)
{
  ProcessBlock block(2, {2}, kProgrammeBlock, doubles);
  // Whole blocks only: 1 s gives 48000 / 512 = 93.75, so 93 blocks or 47616 frames. Under one
  // block nothing is processed and the result is true.
  const long blocks = static_cast<long>(seconds * kProgrammeRate / kProgrammeBlock);
  const double amplitude = std::pow(10.0, -20.0 / 20.0);
  std::vector<double> samples(kProgrammeBlock);
  bool passed = true;
  for (long b = 0; b < blocks; ++b)
  {
    for (int i = 0; i < kProgrammeBlock; ++i)
      samples[i] = amplitude * std::sin(2.0 * M_PI * 997.0 * static_cast<double>(frameCounter + i) / kProgrammeRate);
    // A playing transport: the meter measures what a host plays.
    ProcessContext context{};
    context.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kTimeSigValid;
    context.sampleRate = kProgrammeRate;
    context.projectTimeSamples = frameCounter;
    // In quarter notes, two a second at 120 BPM: frame 24000 is 0.5 s, so 1.0.
    context.projectTimeMusic = static_cast<double>(frameCounter) / kProgrammeRate * 2.0;
    context.tempo = 120.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    block.SetContext(context);
    frameCounter += kProgrammeBlock;
    block.SetInput(0, samples);
    block.SetInput(1, samples);
    plugin.Processor()->process(block.Data());
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < kProgrammeBlock; ++i)
        passed = passed && block.Output(0, c, i) == block.Input(c, i);
  }
  return passed;
}
