// What the text built-ins need of the windows above them.
//
// A few built-ins reach past the text engine: the line height of a window
// in pixels, the caret of a text-box control, closing the current object
// with a result, giving the focus to a window, a window's siblings, and the
// clipboard. Editor
// windows, controls and the clipboard belong to the layers above, so they
// are declared here and the program defines each once: the forms answer for
// controls, modal forms and the clipboard, the program for its editor
// windows. Without them a window is a grid of 16-pixel rows, nothing is a
// text box, closing quits the window's views, a window has no siblings and
// the clipboard is kept in memory. (The edit command's new windows: text/edit_window_port.h.)
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct Interp;
struct TextWindow;

// The caret keys a text-box control takes from the cursor built-ins.
enum class TextBoxKey : uint8_t { Home, End, Left, Right, Backspace, Delete };

// Pixels per text row of the window w: its text display's, else its own
// line height, else 16 (also for null).
int32_t window_line_height(Interp& in, const TextWindow* w);
// Whether the object takes the caret keys as a text box (a text control, or
// the text part of a combo box); then window_textbox_key handles them.
bool window_is_text_box(const TextWindow* w);
// A caret key on a text box: 0, or an error code to raise (-2073 for an
// object that is no text box).
int32_t window_textbox_key(Interp& in, TextWindow* w, TextBoxKey key);
// Closes the current object, handing `result` (null: none) to whoever
// showed it modally; close_flag < 0 takes the object's design-mode byte.
// An editor window quits its views. 0, or an error code to raise: -3015 for
// a modal form that is not the innermost, -2073 for a part of another
// object.
int32_t window_close_result(Interp& in, const std::string* result, int32_t close_flag);
// The window system's focus follows a window that became current.
void window_focus(Interp& in, TextWindow* w);
// The next (dir > 0) or previous object of w's ring of siblings (the
// frame's editor windows, or the controls of one form); null when it is in
// no ring.
TextWindow* window_sibling(const TextWindow* w, int dir);
// Puts selected text on the interpreter's clipboard: the header line of the
// private format and the text. 0 or an error code.
int32_t clip_put_text(Interp& in, std::string_view header, std::string_view text);
