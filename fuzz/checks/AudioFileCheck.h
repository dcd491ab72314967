#pragma once
// The audio file reader on any bytes: each input is one file or a multi-mono set of two or
// three files, written to a scratch folder and opened, read to its end, rewound and read again.
// It must give a clear error or a result: a refused file fails with its state and error, a
// taken one reports a supported format and delivers the same frames on both passes.

#include <cstdint>
#include <string>
#include <string_view>

// How the first byte hands the rest to the reader (its value modulo 8).
enum class AudioFileMode : uint8_t
{
  Wav = 0,
  W64 = 1,
  Rf64 = 2,
  Flac = 3,
  Ogg = 4,
  Mp3 = 5,
  // No extension: straight to the fallback decoder.
  NoExtension = 6,
  // The second byte gives the file count (2 + bit 0) and keeps the given order (bit 1); the
  // rest is split into that many equal parts, the last taking what does not divide.
  MultiMono = 7,
};

// The fuzz input that hands `file` to the reader in `mode` (a single-file mode).
std::string AudioFileInput(AudioFileMode mode, std::string_view file);
// The fuzz input of a multi-mono set of equally long files.
std::string MultiMonoInput(bool keepGivenOrder, std::string_view first, std::string_view second,
                           std::string_view third = {});

// Empty when every property held, else what broke. The scratch files go into `folder`.
// framesRead, when given, gets the frames of the first pass (0 for a refused input).
std::string CheckAudioFileBytes(std::string_view bytes, const std::string& folder, uint64_t* framesRead = nullptr);
