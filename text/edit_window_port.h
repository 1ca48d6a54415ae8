// What the buffers need of the windows above them: a new edit window for the
// edit command, the native window of an editor window, made when the window
// first shows a buffer, and the window closed when its last view is quit.
//
// Window objects are the forms layer's, so it answers the native window and
// the close, and the size of a window record (the display extends the text
// engine's into the window object) and what kind of window a record is; the
// program makes its editor windows. A program without them
// has one window of 25 rows and 80 columns that answers every request for a
// new one, makes no native windows, and a window whose last view is quit
// just gives its views back and leaves the ring of editor windows.
//
// Making a window, its native window and closing one take the text record
// that holds the windows: they work in the program that drives it. The questions about a
// window read the window's own record alone.
#pragma once

#include <cstdint>

struct EditPlacement;
struct TextState;
struct TextWindow;

// A new edit window at the place the edit command asks for (or at start-up,
// when no window is current), made current and stored in *made: 0, or
// ERR_INVALID_OPTION when the current window has no place among the frame's
// windows to put the new one after, ERR_TOO_MANY_WINDOWS when none can be
// made. Without windows: the one window, made on first use.
int32_t edit_window_new(TextState& ts, const EditPlacement& place, TextWindow** made);

// The window w (current, just given its first view) becomes an editor
// window, shown as a full editor window, and gets its native window: full-screen for the first, hidden edit
// window, else a child of the frame. 0, or nonzero when it cannot be made.
// Without forms: nothing is made (0).
int32_t edit_window_create(TextState& ts, TextWindow* w, bool first_edit_window);
// Whether w is shown (its visible property set): looking windows up by the
// file they show passes over the others unless asked for them. Without
// forms: every window is shown.
bool edit_window_shown(const TextWindow* w);
// The last view of the current window w is being quit, or closing the only
// buffer w showed left it without a view: the window is closed with its
// views. A window that may not be closed (the frame's own objects, the
// hidden first edit window) keeps its view.
void edit_window_close(TextState& ts, TextWindow* w);

// Bytes of a window record: the layers above extend the text engine's
// (at least sizeof(TextWindow)). Asked once, when the text state is made.
int32_t edit_window_record_size();
// Whether w is shown as a full editor window: its cursor keeps the scroll
// margin, and the top-of-file line shows above the text. Null: no.
bool edit_window_full_editor(const TextWindow* w);
// Whether w has become a form, a control or an editor window: a window
// without a view that has not is one made for a file that did not show.
bool edit_window_has_kind(const TextWindow* w);
// Whether w is a combo box, whose views quit though an owner holds it.
bool edit_window_is_combo(const TextWindow* w);
