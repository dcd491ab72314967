/*
 * Runs the receiving side of a drag from another X client as a small state machine driven by
 * HandleEvent. Enter records the source window and picks a data type, position messages are passed
 * to the callbacks and answered with a status, and a drop asks the source to convert its
 * selection. The data arrives later as a SelectionNotify, which is turned into a payload, offered
 * to the drop callback and answered with a finished message. A non-zero mSource means a drag is
 * known, and mDropping covers the wait between drop and data.
 */
#include "platform/x11/XdndTarget.h"

#include <sys/stat.h>

#include "platform/posix/FileUri.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Selection.h"

namespace
{
bool IsValidUtf8(const std::string& text)
{
  std::size_t i = 0;
  while (i < text.size())
  {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the number of continuation bytes; -1 marks a byte that cannot start a
    // character, such as a stray 0x80.
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    // 0xC0 and 0xC1 would only spell ASCII characters in two bytes, so they are refused.
    if (extra < 0 || (extra == 1 && c < 0xC2))
      return false;
    // The last byte needed is at i + extra: in a 3-byte text, a lead at 1 with extra 2 needs index
    // 3 and is cut off.
    if (extra > 0 && i + static_cast<std::size_t>(extra) >= text.size())
      return false;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80)
        return false;
    i += static_cast<std::size_t>(extra) + 1;
  }
  return true;
}
} // namespace

XdndTarget::XdndTarget(X11Connection& connection, XWindow window, DropCallbacks callbacks)
  : mConnection(connection), mWindow(window), mCallbacks(std::move(callbacks))
{
  mUriList = connection.GetAtom("text/uri-list");
  mUtf8Text = connection.GetAtom("text/plain;charset=utf-8");
  mUtf8String = connection.GetAtom("UTF8_STRING");
  mTextPlain = connection.GetAtom("text/plain");
  mSelection = connection.GetAtom("XdndSelection");
  mProperty = connection.GetAtom("QV_XDND_DATA");
  mActionCopy = connection.GetAtom("XdndActionCopy");
  // Xlib takes format 32 property data as an array of long, even where long is 64 bits wide, so
  // the version must sit in a long.
  const long version = kVersion;
  XChangeProperty(connection.GetDisplay(), window, connection.GetAtom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&version), 1);
}

XdndTarget::~XdndTarget()
{
  // The window must still exist here, so the target has to be destroyed before its window.
  XDeleteProperty(mConnection.GetDisplay(), mWindow, mConnection.GetAtom("XdndAware"));
}

bool XdndTarget::PayloadFromDropData(const std::string& type, const std::string& data, DropPayload& payload)
{
  payload = DropPayload{};
  if (type == "text/uri-list")
  {
    for (const std::string& uri : ParseUriList(data))
    {
      std::string path;
      if (!FileUriToPath(uri, path))
        continue;
      struct stat info{};
      payload.paths.push_back(path);
      // paths and isFolder share their indexes. A path that stat cannot read stays in the list
      // with flag false.
      payload.isFolder.push_back(::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
    }
    payload.hasFiles = !payload.paths.empty();
    return payload.hasFiles;
  }
  // Text is passed as it stands (the editor takes it as one path, a copied address for example).
  std::string text = data;
  // Sources may end text with a terminator or line ends: "a.txt\r\n" becomes "a.txt". A zero byte
  // left inside the text refuses it below.
  while (!text.empty() && (text.back() == '\0' || text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  if (text.empty() || text.find('\0') != std::string::npos || !IsValidUtf8(text))
    return false;
  payload.text = text;
  payload.hasText = true;
  return true;
}

bool XdndTarget::HandleEvent(const XEvent& event)
{
  if (event.type == SelectionNotify)
  {
    // Replies for other selections are left to the caller.
    if (event.xselection.selection != mSelection)
      return false;
    OnSelection(event.xselection);
    return true;
  }
  // The handlers read data.l, which is only meaningful for format 32.
  if (event.type != ClientMessage || event.xclient.format != 32)
    return false;
  const Atom kind = event.xclient.message_type;
  if (kind == mConnection.GetAtom("XdndEnter"))
    OnEnter(event.xclient);
  else if (kind == mConnection.GetAtom("XdndPosition"))
    OnPosition(event.xclient);
  else if (kind == mConnection.GetAtom("XdndLeave"))
    OnLeave(event.xclient);
  else if (kind == mConnection.GetAtom("XdndDrop"))
    OnDrop(event.xclient);
  else
    return false;
  return true;
}

void XdndTarget::OnEnter(const XClientMessageEvent& message)
{
  // A new enter drops whatever drag was in progress, even one still waiting for its data.
  Reset();
  mSource = static_cast<XWindow>(message.data.l[0]);
  // The version is the top byte and bit 0 flags a longer type list: 0x05000001 means version 5
  // with the list in a property.
  mSourceVersion = (message.data.l[1] >> 24) & 0xFF;
  if (mSourceVersion < 3)
  {
    mSource = 0; // older sources send other message layouts
    return;
  }
  std::vector<Atom> offered;
  if (message.data.l[1] & 1)
  {
    // More than three types: the list is a property of the source window.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // The source can vanish at any moment, and reading a property of a destroyed window raises an
    // X error.
    X11ErrorTrap trap(mConnection.GetDisplay());
    if (XGetWindowProperty(mConnection.GetDisplay(), mSource, mConnection.GetAtom("XdndTypeList"), 0, 1024, False,
                           XA_ATOM, &type, &format, &count, &remaining, &data) == Success &&
        data && format == 32)
    {
      // Format 32 data comes back as longs, so count is the number of atoms, not of bytes.
      const long* atoms = reinterpret_cast<const long*>(data);
      offered.assign(atoms, atoms + count);
    }
    if (data)
      XFree(data);
  }
  else
  {
    for (int i = 2; i <= 4; ++i)
      if (message.data.l[i])
        offered.push_back(static_cast<Atom>(message.data.l[i]));
  }
  // Files first, then UTF-8 text in the forms sources name it.
  for (Atom wanted : {mUriList, mUtf8Text, mUtf8String, mTextPlain})
  {
    for (Atom a : offered)
      if (a == wanted)
      {
        mType = wanted;
        return;
      }
  }
}

void XdndTarget::PointerInWindow(int rootX, int rootY, int& x, int& y) const
{
  XWindow child = 0;
  // The translation fails when the window is on another screen than the root; -1, -1 then stands
  // for a point outside.
  if (!XTranslateCoordinates(mConnection.GetDisplay(), mConnection.Root(), mWindow, rootX, rootY, &x, &y, &child))
  {
    x = -1;
    y = -1;
  }
}

void XdndTarget::OnPosition(const XClientMessageEvent& message)
{
  // Once a drop has begun, positions are ignored, so mX and mY stay where the drop happened; the
  // drop message itself carries no coordinates.
  if (mSource == 0 || static_cast<XWindow>(message.data.l[0]) != mSource || mDropping)
    return;
  // Root x is in the high 16 bits and y in the low 16: 0x00640032 is 100, 50. The casts to short
  // below bring back negative values, 0xFFFF being -1.
  const int rootX = static_cast<int>((message.data.l[2] >> 16) & 0xFFFF);
  const int rootY = static_cast<int>(message.data.l[2] & 0xFFFF);
  PointerInWindow(static_cast<short>(rootX), static_cast<short>(rootY), mX, mY);
  if (mCallbacks.dragOver)
    mCallbacks.dragOver(mX, mY);
  SendStatus(mType != 0);
}

void XdndTarget::OnLeave(const XClientMessageEvent& message)
{
  if (mSource == 0 || static_cast<XWindow>(message.data.l[0]) != mSource)
    return;
  if (mCallbacks.dragLeave)
    mCallbacks.dragLeave();
  Reset();
}

void XdndTarget::OnDrop(const XClientMessageEvent& message)
{
  if (mSource == 0 || static_cast<XWindow>(message.data.l[0]) != mSource || mDropping)
    return;
  if (mType == 0)
  {
    FinishFailedDrop();
    return;
  }
  mDropping = true;
  mDropTime = static_cast<Time>(message.data.l[2]);
  // Removes leftovers first, so that old data cannot be taken for this reply.
  XDeleteProperty(mConnection.GetDisplay(), mWindow, mProperty);
  XConvertSelection(mConnection.GetDisplay(), mSelection, mType, mProperty, mWindow, mDropTime);
  // The reply comes as an event later, so the request must leave the output buffer now rather than
  // wait for another Xlib call.
  XFlush(mConnection.GetDisplay());
}

void XdndTarget::OnSelection(const XSelectionEvent& selection)
{
  // A reply that comes after its drag was reset is dropped here.
  if (!mDropping)
    return;
  std::string data;
  Atom type = None;
  // A property of None means that the source could not convert the selection.
  if (selection.property == None || !ReadSelectionReply(mConnection, mWindow, selection.property, data, type))
  {
    FinishFailedDrop();
    return;
  }
  DropPayload payload;
  // The three text types are read alike, so one name stands for them all.
  const std::string typeName = mType == mUriList ? "text/uri-list" : "text/plain;charset=utf-8";
  if (!PayloadFromDropData(typeName, data, payload))
  {
    FinishFailedDrop();
    return;
  }
  const bool accepted = mCallbacks.drop && mCallbacks.drop(mX, mY, payload);
  // Must come before Reset, which clears the window id the message is sent to.
  SendFinished(accepted);
  Reset();
}

void XdndTarget::FinishFailedDrop()
{
  if (mCallbacks.dragLeave)
    mCallbacks.dragLeave();
  SendFinished(false);
  Reset();
}

void XdndTarget::SendStatus(bool accept)
{
  XEvent reply{};
  reply.xclient.type = ClientMessage;
  reply.xclient.display = mConnection.GetDisplay();
  reply.xclient.window = mSource;
  reply.xclient.message_type = mConnection.GetAtom("XdndStatus");
  reply.xclient.format = 32;
  reply.xclient.data.l[0] = static_cast<long>(mWindow);
  reply.xclient.data.l[1] = accept ? 1 : 0; // no "send positions only inside a rectangle"
  reply.xclient.data.l[4] = accept ? static_cast<long>(mActionCopy) : 0;
  X11ErrorTrap trap(mConnection.GetDisplay()); // the source may be gone
  XSendEvent(mConnection.GetDisplay(), mSource, False, NoEventMask, &reply);
}

void XdndTarget::SendFinished(bool accepted)
{
  if (mSource == 0)
    return;
  XEvent reply{};
  reply.xclient.type = ClientMessage;
  reply.xclient.display = mConnection.GetDisplay();
  reply.xclient.window = mSource;
  reply.xclient.message_type = mConnection.GetAtom("XdndFinished");
  reply.xclient.format = 32;
  reply.xclient.data.l[0] = static_cast<long>(mWindow);
  reply.xclient.data.l[1] = accepted ? 1 : 0;
  reply.xclient.data.l[2] = accepted ? static_cast<long>(mActionCopy) : 0;
  X11ErrorTrap trap(mConnection.GetDisplay());
  XSendEvent(mConnection.GetDisplay(), mSource, False, NoEventMask, &reply);
}

// Clearing mSource makes position, leave and drop messages count for nothing until the next enter.
// mX and mY are left for the next position to overwrite.
void XdndTarget::Reset()
{
  mSource = 0;
  mSourceVersion = 0;
  mType = 0;
  mDropping = false;
  mDropTime = 0;
}
