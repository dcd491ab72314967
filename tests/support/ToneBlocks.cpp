/*
 * Keeps sample buffers and the pointer arrays a plug-in takes, and writes a sine whose phase
 * carries over from one Fill to the next, so blocks of any size join smoothly.
 */
#include "tests/support/ToneBlocks.h"

#include <algorithm>
#include <cmath>
#include <numbers>

ToneBlocks::ToneBlocks(int inputs, int outputs, int maxFrames, int toneChannels, double rateHz, double frequencyHz,
                       double amplitude)
    : mIn(static_cast<size_t>(inputs), std::vector<double>(static_cast<size_t>(maxFrames), 0.0)),
      mOut(static_cast<size_t>(outputs), std::vector<double>(static_cast<size_t>(maxFrames), 0.0)),
      mToneChannels(std::min(toneChannels, inputs)), mStep(2.0 * std::numbers::pi * frequencyHz / rateHz),
      mAmplitude(amplitude)
{
  // These pointers stay valid because no buffer is resized after construction.
  for (auto& channel : mIn)
    mInPointers.push_back(channel.data());
  for (auto& channel : mOut)
    mOutPointers.push_back(channel.data());
}

void ToneBlocks::Fill(int frames)
{
  // Bounds the writes to the allocated length; without inputs nothing is written and the phase
  // stands still.
  frames = std::clamp(frames, 0, mIn.empty() ? 0 : static_cast<int>(mIn[0].size()));
  for (int i = 0; i < frames; ++i)
  {
    const double v = mAmplitude * std::sin(mPhase);
    // Wrapped at each frame, so precision does not fade in a long run.
    mPhase = std::fmod(mPhase + mStep, 2.0 * std::numbers::pi);
    for (int c = 0; c < mToneChannels; ++c)
      mIn[static_cast<size_t>(c)][static_cast<size_t>(i)] = v;
  }
}
