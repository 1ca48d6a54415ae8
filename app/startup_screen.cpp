// The screen's part of the macro start-up: its failure box, the settings the
// state file carried, and the command line's hidden ".command" buffer.
#include <cstdio>
#include <string>

#include "app/app_main.h"
#include "display/cmd_history.h"
#include "display/window_object.h"
#include "forms/forms_state.h"
#include "forms/objects.h"
#include "macro/interpreter.h"
#include "macro/startup_port.h"
#include "text/buffer.h"
#include "text/edit_cmd.h"

#include "display/display_state.h"
#include "winsys/msgbox.h"
#include "winsys/winapi.h"

// A box the user answers before the editor ends (once the window system is
// up); the line on standard error stays for logs and a terminal.
void startup_message_box(Interp& in, std::string_view text) {
  XfSystem& xs = winsys_of(in);
  const std::string t(text);
  std::fprintf(stderr, "zorvex: %s\n", t.c_str());
  std::fflush(stderr);
  if (xf_msgbox_can_show(xs)) WinMessageBox(xs, nullptr, t.c_str(), "Zorvex", 0x10);
}

void startup_apply_settings(Interp& in, const SettingsBlock& settings) { app_apply_settings(in, settings); }

// Before the start-up macro runs: the command line holds the hidden
// ".command" buffer, so the macros start with a current view; the files
// they edit open in editor windows of their own.
int startup_screen_start(Interp& in) {
  WindowObject* cl = obj_command_line(forms_of(in));
  if (!cl) return 0;
  TextState& ts = in.text;
  window_set_current(ts, cl, 0);
  // A buffer without file or name, then a second view of it: the
  // command line works in the view made last.
  ErrorCode rc = buf_edit_command(ts, "+t");
  if (rc == 0) rc = buf_edit_command(ts, "+c +v");
  // The view made it look like an editor window: it stays the text box the
  // text-control built-ins work on.
  cl->type = kObjText;
  form_object(cl).props.type = kObjText;
  if (rc == 0) {
    if (PosRecord* v = view_current(ts); v && v->buffer) {
      v->buffer->name.assign(".command");
      v->buffer->flags = 7;  // hidden (bit 0), and the command line's own
      v->buffer->backup_state = 1;
      buf_cmdline(ts) = v->buffer;                             // never closed, switched to or saved as a file
      cmd_history_attach(display_of(in), in.text, v->buffer);  // the commands typed on the command line
    }
  }
  // A view attached to an object makes it a form: the command line stays a
  // text box with a text box's defaults, so the prompts reach it.
  obj_set_type(cl, kObjText);
  return rc;
}
