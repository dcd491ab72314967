#include "fuzz/checks/ReaderSeeds.h"

#include "WDL/IPlug/IPlugConfig.h"
#include "common/SettingsStore.h"
#include "fuzz/checks/ReaderChecks.h"
#include "meter/Quorvan_Meter.h"
#include "meter/presets/CustomPresets.h"
#include "meter/presets/GlobalSettings.h"
#include "meter/presets/SettingsFile.h"
#include "resources/EmbeddedFonts.h"

#include <string_view>

namespace
{
std::string ParameterBlock(Quorvan_Meter& meter)
{
  StateChunk chunk;
  meter.SerializeParams(chunk);
  return std::string(reinterpret_cast<const char*>(chunk.GetData()), static_cast<size_t>(chunk.Size()));
}

std::string LegacyPresetText(const std::string& body)
{
  return "20400\nunused\nOld preset\n" + Fnv1a64Decimal(body) + "\n" + body;
}

SettingsStore::Sections StoreSections()
{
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
} // namespace

const std::vector<std::string>& ReaderTargets()
{
  static const std::vector<std::string> targets = {"settings_file", "custom_preset",  "legacy_preset",
                                                   "global_settings", "settings_store", "drop",
                                                   "font_file"};
  return targets;
}

std::vector<ReaderInput> ReaderSeeds(Quorvan_Meter& meter)
{
  const std::string block = ParameterBlock(meter);
  const int version = static_cast<int>(kPlugVersion);
  std::vector<ReaderInput> seeds;
  seeds.push_back({"settings_file", "current", BuildSettingsFileText(version, "My Preset", block)});
  seeds.push_back({"settings_file", "fnv", BuildSettingsFileText(kLastFnvChecksumVersion, "Older", block)});
  seeds.push_back({"settings_file", "legacy", LegacyPresetText(block)});
  seeds.push_back({"custom_preset", "current", BuildSettingsFileText(version, "My Preset", block)});
  seeds.push_back({"legacy_preset", "legacy", LegacyPresetText(block)});
  seeds.push_back({"global_settings", "records",
                   GlobalSettings::EncodeBody({{3, 30.0, GlobalSettings::kFlagStored},
                                               {68, 1.0, GlobalSettings::kFlagPending},
                                               {5, 0.0, GlobalSettings::kFlagEmpty},
                                               {3, 60.0, GlobalSettings::kFlagStored}})});
  seeds.push_back({"global_settings", "empty", GlobalSettings::EncodeBody({})});
  seeds.push_back({"settings_store", "store", SettingsStore::WriteText(StoreSections())});
  seeds.push_back({"drop", "uri-list", "# dragged\r\nfile:///tmp/a%20b.wav\r\nfile://localhost/tmp/c.flac\r\n"});
  seeds.push_back({"drop", "html", "<a href=\"file:///tmp/Some%20Track.wav\">Some Track</a>"});
  seeds.push_back({"drop", "path", "/tmp/take 1.wav\n"});
  const EmbeddedFont& regular = EmbeddedOpenSansFonts()[0];
  seeds.push_back({"font_file", "open-sans", std::string(reinterpret_cast<const char*>(regular.data), regular.size)});
  const EmbeddedFont& pixel = EmbeddedPixelFont();
  seeds.push_back({"font_file", "pixel", std::string(reinterpret_cast<const char*>(pixel.data), pixel.size)});
  return seeds;
}

std::string CheckReaderInput(Quorvan_Meter& meter, const ReaderInput& input, const std::string& folder)
{
  const std::string_view bytes = input.bytes;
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
  return "no reader target named " + input.target;
}
