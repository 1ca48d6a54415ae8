// Letting go of the GUI on the way out: cached pictures, the menus and the
// frame's menu bar, then the windows of free forms.
#include "display/window_object.h"
#include "forms/app_port.h"
#include "forms/forms_state.h"
#include "forms/macro_menu.h"
#include "forms/native.h"
#include "forms/objects.h"
#include "forms/picture.h"
#include "macro/interpreter.h"
#include "text/buffer.h"
#include "text/text_state.h"
#include "winsys/fonts.h"
#include "winsys/winapi.h"

int32_t app_release_gui(FormsState& fs, XfSystem& xs) {
  ctl_picture_release_all(fs);
  WindowObject* frame = obj_frame_object(fs);
  if (frame && form_object(frame).menu) {
    // The frame keeps an empty bar of its own, so no menu is attached any
    // more and every menu can go.
    const int32_t empty = menu_create(fs, frame, 1);
    if (empty > 0 && menu_attach(fs, frame, empty) != 0) menu_destroy(fs, empty, true);
  }
  menu_destroy_unattached(fs);
  if (XfWindow* client = app_frame_client(fs))
    if (XfWindow* outer = WinFrameFromClient(client)) WinShowWindow(outer, 0);
  // Free forms: not the application's, not in the frame, owned by nobody.
  WindowObject* app = obj_app_form(fs);
  TextState& ts = interp_of(fs).text;
  for (int32_t id = 1; id < window_table_count(ts); ++id) {
    WindowObject* o = object_record(ts, id);
    if (!o || o->type != 2 || !form_object(o).frame_window || o == app || o == frame) continue;
    // Editor windows are the frame's children, whatever their parent link.
    if ((frame && form_object(o).parent == frame) || o->view || o->edit_next || form_object(o).owner_form_id != 0)
      continue;
    native_ops(fs, o).show(fs, o, false);
    native_ops(fs, o).destroy(fs, o);
  }
  return font_cache_count(xs);
}
