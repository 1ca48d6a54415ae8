// Bringing the window layer up on a server: what takes Xlib's types.
// Private to winsys; the rest is xinit.h and xwindows.h.
#pragma once

#include "winsys/xlib.h"

#include "winsys/xinit.h"

struct XfSystem;

Display* xfOpenDisplay(XfSystem& xs, const char* name, const char* res_class);
void xfDrawLine(XfSystem& xs, Display* display, Drawable drawable, GC gc, int x1, int y1, int x2, int y2);
// The window layer's error handlers (installed by xfInitX; tests install
// them on connections of their own).
int xfXErrorHandler(Display* display, XErrorEvent* error);
int xfXIOErrorHandler(Display* display);

// Opens the layer on an already open display (tests, and xfInitX itself):
// records the screen, atoms and server, sets up the keyboard.
void xf_attach_display(XfSystem& xs, Display* display);
