// Leaving the editor.
//
// The exit built-in never ends the process from inside the interpreter: it
// records the request and stops the running macro like a stop statement
// (no message, through every catch block). Whoever ran the macro from
// outside (the key dispatch, the frame, start-up) then calls
// exit_if_requested, which takes the exit path: the "-on-exit" event runs
// (a nonzero rc afterwards cancels the exit, as it does for the frame's
// close request), the layers above release what they hold, the spill file
// is removed, and the process ends with the code (exit_port.h).
#pragma once

#include <cstdint>

struct Interp;

// A requested exit (Interp::exit). The request waits until whoever ran the
// macro takes the exit path; while "-on-exit" runs, a nested exit only
// gives its code.
// Invariant: `exiting` only while exit_editor runs "-on-exit"; `code` is
// the last code requested, meaningful while `pending` or `exiting`.
struct ExitState {
  bool pending = false;
  int32_t code = 0;
  bool exiting = false;
};

// Runs "-on-exit" (the command of that name when the names table has one,
// run to completion); false when it asked to stay (rc nonzero afterwards).
bool exit_run_on_exit(Interp& in);

// The exit built-in's part: records the code and stops the running macro.
void exit_request(Interp& in, int32_t code);
bool exit_pending(const Interp& in);
int32_t exit_pending_code(const Interp& in);

// Takes the exit path when an exit was requested. Returns false when none
// was, or when "-on-exit" cancelled it (the request is then forgotten);
// otherwise the process ends.
bool exit_if_requested(Interp& in);
// The exit path itself (the frame's close request).
bool exit_editor(Interp& in, int32_t code);
