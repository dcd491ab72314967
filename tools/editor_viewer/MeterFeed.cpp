/*
 * Plays a file or a generated programme into a meter at the speed of the wall clock. Load turns
 * the file into interleaved stereo in mFrames and takes over its rate; Start launches a thread
 * that runs the feeding loop until Stop sets mStop and joins it. That thread reads mFrames and
 * mRate without a lock, so Load belongs before Start or after Stop.
 */
#include "tools/editor_viewer/MeterFeed.h"

#include <sndfile.h>

#include <chrono>
#include <memory>

#include "common/LiveProgramme.h"
#include "meter/Quorvan_Meter.h"

namespace
{
constexpr int kBlock = 256;
constexpr auto kPeriod = std::chrono::milliseconds(5);
} // namespace

bool MeterFeed::Load(const std::string& path, std::string& error)
{
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr)
  {
    error = sf_strerror(nullptr);
    return false;
  }
  // Holds every channel of the file; only the first two are copied to mFrames below.
  std::vector<float> all(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
  const sf_count_t read = sf_readf_float(file, all.data(), info.frames);
  sf_close(file);
  if (read <= 0 || info.channels <= 0 || info.samplerate <= 0)
  {
    error = "no audio in the file";
    return false;
  }
  // Sized from the frames actually read, which may be fewer than the header announced.
  mFrames.resize(static_cast<std::size_t>(read) * 2);
  for (sf_count_t i = 0; i < read; ++i)
  {
    const float* in = &all[static_cast<std::size_t>(i * info.channels)];
    mFrames[static_cast<std::size_t>(2 * i)] = in[0];
    mFrames[static_cast<std::size_t>(2 * i + 1)] = info.channels > 1 ? in[1] : in[0];
  }
  mRate = info.samplerate;
  return true;
}

void MeterFeed::Start(Quorvan_Meter& meter)
{
  // Assigning to a thread that is still joinable would end the program, so an earlier run is
  // joined first. Stop leaves mStop set, hence the reset after it.
  Stop();
  mStop = false;
  // The thread holds a reference to the meter, which must therefore outlive it until Stop.
  mThread = std::thread([this, &meter] { Run(meter); });
}

void MeterFeed::Stop()
{
  mStop = true;
  if (mThread.joinable())
    mThread.join();
}

// Catches up with the wall clock every few milliseconds, in blocks.
void MeterFeed::Run(Quorvan_Meter& meter)
{
  std::vector<double> left(kBlock), right(kBlock), silence(kBlock), sink(kBlock);
  // Inputs beyond the first two share one silent buffer, and the outputs share one buffer that
  // nobody reads.
  std::vector<double*> inputs(static_cast<std::size_t>(meter.NInChannels()), silence.data());
  std::vector<double*> outputs(static_cast<std::size_t>(meter.NOutChannels()), sink.data());
  if (inputs.size() >= 2)
  {
    inputs[0] = left.data();
    inputs[1] = right.data();
  }
  LiveProgramme programme(mRate);
  std::size_t position = 0;
  long long fed = 0;
  const auto start = std::chrono::steady_clock::now();
  while (!mStop)
  {
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Feeds whole blocks that are already due. At 48000 Hz, 10 ms makes 480 frames due: one block
    // of 256 goes in, and the second waits until 512 are due. Testing mStop here too lets Stop cut
    // a long catch-up short.
    while (fed + kBlock <= static_cast<long long>(elapsed * mRate) && !mStop)
    {
      if (mFrames.empty())
        programme.Fill(left.data(), right.data(), kBlock);
      else
        for (int i = 0; i < kBlock; ++i)
        {
          left[static_cast<std::size_t>(i)] = mFrames[2 * position];
          right[static_cast<std::size_t>(i)] = mFrames[2 * position + 1];
          // Counts in frames, two floats each, and wraps to the start so that the file loops even
          // in mid-block.
          position = (position + 1) % (mFrames.size() / 2);
        }
      meter.ProcessBlock(inputs.data(), outputs.data(), kBlock);
      fed += kBlock;
    }
    std::this_thread::sleep_for(kPeriod);
  }
}
