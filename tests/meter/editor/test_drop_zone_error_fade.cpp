// The drop zone's error screen on a real meter's headless editor: a failed job brings the
// overlay in and holds it, so that its close button can be clicked, then lets it fade; the
// close button ends the hold at once.
#include "meter/analysis/DragAndDrop.h"
#include "meter/analysis/JobCodes.h"
#include "tests/meter/editor/support_control_editor.h"
#include "tests/support/TestFiles.h"

#include <chrono>
#include <thread>

namespace
{
class DropZoneErrorFadeTest : public ControlEditorTest
{
protected:
  // A job that fails at once: the file is no audio.
  DragAndDrop* FailedJob()
  {
    auto* zone = Add(new DragAndDrop(mMeter.get(), RectF(0, 0, 1390, 605), mClock));
    const auto broken = mConfig.Path() / "broken.wav";
    WriteTestFile(broken, "RIFF....WAVEjunk");
    zone->StartJob({broken.string()}, kAutomaticChannelLayout, false, false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (zone->PendingJobs() != 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(zone->GetJobState(), JobState::kFailed);
    return zone;
  }
};

TEST_F(DropZoneErrorFadeTest, FailedJobHoldsTheErrorScreenThenFades)
{
  DragAndDrop* zone = FailedJob();
  Advance(300);
  EXPECT_GT(zone->Opacity(), 0.f);
  EXPECT_LT(zone->ErrorScreenFade(), 1.0);
  // In after 0.6 s, held for 10 s: the overlay catches the mouse all that time.
  double now = 300.0;
  for (double at : {1000.0, 5000.0, 10500.0})
  {
    Advance(at - now);
    now = at;
    EXPECT_NEAR(zone->ErrorScreenFade(), 1.0, 1e-6) << at;
    EXPECT_TRUE(zone->IsHit(700, 300)) << at;
  }
  Advance(11400.0 - now);
  EXPECT_EQ(zone->ErrorScreenFade(), 0.0);
  EXPECT_EQ(zone->Opacity(), 0.f);
  EXPECT_FALSE(zone->IsHit(700, 300));
}

TEST_F(DropZoneErrorFadeTest, CloseButtonEndsTheHold)
{
  const RectF closeButton(1340, 10, 1380, 50);
  const struct
  {
    const char* what;
    bool placed;
    float x, y;
    bool fadesNow;
  } cases[] = {
      {"on the close button", true, 1360, 30, true},
      {"beside it", true, 1300, 30, false},
      {"before the button was drawn", false, 1360, 30, false},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.what);
    DragAndDrop* zone = FailedJob();
    if (c.placed)
      zone->SetCloseButtonRect(closeButton);
    Advance(3000);
    ASSERT_NEAR(zone->ErrorScreenFade(), 1.0, 1e-6);
    zone->OnMouseDown(c.x, c.y, MouseModifiers());
    zone->OnMouseUp(c.x, c.y, MouseModifiers());
    Advance(700);
    EXPECT_NEAR(zone->ErrorScreenFade(), c.fadesNow ? 0.0 : 1.0, 1e-6);
    EXPECT_EQ(zone->Opacity() > 0.f, !c.fadesNow);
  }
}
} // namespace
