/*
 * Builds starting inputs for the reader targets and routes an input to the check of its target.
 * The seeds come mostly from the program's own writers fed with small fixed values, or from the
 * given meter's current parameters, so they get past the headers and checksums that random bytes
 * would rarely satisfy. A target's name is the link between the parts: the list, the seeds and the
 * dispatcher must spell it alike. A new target therefore needs an entry in the list, at least one
 * seed and a branch in the dispatcher.
 */
#include "fuzz/checks/ReaderSeeds.h"

#include "WDL/IPlug/IPlugConfig.h"
#include "common/SettingsStore.h"
#include "fuzz/checks/AudioFileCheck.h"
#include "fuzz/checks/CommandLineCheck.h"
#include "fuzz/checks/ReaderChecks.h"
#include "meter/Quorvan_Meter.h"
#include "meter/analysis/BextMetadata.h"
#include "meter/analysis/WavFileLayout.h"
#include "meter/news/NewsKeys.h"
#include "meter/presets/CustomPresets.h"
#include "meter/presets/GlobalSettings.h"
#include "meter/presets/SettingsFile.h"
#include "resources/EmbeddedFonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace
{
// The block holds the values the meter has at this moment, so seeds made after a load can differ
// from those made before it. The size is passed along because the binary data may contain zero
// bytes.
std::string ParameterBlock(Quorvan_Meter& meter)
{
  StateChunk chunk;
  meter.SerializeParams(chunk);
  return std::string(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
}

std::string LegacyPresetText(const std::string& body)
{
  // Four header lines, then the body. The checksum covers the body alone and is written as decimal
  // text on the fourth line, so changing the body without recomputing it makes the file fail.
  return "20400\nunused\nOld preset\n" + Fnv1a64Decimal(body) + "\n" + body;
}

SettingsStore::Sections StoreSections()
{
  // One entry of each kind: integer, real, plain text and braced text. The braced one holds a line
  // feed, which the plain form cannot carry.
  SettingsStore::Sections sections(2);
  sections[0].name = "Settings";
  sections[0].entries = {
      {SettingsStore::kEntryInteger, "Dark Theme", "1", 0.0, 1, false},
      {SettingsStore::kEntryReal, "GUI Scale", "1.25", 1.25, 0, false},
      {SettingsStore::kEntryText, "Last Folder", "/home/user/Music", 0.0, 0, false},
  };
  sections[1].name = "News";
  sections[1].entries = {
      {SettingsStore::kEntryBracedText, "Text", "Line one\nLine two", 0.0, 0, false},
      {SettingsStore::kEntryInteger, "Id", "42", 0.0, 42, false},
  };
  return sections;
}

// A downloaded "News" answer, written by the store's writer; an empty version is left out.
std::string NewsAnswer(const std::string& available, const std::string& newsVersion)
{
  SettingsStore::Sections sections(1);
  sections[0].name = news_keys::kNewsSection;
  std::vector<SettingsStore::Entry>& entries = sections[0].entries;
  const auto add = [&entries](const char* key, const std::string& value, int32_t kind) {
    entries.push_back({kind, key, value, 0.0, 0, false});
  };
  // Leaving the key out differs from storing an empty value: this is how a seed without one of the
  // versions is made.
  if (!available.empty())
    add(news_keys::kAvailableVersion, available, SettingsStore::kEntryText);
  if (!newsVersion.empty())
    add(news_keys::kNewsVersion, newsVersion, SettingsStore::kEntryText);
  add(news_keys::kTitle, "Quorvan Meter 2.6", SettingsStore::kEntryText);
  // The content spans two lines, so it has to be stored in braces.
  add(news_keys::kContent, "New meters.\nFaster export.", SettingsStore::kEntryBracedText);
  add(news_keys::kButtonText, "DOWNLOAD", SettingsStore::kEntryText);
  add(news_keys::kSkipButtonText, "LATER", SettingsStore::kEntryText);
  add(news_keys::kButtonUrl, "https://www.quorvan.com/meter2", SettingsStore::kEntryText);
  return SettingsStore::WriteText(sections);
}

// A WAV-family file of a short sine per channel, written by the meter's own header writer.
// declaredFrames above frames makes a header that promises more than the file holds.
std::string WavFile(WavContainer container, uint16_t formatTag, uint16_t bits, uint16_t channels, uint32_t frames,
                    const std::string& bext = {}, uint32_t declaredFrames = 0)
{
  const WavDataFormat format{container, formatTag, channels, 48000, bits};
  std::string audio;
  for (uint32_t j = 0; j < frames; ++j)
    for (uint16_t c = 0; c < channels; ++c)
    {
      // Each channel gets its own multiple of 997 Hz (997 for the first, 1994 for the second), so
      // swapped channels would differ. The factor 0.5 keeps the peaks well below full scale.
      const double value = 0.5 * std::sin(2.0 * M_PI * 997.0 * (c + 1) * j / 48000.0);
      if (formatTag == kWavFormatFloat)
      {
        const float sample = static_cast<float>(value);
        uint32_t word = 0;
        // Copies the float's bits into an integer, because the bytes are appended from an integer;
        // a cast would convert the value instead.
        std::memcpy(&word, &sample, sizeof word);
        AppendLittleEndian(audio, word, 4);
      }
      else
      {
        // Full scale is 2^(bits-1): at 16 bits that is 32768, so the peak of 0.5 becomes 16384 and
        // fits the sample. Negative samples wrap to their two's complement pattern in the unsigned
        // cast.
        const auto sample = static_cast<int64_t>(std::lround(value * static_cast<double>(1u << (bits - 1))));
        AppendLittleEndian(audio, static_cast<uint64_t>(sample), bits / 8);
      }
    }
  // The larger count goes into the header. With 200 frames present and 100000 declared, it
  // promises 100000, while the default of 0 leaves the real count in place.
  const uint64_t promised = std::max(frames, declaredFrames);
  const uint64_t dataBytes = promised * format.BlockAlign();
  // A file that promises more ends within its audio, so no trailer follows; one after the short
  // audio would be taken for samples.
  return WavHeaderBytes(format, bext, dataBytes, promised) + audio +
         (declaredFrames > frames ? std::string() : WavTrailerBytes(format, dataBytes));
}

std::string BextWithTimeReference(uint64_t timeReference)
{
  BextFields bext;
  bext.description = "seed";
  bext.originator = "fuzz";
  bext.timeReference = timeReference;
  return bext.Bytes();
}

void AddAudioFileSeeds(std::vector<ReaderInput>& seeds)
{
  // The mode is packed into the input together with the file, so one byte string carries both to
  // the check.
  const auto add = [&seeds](const char* name, AudioFileMode mode, const std::string& file)
  { seeds.push_back({"audio_file", name, AudioFileInput(mode, file)}); };
  add("wav-16", AudioFileMode::Wav, WavFile(WavContainer::Riff, kWavFormatPcm, 16, 2, 300));
  add("wav-24-bext", AudioFileMode::Wav,
      WavFile(WavContainer::Riff, kWavFormatPcm, 24, 2, 300, BextWithTimeReference(48000)));
  add("wav-32f", AudioFileMode::Wav, WavFile(WavContainer::Riff, kWavFormatFloat, 32, 2, 300));
  // 200 real frames under a header for 100000: the reader meets the end of the file long before
  // the declared end of the data.
  add("wav-promises-more", AudioFileMode::Wav, WavFile(WavContainer::Riff, kWavFormatPcm, 16, 2, 200, {}, 100000));
  add("rf64-24", AudioFileMode::Rf64, WavFile(WavContainer::Rf64, kWavFormatPcm, 24, 2, 300));
  add("w64-16-bext", AudioFileMode::W64,
      WavFile(WavContainer::W64, kWavFormatPcm, 16, 2, 300, BextWithTimeReference(96000)));
  add("w64-promises-more", AudioFileMode::W64, WavFile(WavContainer::W64, kWavFormatPcm, 16, 1, 200, {}, 100000));
  add("fallback-wav", AudioFileMode::NoExtension, WavFile(WavContainer::Riff, kWavFormatPcm, 16, 2, 300));
  // The multi-mono inputs carry several files in one; the same file is used for each channel.
  const std::string mono = WavFile(WavContainer::Riff, kWavFormatPcm, 16, 1, 300);
  const std::string monoBext = WavFile(WavContainer::Riff, kWavFormatPcm, 16, 1, 300, BextWithTimeReference(1));
  seeds.push_back({"audio_file", "multi-mono-2", MultiMonoInput(false, mono, mono)});
  seeds.push_back({"audio_file", "multi-mono-3-given-order", MultiMonoInput(true, monoBext, monoBext, monoBext)});
}
} // namespace

const std::vector<std::string>& ReaderTargets()
{
  // Built once on the first call and kept for the whole run, so the returned reference stays
  // valid.
  static const std::vector<std::string> targets = {"audio_file", "settings_file", "custom_preset",  "legacy_preset",
                                                   "global_settings", "settings_store", "drop",
                                                   "font_file", "news_answer", "command_line"};
  return targets;
}

std::vector<ReaderInput> ReaderSeeds(Quorvan_Meter& meter)
{
  // Serialized once and shared by the settings file and preset seeds below, which differ only in
  // the container around it.
  const std::string block = ParameterBlock(meter);
  const int version = static_cast<int>(kPlugVersion);
  std::vector<ReaderInput> seeds;
  seeds.push_back({"settings_file", "current", BuildSettingsFileText(version, "My Preset", block)});
  seeds.push_back({"settings_file", "fnv", BuildSettingsFileText(kLastFnvChecksumVersion, "Older", block)});
  seeds.push_back({"settings_file", "legacy", LegacyPresetText(block)});
  seeds.push_back({"custom_preset", "current", BuildSettingsFileText(version, "My Preset", block)});
  seeds.push_back({"legacy_preset", "legacy", LegacyPresetText(block)});
  // Parameter 3 appears twice, with 30.0 and 60.0, and each of the three flags is used, so the
  // round trip has to keep duplicates and their order.
  seeds.push_back({"global_settings", "records",
                   GlobalSettings::EncodeBody({{3, 30.0, GlobalSettings::kFlagStored},
                                               {68, 1.0, GlobalSettings::kFlagPending},
                                               {5, 0.0, GlobalSettings::kFlagEmpty},
                                               {3, 60.0, GlobalSettings::kFlagStored}})});
  seeds.push_back({"global_settings", "empty", GlobalSettings::EncodeBody({})});
  seeds.push_back({"settings_store", "store", SettingsStore::WriteText(StoreSections())});
  // Covers a comment line, an escaped space and a URI with a host name, with the CRLF line ends of
  // a URI list.
  seeds.push_back({"drop", "uri-list", "# dragged\r\nfile:///tmp/a%20b.wav\r\nfile://localhost/tmp/c.flac\r\n"});
  seeds.push_back({"drop", "html", "<a href=\"file:///tmp/Some%20Track.wav\">Some Track</a>"});
  seeds.push_back({"drop", "path", "/tmp/take 1.wav\n"});
  const EmbeddedFont& regular = EmbeddedOpenSansFonts()[0];
  seeds.push_back({"font_file", "open-sans", std::string(reinterpret_cast<const char*>(regular.data), regular.size)});
  const EmbeddedFont& pixel = EmbeddedPixelFont();
  seeds.push_back({"font_file", "pixel", std::string(reinterpret_cast<const char*>(pixel.data), pixel.size)});
  seeds.push_back({"news_answer", "newer-release", NewsAnswer("20515", "1")});
  seeds.push_back({"news_answer", "same-release-newer-news", NewsAnswer("20514", "2")});
  seeds.push_back({"news_answer", "no-news-version", NewsAnswer("20600", "")});
  // The trailing letter makes the first version a damaged number beside an intact second one.
  seeds.push_back({"news_answer", "damaged-number", NewsAnswer("20600x", "5")});
  // Shows both ways of giving a value: as the following arguments and joined with "=". The preset
  // name holds a space, which is no separator since arguments are split at NUL.
  seeds.push_back({"command_line", "analyse",
                   JoinArguments({"qvm2", "--input-file-path", "/in/a.wav", "/in/b.wav", "--preset-name=EBU R128",
                                  "--print-result"})});
  // Repeats --export-type with another value, so an option given more than once is among the
  // starting inputs.
  seeds.push_back({"command_line", "export-and-normalize",
                   JoinArguments({"qvm2", "--input-file-path", "/in/a.wav", "--export-type", "PDF", "--export-type",
                                  "PNG", "--export-folder-path", "/out/", "--export-file-name", "Take 1",
                                  "--normalize", "--normalize-folder-path", "/out/n", "--rename-normalized-file",
                                  "disabled", "--preset-import-path", "/in/preset"})});
  seeds.push_back({"command_line", "help", JoinArguments({"qvm2", "--help"})});
  AddAudioFileSeeds(seeds);
  return seeds;
}

std::string CheckReaderInput(Quorvan_Meter& meter, const ReaderInput& input, const std::string& folder)
{
  // A view of the input's own bytes, which the caller keeps alive for the length of the call.
  const std::string_view bytes = input.bytes;
  if (input.target == "audio_file")
    return CheckAudioFileBytes(bytes, folder);
  if (input.target == "settings_file")
    return CheckSettingsFileBytes(bytes, folder);
  if (input.target == "custom_preset")
    return CheckCustomPresetBytes(meter, bytes);
  if (input.target == "legacy_preset")
    return CheckLegacyPresetBytes(meter, bytes);
  if (input.target == "global_settings")
    return CheckGlobalSettingsBytes(meter, bytes);
  if (input.target == "settings_store")
    return CheckSettingsStoreText(bytes);
  if (input.target == "drop")
    return CheckDropText(bytes);
  if (input.target == "font_file")
    return CheckFontFileBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (input.target == "command_line")
    return CheckCommandLineBytes(bytes);
  if (input.target == "news_answer")
    return CheckNewsAnswerBytes(meter, bytes);
  // An unknown name is reported as a failure, so a misspelled target cannot pass as a check that
  // found nothing.
  return "no reader target named " + input.target;
}
