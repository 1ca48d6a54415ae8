#include "app/app_glue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/messages.h"
#include "display/window_object.h"
#include "forms/bi_objects.h"
#include "forms/forms_state.h"
#include "forms/geometry.h"
#include "forms/prop_table.h"
#include "macro/error_port.h"
#include "macro/exit_path.h"
#include "macro/screen_port.h"
#include "macro/startup.h"
#include "macro/state_settings.h"
#include "macro/window_port.h"
#include "text/buffer.h"
#include "text/buffer_rec.h"
#include "text/edit_cmd.h"
#include "text/edit_window_port.h"

#include "app/app_editor.h"
#include "app/app_frame.h"
#include "app/app_mdi.h"
#include "app/app_state.h"
#include "app/native_windows.h"
#include "display/cmd_history.h"
#include "display/display_settings.h"
#include "display/display_state.h"
#include "display/msgline.h"
#include "display/refresh.h"
#include "forms/macro_menu.h"
#include "forms/msgbox.h"
#include "forms/native.h"
#include "forms/obj_window.h"
#include "forms/objects.h"
#include "forms/timers.h"
#include "macro/interpreter.h"
#include "services/services_state.h"
#include "text/text_state.h"
#include "winsys/focus.h"
#include "winsys/mdi.h"
#include "winsys/msgbox.h"
#include "winsys/winapi.h"
#include "winsys/winsys_state.h"
#include "winsys/x_event_codes.h"
#include "winsys/xinit.h"
#include "winsys/xwindows.h"

namespace {

// A window made before any other is current: the size the editor starts with.
constexpr int32_t kFirstRows = 25, kFirstCols = 80, kFirstLineHeight = 16;

}  // namespace

// ---- the editor windows of the text built-ins (macro/window_port.h, text/edit_window_port.h)

int32_t window_line_height(Interp& in, const TextWindow* text_window) {
  const WindowObject* w = window_object(text_window);
  if (const EditorDisplay* ed = app_editor_display(app_of(in), w); ed && ed->disp.line_height > 0)
    return ed->disp.line_height;
  return w && w->line_height > 0 ? w->line_height : kFirstLineHeight;
}

// Every edit window request gets a record of its own, linked into the
// frame's ring of windows right after the current one; its native window
// follows when the first view is attached, at the place the edit command
// asked for. A window made before any other is current (start-up's first)
// stays out of the ring until it shows a buffer.
int32_t edit_window_new(TextState& ts, const EditPlacement& place, TextWindow** made) {
  AppState& app = app_of(interp_of(ts));
  *made = nullptr;
  FormsState& fs = forms_of(interp_of(ts));
  WindowObject* cur = object_current(ts);
  WindowObject* frame = obj_frame_object(fs);
  WindowObject* after = nullptr;
  if (frame && cur && form_object(frame).first_child) {
    if (form_object(cur).parent == frame) {
      after = cur;
    } else if (cur == obj_command_line(fs)) {
      // A command run from the command line (a prompt's answer, a key
      // pressed there) opens its file beside the window the user works in.
      WindowObject* active = app_active_editor(app);
      after = active && form_object(active).parent == frame ? active : form_object(form_object(frame).first_child).prev;
    } else {
      return ERR_INVALID_OPTION;  // a form or control: no place among the frame's windows
    }
  }
  WindowObject* w = object_alloc(ts);
  if (!w) return ERR_TOO_MANY_WINDOWS;
  if (place.requested && place.x != EditPlacement{}.x)
    app_editor_place(app, w,
                     {.x = place.x, .y = place.y, .width = place.width, .height = place.height, .show = place.show});
  else
    app_editor_forget_place(app, w);
  w->rows = cur ? cur->rows : kFirstRows;
  w->columns = cur ? cur->columns : kFirstCols;
  w->line_height = cur ? cur->line_height : kFirstLineHeight;
  w->display_mode = 3;
  w->group = window_next_group(ts);
  if (frame && cur) {
    form_object(w).parent = frame;
    if (after) {
      form_object(w).prev = after, form_object(w).next = form_object(after).next;
      form_object(form_object(after).next).prev = w, form_object(after).next = w;
    } else {
      form_object(w).next = form_object(w).prev = w;
      form_object(frame).first_child = w;
    }
  }
  window_set_current(ts, w, 0);
  *made = w;
  return 0;
}

// The command line's field for the command line (a prompt waits there);
// an editor window is activated in the frame.
void window_focus(Interp& in, TextWindow* text_window) {
  AppState& app = app_of(in);
  WindowObject* w = window_object(text_window);
  if (w && w == obj_command_line(forms_of(interp_of(app)))) {
    if (XfWindow* field = msgline_command_window(display_of(interp_of(app)))) xfSetFocus(field);
    return;
  }
  if (app_editor_display(app, w)) app_editor_activate(app, w);
}

// ---- the screen and the pointer of the small built-ins, from the X server (macro/screen_port.h)

// 'D': pixels; otherwise the screen's far corner mapped into the current
// object's client area, and with 'M' in the object's scale mode.
int32_t screen_dimension(Interp& in, bool height, char option) {
  XfSystem& xs = winsys_of(in);
  int32_t x = xf_screen_width(xs), y = xf_screen_height(xs);
  if (option == 'D') return height ? y : x;
  WindowObject* o = object_current(in.text);
  FormsState& fs = forms_of(in);
  obj_map_point(fs, nullptr, o, &x, &y);
  if (option != 'M' || !o) return height ? y : x;
  const int32_t unit = prop_field_value(form_object(o).props, Prop::ScaleMode);
  return height ? ctl_pixels_to_twips_y(fs, unit, y) : ctl_pixels_to_twips_x(fs, unit, x);
}
// The pointer stays where the user put it: a macro only asks.
void pointer_move(int32_t x, int32_t y) { WinSetPointerPos(x, y); }
void pointer_position(Interp& in, int32_t* x, int32_t* y) { xfQueryScreenPointer(winsys_of(in), x, y); }
void screen_refresh_before_wait(Interp& in) { app_refresh(app_of(in)); }

// The stop icon and an OK button.
constexpr int32_t kErrorBoxStyle = 0x10;

// A macro error that is to be shown gets its box; the others, and any
// without a display, wait on the message line. A control tracking a press
// holds the mouse, which a box would take: the message line shows it now.
// Before a box, a failing timer procedure loses its timer, so it does not
// fail again behind the box, and a macro's hold on the mouse ends.
void vm_show_error(Interp& in, int32_t code, bool boxed) {
  if (!boxed || !xf_msgbox_can_show(winsys_of(in))) return app_show_error(in, code);
  FormsState& fs = forms_of(in);
  if (app_capture_state(in) == 1) {
    msgline_show(display_of(in), msg_text(in.text.base.msg, code));
    return;
  }
  if (const int32_t running = obj_timer_running(fs)) obj_timer_free(fs, running - 1);
  if (obj_capture_holder(fs)) obj_capture(in, nullptr);
  app_message_box_styled(in, app_error_text(in, code), "Zorvex-C Error", kErrorBoxStyle);
}

void app_install_glue(Interp& in, FormsState& fs) {
  app_set_native_windows(fs, services_of(in));

  // The input layer counts double clicks with the editor's own setting.
  evt_last_event(winsys_of(in)).double_click_time = static_cast<uint16_t>(settings_double_click_ms(in.settings));

  // Forms and controls get windows of the control classes.
  obj_window_setup(winsys_of(in));
}
