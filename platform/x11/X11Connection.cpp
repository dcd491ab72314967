/*
 * Shares one Xlib connection through a counted global pointer and routes its events to handlers
 * kept by window id. Acquire opens the display for the first user; the last Release runs the
 * before-close callback, then deletes the object, which destroys the hidden window and closes the
 * display. DispatchPending drains the queue, while WaitForEvent picks out one type of event for
 * one window and leaves the rest queued, apart from selection requests. The screen queries read
 * root window properties afresh and fall back to the whole screen or a scale of 1.
 */
#include "platform/x11/X11Connection.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace
{
X11Connection* gConnection = nullptr;
// Shared by all traps, since an Xlib error handler gets no user data; setting a new trap clears
// it.
bool gTrapFailed = false;

// Xlib's default handler ends the process on a protocol error; this one records it and lets the
// program go on.
int TrapHandler(Display*, XErrorEvent*)
{
  gTrapFailed = true;
  return 0;
}

// Right and bottom are exclusive, so rectangles that only touch share no pixel: 0..1920 and
// 1920..3840 give the default ScreenRect.
ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b)
{
  ScreenRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.right <= r.left || r.bottom <= r.top)
    return ScreenRect{};
  return r;
}

// Reads at most 1024 values. False also covers a property that is missing, empty or of another
// type, so after true a caller may read values[0].
bool ReadCardinals(Display* display, XWindow window, Atom property, std::vector<long>& values)
{
  values.clear();
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, property, 0, 1024, False, XA_CARDINAL, &type, &format, &count, &remaining,
                         &data) != Success)
    return false;
  if (type == XA_CARDINAL && format == 32 && data)
  {
    const long* longs = reinterpret_cast<const long*>(data); // format 32 arrives as longs
    values.assign(longs, longs + count);
  }
  // The buffer is freed outside the branch above, because Xlib can return one even when it holds
  // no usable values.
  if (data)
    XFree(data);
  return !values.empty();
}
} // namespace

bool InitX11ThreadsForProgram()
{
  return XInitThreads() != 0;
}

double DpiScaleFromResources(const char* resourceManagerString)
{
  if (resourceManagerString == nullptr)
    return 1.0;
  // Parsed by hand rather than with Xrm: the database functions take a global lock, and a plain
  // reader needs nothing but the one line.
  const char* line = resourceManagerString;
  double dpi = 0.0;
  while (*line)
  {
    const char* end = std::strchr(line, '\n');
    const std::size_t length = end ? static_cast<std::size_t>(end - line) : std::strlen(line);
    // A length above 8 demands something after "Xft.dpi:". A longer name such as Xft.dpiX gets
    // this far but fails the colon test below.
    if (length > 8 && std::strncmp(line, "Xft.dpi", 7) == 0)
    {
      const char* p = line + 7;
      while (*p == ' ' || *p == '\t')
        ++p;
      if (*p == ':')
      {
        char* after = nullptr;
        const double value = std::strtod(p + 1, &after);
        // When strtod finds no number, after stays at p + 1 and the line is ignored. A later valid
        // line replaces an earlier one.
        if (after != p + 1 && std::isfinite(value))
          dpi = value;
      }
    }
    line += length;
    if (*line == '\n')
      ++line;
  }
  if (!(dpi > 0.0))
    return 1.0;
  // 144 / 96 gives 1.5, while 72 / 96 = 0.75 is raised to 1.
  return std::clamp(dpi / 96.0, 1.0, 8.0);
}

X11Connection* X11Connection::Acquire(const char* displayName)
{
  // displayName counts only while no connection is open; later calls share the existing one
  // whatever name they pass.
  if (!gConnection)
  {
    Display* display = XOpenDisplay(displayName);
    if (!display)
      return nullptr;
    gConnection = new X11Connection(display);
  }
  ++gConnection->mUsers;
  return gConnection;
}

void X11Connection::Release(X11Connection* connection)
{
  if (!connection || connection != gConnection)
    return;
  if (--connection->mUsers > 0)
    return;
  // Must come before the delete: the callback still needs the open display.
  if (connection->mBeforeClose)
    connection->mBeforeClose();
  gConnection = nullptr;
  delete connection;
}

X11Connection::X11Connection(Display* display) : mDisplay(display) {}

X11Connection::~X11Connection()
{
  if (mHidden)
    XDestroyWindow(mDisplay, mHidden);
  XCloseDisplay(mDisplay);
}

int X11Connection::Fd() const
{
  return ConnectionNumber(mDisplay);
}

XWindow X11Connection::Root() const
{
  return DefaultRootWindow(mDisplay);
}

Atom X11Connection::GetAtom(const char* name)
{
  auto found = mAtoms.find(name);
  if (found != mAtoms.end())
    return found->second;
  const Atom atom = XInternAtom(mDisplay, name, False);
  mAtoms.emplace(name, atom);
  return atom;
}

void X11Connection::SetHandler(XWindow window, EventHandler handler)
{
  mHandlers[window] = std::move(handler);
}

void X11Connection::RemoveHandler(XWindow window)
{
  mHandlers.erase(window);
}

void X11Connection::Dispatch(XEvent& event)
{
  // In a SelectionRequest the owner window sits where other events have their window, so this
  // lookup finds the handler of the window that owns the selection.
  auto found = mHandlers.find(event.xany.window);
  if (found == mHandlers.end())
    return;
  // A handler may remove itself (a window closing on its own event): call a copy.
  EventHandler handler = found->second;
  handler(event);
}

void X11Connection::DispatchPending()
{
  // XPending flushes our requests and is asked again each round, so events that arrive while
  // handlers run are handled in the same call.
  while (XPending(mDisplay) > 0)
  {
    XEvent event;
    XNextEvent(mDisplay, &event);
    if (event.type == MappingNotify)
    {
      // Keyboard remapping (xdotool typing characters the layout lacks does this): reload.
      XRefreshKeyboardMapping(&event.xmapping);
      continue;
    }
    Dispatch(event);
  }
}

bool X11Connection::WaitForEvent(XWindow window, int type, int timeoutMs, XEvent& out)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;)
  {
    if (XCheckTypedWindowEvent(mDisplay, window, type, &out))
      return true;
    // Requests for our own selections must still be answered while we wait.
    XEvent request;
    while (XCheckTypedEvent(mDisplay, SelectionRequest, &request))
      Dispatch(request);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0)
      return false;
    // The sleep is capped at 20 ms, so the queue is checked again soon even if the socket stays
    // quiet. XEventsQueued then moves what the socket holds into the queue for the next round.
    pollfd p{Fd(), POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 20)));
    XEventsQueued(mDisplay, QueuedAfterReading);
  }
}

double X11Connection::ReadDpiScale()
{
  // The resources can change while we run (a settings daemon): read the root property itself,
  // not the copy Xlib took at XOpenDisplay.
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  double scale = 1.0;
  // The length counts 32-bit units, so up to 4 MiB of resource text is read.
  if (XGetWindowProperty(mDisplay, Root(), XA_RESOURCE_MANAGER, 0, 1 << 20, False, XA_STRING, &type, &format, &count,
                         &remaining, &data) == Success &&
      data && format == 8)
  {
    std::string text(reinterpret_cast<const char*>(data), count);
    scale = DpiScaleFromResources(text.c_str());
  }
  if (data)
    XFree(data);
  return scale;
}

ScreenRect X11Connection::ReadWorkArea()
{
  const int screen = DefaultScreen(mDisplay);
  ScreenRect whole{0, 0, DisplayWidth(mDisplay, screen), DisplayHeight(mDisplay, screen)};
  std::vector<long> areas, desktop;
  if (!ReadCardinals(mDisplay, Root(), GetAtom("_NET_WORKAREA"), areas) || areas.size() < 4)
    return whole;
  // The property holds x, y, width and height for each desktop in turn: desktop 1 uses entries 4
  // to 7. With a single area, desktop 2 would need entry 11, so index falls back to 0.
  std::size_t index = 0;
  if (ReadCardinals(mDisplay, Root(), GetAtom("_NET_CURRENT_DESKTOP"), desktop))
    index = static_cast<std::size_t>(desktop[0]);
  if (index * 4 + 3 >= areas.size())
    index = 0;
  const long* a = &areas[index * 4];
  ScreenRect work{static_cast<int>(a[0]), static_cast<int>(a[1]), static_cast<int>(a[0] + a[2]), static_cast<int>(a[1] + a[3])};
  return work.Width() > 0 && work.Height() > 0 ? work : whole;
}

std::vector<MonitorArea> X11Connection::ReadMonitors()
{
  std::vector<MonitorArea> monitors;
  const ScreenRect work = ReadWorkArea();
  int eventBase = 0, errorBase = 0;
  if (XRRQueryExtension(mDisplay, &eventBase, &errorBase))
  {
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(mDisplay, Root(), True, &count);
    for (int i = 0; info && i < count; ++i)
    {
      MonitorArea m;
      m.full = {info[i].x, info[i].y, info[i].x + info[i].width, info[i].y + info[i].height};
      // The work area spans all monitors and is cut to each: 0,27..3840,1080 leaves a monitor at
      // 1920,0..3840,1080 with 1920,27..3840,1080. A monitor outside it keeps its full area.
      const ScreenRect cut = Intersect(m.full, work);
      m.work = cut.Width() > 0 ? cut : m.full;
      // The primary monitor goes to the front, so callers find it first when the server names one.
      if (info[i].primary)
        monitors.insert(monitors.begin(), m);
      else
        monitors.push_back(m);
    }
    if (info)
      XRRFreeMonitors(info);
  }
  if (monitors.empty())
  {
    const int screen = DefaultScreen(mDisplay);
    MonitorArea m;
    m.full = {0, 0, DisplayWidth(mDisplay, screen), DisplayHeight(mDisplay, screen)};
    m.work = Intersect(m.full, work);
    if (m.work.Width() == 0)
      m.work = m.full;
    monitors.push_back(m);
  }
  return monitors;
}

XWindow X11Connection::HiddenWindow()
{
  if (!mHidden)
  {
    XSetWindowAttributes attributes{};
    // Without this mask the server would send no PropertyNotify, and ServerTime would wait out its
    // limit.
    attributes.event_mask = PropertyChangeMask;
    mHidden = XCreateWindow(mDisplay, Root(), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                            CWEventMask, &attributes);
  }
  return mHidden;
}

Time X11Connection::ServerTime()
{
  const XWindow hidden = HiddenWindow();
  const Atom stamp = GetAtom("QV_TIMESTAMP");
  // Appending zero bytes leaves the property as it is but still makes the server send a
  // PropertyNotify, which carries its time.
  XChangeProperty(mDisplay, hidden, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  if (WaitForEvent(hidden, PropertyNotify, 500, event))
  {
    // Other property changes of the hidden window (selection data) are not ours to drop.
    if (event.xproperty.atom == stamp)
      return event.xproperty.time;
    XPutBackEvent(mDisplay, &event);
  }
  // Reached after 500 ms without an event, or when the first one was for another property.
  return CurrentTime;
}

X11ErrorTrap::X11ErrorTrap(Display* display) : mDisplay(display)
{
  // Errors of earlier requests arrive during this sync and go to the previous handler, not into
  // this trap.
  XSync(mDisplay, False);
  gTrapFailed = false;
  mPrevious = XSetErrorHandler(TrapHandler);
}

X11ErrorTrap::~X11ErrorTrap()
{
  // Late errors of the trapped calls must arrive before the previous handler returns.
  XSync(mDisplay, False);
  XSetErrorHandler(mPrevious);
}

bool X11ErrorTrap::Failed()
{
  XSync(mDisplay, False);
  return gTrapFailed;
}
