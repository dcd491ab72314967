// The audio file reader over files made here and by the command-line encoders: which
// decoder each name reaches, the samples it delivers (bit-exact for PCM, at level for lossy
// codecs), blocks, progress, cancel, multi-mono sets, cut files and the error codes.
#include "meter/analysis/AudioFileReader.h"
#include "meter/analysis/OggVorbisHeaderCheck.h"
#include "meter/analysis/JobCodes.h"
#include "tests/meter/analysis/support_audio_fixtures.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int kBlock = 4096;

double RmsDb(const std::vector<float>& interleaved, int channels, int channel)
{
  double sum = 0.0;
  size_t count = 0;
  for (size_t k = static_cast<size_t>(channel); k < interleaved.size(); k += static_cast<size_t>(channels), ++count)
    sum += static_cast<double>(interleaved[k]) * interleaved[k];
  return 10.0 * std::log10(sum / static_cast<double>(count));
}

std::vector<float> Floats(const PcmSignal& signal)
{
  std::vector<float> out;
  for (int64_t j = 0; j < signal.Frames(); ++j)
    for (int c = 0; c < signal.channels; ++c)
      out.push_back(signal.Value(j, c));
  return out;
}

class AudioFileReaderTest : public ::testing::Test
{
protected:
  fs::path File(const std::string& name) const { return mDir.Path() / name; }
  fs::path WriteWav(const std::string& name, const PcmSignal& signal, const WavOptions& options = {})
  {
    WriteTestFile(File(name), WavBytes(signal, options));
    return File(name);
  }
  // The signal as raw samples for the encoders' input.
  fs::path WriteRaw(const PcmSignal& signal)
  {
    const fs::path raw = File("source-" + std::to_string(signal.bits) + ".raw");
    WriteTestFile(raw, RawBytes(signal));
    return raw;
  }
  std::string FfmpegInput(const PcmSignal& signal)
  {
    return "ffmpeg -nostdin -y -f s" + std::to_string(signal.bits) + "le -ar " + std::to_string(signal.rate) +
           " -ac " + std::to_string(signal.channels) + " -i " + Quoted(WriteRaw(signal));
  }
  std::string FlacInput(const PcmSignal& signal)
  {
    return "flac -s -f --force-raw-format --endian=little --sign=signed --channels=" +
           std::to_string(signal.channels) + " --bps=" + std::to_string(signal.bits) +
           " --sample-rate=" + std::to_string(signal.rate) + " " + Quoted(WriteRaw(signal));
  }

  TempConfigDir mDir;
};

TEST(LowerCaseExtension, TakesTheTextAfterTheLastDotThatEndsNothing)
{
  const struct { const char* path; const char* extension; } rows[] = {
    {"Song.WAV", "wav"}, {"x.wav.", "wav"}, {"/a.b/noext", ""}, {"x.Tar.GZ", "gz"}, {"x..", ""}, {"", ""},
    {"dir/take.mp3..", "mp3"}, {".flac", "flac"}, {"/music.wav/take", ""},
  };
  for (const auto& row : rows)
    EXPECT_EQ(LowerCaseExtension(row.path), row.extension) << row.path;
}

// Each name reaches its decoder; PCM and lossless inputs read bit-exact, lossy ones at
// their source's level and length; a second pass after Seek reads the same samples.
TEST_F(AudioFileReaderTest, EachInputReachesItsDecoderAndReadsTheKnownSignal)
{
  const PcmSignal pcm16 = SineSignal(48000, 2, 16, 30000);
  const PcmSignal pcm24 = SineSignal(48000, 2, 24, 30000);
  const PcmSignal long16 = SineSignal(48000, 2, 16, 96000);
  WriteWav("Song.WAV", pcm16);
  WriteWav("x.wav.", pcm16);
  WriteWav("noext", pcm16);
  ASSERT_TRUE(RunTool(FfmpegInput(pcm24) + " -c:a pcm_s24le -rf64 always -f wav " + Quoted(File("big.wav"))));
  ASSERT_TRUE(RunTool(FfmpegInput(pcm24) + " -c:a pcm_s24le -f w64 " + Quoted(File("wide.w64"))));
  ASSERT_TRUE(RunTool(FlacInput(pcm24) + " -o " + Quoted(File("x.flac"))));
  ASSERT_TRUE(RunTool(FlacInput(pcm24) + " --ogg -o " + Quoted(File("ogg.flac"))));
  // Ogg FLAC under the Vorbis extension: stb_vorbis refuses it, FFmpeg reads it.
  ASSERT_TRUE(RunTool(FlacInput(pcm24) + " --ogg -o " + Quoted(File("flac.ogg"))));
  // A 24-bit FLAC under another extension goes to FFmpeg and keeps its level.
  ASSERT_TRUE(RunTool(FlacInput(pcm24) + " -o " + Quoted(File("flac24.bin"))));
  // A video's audio.
  ASSERT_TRUE(RunTool(FfmpegInput(pcm24) + " -f lavfi -i testsrc=size=64x48:rate=10 -map 1:v -map 0:a -shortest"
                      " -c:v mpeg4 -c:a pcm_s24le " + Quoted(File("clip.mkv"))));
  ASSERT_TRUE(RunTool(FfmpegInput(long16) + " -c:a libmp3lame -b:a 320k " + Quoted(File("x.mp3"))));
  ASSERT_TRUE(RunTool("oggenc -Q -q 9 -r -B 16 -C 2 -R 48000 -o " + Quoted(File("x.ogg")) + " " +
                      Quoted(WriteRaw(long16))));
  fs::copy_file(File("x.ogg"), File("vorbis.wav"));

  const struct
  {
    const char* name;
    DecoderKind kind;
    const PcmSignal* source;
    bool exact;
    int32_t bits;
  } rows[] = {
    {"Song.WAV", DecoderKind::Wav, &pcm16, true, 16},
    {"x.wav.", DecoderKind::Wav, &pcm16, true, 16},
    {"noext", DecoderKind::MediaFramework, &pcm16, true, -1},
    {"big.wav", DecoderKind::Wav, &pcm24, true, 24},
    {"wide.w64", DecoderKind::Wav, &pcm24, true, 24},
    {"x.flac", DecoderKind::Flac, &pcm24, true, -1},
    {"ogg.flac", DecoderKind::Flac, &pcm24, true, -1},
    {"flac.ogg", DecoderKind::MediaFramework, &pcm24, true, -1},
    {"flac24.bin", DecoderKind::MediaFramework, &pcm24, true, -1},
    {"clip.mkv", DecoderKind::MediaFramework, &pcm24, true, -1},
    {"x.mp3", DecoderKind::Mp3, &long16, false, -1},
    {"x.ogg", DecoderKind::OggVorbis, &long16, false, -1},
    // Another format under the WAV name goes to FFmpeg.
    {"vorbis.wav", DecoderKind::MediaFramework, &long16, false, -1},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.name);
    AudioFileReader reader(nullptr);
    ASSERT_TRUE(reader.Open(File(row.name).string()));
    EXPECT_EQ(reader.Kind(), row.kind);
    EXPECT_EQ(reader.GetState(), JobState::kOpening);
    EXPECT_EQ(reader.GetError(), JobError::kNone);
    EXPECT_EQ(reader.Channels(), row.source->channels);
    EXPECT_EQ(reader.SampleRate(), row.source->rate);
    EXPECT_EQ(reader.BitsPerSample(), row.bits);
    ASSERT_TRUE(reader.Prepare(kBlock));
    std::vector<float> first;
    ASSERT_TRUE(reader.Seek(0));
    ASSERT_TRUE(DecodeAll(reader, first));
    // Encoder delay and padding are not programme: the source's length, to the frame.
    EXPECT_EQ(first.size(), row.source->samples.size());
    EXPECT_EQ(reader.Frames(), static_cast<uint64_t>(row.source->Frames()));
    EXPECT_EQ(reader.GetProgress(), 100);
    if (row.exact)
      EXPECT_TRUE(first == Floats(*row.source));
    else
      for (int c = 0; c < row.source->channels; ++c)
        EXPECT_NEAR(RmsDb(first, 2, c), RmsDb(Floats(*row.source), 2, c), 0.1) << "channel " << c;
    std::vector<float> second;
    ASSERT_TRUE(reader.Seek(0));
    ASSERT_TRUE(DecodeAll(reader, second));
    EXPECT_TRUE(second == first);
  }
}

// The sample coding of a WAV-family input reaches the reader: integer PCM, IEEE float, or
// neither (companded); other decoders report none.
TEST_F(AudioFileReaderTest, WavInputsReportTheirSampleCoding)
{
  const PcmSignal pcm = SineSignal(48000, 2, 16, 4800);
  const struct { const char* name; const char* ffmpegArguments; uint16_t tag; int bits; } rows[] = {
    {"int16.wav", "-c:a pcm_s16le -f wav", kWavFormatPcm, 16},
    {"int32.w64", "-c:a pcm_s32le -f w64", kWavFormatPcm, 32},
    {"float32.wav", "-c:a pcm_f32le -f wav", kWavFormatFloat, 32},
    {"float64.rf64", "-c:a pcm_f64le -rf64 always -f wav", kWavFormatFloat, 64},
    {"alaw.wav", "-c:a pcm_alaw -f wav", 0, 8},
    {"tone.flac", "-c:a flac -f flac", 0, -1},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(RunTool(FfmpegInput(pcm) + " " + row.ffmpegArguments + " " + Quoted(File(row.name))));
    AudioFileReader reader(nullptr);
    ASSERT_TRUE(reader.Open(File(row.name).string()));
    EXPECT_EQ(reader.FormatTag(), row.tag);
    EXPECT_EQ(reader.BitsPerSample(), row.bits);
  }
  // A multi-mono set keeps its files' coding only when they share it.
  const PcmSignal mono = SineSignal(48000, 1, 16, 4800);
  WriteWav("mix.L.wav", mono);
  ASSERT_TRUE(RunTool(FfmpegInput(mono) + " -c:a pcm_f32le -f wav " + Quoted(File("mix.R.wav"))));
  WriteWav("pcm.L.wav", mono);
  WriteWav("pcm.R.wav", mono);
  AudioFileReader reader(nullptr);
  ASSERT_TRUE(reader.OpenMultiMono({File("mix.L.wav").string(), File("mix.R.wav").string()}, false, -1));
  EXPECT_EQ(reader.FormatTag(), 0);
  ASSERT_TRUE(reader.OpenMultiMono({File("pcm.L.wav").string(), File("pcm.R.wav").string()}, false, -1));
  EXPECT_EQ(reader.FormatTag(), kWavFormatPcm);
}

TEST_F(AudioFileReaderTest, WavFamilyInputsGiveTheirContainerTimeReferenceAndSamples)
{
  const PcmSignal pcm = SineSignal(48000, 2, 24, 4800);
  const int64_t reference = 48000LL * 3600 * 10 + 123;  // 10:00:00 and 123 samples
  WriteWav("bext.wav", pcm, {reference, -1});
  WriteWav("plain.wav", pcm);
  WriteTestFile(File("bext.w64"), W64Bytes(pcm, {reference, -1}));
  WriteTestFile(File("plain.w64"), W64Bytes(pcm));
  ASSERT_TRUE(RunTool(FfmpegInput(pcm) + " -c:a pcm_s24le -rf64 always -write_bext 1 -metadata time_reference=" +
                      std::to_string(reference) + " -f wav " + Quoted(File("bext64.wav"))));
  const struct { const char* name; WavContainer container; int64_t timeReference; } rows[] = {
    {"bext.wav", WavContainer::Riff, reference},
    {"plain.wav", WavContainer::Riff, 0},
    {"bext64.wav", WavContainer::Rf64, reference},
    {"bext.w64", WavContainer::W64, reference},
    {"plain.w64", WavContainer::W64, 0},
  };
  for (const auto& row : rows)
  {
    AudioFileReader reader(nullptr);
    ASSERT_TRUE(reader.Open(File(row.name).string())) << row.name;
    EXPECT_EQ(reader.Container(), row.container) << row.name;
    EXPECT_EQ(reader.TimeReference(), row.timeReference) << row.name;
    ASSERT_TRUE(reader.Prepare(kBlock));
    std::vector<float> decoded;
    ASSERT_TRUE(DecodeAll(reader, decoded));
    EXPECT_TRUE(decoded == Floats(pcm)) << row.name;
  }
}

TEST_F(AudioFileReaderTest, ChannelCountsOutsideTheTableAreRefusedByEveryDecoder)
{
  const struct { int channels; bool opens; } rows[] = {{1, true}, {16, true}, {17, false}, {20, false}, {24, true}};
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.channels);
    const fs::path path = WriteWav("multi.wav", SineSignal(48000, row.channels, 16, 2000));
    AudioFileReader reader(nullptr);
    EXPECT_EQ(reader.Open(path.string()), row.opens);
    EXPECT_EQ(reader.GetState(), row.opens ? JobState::kOpening : JobState::kFailed);
    EXPECT_EQ(reader.GetError(), row.opens ? JobError::kNone : JobError::kChannelCount);
    EXPECT_EQ(reader.Kind(), row.opens ? DecoderKind::Wav : DecoderKind::None);
  }
}

TEST_F(AudioFileReaderTest, OpenAndPrepareFailuresGiveTheirCodes)
{
  WriteWav("empty.wav", SineSignal(48000, 2, 16, 0));
  WriteTestFile(File("text.mp3"), "this is not audio at all\n");
  WriteTestFile(File("text.ogg"), std::string(5000, 'x'));

  AudioFileReader empty(nullptr);
  ASSERT_TRUE(empty.Open(File("empty.wav").string()));
  EXPECT_FALSE(empty.Prepare(kBlock));
  EXPECT_EQ(empty.GetState(), JobState::kFailed);
  EXPECT_EQ(empty.GetError(), JobError::kWriting);

  for (const char* name : {"text.mp3", "text.ogg", "missing.wav", "missing"})
  {
    AudioFileReader reader(nullptr);
    EXPECT_FALSE(reader.Open(File(name).string())) << name;
    EXPECT_EQ(reader.GetState(), JobState::kFailed) << name;
    EXPECT_EQ(reader.GetError(), JobError::kDecoding) << name;
    EXPECT_EQ(reader.Kind(), DecoderKind::None) << name;
    EXPECT_FALSE(reader.Prepare(kBlock)) << name;
  }
}

// A dropped playlist (HLS here) cannot make the fallback decoder fetch a network address: FFmpeg
// limits what a local file may open to local protocols. A playlist of local files still reads.
TEST_F(AudioFileReaderTest, APlaylistCannotMakeTheFallbackDecoderOpenANetworkAddress)
{
  LoopbackServer server([](LoopbackServer&, int client, const std::string&) {
    LoopbackServer::Respond(client, "200 OK", std::string(4096, '\0'));
  });
  WriteTestFile(File("remote.m3u8"),
                "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + server.Url("/take.wav") + "\n#EXT-X-ENDLIST\n");
  AudioFileReader remote(nullptr);
  if (remote.Open(File("remote.m3u8").string()))
    EXPECT_FALSE(remote.Prepare(kBlock) && remote.Frames() > 0);
  EXPECT_TRUE(server.Requests().empty());

  WriteWav("local.wav", SineSignal(48000, 2, 16, 4800));
  WriteTestFile(File("local.ffconcat"), "ffconcat version 1.0\nfile 'local.wav'\n");
  AudioFileReader local(nullptr);
  ASSERT_TRUE(local.Open(File("local.ffconcat").string()));
  EXPECT_EQ(local.Kind(), DecoderKind::MediaFramework);
  EXPECT_EQ(local.Channels(), 2);
}

TEST_F(AudioFileReaderTest, BlocksProgressAndTheZeroPaddedLastBlock)
{
  const PcmSignal pcm = SineSignal(44100, 2, 16, 44100);
  AudioFileReader reader(nullptr);
  ASSERT_TRUE(reader.Open(WriteWav("second.wav", pcm).string()));
  ASSERT_TRUE(reader.Prepare(kBlock));
  std::vector<int64_t> sizes;
  std::vector<int32_t> progress;
  for (int k = 0; k < 11; ++k)
  {
    ASSERT_TRUE(reader.ReadBlock());
    sizes.push_back(reader.FramesInBlock());
    progress.push_back(reader.GetProgress());
  }
  std::vector<int64_t> expected(10, kBlock);
  expected.push_back(3140);
  EXPECT_EQ(sizes, expected);
  EXPECT_EQ(progress[4], 5 * kBlock * 100 / 44100);
  EXPECT_EQ(progress.back(), 100);
  // The last block: the file's frames, then zeros.
  const float* block = reader.Interleaved();
  EXPECT_EQ(block[2 * 3139], pcm.Value(44099, 0));
  for (int j = 3140 * 2; j < kBlock * 2; ++j)
    ASSERT_EQ(block[j], 0.0f) << j;
  ASSERT_TRUE(reader.ReadBlock());
  EXPECT_EQ(reader.FramesInBlock(), 0);
  EXPECT_EQ(reader.GetProgress(), 100);
}

TEST_F(AudioFileReaderTest, CancelBetweenBlocksStopsTheRead)
{
  AudioFileReader reader(nullptr);
  ASSERT_TRUE(reader.Open(WriteWav("c.wav", SineSignal(48000, 2, 16, 20000)).string()));
  ASSERT_TRUE(reader.Prepare(kBlock));
  ASSERT_TRUE(reader.ReadBlock());
  reader.SetCancel(true);
  EXPECT_FALSE(reader.ReadBlock());
  EXPECT_EQ(reader.GetState(), JobState::kCancelled);
  EXPECT_EQ(reader.GetError(), JobError::kNone);
}

// The worker reads pass after pass, as the job's verify passes do, while another thread
// polls progress and then cancels, as the drop zone does: the read stops with state 9.
TEST_F(AudioFileReaderTest, ACancelFromAnotherThreadStopsTheWorkersRead)
{
  AudioFileReader reader(nullptr);
  ASSERT_TRUE(reader.Open(WriteWav("long.wav", SineSignal(48000, 2, 16, 48000 * 5)).string()));
  ASSERT_TRUE(reader.Prepare(256));
  std::atomic<int> passes{0};
  std::thread worker([&] {
    while (reader.ReadBlock())
      if (reader.FramesInBlock() < 1)
      {
        ++passes;
        reader.Seek(0);
      }
  });
  while (reader.GetProgress() < 50 && passes == 0)
    std::this_thread::yield();
  reader.SetCancel(true);
  worker.join();
  EXPECT_EQ(reader.GetState(), JobState::kCancelled);
  EXPECT_EQ(reader.GetError(), JobError::kNone);
}

// A header that promises more than the file holds: everything there is read, the rest is
// not made up, nothing fails, and the count becomes the one delivered.
TEST_F(AudioFileReaderTest, CutFilesAreReadToTheirRealEnd)
{
  const PcmSignal pcm = SineSignal(48000, 2, 24, 48000);
  WriteWav("whole.wav", pcm);
  ASSERT_TRUE(RunTool(FlacInput(pcm) + " -o " + Quoted(File("whole.flac"))));
  ASSERT_TRUE(RunTool(FfmpegInput(pcm) + " -c:a libmp3lame -b:a 320k " + Quoted(File("whole.mp3"))));
  ASSERT_TRUE(RunTool(FfmpegInput(pcm) + " -c:a pcm_s24le " + Quoted(File("whole.mkv"))));
  for (const char* name : {"whole.wav", "whole.flac", "whole.mp3", "whole.mkv"})
  {
    const std::string bytes = ReadTestFile(File(name));
    WriteTestFile(File(std::string("cut.") + fs::path(name).extension().string().substr(1)),
                  bytes.substr(0, bytes.size() / 2));
  }
  const struct { const char* name; bool exact; } rows[] = {
    {"cut.wav", true}, {"cut.flac", true}, {"cut.mp3", false}, {"cut.mkv", true}};
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.name);
    AudioFileReader reader(nullptr);
    ASSERT_TRUE(reader.Open(File(row.name).string()));
    ASSERT_TRUE(reader.Prepare(kBlock));
    std::vector<float> decoded;
    ASSERT_TRUE(DecodeAll(reader, decoded));
    EXPECT_EQ(reader.GetError(), JobError::kNone);
    const int64_t frames = static_cast<int64_t>(decoded.size()) / 2;
    EXPECT_GT(frames, pcm.Frames() / 4);
    EXPECT_LT(frames, pcm.Frames() * 3 / 4 + 1);
    EXPECT_EQ(reader.Frames(), static_cast<uint64_t>(frames));
    if (row.exact)
    {
      const std::vector<float> source = Floats(pcm);
      EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), source.begin()));
    }
  }
}

// An Ogg Vorbis file cut inside its first audio page has no last page to take a length from.
// The analysis and the normalising pass after the rewind read the same: nothing from a cut
// before the first whole packets, else the packets the file holds.
TEST_F(AudioFileReaderTest, AnOggVorbisCutInItsFirstAudioPageReadsTheSameOnEveryPass)
{
  const PcmSignal pcm = SineSignal(48000, 2, 16, 48000);
  ASSERT_TRUE(RunTool("oggenc -Q -q 9 -r -B 16 -C 2 -R 48000 -o " + Quoted(File("whole.ogg")) + " " +
                      Quoted(WriteRaw(pcm))));
  const std::string bytes = ReadTestFile(File("whole.ogg"));
  // The header pages have granule position 0; the first page with another holds audio.
  size_t audioPage = std::string::npos;
  for (size_t at = bytes.find("OggS"); at != std::string::npos && at + 14 <= bytes.size(); at = bytes.find("OggS", at + 4))
  {
    uint64_t granule = 0;
    for (int k = 7; k >= 0; --k)
      granule = (granule << 8) | static_cast<unsigned char>(bytes[at + 6 + static_cast<size_t>(k)]);
    if (granule != 0)
    {
      audioPage = at;
      break;
    }
  }
  ASSERT_NE(audioPage, std::string::npos);
  const struct { size_t kept; bool frames; } rows[] = {{100, false}, {300, true}, {1000, true}};
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.kept);
    WriteTestFile(File("cut.ogg"), bytes.substr(0, audioPage + row.kept));
    AudioFileReader reader(nullptr);
    ASSERT_TRUE(reader.Open(File("cut.ogg").string()));
    ASSERT_EQ(reader.Kind(), DecoderKind::OggVorbis);
    std::vector<std::vector<float>> passes(2);
    for (std::vector<float>& pass : passes)
    {
      ASSERT_TRUE(reader.Seek(0));
      ASSERT_TRUE(reader.Prepare(kBlock));
      EXPECT_EQ(DecodeAll(reader, pass), row.frames);
      EXPECT_EQ(reader.GetError(), row.frames ? JobError::kNone : JobError::kDecoding);
    }
    EXPECT_EQ(passes[0].empty(), !row.frames);
    EXPECT_TRUE(passes[1] == passes[0]);
  }
}

// A header that gives no sample rate: the job would run the meter at 0 Hz. The decoder that
// read it counts as refusing the file, and the fallback decoder may read it at its real rate.
TEST_F(AudioFileReaderTest, AStreamWithoutASampleRateIsNotTaken)
{
  const PcmSignal pcm = SineSignal(48000, 1, 16, 4800);
  ASSERT_TRUE(RunTool(FlacInput(pcm) + " -o " + Quoted(File("x.flac"))));
  std::string flac = ReadTestFile(File("x.flac"));
  // STREAMINFO's 20-bit rate starts at byte 18, after "fLaC", the block header and 10 bytes.
  flac[18] = 0;
  flac[19] = 0;
  flac[20] = static_cast<char>(flac[20] & 0x0F);
  WriteTestFile(File("rate0.flac"), flac);
  std::string wav = WavBytes(pcm);
  wav.replace(24, 4, std::string(4, '\0'));
  WriteTestFile(File("rate0.wav"), wav);
  WriteTestFile(File("rate0.R.wav"), wav);
  WriteTestFile(File("rate0.L.wav"), wav);
  for (const char* name : {"rate0.flac", "rate0.wav"})
  {
    SCOPED_TRACE(name);
    AudioFileReader reader(nullptr);
    if (reader.Open(File(name).string()))
      EXPECT_GT(reader.SampleRate(), 0);
    else
      EXPECT_EQ(reader.GetError(), JobError::kDecoding);
  }
  AudioFileReader reader(nullptr);
  EXPECT_FALSE(reader.OpenMultiMono({File("rate0.L.wav").string(), File("rate0.R.wav").string()}, false, -1));
  EXPECT_EQ(reader.GetError(), JobError::kDecoding);
}

// Header packets that claim more than they hold never reach stb_vorbis, which would trust
// them: a comment count or length beyond the packet, a codebook of millions of entries, and
// lengths no prefix code can have. Such a file goes to the fallback decoder or is refused.
TEST_F(AudioFileReaderTest, OggVorbisHeadersThatOverstateTheirSizesAreNotTrusted)
{
  const PcmSignal pcm = SineSignal(48000, 2, 16, 4800);
  ASSERT_TRUE(RunTool("oggenc -Q -q 2 -r -B 16 -C 2 -R 48000 -o " + Quoted(File("whole.ogg")) + " " +
                      Quoted(WriteRaw(pcm))));
  const std::string bytes = ReadTestFile(File("whole.ogg"));
  ASSERT_TRUE(OggVorbisHeadersAreBounded(File("whole.ogg").string()));
  // The identification packet fills the first page alone (58 bytes); the comment packet starts
  // the second page and the setup packet follows it there.
  ASSERT_GT(bytes.size(), 200u);
  const size_t segments = static_cast<unsigned char>(bytes[58 + 26]);
  const size_t comment = 58 + 27 + segments;
  size_t commentBytes = 0;
  for (size_t k = 0; k < segments; ++k)
  {
    const size_t lacing = static_cast<unsigned char>(bytes[58 + 27 + k]);
    commentBytes += lacing;
    if (lacing < 255)
      break;
  }
  const size_t vendorLength = static_cast<unsigned char>(bytes[comment + 7]);
  const size_t setup = comment + commentBytes;
  ASSERT_EQ(bytes.compare(setup + 1, 6, "vorbis"), 0);
  const auto little32 = [](uint32_t value) {
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                       static_cast<char>(value >> 24)};
  };
  const struct
  {
    const char* name;
    size_t at;
    std::string bytes;
  } rows[] = {
    {"vendor length beyond the packet", comment + 7, little32(0x7FFFFFF0)},
    {"comment count beyond the packet", comment + 11 + vendorLength, little32(0x4D8DD6C0)},
    {"first codebook of 2^24 - 1 entries", setup + 13, "\xFF\xFF\xFF"},
    // Every entry of the first codebook one bit long: only two such codes exist.
    {"lengths no prefix code has", setup + 16, std::string(8, '\0')},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.name);
    std::string damaged = bytes;
    damaged.replace(row.at, row.bytes.size(), row.bytes);
    WriteTestFile(File("damaged.ogg"), damaged);
    EXPECT_FALSE(OggVorbisHeadersAreBounded(File("damaged.ogg").string()));
    AudioFileReader reader(nullptr);
    if (reader.Open(File("damaged.ogg").string()))
      EXPECT_EQ(reader.Kind(), DecoderKind::MediaFramework);
    else
      EXPECT_EQ(reader.GetError(), JobError::kDecoding);
  }
}

// A pipe cannot seek: an MP3's length is not scanned, and it is still decoded to its end once;
// a WAV's first bytes are not taken from the pipe before libsndfile reads it.
TEST_F(AudioFileReaderTest, InputsFromAPipeAreDecodedToTheirEnd)
{
  const PcmSignal pcm = SineSignal(48000, 2, 16, 96000);
  ASSERT_TRUE(RunTool(FfmpegInput(pcm) + " -c:a libmp3lame -b:a 320k " + Quoted(File("source.mp3"))));
  WriteWav("source.wav", pcm);
  const struct
  {
    const char* source;
    const char* pipe;
    DecoderKind kind;
    bool estimated;
  } rows[] = {
      {"source.mp3", "pipe.mp3", DecoderKind::Mp3, true},
      {"source.wav", "pipe.wav", DecoderKind::Wav, false},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.pipe);
    const std::string bytes = ReadTestFile(File(row.source));
    const fs::path pipe = File(row.pipe);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(pipe, std::ios::binary) << bytes; });
    AudioFileReader reader(nullptr);
    const bool opened = reader.Open(pipe.string());
    const bool estimated = reader.FramesEstimated();
    std::vector<float> decoded;
    const bool prepared = opened && reader.Prepare(kBlock);
    const bool read = prepared && DecodeAll(reader, decoded);
    if (!opened)
      std::ofstream(pipe, std::ios::binary).flush(); // lets the writer finish
    writer.join();
    ASSERT_TRUE(read);
    if (row.estimated)
      EXPECT_TRUE(estimated);
    EXPECT_EQ(reader.Kind(), row.kind);
    EXPECT_EQ(decoded.size(), pcm.samples.size());
    EXPECT_EQ(reader.Frames(), static_cast<uint64_t>(pcm.Frames()));
  }
}

TEST_F(AudioFileReaderTest, MultiMonoSetsOpenInChannelOrderOrGiveTheirCodes)
{
  const PcmSignal left = SineSignal(48000, 1, 16, 5000);
  PcmSignal right = SineSignal(48000, 1, 24, 5000);
  for (int32_t& s : right.samples)
    s = -s;
  const fs::path l = WriteWav("Mix.L.wav", left);
  const fs::path r = WriteWav("Mix.R.wav", right, {4242, -1});
  const fs::path shortR = WriteWav("Short.R.wav", SineSignal(48000, 1, 16, 4000));
  const fs::path rateR = WriteWav("Rate.R.wav", SineSignal(44100, 1, 16, 5000));
  const fs::path stereoR = WriteWav("Stereo.R.wav", SineSignal(48000, 2, 16, 5000));
  const fs::path other = WriteWav("Mix.Q.wav", left);
  const std::vector<std::string> seventeen(17, l.string());

  const struct
  {
    const char* name;
    std::vector<std::string> files;
    bool keepGivenOrder;
    ChannelLayout layout;
    int32_t error;
  } rows[] = {
    {"channel order", {r.string(), l.string()}, false, -1, JobError::kNone},
    {"automatic layout", {r.string(), l.string()}, false, kAutomaticChannelLayout, JobError::kNone},
    {"different length", {l.string(), shortR.string()}, false, -1, JobError::kChannelCount},
    {"different rate", {l.string(), rateR.string()}, false, -1, JobError::kChannelCount},
    {"stereo file", {l.string(), stereoR.string()}, false, -1, JobError::kMultiMonoNotMono},
    {"names match no channel", {l.string(), other.string()}, false, -1, JobError::kMultiMonoSet},
    {"17 files", seventeen, false, -1, JobError::kChannelCount},
    {"missing file", {l.string(), File("Gone.R.wav").string()}, false, -1, JobError::kDecoding},
  };
  for (const auto& row : rows)
  {
    SCOPED_TRACE(row.name);
    AudioFileReader reader(nullptr);
    const bool opened = reader.OpenMultiMono(row.files, row.keepGivenOrder, row.layout);
    EXPECT_EQ(opened, row.error == JobError::kNone);
    EXPECT_EQ(reader.GetError(), row.error);
    EXPECT_EQ(reader.GetState(), opened ? JobState::kOpening : JobState::kFailed);
    if (!opened)
      continue;
    EXPECT_EQ(reader.Kind(), DecoderKind::MultiMonoWav);
    EXPECT_EQ(reader.Files(), (std::vector<std::string>{l.string(), r.string()}));
    EXPECT_EQ(reader.ChannelNames(), (std::vector<std::string>{"L", "R"}));
    EXPECT_EQ(reader.BitsPerSample(), 24);
    EXPECT_EQ(reader.TimeReference(), 4242);
    ASSERT_TRUE(reader.Prepare(kBlock));
    std::vector<float> decoded;
    ASSERT_TRUE(DecodeAll(reader, decoded));
    ASSERT_EQ(decoded.size(), 10000u);
    for (int64_t j = 0; j < 5000; ++j)
    {
      ASSERT_EQ(decoded[static_cast<size_t>(2 * j)], left.Value(j, 0)) << j;
      ASSERT_EQ(decoded[static_cast<size_t>(2 * j + 1)], right.Value(j, 0)) << j;
    }
  }
}

TEST_F(AudioFileReaderTest, GivenOrderKeepsTheFilesAsDropped)
{
  const fs::path l = WriteWav("Mix.L.wav", SineSignal(48000, 1, 16, 100));
  const fs::path r = WriteWav("Mix.R.wav", SineSignal(48000, 1, 16, 100));
  AudioFileReader reader(nullptr);
  ASSERT_TRUE(reader.OpenMultiMono({r.string(), l.string()}, true, -1));
  EXPECT_EQ(reader.Files(), (std::vector<std::string>{r.string(), l.string()}));
  EXPECT_EQ(reader.ChannelNames(), (std::vector<std::string>{"R", "L"}));
}

}  // namespace
