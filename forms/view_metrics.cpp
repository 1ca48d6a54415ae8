// Pixel metrics of an object's text (see view_metrics.h).
#include "forms/view_metrics.h"

#include <algorithm>

#include "display/refresh.h"
#include "forms/ctl_classes.h"
#include "forms/form_object.h"
#include "forms/view_port.h"
#include "text/cursor.h"
#include "winsys/winapi_scroll.h"

namespace {

// The text display of an editor window once it is laid out; null otherwise.
const TextDisplay* display_of(Interp& in, const WindowObject* w) {
  const EditorDisplay* ed = view_editor_display(in, w);
  return ed && ed->disp.char_width > 0 ? &ed->disp : nullptr;
}

int32_t bar_max(const WindowObject* w, int32_t bar) {
  int32_t lo = 0, hi = 0;
  if (w && form_object(w).frame_window) WinQueryScrollRange(form_object(w).frame_window, &lo, &hi, bar);
  return hi;
}

}  // namespace

int32_t view_h_offset(Interp& in, WindowObject* w) {
  const EditorDisplay* ed = view_editor_display(in, w);
  return ed && ed->disp.char_width > 0 ? ed->first_col * ed->disp.char_width : 0;
}

int32_t view_cursor_x(Interp& in, WindowObject* w) {
  if (!w->view) return 0;
  const TextDisplay* d = display_of(in, w);
  if (!d) return w->view->column * kGridCharWidth;
  return d->text_left + w->view->column * d->char_width - view_h_offset(in, w);
}

int32_t view_area_width(Interp& in, const WindowObject* w) {
  const TextDisplay* d = display_of(in, w);
  return d ? d->area_width : w->columns * kGridCharWidth;
}

// x counts from the start of the text (the window's x plus the offset).
int32_t view_column_at_x(Interp& in, WindowObject* w, int32_t x) {
  const TextDisplay* d = display_of(in, w);
  if (!d) return (x + kGridCharWidth / 2 - 1) / kGridCharWidth;
  return std::max(0, x - d->text_left + d->char_width / 2 - 1) / d->char_width;
}

int32_t view_char_width(Interp& in, const WindowObject* w) {
  const TextDisplay* d = display_of(in, w);
  return d ? d->char_width : kGridCharWidth;
}

bool view_fixed_pitch(Interp& in, const WindowObject* w) {
  const TextDisplay* d = display_of(in, w);
  return !d || d->fixed_pitch != 0;
}

// What a line's text starts after: its picture and the indent that follows.
int32_t view_extra_widths(Interp& in, const WindowObject* w) {
  const TextDisplay* d = display_of(in, w);
  if (!d) d = ctl_list_text_display(in, const_cast<WindowObject*>(w));
  return d ? d->picture_width + d->text_indent : 0;
}
// The bars are parts of the object's frame; a window without one reads 0.
int32_t view_v_scroll_max(const WindowObject* w) { return bar_max(w, kSelectVert); }
int32_t view_h_scroll_max(const WindowObject* w) { return bar_max(w, kSelectHorz); }
