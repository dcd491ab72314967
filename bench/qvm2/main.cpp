// Times qvm2 against `ffmpeg -af ebur128=peak=true -f null -` on the same generated stereo
// 48 kHz 24-bit WAV files: one hour, then twenty 3-minute files with each program started
// once per file. Prints "name: value" lines (seconds of wall clock, and ratios).
//
//   qvm2_bench [folder]    the files go into the folder (default: a new one under /tmp),
//                          which is removed at the end when the bench made it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
constexpr int kRate = 48000;
constexpr int kChannels = 2;

void PutLE(std::string& out, uint32_t value, int bytes)
{
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// Music-like stereo: a few tones whose levels move every second, over noise.
bool WriteProgramme(const fs::path& path, int64_t seconds, uint32_t seed)
{
  std::ofstream file(path, std::ios::binary);
  const uint64_t dataBytes = static_cast<uint64_t>(seconds) * kRate * kChannels * 3;
  std::string header = "RIFF";
  PutLE(header, static_cast<uint32_t>(36 + dataBytes), 4);
  header += "WAVEfmt ";
  PutLE(header, 16, 4);
  PutLE(header, 1, 2);
  PutLE(header, kChannels, 2);
  PutLE(header, kRate, 4);
  PutLE(header, kRate * kChannels * 3, 4);
  PutLE(header, kChannels * 3, 2);
  PutLE(header, 24, 2);
  header += "data";
  PutLE(header, static_cast<uint32_t>(dataBytes), 4);
  file.write(header.data(), static_cast<std::streamsize>(header.size()));

  uint32_t noise = seed * 2654435761u + 1;
  std::string block;
  block.reserve(static_cast<size_t>(kRate) * kChannels * 3);
  double phase[3] = {0, 0, 0};
  const double step[3] = {2 * M_PI * 110 / kRate, 2 * M_PI * 440 / kRate, 2 * M_PI * 1760 / kRate};
  for (int64_t s = 0; s < seconds; ++s)
  {
    block.clear();
    const double level = std::pow(10.0, (-14.0 - 10.0 * ((s * 7 + seed) % 4) / 3.0) / 20.0);
    for (int j = 0; j < kRate; ++j)
    {
      double tone = 0;
      for (int k = 0; k < 3; ++k)
      {
        phase[k] += step[k];
        tone += std::sin(phase[k]) / (k + 1);
      }
      for (int c = 0; c < kChannels; ++c)
      {
        noise = noise * 1664525u + 1013904223u;
        const double n = (static_cast<double>(noise >> 8) / 8388608.0 - 1.0) * 0.1;
        const double v = std::clamp(level * (0.5 * tone + n) * (c == 0 ? 1.0 : 0.8), -1.0, 1.0);
        PutLE(block, static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 8388607.0))), 3);
      }
    }
    file.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  return static_cast<bool>(file);
}

std::string Quoted(const fs::path& path)
{
  std::string out = "'";
  for (char ch : path.string())
    out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

// Wall-clock seconds of one command line run to its end; negative when it failed.
double TimeCommand(const std::string& command)
{
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return status == 0 ? seconds : -1.0;
}

std::string Qvm2(const fs::path& file)
{
  return Quoted(QVM2_PATH) + " --input-file-path " + Quoted(file);
}
std::string Ffmpeg(const fs::path& file)
{
  return "ffmpeg -nostdin -nostats -hide_banner -i " + Quoted(file) + " -af ebur128=peak=true -f null -";
}

void Report(const std::string& name, double qvm2, double ffmpeg)
{
  std::printf("%s qvm2 s: %.2f\n%s ffmpeg s: %.2f\n", name.c_str(), qvm2, name.c_str(), ffmpeg);
  if (qvm2 > 0 && ffmpeg > 0)
    std::printf("%s ffmpeg/qvm2: %.2f\n", name.c_str(), ffmpeg / qvm2);
  else
    std::printf("%s: a run failed\n", name.c_str());
  std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
  const bool own = argc < 2;
  fs::path folder =
      own ? fs::temp_directory_path() / ("qvm2_bench_" + std::to_string(::getpid())) : fs::path(argv[1]);
  fs::create_directories(folder);
  // The analyser's settings stay in the bench's folder.
  setenv("HOME", folder.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  unsetenv("DISPLAY");

  const fs::path hour = folder / "hour.wav";
  if (!WriteProgramme(hour, 3600, 1))
  {
    std::fprintf(stderr, "cannot write %s\n", hour.c_str());
    return 1;
  }
  std::vector<fs::path> batch;
  for (int k = 0; k < 20; ++k)
  {
    batch.push_back(folder / ("short" + std::to_string(k) + ".wav"));
    if (!WriteProgramme(batch.back(), 180, 10 + k))
      return 1;
  }

  Report("1 hour", TimeCommand(Qvm2(hour)), TimeCommand(Ffmpeg(hour)));
  double qvm2 = 0, ffmpeg = 0;
  for (const fs::path& file : batch)
  {
    const double q = TimeCommand(Qvm2(file));
    const double f = TimeCommand(Ffmpeg(file));
    qvm2 = q < 0 || qvm2 < 0 ? -1 : qvm2 + q;
    ffmpeg = f < 0 || ffmpeg < 0 ? -1 : ffmpeg + f;
  }
  Report("20 x 3 min", qvm2, ffmpeg);
  if (own)
    fs::remove_all(folder);
  return 0;
}
