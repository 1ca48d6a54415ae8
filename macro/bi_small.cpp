// Small built-ins (see bi_small.h).
#include "macro/bi_small.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string>

#include "base/filename.h"
#include "base/le.h"
#include "base/lstr.h"
#include "base/os.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/command_exec.h"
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
#include "text/ui_port.h"

void small_refresh_default() { evt_refresh(); }

namespace {

// The settings block's little-endian words.
int32_t setting(uint32_t offset) { return static_cast<int32_t>(le::get_u32(settings_live().data() + offset)); }
// Values pass through uint32_t both ways, so negatives round-trip: -1 is stored as 0xFFFFFFFF and
// setting() reads it back as -1.
void set_setting(uint32_t offset, int32_t v) { le::put_u32(settings_live().data() + offset, static_cast<uint32_t>(v)); }

// A decimal integer with optional blanks and sign, nothing else.
bool parse_int(std::string_view s, int32_t* out) {
  s = bi_strip_blanks(s);
  if (s.empty()) return false;
  bool neg = false;
  if (s.front() == '-' || s.front() == '+') {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  // A lone sign leaves s empty and fails. The ten-digit cap keeps the int64 accumulator far from
  // overflow (9999999999 at most), and the range check below decides the rest.
  if (s.empty() || s.size() > 10) return false;
  int64_t v = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    v = v * 10 + (c - '0');
  }
  if (neg) v = -v;
  // Checked after negation, so "-2147483648" is accepted and "2147483648" is rejected.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// The optional value of a setting built-in: false when the handler must
// return (bad count or number raised); *given tells whether one came.
bool optional_value(Interp& in, int32_t* value, bool* given) {
  int32_t n = 0;
  // One argument at most. It is read while still on the stack; core_drop then removes the n
  // arguments, none when absent.
  if (!bi_count(in, 0, 1, &n)) return false;
  *given = n == 1;
  if (n == 1 && !bi_arg_int(in, n, 0, value)) return false;
  core_drop(in, n);
  return true;
}

// The last event as a key string; nothing while the macro is being stopped.
void push_last_event_key(Interp& in, uint32_t unwinds_before) {
  // A changed unwind count means an error since the handler began has unwound the stacks, so
  // nothing is pushed onto them.
  if (in.catches.unwinds != unwinds_before) return;
  vm_push_view(in, event_key_text(vm_keys().dispatch.last_event));
}

// The current window before a wait, made current again when the wait moved
// the focus and the window still lives.
struct KeepWindow {
  TextWindow* window = window_current();
  int32_t handle = window ? window->handle : 0;
  ~KeepWindow() {
    TextWindow* now = window_current();
    // window_record(handle) must still give back the same record. If the window was closed during
    // the wait, the focus stays where the wait left it.
    if (window && now != window && window_record(handle) == window) window_set_current(window, 0);
  }
};

bool break_pending() { return ui_break_pressed(); }

void grid(Interp& in, uint32_t offset, bool vertical) {
  int32_t v = 0;
  bool given = false;
  if (!optional_value(in, &v, &given)) return;
  if (given) {
    // Values below two pixels' worth of twips on that axis collapse to 1. With 15 twips per pixel,
    // 29 becomes 1 while 30 is kept.
    if (v < 2 * screen_twips_per_pixel(vertical)) v = 1;
    set_setting(offset, v);
    forms_repaint_design();
  }
  // Pushed in every case, so a call without an argument is a query and a call with one returns the
  // stored, possibly clamped, value.
  vm_push_int(in, setting(offset));
}

void screen_extent(Interp& in, bool height) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  char option = 0;
  // With no argument the option stays 0, and screen_dimension receives that.
  if (n == 1 && !bi_arg_letter(in, n, 0, "MD", &option)) return;
  core_drop(in, n);
  vm_push_int(in, screen_dimension(height, option));
}

}  // namespace

// A reference into the current interpreter, the same field bi_int_setting reads and writes.
int32_t& small_macro_int() { return interp_current().macro_int; }

// Applies comma-separated clauses of class letters, one operator and permission letters to mode.
// Returns the result masked to 16 bits, which is never negative, or ERR_INVALID_OPTION. Example:
// "g+w" on 0644 gives who 02070, perm 0222, m 020 and result 0664.
int32_t chmod_apply(std::string_view text, uint32_t mode) {
  size_t i = 0;
  for (;;) {
    uint32_t who = 0;
    bool any_who = false;
    char op = 0;
    for (; i < text.size(); ++i) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
      if (c == '+' || c == '-' || c == '=') {
        op = c;
        break;
      }
      any_who = true;
      // Besides rwx, u covers 04000 and 01000 and g covers 02000. The letter a sets who to exactly
      // 0777, dropping earlier letters and every special bit.
      if (c == 'u')
        who |= 05700;
      else if (c == 'g')
        who |= 02070;
      else if (c == 'o')
        who |= 0007;
      else if (c == 'a')
        who = 0777;
      else
        return ERR_INVALID_OPTION;
    }
    // An operator needs at least one character after it, so "u+" fails. A trailing comma also
    // fails, because the next clause reaches the end with no operator.
    if (!op || i + 1 >= text.size()) return ERR_INVALID_OPTION;
    // With no class letters perm alone decides: "+x" adds 0111, and "=r" clears all 16 bits before
    // setting 0444.
    if (!any_who) who = 0xFFFF;
    uint32_t perm = 0;
    for (++i; i < text.size() && text[i] != ','; ++i) {
      switch (std::tolower(static_cast<unsigned char>(text[i]))) {
        case 'r':
          perm |= 0444;
          break;
        case 'w':
          perm |= 0222;
          break;
        case 'x':
          perm |= 0111;
          break;
        case 's':
          perm |= 06000;
          break;
        case 't':
          perm |= 01000;
          break;
        // The letter l is accepted and adds no bits.
        case 'l':
          break;
        default:
          return ERR_INVALID_OPTION;
      }
    }
    const uint32_t m = who & perm;
    // For "=", the named classes are cleared and then m is set. Example: "u=r" on 0755 gives (0755
    // & ~05700) | 0400 = 0455.
    if (op == '+')
      mode |= m;
    else if (op == '-')
      mode &= ~m;
    else
      mode = (mode & ~who) | m;
    if (i >= text.size()) return static_cast<int32_t>(mode & 0xFFFF);
    ++i;  // past the ','
  }
}

// The mode word is checked against 0 before stat, so a bad mode fails without touching the file.
// The clauses are then applied to the file's real st_mode.
int32_t chmod_parse(std::string_view argument) {
  LStrLine line(argument), mode, file;
  if (file_take_name(line, mode) != 0) return ERR_INVALID_OPTION;
  const std::string_view mode_text = bi_strip_blanks(mode.view());
  // A negative result can only be the error code, since a successful result is masked to
  // 0..0xFFFF.
  if (mode_text.empty() || chmod_apply(mode_text, 0) < 0) return ERR_INVALID_OPTION;
  file_take_name(line, file);
  const std::string path(file.view());
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return os_errno_code(errno, -33);
  const int32_t next = chmod_apply(mode_text, st.st_mode);
  if (::chmod(path.c_str(), static_cast<mode_t>(next & 0xFFFF)) != 0) return os_errno_code(errno, -34);
  return 0;
}

// shell: command [options [prefix]].
void bi_shell(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 3, &n)) return;
  const std::string command = bi_arg_str(in, n, 0);
  const std::string options = n > 1 ? bi_arg_str(in, n, 1) : std::string();
  const std::string prefix = n > 2 ? bi_arg_str(in, n, 2) : std::string();
  core_drop(in, n);
  // A prefix given as an empty string clears the stored command prefix; an omitted prefix leaves
  // it unchanged.
  if (n > 2 && prefix.empty()) cmd_command_prefix(in).clear();
  cmd_shell(in, command, options, prefix, true);
}

// chmod: "mode file".
void bi_chmod(Interp& in) {
  if (!core_have(in, 1)) return;
  const std::string arg = bi_arg_str(in, 1, 0);
  core_drop(in, 1);
  // chmod_parse returns 0 or a negative code, and either goes to vm_set_rc_or_raise.
  vm_set_rc_or_raise(in, chmod_parse(arg));
}

// screen_width and screen_height: [option M or D].
void bi_screen_width(Interp& in) { screen_extent(in, false); }
void bi_screen_height(Interp& in) { screen_extent(in, true); }

// mouse_move_events: [value].
void bi_mouse_move_events(Interp& in) {
  int32_t v = 0;
  bool given = false;
  if (!optional_value(in, &v, &given)) return;
  // Any nonzero value turns the events on; the push reports the flag as 0 or 1.
  if (given) vm_keys().macro.mouse_move_events = v != 0;
  vm_push_int(in, vm_keys().macro.mouse_move_events ? 1 : 0);
}

// reserved_ext109.
void bi_reserved_fatal(Interp& in) { vm_raise_fatal(in, ERR_ILLEGAL_OPCODE); }

// set_pointer_pos: x y.
void bi_set_pointer_pos(Interp& in) {
  if (!core_have(in, 2)) return;
  int32_t x = 0, y = 0;
  if (!bi_arg_int(in, 2, 0, &x) || !bi_arg_int(in, 2, 1, &y)) return;
  core_drop(in, 2);
  pointer_move(x, y);
}

// map_rect_ext143: four numbers, dropped once the object passes the type check.
void bi_drop_rect(Interp& in) {
  if (!core_have(in, 4)) return;
  core_drop(in, 4);
  // The four values are already dropped when the type check raises the fatal error.
  if (!object_has_type_bit()) vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
}

// grid_width and grid_height: [value].
void bi_grid_width(Interp& in) { grid(in, SET_GRID_X, false); }
void bi_grid_height(Interp& in) { grid(in, SET_GRID_Y, true); }

// int_setting_ext175: [value].
void bi_int_setting(Interp& in) {
  int32_t v = 0;
  bool given = false;
  if (!optional_value(in, &v, &given)) return;
  // Same field as small_macro_int() when in is the current interpreter.
  if (given) in.macro_int = v;
  vm_push_int(in, in.macro_int);
}

// get_pointer_pos: two variable operands.
void bi_get_pointer_pos(Interp& in) {
  // Both operands are fetched before any store, so the instruction pointer ends past them either
  // way. A zero operand skips its store.
  const uint32_t vx = vm_fetch_var_operand(in);
  const uint32_t vy = vm_fetch_var_operand(in);
  int32_t x = 0, y = 0;
  pointer_position(&x, &y);
  const uint32_t unwinds = in.catches.unwinds;
  if (vx) var_store_int(in, vx, x);
  // The y store is skipped once storing x has unwound the macro.
  if (in.catches.unwinds == unwinds && vy) var_store_int(in, vy, y);
}

// last_event: [key].
void bi_last_event(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  const uint32_t unwinds = in.catches.unwinds;
  // A given key replaces the last event before it is read back, so the call both sets and returns
  // it.
  if (n == 1) vm_keys().dispatch.last_event = keyrec_to_event(bi_arg(in, n, 0));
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
    // The destructor runs at the end of this block, before anything is pushed, so the window is
    // restored first.
    KeepWindow keep_window;
    if (opts & 8) input_dispatch_waiting();
    if (!(opts & (1 | 4))) screen_refresh_before_wait();
    e = kbdmac_read_event((opts & 2) ? 2 : 0);
    // Only a nonzero event replaces last_event; a 0 read pushes the empty key instead.
    if (e != 0) vm_keys().dispatch.last_event = e;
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
  // The D argument is scaled by 10 on the way in and divided by 10 on the way out. "D25" stores
  // 250 and pushes 25, while a bare "D" only queries.
  if (first == 'D') {
    int32_t v = 0;
    if (t.size() > 1) {
      if (!parse_int(std::string_view(t).substr(1), &v)) return bi_fail(in, n, ERR_INVALID_NUMBER_ARGUMENT);
      set_setting(SET_DOUBLE_CLICK_MS, 10 * v);
      // The clicks that follow count with it, not only the next start.
      input_set_double_click_time(10 * v);
    }
    core_drop(in, n);
    vm_push_int(in, setting(SET_DOUBLE_CLICK_MS) / 10);
    return;
  }
  // B resets the click count and always pushes the empty key.
  if (first == 'B') {
    core_drop(in, n);
    input_reset_click_count();
    vm_push_view(in, {});
    return;
  }
  if (first == 'S') {
    // Setting needs more than one character after S; "S" and "S7" only query. "S3 4" is split at
    // its first blank into 3 and 4, and extra blanks are stripped by parse_int.
    if (t.size() > 2) {
      const std::string_view rest = bi_strip_blanks(std::string_view(t).substr(1));
      const size_t blank = rest.find(' ');
      int32_t a = 0, b = 0;
      if (blank == std::string_view::npos || !parse_int(rest.substr(0, blank), &a) ||
          !parse_int(rest.substr(blank + 1), &b))
        return bi_fail(in, n, ERR_INVALID_NUMBER_ARGUMENT);
      set_setting(SET_DISPLAY_INTS, a);
      set_setting(SET_DISPLAY_INTS + 4, b);
    }
    core_drop(in, n);
    // Two int32 values with a blank between need at most 24 bytes, so 32 is enough.
    char text[32];
    std::snprintf(text, sizeof text, "%d %d", setting(SET_DISPLAY_INTS), setting(SET_DISPLAY_INTS + 4));
    vm_push_view(in, text);
    return;
  }
  int32_t opts = 0;
  if (n == 1 && !bi_arg_options(in, n, 0, "RKCNM", &opts)) return;
  core_drop(in, n);
  const uint32_t unwinds = in.catches.unwinds;
  KeyInput& keys = vm_keys();
  const bool saved_moves = keys.macro.mouse_move_events;
  // Bit 16 forces mouse-move events for this wait only; the saved flag is restored however the
  // loop ends.
  if (opts & 16) keys.macro.mouse_move_events = true;
  bool broke = false;
  {
    KeepWindow keep_window;
    if (!(opts & (1 | 4))) screen_refresh_before_wait();
    // Only bits 2 and 8 of the options reach the read mode.
    const int32_t mode = ((opts & 2) ? 2 : 0) | ((opts & 8) ? 8 : 0);
    // Cleared so that the loop waits for a nonzero event. Unlike bi_get_key, the break key is
    // checked before every read.
    keys.dispatch.last_event = 0;
    while (keys.dispatch.last_event == 0) {
      if (break_pending()) {
        broke = true;
        break;
      }
      keys.dispatch.last_event = kbdmac_read_event(mode);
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
