// Speed of the whole file job, run through the drop zone of a meter whose editor has no
// window (so the job never yields to drawing), against its parts alone on the same samples:
// the reader (decoding into the channel buffers), the engine (the job's feed, under the lock)
// and the writer (the normalised WAV's conversion and writes).
//   file_job [files...]
// Without files, a 10-minute stereo 48 kHz 24-bit programme is written as WAV and encoded as
// FLAC (with the flac tool when it is there). Prints "name: value" lines per input: seconds per
// hour of audio for the job's analysis, the job with normalise-and-verify and write, and each
// part, the measuring passes the normalisation ran, and how far each job is above its parts.
#include "WDL/IPlug/RecursiveSpinLock.h"
#include "bench/support/BenchProgramme.h"
#include "meter/Quorvan_Meter.h"
#include "meter/analysis/AudioFileReader.h"
#include "meter/analysis/DragAndDrop.h"
#include "meter/analysis/FileReadouts.h"
#include "meter/analysis/JobCodes.h"
#include "meter/analysis/NormalizedWavWriter.h"
#include "meter/core/ParameterIndex.h"
#include "meter/editor/MeterEditorLinks.h"
#include "platform/PlatformServices.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using Clock = std::chrono::steady_clock;
constexpr int kBlockFrames = 4096;

double SecondsSince(Clock::time_point start)
{
  return std::chrono::duration<double>(Clock::now() - start).count();
}


std::unique_ptr<Quorvan_Meter> MakeMeter()
{
  auto meter = std::make_unique<Quorvan_Meter>(QuorvanInstanceInfo(), PlatformServices());
  meter->SetSampleRate(48000.0);
  meter->Reset();
  return meter;
}

struct Parts
{
  double reader = 0.0;
  double engine = 0.0;
  double writer = 0.0;
  double hours = 0.0;
};

// The job's analysis pass and its write pass taken apart: the reader and the engine (fed as the
// job feeds it, with live processing held off), then the reader and the writer.
bool TimeParts(const std::string& path, const fs::path& outputFolder, Parts& parts)
{
  auto meter = MakeMeter();
  AudioFileReader reader(nullptr);
  if (!reader.Open(path) || !reader.Prepare(kBlockFrames))
    return false;
  meter->GetOfflineJobFlag().store(1);
  {
    SpinLockGuard guard(meter->GetSpinLock());
    meter->SetSampleRate(reader.SampleRate());
    meter->ResetMeasurement();
    meter->Reset();
  }
  uint64_t frames = 0;
  for (;;)
  {
    const auto read = Clock::now();
    if (!reader.ReadBlock())
      return false;
    const int64_t n = reader.FramesInBlock();
    if (n < 1)
      break;
    reader.Buffers().Deinterleave(reader.Interleaved(), reader.Channels(), reader.BlockFrames(), 1.0);
    const auto feed = Clock::now();
    parts.reader += std::chrono::duration<double>(feed - read).count();
    {
      SpinLockGuard guard(meter->GetSpinLock());
      meter->GetEngine().SetInputChannelCount(reader.Channels());
      meter->AnalyseBlock(reader.Buffers().Pointers(), static_cast<int>(n), reader.Channels());
    }
    parts.engine += SecondsSince(feed);
    frames += static_cast<uint64_t>(n);
  }
  parts.hours = static_cast<double>(frames) / reader.SampleRate() / 3600.0;

  const NormalizeSource source = NormalizeSource::FromReader(reader);
  NormalizedWriteOptions options;
  options.layoutChannelNames = {"L", "R"};
  FileReadouts readouts;
  {
    SpinLockGuard guard(meter->GetSpinLock());
    readouts = FileReadouts::FromEngine(meter->GetEngine());
  }
  NormalizedWavWriter writer;
  if (!writer.Open({(outputFolder / "parts-output").string()}, source, readouts, options) || !reader.Seek(0))
    return false;
  std::vector<float> gained;
  for (;;)
  {
    if (!reader.ReadBlock())
      return false;
    const int64_t n = reader.FramesInBlock();
    if (n < 1)
      break;
    const auto write = Clock::now();
    gained.assign(reader.Interleaved(), reader.Interleaved() + n * reader.Channels());
    for (float& sample : gained)
      sample *= 0.5f;
    if (!writer.WriteBlock(gained.data(), static_cast<int>(n)))
      return false;
    parts.writer += SecondsSince(write);
  }
  const auto finish = Clock::now();
  const bool finished = writer.Finish();
  parts.writer += SecondsSince(finish);
  for (const std::string& written : writer.Paths())
    fs::remove(written);
  return finished;
}

struct JobRun
{
  double seconds = 0.0;
  int32_t state = 0;
  int32_t error = 0;
  // The last verify attempt's index: each attempt before it measured the input again.
  int32_t attempts = 0;
};

JobRun TimeJob(const std::string& path, bool normalise)
{
  auto meter = MakeMeter();
  JobRun run;
  DragAndDrop* dropZone = meter->GetEditorLinks().dropZone;
  if (dropZone == nullptr)
  {
    run.state = -1;
    return run;
  }
  meter->GetParam(Param::RenameNormalizedFile)->Set(0.0);
  dropZone->SetNormalizationPath("");
  const auto start = Clock::now();
  dropZone->StartJob({path}, kAutomaticChannelLayout, normalise, false);
  while (dropZone->PendingJobs() != 0)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  run.seconds = SecondsSince(start);
  meter->RunEditorTasks();
  run.state = dropZone->GetJobState();
  run.error = dropZone->GetJobError();
  run.attempts = dropZone->GetAttempt();
  for (const std::string& written : dropZone->OutputPaths())
    fs::remove(written);
  return run;
}

// The fastest of a few runs of each: the page cache and other processes only add time.
constexpr int kRuns = 3;

void Measure(const std::string& name, const std::string& path, const fs::path& outputFolder)
{
  Parts parts;
  JobRun analysis, normalised;
  for (int k = 0; k < kRuns; ++k)
  {
    Parts p;
    if (!TimeParts(path, outputFolder, p) || !(p.hours > 0.0))
    {
      std::printf("%s_error: the parts could not be timed\n", name.c_str());
      return;
    }
    const JobRun a = TimeJob(path, false);
    const JobRun b = TimeJob(path, true);
    for (const JobRun* run : {&a, &b})
      if (run->state != JobState::kFinished)
      {
        std::printf("%s_error: job ended in state %d, error %d\n", name.c_str(), run->state, run->error);
        return;
      }
    if (k == 0)
    {
      parts = p;
      analysis = a;
      normalised = b;
      continue;
    }
    parts.reader = std::min(parts.reader, p.reader);
    parts.engine = std::min(parts.engine, p.engine);
    parts.writer = std::min(parts.writer, p.writer);
    analysis.seconds = std::min(analysis.seconds, a.seconds);
    normalised.seconds = std::min(normalised.seconds, b.seconds);
  }
  const double perHour = 1.0 / parts.hours;
  // The normalising job decodes for the analysis, each verify pass and the write, and feeds the
  // engine in the analysis and each verify pass.
  const int passes = 1 + normalised.attempts;
  const double analysisParts = parts.reader + parts.engine;
  const double normaliseParts = (passes + 1) * parts.reader + passes * parts.engine + parts.writer;
  const char* n = name.c_str();
  std::printf("%s_job_analysis_seconds_per_hour: %.3f\n", n, analysis.seconds * perHour);
  std::printf("%s_job_normalize_seconds_per_hour: %.3f\n", n, normalised.seconds * perHour);
  std::printf("%s_reader_seconds_per_hour: %.3f\n", n, parts.reader * perHour);
  std::printf("%s_engine_seconds_per_hour: %.3f\n", n, parts.engine * perHour);
  std::printf("%s_writer_seconds_per_hour: %.3f\n", n, parts.writer * perHour);
  std::printf("%s_reader_share_of_analysis_percent: %.1f\n", n, 100.0 * parts.reader / analysisParts);
  std::printf("%s_engine_share_of_analysis_percent: %.1f\n", n, 100.0 * parts.engine / analysisParts);
  std::printf("%s_normalize_measuring_passes: %d\n", n, passes);
  std::printf("%s_analysis_above_parts_percent: %.1f\n", n, 100.0 * (analysis.seconds / analysisParts - 1.0));
  std::printf("%s_normalize_above_parts_percent: %.1f\n", n, 100.0 * (normalised.seconds / normaliseParts - 1.0));
  std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
  const fs::path dir = fs::temp_directory_path() / ("qv-file-job-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  if (argc > 1)
  {
    for (int k = 1; k < argc; ++k)
      Measure(fs::path(argv[k]).stem().string(), fs::absolute(argv[k]).string(), dir);
    fs::remove_all(dir);
    return 0;
  }
  const fs::path wav = dir / "programme.wav";
  if (!WriteBenchProgramme(wav, 600))
  {
    std::fprintf(stderr, "file_job: cannot write %s\n", wav.c_str());
    fs::remove_all(dir);
    return 1;
  }
  Measure("wav", wav.string(), dir);
  const fs::path flac = dir / "programme.flac";
  if (std::system(("flac -s -f -o '" + flac.string() + "' '" + wav.string() + "' >/dev/null 2>&1").c_str()) == 0)
    Measure("flac", flac.string(), dir);
  else
    std::printf("flac_error: the flac tool is missing\n");
  fs::remove_all(dir);
  return 0;
}
