// The text engine's break key (and the macro runtime's, through it) is the
// window system's: the window system stands on the foundation alone and
// cannot see the text engine's port, so the program hands it over here.
// The port's callers hand their text record: the system is the one the
// interpreter driving it draws on.
#include "winsys/break_key.h"
#include "app/signal_recovery.h"
#include "display/display_state.h"
#include "macro/interpreter.h"
#include "text/break_poll_port.h"
#include "text/ui_port.h"

// A long command (a macro that loops, a search) polls here: a signal that
// ends the editor is acted on as it polls.
bool ui_break_look() {
  app_signal_poll();
  return evt_break_look();
}
void ui_poll_break_soon(TextState& ts) { evt_set_break_poll_count(winsys_of(interp_of(ts)), 1); }
void ui_clear_break(TextState& ts) { evt_clear_break(winsys_of(interp_of(ts))); }
// The window system's probe only reads key presses and the keymap.
bool ui_break_poll_runs_code() { return false; }
