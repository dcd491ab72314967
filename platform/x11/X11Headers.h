#pragma once
// Xlib and its extensions, with Xlib's window id type named XWindow: the platform layer's own
// Window class (Window.h) has that name. Every file of this folder includes X11 through here.

#define Window XWindow
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#undef Window
