// The display's built-ins: colour search, line flags, colours, default fonts
// and loading lexer files. Each pushes exactly one result.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "base/messages.h"
#include "display/colours.h"
#include "display/default_font_port.h"
#include "display/display_state.h"
#include "display/lexer.h"
#include "display/msgline.h"
#include "display/recolour.h"
#include "display/redraw_port.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/interpreter.h"
#include "macro/opcodes.h"
#include "macro/stack.h"
#include "text/curline.h"
#include "text/cursor.h"
#include "text/tab_columns.h"
#include "text/tabs.h"
#include "text/text_state.h"
#include "text/ui_port.h"

namespace {

// The values follow the order of the letters in "-ONTG" as given to bi_arg_options: '-' is 1, O is
// 2, N is 4, T is 8 and G is 16.
constexpr int32_t kOptBack = 1, kOptO = 2, kOptN = 4, kOptT = 8, kOptG = 16;

// One line as it is displayed, coloured from its stored start state.
struct ColouredLine {
  // text holds the line with tabs expanded where the buffer expands them, and attrs holds one
  // colour slot per byte of that text, so a display column indexes both arrays.
  LStrBuf<LSTR_CAP_LINE> text;
  std::array<uint16_t, LSTR_CAP_LINE> attrs;
  int end_state = 0;
};

// The text is fetched and coloured starting from the lexer state stored in the line's flags. The
// buffer's lexer is selected again on each call before colouring. The result is false only when
// line_get_ptr fails.
bool colour_line_at(DisplayState& ds, PosRecord* pos, BufferRec* buf, ColouredLine* out) {
  const uint8_t* t = nullptr;
  LineInfo info;
  const int32_t len = line_get_ptr(interp_of(ds).text, t, pos, buf, &info);
  if (len < 0) return false;
  // The low four flag bits hold the colouring start state; bi_line_flags always keeps these bits.
  const int start = info.flags & 15;
  const std::string_view raw(reinterpret_cast<const char*>(t), static_cast<size_t>(len));
  const TabStops ts = tab_stops_of(buf);
  // Tabs are expanded only when the buffer expands them and the line has a tab, so the slots line
  // up with display columns.
  if (ts.expand && raw.find('\t') != std::string_view::npos)
    tab_expand_range(reinterpret_cast<LStr*>(&out->text), LSTR_CAP_LINE, raw, 1, -1, 'E', ts);
  else
    out->text.assign(raw);
  lex_select(ds, lex_by_handle(ds, buf->lexer));
  out->end_state =
      lex_colour_line(ds, reinterpret_cast<const uint8_t*>(out->text.text), out->text.len, out->attrs.data(), start);
  return true;
}

// Marks made by lex_mark_slots are cleared on every exit path, so the next search starts with no
// marks.
void push_not_found(Interp& in) {
  colour_slots_unmark_all(display_of(in));
  vm_push_int(in, ERR_STRING_NOT_FOUND);
}

// Slot G reports beyond the end of a line: none, the string slot or the comment slot.
int32_t slot_past_end(int end_state) { return end_state == 0 ? -1 : end_state > 12 ? 19 : 20; }

}  // namespace

// color_coding: mask [, options "-ONTG"]: the colour search.
void bi_color_coding(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  int32_t opts = 0;
  // Options are read only when a second argument is given. A letter outside "-ONTG" ends the
  // built-in with ERR_INVALID_ARGUMENT.
  if (n == 2 && !bi_arg_options(in, n, 1, "-ONTG", &opts, ERR_INVALID_ARGUMENT)) return;
  int32_t mask = 0;
  if (!bi_arg_int(in, n, 0, &mask)) return;
  core_drop(in, n);
  PosRecord* view = bi_need_view(in);
  if (!view) return;
  // When no kind letter is given, O is used. For example, "-" gives opts 1, then 3: a backward
  // search for a marked slot.
  if ((opts & ~kOptBack) == 0) opts |= kOptO;
  const bool back = opts & kOptBack;
  // kind must be exactly one letter. A mix such as "ON" reaches the check further down and pushes
  // ERR_STRING_NOT_FOUND.
  const int32_t kind = opts & ~kOptBack;
  // The cursor line's pending edits are flushed first, so line_get_ptr colours the current text.
  line_flush_current(in.text);
  BufferRec* buf = view->buffer;
  // A buffer without a lexer is not searched; nothing is marked yet, so nothing needs unmarking.
  if (!buf->lexer) {
    vm_push_int(in, ERR_STRING_NOT_FOUND);
    return;
  }
  lex_recolour_current(display_of(in));
  // G reports raw slot numbers, so it marks nothing. Every other kind marks the slots selected by
  // mask.
  if (kind != kOptG) lex_mark_slots(display_of(in), mask, true);
  DisplayState& ds = display_of(in);
  auto marked = [&ds](uint16_t slot) { return colour_slot_marked(ds, slot); };
  PosRecord pos{};
  pos_copy_place(&pos, view);
  pos.buffer = buf;
  ColouredLine line;
  if (!colour_line_at(display_of(in), &pos, buf, &line)) return push_not_found(in);
  const int32_t col = view->column;
  // T and G only inspect the cursor column (0-based, the same index as attrs). G pushes the slot
  // number; T pushes 1 if the slot is marked and 0 if not.
  if (kind == kOptT || kind == kOptG) {
    int32_t value;
    if (col < line.text.len) {
      const uint16_t slot = line.attrs[static_cast<size_t>(col)];
      value = kind == kOptG ? slot : marked(slot) ? 1 : 0;
    } else {
      // Past the end of the text, the slot comes from the line's end state. For G a result of -1
      // (end state 0) pushes an empty value instead of a number.
      const int32_t slot = slot_past_end(line.end_state);
      value = kind == kOptG ? slot : (slot > 0 && marked(static_cast<uint16_t>(slot)) ? 1 : 0);
    }
    colour_slots_unmark_all(display_of(in));
    if (value < 0)
      vm_push_view(in, {});
    else
      vm_push_int(in, value);
    return;
  }
  if (kind != kOptO && kind != kOptN) return push_not_found(in);
  const bool want = kind == kOptO;
  int32_t walked = 0;
  // A backward search starts no later than the last byte, since the cursor may sit past the end. A
  // forward search starts at the cursor itself.
  int32_t c = back ? std::min(col, line.text.len - 1) : col;
  // Within each line, the search looks for the first byte whose marked state equals want (O:
  // marked, N: unmarked). If it finds none, it moves one line on, recolours that line from its
  // stored start state and continues from its far end. An empty line is passed over. The search
  // ends as not found at the buffer's edge, on a break key press, or when a line cannot be read.
  for (;;) {
    if (back) {
      for (; c >= 0; --c)
        if (marked(line.attrs[static_cast<size_t>(c)]) == want) break;
      if (c >= 0) break;
    } else {
      for (; c < line.text.len; ++c)
        if (marked(line.attrs[static_cast<size_t>(c)]) == want) break;
      if (c < line.text.len) break;
    }
    if ((back ? pos_prev_line(in.text, &pos, buf) : pos_next_line(in.text, &pos, buf)) != 0) return push_not_found(in);
    if (ui_break_pressed()) return push_not_found(in);
    ++walked;
    if (!colour_line_at(display_of(in), &pos, buf, &line)) return push_not_found(in);
    c = back ? line.text.len - 1 : 0;
  }
  // Only a successful search moves the view: pos was a copy, so the view steps the same number of
  // lines in the same direction and then takes column c.
  colour_slots_unmark_all(display_of(in));
  buf->redraw = 1;
  in.text.curline.redraw |= kRedrawLines | kRedrawCaption;
  if (walked) view_cursor_lines(in.text, back ? pos_prev_line : pos_next_line, walked);
  view_set_cursor_col(in.text, c);
  vm_push_int(in, 0);
}

// line_flags: [value [, mask]] -> the cursor line's flags word.
void bi_line_flags(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 2, &n)) return;
  int32_t value = 0, mask = 0;
  if (n >= 1 && !bi_arg_int(in, n, 0, &value)) return;
  // When only a value is given, the mask defaults to that value.
  mask = value;
  if (n >= 2 && !bi_arg_int(in, n, 1, &mask)) return;
  core_drop(in, n);
  PosRecord* view = bi_need_view(in);
  if (!view) return;
  const int32_t old = line_get_flags(in.text, view, view->buffer);
  // A negative result is an error code and is raised as fatal.
  if (old < 0) {
    vm_raise_fatal(in, old);
    return;
  }
  if (n == 0) {
    vm_push_int(in, old);
    return;
  }
  // Changing bits 0x30 forces a redraw of the buffer and the cursor line.
  if (mask & 0x30) {
    view->buffer->redraw = 1;
    in.text.curline.redraw |= kRedrawCursorLine;
  }
  // Bits in mask are cleared, bits of value within 0x330 are set, and the low four bits are always
  // kept. For example, old 0x13 with value 0x20 and mask 0x20: 0x13 & ~0x2F = 0x10, plus 0x20,
  // plus 3 gives 0x33.
  const int32_t word = (old & ~(mask | 15)) | (value & 0x330) | (old & 15);
  line_set_flags(in.text, static_cast<uint16_t>(word), view, view->buffer);
  vm_push_int(in, word);
}

// color: index [fg [bg [ignored]]] -> "fg bg".
void bi_color(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 4, &n)) return;
  int32_t index = 0;
  if (!bi_arg_int(in, n, 0, &index)) return;
  int32_t colour[2] = {0, 0};
  bool given[2] = {false, false};
  for (int k = 0; k < 2; ++k) {
    // An fg or bg argument that is absent or blank leaves that colour as it is. A fourth argument
    // is counted but never read.
    if (n < k + 2 || bi_strip_blanks(bi_arg(in, n, k + 1)).empty()) continue;
    if (!bi_arg_int(in, n, k + 1, &colour[k])) return;
    given[k] = true;
  }
  core_drop(in, n);
  // The index is checked only after the arguments are dropped, so an out-of-range index raises an
  // error with the stack already cleared.
  if (index < 0 || index >= kColourPairs) {
    vm_raise_error(in, ERR_INVALID_ARGUMENT);
    return;
  }
  ColourPair p = colour_pair(display_of(in), index);
  if (given[0]) p.fg = static_cast<uint32_t>(colour[0]);
  if (given[1]) p.bg = static_cast<uint32_t>(colour[1]);
  colour_pair_set(display_of(in), index, p);
  // Which parts are redrawn depends on the index: 4 and 5 redraw the bands only; 6 and 8 to 10
  // redraw the bands and the objects; any other index rebuilds the default class attributes and
  // redraws the bands and the views. Nothing is redrawn when neither colour was given.
  if (given[0] || given[1]) {
    if (index == 4 || index == 5) {
      msgline_redraw_bands(display_of(in));
    } else if (index == 6 || (index >= 8 && index <= 10)) {
      msgline_redraw_bands(display_of(in));
      redraw_objects(in);
    } else {
      lex_default_class_attrs(display_of(in));
      msgline_redraw_bands(display_of(in));
      redraw_views(in);
    }
  }
  // The pair is pushed as it now stands, as two decimal numbers.
  vm_push_view(in, std::to_string(p.fg) + " " + std::to_string(p.bg));
}

// default_font: id [font] -> "face,size,flags,".
void bi_default_font(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  int32_t id = 0;
  if (!bi_arg_int(in, n, 0, &id)) return;
  DefaultFont parsed{};
  if (n == 2) {
    // The font text is parsed before the arguments are dropped, so a parse error is reported
    // through bi_fail with the arguments still counted.
    const int32_t rc = parse_font_text(bi_arg(in, n, 1), &parsed);
    if (rc) return bi_fail(in, n, static_cast<ErrorCode>(rc));
  }
  core_drop(in, n);
  // A null entry means the id is not valid, and the built-in raises ERR_INVALID_ARGUMENT.
  DefaultFont* f = default_font(display_of(in), id);
  if (!f) {
    vm_raise_error(in, ERR_INVALID_ARGUMENT);
    return;
  }
  if (n == 2) {
    *f = parsed;
    // A new font is stored before the change is announced, so the later query reflects it.
    default_font_changed(in, id * 2);
  }
  std::string face;
  int32_t tenths = 0;
  uint32_t flags = 0;
  // A successful query with a non-empty face overrides the stored entry. The face is cut to fit
  // the array, and the size drops its tenths, so 105 becomes 10.
  if (default_font_query(in, id * 2, &face, &tenths, &flags) && !face.empty()) {
    std::snprintf(f->face, sizeof f->face, "%s", face.substr(0, sizeof f->face - 1).c_str());
    f->size = tenths / 10;
    f->flags = flags;
  }
  vm_push_view(in, fmt_default_font(*f));
}

// load_lexer_file: path: loads a lexer definition file; rc. Every object is drawn
// again, in the colours of its lexer as it now reads.
void bi_load_lexer_file(Interp& in) {
  if (!core_have(in, 1)) return;
  const std::string path = bi_arg_str(in, 1, 0);
  core_drop(in, 1);
  // A path with an embedded NUL is rejected, because c_str would cut it short. The result goes to
  // rc instead of being pushed.
  vm_set_rc(in,
            path.find('\0') == std::string::npos ? lex_load_file(display_of(in), path.c_str()) : ERR_INVALID_ARGUMENT);
  // Every object is redrawn whether or not the load succeeded.
  redraw_objects(in);
}

// These built-ins are only declared here, so the table below can name them.
void bi_text_col(Interp& in);
void bi_expand_tabs(Interp& in);
void bi_message(Interp& in);
void bi_sticky_message(Interp& in);
void bi_get_message(Interp& in);
void bi_clear_message(Interp& in);
void bi_execute_command_line(Interp& in);
void bi_cmdline_history_prev(Interp& in);
void bi_cmdline_history_next(Interp& in);
void bi_stdout_print(Interp& in);
void bi_search_case(Interp& in);
void bi_cursor_shape(Interp& in);
void bi_scroll_style(Interp& in);
void bi_color_mode(Interp& in);
void bi_refresh(Interp& in);
void bi_current_window_id(Interp& in);
void bi_getpid(Interp& in);
void op_dup_under(Interp& in);
void bi_scroll_to_cursor(Interp& in);
void bi_scroll_pos(Interp& in);
void bi_get_ctl_text(Interp& in);
void bi_set_ctl_text(Interp& in);
void bi_get_ctl_sel(Interp& in);
void bi_set_ctl_sel(Interp& in);
void bi_is_text_control(Interp& in);
void bi_is_text_control2(Interp& in);
void bi_reserved_195(Interp& in);
void bi_reserved_196(Interp& in);
void bi_toggle_cmdline_focus(Interp& in);
void bi_focus_cmdline(Interp& in);
void bi_focus_edit_window(Interp& in);
void bi_insert_state(Interp& in);
void bi_insert_toggle(Interp& in);
void bi_path_by_letter(Interp& in);
void bi_tile_windows(Interp& in);
void bi_cascade_windows(Interp& in);
void bi_arrange_icons(Interp& in);

namespace {
// clang-format off
constexpr OpcodeBinding kDisplayOpcodes[] = {
    {opcode_slot("text_col"), bi_text_col},
    {opcode_slot("expand_tabs"), bi_expand_tabs},
    {opcode_slot("color_coding"), bi_color_coding},
    {opcode_slot("line_flags"), bi_line_flags},
    {opcode_slot("color"), bi_color},
    {opcode_slot("default_font"), bi_default_font},
    {opcode_slot("load_lexer_file"), bi_load_lexer_file},
    {opcode_slot("message"), bi_message},
    {opcode_slot("sticky_message"), bi_sticky_message},
    {opcode_slot("get_message"), bi_get_message},
    {opcode_slot("clear_message"), bi_clear_message},
    {opcode_slot("execute_command_line"), bi_execute_command_line},
    {opcode_slot("cmdline_history_prev"), bi_cmdline_history_prev},
    {opcode_slot("cmdline_history_next"), bi_cmdline_history_next},
    {opcode_slot("stdout_print"), bi_stdout_print},
    {opcode_slot("search_case"), bi_search_case},
    {opcode_slot("cursor_shape"), bi_cursor_shape},
    {opcode_slot("scroll_style"), bi_scroll_style},
    {opcode_slot("color_mode"), bi_color_mode},
    {opcode_slot("refresh"), bi_refresh},
    {opcode_slot("current_window_id"), bi_current_window_id},
    {opcode_slot("getpid"), bi_getpid},
    {opcode_slot("dup_under"), op_dup_under},
    {opcode_slot("scroll_to_cursor"), bi_scroll_to_cursor},
    {opcode_slot("scroll_pos"), bi_scroll_pos},
    {opcode_slot("get_ctl_text"), bi_get_ctl_text},
    {opcode_slot("set_ctl_text"), bi_set_ctl_text},
    {opcode_slot("get_ctl_sel"), bi_get_ctl_sel},
    {opcode_slot("set_ctl_sel"), bi_set_ctl_sel},
    {opcode_slot("is_text_control"), bi_is_text_control},
    {opcode_slot("is_text_control2"), bi_is_text_control2},
    {opcode_slot("reserved_195"), bi_reserved_195},
    {opcode_slot("reserved_196"), bi_reserved_196},
    {opcode_slot("toggle_cmdline_focus"), bi_toggle_cmdline_focus},
    {opcode_slot("focus_cmdline"), bi_focus_cmdline},
    {opcode_slot("focus_edit_window"), bi_focus_edit_window},
    {opcode_slot("insert_state"), bi_insert_state},
    {opcode_slot("insert_toggle"), bi_insert_toggle},
    {opcode_slot("path_by_letter"), bi_path_by_letter},
    {opcode_slot("tile_windows"), bi_tile_windows},
    {opcode_slot("cascade_windows"), bi_cascade_windows},
    {opcode_slot("arrange_icons"), bi_arrange_icons},
};
// clang-format on
}  // namespace

// The whole table is bound on the display layer, and the result reports how the binding went.
BindResult display_register_opcodes(OpcodeDispatch& d) { return opcodes_register(d, Layer::Display, kDisplayOpcodes); }
