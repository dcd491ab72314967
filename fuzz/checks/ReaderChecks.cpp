/*
 * Feeds arbitrary bytes to the meter's readers and returns an empty text when the properties hold,
 * or a text naming the first that broke. The checks that need a file write the bytes to a scratch
 * path and run the real loader on it. They then compare the outcome with a second source: the pure
 * parser, a snapshot of the parameters taken before the load, or a round trip through the matching
 * writer. The meter passed in is shared state: a load leaves its values and files behind, so each
 * check takes its own starting snapshot or sets its own starting values first.
 */
#include "fuzz/checks/ReaderChecks.h"

#include "fuzz/checks/ScratchFile.h"

#include "WDL/IPlug/IPlugConfig.h"
#include "common/SettingsStore.h"
#include "meter/Quorvan_Meter.h"
#include "meter/core/SettingsStores.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/news/NewsKeys.h"
#include "meter/news/NewsPannel.h"
#include "meter/core/ParameterTable.h"
#include "meter/presets/CustomPresets.h"
#include "meter/presets/GlobalSettings.h"
#include "meter/presets/SettingsFile.h"
#include "platform/posix/PathUtils.h"
#include "platform/posix/FileUri.h"
#include "qgraphics/FontFileInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

namespace
{
// Files written by current versions carry a CRC-32 checksum.
constexpr int kCurrentWriterVersion = static_cast<int>(kPlugVersion);

// Takes the values in parameter index order, so a snapshot can later be compared or put back by
// index on the same meter.
std::vector<double> ParameterValues(const Quorvan_Meter& meter)
{
  std::vector<double> values(static_cast<size_t>(meter.NParams()));
  for (int i = 0; i < meter.NParams(); ++i)
    values[static_cast<size_t>(i)] = meter.GetParam(i)->Value();
  return values;
}

bool SameValue(double a, double b)
{
  return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string ParametersInRange(const Quorvan_Meter& meter)
{
  // The finite test has to stand beside the bounds, because a NaN compares false against both the
  // minimum and the maximum and would pass them. A value equal to either bound is in range.
  for (int i = 0; i < meter.NParams(); ++i)
  {
    const IParam* param = meter.GetParam(i);
    const double value = param->Value();
    if (!std::isfinite(value) || value < param->GetMin() || value > param->GetMax())
      return "parameter " + std::to_string(i) + " left its range";
  }
  return {};
}

// The snapshot must come from the same meter through ParameterValues, since it is indexed by
// parameter without a size check.
std::string UnchangedSince(const Quorvan_Meter& meter, const std::vector<double>& before)
{
  for (int i = 0; i < meter.NParams(); ++i)
    if (!SameValue(meter.GetParam(i)->Value(), before[static_cast<size_t>(i)]))
      return "a refused file changed parameter " + std::to_string(i);
  return {};
}

// Order counts: the same records in another sequence are a difference, which also keeps duplicates
// of one parameter index apart.
bool SameRecords(const std::vector<GlobalRecord>& a, const std::vector<GlobalRecord>& b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].paramIdx != b[i].paramIdx || a[i].flag != b[i].flag || !SameValue(a[i].value, b[i].value))
      return false;
  return true;
}

// Sections and entries must match in order. Only names, keys, kinds and the value text are
// compared; the numeric fields of an entry are left out.
bool SameSections(const SettingsStore::Sections& a, const SettingsStore::Sections& b)
{
  if (a.size() != b.size())
    return false;
  for (size_t s = 0; s < a.size(); ++s)
  {
    if (a[s].name != b[s].name || a[s].entries.size() != b[s].entries.size())
      return false;
    for (size_t e = 0; e < a[s].entries.size(); ++e)
    {
      const SettingsStore::Entry& x = a[s].entries[e];
      const SettingsStore::Entry& y = b[s].entries[e];
      // Text may come back braced (a value the plain form cannot hold); it reads the same.
      const bool bothText = (x.kind == SettingsStore::kEntryText || x.kind == SettingsStore::kEntryBracedText) &&
                            (y.kind == SettingsStore::kEntryText || y.kind == SettingsStore::kEntryBracedText);
      if (x.key != y.key || (x.kind != y.kind && !bothText) || x.valueText != y.valueText)
        return false;
    }
  }
  return true;
}

// The one value the store's format cannot hold: a "}" in a value that must be braced (it spans
// lines or ends in a CR), since the braced form ends at the first "}".
bool WritableSections(const SettingsStore::Sections& sections)
{
  for (const SettingsStore::Section& section : sections)
    for (const SettingsStore::Entry& entry : section.entries)
    {
      const std::string& value = entry.valueText;
      // Braces are needed for text already marked so, for text with a line feed, and for a
      // trailing CR. So "a}b" passes as plain text, but "a}\nb" makes the sections unwritable.
      const bool braced = entry.kind == SettingsStore::kEntryBracedText || value.find('\n') != std::string::npos ||
                          (!value.empty() && value.back() == '\r');
      if (braced && value.find('}') != std::string::npos)
        return false;
    }
  return true;
}

// A text key of section "News" as the panel reads it (empty when absent).
std::string NewsText(const SettingsStore::Sections& sections, const char* key)
{
  // Both lookups give a negative index when nothing is found, and the key is looked up only after
  // the section was, so no negative index reaches the vectors.
  const int s = SettingsStore::FindSection(sections, news_keys::kNewsSection);
  const int k = s < 0 ? -1 : SettingsStore::FindKey(sections, s, key);
  return k < 0 ? std::string() : sections[static_cast<size_t>(s)].entries[static_cast<size_t>(k)].valueText;
}
} // namespace

std::string CheckSettingsFileBytes(std::string_view bytes, const std::string& folder)
{
  SettingsFileText current;
  const bool split = SplitSettingsFileText(bytes, 3, current);
  // The body is a view into the input, so pointers can be compared: it must start no earlier than
  // the input and end exactly where the input ends.
  if (split && (current.body.data() < bytes.data() || current.body.data() + current.body.size() != bytes.data() + bytes.size()))
    return "the body does not run to the end of the text";
  SettingsFileText legacy;
  // The body must be at least two bytes shorter than the text: of 10 bytes, a body of 8 passes and
  // one of 9 fails.
  if (SplitSettingsFileText(bytes, 4, legacy) && legacy.body.size() + 2 > bytes.size())
    return "a legacy body longer than its text";
  // The result is dropped; the call only has to return for any bytes.
  ParseSettingsVersionLine(bytes);

  const std::string path = folder + "/settings-file";
  if (!WriteScratchFile(path, bytes))
    return {}; // nothing to read back (a full scratch disk is no finding)
  // The outputs start with known content, one byte and "kept", so that a refusal that touches them
  // shows, and so does a successful read that overwrites instead of appending.
  StateChunk chunk;
  chunk.PutBytes("x", 1);
  std::string name = "kept";
  const bool read = ReadSettingsFile(path, chunk, &name);
  // The expected outcome comes from the in-memory split and checksum, and the file reader must
  // agree with it in both directions.
  const bool verifies = split && SettingsFileChecksumMatches(current);
  if (read != verifies)
    return read ? "a file that does not verify was read" : "a verifying file was refused";
  if (!read)
  {
    if (chunk.Size() != 1 || name != "kept")
      return "a refused file changed its outputs";
    return {};
  }
  // The body is expected behind the byte put in first, so a 10-byte body makes a chunk of 11 and
  // the comparison starts at offset 1.
  if (chunk.Size() != 1 + static_cast<int>(current.body.size()) ||
      std::memcmp(chunk.GetData() + 1, current.body.data(), current.body.size()) != 0)
    return "the body read differs from the file's";
  if (name != "kept" + std::string(current.name))
    return "the name read differs from the file's";
  return {};
}

std::string CheckCustomPresetBytes(Quorvan_Meter& meter, std::string_view bytes)
{
  const std::string path = GetSettingsFilePath("fuzz-preset", true);
  if (!WriteScratchFile(path, bytes))
    return {};
  // The snapshot has to precede the load, as it serves both kinds of refusal below.
  const std::vector<double> before = ParameterValues(meter);
  StateChunk probe;
  // Reading the container separately tells the two refusals apart: a file that does not verify
  // must change nothing, while a verifying one with a bad parameter block may reset the meter.
  const bool verifies = ReadSettingsFile(path, probe);
  if (!LoadPresetFile(meter, path, kParamSourceHost))
  {
    if (!verifies)
    {
      if (std::string failure = UnchangedSince(meter, before); !failure.empty())
        return failure;
    }
    else
    {
      // A block cut short: nothing of it stays. The meter ends as after any refused block, the
      // reset to defaults and what the parameter handler derives from it, which a block that
      // can never be read shows.
      const std::vector<double> refused = ParameterValues(meter);
      // Puts the starting values back, so the reference load sets out from the same parameters as
      // the refused one and the two results can be compared.
      for (int i = 0; i < meter.NParams(); ++i)
        meter.GetParam(i)->Set(before[static_cast<size_t>(i)]);
      const std::string reference = GetSettingsFilePath("fuzz-preset-reference", true);
      // A valid container around the two-byte body "xx": it passes the checksum and is refused
      // only for its block.
      if (!WriteScratchFile(reference, BuildSettingsFileText(kCurrentWriterVersion, "reference", "xx")))
        return {};
      if (LoadPresetFile(meter, reference, kParamSourceHost))
        return "the unreadable reference block was taken";
      for (int i = 0; i < meter.NParams(); ++i)
        if (!SameValue(refused[static_cast<size_t>(i)], meter.GetParam(i)->Value()))
          return "a refused preset left parameter " + std::to_string(i) + " half loaded";
    }
  }
  return ParametersInRange(meter);
}

std::string CheckLegacyPresetBytes(Quorvan_Meter& meter, std::string_view bytes)
{
  // The path is built for preset 1 and must match the number given to LoadLegacyPreset below, or
  // the bytes would never be read.
  const std::string path = GetLegacyPresetPath(meter, std::string(kLegacyPresetPrefix) + "1");
  if (!WriteScratchFile(path, bytes))
    return {};
  const std::vector<double> before = ParameterValues(meter);
  if (!LoadLegacyPreset(meter, 1))
  {
    if (std::string failure = UnchangedSince(meter, before); !failure.empty())
      return failure;
  }
  return ParametersInRange(meter);
}

std::string CheckGlobalSettingsBytes(Quorvan_Meter& meter, std::string_view bytes)
{
  std::vector<GlobalRecord> records;
  if (GlobalSettings::DecodeBody(bytes, records))
  {
    // Encoding and decoding again must give the same records in the same order, down to the bits
    // of the values.
    std::vector<GlobalRecord> again;
    if (!GlobalSettings::DecodeBody(GlobalSettings::EncodeBody(records), again) || !SameRecords(records, again))
      return "decoded records do not survive their own encoding";
  }
  else if (!records.empty())
  {
    return "a refused body left records behind";
  }

  // The same bytes now go in as the body of a file with a proper header, so that the load gets
  // past the container and reaches the body decoder. Whether they are taken or not, the parameters
  // must end in range.
  GlobalSettings settings(meter, GlobalSettingsExcludedParams());
  const std::string text =
      BuildSettingsFileText(kCurrentWriterVersion, GlobalSettings::kFileDisplayName, bytes);
  if (!WriteScratchFile(settings.GetPath(), text))
    return {};
  settings.Load();
  return ParametersInRange(meter);
}

std::string CheckSettingsStoreText(std::string_view bytes)
{
  const std::string text(bytes);
  const SettingsStore::Sections parsed = SettingsStore::ParseText(text);
  // Text the format cannot write back is left out before the round trip, as a difference there
  // would be expected.
  if (!WritableSections(parsed))
    return {};
  const std::string written = SettingsStore::WriteText(parsed);
  if (!SameSections(parsed, SettingsStore::ParseText(written)))
    return "the text written back parses to other entries";
  // Equal entries are not enough: the written text must also be a fixed point, giving the same
  // bytes when parsed and written once more.
  if (SettingsStore::WriteText(SettingsStore::ParseText(written)) != written)
    return "writing the entries again gives another text";
  return {};
}

std::string CheckNewsAnswerBytes(Quorvan_Meter& meter, std::string_view bytes)
{
  NewsPannel* panel = meter.GetEditorLinks().newsPanel;
  if (panel == nullptr)
    return "the meter has no news panel";
  SettingsStore& settings = meter.GetSettingsStore();
  SettingsStore& news = meter.GetNewsStore();
  // The same start for every input: versions on record and the panel closed.
  constexpr int kStoredAvailable = 20000;
  constexpr int kStoredNews = 3;
  settings.SetInt(kSettingsSection, news_keys::kAvailableVersion, kStoredAvailable);
  settings.SetInt(kSettingsSection, news_keys::kLastNewsVersion, kStoredNews);
  panel->LoadSettings();
  // This write shows that the answer's path takes the bytes; the next one empties the file again
  // for the baseline run.
  if (!WriteScratchFile(news.GetPath(), bytes))
    return "the answer could not be written";
  WriteScratchFile(news.GetPath(), "");
  panel->ProcessNews();
  if (panel->IsOpening())
    return "an empty answer opened the panel";
  // Taken after the empty answer was processed, so a later difference comes from the bytes under
  // test.
  const std::string before = SettingsStore::WriteText(settings.GetSections());

  WriteScratchFile(news.GetPath(), bytes);
  panel->ProcessNews();
  const SettingsStore::Sections parsed = SettingsStore::ParseText(std::string(bytes));
  const news_keys::Versions versions = news_keys::ReadVersions(parsed);
  // The panel reports a missing version as -1, which is what an empty optional is turned into
  // here.
  if (panel->GetAvailableVersion() != versions.available.value_or(-1) ||
      panel->GetNewsVersion() != versions.news.value_or(-1))
    return "the panel read other versions than the strict reader";
  if (panel->IsOpening() && !versions.IsComplete())
    return "an incomplete answer opened the panel";
  if (!versions.available && !versions.news)
  {
    if (SettingsStore::WriteText(settings.GetSections()) != before)
      return "an answer without versions changed the settings";
  }
  // A version the answer lacks must leave the starting value alone: with only an available version
  // of 20600, the settings must hold 20600 and 3.
  if (settings.GetInt(kSettingsSection, news_keys::kAvailableVersion, -1) !=
          versions.available.value_or(kStoredAvailable) ||
      settings.GetInt(kSettingsSection, news_keys::kLastNewsVersion, -1) != versions.news.value_or(kStoredNews))
    return "the stored versions are not those of the answer";

  if (!WritableSections(parsed))
    return {};
  const SettingsStore::Sections back = SettingsStore::ParseText(SettingsStore::WriteText(parsed));
  const news_keys::Versions reread = news_keys::ReadVersions(back);
  if (reread.available != versions.available || reread.news != versions.news)
    return "the answer written back reads other versions";
  // The versions were compared above; these are the texts the panel shows and the button's
  // address. An absent key and an empty one both read as empty here.
  for (const char* key : {news_keys::kTitle, news_keys::kContent, news_keys::kButtonText, news_keys::kSkipButtonText,
                          news_keys::kButtonUrl})
    if (NewsText(parsed, key) != NewsText(back, key))
      return std::string("the answer written back reads another ") + key;
  return {};
}

std::string CheckDropText(std::string_view bytes)
{
  const std::string text(bytes);
  // The result is dropped, as this finder is only required to get through any text; the properties
  // below apply to the URI list.
  ExtractDroppedFilePaths(text);
  for (const std::string& uri : ParseUriList(text))
  {
    std::string path;
    if (!FileUriToPath(uri, path))
      continue;
    if (path.empty() || path[0] != '/')
      return "a file URI gave a relative path";
    if (path.find('\0') != std::string::npos)
      return "a file URI gave a path holding a NUL";
    // Encoding and decoding must be inverse for each accepted path: "/tmp/a b.wav" has to come
    // back with its space.
    std::string back;
    if (!FileUriToPath(PathToFileUri(path), back) || back != path)
      return "a path does not survive its own URI";
  }
  return {};
}

std::string CheckFontFileBytes(const uint8_t* data, size_t size)
{
  const int faces = FontFileInfo::CountFaces(data, size);
  if (faces < 0)
    return "a negative face count";
  // A collection may claim any count; a few faces show whether its directory reads safely.
  const int tried = std::min(faces, 8) + 1;
  // One index past the count is tried on purpose. With 2 faces the loop runs over 0, 1 and 2, and
  // 2 must be invalid; with 0 faces, face 0 must be. A claim of 100 stops after 9 tries.
  for (int face = 0; face < tried; ++face)
  {
    const FontFileInfo info(data, size, face);
    if (!info.IsValid())
      continue;
    if (face >= faces)
      return "a face beyond the count was found";
    if (info.faceData < data || info.faceData >= data + size)
      return "a face outside the data";
    // Only the start of each table is checked here, and an offset equal to the size is already
    // outside.
    if (info.headOffset >= size || info.nameOffset >= size || info.hheaOffset >= size)
      return "a table offset outside the data";
    for (int nameId = 0; nameId < 8; ++nameId)
    {
      // The names are dropped: asking for them makes the reader follow the name table's own
      // offsets and lengths.
      info.GetNameString(nameId, FontFileInfo::NamePlatform::Microsoft);
      info.GetNameString(nameId, FontFileInfo::NamePlatform::Macintosh);
    }
  }
  return {};
}
