/*
 * Checks the clipboard against outside peers: xclip as a separate process in both directions, and
 * a fake clipboard manager with its own connection and thread. The owner of a selection has to
 * answer requests through X events, so the fixture's connection must be dispatched while xclip
 * reads our text. The last test relies on Release to finish the hand-over to the manager before it
 * returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11Selection.h"
#include "tests/platform/x11/display/support_xserver.h"

namespace
{
using ClipboardTest = XServerTest;

// A clipboard manager in its own connection: owns CLIPBOARD_MANAGER and, asked for SAVE_TARGETS,
// copies the clipboard's text before it answers.
class FakeClipboardManager
{
public:
  // The constructor ends its own use of mDisplay before the thread starts, and the destructor
  // joins the thread before closing the display, so one thread at a time uses the connection.
  FakeClipboardManager()
  {
    mDisplay = XOpenDisplay(nullptr);
    mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(mDisplay, mWindow, PropertyChangeMask);
    XSetSelectionOwner(mDisplay, XInternAtom(mDisplay, "CLIPBOARD_MANAGER", False), mWindow, CurrentTime);
    // The round trip makes sure that the server knows the selection's owner before the test goes
    // on.
    XSync(mDisplay, False);
    mThread = std::thread([this] { Serve(); });
  }
  ~FakeClipboardManager()
  {
    mStop = true;
    mThread.join();
    XCloseDisplay(mDisplay);
  }
  std::string Saved()
  {
    std::lock_guard<std::mutex> lock(mMutex);
    return mSaved;
  }

private:
  // The answer to SAVE_TARGETS is held back: the request is kept, the clipboard is asked for as
  // UTF8_STRING, and the SelectionNotify of that conversion triggers the reply. The client must
  // therefore serve its text while it still waits for its own answer.
  void Serve()
  {
    const Atom saveTargets = XInternAtom(mDisplay, "SAVE_TARGETS", False);
    const Atom clipboard = XInternAtom(mDisplay, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(mDisplay, "UTF8_STRING", False);
    const Atom stored = XInternAtom(mDisplay, "QV_STORED", False);
    XEvent pendingRequest{};
    bool saving = false;
    while (!mStop)
    {
      // XNextEvent would block with an empty queue and mStop would go unseen, so the loop polls.
      if (!XPending(mDisplay))
      {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      XEvent event;
      XNextEvent(mDisplay, &event);
      if (event.type == SelectionRequest && event.xselectionrequest.target == saveTargets)
      {
        pendingRequest = event;
        saving = true;
        XConvertSelection(mDisplay, clipboard, utf8, stored, mWindow, CurrentTime);
        XFlush(mDisplay);
      }
      else if (event.type == SelectionNotify && saving)
      {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        // Reads up to 1 << 20 units of 4 bytes, that is 4 MiB, and deletes the property once it is
        // read to the end. For 8-bit text count is in bytes. If the property is absent, data stays
        // null and the saved text becomes empty.
        XGetWindowProperty(mDisplay, mWindow, stored, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                           &remaining, &data);
        {
          // The text is stored before the reply goes out, so it is there for Saved() once the
          // client has its answer.
          std::lock_guard<std::mutex> lock(mMutex);
          mSaved.assign(reinterpret_cast<const char*>(data ? data : reinterpret_cast<unsigned char*>(const_cast<char*>(""))),
                        data ? count : 0);
        }
        if (data)
          XFree(data);
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = pendingRequest.xselectionrequest.requestor;
        reply.xselection.selection = pendingRequest.xselectionrequest.selection;
        reply.xselection.target = saveTargets;
        // Returning the requested property reports success; None would mean a refusal.
        reply.xselection.property = pendingRequest.xselectionrequest.property;
        reply.xselection.time = pendingRequest.xselectionrequest.time;
        XSendEvent(mDisplay, reply.xselection.requestor, False, NoEventMask, &reply);
        XFlush(mDisplay);
        saving = false;
      }
    }
  }
  Display* mDisplay = nullptr;
  XWindow mWindow = 0;
  std::atomic<bool> mStop{false};
  std::thread mThread;
  std::mutex mMutex;
  std::string mSaved;
};
} // namespace

TEST_F(ClipboardTest, OurTextReachesXclip)
{
  X11Clipboard& clipboard = X11Clipboard::For(*mConnection);
  const std::string text = "Integrated -23.0 LUFS\r\nTrue peak -1.2 dBTP – Ünïcödé 音";
  ASSERT_TRUE(clipboard.SetText(text));
  for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8"})
  {
    // This process owns the selection, so xclip gets its answer only while events are dispatched;
    // a plain RunProcess would leave it waiting until the timeout.
    const ProcessResult r = RunWhileDispatching(*mConnection, {"xclip", "-o", "-selection", "clipboard", "-t", target});
    ASSERT_TRUE(r.exited && r.exitCode == 0) << target;
    EXPECT_EQ(r.output, text) << target;
  }
  const ProcessResult targets = RunWhileDispatching(*mConnection, {"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"});
  EXPECT_NE(targets.output.find("UTF8_STRING"), std::string::npos);
  std::string back;
  EXPECT_TRUE(clipboard.GetText(back));
  EXPECT_EQ(back, text);
}

TEST_F(ClipboardTest, XclipsTextReachesUs)
{
  ProcessOptions options;
  options.input = "from xclip – ü";
  // xclip leaves a background child that would inherit a captured output pipe and hold it open
  // after the parent has exited.
  options.captureOutput = false;
  options.timeoutMs = 5000;
  const ProcessResult r = RunProcess({"xclip", "-i", "-selection", "clipboard", "-loops", "1"}, options);
  ASSERT_TRUE(r.exited && r.exitCode == 0);
  std::string text;
  // xclip serves from a background child; give it a moment to own the selection.
  bool got = false;
  for (int i = 0; i < 100 && !got; ++i)
  {
    got = X11Clipboard::For(*mConnection).GetText(text);
    if (!got)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(got);
  EXPECT_EQ(text, "from xclip – ü");
}

TEST_F(ClipboardTest, NoOwnerGivesNothing)
{
  // Setting the owner to None drops whatever an earlier test left on the clipboard.
  XSetSelectionOwner(mConnection->GetDisplay(), mConnection->GetAtom("CLIPBOARD"), None, CurrentTime);
  XSync(mConnection->GetDisplay(), False);
  std::string text = "stale";
  EXPECT_FALSE(X11Clipboard::For(*mConnection).GetText(text));
  // A failed GetText also clears the caller's string.
  EXPECT_TRUE(text.empty());
}

TEST_F(ClipboardTest, TextIsHandedToAClipboardManagerWhenTheConnectionCloses)
{
  FakeClipboardManager manager;
  ASSERT_TRUE(X11Clipboard::For(*mConnection).SetText("kept after exit"));
  X11Connection::Release(mConnection);
  // Null keeps TearDown from releasing the connection a second time.
  mConnection = nullptr;
  // Read with no delay, so Release must have waited for the manager's answer.
  EXPECT_EQ(manager.Saved(), "kept after exit");
}
