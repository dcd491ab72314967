/*
 * Builds the broadcast-WAV "bext" chunk body that carries a file's loudness results.
 * MakeNormalizedBext fills the fields from the readouts, the clock and fresh identifiers; Bytes
 * then writes them in a fixed order and at fixed widths, so a reader finds each one by its offset.
 */
#include "meter/analysis/BextMetadata.h"

#include "meter/analysis/WavFileLayout.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>
#include <random>
#include <unistd.h>

namespace
{
// Longer text is cut and shorter text is filled with zero bytes; text of exactly the given width
// gets no terminator.
void PutText(std::string& out, const std::string& text, std::size_t width)
{
  out += text.substr(0, width);
  out.append(width - std::min(width, text.size()), '\0');
}

std::string TwoDigits(int value)
{
  return {static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

bool LocalNow(std::tm& local)
{
  const std::time_t now = std::time(nullptr);
  return now != static_cast<std::time_t>(-1) && localtime_r(&now, &local) != nullptr;
}

// Seeded once per process: two references made in the same second still differ.
char RandomDigit()
{
  static std::mutex mutex;
  static std::mt19937 generator{std::random_device{}()};
  static std::uniform_int_distribution<int> digits(0, 9);
  const std::lock_guard<std::mutex> lock(mutex);
  return static_cast<char>('0' + digits(generator));
}
} // namespace

std::string BextFields::Bytes() const
{
  std::string out;
  out.reserve(kBextChunkBytes);
  PutText(out, description, 256);
  PutText(out, originator, 32);
  PutText(out, originatorReference, 32);
  PutText(out, originationDate, 10);
  PutText(out, originationTime, 8);
  AppendLittleEndian(out, timeReference, 8);
  AppendLittleEndian(out, version, 2);
  out.append(reinterpret_cast<const char*>(umid.data()), umid.size());
  // With the 32 bytes above this fills the 64-byte UMID field.
  out.append(32, '\0');
  // The cast keeps the two's complement bits: -2300 becomes 0xF704, written as 04 F7.
  for (int16_t value : {loudnessValue, loudnessRange, maxTruePeakLevel, maxMomentaryLoudness, maxShortTermLoudness})
    AppendLittleEndian(out, static_cast<uint16_t>(value), 2);
  // The reserved bytes bring the body to 602, with no coding history after them.
  out.append(180, '\0');
  return out;
}

int16_t LoudnessHundredths(double value)
{
  // NaN would pass through the clamp, and casting it to an integer is undefined. Infinities are
  // clamped: silence at minus infinity gives -32768, while -23.04 gives -2304.
  if (std::isnan(value))
    return 0;
  const double rounded = std::round(value * 100.0);
  return static_cast<int16_t>(std::clamp(rounded, -32768.0, 32767.0));
}

std::array<uint8_t, 32> MakeUmid()
{
  std::array<uint8_t, 32> umid{0x06, 0x0E, 0x2B, 0x34, 0x01, 0x01, 0x01, 0x05, 0x01, 0x01, 0x01, 0x00, 0x0D};
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
  const uint64_t instance = static_cast<uint64_t>(milliseconds);
  // The low 24 bits of the millisecond clock, high byte first. They repeat after about 4.7 hours,
  // so the 16 random bytes below must tell such identifiers apart.
  umid[13] = static_cast<uint8_t>(instance >> 16);
  umid[14] = static_cast<uint8_t>(instance >> 8);
  umid[15] = static_cast<uint8_t>(instance);
  std::mt19937 generator{std::random_device{}()};
  for (std::size_t i = 16; i < umid.size(); ++i)
    umid[i] = static_cast<uint8_t>(generator() >> 24);
  return umid;
}

std::string MakeOriginatorReference()
{
  // 11 characters here, 6 of process id, 6 of time and 9 random digits make 32, exactly the
  // field's width in Bytes.
  std::string reference = "aaqvm132366";
  const std::string pid = std::to_string(static_cast<long long>(getpid()));
  const std::string lastSix = pid.size() > 6 ? pid.substr(pid.size() - 6) : pid;
  // Process id 4321 becomes 004321; 1234567 keeps 234567.
  reference.append(6 - lastSix.size(), '0');
  reference += lastSix;
  std::tm local{};
  if (LocalNow(local))
    reference += TwoDigits(local.tm_hour) + TwoDigits(local.tm_min) + TwoDigits(local.tm_sec);
  else
    reference += "000000";
  for (int i = 0; i < 9; ++i)
    reference += RandomDigit();
  return reference;
}

BextFields MakeNormalizedBext(const FileReadouts& readouts, bool dialogue, uint64_t timeReference)
{
  BextFields bext;
  bext.description = dialogue
                         ? "Note: Loudness Value and Loudness Range calculated using Dolby Dialogue Intelligence algorithm."
                         : "Note: Loudness Value and Loudness Range calculated using ITU-R BS.1770 algorithm.";
  bext.originator = "Quorvan Meter 2";
  bext.originatorReference = MakeOriginatorReference();
  std::tm local{};
  // Without a local time both texts stay empty, and Bytes writes zeros for them.
  if (LocalNow(local))
  {
    bext.originationDate = std::to_string(local.tm_year + 1900) + "-" + TwoDigits(local.tm_mon + 1) + "-" +
                           TwoDigits(local.tm_mday);
    bext.originationTime = TwoDigits(local.tm_hour) + ":" + TwoDigits(local.tm_min) + ":" + TwoDigits(local.tm_sec);
  }
  bext.timeReference = timeReference;
  bext.version = 2;
  bext.umid = MakeUmid();
  // Only these two values depend on dialogue; the peak and the maxima below are the same either
  // way.
  bext.loudnessValue = LoudnessHundredths(dialogue ? readouts.dialogueIntegrated : readouts.integrated);
  bext.loudnessRange = LoudnessHundredths(dialogue ? readouts.dialogueLoudnessRange : readouts.loudnessRange);
  bext.maxTruePeakLevel = LoudnessHundredths(readouts.maxTruePeak);
  bext.maxMomentaryLoudness = LoudnessHundredths(readouts.maxMomentary);
  bext.maxShortTermLoudness = LoudnessHundredths(readouts.maxShortTerm);
  return bext;
}
