// Key dispatch: running the binding of an event in a window.
//
// Once the window layer has turned an input message into an event code and
// found its binding, the dispatcher runs the bound command once per repeat
// count, each time inside its own error-catch context (status 1), so an
// error in the command is reported, unwound to that context, and the
// dispatcher is ready for the next key. Binding 0 types the event's
// character instead. Before a command, and when typed characters change
// class (letters and digits, other printable characters, no character), the
// current line is written back and an undo checkpoint recorded. While a
// keyboard macro is recorded as source, typed characters and commands are
// written into the recording.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/lstr.h"
#include "macro/event_codes.h"
#include "macro/interpreter.h"

struct KeyInput;
struct TextWindow;

// The event being dispatched, part of the key input (macro/key_input.h).
// Set by the window layer's input translation and by keyboard-macro playback.
struct KeyDispatch {
  EventCode last_event = 0;  // the event being dispatched
  int32_t repeat_count = 1;  // identical key messages merged
  int32_t repeat_left = 0;   // countdown during a dispatch, 0 otherwise
  EventCode dispatch_event = 0;
  int32_t key_args[4] = {};  // integers that come with the event (mouse)
  int32_t key_arg_count = 0;
  bool clear_message_on_key = false;
  int32_t char_class[2] = {2, 2};  // per dispatcher: 0 letter or digit, 1 other printable, 2 none
  bool keys_pending = false;       // playback keys remain
  // The main loop hands a played key to the window with the focus (a key
  // message without parameters): the window takes last_event as it is.
  bool played_key = false;
  bool selection_binding = false;  // the binding came from key_selection_binding
  bool views_need_fixing = false;  // a view may rest on the top-of-file line
};

// Run a binding for last_event in the command line or the active editor
// window (after making the window current), or in any window.
void key_dispatch(Interp& in, KeyInput& keys, TextWindow* window, uint32_t binding, bool refresh);
void key_run_binding(Interp& in, KeyInput& keys, TextWindow* window, uint32_t binding, bool refresh);
void key_dispatch_in_window(Interp& in, KeyInput& keys, TextWindow* window, uint32_t binding, bool refresh);
void key_run_binding_in_window(Interp& in, KeyInput& keys, TextWindow* window, uint32_t binding, bool refresh);

// Before a command in the current view: write the line back when undo is
// kept, keep the cursor visible, repair views, record an undo checkpoint.
void key_prepare_command(Interp& in);
// Types one character into the current object (recording it first when
// asked). 0, or the text engine's or the control's error.
int32_t key_type_char(Interp& in, uint8_t ch, bool record);
// Types a string into the current object, character by character in an
// editor window, whole into a text control; -2073 for an object that takes
// no typed text.
int32_t key_type_text(Interp& in, std::string_view text, bool record);
// Writes the source line of the current command into the recording.
void key_record_command(Interp& in, bool record, EventCode event);
// A command that takes a typed key instead of its normal binding (the ON-
// SELECT binding while a selection lies in the object's buffer).
bool key_selection_binding(Interp& in, TextWindow* obj, EventCode event, int32_t stage, uint32_t* out);
// Moves views of ts's full editor windows off the top-of-file line.
void views_leave_top_of_file(Interp& in);

// The key path of an editor window for one event: the key is recorded,
// looked up (an unbound non-character key runs "key-not-defined"), the
// pending record committed and the binding dispatched. Returns the lookup's
// negative code, or 0. `args` are the integers that come with the event
// (a mouse event's position); the bound command gets them as arguments.
int32_t key_feed_event(Interp& in, KeyInput& keys, TextWindow* window, EventCode event, int32_t repeat,
                       std::span<const int32_t> args = {});
// The same for the event input translation left in keys.dispatch (the
// event, its repeat count and arguments).
int32_t key_feed_translated(Interp& in, KeyInput& keys, TextWindow* window);
// One turn of the main loop's key input for a window: the next played key
// while playback has one, else the next event of the event source. False
// when no event came.
bool key_feed_next(Interp& in, KeyInput& keys, TextWindow* window);

// The binding search of an editor window: the object's buffer's event
// table, the tables it inherits from, then "default-keys". The answer of
// evt_find_binding (macro/event_port.h) for every object but a form's.
int32_t key_find_binding_default(Interp& in, TextWindow* obj, EventCode event, int32_t level, bool second_events,
                                 uint32_t* binding);

// Built-ins: call_key, call_event and keyin.
void bi_call_key(Interp& in);
void bi_call_event(Interp& in);
void bi_keyin(Interp& in);
