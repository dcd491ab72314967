/*
 * Decodes four Ogg Vorbis clips to mono samples and mixes them, converted from 32000 Hz to the
 * output rate, into the first two outputs. Each block goes from MixIntoOutput through Render,
 * which cuts it into steps, to RenderStep, which renders the playing voices and sums them. The
 * game and the audio thread share the sound-on flag, the triggers and the play positions as
 * relaxed atomics, while the clips themselves change hands by swapping. ResetVoices has to run
 * before mixing so that the converters have their rate and buffers.
 */
#include "meter/game/GameSoundPlayer.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <utility>

namespace
{
// Linear interpolation with two low-pass stages (used only when converting down).
constexpr int kLowPassStages = 2;
constexpr double kFilterPosition = 0.693;
constexpr double kFilterQ = 0.707;
// At most this many decode steps per clip.
constexpr int kMaxDecodeSteps = 4096;
} // namespace

GameSoundVoice::GameSoundVoice()
{
  resampler.SetMode(true, kLowPassStages, false, 0, 0);
  resampler.SetFilterParameters(kFilterPosition, kFilterQ);
  resampler.SetRates(kClipRateHz, mOutputRateHz);
  // Steps never exceed kBlockFrames, so the assign in RenderVoice stays within this capacity.
  output.reserve(kBlockFrames);
}

void GameSoundVoice::Reset(double outputRateHz)
{
  position.store(0, std::memory_order_relaxed);
  const double rate = std::max(outputRateHz, 1.0);
  if (rate != mOutputRateHz)
  {
    mOutputRateHz = rate;
    resampler.SetRates(kClipRateHz, rate);
    mBuffersSized = false;
  }
  // The flag is separate from the rate test because the first Reset may ask for the default 44100
  // Hz: the rate is then unchanged, yet the buffers have not been sized.
  if (!mBuffersSized)
    SizeConverterBuffers();
  resampler.Reset();
}

// The converter's history grows to what a full block at this rate needs, and its low-pass
// stages are created, so that mixing never allocates.
void GameSoundVoice::SizeConverterBuffers()
{
  output.assign(kBlockFrames, 0.0);
  resampler.Reset();
  double* input = nullptr;
  const int needed = resampler.PrepareInput(kBlockFrames, &input);
  std::fill(input, input + needed, 0.0);
  resampler.Process(output.data(), needed, kBlockFrames);
  // clear() keeps the capacity but leaves no samples that a mix could pick up.
  output.clear();
  mBuffersSized = true;
}

void GameSoundPlayer::ResetVoices(double outputRateHz)
{
  for (GameSoundVoice& voice : mVoices)
    voice.Reset(outputRateHz);
  flapTrigger.store(0, std::memory_order_relaxed);
  crashTrigger.store(0, std::memory_order_relaxed);
  startTrigger.store(0, std::memory_order_relaxed);
}

void DecodeOggClip(const unsigned char* bytes, int size, std::vector<double>& out)
{
  out.clear();
  if (bytes == nullptr || size <= 0)
    return;
  int error = 0;
  stb_vorbis* stream = stb_vorbis_open_memory(bytes, size, &error, nullptr);
  if (stream == nullptr)
    return;
  for (int step = 0; step < kMaxDecodeSteps; ++step)
  {
    int channels = 0;
    float** samples = nullptr;
    // The sample pointers belong to the decoder and hold only until its next call, so each frame
    // is copied out at once. A count of 0 ends the loop.
    const int frames = stb_vorbis_get_frame_float(stream, &channels, &samples);
    if (frames <= 0 || channels <= 0)
      break;
    out.insert(out.end(), samples[0], samples[0] + frames);
  }
  stb_vorbis_close(stream);
}

GameSoundPlayer::Clips GameSoundPlayer::DecodeClips(const std::array<ClipData, kVoiceCount>& data)
{
  Clips clips;
  // A clip that fails to decode stays empty, and its voice then adds nothing while the others
  // still play.
  for (std::size_t i = 0; i < clips.size(); ++i)
    DecodeOggClip(data[i].bytes, data[i].size, clips[i]);
  return clips;
}

GameSoundPlayer::Clips GameSoundPlayer::SetClips(Clips clips)
{
  // After the swap the parameter holds the previous clips, so returning it hands their memory to
  // the caller and nothing is freed here.
  std::swap(mClips, clips);
  mDecoded = true;
  return clips;
}

GameSoundPlayer::Clips GameSoundPlayer::ReleaseClips()
{
  Clips released;
  std::swap(mClips, released);
  mDecoded = false;
  return released;
}

bool GameSoundPlayer::Plays(int voice) const
{
  switch (voice)
  {
  case kMusic:
    return true;
  case kFlap:
    return flapTrigger.load(std::memory_order_relaxed) != 0;
  case kCrash:
    return crashTrigger.load(std::memory_order_relaxed) != 0;
  default:
    return startTrigger.load(std::memory_order_relaxed) != 0;
  }
}

// Audio thread: allocation-free for blocks up to 4096 frames.
void GameSoundPlayer::RenderVoice(int voice, int frames, double gain)
{
  GameSoundVoice& v = mVoices[static_cast<std::size_t>(voice)];
  const std::vector<double>& clip = mClips[static_cast<std::size_t>(voice)];
  if (clip.empty() || frames < 1)
  {
    // Drops the samples of an earlier block, which RenderStep would otherwise add again.
    v.output.clear();
    return;
  }
  v.output.assign(static_cast<std::size_t>(frames), 0.0);
  double* input = nullptr;
  // The converter decides how many clip samples it wants for this many output frames: at 48000 Hz,
  // 4096 frames take about 4096 * 32000 / 48000 = 2731.
  const int needed = v.resampler.PrepareInput(frames, &input);
  const int32_t length = static_cast<int32_t>(clip.size());
  int32_t position = v.position.load(std::memory_order_relaxed);
  for (int i = 0; i < needed; ++i)
  {
    // Past its end the music wraps to sample 0, which exists because empty clips returned above.
    // An effect feeds zeros and keeps its position at the end, so it stays silent until the game
    // sets the position back to 0.
    if (position >= length || position < 0)
    {
      if (voice == kMusic)
        position = 0;
      else
      {
        input[i] = 0.0;
        continue;
      }
    }
    input[i] = clip[static_cast<std::size_t>(position)] * gain;
    ++position;
  }
  v.position.store(position, std::memory_order_relaxed);
  v.resampler.Process(v.output.data(), needed, frames);
}

void GameSoundPlayer::Render(double* dst, int frames, double gain)
{
  if (soundOn.load(std::memory_order_relaxed) == 0 || dst == nullptr)
    return;
  // A block of 10000 frames is mixed as 4096, 4096 and 1808.
  for (int done = 0; done < frames;)
  {
    const int step = std::min(frames - done, GameSoundVoice::kBlockFrames);
    RenderStep(dst + done, step, gain);
    done += step;
  }
}

// Audio thread: one step of at most 4096 frames.
void GameSoundPlayer::RenderStep(double* dst, int frames, double gain)
{
  // The game may set a trigger meanwhile: a voice is summed only if it was rendered here.
  bool plays[kVoiceCount];
  for (int voice = 0; voice < kVoiceCount; ++voice)
  {
    plays[voice] = Plays(voice);
    if (plays[voice])
      RenderVoice(voice, frames, voice == kStart ? gain * kStartVoiceGain : gain);
  }
  for (int i = 0; i < frames; ++i)
  {
    double sum = 0.0;
    for (int voice = 0; voice < kVoiceCount; ++voice)
    {
      const std::vector<double>& out = mVoices[static_cast<std::size_t>(voice)].output;
      // The size test covers a voice that plays but has an empty clip, whose output was cleared.
      if (plays[voice] && static_cast<std::size_t>(i) < out.size())
        sum += out[static_cast<std::size_t>(i)];
    }
    dst[i] += sum;
  }
}

void GameSoundPlayer::MixIntoOutput(double** outputs, int outputCount, int frames)
{
  if (outputs == nullptr || frames <= 0 || soundOn.load(std::memory_order_relaxed) == 0)
    return;
  const int channels = std::min(outputCount, 2);
  if (channels < 1 || outputs[0] == nullptr)
    return;
  // Render adds to its destination, so the plug-in's own signal has to be cleared first. Outputs
  // from the third on keep theirs.
  std::fill(outputs[0], outputs[0] + frames, 0.0);
  Render(outputs[0], frames, kOutputGain);
  if (channels > 1 && outputs[1] != nullptr)
    std::copy(outputs[0], outputs[0] + frames, outputs[1]);
}
