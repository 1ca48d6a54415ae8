// What the exit path needs of the layers above the macro runtime.
//
// Leaving the editor lets go of what the layers above hold (libraries,
// timers, pictures, menus) before the spill file goes, and the process ends
// through the window system, which lets go of the display first. Those are
// declared here and the program defines each once. A program with nothing
// above releases nothing and ends with std::exit.
#pragma once

#include <cstdint>

struct Interp;

// Releases what the layers above hold for `in` (extension libraries first).
void exit_release(Interp& in);

// Ends the process with the code, through the window system of `in`.
void exit_leave(Interp& in, int32_t code);
