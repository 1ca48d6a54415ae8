// The objects' answers to the command executor: what the test set.
#include "macro/command_port.h"
#include "tests/support/headless/command_fakes.h"
#include "tests/support/headless/mark.h"

// Each answer is what the test put in cmdtest::cmd; with none set, the frame, edit window and
// command line are null.
TextWindow* cmd_frame_object(Interp&) { return cmdtest::cmd.frame; }
TextWindow* cmd_edit_window(Interp&) { return cmdtest::cmd.edit_window; }
bool cmd_in_frame(Interp&, const TextWindow* w) { return cmdtest::cmd.in_frame.count(w) != 0; }
TextWindow* cmd_command_line(Interp&) { return cmdtest::cmd.command_line; }
// A window with no state set answers 0, so it is not iconized ('I').
char cmd_window_state(Interp&, const TextWindow* w) {
  const auto it = cmdtest::cmd.state.find(w);
  return it == cmdtest::cmd.state.end() ? 0 : it->second;
}
bool cmd_form_loading(Interp&) { return cmdtest::cmd.form_loading; }
