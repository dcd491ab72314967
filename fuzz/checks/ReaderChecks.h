#pragma once
// What every reader of outside input must hold for any bytes it is handed: no crash, a clear
// failure that changes nothing, and, where the reader has a writer, a round trip that gives
// back what was read. The libFuzzer targets abort on a broken property; the test suite replays
// the kept seeds and findings through the same checks. Each check returns an empty text when
// every property held, else what broke.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class Quorvan_Meter;

// The settings file container: the header split, the checksum rule and ReadSettingsFile on the
// bytes as a file in `folder`.
std::string CheckSettingsFileBytes(std::string_view bytes, const std::string& folder);

// The bytes as a custom preset file, loaded into the meter: a refused file changes no
// parameter, and every parameter ends inside its range.
std::string CheckCustomPresetBytes(Quorvan_Meter& meter, std::string_view bytes);

// The bytes as legacy preset file 1 ("Custom Preset 1" in the settings folder).
std::string CheckLegacyPresetBytes(Quorvan_Meter& meter, std::string_view bytes);

// The bytes as the body of "Settings-Global": a decoded body encodes and decodes to the same
// records. Then the bytes as the whole file, loaded into the meter.
std::string CheckGlobalSettingsBytes(Quorvan_Meter& meter, std::string_view bytes);

// The "Settings" / "News" text store: the parsed text written back parses to the same entries,
// plainly and scrambled.
std::string CheckSettingsStoreText(std::string_view bytes);

// The bytes as a downloaded "News" answer, processed by the meter's news panel: an answer that
// carries neither version changes no setting and opens nothing, the panel opens only for a
// complete answer, the versions stored are those of the strict reader, and the answer written
// back by the store reads the same news keys.
std::string CheckNewsAnswerBytes(Quorvan_Meter& meter, std::string_view bytes);

// What a drop or the clipboard delivers: the dropped-text path finder and the URI list.
// Every path taken from a file URI is absolute, holds no NUL and survives its own URI.
std::string CheckDropText(std::string_view bytes);

// A font file or collection: every face the reader finds reads inside the data.
std::string CheckFontFileBytes(const uint8_t* data, size_t size);
