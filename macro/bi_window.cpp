// Closing an editor window from the text built-ins (see bi_window.h).
#include "macro/bi_window.h"

#include "base/messages.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/edit_window_port.h"

int32_t bi_close_editor_window(TextState& ts) {
  TextWindow* w = window_current(ts);
  if (!w) return 0;
  if (w->owner > 0 && !edit_window_is_combo(w)) return ERR_NOT_ALLOWED_ON_OBJECT;
  while (w->view && window_current(ts) == w)
    if (view_quit(ts) != 0) break;
  return 0;
}
