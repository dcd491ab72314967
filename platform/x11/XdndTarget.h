#pragma once
#include "platform/x11/X11Headers.h"
// The drop target of an editor window: XDND version 5. It accepts text/uri-list (local files and
// folders, folder flags from stat) and UTF-8 text (one path, flag 0). Drop data is read from the
// source's selection and handed to the window's callbacks as values within this process; the
// client messages other processes send carry only window ids and coordinates, checked against the
// drag in progress. A drop that brings no usable data ends with a drag-leave and is reported to
// the source as not accepted.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WindowSink.h"

class X11Connection;

struct DropCallbacks
{
  std::function<void(int x, int y)> dragOver;  // window pixels
  std::function<void()> dragLeave;
  // Returns whether the drop was taken; the source is told so.
  std::function<bool(int x, int y, const DropPayload& payload)> drop;
};

class XdndTarget
{
public:
  static constexpr long kVersion = 5;

  XdndTarget(X11Connection& connection, XWindow window, DropCallbacks callbacks);
  ~XdndTarget();
  XdndTarget(const XdndTarget&) = delete;
  XdndTarget& operator=(const XdndTarget&) = delete;

  // Takes the window's ClientMessage and SelectionNotify events; true when the event was XDND's.
  bool HandleEvent(const XEvent& event);

  // Turns dropped data into a payload: a uri-list's local files in order with their folder flags
  // from stat (remote or broken entries left out), or valid UTF-8 text. False when nothing is usable.
  static bool PayloadFromDropData(const std::string& type, const std::string& data, DropPayload& payload);

private:
  void OnEnter(const XClientMessageEvent& message);
  void OnPosition(const XClientMessageEvent& message);
  void OnLeave(const XClientMessageEvent& message);
  void OnDrop(const XClientMessageEvent& message);
  void OnSelection(const XSelectionEvent& selection);
  void SendStatus(bool accept);
  void SendFinished(bool accepted);
  void FinishFailedDrop();
  void Reset();
  void PointerInWindow(int rootX, int rootY, int& x, int& y) const;

  X11Connection& mConnection;
  XWindow mWindow;
  DropCallbacks mCallbacks;
  Atom mUriList, mUtf8Text, mUtf8String, mTextPlain, mSelection, mProperty, mActionCopy;

  // The drag in progress.
  XWindow mSource = 0;
  long mSourceVersion = 0;
  Atom mType = 0; // the best type the source offers, 0 when none fits
  int mX = -1, mY = -1;
  bool mDropping = false;
  Time mDropTime = 0;
};
