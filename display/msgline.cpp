// The message line, the status line and the command line of the frame.
#include "display/msgline.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/messages.h"
#include "display/colours.h"
#include "display/display_state.h"
#include "display/error_box_port.h"
#include "macro/catch.h"
#include "macro/command_exec.h"
#include "macro/command_port.h"
#include "macro/interpreter.h"
#include "macro/proc_port.h"
#include "text/curline.h"
#include "text/text_state.h"
#include "text/ui_port.h"
#include "winsys/break_key.h"
#include "winsys/colours.h"
#include "winsys/draw.h"
#include "winsys/fonts.h"
#include "winsys/message_numbers.h"
#include "winsys/paint.h"
#include "winsys/winapi.h"
#include "winsys/window.h"

namespace {

std::string cut(std::string_view s, size_t cap) { return std::string(s.substr(0, std::min(s.size(), cap))); }

}  // namespace

// ---------------------------------------------------------------- errors

void msgline_show_error(Interp& in, int32_t code) {
  DisplayState& ds = display_of(in);
  if (code == ERR_LINES_TRUNCATED && msgline_quiet_truncation(ds)) return;
  // The engine passes a failure up through its callers, and each may report
  // it: the user sees it once and the macro stops once.
  if (vm_error_just_shown(in, code)) return;
  MsglineErrors& errors = ds.msgline.errors;
  errors.last_error = code;
  ++errors.error_count;
  errors.box_shown = true;
  const bool boxed = app_error_box(in, code);
  errors.box_shown = false;
  if (!boxed) msgline_show(ds, msg_code_text(in.text, code));
  evt_set_break_poll_count(winsys_of(in), 1);  // a break key held during the box is seen at once
  if (code == ERR_LINES_TRUNCATED) return;     // only informs: the macro goes on
  msgline_set_pending_code(ds, code);
  vm_stop_for_shown_error(in, code);
  cmd_error_cleanup(in);
}

int32_t msgline_show_error_if(Interp& in, int32_t code) {
  if (code != 0) msgline_show_error(in, code);
  return code;
}

int32_t msgline_last_error(DisplayState& ds) { return ds.msgline.errors.last_error; }
int msgline_error_count(DisplayState& ds) { return ds.msgline.errors.error_count; }
void msgline_reset_errors(DisplayState& ds) {
  ds.msgline.errors.last_error = 0;
  ds.msgline.errors.error_count = 0;
}

// The text engine reports its errors on the message line of the program
// that drives the record it works on.
void ui_show_error(TextState& ts, int32_t code) { msgline_show_error(interp_of(ts), code); }
void ui_show_note(TextState& ts, int32_t code) {
  Interp& in = interp_of(ts);
  msgline_show(display_of(in), msg_code_text(in.text, code));
}

// The command executor's errors under flag 0x200 show here too (in the
// installed interpreter's record, as its port has none).
void cmd_show_message(Interp& in, std::string_view text) { msgline_show(display_of(in), text); }

// ---------------------------------------------------------------- messages

bool& msgline_quiet_truncation(DisplayState& ds) { return ds.msgline.quiet_truncation; }
MessageState& message_state(DisplayState& ds) { return ds.msgline.messages; }

void msgline_set_text(DisplayState& ds, std::string_view text) {
  const std::string t = cut(text, kMessageCapacity);
  if (t == message_state(ds).current) return;
  message_state(ds).current = t;
  ++message_state(ds).paints;
  if (XfWindow* w = msgline_message_window(ds)) {
    WinInvalidateRect(w, nullptr);
    xfUpdateWindow(w);
  } else if (XfWindow* s = msgline_status_window(ds); s && !message_state(ds).visible) {
    WinInvalidateRect(s, nullptr);
  }
}

void msgline_paint(DisplayState& ds, std::string_view text) {
  msgline_set_text(ds, text);
  redraw_bits(interp_of(ds).text) &= ~kRedrawMessage;
}

std::string msgline_get_text(DisplayState& ds) { return message_state(ds).current; }

void msgline_show(DisplayState& ds, std::string_view text) {
  TextState& ts = interp_of(ds).text;
  msgline_paint(ds, text);
  message_state(ds).pending = cut(text, kMessageCapacity);
  message_state(ds).pending_code = 0;
  message_state(ds).keep = false;
  redraw_bits(ts) |= kRedrawMessage;
  if (message_state(ds).mode == 'O') redraw_bits(ts) |= kRedrawMessageO;
}

void msgline_set_pending_code(DisplayState& ds, int32_t code) {
  message_state(ds).pending_code = code;
  if (code) redraw_bits(interp_of(ds).text) |= kRedrawMessage;
}

void disp_flush_message(DisplayState& ds) {
  if (message_state(ds).pending_code)
    msgline_set_text(ds, msg_code_text(interp_of(ds).text, message_state(ds).pending_code));
  else
    msgline_set_text(ds, message_state(ds).pending);
  redraw_bits(interp_of(ds).text) &= ~kRedrawMessage;
  if (!message_state(ds).keep) message_state(ds).clear_on_next_key = true;
}

void msgline_key_pressed(DisplayState& ds) {
  if (!message_state(ds).clear_on_next_key) return;
  message_state(ds).clear_on_next_key = false;
  if (message_state(ds).keep) return;
  msgline_set_text(ds, {});
  message_state(ds).pending.clear();
  message_state(ds).pending_code = 0;
}

void msgline_show_key_prefix(DisplayState& ds, std::string_view text) {
  TextState& ts = interp_of(ds).text;
  if (text.empty()) {
    if (message_state(ds).keep) return;
    redraw_bits(ts) &= ~kRedrawMessage;
    msgline_set_text(ds, {});
    message_state(ds).pending_code = 0;
    message_state(ds).pending.clear();
    message_state(ds).clear_on_next_key = false;
    return;
  }
  if (message_state(ds).key_prefix_delay) {
    // A key typed within the delay ends the wait, and the prefix never shows.
    proc_delay(interp_of(ds), message_state(ds).key_prefix_delay, true);
    if (proc_input_pending(interp_of(ds))) return;
  }
  redraw_bits(ts) &= ~kRedrawMessage;
  msgline_show(ds, text);
}

std::string_view msg_code_text(TextState& ts, int32_t code) {
  return msg_text(ts.base.msg, static_cast<ErrorCode>(code));
}

const char* msg_text_copy(DisplayState& ds, int32_t code) {
  char(&copy)[256] = ds.msgline.code_text;
  const std::string_view t = msg_code_text(interp_of(ds).text, code);
  const size_t n = std::min<size_t>(t.size(), sizeof copy - 1);
  std::memcpy(copy, t.data(), n);
  copy[n] = '\0';
  return copy;
}

// ---------------------------------------------------------------- layout

namespace {
int32_t twips(const StatusMetrics& m, int32_t t) { return t / std::max(1, m.twips_per_pixel); }
constexpr int32_t kCmdLeft = 4;
constexpr int32_t kFieldGapTwips = 45;
constexpr int32_t kCmdGapTwips = 180;
constexpr int32_t kFieldsRightMargin = 3;  // the insert box's bevel lies one pixel outside it
}  // namespace

StatusLayout msgline_status_layout_compute(const StatusMetrics& m, int32_t band_width, bool with_fields) {
  StatusLayout l;
  const int32_t text_h = m.font_height + m.font_height / 7 + 2;
  l.cmd_top = 3;
  l.cmd_height = m.cmd_line_height > 0 ? m.cmd_line_height : text_h;
  // The band holds the taller of its fields' line and the command line.
  const int32_t inside = std::max(text_h, l.cmd_height);
  l.band_height = inside + 6;
  l.text_top = l.cmd_top + (inside - m.font_height) / 2;
  // Fields measured from 0, shifted behind the command line at the end.
  l.line_label = 0;
  // Each value box holds its widest text with the pad on either side.
  constexpr int32_t pads = 2 * kStatusValuePad;
  l.line_value = m.w_line_label;
  l.line_end = l.line_value + m.w_line_value + pads;
  l.col_label = l.line_end + m.w_blank;
  l.col_value = l.col_label + m.w_col_label;
  l.col_end = l.col_value + m.w_col_value + pads;
  l.mode_left = l.col_end + twips(m, kFieldGapTwips);
  l.mode_end = l.mode_left + m.w_mode + pads;
  l.insert_left = l.mode_end + twips(m, kFieldGapTwips);
  l.insert_end = l.insert_left + m.w_insert + pads;
  const int32_t fields = l.insert_end + kFieldsRightMargin;
  const int32_t gap = twips(m, kCmdGapTwips);
  l.cmd_left = kCmdLeft;
  if (!with_fields) {
    l.cmd_right = band_width - gap;
  } else {
    // The fields end at the band's end (less its margin): in a wide band
    // the command line grows past its 3270 twips, in a narrow one it gives
    // way first, so that the fields stay on the screen.
    l.cmd_right = band_width - fields - gap;
  }
  l.cmd_right = std::max(l.cmd_right, l.cmd_left + m.w_w);
  const int32_t shift = l.cmd_right + gap;
  for (int32_t* x : {&l.line_label, &l.line_value, &l.line_end, &l.col_label, &l.col_value, &l.col_end, &l.mode_left,
                     &l.mode_end, &l.insert_left, &l.insert_end})
    *x += shift;
  return l;
}

StatusField msgline_status_hit(const StatusLayout& l, int32_t x) {
  if (x >= l.line_label && x < l.line_end) return StatusField::Line;
  if (x >= l.col_label && x < l.col_end) return StatusField::Column;
  if (x >= l.mode_left && x < l.mode_end) return StatusField::Mode;
  if (x >= l.insert_left && x < l.insert_end) return StatusField::Insert;
  return StatusField::Nothing;
}

const char* status_field_command(StatusField f) {
  switch (f) {
    case StatusField::Line:
      return "gui_goto_line";
    case StatusField::Column:
      return "gui_goto_col";
    case StatusField::Mode:
      return "select_mode";
    case StatusField::Insert:
      return "insert_toggle";
    case StatusField::Nothing:
      break;
  }
  return nullptr;
}

// ---------------------------------------------------------------- status fields

namespace {
void field_updated(DisplayState& ds) {
  XfWindow* w = msgline_status_window(ds);
  if (!w) return;
  if (++status_fields(ds).updates % 10 == 0) {
    WinInvalidateRect(w, nullptr);
    xfUpdateWindow(w);
    return;
  }
  // The value boxes need a paint. (A one-pixel marker clipped the paint to
  // that pixel, so a shorter value left the end of a longer one behind.)
  const StatusLayout& l = msgline_current_layout(ds);
  const WinRect boxes{l.line_value - 1, 0, l.insert_end + 1, l.band_height};
  WinInvalidateRect(w, &boxes);
}
}  // namespace

StatusFields& status_fields(DisplayState& ds) { return ds.msgline.fields; }
void status_set_line(DisplayState& ds, int32_t n) {
  status_fields(ds).line = n;
  field_updated(ds);
}
void status_set_column(DisplayState& ds, int32_t n) {
  status_fields(ds).column = n;
  field_updated(ds);
}
void status_set_mode(DisplayState& ds, std::string_view name) {
  status_fields(ds).mode = cut(name, 20);
  field_updated(ds);
}
void status_set_insert(DisplayState& ds, uint8_t flag) {
  status_fields(ds).insert = flag ? 1 : 0;
  field_updated(ds);
}
std::string status_line_text(int32_t n) { return n < 0 ? std::string() : std::to_string(n); }
std::string status_column_text(int32_t n) { return n <= 0 ? std::string() : std::to_string(n); }
const char* status_insert_text(uint8_t flag) { return flag ? "Ins" : "Rep"; }
