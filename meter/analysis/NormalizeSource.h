#pragma once

#include "meter/analysis/WavFileLayout.h"

#include <cstdint>
#include <string>
#include <vector>

class AudioFileReader;

// What the write phase needs of the input the reader opened.
struct NormalizeSource
{
  // The input file, or a multi-mono set in channel order.
  std::vector<std::string> files;
  // Parallel to files: the layout's channel name of each file of a multi-mono set; one empty
  // name for a single file.
  std::vector<std::string> channelNames{std::string()};
  bool multiMono = false;
  int channels = 2;
  int sampleRate = 44100;
  // Frames of the input (of each file of a multi-mono set); an estimate for some decoders.
  uint64_t frames = 0;
  // Decoded as WAV (one file or a multi-mono set): the fields below describe it (the first file
  // of a set).
  bool wavInput = false;
  WavContainer container = WavContainer::Riff;
  uint16_t formatTag = kWavFormatPcm;
  int bitsPerSample = -1;
  // The WAV input's bext time reference, in samples since midnight.
  uint64_t timeReference = 0;

  // The input an open reader describes.
  static NormalizeSource FromReader(const AudioFileReader& reader);
};
