// Where the message line's error report shows its box: message boxes belong
// to the forms, which define this once for the program. A program without
// them shows none, and the message line takes the text.
#pragma once

#include <cstdint>

struct Interp;

// Shows the text of an error code in the editor's message box (titled
// "Zorvex"); false when no box can be shown.
bool app_error_box(Interp& in, int32_t code);
