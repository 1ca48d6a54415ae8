// Editor windows without forms: no native window is made (unless a test
// makes the making fail), and a window whose last view is quit gives its
// views back and leaves the ring of editor windows.
#include "display/window_object.h"
#include "tests/support/headless/edit_window_fakes.h"
#include "tests/support/headless/mark.h"
#include "text/buffer.h"
#include "text/edit_window_port.h"

int32_t edit_window_create(TextState&, TextWindow* w, bool first_edit_window) {
  window_object(w)->type = kObjTypeEditor;
  window_object(w)->display_mode = kDisplayFullEditor;
  ++editwintest::windows.created;
  const auto make = editwintest::windows.make;
  return make ? make(w, first_edit_window) : 0;
}

bool edit_window_shown(const TextWindow*) { return true; }

// Every record is a window object, as in the editor, so that the fakes of
// the layers above can set its kind.
int32_t edit_window_record_size() { return static_cast<int32_t>(sizeof(WindowObject)); }

bool edit_window_full_editor(const TextWindow* w) { return w && window_object(w)->display_mode == kDisplayFullEditor; }

bool edit_window_has_kind(const TextWindow* w) { return window_object(w)->type != 0; }

bool edit_window_is_combo(const TextWindow* w) { return window_object(w)->type == kObjTypeCombo; }

void edit_window_close(TextState& ts, TextWindow* w) {
  ++editwintest::windows.closed;
  while (PosRecord* v = w->view) {
    PosRecord* next = v->win_next != v ? v->win_next : nullptr;
    pos_free(ts, v);
    w->view = next;
  }
  window_unlink_edit_list(ts, w);
}
