#pragma once
// Small per-user settings in a text file of sections and typed key/value
// entries, optionally scrambled on disk. One mutex serialises every operation,
// so any thread may read and write at any time. Several instances may share one
// file: Save merges the file's current content with this instance's changes,
// so keys written by others survive.
//
// File format: "[name]" starts a section; "key=value\n" is an entry (a CR LF
// line end reads like "\n"). Integers
// are decimal, reals are written with "." as the only separator and no
// exponent (locale-independent, enough digits to read back exactly), text as
// is, and text that may span lines as "{text}". Entries this instance did not
// change are written back with exactly the text they were read with.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/posix/FileUtils.h"

// The scrambling key every program uses for the "Settings" file.
extern const char kSettingsScrambleKey[];

class SettingsStore
{
public:
  enum EntryKind : int32_t
  {
    kEntryNew = 0, // no value yet
    kEntryInteger = 1,
    kEntryReal = 2,
    kEntryText = 3,
    kEntryBracedText = 4, // a value that may span lines
  };

  struct Entry
  {
    int32_t kind = kEntryNew;
    std::string key;
    // The value as it is written to the file (for every kind); for kinds 3 and
    // 4 it is the value itself.
    std::string valueText;
    double realValue = 0.0;
    int64_t integerValue = 0;
    bool changed = false; // set by a write, cleared once merged into the file
  };

  struct Section
  {
    std::string name;
    std::vector<Entry> entries;
  };

  using Sections = std::vector<Section>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // After a failed save, the next attempts wait this long (doubling per
  // failure up to the maximum), so a tick-driven save does not hammer the disk.
  static constexpr std::chrono::milliseconds kFirstSaveBackoff{1000};
  static constexpr std::chrono::milliseconds kMaxSaveBackoff{60000};

  SettingsStore() = default;
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;
  // Frees everything; the file is not saved here (owners save first).
  ~SettingsStore() = default;

  // Sets path and scrambling, then loads the file (with retry).
  void Open(const std::string& path, bool scramble, const std::string& key);
  void SetScrambling(bool scramble, const std::string& key);
  // Replaces `destination` (a table of the caller's, not the store's own) with
  // the file's content, read with this store's scrambling; false (destination
  // unchanged) when the file cannot be read.
  bool LoadFile(const std::string& path, Sections& destination, bool retry) const;
  // Re-reads the store's own file without retry (after a download replaced
  // it); the loaded flag keeps an earlier true value.
  bool Reload();

  // Writes the file when something changed since the last successful save,
  // merged with the file's current content. True when nothing needed writing
  // or the write succeeded. After a failure, calls within the back-off time
  // return false without touching the disk unless `ignoreBackoff` is set (the
  // owner's final save before it closes).
  bool Save(bool ignoreBackoff = false);

  std::string GetString(const std::string& section, const std::string& key, const std::string& fallback) const;
  bool GetBool(const std::string& section, const std::string& key, bool fallback) const;
  int32_t GetInt(const std::string& section, const std::string& key, int32_t fallback) const;
  int64_t GetInt64(const std::string& section, const std::string& key, int64_t fallback) const;
  double GetReal(const std::string& section, const std::string& key, double fallback) const;

  void SetString(const std::string& section, const std::string& key, const std::string& text);
  void SetBool(const std::string& section, const std::string& key, bool value);
  void SetInt(const std::string& section, const std::string& key, int32_t value);
  void SetInt64(const std::string& section, const std::string& key, int64_t value);
  // Non-finite values cannot be written as a number and are ignored.
  void SetReal(const std::string& section, const std::string& key, float value);

  // Whether the section holds the key, whatever its kind.
  bool HasKey(const std::string& section, const std::string& key) const;
  // Removes every section and key, writes the file as empty text (safe write, no retry) and
  // clears the changed mark, so no later save merges the old content back. False when the
  // file could not be written (the store is empty all the same).
  bool ClearAndWriteEmpty();

  bool IsLoaded() const;
  bool HasChanges() const;
  std::string GetPath() const;
  // A copy of the sections as they stand.
  Sections GetSections() const;
  // For tests: the clock that times the save back-off.
  void SetClock(Clock clock);

  // First section with that name / first entry of the section with that key
  // (byte-exact comparison); -1 when none.
  static int FindSection(const Sections& sections, const std::string& name);
  static int FindKey(const Sections& sections, int sectionIndex, const std::string& key);

  // XOR with the key, advancing one key byte per text byte; its own inverse.
  static void ScrambleText(std::string& text, const std::string& key);
  static Sections ParseText(const std::string& text);
  static std::string WriteText(const Sections& sections);
  // Merges `store` into `file`: sections and keys missing in the file are
  // appended, entries of the store marked changed overwrite the file's (their
  // marks cleared); keys only the file has remain.
  static void MergeMissing(Sections& file, const Sections& store);

  // Locale-independent number texts as the file holds them.
  static std::string FormatReal(float value);
  static std::string FormatInteger(int64_t value);

private:
  Entry& FindOrAddEntry(const std::string& section, const std::string& key);
  const Entry* FindEntry(const std::string& section, const std::string& key) const;
  bool ScramblingActive() const { return mScramble && !mKey.empty(); }
  bool SaveLocked(bool ignoreBackoff);
  bool LoadFileLocked(const std::string& path, Sections& destination, bool retry) const;

  Sections mSections;
  bool mScramble = false;
  std::string mKey;
  std::string mPath;
  bool mChanged = false;
  mutable std::mutex mMutex;
  bool mLoaded = false;
  FileRetryTiming mTiming{300, 10};
  Clock mClock = [] { return std::chrono::steady_clock::now(); };
  std::chrono::steady_clock::time_point mNextSaveAttempt{};
  std::chrono::milliseconds mSaveBackoff{0};
};
