// The editor side of parameter changes on a real meter: a burst of host changes that overflows
// the queue of editor work allocates nothing, and the GUI thread's tick then re-syncs the editor.

#include "meter/Quorvan_Meter.h"

#include "WDL/IPlug/graphics/IControl.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "WDL/IPlug/graphics/LayoutContainer.h"
#include "meter/core/ParameterTable.h"
#include "meter/core/SettingsStores.h"
#include "meter/presets/menu/StandardDropDownMenu.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <thread>
#include <vector>

namespace
{
// Allocations of the calling thread.
thread_local int tAllocations = 0;
} // namespace

// The replacement pairs malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
  // The counter is thread_local, so allocations made by other threads running at the same time
  // never show up in a thread's own count.
  ++tAllocations;
  // malloc(0) may return null, so a zero-size request asks for one byte and null is left to mean
  // failure only.
  if (void* p = std::malloc(size == 0 ? 1 : size))
    return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace
{
using namespace Param;

class ProbeControl : public IControl
{
public:
  explicit ProbeControl(int paramIdx = -1) : IControl(RectF(0, 0, 10, 10), paramIdx) {}
  void Draw(IGraphics&) override {}
};

class EditorBinderTest : public ::testing::Test
{
public:
  MeterEditorLinks& links() { return mMeter->GetEditorLinks(); }
  IGraphics& editor() { return *mMeter->GetEditorWindow(); }

  // Stores the value before announcing it, so whatever HandleParamChange reads from the parameter
  // is already the new value.
  void change(int index, double v, int source)
  {
    mMeter->GetParam(index)->Set(v);
    mMeter->HandleParamChange(index, source);
  }
  ProbeControl* control(int paramIdx = -1)
  {
    return static_cast<ProbeControl*>(editor().AddControl(new ProbeControl(paramIdx)));
  }
  // mGroups owns the container and the caller gets a plain pointer. The one member added here is
  // what shown() looks up at index 0.
  LayoutContainer* group()
  {
    mGroups.push_back(std::make_unique<LayoutContainer>(mMeter.get()));
    mGroups.back()->AddMember(control());
    return mGroups.back().get();
  }
  static bool shown(LayoutContainer* g) { return !g->IsHidden() && !g->GetMember(0).control->IsHidden(); }

  TempConfigDir mConfig;
  // Members are destroyed in reverse order: the groups go before the meter they were built on, and
  // the meter before its config directory.
  std::unique_ptr<Quorvan_Meter> mMeter = std::make_unique<Quorvan_Meter>();
  std::vector<std::unique_ptr<LayoutContainer>> mGroups;
};

TEST_F(EditorBinderTest, HostChangesPastTheQueueCapacityAllocateNothingAndTheTickResyncsTheEditor)
{
  MeterEditorLinks& l = links();
  StandardDropDownMenu menu(mMeter.get(), &mMeter->GetSettingsStore(), &mMeter->GetEngine(),
                            GlobalSettingsExcludedParams());
  l.presetMenu = &menu;
  for (auto& g : l.meterBarGroups)
    g = group();
  l.playPauseSwitch = control();
  // Starts at 1 so that the host's later change of PlayPause to 0 is visible on the control.
  l.playPauseSwitch->SetValue(1.0);
  ProbeControl* target = control(LoudnessTarget);
  change(PresetIndex, 1, kParamSourceEditor);
  mMeter->GetParam(PresetModified)->Set(0.0);

  // Starts at -1, so a result of 0 can only come from the host thread having finished its burst.
  int allocations = -1;
  std::thread host([&] {
    const int before = tAllocations;
    // Two changes per pass make twice kCapacity in all, with the bar type cycling through 0 to 4
    // and the gain through 0 to -29.
    for (int i = 0; i < EditorTaskQueue::kCapacity; ++i)
    {
      change(MeterBarType, i % 5, kParamSourceHost);
      change(InputGainCorrection, -(i % 30), kParamSourceHost);
    }
    // These find the queue full.
    change(MeterBarType, 2, kParamSourceHost);
    change(PlayPause, 0, kParamSourceHost);
    change(LoudnessTarget, -16, kParamSourceHost);
    allocations = tAllocations - before;
  });
  // Joining first makes the plain int written by the host thread readable here without a race.
  host.join();
  EXPECT_EQ(allocations, 0);
  EXPECT_EQ(l.playPauseSwitch->GetValue(), 1.0) << "nothing reaches the editor before its tick";
  const double targetNormalized = mMeter->GetParam(LoudnessTarget)->GetNormalized();
  // Proves the control is still stale, otherwise the equality check after the tick would pass
  // without any resync.
  ASSERT_NE(target->GetValue(), targetNormalized);

  mMeter->RunEditorTasks();
  EXPECT_EQ(mMeter->GetEditorTasks().PendingCount(), 0);
  // Every control shows its parameter, and the lost effects are shown too.
  EXPECT_EQ(target->GetValue(), targetNormalized);
  EXPECT_EQ(l.playPauseSwitch->GetValue(), 0.0);
  // Type 2 was the last one set, after the loop, so only the group at index 2 may show.
  for (int b = 0; b < 5; ++b)
    EXPECT_EQ(shown(l.meterBarGroups[b]), b == 2) << b;
  EXPECT_EQ(menu.GetTitleOverride(), "*EBU R128");
}
} // namespace
