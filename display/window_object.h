// The window object: the text engine's window record (text/buffer.h)
// extended by what the display draws and the forms make of it, its kind and
// its text display's mode and row height. Records sit in the text engine's
// window table, which makes them the size edit_window_record_size() gives, so
// every record of the table is a window object.
#pragma once

#include <cstdint>

#include "text/buffer.h"
#include "text/text_state.h"

struct WindowObject : TextWindow {
  int32_t type;          // 2 editor window (given when a view is first attached), 3 text box, 12 combo box
  int32_t line_height;   // pixels per text row
  int32_t display_mode;  // 3 = editor-style text display: a full editor window (top-of-file line, scroll margin)
};

inline constexpr int32_t kObjTypeEditor = 2;
inline constexpr int32_t kObjTypeTextBox = 3;
inline constexpr int32_t kObjTypeCombo = 12;
inline constexpr int32_t kDisplayFullEditor = 3;  // display_mode of a full editor window

// The window object of a record of the window table (null for null).
inline WindowObject* window_object(TextWindow* w) { return static_cast<WindowObject*>(w); }
inline const WindowObject* window_object(const TextWindow* w) { return static_cast<const WindowObject*>(w); }

// The text engine's window calls (text/buffer.h) as window objects.
inline WindowObject* object_current(TextState& ts) { return window_object(window_current(ts)); }
inline WindowObject* object_record(TextState& ts, int32_t handle) { return window_object(window_record(ts, handle)); }
inline WindowObject* object_edit_head(TextState& ts) { return window_object(window_edit_list_head(ts)); }
inline WindowObject* object_alloc(TextState& ts) { return window_object(window_alloc_record(ts)); }
