// Pixel metrics of the text in an object's window, for the view properties
// and the column built-ins. An editor window's come from its text display
// (which the application keeps, forms/view_port.h); any other object's text
// is a grid of fixed cells, kGridCharWidth pixels wide, that starts at
// column 0.
#pragma once

#include <cstdint>

#include "display/window_object.h"
#include "text/buffer.h"

struct Interp;

// The horizontal offset of the text (what is scrolled out on the left) and
// the cursor's x within the window, pixels.
int32_t view_h_offset(Interp& in, WindowObject* w);
int32_t view_cursor_x(Interp& in, WindowObject* w);
// Width of the text area, pixels.
int32_t view_area_width(Interp& in, const WindowObject* w);
// Number of characters of the cursor line that fit up to x, counted from
// the text's start (a character counts when more than half of it fits).
int32_t view_column_at_x(Interp& in, WindowObject* w, int32_t x);
int32_t view_char_width(Interp& in, const WindowObject* w);
bool view_fixed_pitch(Interp& in, const WindowObject* w);
// Where a line's text starts after its picture: the picture's width and the
// indent after it (an editor window's or a list's display; 0 without one).
int32_t view_extra_widths(Interp& in, const WindowObject* w);
// Maxima of the window's scroll bars.
int32_t view_v_scroll_max(const WindowObject* w);
int32_t view_h_scroll_max(const WindowObject* w);

// The cell width of the grid, pixels.
inline constexpr int32_t kGridCharWidth = 8;
