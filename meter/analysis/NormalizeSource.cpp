/*
 * Copies what an open reader reports about its input into a plain value, from which names, format
 * and header of the output can be chosen without the reader.
 */
#include "meter/analysis/NormalizeSource.h"

#include "meter/analysis/AudioFileReader.h"

#include <algorithm>

NormalizeSource NormalizeSource::FromReader(const AudioFileReader& reader)
{
  NormalizeSource source;
  source.files = reader.Files();
  source.channelNames = reader.ChannelNames();
  source.multiMono = reader.Kind() == DecoderKind::MultiMonoWav;
  source.channels = reader.Channels();
  source.sampleRate = reader.SampleRate();
  source.frames = reader.Frames();
  source.wavInput = reader.Kind() == DecoderKind::Wav || source.multiMono;
  source.container = reader.Container();
  source.formatTag = reader.FormatTag();
  source.bitsPerSample = reader.BitsPerSample();
  // A negative time reference becomes 0, because the cast to unsigned would turn -1 into 2^64 - 1.
  source.timeReference = static_cast<uint64_t>(std::max<int64_t>(0, reader.TimeReference()));
  return source;
}
