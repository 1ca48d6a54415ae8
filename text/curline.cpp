// Editing the line under the cursor: see curline.h.

#include "text/curline.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/messages.h"
#include "text/edit_window_port.h"
#include "text/process_port.h"
#include "text/selection.h"
#include "text/store_edit.h"
#include "text/tabs.h"
#include "text/text_state.h"
#include "text/ui_port.h"

CurrentLine& current_line(TextState& ts) { return ts.curline.line; }
ViewSnapshot& view_snap(TextState& ts) { return ts.curline.snap; }
EditSettings& edit_settings(TextState& ts) { return ts.curline.settings; }
uint32_t& redraw_bits(TextState& ts) { return ts.curline.redraw; }

namespace {

bool on_top_line(const PosRecord* p, const BufferRec* b) { return p->block == b->first_block && p->index == 0; }

void set_redraw(TextState& ts, BufferRec* b, uint32_t bits) {
  if (b) b->redraw = 1;
  redraw_bits(ts) |= bits;
}

// Margin and style of the snapshot's window (a window that is not a full
// editor window scrolls to no margin).
int32_t margin_of(TextState& ts, const TextWindow* w) {
  return edit_window_full_editor(w) ? edit_settings(ts).scroll_margin : 0;
}
char style_of(TextState& ts, const TextWindow* w) {
  return edit_window_full_editor(w) ? edit_settings(ts).scroll_style : 'S';
}

// Steps a copy of pos back at most `limit` lines; the number of steps and
// whether it ended on the top-of-file line.
int32_t steps_back(TextState& ts, const PosRecord* pos, BufferRec* b, int32_t limit, bool& at_top) {
  PosRecord c = *pos;
  int32_t k = 0;
  while (k < limit && pos_prev_line(ts, &c, b) == 0) ++k;
  at_top = on_top_line(&c, b);
  return k;
}

void fix_one(TextState& ts, PosRecord* p, BufferRec* b) {
  int32_t row = p->row;
  if (!view_shows_top_line(ts, p)) {
    if (p->line < 1) {
      bool at_top = false;
      int32_t k = steps_back(ts, p, b, row, at_top);
      if (at_top) --k;
      row = std::max(k, 0);
    } else if (p->line < row + 1) {
      row = p->line - 1;
    }
  } else {
    if (p->line < 0) {
      bool at_top = false;
      row = steps_back(ts, p, b, row, at_top);
    } else if (p->line < row) {
      row = p->line;
    }
  }
  if (row != p->row) {
    p->row = row;
    set_redraw(ts, b, kRedrawCaret);
  }
}

}  // namespace

// ---- snapshot and the current line ------------------------------------------------

bool view_select(TextState& ts, TextWindow* w) {
  view_snap(ts) = ViewSnapshot{};
  view_snap(ts).window = w;
  if (!w || !w->view || !w->view->buffer) return false;
  view_snap(ts).view = w->view;
  view_snap(ts).buffer = w->view->buffer;
  view_snap(ts).height = std::max(w->rows, 1);
  view_snap(ts).width = w->columns;
  return true;
}

bool view_select_current(TextState& ts) { return view_select(ts, window_current(ts)); }

int32_t window_height_current(TextState& ts) {
  TextWindow* w = window_current(ts);
  return w ? std::max(w->rows, 1) : 1;
}

int32_t line_load_current(TextState& ts) {
  PosRecord* v = view_current(ts);
  if (current_line(ts).dirty && current_line(ts).view == v) return 0;
  if (current_line(ts).dirty) line_flush_current(ts);  // another view's edits first
  if (current_line(ts).dirty) return ERR_NOT_ALLOWED_ON_OBJECT;
  if (!v || !v->buffer) return ERR_NOT_ALLOWED_ON_OBJECT;
  current_line(ts).view = v;
  current_line(ts).buffer = v->buffer;
  if (on_top_line(v, v->buffer)) {
    current_line(ts).text.clear();
    return 0;
  }
  int32_t n = line_get_text_n(ts, current_line(ts).text.text, LSTR_CAP_LINE, v, v->buffer);
  if (n < 0) {
    current_line(ts).text.clear();
    return n;
  }
  current_line(ts).text.len = std::min(n, LSTR_CAP_LINE);
  return 0;
}

void line_mark_dirty(TextState& ts) {
  BufferRec* b = current_line(ts).buffer;
  if (b && !b->modified && !current_line(ts).dirty) set_redraw(ts, b, kRedrawCaption);
  current_line(ts).dirty = 1;
}

int32_t line_flush_current(TextState& ts) {
  if (!current_line(ts).dirty) return 0;
  PosRecord* v = current_line(ts).view;
  BufferRec* b = current_line(ts).buffer;
  if (!v || !b) {
    current_line(ts).dirty = 0;
    return 0;
  }
  if (!b->modified) {
    TextWindow* w = window_record(ts, v->owner);
    if (edit_window_full_editor(w)) set_redraw(ts, b, kRedrawCaption);
  }
  // Clean before the write, so that nothing the store calls flushes again.
  current_line(ts).dirty = 0;
  int32_t rc = line_replace_text(ts, current_line(ts).text.text, current_line(ts).text.size(), v, b);
  if (rc) {
    current_line(ts).dirty = 1;  // keep the edits: nothing is lost
    ui_show_error(ts, rc);
  }
  return rc;
}

void line_flush_if(TextState& ts, const BufferRec* buf) {
  if (current_line(ts).dirty && current_line(ts).buffer == buf) line_flush_current(ts);
}

// ---- rows -----------------------------------------------------------------------------

bool view_shows_top_line(TextState& ts, const PosRecord* pos) {
  if (!edit_settings(ts).show_top_line) return false;
  TextWindow* w = pos->owner > 0 ? window_record(ts, pos->owner) : nullptr;
  if (!w || !pos->win_next) return true;
  return edit_window_full_editor(w);
}

void view_check_row(TextState& ts, PosRecord* view) {
  TextWindow* w = window_record(ts, view->owner);
  int32_t h = w ? std::max(w->rows, 1) : window_height_current(ts);
  if (view->row >= h) set_redraw(ts, view->buffer, kRedrawWindow);
}

void view_check_row_obj(TextState& ts, TextWindow* w) {
  if (w && w->view) view_check_row(ts, w->view);
}

void view_clamp_row(TextState& ts, PosRecord* view) {
  TextWindow* w = window_record(ts, view->owner);
  int32_t h = w ? std::max(w->rows, 1) : window_height_current(ts);
  view->row = std::min(view->row, h - 1);
}

void view_fix_rows(TextState& ts, PosRecord* view, BufferRec* buf) {
  if (view) {
    fix_one(ts, view, buf);
    return;
  }
  PosRecord* head = buf->pos_ring;
  if (!head) return;
  PosRecord* p = head;
  do {
    fix_one(ts, p, buf);
    p = p->buf_next;
  } while (p != head);
}

// ---- cursor column and rows ---------------------------------------------------------------

namespace {

bool blank(uint8_t c) { return c == ' ' || c == '\t'; }

int step_dir(PosStepFn step) { return step == pos_prev_line ? -1 : 1; }

std::string_view line_view(TextState& ts) { return current_line(ts).text.view(); }

// Display width of a text under the stops that apply.
int32_t shown_width(TextState& ts, std::string_view t) { return tab_convert_column(t, 0, 'L', tab_stops_current(ts)); }

// Whether a line qualifies for the column stop of a line move.
bool stop_here(TextState& ts, std::string_view t, LineStop stop) {
  if (stop.mode == 1) return shown_width(ts, t) >= stop.col;
  LStrLine e;
  tab_expand_range(e, e.cap, t, 1, stop.col, 'E', tab_stops_current(ts));
  for (char c : e.view())
    if (c != ' ') return true;
  return false;
}

// An indentation of n columns: tabs and blanks when the buffer indents with
// tabs, else blanks.
std::string make_indent(int32_t n, const BufferRec* b) {
  std::string s;
  if (n <= 0) return s;
  int32_t col = 1;
  if (b->indent_tabs && b->record_len == 0 && b->no_tab_expand != kTabsOneColumn) {
    TabStops ts = tab_stops_of(b);
    for (;;) {
      int idx = 0;
      int32_t next = tab_next_stop(col, ts, idx);
      if (next - 1 > n) break;
      s += '\t';
      col = next;
    }
  }
  s.append(static_cast<size_t>(std::max(n - col + 1, 0)), ' ');
  return s;
}

}  // namespace

BufferRec* view_set_cursor_col(TextState& ts, int32_t col) {
  // The current window's view, never an older snapshot: a window switch
  // between two moves must not move the cursor of the window left behind.
  PosRecord* v = view_current(ts);
  if (!v) return nullptr;
  v->column = std::clamp(col, 0, kMaxColumn);
  set_redraw(ts, v->buffer, kRedrawCaret | kRedrawColField);
  return v->buffer;
}

void view_place_row(TextState& ts, int32_t row, int direction, PosRecord* pos) {
  TextWindow* w = view_snap(ts).window;
  const int32_t H = std::max(view_snap(ts).height, 1), M = margin_of(ts, w), mid = H / 2;
  const char S = style_of(ts, w);
  set_redraw(ts, pos->buffer, kRedrawCaret | kRedrawLineField);
  if (row >= 0 && (direction >= 0 || row >= M)) {
    const int32_t limit = std::max(H - M - 1, mid);
    if ((row > limit && direction > 0) || row >= H) {
      redraw_bits(ts) |= kRedrawWindow;
      row = S == 'C' ? mid : limit;
    } else if (redraw_bits(ts) & kRedrawCursorLine) {
      redraw_bits(ts) |= kRedrawWindow;
    }
    pos->row = row;
  } else {
    redraw_bits(ts) |= kRedrawWindow;
    pos->row = S == 'C' ? mid : std::min(mid, M);
    view_fix_rows(ts, pos, pos->buffer);
    if (S == 'C') redraw_bits(ts) |= kRedrawCaret | kRedrawLineField;
  }
  if (redraw_bits(ts) & kRedrawCursorLine) redraw_bits(ts) |= kRedrawLines;
}

void view_show_row(TextState& ts, PosRecord* view, int direction) {
  const ViewSnapshot saved = view_snap(ts);
  if (view_select(ts, window_record(ts, view->owner)) && view_snap(ts).view == view)
    view_place_row(ts, view->row, direction, view);
  view_snap(ts) = saved;
}

void view_set_cursor_row(TextState& ts, int32_t row, int direction) {
  if (view_snap(ts).view) view_place_row(ts, row, direction, view_snap(ts).view);
}

// ---- line moves --------------------------------------------------------------------------

namespace {

// Moves of at least this many lines without a column stop go by line number.
constexpr int32_t kJumpLines = 64;

// A long move as a jump to the line it ends on: the blocks' line counts skip
// whole pages, where stepping costs a page look-up per line (a jump through
// a large file). It stops where stepping would: on the last line with
// -2024, on the top-of-file line with -2025; c is left as it was on any other
// error. False when c's line number is not known without counting from the
// top; nothing has moved then.
bool jump_lines(TextState& ts, PosRecord& c, BufferRec* b, int dir, int32_t n, int32_t* moved, int32_t& rc) {
  if (pos_line_number(ts, &c, b, 0) != 0 || c.line < 0) return false;
  const int64_t from = c.line, want = from + static_cast<int64_t>(dir) * n;
  PosRecord to = c;
  if (want < 0) {
    rc = pos_goto_line(ts, 0, &to, b);
    if (rc == 0) rc = ERR_TOP_OF_FILE;
  } else {
    rc = pos_goto_line(ts, static_cast<int32_t>(std::min<int64_t>(want, INT32_MAX)), &to, b);
  }
  if (rc != 0 && rc != ERR_BOTTOM_OF_FILE && rc != ERR_TOP_OF_FILE) return true;
  if (moved) *moved += static_cast<int32_t>(to.line - from);
  pos_copy_place(&c, &to);
  return true;
}

}  // namespace

int32_t view_step_lines(TextState& ts, PosStepFn step, int32_t n, int32_t* moved, LineStop stop) {
  PosRecord* v = view_snap(ts).view;
  BufferRec* b = view_snap(ts).buffer;
  if (!v) return ERR_NOT_ALLOWED_ON_OBJECT;
  PosRecord c = *v;
  const int dir = step_dir(step);
  int32_t rc = 0;
  if (!stop.mode && n >= kJumpLines && (step == pos_next_line || step == pos_prev_line) &&
      jump_lines(ts, c, b, dir, n, moved, rc)) {
    pos_copy_place(v, &c);
    return rc;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (stop.mode && !on_top_line(&c, b)) {
      const uint8_t* t = nullptr;
      int32_t len = line_get_ptr(ts, t, &c, b);
      if (len < 0) {
        rc = len;
        break;
      }
      if (stop_here(ts, std::string_view(reinterpret_cast<const char*>(t), static_cast<size_t>(len)), stop)) break;
    }
    rc = step(ts, &c, b);
    if (rc) break;
    if (moved) *moved += dir;
  }
  pos_copy_place(v, &c);
  return rc;
}

int32_t view_move_lines(TextState& ts, PosStepFn step, int32_t n, LineStop stop) {
  if (!view_snap(ts).view) return ERR_NOT_ALLOWED_ON_OBJECT;
  int32_t moved = view_snap(ts).view->row;
  int32_t rc = view_step_lines(ts, step, n, &moved, stop);
  view_set_cursor_row(ts, moved, step_dir(step));
  return rc;
}

int32_t view_cursor_lines(TextState& ts, PosStepFn step, int32_t n, LineStop stop) {
  line_flush_current(ts);
  if (!view_select_current(ts)) return ERR_NOT_ALLOWED_ON_OBJECT;
  const int32_t row = view_snap(ts).view->row;
  int32_t rc = view_move_lines(ts, step, n, stop);
  if (!stop.mode && rc == 0 && n >= 0 && view_snap(ts).view->row == row && view_snap(ts).window) {
    view_snap(ts).window->scroll_count += step_dir(step) * n;
    view_snap(ts).window->scroll_row = row;
  }
  return rc;
}

int32_t view_page(TextState& ts, PosStepFn step) {
  line_flush_current(ts);
  if (!view_select_current(ts)) return ERR_NOT_ALLOWED_ON_OBJECT;
  PosRecord* v = view_snap(ts).view;
  BufferRec* b = view_snap(ts).buffer;
  const int32_t H = view_snap(ts).height;
  int32_t moved = 0;
  int32_t rc = view_step_lines(ts, step, std::max(H - 1, 1), &moved);
  if (rc == ERR_BOTTOM_OF_FILE) {
    v->row = std::min(v->row + moved, H - 1);
    set_redraw(ts, b, kRedrawCaret);
  } else if (rc == 0 || rc == ERR_TOP_OF_FILE) {
    if (rc) set_redraw(ts, b, kRedrawCaret);
    if (step == pos_prev_line && on_top_line(v, b)) {
      if (pos_next_line(ts, v, b) == 0) {
        v->row = 1;
      } else {
        v->row = 0;
      }
      set_redraw(ts, b, kRedrawCaret);
    }
    view_fix_rows(ts, v, b);
  }
  set_redraw(ts, b, kRedrawWindow | kRedrawLineField);
  return rc;
}

int32_t view_top_of_buffer(TextState& ts) {
  line_flush_current(ts);
  if (!view_select_current(ts)) return ERR_NOT_ALLOWED_ON_OBJECT;
  PosRecord* v = view_snap(ts).view;
  BufferRec* b = view_snap(ts).buffer;
  int32_t rc = pos_first_line(ts, v, b);
  const bool top = on_top_line(v, b);
  if (view_shows_top_line(ts, v))
    v->row = top ? 0 : 1;
  else
    v->row = top ? -1 : 0;
  cursor_begin_line(ts);
  set_redraw(ts, b, kRedrawWindow | kRedrawLineField);
  return rc == ERR_BOTTOM_OF_FILE ? 0 : rc;
}

int32_t view_bottom_of_buffer(TextState& ts) {
  line_flush_current(ts);
  if (!view_select_current(ts)) return ERR_NOT_ALLOWED_ON_OBJECT;
  int32_t rc = pos_last_line(ts, view_snap(ts).view, view_snap(ts).buffer);
  if (rc) return rc;
  const int32_t H = view_snap(ts).height;
  rc = view_move_lines(ts, pos_prev_line, H);
  if (rc && rc != ERR_TOP_OF_FILE && rc != ERR_BOTTOM_OF_FILE) return rc;
  rc = view_move_lines(ts, pos_next_line, H);
  if (rc && rc != ERR_TOP_OF_FILE && rc != ERR_BOTTOM_OF_FILE) return rc;
  cursor_end_line(ts);
  return 0;
}

// ---- cursor within the line ---------------------------------------------------------------

void cursor_begin_line(TextState& ts) { view_set_cursor_col(ts, 0); }

void cursor_end_line(TextState& ts) {
  if (line_load_current(ts)) return;
  view_set_cursor_col(ts, shown_width(ts, line_view(ts)));
}

void cursor_left(TextState& ts) {
  if (line_load_current(ts)) return;
  PosRecord* v = view_current(ts);
  view_set_cursor_col(ts, line_col_char_start(line_view(ts), v->column, tab_stops_current(ts)));
}

void cursor_right(TextState& ts) {
  if (line_load_current(ts)) return;
  PosRecord* v = view_current(ts);
  view_set_cursor_col(ts, line_col_next_char(line_view(ts), v->column, tab_stops_current(ts)));
}

namespace {
// The stops the stop built-ins walk: up to a 0 entry or the 30th; 1024 counts.
int stop_count(const BufferRec* b) {
  int n = 0;
  while (n < kTabStopCount && b->tab_stops[n] > 0) ++n;
  return n;
}
}  // namespace

void cursor_next_tab_stop(TextState& ts) {
  PosRecord* v = view_current(ts);
  if (!v || !v->buffer) return;
  const BufferRec* b = v->buffer;
  const int n = stop_count(b);
  for (int i = 0; i < n; ++i)
    if (b->tab_stops[i] > v->column + 1) {
      view_set_cursor_col(ts, b->tab_stops[i] - 1);
      return;
    }
}

void cursor_prev_tab_stop(TextState& ts) {
  PosRecord* v = view_current(ts);
  if (!v || !v->buffer) return;
  const BufferRec* b = v->buffer;
  const int n = stop_count(b);
  if (n == 0) return;
  int32_t stop = b->tab_stops[n - 1];
  for (int i = 1; i < n; ++i)
    if (b->tab_stops[i] >= v->column + 1) {
      stop = b->tab_stops[i - 1];
      break;
    }
  view_set_cursor_col(ts, stop - 1);
}

// ---- typing ---------------------------------------------------------------------------------

namespace {

// The bytes of the next line for a join, and its trailing blanks kept aside.
struct NextLine {
  bool present = false;
  std::string text, kept;
  int32_t join = -1;  // first byte that is not a blank or tab, -1 none
};

int32_t read_next_line(TextState& ts, PosRecord& nx, BufferRec* b, NextLine& out) {
  int32_t rc = pos_next_line(ts, &nx, b);
  if (rc == ERR_BOTTOM_OF_FILE) return 0;
  if (rc) return rc;
  out.present = true;
  out.text = line_get_string(ts, &nx, b);
  std::string& t = out.text;
  if (b->record_len == 0) {
    size_t e = t.size();
    while (e > 0 && blank(static_cast<uint8_t>(t[e - 1]))) --e;
    out.kept = t.substr(e);
    t.resize(e);
  } else {
    if (!t.empty() && static_cast<uint8_t>(t.back()) == b->eol[1]) t.pop_back();
    if (!t.empty() && static_cast<uint8_t>(t.back()) == b->eol[0]) t.pop_back();
  }
  const int32_t lm = b->margins[0];
  for (size_t i = 0; i < t.size(); ++i) {
    if (b->record_len != 0 && static_cast<int32_t>(i) >= lm - 1) {
      out.join = static_cast<int32_t>(i);
      break;
    }
    if (!blank(static_cast<uint8_t>(t[i]))) {
      out.join = static_cast<int32_t>(i);
      break;
    }
  }
  return 0;
}

// 0-based display column of the 1-based byte offset i (i = length + 1: the end).
int32_t col_of(TextState& ts, std::string_view t, int32_t i) {
  return tab_convert_column(t, i, 'I', tab_stops_current(ts)) - 1;
}

// Positions that track columns on the cursor line (selection marks, other
// views) follow a change of it: `old` became `now`, and the bytes of `old`
// from byte `tail` (1-based) on are the end of `now` unchanged. Each run of
// text between tabs moves by its own amount (a tab may take up or give back
// the change), so the runs are adjusted from the last one to the first, each
// by what it moves more than the run before it.
void follow_change(TextState& ts, std::string_view old, std::string_view now, int32_t tail) {
  PosRecord* at = current_line(ts).view;
  BufferRec* buf = current_line(ts).buffer;
  if (!at || !buf || !buf->pos_ring) return;
  bool any = false;  // most lines have no marks: skip the column walks
  const PosRecord* q = buf->pos_ring;
  do {
    any = q != at && q->kind[0] && q->block == at->block && q->index == at->index;
    q = q->buf_next;
  } while (!any && q != buf->pos_ring);
  if (!any) return;
  const int32_t grow = static_cast<int32_t>(now.size()) - static_cast<int32_t>(old.size());
  struct Run {
    int32_t col, shift;  // old display column of its first byte, and how far it moves
  };
  std::vector<Run> runs;
  auto add = [&](int32_t k) { runs.push_back({col_of(ts, old, k), col_of(ts, now, k + grow) - col_of(ts, old, k)}); };
  add(tail);
  for (int32_t k = tail; k <= static_cast<int32_t>(old.size()); ++k)
    if (old[static_cast<size_t>(k - 1)] == '\t') add(k + 1);
  for (size_t i = runs.size(); i-- > 0;) {
    const int32_t d = runs[i].shift - (i ? runs[i - 1].shift : 0);
    if (d > 0) marks_adjust_columns(ts, runs[i].col, d, 0, at, buf);
    if (d < 0) marks_adjust_columns(ts, runs[i].col + d, d, 0, at, buf);  // columns before the run went
  }
}

// Pads a short line with tabs (then blanks) up to the cursor column.
void pad_with_tabs(TextState& ts, LStrLine& L, int32_t col) {
  std::string padded(L.view());
  padded.append(static_cast<size_t>(std::max(col, 0) / kTabDefaultWidth + 1), '\t');
  LStrLine out;
  tab_expand_range(out, out.cap, padded, 1, col, 'S', tab_stops_current(ts));
  L = out;
}

// Wraps the current line at the right margin after a typed byte at p.
int32_t wrap_line(TextState& ts, int32_t p, int32_t right, bool has_tabs) {
  PosRecord* V = view_snap(ts).view;
  BufferRec* B = view_snap(ts).buffer;
  LStrLine& L = current_line(ts).text;
  const int32_t lm = B->margins[0];
  const int32_t col = V->column;

  PosRecord nx = *V;
  nx.buf_next = nx.buf_prev = nx.win_next = nx.win_prev = nullptr;
  NextLine next;
  int32_t rc = read_next_line(ts, nx, B, next);
  if (rc) {
    ui_show_error(ts, rc);
    return rc;
  }

  // Break point: the start of the word that crosses the margin.
  const std::string_view t = L.view();
  const int32_t len = static_cast<int32_t>(t.size());
  int32_t b0 = has_tabs ? tab_convert_column(t, right + 1, 'P', tab_stops_current(ts)) - 1 : right;
  b0 = std::clamp(b0, 0, len);
  int32_t b = b0;
  if (B->record_len == 0) {
    while (b < len && blank(static_cast<uint8_t>(t[b]))) ++b;
    if (b > lm) {
      int32_t w = b;
      while (w > 0 && !blank(static_cast<uint8_t>(t[w - 1]))) --w;
      b = w > lm ? w : b0;
    }
  }

  const std::string indent = make_indent(lm - 1, B);
  std::string nl = indent + std::string(t.substr(static_cast<size_t>(b)));
  const int32_t break_col = col_of(ts, t, b + 1);
  L.len = b;
  if ((B->wrap_flags & 5) && B->record_len == 0)
    while (nl.size() > indent.size() && blank(static_cast<uint8_t>(nl.back()))) nl.pop_back();
  bool added_blank = false;
  if (B->record_len == 0 && (nl.empty() || !blank(static_cast<uint8_t>(nl.back())))) {
    nl += ' ';
    added_blank = true;
  }

  bool joined = false;
  if (next.present && next.join >= 0 && edit_settings(ts).insert_mode == 1 &&
      nl.size() + (next.text.size() - static_cast<size_t>(next.join) + 1) + next.kept.size() + 1 < kMaxLineBytes) {
    std::string cand = nl + next.text.substr(static_cast<size_t>(next.join));
    if (shown_width(ts, cand) <= right) {
      nl = cand + next.kept;
      joined = true;
    }
  }
  if (!joined && added_blank) nl.pop_back();

  if (joined) {
    rc = line_replace_text(ts, nl.data(), static_cast<int32_t>(nl.size()), &nx, B);
  } else {
    PosRecord at = *V;
    at.buf_next = at.buf_prev = at.win_next = at.win_prev = nullptr;
    rc = line_insert_text(ts, nl.data(), static_cast<int32_t>(nl.size()), &at, B);
  }
  if (rc == 0) {
    // Marks on the next line follow its text behind the carried words (its
    // leading blanks went); then marks from the break on go down with the words.
    if (joined) {
      const int32_t jcol = col_of(ts, next.text, next.join + 1);
      const int32_t carried = shown_width(
          ts, std::string_view(nl).substr(0, nl.size() - next.kept.size() - (next.text.size() - next.join)));
      const int32_t d = carried - jcol;
      if (d > 0) marks_adjust_columns(ts, jcol, d, 0, &nx, B);
      if (d < 0) marks_adjust_columns(ts, jcol + d, d, 0, &nx, B);
    }
    marks_adjust_columns(ts, break_col, shown_width(ts, indent), +1, V, B);
  }
  set_redraw(ts, B, kRedrawLines);

  if (p <= b) {  // the typed byte stayed on this line
    if (has_tabs)
      cursor_right(ts);
    else
      view_set_cursor_col(ts, col + 1);
  } else {
    line_flush_current(ts);
    view_move_lines(ts, pos_next_line, 1);
    const int32_t idx = static_cast<int32_t>(indent.size()) + p - b;
    view_set_cursor_col(ts, tab_convert_column(nl, idx, 'I', tab_stops_current(ts)) - 1);
    if (idx != 0) cursor_right(ts);
  }
  if (rc) ui_show_error(ts, rc);
  return rc;
}

}  // namespace

int32_t line_type_char(TextState& ts, uint8_t ch) {
  if (!view_select_current(ts)) return ERR_NOT_ALLOWED_ON_OBJECT;
  PosRecord* V = view_snap(ts).view;
  BufferRec* B = view_snap(ts).buffer;
  if (on_top_line(V, B)) return 0;
  int32_t rc = line_load_current(ts);
  if (rc) return rc;
  LStrLine& L = current_line(ts).text;
  const TabStops stops = tab_stops_current(ts);
  bool has_tabs = ch == '\t' || L.view().find('\t') != std::string_view::npos;
  const int32_t col = V->column;
  int32_t p = has_tabs ? line_col_to_pos_split_tab(L, col, stops) : col + 1;
  if (L.len < p - 1 && B->indent_tabs) {
    pad_with_tabs(ts, L, col);
    p = L.len + 1;
    has_tabs = true;
  }

  const bool inserting = edit_settings(ts).insert_mode == 1;
  // A full piece of an over-long line makes room instead of losing a byte:
  // the text after the cursor goes on as a piece of its own below, and a
  // byte typed at the piece's very end starts one.
  if (L.len >= LSTR_CAP_LINE && (inserting || p > L.len) && line_is_open_piece(ts, V, B)) {
    if (p - 1 >= L.len) {
      line_flush_current(ts);
      PosRecord at = *V;
      at.buf_next = at.buf_prev = at.win_next = at.win_prev = nullptr;
      const char c = static_cast<char>(ch);
      rc = line_insert_raw(ts, &c, 1, &at, B);
      if (rc) return rc;
      set_redraw(ts, B, kRedrawLines);
      view_move_lines(ts, pos_next_line, 1);
      view_set_cursor_col(ts, shown_width(ts, std::string_view(&c, 1)));
      return 0;
    }
    const std::string rest(L.view().substr(static_cast<size_t>(p - 1)));
    L.len = p - 1;
    line_mark_dirty(ts);
    if ((rc = line_flush_current(ts)) != 0) return rc;
    PosRecord at = *V;
    at.buf_next = at.buf_prev = at.win_next = at.win_prev = nullptr;
    if ((rc = line_insert_raw(ts, rest.data(), static_cast<int32_t>(rest.size()), &at, B)) != 0) return rc;
    set_redraw(ts, B, kRedrawLines);
    if ((rc = line_load_current(ts)) != 0) return rc;
  }

  LStrBuf<1> one;
  one.len = 1;
  one.text[0] = static_cast<char>(ch);
  // The line as the put sees it (a short line is padded with blanks first).
  std::string before(L.view());
  if (static_cast<int32_t>(before.size()) < p - 1) before.append(static_cast<size_t>(p - 1) - before.size(), ' ');
  LStrField field{inserting ? 1 : 0, 1, 1, 0};
  lstr_put_field(one, L, p, LSTR_CAP_LINE, field);
  if (field.overflow == -1) {
    ui_show_error(ts, ERR_LINES_TRUNCATED);
    // An insert into a full line pushed its last byte out.
    if (inserting && p <= L.len && before.size() >= L.view().size()) before.resize(L.view().size() - 1);
  }
  if (p <= L.len) follow_change(ts, before, L.view(), inserting ? p : p + 1);
  line_mark_dirty(ts);
  set_redraw(ts, B, kRedrawCursorLine);

  // Width of the line without its trailing blanks.
  std::string_view t = L.view();
  if (B->record_len == 0)
    while (!t.empty() && blank(static_cast<uint8_t>(t.back()))) t.remove_suffix(1);
  const int32_t width = has_tabs ? shown_width(ts, t) : static_cast<int32_t>(t.size());
  const int32_t right = std::min(B->margins[1], kMaxWrapColumn);
  // A piece of an over-long line never wraps: a wrap would break the file's line.
  const bool wrap =
      (B->record_len < 2 ? width > right && ((B->wrap_flags & 2) || width > kMaxWrapColumn) : width > kMaxWrapColumn) &&
      !line_is_piece(ts, V, B);
  if (!wrap) {
    if (has_tabs)
      cursor_right(ts);
    else
      view_set_cursor_col(ts, col + 1);
    return 0;
  }
  return wrap_line(ts, p, right, has_tabs);
}

// ---- deleting ------------------------------------------------------------------------------

void line_delete_char_at(TextState& ts, int32_t old_length, int32_t q) {
  LStrLine& L = current_line(ts).text;
  BufferRec* B = current_line(ts).buffer;
  if (!B || q < 1 || q > L.len) return;
  const std::string before(L.view());
  lstr_delete(L, q, 1);
  follow_change(ts, before, L.view(), q + 1);
  if (B->undo_enable && !current_line(ts).dirty && L.len == old_length - 1) {
    // Written through at once: each deletion is one undo step. The store's
    // change record keeps only the bytes that differ, so it holds the one
    // old byte.
    if (!B->modified) set_redraw(ts, B, kRedrawCaption);
    if (int32_t rc = line_replace_text(ts, L.text, L.len, current_line(ts).view, B)) ui_show_error(ts, rc);
  } else {
    redraw_bits(ts) |= kRedrawCaret;
    line_mark_dirty(ts);
  }
  set_redraw(ts, B, kRedrawCursorLine);
}

void line_delete_char(TextState& ts) {
  if (!view_select_current(ts)) return;
  PosRecord* V = view_snap(ts).view;
  BufferRec* B = view_snap(ts).buffer;
  if (on_top_line(V, B)) return;
  if (B->undo_enable) line_flush_current(ts);
  if (line_load_current(ts)) return;
  const int32_t old_len = current_line(ts).text.len;
  const int32_t p = line_col_to_pos_split_tab(current_line(ts).text, V->column, tab_stops_current(ts));
  line_delete_char_at(ts, old_len, p);
}

void line_backspace(TextState& ts) {
  if (!view_select_current(ts)) return;
  PosRecord* V = view_snap(ts).view;
  BufferRec* B = view_snap(ts).buffer;
  if (on_top_line(V, B) || V->column == 0) return;
  if (B->undo_enable) line_flush_current(ts);
  if (line_load_current(ts)) return;
  LStrLine& L = current_line(ts).text;
  const int32_t old_len = L.len;
  const int32_t p = line_col_to_pos_split_tab(L, V->column, tab_stops_current(ts));
  if (L.len != old_len) {
    line_mark_dirty(ts);
    line_flush_current(ts);
  }
  int32_t col = V->column - 1;
  if (p - 1 >= 1 && p - 1 <= L.len && L.text[p - 2] == '\t')
    col = tab_convert_column(L.view(), p - 1, 'I', tab_stops_current(ts)) - 1;
  view_set_cursor_col(ts, col);
  line_delete_char_at(ts, L.len, p - 1);
}

// ---- whole-line operations ----------------------------------------------------------------

int32_t line_insert_after_cursor(TextState& ts, const void* text, int32_t length) {
  line_flush_current(ts);
  if (!view_select_current(ts)) return ERR_NOT_ALLOWED_ON_OBJECT;
  PosRecord* V = view_snap(ts).view;
  BufferRec* B = view_snap(ts).buffer;
  int32_t rc = line_insert_text(ts, text, length, V, B);
  if (rc) return rc;
  view_set_cursor_row(ts, V->row + 1, 1);
  set_redraw(ts, B, 0xa038);
  std::string_view t(static_cast<const char*>(text), static_cast<size_t>(std::max(length, 0)));
  view_set_cursor_col(ts, shown_width(ts, t));
  return 0;
}

void line_replace_current(TextState& ts, const void* text, int32_t length) {
  if (!view_select_current(ts)) return;
  if (on_top_line(view_snap(ts).view, view_snap(ts).buffer)) return;
  if (line_load_current(ts)) return;
  if (length < 0) length = static_cast<int32_t>(std::strlen(static_cast<const char*>(text)));
  lstr_set_mem(current_line(ts).text, text, length, LSTR_CAP_LINE);
  line_mark_dirty(ts);
  set_redraw(ts, view_snap(ts).buffer, 0x2040);
}

int32_t line_delete_current(TextState& ts) {
  if (!view_select_current(ts)) return ERR_NOT_ALLOWED_ON_OBJECT;
  PosRecord* V = view_snap(ts).view;
  BufferRec* B = view_snap(ts).buffer;
  if (on_top_line(V, B)) return 0;
  if (current_line(ts).view == V) current_line(ts).dirty = 0;  // pending edits are dropped
  line_flush_current(ts);
  int32_t rc = line_delete(ts, V, B);
  if (rc == ERR_BOTTOM_OF_FILE) rc = 0;
  set_redraw(ts, B, 0x8028);
  view_fix_rows(ts, nullptr, B);
  proc_reset_mark(ts);
  return rc;
}

int32_t line_get_current_cstr(TextState& ts, char* out, int32_t size) {
  if (size < 1) return 0;
  out[0] = 0;
  PosRecord* v = view_current(ts);
  if (!v || !v->buffer) {
    ui_show_error(ts, ERR_NOT_ALLOWED_ON_OBJECT);
    return ERR_NOT_ALLOWED_ON_OBJECT;
  }
  if (current_line(ts).dirty && current_line(ts).view == v) {
    int32_t k = std::min(current_line(ts).text.len, size - 1);
    std::memcpy(out, current_line(ts).text.text, static_cast<size_t>(k));
    out[k] = 0;
    return k;
  }
  int32_t n = line_get_text_n(ts, out, size - 1, v, v->buffer);
  out[n < 0 ? 0 : std::min(n, size - 1)] = 0;
  return n;
}

int32_t buf_get_text_at(TextState& ts, int32_t n, int64_t offset, char* out) {
  if (n < 0) n = 0;
  out[0] = 0;
  line_flush_current(ts);
  PosRecord* v = view_current(ts);
  if (!v || !v->buffer) return ERR_NOT_ALLOWED_ON_OBJECT;
  BufferRec* b = v->buffer;
  PosRecord at = *v;
  at.buf_next = at.buf_prev = at.win_next = at.win_prev = nullptr;
  if (offset == 0x7fffffff) {
    int64_t point = 0;
    int32_t zero = 0;
    int32_t rc = pos_get_point(ts, point, zero, v);
    if (rc) return rc;
    LineInfo info;
    std::string line = on_top_line(v, b) ? std::string() : line_get_string(ts, v, b, &info);
    int32_t raw = info.raw;
    int32_t k = tab_convert_column(line, v->column + 1, 'P', tab_stops_of(b));
    offset = point + std::min(k, std::max(raw, 1)) - 1;
  }
  if (offset < 0 || pos_seek_offset(ts, &at, offset) != 0) return ERR_INVALID_POINT;
  int64_t got = buf_read_bytes(ts, out, n, at.block, offset - at.base, b);
  if (got < 0) return static_cast<int32_t>(got);
  out[got] = 0;
  return static_cast<int32_t>(got);
}

// ---- editor-API entries ---------------------------------------------------------------------

int32_t api_top_of_buffer(TextState& ts) { return view_top_of_buffer(ts); }
int32_t api_bottom_of_buffer(TextState& ts) { return view_bottom_of_buffer(ts); }
int32_t api_cursor_up(TextState& ts, int32_t n) { return view_cursor_lines(ts, pos_prev_line, n); }
int32_t api_cursor_down(TextState& ts, int32_t n) { return view_cursor_lines(ts, pos_next_line, n); }

void* store_alloc(size_t size) { return store_malloc(size); }
void store_free(void* p) {
  if (p) mem_free(p);
}

// ---- redraw helpers ------------------------------------------------------------------------

void redraw_view_words(TextState& ts) { set_redraw(ts, buf_current(ts), 0x2002); }
void redraw_view_full(TextState& ts) { set_redraw(ts, buf_current(ts), 0xa038); }
void redraw_cursor_line(TextState& ts) { set_redraw(ts, buf_current(ts), kRedrawCursorLine); }
