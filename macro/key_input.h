// The editor's key input: what the key path keeps between one event and the
// next. The event being dispatched with its repeat count and arguments, the
// command records and prefix state of the key lookups, and the keyboard
// macro's recorder and player.
//
// The program makes one and gives it to the interpreter (VmState::keys);
// the key path (input translation, key dispatch, running the binding,
// recording and playback) is handed it, and the built-ins reach it through
// the interpreter. A test makes a fresh one for each case.
#pragma once

#include "macro/event_tables.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/kbd_macro.h"
#include "macro/key_dispatch.h"

// What input translation notes between one message and the next.
struct InputNotes {
  // Set by every key that gives an event, cleared by a lone Alt, Meta or
  // Mode_switch press: the menu bar opens on an Alt release only when no
  // other key came between.
  bool other_key = false;
  // Set to 2 by thumb tracking: that many programmatic scroll-bar position
  // updates are skipped.
  uint8_t scroll_skip = 0;
  uint32_t last_input_time = 0;  // X time of the last key, Alt release or mouse message (ms)
};

struct KeyInput {
  KeyDispatch dispatch;
  KeyTables tables;
  KeyMacroBuffer macro;
  InputNotes input;
};

// The key input the interpreter was given.
