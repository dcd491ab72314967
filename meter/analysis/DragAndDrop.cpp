// The drop zone's control side: drags and drops, the start of a job, the state-file load and
// the polled display values. GUI thread (the start also on the analyser's main thread).
#include "meter/analysis/DragAndDrop.h"

#include "WDL/IPlug/RecursiveSpinLock.h"
#include "WDL/IPlug/graphics/Easing.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "meter/Quorvan_Meter.h"
#include "meter/QuorvanStateImport.h"
#include "meter/analysis/JobCodes.h"
#include "platform/posix/PathUtils.h"

#include <algorithm>

namespace
{
constexpr const char* kCannotLoadStateFile = "Can't load the file.";
constexpr int kArrowCursor = 0;
constexpr int kHandCursor = 11;
constexpr double kErrorFadeSeconds = 0.6;
constexpr double kErrorHoldSeconds = 10.0;

// The left and top edges count as inside, the right and bottom edges do not. An all-zero rectangle
// contains no point, so a close button that was not placed yet cannot be hit.
bool Contains(const RectF& r, float x, float y)
{
  return !r.IsAllZero() && x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
} // namespace

bool DragAndDrop::IsStateFileName(const std::string& path)
{
  // Compares the last four characters only, case-sensitively and without asking for a dot; the
  // name must have at least one character before them.
  return path.size() > 4 && path.compare(path.size() - 4, 4, "qvms") == 0;
}

DragAndDrop::DragAndDrop(Quorvan_Meter* plugin, const RectF& rect, const AnimationClock& clock)
    : IControl(rect, -1), mPlugin(plugin), mReader(plugin), mErrorFade(clock)
{
  mErrorFade.SetRange(0.0, 1.0, 0);
  mErrorFade.SetEasing(kEaseQuintOut);
  mErrorFade.SetForwardDuration(kErrorFadeSeconds);
  mErrorFade.SetBackwardDuration(kErrorFadeSeconds);
  // The backward run waits out this delay before it fades, which is what holds the error screen;
  // OnMouseDown and ResetErrorFade cut the wait short.
  mErrorFade.SetBackwardDelay(kErrorHoldSeconds);
}

void DragAndDrop::OnAttached()
{
  if (!mErrorFade.IsRegistered())
    mErrorFade.Register(this, mPlugin, false);
}

DragAndDrop::~DragAndDrop()
{
  OnPluginClosing();
}

void DragAndDrop::SetNormalizationPath(const std::string& path)
{
  std::lock_guard<std::mutex> lock(mFolderMutex);
  mNormalizationPath = path;
}

std::string DragAndDrop::GetNormalizationPath() const
{
  std::lock_guard<std::mutex> lock(mFolderMutex);
  return mNormalizationPath;
}

bool DragAndDrop::OnNormalizeHalf(float x, const RectF& rect, bool normalizeEnabled)
{
  // With a rectangle from 100 to 500 the centre is 300: x = 300 still analyses, x = 301
  // normalises.
  return normalizeEnabled && x > (rect.left + rect.right) / 2.f;
}

void DragAndDrop::CancelJob()
{
  // Each job compares this count with the one it was given at its start, so one increment ends the
  // running job and the queued ones, and nothing has to be cleared before the next request.
  mCancelEpoch.fetch_add(1);
}

void DragAndDrop::MarkAllDirty(bool invalidate)
{
  if (auto* graphics = static_cast<IGraphics*>(mPlugin->GetEditorWindow()))
    graphics->SetAllControlsDirty(invalidate);
}

// Closes the file page and clears the shown results even for an empty list. A single state file is
// loaded right here on the calling thread; everything else becomes a request copied into a task
// for the worker.
void DragAndDrop::StartJob(const std::vector<std::string>& files, int32_t layout, bool normalise, bool keepGivenOrder)
{
  auto* graphics = static_cast<IGraphics*>(mPlugin->GetEditorWindow());
  // The control is set only when an editor exists; the parameter itself is stored either way.
  if (graphics)
    graphics->SetControlFromParam(Param::FileBrowsePageOpen, 0.0, false);
  mPlugin->SetParamValue(Param::FileBrowsePageOpen, 0.0, kParamSourceEditor);
  mResultsShown.store(0);
  if (files.empty())
    return;

  FileJobRequest request;
  request.layout = layout;
  request.normalise = normalise;
  request.keepGivenOrder = keepGivenOrder;
  for (const std::string& file : files)
    request.files.push_back(ExtractDroppedFilePaths(file));

  for (int32_t& percent : mStagePercent)
    percent = 0;
  mPolledProgress = 0;
  mAnimationsReset = false;

  if (request.files.size() == 1 && IsStateFileName(request.files.front()))
  {
    LoadStateFile(request.files.front());
    mPlugin->SetParamValue(Param::SettingsWindowOpen, 0.0, kParamSourceEditor);
    mDragActive = false;
    mPolledState = JobState::kIdle;
    return;
  }
  // Taken on the calling thread, not when the worker gets to the job, so a cancel made while the
  // request is still queued ends it too.
  request.cancelEpoch = mCancelEpoch.load();
  // Counted before the push: the worker's decrement at the end of RunJob could otherwise come
  // first and take the count below zero.
  mPendingJobs.fetch_add(1);
  try
  {
    mPool.PushTask([this, request] { RunJob(request); });
  }
  catch (const std::exception&)
  {
    // A stopped pool (the plug-in closing) runs no job.
    mPendingJobs.fetch_sub(1);
  }
  MarkAllDirty(false);
}

// The caller must not hold the plug-in's spin lock: a job needs that lock to end, and the wait
// below would then never return.
bool DragAndDrop::LoadStateFile(const std::string& path)
{
  // A running job would feed its blocks and its final reset into the loaded measurement:
  // cancel it and wait for the worker to get past it.
  if (mPendingJobs.load() != 0)
  {
    CancelJob();
    try
    {
      // The pool has one worker, so this empty task can only run after the jobs queued before it;
      // its future becoming ready means they have all ended.
      mPool.PushTask([] {}).wait();
    }
    catch (const std::exception&)
    {
    }
  }
  std::string errorText;
  mPlugin->SetStateFileLoading(true);
  const bool loaded = mPlugin->ImportStateFile(path.c_str(), errorText);
  mPlugin->SetStateFileLoading(false);
  if (!loaded)
  {
    ShowEditorMessage(mPlugin->GetEditorWindow(), kCannotLoadStateFile, "Error", kMessageBoxOk, nullptr);
    return false;
  }
  // The engine is touched under the same lock the job holds while it feeds blocks.
  SpinLockGuard guard(mPlugin->GetSpinLock());
  mPlugin->GetEngine().UpdateSpeechPercent();
  return true;
}

void DragAndDrop::OnMouseDown(float x, float y, const MouseModifiers&)
{
  if (auto* graphics = static_cast<IGraphics*>(mPlugin->GetEditorWindow()))
    graphics->SetCursorKind(kHandCursor);
  if (!Contains(mCloseButton, x, y))
    return;
  CancelJob();
  // An error screen that is being held starts to fade now.
  mErrorFade.GetForwardRun().remainingDelayMs = 0.0;
  mErrorFade.GetBackwardRun().remainingDelayMs = 0.0;
  mErrorFade.Update(false);
}

void DragAndDrop::OnMouseUp(float, float, const MouseModifiers&)
{
  if (auto* graphics = static_cast<IGraphics*>(mPlugin->GetEditorWindow()))
    graphics->SetCursorKind(kArrowCursor);
}

void DragAndDrop::OnMouseOver(float x, float y, const MouseModifiers&)
{
  if (auto* graphics = static_cast<IGraphics*>(mPlugin->GetEditorWindow()))
    graphics->SetCursorKind(Contains(mCloseButton, x, y) && mOpacity > 0.f ? kHandCursor : kArrowCursor);
}

void DragAndDrop::OnFilesDragOver(float x, float)
{
  if (mPlugin->GetParam(Param::FileBrowsePageOpen)->Bool())
    return;
  const bool normalizeHalf =
      OnNormalizeHalf(x, GetDrawRect(), mPlugin->GetParam(Param::DragAndDropNormalize)->Bool());
  mAnalyseHighlight = normalizeHalf ? -1 : 1;
  mNormalizeHighlight = normalizeHalf ? 1 : -1;
  // The state is set in the reader as well, because PollJob copies the reader's state over the
  // polled one at the next tick or draw.
  mPolledState = JobState::kDraggedOver;
  mReader.SetState(JobState::kDraggedOver);
  // Files dragged over the editor cancel a running job.
  CancelJob();
  // Passes true only for the first event of a drag; the later ones, with the drag already active,
  // pass false.
  MarkAllDirty(!mDragActive);
  mDragActive = true;
  mAnimationsReset = false;
}

void DragAndDrop::OnFilesDragLeave()
{
  if (mPlugin->GetParam(Param::FileBrowsePageOpen)->Bool())
    return;
  mPolledState = JobState::kIdle;
  mReader.SetState(JobState::kIdle);
  MarkAllDirty(mDragActive);
  mDragActive = false;
  mAnalyseHighlight = -1;
  mNormalizeHighlight = -1;
}

void DragAndDrop::OnFilesDropped(float x, float, const std::vector<std::string>& paths, const std::vector<bool>&)
{
  if (mPlugin->GetParam(Param::FileBrowsePageOpen)->Bool())
    return;
  mDragActive = false;
  // The half is worked out again from the drop position, by the same test as the highlight, so the
  // two agree.
  const bool normalise = OnNormalizeHalf(x, GetDrawRect(), mPlugin->GetParam(Param::DragAndDropNormalize)->Bool());
  StartJob(paths, static_cast<int32_t>(mPlugin->GetParam(Param::ChannelConfiguration)->Value()), normalise, false);
}

bool DragAndDrop::IsHit(float, float)
{
  // While the overlay is fully transparent it is not hit.
  return mOpacity > 0.f;
}

// Turns the one progress value into three bars: stages already passed show 100, the current one
// the progress, later ones 0. At 40 percent of normalising the bars read 100, 40, 0. States
// without a case, such as a failure, leave the bars where they stopped.
void DragAndDrop::PollJob()
{
  mPolledProgress = mReader.GetProgress();
  mPolledState = mReader.GetState();
  switch (mPolledState)
  {
  case JobState::kDecoding:
    mStagePercent[0] = mStagePercent[1] = mStagePercent[2] = 0;
    break;
  case JobState::kAnalysing:
    mStagePercent[0] = mPolledProgress;
    mStagePercent[1] = mStagePercent[2] = 0;
    break;
  case JobState::kNormalising:
    mStagePercent[0] = 100;
    mStagePercent[1] = mPolledProgress;
    mStagePercent[2] = 0;
    break;
  case JobState::kExporting:
    mStagePercent[0] = mStagePercent[1] = 100;
    mStagePercent[2] = mPolledProgress;
    break;
  case JobState::kFinished:
    mStagePercent[0] = mStagePercent[1] = mStagePercent[2] = 100;
    break;
  default:
    break;
  }
}

void DragAndDrop::ResetErrorFade()
{
  // RunBackward alone would go through the hold and the fade; finishing the run at once puts the
  // fade at its hidden end.
  mErrorLatched = false;
  mErrorFade.RunBackward();
  mErrorFade.FinishRun();
  mAnimationsReset = true;
}

// Called at each tick and each draw, so every branch has to stand being repeated in the same
// state. The latch separates a failure seen for the first time from one whose fade-in was already
// started.
void DragAndDrop::UpdateErrorFade()
{
  switch (mPolledState)
  {
  case JobState::kDraggedOver:
    ResetErrorFade();
    break;
  case JobState::kOpening:
  case JobState::kDecoding:
  case JobState::kAnalysing:
  case JobState::kNormalising:
  case JobState::kExporting:
    if (!mAnimationsReset)
      ResetErrorFade();
    mErrorLatched = false;
    mErrorFade.RunBackward();
    break;
  case JobState::kFailed:
    if (!mAnimationsReset)
      ResetErrorFade();
    // In, then (once fully in) out after the hold.
    if (mErrorLatched && mErrorFade.GetForwardRun().IsFinished())
      mErrorFade.RunBackward();
    else if (mErrorFade.GetDirection() == ControlAnimation::kBackward)
      mErrorFade.RunForward();
    mErrorLatched = true;
    break;
  default:
    mErrorLatched = false;
    mErrorFade.RunBackward();
    break;
  }
}

// The overlay shows while files are dragged over the editor and while a job runs, and a
// failed job's error screen for as long as its fade lasts; the other screens' fades refine this.
void DragAndDrop::OnTick()
{
  PollJob();
  UpdateErrorFade();
  // The range test relies on the working states being numbered without a gap from kDraggedOver to
  // kExporting. The pending count covers a job that is queued but has not published a state yet.
  const bool shown = mDragActive || (mPolledState >= JobState::kDraggedOver && mPolledState <= JobState::kExporting) ||
                     mPendingJobs.load() != 0;
  mOpacity = std::max(shown ? 1.f : 0.f, static_cast<float>(mErrorFade.GetValue()));
  // Only Draw clears this flag, so after the opacity has dropped to 0 the control stays dirty for
  // one more frame, the one that removes the overlay from the screen.
  mVisible = mVisible || mOpacity > 0.f;
}

bool DragAndDrop::IsDirty()
{
  return mVisible;
}

void DragAndDrop::Draw(IGraphics&)
{
  PollJob();
  UpdateErrorFade();
  mVisible = mOpacity > 0.f;
  // Throttle reads and clears this count to learn whether frames were drawn since its last look.
  mDrawCount.fetch_add(1);
}

void DragAndDrop::OnWindowOpen()
{
  mEditorOpen.store(1);
}

void DragAndDrop::OnWindowClose()
{
  mEditorOpen.store(0);
}

// The reader's own cancel stays set: no job runs any more.
void DragAndDrop::OnPluginClosing()
{
  // The order matters: the cancel and the reader's flag make a running job leave its loops before
  // the pool is stopped.
  CancelJob();
  mReader.SetCancel(true);
  mPool.Stop();
}
