// What command execution needs of the layers above the macro runtime.
//
// A command typed on the command line is checked against the frame's edit
// window (present, not iconized, its buffer not read-only) before it runs;
// errors of external commands may go to the message line; programs run
// through the process layer; event handlers wait while a form loads. The
// message line, the objects and the process layer lie above, so they are
// declared here and the program defines each once. A program with nobody to
// ask has no frame, no command line and no form, and its programs run as
// plain child processes.
#pragma once

#include <cstdint>
#include <string_view>

#include "macro/command_exec.h"

// Shows a text on the message line (a command's error under executor flag
// 0x200). Without a message line nothing is shown.
void cmd_show_message(Interp& in, std::string_view text);
// Runs a program synchronously: its exit status, 256 x the signal that
// killed it, 127 when it could not be executed, -32 when no child could be
// started. A bare argv[0] is looked up along PATH. With CMD_WAIT_MODE the
// program is started and left to run: 0 at once.
int32_t cmd_run_program(const CmdProcess& p);
// The frame object; null when there is none.
TextWindow* cmd_frame_object(Interp& in);
// The frame's first child, the edit window typed commands are checked
// against and run as; null when there is none.
TextWindow* cmd_edit_window(Interp& in);
// Whether the object is one of the frame's children (an editor window or an
// MDI child form): a command typed there is checked as one from the command
// line is.
bool cmd_in_frame(Interp& in, const TextWindow* w);
// The command-line object; null when there is none.
TextWindow* cmd_command_line(Interp& in);
// The show state of an object's window: 'N', 'M', 'I' (iconized), or 0 when
// it has none.
char cmd_window_state(Interp& in, const TextWindow* w);
// A form is being loaded for the interpreter: event handlers do not run
// meanwhile. False when no form can load.
bool cmd_form_loading(Interp& in);
