// The display layer's own state, in one record: the message line's errors,
// message and status fields. The program makes one (app/main.cpp) and
// installs it; a test makes a fresh one for each case instead of resetting
// what an earlier case left.
//
// Invariants: the message texts hold at most 1024 bytes and the status
// line's mode name at most 20 (msgline.h).
#pragma once

#include "display/msgline.h"

struct DisplayState {
  MsglineState msgline;
};

// Transitional: the display state of the code that is not handed one yet.
// It points at the record the program (or a test) installed last; it goes
// once every function that needs the state takes it.
extern DisplayState* display_installed;
inline DisplayState& display_state() { return *display_installed; }
// Makes st the record display_state answers.
void display_install(DisplayState& st);
