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

struct KeyInput {
  KeyDispatch dispatch;
  KeyTables tables;
  KeyMacroBuffer macro;
};

// The key input the interpreter was given.
inline KeyInput& vm_keys() { return *interp_current().keys; }
