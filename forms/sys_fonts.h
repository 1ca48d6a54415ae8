// The window system's system fonts as the editor names them: ids 502 (the
// dialog font: buttons, labels, message boxes and new drawing contexts),
// 504 (MDI titles) and 506 (MDI icon labels).
#pragma once

#include <cstdint>
#include <string>

struct Interp;

// Stores the face (at most 63 characters), the size in points (tenths / 10)
// and the style in the id's default-font record of in's display, sets the
// window system's element and measures the screen and the dialog units
// again. Other ids and a program without a display change nothing but the
// record.
void app_set_sys_font(Interp& in, int32_t id, const char* face, int32_t tenths, uint32_t style);
// The element's face, size in tenths and style; false when the id is none
// of the three or the element was never set.
bool app_get_sys_font(Interp& in, int32_t id, std::string* face, int32_t* tenths, uint32_t* style);
