/*
 * Pulls packets from one audio stream and hands out interleaved float in whatever frame counts the
 * caller asks for. Start opens the input and fills the format; Read empties the pending samples
 * and calls DecodeMore for one more frame at a time, which Convert turns into float and appends to
 * them. Three flags steer that loop: draining after the last packet, ended, and failed. Release
 * undoes Start and clears them for Rewind and the destructor.
 */
#include "meter/analysis/AudioDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <mutex>

namespace {

// Decoding problems are the reader's to report: FFmpeg prints nothing.
void SilenceFfmpegLog()
{
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace

std::unique_ptr<AudioDecoder> AudioDecoder::Open(const std::string& path)
{
  SilenceFfmpegLog();
  std::unique_ptr<AudioDecoder> decoder(new AudioDecoder());
  decoder->mPath = path;
  if (!decoder->Start())
    return nullptr;
  return decoder;
}

bool AudioDecoder::Start()
{
  AudioDecoder& d = *this;
  if (avformat_open_input(&d.mFormatContext, mPath.c_str(), nullptr, nullptr) < 0)
    return false;
  if (avformat_find_stream_info(d.mFormatContext, nullptr) < 0)
    return false;
  const AVCodec* codec = nullptr;
  d.mStream = av_find_best_stream(d.mFormatContext, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (d.mStream < 0 || !codec)
    return false;
  AVStream* stream = d.mFormatContext->streams[d.mStream];
  // Only the chosen stream's packets are wanted.
  for (unsigned k = 0; k < d.mFormatContext->nb_streams; ++k)
    if (static_cast<int>(k) != d.mStream)
      d.mFormatContext->streams[k]->discard = AVDISCARD_ALL;
  d.mCodec = avcodec_alloc_context3(codec);
  if (!d.mCodec || avcodec_parameters_to_context(d.mCodec, stream->codecpar) < 0)
    return false;
  if (avcodec_open2(d.mCodec, codec, nullptr) < 0)
    return false;
  const int channels = d.mCodec->ch_layout.nb_channels;
  if (channels <= 0 || d.mCodec->sample_rate <= 0)
    return false;
  d.mPacket = av_packet_alloc();
  d.mFrame = av_frame_alloc();
  if (!d.mPacket || !d.mFrame)
    return false;

  DecodedFormat& format = d.mFormat;
  format.sampleRate = d.mCodec->sample_rate;
  format.channels = channels;
  // A duration only estimates the length (containers round it, some guess it from the bit
  // rate): it drives progress, the stream is decoded to its end.
  double seconds = 0.0;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
    seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  else if (d.mFormatContext->duration != AV_NOPTS_VALUE && d.mFormatContext->duration > 0)
    seconds = static_cast<double>(d.mFormatContext->duration) / AV_TIME_BASE;
  // 2.5 s at 48000 Hz gives 120000 frames. Without a usable duration this is 0, and the estimated
  // flag tells the reader that 0 does not mean an empty input.
  format.frames = static_cast<uint64_t>(std::llround(seconds * format.sampleRate));
  format.framesEstimated = true;
  return true;
}

AudioDecoder::~AudioDecoder()
{
  Release();
}

void AudioDecoder::Release()
{
  // The FFmpeg free calls accept null and leave null behind, so a partly opened or already
  // released decoder can come through here, as when Start fails.
  mPending.Clear();
  mDraining = mEnded = mFailed = false;
  mStream = -1;
  swr_free(&mResampler);
  av_frame_free(&mFrame);
  av_packet_free(&mPacket);
  avcodec_free_context(&mCodec);
  avformat_close_input(&mFormatContext);
}

bool AudioDecoder::Convert(const AVFrame* frame)
{
  // The caller's block is sized from mFormat, so a change of rate or channel count in mid-stream
  // is a failure, not something to resample.
  if (frame->ch_layout.nb_channels != mFormat.channels || frame->sample_rate != mFormat.sampleRate)
    return false;
  // mCodec->sample_fmt also records the source format the resampler was built for; a frame in
  // another format rebuilds it.
  if (!mResampler || frame->format != mCodec->sample_fmt)
  {
    swr_free(&mResampler);
    // The same rate and layout on both sides: a sample-format conversion only.
    AVChannelLayout layout{};
    if (av_channel_layout_copy(&layout, &frame->ch_layout) < 0)
      return false;
    const int allocated = swr_alloc_set_opts2(&mResampler, &layout, AV_SAMPLE_FMT_FLT, frame->sample_rate, &layout,
                                              static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                              nullptr);
    av_channel_layout_uninit(&layout);
    if (allocated < 0 || swr_init(mResampler) < 0)
      return false;
    mCodec->sample_fmt = static_cast<AVSampleFormat>(frame->format);
  }
  const int channels = mFormat.channels;
  // Room is asked for in floats, not frames: 1024 stereo frames need 2048. Only what swr_convert
  // reports is committed below.
  auto* out = reinterpret_cast<uint8_t*>(mPending.Append(static_cast<int64_t>(frame->nb_samples) * channels));
  const int converted = swr_convert(mResampler, &out, frame->nb_samples,
                                    const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  if (converted < 0)
    return false;
  mPending.Commit(static_cast<int64_t>(converted) * channels);
  return true;
}

bool AudioDecoder::DecodeMore()
{
  // Frames are taken out before a packet is put in: one packet may yield several frames or none,
  // so another is read only when the decoder answers EAGAIN.
  while (!mEnded && !mFailed)
  {
    const int received = avcodec_receive_frame(mCodec, mFrame);
    if (received == 0)
    {
      const bool converted = Convert(mFrame);
      av_frame_unref(mFrame);
      if (!converted)
        mFailed = true;
      return converted;
    }
    if (received == AVERROR_EOF)
    {
      mEnded = true;
      break;
    }
    if (received != AVERROR(EAGAIN))
    {
      mFailed = true;
      break;
    }
    if (mDraining)
    {
      mEnded = true;
      break;
    }
    const int read = av_read_frame(mFormatContext, mPacket);
    if (read == AVERROR_EOF)
    {
      // A null packet makes the decoder give up the frames it still holds; the loop goes back to
      // collect them until it reports the end.
      avcodec_send_packet(mCodec, nullptr);
      mDraining = true;
      continue;
    }
    if (read < 0)
    {
      mFailed = true;
      break;
    }
    if (mPacket->stream_index == mStream)
    {
      // A damaged packet is skipped, as FFmpeg's own tools do; the stream goes on.
      const int sent = avcodec_send_packet(mCodec, mPacket);
      // A set mFailed ends the loop only after the packet is unreferenced below.
      if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN))
        mFailed = true;
    }
    av_packet_unref(mPacket);
  }
  return false;
}

int64_t AudioDecoder::Read(float* interleaved, int64_t frames)
{
  const int channels = mFormat.channels;
  int64_t done = mPending.Take(interleaved, frames, channels);
  while (done < frames && DecodeMore())
    done += mPending.Take(interleaved + done * channels, frames - done, channels);
  // Frames gained before a failure are still delivered; mFailed stays set, so the next call
  // decodes nothing and returns -1.
  if (done == 0 && mFailed)
    return -1;
  return done;
}

bool AudioDecoder::Rewind()
{
  // Opened again rather than sought: every pass then decodes exactly the same samples,
  // with the decoder's start-up (priming samples, skipped delay) as the first time.
  const DecodedFormat before = mFormat;
  Release();
  if (!Start())
  {
    Release();
    // Set after Release, which clears it: Read must then answer -1, not 0 as at the end of the
    // data.
    mFailed = true;
    return false;
  }
  const bool same = mFormat.channels == before.channels && mFormat.sampleRate == before.sampleRate;
  mFormat = before;
  if (!same)
    mFailed = true;
  return same;
}
