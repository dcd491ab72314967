// The normalised WAV files: sample conversion, the container choice, the chunks and the bext as
// parsed here, the files as libsndfile and ffmpeg read them, the output names and folders, and
// that a cancel or failure leaves no file behind.

#include "meter/analysis/BextMetadata.h"
#include "meter/analysis/NormalizedOutputPaths.h"
#include "meter/analysis/NormalizedSampleFormat.h"
#include "meter/analysis/NormalizedWavWriter.h"
#include "meter/analysis/StripNameSuffix.h"
#include "meter/analysis/WavFileLayout.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Builds the number from its last byte down, because the least significant byte comes first:
// "\x34\x12" gives 0x12 and then 0x1234. The reads go through at(), so a file that is too short
// throws std::out_of_range instead of yielding stray memory. A count above 8 would shift the top
// bytes out.
uint64_t Le(const std::string& bytes, std::size_t at, int count)
{
  uint64_t value = 0;
  for (int i = count - 1; i >= 0; --i)
    value = value << 8 | static_cast<uint8_t>(bytes.at(at + static_cast<std::size_t>(i)));
  return value;
}

// Sign-extends by shifting the value's top bit up to bit 63 and back down arithmetically. For two
// bytes holding 0x8000 the shift is 48 and the result -32768. The count has to be 1 to 8, since 0
// would shift by 64.
int64_t SignedLe(const std::string& bytes, std::size_t at, int count)
{
  const uint64_t value = Le(bytes, at, count);
  const int shift = 64 - 8 * count;
  return static_cast<int64_t>(value << shift) >> shift;
}

struct Chunk
{
  std::string id;
  uint64_t size; // the body's bytes
  // Offset of the body's first byte from the start of the file, so it can be passed straight to Le
  // and SignedLe.
  std::size_t body;
};

// The chunks after the RIFF or RF64 header, with RF64's sizes taken from ds64.
std::vector<Chunk> RiffChunks(const std::string& file)
{
  std::vector<Chunk> chunks;
  // Skips the form's id, its 32-bit size and "WAVE", four bytes each.
  std::size_t at = 12;
  uint64_t ds64Data = 0;
  while (at + 8 <= file.size())
  {
    Chunk chunk{file.substr(at, 4), Le(file, at + 4, 4), at + 8};
    // Past the 8-byte chunk header, ds64 holds the 64-bit RIFF size and then the data size, hence
    // offset 16. The walk can use it for "data" because ds64 comes earlier in the file.
    if (chunk.id == "ds64")
      ds64Data = Le(file, at + 16, 8);
    // All ones in the 32-bit field means that the real size is in ds64. Without the replacement
    // the step below would jump past the end and lose whatever follows the data.
    if (chunk.id == "data" && chunk.size == 0xFFFFFFFFu)
      chunk.size = ds64Data;
    chunks.push_back(chunk);
    // An odd body is followed by a pad byte that its size doesn't count: 101 bytes move the walk
    // on by 102.
    at = chunk.body + chunk.size + (chunk.size & 1);
  }
  return chunks;
}

// W64 chunks after the riff and wave GUIDs: the first four bytes of the GUID name them; the
// size field counts the 24-byte header.
std::vector<Chunk> W64Chunks(const std::string& file)
{
  std::vector<Chunk> chunks;
  // The riff GUID takes 16 bytes, the file size 8 and the wave GUID 16.
  std::size_t at = 40;
  while (at + 24 <= file.size())
  {
    Chunk chunk{file.substr(at, 4), Le(file, at + 16, 8) - 24, at + 24};
    // The chunk GUIDs share these last twelve bytes, so comparing them makes the four-letter name
    // sufficient as an id. The explicit length is needed because the literal contains a zero byte.
    EXPECT_EQ(file.substr(at + 4, 12), std::string("\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A", 12));
    chunks.push_back(chunk);
    // W64 chunks start at multiples of 8 and the padding isn't part of the size: a body ending at
    // offset 61 puts the next chunk at 64.
    at = (chunk.body + chunk.size + 7) & ~std::size_t{7};
  }
  return chunks;
}

std::vector<std::string> Ids(const std::vector<Chunk>& chunks)
{
  std::vector<std::string> ids;
  for (const Chunk& c : chunks)
    ids.push_back(c.id);
  return ids;
}

// Returns the first chunk with this id. A missing one throws, which GoogleTest reports as a
// failure of the running test, so callers can use the result unchecked.
Chunk Find(const std::vector<Chunk>& chunks, const std::string& id)
{
  for (const Chunk& c : chunks)
    if (c.id == id)
      return c;
  throw std::runtime_error("no " + id + " chunk");
}

// Reads a fixed-width text field up to its first zero byte. A field filled to its full width has
// no terminator; find then returns npos and the whole field is kept.
std::string Field(const std::string& bext, std::size_t at, std::size_t width)
{
  const std::string raw = bext.substr(at, width);
  return raw.substr(0, raw.find('\0'));
}

// Collects standard output only, so a command that reports on standard error needs 2>&1. The exit
// status is dropped and a pipe that can't be opened gives an empty string; callers have to judge
// by the text.
std::string CommandOutput(const std::string& command)
{
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr)
    return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// Stereo test audio: a ramp over the whole range with the clip points and a few exact values.
std::vector<float> TestSamples(int frames, int channels)
{
  // Interleaved samples. At least three are needed, because the first three are overwritten below.
  std::vector<float> samples(static_cast<std::size_t>(frames * channels));
  // Runs from -1.25 to 1.25, so about a tenth of the samples at each end lies beyond full scale
  // and has to be clipped in the integer formats.
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<float>(-1.25 + 2.5 * static_cast<double>(i) / static_cast<double>(samples.size() - 1));
  samples[0] = 0.5f;
  samples[1] = -1.0f;
  samples[2] = 1.0f;
  return samples;
}

// Produces the expected data bytes with the same ConvertSamples the library offers. Comparing a
// file with them therefore tests what is stored and where; the conversion itself is held to
// literal numbers in RoundsAndClipsEachIntegerFormat.
std::vector<uint8_t> Converted(NormalizedFormat format, const std::vector<float>& samples)
{
  std::vector<uint8_t> bytes(samples.size() * static_cast<std::size_t>(BitsOf(format) / 8));
  ConvertSamples(format, samples.data(), samples.size(), bytes.data());
  return bytes;
}

// Describes a 48 kHz, 24-bit WAV input without creating it. Container, format tag and time
// reference keep the struct's defaults until a test sets them.
NormalizeSource WavSource(const std::string& path, int channels, uint64_t frames)
{
  NormalizeSource source;
  source.files = {path};
  source.channels = channels;
  source.sampleRate = 48000;
  source.frames = frames;
  source.wavInput = true;
  source.bitsPerSample = 24;
  return source;
}

// Most values have a third or fourth decimal so that the bext's hundredths show their rounding:
// -1.004 becomes -100, -20.0051 becomes -2001 and 3.336 becomes 334. Changing one means changing
// the expected numbers in the bext tests.
FileReadouts Verified()
{
  FileReadouts r;
  r.integrated = -23.0;
  r.dialogueIntegrated = -24.004;
  r.loudnessRange = 5.25;
  r.dialogueLoudnessRange = 3.336;
  r.plr = 9.0;
  r.maxMomentary = -20.0051;
  r.maxShortTerm = -21.994;
  r.maxTruePeak = -1.004;
  return r;
}

// Gives each test its own empty folder, so that a listing of it shows exactly what the writer left
// behind. Write takes the usual path through the writer: Open, blocks, Paths, Finish.
class NormalizedWav : public ::testing::Test
{
protected:
  // Writes the samples in blocks of at most 4096 frames and finishes.
  std::vector<std::string> Write(const std::vector<std::string>& paths, const NormalizeSource& source,
                                 const NormalizedWriteOptions& options, const std::vector<float>& samples)
  {
    NormalizedWavWriter writer;
    // EXPECT rather than ASSERT, because the ASSERT macros can't be used in a function that
    // returns a value.
    EXPECT_TRUE(writer.Open(paths, source, Verified(), options));
    const int frames = static_cast<int>(samples.size()) / source.channels;
    // With 5001 frames this makes a block of 4096 and one of 905, so the writer has to carry on
    // correctly across a block border.
    for (int done = 0; done < frames; done += 4096)
      EXPECT_TRUE(writer.WriteBlock(samples.data() + done * source.channels, std::min(4096, frames - done)));
    // Taken before Finish, while the tests open these names afterwards. The names reported after
    // Open thus have to be the final ones, not those of temporary files.
    const std::vector<std::string> written = writer.Paths();
    EXPECT_TRUE(writer.Finish());
    return written;
  }

  // Folders are listed as well as files, by their path below the given folder. A set makes two
  // listings comparable whatever order the file system returns.
  std::set<std::string> Listing(const fs::path& folder) const
  {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
      names.insert(fs::relative(entry.path(), folder).string());
    return names;
  }

  std::string In(const std::string& name) const { return (mRoot / name).string(); }
  void Touch(const std::string& name) const { WriteTestFile(mRoot / name, "input"); }

  // Members are initialised in the order they are declared: mRoot needs this folder's path, and
  // mMade needs mRoot.
  TempConfigDir mDir;
  const fs::path mRoot = mDir.Path() / "files";
  // Present for its initialiser, which creates the folder before a test body runs.
  const bool mMade = fs::create_directory(mRoot);
};

struct ConversionCase
{
  NormalizedFormat format;
  float sample;
  // The stored integer: 0 to 255 with silence at 128 for Pcm8, signed for the wider formats.
  int64_t expected;
};

TEST(NormalizedSampleFormat, RoundsAndClipsEachIntegerFormat)
{
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Halves are rounded differently by width. In Pcm8 they go away from zero: -3/256 is -1.5 steps,
  // which becomes -2 and is stored as 126. In the wider formats they go up: -1.5 steps become -1
  // and -0.5 becomes 0. Full scale +1.0 has no code of its own and takes the largest one, and NaN
  // becomes silence.
  const ConversionCase cases[] = {
      {NormalizedFormat::Pcm8, -1.0f, 0},           {NormalizedFormat::Pcm8, 0.0f, 128},
      {NormalizedFormat::Pcm8, 0.5f, 192},          {NormalizedFormat::Pcm8, -0.5f, 64},
      {NormalizedFormat::Pcm8, 0.99f, 255},         {NormalizedFormat::Pcm8, 0.98828125f, 255},
      {NormalizedFormat::Pcm8, 0.98f, 253},         {NormalizedFormat::Pcm8, -1.5f, 0},
      {NormalizedFormat::Pcm8, 3.0f / 256, 130},    {NormalizedFormat::Pcm8, -3.0f / 256, 126},
      {NormalizedFormat::Pcm8, nan, 128},           {NormalizedFormat::Pcm16, 0.5f, 16384},
      {NormalizedFormat::Pcm16, -1.0f, -32768},     {NormalizedFormat::Pcm16, 1.0f, 32767},
      {NormalizedFormat::Pcm16, 4.0f, 32767},       {NormalizedFormat::Pcm16, -4.0f, -32768},
      {NormalizedFormat::Pcm16, -0.5f / 32768, 0},  {NormalizedFormat::Pcm16, 1.5f / 32768, 2},
      {NormalizedFormat::Pcm16, -1.5f / 32768, -1}, {NormalizedFormat::Pcm16, nan, 0},
      {NormalizedFormat::Pcm24, 1.0f, 8388607},     {NormalizedFormat::Pcm24, -1.0f, -8388608},
      {NormalizedFormat::Pcm24, 0.5f, 4194304},     {NormalizedFormat::Pcm24, -0.25f, -2097152},
      {NormalizedFormat::Pcm24, 2.0f, 8388607},     {NormalizedFormat::Pcm32, 1.0f, 2147483647},
      {NormalizedFormat::Pcm32, -1.0f, -2147483648LL}, {NormalizedFormat::Pcm32, 0.25f, 536870912},
      {NormalizedFormat::Pcm32, -2.0f, -2147483648LL}, {NormalizedFormat::Pcm32, 0.5f / 2147483648.0f, 1},
  };
  for (const ConversionCase& c : cases)
  {
    const int bytes = BitsOf(c.format) / 8;
    // A neighbour on each side shows that exactly its own bytes are written.
    uint8_t out[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
    ConvertSamples(c.format, &c.sample, 1, out + 1);
    const std::string written(reinterpret_cast<const char*>(out), sizeof out);
    // Pcm8 is unsigned, so its byte is taken as it is; sign extension would turn the silent 128
    // into -128.
    const int64_t value = c.format == NormalizedFormat::Pcm8 ? static_cast<int64_t>(out[1]) : SignedLe(written, 1, bytes);
    EXPECT_EQ(value, c.expected) << static_cast<int>(c.format) << " " << c.sample;
    EXPECT_EQ(out[0], 0xAA);
    // For 32 bits this is out[5], the last element: the buffer just holds the widest sample and
    // its two neighbours.
    EXPECT_EQ(out[1 + bytes], 0xAA);
  }
  // Float32 is copied bit for bit, so -2.5 stays beyond full scale instead of being clipped.
  const float floats[] = {0.1f, -2.5f};
  uint8_t out[8];
  ConvertSamples(NormalizedFormat::Float32, floats, 2, out);
  EXPECT_EQ(std::memcmp(out, floats, sizeof floats), 0);
}

TEST(NormalizedWavFormat, ContainerFollowsTheWholeRiffSize)
{
  // fmt 24, bext 610, data header 8, "WAVE" 4.
  EXPECT_EQ(RiffSizeOf(false, 100), 4u + 24 + 8 + 100);
  // The odd data size gains a pad byte, which the RIFF size counts. The first eight bytes, the id
  // and the size field itself, are left out, giving 748.
  EXPECT_EQ(RiffSizeOf(true, 101), 4u + 24 + 610 + 8 + 101 + 1);
  // The room left for data once the headers and the bext are taken off. An odd data size needs one
  // byte more for its pad, so the checks use one less and one more than this value rather than the
  // value itself.
  const uint64_t largestWithBext = kMaxRiffSize - RiffSizeOf(true, 0);
  EXPECT_EQ(ContainerForSize(WavContainer::Riff, true, largestWithBext - 1, kMaxRiffSize), WavContainer::Riff);
  EXPECT_EQ(ContainerForSize(WavContainer::Riff, true, largestWithBext + 1, kMaxRiffSize), WavContainer::Rf64);
  // The data alone fits; with the bext the file does not.
  EXPECT_EQ(ContainerForSize(WavContainer::Riff, false, largestWithBext + 600, kMaxRiffSize), WavContainer::Riff);
  // A W64 container is kept whatever the size, here 1 TiB, as its size fields have 64 bits.
  EXPECT_EQ(ContainerForSize(WavContainer::W64, true, uint64_t{1} << 40, kMaxRiffSize), WavContainer::W64);

  // 3.5 hours of 48 kHz stereo float: 4,838,400,000 bytes.
  NormalizeSource longFile = WavSource("long.wav", 2, 48000ull * 12600);
  // For an input that isn't WAV, Auto means 32-bit float, so a stereo frame takes 8 bytes.
  longFile.wavInput = false;
  const ChosenWavFormat big = NormalizedWavWriter::ChooseFormat(longFile, NormalizedFormat::Auto, false, true);
  EXPECT_EQ(big.dataBytes, 4838400000ull);
  EXPECT_EQ(big.data.container, WavContainer::Rf64);
  // 528,000,000 frames of 8 bytes are 4,224,000,000 bytes, still below 4 GiB.
  longFile.frames = 48000ull * 11000;
  EXPECT_EQ(NormalizedWavWriter::ChooseFormat(longFile, NormalizedFormat::Auto, false, true).data.container,
            WavContainer::Riff);
  // Split files hold one channel each.
  longFile.frames = 48000ull * 12600;
  // The same length that needed RF64 as one stereo file is 2,419,200,000 bytes per channel, so
  // each split file stays RIFF.
  EXPECT_EQ(NormalizedWavWriter::ChooseFormat(longFile, NormalizedFormat::Auto, true, true).data.container,
            WavContainer::Riff);
}

// Auto keeps PCM of 8, 16, 24 or 32 bits together with the input's container, and falls back to
// Float32 for 64-bit float, 12-bit PCM, another format tag or an input that isn't WAV. The
// container is kept only for Auto with a WAV input: asking for Pcm16 from a W64 file gives RIFF.
TEST(NormalizedWavFormat, AutoKeepsAWavInputsPcmAndContainer)
{
  struct Case
  {
    bool wav;
    WavContainer container;
    uint16_t tag;
    int bits;
    NormalizedFormat requested;
    // The format expected to be chosen, which differs from the requested one wherever that is
    // Auto.
    NormalizedFormat format;
    WavContainer written;
  };
  const Case cases[] = {
      {true, WavContainer::Riff, kWavFormatPcm, 8, NormalizedFormat::Auto, NormalizedFormat::Pcm8, WavContainer::Riff},
      {true, WavContainer::Riff, kWavFormatPcm, 16, NormalizedFormat::Auto, NormalizedFormat::Pcm16, WavContainer::Riff},
      {true, WavContainer::W64, kWavFormatPcm, 24, NormalizedFormat::Auto, NormalizedFormat::Pcm24, WavContainer::W64},
      {true, WavContainer::Rf64, kWavFormatPcm, 32, NormalizedFormat::Auto, NormalizedFormat::Pcm32, WavContainer::Rf64},
      {true, WavContainer::Riff, kWavFormatFloat, 32, NormalizedFormat::Auto, NormalizedFormat::Float32,
       WavContainer::Riff},
      {true, WavContainer::Riff, kWavFormatFloat, 64, NormalizedFormat::Auto, NormalizedFormat::Float32,
       WavContainer::Riff},
      {true, WavContainer::Riff, kWavFormatPcm, 12, NormalizedFormat::Auto, NormalizedFormat::Float32,
       WavContainer::Riff},
      {true, WavContainer::Riff, 0x11, 4, NormalizedFormat::Auto, NormalizedFormat::Float32, WavContainer::Riff},
      {false, WavContainer::W64, kWavFormatPcm, 16, NormalizedFormat::Auto, NormalizedFormat::Float32,
       WavContainer::Riff},
      {true, WavContainer::W64, kWavFormatPcm, 24, NormalizedFormat::Pcm16, NormalizedFormat::Pcm16,
       WavContainer::Riff},
      {false, WavContainer::Riff, kWavFormatPcm, -1, NormalizedFormat::Pcm8, NormalizedFormat::Pcm8,
       WavContainer::Riff},
  };
  for (const Case& c : cases)
  {
    NormalizeSource source = WavSource("in.wav", 2, 1000);
    source.wavInput = c.wav;
    source.container = c.container;
    source.formatTag = c.tag;
    source.bitsPerSample = c.bits;
    const ChosenWavFormat chosen = NormalizedWavWriter::ChooseFormat(source, c.requested, false, true);
    EXPECT_EQ(chosen.format, c.format) << c.bits;
    EXPECT_EQ(chosen.data.container, c.written) << c.bits;
    EXPECT_EQ(chosen.data.formatTag, c.format == NormalizedFormat::Float32 ? kWavFormatFloat : kWavFormatPcm);
    EXPECT_EQ(chosen.data.bitsPerSample, BitsOf(c.format));
    // Frames times channels times bytes per sample: 6000 bytes for 24 bits.
    EXPECT_EQ(chosen.dataBytes, 1000u * 2 * static_cast<uint64_t>(BitsOf(c.format) / 8));
  }
  EXPECT_EQ(NormalizedFormatFromIndex(3), NormalizedFormat::Pcm24);
  // An index that names no other format gives Auto instead of an invalid enum value.
  EXPECT_EQ(NormalizedFormatFromIndex(6), NormalizedFormat::Auto);
  EXPECT_EQ(NormalizedFormatFromIndex(-1), NormalizedFormat::Auto);
}

struct WrittenCase
{
  NormalizedFormat format;
  WavContainer container;
  // The sample format libsndfile should report, without the container's bits.
  int sndfileSubtype;
};

// Writes each case with and without a bext and checks the file twice: by the chunk parser with a
// comparison of the data bytes, then by libsndfile as an independent reader.
TEST_F(NormalizedWav, ChunksDataAndReadBackInEveryContainerAndFormat)
{
  const WrittenCase cases[] = {
      {NormalizedFormat::Pcm8, WavContainer::Riff, SF_FORMAT_PCM_U8},
      {NormalizedFormat::Pcm16, WavContainer::Riff, SF_FORMAT_PCM_16},
      {NormalizedFormat::Pcm24, WavContainer::Riff, SF_FORMAT_PCM_24},
      {NormalizedFormat::Pcm32, WavContainer::Riff, SF_FORMAT_PCM_32},
      {NormalizedFormat::Float32, WavContainer::Riff, SF_FORMAT_FLOAT},
      {NormalizedFormat::Pcm24, WavContainer::Rf64, SF_FORMAT_PCM_24},
      {NormalizedFormat::Float32, WavContainer::Rf64, SF_FORMAT_FLOAT},
      {NormalizedFormat::Pcm8, WavContainer::W64, SF_FORMAT_PCM_U8},
      {NormalizedFormat::Pcm24, WavContainer::W64, SF_FORMAT_PCM_24},
      {NormalizedFormat::Float32, WavContainer::W64, SF_FORMAT_FLOAT},
  };
  // Odd frames: the 8- and 24-bit data chunks need their pad byte.
  const int frames = 5001;
  const std::vector<float> samples = TestSamples(frames, 2);
  // Numbers the files and, at the end, is the count the folder must hold: 10 cases written twice
  // make 20.
  int n = 0;
  for (const WrittenCase& c : cases)
  {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.format)) + " in container " + std::to_string(static_cast<int>(c.container)));
    for (bool withBext : {true, false})
    {
      NormalizeSource source = WavSource("in.wav", 2, frames);
      // The RF64 cases start from a RIFF input, so the change of container comes from the size
      // alone: 30,006 bytes of 24-bit data or 40,008 of float against a limit of 20,000.
      source.container = c.container == WavContainer::W64 ? WavContainer::W64 : WavContainer::Riff;
      // Wider than 32 bits, so that both halves of the bext's time reference hold something: 0x12
      // high and 0x3456789A low.
      source.timeReference = 0x123456789Aull;
      NormalizedWriteOptions options;
      options.format = c.format;
      options.writeBext = withBext;
      // RF64 through a small limit instead of a 4 GiB file.
      options.riffLimit = c.container == WavContainer::Rf64 ? 20000 : kMaxRiffSize;
      if (c.container == WavContainer::W64)
      {
        // W64 is written only when Auto keeps the input's container, so the wanted format has to
        // come from the source's bits and tag instead of the request.
        options.format = NormalizedFormat::Auto;
        source.bitsPerSample = BitsOf(c.format);
        source.formatTag = FormatTagOf(c.format);
      }
      const std::vector<std::string> paths = Write({In("out" + std::to_string(n++) + ".wav")}, source, options, samples);
      ASSERT_EQ(paths.size(), 1u);
      const std::string file = ReadTestFile(paths[0]);
      const std::vector<uint8_t> expected = Converted(c.format, samples);
      const std::string expectedData(expected.begin(), expected.end());
      const uint64_t bytesPerFrame = 2u * static_cast<uint64_t>(BitsOf(c.format) / 8);

      std::vector<Chunk> chunks;
      if (c.container == WavContainer::W64)
      {
        ASSERT_EQ(file.substr(0, 16), std::string("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16));
        // Counts the whole file including its own header, unlike the RIFF size, which is 8 less
        // than the file.
        EXPECT_EQ(Le(file, 16, 8), file.size());
        EXPECT_EQ(file.substr(24, 4), "wave");
        chunks = W64Chunks(file);
      }
      else
      {
        const bool rf64 = c.container == WavContainer::Rf64;
        EXPECT_EQ(file.substr(0, 4), rf64 ? "RF64" : "RIFF");
        EXPECT_EQ(file.substr(8, 4), "WAVE");
        chunks = RiffChunks(file);
        if (rf64)
        {
          EXPECT_EQ(Le(file, 4, 4), 0xFFFFFFFFu);
          const Chunk ds64 = Find(chunks, "ds64");
          // Three 64-bit values, for RIFF size, data size and sample count, and a 32-bit table
          // length.
          ASSERT_EQ(ds64.size, 28u);
          EXPECT_EQ(Le(file, ds64.body, 8), file.size() - 8);
          // The sample count is in frames; it isn't multiplied by the channels.
          EXPECT_EQ(Le(file, ds64.body + 16, 8), static_cast<uint64_t>(frames));
        }
        else
        {
          EXPECT_EQ(Le(file, 4, 4), file.size() - 8);
        }
      }
      std::vector<std::string> order = {"fmt ", "bext", "data"};
      if (!withBext)
        order.erase(order.begin() + 1);
      if (c.container == WavContainer::Rf64)
        order.insert(order.begin(), "ds64");
      EXPECT_EQ(Ids(chunks), order);

      const Chunk fmt = Find(chunks, "fmt ");
      // The short form of fmt without an extension, for float as well. The 24 bytes assumed for
      // fmt in RiffSizeOf are these 16 plus the header.
      ASSERT_EQ(fmt.size, 16u);
      EXPECT_EQ(Le(file, fmt.body, 2), FormatTagOf(c.format));
      EXPECT_EQ(Le(file, fmt.body + 2, 2), 2u);
      EXPECT_EQ(Le(file, fmt.body + 4, 4), 48000u);
      // Bytes per second, then bytes per frame: 288,000 and 6 for 24-bit stereo.
      EXPECT_EQ(Le(file, fmt.body + 8, 4), 48000u * bytesPerFrame);
      EXPECT_EQ(Le(file, fmt.body + 12, 2), bytesPerFrame);
      EXPECT_EQ(Le(file, fmt.body + 14, 2), static_cast<uint64_t>(BitsOf(c.format)));
      if (withBext)
      {
        // The fixed part of a bext with no coding history after it; with the chunk header it makes
        // the 610 bytes counted in RiffSizeOf.
        EXPECT_EQ(Find(chunks, "bext").size, 602u);
      }
      const Chunk data = Find(chunks, "data");
      ASSERT_EQ(data.size, frames * bytesPerFrame);
      // Compared inside EXPECT_TRUE so that a mismatch doesn't print tens of kilobytes of binary
      // data.
      EXPECT_TRUE(file.compare(data.body, data.size, expectedData) == 0);

      // libsndfile expects the format field to be zero when it opens a file for reading.
      SF_INFO info{};
      SNDFILE* sf = sf_open(paths[0].c_str(), SFM_READ, &info);
      ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
      const int major = c.container == WavContainer::W64 ? SF_FORMAT_W64
                        : c.container == WavContainer::Rf64 ? SF_FORMAT_RF64
                                                            : SF_FORMAT_WAV;
      EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, major);
      EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, c.sndfileSubtype);
      EXPECT_EQ(info.frames, frames);
      EXPECT_EQ(info.channels, 2);
      EXPECT_EQ(info.samplerate, 48000);
      std::vector<float> read(samples.size());
      EXPECT_EQ(sf_readf_float(sf, read.data(), frames), frames);
      const bool isFloat = c.format == NormalizedFormat::Float32;
      // One whole step is allowed, not half, because +1.0 is stored as the largest code: in 16
      // bits it reads back as 32767/32768. The step of 32-bit PCM is finer than a float near 1 can
      // show, so the tolerance doesn't go below 1e-7. Float has to match exactly.
      const double lsb = isFloat ? 0.0 : std::max(std::ldexp(1.0, 1 - BitsOf(c.format)), 1e-7);
      for (std::size_t i = 0; i < samples.size(); i += 97)
        EXPECT_NEAR(read[i], isFloat ? samples[i] : std::clamp(samples[i], -1.0f, 1.0f), lsb) << i;
      // For W64 the bext is checked by the chunk parser above and not through libsndfile.
      if (withBext && c.container != WavContainer::W64)
      {
        SF_BROADCAST_INFO bext{};
        ASSERT_EQ(sf_command(sf, SFC_GET_BROADCAST_INFO, &bext, sizeof bext), SF_TRUE);
        EXPECT_EQ(bext.version, 2);
        EXPECT_EQ(std::string(bext.originator), "Quorvan Meter 2");
        EXPECT_EQ(bext.time_reference_low, 0x3456789Au);
        EXPECT_EQ(bext.time_reference_high, 0x12u);
        EXPECT_EQ(bext.loudness_value, -2300);
      }
      sf_close(sf);
    }
  }
  // Nothing but the finished files is left, no temporary file.
  EXPECT_EQ(Listing(mRoot).size(), static_cast<std::size_t>(n));
}

TEST_F(NormalizedWav, FfmpegDecodesEveryContainerAtItsLevel)
{
  // A 997 Hz stereo sine at -20 dBFS reads -20 LUFS; normalised by -3 dB it reads -23.
  const int frames = 48000 * 8;
  std::vector<float> samples(static_cast<std::size_t>(frames) * 2);
  // About 0.708, which takes the sine's amplitude from 0.1 to 0.0708 in both channels.
  const double gain = std::pow(10.0, -3.0 / 20.0);
  for (int j = 0; j < frames; ++j)
    samples[2 * j] = samples[2 * j + 1] =
        static_cast<float>(gain * 0.1 * std::sin(2.0 * M_PI * 997.0 * j / 48000.0));
  const std::pair<WavContainer, NormalizedFormat> cases[] = {
      {WavContainer::Riff, NormalizedFormat::Pcm24},
      {WavContainer::Rf64, NormalizedFormat::Pcm16},
      {WavContainer::W64, NormalizedFormat::Float32},
  };
  int n = 0;
  for (const auto& [container, format] : cases)
  {
    NormalizeSource source = WavSource("in.wav", 2, frames);
    source.container = container == WavContainer::W64 ? WavContainer::W64 : WavContainer::Riff;
    NormalizedWriteOptions options;
    options.format = format;
    // The data is 1,536,000 bytes, far over this limit, so the file becomes RF64.
    options.riffLimit = container == WavContainer::Rf64 ? 1000 : kMaxRiffSize;
    if (container == WavContainer::W64)
    {
      // As in the chunk test, W64 needs Auto and a source that already has the wanted format.
      options.format = NormalizedFormat::Auto;
      source.formatTag = kWavFormatFloat;
      source.bitsPerSample = 32;
    }
    const std::string path = Write({In("level" + std::to_string(n++) + ".wav")}, source, options, samples).at(0);
    // ffmpeg writes its report to standard error, hence the redirection. It has to be on the PATH;
    // otherwise the report has no summary and the assertion below prints the shell's message.
    const std::string report =
        CommandOutput("ffmpeg -hide_banner -nostats -i '" + path + "' -af ebur128=peak=true -f null - 2>&1");
    const std::size_t summary = report.find("Summary:");
    ASSERT_NE(summary, std::string::npos) << report;
    std::smatch match;
    // The filter also logs a running "I:" value while it measures, so the search starts at the
    // summary to get the final one.
    const std::string tail = report.substr(summary);
    ASSERT_TRUE(std::regex_search(tail, match, std::regex(R"(I:\s+(-?[0-9.]+) LUFS)"))) << tail;
    EXPECT_NEAR(std::stod(match[1].str()), -23.0, 0.1) << static_cast<int>(container);
  }
}

TEST_F(NormalizedWav, BextCarriesTheVerifiedLoudnessAndItsIdentifiers)
{
  // Taken before the first file is written, as the lower bound for the time in its identifier.
  const auto before = std::chrono::system_clock::now();
  NormalizeSource source = WavSource("in.wav", 1, 10);
  source.timeReference = 48000ull * 3600;
  const std::vector<float> samples(10, 0.25f);
  NormalizedWriteOptions options;
  options.format = NormalizedFormat::Pcm16;
  const std::string plain = ReadTestFile(Write({In("plain.wav")}, source, options, samples).at(0));
  // The second file differs from the first in this flag alone, so the changed description and
  // loudness values come from it.
  options.dialogue = true;
  const std::string dialogue = ReadTestFile(Write({In("dialogue.wav")}, source, options, samples).at(0));

  const Chunk chunk = Find(RiffChunks(plain), "bext");
  const std::string bext = plain.substr(chunk.body, chunk.size);
  EXPECT_EQ(Field(bext, 0, 256), "Note: Loudness Value and Loudness Range calculated using ITU-R BS.1770 algorithm.");
  EXPECT_EQ(Field(bext, 256, 32), "Quorvan Meter 2");
  // Taken raw and not through Field, because the reference fills its 32 bytes without a
  // terminator.
  const std::string reference = bext.substr(288, 32);
  std::string pid = std::to_string(getpid());
  // Brings the process id to exactly six digits: 1234 becomes 001234, and 1234567 keeps its last
  // six, 234567.
  pid = std::string(pid.size() < 6 ? 6 - pid.size() : 0, '0') + pid.substr(pid.size() > 6 ? pid.size() - 6 : 0);
  // Eleven fixed characters, six of the process id, six of the time and nine random digits make
  // 32.
  EXPECT_TRUE(std::regex_match(reference, std::regex("aaqvm132366" + pid + "[0-9]{15}"))) << reference;
  EXPECT_TRUE(std::regex_match(bext.substr(320, 10), std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]")));
  EXPECT_TRUE(std::regex_match(bext.substr(330, 8), std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]")));
  // The reference's time is the origination time.
  EXPECT_EQ(reference.substr(17, 6), bext.substr(330, 2) + bext.substr(333, 2) + bext.substr(336, 2));
  EXPECT_EQ(Le(bext, 338, 8), 48000ull * 3600);
  EXPECT_EQ(Le(bext, 346, 2), 2u);
  // Start of the 64-byte UMID. The length is given because the label contains a zero byte.
  const std::string label("\x06\x0E\x2B\x34\x01\x01\x01\x05\x01\x01\x01\x00\x0D", 13);
  EXPECT_EQ(bext.substr(348, 13), label);
  const uint64_t ms = static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(before.time_since_epoch()).count());
  // The instance number is stored with its most significant byte first, so the three bytes are
  // turned round for Le.
  const uint64_t instance = Le(std::string{bext[363], bext[362], bext[361]}, 0, 3);
  // The number is the low 24 bits of the time in milliseconds, which start again about every 4.7
  // hours. Masking the difference keeps the check right across that point: 0xFFFFFF followed by
  // 0x000003 gives 4. The file has to be written within 5 seconds of the time taken above.
  EXPECT_LT((instance - (ms & 0xFFFFFF)) & 0xFFFFFF, 5000u);
  // The UMID's second half stays zero.
  EXPECT_EQ(bext.substr(380, 32), std::string(32, '\0'));
  // In the order stored: loudness value, loudness range, maximum true peak, maximum momentary and
  // maximum short-term, in hundredths.
  const int16_t plainValues[] = {-2300, 525, -100, -2001, -2199};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(SignedLe(bext, 412 + 2 * static_cast<std::size_t>(i), 2), plainValues[i]) << i;
  // The reserved bytes, which end the chunk at 602.
  EXPECT_EQ(bext.substr(422, 180), std::string(180, '\0'));

  const Chunk dialogueChunk = Find(RiffChunks(dialogue), "bext");
  const std::string dialogueBext = dialogue.substr(dialogueChunk.body, dialogueChunk.size);
  EXPECT_EQ(Field(dialogueBext, 0, 256),
            "Note: Loudness Value and Loudness Range calculated using Dolby Dialogue Intelligence algorithm.");
  EXPECT_EQ(SignedLe(dialogueBext, 412, 2), -2400);
  EXPECT_EQ(SignedLe(dialogueBext, 414, 2), 334);
  // Each file gets its own material number and random digits.
  EXPECT_NE(dialogueBext.substr(364, 16), bext.substr(364, 16));
  // Both files may be written within the same second by the same process, so only the last nine
  // digits can be relied on to differ.
  EXPECT_NE(dialogueBext.substr(288 + 23, 9), reference.substr(23, 9));
}

TEST(BextMetadata, ReferencesAreAlwaysThirtyTwoCharactersAndValuesStayInRange)
{
  std::set<std::string> digits;
  // The references are made in quick succession and share the process id and often the second, so
  // the digits from position 23 on have to keep them apart.
  for (int i = 0; i < 50; ++i)
  {
    const std::string reference = MakeOriginatorReference();
    ASSERT_EQ(reference.size(), 32u);
    digits.insert(reference.substr(23));
  }
  EXPECT_EQ(digits.size(), 50u);
  // Halves away from zero.
  EXPECT_EQ(LoudnessHundredths(-23.125), -2313);
  // 0.125 is exact in binary, so 12.5 is a true half and becomes 13.
  EXPECT_EQ(LoudnessHundredths(0.125), 13);
  // Values beyond 16 bits stop at the end of the range instead of wrapping, infinity included. NaN
  // becomes 0.
  EXPECT_EQ(LoudnessHundredths(-1000.0), -32768);
  EXPECT_EQ(LoudnessHundredths(std::numeric_limits<double>::infinity()), 32767);
  EXPECT_EQ(LoudnessHundredths(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(NormalizedOutputPaths, StripNameSuffixKeepsTheExtension)
{
  // The suffix alone goes; a separator before it stays, which leaves "song_" or "song.". A suffix
  // longer than the name empties the name but doesn't touch the extension.
  const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
      {{"/a/song_L.wav", "L"}, "/a/song_.wav"},
      {{"/a/song.Ls.wav", "Ls"}, "/a/song..wav"},
      {{"/a/song.wav", ""}, "/a/song.wav"},
      {{"ab.wav", "abc"}, ".wav"},
      {{"/a/name", "e"}, "/a/nam"},
  };
  for (const auto& [input, expected] : cases)
    EXPECT_EQ(StripNameSuffix(input.first, input.second), expected);
}

// The cases run in order in one folder and depend on it: what an earlier case wrote takes the name
// from a later one, so song (1).wav is followed by song (2).wav. Moving or inserting a case
// changes the numbers expected after it.
TEST_F(NormalizedWav, NamesPerFolderChoiceAreClaimedWithoutReplacingAnything)
{
  const std::string summary = "Integrated -23.0 LUFS, True Peak -1.0 dB, Channel STEREO";
  fs::create_directory(mRoot / "out");
  Touch("song.wav");
  Touch("out/taken.wav");
  Touch("song.flac");
  Touch("taken.wav");
  Touch("taken (1).wav");
  const std::vector<float> samples(2 * 16, 0.1f);
  const NormalizeSource stereo = WavSource(In("song.wav"), 2, 16);
  NormalizedWriteOptions options;
  // Names the files of a split output: song.wav becomes song.L.wav and song.R.wav.
  options.layoutChannelNames = {"L", "R"};

  struct Case
  {
    const char* input;
    std::string folder;
    bool rename;
    bool split;
    // The names reported by the writer, below the test folder: one, or one per channel when split.
    std::vector<std::string> written;
  };
  // An empty folder means beside the input, a trailing slash makes no difference, and the output
  // ends in .wav even for a .flac input. The Normalized folder isn't created by the test, so it
  // has to be made along the way.
  const Case cases[] = {
      {"song.wav", kNormalizeBesideInput, false, false, {"song (1).wav"}},
      {"song.wav", "", false, false, {"song (2).wav"}},
      {"song.flac", kNormalizeIntoSubfolder, false, false, {"Normalized/song.wav"}},
      {"song.flac", kNormalizeIntoSubfolder, false, false, {"Normalized/song (1).wav"}},
      {"song.wav", In("out"), true, false, {"out/song (" + summary + ").wav"}},
      {"song.wav", In("out") + "/", false, true, {"out/song.L.wav", "out/song.R.wav"}},
      {"song.wav", kNormalizeBesideInput, false, true, {"song.L.wav", "song.R.wav"}},
      {"taken.wav", kNormalizeBesideInput, false, false, {"taken (2).wav"}},
      {"taken.wav", In("out"), false, false, {"out/taken (1).wav"}},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(std::string(c.input) + " into " + c.folder);
    NormalizeSource source = stereo;
    source.files = {In(c.input)};
    options.alwaysSplit = c.split;
    const std::vector<std::string> wanted = MakeNormalizedOutputPaths(source, c.folder, summary, c.rename);
    // One path even for a split output; the writer derives the channel files from it.
    ASSERT_EQ(wanted.size(), 1u);
    std::vector<std::string> expected;
    for (const std::string& name : c.written)
      expected.push_back(In(name));
    EXPECT_EQ(Write(wanted, source, options, samples), expected);
  }
  // The inputs and the files that were there keep their content.
  for (const char* name : {"song.wav", "taken.wav", "taken (1).wav", "out/taken.wav"})
    EXPECT_EQ(ReadTestFile(mRoot / name), "input") << name;
  // A chosen folder that doesn't exist gives no paths at all, unlike the Normalized subfolder,
  // which is created.
  EXPECT_TRUE(MakeNormalizedOutputPaths(stereo, In("missing"), summary, false).empty());
}

TEST_F(NormalizedWav, MultiMonoOutputsKeepTheirChannelNames)
{
  fs::create_directory(mRoot / "out");
  Touch("song_L.wav");
  Touch("song_R.wav");
  NormalizeSource source = WavSource(In("song_L.wav"), 2, 8);
  source.files = {In("song_L.wav"), In("song_R.wav")};
  source.channelNames = {"L", "R"};
  source.multiMono = true;
  // Left holds 0.5 and right -0.25, which are exactly 16384 and -8192 in 16 bits, so swapped or
  // mixed channels would show in the files.
  std::vector<float> samples(16);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = i % 2 == 0 ? 0.5f : -0.25f;
  NormalizedWriteOptions options;
  options.format = NormalizedFormat::Pcm16;

  EXPECT_EQ(Write(MakeNormalizedOutputPaths(source, In("out"), "", false), source, options, samples),
            (std::vector<std::string>{In("out/song_L.wav"), In("out/song_R.wav")}));
  // Beside the inputs both names are taken by the inputs themselves, so the outputs are numbered.
  EXPECT_EQ(Write(MakeNormalizedOutputPaths(source, kNormalizeBesideInput, "", false), source, options, samples),
            (std::vector<std::string>{In("song_L (1).wav"), In("song_R (1).wav")}));
  // With renaming, the summary goes between the common name and the channel name, so the channel
  // still ends the file name. Only the paths are made here; nothing is written.
  const std::string summary = "Integrated -23.0 LUFS, True Peak -1.0 dB, Multi-Mono";
  EXPECT_EQ(MakeNormalizedOutputPaths(source, In("out"), summary, true),
            (std::vector<std::string>{In("out/song_ (" + summary + ")L.wav"), In("out/song_ (" + summary + ")R.wav")}));

  // Each file holds its own channel.
  for (const auto& [name, value] : {std::pair{"out/song_L.wav", 16384}, std::pair{"out/song_R.wav", -8192}})
  {
    const std::string file = ReadTestFile(mRoot / name);
    const Chunk data = Find(RiffChunks(file), "data");
    // Eight frames of one channel at two bytes each.
    ASSERT_EQ(data.size, 16u);
    EXPECT_EQ(Le(file, Find(RiffChunks(file), "fmt ").body + 2, 2), 1u);
    for (std::size_t j = 0; j < 8; ++j)
      EXPECT_EQ(SignedLe(file, data.body + 2 * j, 2), value);
  }
}

TEST_F(NormalizedWav, CancelAndFailureLeaveNoFile)
{
  Touch("song.wav");
  // The state the folder has to return to after each cancelled or failed write.
  const std::set<std::string> inputs = Listing(mRoot);
  const std::vector<float> samples(2 * 1000, 0.1f);
  NormalizeSource source = WavSource(In("song.wav"), 2, 1000);
  NormalizedWriteOptions options;
  options.layoutChannelNames = {"L", "R"};
  options.alwaysSplit = true;

  {
    // Cancelled after the header.
    NormalizedWavWriter writer;
    ASSERT_TRUE(writer.Open({In("song.wav")}, source, Verified(), options));
    EXPECT_EQ(Listing(mRoot).size(), inputs.size() + 4) << "two claimed names, two temporary files";
    // Has to remove the claimed names as well as the temporary files, and to leave the input of
    // the same name alone.
    writer.Abandon();
    EXPECT_EQ(Listing(mRoot), inputs);
  }
  {
    // Cancelled while writing: the writer goes away unfinished.
    NormalizedWavWriter writer;
    ASSERT_TRUE(writer.Open({In("song.wav")}, source, Verified(), options));
    ASSERT_TRUE(writer.WriteBlock(samples.data(), 500));
  }
  // Checked after the block, because it is the writer's destructor that cleans up.
  EXPECT_EQ(Listing(mRoot), inputs);
  {
    // The input was longer than announced and no longer fits a RIFF file.
    options.alwaysSplit = false;
    // Exactly the size of a file with the 1000 announced stereo float frames: 8000 bytes of data
    // and 646 of headers. One further frame goes over it.
    options.riffLimit = RiffSizeOf(true, 1000 * 8);
    options.format = NormalizedFormat::Float32;
    NormalizedWavWriter writer;
    ASSERT_TRUE(writer.Open({In("long.wav")}, source, Verified(), options));
    EXPECT_EQ(writer.Format().data.container, WavContainer::Riff);
    ASSERT_TRUE(writer.WriteBlock(samples.data(), 1000));
    // The extra frame is still accepted; the overflow is reported by Finish, which then leaves no
    // paths.
    ASSERT_TRUE(writer.WriteBlock(samples.data(), 1));
    EXPECT_FALSE(writer.Finish());
    EXPECT_TRUE(writer.Paths().empty());
  }
  EXPECT_EQ(Listing(mRoot), inputs);
  {
    // No free name: the numbered names would be longer than a file name may be.
    const std::string longName(251, 'x');
    // 251 letters and ".wav" make 255 bytes, the usual limit for a file name, so there is no room
    // for " (1)".
    Touch(longName + ".wav");
    NormalizedWavWriter writer;
    EXPECT_FALSE(writer.Open({In(longName + ".wav")}, source, Verified(), options));
    // An empty list of paths is refused too, and neither attempt adds a file to the folder.
    EXPECT_FALSE(writer.Open({}, source, Verified(), options));
    EXPECT_EQ(Listing(mRoot).size(), inputs.size() + 1);
  }
}
} // namespace
