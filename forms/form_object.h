// The forms layer's record of a window object.
//
// The window object (display/window_object.h) holds what the buffers, the
// macros and the display work with (type, view, text grid, edit ring);
// everything a form or control adds
// lives here: its native windows, its place in the object tree, its property
// block, the parts of a combo box, its menu, and its modal and design state.
// The record sits right after the window object in the text engine's window
// table (the forms layer sizes that table's records, edit_window_record_size),
// so the object leads to it with no lookup and it never moves.
//
// Invariant: a window object's record is the zeroed record of a new object
// until the forms layer fills it in. It is cleared when the object goes, and
// a handle that is handed out again never shows a former object's record: the
// table zeroes a record it hands out, and the record remembers the creation
// serial of the object it belongs to and starts afresh when it meets another.
// Only the table's records have one: a window object made elsewhere (a copy,
// a local) must not be handed to form_object.
#pragma once

#include <cstdint>

#include "display/window_object.h"
#include "forms/prop_block.h"
#include "text/buffer.h"

struct XfWindow;
struct FormObject {
  uint32_t serial;  // the creation serial of the window object it belongs to

  XfWindow* frame_window;   // outer native window, null while none
  XfWindow* client_window;  // inner native window (drawing and text)
  // The tree: a ring of one parent's children. Plain pointers to the window
  // objects, whose records never move; an object unlinks itself as it goes.
  WindowObject* next;
  WindowObject* prev;
  WindowObject* parent;  // null for top-level objects
  WindowObject* first_child;
  PropertyBlock props;     // props.type repeats the object's type
  int32_t layout_rect[4];  // x, y, width, height of the normal rectangle
  int32_t mouse_part;      // combo box: the part that last had a mouse message
  int32_t list_part;       // combo box: its list part's id
  int32_t edit_part;       // combo box: its edit part's id
  int32_t focus_child;     // top level: the object inside that last had the focus
  int32_t last_mdi_form;   // frame object: the MDI child form made last
  int32_t scroll_scale;    // editor window: lines per vertical scroll unit
  int32_t name_index;      // top-level form: heap block of its name hash, 0 none
  int32_t template_index;  // names index of the form's template, 0 none
  int32_t free_string[2];  // heap handles of the two free strings (properties 152, 153), 0 none
  int32_t owner_form_id;   // form: the object whose frame owns its window
  int32_t object_word;     // form or list: a word macros store in it
  int32_t menu;            // macro menu bar attached, 0 none
  bool* modal_done;        // the modal loop's end flag while it runs
  uint8_t mdi_form;
  uint8_t resizing;
  uint8_t changed;
  uint8_t modal_level;  // nesting level + 1 while shown modally
  uint8_t show_state;   // 'N', 'M' or 'I'
  uint8_t shows_default;
  uint8_t design_mode;
  uint8_t selected;
  uint8_t design_changed;
  uint8_t design_visible;
  uint8_t colour_set;
  uint8_t byte_option;  // form or list: a byte macros store in it
  uint8_t redraw_on;
  uint8_t geometry_set;  // 1 once a macro gave the object a place or size
};

// The forms record of a window object of the window table (never null). The
// first call for a new object gives a zeroed record.
FormObject& form_object(const WindowObject* w);
// Clears the record of an object that goes.
void form_object_clear(const WindowObject* w);
