// Built-ins of buffers, windows and views: switching, closing, window ids,
// lookup by name, and closing the current object with a result.
#include <string>

#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/command_port.h"
#include "macro/core_ops.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/opcode_handlers.h"
#include "macro/stack.h"
#include "macro/window_port.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/text_state.h"

namespace {

// A code the text layer gives back: -2073 is fatal, the rest is raised.
void raise_result(Interp& in, int32_t rc) {
  if (rc == ERR_NOT_ALLOWED_ON_OBJECT)
    vm_raise_fatal(in, rc);
  else if (rc < 0)
    vm_raise_error(in, rc);
}

// Options of the next/previous built-ins: [letters] from `allowed`.
bool options(Interp& in, const char* allowed, int32_t* mask) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return false;
  *mask = 0;
  if (n == 1 && !bi_arg_options(in, n, 0, allowed, mask)) return false;
  core_drop(in, n);
  return true;
}

void switch_buffer(Interp& in, int dir) {
  int32_t m = 0;
  if (!options(in, "HNR", &m)) return;  // H hidden too, N re-point (flag 2), R keep the redraw byte
  if (!bi_need_view(in)) return;
  raise_result(in, buf_switch(in.text, dir, m & 1, (m & 2) ? 2 : 0, m & 4));
}

// The next or previous window of the current window's siblings (the
// frame's editor windows, or the controls of one form), skipping hidden
// ones unless H. A form's list box shows a buffer too, but it is never the
// editor window after another: it is not the frame's child.
void switch_window(Interp& in, int dir) {
  int32_t m = 0;
  if (!options(in, "HROF", &m)) return;  // O is accepted and changes nothing
  const bool hidden = m & 1, keep = m & 2, no_focus = m & 8;
  TextWindow* cur = window_current(in.text);
  if (!cur) return;
  TextWindow* w = cur;
  do {
    w = window_sibling(w, dir);
    if (!w || w == cur) return;
  } while (!hidden && (w->flags & kWinHidden));
  window_set_current(in.text, w, keep ? 2 : 0);
  if (!keep && !no_focus) window_focus(in, w);
}

// Whether a restart argument asks to start over: a number, not 0.
bool restart_arg(Interp& in, int32_t n, int32_t i, bool* restart) {
  int32_t v = 0;
  if (!bi_arg_int(in, n, i, &v)) return false;
  *restart = v != 0;
  return true;
}

}  // namespace

// next_buffer and prev_buffer: [options "HNR"].
void bi_next_buffer(Interp& in) { switch_buffer(in, 1); }
void bi_prev_buffer(Interp& in) { switch_buffer(in, -1); }

// next_window and prev_window: [options "HROF"].
void bi_next_window(Interp& in) { switch_window(in, 1); }
void bi_prev_window(Interp& in) { switch_window(in, -1); }

// next_view and prev_view.
void bi_next_view(Interp& in) {
  if (bi_need_view(in)) raise_result(in, view_switch(in.text, 1));
}
void bi_prev_view(Interp& in) {
  if (bi_need_view(in)) raise_result(in, view_switch(in.text, -1));
}

// quit_view.
void bi_quit_view(Interp& in) {
  if (bi_need_view(in)) raise_result(in, view_quit(in.text));
}

// delete_buffer.
void bi_delete_buffer(Interp& in) {
  if (bi_need_view(in)) raise_result(in, buf_delete_current(in.text));
}

// activate_window: window id.
void bi_activate_window(Interp& in) {
  if (!core_have(in, 1)) return;
  int32_t id = 0;
  if (!bi_arg_int(in, 1, 0, &id)) return;
  core_drop(in, 1);
  raise_result(in, window_id_activate(in.text, id));
}

// window_id_to_var: variable = the current window's id.
void bi_window_id_to_var(Interp& in) {
  const uint32_t var = vm_fetch_var_operand(in);
  if (var == 0) return;
  var_store_int(in, var, window_id_of(window_current(in.text)));
}

// next_window_number: the smallest arrangement number no window of the ring uses.
void bi_next_window_number(Interp& in) { vm_push_int(in, window_next_group(in.text)); }

// buf_match: name, restart [, options "HEVX"] -> the next matching buffer's
// name (V: handle, modified byte, flags byte and name); rc 0 or -3022.
void bi_buf_match(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 2, 3, &n)) return;
  LStrLine name;
  bi_arg_copy(in, n, 0, &name);
  bool restart = false;
  if (!restart_arg(in, n, 1, &restart)) return;
  int32_t m = 0;
  if (n == 3 && !bi_arg_options(in, n, 2, "HEVX", &m)) return;
  core_drop(in, n);
  int flags = 0;
  if (m & 1) flags |= kMatchHidden;
  if (m & (2 | 8)) flags |= kMatchExact;
  BufferRec* b = buf_match_next(in.text, name.view(), restart, flags);
  if (!b) {
    vm_push_view(in, {});
    vm_set_rc(in, ERR_STRING_NOT_FOUND);
    return;
  }
  std::string out;
  if (m & 4) {
    // Typing changes the current line's copy first: the buffer counts as
    // modified from the first key, as its caption shows, not from the flush.
    const bool typed = in.text.curline.line.dirty && in.text.curline.line.buffer == b;
    out = std::to_string(b->handle) + " " + std::to_string(b->modified | (typed ? 1 : 0)) + " " +
          std::to_string(b->flags) + " ";
  }
  out += b->name.view();
  vm_push_view(in, out);
  vm_set_rc(in, 0);
}

// buf_match_opts: name, restart [, options "IXHENA"] -> the next window whose
// buffer's name matches, or 0.
void bi_buf_match_opts(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 2, 3, &n)) return;
  LStrLine name;
  bi_arg_copy(in, n, 0, &name);
  bool restart = false;
  if (!restart_arg(in, n, 1, &restart)) return;
  int32_t m = 0;  // the letters' bits are the flags of window_match_next
  if (n == 3 && !bi_arg_options(in, n, 2, "IXHENA", &m)) return;
  core_drop(in, n);
  TextWindow* w = window_match_next(in.text, name.view(), restart, m);
  vm_push_int(in, w ? w->handle : 0);
}

// object_show: [result [, close flag]]: closes the current object.
void bi_object_show(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 2, &n)) return;
  std::string result;
  int32_t flag = -1;
  if (n >= 1) result.assign(bi_arg(in, n, 0));
  if (n >= 2 && !bi_arg_int(in, n, 1, &flag)) return;
  core_drop(in, n);
  line_flush_current(in.text);
  const int32_t rc = window_close_result(in, n >= 1 ? &result : nullptr, flag);
  if (rc == ERR_NOT_ALLOWED_ON_OBJECT)
    vm_raise_fatal(in, rc);
  else if (rc < 0)
    vm_raise_error(in, rc);
}
