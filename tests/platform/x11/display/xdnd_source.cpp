// A small XDND (version 5) drag source for the drop tests, run as its own process like a file
// manager: qv_xdnd_source [--at X,Y] <target window id> <drop|leave> <uri|text|other> [items...]
// "uri" offers text/uri-list of the item paths, "text" offers UTF-8 text of the first item,
// "other" offers only image/png. The pointer moves over the window in two steps, one pixel to the
// right, and stops at X,Y (window pixels; by default one pixel right of the window's centre),
// where it drops or leaves. Prints "accepted", "rejected" or "left"; exit 2 on a timeout.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <vector>

namespace
{
std::string FileUri(const std::string& path)
{
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // unsigned char keeps bytes above 127 positive, as isalnum and the table index below require.
  for (unsigned char c : path)
  {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
      uri += static_cast<char>(c);
    else
    {
      uri += '%';
      // The high four bits give the first digit and the low four the second: 0xC3 gives 12, "C",
      // then 3, "3".
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

// With an empty event mask the server delivers the message to the client that created the target
// window, whatever events it selected. The flush matters because Xlib would otherwise hold the
// request in its buffer.
void Send(Display* display, Window target, Atom type, long l0, long l1, long l2, long l3, long l4)
{
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = l0;
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
}

// XNextEvent blocks without limit, so it is called only once XPending reports an event. An event
// already queued is returned even after the deadline.
bool NextEvent(Display* display, XEvent& event, std::chrono::steady_clock::time_point deadline)
{
  while (!XPending(display))
  {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    pollfd p{ConnectionNumber(display), POLLIN, 0};
    // The 20 ms limit lets the loop check the deadline again even when the server sends nothing.
    poll(&p, 1, 20);
  }
  XNextEvent(display, &event);
  return true;
}
} // namespace

int main(int argc, char** argv)
{
  bool placed = false;
  int atX = 0, atY = 0;
  if (argc > 2 && std::strcmp(argv[1], "--at") == 0)
  {
    if (std::sscanf(argv[2], "%d,%d", &atX, &atY) != 2)
      return 64;
    placed = true;
    // Shifting by two lets the positional arguments keep the same indexes with or without --at.
    argc -= 2;
    argv += 2;
  }
  if (argc < 4)
    return 64;
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return 65;
  const Window target = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  const std::string mode = argv[2], kind = argv[3];
  std::vector<std::string> items(argv + 4, argv + argc);

  const Window root = DefaultRootWindow(display);
  // This window is never mapped; it gives the drag an id, owns the selection and receives the
  // target's replies.
  const Window source = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
  auto atom = [&](const char* name) { return XInternAtom(display, name, False); };
  const Atom uriList = atom("text/uri-list"), utf8Text = atom("text/plain;charset=utf-8"),
             utf8String = atom("UTF8_STRING"), png = atom("image/png"), selection = atom("XdndSelection"),
             copy = atom("XdndActionCopy");

  std::vector<Atom> types;
  std::string data;
  if (kind == "uri")
  {
    types = {uriList};
    for (const std::string& item : items)
      data += FileUri(item) + "\r\n";
  }
  else if (kind == "text")
  {
    types = {utf8Text, utf8String};
    data = items.empty() ? std::string() : items[0];
  }
  else
    types = {png};

  // The target fetches the data by converting this selection, and the server passes that request
  // to the owner, so ownership has to be in place before the drop.
  XSetSelectionOwner(display, selection, source, CurrentTime);
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, target, &attributes);
  int rootX = 0, rootY = 0;
  Window child = 0;
  if (!placed)
  {
    atX = attributes.width / 2 + 1;
    atY = attributes.height / 2;
  }
  // Position messages carry root coordinates, so the window pixel is translated first. It starts
  // one pixel to the left, and the steps add 0 and 1: for X = 30 the pointer visits 29, then 30.
  XTranslateCoordinates(display, target, root, atX - 1, atY, &rootX, &rootY, &child);

  // The top byte of the third value carries protocol version 5. Its lowest bit stays clear, which
  // means that the types are all listed in this message; unused slots are 0.
  Send(display, target, atom("XdndEnter"), static_cast<long>(source), 5L << 24, static_cast<long>(types[0]),
       types.size() > 1 ? static_cast<long>(types[1]) : 0, 0);
  // One deadline covers the whole rest of the exchange, not each wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (int step = 0; step < 2; ++step)
  {
    // X goes in the upper 16 bits and Y in the lower: root position 200,150 is sent as 200 * 65536
    // + 150 = 13107350.
    Send(display, target, atom("XdndPosition"), static_cast<long>(source), 0,
         (static_cast<long>(rootX + step) << 16) | rootY, CurrentTime, static_cast<long>(copy));
    XEvent event;
    // Each position waits for its status before the next is sent. The status's own accept flag is
    // not read; the printed result comes from XdndFinished.
    do
    {
      if (!NextEvent(display, event, deadline))
        return 2;
    } while (!(event.type == ClientMessage && event.xclient.message_type == atom("XdndStatus")));
  }
  if (mode == "leave")
  {
    Send(display, target, atom("XdndLeave"), static_cast<long>(source), 0, 0, 0, 0);
    std::puts("left");
    XCloseDisplay(display);
    return 0;
  }
  Send(display, target, atom("XdndDrop"), static_cast<long>(source), 0, CurrentTime, 0, 0);
  for (;;)
  {
    XEvent event;
    if (!NextEvent(display, event, deadline))
      return 2;
    if (event.type == SelectionRequest)
    {
      const XSelectionRequestEvent& request = event.xselectionrequest;
      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = request.requestor;
      reply.xselection.selection = request.selection;
      reply.xselection.target = request.target;
      reply.xselection.time = request.time;
      // None tells the requestor that the conversion was refused, and it stays so unless an
      // offered type matches below. image/png is offered but never delivered.
      reply.xselection.property = None;
      for (Atom offered : types)
        if (offered == request.target && offered != png)
        {
          // The property is written before the notify goes out, because the requestor reads it on
          // that event. Format 8 makes the length a byte count; empty data still counts as a
          // successful conversion.
          XChangeProperty(display, request.requestor, request.property, request.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
          reply.xselection.property = request.property;
        }
      XSendEvent(display, request.requestor, False, NoEventMask, &reply);
      XFlush(display);
    }
    else if (event.type == ClientMessage && event.xclient.message_type == atom("XdndFinished"))
    {
      // Bit 0 of the second value is the target's accepted flag.
      std::puts(event.xclient.data.l[1] & 1 ? "accepted" : "rejected");
      XCloseDisplay(display);
      return 0;
    }
  }
}
