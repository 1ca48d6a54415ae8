// Input translation: one routine turns the window messages that reach an
// editor window, a control, the status line or the command line into the
// editor's event codes.
//
// Keys and mouse messages go through the window layer's translators
// (winsys/x_event_codes.h); this routine adds what needs the objects: a
// run of identical queued keys becomes one event with a repeat count, F10
// and Alt+letter go to the menu bar when no binding claims them, and
// scroll-bar and timer messages become object events. The result is left in
// the window layer's last event and in the key input's dispatch record
// (event, repeat count, arguments), so that the caller only has to look up
// and run the binding (key_feed_translated).
//
// The macro runtime's own key readers (wait for the next event, test for
// one) read the queue themselves and come through here in reader mode 2.
#pragma once

#include <cstdint>

#include "macro/event_codes.h"
#include "macro/event_port.h"

struct FormsState;
struct KeyInput;
struct Interp;
struct XfSystem;
struct XfWindow;
struct WindowObject;

// Results of app_translate_input.
inline constexpr int kInputNone = 0;     // consumed, or no event: the caller returns 0
inline constexpr int kInputEvent = 1;    // an event is in the last event record
inline constexpr int kInputDefault = 2;  // not input, or input for default processing

// Menu modes: whose bindings decide whether F10 and Alt+letter belong to
// the menu bar.
inline constexpr int kMenuNever = 0;
inline constexpr int kMenuOwnObject = 1;
inline constexpr int kMenuActiveEditor = 2;

// Reader modes: 0 a window procedure; 2 the macro runtime's event reader
// (queued repeats are not merged).
inline constexpr int kReaderWindowProc = 0;
inline constexpr int kReaderMacro = 2;

// A window's input message as the last event of in's keys, whose forms
// record holds the options and timers it reads.
int app_translate_input(Interp& in, XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2, int menu_mode,
                        int reader_mode);

// A recorded key played to a window procedure (the last event already):
// kInputDefault when it is F10 or Alt with a letter and the menu bar takes
// it, as a typed one would be taken (*key: the key to hand the bar), else
// kInputEvent.
int app_translate_played(Interp& in, XfWindow* window, int menu_mode, intptr_t* key);

// 0 when the object's bindings claim the event; nonzero when the menu bar
// may have it. An object below another object than the frame, without a
// menu of its own, keeps every key.
int32_t obj_menu_key_binding(FormsState& fs, KeyInput& keys, EventCode event, WindowObject* object);

// The window system's frame, asked to close, sets the other-key flag
// (keys.input.other_key) of the key input of the interpreter that drives
// xs; with no key input given to it yet there is nothing to set.
void app_set_other_key_flag(XfSystem& xs, bool value);

// Takes one of the scroll-bar updates thumb tracking skips
// (keys.input.scroll_skip): true, skip this one.
bool app_take_scroll_skip(KeyInput& keys);

// The macro runtime's event reader, evt_get, evt_get_wait and evt_test
// (macro/event_port.h), is defined here; it reads the queue of the window
// system of the interpreter it is handed, whose key input takes the event.
