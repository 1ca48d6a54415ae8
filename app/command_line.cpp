// The command line's input field: what the message line reaches through its
// port (display/cmdline_port.h). The command-line object (id 3) owns the
// field; before the window is made, the object's own field keeps the text.
#include <string>

#include "app/app_state.h"
#include "display/cmdline_port.h"
#include "display/display_state.h"
#include "display/msgline.h"
#include "forms/ctl_layout.h"
#include "forms/forms_state.h"
#include "forms/input_field.h"
#include "forms/objects.h"
#include "macro/interpreter.h"
#include "winsys/winapi.h"
#include "winsys/winsys_state.h"

namespace {

// The field of the command line's window once it is made, else the object's.
InputField* cmdline_field(DisplayState& ds) {
  FormsState& fs = forms_of(interp_of(ds));
  if (XfWindow* w = msgline_command_window(ds))
    if (InputField* f = ifield_from_hwnd(fs, w)) return f;
  return ctl_text_field(fs, obj_command_line(fs));
}

}  // namespace

XfWindow* cmdline_create(XfWindow* parent, int32_t x, int32_t y, int32_t cx, int32_t cy) {
  ctl_input_field_register(xf_of(parent));
  FormsState& fs = forms_of(interp_of(parent));
  return ctl_input_field_create(parent, obj_command_line(fs), x, y, cx, cy, kCommandLineId);
}

std::string cmdline_get_text(DisplayState& ds) {
  InputField* f = cmdline_field(ds);
  return f ? std::string(ifield_text(*f)) : std::string();
}

void cmdline_set_text(DisplayState& ds, std::string_view text) {
  InputField* f = cmdline_field(ds);
  if (!f) return;
  if (f->window) {
    LStrLine t;
    t.assign(text);
    WinSendMsg(f->window, ZWM_EDIT_SETTEXT, 0, reinterpret_cast<intptr_t>(&t));
  } else {
    ifield_set_text(*f, text);
  }
  ifield_set_caret(*f, static_cast<int32_t>(text.size()));
}

int32_t cmdline_line_height(DisplayState& ds) {
  FormsState& fs = forms_of(interp_of(ds));
  WindowObject* o = obj_command_line(fs);
  if (!o || !form_object(o).client_window) return 0;
  int32_t total = 0, text = 0;
  obj_single_line_height(fs, o, &total, &text);
  return total;
}
