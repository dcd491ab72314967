#pragma once

#include "engine/Resampler.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

// One clip of the hidden game: its play position, a converter from the clips' 32000 Hz to
// the output rate, and the converted samples of the current block.
class GameSoundVoice
{
public:
  static constexpr double kClipRateHz = 32000.0;
  static constexpr int kBlockFrames = 4096;

  GameSoundVoice();
  // Play position 0, the converter's history and filters cleared, rates 32000 Hz to
  // max(1, rate). At a new rate the converter is run once over a silent block, so its history
  // and filters exist before the audio thread needs them.
  void Reset(double outputRateHz);

  // Index of the next clip sample; the game restarts an effect by setting it to 0.
  std::atomic<int32_t> position{0};
  Resampler resampler;
  std::vector<double> output;

private:
  void SizeConverterBuffers();

  double mOutputRateHz = 44100.0;
  bool mBuffersSized = false;
};

// The hidden game's sound: a looping music track and three effects, mixed in place of the
// first two outputs while the game's sound is on. The clips are decoded on the GUI thread when
// the sound is switched on (DecodeClips) and handed over under the plug-in's spin lock
// (SetClips); the audio thread only mixes them.
class GameSoundPlayer
{
public:
  enum Voice : int
  {
    kMusic = 0,
    kFlap = 1,
    kCrash = 2,
    kStart = 3,
    kVoiceCount = 4
  };
  using Clips = std::array<std::vector<double>, kVoiceCount>;
  struct ClipData
  {
    const unsigned char* bytes = nullptr;
    int size = 0;
  };

  static constexpr double kStartVoiceGain = 0.7;
  static constexpr double kOutputGain = 0.9;

  GameSoundPlayer() = default;

  // Every voice to the output rate; the triggers cleared (the sound-on flag stays). Under the
  // plug-in's spin lock once blocks are processed (the meter's reset holds it; the game's sound
  // toggle takes it). At a new rate the converters grow: not on the audio thread then.
  void ResetVoices(double outputRateHz);

  // GUI thread: the four clips decoded (music, flap, crash, start).
  static Clips DecodeClips(const std::array<ClipData, kVoiceCount>& data);
  // Under the plug-in's spin lock: takes the decoded clips; the previous ones go back to the
  // caller, to be freed outside the lock.
  Clips SetClips(Clips clips);
  // Under the spin lock: gives the clips back (to be freed by the caller outside the lock).
  Clips ReleaseClips();
  bool HasClips() const { return mDecoded; }

  // Audio thread, under the spin lock: adds the game's mono mix of n frames to dst; no
  // allocation (longer blocks are mixed in steps of 4096 frames).
  void Render(double* dst, int frames, double gain);
  // Audio thread, under the spin lock: while the sound is on, the first two outputs carry the
  // game's mix at gain 0.9 instead of what they held; otherwise nothing changes.
  void MixIntoOutput(double** outputs, int outputCount, int frames);

  // Set by the game on the GUI thread.
  std::atomic<uint8_t> soundOn{0};
  std::atomic<uint8_t> flapTrigger{0};
  std::atomic<uint8_t> crashTrigger{0};
  std::atomic<uint8_t> startTrigger{0};

  GameSoundVoice& GetVoice(int voice) { return mVoices[static_cast<std::size_t>(voice)]; }

private:
  bool Plays(int voice) const;
  void RenderVoice(int voice, int frames, double gain);
  void RenderStep(double* dst, int frames, double gain);

  std::array<GameSoundVoice, kVoiceCount> mVoices;
  Clips mClips;
  bool mDecoded = false;
};

// Decodes one Ogg Vorbis clip (its first channel) into out; a clip that cannot be opened
// leaves out empty.
void DecodeOggClip(const unsigned char* bytes, int size, std::vector<double>& out);
