// The owners of the default fonts the font built-in sets and reads back
// (the display's port, display/default_font_port.h): the frame's menus
// (500), the window system's font elements 2, 3 and 4 (502, 504, 506), and
// the message, status and command lines (8, 10, 12), which the frame lays
// out again in the new font.
#include <cstdio>
#include <string>

#include "display/colours.h"
#include "display/default_font_port.h"
#include "display/display_state.h"
#include "display/msgline.h"
#include "forms/app_port.h"
#include "forms/forms_state.h"
#include "forms/geometry.h"
#include "forms/macro_menu.h"
#include "forms/objects.h"
#include "forms/sys_fonts.h"
#include "macro/interpreter.h"
#include "winsys/fonts.h"
#include "winsys/message_numbers.h"
#include "winsys/winapi.h"
#include "winsys/winsys_state.h"

namespace {

constexpr int32_t kMenuFont = kMenuFontId * 2;

int32_t frame_menu(FormsState& fs) {
  const WindowObject* f = obj_frame_object(fs);
  return f ? form_object(f).menu : 0;
}

// The window system's element of ids 502, 504 and 506; -1 for others.
int32_t sys_element(int32_t id) { return id == 502 || id == 504 || id == 506 ? (id - 498) / 2 : -1; }

}  // namespace

void app_set_sys_font(Interp& in, int32_t id, const char* face, int32_t tenths, uint32_t style) {
  XfSystem& xs = winsys_of(in);
  const int32_t e = sys_element(id);
  if (e < 0) return;
  if (DefaultFont* rec = default_font(display_of(in), id / 2)) {
    std::snprintf(rec->face, sizeof rec->face, "%s", face ? face : "");
    rec->size = tenths >= 0 ? tenths / 10 : tenths;  // a pixel cell as it is
    rec->flags = style;
  }
  if (!xf_connected(xs)) return;  // fonts need the server
  WinSetSysFont(xs, e, face, tenths, style);
  // The dialog units follow the dialog font.
  screen_metrics_measure(xs, forms_of(in));
}

bool app_get_sys_font(Interp& in, int32_t id, std::string* face, int32_t* tenths, uint32_t* flags) {
  const int32_t e = sys_element(id);
  XfSystem& xs = winsys_of(in);
  if (e < 0 || !xf_sys_font_record(xs, e)) return false;  // an element never set has nothing to tell
  WinQuerySysFont(xs, e, face, tenths, flags);
  return true;
}

void default_font_changed(Interp& in, int32_t id) {
  FormsState& fs = forms_of(in);
  DisplayState& ds = display_of(in);
  const DefaultFont* f = default_font(ds, id / 2);
  if (!f) return;
  if (id == kMenuFont) {
    if (frame_menu(fs)) menu_set_font(fs, winsys_of(in), frame_menu(fs), f->face, f->size * 10, f->flags);
  } else if (sys_element(id) >= 0) {
    const std::string face = f->face;
    app_set_sys_font(in, id, face.c_str(), f->size >= 0 ? f->size * 10 : f->size, f->flags);
  } else if (XfWindow* client = app_frame_client(forms_of(in)); client && msgline_message_window(ds)) {
    // The bands' heights follow their fonts: the frame's client lays them
    // and the windows above them out again, then they repaint.
    WinSendMsg(client, ZWM_SIZE, 0, 0);
    msgline_redraw_bands(ds);
  }
}

bool default_font_query(Interp& in, int32_t id, std::string* face, int32_t* tenths, uint32_t* flags) {
  FormsState& fs = forms_of(in);
  if (id == kMenuFont)
    return frame_menu(fs) && menu_get_font(fs, winsys_of(in), frame_menu(fs), face, tenths, flags) == 0;
  return app_get_sys_font(in, id, face, tenths, flags);
}
