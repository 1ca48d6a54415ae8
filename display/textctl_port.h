// What the text-control built-ins need of the forms above the display.
//
// The built-ins read and change a text control's input field (its text,
// selection and insert mode), give the current object the focus, find the
// frame's active editor window and a combo box's edit part; the fields, the
// focus, the frame and the combo parts belong to the forms, which define
// these. A program without the forms has no text controls: the text is
// empty, nothing moves, and there is no editor window and no edit part.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "display/window_object.h"
#include "text/buffer.h"

struct Interp;

// Each takes the interpreter whose forms hold the control.

// The control's text (at most 1024 bytes); empty without a field.
std::string textctl_get_text(Interp& in, WindowObject* ctl);
// The selection's ends, 0-based: the anchor and the caret; both left as they
// are without a field.
void textctl_get_sel(Interp& in, WindowObject* ctl, int32_t* anchor, int32_t* caret);
// A new whole text (ON-CHANGE follows as when typed).
void textctl_set_text(Interp& in, WindowObject* ctl, std::string_view text);
// Selects from anchor to caret, 0-based.
void textctl_set_sel(Interp& in, WindowObject* ctl, int32_t anchor, int32_t caret);
// The field's insert mode: 1 insert, 0 replace (1 without a field).
uint8_t textctl_get_insert(Interp& in, WindowObject* ctl);
void textctl_set_insert(Interp& in, WindowObject* ctl, uint8_t mode);
// Gives the current object the focus with its focus events.
void textctl_focus_current(Interp& in);
// The frame's active editor window: the topmost with a view; null when none.
WindowObject* textctl_active_editor(Interp& in);
// A combo box's edit part, the text box its text built-ins act on; null
// when it has none.
WindowObject* textctl_edit_part(Interp& in, const WindowObject* combo);
