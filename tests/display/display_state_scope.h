// A fresh display state for a test case, put back after.
#pragma once

#include "display/display_state.h"
#include "macro/interpreter.h"
#include "tests/fresh_state.h"

namespace displaytest {

// The record of the installed interpreter: what a test case hands the
// display functions it calls, as the program's ports do.
inline DisplayState& installed() { return display_of(interp_current()); }
inline void install(DisplayState& st) { display_install(interp_current(), st); }

using FreshDisplayState = FreshState<DisplayState, installed, install>;

}  // namespace displaytest
