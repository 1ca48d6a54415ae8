// View and buffer properties: the computed ids of an object that shows a
// buffer. The dispatch has checked the view and put it and its buffer in
// the dispatch state; display metrics come through the view seam.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/handle_heap.h"
#include "display/display_state.h"
#include "display/lexer.h"
#include "display/recolour.h"
#include "display/refresh.h"
#include "forms/form_object.h"
#include "forms/forms_state.h"
#include "forms/options.h"
#include "forms/prop_dispatch.h"
#include "forms/prop_table.h"
#include "forms/view_metrics.h"
#include "forms/view_port.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/event_tables.h"
#include "macro/stack.h"
#include "text/curline.h"
#include "text/cursor.h"
#include "text/tab_columns.h"
#include "text/text_state.h"
#include "text/undo.h"

namespace {

// The dispatch state holds the checked window, its view and buffer, and the incoming value as num,
// dec or str; every helper and property below reads from it.
PropDispatchState& S(Interp& in) { return forms_of(in).props; }

// The display word of a view that marks its saved scroll point (-1 none).
constexpr int kScrollPointWord = 3;
// Cursor columns are kept 0-based and never above this; both column setters clamp to it.
constexpr int32_t kMaxCursorColumn = 1023;
// A character table is accepted and returned only when it is exactly this many bytes; an empty
// string clears it.
constexpr int32_t kCharTableSize = 256;

WindowObject* win(Interp& in) { return S(in).obj; }
BufferRec* buf(Interp& in) { return S(in).buf; }
PosRecord* view(Interp& in) { return S(in).view; }

void push_string(Interp& in, std::string_view s) {
  const std::string copy(s);
  vm_push_bytes(in, copy.data(), static_cast<int32_t>(copy.size()));
}
// Callers first narrow values through uint32_t, so a count with the top bit set is pushed as a
// large positive number, not a negative one.
void push_unsigned(Interp& in, uint64_t v) { bi_push_int64(in, static_cast<int64_t>(v)); }

// Marks the whole buffer for redraw and ORs the caller's bits into the current line's redraw mask;
// each caller passes its own bits.
void redraw_buffer(Interp& in, uint32_t bits) {
  buf(in)->redraw = 1;
  in.text.curline.redraw |= bits;
}

// A negative line means the view's line number is not known yet; it is computed once through
// pos_line_number and cached in the view.
int32_t cursor_line(Interp& in) {
  PosRecord* v = view(in);
  if (v->line < 0) pos_line_number(in.text, v, buf(in), 1);
  return v->line;
}

// Moves the cursor to a row of the window with the scroll margin off.
void move_to_row(Interp& in, int32_t row) {
  // Pending edits of the loaded line go back into the buffer before the cursor leaves it.
  line_flush_current(in.text);
  // rows is at least 1, so the clamp range is never empty: a window of 0 rows sends every request
  // to row 0.
  const int32_t rows = std::max(win(in)->rows, 1);
  row = std::clamp(row, 0, rows - 1);
  // When the window's view cannot be selected, nothing moves.
  if (!view_select(in.text, win(in))) return;
  // The mask is saved so a move that leaves the cursor on its old row can drop the bits it set.
  const uint32_t before = in.text.curline.redraw;
  const int32_t d = row - view(in)->row;
  // With the margin at 0, stepping d lines puts the cursor on the asked row instead of scrolling
  // early; the margin is put back right after.
  const int16_t margin = in.text.curline.settings.scroll_margin;
  in.text.curline.settings.scroll_margin = 0;
  if (d >= 0)
    view_move_lines(in.text, pos_next_line, d);
  else
    view_move_lines(in.text, pos_prev_line, -d);
  in.text.curline.settings.scroll_margin = margin;
  // row - d is the starting row; when the cursor is still on it, the redraw bits the move added
  // are undone.
  if (view(in)->row == row - d) in.text.curline.redraw = before;
}

// Builds a space-separated list with a trailing space, ending at n entries, at the first 0, or
// (for tabs) at the first end marker: {5, 9, 0} gives "5 9 ".
std::string int_list(const int32_t* a, int n, bool stop_at_end) {
  std::string out;
  for (int i = 0; i < n && a[i] != 0 && !(stop_at_end && a[i] >= kTabStopEnd); ++i) out += std::to_string(a[i]) + " ";
  return out;
}

// Parses a digit run of the date text; false when it is not a number.
bool date_part(std::string_view t, size_t at, size_t len, int32_t* out) {
  // An empty or out-of-range part is refused, so a text too short for a field fails.
  if (at + len > t.size() || len == 0) return false;
  int32_t v = 0;
  for (size_t i = at; i < at + len; ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    // At most 5 digits are read per field, so v cannot overflow: "0312" gives 312.
    v = v * 10 + (t[i] - '0');
  }
  *out = v;
  return true;
}

}  // namespace

void pv_get_scroll_scale(Interp& in) { vm_push_int(in, form_object(win(in)).scroll_scale); }
void pv_get_hoffset(Interp& in) { vm_push_int(in, view_h_offset(in, win(in))); }
void pv_get_cursor_x(Interp& in) { vm_push_int(in, view_cursor_x(in, win(in))); }

void pv_set_cursor_x(Interp& in) {
  // The text area's width in pixels bounds the x that can be set.
  const int32_t area = view_area_width(in, win(in));
  // x is clamped into the area: -5 becomes 0, and a zero-width area allows only 0.
  const int32_t x = std::clamp(S(in).num, 0, std::max(area - 1, 0));
  // The column counts from the text's start, scrolled out or not.
  const int32_t col = std::min(view_column_at_x(in, win(in), x + view_h_offset(in, win(in))), kMaxCursorColumn);
  // The column and its redraw bits change only when the result differs from the current column.
  if (col != view(in)->column) {
    view(in)->column = col;
    in.text.curline.redraw |= 0x2010;
  }
}

// The cursor's y is its row times the line height, with the height taken as at least 1 so a zero
// height gives 0, not a fault.
void pv_get_cursor_y(Interp& in) { vm_push_int(in, view(in)->row * std::max(win(in)->line_height, 1)); }
void pv_set_cursor_y(Interp& in) {
  // The pixel y becomes a row: y 45 with a line height of 16 gives row 2; a negative y gives row
  // 0.
  const int32_t row = std::max(S(in).num, 0) / std::max(win(in)->line_height, 1);
  // A view scrolled away from its cursor: the row is one of the view shown
  // (a click's), and the cursor comes to it.
  EditorDisplay* ed = view_editor_display(in, win(in));
  // Only when the editor display belongs to this window and the cursor was placed on the shown row
  // does the normal row move get skipped.
  if (ed && ed->window == win(in) && view_cursor_to_shown_row(in.text, ed, row)) return;
  move_to_row(in, row);
}

void pv_get_line(Interp& in) {
  // Reading the line number sets redraw bit 8, as the line count getter does.
  in.text.curline.redraw |= 8;
  push_unsigned(in, static_cast<uint32_t>(cursor_line(in)));
}

void pv_set_line(Interp& in) {
  FormsState& fs = forms_of(in);
  line_flush_current(in.text);
  // In 64 bits: a wanted line near either end of the int range is as far
  // from the cursor as it says, never wrapped to the other side.
  const int64_t n = S(in).dec;
  PosRecord* v = view(in);
  BufferRec* b = buf(in);
  // The line may still be unknown (negative) after the lookup; that case restarts from the first
  // line.
  int64_t line = cursor_line(in);
  int64_t d = n - line;
  if (line < 0 || std::abs(d) > n) {
    // A failure to reach the first line is raised as the error and nothing else changes.
    if (const int32_t r = pos_first_line(in.text, v, b); r != 0) return vm_raise_error(in, r);
    redraw_buffer(in, 2);
    line = 1;
    v->line = 1;
    // The cursor sits on row 1 when the top-line option is set and the window's display mode is 3,
    // otherwise on row 0.
    v->row = ((fs.options.flags & kOptTopLine) && win(in)->display_mode == 3) ? 1 : 0;
    d = n - line;
  }
  if (!view_select(in.text, win(in))) return;
  int32_t rc = 0;
  // A jump of no more than a window's height steps line by line so the view scrolls as for cursor
  // keys; a longer one goes straight to the line.
  if (std::abs(d) <= win(in)->rows) {
    const int32_t steps = static_cast<int32_t>(std::abs(d));
    rc = d >= 0 ? view_move_lines(in.text, pos_next_line, steps) : view_move_lines(in.text, pos_prev_line, steps);
  } else {
    const int64_t old_row = v->row;
    rc = pos_goto_line(in.text, static_cast<int32_t>(n), v, b);
    int64_t row = old_row + d;
    if (rc == ERR_BOTTOM_OF_FILE && v->line > 0) row -= n - v->line;  // the overshoot
    // The row is clamped to int32 and the direction of the jump is passed as +1 or -1.
    view_set_cursor_row(in.text, static_cast<int32_t>(std::clamp<int64_t>(row, INT32_MIN, INT32_MAX)), d >= 0 ? 1 : -1);
    redraw_buffer(in, 2);
  }
  // The outcome is reported as the return code, not raised, so reaching the end of the file is
  // visible to the macro.
  vm_set_rc(in, rc);
}

void pv_get_line_count(Interp& in) {
  int32_t total = 0;
  pos_count_lines(in.text, view(in), buf(in), total);
  in.text.curline.redraw |= 8;
  push_unsigned(in, static_cast<uint32_t>(total));
}

// The stored 0-based column is shown 1-based.
void pv_get_column(Interp& in) { vm_push_int(in, view(in)->column + 1); }
void pv_set_column(Interp& in) {
  // In 64 bits: the least int, less one, would wrap to the largest column.
  view(in)->column = static_cast<int32_t>(std::clamp<int64_t>(int64_t{S(in).num} - 1, 0, kMaxCursorColumn));
  in.text.curline.redraw |= 0x2010;
}

void pv_get_buf_name(Interp& in) { push_string(in, buf(in)->name.view()); }
void pv_set_buf_name(Interp& in) {
  if (const int32_t r = buf_set_name_current(in.text, S(in).str.view()); r != 0) vm_raise_error(in, r);
}

void pv_get_modified(Interp& in) {
  // An unsaved edit in the loaded line counts as a change only when that line belongs to this
  // buffer.
  const bool loaded = in.text.curline.line.buffer == buf(in) && in.text.curline.line.dirty;
  vm_push_int(in, buf(in)->modified | (loaded ? 1 : 0));
}
void pv_set_modified(Interp& in) {
  // The loaded line is flushed first so its edits are part of the state noted as saved.
  line_flush_current(in.text);
  // Unmodified means "as its file is now", as after a save: undoing back
  // past this point makes it modified again.
  if (S(in).num == 0 && buf(in)->modified) undo_note_save(in.text, buf(in));
  // Any value is stored as one byte, not only 0 or 1.
  buf(in)->modified = static_cast<uint8_t>(S(in).num);
  redraw_buffer(in, 32);
}

void pv_get_buf_handle(Interp& in) { vm_push_int(in, buf(in)->handle); }
void pv_set_buf_handle(Interp& in) {
  // Handles start at 0: the first buffer, the command line's, is live.
  BufferRec* b = buf_record(in.text, S(in).num);
  // An unknown handle is refused with ERR_INVALID_ARGUMENT, and the view keeps its buffer.
  if (!b) return prop_refuse(in, ERR_INVALID_ARGUMENT, false);
  view_show_buffer(in.text, b, 0);
}

void pv_get_margins(Interp& in) { push_string(in, int_list(buf(in)->margins, kMarginCount, false)); }
void pv_set_margins(Interp& in) {
  // The code is cleared first so success reports 0; a parse error is returned as the code, not
  // raised.
  vm_set_rc(in, 0);
  if (const int32_t r = buf_parse_tabs_margins(S(in).str.view(), buf(in)->margins, kMarginCount); r != 0)
    vm_set_rc(in, r);
}

void pv_get_tabs(Interp& in) { push_string(in, int_list(buf(in)->tab_stops, kTabStopCount, true)); }
void pv_set_tabs(Interp& in) {
  vm_set_rc(in, 0);
  if (const int32_t r = buf_parse_tabs_margins(S(in).str.view(), buf(in)->tab_stops, kTabStopCount); r != 0)
    vm_set_rc(in, r);
  // The redraw is requested even when the tab text failed to parse.
  redraw_buffer(in, 0x8000);
}

void pv_get_mode_name(Interp& in) { push_string(in, buf(in)->locals.mode_name.view()); }
void pv_set_mode_name(Interp& in) { buf_set_mode_name(in.text, buf(in), S(in).str.view()); }

void pv_get_record_len(Interp& in) { vm_push_int(in, buf(in)->record_len); }
void pv_get_wrap_byte(Interp& in) { vm_push_int(in, buf(in)->wrap_flags); }
void pv_set_wrap_byte(Interp& in) { buf(in)->wrap_flags = static_cast<uint8_t>(S(in).num); }
void pv_get_tab_display(Interp& in) { vm_push_int(in, buf(in)->no_tab_expand); }
void pv_set_tab_display(Interp& in) {
  buf(in)->no_tab_expand = static_cast<uint8_t>(S(in).num);
  redraw_buffer(in, 0x8000);
}
void pv_get_indent_tabs(Interp& in) { vm_push_int(in, buf(in)->indent_tabs); }
void pv_set_indent_tabs(Interp& in) { buf(in)->indent_tabs = static_cast<uint8_t>(S(in).num); }
void pv_get_buf_flags(Interp& in) { vm_push_int(in, buf(in)->flags); }
void pv_set_buf_flags(Interp& in) { buf(in)->flags = static_cast<uint8_t>(S(in).num); }

void pv_get_eol(Interp& in) {
  const BufferRec* b = buf(in);
  // A record length of 2 or more means fixed-length records with no line ending, so the result is
  // empty.
  if (b->record_len >= 2) return push_string(in, "");
  const char e[2] = {static_cast<char>(b->eol[0]), static_cast<char>(b->eol[1])};
  // Two differing bytes give both, as for CR LF; two equal bytes give one.
  push_string(in, std::string_view(e, b->eol[1] != b->eol[0] ? 2 : 1));
}

void pv_get_undo_limit(Interp& in) { vm_push_int(in, buf(in)->undo_limit); }
void pv_set_undo_limit(Interp& in) {
  BufferRec* b = buf(in);
  // A negative limit is refused, 0 turns undo off, and a limit set while undo is on only replaces
  // the number.
  if (S(in).num < 0) return prop_refuse(in, ERR_INVALID_ARGUMENT, false);
  if (S(in).num == 0) return undo_enable(in.text, b, 0);
  if (b->undo_limit == 0) {
    // Undo comes back on: a new history starts at the current state.
    line_flush_current(in.text);
    undo_enable(in.text, b, S(in).num);
    undo_checkpoint(in.text, view(in), b);
    return;
  }
  b->undo_limit = S(in).num;
}

void pv_get_user_word(Interp& in) { vm_push_int(in, buf(in)->user_word); }
void pv_set_user_word(Interp& in) { buf(in)->user_word = S(in).num; }
void pv_get_byte_count(Interp& in) { push_unsigned(in, static_cast<uint64_t>(buf(in)->bytes)); }
void pv_get_rows(Interp& in) { vm_push_int(in, win(in)->rows); }
void pv_get_columns(Interp& in) { vm_push_int(in, win(in)->columns); }
void pv_get_vscroll_max(Interp& in) { push_unsigned(in, static_cast<uint32_t>(view_v_scroll_max(win(in)))); }
void pv_get_hscroll_max(Interp& in) { push_unsigned(in, static_cast<uint32_t>(view_h_scroll_max(win(in)))); }
void pv_get_line_height(Interp& in) { vm_push_int(in, win(in)->line_height); }
void pv_get_char_width(Interp& in) { vm_push_int(in, view_char_width(in, win(in))); }
// Property ids from 133 on index the object's layout rectangle, so id 133 is element 0.
void pv_get_layout_rect(Interp& in) { vm_push_int(in, form_object(win(in)).layout_rect[S(in).id - 133]); }
void pv_set_layout_rect(Interp& in) { form_object(win(in)).layout_rect[S(in).id - 133] = S(in).num; }
void pv_get_key_handler(Interp& in) { vm_push_int(in, buf(in)->key_handler); }
void pv_set_key_handler(Interp& in) { buf(in)->key_handler = S(in).num; }
void pv_get_widths(Interp& in) { vm_push_int(in, view_extra_widths(in, win(in))); }
void pv_get_fixed_pitch(Interp& in) { vm_push_int(in, view_fixed_pitch(in, win(in)) ? 1 : 0); }
void pv_get_cursor_row(Interp& in) { vm_push_int(in, view(in)->row); }
void pv_set_cursor_row(Interp& in) { move_to_row(in, S(in).num); }
void pv_get_scroll_point(Interp& in) { vm_push_int(in, view(in)->display[kScrollPointWord]); }
void pv_set_scroll_point(Interp& in) {
  view(in)->display[kScrollPointWord] = S(in).num;
  // Setting the scroll point redraws the buffer so the mark is shown at its new place.
  redraw_buffer(in, 0x2002);
}

void pv_get_char_table(Interp& in) {
  const std::string_view t = prop_slot_string(buf(in)->char_table);
  // A stored table of any other size reads back as empty.
  push_string(in, t.size() == kCharTableSize ? t : std::string_view());
}
void pv_set_char_table(Interp& in) {
  const std::string_view v = S(in).str.view();
  if (!v.empty() && v.size() != kCharTableSize) return prop_refuse(in, ERR_INVALID_ARGUMENT, false);
  redraw_buffer(in, 2);
  // The redraw is asked for before the store; an empty value clears the slot, and an allocation
  // failure is refused as out of memory.
  if (prop_assign_string_slot(&buf(in)->char_table, v.empty() ? std::nullopt : std::optional(v)) != 0)
    prop_refuse(in, ERR_NOT_ENOUGH_MEMORY);
}

void pv_get_user_byte(Interp& in) { vm_push_int(in, buf(in)->user_byte); }
void pv_set_user_byte(Interp& in) { buf(in)->user_byte = static_cast<uint8_t>(S(in).num); }

void pv_get_buf_event_table(Interp& in) { vm_push_int(in, buf(in)->locals.event_table); }
void pv_set_buf_event_table(Interp& in) {
  // 0 clears the buffer's table; any other value must name an existing event table.
  if (S(in).num != 0 && !evtab_is_table(in, S(in).num)) return prop_refuse(in, ERR_INVALID_ARGUMENT, false);
  buf(in)->locals.event_table = S(in).num;
}

void pv_get_file_date(Interp& in) {
  const FileTime& t = buf(in)->file_time;
  // A year of 0 means the buffer has no file date, read as an empty string.
  if (t.year == 0) return push_string(in, "");
  char text[24];
  // Year, month, day, hour, minute and milliseconds as 4, 2, 2, 2, 2 and 5 digits, 17 characters
  // in all; the widths are minimums.
  const int n =
      std::snprintf(text, sizeof text, "%04u%02u%02u%02u%02u%05u", t.year, t.month, t.day, t.hour, t.minute, t.ms);
  push_string(in, std::string_view(text, static_cast<size_t>(n)));
}

// The parts are checked against their ranges before anything is stored
// (a month of 99 or 99999 milliseconds would not fit their fields).
void pv_set_file_date(Interp& in) {
  const std::string_view t = S(in).str.view();
  // An empty text clears the date by zeroing the year, as the getter expects.
  if (t.empty()) {
    buf(in)->file_time.year = 0;
    return;
  }
  // Each field's offset and length match the getter's layout.
  constexpr size_t at[6] = {0, 4, 6, 8, 10, 12}, len[6] = {4, 2, 2, 2, 2, 5};
  int32_t p[6];
  for (int i = 0; i < 6; ++i) {
    // A short text shortens the last field it reaches: 14 characters give a 2-digit millisecond
    // part, while 12 give it no digits, and it is refused.
    const size_t l = t.size() > at[i] ? std::min(len[i], t.size() - at[i]) : 0;
    if (!date_part(t, at[i], l, &p[i])) return prop_refuse(in, ERR_INVALID_NUMBER_ARGUMENT);
  }
  // The parts are digits only, so none is negative; the day is not checked against the month.
  if (p[1] < 1 || p[1] > 12 || p[2] < 1 || p[2] > 31 || p[3] > 23 || p[4] > 59 || p[5] > 59999)
    return prop_refuse(in, ERR_INVALID_ARGUMENT, false);
  FileTime& f = buf(in)->file_time;
  f.year = static_cast<uint16_t>(p[0]);
  f.month = static_cast<uint8_t>(p[1]);
  f.day = static_cast<uint8_t>(p[2]);
  f.hour = static_cast<uint8_t>(p[3]);
  f.minute = static_cast<uint8_t>(p[4]);
  f.ms = static_cast<uint16_t>(p[5]);
}

void pv_get_word_chars(Interp& in) { push_string(in, buf(in)->word_chars.view()); }
void pv_set_word_chars(Interp& in) { buf(in)->word_chars.assign(S(in).str.view()); }

void pv_get_lexer(Interp& in) {
  // An unknown handle reads as an empty name.
  const LexerDef* lexer = lex_by_handle(display_of(in), buf(in)->lexer);
  push_string(in, lexer ? std::string_view(lexer->name) : std::string_view());
}
void pv_set_lexer(Interp& in) {
  const std::string_view name = S(in).str.view();
  DisplayState& ds = display_of(in);
  LexerDef* lexer = name.empty() ? nullptr : lex_find(ds, name);
  if (!name.empty() && !lexer) return;  // an unknown lexer changes nothing
  // The lexer is replaced and the buffer redrawn only when the choice differs; an empty name
  // removes the lexer.
  if (lexer != lex_by_handle(ds, buf(in)->lexer)) {
    lex_set_buffer_lexer(buf(in), lexer);  // recolours the whole buffer
    redraw_buffer(in, 0x8000);
  }
}

void pv_get_second_string(Interp& in) { push_string(in, prop_slot_string(buf(in)->second_string)); }
void pv_set_second_string(Interp& in) {
  // A failed store of the string is refused as out of memory.
  if (prop_assign_string_slot(&buf(in)->second_string, S(in).str.view()) != 0) prop_refuse(in, ERR_NOT_ENOUGH_MEMORY);
}
void pv_get_display_byte(Interp& in) { vm_push_int(in, buf(in)->display_byte); }
void pv_set_display_byte(Interp& in) {
  // Any value is kept as one byte, and the buffer is redrawn.
  buf(in)->display_byte = static_cast<uint8_t>(S(in).num);
  redraw_buffer(in, 0x8000);
}
