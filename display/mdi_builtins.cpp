// tile_windows to arrange_icons: the frame's editor windows tiled, cascaded, or their icons
// arranged. They work only on the frame object; the MDI client and the
// window objects' layout record belong to the application
// (display/mdi_arrange_port.h).
#include "base/messages.h"
#include "display/mdi_arrange_port.h"
#include "display/window_object.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/interpreter.h"
#include "text/buffer.h"

namespace {

// The current object is the frame object? Otherwise the arguments go and
// -2073 stops the macro.
bool on_frame(Interp& in, int32_t n) {
  WindowObject* f = app_mdi_frame_object(in);
  if (f && object_current(in.text) == f) return true;
  bi_fail(in, n, ERR_NOT_ALLOWED_ON_OBJECT, true);
  return false;
}
}  // namespace

// tile_windows: [letters of "VHS"]: tiles the children, one arrangement group.
void bi_tile_windows(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n) || !on_frame(in, n)) return;
  int32_t mask = 0;
  if (n == 1 && !bi_arg_options(in, n, 0, "VHS", &mask)) return;
  core_drop(in, n);
  app_mdi_tile(in, static_cast<uint32_t>(mask));
  app_mdi_save_child_layout(in, 0);
}

// cascade_windows: ["S"]: cascades the children, each its own group.
void bi_cascade_windows(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n) || !on_frame(in, n)) return;
  int32_t mask = 0;
  if (n == 1 && !bi_arg_options(in, n, 0, "S", &mask)) return;
  core_drop(in, n);
  app_mdi_cascade(in);
  app_mdi_save_child_layout(in, 1);
}

// arrange_icons: arranges the icons of the minimised children.
void bi_arrange_icons(Interp& in) {
  if (!on_frame(in, 0)) return;
  app_mdi_arrange_icons(in);
}
