// The key and event waits and the last event (see bi_wait.h).
#include "macro/bi_wait.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "base/le.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/event_port.h"
#include "macro/interpreter.h"
#include "macro/kbd_macro.h"
#include "macro/key_dispatch.h"
#include "macro/key_input.h"
#include "macro/opcode_handlers.h"
#include "macro/screen_port.h"
#include "macro/stack.h"
#include "macro/state_settings.h"
#include "text/buffer.h"
#include "text/text_state.h"
#include "text/ui_port.h"

void wait_refresh_default(Interp& in) { evt_refresh(in); }

namespace {

// The settings block's little-endian words.
int32_t setting(const Interp& in, uint32_t offset) {
  return static_cast<int32_t>(le::get_u32(in.settings.data() + offset));
}
void set_setting(Interp& in, uint32_t offset, int32_t v) {
  le::put_u32(in.settings.data() + offset, static_cast<uint32_t>(v));
}

// A decimal integer with optional blanks and sign, nothing else.
bool parse_int(std::string_view s, int32_t* out) {
  s = bi_strip_blanks(s);
  if (s.empty()) return false;
  bool neg = false;
  if (s.front() == '-' || s.front() == '+') {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s.size() > 10) return false;
  int64_t v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
  }
  if (neg) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// The last event as a key string; nothing while the macro is being stopped.
void push_last_event_key(Interp& in, uint32_t unwinds_before) {
  if (in.catches.unwinds != unwinds_before) return;
  vm_push_view(in, event_key_text(in.keys->dispatch.last_event));
}

// The current window before a wait, made current again when the wait moved
// the focus and the window still lives.
struct KeepWindow {
  explicit KeepWindow(TextState& text) : ts(text) {}
  TextState& ts;
  TextWindow* window = window_current(ts);
  int32_t handle = window ? window->handle : 0;
  ~KeepWindow() {
    TextWindow* now = window_current(ts);
    if (window && now != window && window_record(ts, handle) == window) window_set_current(ts, window, 0);
  }
};

bool break_pending() { return ui_break_pressed(); }

}  // namespace

// last_event: [key].
void bi_last_event(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  const uint32_t unwinds = in.catches.unwinds;
  if (n == 1) in.keys->dispatch.last_event = keyrec_to_event(bi_arg(in, n, 0));
  core_drop(in, n);
  push_last_event_key(in, unwinds);
}

// get_key: [options RKCP].
void bi_get_key(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  int32_t opts = 0;
  if (n == 1 && !bi_arg_options(in, n, 0, "RKCP", &opts)) return;
  core_drop(in, n);
  const uint32_t unwinds = in.catches.unwinds;
  // With the break key pending the wait does not start; the empty key keeps
  // the stack as the caller expects while the break stops the macro.
  if (break_pending()) {
    vm_push_view(in, {});
    return;
  }
  EventCode e = 0;
  {
    KeepWindow keep_window(in.text);
    if (opts & 8) input_dispatch_waiting(in);
    if (!(opts & (1 | 4))) screen_refresh_before_wait(in);
    e = kbdmac_read_event(in, *in.keys, (opts & 2) ? 2 : 0);
    if (e != 0) in.keys->dispatch.last_event = e;
  }
  if (e == 0) {
    vm_push_view(in, {});
    return;
  }
  push_last_event_key(in, unwinds);
}

// get_event: [options RKCNM, or a query D, B or S].
void bi_get_event(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  const std::string t = n == 1 ? bi_arg_str(in, n, 0) : std::string();
  const char first = t.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
  if (first == 'D') {
    int32_t v = 0;
    if (t.size() > 1) {
      if (!parse_int(std::string_view(t).substr(1), &v)) return bi_fail(in, n, ERR_INVALID_NUMBER_ARGUMENT);
      set_setting(in, SET_DOUBLE_CLICK_MS, 10 * v);
      // The clicks that follow count with it, not only the next start.
      input_set_double_click_time(in, 10 * v);
    }
    core_drop(in, n);
    vm_push_int(in, setting(in, SET_DOUBLE_CLICK_MS) / 10);
    return;
  }
  if (first == 'B') {
    core_drop(in, n);
    input_reset_click_count(in);
    vm_push_view(in, {});
    return;
  }
  if (first == 'S') {
    if (t.size() > 2) {
      const std::string_view rest = bi_strip_blanks(std::string_view(t).substr(1));
      const size_t blank = rest.find(' ');
      int32_t a = 0, b = 0;
      if (blank == std::string_view::npos || !parse_int(rest.substr(0, blank), &a) ||
          !parse_int(rest.substr(blank + 1), &b))
        return bi_fail(in, n, ERR_INVALID_NUMBER_ARGUMENT);
      set_setting(in, SET_DISPLAY_INTS, a);
      set_setting(in, SET_DISPLAY_INTS + 4, b);
    }
    core_drop(in, n);
    char text[32];
    std::snprintf(text, sizeof text, "%d %d", setting(in, SET_DISPLAY_INTS), setting(in, SET_DISPLAY_INTS + 4));
    vm_push_view(in, text);
    return;
  }
  int32_t opts = 0;
  if (n == 1 && !bi_arg_options(in, n, 0, "RKCNM", &opts)) return;
  core_drop(in, n);
  const uint32_t unwinds = in.catches.unwinds;
  KeyInput& keys = *in.keys;
  const bool saved_moves = keys.macro.mouse_move_events;
  if (opts & 16) keys.macro.mouse_move_events = true;
  bool broke = false;
  {
    KeepWindow keep_window(in.text);
    if (!(opts & (1 | 4))) screen_refresh_before_wait(in);
    const int32_t mode = ((opts & 2) ? 2 : 0) | ((opts & 8) ? 8 : 0);
    keys.dispatch.last_event = 0;
    while (keys.dispatch.last_event == 0) {
      if (break_pending()) {
        broke = true;
        break;
      }
      keys.dispatch.last_event = kbdmac_read_event(in, *in.keys, mode);
    }
  }
  keys.macro.mouse_move_events = saved_moves;
  // A break ends the wait with the empty key (see bi_get_key).
  if (broke) {
    vm_push_view(in, {});
    return;
  }
  push_last_event_key(in, unwinds);
}
