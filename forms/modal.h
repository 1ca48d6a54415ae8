// Modal forms and modal waits: showing a form modally until a macro ends
// its modal state, closing the current object with a result, and waiting
// for a variable while the other windows go on being served.
//
// How it works. A form shown modally gets a nesting level (its
// modal_level, innermost = highest); the windows outside it are disabled
// while it runs (the next outer modal form, or every top-level window).
// The modal loop dispatches window messages through a pump (the window
// system's queue; a test without one sets its own) until the form's end
// flag is set, and then hands back the kept result text. Other windows are
// served by the same dispatch, so they go on painting. The show opens an
// error-catch context of its own: an error that stops one of the form's
// handlers ends there, and with it the modal show (what it disabled is
// enabled again; the caller gets the empty text and goes on).
//
// Invariant: only forms have a modal level, and no two live forms share
// one; a show adds one above the innermost, and only the innermost ends
// (by the form itself, or all at once), so the innermost is the form the
// user can reach. A form waited on by a show (modal_done) is modal, and the
// variable waits nest at most ten deep.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "display/window_object.h"
#include "macro/interpreter.h"
#include "macro/window_port.h"
#include "text/buffer.h"

struct FormsState;

// The window system's queue as the modal loops use it; tests without one
// put their own messages here (a fake pump) in their fresh forms state.
struct ModalPump {
  // Dispatches one waiting message (waiting for one when `wait`): 1 for a
  // message, 2 for a timer message, 0 when none is waiting or the queue has
  // ended.
  int32_t (*dispatch_one)(bool wait);
  // The number of the next waiting message, left in the queue; false when
  // none waits.
  bool (*peek)(uint32_t* number) = nullptr;
  // Takes the next waiting message with that number and dispatches it, as
  // dispatch_one answers.
  int32_t (*dispatch_number)(uint32_t number) = nullptr;
};
// The window system's queue.
ModalPump modal_window_pump();

// The innermost modal level among forms and the form that has it, and the
// form with the highest level below it; 0 and null when none.
void forms_find_modal(FormsState& fs, int32_t* level, WindowObject** top, WindowObject** next);
// Enables or disables every visible top-level window (editor windows and
// free forms), storing the state in property 2; `except` is skipped when
// disabling.
void windows_enable_all(FormsState& fs, bool enable, WindowObject* except);
// A job that holds the user off (a print): the innermost modal form, else
// every top-level window, is disabled (true) or enabled again (false).
void modal_hold_windows(FormsState& fs, bool hold);

// Closing the current object with a result (window_close_result) is the
// text built-ins' port, macro/window_port.h: forms and controls are closed
// here, editor windows quit their views.

// Dispatches the messages waiting now, never waiting for one. Before each,
// a nonzero answer of `test` (when given) ends it with that value. Mode 0
// takes any message; mode 1 stops (1) before a key or a mouse button's
// message, which stays queued (pointer motion is dispatched). It stops with
// 0 when nothing waits, with 1 after the 20th timer message and when the
// break key is pressed.
int32_t app_dispatch_pending(FormsState& fs, const std::function<int32_t()>& test, int32_t mode);

// The invariant above; empty, or what broke (the asserts at each change
// of a level call it).
std::string modal_check(const FormsState& fs);

// What the modal shows and waits keep between calls (in the forms state,
// forms/forms_state.h).
struct ModalState {
  ModalPump pump = modal_window_pump();
  std::string result;      // kept by the last end of a modal state
  int32_t wait_depth = 0;  // variable waits running, 0..10
};

// ---- built-ins ----
void bi_show_modal(Interp& in);
void bi_end_modal(Interp& in);
void bi_end_all_modal(Interp& in);
void bi_wait_var(Interp& in);
