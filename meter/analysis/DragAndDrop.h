#pragma once

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "common/QuorvanThreadPool.h"
#include "meter/analysis/AudioFileReader.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class Quorvan_Meter;

// One file job's request. Each job takes its own copy, so a request made while another job
// runs never changes what the running job does.
struct FileJobRequest
{
  std::vector<std::string> files;
  // A layout index; 1000 the plug-in's automatic layout.
  int32_t layout = kAutomaticChannelLayout;
  bool normalise = false;
  // Multi-mono sets keep the files' order instead of the layout's.
  bool keepGivenOrder = false;
  // The cancel count at the start: a cancel after it ends this job, never a later one.
  uint64_t cancelEpoch = 0;
};

// Sleeps until a steady-clock deadline n ms ahead (saturating), in sleeps of at most a day.
void SleepForMilliseconds(int64_t milliseconds);

// The drop zone: an overlay over the page area through which files enter the file analysis.
// It takes the window's drags and drops, starts the file job on its own one-worker pool and
// polls the job's atomic state at its draw. The job runs on the worker, touches no control,
// and hands live metering back when it ends on every path. Its screens are drawn elsewhere:
// this control keeps the polled values and the opacity that decides whether it is shown.
class DragAndDrop : public IControl
{
public:
  DragAndDrop(Quorvan_Meter* plugin, const RectF& rect, const AnimationClock& clock = AnimationClock::Steady());
  ~DragAndDrop() override;

  // Folder for normalised files, copied from the NORMALIZE page's folder menu. GUI thread.
  void SetNormalizationPath(const std::string& path);
  std::string GetNormalizationPath() const;
  // A job produced a result to show; Param::RefreshDistributions and every start clear it.
  void SetResultsShown(bool shown) { mResultsShown.store(shown ? 1 : 0); }
  bool AreResultsShown() const { return mResultsShown.load() != 0; }

  // GUI thread (or the analyser's main thread); returns at once. A request while a job runs
  // queues behind it. One "qvms" file is loaded as a state instead.
  void StartJob(const std::vector<std::string>& files, int32_t layout, bool normalise, bool keepGivenOrder);
  // The names StartJob loads as a saved state: ending in "qvms".
  static bool IsStateFileName(const std::string& path);
  // Loads a dropped state file: its measurement and memories, the parameters kept. A running
  // job is cancelled and waited for first. False (with "Can't load the file.") keeps
  // everything as it was.
  bool LoadStateFile(const std::string& path);
  // Cancels the running job and every job queued before now (the close button, a drag over
  // the editor); requests made after it run.
  void CancelJob();

  // Polled from any thread.
  int32_t GetJobState() const { return mReader.GetState(); }
  int32_t GetJobError() const { return mError.load(); }
  int32_t GetProgress() const { return mReader.GetProgress(); }
  int32_t GetAttempt() const { return mAttempt.load(); }
  int32_t GetMaxAttempts() const { return kMaxAttempts; }
  int32_t GetRemainingAnalysis() const { return mRemainingAnalysis.load(); }
  int32_t GetRemainingWrite() const { return mRemainingWrite.load(); }
  // Jobs queued or running.
  int32_t PendingJobs() const { return mPendingJobs.load(); }
  // Readable once the state 7, 8 or 9 that announces them was published.
  const std::string& ResultTitle() const { return mResultTitle; }
  const std::string& ResultMessage() const { return mResultMessage; }
  const std::string& ResultHeadings() const { return mResultHeadings; }
  const std::string& ResultValues() const { return mResultValues; }
  const std::vector<std::string>& OutputPaths() const { return mOutputPaths; }
  const std::vector<std::string>& JobChannelNames() const { return mChannelNames; }
  const AudioFileReader& Reader() const { return mReader; }
  // The export after a finished analysis ("EXPORT AFTER FILE ANALYSIS"): set by the job, taken
  // once by the export control at its tick.
  bool TakeAutomaticExportRequest() { return mAutomaticExport.exchange(0) != 0; }
  // The last job finished its analysis: the reader's files, rate, channels and frames and the
  // job's channel names describe the measurement (read them while no job is pending).
  bool HasAnalysedFile() const { return mFileAnalysed.load() != 0; }
  // The draw's stage percentages: analyse, normalise, export.
  int32_t StagePercent(int stage) const { return mStagePercent[stage]; }

  // Whether a position lies on the normalise half: right of the centre line with normalising
  // on. The drag highlight and the drop both ask this.
  static bool OnNormalizeHalf(float x, const RectF& rect, bool normalizeEnabled);

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseUp(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnFilesDragOver(float x, float y) override;
  void OnFilesDragLeave() override;
  void OnFilesDropped(float x, float y, const std::vector<std::string>& paths,
                      const std::vector<bool>& isDirectory) override;
  bool IsHit(float x, float y) override;
  void OnTick() override;
  bool IsDirty() override;
  void Draw(IGraphics& graphics) override;
  void OnWindowOpen() override;
  void OnWindowClose() override;
  void OnPluginClosing() override;
  void OnAttached() override;

  // The close button's rectangle, placed by the screens' drawing; all zero until then.
  void SetCloseButtonRect(const RectF& rect) { mCloseButton = rect; }
  // The drop zone's half highlights: 1 forward, -1 backward, 0 not started.
  int AnalyseHighlight() const { return mAnalyseHighlight; }
  int NormalizeHighlight() const { return mNormalizeHighlight; }
  float Opacity() const { return mOpacity; }
  // The error screen's fade: in over 0.6 s when a job fails, held 10 s, out over 0.6 s; the
  // close button ends the hold.
  double ErrorScreenFade() const { return mErrorFade.GetValue(); }

private:
  static constexpr int32_t kBlockFrames = 4096;
  static constexpr int32_t kMaxAttempts = 3;

  // The worker's side.
  void RunJob(const FileJobRequest& request);
  void AnalyzeAndNormalize(const FileJobRequest& request);
  bool RunAnalysisPass(const FileJobRequest& request, double gain);
  // The normalise-and-verify step and the write phase; false when they ended the job.
  bool NormalizeAndWrite(const FileJobRequest& request);
  void FinishJob();
  void SetJobResult(const FileJobRequest& request, int32_t state, int32_t error, const std::string& title,
                    const std::string& message, const std::string& headings, const std::string& values);
  // The common end under the lock: file information, rate back, reset, reader closed.
  void EndUnderLock(const FileJobRequest& request, bool incomplete);
  void UpdateFileInfo(const FileJobRequest& request, int32_t layout, bool incomplete);
  // Restores the rate and resets after a failure that follows the rate change.
  void FailAfterRateChange(int32_t state, int32_t error);
  bool CancelRequested(const FileJobRequest& request) const
  {
    return mCancelEpoch.load() != request.cancelEpoch || mReader.IsCancelRequested();
  }
  void SetParam(int index, double value, int source);
  void AfterJobEditorTasks();
  void Throttle();

  void PollJob();
  // The error screen's part of the per-frame screen driver, by the polled state.
  void UpdateErrorFade();
  // Back to the drag-target start: the error screen gone at once.
  void ResetErrorFade();
  void MarkAllDirty(bool invalidate);

  Quorvan_Meter* mPlugin;
  AudioFileReader mReader;
  std::atomic<int32_t> mError{0};
  std::atomic<int32_t> mAttempt{0};
  std::atomic<int32_t> mRemainingAnalysis{-1};
  std::atomic<int32_t> mRemainingWrite{-1};
  std::atomic<int32_t> mDrawCount{0};
  std::atomic<int32_t> mPendingJobs{0};
  std::atomic<uint64_t> mCancelEpoch{0};
  std::atomic<uint8_t> mResultsShown{0};
  std::atomic<uint8_t> mAutomaticExport{0};
  std::atomic<uint8_t> mFileAnalysed{0};
  // Set while an editor window is open: only then does the job yield to the drawing.
  std::atomic<uint8_t> mEditorOpen{0};
  std::string mResultTitle, mResultMessage, mResultHeadings, mResultValues;
  std::vector<std::string> mOutputPaths;
  std::vector<std::string> mChannelNames;
  mutable std::mutex mFolderMutex;
  std::string mNormalizationPath;

  // The job's own values, for its duration (worker only).
  int32_t mSavedMode = 0;
  int32_t mSavedLayout = 0;
  double mSavedRate = 44100.0;
  int32_t mLayoutUsed = kStereoChannelLayout;
  double mSamplePeak = 0.0;
  std::chrono::steady_clock::time_point mLastTick;
  double mThrottleAccumulated = 0.0;
  int32_t mThrottleSleep = 4;

  // The drop zone's display (GUI thread).
  int32_t mPolledProgress = 0;
  int32_t mPolledState = 0;
  int32_t mStagePercent[3] = {0, 0, 0};
  RectF mCloseButton;
  bool mDragActive = false;
  bool mVisible = false;
  // The error screen's fade-in was started (its fade-out may follow).
  bool mErrorLatched = false;
  // The first frame of a job starts from the drag-target position; a start or a drag-over clears it.
  bool mAnimationsReset = false;
  int mAnalyseHighlight = 0;
  int mNormalizeHighlight = 0;
  float mOpacity = 0.f;
  ControlAnimation mErrorFade;

  // Last: the worker stops before the members it uses go.
  QuorvanThreadPool mPool;
};
