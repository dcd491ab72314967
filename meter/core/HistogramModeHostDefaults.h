#pragma once

#include <atomic>
#include <cstdint>

#include "engine/MeasurementMode.h"

class IPlugBase;

// The histogram mode's host-dependent default: CONTINUOUS (parameter 9) in hosts without a
// usable transport, and the mark that the mode was chosen (75) for settings that never
// recorded the user's choice. The audio path decides, once per block until the host is
// known; a thread that may tell the host and run the change handling (the GUI thread's
// tick, or the file job before it feeds) stores what was decided.
class HistogramModeHostDefaults
{
public:
  // Settings of versions before this one never recorded the user's own choice of mode.
  static constexpr int32_t kChosenModeVersion = 20100;

  // Any thread: the version of the settings the defaults apply to (the running version, or
  // the one a loaded state carried).
  void SetSettingsVersion(int32_t version) { mSettingsVersion.store(version, std::memory_order_release); }
  int32_t SettingsVersion() const { return mSettingsVersion.load(std::memory_order_acquire); }

  // Audio path, under the plug-in's spin lock: reads the host and parameters 9 and 75 and
  // publishes what to store; allocates nothing and stores no parameter. Does nothing after
  // it has run with a known host.
  void Decide(IPlugBase& plug);
  // Not the audio thread: stores what Decide published (75 := 1, then 9 := CONTINUOUS as
  // its default and value), each told to the host and handled with source 3. True when
  // anything was stored.
  bool StoreDecided(IPlugBase& plug);
  // Decide has run with a known host.
  bool Done() const { return mDone.load(std::memory_order_acquire); }
  // GUI thread, at every redraw check of the histogram-mode menu: the same steps with their
  // own done flag, stored at once; for the standalone program and the listed hosts only the
  // value of the mode is set, its default stays.
  void ApplyFromEditor(IPlugBase& plug);
  bool EditorDone() const { return mEditorDone.load(std::memory_order_acquire); }

private:
  enum Store : uint32_t
  {
    kMarkModeChosen = 1u << 0,
    kForceContinuous = 1u << 1,
  };

  std::atomic<int32_t> mSettingsVersion{0};
  std::atomic<bool> mDone{false};
  std::atomic<bool> mEditorDone{false};
  std::atomic<uint32_t> mPending{0};
};
