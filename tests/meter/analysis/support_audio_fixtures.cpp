/*
 * Builds audio test inputs in memory and drives the tools and reader that consume them. A
 * generated sine signal is turned into little-endian sample bytes, and the RIFF and Wave64 writers
 * wrap those same bytes and a shared fmt body in their own chunk framing. Tests compare decoded
 * output with the signal's float values, so byte packing and float scaling must agree on the bit
 * depth.
 */
#include "tests/meter/analysis/support_audio_fixtures.h"

#include "meter/analysis/AudioFileReader.h"

#include <cmath>
#include <cstdlib>

namespace {

void PutLe(std::string& out, uint64_t value, int bytes)
{
  // Low byte first, and bits above the requested width are dropped: 0x1234 in 2 bytes gives 34 12.
  for (int k = 0; k < bytes; ++k)
    out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

void PutSample(std::string& out, int32_t sample, int32_t bits)
{
  // 8-bit WAV samples are unsigned, so -128 becomes 0 and 0 becomes 128. Wider depths keep the low
  // bytes of the two's complement value: -1 at 24 bits is FF FF FF.
  if (bits == 8)
    out.push_back(static_cast<char>(sample + 128));
  else
    PutLe(out, static_cast<uint32_t>(sample), bits / 8);
}

}  // namespace

float PcmSignal::Value(int64_t frame, int channel) const
{
  return static_cast<float>(samples[static_cast<size_t>(frame * channels + channel)]) /
         static_cast<float>(1u << (bits - 1));
}

PcmSignal SineSignal(int32_t rate, int32_t channels, int32_t bits, int64_t frames)
{
  PcmSignal signal;
  signal.rate = rate;
  signal.channels = channels;
  signal.bits = bits;
  const double full = std::ldexp(1.0, bits - 1);
  signal.samples.reserve(static_cast<size_t>(frames * channels));
  for (int64_t j = 0; j < frames; ++j)
    for (int c = 0; c < channels; ++c)
    {
      const double amplitude = std::pow(10.0, (-6.0 - c) / 20.0);
      const double x = amplitude * std::sin(2.0 * M_PI * 997.0 * (c + 1) * static_cast<double>(j) / rate);
      // Scaling by full - 1 keeps a positive peak inside the signed range: at 16 bits the factor
      // is 32767.
      signal.samples.push_back(static_cast<int32_t>(std::lround(x * (full - 1.0))));
    }
  return signal;
}

std::string RawBytes(const PcmSignal& signal)
{
  std::string out;
  for (int32_t sample : signal.samples)
    PutSample(out, sample, signal.bits);
  return out;
}

namespace {

std::string FmtBody(const PcmSignal& signal)
{
  std::string fmt;
  // Bytes per frame over all channels: 2 channels of 24 bits give 6, and at 48000 Hz a byte rate
  // of 288000.
  const int32_t blockAlign = signal.channels * signal.bits / 8;
  PutLe(fmt, 1, 2);
  PutLe(fmt, static_cast<uint32_t>(signal.channels), 2);
  PutLe(fmt, static_cast<uint32_t>(signal.rate), 4);
  PutLe(fmt, static_cast<uint32_t>(signal.rate * blockAlign), 4);
  PutLe(fmt, static_cast<uint32_t>(blockAlign), 2);
  PutLe(fmt, static_cast<uint32_t>(signal.bits), 2);
  return fmt;
}

std::string BextBody(int64_t timeReference)
{
  // Description 256, originator 32, reference 32, date 10, time 8, then the time reference.
  std::string bext(256 + 32 + 32 + 10 + 8, '\0');
  PutLe(bext, static_cast<uint64_t>(timeReference), 8);
  PutLe(bext, 1, 2);  // version
  bext.append(64 + 10 + 180, '\0');
  return bext;
}

// A Wave64 GUID: the four characters, then the common tail.
std::string W64Guid(const char* fourcc)
{
  static const unsigned char tail[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1, 0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};
  return std::string(fourcc, 4) + std::string(reinterpret_cast<const char*>(tail), 12);
}

void PutW64Chunk(std::string& out, const char* fourcc, const std::string& body)
{
  out += W64Guid(fourcc);
  // A Wave64 chunk size counts its own 16-byte GUID and 8-byte size field, but not the padding
  // added below.
  PutLe(out, body.size() + 24, 8);
  out += body;
  while (out.size() % 8)
    out.push_back('\0');
}

}  // namespace

std::string WavBytes(const PcmSignal& signal, const WavOptions& options)
{
  const std::string data = RawBytes(signal);
  const std::string fmt = FmtBody(signal);
  std::string body = "WAVE";
  // With fmt first, the sample rate sits at byte 24 of the file, where the reader test overwrites
  // it with zeros.
  body += "fmt ";
  PutLe(body, fmt.size(), 4);
  body += fmt;
  if (options.timeReference >= 0)
  {
    const std::string bext = BextBody(options.timeReference);
    body += "bext";
    PutLe(body, bext.size(), 4);
    body += bext;
  }
  body += "data";
  PutLe(body, options.declaredDataBytes >= 0 ? static_cast<uint64_t>(options.declaredDataBytes) : data.size(), 4);
  body += data;
  // The pad byte after odd-sized data is left out of the data chunk's size but counted in the RIFF
  // size.
  if (data.size() % 2)
    body.push_back('\0');
  std::string out = "RIFF";
  PutLe(out, body.size(), 4);
  return out + body;
}

std::string W64Bytes(const PcmSignal& signal, const WavOptions& options)
{
  static const unsigned char riff[16] = {'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11,
                                         0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
  std::string body = W64Guid("wave");
  PutW64Chunk(body, "fmt ", FmtBody(signal));
  if (options.timeReference >= 0)
    PutW64Chunk(body, "bext", BextBody(options.timeReference));
  PutW64Chunk(body, "data", RawBytes(signal));
  std::string out(reinterpret_cast<const char*>(riff), 16);
  PutLe(out, body.size() + 24, 8);
  return out + body;
}

bool RunTool(const std::string& commandLine)
{
  return std::system((commandLine + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Quoted(const std::filesystem::path& path)
{
  std::string out = "'";
  // A quote inside the path closes the string, adds an escaped quote and reopens it: a'b becomes
  // 'a'\''b'.
  for (char ch : path.string())
    out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

bool DecodeAll(AudioFileReader& reader, std::vector<float>& out)
{
  out.clear();
  for (;;)
  {
    if (!reader.ReadBlock())
      return false;
    // End of data is a successful read with no frames. Only n frames are copied because the last
    // block is zero-padded.
    const int64_t n = reader.FramesInBlock();
    if (n < 1)
      return true;
    out.insert(out.end(), reader.Interleaved(), reader.Interleaved() + n * reader.Channels());
  }
}

