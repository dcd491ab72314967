// The file job: runs on the drop zone's worker, feeds the engine block by block while live
// processing writes silence, and hands live metering back on every path.
#include "meter/analysis/DragAndDrop.h"

#include "WDL/IPlug/RecursiveSpinLock.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/Quorvan_Meter.h"
#include "meter/analysis/JobCodes.h"
#include "meter/analysis/LoudnessSummary.h"
#include "meter/analysis/NormalizeVerify.h"
#include "meter/analysis/NormalizedWritePhase.h"
#include "meter/analysis/StripNameSuffix.h"
#include "meter/analysis/TargetFit.h"
#include "meter/displays/DisplayProperties.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/export/ExportFileNameSelector.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>

namespace
{
// With a sleep of 1 ms between the checks, the job waits about three seconds for the live block to
// end.
constexpr int kMaxHandOverWaits = 3000;

std::string FileNameWithoutFolderAndExtension(const std::string& path)
{
  // Only the last dot is cut: "/a/mix.v2.wav" gives "mix.v2", and a name without a dot is kept
  // whole.
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string ExtensionOf(const std::string& path)
{
  const std::size_t dot = path.find_last_of('.');
  return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string Join(const std::vector<std::string>& parts)
{
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i)
    joined += (i ? "\n" : "") + parts[i];
  return joined;
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

void SleepForMilliseconds(int64_t milliseconds)
{
  using Clock = std::chrono::steady_clock;
  const Clock::time_point now = Clock::now();
  const Clock::duration room = Clock::time_point::max() - now;
  const auto wanted = std::chrono::milliseconds(std::max<int64_t>(0, milliseconds));
  // Compared in milliseconds before adding, because now + wanted could overflow the clock's finer
  // unit; a wait that does not fit ends at the clock's maximum.
  const Clock::time_point deadline =
      wanted >= std::chrono::duration_cast<std::chrono::milliseconds>(room) ? Clock::time_point::max() : now + wanted;
  for (Clock::time_point t = Clock::now(); t < deadline; t = Clock::now())
  {
    // Rounded up, so that a rest of less than a millisecond still sleeps and does not spin through
    // the loop with zero-length sleeps.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - t);
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(left, std::chrono::hours(24)));
  }
}

void DragAndDrop::SetParam(int index, double value, int source)
{
  mPlugin->SetParamValue(index, value, source);
}

// The worker's entry for one request. AnalyzeAndNormalize reports its outcome through the reader's
// state, and only kFinished marks the file as analysed.
void DragAndDrop::RunJob(const FileJobRequest& request)
{
  mFileAnalysed.store(0);
  AnalyzeAndNormalize(request);
  const bool finished = mReader.GetState() == JobState::kFinished;
  mFileAnalysed.store(finished ? 1 : 0);
  // Only a finished measurement is exported as one: a cancelled job's is partial. The export
  // control takes the request at its tick (ExportCreatePDF::OnTick).
  if (finished && mPlugin->GetParam(Param::AnalyzeAutoExport)->Bool())
    mAutomaticExport.store(1);
  // Last on purpose: whoever sees the count reach zero also finds the analysed flag and the export
  // request settled.
  mPendingJobs.fetch_sub(1);
}

// Takes the engine over from live processing, opens the input, measures it, normalises it if
// asked, and gives everything back. Until the sample rate is changed an early end needs only
// FinishJob; after that it has to go through FailAfterRateChange or SetJobResult, which also
// restore the rate.
void DragAndDrop::AnalyzeAndNormalize(const FileJobRequest& request)
{
  mError.store(JobError::kNone);
  // The mode, layout and rate are saved before anything is changed; FinishJob and the ends that
  // restore the rate put them back from here.
  mSavedMode = static_cast<int32_t>(mPlugin->GetParam(Param::MeasurementMode)->Value());
  mSavedLayout = static_cast<int32_t>(mPlugin->GetParam(Param::ChannelConfiguration)->Value());
  mSavedRate = mPlugin->GetSampleRate();
  mRemainingAnalysis.store(-1);
  mRemainingWrite.store(-1);
  mAttempt.store(0);
  mOutputPaths.clear();

  // The hand-over: the offline flag first, then the processing flag, both sequentially
  // consistent, so that either the block sees the offline flag or the job sees it running.
  mPlugin->GetOfflineJobFlag().store(1);
  for (int waits = 0; mPlugin->GetProcessingFlag().load() != 0; ++waits)
  {
    // Live processing never let go, so the job gives up before it has touched the engine.
    if (waits >= kMaxHandOverWaits)
    {
      mError.store(JobError::kDspNotBlocked);
      mReader.SetState(JobState::kFailed);
      FinishJob();
      return;
    }
    if (CancelRequested(request))
    {
      mReader.SetState(JobState::kCancelled);
      FinishJob();
      return;
    }
    SleepForMilliseconds(1);
  }

  try
  {
    // One file is opened as it is; two or more are treated as one multi-mono set, whose order
    // depends on the layout unless the given order is to be kept.
    const bool opened = request.files.size() == 1
                            ? mReader.Open(request.files.front())
                            : mReader.OpenMultiMono(request.files, request.keepGivenOrder, request.layout);
    if (!opened)
    {
      mError.store(mReader.GetError());
      FinishJob();
      mReader.Close();
      return;
    }
    if (CancelRequested(request))
    {
      mReader.SetState(JobState::kCancelled);
      FinishJob();
      mReader.Close();
      return;
    }

    SetParam(Param::GraphTracking, 1.0, kParamSourceEditor);
    SetParam(Param::InvertTimeCount, 1.0, kParamSourceEditor);
    SetParam(Param::MeasurementMode, 3.0, kParamSourceEditor);
    {
      // The rate, both resets and the transport change under one lock, so nobody else holding it
      // sees the new rate with the old measurement.
      SpinLockGuard guard(mPlugin->GetSpinLock());
      mPlugin->SetSampleRate(mReader.SampleRate());
      mPlugin->ResetMeasurement();
      mPlugin->Reset();
      TransportTracker& clock = mPlugin->GetTransport();
      clock.SetFileJob(true);
      // In time-code mode the sample counter keeps its value; in the other modes the file starts
      // counting at 0.
      if (clock.Mode() != MeasurementMode::TimeCode)
        clock.SetSampleCounter(0);
      clock.MarkStartNow();
      clock.SetRestartRequest(false);
      SetParam(Param::PlayPause, 1.0, kParamSourceEditor);
    }

    if (!mReader.Prepare(kBlockFrames))
    {
      FailAfterRateChange(JobState::kFailed, mReader.GetError());
      return;
    }
    if (CancelRequested(request))
    {
      FailAfterRateChange(JobState::kCancelled, JobError::kNone);
      return;
    }
    // The window covers the whole file in full seconds, rounded up: 2646001 frames at 44100 Hz
    // give 61. The lower bound of 1 avoids a division by zero.
    if (mPlugin->GetParam(Param::AutoGraphWindowSize)->Bool())
      SetParam(Param::CustomWindowLength,
               std::ceil(static_cast<double>(mReader.Frames()) / std::max(1, mReader.SampleRate())),
               kParamSourceEditor);

    {
      SpinLockGuard guard(mPlugin->GetSpinLock());
      mResultsShown.store(1);
      if (!IsSupportedChannelCount(mReader.Channels()))
      {
        // This runs with the spin lock already held and takes it again inside, so the lock must
        // allow re-entry by the same thread.
        FailAfterRateChange(JobState::kFailed, JobError::kChannelCount);
        return;
      }
      const AutomaticLayout automatic{mPlugin->GetDefaultChannelLayout(mReader.Channels())};
      // The requested layout is used only when it has as many channels as the file. A two-channel
      // layout asked for with a six-channel file gives way to the default for six channels.
      mLayoutUsed = static_cast<int32_t>(ChannelNamesForLayout(automatic, request.layout).size()) == mReader.Channels()
                        ? automatic.Resolve(request.layout)
                        : DefaultLayoutForChannelCount(mReader.Channels());
      SetParam(Param::ChannelConfiguration, mLayoutUsed, kParamSourceEditor);
      mPlugin->Reset();
    }

    mReader.SetState(JobState::kAnalysing);
    // False means the pass has already published a result and handed metering back, so nothing may
    // be ended a second time here; the same holds for NormalizeAndWrite.
    if (!RunAnalysisPass(request, 1.0))
      return;
    if (request.normalise && !NormalizeAndWrite(request))
      return;

    // The success end.
    const bool cancelled = mReader.GetState() == JobState::kCancelled;
    {
      SpinLockGuard guard(mPlugin->GetSpinLock());
      EndUnderLock(request, false);
      if (!cancelled)
        mReader.SetState(JobState::kFinished);
      FinishJob();
      mReader.Close();
      mResultsShown.store(1);
    }
    AfterJobEditorTasks();
  }
  catch (const std::exception&)
  {
    // A file-system or memory failure on the worker still hands live metering back.
    if (mPlugin->GetOfflineJobFlag().load() != 0)
      FailAfterRateChange(JobState::kFailed, JobError::kWriting);
    mReader.Close();
  }
}

void DragAndDrop::FailAfterRateChange(int32_t state, int32_t error)
{
  {
    SpinLockGuard guard(mPlugin->GetSpinLock());
    mPlugin->SetSampleRate(mSavedRate);
    mPlugin->Reset();
    // The error is stored before the state, so a poller that sees the failed state also finds its
    // error.
    mError.store(error);
    mReader.SetState(state);
    FinishJob();
    mReader.Close();
  }
  AfterJobEditorTasks();
}

// Feeds the whole input to the engine once, scaled by gain. True means the end was reached and the
// job goes on; false means that the pass was cancelled or could not decode, and that SetJobResult
// has already ended the job.
bool DragAndDrop::RunAnalysisPass(const FileJobRequest& request, double gain)
{
  // The host-dependent defaults are decided and stored before the first block. Decided by that
  // block and stored at the next editor tick, their store would reset what the job measured.
  mPlugin->PrepareOfflineFeed();
  mReader.Seek(0);
  mReader.SetProgress(0);
  mThrottleAccumulated = 0.0;
  mThrottleSleep = 4;
  mLastTick = std::chrono::steady_clock::now();
  const auto passStart = mLastTick;
  // The peak belongs to the unscaled input, so only a pass at gain 1 measures it. Passes at
  // another gain leave it alone, and NormalizeAndWrite multiplies it by the final gain itself.
  if (gain == 1.0)
    mSamplePeak = 0.0;
  uint64_t done = 0;
  // Every input is read to its end; the frame count drives only the progress.
  for (;;)
  {
    if (CancelRequested(request))
    {
      SetJobResult(request, JobState::kCancelled, JobError::kCancelledInPass, {}, {}, {}, {});
      return false;
    }
    if (!mReader.ReadBlock())
    {
      // A failed read can also be a cancel noticed inside the reader; its state tells the two
      // apart.
      if (mReader.GetState() == JobState::kCancelled)
        SetJobResult(request, JobState::kCancelled, JobError::kCancelledInPass, {}, {}, {}, {});
      else
        SetJobResult(request, JobState::kFailed, JobError::kDecoding, {}, {}, {}, {});
      return false;
    }
    const int64_t n = mReader.FramesInBlock();
    // A successful read without frames is the end of the input.
    if (n < 1)
      return true;
    const int channels = mReader.Channels();
    if (gain == 1.0)
    {
      const float* samples = mReader.Interleaved();
      for (int64_t i = 0; i < n * channels; ++i)
        mSamplePeak = std::max(mSamplePeak, static_cast<double>(std::fabs(samples[i])));
    }
    mReader.Buffers().Deinterleave(mReader.Interleaved(), channels, mReader.BlockFrames(), gain);
    {
      // Locked per block and not for the whole pass, so that other users of the engine get their
      // turn between blocks.
      SpinLockGuard guard(mPlugin->GetSpinLock());
      mPlugin->GetEngine().SetInputChannelCount(channels);
      mPlugin->AnalyseBlock(mReader.Buffers().Pointers(), static_cast<int>(n), channels);
    }
    done += static_cast<uint64_t>(n);
    const double elapsed = SecondsSince(passStart);
    // Frames() may be lower than what is really read; taking the larger value keeps the difference
    // below from wrapping around and the progress at 100 at most.
    const uint64_t frames = std::max(mReader.Frames(), done);
    mReader.SetProgress(frames == 0 ? 100 : static_cast<int32_t>(std::clamp(100.0 * done / frames, 0.0, 100.0)));
    // Assumes the speed so far holds: 120000 of 480000 frames in 3 s leave 360000 x 3 / 120000 = 9
    // s. The divisor is at least 1, since empty blocks have returned above; -1 stands for no
    // estimate.
    const double left = std::ceil(static_cast<double>(frames - done) * elapsed / static_cast<double>(done));
    mRemainingAnalysis.store(left > 0 ? static_cast<int32_t>(std::min(left, 2e9)) : -1);
    // The link is null while there is no such display, for example without an editor.
    if (DisplayProperties* display = mPlugin->GetEditorLinks().displayProperties)
    {
      display->MarkChanged();
      display->RequestFullRecompute();
    }
    Throttle();
  }
}

// Yields to the drawing while an editor window is open: up to 4 ms per 20 ms of work, fewer
// while frames are being drawn. With no window nothing is drawn, so nothing is waited for.
void DragAndDrop::Throttle()
{
  const auto now = std::chrono::steady_clock::now();
  mThrottleAccumulated += std::chrono::duration<double, std::milli>(now - mLastTick).count();
  mLastTick = now;
  // Work is added up over several blocks: after 12 ms nothing happens, and another 9 ms make 21
  // and get past this test.
  if (mThrottleAccumulated < 20.0)
    return;
  mThrottleAccumulated = 0.0;
  if (mEditorOpen.load() == 0)
    return;
  // The exchange reads the draw count and restarts it in one step. A frame drawn since the last
  // check shortens the sleep by 1 ms, none lengthens it, always within 0 to 4.
  if (mDrawCount.exchange(0) != 0)
    --mThrottleSleep;
  else
    ++mThrottleSleep;
  mThrottleSleep = std::clamp(mThrottleSleep, 0, 4);
  if (mThrottleSleep > 0)
    SleepForMilliseconds(mThrottleSleep);
  // Taken again after the sleep, so that the time slept does not count as work towards the next 20
  // ms.
  mLastTick = std::chrono::steady_clock::now();
}

namespace
{
// The measurement side of the verify loop: each attempt measures the whole input again.
class JobVerifySteps : public NormalizeVerifySteps
{
public:
  using Measure = std::function<bool(double)>;
  JobVerifySteps(Quorvan_Meter& plugin, AudioFileReader& reader, std::atomic<int32_t>& attempt, Measure measure)
      : mPlugin(plugin), mReader(reader), mAttempt(attempt), mMeasure(std::move(measure))
  {
  }
  // Sets the progress back to 0, so the normalise bar starts again with every attempt.
  void BeginAttempt(int attempt) override
  {
    mReader.SetState(JobState::kNormalising);
    mReader.SetProgress(0);
    mAttempt.store(attempt);
  }
  bool Evaluate(TargetFit& fit) override
  {
    SpinLockGuard guard(mPlugin.GetSpinLock());
    return fit.Evaluate(mPlugin, mPlugin.GetEngine(), TargetHitTolerance(mPlugin));
  }
  bool MeasureAgain(double gain) override
  {
    {
      // The old measurement has to go before the next pass, or the new gain would be judged on
      // both together. The lock is released again before measuring, which takes it block by block.
      SpinLockGuard guard(mPlugin.GetSpinLock());
      mPlugin.ResetMeasurement();
      mPlugin.Reset();
    }
    // Runs RunAnalysisPass, so a false from here means that the job has already been ended.
    return mMeasure(gain);
  }

private:
  Quorvan_Meter& mPlugin;
  AudioFileReader& mReader;
  std::atomic<int32_t>& mAttempt;
  Measure mMeasure;
};

// The reader as the write phase reads it.
class ReaderBlockSource : public NormalizedBlockSource
{
public:
  ReaderBlockSource(AudioFileReader& reader, std::function<bool()> cancelled, std::atomic<int32_t>& remaining)
      : mReader(reader), mCancelled(std::move(cancelled)), mRemaining(remaining)
  {
  }
  // Restarts the clock along with the position, so the remaining time is worked out from this run
  // alone. The argument is not needed.
  bool Rewind(int) override
  {
    mStart = std::chrono::steady_clock::now();
    mReader.SetProgress(0);
    return mReader.Seek(0);
  }
  bool CancelRequested() const override { return mCancelled(); }
  bool ReadBlock(float*& interleaved, int& frames) override
  {
    if (!mReader.ReadBlock())
      return false;
    // Hands out the reader's own buffer without copying it. As in the analysis pass, false is a
    // failure, and the end of the input arrives as true with 0 frames.
    interleaved = mReader.Interleaved();
    frames = static_cast<int>(mReader.FramesInBlock());
    return true;
  }
  // The same estimate as in the analysis pass, from the frames written: 240000 of 960000 in 2 s
  // show 25 percent and 6 s left. With nothing written yet there is no speed to go by, so no time
  // is shown.
  void Written(uint64_t frames) override
  {
    const uint64_t total = std::max<uint64_t>(mReader.Frames(), frames);
    mReader.SetProgress(total == 0 ? 100 : static_cast<int32_t>(100.0 * frames / total));
    const double left =
        frames == 0 ? 0.0 : std::ceil(static_cast<double>(total - frames) * SecondsSince(mStart) / frames);
    mRemaining.store(left > 0 ? static_cast<int32_t>(std::min(left, 2e9)) : -1);
  }

private:
  AudioFileReader& mReader;
  std::function<bool()> mCancelled;
  std::atomic<int32_t>& mRemaining;
  std::chrono::steady_clock::time_point mStart;
};
} // namespace

// Looks for the gain that meets the targets by measuring again, then writes the file with it. True
// leaves the job open for the caller to end as a success; each false follows a SetJobResult, here
// or inside the pass.
bool DragAndDrop::NormalizeAndWrite(const FileJobRequest& request)
{
  TargetFit fit;
  JobVerifySteps steps(*mPlugin, mReader, mAttempt,
                       [this, &request](double gain) { return RunAnalysisPass(request, gain); });
  NormalizeVerifyResult verified = RunNormalizeVerify(steps, fit, kMaxAttempts);
  // The pass that stopped has already reported its own result; another one here would overwrite
  // it.
  if (verified.outcome == NormalizeVerifyOutcome::PassEnded)
    return false;

  const AutomaticLayout automatic{mPlugin->GetDefaultChannelLayout(mReader.Channels())};
  const NormalizeSource source = NormalizeSource::FromReader(mReader);

  NormalizedWriteRequest write;
  write.folder = GetNormalizationPath();
  write.rename = mPlugin->GetParam(Param::RenameNormalizedFile)->Bool();
  write.options.format = NormalizedFormatFromIndex(
      static_cast<int>(mPlugin->GetParam(Param::NormalizationFileFormatIndex)->Value()));
  const NormalizeTargets targets = NormalizeTargets::FromParameters(*mPlugin);
  write.options.dialogue = targets.dialogue;
  write.options.writeBext = mPlugin->GetParam(Param::WriteBextMetadata)->Bool();
  write.options.alwaysSplit = mPlugin->GetParam(Param::AlwaysExportMultiMono)->Bool();
  write.options.layoutChannelNames = ChannelNamesForLayout(automatic, mLayoutUsed);
  write.gain = verified.gain;
  write.blockFrames = kBlockFrames;

  if (verified.outcome == NormalizeVerifyOutcome::Fitted)
  {
    // The format is resolved first because the check depends on what will really be written, not
    // on the menu's choice. An input peak of 0.5 at a gain of 2.5 is passed on as 1.25.
    const NormalizedFormat resolved =
        NormalizedWavWriter::ChooseFormat(source, write.options.format, false, write.options.writeBext).format;
    // A refusal replaces the verify result, so the check below ends the job in the same way for
    // both kinds, with the refusal's own texts.
    if (auto refused = RefuseIntegerClipping(resolved, mSamplePeak * verified.gain, verified.gain))
      verified = *refused;
  }
  if (verified.outcome == NormalizeVerifyOutcome::Refused)
  {
    SetJobResult(request, JobState::kFailed, JobError::kNormalisation, verified.title, verified.message,
                 verified.headings, verified.values);
    return false;
  }

  FileReadouts readouts;
  {
    // The readouts are copied under the lock, so the long write phase can use them without holding
    // it.
    SpinLockGuard guard(mPlugin->GetSpinLock());
    readouts = FileReadouts::FromEngine(mPlugin->GetEngine());
  }
  write.summary = MakeLoudnessSummary(readouts, targets.lkfsUnit, targets.dialogue, LayoutName(automatic, mLayoutUsed),
                                      source.multiMono);
  mReader.SetState(JobState::kExporting);
  ReaderBlockSource input(
      mReader, [this, &request] { return CancelRequested(request); }, mRemainingWrite);
  NormalizedWriteResult written = RunNormalizedWrite(input, source, readouts, write);
  if (written.outcome != NormalizedWriteOutcome::Written)
  {
    // A cancel during the write is published as cancelled, other outcomes as failed; neither
    // carries texts, only the error code.
    const int error = JobErrorOf(written.outcome);
    SetJobResult(request, error == JobError::kCancelledInPass ? JobState::kCancelled : JobState::kFailed, error, {},
                 {}, {}, {});
    return false;
  }
  mOutputPaths = written.paths;
  return true;
}

// The part of the end shared by all paths: mode, transport, blocks and saved layout first, then
// live metering back. It takes the spin lock itself and is also called with it held.
void DragAndDrop::FinishJob()
{
  if (static_cast<int32_t>(mPlugin->GetParam(Param::MeasurementMode)->Value()) != mSavedMode)
    SetParam(Param::MeasurementMode, mSavedMode, kParamSourceStateLoad);
  SetParam(Param::PlayPause, 0.0, kParamSourceEditor);
  {
    SpinLockGuard guard(mPlugin->GetSpinLock());
    TransportTracker& clock = mPlugin->GetTransport();
    clock.SetFileJob(false);
    // 3 is the mode the job itself ran in. Only when the restored mode is a different one is a
    // restart of the clock requested.
    if (static_cast<int32_t>(mPlugin->GetParam(Param::MeasurementMode)->Value()) != 3)
      clock.SetRestartRequest(true);
  }
  mReader.ClearBlocks();
  // The earlier layout is noted only while the slot holds -1, so after several jobs in a row the
  // layout from before the first one is still there.
  if (mPlugin->GetParam(Param::AnalyzeAutoRestoreChannelPreset)->Bool() &&
      static_cast<int32_t>(mPlugin->GetParam(Param::SavedChannelConfiguration)->Value()) == -1)
    SetParam(Param::SavedChannelConfiguration, mSavedLayout, kParamSourceEditor);
  // Must stay last: from here on live processing may use the engine again, so everything it relies
  // on has to be restored by now.
  mPlugin->GetOfflineJobFlag().store(0);
}

void DragAndDrop::EndUnderLock(const FileJobRequest& request, bool incomplete)
{
  UpdateFileInfo(request, mLayoutUsed, incomplete);
  const AutomaticLayout automatic{mPlugin->GetDefaultChannelLayout(mReader.Channels())};
  mChannelNames = ChannelNamesForLayout(automatic, mLayoutUsed);
  // The transport is converted while both rates are still known; SetSampleRate overwrites the
  // file's rate right after.
  const double current = mPlugin->GetSampleRate();
  if (current != mSavedRate)
    mPlugin->GetTransport().RescaleToSampleRate(current, mSavedRate);
  mPlugin->SetSampleRate(mSavedRate);
  mPlugin->Reset();
  IParam* reference = mPlugin->GetParam(Param::BwfTimeReference);
  // Samples become seconds: 172800000 at 48000 Hz is 3600, one hour after midnight.
  reference->Set(static_cast<double>(mReader.TimeReference()) / std::max(1, mReader.SampleRate()));
}

// The end for a cancelled, failed or refused job once the engine has been set up for the file.
// Everything up to closing the reader happens under one lock; the editor's part is posted after it
// is released.
void DragAndDrop::SetJobResult(const FileJobRequest& request, int32_t state, int32_t error, const std::string& title,
                               const std::string& message, const std::string& headings, const std::string& values)
{
  {
    SpinLockGuard guard(mPlugin->GetSpinLock());
    EndUnderLock(request, true);
    // The texts and the error before the state that announces them.
    mResultTitle = title;
    mResultMessage = message;
    mResultHeadings = headings;
    mResultValues = values;
    mError.store(error);
    mReader.SetState(state);
    FinishJob();
    mReader.Close();
    mResultsShown.store(1);
  }
  AfterJobEditorTasks();
}

// The end's editor effects, posted to the GUI thread: the time-code sync of "SYNC AFTER
// ANALYSIS" and every control redrawn.
void DragAndDrop::AfterJobEditorTasks()
{
  // The setting is read now, on the worker. The task keeps plain copies of it and of the plug-in
  // pointer and does not refer to this control.
  const bool sync = mPlugin->GetParam(Param::SyncAfterAnalysis)->Bool();
  Quorvan_Meter* plugin = mPlugin;
  plugin->GetEditorTasks().Post([plugin, sync] {
    auto* graphics = static_cast<IGraphics*>(plugin->GetEditorWindow());
    // The editor may have been closed between the posting and the running of the task.
    if (graphics == nullptr)
      return;
    if (sync)
    {
      // The start goes to 0 and the end to the measured duration, both normalised because the call
      // takes normalised values.
      graphics->SetParamAndSyncControls(Param::TimeCodeStart, plugin->GetParam(Param::TimeCodeStart)->ToNormalized(0.0),
                                        kParamSourceEditor);
      const double elapsed = plugin->GetParam(Param::ElapsedSeconds)->Value();
      graphics->SetParamAndSyncControls(Param::TimeCodeEnd, plugin->GetParam(Param::TimeCodeEnd)->ToNormalized(elapsed),
                                        kParamSourceEditor);
    }
    graphics->SetAllControlsDirty(false);
  });
}

void DragAndDrop::UpdateFileInfo(const FileJobRequest& request, int32_t layout, bool incomplete)
{
  const AutomaticLayout automatic{mPlugin->GetDefaultChannelLayout(mReader.Channels())};
  const std::vector<std::string> names = ChannelNamesForLayout(automatic, layout);
  std::string name;
  std::string line;
  const std::vector<std::string>& files = mReader.Files();
  if (request.files.size() == 1)
  {
    name = FileNameWithoutFolderAndExtension(request.files.front());
    line = ExtensionOf(request.files.front());
  }
  else if (request.files.size() == files.size() && files.size() == mReader.ChannelNames().size() && !files.empty())
  {
    // The set is named after its first file without that file's channel suffix, so one name stands
    // for all channels.
    name = FileNameWithoutFolderAndExtension(StripNameSuffix(files.front(), mReader.ChannelNames().front()));
    line = ExtensionOf(request.files.front());
  }
  else
    line = "error: channel size doesn't match";
  line += " | " + LayoutName(automatic, layout);
  if (request.files.size() > 1)
    line += " | multi-mono";
  // An unfinished job is marked as incomplete even if normalising was asked for; the two marks
  // never appear together.
  if (incomplete)
    line += " | [INCOMPLETE]";
  else if (request.normalise)
    line += " | normalized";

  // One path per channel, beside its channel name: a multi-mono set in the order it was
  // measured (a drop comes in any order), a single file repeated.
  std::vector<std::string> listed = request.files;
  // A stereo file is listed twice, once beside each channel name. If the counts of a multi-mono
  // set do not match, the list stays as it was requested.
  if (request.files.size() == 1)
    listed.assign(names.size(), request.files.front());
  else if (files.size() == request.files.size() && files.size() == names.size())
    listed = files;
  MeasurementStateExtras& extras = mPlugin->GetStateExtras();
  extras.dropFileLine = name;
  extras.dropCaptionLine = line;
  extras.dropChannelList = Join(names);
  extras.dropFilePath = Join(listed);
  extras.dropChannelConfiguration = LayoutName(automatic, layout);
  extras.dropChannelLineCount = static_cast<int32_t>(listed.size());
  extras.dropLayoutChanged = true;

  // "USE INPUT FILE NAME": the export name follows the input, set by the field on the GUI
  // thread; without an editor there is no field and nothing is handed on.
  if (mPlugin->GetParam(Param::ExportUseInputFileName)->Bool())
  {
    Quorvan_Meter* plugin = mPlugin;
    // The name is captured by value, because the task runs after this function has returned.
    plugin->GetEditorTasks().Post([plugin, name] {
      if (ExportFileNameSelector* field = plugin->GetEditorLinks().exportFileNameSelector)
        field->SetFileName(name);
    });
  }
}
