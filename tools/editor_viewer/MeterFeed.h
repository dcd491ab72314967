#pragma once
// Feeds the meter in real time from its own thread, as a host's audio thread would: a WAV (or any
// file libsndfile reads) looped, or the live programme when there is no file. Two channels: a mono
// file feeds both, a wider one its first two.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

class Quorvan_Meter;

class MeterFeed
{
public:
  // Reads the whole file; false, with the reason in error, when it cannot be read.
  bool Load(const std::string& path, std::string& error);
  // The rate of the file, or of the generated programme.
  double SampleRate() const { return mRate; }
  // Starts feeding the meter (its inputs connected and its rate set first); Stop or the
  // destructor ends it.
  void Start(Quorvan_Meter& meter);
  void Stop();
  ~MeterFeed() { Stop(); }

private:
  void Run(Quorvan_Meter& meter);

  std::vector<float> mFrames; // interleaved stereo; empty: the generated programme
  double mRate = 48000.0;
  std::atomic<bool> mStop{false};
  std::thread mThread;
};
