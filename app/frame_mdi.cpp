// The frame's MDI client as the layers below ask for it: the arrangement
// built-ins of the display tile, cascade and arrange the editor windows on
// it (display/mdi_arrange_port.h), and the window system's Window menu
// names each editor window by its file, shortened for a menu
// (winsys/mdi_port.h).
#include <algorithm>

#include "app/app_frame.h"
#include "app/app_mdi.h"
#include "app/app_state.h"
#include "display/display_state.h"
#include "display/mdi_arrange_port.h"
#include "display/view_scroll.h"
#include "forms/forms_state.h"
#include "forms/objects.h"
#include "forms/options.h"
#include "text/buffer_rec.h"
#include "winsys/mdi_port.h"
#include "winsys/mdi_winapi.h"

WindowObject* app_mdi_frame_object(Interp& in) { return obj_frame_object(forms_of(in)); }

void app_mdi_tile(Interp& in, uint32_t flags) {
  if (XfWindow* c = app_mdi_client_of(app_of(in))) WinMDITile(c, flags);
}
void app_mdi_cascade(Interp& in) {
  if (XfWindow* c = app_mdi_client_of(app_of(in))) WinMDICascade(c);
}
void app_mdi_arrange_icons(Interp& in) {
  if (XfWindow* c = app_mdi_client_of(app_of(in))) WinMDIIconArrange(c);
}
void app_mdi_save_child_layout(Interp& in, int32_t mode) { window_save_child_layout(forms_of(in), mode); }

std::string mdi_menu_name(XfWindow* child) {
  Interp& in = interp_of(child);
  const WindowObject* w = obj_find_by_window(in.text, child);
  const BufferRec* b = w && w->view ? w->view->buffer : nullptr;
  if (!b || b->name.view().empty()) return {};
  return disp_menu_path(b->name.view(), static_cast<size_t>(std::max(forms_of(in).options.path_width, 0)));
}
