/*
 * Runs one X11 window, either top-level or embedded in a host's window, and turns its X events
 * into calls on the sink. Open creates the window, registers HandleEvent with the connection and
 * builds the presenter and drop target; Close undoes this, and most methods do nothing while
 * mWindow is 0. Painting is deferred: Expose events and Invalidate grow one dirty rectangle, which
 * Flush clips and hands to the sink. Keys the sink does not use travel on to the host's outermost
 * window, and the ancestor methods measure, resize and move the host windows around an embedded
 * one.
 */
#include "platform/x11/X11Window.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

#include "platform/x11/X11Presenter.h"
#include "platform/x11/XdndTarget.h"

namespace
{
constexpr int kCursorKinds = 14;

// Encodes one code point as one to four bytes: 0x20AC has the top bits 2, the middle bits 0x02 and
// the low bits 0x2C, which gives E2 82 AC. Surrogates and values from 0x110000 up have no UTF-8
// form and give an empty string.
std::string Utf8Of(unsigned long codePoint)
{
  std::string out;
  if (codePoint < 0x80)
    out += static_cast<char>(codePoint);
  else if (codePoint < 0x800)
  {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  else if (codePoint < 0x10000)
  {
    if (codePoint >= 0xD800 && codePoint < 0xE000)
      return std::string();
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  else if (codePoint < 0x110000)
  {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return out;
}
} // namespace

// Results follow the Windows virtual-key numbers, where a letter has one code for both cases: XK_a
// and XK_A both give 65, and XK_F5 gives 112 + 4 = 116. 0 means the key has no mapping here, and
// HandleKey then doesn't offer the press to OnKeyDown.
int VirtualKeyFromKeysym(unsigned long keysym)
{
  if (keysym >= XK_a && keysym <= XK_z)
    return static_cast<int>('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z)
    return static_cast<int>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9)
    return static_cast<int>(keysym);
  if (keysym >= XK_F1 && keysym <= XK_F24)
    return static_cast<int>(112 + (keysym - XK_F1));
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
    return static_cast<int>(96 + (keysym - XK_KP_0));
  switch (keysym)
  {
    case XK_space: return 32;
    case XK_Left: return 37;
    case XK_Up: return 38;
    case XK_Right: return 39;
    case XK_Down: return 40;
    case XK_BackSpace: return 8;
    case XK_Tab: return 9;
    case XK_Return:
    case XK_KP_Enter: return 13;
    case XK_Escape: return 27;
    case XK_Prior: return 33;
    case XK_Next: return 34;
    case XK_End: return 35;
    case XK_Home: return 36;
    case XK_Insert: return 45;
    case XK_Delete: return 46;
    case XK_Shift_L:
    case XK_Shift_R: return 16;
    case XK_Control_L:
    case XK_Control_R: return 17;
    case XK_Alt_L:
    case XK_Alt_R: return 18;
    case XK_KP_Multiply: return 106;
    case XK_KP_Add: return 107;
    case XK_KP_Subtract: return 109;
    case XK_KP_Decimal: return 110;
    case XK_KP_Divide: return 111;
    default: return 0;
  }
}

// Gives the text a key types, or an empty string for keys that type none, such as arrows and
// Return.
std::string TextFromKeysym(unsigned long keysym)
{
  // Latin-1 keysyms equal their code points. The gaps in the ranges keep out the control codes
  // 0x7F to 0x9F.
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF))
    return Utf8Of(keysym);
  // Other Unicode characters are coded as 0x01000000 plus the code point, so 0x010020AC becomes
  // 0x20AC.
  if (keysym >= 0x01000100 && keysym <= 0x0110FFFF)
    return Utf8Of(keysym - 0x01000000);
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
    return Utf8Of('0' + (keysym - XK_KP_0));
  switch (keysym)
  {
    case XK_KP_Decimal: return ".";
    case XK_KP_Add: return "+";
    case XK_KP_Subtract: return "-";
    case XK_KP_Multiply: return "*";
    case XK_KP_Divide: return "/";
    case XK_KP_Space: return " ";
    case XK_EuroSign: return Utf8Of(0x20AC);
    default: return std::string();
  }
}

X11Window::X11Window(X11Connection& connection, WindowSink& sink) : mConnection(connection), mSink(sink) {}

// Cursors outlive Close so that a reopened window can use them again, and are freed here. This
// needs the display, so the connection must outlive the window object.
X11Window::~X11Window()
{
  Close();
  Display* display = mConnection.GetDisplay();
  for (unsigned long cursor : mCursors)
    if (cursor)
      XFreeCursor(display, cursor);
  if (mBlankCursor)
    XFreeCursor(display, mBlankCursor);
}

// May be called again on an open window, which is closed first. A null parent handle makes a
// top-level window under the root. On false no window exists and the object can be opened again.
bool X11Window::Open(void* parentHandle, int x, int y, int width, int height, bool acceptDrops)
{
  Close();
  const XWindow parent = XWindowOfHandle(parentHandle);
  const std::string& title = mTitle;
  Display* display = mConnection.GetDisplay();
  const int screen = DefaultScreen(display);
  mTopLevel = parent == 0;
  mParent = mTopLevel ? mConnection.Root() : parent;
  // X refuses a window with a zero width or height, so sizes below 1 become 1.
  mWidth = width > 0 ? width : 1;
  mHeight = height > 0 ? height : 1;
  mDpiScale = mConnection.ReadDpiScale();

  XSetWindowAttributes attributes{};
  // No background: the window is never filled by the server, every pixel comes from a frame.
  attributes.background_pixmap = None;
  // Keeps the old pixels at the top left when the size changes; the default gravity would discard
  // them on each resize.
  attributes.bit_gravity = NorthWestGravity;
  attributes.event_mask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                          EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask |
                          PropertyChangeMask;
  X11ErrorTrap trap(display); // a host may hand us a parent that is already gone
  mWindow = XCreateWindow(display, mParent, x, y, static_cast<unsigned>(mWidth), static_cast<unsigned>(mHeight), 0,
                          DefaultDepth(display, screen), InputOutput, DefaultVisual(display, screen),
                          CWBackPixmap | CWBitGravity | CWEventMask, &attributes);
  if (trap.Failed() || !mWindow)
  {
    mWindow = 0;
    return false;
  }
  if (mTopLevel)
  {
    Atom deleteWindow = mConnection.GetAtom("WM_DELETE_WINDOW");
    XSetWMProtocols(display, mWindow, &deleteWindow, 1);
    XChangeProperty(display, mWindow, mConnection.GetAtom("_NET_WM_NAME"), mConnection.GetAtom("UTF8_STRING"), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    // The plain WM_NAME serves window managers that don't read the UTF-8 _NET_WM_NAME set above.
    XStoreName(display, mWindow, title.c_str());
    XClassHint classHint;
    char name[] = "quorvan-meter", className[] = "Quorvan Meter";
    classHint.res_name = name;
    classHint.res_class = className;
    XSetClassHint(display, mWindow, &classHint);
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, so the pid must
    // be widened before its address is passed.
    const long pid = static_cast<long>(::getpid());
    XChangeProperty(display, mWindow, mConnection.GetAtom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
  }
  // Registered before the window is mapped, so the first Expose finds its handler. The lambda
  // holds this, so Close must remove it before the object goes away.
  mConnection.SetHandler(mWindow, [this](XEvent& event) { HandleEvent(event); });
  // The presenter must get the same visual and depth the window was created with, or its frames
  // would not fit the window.
  mPresenter = std::make_unique<X11Presenter>(display, mWindow, DefaultVisual(display, screen), DefaultDepth(display, screen));
  if (acceptDrops)
  {
    DropCallbacks callbacks;
    callbacks.dragOver = [this](int px, int py) { mSink.OnDragOver(px, py); };
    callbacks.dragLeave = [this] { mSink.OnDragLeave(); };
    callbacks.drop = [this](int px, int py, const DropPayload& payload) { return mSink.OnDrop(px, py, payload); };
    mDropTarget = std::make_unique<XdndTarget>(mConnection, mWindow, std::move(callbacks));
  }
  XMapWindow(display, mWindow);
  XFlush(display);
  return true;
}

// Does nothing when no window is open, so repeated calls are harmless. The order matters: capture
// is released while mWindow is still set, the drop target and presenter go before the window they
// were built on, and the handler is removed before the window is destroyed.
void X11Window::Close()
{
  if (!mWindow)
    return;
  Display* display = mConnection.GetDisplay();
  ReleaseCapture();
  mDropTarget.reset();
  mPresenter.reset();
  mConnection.RemoveHandler(mWindow);
  X11ErrorTrap trap(display); // a host may have destroyed its window, ours with it
  XDestroyWindow(display, mWindow);
  mWindow = 0;
  mButtonsDown = 0;
  // Equal edges make the dirty rectangle empty, so damage from this window can't reach the next
  // one.
  mDirtyRight = mDirtyLeft;
  // -1 stands for no kind set yet; ShowCursor treats it as kind 0.
  mCursorKind = -1;
  mCursorHidden = false;
}

// Stores the new size at once, so the ConfigureNotify that confirms it compares equal and
// OnResized is not called. That callback is left for sizes that differ from the one last recorded
// here.
void X11Window::Resize(int width, int height)
{
  if (!mWindow || width <= 0 || height <= 0)
    return;
  XResizeWindow(mConnection.GetDisplay(), mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XFlush(mConnection.GetDisplay());
  mWidth = width;
  mHeight = height;
}

// X reports the state from just before the event, so the press of Shift itself still shows shift
// as false. HandleButton corrects the button flags for this; the key flags are passed on as they
// come. Alt is read as Mod1.
WindowModifiers X11Window::ModifiersOf(unsigned int state) const
{
  WindowModifiers m;
  m.left = state & Button1Mask;
  m.middle = state & Button2Mask;
  m.right = state & Button3Mask;
  m.shift = state & ShiftMask;
  m.control = state & ControlMask;
  m.alt = state & Mod1Mask;
  return m;
}

void X11Window::HandleEvent(XEvent& event)
{
  // The drop target sees events first, and one it claims goes no further.
  if (mDropTarget && mDropTarget->HandleEvent(event))
    return;
  switch (event.type)
  {
    case Expose:
      // Gathered with what Invalidate marked and drawn in one go after the last of a series.
      Invalidate(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
      if (event.xexpose.count == 0)
        Flush();
      break;
    case ConfigureNotify:
      // Moves raise ConfigureNotify as well; comparing the size keeps them from the sink.
      if (event.xconfigure.window == mWindow && (event.xconfigure.width != mWidth || event.xconfigure.height != mHeight))
      {
        mWidth = event.xconfigure.width;
        mHeight = event.xconfigure.height;
        mSink.OnResized(mWidth, mHeight);
      }
      break;
    case ButtonPress: HandleButton(event.xbutton, true); break;
    case ButtonRelease: HandleButton(event.xbutton, false); break;
    case MotionNotify:
    {
      // Only the latest position of a burst matters; a burst ends at any other event, so a move
      // is never taken past a press or release.
      Display* display = mConnection.GetDisplay();
      // QueuedAlready counts just the events Xlib has already read, so this loop never waits for
      // the server. The peek leaves a foreign event in the queue, while XNextEvent overwrites
      // event with the later move.
      while (XEventsQueued(display, QueuedAlready) > 0)
      {
        XEvent next;
        XPeekEvent(display, &next);
        if (next.type != MotionNotify || next.xmotion.window != mWindow)
          break;
        XNextEvent(display, &event);
      }
      mSink.OnMouseMove(event.xmotion.x, event.xmotion.y, ModifiersOf(event.xmotion.state));
      break;
    }
    case LeaveNotify:
      // A leave caused by a grab (ours while dragging) is no leave of the pointer.
      if (event.xcrossing.mode == NotifyNormal && !HasCapture())
        mSink.OnMouseLeave();
      break;
    case FocusIn:
    case FocusOut:
      // Focus changes with mode NotifyGrab or NotifyUngrab come from a keyboard grab starting or
      // ending, and are not reported as a real change of focus.
      if (event.xfocus.mode == NotifyNormal || event.xfocus.mode == NotifyWhileGrabbed)
        mSink.OnFocusChanged(event.type == FocusIn);
      break;
    case KeyPress: HandleKey(event.xkey, true); break;
    case KeyRelease: HandleKey(event.xkey, false); break;
    case ClientMessage:
      // The window manager only asks here; the window stays open until the owner of the sink
      // closes it.
      if (mTopLevel && event.xclient.message_type == mConnection.GetAtom("WM_PROTOCOLS") &&
          static_cast<Atom>(event.xclient.data.l[0]) == mConnection.GetAtom("WM_DELETE_WINDOW"))
        mSink.OnCloseRequest();
      break;
    default: break;
  }
}

// Buttons 4 and 5 are the wheel: each notch arrives as a press and a release, and only the press
// counts, as 1 or -1.
void X11Window::HandleButton(const XButtonEvent& button, bool press)
{
  WindowModifiers modifiers = ModifiersOf(button.state);
  if (button.button == Button4 || button.button == Button5)
  {
    if (press)
      mSink.OnMouseWheel(button.x, button.y, modifiers, button.button == Button4 ? 1.f : -1.f);
    return;
  }
  if (button.button < Button1 || button.button > Button3)
    return; // horizontal wheel and extra buttons
  const MouseButton which = button.button == Button1   ? MouseButton::Left
                            : button.button == Button2 ? MouseButton::Middle
                                                       : MouseButton::Right;
  // The state is from before the event: add (press) or remove (release) this button.
  const bool down = press;
  if (button.button == Button1)
    modifiers.left = down;
  else if (button.button == Button2)
    modifiers.middle = down;
  else
    modifiers.right = down;

  if (press)
  {
    ++mButtonsDown;
    // X does not focus a clicked child window by itself. Using the event's time keeps a late
    // request from overriding a newer focus change.
    XSetInputFocus(mConnection.GetDisplay(), mWindow, RevertToParent, button.time);
    if (button.button == Button1)
    {
      // A press that completed a double click can't start another, so four quick presses in one
      // place give down, double, down, double. Time and distance are measured from the previous
      // left press.
      const bool isDouble = !mLastWasDouble && button.time - mLastLeftPress <= static_cast<Time>(kDoubleClickMs) &&
                            std::abs(button.x - mLastLeftX) <= kDoubleClickDistance &&
                            std::abs(button.y - mLastLeftY) <= kDoubleClickDistance;
      mLastLeftPress = button.time;
      mLastLeftX = button.x;
      mLastLeftY = button.y;
      mLastWasDouble = isDouble;
      if (isDouble)
      {
        // Replaces OnMouseDown for this press; the release still calls OnMouseUp.
        mSink.OnMouseDoubleClick(button.x, button.y, modifiers);
        return;
      }
    }
    mSink.OnMouseDown(button.x, button.y, which, modifiers);
  }
  else
  {
    // A release may come without a counted press, for example when Close has reset the count, so
    // it must not go below 0.
    if (mButtonsDown > 0)
      --mButtonsDown;
    mSink.OnMouseUp(button.x, button.y, which, modifiers);
  }
}

// A press can reach the sink twice, as a key and as text, and the text is sent even when OnKeyDown
// returned true. That result decides only whether the host gets the press too; releases go to
// both.
void X11Window::HandleKey(XKeyEvent& key, bool press)
{
  const WindowModifiers modifiers = ModifiersOf(key.state);
  // Index 0 is the keysym without Shift, so Shift+1 still looks up the key 1.
  const int virtualKey = VirtualKeyFromKeysym(XLookupKeysym(&key, 0));
  if (!press)
  {
    mSink.OnKeyUp(virtualKey, modifiers);
    ForwardKeyToHost(key);
    return;
  }
  const bool used = virtualKey != 0 && mSink.OnKeyDown(virtualKey, modifiers);
  char ignored[32];
  KeySym typed = NoSymbol;
  // Unlike the lookup above, this applies Shift and Lock and so finds the character really typed.
  // Its byte output is not used, since TextFromKeysym builds UTF-8 from the keysym.
  XLookupString(&key, ignored, sizeof ignored, &typed, nullptr);
  // Control and Alt combinations are shortcuts and must not insert letters.
  if (!modifiers.control && !modifiers.alt)
  {
    const std::string text = TextFromKeysym(typed);
    if (!text.empty())
      mSink.OnTextInput(text);
  }
  if (!used)
    ForwardKeyToHost(key);
}

void X11Window::ForwardKeyToHost(const XKeyEvent& key)
{
  // Only a plug-in's window has a host to pass keys to; a top-level window is the end.
  if (mTopLevel)
    return;
  const XWindow target = TopLevelWindow();
  if (!target || target == mWindow)
    return;
  XEvent forwarded{};
  forwarded.xkey = key;
  forwarded.xkey.window = target;
  forwarded.xkey.subwindow = None;
  forwarded.xkey.send_event = True;
  // The host's window may vanish between the tree query and the send, which would raise an X
  // error.
  X11ErrorTrap trap(mConnection.GetDisplay());
  XSendEvent(mConnection.GetDisplay(), target, True, key.type == KeyPress ? KeyPressMask : KeyReleaseMask, &forwarded);
}

// Loads a cursor on first use and keeps it for later calls. The theme is asked by name first, with
// the core cursor font as fallback. The kind is the index into the table, so the table's order and
// kCursorKinds must change together; an unknown kind becomes 0.
unsigned long X11Window::CursorForKind(int kind)
{
  static const struct
  {
    const char* name;
    unsigned int shape;
  } kCursors[kCursorKinds] = {
    {"left_ptr", XC_left_ptr},
    {"xterm", XC_xterm},
    {"watch", XC_watch},
    {"crosshair", XC_crosshair},
    {"sb_up_arrow", XC_sb_up_arrow},
    {"bottom_right_corner", XC_bottom_right_corner},
    {"bottom_left_corner", XC_bottom_left_corner},
    {"sb_h_double_arrow", XC_sb_h_double_arrow},
    {"sb_v_double_arrow", XC_sb_v_double_arrow},
    {"fleur", XC_fleur},
    {"crossed_circle", XC_X_cursor},
    {"hand2", XC_hand2},
    {"left_ptr_watch", XC_watch},
    {"question_arrow", XC_question_arrow},
  };
  if (kind < 0 || kind >= kCursorKinds)
    kind = 0;
  if (mCursors.empty())
    mCursors.assign(kCursorKinds, 0);
  if (!mCursors[static_cast<std::size_t>(kind)])
  {
    Display* display = mConnection.GetDisplay();
    Cursor cursor = XcursorLibraryLoadCursor(display, kCursors[kind].name);
    if (!cursor)
      cursor = XCreateFontCursor(display, kCursors[kind].shape);
    mCursors[static_cast<std::size_t>(kind)] = cursor;
  }
  return mCursors[static_cast<std::size_t>(kind)];
}

// While the cursor is hidden the kind is just remembered, and ShowCursor applies it.
void X11Window::SetCursorKind(int kind)
{
  if (!mWindow)
    return;
  if (kind < 0 || kind >= kCursorKinds)
    kind = 0;
  mCursorKind = kind;
  if (!mCursorHidden)
  {
    XDefineCursor(mConnection.GetDisplay(), mWindow, CursorForKind(kind));
    XFlush(mConnection.GetDisplay());
  }
}

// X has no call to hide a cursor for one window, so a 1x1 cursor whose mask bit is 0 takes its
// place and draws nothing. It is made once and kept until the destructor.
void X11Window::HideCursor()
{
  if (!mWindow || mCursorHidden)
    return;
  Display* display = mConnection.GetDisplay();
  if (!mBlankCursor)
  {
    static const char kEmpty[1] = {0};
    const Pixmap blank = XCreateBitmapFromData(display, mWindow, kEmpty, 1, 1);
    XColor black{};
    mBlankCursor = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
    // The server allows the pixmap to be freed as soon as the cursor exists.
    XFreePixmap(display, blank);
  }
  XWindow root = 0, child = 0;
  int winX = 0, winY = 0;
  unsigned int mask = 0;
  // Keeps the pointer's root position, to which ShowCursor returns it.
  XQueryPointer(display, mWindow, &root, &child, &mHiddenRootX, &mHiddenRootY, &winX, &winY, &mask);
  XDefineCursor(display, mWindow, mBlankCursor);
  XFlush(display);
  mCursorHidden = true;
}

// Puts the pointer back where HideCursor found it, so movement made while hidden leaves it in
// place on screen.
void X11Window::ShowCursor()
{
  if (!mWindow || !mCursorHidden)
    return;
  Display* display = mConnection.GetDisplay();
  XWarpPointer(display, None, mConnection.Root(), 0, 0, 0, 0, mHiddenRootX, mHiddenRootY);
  mCursorHidden = false;
  XDefineCursor(display, mWindow, CursorForKind(mCursorKind < 0 ? 0 : mCursorKind));
  XFlush(display);
}

// With owner events off, moves and releases are reported relative to this window even when the
// pointer is outside it. The grab can fail, for example when another client holds one or the
// window is not viewable; the flag then stays false and ReleaseCapture does nothing.
void X11Window::SetCapture()
{
  if (!mWindow)
    return;
  const int result = XGrabPointer(mConnection.GetDisplay(), mWindow, False,
                                  ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync,
                                  None, None, CurrentTime);
  mExplicitCapture = result == GrabSuccess;
}

void X11Window::ReleaseCapture()
{
  if (!mWindow || !mExplicitCapture)
    return;
  XUngrabPointer(mConnection.GetDisplay(), CurrentTime);
  XFlush(mConnection.GetDisplay());
  mExplicitCapture = false;
}

// The position is relative to the window and may be negative or past its size. Without a window it
// is -1, -1 and the result is false.
bool X11Window::PointerPosition(int& x, int& y) const
{
  x = y = -1;
  if (!mWindow)
    return false;
  XWindow root = 0, child = 0;
  int rootX = 0, rootY = 0;
  unsigned int mask = 0;
  return XQueryPointer(mConnection.GetDisplay(), mWindow, &root, &child, &rootX, &rootY, &x, &y, &mask) == True;
}

// Climbs to the last window below the root, which under a reparenting window manager is its frame.
// If a query fails, the window reached so far is returned. The limit of 64 steps bounds the climb.
XWindow X11Window::TopLevelWindow() const
{
  if (!mWindow)
    return 0;
  Display* display = mConnection.GetDisplay();
  XWindow current = mWindow;
  for (int depth = 0; depth < 64; ++depth)
  {
    XWindow root = 0, parent = 0;
    XWindow* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, current, &root, &parent, &children, &count))
      return current;
    if (children)
      XFree(children);
    if (parent == 0 || parent == root)
      return current;
    current = parent;
  }
  return current;
}

namespace
{
ScreenRect RectOfWindow(Display* display, XWindow root, XWindow window)
{
  XWindowAttributes attributes{};
  if (!window || !XGetWindowAttributes(display, window, &attributes))
    return ScreenRect{};
  int x = 0, y = 0;
  XWindow child = 0;
  // The attributes give a position relative to the parent, so the window's own origin is
  // translated to root coordinates instead.
  XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
  return ScreenRect{x, y, x + attributes.width, y + attributes.height};
}
} // namespace

ScreenRect X11Window::WindowRect() const
{
  return RectOfWindow(mConnection.GetDisplay(), mConnection.Root(), mWindow);
}

ScreenRect X11Window::TopLevelRect() const
{
  return RectOfWindow(mConnection.GetDisplay(), mConnection.Root(), TopLevelWindow());
}

// Grows one bounding box and draws nothing until Flush. Two 10x10 areas at 0,0 and 90,90 become
// the full square from 0 to 100, including the untouched part between them.
void X11Window::Invalidate(int x, int y, int width, int height)
{
  if (!mWindow || width <= 0 || height <= 0)
    return;
  const int right = x + width, bottom = y + height;
  if (mDirtyRight <= mDirtyLeft || mDirtyBottom <= mDirtyTop)
  {
    mDirtyLeft = x;
    mDirtyTop = y;
    mDirtyRight = right;
    mDirtyBottom = bottom;
    return;
  }
  mDirtyLeft = std::min(mDirtyLeft, x);
  mDirtyTop = std::min(mDirtyTop, y);
  mDirtyRight = std::max(mDirtyRight, right);
  mDirtyBottom = std::max(mDirtyBottom, bottom);
}

void X11Window::Flush()
{
  if (!mWindow || mDirtyRight <= mDirtyLeft || mDirtyBottom <= mDirtyTop)
    return;
  const int left = std::max(0, mDirtyLeft), top = std::max(0, mDirtyTop);
  const int right = std::min(mWidth, mDirtyRight), bottom = std::min(mHeight, mDirtyBottom);
  // Emptied before the sink is called, so areas it invalidates while drawing are kept for the next
  // Flush.
  mDirtyLeft = mDirtyTop = mDirtyRight = mDirtyBottom = 0;
  if (right > left && bottom > top)
    mSink.OnExpose(left, top, right - left, bottom - top);
}

// Null before Open and after Close. The window owns the presenter, so callers must not keep the
// pointer past Close.
Presenter* X11Window::GetPresenter()
{
  return mPresenter.get();
}

void X11Window::Focus()
{
  if (!mWindow)
    return;
  X11ErrorTrap trap(mConnection.GetDisplay()); // not viewable yet: nothing to focus
  XSetInputFocus(mConnection.GetDisplay(), mWindow, RevertToParent, CurrentTime);
}

std::vector<MonitorArea> X11Window::Monitors() const
{
  std::vector<MonitorArea> monitors = mConnection.ReadMonitors();
  if (!mWindow || monitors.size() < 2)
    return monitors;
  // Nearest first: the one holding the window's centre, else the least distant.
  const ScreenRect r = WindowRect();
  const long cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  auto distance = [&](const MonitorArea& m) {
    // Right edges are exclusive, hence the + 1: for a monitor from 0 to 1920, a centre at 2000 is
    // 81 pixels from the last column, 1919. Inside the monitor the distance is 0.
    const long dx = cx < m.full.left ? m.full.left - cx : cx >= m.full.right ? cx - m.full.right + 1 : 0;
    const long dy = cy < m.full.top ? m.full.top - cy : cy >= m.full.bottom ? cy - m.full.bottom + 1 : 0;
    return dx * dx + dy * dy;
  };
  // A stable sort keeps monitors at equal distance in the order the connection listed them.
  std::stable_sort(monitors.begin(), monitors.end(),
                   [&](const MonitorArea& a, const MonitorArea& b) { return distance(a) < distance(b); });
  return monitors;
}

// Level 1 is the parent, level 2 its parent. For an editor in window A, in window B on the root,
// level 1 gives A, level 2 gives B and level 3 gives 0. Top-level windows have no ancestors here.
XWindow X11Window::Ancestor(int level) const
{
  if (!mWindow || mTopLevel || level < 1)
    return 0;
  Display* display = mConnection.GetDisplay();
  XWindow current = mWindow;
  for (int i = 0; i < level; ++i)
  {
    XWindow root = 0, parent = 0;
    XWindow* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, current, &root, &parent, &children, &count))
      return 0;
    if (children)
      XFree(children);
    if (parent == 0 || parent == root)
      return 0; // the screen is no window the editor resizes
    current = parent;
  }
  return current;
}

// Level 2 is tried first because it can only exist when level 1 does. Higher levels are not
// counted.
int X11Window::ResizableAncestorCount() const
{
  return Ancestor(2) ? 2 : Ancestor(1) ? 1 : 0;
}

bool X11Window::AncestorSize(int level, int& width, int& height) const
{
  width = height = 0;
  const XWindow ancestor = Ancestor(level);
  XWindowAttributes attributes{};
  if (!ancestor || !XGetWindowAttributes(mConnection.GetDisplay(), ancestor, &attributes))
    return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

// The ancestor is looked up afresh on each call, because a host may reparent or destroy its
// windows; the trap covers one that vanishes after the lookup.
void X11Window::ResizeAncestor(int level, int width, int height)
{
  const XWindow ancestor = Ancestor(level);
  if (!ancestor || width <= 0 || height <= 0)
    return;
  X11ErrorTrap trap(mConnection.GetDisplay());
  XResizeWindow(mConnection.GetDisplay(), ancestor, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

// The origin is that of the ancestor's own parent, not of the screen.
void X11Window::MoveAncestorToOrigin(int level)
{
  const XWindow ancestor = Ancestor(level);
  if (!ancestor)
    return;
  X11ErrorTrap trap(mConnection.GetDisplay());
  XMoveWindow(mConnection.GetDisplay(), ancestor, 0, 0);
}
