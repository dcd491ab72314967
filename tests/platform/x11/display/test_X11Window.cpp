/*
 * Drives the X11 window, the presenter and the event loops, mostly against the private Xvfb; the
 * DPI parser and the loops are tested without the fixture. xdotool injects pointer and key events,
 * the window turns them into sink calls while the connection is dispatched, and a recorder keeps
 * them for the checks. The window uses the fixture's connection and must be gone before that is
 * released. Root window properties outlive a test, so those set here are emptied or deleted again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cairo.h>
#include <chrono>
#include <thread>

#include "platform/x11/X11EventLoop.h"
#include "platform/x11/X11Presenter.h"
#include "platform/x11/X11Window.h"
#include "tests/platform/x11/display/support_xserver.h"

namespace
{
// One input event as the sink received it, with x and y in window pixels; delta stays 0 except for
// the wheel.
struct Recorded
{
  std::string what;
  int x = 0, y = 0;
  float delta = 0.f;
  WindowModifiers modifiers;
};

// Moves are kept apart from the other events: their number depends on timing and would upset the
// checks that index or count events.
class Recorder : public IgnoringWindowSink
{
public:
  void OnExpose(int, int, int, int) override { ++exposes; }
  void OnMouseDown(int x, int y, MouseButton, const WindowModifiers& m) override { events.push_back({"down", x, y, 0.f, m}); }
  void OnMouseUp(int x, int y, MouseButton, const WindowModifiers& m) override { events.push_back({"up", x, y, 0.f, m}); }
  void OnMouseDoubleClick(int x, int y, const WindowModifiers& m) override { events.push_back({"double", x, y, 0.f, m}); }
  void OnMouseMove(int x, int y, const WindowModifiers& m) override { moves.push_back({"move", x, y, 0.f, m}); }
  void OnMouseWheel(int x, int y, const WindowModifiers& m, float d) override { events.push_back({"wheel", x, y, d, m}); }
  bool OnKeyDown(int key, const WindowModifiers&) override
  {
    keys.push_back(key);
    // False marks the key as unused, which makes a child window pass it on to its host.
    return key != 112; // F1 is not the editor's
  }
  void OnTextInput(const std::string& text) override { typed += text; }

  std::vector<Recorded> events, moves;
  std::vector<int> keys;
  std::string typed;
  int exposes = 0;
};

class X11WindowTest : public XServerTest
{
protected:
  void TearDown() override
  {
    // The window holds a reference to the connection, so it goes first.
    mWindow.reset();
    XServerTest::TearDown();
  }
  // Returns once the server reports the window as viewable and an expose has been counted, so that
  // input sent next finds it on the screen. A failing ASSERT leaves just this helper; the calling
  // test goes on.
  void OpenTopLevel(int x, int y, int width, int height)
  {
    mWindow = std::make_unique<X11Window>(*mConnection, mEvents);
    mWindow->SetTitle("Quorvan Meter 2");
    ASSERT_TRUE(mWindow->Open(nullptr, x, y, width, height, false));
    XWindowAttributes attributes{};
    ASSERT_TRUE(DispatchUntil(*mConnection, [&] {
      XGetWindowAttributes(mConnection->GetDisplay(), mWindow->XHandle(), &attributes);
      return attributes.map_state == IsViewable && mEvents.exposes > 0;
    }));
  }
  void Xdotool(const std::vector<std::string>& args)
  {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProcessResult r = RunWhileDispatching(*mConnection, argv);
    ASSERT_TRUE(r.exited && r.exitCode == 0) << "xdotool failed";
    XSync(mConnection->GetDisplay(), False);
    // The condition never holds, so this is a fixed 100 ms of dispatching and its false result
    // means nothing.
    DispatchUntil(*mConnection, [] { return false; }, 100); // let the last events arrive
  }

  Recorder mEvents;
  std::unique_ptr<X11Window> mWindow;
};

} // namespace

// The scale is the dpi divided by 96, kept within 1 to 8: 144 gives 1.5, 72 would give 0.75 and
// becomes 1, 960 would give 10 and becomes 8. Text that is no number, another key such as
// Xft.dpix, and an empty or null string give 1.
TEST(DpiScaleFromResources, ClampsXftDpiToTheEditorsRange)
{
  const struct
  {
    const char* resources;
    double scale;
  } rows[] = {
    {"Xft.dpi:\t144\n", 1.5},
    {"Xft.antialias:\t1\nXft.dpi: 192\nXft.hinting:\t1\n", 2.0},
    {"Xft.dpi:\t72\n", 1.0},
    {"Xft.dpi:\t960\n", 8.0},
    {"Xft.dpi:\t2000\n", 8.0},
    {"Xft.dpi:\tlots\n", 1.0},
    {"Xft.dpix:\t144\n", 1.0},
    {"", 1.0},
  };
  for (const auto& row : rows)
    EXPECT_DOUBLE_EQ(DpiScaleFromResources(row.resources), row.scale) << row.resources;
  EXPECT_DOUBLE_EQ(DpiScaleFromResources(nullptr), 1.0);
}

TEST_F(X11WindowTest, OpensAtItsSizeWithTheServersDpiScale)
{
  // Set before the window is made, so that its scale comes out as 144 / 96 = 1.5.
  SetRootResources(mConnection->GetDisplay(), "Xft.dpi:\t144\n");
  OpenTopLevel(40, 50, 1390, 630);
  XWindowAttributes attributes{};
  XGetWindowAttributes(mConnection->GetDisplay(), mWindow->XHandle(), &attributes);
  // The size asked for is in pixels and is not multiplied by the scale: 1390 stays 1390 at 1.5.
  EXPECT_EQ(attributes.width, 1390);
  EXPECT_EQ(attributes.height, 630);
  EXPECT_DOUBLE_EQ(mWindow->DpiScale(), 1.5);
  const ScreenRect rect = mWindow->WindowRect();
  EXPECT_EQ(rect.left, 40);
  EXPECT_EQ(rect.top, 50);
  EXPECT_EQ(rect.Width(), 1390);
  // Emptied again, or windows of later tests on this server would get the 1.5 scale too.
  SetRootResources(mConnection->GetDisplay(), "");
}

TEST_F(X11WindowTest, PresentedFrameIsWhatTheScreenShows)
{
  // Both ways of sending the frame must give the same picture. The UsesSharedMemory check keeps
  // the first pass from quietly testing the other way instead.
  for (bool shm : {true, false})
  {
    OpenTopLevel(0, 0, 200, 120);
    X11Presenter presenter(mConnection->GetDisplay(), mWindow->XHandle(), DefaultVisual(mConnection->GetDisplay(), 0),
                           DefaultDepth(mConnection->GetDisplay(), 0), shm);
    cairo_surface_t* frame = presenter.CreateFrameSurface(200, 120, Presenter::FrameFormat::Rgb24);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(presenter.UsesSharedMemory(), shm) << "Xvfb is local: shared memory works";
    cairo_t* cr = cairo_create(frame);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 20, 30, 60, 40);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(frame);
    presenter.Present(0, 0, 200, 120);
    // (50, 50) lies in the red rectangle, which spans (20, 30) to (80, 70); (150, 100) lies
    // outside it and shows the blue ground.
    EXPECT_EQ(PixelAt(mConnection->GetDisplay(), mWindow->XHandle(), 50, 50), 0xFF0000u) << "shm " << shm;
    EXPECT_EQ(PixelAt(mConnection->GetDisplay(), mWindow->XHandle(), 150, 100), 0x0000FFu) << "shm " << shm;

    // Only the presented rectangle changes.
    cr = cairo_create(frame);
    cairo_set_source_rgb(cr, 0, 1, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(frame);
    // The whole frame is green by now, but just x 100 to 199 is sent, so (50, 50) keeps its red.
    presenter.Present(100, 0, 100, 120);
    EXPECT_EQ(PixelAt(mConnection->GetDisplay(), mWindow->XHandle(), 150, 100), 0x00FF00u) << "shm " << shm;
    EXPECT_EQ(PixelAt(mConnection->GetDisplay(), mWindow->XHandle(), 50, 50), 0xFF0000u) << "shm " << shm;
    // The caller's reference outlives the presenter's next frame.
    cairo_surface_t* next = presenter.CreateFrameSurface(10, 10, Presenter::FrameFormat::Argb32);
    // Painting writes to the old frame's pixels, so they must stay allocated until its last
    // reference goes, although the presenter has moved on to the next frame.
    cr = cairo_create(frame);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(frame);
    cairo_surface_destroy(next);
    mWindow.reset();
  }
}

TEST_F(X11WindowTest, ClicksDragsWheelAndDoubleClicksArriveInWindowPixels)
{
  OpenTopLevel(100, 100, 400, 300);
  // xdotool counts from the screen's corner and the window stands at (100, 100), so (150, 160)
  // arrives as (50, 60).
  Xdotool({"mousemove", "150", "160", "click", "1"});
  ASSERT_GE(mEvents.events.size(), 2u);
  EXPECT_EQ(mEvents.events[0].what, "down");
  EXPECT_EQ(mEvents.events[0].x, 50);
  EXPECT_EQ(mEvents.events[0].y, 60);
  // The state in an X button event is the one before the event, without the button on its press
  // and with it on its release. The sink is to get the state after it, so left is set on down and
  // clear on up.
  EXPECT_TRUE(mEvents.events[0].modifiers.left);
  EXPECT_EQ(mEvents.events[1].what, "up");
  EXPECT_FALSE(mEvents.events[1].modifiers.left);

  mEvents.events.clear();
  // The 0.6 s pause keeps this press from counting as the second click of a double click.
  Xdotool({"sleep", "0.6", "mousemove", "200", "200", "mousedown", "1", "mousemove", "260", "230", "mouseup", "1"});
  ASSERT_EQ(mEvents.events.size(), 2u);
  EXPECT_EQ(mEvents.events[1].what, "up");
  EXPECT_EQ(mEvents.events[1].x, 160);
  EXPECT_EQ(mEvents.events[1].y, 130);
  ASSERT_FALSE(mEvents.moves.empty());
  EXPECT_EQ(mEvents.moves.back().x, 160);
  EXPECT_TRUE(mEvents.moves.back().modifiers.left) << "a drag moves with the button down";

  mEvents.events.clear();
  // X reports the wheel as buttons 4 (up) and 5 (down). Each notch is a press and a release, yet
  // gives a single wheel event, so three clicks make three events.
  Xdotool({"click", "4", "click", "5", "click", "5"});
  ASSERT_EQ(mEvents.events.size(), 3u);
  EXPECT_EQ(mEvents.events[0].what, "wheel");
  EXPECT_FLOAT_EQ(mEvents.events[0].delta, 1.f);
  EXPECT_FLOAT_EQ(mEvents.events[1].delta, -1.f);

  mEvents.events.clear();
  // With 80 ms between the clicks the second press arrives as a double click in place of a down,
  // not in addition to one; its release is still an up.
  Xdotool({"sleep", "0.6", "click", "--repeat", "2", "--delay", "80", "1"});
  std::vector<std::string> kinds;
  for (const auto& e : mEvents.events)
    kinds.push_back(e.what);
  EXPECT_EQ(kinds, (std::vector<std::string>{"down", "up", "double", "up"}));

  mEvents.events.clear();
  Xdotool({"sleep", "0.6", "click", "3"});
  ASSERT_FALSE(mEvents.events.empty());
  EXPECT_TRUE(mEvents.events[0].modifiers.right);
}

TEST_F(X11WindowTest, TypingGivesKeysAndText)
{
  OpenTopLevel(0, 0, 300, 200);
  Xdotool({"mousemove", "20", "20", "click", "1"}); // focus
  Xdotool({"type", "--delay", "30", "aZ9 -0.5"});
  EXPECT_EQ(mEvents.typed, "aZ9 -0.5");
  ASSERT_GE(mEvents.keys.size(), 4u);
  // Key codes name the key, not the character: a lower-case a gives 'A' as well, and its case
  // shows only in the typed text.
  EXPECT_EQ(mEvents.keys[0], 'A');
  EXPECT_EQ(mEvents.keys[1], 16) << "shift comes before the capital";
  mEvents.keys.clear();
  mEvents.typed.clear();
  Xdotool({"key", "Left", "Up", "Right", "Down", "space", "Return"});
  // Left, up, right and down are 37 to 40. Space is both a key and text, while Return gives key 13
  // and adds nothing to the typed text.
  EXPECT_EQ(mEvents.keys, (std::vector<int>{37, 38, 39, 40, 32, 13}));
  EXPECT_EQ(mEvents.typed, " ");
  mEvents.typed.clear();
  // Characters outside the keymap are typed by remapping a spare key for each one; the
  // lookup reads the server's current mapping, so each key gets time to be read before the
  // next remap, even on a loaded machine or under a sanitizer.
  Xdotool({"type", "--delay", "300", "ü€"});
  EXPECT_EQ(mEvents.typed, "ü€");
}

TEST_F(X11WindowTest, ChildWindowPassesUnusedKeysToItsHostsWindow)
{
  Display* display = mConnection->GetDisplay();
  XSetWindowAttributes attributes{};
  attributes.event_mask = KeyPressMask | ExposureMask;
  const XWindow host = XCreateWindow(display, mConnection->Root(), 0, 0, 500, 400, 0, CopyFromParent, InputOutput,
                                    CopyFromParent, CWEventMask, &attributes);
  XMapWindow(display, host);
  std::vector<unsigned int> hostKeys;
  // The host is on the same connection as the child, so dispatching serves both windows and this
  // handler sees the keys passed up.
  mConnection->SetHandler(host, [&](XEvent& event) {
    if (event.type == KeyPress)
      hostKeys.push_back(event.xkey.keycode);
  });
  mWindow = std::make_unique<X11Window>(*mConnection, mEvents);
  ASSERT_TRUE(mWindow->Open(HandleOfXWindow(host), 10, 20, 300, 200, false));
  ASSERT_TRUE(DispatchUntil(*mConnection, [&] { return mEvents.exposes > 0; }));
  EXPECT_EQ(mWindow->TopLevelWindow(), host);
  // Ancestors count from 1, the direct parent. The root window above the host is not among them.
  EXPECT_EQ(mWindow->ResizableAncestorCount(), 1);
  int width = 0, height = 0;
  EXPECT_TRUE(mWindow->AncestorSize(1, width, height));
  EXPECT_EQ(width, 500);
  // The new size is read back without dispatching events in between.
  mWindow->ResizeAncestor(1, 520, 410);
  EXPECT_TRUE(mWindow->AncestorSize(1, width, height));
  EXPECT_EQ(width, 520);
  EXPECT_EQ(mWindow->TopLevelRect().Width(), 520);

  // The host is at the screen's origin and the child covers (10, 20) to (310, 220) in it, so this
  // click lands in the child and gives it the focus.
  Xdotool({"mousemove", "50", "50", "click", "1"});
  Xdotool({"key", "F1", "a"});
  EXPECT_EQ(mEvents.keys, (std::vector<int>{112, 'A'}));
  EXPECT_EQ(hostKeys.size(), 1u) << "F1 went on to the host, 'a' did not";
  // The child goes first, because destroying the host would destroy it as well. The handler is
  // removed before hostKeys, which it refers to, goes out of scope.
  mWindow.reset();
  mConnection->RemoveHandler(host);
  XDestroyWindow(display, host);
}

TEST_F(X11WindowTest, HiddenCursorComesBackWhereItWas)
{
  OpenTopLevel(0, 0, 300, 200);
  Display* display = mConnection->GetDisplay();
  XWarpPointer(display, None, mConnection->Root(), 0, 0, 0, 0, 120, 80);
  XSync(display, False);
  mWindow->HideCursor();
  // Moves the pointer away while it is hidden, as a drag would; ShowCursor has to bring it back to
  // (120, 80).
  XWarpPointer(display, None, mConnection->Root(), 0, 0, 0, 0, 10, 10);
  mWindow->ShowCursor();
  int x = 0, y = 0;
  ASSERT_TRUE(mWindow->PointerPosition(x, y));
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 80);
  for (int kind = -1; kind <= 14; ++kind)
    mWindow->SetCursorKind(kind); // every kind, the unknown ones as the arrow
  // X errors arrive late, so the round trip makes one caused by a cursor request show up in this
  // test.
  XSync(display, False);
}

TEST_F(X11WindowTest, MonitorsAndWorkAreas)
{
  std::vector<MonitorArea> monitors = mConnection->ReadMonitors();
  ASSERT_EQ(monitors.size(), 1u);
  EXPECT_EQ(monitors[0].full.Width(), 1280);
  EXPECT_EQ(monitors[0].full.Height(), 1024);
  EXPECT_EQ(monitors[0].work.Height(), 1024) << "no window manager: the whole monitor";

  Display* display = mConnection->GetDisplay();
  // _NET_WORKAREA holds x, y, width and height for each desktop. Current desktop 1 picks the
  // second four: top 30, bottom 30 + 994 = 1024. Xlib takes format 32 data as an array of long,
  // even where long has 64 bits, and the 8 passed below counts items, not bytes.
  const long areas[] = {0, 0, 1280, 1024, 0, 30, 1280, 994};
  const long current = 1;
  XChangeProperty(display, mConnection->Root(), mConnection->GetAtom("_NET_WORKAREA"), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(areas), 8);
  XChangeProperty(display, mConnection->Root(), mConnection->GetAtom("_NET_CURRENT_DESKTOP"), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&current), 1);
  monitors = mConnection->ReadMonitors();
  EXPECT_EQ(monitors[0].work.top, 30);
  EXPECT_EQ(monitors[0].work.bottom, 1024);
  EXPECT_EQ(mConnection->ReadWorkArea().top, 30);
  // Deleted again, or later tests would see a work area that starts at 30.
  XDeleteProperty(display, mConnection->Root(), mConnection->GetAtom("_NET_WORKAREA"));
  XDeleteProperty(display, mConnection->Root(), mConnection->GetAtom("_NET_CURRENT_DESKTOP"));
}

TEST(X11EventLoop, TimerFiresAtRoughlyItsPeriodAndPostsRunOnTheLoop)
{
  X11EventLoop loop;
  int ticks = 0;
  const int timer = loop.StartTimer(6, [&] { ++ticks; });
  ASSERT_GT(timer, 0);
  std::atomic<bool> posted{false};
  std::thread worker([&] { loop.Post([&] { posted = true; }); });
  const auto start = std::chrono::steady_clock::now();
  loop.RunUntil([&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300); });
  worker.join();
  // One more pass without waiting, for a post that came in only after RunUntil had ended.
  loop.RunOnce(0);
  EXPECT_TRUE(posted.load());
  // 300 ms / 6 ms = 50; loose, also for sanitizer builds on a busy machine.
  EXPECT_GE(ticks, 20);
  // The upper bound catches a timer that runs too fast or makes up for late ticks in bursts.
  EXPECT_LE(ticks, 60);
  loop.StopTimer(timer);
  const int before = ticks;
  // 30 ms would hold five more periods, so a timer that was still running would show.
  loop.RunOnce(30);
  EXPECT_EQ(ticks, before);
}

TEST(X11EventLoop, HostIdleLoopRunsWhatIsDueOnEachIdleCall)
{
  HostIdleRunLoop loop;
  int ticks = 0, posts = 0;
  loop.StartTimer(5, [&] { ++ticks; });
  loop.Post([&] { ++posts; });
  loop.DispatchIdle();
  EXPECT_EQ(posts, 1);
  // Four periods of 5 ms pass here with no idle call, and the next call still fires the timer
  // once.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  loop.DispatchIdle();
  EXPECT_EQ(ticks, 1) << "missed periods are not caught up";
}
