// Grabbing the pointer and the keyboard for a modal loop (a menu, a
// keyboard move or size). Another client's grab is usually short (a window
// manager's drag, a panel): a few tries rather than a loop the input never
// reaches.
#pragma once

#include "winsys/xlib.h"

struct XfGrab {
  bool pointer = false;
  bool keyboard = false;
  bool both() const { return pointer && keyboard; }
};

// Grabs both on `w`, trying again for a while each that another client
// holds. What it got stays grabbed; the caller lets go of it.
XfGrab xf_grab_input(Display* d, Window w, bool owner_events, unsigned pointer_mask, Cursor cursor);
