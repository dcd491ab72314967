// Audio files for the reader's tests: a known integer signal, written as WAV bytes here or
// turned into other formats by the command-line encoders (ffmpeg, flac, oggenc).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

class AudioFileReader;

// Interleaved integer samples at a bit depth: sample / 2^(bits - 1) is the float value.
struct PcmSignal
{
  int32_t rate = 48000;
  int32_t channels = 2;
  int32_t bits = 16;
  std::vector<int32_t> samples;

  int64_t Frames() const { return static_cast<int64_t>(samples.size()) / channels; }
  float Value(int64_t frame, int channel) const;
};

// A sine per channel (997 Hz x (channel + 1), peak -6 dBFS minus 1 dB per channel).
PcmSignal SineSignal(int32_t rate, int32_t channels, int32_t bits, int64_t frames);

struct WavOptions
{
  // Written into a bext chunk when not negative.
  int64_t timeReference = -1;
  // The data chunk's size field when not negative (a header that promises more).
  int64_t declaredDataBytes = -1;
};
// A plain RIFF WAVE file with PCM samples (8-bit unsigned, 16, 24 or 32-bit signed).
std::string WavBytes(const PcmSignal& signal, const WavOptions& options = {});
// The same as a Wave64 file (chunks named by GUID, 64-bit sizes, 8-byte alignment).
std::string W64Bytes(const PcmSignal& signal, const WavOptions& options = {});
// Little-endian raw samples of the signal's bit depth (16 or 24).
std::string RawBytes(const PcmSignal& signal);

// Runs a command line through the shell; true when it exited with 0. Output is discarded.
bool RunTool(const std::string& commandLine);
// Single-quoted for the shell.
std::string Quoted(const std::filesystem::path& path);

// Every frame a prepared reader delivers until the end of the data, interleaved; false when
// a read failed.
bool DecodeAll(AudioFileReader& reader, std::vector<float>& out);
