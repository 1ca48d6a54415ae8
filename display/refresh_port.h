// What the refresh built-ins need of the frame above the display: painting
// the windows of the current object's tree, the display refresh the frame
// runs after commands, and making the current object follow its cursor.
//
// The editor windows, the forms' windows and the frame's refresh belong to
// the forms and the application, which define these. A program without
// them has no windows: each call does nothing.
#pragma once

#include "display/window_object.h"
#include "text/buffer.h"

struct Interp;

// Paints the pending updates of every window in the current object's tree.
void refresh_update_tree(Interp& in);
// The screen refresh after commands: editor windows brought up to date,
// the status fields and the message line, then deferred focus events.
void refresh_screen(Interp& in);
// The object follows its cursor: a text box scrolls its field to the caret,
// an object with a view scrolls the view sideways to the cursor.
void refresh_scroll_to_cursor(TextState& ts, WindowObject* obj);
// The display of an editor window, whose view may scroll away from its
// cursor; null for any other object.
struct EditorDisplay;
EditorDisplay* refresh_editor_display(Interp& in, const WindowObject* obj);
