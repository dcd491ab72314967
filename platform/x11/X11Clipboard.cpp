/*
 * Shares UTF-8 text with other X11 programs through the CLIPBOARD selection. X11 stores no
 * clipboard contents in the server: SetText only claims ownership and keeps the text here, and
 * AnswerRequest delivers it each time another program asks. That makes event handling on the
 * hidden window essential for as long as the text is offered. GetText takes the reverse path and
 * asks the present owner. Before the connection closes, HandOverToManager lets a clipboard manager
 * copy the text, which would otherwise vanish with the owner.
 */
#include "platform/x11/X11Clipboard.h"

#include <map>
#include <memory>

#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Selection.h"

namespace
{
constexpr int kAnswerTimeoutMs = 1000;
// Holds one clipboard per connection, each on the heap so that references returned by For stay
// valid while the map grows. Nothing locks the map, so calls must not overlap between threads.
std::map<X11Connection*, std::unique_ptr<X11Clipboard>>& Clipboards()
{
  static std::map<X11Connection*, std::unique_ptr<X11Clipboard>> clipboards;
  return clipboards;
}
} // namespace

X11Clipboard& X11Clipboard::For(X11Connection& connection)
{
  auto& all = Clipboards();
  auto found = all.find(&connection);
  if (found != all.end())
    return *found->second;
  X11Clipboard* clipboard = new X11Clipboard(connection);
  all[&connection].reset(clipboard);
  X11Connection* owner = &connection;
  // The handover needs a working connection, so it comes first and the erase, which destroys the
  // clipboard, follows it. The entry is looked up again instead of keeping an iterator.
  connection.SetBeforeClose([owner] {
    auto& list = Clipboards();
    auto it = list.find(owner);
    if (it != list.end())
    {
      it->second->HandOverToManager();
      list.erase(it);
    }
  });
  return *clipboard;
}

X11Clipboard::X11Clipboard(X11Connection& connection) : mConnection(connection)
{
  const XWindow hidden = connection.HiddenWindow();
  // The handler captures this object's address, so the object must not move or be copied
  // elsewhere.
  connection.SetHandler(hidden, [this](XEvent& event) { HandleEvent(event); });
}

bool X11Clipboard::WeOwnIt() const
{
  Display* display = mConnection.GetDisplay();
  // The flag alone can be stale while a SelectionClear is still waiting in the queue, so the
  // server is asked too; a false flag spares that round trip.
  return mOwner && XGetSelectionOwner(display, mConnection.GetAtom("CLIPBOARD")) == mConnection.HiddenWindow();
}

bool X11Clipboard::SetText(const std::string& utf8)
{
  Display* display = mConnection.GetDisplay();
  const XWindow hidden = mConnection.HiddenWindow();
  const Atom clipboard = mConnection.GetAtom("CLIPBOARD");
  // A real server time, not CurrentTime, lets AnswerRequest tell requests made before this
  // ownership from later ones.
  mOwnedSince = mConnection.ServerTime();
  XSetSelectionOwner(display, clipboard, hidden, mOwnedSince);
  // XSetSelectionOwner reports no refusal, so reading the owner back is the way to learn whether
  // the claim took effect.
  if (XGetSelectionOwner(display, clipboard) != hidden)
  {
    mOwner = false;
    return false;
  }
  mText = utf8;
  mOwner = true;
  XFlush(display);
  return true;
}

bool X11Clipboard::GetText(std::string& utf8)
{
  utf8.clear();
  // Our own text is returned directly; asking through the server would make this program both
  // requestor and owner.
  if (WeOwnIt())
  {
    utf8 = mText;
    return true;
  }
  const XWindow hidden = mConnection.HiddenWindow();
  const Atom clipboard = mConnection.GetAtom("CLIPBOARD");
  std::string data;
  if (ConvertSelection(mConnection, hidden, clipboard, mConnection.GetAtom("UTF8_STRING"), CurrentTime,
                       kAnswerTimeoutMs, data))
  {
    // Some owners send the terminating zero along: "ab" followed by two zero bytes becomes "ab".
    while (!data.empty() && data.back() == '\0')
      data.pop_back();
    utf8 = data;
    return true;
  }
  return false;
}

void X11Clipboard::HandleEvent(XEvent& event)
{
  if (event.type == SelectionRequest)
    AnswerRequest(event.xselectionrequest);
  else if (event.type == SelectionClear && event.xselectionclear.selection == mConnection.GetAtom("CLIPBOARD"))
  {
    // Another program has taken the clipboard, so the text is no longer ours to offer.
    mOwner = false;
    mText.clear();
  }
}

void X11Clipboard::AnswerRequest(const XSelectionRequestEvent& request)
{
  Display* display = mConnection.GetDisplay();
  const Atom utf8String = mConnection.GetAtom("UTF8_STRING");
  const Atom targets = mConnection.GetAtom("TARGETS");
  const Atom textPlainUtf8 = mConnection.GetAtom("text/plain;charset=utf-8");
  const Atom text = mConnection.GetAtom("TEXT");
  const Atom timestamp = mConnection.GetAtom("TIMESTAMP");
  const Atom saveTargets = mConnection.GetAtom("SAVE_TARGETS");

  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.display = display;
  reply.xselection.requestor = request.requestor;
  reply.xselection.selection = request.selection;
  reply.xselection.target = request.target;
  reply.xselection.time = request.time;
  // Obsolete clients leave the property None: the target's name is the property then.
  const Atom property = request.property != None ? request.property : request.target;
  // None means refusal. It is replaced only after the data has been written to the requestor's
  // window, so an unsupported target or an outdated request still gets an answer instead of
  // leaving the requestor waiting.
  reply.xselection.property = None;

  // Requests from before our ownership are refused: with mOwnedSince 5000, time 4990 is turned
  // down and 5000 is served. CurrentTime on either side skips the comparison.
  const bool ours = mOwner && request.selection == mConnection.GetAtom("CLIPBOARD") &&
                    (request.time == CurrentTime || request.time >= mOwnedSince || mOwnedSince == CurrentTime);
  X11ErrorTrap trap(display); // the requestor may vanish before we answer
  if (ours)
  {
    if (request.target == targets)
    {
      const Atom list[] = {targets, timestamp, saveTargets, utf8String, textPlainUtf8, text, XA_STRING};
      // For format 32 Xlib expects an array of long-sized items, even where long has 64 bits; Atom
      // has that size.
      XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(list), sizeof list / sizeof list[0]);
      reply.xselection.property = property;
    }
    else if (request.target == timestamp)
    {
      // Must be a long for the same format 32 rule; a 32-bit variable would be read past its end
      // on 64-bit systems.
      const long stamp = static_cast<long>(mOwnedSince);
      XChangeProperty(display, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&stamp), 1);
      reply.xselection.property = property;
    }
    else if (request.target == utf8String || request.target == textPlainUtf8 || request.target == text ||
             request.target == XA_STRING)
    {
      // The bytes stay UTF-8 for every text target, as the editor placed them.
      const Atom type = request.target == text ? utf8String : request.target;
      XChangeProperty(display, request.requestor, property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(mText.data()), static_cast<int>(mText.size()));
      reply.xselection.property = property;
    }
  }
  // Sent after the property is written, because the requestor reads the property as soon as this
  // event arrives.
  XSendEvent(display, request.requestor, False, NoEventMask, &reply);
  XFlush(display);
}

void X11Clipboard::HandOverToManager(int timeoutMs)
{
  if (!WeOwnIt())
    return;
  Display* display = mConnection.GetDisplay();
  const Atom manager = mConnection.GetAtom("CLIPBOARD_MANAGER");
  // With no manager running nobody would answer, and closing would wait out the whole timeout.
  if (XGetSelectionOwner(display, manager) == None)
    return;
  const XWindow hidden = mConnection.HiddenWindow();
  const Atom property = mConnection.GetAtom("QV_SAVE_TARGETS");
  XConvertSelection(display, manager, mConnection.GetAtom("SAVE_TARGETS"), property, hidden, CurrentTime);
  XFlush(display);
  // The manager now asks us for TARGETS and the text; WaitForEvent answers those requests until
  // the manager reports that it is done.
  XEvent done;
  // The event's contents are not examined: whether the manager saved, refused or stayed silent
  // until timeoutMs, closing goes on.
  mConnection.WaitForEvent(hidden, SelectionNotify, timeoutMs, done);
}
