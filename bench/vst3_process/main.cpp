// Prints the cost of the VST3 plug-in's process call as a host drives it: 24 channels at
// 48 kHz in 256-frame 64-bit blocks of noise with a playing transport, as the share of one
// core. Options: --seconds <n> of audio (default 120).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "tests/support/TempConfigDir.h"
#include "tests/vst3/support_vst3_host.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

int main(int argc, char** argv)
{
  double seconds = 120.0;
  // The bound i + 1 < argc keeps argv[i + 1] in range, so a "--seconds" given last without a value
  // leaves the 120 s default.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--seconds") == 0)
      seconds = std::atof(argv[i + 1]);
  constexpr int kChannels = 24;
  constexpr int kFrames = 256;
  constexpr double kRate = 48000.0;

  // Declared before the plug-in, so it is destroyed after it and outlives everything the plug-in
  // does.
  TempConfigDir config;
  PluginInstance plugin;
  if (!plugin.Ok())
  {
    std::fprintf(stderr, "vst3_process: the bundle did not load: %s\n", Vst3Module::Bundle().Error().c_str());
    return 1;
  }
  // One bit per speaker: the hex digits 7, 3, 0, 7 and four Fs hold 3 + 2 + 0 + 3 + 16 = 24 bits,
  // which has to agree with kChannels.
  SpeakerArrangement arrangement = 0x7307FFFF;
  if (plugin.Processor()->setBusArrangements(&arrangement, 1, &arrangement, 1) != kResultOk ||
      !plugin.Start(kFrames, kRate, true))
  {
    std::fprintf(stderr, "vst3_process: set-up refused\n");
    return 1;
  }
  ProcessBlock block(kChannels, {kChannels}, kFrames, true);
  // The fixed seed makes every run process the same noise.
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 0.1);
  std::vector<double> samples(kFrames);
  // Inputs are filled once, before the clock starts, so generating noise is not part of the
  // measured time.
  for (int c = 0; c < kChannels; ++c)
  {
    for (double& s : samples)
      s = noise(random);
    block.SetInput(c, samples);
  }
  ProcessContext context{};
  context.state = ProcessContext::kPlaying;
  context.sampleRate = kRate;
  context.tempo = 120.0;
  context.timeSigNumerator = context.timeSigDenominator = 4;

  // Whole blocks only: 120 s gives 120 * 48000 / 256 = 22500. A remainder is dropped, which is why
  // the audio length below is computed back from the block count.
  const long blocks = static_cast<long>(seconds * kRate / kFrames);
  const auto start = std::chrono::steady_clock::now();
  for (long b = 0; b < blocks; ++b)
  {
    // Moves on by one block length per call, so the transport looks continuous, without jumps.
    context.projectTimeSamples = b * kFrames;
    block.SetContext(context);
    plugin.Processor()->process(block.Data());
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double audio = static_cast<double>(blocks) * kFrames / kRate;
  std::printf("vst3_process_channels: %d\n", kChannels);
  std::printf("vst3_process_block_frames: %d\n", kFrames);
  std::printf("vst3_process_audio_seconds: %.1f\n", audio);
  std::printf("vst3_process_us_per_block: %.2f\n", elapsed / static_cast<double>(blocks) * 1e6);
  // 100 means processing took as long as the audio lasts; 1.2 s spent on 120 s prints 1.000.
  std::printf("vst3_process_core_share_percent: %.3f\n", elapsed / audio * 100.0);
  plugin.Stop();
  return 0;
}
