// The application's answers to the key readers and the key dispatch
// (macro/event_port.h) and to the input translation (forms/input_port.h):
// the focus, the message line, the screen refresh, and the editor windows
// with their MDI children and views.
#include "macro/event_port.h"
#include "display/window_object.h"
#include "text/buffer.h"

#include "app/app_editor.h"
#include "app/app_frame.h"
#include "app/app_state.h"
#include "display/display_state.h"
#include "display/msgline.h"
#include "display/refresh.h"
#include "display/refresh_port.h"
#include "forms/app_port.h"
#include "forms/forms_state.h"
#include "forms/input_port.h"
#include "forms/obj_window_ctl.h"
#include "forms/objects.h"
#include "macro/interpreter.h"
#include "winsys/focus.h"

// Before the frame is made nothing else could hold the focus.
bool evt_focus_on_editor(Interp& in) {
  AppState& app = app_of(in);
  XfWindow* focus = xfQueryFocus(winsys_of(in));
  if (!focus) return app_frame_client_of(app) == nullptr;
  if (focus == msgline_command_window(display_of(in))) return true;
  const WindowObject* obj = obj_find_by_window(in.text, focus);
  return obj && (obj == obj_command_line(forms_of(in)) || app_editor_display(app, obj) != nullptr);
}

void evt_clear_message(Interp& in) { app_clear_message(display_of(in)); }

void evt_refresh(Interp& in) { refresh_screen(in); }

TextWindow* evt_active_editor(Interp& in) { return app_active_editor(app_of(in)); }

// An editor window is iconized when its MDI child is; other objects say so
// themselves.
bool evt_iconized(Interp& in, TextWindow* text_window) {
  WindowObject* obj = window_object(text_window);
  if (!obj) return false;
  if (const EditorDisplay* ed = app_editor_display(app_of(in), obj)) return ed->chrome && ed->chrome->state(ed) == 'I';
  return obj_window_state(forms_of(in), obj) == 'I';
}

void evt_restore_scroll_point(TextState& ts, TextWindow* obj) {
  if (EditorDisplay* ed = app_editor_display(app_of(interp_of(ts)), window_object(obj)))
    view_restore_scroll_point(ts, ed);
}

void evt_scroll_to_cursor(TextState& ts) { refresh_scroll_to_cursor(ts, object_current(ts)); }

bool input_app_timer(XfWindow* window, uint32_t id) {
  return app_process_poll_tick(app_of(interp_of(window)), window, id);
}
