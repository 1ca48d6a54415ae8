// The text engine's break key (and the macro runtime's, through it) is the
// window system's: the window system stands on the foundation alone and
// cannot see the text engine's port, so the program hands it over here.
// The port's callers hold no window system: it works on the installed one.
#include "winsys/break_key.h"
#include "text/break_poll_port.h"
#include "text/ui_port.h"
#include "winsys/winsys_state.h"

bool ui_break_look() { return evt_break_look(); }
void ui_poll_break_soon() { evt_set_break_poll_count(xf(), 1); }
void ui_clear_break() { evt_clear_break(xf()); }
// The window system's probe only reads key presses and the keymap.
bool ui_break_poll_runs_code() { return false; }
