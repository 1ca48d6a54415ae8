// The editor windows of the text built-ins without a program to make them:
// the one window of the fakes record answers every request (or a test's own
// answer), rows are 16 pixels unless the window says otherwise, and the
// focus is only recorded.
#include "base/messages.h"
#include "display/window_object.h"
#include "macro/window_port.h"
#include "tests/support/headless/mark.h"
#include "tests/support/headless/text_window_fakes.h"
#include "text/buffer.h"
#include "text/edit_window_port.h"

namespace textwintest {

TextWindow* one_window(TextState& ts) {
  if (windows.window && window_record(ts, windows.handle) == windows.window) return windows.window;
  WindowObject* w = object_alloc(ts);
  windows.window = w;
  windows.handle = w ? w->handle : 0;
  if (!w) return nullptr;
  w->rows = kRows;
  w->columns = kCols;
  w->line_height = kLineHeight;
  w->display_mode = kDisplayFullEditor;
  return w;
}

}  // namespace textwintest

int32_t edit_window_new(TextState& ts, const EditPlacement& place, TextWindow** made) {
  ++textwintest::windows.new_windows;
  TextWindow* w = nullptr;
  if (const auto make = textwintest::windows.make) {
    w = make(ts, place);
  } else {
    w = textwintest::one_window(ts);
    if (w && w != window_current(ts)) window_set_current(ts, w, 0);
  }
  *made = w;
  return w ? 0 : ERR_TOO_MANY_WINDOWS;
}

int32_t window_line_height(Interp&, const TextWindow* w) {
  return w && window_object(w)->line_height > 0 ? window_object(w)->line_height : textwintest::kLineHeight;
}

void window_focus(Interp&, TextWindow* w) {
  textwintest::windows.focused = w;
  ++textwintest::windows.focus_count;
}
