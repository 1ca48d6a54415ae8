// Built-ins of the current-line layer: cursor moves, typing keys, whole-line
// operations, points, reading text and undo. Each is thin: it takes its
// arguments off the stack, makes sure there is a view (the fatal -2073
// otherwise) and calls one operation of text/curline.h.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/opcode_handlers.h"
#include "macro/stack.h"
#include "macro/varheap.h"
#include "macro/window_port.h"
#include "text/curline.h"
#include "text/tabs.h"
#include "text/text_state.h"
#include "text/undo.h"

namespace {

// The caret built-ins take an editor window with a view, or a text box
// through the window layer; any other object gives the fatal -2073. True
// when the editor path is to run.
bool editor_or_text_box(Interp& in, TextBoxKey key) {
  TextWindow* w = window_current(in.text);
  if (w && w->view && w->view->buffer) return true;
  if (w && window_is_text_box(w)) {
    const int32_t rc = window_textbox_key(in, w, key);
    if (rc < 0) vm_raise_fatal(in, rc);
    return false;
  }
  vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  return false;
}

// What the key dispatch does before a command: the current line goes to the
// store and the open undo step closes.
void prepare_command(TextState& ts) {
  line_flush_current(ts);
  if (PosRecord* v = view_current(ts)) undo_checkpoint(ts, v, v->buffer);
}

bool on_top_line(const PosRecord* v) { return v->block == v->buffer->first_block && v->index == 0; }

// The line moves: count (decimal, default 1) and an optional stop column.
void cursor_lines(Interp& in, PosStepFn step) {
  int32_t n = 0;
  if (!bi_count(in, 0, 2, &n)) return;
  int32_t count = 1, stop = 0;
  if (n >= 1 && !bi_arg_int_decimal(in, n, 0, &count)) return;
  if (n >= 2 && !bi_arg_int(in, n, 1, &stop)) return;
  core_drop(in, n);
  if (!bi_need_view(in)) return;
  LineStop at;
  if (n >= 2 && stop != 0) at = LineStop{stop > 0 ? 1 : 2, std::abs(stop)};
  vm_set_rc(in, view_cursor_lines(in.text, step, count, at));
}

}  // namespace

// ---- whole lines ---------------------------------------------------------------------

// insert_line: text.
void bi_insert_line(Interp& in) {
  if (!core_have(in, 1)) return;
  LStrLine text;
  text.assign(core_view(in, 0));
  core_drop(in, 1);
  if (!bi_need_view(in)) return;
  line_insert_after_cursor(in.text, text.text, text.len);  // a failed insert is not reported
}

// get_line: variable operand.
void bi_get_line(Interp& in) {
  const uint32_t var = vm_fetch_var_operand(in);
  if (var == 0 || !bi_need_view(in)) return;
  LStrLine text;
  if (line_load_current(in.text) == 0) text.assign(in.text.curline.line.text.view());
  var_store_bytes(in, var, text.text, text.len);
}

// delete_line.
void bi_delete_line(Interp& in) {
  if (!bi_need_view(in)) return;
  vm_set_rc(in, line_delete_current(in.text));
}

// replace_line: text.
void bi_replace_line(Interp& in) {
  if (!core_have(in, 1)) return;
  LStrLine text;
  text.assign(core_view(in, 0));
  core_drop(in, 1);
  if (!bi_need_view(in)) return;
  line_replace_current(in.text, text.text, text.len);
}

// ---- moves -----------------------------------------------------------------------------

// top_of_buffer.
void bi_top_of_buffer(Interp& in) {
  if (!bi_need_view(in)) return;
  view_top_of_buffer(in.text);
}

// bottom_of_buffer.
void bi_bottom_of_buffer(Interp& in) {
  if (!bi_need_view(in)) return;
  view_bottom_of_buffer(in.text);
}

// cursor_up and cursor_down: [count [, stop column]]; rc.
void bi_cursor_up(Interp& in) { cursor_lines(in, pos_prev_line); }
void bi_cursor_down(Interp& in) { cursor_lines(in, pos_next_line); }

// page_up and page_down; rc.
void bi_page_up(Interp& in) {
  if (!bi_need_view(in)) return;
  vm_set_rc(in, view_page(in.text, pos_prev_line));
}
void bi_page_down(Interp& in) {
  if (!bi_need_view(in)) return;
  vm_set_rc(in, view_page(in.text, pos_next_line));
}

// begin_line, end_line, cursor_left and cursor_right.
void bi_begin_line(Interp& in) {
  if (editor_or_text_box(in, TextBoxKey::Home)) cursor_begin_line(in.text);
}
void bi_end_line(Interp& in) {
  if (editor_or_text_box(in, TextBoxKey::End)) cursor_end_line(in.text);
}
void bi_cursor_left(Interp& in) {
  if (editor_or_text_box(in, TextBoxKey::Left)) cursor_left(in.text);
}
void bi_cursor_right(Interp& in) {
  if (editor_or_text_box(in, TextBoxKey::Right)) cursor_right(in.text);
}

// backspace and delete_char.
void bi_backspace(Interp& in) {
  if (editor_or_text_box(in, TextBoxKey::Backspace)) line_backspace(in.text);
}
void bi_delete_char(Interp& in) {
  if (editor_or_text_box(in, TextBoxKey::Delete)) line_delete_char(in.text);
}

// next_tab_stop and prev_tab_stop.
void bi_next_tab_stop(Interp& in) {
  if (bi_need_view(in)) cursor_next_tab_stop(in.text);
}
void bi_prev_tab_stop(Interp& in) {
  if (bi_need_view(in)) cursor_prev_tab_stop(in.text);
}

// set_line_col: offset, y. The row is the pixel y in text rows of the window.
void bi_set_line_col(Interp& in) {
  if (!core_have(in, 2)) return;
  int32_t offset = 0, y = 0;
  if (!bi_arg_int(in, 2, 0, &offset) || !bi_arg_int(in, 2, 1, &y)) return;
  core_drop(in, 2);
  PosRecord* v = bi_need_view(in);
  if (!v) return;
  TextWindow* w = window_current(in.text);
  const int32_t height = std::max(w->rows, 1);
  const int32_t lh = std::max(window_line_height(in, w), 1);
  v->row = y < 0 ? 0 : std::clamp(y / lh, 0, height - 1);
  v->display[0] = std::max(offset, 0);
  view_fix_rows(in.text, v, v->buffer);
  v->buffer->redraw = 1;
  in.text.curline.redraw |= 0x2002;
}

// ---- points ----------------------------------------------------------------------------

// point: ["P", "L" or "F"] -> the cursor line's point (and zero-line
// count), its line number, or its line number in the file (a line held as
// several pieces counting once).
void bi_point(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  char letter = 'P';
  if (n == 1 && !bi_arg_letter(in, n, 0, "PLF", &letter)) return;
  core_drop(in, n);
  PosRecord* v = bi_need_view(in);
  if (!v) return;
  line_flush_current(in.text);
  if (letter == 'L') {
    if (v->line < 0) pos_line_number(in.text, v, v->buffer, 1);
    vm_push_int(in, v->line);
    return;
  }
  if (letter == 'F') {
    int32_t line = -1;
    pos_file_line(in.text, v, v->buffer, 1, line);
    vm_push_int(in, line);
    return;
  }
  int64_t point = 0;
  int32_t zero = 0;
  const int32_t rc = pos_get_point(in.text, point, zero, v);
  if (rc < 0) {
    vm_raise_fatal(in, rc);
    return;
  }
  char text[40];
  const int len = zero != 0 ? std::snprintf(text, sizeof text, "%lld %d", static_cast<long long>(point), zero)
                            : std::snprintf(text, sizeof text, "%lld", static_cast<long long>(point));
  vm_push_bytes(in, text, len);
}

// goto_point: point text [, line number]; rc.
void bi_goto_point(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  LStrLine text;
  bi_arg_copy(in, n, 0, &text);
  int32_t line_no = -1;
  if (n == 2 && !bi_arg_int(in, n, 1, &line_no)) return;
  core_drop(in, n);
  PosRecord* v = bi_need_view(in);
  if (!v) return;
  // The words: the point, then the zero-line count.
  const std::string t(text.view());
  char* end = nullptr;
  const long long point = std::strtoll(t.c_str(), &end, 10);
  const long zero = std::strtol(end, &end, 10);
  while (*end == ' ' || *end == '\t') ++end;
  if (end == t.c_str() || *end != '\0' || point < 0 || zero < 0) {
    vm_raise_error(in, ERR_INVALID_POINT);
    return;
  }
  line_flush_current(in.text);
  BufferRec* b = v->buffer;
  if (!view_select_current(in.text)) return;
  if (v->line < 0) pos_line_number(in.text, v, b, 0);
  const int32_t old_line = v->line, old_row = v->row;
  PosRecord q = *v;
  q.buf_next = q.buf_prev = q.win_next = q.win_prev = nullptr;
  int32_t rc = pos_goto_point(in.text, &q, point, static_cast<int32_t>(zero));
  pos_copy_place(v, &q);
  if (v->line < 0) pos_line_number(in.text, v, b, 0);
  // The row follows the lines moved; an unknown distance places it afresh.
  if (old_line >= 0 && v->line >= 0)
    view_set_cursor_row(in.text, old_row + (v->line - old_line), v->line >= old_line ? 1 : -1);
  else
    view_set_cursor_row(in.text, -1, -1);
  b->redraw = 1;
  in.text.curline.redraw |= 0x201a;
  if (rc == 0) {
    const std::string line = on_top_line(v) ? std::string() : line_get_string(in.text, v, b);
    const int64_t byte = point - (v->base + v->offset);  // the point's byte within its line
    v->column = std::max(tab_convert_column(line, static_cast<int32_t>(byte) + 1, 'I', tab_stops_of(b)) - 1, 0);
    if (line_no >= 0) v->line = line_no;
  }
  vm_set_rc_or_raise(in, rc);
}

// get_text: [count [, offset]] -> up to count bytes of text.
void bi_get_text(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 2, &n)) return;
  int32_t count = 1, offset = 0x7fffffff;
  if (n >= 1 && !bi_arg_int(in, n, 0, &count)) return;
  if (n >= 2 && !bi_arg_int(in, n, 1, &offset)) return;
  core_drop(in, n);
  if (!bi_need_view(in)) return;
  count = std::clamp(count, 0, LSTR_CAP_LINE);
  char out[LSTR_CAP_LINE + 1];
  const int32_t got = buf_get_text_at(in.text, count, offset, out);
  vm_push_bytes(in, out, got < 0 ? 0 : got);
}

// reserved_203: reserved.
void bi_reserved_203(Interp& in) { vm_raise_error(in, ERR_ILLEGAL_OPCODE); }

// ---- undo ------------------------------------------------------------------------------

// undo: ["U", "R", "S", "C" or "G"]; rc.
void bi_undo(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  char mode = 'U';
  if (n == 1 && !bi_arg_letter(in, n, 0, "URSCG", &mode)) return;
  core_drop(in, n);
  PosRecord* v = bi_need_view(in);
  if (!v) return;
  BufferRec* b = v->buffer;
  if (mode == 'S') {
    prepare_command(in.text);
    vm_set_rc(in, 0);
    return;
  }
  if (!b->undo_enable && mode != 'R') {
    // Undo off: only the current line's pending edits go.
    CurlineState& cl = in.text.curline;
    if (cl.line.dirty && cl.line.buffer == b) {
      cl.line.dirty = 0;
      if (!b->modified) cl.redraw |= kRedrawCaption;
      b->redraw = 1;
      cl.redraw |= kRedrawCursorLine;
    }
    vm_set_rc(in, 0);
    return;
  }
  prepare_command(in.text);
  v = view_current(in.text);
  const int32_t rc = undo_step(in.text, mode, v, v->buffer);
  if (rc >= 0 || rc == ERR_NOTHING_TO_UNDO || rc == ERR_NOTHING_TO_REDO)
    vm_set_rc(in, rc);  // the result mask, or nothing to undo (redo)
  else
    vm_raise_error(in, rc);
}

// undo_query: ["U" or "R"] -> 0 when a step can be undone (redone), else the code.
void bi_undo_query(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  char mode = 'U';
  if (n == 1 && !bi_arg_letter(in, n, 0, "UR", &mode)) return;
  core_drop(in, n);
  PosRecord* v = bi_need_view(in);
  if (!v) return;
  BufferRec* b = v->buffer;
  if (const CurrentLine& line = in.text.curline.line; b->undo_enable && line.dirty && line.buffer == b) {
    vm_push_int(in, mode == 'U' ? 0 : ERR_NOTHING_TO_REDO);
    return;
  }
  prepare_command(in.text);
  vm_push_int(in, undo_can_step(in.text, mode, view_current(in.text)->buffer));
}
