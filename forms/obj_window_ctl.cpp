// Control operations on the windows of objects (see obj_window_ctl.h).
#include "forms/obj_window_ctl.h"

#include <algorithm>

#include "forms/bi_objects.h"
#include "forms/ctl_props.h"
#include "forms/forms_state.h"
#include "forms/input_field.h"
#include "forms/native.h"
#include "forms/objects.h"
#include "forms/prop_dispatch.h"
#include "macro/command_port.h"
#include "winsys/winapi.h"
#include "winsys/winapi_scroll.h"

namespace {

// Caps what text reads return, for the field's text and for the window caption alike, matching the
// 1024-byte limit the header states.
constexpr int32_t kTextCap = 1024;

// A null object gives a null field, so each caller below can take a null object and simply do
// nothing.
InputField* field(FormsState& fs, WindowObject* o) { return o ? ctl_text_field(fs, o) : nullptr; }

// An edit message to the field's window; headless, the model's own step.
void edit(FormsState& fs, WindowObject* o, uint32_t message, intptr_t mp1, intptr_t mp2, void (*model)(InputField&)) {
  // With a window the field's own window procedure carries out the message; without one the model
  // step is applied directly; with neither a window nor a model step nothing happens.
  InputField* f = field(fs, o);
  if (!f) return;
  if (f->window) {
    WinSendMsg(f->window, message, mp1, mp2);
  } else if (model) {
    model(*f);
  }
}

}  // namespace

void ctl_text_insert(FormsState& fs, WindowObject* o, std::string_view text) {
  InputField* f = field(fs, o);
  if (!f) return;
  // The text is cut to LSTR_CAP_LINE bytes before it reaches the field, on both the window and the
  // headless path.
  LStrLine t;
  t.assign(text.substr(0, LSTR_CAP_LINE));
  if (f->window)
    WinSendMsg(f->window, ZWM_EDIT_INSERT, 0, reinterpret_cast<intptr_t>(&t));
  else
    ifield_insert(*f, t.view());
}
void ctl_text_delete_char(FormsState& fs, WindowObject* o) { edit(fs, o, ZWM_EDIT_DELETE, 0, 0, ifield_delete); }
void ctl_text_cursor_left(FormsState& fs, WindowObject* o) { edit(fs, o, ZWM_EDIT_LEFT, 0, 0, ifield_left); }
void ctl_text_cursor_right(FormsState& fs, WindowObject* o) { edit(fs, o, ZWM_EDIT_RIGHT, 0, 0, ifield_right); }
void ctl_text_backspace(FormsState& fs, WindowObject* o) { edit(fs, o, ZWM_EDIT_BACKSPACE, 0, 0, ifield_backspace); }

void ctl_text_set_insert_mode(FormsState& fs, WindowObject* o, bool insert) {
  InputField* f = field(fs, o);
  if (!f) return;
  // A window is sent the new mode (mp1 1, mp2 the flag); a headless field just stores it.
  if (f->window)
    WinSendMsg(f->window, ZWM_EDIT_SETINSERTMODE, 1, insert ? 1 : 0);
  else
    f->insert_mode = insert ? 1 : 0;
}
bool ctl_text_get_insert_mode(FormsState& fs, WindowObject* o) {
  InputField* f = field(fs, o);
  // A missing field reports insert mode as on.
  return f ? f->insert_mode != 0 : true;
}

int32_t ctl_text_col_to_x(FormsState& fs, WindowObject* o, int32_t value, int32_t mode) {
  InputField* f = field(fs, o);
  if (!f) return -1;
  if (mode == kXToCol) {
    // Headless, each character is taken as 8 pixels wide: with text start 4, scroll 0 and x 20,
    // (20-4+0)/8 gives column 2, clamped to 0..text length.
    const int32_t r = f->window ? static_cast<int32_t>(WinSendMsg(f->window, ZWM_EDIT_CHARFROMPOS, value, 0))
                                : std::clamp((value - ifield_text_start(fs, *f) + f->scroll) / 8, 0,
                                             static_cast<int32_t>(ifield_text(*f).size()));
    // A negative result from the window is passed on unchanged; others become 1-based, so the
    // example returns 3.
    return r < 0 ? r : r + 1;
  }
  const std::string_view text = ifield_text(*f);
  // The value is a count of leading characters, clamped to the text, whose width is measured with
  // the owner's font (a combo box's, when the field has an owner).
  const int32_t n = std::clamp(value, 0, static_cast<int32_t>(text.size()));
  WindowObject* owner = f->owner ? f->owner : o;
  const int32_t x =
      ifield_text_start(fs, *f) + obj_text_width(owner, text.substr(0, static_cast<size_t>(n))) - f->scroll;
  return x < 0 ? x : x + 1;
}

void ctl_text_set_sel(FormsState& fs, WindowObject* o, int32_t start, int32_t end) {
  InputField* f = field(fs, o);
  if (!f) return;
  if (f->window)
    WinSendMsg(f->window, ZWM_EDIT_SETSEL, start - 1, end - 1);
  else
    ifield_set_sel(*f, start - 1, end - 1);
}
void ctl_text_get_sel(FormsState& fs, WindowObject* o, int32_t* start, int32_t* end) {
  *start = *end = 0;
  InputField* f = field(fs, o);
  if (!f) return;
  int32_t caret = 0;
  const int32_t anchor =
      f->window ? static_cast<int32_t>(WinSendMsg(f->window, ZWM_EDIT_QUERYSEL, 0, reinterpret_cast<intptr_t>(&caret)))
                : ifield_query_sel(*f, &caret);
  *start = anchor + 1;
  *end = caret + 1;
}

std::string ctl_text_get_text(FormsState& fs, WindowObject* o) {
  InputField* f = field(fs, o);
  if (!f) return std::string();
  LStrLine t;
  if (f->window)
    WinSendMsg(f->window, ZWM_EDIT_GETTEXT, kTextCap, reinterpret_cast<intptr_t>(&t));
  else
    ifield_get_text(*f, kTextCap, t.ls());
  return std::string(t.view());
}

void ctl_text_set_text(FormsState& fs, WindowObject* o, std::string_view text, int32_t start, int32_t end) {
  InputField* f = field(fs, o);
  if (!f) return;
  LStrLine t;
  t.assign(text.substr(0, LSTR_CAP_LINE));
  if (f->window)
    WinSendMsg(f->window, ZWM_EDIT_SETTEXT, 0, reinterpret_cast<intptr_t>(&t));
  else
    ifield_set_text(*f, t.view());
  // A start below 1 leaves the selection alone; a negative end makes an empty selection at start.
  if (start >= 1) ctl_text_set_sel(fs, o, start, end < 0 ? start : end);
}

// The window's text is always the caption the object gave it (the window
// layer keeps no copy to read back).
std::string ctl_window_text(WindowObject* o) {
  // No frame window gives an empty string even when a caption property is set.
  if (!o || !form_object(o).frame_window) return std::string();
  return std::string(prop_block_string(form_object(o).props, Prop::Caption).substr(0, kTextCap));
}

ScrollRangeChange scroll_range_change(int32_t cur_min, int32_t cur_max, int32_t min, int32_t max, int32_t page,
                                      bool force) {
  ScrollRangeChange c;
  // An inverted range collapses to min..min.
  if (max < min) max = min;
  c.min = min, c.max = max, c.page = page;
  // The stored maximum includes the page, so cur 0..110 with min 0, max 100, page 10 counts as
  // unchanged; without force the mask is then 0 and the caller sends nothing.
  if (cur_min != min || cur_max != max + page) c.mask |= kSifRange;
  if (force) c.mask |= kSifPage;
  return c;
}

void ctl_scroll_set_range(WindowObject* o, int32_t min, int32_t max, int32_t bar, int32_t page, bool force) {
  if (!o) return;
  // Any bar other than H or V selects the object's client window.
  if (bar != kSelectHorz && bar != kSelectVert) bar = 0;
  // A bar control is its own window; 'H' and 'V' are parts of the frame.
  XfWindow* w = bar ? form_object(o).frame_window : form_object(o).client_window;
  if (!w) return;
  int32_t cur_min = 0, cur_max = 0;
  // The current range is read first so an unchanged range costs no set call.
  WinQueryScrollRange(w, &cur_min, &cur_max, bar);
  const ScrollRangeChange c = scroll_range_change(cur_min, cur_max, min, max, page, force);
  if (!c.mask) return;
  ScrollInfo info{sizeof(ScrollInfo), c.mask, c.min, c.max, c.page, 0};
  WinSetScrollInfo(w, &info, bar);
}

char obj_window_state(FormsState& fs, WindowObject* o) {
  const char s = o ? native_ops(fs, o).get_state(fs, o) : 0;
  // A null object or a zero state from the native ops both read as 'N'.
  return s ? s : 'N';
}
// The command executor's check of the edit window: no window, no state.
char cmd_window_state(Interp& in, const TextWindow* tw) {
  const WindowObject* w = window_object(tw);
  FormsState& fs = forms_of(in);
  // Unlike obj_window_state, a zero state is returned as it is, not mapped to 'N'.
  return w ? native_ops(fs, w).get_state(fs, w) : 0;
}
void obj_set_window_state(FormsState& fs, WindowObject* o, char state) {
  if (o) native_ops(fs, o).set_state(fs, o, state == 'I' || state == 'M' ? state : 'N');
}

bool obj_is_changed(const WindowObject* o) { return o && form_object(o).changed; }

void obj_mark_changed_band(WindowObject* o) {
  // The changed flag makes the band marking happen only once until something clears it.
  if (!o || form_object(o).changed) return;
  form_object(o).changed = 1;
  obj_mark_changed(o);
}
