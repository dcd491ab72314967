// The checkboxes on the meter's headless editor against a "Settings" store in a temporary
// settings folder: a double click toggles and saves twice, the store-backed boxes reload their
// key before they toggle it, and the GPU box keeps its key and asks for a reload while the
// editor goes on drawing with cairo, reporting only a window that really has no surface.
#include "tests/meter/editor/support_control_editor.h"

#include "meter/controls/Checkboxes.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/SettingsStores.h"
#include "qgraphics/qg_backend.h"

#include <gtest/gtest.h>

namespace
{
using namespace Param;

const RectF kBox(20, 20, 40, 40);

using Checkboxes = ControlEditorTest;

TEST_F(Checkboxes, ADoubleClickTogglesTwiceAndSavesTwice)
{
  P(CompressGraphs).Set(0);
  auto* box = Add(new ParameterCheckbox(mMeter.get(), kBox, CompressGraphs, mClock));
  Click(30, 30);
  EXPECT_EQ(Value(CompressGraphs), 1.0);
  EXPECT_EQ(box->GetValue(), 1.0);
  EXPECT_TRUE(StoredGlobal(CompressGraphs, 1.0));

  DoubleClick(30, 30); // a press, then the double click as a second press
  EXPECT_EQ(Value(CompressGraphs), 1.0);
  EXPECT_TRUE(StoredGlobal(CompressGraphs, 1.0)) << "saved at each of the two presses";
  Click(30, 30);
  EXPECT_EQ(Value(CompressGraphs), 0.0);
  EXPECT_TRUE(StoredGlobal(CompressGraphs, 0.0));

  // The check follows the parameter, whatever set it.
  P(CompressGraphs).Set(1);
  box->SetDirty(false);
  Advance(200);
  mEditor->OnExpose(0, 0, 400, 200);
  Advance(200);
  EXPECT_EQ(box->CheckAnimation().GetValue(), 1.0);
  EXPECT_EQ(box->TickAnimation().GetValue(), 1.0);
}

TEST_F(Checkboxes, AStoreBackedClickReloadsItsKeyThenTogglesIt)
{
  SettingsStore& store = mMeter->GetSettingsStore();
  auto* box = Add(new ParameterCheckboxGlobal(mMeter.get(), &store, kBox, SaveAppSession, "Save App Session", mClock));
  struct Case
  {
    bool stored;
    double parameter; // set without the store
    bool after;
  };
  for (const Case c : {Case{true, 0, false}, Case{false, 1, true}, Case{true, 1, false}})
  {
    SCOPED_TRACE(c.stored);
    store.SetBool(kSettingsSection, "Save App Session", c.stored);
    P(SaveAppSession).Set(c.parameter);
    Click(30, 30);
    EXPECT_EQ(store.GetBool(kSettingsSection, "Save App Session", !c.after), c.after);
    EXPECT_EQ(Value(SaveAppSession), c.after ? 1.0 : 0.0);
    EXPECT_EQ(box->GetValue(), c.after ? 1.0 : 0.0);
    EXPECT_TRUE(box->IsDirty()) << "redrawn with its new state";
  }
  EXPECT_FALSE(StoredGlobal(SaveAppSession, 0.0)) << "the store holds it, not the global settings";
}

TEST_F(Checkboxes, TheGpuBoxAsksForAReloadWhileTheEditorDrawsWithCairo)
{
  SettingsStore& store = mMeter->GetSettingsStore();
  store.SetBool(kSettingsSection, GUIHardwareAccerelation::kKey, false);
  Add(new GUIHardwareAccerelation(&store, mMeter.get(), kBox, mClock));
  EXPECT_EQ(mEditor->GetBackend()->kind, qg_backend::kImageSection) << "off when it was attached";
  P(GpuRendering).Set(1); // disagrees with the store

  Click(30, 30);
  EXPECT_TRUE(store.GetBool(kSettingsSection, GUIHardwareAccerelation::kKey, false)) << "the stored key toggled";
  EXPECT_EQ(Value(GpuRendering), 1.0) << "the parameter follows the store";
  ASSERT_EQ(mMessages->boxes.size(), 1u);
  EXPECT_EQ(mMessages->boxes[0].text, GUIHardwareAccerelation::kReloadMessage);
  EXPECT_EQ(mMessages->boxes[0].title, "Info");
  EXPECT_EQ(mMessages->boxes[0].kind, 0);

  Advance(200);
  mEditor->OnExpose(0, 0, 400, 200);
  ASSERT_NE(mEditor->GetBackend()->windowContext, nullptr);
  EXPECT_EQ(mEditor->GetBackend()->windowContext->kind, qg_context::kCairo) << "still drawn with cairo";
  EXPECT_FALSE(mEditor->GetBackend()->gpu);
  EXPECT_EQ(mMessages->boxes.size(), 1u) << "no failure message";
  EXPECT_TRUE(mPlatform.desktop.boxes.empty());
  EXPECT_EQ(GUIHardwareAccerelation::FailureReports(), 0);

  Click(30, 30);
  EXPECT_FALSE(store.GetBool(kSettingsSection, GUIHardwareAccerelation::kKey, true));
  EXPECT_EQ(Value(GpuRendering), 0.0);
  EXPECT_EQ(mMessages->boxes.size(), 2u);
  // A box added while the key is on asks for the GPU kind, which the window opens as cairo.
  store.SetBool(kSettingsSection, GUIHardwareAccerelation::kKey, true);
  Add(new GUIHardwareAccerelation(&store, mMeter.get(), RectF(60, 20, 80, 40), mClock));
  EXPECT_EQ(mEditor->GetBackend()->kind, qg_backend::kGpu);
}

TEST_F(Checkboxes, AWindowWithoutASurfaceIsReportedOncePerProcessAndTurnsTheKeyOff)
{
  SettingsStore& store = mMeter->GetSettingsStore();
  auto* gpu = Add(new GUIHardwareAccerelation(&store, mMeter.get(), kBox, mClock));
  gpu->LoadFromSettings();
  ASSERT_EQ(Value(GpuRendering), 1.0) << "on by default";
  mEditor->CloseWindow();
  mEditor->SetWindowPixelSize(40000, 200); // beyond cairo's limit: no surface
  mEditor->OpenWindow(nullptr);
  ASSERT_FALSE(mEditor->GetBackend()->is_ready());
  mEditor->OnExpose(0, 0, 400, 200);
  ASSERT_EQ(mPlatform.desktop.boxes.size(), 1u) << "the system box, not the in-window one";
  EXPECT_EQ(mPlatform.desktop.boxes[0].message, GUIHardwareAccerelation::kFailureMessage);
  EXPECT_TRUE(mMessages->boxes.empty());
  EXPECT_TRUE(mEditor->IsCustomMessageBoxEnabled()) << "the in-window box is back";
  EXPECT_FALSE(store.GetBool(kSettingsSection, GUIHardwareAccerelation::kKey, true));
  EXPECT_EQ(Value(GpuRendering), 0.0);

  P(GpuRendering).Set(1);
  mEditor->OnExpose(0, 0, 400, 200);
  EXPECT_EQ(mPlatform.desktop.boxes.size(), 1u) << "shown once per process";
  EXPECT_EQ(GUIHardwareAccerelation::FailureReports(), 1);
}

TEST_F(Checkboxes, TheTooltipsBoxTogglesLaysOutAndSaves)
{
  P(EnableTooltips).Set(0);
  auto* box = Add(new TooltipsParameterCheckbox(mMeter.get(), kBox, mClock));
  auto* other = Add(new ParameterCheckbox(mMeter.get(), RectF(60, 20, 80, 40), CompressGraphs, mClock));
  other->SetClean();
  Click(30, 30);
  EXPECT_EQ(Value(EnableTooltips), 1.0);
  EXPECT_TRUE(other->IsDirty()) << "every control redrawn";
  EXPECT_TRUE(box->IsDirty());
  EXPECT_TRUE(StoredGlobal(EnableTooltips, 1.0));
  DoubleClick(30, 30);
  EXPECT_EQ(Value(EnableTooltips), 1.0);
  Click(30, 30);
  EXPECT_EQ(Value(EnableTooltips), 0.0);
  EXPECT_TRUE(StoredGlobal(EnableTooltips, 0.0));
}
} // namespace
