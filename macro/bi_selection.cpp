// Selection built-ins. The selection argument is optional and defaults to
// the active selection; it is a handle (the begin mark's position handle):
// a value that is not a number gives -3009, a handle that names no selection
// (or a single mark where none is allowed) -2036. Errors other than -2073
// are raised without stopping the macro unless their message stops it; a
// built-in that pushes a result pushes an empty string after such an error,
// so the stack stays as its row says.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/opcode_handlers.h"
#include "macro/stack.h"
#include "macro/window_port.h"
#include "text/curline.h"
#include "text/selection.h"
#include "text/text_state.h"

namespace {

constexpr uint8_t kAnyKind = kSelLine | kSelChar | kSelBlock;

// Raises code; unless that stopped the macro, pushes an empty result.
void fail_push(Interp& in, ErrorCode code) {
  if (!core_raise_stops(in, code)) vm_push_view(in, {});
}

// The selection named by argument i of n (the active one when absent).
// Null after the error was raised (the arguments are dropped).
SelectionMarks* sel_arg(Interp& in, int32_t n, int32_t i, bool single_ok) {
  if (i >= n) return sel_active(in.text);
  int32_t h = 0;
  if (!bi_arg_int(in, n, i, &h)) return nullptr;
  SelectionMarks* s = sel_find(in.text, h);
  if (!s || (!single_ok && sel_single(s))) {
    bi_fail(in, n, ERR_INVALID_SELECTION_HANDLE);
    return nullptr;
  }
  return s;
}

// The common head of the [sel] built-ins: count 0..1, the selection.
SelectionMarks* only_sel(Interp& in, bool single_ok) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return nullptr;
  SelectionMarks* s = sel_arg(in, n, 0, single_ok);
  if (s) core_drop(in, n);
  return s;
}

// only_sel for a built-in that pushes a result: after an error that did
// not stop the macro, an empty result is pushed.
SelectionMarks* only_sel_push(Interp& in, bool single_ok) {
  const uint32_t before = in.catches.unwinds;
  SelectionMarks* s = only_sel(in, single_ok);
  if (!s && in.catches.unwinds == before) vm_push_view(in, {});
  return s;
}

// What every operation does first: the active selection catches up with the
// cursor and, unless kept, stops following it; then the kind is checked
// (raised, not fatal).
bool prepare(Interp& in, SelectionMarks* sel, uint8_t allowed, bool keep_following = false) {
  sel_update_active(in.text, view_current(in.text));
  if (sel == sel_active_peek(in.text) && !keep_following) sel_stop_following(sel);
  const int32_t rc = sel_check_kind(sel, allowed);
  if (rc == 0) return true;
  vm_raise_error(in, rc);
  return false;
}

// After an operation that changed text: rc, the views' rows and redraw.
void finish(Interp& in, SelectionMarks* sel, BufferRec* buf, int32_t rc) {
  if (buf) {
    view_fix_rows(in.text, nullptr, buf);
    buf->redraw = 1;
  }
  in.text.curline.redraw |= kRedrawOthers | kRedrawWindow | kRedrawCaption;
  (void)sel;
  vm_set_rc_or_raise(in, rc);
}

// An operation of the [sel] form that changes text.
template <typename Op>
void operate(Interp& in, uint8_t allowed, bool needs_view, Op op) {
  SelectionMarks* s = only_sel(in, false);
  if (!s) return;
  PosRecord* v = view_current(in.text);
  if (needs_view && !(v = bi_need_view(in))) return;
  if (!prepare(in, s, allowed)) return;
  BufferRec* b = sel_buffer(s);
  const int32_t rc = op(s, v);
  finish(in, s, b, rc);
}

// select_block to select_line: [sel [, options "INCEP"]]; rc.
void select_kind(Interp& in, uint8_t kind) {
  int32_t n = 0;
  if (!bi_count(in, 0, 2, &n)) return;
  SelectionMarks* s = sel_arg(in, n, 0, true);
  if (!s) return;
  int32_t opts = 0;
  if (n == 2 && !bi_arg_options(in, n, 1, "INCEP", &opts)) return;
  core_drop(in, n);
  PosRecord* v = bi_need_view(in);
  if (!v) return;
  if (sel_single(s)) {
    sel_place_single(in.text, s, kind, v);
    vm_set_rc(in, 0);
    return;
  }
  const int32_t rc = sel_extend(in.text, s, kind, v);
  if (rc) {
    vm_raise_error(in, rc);
    return;
  }
  sel_set_options(s, opts & 4, opts & 16, opts & 1);  // C follows, P flag 8, I inclusive
  vm_set_rc(in, 0);
}

const char* kind_name(uint8_t k) {
  switch (k) {
    case kSelLine:
      return "LINE";
    case kSelChar:
      return "CHAR";
    case kSelBlock:
      return "BLOCK";
    default:
      return "";
  }
}

// The order of the cursor and a mark: -1, 0 or 1; -1 (before the begin) and
// 1 (after the end) when the selection is empty or in another buffer.
void compare_with(Interp& in, bool end_mark) {
  SelectionMarks* s = only_sel_push(in, true);
  if (!s) return;
  sel_update_active(in.text, view_current(in.text));
  const PosRecord* v = view_current(in.text);
  int order = end_mark ? 1 : -1;
  if (v && sel_kind(s) != kSelNone && sel_buffer(s) == v->buffer) {
    const int c = pos_compare(v, end_mark ? s->end : s->begin);
    order = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  vm_push_int(in, order);
}

}  // namespace

// alloc_selection: ["B"] -> the handle of a new selection ("B": a single mark).
void bi_alloc_selection(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  char letter = 0;
  if (n == 1 && !bi_arg_letter(in, n, 0, "B", &letter)) return;
  core_drop(in, n);
  SelectionMarks* s = sel_alloc_pair(in.text, letter == 'B');
  if (!s) {
    fail_push(in, ERR_TOO_MANY_SELECTIONS);
    return;
  }
  vm_push_int(in, sel_handle(s));
}

// free_selection: sel: deselected, and freed unless it is the active selection.
void bi_free_selection(Interp& in) {
  if (!core_have(in, 1)) return;
  SelectionMarks* s = sel_arg(in, 1, 0, true);
  if (!s) return;
  core_drop(in, 1);
  sel_clear(in.text, s);
  if (s != sel_active_peek(in.text)) sel_free(in.text, s);
}

// deselect: [sel].
void bi_deselect(Interp& in) {
  if (SelectionMarks* s = only_sel(in, true)) sel_clear(in.text, s);
}

void bi_select_block(Interp& in) { select_kind(in, kSelBlock); }
void bi_select_char(Interp& in) { select_kind(in, kSelChar); }
void bi_select_line(Interp& in) { select_kind(in, kSelLine); }

// select_type: [sel [, letter "STPIWU" [, value]]] -> a property of the selection.
void bi_select_type(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 3, &n)) return;
  SelectionMarks* s = sel_active(in.text);
  if (n >= 1) {
    bool not_number = false;
    const int32_t h = lstr_to_long(core_value(in, n - 1), &not_number);
    if (not_number) {  // stops without a message
      core_drop(in, n);
      vm_raise_error(in, 0);
      return;
    }
    s = sel_find(in.text, h);
  }
  char letter = 'T';
  if (n >= 2 && !bi_arg_letter(in, n, 1, "STPIWU", &letter)) return;
  LStrLine value;
  if (n >= 3) bi_arg_copy(in, n, 2, &value);
  core_drop(in, n);
  if (!s) {
    vm_push_view(in, {});
    return;
  }
  sel_update_active(in.text, view_current(in.text));
  const uint8_t kind = sel_kind(s);
  if (letter == 'T' && n >= 3) {
    std::string v(value.view());
    for (char& c : v) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    const uint8_t k = v == "LINE" ? kSelLine : v == "CHAR" ? kSelChar : (v == "BLOCK" || v == "NBLOCK") ? kSelBlock : 0;
    if (k == 0 || kind == kSelNone) {
      fail_push(in, ERR_INVALID_ARGUMENT);
      return;
    }
    sel_set_kind(in.text, s, k, v == "NBLOCK");
  }
  char out[16] = {};  // a short answer; the empty string when nothing applies
  const PosRecord* b = s->begin;
  auto put = [&out](std::string_view v) { v.copy(out, sizeof out - 1); };
  switch (letter) {
    case 'T':
      put(kind_name(sel_kind(s)));
      break;
    case 'I':
      if (kind) put((b->kind[2] & kSelExclusive) ? "0" : "1");
      break;
    case 'P':
      if (kind) {
        out[0] = (b->kind[2] & kSelBeginAnchor) ? 'B' : 'E';
        out[1] = (b->kind[2] & kSelBeginColAnchor) ? 'B' : 'E';
      }
      break;
    case 'S':
      if (kind) put(sel_single(s) ? "B" : (b->kind[3] & kMarkFollow) ? "C" : "E");
      break;
    case 'U':
      if (kind && (b->kind[3] & kMarkP)) put("P");
      break;
    case 'W':
      std::snprintf(out, sizeof out, "%d", kind ? sel_buffer(s)->record_len : 0);
      break;
  }
  vm_push_cstr(in, out);
}

// begin_select and end_select: [sel]: the cursor to the begin or end mark; rc.
void bi_begin_select(Interp& in) {
  SelectionMarks* s = only_sel(in, true);
  if (!s || !bi_need_view(in)) return;
  sel_update_active(in.text, view_current(in.text));
  vm_set_rc_or_raise(in, sel_goto_mark(in.text, s, false));
}
void bi_end_select(Interp& in) {
  SelectionMarks* s = only_sel(in, true);
  if (!s || !bi_need_view(in)) return;
  sel_update_active(in.text, view_current(in.text));
  vm_set_rc_or_raise(in, sel_goto_mark(in.text, s, true));
}

// get_selinfo: [sel], then a group of three or four variables: begin column,
// end column, buffer handle [, buffer name]; rc.
void bi_get_selinfo(Interp& in) {
  int32_t n = 0, nvars = 0;
  uint32_t vars[4] = {};
  if (!bi_count(in, 0, 1, &n)) return;
  if (!bi_var_group(in, 3, 4, vars, &nvars)) return;
  SelectionMarks* s = sel_arg(in, n, 0, true);
  if (!s) return;
  core_drop(in, n);
  sel_update_active(in.text, view_current(in.text));
  if (sel_kind(s) == kSelNone) {
    vm_raise_error(in, ERR_TEXT_NOT_SELECTED);
    return;
  }
  const BufferRec* b = sel_buffer(s);
  var_store_int(in, vars[0], s->begin->column + 1);
  var_store_int(in, vars[1], (sel_single(s) ? s->begin : s->end)->column + 1);
  var_store_int(in, vars[2], b->handle);
  if (nvars == 4) var_store_bytes(in, vars[3], b->name.text, b->name.len);
  vm_set_rc(in, 0);
}

// fill_selection: fill [, sel]: the selected text overwritten with fill's first byte.
void bi_fill_selection(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  const std::string_view f = bi_arg(in, n, 0);
  if (f.empty()) {
    bi_fail(in, n, ERR_INVALID_ARGUMENT);
    return;
  }
  const uint8_t fill = static_cast<uint8_t>(f[0]);
  SelectionMarks* s = sel_arg(in, n, 1, false);
  if (!s) return;
  core_drop(in, n);
  if (!prepare(in, s, kAnyKind)) return;
  BufferRec* b = sel_buffer(s);
  finish(in, s, b, sel_fill(in.text, s, fill));
}

// delete_selection: [sel].
void bi_delete_selection(Interp& in) {
  operate(in, kAnyKind, false, [&in](SelectionMarks* s, PosRecord* v) {
    const int32_t rc = sel_delete(in.text, s, v);
    in.text.curline.redraw |= kRedrawLineField;
    return rc;
  });
}

// shift_selection_left and shift_selection_right: [sel].
void bi_shift_selection_left(Interp& in) {
  operate(in, kAnyKind, false, [&in](SelectionMarks* s, PosRecord*) { return sel_shift(in.text, s, -1); });
}
void bi_shift_selection_right(Interp& in) {
  operate(in, kAnyKind, false, [&in](SelectionMarks* s, PosRecord*) { return sel_shift(in.text, s, 1); });
}

// copy_to_cursor: [sel]: a selection that follows the cursor with flag 8 keeps
// its mark flags.
void bi_copy_to_cursor(Interp& in) {
  SelectionMarks* s = only_sel(in, false);
  if (!s) return;
  PosRecord* v = bi_need_view(in);
  if (!v) return;
  const bool keep = (s->begin->kind[3] & (kMarkFollow | kMarkP)) == (kMarkFollow | kMarkP);
  if (!prepare(in, s, kAnyKind, keep)) return;
  finish(in, s, v->buffer, sel_copy_to_cursor(in.text, s, v));
}

// overlay_block_selection and adjust_block_selection: [sel]: a BLOCK over the cursor, its old place blanked
// (overlay) or kept (adjust).
void bi_overlay_block_selection(Interp& in) {
  operate(in, kSelBlock, true, [&in](SelectionMarks* s, PosRecord* v) { return block_overlay(in.text, s, v, true); });
}
void bi_adjust_block_selection(Interp& in) {
  operate(in, kSelBlock, true, [&in](SelectionMarks* s, PosRecord* v) { return block_overlay(in.text, s, v, false); });
}

// duplicate_selection: [sel] -> the handle of a copy (an empty argument: the active
// selection's own handle); rc.
void bi_duplicate_selection(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  if (n == 1 && bi_arg(in, n, 0).empty()) {
    core_drop(in, n);
    vm_set_rc(in, 0);
    vm_push_int(in, sel_handle(sel_active(in.text)));
    return;
  }
  const uint32_t before = in.catches.unwinds;
  SelectionMarks* s = sel_arg(in, n, 0, true);
  if (!s) {
    if (in.catches.unwinds == before) vm_push_view(in, {});
    return;
  }
  core_drop(in, n);
  SelectionMarks* d = sel_duplicate(in.text, s);
  if (!d) {
    vm_set_rc(in, ERR_TOO_MANY_SELECTIONS);
    vm_push_view(in, {});
    return;
  }
  vm_set_rc(in, 0);
  vm_push_int(in, sel_handle(d));
}

// show_selection: [sel]: it becomes the active selection; rc.
void bi_show_selection(Interp& in) {
  SelectionMarks* s = only_sel(in, true);
  if (!s) return;
  sel_make_active(in.text, s);
  vm_set_rc(in, 0);
}

// move_to_cursor: [sel].
void bi_move_to_cursor(Interp& in) {
  operate(in, kAnyKind, true, [&in](SelectionMarks* s, PosRecord* v) { return sel_move_to_cursor(in.text, s, v); });
}

// select_match: [sel]: the last search match becomes the selection.
void bi_select_match(Interp& in) {
  SelectionMarks* s = only_sel(in, false);
  if (!s) return;
  PosRecord* v = bi_need_view(in);
  if (!v) return;
  line_flush_current(in.text);
  sel_select_match(in.text, s, v);
}

// begin_select_compare and end_select_compare: [sel] -> the order of the cursor and the mark.
void bi_begin_select_compare(Interp& in) { compare_with(in, false); }
void bi_end_select_compare(Interp& in) { compare_with(in, true); }

// copy_to_clipboard: [sel]: the selection's text to the clipboard; rc.
void bi_copy_to_clipboard(Interp& in) {
  SelectionMarks* s = only_sel(in, true);
  if (!s) return;
  if (!prepare(in, s, kAnyKind, true)) return;
  line_flush_if(in.text, sel_buffer(s));
  int64_t size = 0;
  int32_t lines = 0;
  int32_t rc = sel_clip_size(in.text, s, &size, &lines);
  std::string text;
  if (rc == 0) rc = sel_clip_text(in.text, s, text, size);
  if (rc == 0) {
    char header[48];
    const uint8_t k = sel_kind(s);
    if (k == kSelBlock)
      std::snprintf(header, sizeof header, "pid=%d block %d", static_cast<int>(getpid()),
                    static_cast<int>(s->end->column - s->begin->column + 1));
    else
      std::snprintf(header, sizeof header, "pid=%d %s", static_cast<int>(getpid()), k == kSelLine ? "line" : "char");
    rc = clip_put_text(in, header, text);
  }
  vm_set_rc_or_raise(in, rc);
}
