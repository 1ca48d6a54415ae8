// The display's small built-ins: search case, caret shapes, scroll style,
// colour mode, refresh, scrolling the current window, and queries.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "base/messages.h"
#include "base/words.h"
#include "display/display_settings.h"
#include "display/display_state.h"
#include "display/refresh.h"
#include "display/refresh_port.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/interpreter.h"
#include "macro/stack.h"
#include "text/curline.h"
#include "text/cursor.h"
#include "text/search.h"
#include "text/text_state.h"

namespace {

constexpr uint32_t kRedrawAllButMessage = ~(0x0100u | 0x4000u);

// The words of an argument: only spaces separate them.
constexpr WordRules kArgWords{.separators = kWordBlank};

bool parse_int(Interp& in, std::string_view s, int32_t* out) {
  LStrLine t;
  t.assign(s);
  int32_t v = 0;
  const bool ok = !s.empty() && val_to_int(in, reinterpret_cast<const LStr*>(&t), &v) == 0;
  *out = v;
  return ok;
}

std::string fmt_shapes(const CaretShapes& shapes) {
  std::string out = shapes.vertical_bar ? "-v " : "";
  for (int i = 0; i < 8; ++i) {
    if (i) out += ' ';
    out += std::to_string(shapes.shape[i]);
  }
  return out;
}

}  // namespace

// search_case: [I or E] -> the search case letter.
void bi_search_case(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  char letter = 0;
  bool bad = false;
  if (n == 1) {
    const std::string_view a = bi_strip_blanks(bi_arg(in, 1, 0));
    const char c = a.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(a[0])));
    if (c == 'I' || c == 'E')
      letter = c;
    else if (!a.empty())
      bad = true;
  }
  core_drop(in, n);
  const int32_t word = in.text.search.case_option;
  if (letter == 'I') search_set_case_option(in.text, word | 1);
  if (letter == 'E') search_set_case_option(in.text, word & ~1);
  vm_push_view(in, (in.text.search.case_option & 1) ? "I" : "E");
  if (bad) vm_raise_error(in, ERR_EXPECTING_IGNORE_OR_EXACT);
}

// cursor_shape: [words] -> "-v " when the bar is on, then the eight shapes.
void bi_cursor_shape(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  CaretShapes& shapes = display_of(in).settings.shapes;
  if (n == 1) {
    const std::vector<std::string> w = split_words(bi_arg(in, 1, 0), kArgWords);
    CaretShapes next = shapes;
    next.vertical_bar = false;
    int slot = 0;
    for (const std::string& word : w) {
      if (word.size() == 2 && word[0] == '-' && (word[1] == 'v' || word[1] == 'V')) {
        next.vertical_bar = true;
        continue;
      }
      int32_t v = 0;
      if (!parse_int(in, word, &v)) return bi_fail(in, 1, ERR_INVALID_NUMBER_ARGUMENT);
      if (slot < 8) next.shape[slot++] = static_cast<uint16_t>(std::clamp(v, 0, 0xFFFF));
    }
    shapes = next;
    in.text.curline.redraw |= 0x2000 | 0x0002 | 0x0001;
  }
  core_drop(in, n);
  vm_push_view(in, fmt_shapes(shapes));
}

// scroll_style: [style [margin]] -> "S 2".
void bi_scroll_style(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  bool bad = false;
  if (n == 1) {
    const std::vector<std::string> w = split_words(bi_arg(in, 1, 0), kArgWords);
    if (!w.empty()) {
      const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(w[0][0])));
      if (c == 'C' || c == 'S') {
        int32_t margin = 0;
        if (w.size() > 1 && !parse_int(in, w[1], &margin)) return bi_fail(in, 1, ERR_INVALID_NUMBER_ARGUMENT);
        in.text.curline.settings.scroll_style = c;
        in.text.curline.settings.scroll_margin = static_cast<int16_t>(std::clamp(margin, 0, 0x7FFF));
      } else {
        bad = true;
      }
    }
  }
  core_drop(in, n);
  vm_push_view(in, std::string(1, in.text.curline.settings.scroll_style) + " " +
                       std::to_string(in.text.curline.settings.scroll_margin));
  if (bad) vm_raise_error(in, ERR_INVALID_OPTION);
}

// color_mode: [?CM] -> the colour mode letter; any argument asks for a full redraw.
void bi_color_mode(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  bool bad = false;
  DisplayModes& modes = display_of(in).settings.modes;
  if (n == 1) {
    const std::string_view a = bi_strip_blanks(bi_arg(in, 1, 0));
    const char c = a.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(a[0])));
    if (c == '?')
      modes.screen_mode = 'C';  // detection: always colour
    else if (c == 'C' || c == 'M')
      modes.screen_mode = c;
    else
      bad = true;
    if (!bad) in.text.curline.redraw |= kRedrawAllButMessage;
  }
  core_drop(in, n);
  vm_push_view(in, std::string(1, modes.screen_mode));
  if (bad) vm_raise_error(in, ERR_INVALID_OPTION);
}

// refresh: [letters AFW].
void bi_refresh(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  char letter = 'A';
  if (n == 1 && !bi_arg_letter(in, 1, 0, "AFW", &letter)) return;
  core_drop(in, n);
  if (letter != 'F') refresh_update_tree(in);
  if (letter != 'W') {
    int32_t& depth = display_of(in).settings.refresh_depth;
    ++depth;
    refresh_screen(in);
    --depth;
  }
}

// current_window_id: -> id of the current window object (its topmost editor window
// when it has no view).
void bi_current_window_id(Interp& in) {
  WindowObject* w = object_current(in.text);
  if (w && !w->view)
    for (WindowObject* e = object_edit_head(in.text); e;
         e = e->edit_next == object_edit_head(in.text) ? nullptr : window_object(e->edit_next))
      if (e->view) {
        w = e;
        break;
      }
  vm_push_int(in, w ? w->handle : 0);
}

// getpid: -> the process id.
void bi_getpid(Interp& in) { vm_push_int(in, static_cast<int32_t>(::getpid())); }

// dup_under: a b -> b a b.
void op_dup_under(Interp& in) {
  if (!core_have(in, 2)) return;
  const std::string b(core_view(in, 0)), a(core_view(in, 1));
  core_drop(in, 2);
  vm_push_view(in, b);
  vm_push_view(in, a);
  vm_push_view(in, b);
}

// scroll_to_cursor: the current object follows its cursor.
void bi_scroll_to_cursor(Interp& in) {
  WindowObject* w = object_current(in.text);
  if (!w || (!w->view && w->type != 3)) {
    vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
    return;
  }
  refresh_scroll_to_cursor(in.text, w);
}

// scroll_pos: [letter UDTBSL [n]] -> the scroll point, or empty after moving the top.
// In an editor window the view scrolls away from its cursor (the scroll
// point is saved), so the cursor stays where it is; without one the cursor
// row follows the top.
void bi_scroll_pos(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 2, &n)) return;
  WindowObject* w = object_current(in.text);
  PosRecord* v = w ? w->view : nullptr;
  if (!v) {
    core_drop(in, n);
    vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
    return;
  }
  BufferRec* b = v->buffer;
  EditorDisplay* ed = refresh_editor_display(in, w);
  const int32_t rows = std::max(1, ed ? std::max(ed->disp.rows, 1) : w->rows);
  pos_line_number(in.text, v, b, 1);
  const int32_t line = v->line;
  // The top line now.
  PosRecord top{};
  top.buffer = b;
  if (ed) {
    view_top_position(in.text, ed, &top);
    pos_line_number(in.text, &top, b, 1);
  } else {
    pos_goto_line(in.text, std::max(line - v->row, 0), &top, b);
  }
  const int32_t top_line = ed ? std::max(top.line, 0) : line - v->row;
  if (n == 0) {
    // The top line's point: its byte offset and the zero-length lines above it.
    int64_t point = 0;
    int32_t zero = 0;
    pos_get_point(in.text, point, zero, &top);
    vm_push_view(in, std::to_string(point) + " " + std::to_string(zero));
    return;
  }
  char letter = 0;
  if (!bi_arg_letter(in, n, 0, "UDTBSL", &letter)) return;
  int32_t count = rows - 1;
  const bool have_n = n == 2;
  if (have_n && !bi_arg_int(in, n, 1, &count)) return;
  core_drop(in, n);
  if (letter == 0) {
    vm_raise_error(in, ERR_INVALID_ARGUMENT);
    return;
  }
  PosRecord last{};
  last.buffer = b;
  pos_last_line(in.text, &last, b);
  pos_line_number(in.text, &last, b, 1);
  const int32_t last_line = std::max(last.line, 0);
  const int32_t first = view_shows_top_line(in.text, v) ? 0 : 1;
  int32_t new_top = top_line;
  switch (letter) {
    case 'U':  // a count past either end stops at the first or last line
      new_top = static_cast<int32_t>(std::clamp<int64_t>(int64_t{top_line} - count, first, std::max(first, last_line)));
      break;
    case 'D':
      if (top_line + rows - 1 >= last_line) {
        vm_push_view(in, "");
        return;
      }
      new_top = static_cast<int32_t>(std::clamp<int64_t>(int64_t{top_line} + count, first, std::max(first, last_line)));
      break;
    case 'T':
      new_top = first;
      break;
    case 'B':
      new_top = std::max(first, last_line - (rows - 1));
      break;
    case 'S': {
      if (!have_n) return vm_raise_error(in, ERR_INVALID_ARGUMENT);
      PosRecord p{};
      p.buffer = b;
      if (pos_seek_offset(in.text, &p, count) != 0) pos_last_line(in.text, &p, b);
      pos_line_number(in.text, &p, b, 1);
      new_top = p.line;
      break;
    }
    case 'L':
      if (!have_n || count < 0) return vm_raise_error(in, ERR_INVALID_ARGUMENT);
      new_top = std::min(count, last_line);
      break;
    default:
      break;
  }
  if (ed) {
    view_save_scroll_point(in.text, ed);
    PosRecord t{};
    t.buffer = b;
    if (new_top <= 0)
      pos_top(in.text, &t, b);
    else
      pos_goto_line(in.text, new_top, &t, b);
    pos_get_point(in.text, ed->saved_point, ed->saved_zeros, &t);
    ed->whole_pending = true;
  } else {
    // The cursor stays on its line; only its row in the window follows the top.
    v->row = line - new_top;
  }
  b->redraw = 1;
  in.text.curline.redraw |= 0x2000 | 0x0002;
  vm_push_view(in, "");
}
