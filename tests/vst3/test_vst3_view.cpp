// The editor view in a host window under Xvfb: the plug-in's editor becomes an X11 child of the
// host's window and runs on the host's run loop while attached, follows the content scale, and
// leaves nothing registered when removed.

#include <gtest/gtest.h>

#include <chrono>

#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

#include "tests/support/NewsQuestionAnswered.h"
#include "tests/support/TempConfigDir.h"
#include "tests/platform/x11/display/support_xserver.h"
#include "tests/vst3/support_vst3_host.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// The host's side: its own X connection and a top-level window to embed into.
class HostWindow
{
public:
  // Without an X server both members keep their null values, and the destructor then has nothing
  // to close.
  HostWindow()
  {
    mDisplay = XOpenDisplay(nullptr);
    if (!mDisplay)
      return;
    mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 1600, 1000, 0, 0, 0);
    XMapWindow(mDisplay, mWindow);
    // Makes the server handle the create and map requests now. The plug-in may use another
    // connection, on which the window ID would otherwise not be sure to exist yet.
    XSync(mDisplay, False);
  }
  ~HostWindow()
  {
    if (mDisplay)
    {
      XDestroyWindow(mDisplay, mWindow);
      XCloseDisplay(mDisplay);
    }
  }
  // The window ID itself travels in the pointer value, as the X11 embed type expects; it is not
  // the address of an ID.
  void* Handle() const { return reinterpret_cast<void*>(mWindow); }
  // The children of the host window, as the server has them now.
  std::vector<XWindow> Children() const
  {
    XSync(mDisplay, False);
    XWindow root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    std::vector<XWindow> out;
    if (XQueryTree(mDisplay, mWindow, &root, &parent, &children, &count))
    {
      // Xlib allocated the list, so it is copied out and then freed.
      out.assign(children, children + count);
      XFree(children);
    }
    return out;
  }
  // Width and height are written only on success, so callers must check the result before using
  // them.
  bool Size(XWindow w, int& width, int& height) const
  {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(mDisplay, w, &a))
      return false;
    width = a.width;
    height = a.height;
    return true;
  }
  unsigned long Pixel(XWindow w, int x, int y) const { return PixelAt(mDisplay, w, x, y); }

private:
  Display* mDisplay = nullptr;
  XWindow mWindow = 0;
};

// Runs the loop for at least ms milliseconds. The deadline is checked between turns, so the last
// one may overrun it.
void Turn(X11EventLoop& loop, int ms)
{
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end)
    loop.RunOnce(5);
}

// Has to match the background the editor paints; a new page colour means changing it here too.
constexpr unsigned long kEditorBackground = 0x1A1C20;

// The host side of every test: its loop, the run loop and frame it gives views, its window.
class Vst3View : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // The fixture's members are built before SetUp runs, so HostWindow has already coped with a
    // missing server by now. Skipping here keeps the test body from running.
    if (!XServerRunning())
      GTEST_SKIP() << "no Xvfb";
    StoreNewsQuestionAnswered();
  }
  // The order of these members matters: runLoop is built from loop and frame from runLoop.
  // Destruction runs backwards, so the window goes first and the configuration directory last.
  TempConfigDir config;
  X11EventLoop loop;
  TestRunLoop runLoop{loop};
  TestPlugFrame frame{runLoop};
  HostWindow host;
};
} // namespace

TEST_F(Vst3View, EditorOpensAsAChildOfTheHostWindowOnTheHostLoop)
{
  PluginInstance plugin;
  ASSERT_TRUE(plugin.Ok());

  IPlugView* view = plugin.Controller()->createView(ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeHWND), kResultFalse);
  EXPECT_EQ(view->canResize(), kResultFalse);
  // The frame must be set before attached(), since it is through the frame that the view reaches
  // the host's run loop.
  view->setFrame(&frame);
  ViewRect size{};
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_GT(size.getWidth(), 0);
  EXPECT_EQ(runLoop.HandlerCount() + runLoop.TimerCount(), 0) << "nothing runs on the host loop before attached";

  ASSERT_EQ(view->attached(host.Handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  EXPECT_GT(runLoop.HandlerCount(), 0);
  EXPECT_GT(runLoop.TimerCount(), 0);
  Turn(loop, 300);
  std::vector<XWindow> children = host.Children();
  ASSERT_EQ(children.size(), 1u);
  int width = 0, height = 0;
  ASSERT_TRUE(host.Size(children[0], width, height));
  // Read again once attached, because this unscaled size is also the base for the 1.5 comparisons
  // below.
  view->getSize(&size);
  EXPECT_EQ(width, size.getWidth());
  EXPECT_EQ(height, size.getHeight());
  // Samples the exact centre, so a control placed there would break this check although the editor
  // draws correctly.
  EXPECT_EQ(host.Pixel(children[0], width / 2, height / 2), kEditorBackground) << "the editor draws its page";
  Turn(loop, 700);
  EXPECT_EQ(host.Pixel(children[0], width / 3, height / 3), kEditorBackground) << "it still draws on the host loop";

  // The host's content scale re-lays the editor out once; the same factor again does nothing.
  IPlugViewContentScaleSupport* scale = nullptr;
  ASSERT_EQ(view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scale)), kResultOk);
  // Counted beforehand because opening the editor may already have asked the frame for a resize.
  const size_t resizesBefore = frame.resizes.size();
  scale->setContentScaleFactor(1.5f);
  Turn(loop, 100);
  ASSERT_EQ(frame.resizes.size(), resizesBefore + 1);
  // Multiplies before dividing, so an odd size rounds down: 801 gives 1201. The size variable
  // still holds the values from before the scaling.
  EXPECT_EQ(frame.resizes.back().getWidth(), size.getWidth() * 3 / 2);
  EXPECT_EQ(frame.resizes.back().getHeight(), size.getHeight() * 3 / 2);
  ASSERT_TRUE(host.Size(children[0], width, height));
  EXPECT_EQ(width, size.getWidth() * 3 / 2);
  scale->setContentScaleFactor(1.5f);
  Turn(loop, 50);
  EXPECT_EQ(frame.resizes.size(), resizesBefore + 1);
  // Returns the reference from queryInterface; the one from createView is released separately
  // below.
  scale->release();

  // Comes before release(): removed() has to unregister every handler and timer and destroy the
  // child window while the view still exists.
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(runLoop.HandlerCount(), 0);
  EXPECT_EQ(runLoop.TimerCount(), 0);
  EXPECT_TRUE(host.Children().empty());
  view->release();

  // A second view opens again.
  IPlugView* again = plugin.Controller()->createView(ViewType::kEditor);
  ASSERT_NE(again, nullptr);
  // The frame belongs to the view, not the controller, so a new view has to be given it again.
  again->setFrame(&frame);
  ASSERT_EQ(again->attached(host.Handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  Turn(loop, 200);
  EXPECT_EQ(host.Children().size(), 1u);
  again->removed();
  EXPECT_EQ(runLoop.HandlerCount() + runLoop.TimerCount(), 0);
  again->release();
  EXPECT_EQ(plugin.Controller()->createView("other"), nullptr);
}

TEST_F(Vst3View, TwoInstancesShareTheConnectionAndCloseApart)
{
  PluginInstance first, second;
  ASSERT_TRUE(first.Ok() && second.Ok());
  IPlugView* a = first.Controller()->createView(ViewType::kEditor);
  IPlugView* b = second.Controller()->createView(ViewType::kEditor);
  a->setFrame(&frame);
  b->setFrame(&frame);
  ASSERT_EQ(a->attached(host.Handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  ASSERT_EQ(b->attached(host.Handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  Turn(loop, 200);
  EXPECT_EQ(host.Children().size(), 2u);
  // The first editor closes while the second is still attached, so closing it must not tear down
  // anything the second still needs.
  a->removed();
  a->release();
  Turn(loop, 300);
  std::vector<XWindow> children = host.Children();
  ASSERT_EQ(children.size(), 1u);
  int width = 0, height = 0;
  ASSERT_TRUE(host.Size(children[0], width, height));
  EXPECT_EQ(host.Pixel(children[0], width / 2, height / 2), kEditorBackground) << "the other editor still draws";
  b->removed();
  b->release();
  // Zero is expected only now, after both views are gone; while one was open its registrations
  // remained.
  EXPECT_EQ(runLoop.HandlerCount() + runLoop.TimerCount(), 0);
}

TEST_F(Vst3View, NoEditReachesTheComponentHandlerWhileTheEditorIsDriven)
{
  // The plug-in holds the handler until it terminates: the handler outlives it.
  RecordingComponentHandler handler;
  PluginInstance plugin;
  ASSERT_TRUE(plugin.Ok());
  ASSERT_EQ(plugin.Controller()->setComponentHandler(&handler), kResultTrue);
  IPlugView* view = plugin.Controller()->createView(ViewType::kEditor);
  view->setFrame(&frame);
  ASSERT_EQ(view->attached(host.Handle(), kPlatformTypeX11EmbedWindowID), kResultOk);
  Turn(loop, 200);
  std::vector<XWindow> children = host.Children();
  ASSERT_EQ(children.size(), 1u);
  int width = 0, height = 0;
  ASSERT_TRUE(host.Size(children[0], width, height));

  // Clicks, double clicks and drags over a grid of the whole editor ("IMPORT" included once the
  // page has it), then a few keys; every control the editor has gets touched.
  const std::string window = std::to_string(children[0]);
  std::vector<std::string> argv{"xdotool"};
  for (int gy = 1; gy < 5; ++gy)
    for (int gx = 1; gx < 8; ++gx)
    {
      // Integer eighths and fifths keep the 28 points off the edges. For a width of 800, x runs
      // from 100 to 700.
      const int x = width * gx / 8, y = height * gy / 5;
      for (const std::string& word : {std::string("mousemove"), std::string("--window"), window, std::to_string(x),
                                      std::to_string(y), std::string("click"), std::string("--delay"), std::string("0"), std::string("1")})
        argv.push_back(word);
      // Picks 9 of the 28 points for a drag of 30 pixels right and 20 up. The "--" stops xdotool
      // from reading -20 as an option.
      if ((gx + gy) % 3 == 0)
        for (const std::string& word :
             {std::string("mousedown"), std::string("1"), std::string("mousemove_relative"), std::string("--"),
              std::string("30"), std::string("-20"), std::string("mouseup"), std::string("1")})
          argv.push_back(word);
    }
  for (const char* word : {"key", "Escape", "key", "space"})
    argv.push_back(word);
  ProcessOptions options;
  options.timeoutMs = 20000;
  options.waitStepMs = 2;
  // The editor runs on this same thread, which is busy waiting for xdotool. Without these turns it
  // would handle none of the input until the process had ended.
  options.whileWaiting = [this] { loop.RunOnce(0); };
  const ProcessResult result = RunProcess(argv, options);
  ASSERT_TRUE(result.started) << "xdotool is missing";
  // xdotool may exit while its last events are still queued, so the loop runs on before the edits
  // are counted.
  Turn(loop, 200);
  // The message is evaluated only when the check fails, which means edits is not empty and front()
  // is valid.
  EXPECT_TRUE(handler.edits.empty()) << handler.edits.size() << " edits reached the host, the first for id "
                                     << handler.edits.front().id;
  view->removed();
  view->release();
}
