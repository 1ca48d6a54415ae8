// The native windows of window objects (see native_windows.h).
#include "app/native_windows.h"

#include "app/app_editor.h"
#include "app/app_frame.h"
#include "app/app_state.h"
#include "forms/forms_state.h"
#include "forms/obj_window.h"
#include "forms/objects.h"
#include "services/help_view_win.h"
#include "services/services_state.h"
#include "winsys/mdi.h"
#include "winsys/window_rec.h"

namespace {

// Objects with an editor view get an MDI child; the fixed objects and the
// command line have windows of their own making.
int32_t editor_create(FormsState& fs, WindowObject* obj) {
  if (!obj->view || obj == obj_command_line(fs)) return 0;
  AppState& app = app_of(interp_of(fs));
  XfWindow* parent = app_mdi_client_of(app);
  if (!parent) return 0;
  return app_editor_create(app, obj, parent);
}
void editor_destroy(FormsState& fs, WindowObject* obj) {
  app_editor_destroy(app_of(interp_of(fs)), obj);
  form_object(obj).frame_window = form_object(obj).client_window = nullptr;
}
bool editor_get_rect(const FormsState&, const WindowObject* obj, int32_t rect[4]) {
  const XfWindow* w = form_object(obj).frame_window;
  if (!w) return false;
  rect[0] = w->x, rect[1] = w->y, rect[2] = w->width, rect[3] = w->height;
  return true;
}
// Moved as an MDI child: its text display follows the new size.
void editor_set_rect(FormsState&, WindowObject* obj, const int32_t rect[4]) {
  if (XfWindow* child = form_object(obj).frame_window)
    xfMdiSetWindowPos(child, nullptr, rect[0], rect[1], rect[2], rect[3], 0);
}
void editor_client_size(const FormsState&, const WindowObject* obj, int32_t* width, int32_t* height) {
  const XfWindow* w = form_object(obj).client_window;
  *width = w ? w->width : 0;
  *height = w ? w->height : 0;
}
char editor_get_state(const FormsState&, const WindowObject* obj) {
  return form_object(obj).frame_window ? xfMdiQueryState(form_object(obj).frame_window) : 0;
}
void editor_set_state(FormsState&, WindowObject* obj, char state) {
  XfWindow* child = form_object(obj).frame_window;
  if (!child) return;
  if (state == 'M')
    xfMdiMaximize(child);
  else if (state == 'I')
    xfMdiMinimize(child);
  else
    // The active window comes back in front and drawn active; another one
    // is restored where it lies and leaves the activation as it is.
    xfMdiRestore(child, xfMdiGetActive(xf_mdi_client_of(child)) != child);
}
void editor_repaint(FormsState& fs, WindowObject*) { app_refresh(app_of(interp_of(fs))); }

}  // namespace

// Captions of editor windows go through the text display, not through here.
const NativeWindowOps kEditorWindowOps = {
    .create = editor_create,
    .destroy = editor_destroy,
    .show = native_show_none,
    .enable = native_enable_none,
    .get_rect = editor_get_rect,
    .set_rect = editor_set_rect,
    .client_size = editor_client_size,
    .get_state = editor_get_state,
    .set_state = editor_set_state,
    .repaint = editor_repaint,
    .relayout = native_paint_none,
    .set_text = native_set_text_none,
    .set_pointer = native_set_pointer_none,
};

void app_set_native_windows(FormsState& fs, ServicesState& ss) {
  help_register_class(ss);  // forms may hold help controls from their first show on
  native_set_table(fs, {.editor = &kEditorWindowOps, .control = &kControlWindowOps, .help = &kHelpControlWindowOps});
}
