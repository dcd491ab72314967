// Lossy copies of a programme, decoded by the reader, measure as their lossless source
// does: integrated loudness within 0.2 LU of the WAV for MP3 at 320 kbit/s and Ogg Vorbis
// at quality 9 (the codec's own error, no decoder level slip such as a wrong scale or a
// lost or doubled stretch).
#include "meter/analysis/AudioFileReader.h"
#include "tests/engine/support_loudness.h"
#include "tests/meter/analysis/support_audio_fixtures.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Chords of a few partials whose level moves in steps, like a mixed programme.
PcmSignal ProgrammeSignal()
{
  PcmSignal signal;
  signal.rate = 48000;
  signal.channels = 2;
  signal.bits = 16;
  const double partials[] = {110.0, 220.0, 443.0, 1250.0, 3100.0, 7000.0};
  const int64_t frames = 48000 * 12;
  for (int64_t j = 0; j < frames; ++j)
  {
    const double t = static_cast<double>(j) / signal.rate;
    const double stepDb = -6.0 * static_cast<double>((j / 72000) % 3);
    for (int c = 0; c < 2; ++c)
    {
      double x = 0.0;
      for (size_t k = 0; k < std::size(partials); ++k)
        x += std::sin(2.0 * M_PI * partials[k] * (1.0 + 0.003 * c) * t + static_cast<double>(k)) / (k + 2.0);
      x *= 0.35 * std::pow(10.0, stepDb / 20.0);
      signal.samples.push_back(static_cast<int32_t>(std::lround(x * 32767.0)));
    }
  }
  return signal;
}

double IntegratedLufsOf(const std::string& path)
{
  AudioFileReader reader(nullptr);
  if (!reader.Open(path) || !reader.Prepare(4096))
    return NAN;
  std::vector<float> interleaved;
  if (!DecodeAll(reader, interleaved))
    return NAN;
  testsignals::Signal decoded(reader.SampleRate(), reader.Channels());
  for (size_t k = 0; k < interleaved.size(); ++k)
    decoded.channels[k % decoded.channels.size()].push_back(interleaved[k]);
  return enginetest::Measure(decoded)->GetReadout(kReadoutIntegratedLufs);
}

TEST(DecodedLoudness, LossyCopiesAtHighRatesReadTheirSourcesIntegratedLoudness)
{
  TempConfigDir dir;
  const PcmSignal programme = ProgrammeSignal();
  const auto wav = dir.Path() / "programme.wav";
  WriteTestFile(wav, WavBytes(programme));
  ASSERT_TRUE(RunTool("ffmpeg -nostdin -y -i " + Quoted(wav) + " -c:a libmp3lame -b:a 320k " +
                      Quoted(dir.Path() / "programme.mp3")));
  ASSERT_TRUE(RunTool("oggenc -Q -q 9 -o " + Quoted(dir.Path() / "programme.ogg") + " " + Quoted(wav)));

  const double source = IntegratedLufsOf(wav.string());
  ASSERT_TRUE(std::isfinite(source));
  ASSERT_GT(source, -40.0);
  for (const char* name : {"programme.mp3", "programme.ogg"})
    EXPECT_NEAR(IntegratedLufsOf((dir.Path() / name).string()), source, 0.2) << name;
}

}  // namespace
