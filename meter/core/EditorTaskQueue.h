#pragma once

#include <functional>
#include <thread>
#include <vector>

class RecursiveSpinLock;

// Editor-side effects of parameter changes. A change may arrive on a host thread, the audio
// thread or the file job's worker, but controls belong to the GUI thread and must not change
// while it draws: such effects are posted here and run by the GUI thread's next tick. On the
// GUI thread itself they run at once, after whatever was posted before them, so effects keep
// the order of the changes. The queue is guarded by the plug-in's spin lock.
class EditorTaskQueue
{
public:
  explicit EditorTaskQueue(RecursiveSpinLock& lock);
  EditorTaskQueue(const EditorTaskQueue&) = delete;
  EditorTaskQueue& operator=(const EditorTaskQueue&) = delete;

  // The thread that owns the editor (the one that builds the plug-in, unless told otherwise).
  void SetGuiThread(std::thread::id id) { mGuiThread = id; }
  bool OnGuiThread() const { return std::this_thread::get_id() == mGuiThread; }

  void Post(std::function<void()> task);
  // GUI thread: runs every posted task in order, also those posted while it runs.
  void RunPending();
  int PendingCount() const;

private:
  RecursiveSpinLock& mLock;
  std::thread::id mGuiThread = std::this_thread::get_id();
  std::vector<std::function<void()>> mTasks;
  // Set while RunPending works through the list on the GUI thread.
  bool mRunning = false;
};
