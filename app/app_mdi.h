// The frame's editor windows arranged by the macros: tile, cascade and the
// icons of minimised windows on the MDI client, and the layout record
// each window object keeps of the arrangement.
#pragma once

#include <cstdint>

struct FormsState;
struct WindowObject;

// After a tile (mode 0: every window in group 1) or a cascade (mode 1:
// groups 1, 2, 3 ... in ring order), each visible editor window records
// its arrangement group and its rectangle (the units of the window-rect
// built-ins) as its normal rectangle.
void window_save_child_layout(FormsState& fs, int32_t mode);

// When w's window is in the normal state, every other shown window of its
// ring in the same arrangement group comes directly behind it, so windows
// tiled together come to the front together.
void window_group_follow(WindowObject* w);
