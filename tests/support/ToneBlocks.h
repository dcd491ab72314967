#pragma once
// Host-style block buffers for driving a plug-in: one buffer per input and output channel, the
// first inputs carrying a running sine (1 kHz at -20 dBFS unless told otherwise). Fill
// allocates nothing, so a test may call it while it counts the audio thread's allocations.

#include <atomic>
#include <thread>
#include <vector>

class ToneBlocks
{
public:
  ToneBlocks(int inputs, int outputs, int maxFrames, int toneChannels, double rateHz, double frequencyHz = 1000.0,
             double amplitude = 0.1);

  // The next frames of the tone at the start of the tone channels' buffers (at most maxFrames).
  void Fill(int frames);
  double** Inputs() { return mInPointers.data(); }
  double** Outputs() { return mOutPointers.data(); }

private:
  std::vector<std::vector<double>> mIn, mOut;
  std::vector<double*> mInPointers, mOutPointers;
  int mToneChannels;
  double mStep;
  double mAmplitude;
  double mPhase = 0.0;
};

// An audio thread: blocks of the tone on the first `channels` inputs through the plug-in's
// ProcessBlock until stop is set, counting them.
template <class Plugin>
std::thread ProcessToneUntil(Plugin& plugin, int channels, int blockFrames, double rateHz, std::atomic<bool>& stop,
                             std::atomic<int>& blocks)
{
  return std::thread([&plugin, channels, blockFrames, rateHz, &stop, &blocks] {
    ToneBlocks tone(plugin.NInChannels(), plugin.NOutChannels(), blockFrames, channels, rateHz);
    while (!stop.load(std::memory_order_acquire))
    {
      tone.Fill(blockFrames);
      plugin.ProcessBlock(tone.Inputs(), tone.Outputs(), blockFrames);
      blocks.fetch_add(1, std::memory_order_relaxed);
      std::this_thread::yield();
    }
  });
}
