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

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

namespace
{
class FileJobTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mMeter = MakeStateTestMeter();
    mDrop = mMeter->GetEditorLinks().dropZone;
    ASSERT_NE(mDrop, nullptr);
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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (mDrop->PendingJobs() != 0)
    {
      if (std::chrono::steady_clock::now() > deadline)
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    mMeter->RunEditorTasks();
    return true;
  }

  // Drops on the analyse half, or on the normalise half with normalising on.
  void Drop(const std::vector<std::string>& paths, bool normaliseHalf = false)
  {
    mMeter->GetParam(Param::DragAndDropNormalize)->Set(normaliseHalf ? 1.0 : 0.0);
    const RectF r = mDrop->GetDrawRect();
    mDrop->OnFilesDropped(normaliseHalf ? r.right - 10.f : r.left + 10.f, 100.f, paths,
                          std::vector<bool>(paths.size(), false));
  }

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
    auto other = MakeStateTestMeter();
    MeasureProgramme(*other, 20.0, seed);
    StateChunk chunk;
    EXPECT_TRUE(other->SaveState(chunk));
    integrated = other->GetEngine().GetReadout(kReadoutIntegratedLufs);
    return std::string(reinterpret_cast<const char*>(chunk.GetData()), chunk.Size());
  }

  double Readout(int readout) { return mMeter->GetEngine().GetReadout(readout); }

  void ExpectLiveMeteringBack()
  {
    EXPECT_EQ(mMeter->GetOfflineJobFlag().load(), 0);
    EXPECT_FALSE(mMeter->GetTransport().FileJob());
    EXPECT_EQ(mMeter->GetParam(Param::PlayPause)->Value(), 0.0);
  }

  TempConfigDir mConfig;
  std::unique_ptr<StateTestMeter> mMeter;
  DragAndDrop* mDrop = nullptr;
};

TEST_F(FileJobTest, DroppedFilesMeasureAsTheirSamplesFedDirectly)
{
  const PcmSignal pcm = SineSignal(44100, 2, 24, 44100 * 12 + 777);
  const std::string wav = Write("tone.wav", WavBytes(pcm));
  ASSERT_TRUE(RunTool("flac -s -f -o " + Quoted(mConfig.Path() / "tone.flac") + " " + Quoted(wav)));
  const auto reference = enginetest::Measure(SignalOf(pcm));

  for (const std::string name : {"tone.wav", "tone.flac"})
  {
    SCOPED_TRACE(name);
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
    EXPECT_EQ(mMeter->GetStateExtras().dropFileLine, "tone");
  }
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
  EXPECT_EQ(std::filesystem::path(written).filename(), "song (1).wav");
  EXPECT_TRUE(mMeter->GetStateExtras().dropCaptionLine.find("normalized") != std::string::npos);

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

TEST_F(FileJobTest, EveryEndHandsLiveMeteringBack)
{
  const std::string good = Write("good.wav", WavBytes(SineSignal(48000, 2, 16, 48000 * 30)));
  const std::string broken = Write("broken.wav", "RIFF....WAVEjunk");
  struct Case
  {
    const char* what;
    std::string path;
    bool cancelInPass;
    int32_t state, error;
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
    {
      while (mDrop->GetJobState() != JobState::kAnalysing && mDrop->PendingJobs() != 0)
        std::this_thread::yield();
      mDrop->CancelJob();
    }
    ASSERT_TRUE(WaitForJobs());
    EXPECT_EQ(mDrop->GetJobState(), c.state);
    EXPECT_EQ(mDrop->GetJobError(), c.error);
    if (c.captionEnd)
    {
      const std::string& caption = mMeter->GetStateExtras().dropCaptionLine;
      EXPECT_EQ(caption.substr(caption.size() - std::strlen(c.captionEnd)), c.captionEnd);
    }
    ExpectLiveMeteringBack();
  }
}

TEST_F(FileJobTest, DspThatNeverStopsFailsTheJobAndCancelWhileWaitingIsNoError)
{
  const std::string good = Write("good.wav", WavBytes(SineSignal(48000, 1, 16, 4800)));
  auto& stuck = const_cast<std::atomic<uint8_t>&>(mMeter->GetProcessingFlag());
  stuck.store(1);
  Drop({good});
  ASSERT_TRUE(WaitForJobs());
  EXPECT_EQ(mDrop->GetJobState(), JobState::kFailed);
  EXPECT_EQ(mDrop->GetJobError(), JobError::kDspNotBlocked);
  ExpectLiveMeteringBack();

  Drop({good});
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  mDrop->CancelJob();
  ASSERT_TRUE(WaitForJobs());
  stuck.store(0);
  EXPECT_EQ(mDrop->GetJobState(), JobState::kCancelled);
  EXPECT_EQ(mDrop->GetJobError(), JobError::kNone);
  ExpectLiveMeteringBack();
}

// A request made while a job runs is its own: the running analysis does not start
// normalising, and the queued one runs after it with its own files and mode.
TEST_F(FileJobTest, SecondRequestRunsAfterTheFirstWithItsOwnFilesAndMode)
{
  const std::string first = Write("first.wav", WavBytes(SineSignal(48000, 2, 16, 48000 * 20)));
  const std::string second = Write("second.wav", WavBytes(SineSignal(48000, 1, 16, 48000 * 5)));
  mMeter->GetParam(Param::NormalizationFileFormatIndex)->Set(5.0);
  mMeter->GetParam(Param::RenameNormalizedFile)->Set(0.0);
  mDrop->StartJob({first}, kAutomaticChannelLayout, false, false);
  while (mDrop->GetJobState() != JobState::kAnalysing)
    std::this_thread::yield();
  mDrop->StartJob({second}, kAutomaticChannelLayout, true, false);
  ASSERT_TRUE(WaitForJobs());
  EXPECT_EQ(mDrop->GetJobState(), JobState::kFinished);
  EXPECT_EQ(mDrop->Reader().Path(), second);
  ASSERT_EQ(mDrop->OutputPaths().size(), 1u);
  EXPECT_EQ(std::filesystem::path(mDrop->OutputPaths().front()).filename(), "second (1).wav");
  EXPECT_FALSE(std::filesystem::exists(mConfig.Path() / "first (1).wav"));
}

// Files dragged over the editor cancel the running job, and dropping them at once starts
// theirs: the cancel reaches the old job even when the new request comes before it looks.
TEST_F(FileJobTest, DragOverCancelsTheRunningJobAndTheDropRunsItsOwn)
{
  const std::string first = Write("first.wav", WavBytes(SineSignal(48000, 2, 16, 48000 * 60)));
  const std::string second = Write("second.wav", WavBytes(SineSignal(48000, 2, 16, 4800)));
  mMeter->GetParam(Param::NormalizationFileFormatIndex)->Set(5.0);
  mMeter->GetParam(Param::RenameNormalizedFile)->Set(0.0);
  mDrop->StartJob({first}, kAutomaticChannelLayout, true, false);
  while (mDrop->GetJobState() != JobState::kAnalysing)
    std::this_thread::yield();
  mDrop->OnFilesDragOver(10.f, 100.f);
  Drop({second});
  ASSERT_TRUE(WaitForJobs());
  EXPECT_EQ(mDrop->GetJobState(), JobState::kFinished);
  EXPECT_EQ(mDrop->Reader().Path(), second);
  EXPECT_FALSE(std::filesystem::exists(mConfig.Path() / "first (1).wav"));
}

TEST_F(FileJobTest, OnlyAFinishedJobAsksForTheAutomaticExport)
{
  const std::string good = Write("good.wav", WavBytes(SineSignal(48000, 2, 16, 48000 * 30)));
  mMeter->GetParam(Param::AnalyzeAutoExport)->Set(1.0);
  Drop({good});
  while (mDrop->GetJobState() != JobState::kAnalysing)
    std::this_thread::yield();
  mDrop->CancelJob();
  ASSERT_TRUE(WaitForJobs());
  EXPECT_FALSE(mDrop->TakeAutomaticExportRequest());
  Drop({Write("short.wav", WavBytes(SineSignal(48000, 2, 16, 4800)))});
  ASSERT_TRUE(WaitForJobs());
  EXPECT_TRUE(mDrop->TakeAutomaticExportRequest());
  EXPECT_FALSE(mDrop->TakeAutomaticExportRequest());
}

TEST_F(FileJobTest, UseInputFileNameHandsTheInputsNameToTheExportField)
{
  ExportCreatePDF exportControl;
  ExportFileNameSelector field(mMeter.get(), RectF(0, 0, 200, 30), &exportControl);
  mMeter->GetEditorLinks().exportFileNameSelector = &field;
  const std::string wav = WavBytes(SineSignal(48000, 2, 16, 4800));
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
  mMeter->GetEditorLinks().exportFileNameSelector = nullptr;
}

TEST_F(FileJobTest, DroppedStateFileLoadsAndADamagedOneKeepsTheMeasurement)
{
  double fileIntegrated = 0.0;
  const std::string bytes = StateFileBytes(7, fileIntegrated);
  const std::string good = Write("x.qvms", bytes);
  const std::string damaged = Write("damaged.qvms", bytes.substr(0, 40));
  IGraphics* editor = mMeter->GetEditorWindow();
  auto* box = new RecordingMessageBox();
  editor->AddControl(box);
  editor->SetMessageBoxControl(box);
  editor->EnableCustomMessageBox(true);

  Drop({good});
  EXPECT_EQ(mDrop->PendingJobs(), 0);
  const double loaded = Readout(kReadoutIntegratedLufs);
  EXPECT_EQ(loaded, fileIntegrated);
  Drop({damaged});
  EXPECT_EQ(Readout(kReadoutIntegratedLufs), loaded);
  ASSERT_EQ(box->boxes.size(), 1u);
  EXPECT_EQ(box->boxes[0].text, "Can't load the file.");

  // Upper case is no state file: it runs a job, which cannot decode it.
  const std::string upper = Write("x.QVMS", bytes);
  Drop({upper});
  ASSERT_TRUE(WaitForJobs());
  EXPECT_EQ(mDrop->GetJobState(), JobState::kFailed);
}

TEST_F(FileJobTest, StateFileDroppedDuringAJobCancelsItFirst)
{
  double fileIntegrated = 0.0;
  const std::string state = Write("y.qvms", StateFileBytes(9, fileIntegrated));
  Drop({Write("long.wav", WavBytes(SineSignal(48000, 2, 16, 48000 * 60)))});
  while (mDrop->GetJobState() != JobState::kAnalysing)
    std::this_thread::yield();
  Drop({state});
  EXPECT_EQ(mDrop->PendingJobs(), 0);
  EXPECT_EQ(mDrop->GetJobState(), JobState::kCancelled);
  EXPECT_EQ(Readout(kReadoutIntegratedLufs), fileIntegrated);
  ExpectLiveMeteringBack();
}

// The drag highlight and the drop agree at every position, the centre line included.
TEST_F(FileJobTest, HighlightAndDropShareTheCentreLine)
{
  const RectF r = mDrop->GetDrawRect();
  const float centre = (r.left + r.right) / 2.f;
  mMeter->GetParam(Param::DragAndDropNormalize)->Set(1.0);
  for (float x : {centre - 1.f, centre, centre + 1.f})
  {
    mDrop->OnFilesDragOver(x, 100.f);
    EXPECT_EQ(mDrop->NormalizeHighlight() == 1, DragAndDrop::OnNormalizeHalf(x, r, true)) << x;
  }
  EXPECT_FALSE(DragAndDrop::OnNormalizeHalf(centre, r, true));
  EXPECT_FALSE(DragAndDrop::OnNormalizeHalf(r.right - 1.f, r, false));
  mDrop->OnFilesDragLeave();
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
    std::vector<double*> inputs(mMeter->NInChannels(), loud.data()), outputs;
    for (auto& channel : out)
      outputs.push_back(channel.data());
    while (!stop.load())
      mMeter->ProcessBlock(inputs.data(), outputs.data(), 512);
  });
  for (int run = 0; run < 3; ++run)
  {
    Drop({wav});
    ASSERT_TRUE(WaitForJobs());
    EXPECT_EQ(mDrop->GetJobState(), JobState::kFinished);
    {
      SpinLockGuard guard(mMeter->GetSpinLock());
      EXPECT_NEAR(Readout(kReadoutIntegratedLufs), reference->GetReadout(kReadoutIntegratedLufs), 0.01);
    }
  }
  stop.store(true);
  audio.join();
  ExpectLiveMeteringBack();
}
} // namespace
