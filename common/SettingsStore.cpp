/*
 * Holds entries by section and key in memory and keeps them in step with a text file that other
 * processes write too. Loading reads the file, unscrambles it if asked, and ParseText turns it
 * into sections of typed entries. The setters change memory only and leave change marks; Save then
 * locks and rereads the file, merges the store into it, writes the result and adopts it as the new
 * contents. The functions named Locked and the entry lookups expect the caller to hold mMutex,
 * which is not recursive.
 */
#include "common/SettingsStore.h"

#include "platform/posix/FileLock.h"

#include <charconv>
#include <cmath>
#include <system_error>

// Shared by every program, because all of them read the same file.
const char kSettingsScrambleKey[] = "Quorvan Meter 2 / per-user settings / 7f3c91a4-52d8-4e0b-b6a1-0c9de2f87351";

namespace
{
// Accepts digits, "-" and "." in whatever order and counts the dots, so "1-2" passes while "1e5"
// and "+5" do not. Whether the characters form a number is left to from_chars.
bool OnlyNumberCharacters(const std::string& text, int& dots)
{
  dots = 0;
  for (char c : text)
  {
    if (c == '.')
      ++dots;
    else if (c != '-' && (c < '0' || c > '9'))
      return false;
  }
  return true;
}

// Types an entry read from the file from its value text; the text itself stays
// as it was read so an untouched entry is written back unchanged.
void TypeFromText(SettingsStore::Entry& entry)
{
  const std::string& text = entry.valueText;
  int dots = 0;
  if (text.empty())
  {
    // An empty value counts as the integer 0, so GetBool gives false for it and not the fallback.
    entry.kind = SettingsStore::kEntryInteger;
    entry.integerValue = 0;
    return;
  }
  if (!OnlyNumberCharacters(text, dots) || dots > 1)
  {
    entry.kind = SettingsStore::kEntryText;
    return;
  }
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (dots == 0)
  {
    entry.kind = SettingsStore::kEntryInteger;
    int64_t value = 0;
    // The leading part as far as it parses; nothing or an overflow stores no value.
    const auto result = std::from_chars(first, last, value);
    entry.integerValue = result.ec == std::errc() ? value : 0;
    return;
  }
  entry.kind = SettingsStore::kEntryReal;
  double value = 0.0;
  // from_chars ignores the locale: "." is the separator everywhere.
  const auto result = std::from_chars(first, last, value, std::chars_format::fixed);
  entry.realValue = result.ec == std::errc() ? value : 0.0;
}
} // namespace

void SettingsStore::Open(const std::string& path, bool scramble, const std::string& key)
{
  std::lock_guard<std::mutex> lock(mMutex);
  mPath = path;
  mScramble = scramble;
  mKey = key;
  mLoaded = LoadFileLocked(mPath, mSections, true);
}

// Memory holds plain text, so the new setting first matters at the next load or save; the file is
// not rewritten here.
void SettingsStore::SetScrambling(bool scramble, const std::string& key)
{
  std::lock_guard<std::mutex> lock(mMutex);
  mScramble = scramble;
  mKey = key;
}

bool SettingsStore::LoadFile(const std::string& path, Sections& destination, bool retry) const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return LoadFileLocked(path, destination, retry);
}

// The caller holds mMutex. A failed read returns before destination is assigned, so its former
// sections survive.
bool SettingsStore::LoadFileLocked(const std::string& path, Sections& destination, bool retry) const
{
  std::string text;
  if (!ReadWholeFile(mTiming, path, text, retry))
    return false;
  if (ScramblingActive())
    ScrambleText(text, mKey);
  destination = ParseText(text);
  return true;
}

bool SettingsStore::Reload()
{
  std::lock_guard<std::mutex> lock(mMutex);
  const bool loaded = LoadFileLocked(mPath, mSections, false);
  // A failed Reload does not undo an earlier successful load.
  mLoaded = mLoaded || loaded;
  return loaded;
}

bool SettingsStore::Save(bool ignoreBackoff)
{
  std::lock_guard<std::mutex> lock(mMutex);
  return SaveLocked(ignoreBackoff);
}

bool SettingsStore::SaveLocked(bool ignoreBackoff)
{
  if (!mChanged)
    return true;
  const auto now = mClock();
  // Calls within the waiting time fail at once and do not lengthen it. ignoreBackoff skips the
  // wait, yet a failure of such a call still counts.
  if (!ignoreBackoff && mSaveBackoff.count() > 0 && now < mNextSaveAttempt)
    return false;

  const auto failed = [&] {
    // The wait starts at kFirstSaveBackoff and doubles with each further failure up to
    // kMaxSaveBackoff; a successful save resets it.
    mSaveBackoff = mSaveBackoff.count() == 0 ? kFirstSaveBackoff : std::min(mSaveBackoff * 2, kMaxSaveBackoff);
    mNextSaveAttempt = now + mSaveBackoff;
    return false;
  };

  // Other processes merge into the same file: between our read and our rename none may
  // write, or its values would be lost (and ours marked saved).
  const FileLock fileLock(mPath);
  if (!fileLock.Held())
    return failed();
  // Stays empty when there is no file yet; the merge then yields the whole store.
  std::string text;
  if (FileExistsUTF8(mPath) && !ReadWholeFile(mTiming, mPath, text, false))
    return failed(); // vanished or unreadable: never overwrite what we could not merge
  if (ScramblingActive())
    ScrambleText(text, mKey);

  // Merge into a copy: only a written file may clear this store's change marks.
  Sections merged = ParseText(text);
  MergeMissing(merged, mSections);
  std::string output = WriteText(merged);
  if (ScramblingActive())
    ScrambleText(output, mKey);
  if (!SaveTextFileSafely(mTiming, mPath, output, false))
    return failed();

  // This also brings in what other processes wrote since the last load.
  mSections = std::move(merged);
  mChanged = false;
  mSaveBackoff = std::chrono::milliseconds(0);
  return true;
}

// The pointer leads into mSections and holds only until entries are added or the sections
// replaced, so use it under the same lock.
const SettingsStore::Entry* SettingsStore::FindEntry(const std::string& section, const std::string& key) const
{
  const int s = FindSection(mSections, section);
  if (s < 0)
    return nullptr;
  const int k = FindKey(mSections, s, key);
  return k < 0 ? nullptr : &mSections[static_cast<size_t>(s)].entries[static_cast<size_t>(k)];
}

SettingsStore::Entry& SettingsStore::FindOrAddEntry(const std::string& section, const std::string& key)
{
  int s = FindSection(mSections, section);
  if (s < 0)
  {
    mSections.push_back(Section{section, {}});
    s = static_cast<int>(mSections.size()) - 1;
  }
  // Bound only after the push_back above, which may move the sections.
  Section& target = mSections[static_cast<size_t>(s)];
  const int k = FindKey(mSections, s, key);
  if (k >= 0)
    return target.entries[static_cast<size_t>(k)];
  Entry entry;
  entry.key = key;
  target.entries.push_back(std::move(entry));
  return target.entries.back();
}

std::string SettingsStore::GetString(const std::string& section, const std::string& key,
                                     const std::string& fallback) const
{
  std::lock_guard<std::mutex> lock(mMutex);
  const Entry* entry = FindEntry(section, key);
  return entry ? entry->valueText : fallback;
}

bool SettingsStore::GetBool(const std::string& section, const std::string& key, bool fallback) const
{
  std::lock_guard<std::mutex> lock(mMutex);
  const Entry* entry = FindEntry(section, key);
  return entry ? entry->integerValue != 0 : fallback;
}

int32_t SettingsStore::GetInt(const std::string& section, const std::string& key, int32_t fallback) const
{
  std::lock_guard<std::mutex> lock(mMutex);
  const Entry* entry = FindEntry(section, key);
  // Keeps the low 32 bits: 4294967297 reads as 1.
  return entry ? static_cast<int32_t>(static_cast<uint32_t>(entry->integerValue)) : fallback;
}

int64_t SettingsStore::GetInt64(const std::string& section, const std::string& key, int64_t fallback) const
{
  std::lock_guard<std::mutex> lock(mMutex);
  const Entry* entry = FindEntry(section, key);
  return entry ? entry->integerValue : fallback;
}

double SettingsStore::GetReal(const std::string& section, const std::string& key, double fallback) const
{
  std::lock_guard<std::mutex> lock(mMutex);
  const Entry* entry = FindEntry(section, key);
  if (!entry)
    return fallback;
  return entry->kind == kEntryInteger ? static_cast<double>(entry->integerValue) : entry->realValue;
}

void SettingsStore::SetString(const std::string& section, const std::string& key, const std::string& text)
{
  std::lock_guard<std::mutex> lock(mMutex);
  Entry& entry = FindOrAddEntry(section, key);
  // The kind test matters for a key just added: its empty text would equal an empty new value, and
  // the entry would not be marked for saving.
  if (entry.kind != kEntryNew && entry.valueText == text)
    return;
  entry.kind = kEntryText;
  entry.valueText = text;
  entry.changed = true;
  mChanged = true;
}

void SettingsStore::SetBool(const std::string& section, const std::string& key, bool value)
{
  // No lock here: SetInt64 takes mMutex, and the same thread must not lock it twice.
  SetInt64(section, key, value ? 1 : 0);
}

void SettingsStore::SetInt(const std::string& section, const std::string& key, int32_t value)
{
  SetInt64(section, key, value);
}

void SettingsStore::SetInt64(const std::string& section, const std::string& key, int64_t value)
{
  std::lock_guard<std::mutex> lock(mMutex);
  Entry& entry = FindOrAddEntry(section, key);
  if (entry.kind != kEntryNew && entry.integerValue == value)
    return;
  entry.kind = kEntryInteger;
  entry.integerValue = value;
  entry.valueText = FormatInteger(value);
  entry.changed = true;
  mChanged = true;
}

void SettingsStore::SetReal(const std::string& section, const std::string& key, float value)
{
  // Tested before the lookup, so an infinity or NaN does not even add the key. Written out as
  // letters, it would read back as text.
  if (!std::isfinite(value))
    return;
  std::lock_guard<std::mutex> lock(mMutex);
  Entry& entry = FindOrAddEntry(section, key);
  // Compared as floats: a value read from the file is the float's exact text.
  if (entry.kind != kEntryNew && static_cast<float>(entry.realValue) == value)
    return;
  entry.kind = kEntryReal;
  // Widening 0.1f gives a slightly different double than parsing "0.1" from the file does; only
  // the cast in the comparison above makes the two equal.
  entry.realValue = value;
  entry.valueText = FormatReal(value);
  entry.changed = true;
  mChanged = true;
}

bool SettingsStore::HasKey(const std::string& section, const std::string& key) const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return FindEntry(section, key) != nullptr;
}

bool SettingsStore::ClearAndWriteEmpty()
{
  std::lock_guard<std::mutex> lock(mMutex);
  // Nothing is merged first, so the values of other processes go too. If the file lock cannot be
  // had, the store is already empty while the file is untouched.
  mSections.clear();
  mChanged = false;
  mSaveBackoff = std::chrono::milliseconds{0};
  const FileLock fileLock(mPath);
  if (!fileLock.Held())
    return false;
  // Scrambling an empty text leaves it empty.
  return SaveTextFileSafely(mTiming, mPath, std::string(), false);
}

bool SettingsStore::IsLoaded() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mLoaded;
}

bool SettingsStore::HasChanges() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mChanged;
}

std::string SettingsStore::GetPath() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mPath;
}

SettingsStore::Sections SettingsStore::GetSections() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mSections;
}

void SettingsStore::SetClock(Clock clock)
{
  std::lock_guard<std::mutex> lock(mMutex);
  // SaveLocked calls the clock while holding mMutex, so the clock must not call back into this
  // store.
  mClock = std::move(clock);
}

// Finds the first section of exactly this name. ParseText keeps a section that the file repeats,
// but lookups do not reach the entries of the later one.
int SettingsStore::FindSection(const Sections& sections, const std::string& name)
{
  for (size_t i = 0; i < sections.size(); ++i)
    if (sections[i].name == name)
      return static_cast<int>(i);
  return -1;
}

int SettingsStore::FindKey(const Sections& sections, int sectionIndex, const std::string& key)
{
  if (sectionIndex < 0 || static_cast<size_t>(sectionIndex) >= sections.size())
    return -1;
  const std::vector<Entry>& entries = sections[static_cast<size_t>(sectionIndex)].entries;
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].key == key)
      return static_cast<int>(i);
  return -1;
}

// XORs each byte with a number made from a key byte and the position, so a second run with the
// same key restores the text. The key "A" (65) turns "a" (97) at position 0 into 97 ^ 65 = 32; at
// position 100 the number is 165 % 128 = 37.
void SettingsStore::ScrambleText(std::string& text, const std::string& key)
{
  if (key.empty())
    return;
  const size_t keyLength = key.size();
  for (size_t i = 0; i < text.size(); ++i)
  {
    // Wraps like the 32-bit position counter of the stored format.
    const int32_t position = static_cast<int32_t>(static_cast<uint32_t>(i));
    // int8_t fixes the sign of key bytes above 127; plain char is unsigned on some platforms, and
    // the stored bytes would differ there.
    const int32_t c = static_cast<int32_t>(static_cast<int8_t>(key[i % keyLength])) + position;
    const int32_t r = c % 128;
    text[i] = static_cast<char>(static_cast<uint8_t>(text[i]) ^ static_cast<uint8_t>(r & 0xFF));
  }
}

// Makes one pass, with a state that says where the next character belongs. In the lines "[A]" and
// "b=5", "[" adds a section, "A" goes to its name, "b" at the line start opens an entry, "="
// switches to its value and "5" is appended there. The order of the tests matters: structural
// characters are tried before the branches that append.
SettingsStore::Sections SettingsStore::ParseText(const std::string& text)
{
  enum class State
  {
    None,
    SectionName,
    Key,
    Value,
    BracedValue,
  };
  Sections sections;
  State state = State::None;
  char previous = ' ';
  for (size_t i = 0; i < text.size(); ++i)
  {
    const char c = text[i];
    // A CR of a CR LF line end (a file that passed through a Windows tool or a
    // web server) belongs to the line end, not to the value.
    if (c == '\r' && state != State::BracedValue && i + 1 < text.size() && text[i + 1] == '\n')
      continue;
    // Fetched anew for each character because push_back may move the entries; null until the
    // current section has its first one.
    Entry* entry = sections.empty() || sections.back().entries.empty() ? nullptr : &sections.back().entries.back();
    // Brackets inside a value belong to it: a folder such as "Mixes [2026]" must read back
    // whole, not as a cut value and a stray section.
    const bool inValue = state == State::Value || state == State::BracedValue;
    if (c == '[' && !inValue)
    {
      sections.push_back(Section{});
      state = State::SectionName;
    }
    else if (c == ']' && !inValue)
    {
      state = State::None;
    }
    else if (c == '\n' && state != State::BracedValue)
    {
      state = State::None;
    }
    else if (previous == '\n' && state != State::BracedValue)
    {
      // Lines before the first section are ignored; the rest of the file still counts.
      if (!sections.empty())
      {
        Entry fresh;
        fresh.key.push_back(c);
        sections.back().entries.push_back(std::move(fresh));
        state = State::Key;
      }
    }
    else if (c == '=' && state == State::Key)
    {
      state = State::Value;
    }
    else if (c == '{' && state == State::Value && previous == '=' && entry && entry->valueText.empty())
    {
      // Only a brace right after the first "=" opens a braced value. In "a=={" the value already
      // holds "=", so the brace is ordinary text.
      entry->kind = kEntryBracedText;
      state = State::BracedValue;
    }
    else if (c == '}' && state == State::BracedValue)
    {
      state = State::None;
    }
    else if (state == State::SectionName)
    {
      sections.back().name.push_back(c);
    }
    else if (state == State::Key && entry)
    {
      entry->key.push_back(c);
    }
    else if ((state == State::Value || state == State::BracedValue) && entry)
    {
      entry->valueText.push_back(c);
    }
    previous = c;
  }
  // Braced entries keep their kind, so "{12}" stays text. A line without "=" has an empty value
  // and becomes the integer 0.
  for (Section& section : sections)
    for (Entry& entry : section.entries)
      if (entry.kind == kEntryNew)
        TypeFromText(entry);
  return sections;
}

std::string SettingsStore::WriteText(const Sections& sections)
{
  std::string out;
  for (const Section& section : sections)
  {
    out += '[';
    out += section.name;
    out += "]\n";
    for (const Entry& entry : section.entries)
    {
      out += entry.key;
      out += '=';
      // A value ending in CR keeps it only inside braces: before the line end it would read as
      // a CR LF line end.
      if (entry.kind == kEntryBracedText || entry.valueText.find('\n') != std::string::npos ||
          (!entry.valueText.empty() && entry.valueText.back() == '\r'))
      {
        // Without braces a newline would end the value, and the rest would read as a new key.
        out += '{';
        out += entry.valueText;
        out += '}';
      }
      else if (entry.kind != kEntryNew)
      {
        out += entry.valueText;
      }
      out += '\n';
    }
  }
  return out;
}

// The file wins except for entries changed here. With a=1, b=2 in the file and a=5 (changed), b=3
// (unchanged), c=4 in the store, the result is a=5, b=2, c=4. A key that another process removed
// therefore comes back from the store.
void SettingsStore::MergeMissing(Sections& file, const Sections& store)
{
  for (const Section& section : store)
  {
    int s = FindSection(file, section.name);
    if (s < 0)
    {
      file.push_back(Section{section.name, {}});
      s = static_cast<int>(file.size()) - 1;
    }
    for (const Entry& entry : section.entries)
    {
      const int k = FindKey(file, s, entry.key);
      std::vector<Entry>& target = file[static_cast<size_t>(s)].entries;
      if (k < 0)
      {
        target.push_back(entry);
        target.back().changed = false;
      }
      else if (entry.changed)
      {
        target[static_cast<size_t>(k)] = entry;
        target[static_cast<size_t>(k)].changed = false;
      }
    }
  }
}

// Fixed notation is required: TypeFromText would take an exponent form such as "1e+20" for text.
// The value 3 gives "3" and then "3.0"; 0.1 gives "0.1".
std::string SettingsStore::FormatReal(float value)
{
  // Shortest fixed-notation text that reads back as the same float; from_chars
  // and to_chars ignore the locale.
  char buffer[128];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed);
  std::string text = result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0");
  if (text.find('.') == std::string::npos)
    text += ".0"; // exactly one "." keeps it a real when read back
  return text;
}

std::string SettingsStore::FormatInteger(int64_t value)
{
  char buffer[32];
  // The longest value, -9223372036854775808, has 20 characters, so the buffer suffices and the
  // error code needs no test.
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  return std::string(buffer, result.ptr);
}
