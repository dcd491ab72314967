// Decoding speed of the audio file reader: seconds of decoding (blocks of 4096 frames,
// split into the channel buffers as the file job does) per hour of audio, for each input.
// Arguments: files to decode. Without any, a 10-minute stereo 48 kHz 24-bit programme is
// written as WAV, and encoded as FLAC (flac) and MP3 (ffmpeg) when those tools are there;
// the WAV is also read under a name that sends it to the fallback decoder.
// Prints "name: value" lines.
#include "meter/analysis/AudioFileReader.h"

#include "bench/support/BenchProgramme.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void Measure(const std::string& name, const std::string& path)
{
  AudioFileReader reader(nullptr);
  const auto start = std::chrono::steady_clock::now();
  if (!reader.Open(path) || !reader.Prepare(4096))
  {
    std::printf("%s: error %d\n", name.c_str(), reader.GetError());
    return;
  }
  uint64_t frames = 0;
  while (reader.ReadBlock() && reader.FramesInBlock() > 0)
  {
    reader.Buffers().Deinterleave(reader.Interleaved(), reader.Channels(), reader.FramesInBlock(), 1.0);
    frames += static_cast<uint64_t>(reader.FramesInBlock());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double audioHours = static_cast<double>(frames) / reader.SampleRate() / 3600.0;
  std::printf("%s seconds per hour: %.3f\n", name.c_str(), audioHours > 0 ? seconds / audioHours : 0.0);
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc > 1)
  {
    for (int k = 1; k < argc; ++k)
      Measure(fs::path(argv[k]).filename().string(), argv[k]);
    return 0;
  }
  const fs::path dir = fs::temp_directory_path() / ("qv-file-reader-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path wav = dir / "programme.wav";
  if (!WriteBenchProgramme(wav, 600))
  {
    std::fprintf(stderr, "file_reader: cannot write %s\n", wav.c_str());
    return 1;
  }
  Measure("wav", wav.string());
  const fs::path other = dir / "programme.bin";
  fs::copy_file(wav, other);
  Measure("fallback wav", other.string());
  const std::string quiet = " >/dev/null 2>&1";
  if (std::system(("flac -s -f -o '" + (dir / "programme.flac").string() + "' '" + wav.string() + "'" + quiet).c_str()) == 0)
    Measure("flac", (dir / "programme.flac").string());
  if (std::system(("ffmpeg -nostdin -y -i '" + wav.string() + "' -b:a 320k '" + (dir / "programme.mp3").string() +
                   "'" + quiet).c_str()) == 0)
    Measure("mp3", (dir / "programme.mp3").string());
  fs::remove_all(dir);
  return 0;
}
