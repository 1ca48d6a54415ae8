// The screen and pointer built-ins: the screen's size, the pointer's
// position, whether mouse moves come as events, the form designer's grid
// and its integer setting, and the object type check of map_rect_ext143.
//
// The screen, the pointer and the designer's forms belong to the layers
// above: macro/screen_port.h.
#pragma once

#include <cstdint>

// The integer macros keep through int_setting_ext175 (Interp::macro_int) of
// the installed interpreter; nonzero, the designer shows the cross over
// forms, pictures and frames.
