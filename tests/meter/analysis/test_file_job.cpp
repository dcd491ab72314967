// The file job on a constructed meter, through its drop zone: files the test writes are
// dropped, measured offline while live audio is held off, and the meter comes back to live
// metering; the readouts equal measuring the same samples directly.
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/analysis/DragAndDrop.h"
#include "meter/analysis/JobCodes.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/export/ExportFileNameSelector.h"
#include "tests/engine/support_loudness.h"
#include "tests/meter/analysis/support_audio_fixtures.h"
#include "tests/meter/recording_message_box.h"
#include "tests/meter/support_state.h"
#include "tests/support/TempConfigDir.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A WAV given through a pipe at a steady, slow pace (4 KB a millisecond): a job reading it is
// still in its pass when the test acts, however fast the machine. The job's cancel closes the
// pipe and ends the writer.
class SlowWavPipe
{
public:
  // The path must not exist yet, since mkfifo fails on a name already in use. SIGPIPE is ignored
  // for the whole process: when the job closes its end, the next write returns -1 and the loop
  // ends, where the default action would kill the test program.
  SlowWavPipe(const std::filesystem::path& path, std::string bytes) : mPath(path)
  {
    ::signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // Started in the body, when mPath and mStop are already initialised; the thread uses both
    // through this, so the object has to outlive it. The bytes are moved into the lambda and
    // belong to the thread.
    mWriter = std::thread([this, bytes = std::move(bytes)] {
      // Opening a FIFO for writing blocks until some reader opens it. That is why it happens on
      // this thread and not in the constructor, which returns before any job exists.
      const int fd = ::open(mPath.c_str(), O_WRONLY);
      if (fd < 0)
        return;
      for (size_t at = 0; at < bytes.size() && !mStop.load();)
      {
        // A write may take fewer bytes than offered, so the position moves on by the returned
        // count. The last piece is whatever remains under 4096.
        const ssize_t n = ::write(fd, bytes.data() + at, std::min<size_t>(4096, bytes.size() - at));
        if (n <= 0)
          break;
        at += static_cast<size_t>(n);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ::close(fd);
    });
  }
  ~SlowWavPipe()
  {
    // The flag goes up before the read end is opened: a writer released from its blocked open then
    // finds mStop set and writes nothing. O_NONBLOCK lets this open return at once even when no
    // writer is there.
    mStop.store(true);
    // A writer still waiting for its reader is let go.
    const int fd = ::open(mPath.c_str(), O_RDONLY | O_NONBLOCK);
    // The join comes before the members go, because the thread reads them, and because destroying
    // a std::thread that is still joinable ends the program.
    mWriter.join();
    if (fd >= 0)
      ::close(fd);
  }
  std::string Path() const { return mPath.string(); }

private:
  std::filesystem::path mPath;
  std::atomic<bool> mStop{false};
  std::thread mWriter;
};

// Gives each test a new meter and its own folder. A drop only queues a job, which runs on another
// thread and leaves some work for the GUI thread, so tests call WaitForJobs before they read
// results. The test thread plays the GUI thread.
class FileJobTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mMeter = MakeStateTestMeter();
    mDrop = mMeter->GetEditorLinks().dropZone;
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use mDrop without
    // checking it again.
    ASSERT_NE(mDrop, nullptr);
  }

  // A long WAV that stays in its pass until the test cancels it (see SlowWavPipe).
  std::unique_ptr<SlowWavPipe> SlowWav(const std::string& name)
  {
    // Sixty seconds of 16-bit stereo at 48 kHz are 11,520,000 bytes, about 2813 writes of 4096
    // with at least a millisecond after each, so the pass lasts nearly three seconds or more. Keep
    // the returned pipe alive until its job has ended: its destructor stops the writer.
    return std::make_unique<SlowWavPipe>(mConfig.Path() / name, WavBytes(SineSignal(48000, 2, 16, 48000 * 60)));
  }

  std::string Write(const std::string& name, const std::string& bytes)
  {
    const auto path = mConfig.Path() / name;
    WriteTestFile(path, bytes);
    return path.string();
  }

  // Runs until every queued job has ended, with the GUI thread's posted work done.
  bool WaitForJobs()
  {
    // The limit turns a job that hangs into a failed test. On a timeout the posted work is not run
    // and the results are not settled, so callers assert on the return value.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (mDrop->PendingJobs() != 0)
    {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Caption lines, parameters and other results are read after this call. Running the tasks once
    // the count is zero covers what several queued jobs have posted.
    mMeter->RunEditorTasks();
    return true;
  }

  // Drops on the analyse half, or on the normalise half with normalising on.
  void Drop(const std::vector<std::string>& paths, bool normaliseHalf = false)
  {
    // Set on each drop, so a normalising drop leaves nothing behind for the next one. With the
    // parameter off, even the right side of the zone counts as analysing.
    mMeter->GetParam(Param::DragAndDropNormalize)->Set(normaliseHalf ? 1.0 : 0.0);
    const RectF r = mDrop->GetDrawRect();
    // Ten pixels inside the left or right edge keeps the drop well away from the centre line that
    // divides the halves. The last argument holds one false per path.
    mDrop->OnFilesDropped(normaliseHalf ? r.right - 10.f : r.left + 10.f, 100.f, paths,
                          std::vector<bool>(paths.size(), false));
  }

  // Cancels the job once its measuring pass runs (or once it has ended).
  void CancelInsideThePass()
  {
    // The second condition ends the loop when a job fails before it reaches the pass. Yielding
    // instead of sleeping keeps the gap between the start of the pass and the cancel short. Call
    // it after the drop, or there is no pending job to wait for.
    while (mDrop->GetJobState() != JobState::kAnalysing && mDrop->PendingJobs() != 0)
      std::this_thread::yield();
    mDrop->CancelJob();
  }

  // Splits the samples into one vector per channel for the engine, with no file, reader or job
  // involved. A difference from a job's readouts therefore comes from those stages.
  static testsignals::Signal SignalOf(const PcmSignal& pcm)
  {
    testsignals::Signal signal(pcm.rate, pcm.channels);
    for (int64_t j = 0; j < pcm.Frames(); ++j)
      for (int c = 0; c < pcm.channels; ++c)
        signal.channels[c].push_back(pcm.Value(j, c));
    return signal;
  }

  // A saved state of another meter's measurement, and that measurement's integrated loudness.
  static std::string StateFileBytes(uint32_t seed, double& integrated)
  {
    // The second meter lives only inside this call. Its state is copied out with an explicit
    // length, because the chunk is binary and may hold zero bytes.
    auto other = MakeStateTestMeter();
    MeasureProgramme(*other, 20.0, seed);
    StateChunk chunk;
    EXPECT_TRUE(other->SaveState(chunk));
    integrated = other->GetEngine().GetReadout(kReadoutIntegratedLufs);
    return std::string(reinterpret_cast<const char*>(chunk.GetData()), chunk.Size());
  }

  // Takes no lock. When another thread is feeding blocks, the caller holds the meter's spin lock
  // around it, as the live audio test does.
  double Readout(int readout) { return mMeter->GetEngine().GetReadout(readout); }

  // Checks the three places that show a job still in charge: the offline flag, the transport's
  // file mode and the play/pause parameter. These are EXPECTs, so a loop over cases goes on after
  // a miss.
  void ExpectLiveMeteringBack()
  {
    EXPECT_EQ(mMeter->GetOfflineJobFlag().load(), 0);
    EXPECT_FALSE(mMeter->GetTransport().FileJob());
    EXPECT_EQ(mMeter->GetParam(Param::PlayPause)->Value(), 0.0);
  }

  // Declared before the meter and so destroyed after it: the folder is still there while the meter
  // shuts down.
  TempConfigDir mConfig;
  std::unique_ptr<StateTestMeter> mMeter;
  // Borrowed from the meter's editor links, and valid only as long as mMeter.
  DragAndDrop* mDrop = nullptr;
};

TEST_F(FileJobTest, DroppedFilesMeasureAsTheirSamplesFedDirectly)
{
  // Twelve seconds and 777 frames, so the material does not end on a whole second.
  const PcmSignal pcm = SineSignal(44100, 2, 24, 44100 * 12 + 777);
  const std::string wav = Write("tone.wav", WavBytes(pcm));
  ASSERT_TRUE(RunTool("flac -s -f -o " + Quoted(mConfig.Path() / "tone.flac") + " " + Quoted(wav)));
  // One reference serves both files, since FLAC is lossless and gives back the WAV's samples.
  const auto reference = enginetest::Measure(SignalOf(pcm));

  for (const std::string name : {"tone.wav", "tone.flac"})
  {
    SCOPED_TRACE(name);
    // Set again for each file, so that the check after the job compares with a known mode and not
    // with what the previous job left.
    mMeter->GetParam(Param::MeasurementMode)->Set(0.0);
    Drop({(mConfig.Path() / name).string()});
    ASSERT_TRUE(WaitForJobs());
    EXPECT_EQ(mDrop->GetJobState(), JobState::kFinished);
    EXPECT_EQ(mDrop->GetJobError(), JobError::kNone);
    EXPECT_TRUE(mDrop->AreResultsShown());
    for (int readout : {kReadoutIntegratedLufs, kReadoutLoudnessRangeLu, kReadoutMaxTruePeakDbtp,
                        kReadoutMaxShortTermLufs})
      EXPECT_NEAR(Readout(readout), reference->GetReadout(readout), 0.01) << readout;
    ExpectLiveMeteringBack();
    // The saved mode comes back; the file's layout stays.
    EXPECT_EQ(mMeter->GetParam(Param::MeasurementMode)->Value(), 0.0);
    EXPECT_EQ(mMeter->GetParam(Param::ChannelConfiguration)->Value(), kStereoChannelLayout);
    // Both files give the same line, because the extension is left out.
    EXPECT_EQ(mMeter->GetStateExtras().dropFileLine, "tone");
  }
}

// A file dropped before any live block: the host defaults the first block decides are stored
// before the job measures, so the editor's next tick keeps the file's measurement.
TEST(FileJobOnAFreshMeter, TheNextEditorTickKeepsTheMeasurement)
{
  // The folder is declared before the meter so that it outlives it. This test builds its own meter
  // instead of using the fixture, and processes no block before the drop.
  TempConfigDir config;
  StateTestMeter meter;
  ConnectStereo(meter);
  DragAndDrop* drop = meter.GetEditorLinks().dropZone;
  ASSERT_NE(drop, nullptr);
  const auto path = config.Path() / "fresh.wav";
  WriteTestFile(path, WavBytes(SineSignal(48000, 2, 16, 48000 * 5)));
  const RectF r = drop->GetDrawRect();
  drop->OnFilesDropped(r.left + 10.f, 100.f, {path.string()}, {false});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (drop->PendingJobs() != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(drop->GetJobState(), JobState::kFinished);
  // Runs the job's posted work first, so that the value read next is the settled one and a later
  // change can only come from the tick.
  meter.RunEditorTasks();
  const double integrated = meter.GetEngine().GetReadout(kReadoutIntegratedLufs);
  // Proves there is a measurement to lose. Without it, two equal readouts of an empty meter would
  // pass the comparison at the end.
  ASSERT_GT(integrated, -30.0);
  meter.OnEditorTick();
  meter.RunEditorTasks();
  // Exact equality is right here: nothing should be measured again between the two reads, so even
  // a tiny change means the tick touched the result.
  EXPECT_EQ(meter.GetEngine().GetReadout(kReadoutIntegratedLufs), integrated);
}

TEST_F(FileJobTest, NormalisedCopyMeasuresAtTheTarget)
{
  const PcmSignal pcm = SineSignal(48000, 2, 24, 48000 * 10);
  const std::string wav = Write("song.wav", WavBytes(pcm));
  mMeter->GetParam(Param::NormalizationFileFormatIndex)->Set(5.0);
  mMeter->GetParam(Param::RenameNormalizedFile)->Set(0.0);
  mDrop->SetNormalizationPath("");
  Drop({wav}, true);
  ASSERT_TRUE(WaitForJobs());
  ASSERT_EQ(mDrop->GetJobState(), JobState::kFinished) << mDrop->GetJobError() << " " << mDrop->ResultMessage();
  ASSERT_EQ(mDrop->OutputPaths().size(), 1u);
  const std::string written = mDrop->OutputPaths().front();
  // song.wav is already taken by the input, so the copy gets a counter in its name and the input
  // is not overwritten.
  EXPECT_EQ(std::filesystem::path(written).filename(), "song (1).wav");
  EXPECT_TRUE(mMeter->GetStateExtras().dropCaptionLine.find("normalized") != std::string::npos);

  // The written file is decoded and measured by a separate engine, so the test judges the copy
  // itself and not the job's own readouts. Taking k modulo 2 splits the channels, as the input is
  // stereo.
  AudioFileReader reader(nullptr);
  ASSERT_TRUE(reader.Open(written) && reader.Prepare(4096));
  std::vector<float> samples;
  ASSERT_TRUE(DecodeAll(reader, samples));
  testsignals::Signal decoded(reader.SampleRate(), reader.Channels());
  for (std::size_t k = 0; k < samples.size(); ++k)
    decoded.channels[k % 2].push_back(samples[k]);
  EXPECT_NEAR(enginetest::Measure(decoded)->GetReadout(kReadoutIntegratedLufs),
              mMeter->GetParam(Param::LoudnessTarget)->Value(), 0.1);
}

// A quiet tone with rare full-scale clicks: normalised to -23 LUFS with the true-peak target
// off, its clicks go past full scale. "WAV AUTO" keeps a float input float, so the copy holds
// them; an integer input would clip them and is refused.
TEST_F(FileJobTest, AutoFormatKeepsFloatPastFullScaleAndRefusesIntegerClipping)
{
  PcmSignal pcm = SineSignal(48000, 2, 24, 48000 * 10);
  // The index runs over interleaved samples, so 9600 of them are 4800 frames: a click each 0.1 s,
  // and on the first channel only because 9600 is even. 7549747 is 0.9 of 24-bit full scale
  // (8388608), and dividing by 25 lowers the tone by about 28 dB.
  for (int64_t k = 0; k < static_cast<int64_t>(pcm.samples.size()); ++k)
    pcm.samples[k] = k % 9600 == 0 ? 7549747 : pcm.samples[k] / 25;
  const std::string integer = Write("integer.wav", WavBytes(pcm));
  const std::string floating = (mConfig.Path() / "floating.wav").string();
  // Made from the integer file, so the two drops carry the same signal and differ only in sample
  // format.
  ASSERT_TRUE(RunTool("ffmpeg -nostdin -y -i " + Quoted(integer) + " -c:a pcm_f32le " + Quoted(floating)));
  mMeter->GetParam(Param::NormalizationFileFormatIndex)->Set(0.0);
  mMeter->GetParam(Param::RenameNormalizedFile)->Set(0.0);
  // At the parameter's top end the true-peak target is off. With a limit in force the clicks would
  // hold the gain down and the copy would not pass full scale.
  mMeter->GetParam(Param::TruePeakMax)->Set(mMeter->GetParam(Param::TruePeakMax)->GetMax());
  mDrop->SetNormalizationPath("");

  Drop({floating}, true);
  ASSERT_TRUE(WaitForJobs());
  ASSERT_EQ(mDrop->GetJobState(), JobState::kFinished) << mDrop->GetJobError() << " " << mDrop->ResultMessage();
  ASSERT_EQ(mDrop->OutputPaths().size(), 1u);
  EXPECT_EQ(std::filesystem::path(mDrop->OutputPaths().front()).filename(), "floating (1).wav");
  AudioFileReader reader(nullptr);
  ASSERT_TRUE(reader.Open(mDrop->OutputPaths().front()) && reader.Prepare(4096));
  EXPECT_EQ(reader.FormatTag(), kWavFormatFloat);
  EXPECT_EQ(reader.BitsPerSample(), 32);
  std::vector<float> samples;
  ASSERT_TRUE(DecodeAll(reader, samples));
  float peak = 0.f;
  testsignals::Signal decoded(reader.SampleRate(), reader.Channels());
  for (std::size_t k = 0; k < samples.size(); ++k)
  {
    peak = std::max(peak, std::fabs(samples[k]));
    decoded.channels[k % 2].push_back(samples[k]);
  }
  // The input's clicks sit at 0.9, so a peak above 1.5 needs more than 4.4 dB of gain. It shows
  // that the copy really holds values past 1.0 and that the float format was needed.
  EXPECT_GT(peak, 1.5f);
  EXPECT_NEAR(enginetest::Measure(decoded)->GetReadout(kReadoutIntegratedLufs),
              mMeter->GetParam(Param::LoudnessTarget)->Value(), 0.1);

  // Runs on the same drop zone as the finished job, so the empty output list below also shows that
  // the earlier job's path was cleared.
  Drop({integer}, true);
  ASSERT_TRUE(WaitForJobs());
  EXPECT_EQ(mDrop->GetJobState(), JobState::kFailed);
  EXPECT_EQ(mDrop->GetJobError(), JobError::kNormalisation);
  EXPECT_EQ(mDrop->ResultHeadings(), "HEADROOM\n");
  EXPECT_TRUE(mDrop->OutputPaths().empty());
  // The refusal leaves no partial copy on disk either.
  EXPECT_FALSE(std::filesystem::exists(mConfig.Path() / "integer (1).wav"));
  ExpectLiveMeteringBack();
}

// What a job writes at its start and end: the graph window to the file's length (210), the
// layout to restore (158 when 159 is on and nothing is saved yet) and the time reference in
// seconds (146), a cancelled job included.
TEST_F(FileJobTest, ParametersWrittenAtTheStartAndTheEnd)
{
  // 172,824,000 samples, which at 48 kHz is 3600.5 s. The half second shows that the fraction
  // survives the conversion.
  const int64_t reference = 48000LL * 3600 + 24000;
  const std::string bext = Write("bext.wav", WavBytes(SineSignal(48000, 2, 16, 48000 * 3 + 1), {reference, -1}));
  const std::string plain = Write("plain.wav", WavBytes(SineSignal(44100, 2, 16, 44100 * 12 + 777)));
  // A pipe gives its bytes only once, so just one case may use this path.
  SlowWavPipe slowBext(mConfig.Path() / "long.wav", WavBytes(SineSignal(48000, 2, 16, 48000 * 60), {reference, -1}));
  const std::string longBext = slowBext.Path();
  ASSERT_TRUE(RunTool("flac -s -f -o " + Quoted(mConfig.Path() / "plain.flac") + " " + Quoted(plain)));
  const struct
  {
    const char* what;
    std::string path;
    bool cancel;
    bool autoWindow, autoRestore;
    double savedBefore;
    // Expected values after the job. The window is the length rounded up to whole seconds: one
    // frame over 3 s gives 4, 12 s and 777 frames give 13, exactly 60 s give 60. With the
    // automatic window off it stays at 77. A file without a time reference gives 0.
    double window, saved, timeReference;
  } cases[] = {
      {"bext, all on", bext, false, true, true, -1, 4, 3, 3600.5},
      {"plain, layout already saved", plain, false, false, true, 0, 77, 0, 0},
      {"flac, restore off", (mConfig.Path() / "plain.flac").string(), false, true, false, -1, 13, -1, 0},
      {"cancelled in the pass", longBext, true, true, true, -1, 60, 3, 3600.5},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    // The starting values are chosen to be told apart from the results: layout 3 is not the files'
    // stereo, and no file here gives a window of 77 or a time of 12. Setting them in each round
    // keeps the cases independent.
    mMeter->GetParam(Param::ChannelConfiguration)->Set(3.0);
    mMeter->GetParam(Param::CustomWindowLength)->Set(77.0);
    mMeter->GetParam(Param::AutoGraphWindowSize)->Set(c.autoWindow ? 1.0 : 0.0);
    mMeter->GetParam(Param::AnalyzeAutoRestoreChannelPreset)->Set(c.autoRestore ? 1.0 : 0.0);
    mMeter->GetParam(Param::SavedChannelConfiguration)->Set(c.savedBefore);
    mMeter->GetParam(Param::BwfTimeReference)->Set(12.0);
    Drop({c.path});
    if (c.cancel)
      CancelInsideThePass();
    ASSERT_TRUE(WaitForJobs());
    EXPECT_EQ(mDrop->GetJobState(), c.cancel ? JobState::kCancelled : JobState::kFinished);
    EXPECT_EQ(mMeter->GetParam(Param::CustomWindowLength)->Value(), c.window);
    // The layout in force before the drop (3) is stored only when restoring is on and the slot
    // holds -1. A slot already at 0 keeps its 0, so a second job cannot overwrite the layout that
    // is to come back.
    EXPECT_EQ(mMeter->GetParam(Param::SavedChannelConfiguration)->Value(), c.saved);
    EXPECT_DOUBLE_EQ(mMeter->GetParam(Param::BwfTimeReference)->Value(), c.timeReference);
    // The file's own layout stays in force.
    EXPECT_EQ(mMeter->GetParam(Param::ChannelConfiguration)->Value(), kStereoChannelLayout);
  }
}

// The file information for the text panel: one path per channel beside its channel name,
// a multi-mono set in its measured order whatever the order it was dropped in.
TEST_F(FileJobTest, FileInformationListsEachChannelWithItsFile)
{
  // A tenth of a second is enough for the cases that only analyse, as they check names and paths
  // and not loudness.
  const PcmSignal mono = SineSignal(48000, 1, 16, 4800);
  const std::vector<std::string> itu = {"L", "R", "C", "LFE", "Ls", "Rs"};
  std::vector<std::string> film;
  for (const std::string& channel : itu)
    film.push_back(Write("Film." + channel + ".wav", WavBytes(mono)));
  const std::string stereo = Write("Song.wav", WavBytes(SineSignal(48000, 2, 16, 4800)));
  // Long enough for an integrated loudness to normalise.
  const PcmSignal longMono = SineSignal(48000, 1, 16, 48000 * 3);
  const std::string left = Write("Mix.L.wav", WavBytes(longMono));
  const std::string right = Write("Mix.R.wav", WavBytes(longMono));
  mMeter->GetParam(Param::NormalizationFileFormatIndex)->Set(5.0);
  // Puts a newline between lines and none at the end, so the number of lines is the number of
  // newlines plus one.
  const auto joined = [](const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
      text += (text.empty() ? "" : "\n") + line;
    return text;
  };
  const struct
  {
    const char* what;
    // The 5.1 case drops Ls, C, L, Rs, LFE, R and expects the paths back in the order L, R, C,
    // LFE, Ls, Rs. The pair is dropped right before left for the same reason.
    std::vector<std::string> dropped;
    double layout;
    bool normalise;
    const char* name;
    std::string caption, channels, paths, configuration;
  } cases[] = {
      {"single file", {stereo}, 1, false, "Song", "wav | STEREO", "L\nR", joined({stereo, stereo}), "STEREO"},
      {"5.1 set dropped shuffled", {film[4], film[2], film[0], film[5], film[3], film[1]}, 3, false, "Film.",
       "wav | 5.1 ITU | multi-mono", joined(itu), joined(film), "5.1 ITU"},
      {"normalised pair", {right, left}, 1, true, "Mix.", "wav | STEREO | multi-mono | normalized", "L\nR",
       joined({left, right}), "STEREO"},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    mMeter->GetParam(Param::ChannelConfiguration)->Set(c.layout);
    Drop(c.dropped, c.normalise);
    ASSERT_TRUE(WaitForJobs());
    ASSERT_EQ(mDrop->GetJobState(), JobState::kFinished) << mDrop->GetJobError() << " " << mDrop->ResultMessage() << mDrop->ResultHeadings() << mDrop->ResultValues();
    const MeasurementStateExtras& extras = mMeter->GetStateExtras();
    EXPECT_EQ(extras.dropFileLine, c.name);
    EXPECT_EQ(extras.dropCaptionLine, c.caption);
    EXPECT_EQ(extras.dropChannelList, c.channels);
    // A stereo file fills two channels, so its path appears twice. A set of mono files lists each
    // path once.
    EXPECT_EQ(extras.dropFilePath, c.paths);
    EXPECT_EQ(extras.dropChannelConfiguration, c.configuration);
    // One newline in the stereo file's paths gives 2 lines, five in the 5.1 set give 6.
    EXPECT_EQ(extras.dropChannelLineCount, static_cast<int32_t>(std::count(c.paths.begin(), c.paths.end(), '\n') + 1));
    EXPECT_TRUE(extras.dropLayoutChanged);
    EXPECT_EQ(mDrop->JobChannelNames().size(), extras.dropChannelLineCount);
  }
}

TEST_F(FileJobTest, EveryEndHandsLiveMeteringBack)
{
  const auto slow = SlowWav("good.wav");
  const std::string good = slow->Path();
  // RIFF and WAVE stand where a WAV header has them, but no complete chunk follows. The file looks
  // like a WAV and then cannot be decoded.
  const std::string broken = Write("broken.wav", "RIFF....WAVEjunk");
  struct Case
  {
    const char* what;
    std::string path;
    bool cancelInPass;
    int32_t state, error;
    // A null pointer means that the caption is not checked for this case.
    const char* captionEnd;
  } cases[] = {
      {"decode failure", broken, false, JobState::kFailed, JobError::kDecoding, nullptr},
      {"cancel inside the pass", good, true, JobState::kCancelled, JobError::kCancelledInPass, " | [INCOMPLETE]"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    Drop({c.path});
    if (c.cancelInPass)
      CancelInsideThePass();
    ASSERT_TRUE(WaitForJobs());
    EXPECT_EQ(mDrop->GetJobState(), c.state);
    EXPECT_EQ(mDrop->GetJobError(), c.error);
    if (c.captionEnd)
    {
      const std::string& caption = mMeter->GetStateExtras().dropCaptionLine;
      // Only the end is compared, since the marker is added after the usual caption text.
      EXPECT_EQ(caption.substr(caption.size() - std::strlen(c.captionEnd)), c.captionEnd);
    }
    ExpectLiveMeteringBack();
  }
}

TEST_F(FileJobTest, DspThatNeverStopsFailsTheJobAndCancelWhileWaitingIsNoError)
{
  const std::string good = Write("good.wav", WavBytes(SineSignal(48000, 1, 16, 4800)));
  // The meter offers this flag for reading only. The test writes it to imitate a processing block
  // that never returns, and it stays set through both jobs.
  auto& stuck = const_cast<std::atomic<uint8_t>&>(mMeter->GetProcessingFlag());
  stuck.store(1);
  Drop({good});
  // Nobody clears the flag, so the job has to give up its wait by itself, well inside the 60 s
  // that WaitForJobs allows.
  ASSERT_TRUE(WaitForJobs());
  EXPECT_EQ(mDrop->GetJobState(), JobState::kFailed);
  EXPECT_EQ(mDrop->GetJobError(), JobError::kDspNotBlocked);
  ExpectLiveMeteringBack();

  Drop({good});
  // Gives the job time to reach its wait for the DSP, so that the cancel arrives there and before
  // the job would give up.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  mDrop->CancelJob();
  ASSERT_TRUE(WaitForJobs());
  // Cleared only after the job has ended, so it was the cancel and not a freed DSP that ended the
  // wait. No pass had begun, hence kNone here where a cancel inside the pass reports
  // kCancelledInPass.
  stuck.store(0);
  EXPECT_EQ(mDrop->GetJobState(), JobState::kCancelled);
  EXPECT_EQ(mDrop->GetJobError(), JobError::kNone);
  ExpectLiveMeteringBack();
}

// A request made while a job runs is its own: the running analysis does not start
// normalising, and the queued one runs after it with its own files and mode.
TEST_F(FileJobTest, SecondRequestRunsAfterTheFirstWithItsOwnFilesAndMode)
{
  // Twenty seconds of audio keep the first job busy while the second request is made.
  const std::string first = Write("first.wav", WavBytes(SineSignal(48000, 2, 16, 48000 * 20)));
  const std::string second = Write("second.wav", WavBytes(SineSignal(48000, 1, 16, 48000 * 5)));
  mMeter->GetParam(Param::NormalizationFileFormatIndex)->Set(5.0);
  mMeter->GetParam(Param::RenameNormalizedFile)->Set(0.0);
  // Called directly and not through Drop, which would write the normalise parameter. Here the mode
  // is the third argument and belongs to the request: false for the first, true for the second.
  mDrop->StartJob({first}, kAutomaticChannelLayout, false, false);
  while (mDrop->GetJobState() != JobState::kAnalysing)
    std::this_thread::yield();
  mDrop->StartJob({second}, kAutomaticChannelLayout, true, false);
  ASSERT_TRUE(WaitForJobs());
  EXPECT_EQ(mDrop->GetJobState(), JobState::kFinished);
  EXPECT_EQ(mDrop->Reader().Path(), second);
  ASSERT_EQ(mDrop->OutputPaths().size(), 1u);
  EXPECT_EQ(std::filesystem::path(mDrop->OutputPaths().front()).filename(), "second (1).wav");
  // A copy of the first file would mean that the second request's mode had leaked into the running
  // job.
  EXPECT_FALSE(std::filesystem::exists(mConfig.Path() / "first (1).wav"));
}

// Files dragged over the editor cancel the running job, and dropping them at once starts
// theirs: the cancel reaches the old job even when the new request comes before it looks.
TEST_F(FileJobTest, DragOverCancelsTheRunningJobAndTheDropRunsItsOwn)
{
  // This job is asked to normalise, so it would leave "first (1).wav" if it ran to its end. The
  // check for that file at the end of the test proves the cancel.
  const auto first = SlowWav("first.wav");
  const std::string second = Write("second.wav", WavBytes(SineSignal(48000, 2, 16, 4800)));
  mMeter->GetParam(Param::NormalizationFileFormatIndex)->Set(5.0);
  mMeter->GetParam(Param::RenameNormalizedFile)->Set(0.0);
  mDrop->StartJob({first->Path()}, kAutomaticChannelLayout, true, false);
  while (mDrop->GetJobState() != JobState::kAnalysing)
    std::this_thread::yield();
  // There is deliberately no wait between the drag and the drop: the new request may be queued
  // before the old job has noticed its cancel, and the cancel must not be lost or hit the new job.
  mDrop->OnFilesDragOver(10.f, 100.f);
  Drop({second});
  ASSERT_TRUE(WaitForJobs());
  EXPECT_EQ(mDrop->GetJobState(), JobState::kFinished);
  EXPECT_EQ(mDrop->Reader().Path(), second);
  EXPECT_FALSE(std::filesystem::exists(mConfig.Path() / "first (1).wav"));
}

TEST_F(FileJobTest, OnlyAFinishedJobAsksForTheAutomaticExport)
{
  const auto slow = SlowWav("good.wav");
  mMeter->GetParam(Param::AnalyzeAutoExport)->Set(1.0);
  Drop({slow->Path()});
  while (mDrop->GetJobState() != JobState::kAnalysing)
    std::this_thread::yield();
  mDrop->CancelJob();
  ASSERT_TRUE(WaitForJobs());
  EXPECT_FALSE(mDrop->TakeAutomaticExportRequest());
  Drop({Write("short.wav", WavBytes(SineSignal(48000, 2, 16, 4800)))});
  ASSERT_TRUE(WaitForJobs());
  // Taking the request also clears it, so the second call returns false and one job leads to one
  // export at most.
  EXPECT_TRUE(mDrop->TakeAutomaticExportRequest());
  EXPECT_FALSE(mDrop->TakeAutomaticExportRequest());
}

TEST_F(FileJobTest, UseInputFileNameHandsTheInputsNameToTheExportField)
{
  ExportCreatePDF exportControl(nullptr, nullptr, mMeter.get(), RectF(0, 0, 300, 40));
  // The field holds a pointer to exportControl and the meter's links hold one to the field, so the
  // order of declaration matters and the link is set only once both exist.
  ExportFileNameSelector field(mMeter.get(), RectF(0, 0, 200, 30), &exportControl);
  mMeter->GetEditorLinks().exportFileNameSelector = &field;
  const std::string wav = WavBytes(SineSignal(48000, 2, 16, 4800));
  // The rows build on each other and must keep their order. The first leaves the starting name
  // alone, the second takes the file's name without its last extension only, and the third, with
  // the option off, keeps the name from the second.
  const struct
  {
    bool useInputName;
    const char* file;
    const char* exportName;
  } rows[] = {
      {false, "Ignored Take.wav", "Quorvan Meter Export"},
      {true, "Concert Hall.final.wav", "Concert Hall.final"},
      {false, "Other.wav", "Concert Hall.final"},
  };
  for (const auto& row : rows)
  {
    mMeter->GetParam(Param::ExportUseInputFileName)->Set(row.useInputName ? 1.0 : 0.0);
    Drop({Write(row.file, wav)});
    ASSERT_TRUE(WaitForJobs());
    ASSERT_EQ(mDrop->GetJobState(), JobState::kFinished) << row.file;
    EXPECT_EQ(field.GetFileName(), row.exportName) << row.file;
    EXPECT_EQ(exportControl.GetFileName(), row.exportName) << row.file;
  }
  // The meter belongs to the fixture and outlives these local controls, so the link is cleared
  // before the field is destroyed.
  mMeter->GetEditorLinks().exportFileNameSelector = nullptr;
}

TEST_F(FileJobTest, DroppedStateFileLoadsAndADamagedOneKeepsTheMeasurement)
{
  double fileIntegrated = 0.0;
  const std::string bytes = StateFileBytes(7, fileIntegrated);
  const std::string good = Write("x.qvms", bytes);
  // The first 40 bytes of a valid state: the name is right but the content is cut short.
  const std::string damaged = Write("damaged.qvms", bytes.substr(0, 40));
  IGraphics* editor = mMeter->GetEditorWindow();
  auto* box = new RecordingMessageBox();
  editor->AddControl(box);
  editor->SetMessageBoxControl(box);
  editor->EnableCustomMessageBox(true);

  Drop({good});
  // A state file is loaded inside the drop call and starts no job, so its readouts can be read
  // without waiting.
  EXPECT_EQ(mDrop->PendingJobs(), 0);
  const double loaded = Readout(kReadoutIntegratedLufs);
  EXPECT_EQ(loaded, fileIntegrated);
  Drop({damaged});
  EXPECT_EQ(Readout(kReadoutIntegratedLufs), loaded);
  // One box after two drops: the good file raised no message, and the damaged one raised exactly
  // one.
  ASSERT_EQ(box->boxes.size(), 1u);
  EXPECT_EQ(box->boxes[0].text, "Can't load the file.");

  // Upper case is no state file: it runs a job, which cannot decode it.
  const std::string upper = Write("x.QVMS", bytes);
  // The bytes are those of the good state file, so the name alone decides which way the drop goes.
  Drop({upper});
  ASSERT_TRUE(WaitForJobs());
  EXPECT_EQ(mDrop->GetJobState(), JobState::kFailed);
}

TEST_F(FileJobTest, StateFileDroppedDuringAJobCancelsItFirst)
{
  double fileIntegrated = 0.0;
  const std::string state = Write("y.qvms", StateFileBytes(9, fileIntegrated));
  const auto slow = SlowWav("long.wav");
  Drop({slow->Path()});
  while (mDrop->GetJobState() != JobState::kAnalysing)
    std::this_thread::yield();
  Drop({state});
  // Read straight after the drop with no wait: the call returns only when the running job has
  // ended. If the state were loaded earlier, the job's ending could still change the meter after
  // it.
  EXPECT_EQ(mDrop->PendingJobs(), 0);
  EXPECT_EQ(mDrop->GetJobState(), JobState::kCancelled);
  EXPECT_EQ(Readout(kReadoutIntegratedLufs), fileIntegrated);
  ExpectLiveMeteringBack();
}

// The drag highlight and the drop agree at every position, the centre line included.
TEST_F(FileJobTest, HighlightAndDropShareTheCentreLine)
{
  const RectF r = mDrop->GetDrawRect();
  // The middle is tested together with one pixel to each side, where a strict and a non-strict
  // comparison would give different answers.
  const float centre = (r.left + r.right) / 2.f;
  mMeter->GetParam(Param::DragAndDropNormalize)->Set(1.0);
  for (float x : {centre - 1.f, centre, centre + 1.f})
  {
    mDrop->OnFilesDragOver(x, 100.f);
    EXPECT_EQ(mDrop->NormalizeHighlight() == 1, DragAndDrop::OnNormalizeHalf(x, r, true)) << x;
  }
  // The centre line itself belongs to the analysing half. With normalising off there is no second
  // half, even one pixel from the right edge.
  EXPECT_FALSE(DragAndDrop::OnNormalizeHalf(centre, r, true));
  EXPECT_FALSE(DragAndDrop::OnNormalizeHalf(r.right - 1.f, r, false));
  mDrop->OnFilesDragLeave();
  // Moving files over the zone and away again starts no job.
  EXPECT_EQ(mDrop->GetJobState(), JobState::kIdle);
}

// Live blocks keep arriving on another thread while jobs start and end: none lands in a
// job's measurement, and the job's readouts equal the file's alone.
TEST_F(FileJobTest, LiveAudioOnAnotherThreadHandsOverCleanly)
{
  const PcmSignal pcm = SineSignal(48000, 2, 16, 48000 * 6);
  const std::string wav = Write("tone.wav", WavBytes(pcm));
  const auto reference = enginetest::Measure(SignalOf(pcm));
  ConnectStereo(*mMeter);
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    std::vector<double> loud(512, 0.9);
    std::vector<std::vector<double>> out(mMeter->NOutChannels(), std::vector<double>(512));
    // All inputs share one constant buffer, which is only a source, while each output has a buffer
    // of its own to be written.
    std::vector<double*> inputs(mMeter->NInChannels(), loud.data()), outputs;
    for (auto& channel : out)
      outputs.push_back(channel.data());
    // Blocks follow one another without real-time pacing, so many of them meet the moments when a
    // job takes the meter over and gives it back.
    while (!stop.load())
      mMeter->ProcessBlock(inputs.data(), outputs.data(), 512);
  });
  // Live audio runs on between the rounds, so each job takes over from a meter that has been
  // metering live again.
  for (int run = 0; run < 3; ++run)
  {
    Drop({wav});
    ASSERT_TRUE(WaitForJobs());
    EXPECT_EQ(mDrop->GetJobState(), JobState::kFinished);
    {
      // The audio thread is processing again by now, so the readout is taken under the lock that
      // Readout itself does not take. The inner scope frees it before the next drop.
      SpinLockGuard guard(mMeter->GetSpinLock());
      EXPECT_NEAR(Readout(kReadoutIntegratedLufs), reference->GetReadout(kReadoutIntegratedLufs), 0.01);
    }
  }
  stop.store(true);
  // The thread uses the stop flag and the meter by reference, so it is joined before the final
  // checks and before those objects go away.
  audio.join();
  ExpectLiveMeteringBack();
}
} // namespace
