// The X input method: keys that the keyboard layout composes (dead keys,
// the Compose key) give the character they make, as a terminal does.
//
// Xlib's own input method reads the compose table of a locale. The program
// keeps the C locale for everything else; the input method alone is opened
// in the user's LC_CTYPE locale or, when that is C or Xlib does not support
// it, in C.UTF-8, whose table knows the dead keys and Compose. An input
// server (XMODIFIERS) is not asked: the editor types Latin-1 only, which
// the compose table covers, and a server that stops answering would take
// the keyboard with it.
//
// Every key press goes through xf_im_filter before it is translated: the
// method swallows the keys of a sequence and, when one is complete, puts
// back a press with keycode 0 whose character xf_im_composed reads. Without
// an input method nothing is filtered and keys are their keysyms, as before.
#pragma once

#include "winsys/xlib.h"

struct XfSystem;

// Opens the input method at X initialisation; leaves none when it cannot.
void xf_im_open(XfSystem& xs);
void xf_im_close(XfSystem& xs);
// True when the input method took the key press (a key of a sequence).
bool xf_im_filter(XfSystem& xs, XEvent* ev);
// The Latin-1 keysym (0x20..0xFF) of the character a composed press
// (keycode 0) brings; NoSymbol when it brings no single Latin-1 character.
unsigned long xf_im_composed(XfSystem& xs, XKeyEvent* key);
