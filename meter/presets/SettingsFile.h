#pragma once
// The container of the meter's own settings files (custom presets,
// "Settings-Global", "App-Session"): three text lines (writer version, display
// name, checksum of the body) and an opaque binary body. Files written by any
// program are read by every other, so the layout is fixed byte for byte:
// line feeds only, no byte-order mark, the body runs to the end of the file.
// Nothing here takes a lock or throws; every failure is a false result.

#include <cstdint>
#include <string>
#include <string_view>

#include "WDL/IPlug/StateChunk.h"

// Writers up to this version checksummed with FNV-1a 64 in decimal; later
// ones with CRC-32 in lower-case hexadecimal.
inline constexpr int kLastFnvChecksumVersion = 20505;
// A settings file holds a few kilobytes (a preset, a list of global records); a
// larger file is none of them and is refused before it is read, so a stray or
// hostile file cannot make a reader allocate its size.
inline constexpr int64_t kMaxSettingsFileBytes = int64_t{16} * 1024 * 1024;

// The checksum text of the body for a file of that version.
std::string SettingsFileChecksum(int version, std::string_view body);
// FNV-1a 64 (offset basis 0xcbf29ce484222325, prime 0x100000001b3) as an
// unsigned decimal without leading zeros.
std::string Fnv1a64Decimal(std::string_view bytes);

// A version line read like a C integer parse: leading white space, an optional
// sign, digits, the rest ignored. 0 when there are no digits or the value
// leaves the 32-bit range.
int ParseSettingsVersionLine(std::string_view line);

// The lines of a settings text, and the body behind them.
struct SettingsFileText
{
  int version = 0;           // line 1, parsed
  std::string_view name;     // the display-name line
  std::string_view checksum; // the checksum line
  std::string_view body;     // every byte after the last header line
};

// Cuts `bytes` into `headerLines` lines and the body: 3 for the current format,
// 4 for the legacy preset format (version, an unused line, name, checksum).
// Each line needs at least two bytes left before it, so a body has at least
// two bytes. False for a text of fewer than 2 bytes or a missing line or body.
// The views point into `bytes`. The checksum is not tested here.
bool SplitSettingsFileText(std::string_view bytes, int headerLines, SettingsFileText& out);
// The checksum line equals SettingsFileChecksum(version, body), byte for byte.
bool SettingsFileChecksumMatches(const SettingsFileText& text);

// The whole file, for the readers of settings files (the legacy preset files
// too). False, with `bytes` empty, for a missing or unreadable file, one that
// is not a regular file, or one larger than kMaxSettingsFileBytes.
bool ReadSettingsFileBytes(const std::string& path, std::string& bytes);

// Reads and verifies the file and appends its body to `chunk`; with `name`,
// appends the name line to it. False on a missing, unreadable or oversized
// file, a short or incomplete file or a checksum mismatch (chunk and name then
// untouched).
bool ReadSettingsFile(const std::string& path, StateChunk& chunk, std::string* name = nullptr);
// Clears `name` and puts line 2 of the file into it; no checksum test, so the
// name of a damaged file is still shown.
bool ReadSettingsFileName(const std::string& path, std::string& name);

// The whole text of a settings file written by `writerVersion`
// (major x 10000 + minor x 100 + patch).
std::string BuildSettingsFileText(int writerVersion, std::string_view name, std::string_view body);
// Writes a settings file. False, writing nothing, for a name holding a line
// feed (the file could never be read back) or when the file cannot be written;
// the previous file then stays as it was.
bool WriteSettingsFile(int writerVersion, const std::string& name, const std::string& path,
                       std::string_view body);
bool WriteSettingsChunk(int writerVersion, const std::string& name, const std::string& path,
                        const StateChunk& chunk);
// Replaces the file with exactly these bytes through a temporary file and a
// rename, so a crash or a full disk never leaves a half-written file. True
// when the new content is completely in place.
bool WriteWholeFile(const std::string& path, std::string_view bytes);

// Creates the file with exactly these bytes, never replacing one: the bytes go to a
// temporary file (fsync'd), which is then hard-linked under the new name, so another
// writer's file that appeared meanwhile stays as it is. The temporary file never
// outlives the call.
enum class NewFileResult
{
  Written,
  AlreadyExists,
  Failed,
};
NewFileResult WriteNewWholeFile(const std::string& path, std::string_view bytes);

// The settings folder: the per-user application-data folder, then "Quorvan",
// then "Quorvan Meter 2", without a trailing "/". With createFolders the
// missing levels are created (a failure shows up when a file is written).
std::string GetSettingsFolderPath(bool createFolders);
// GetSettingsFolderPath + "/" + relative.
std::string GetSettingsFilePath(const std::string& relative, bool createFolders);
