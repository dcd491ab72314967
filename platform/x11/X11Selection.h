#pragma once
#include "platform/x11/X11Headers.h"
// Reading and serving X selections (the clipboard, drop data): whole values of any length, with
// the INCR protocol for values larger than one request.

#include <string>

class X11Connection;

// After a SelectionNotify for `property` on `requestor`: reads the value (following INCR when the
// owner sends it in pieces) and deletes the property. False when the conversion was refused or
// the transfer broke off.
bool ReadSelectionReply(X11Connection& connection, XWindow requestor, Atom property, std::string& data, Atom& type);

// Asks the selection's owner for the target and waits for the answer (answering requests for our
// own selections meanwhile). False when there is no owner, it refused, or it did not answer in time.
bool ConvertSelection(X11Connection& connection, XWindow requestor, Atom selection, Atom target, Time time,
                      int timeoutMs, std::string& data);
