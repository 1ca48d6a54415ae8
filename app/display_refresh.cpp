// The display's refresh built-ins as the program runs them
// (display/refresh_port.h): the frame's refresh of the editor windows, and
// the current object following its cursor; and the editor windows drawn
// again when the colours change (display/redraw_port.h).
#include "app/app_editor.h"
#include "app/app_state.h"
#include "display/redraw_port.h"
#include "display/refresh.h"
#include "display/refresh_port.h"
#include "forms/forms_state.h"
#include "forms/input_field.h"
#include "forms/obj_window.h"
#include "forms/objects.h"
#include "macro/interpreter.h"
#include "text/buffer_rec.h"
#include "text/curline.h"
#include "winsys/paint.h"

void refresh_screen(Interp& in) {
  app_refresh(app_of(in));
  app_flush_focus_events(forms_of(in));  // focus changes deferred meanwhile
}

void refresh_scroll_to_cursor(TextState& ts, WindowObject* obj) {
  if (!obj) return;
  if (!obj->view) {
    if (obj->type == kObjText) ctl_text_scroll_to_caret(interp_of(ts), obj);
    return;
  }
  EditorDisplay* ed = app_editor_display(app_of(interp_of(ts)), obj);
  if (!ed || !view_scroll_to_cursor(ts, ed)) return;
  ed->whole_pending = true;
  if (obj->view->buffer) obj->view->buffer->redraw = 1;
  redraw_bits(ts) |= 0x2002;
}

EditorDisplay* refresh_editor_display(Interp& in, const WindowObject* obj) {
  return obj ? app_editor_display(app_of(in), obj) : nullptr;
}

void redraw_views(Interp& in) {
  AppState& app = app_of(in);
  WindowObject* head = object_edit_head(in.text);
  for (WindowObject* w = head; w;) {
    if (EditorDisplay* ed = app_editor_display(app, w)) {
      ed->whole_pending = true;
      if (form_object(w).client_window)
        xfInvalidateRect(form_object(w).client_window, nullptr);  // its paint draws every row anew
    }
    w = window_object(w->edit_next);
    if (w == head) break;
  }
}
