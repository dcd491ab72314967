// The headless platform: the manual loop and clock, the in-memory window and its frames, the
// scripted desktop and the default answers of message boxes.

#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <thread>

#include "tests/support/HeadlessPlatform.h"
#include "tests/platform/ignoring_window_sink.h"

namespace
{
// The 6 ms timer is due at 6, 12 and 18 and the 10 ms one at 10 and 20, which merges to a, b, a,
// a, b. Each callback reads the clock while it runs, so the test also shows that AdvanceMs steps
// the clock to each due time instead of jumping to 20 and firing everything there.
TEST(ManualEventLoop, TimersFireInTimeOrderAsTheClockAdvances)
{
  ManualClock clock;
  ManualEventLoop loop(&clock);
  std::vector<std::pair<char, double>> fired;
  const int six = loop.StartTimer(6, [&] { fired.push_back({'a', clock.NowMs()}); });
  loop.StartTimer(10, [&] { fired.push_back({'b', clock.NowMs()}); });
  EXPECT_EQ(loop.StartTimer(0, [] {}), 0) << "a zero period makes no timer";
  loop.AdvanceMs(20);
  const std::vector<std::pair<char, double>> expected = {
      {'a', 6}, {'b', 10}, {'a', 12}, {'a', 18}, {'b', 20}};
  EXPECT_EQ(fired, expected);
  EXPECT_EQ(clock.NowMs(), 20);
  // The remaining timer last fired at 20, so 10 ms more bring exactly one tick at 30: its phase
  // carries over from one AdvanceMs to the next.
  loop.StopTimer(six);
  fired.clear();
  loop.AdvanceMs(10);
  EXPECT_EQ(fired, (std::vector<std::pair<char, double>>{{'b', 30}}));
}

TEST(ManualEventLoop, ATickMayStopItsOwnTimer)
{
  ManualEventLoop loop;
  int ticks = 0;
  // Declared ahead of StartTimer because the callback captures it by reference. Ticks run only
  // once AdvanceMs moves the clock, and by then the id has been assigned.
  int id = 0;
  id = loop.StartTimer(5,
                       [&]
                       {
                         if (++ticks == 2)
                           loop.StopTimer(id);
                       });
  // Ten periods of 5 ms fit into 50 ms, but the callback stops its timer at the second tick, so
  // the loop must notice the removal before it would fire or re-arm it again.
  loop.AdvanceMs(50);
  EXPECT_EQ(ticks, 2);
  EXPECT_FALSE(loop.HasTimer(id));
}

TEST(ManualEventLoop, PostedWorkRunsInOrderOnlyWhenPolledAndMayPostMore)
{
  ManualEventLoop loop;
  std::vector<int> ran;
  std::thread other(
      [&]
      {
        for (int i = 0; i < 100; ++i)
          loop.Post([&ran, i] { ran.push_back(i); });
      });
  // The join puts all 100 closures into the queue ahead of the next Post, which makes the order
  // checked below certain.
  other.join();
  loop.Post([&] { loop.Post([&] { ran.push_back(1000); }); });
  EXPECT_TRUE(ran.empty());
  // The count is of closures run: 100 from the thread, the one posted here and the one that it
  // posts while running. The outer closure adds nothing to ran, hence 101 entries there.
  EXPECT_EQ(loop.RunPosted(), 102);
  ASSERT_EQ(ran.size(), 101u);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
  EXPECT_EQ(ran.back(), 1000);
}

// Ticks fall at 6, 12, 18, 24 and 30 ms, so the fifth makes the condition true with the clock at
// 30. RunUntil moves the manual clock by itself; AdvanceMs is not called.
TEST(ManualEventLoop, RunUntilAdvancesToTheTimerThatMakesTheConditionHold)
{
  ManualEventLoop loop;
  int ticks = 0;
  loop.StartTimer(6, [&] { ++ticks; });
  loop.RunUntil([&] { return ticks == 5; });
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(loop.GetClock().NowMs(), 30);
  ManualEventLoop idle;
  idle.RunUntil([] { return false; }); // nothing can ever happen: returns at once
  EXPECT_EQ(idle.GetClock().NowMs(), 0);
}

class RecordingSink : public IgnoringWindowSink
{
public:
  // Position and size are stored as edges, so a rectangle 190 wide at x 10 is kept with right =
  // 200.
  void OnExpose(int x, int y, int w, int h) override { exposed.push_back({x, y, x + w, y + h}); }
  void OnResized(int w, int h) override { resized.push_back({w, h}); }

  std::vector<ScreenRect> exposed;
  std::vector<std::pair<int, int>> resized;
};

TEST(HeadlessWindow, InvalidationsUniteAndFlushExposesOnceInsideTheWindow)
{
  RecordingSink sink;
  HeadlessWindow window(sink);
  // This rectangle must not turn up after Open: the left edge checked below is 10, not 0.
  window.Invalidate(0, 0, 10, 10);
  window.Flush();
  EXPECT_TRUE(sink.exposed.empty()) << "a closed window exposes nothing";
  ASSERT_TRUE(window.Open(nullptr, 0, 0, 200, 100, false));
  window.Invalidate(10, 10, 20, 20);
  // The two rectangles, (10, 10) to (30, 30) and (150, 50) to (250, 150), unite to (10, 10) to
  // (250, 150), and the 200 x 100 window cuts that to right 200 and bottom 100. The second Flush
  // finds nothing pending, so there is one expose.
  window.Invalidate(150, 50, 100, 100);
  window.Flush();
  window.Flush();
  ASSERT_EQ(sink.exposed.size(), 1u);
  EXPECT_EQ(sink.exposed[0].left, 10);
  EXPECT_EQ(sink.exposed[0].right, 200);
  EXPECT_EQ(sink.exposed[0].bottom, 100);
  window.Resize(300, 120);
  EXPECT_EQ(sink.resized, (std::vector<std::pair<int, int>>{{300, 120}}));
  EXPECT_FALSE(window.Open(nullptr, 0, 0, 0, 100, false));
}

TEST(HeadlessWindow, PresentedRectanglesReachTheScreenImageAndItsPng)
{
  RecordingSink sink;
  HeadlessWindow window(sink);
  ASSERT_TRUE(window.Open(nullptr, 0, 0, 40, 20, false));
  cairo_surface_t* frame = window.CreateFrameSurface(40, 20, Presenter::FrameFormat::Rgb24);
  ASSERT_NE(frame, nullptr);
  // Present and PixelAt count pixels, not cairo's scaled units. At scale 2 the frame measures 20 x
  // 10 units, yet presenting 20 x 20 must still cover 20 x 20 pixels.
  cairo_surface_set_device_scale(frame, 2.0, 2.0); // as the drawing layer does at scale 2
  cairo_t* cr = cairo_create(frame);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  // cairo may hold drawing back, so the surface is flushed before Present reads its pixels.
  cairo_surface_flush(frame);
  window.Present(0, 0, 20, 20);
  EXPECT_EQ(window.PixelAt(19, 19) & 0xFFFFFFu, 0xFF0000u);
  EXPECT_EQ(window.PixelAt(25, 5) & 0xFFFFFFu, 0u) << "outside the presented rectangle";
  // A point outside the 40 x 20 window reads as 0.
  EXPECT_EQ(window.PixelAt(99, 99), 0u);
  const std::string path = ::testing::TempDir() + "/headless_window.png";
  EXPECT_TRUE(window.SavePng(path));
  EXPECT_GT(std::filesystem::file_size(path), 0u);
  std::filesystem::remove(path);
  cairo_surface_destroy(frame);
}

// A default-button flag picks by position within the kind: button 2 of yes/no is no, button 3 of
// yes/no/cancel is cancel. Without such a flag the first button answers.
TEST(DesktopBox, DefaultAnswerIsTheKindsDefaultButton)
{
  struct Row
  {
    int flags;
    int answer;
  };
  const Row rows[] = {{DesktopBox::kKindOk, DesktopBox::kOk},
                      {DesktopBox::kKindOkCancel | DesktopBox::kDefaultButton2, DesktopBox::kCancel},
                      {DesktopBox::kKindYesNo, DesktopBox::kYes},
                      {DesktopBox::kKindYesNo | DesktopBox::kDefaultButton2, DesktopBox::kNo},
                      {DesktopBox::kKindYesNoCancel | DesktopBox::kDefaultButton3, DesktopBox::kCancel}};
  for (const Row& row : rows)
    EXPECT_EQ(DesktopBox::DefaultAnswer(row.flags), row.answer) << "flags " << row.flags;
}

// Box answers and file answers wait in separate queues. The first box takes the queued kNo and the
// second falls back to the kind's default, yes. Requests are recorded whether or not an answer was
// queued, hence 2 boxes and 3 file requests at the end.
TEST(ScriptedDesktop, AnswersInTheQueuedOrderThenDefaults)
{
  ScriptedDesktop desktop;
  desktop.QueueBoxAnswer(DesktopBox::kNo);
  desktop.QueueFileAnswer(false);
  desktop.QueueFileAnswer(true, "/b.wav");
  EXPECT_EQ(desktop.MessageBox(nullptr, "m", "c", DesktopBox::kKindYesNo), DesktopBox::kNo);
  EXPECT_EQ(desktop.MessageBox(nullptr, "m", "c", DesktopBox::kKindYesNo), DesktopBox::kYes);
  std::string chosen;
  EXPECT_FALSE(desktop.ChooseFile(nullptr, false, "", "", {}, chosen));
  EXPECT_TRUE(desktop.ChooseFile(nullptr, false, "", "", {}, chosen));
  EXPECT_EQ(chosen, "/b.wav");
  EXPECT_FALSE(desktop.ChooseFile(nullptr, false, "", "", {}, chosen)) << "nothing queued: cancelled";
  EXPECT_EQ(desktop.boxes.size(), 2u);
  EXPECT_EQ(desktop.fileRequests.size(), 3u);
}

TEST(HeadlessPlatform, WindowsAreMadeWithTheChosenScaleAndNoWindowModeMakesNone)
{
  HeadlessPlatform headless;
  headless.dpiScale = 2.0;
  RecordingSink sink;
  PlatformServices services = headless.Services();
  std::unique_ptr<Window> window = services.makeWindow(sink);
  ASSERT_NE(window, nullptr);
  // The caller owns the window through the unique_ptr; LastWindow names the same object.
  EXPECT_EQ(headless.LastWindow(), window.get());
  EXPECT_EQ(window->DpiScale(), 2.0);
  EXPECT_EQ(services.loop, &headless.loop);

  // Here makeWindow can still be called and answers null, so code that makes windows has to check
  // the result.
  NoWindowPlatform noWindow;
  EXPECT_EQ(noWindow.Services().makeWindow(sink), nullptr);
}
} // namespace
