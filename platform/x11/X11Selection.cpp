/*
 * Fetches a selection's value in two stages: a conversion request makes the owner store the value
 * in a property on our window, then the reply reader copies it out and deletes the property. Both
 * stages wait through the connection's WaitForEvent, so the caller blocks until an answer or a
 * timeout. Large values go through the INCR loop, where each deletion of the property tells the
 * owner to write the next piece.
 */
#include "platform/x11/X11Selection.h"


#include "platform/x11/X11Connection.h"

namespace
{
// Limits one wait for a PropertyNotify, not the whole transfer, so a long value may take far
// longer while events keep coming.
constexpr int kIncrStepTimeoutMs = 2000;

// Leaves the property in place for the caller to delete. One read takes at most 65536 units of 4
// bytes, so 300000 bytes of format 8 need two reads, the second from offset 262144 * 8 / 32 =
// 65536. A missing property has type None and gives false.
bool ReadProperty(Display* display, XWindow window, Atom property, std::string& data, Atom& type, int& format)
{
  data.clear();
  long offset = 0;
  for (;;)
  {
    unsigned long count = 0, remaining = 0;
    unsigned char* chunk = nullptr;
    if (XGetWindowProperty(display, window, property, offset, 65536, False, AnyPropertyType, &type, &format, &count,
                           &remaining, &chunk) != Success)
      return false;
    if (chunk)
    {
      // Format 32 arrives as longs; only byte data (8) is kept as it stands.
      const std::size_t unit = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
      data.append(reinterpret_cast<const char*>(chunk), count * unit);
      XFree(chunk);
    }
    if (remaining == 0 || type == None)
      return type != None;
    // The offset counts 32-bit units; a partial read returns whole units.
    offset += static_cast<long>(count * static_cast<unsigned long>(format) / 32);
  }
}
} // namespace

bool ReadSelectionReply(X11Connection& connection, XWindow requestor, Atom property, std::string& data, Atom& type)
{
  Display* display = connection.GetDisplay();
  int format = 0;
  if (property == None || !ReadProperty(display, requestor, property, data, type, format))
    return false;
  const Atom incr = connection.GetAtom("INCR");
  if (type != incr)
  {
    XDeleteProperty(display, requestor, property);
    XFlush(display);
    return true;
  }
  // INCR: deleting the property asks for the next piece; a piece of length 0 ends the value.
  // The requestor must select PropertyChangeMask (the hidden window and editor windows do).
  XDeleteProperty(display, requestor, property);
  XFlush(display);
  std::string whole;
  Atom pieceType = None;
  for (;;)
  {
    XEvent event;
    bool gotPiece = false;
    while (!gotPiece)
    {
      if (!connection.WaitForEvent(requestor, PropertyNotify, kIncrStepTimeoutMs, event))
        return false;
      // Our own deletions raise PropertyNotify too, with state PropertyDelete; they must not count
      // as a piece.
      gotPiece = event.xproperty.atom == property && event.xproperty.state == PropertyNewValue;
    }
    std::string piece;
    if (!ReadProperty(display, requestor, property, piece, pieceType, format))
      return false;
    XDeleteProperty(display, requestor, property);
    XFlush(display);
    if (piece.empty())
      break;
    whole += piece;
  }
  data = whole;
  type = pieceType;
  return true;
}

bool ConvertSelection(X11Connection& connection, XWindow requestor, Atom selection, Atom target, Time time,
                      int timeoutMs, std::string& data)
{
  data.clear();
  Display* display = connection.GetDisplay();
  if (XGetSelectionOwner(display, selection) == None)
    return false;
  const Atom property = connection.GetAtom("QV_SELECTION");
  // Clears what an earlier conversion may have left, so that it can't be read as this answer.
  XDeleteProperty(display, requestor, property);
  XConvertSelection(display, selection, target, property, requestor, time);
  XFlush(display);
  XEvent event;
  for (;;)
  {
    if (!connection.WaitForEvent(requestor, SelectionNotify, timeoutMs, event))
      return false;
    if (event.xselection.selection == selection)
      break;
  }
  if (event.xselection.property == None)
    return false;
  Atom type = None;
  return ReadSelectionReply(connection, requestor, event.xselection.property, data, type);
}
