// The application's answers to the key readers without windows: the focus,
// the active editor and the iconized objects the test set; the message
// line, the refresh and the views' requests counted.
#include "forms/input_port.h"
#include "macro/event_port.h"
#include "macro/interpreter.h"
#include "tests/support/headless/event_fakes.h"
#include "tests/support/headless/mark.h"
#include "text/buffer.h"
#include "text/text_state.h"

bool evt_focus_on_editor(Interp&) { return evtest::events.focus; }
void evt_clear_message(Interp&) { ++evtest::events.message_clears; }
void evt_refresh(Interp&) { ++evtest::events.refreshes; }

TextWindow* evt_active_editor(Interp& in) {
  if (evtest::events.active_editor) return evtest::events.active_editor;
  TextWindow* w = window_current(in.text);
  return w && w->view ? w : nullptr;
}

bool evt_iconized(Interp&, TextWindow* obj) { return evtest::events.iconic.count(obj) != 0; }

void evt_restore_scroll_point(TextState&, TextWindow* obj) { evtest::events.scroll_points.push_back(obj); }
void evt_scroll_to_cursor(TextState&) { ++evtest::events.cursor_keeps; }

bool input_app_timer(XfWindow* window, uint32_t id) {
  return evtest::events.app_timer && evtest::events.app_timer(window, id);
}
