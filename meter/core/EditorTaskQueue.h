#pragma once

#include "meter/core/EditorCommand.h"

#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

class RecursiveSpinLock;

// Editor work of changes made on any thread. A change may arrive on a host thread, the audio
// thread or the file job's worker, but controls belong to the GUI thread and must not change
// while it draws: work posted on another thread waits for the GUI thread's tick (RunPending).
// On the GUI thread itself it runs at once, after whatever was posted before it, so effects
// keep the order of the changes.
//
// Commands are plain values in a ring of fixed capacity guarded by the plug-in's spin lock:
// posting one allocates nothing, so the audio thread may post. A command that finds the ring
// full is dropped and the queue remembers that; the GUI thread then has the handler re-sync
// the whole editor, so no effect is lost. Posted functions may allocate: they are for the
// host, file-job and GUI threads, never for the audio thread. Commands and functions run in
// the order they were posted.
class EditorTaskQueue
{
public:
  static constexpr int kCapacity = 1024;

  // The handler runs the commands on the GUI thread; without one they are dropped.
  explicit EditorTaskQueue(RecursiveSpinLock& lock, EditorCommandHandler* handler = nullptr);
  EditorTaskQueue(const EditorTaskQueue&) = delete;
  EditorTaskQueue& operator=(const EditorTaskQueue&) = delete;

  // The thread that owns the editor (the one that builds the queue, unless told otherwise).
  void SetGuiThread(std::thread::id id) { mGuiThread.store(id, std::memory_order_release); }
  bool OnGuiThread() const { return std::this_thread::get_id() == mGuiThread.load(std::memory_order_acquire); }

  // Any thread, the audio thread included.
  void Post(const EditorCommand& command);
  // Not the audio thread: the function and the list that keeps it may allocate.
  void Post(std::function<void()> task);
  // GUI thread: runs every posted command and function in order, also those posted while it
  // runs, then the re-sync if commands were dropped. The spin lock is held only to take the
  // pending work, never while it runs.
  void RunPending();
  // Commands and functions waiting for the GUI thread; a re-sync owed after an overflow
  // counts as one.
  int PendingCount() const;

private:
  // Under mLock.
  void Push(const EditorCommand& command);

  RecursiveSpinLock& mLock;
  EditorCommandHandler* const mHandler;
  std::atomic<std::thread::id> mGuiThread{std::this_thread::get_id()};

  // Under mLock: the ring, whether a command was dropped since the last run, the posted
  // functions in order and how many of them found no room for their place in the ring.
  std::array<EditorCommand, kCapacity> mRing{};
  int mFirst = 0;
  int mCount = 0;
  bool mOverflowed = false;
  std::vector<std::function<void()>> mTasks;
  int mUnplacedTasks = 0;

  // GUI thread only: the work RunPending took, and whether it is running.
  std::array<EditorCommand, kCapacity> mBatch{};
  std::vector<std::function<void()>> mTaskBatch;
  bool mRunning = false;
};
