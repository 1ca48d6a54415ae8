// Selections, second part: handles and the active selection, following the
// cursor, kinds, going to a mark, selecting the search match, overlaying a
// block, and the clipboard text of a selection. See selection.h.

#include <algorithm>
#include <string>
#include <vector>

#include "base/messages.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/search.h"
#include "text/selection.h"
#include "text/selection_detail.h"
#include "text/store_edit.h"
#include "text/text_state.h"
#include "text/undo.h"

using namespace sel_detail;

// ---- handles and the active selection -------------------------------------------------

SelectionMarks* sel_find(TextState& ts, int32_t handle) {
  if (handle <= 0) return nullptr;
  for (SelectionMarks* s : ts.selection.live)
    if (s->begin->handle == handle) return s;
  return nullptr;
}

void sel_shutdown(TextState& ts) {
  for (std::vector<SelectionMarks*>& sels = ts.selection.live; !sels.empty();) sel_free(ts, sels.back());
  ts.selection.active = nullptr;
}

int32_t sel_handle(const SelectionMarks* sel) { return sel ? sel->begin->handle : 0; }

bool sel_single(const SelectionMarks* sel) { return sel && single(sel); }

void sel_make_active(TextState& ts, SelectionMarks* sel) {
  if (!sel || sel == ts.selection.active) return;
  if (SelectionMarks* old = ts.selection.active; old && is_set(old) && old->begin->buffer)
    old->begin->buffer->redraw = 1;
  ts.selection.active = sel;
  if (is_set(sel)) sel->begin->buffer->redraw = 1;
  redraw_bits(ts) |= kRedrawOthers | kRedrawWindow;
}

void sel_update_active(TextState& ts, PosRecord* view) {
  SelectionMarks* s = ts.selection.active;
  if (!is_set(s) || !(s->begin->kind[3] & kMarkFollow)) return;
  if (!view || view->buffer != s->begin->buffer || view->row < 0) return;
  const uint32_t saved_bits = redraw_bits(ts);
  const bool differed = sel_changed_since_saved(ts);
  const PosRecord b = *s->begin, e = *s->end;
  if (sel_extend(ts, s, s->begin->kind[1], view) != 0) return;
  if (!differed) sel_save_copy(ts);
  if (pos_same_place(&b, s->begin) && pos_same_place(&e, s->end) && b.column == s->begin->column &&
      e.column == s->end->column)
    redraw_bits(ts) = saved_bits;  // nothing moved: no redraw
}

void sel_stop_following(SelectionMarks* sel) {
  if (!sel || !(sel->begin->kind[3] & kMarkFollow)) return;
  sel->begin->kind[3] = static_cast<uint8_t>(kMarkPair | (sel->begin->kind[3] & kMarkP));
}

void sel_set_options(SelectionMarks* sel, bool follow, bool p_flag, bool inclusive) {
  if (!is_set(sel) || single(sel)) return;
  uint8_t flags = follow ? kMarkFollow : kMarkPair;
  if (p_flag) flags |= kMarkP;
  sel->begin->kind[3] = flags;
  if (inclusive)
    sel->begin->kind[2] &= static_cast<uint8_t>(~kSelExclusive);
  else
    sel->begin->kind[2] |= kSelExclusive;
}

void sel_place_single(TextState& ts, SelectionMarks* sel, uint8_t kind, const PosRecord* view) {
  sel_clear(ts, sel);
  sel_start(ts, sel, kind, view);
  sel->begin->display[0] = view->display[0];
}

int32_t sel_set_kind(TextState& ts, SelectionMarks* sel, uint8_t kind, bool narrow) {
  if (!is_set(sel)) return ERR_INVALID_ARGUMENT;
  if (narrow && !single(sel) && sel->begin->column != sel->end->column) {
    PosRecord* hi = sel->begin->column > sel->end->column ? sel->begin : sel->end;
    --hi->column;
  }
  sel->begin->kind[1] = kind;
  sel->begin->kind[0] = sel->end->kind[0] = kind & kSelChar;
  sel->begin->buffer->redraw = 1;
  redraw_bits(ts) |= kRedrawOthers | kRedrawWindow;
  return 0;
}

// ---- going to a mark, the search match ---------------------------------------------------

int32_t sel_goto_mark(TextState& ts, SelectionMarks* sel, bool end_mark) {
  if (sel_kind(sel) == kSelNone) return ERR_TEXT_NOT_SELECTED;
  line_flush_current(ts);
  const PosRecord* mark = end_mark ? sel->end : sel->begin;
  BufferRec* b = mark->buffer;
  if (buf_current(ts) != b) {
    int32_t rc = view_show_buffer(ts, b, 0);
    if (rc) return rc;
  }
  PosRecord* v = view_current(ts);
  if (!v) return ERR_NOT_ALLOWED_ON_OBJECT;
  pos_copy_place(v, mark);
  v->row = mark->row;
  v->display[0] = mark->display[0];
  if (sel->begin->kind[1] != kSelLine) v->column = std::max(mark->column, 0);
  view_fix_rows(ts, v, b);
  view_check_row(ts, v);
  b->redraw = 1;
  ts.curline.redraw |= 0x201a;
  return 0;
}

int32_t sel_select_match(TextState& ts, SelectionMarks* sel, PosRecord* view) {
  sel_clear(ts, sel);
  const SearchState& found = ts.search;
  if (found.match_column < 1 || !view || !view->buffer || on_top(view)) return 0;
  BufferRec* b = view->buffer;
  TabScope tabs(ts, b);
  const std::string line = line_get_string(ts, view, b);
  const int32_t first = found.match_column - 1;
  const int32_t after = first + std::max(found.match_length, 0);
  const int32_t first_col = byte_to_col(line, first, b), after_col = byte_to_col(line, after, b);
  // Marks stop at the last column, and an end there stands for the rest of
  // the line. On a line that tabs make wider, a match the marks cannot hold
  // exactly stays unselected: what acts on the selection must never take
  // text beside the match.
  const int32_t width = width_of(line, b);
  if (width > kSelMaxColumn && !char_marks_hold(first_col, after_col, width)) return ERR_TEXT_NOT_SELECTED;
  PosRecord at{};
  pos_copy_place(&at, view);
  at.buffer = b;
  at.row = view->row;
  at.column = std::min(first_col, kSelMaxColumn);
  sel_start(ts, sel, kSelChar, &at);
  sel->end->column = std::min(after_col, kSelMaxColumn);
  return 0;
}

// ---- overlaying a block ---------------------------------------------------------------------

namespace {

// Writes a row of block text over the display columns c .. c + width - 1.
void overlay_row(std::string& line, int32_t c, int32_t width, const std::string& row, const BufferRec* b) {
  const int32_t b0 = col_to_byte(line, c, b, true);
  const int32_t b1 = col_to_byte(line, c + width, b, true);
  line.replace(static_cast<size_t>(b0), static_cast<size_t>(b1 - b0), row);
}

// Blanks the display columns bc .. ec of a line (nothing past its end).
void blank_cols(std::string& line, int32_t bc, int32_t ec, const BufferRec* b) {
  const int32_t w = width_of(line, b);
  if (w <= bc) return;
  const int32_t to = std::min(ec + 1, w);
  const int32_t b0 = col_to_byte(line, bc, b, false);
  const int32_t b1 = col_to_byte(line, to, b, false);
  line.replace(static_cast<size_t>(b0), static_cast<size_t>(b1 - b0), static_cast<size_t>(to - bc), ' ');
}

}  // namespace

int32_t block_overlay(TextState& ts, SelectionMarks* sel, PosRecord* cursor, bool blank_source) {
  if (sel_kind(sel) != kSelBlock) return sel_check_kind(sel, kSelBlock);
  if (on_top(cursor)) return ERR_SOURCE_DESTINATION_CONFLICT;
  BufferRec* sbuf = sel->begin->buffer;
  BufferRec* dbuf = cursor->buffer;
  line_flush_if(ts, sbuf);
  line_flush_if(ts, dbuf);
  // Every row is read first, so overlapping source lines are never read
  // after they were written.
  std::vector<std::string> rows;
  int32_t rc = sel_text(ts, sel, rows);
  if (rc) return rc;
  const int32_t n = static_cast<int32_t>(rows.size());
  const int32_t bc = sel->begin->column, ec = sel->end->column, width = ec - bc + 1;
  const int32_t c = cursor->column;
  TabScope tabs(ts, dbuf);
  RingPos top(cursor, dbuf);
  RingPos dw(cursor, dbuf);
  for (int32_t i = 1; i < n; ++i) {  // the destination lines, appended past the end
    rc = pos_next_line(ts, &dw.p, dbuf);
    if (rc == ERR_BOTTOM_OF_FILE) rc = line_insert_text(ts, "", 0, &dw.p, dbuf);
    if (rc) return rc;
  }
  RingPos sw(sel->end, sbuf);
  // Lines are walked away from the direction the block moves, so that a
  // source line is blanked before it is written as a destination.
  const bool same = sbuf == dbuf;
  const bool bottom_up = same && pos_compare(cursor, sel->begin) > 0;
  if (!bottom_up) {
    pos_copy_place(&dw.p, cursor);
    pos_copy_place(&sw.p, sel->begin);
  }
  for (int32_t k = 0; k < n && rc == 0; ++k) {
    const std::string& row = rows[static_cast<size_t>(bottom_up ? n - 1 - k : k)];
    std::string line = line_get_string(ts, &dw.p, dbuf);
    if (same && same_line(&dw.p, &sw.p)) {  // one line edit: the source goes first
      if (blank_source) blank_cols(line, bc, ec, dbuf);
      overlay_row(line, c, width, row, dbuf);
      rc = put_line(ts, &dw.p, line);
    } else {
      overlay_row(line, c, width, row, dbuf);
      rc = put_line(ts, &dw.p, line);
      if (rc == 0 && blank_source) {
        std::string src = line_get_string(ts, &sw.p, sbuf);
        const std::string before = src;
        blank_cols(src, bc, ec, sbuf);
        if (src != before) rc = put_line(ts, &sw.p, src);
      }
    }
    if (rc || k + 1 == n) break;
    rc = bottom_up ? pos_prev_line(ts, &dw.p, dbuf) : pos_next_line(ts, &dw.p, dbuf);
    if (rc == 0) rc = bottom_up ? pos_prev_line(ts, &sw.p, sbuf) : pos_next_line(ts, &sw.p, sbuf);
  }
  if (rc) return rc;
  RingPos last(&top.p, dbuf);
  for (int32_t i = 1; i < n; ++i)
    if (pos_next_line(ts, &last.p, dbuf) != 0) break;
  set_marks(ts, sel, kSelBlock, &top.p, c, &last.p, c + width - 1);
  return 0;
}

// ---- the clipboard text ----------------------------------------------------------------------

namespace {

// Byte index where display column col starts: a tab covering col counts
// from the tab itself. At most the line's length.
int32_t byte_at(const std::string& line, int32_t col, const BufferRec* b) {
  if (col <= 0) return 0;
  const int32_t t = tab_convert_column(line, col + 1, 'T', stops(b));
  const int32_t i = t > 0 ? t - 1 : -t - 1;
  return std::clamp(i, 0, static_cast<int32_t>(line.size()));
}

// Byte index just past display column col - 1: a tab that begins before col
// and covers it is taken whole.
int32_t byte_after(const std::string& line, int32_t col, const BufferRec* b) {
  if (col <= 0) return 0;
  const int32_t t = tab_convert_column(line, col + 1, 'T', stops(b));
  const int32_t i = t > 0 ? t - 1 : -t;
  return std::clamp(i, 0, static_cast<int32_t>(line.size()));
}

// Walks the clipboard text of a selection piece by piece: each line's part
// and whether a line feed follows it.
template <typename Sink>
int32_t clip_walk(TextState& ts, const SelectionMarks* sel, Sink sink) {
  const uint8_t k = sel_kind(sel);
  if (k == kSelNone) return ERR_TEXT_NOT_SELECTED;
  BufferRec* b = sel->begin->buffer;
  TabScope tabs(ts, b);
  const int32_t n = count_lines(ts, sel->begin, sel->end);
  if (n < 0) return ERR_TEXT_NOT_SELECTED;
  PosRecord w{};
  pos_copy_place(&w, sel->begin);
  w.buffer = b;
  const int32_t bc = sel->begin->column;
  const int32_t ec = sel->end->column + ((k == kSelChar && !(sel->begin->kind[2] & kSelExclusive)) ? 1 : 0);
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) {
      int32_t rc = pos_next_line(ts, &w, b);
      if (rc) return rc;
    }
    LineInfo info;
    const std::string line = line_get_string(ts, &w, b, &info);
    const int32_t len = static_cast<int32_t>(line.size());
    std::string_view v(line);
    // A row that is a cut piece of an over-long file line goes on in the
    // next row: no line feed between them, as the file has none.
    const bool piece = !info.ended && i < n - 1;
    if (k == kSelLine) {
      sink(v, !piece);
    } else if (k == kSelBlock) {
      const int32_t b0 = byte_at(line, bc, b), b1 = std::max(byte_after(line, sel->end->column + 1, b), b0);
      sink(v.substr(static_cast<size_t>(b0), static_cast<size_t>(b1 - b0)), true);
    } else {
      const int32_t from = i == 0 ? byte_at(line, bc, b) : 0;
      if (i < n - 1) {
        sink(v.substr(static_cast<size_t>(from)), !piece);
      } else {  // columns past the end add nothing, not even the line break
        // An end at the last column takes the rest of a wider line (as
        // char_span does for the other selection commands).
        const int32_t to = std::max(ec >= kSelMaxColumn ? len : byte_after(line, ec, b), from);
        sink(v.substr(static_cast<size_t>(from), static_cast<size_t>(std::min(to, len) - from)), false);
      }
    }
  }
  return 0;
}

}  // namespace

int32_t sel_clip_size(TextState& ts, const SelectionMarks* sel, int64_t* bytes, int32_t* lines) {
  int64_t n = 0;
  int32_t l = 0;
  const int32_t rc = clip_walk(ts, sel, [&](std::string_view piece, bool lf) {
    n += static_cast<int64_t>(piece.size()) + (lf ? 1 : 0);
    ++l;
  });
  *bytes = n;
  *lines = l;
  return rc;
}

int32_t sel_clip_text(TextState& ts, const SelectionMarks* sel, std::string& out, int64_t size) {
  out.clear();
  out.reserve(static_cast<size_t>(size));
  return clip_walk(ts, sel, [&](std::string_view piece, bool lf) {
    out.append(piece);
    if (lf) out.push_back('\n');
  });
}
