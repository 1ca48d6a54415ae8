/*
 * After a tile or cascade, each shown editor window records its arrangement group and its
 * rectangle, converted from pixels through its container's scale unit. window_group_follow later
 * reads those groups to restack a window's group behind it. Both walk circular rings and stop when
 * they come back to where they began.
 */
#include "app/app_mdi.h"

#include "app/app_frame.h"
#include "display/window_object.h"
#include "forms/forms_state.h"
#include "forms/geometry.h"
#include "forms/native.h"
#include "forms/objects.h"
#include "text/buffer.h"
#include "winsys/mdi.h"
#include "winsys/mdi_winapi.h"
#include "winsys/winapi.h"

void window_save_child_layout(FormsState& fs, int32_t mode) {
  WindowObject* head = object_edit_head(interp_of(fs).text);
  int32_t group = 1;
  for (WindowObject* w = head; w;) {
    int32_t px[4];
    if (!(w->flags & kWinHidden) && form_object(w).frame_window && native_ops(fs, w).get_rect(fs, w, px)) {
      const int32_t unit = obj_container_unit(fs, w, kContainerScale);
      form_object(w).layout_rect[0] = ctl_pixels_to_twips_x(fs, unit, px[0]),
      form_object(w).layout_rect[1] = ctl_pixels_to_twips_y(fs, unit, px[1]);
      form_object(w).layout_rect[2] = ctl_pixels_to_twips_x(fs, unit, px[2]),
      form_object(w).layout_rect[3] = ctl_pixels_to_twips_y(fs, unit, px[3]);
      // A cascade numbers the recorded windows in ring order: the first gets 1, the next 2. Hidden
      // windows, and windows whose rectangle could not be read, use up no number.
      w->group = mode == 0 ? 1 : group++;
    }
    w = window_object(w->edit_next);
    if (w == head) break;
  }
}

void window_group_follow(WindowObject* w) {
  if (!w || !form_object(w).frame_window || xfMdiQueryState(form_object(w).frame_window) != 'N') return;
  XfWindow* behind = form_object(w).frame_window;
  for (WindowObject* o = form_object(w).next; o && o != w; o = form_object(o).next) {
    if (o->group != w->group || !form_object(o).frame_window || !WinIsWindowVisible(form_object(o).frame_window))
      continue;
    // Each match goes behind the window placed before it, so the group keeps ring order behind w.
    xfMdiSetWindowPos(form_object(o).frame_window, behind, 0, 0, 0, 0, kWinPosZOrder);
    behind = form_object(o).frame_window;
  }
}
