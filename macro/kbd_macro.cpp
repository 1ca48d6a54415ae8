// Keyboard macros: recorder operations, playback, the key readers, the
// source recorder and its built-in. Start reading at kbdmac_control.
#include "macro/kbd_macro.h"

#include <cctype>
#include <string>

#include "base/messages.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/event_port.h"
#include "macro/event_tables.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/key_dispatch.h"
#include "macro/key_input.h"
#include "macro/stack.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/cursor.h"
#include "text/store_edit.h"
#include "text/text_state.h"
#include "text/ui_port.h"

namespace {

// The redraw bits a recorded line sets: lines, caret and status fields.
constexpr uint32_t kRecordRedraw = 0xa038;

bool keys_left(const KeyMacroBlock& b) { return b.play_index < b.key_count; }

// The slot named by arg's first character, else the current one; -1 when
// it names neither 0 nor 1.
int32_t slot_of(const KeyMacroBuffer& m, const LStr* arg) {
  if (arg == nullptr || arg->len < 1) return m.current_slot;
  const int32_t s = arg->text[0] - '0';
  return s == 0 || s == 1 ? s : -1;
}

// Keys only: mouse and object events carry a place or a value that a
// recording cannot keep, and played without it they act on nothing (a
// pointer moving over the window would fill the recording too).
bool recordable(EventCode event) { return event < kEvMouse || event > kEvObject + 46; }  // 594-680

void append_key(KeyMacroBlock& b, EventCode event) {
  if (b.key_count < kKeyMacroKeys) b.keys[b.key_count++] = static_cast<uint16_t>(event);
}

// A played key becomes the event being dispatched, once, with no arguments.
EventCode take_played(KeyInput& keys, bool advance) {
  KeyMacroBlock& b = keys.macro.block;
  const EventCode e = b.keys[b.play_index];  // zero-extended
  if (advance) ++b.play_index;
  keys.dispatch.last_event = e;
  keys.dispatch.key_arg_count = 0;
  keys.dispatch.repeat_count = 1;
  return e;
}

// A key that asks for a play while one waits for an editor window to have
// the focus again (a list is open), nothing of it played yet: each press
// plays the recording once, so this one comes after it, as presses merged
// into one key do. True when it was held.
bool hold_play_press(Interp& in, KeyInput& keys) {
  KeyMacroBuffer& m = keys.macro;
  const KeyMacroBlock& b = m.block;
  const EventCode e = keys.dispatch.last_event;
  if (!b.playing || b.play_index != 0 || !keys_left(b) || evt_focus_on_editor(in)) return false;
  if (e == 0 || !recordable(e) || (m.held_count > 0 && m.held_event != e)) return false;
  m.held_event = e;
  ++m.held_count;
  return true;
}

bool skip_mouse_move(const KeyInput& keys, EventCode e) { return e == kEvMouseMove && !keys.macro.mouse_move_events; }

void mark_target_redraw(KeyInput& keys, TextState& ts) {
  keys.macro.target->redraw = 1;
  redraw_bits(ts) |= kRecordRedraw;
}

}  // namespace

// ---- key recorder ----------------------------------------------------------------

int32_t kbdmac_control(KeyInput& keys, char letter, const LStr* arg) {
  KeyMacroBuffer& m = keys.macro;
  KeyMacroBlock& b = m.block;
  switch (letter) {
    case 'A':
      b.recording = b.playing = 0;
      m.held_count = 0;
      return 0;
    case 'B': {
      const int32_t slot = slot_of(m, arg);
      if (slot < 0) return 0;
      b.playing = 0;
      m.held_count = 0;
      b.recording = 1;
      b.key_count = 0;
      b.command_keys = 0;
      m.current_slot = slot;
      return 0;
    }
    case 'D':
      b.key_count = b.key_count > b.command_keys ? b.key_count - b.command_keys : 0;
      return 0;
    case 'E':
      b.recording = b.playing = 0;
      m.held_count = 0;
      m.slots[m.current_slot] = b;
      return 0;
    case 'I':
      return b.recording;
    case 'K':
      if (b.recording && arg != nullptr) append_key(b, keyrec_to_event(arg->view()));
      return 0;
    case 'P': {
      const int32_t slot = slot_of(m, arg);
      if (slot < 0) return 0;
      b = m.slots[slot];
      b.play_index = 0;
      b.recording = 0;
      b.playing = 1;
      return 0;
    }
    case 'R':
      return b.playing;
    case 'r':
      return b.playing && keys_left(b) ? 1 : 0;
    default:
      return 0;
  }
}

void kbdmac_add_key(KeyInput& keys, EventCode event) {
  KeyMacroBlock& b = keys.macro.block;
  if (!b.recording) return;
  if (b.key_count >= kKeyMacroKeys || !recordable(event)) {
    // The command this event runs has no keys to drop: the key that ends a
    // full recording must not take the last recorded key with it.
    b.command_keys = 0;
    return;
  }
  append_key(b, event);
  b.command_keys = 1;
}

void kbdmac_add_next_key(KeyInput& keys, EventCode event) {
  KeyMacroBlock& b = keys.macro.block;
  if (!b.recording || b.key_count >= kKeyMacroKeys || !recordable(event)) return;
  append_key(b, event);
  ++b.command_keys;
}

void kbdmac_new_command(KeyInput& keys) { keys.macro.block.command_keys = 0; }

bool kbdmac_take_played(KeyInput& keys, EventCode* event) {
  KeyMacroBlock& b = keys.macro.block;
  if (!b.playing || !keys_left(b)) return false;
  *event = b.keys[b.play_index++];
  keys.macro.played_into_menu = true;
  return true;
}

void kbdmac_unplay(KeyInput& keys) {
  KeyMacroBlock& b = keys.macro.block;
  if (b.playing && b.play_index > 0) --b.play_index;
}

bool kbdmac_play_next(Interp& in, KeyInput& keys) {
  KeyMacroBuffer& m = keys.macro;
  KeyMacroBlock& b = m.block;
  if (!kbdmac_keys_to_play(keys) || !evt_focus_on_editor(in)) return false;
  if (b.playing) {
    if (ui_break_pressed()) {
      ui_clear_break(in.text);
      b.playing = 0;
      m.held_count = 0;
      vm_raise_error(in, ERR_BREAK_KEY);
      return false;
    }
    if (keys_left(b)) {
      take_played(keys, true);
      return true;
    }
    b.playing = 0;
  }
  if (m.held_count <= 0) return false;
  keys.dispatch.last_event = m.held_event;
  keys.dispatch.key_arg_count = 0;
  keys.dispatch.repeat_count = m.held_count;
  m.held_count = 0;
  return true;
}

bool kbdmac_keys_to_play(const KeyInput& keys) { return keys.macro.block.playing || keys.macro.held_count > 0; }

void kbdmac_hold_presses(KeyInput& keys, EventCode event, int32_t count) {
  keys.macro.held_event = event;
  keys.macro.held_count = count;
}

// ---- key readers -----------------------------------------------------------------

EventCode kbdmac_next_key(Interp& in, KeyInput& keys) {
  KeyMacroBlock& b = keys.macro.block;
  EventCode e = 0;
  if (keys.macro.merged_left > 0) {
    --keys.macro.merged_left;
    e = keys.macro.merged_event;
    keys.dispatch.repeat_count = 1;
  } else if (b.playing && keys_left(b)) {
    return take_played(keys, true);
  } else {
    e = evt_get(in);
  }
  if (e == 0) return 0;
  keys.dispatch.last_event = e;  // as the window system's read leaves it
  kbdmac_add_next_key(keys, e);
  return e;
}

EventCode kbdmac_first_key(Interp& in, KeyInput& keys) {
  keys.macro.block.command_keys = 0;
  return kbdmac_next_key(in, keys);
}

EventCode kbdmac_peek_key(Interp& in, KeyInput& keys) {
  const KeyMacroBlock& b = keys.macro.block;
  if (b.playing && keys_left(b) && evt_focus_on_editor(in)) return take_played(keys, false);
  return evt_test(in);
}

EventCode kbdmac_read_event(Interp& in, KeyInput& keys, int32_t mode) {
  for (;;) {
    EventCode e;
    if (mode == 0)
      e = kbdmac_first_key(in, keys);
    else if (mode & 2)
      e = evt_get(in);
    else if (mode & 8)
      e = kbdmac_next_key(in, keys);
    else
      e = evt_get_wait(in);
    if (!skip_mouse_move(keys, e)) return e;
  }
}

EventCode kbdmac_read_key(Interp& in, KeyInput& keys, bool direct) {
  KeyMacroBlock& b = keys.macro.block;
  for (;;) {
    const bool played = !direct && b.playing && keys_left(b) && evt_focus_on_editor(in);
    const EventCode e = direct ? evt_test(in) : kbdmac_peek_key(in, keys);
    if (!skip_mouse_move(keys, e)) return e;
    if (!played) return 0;  // a pending mouse move counts as nothing pending
    ++b.play_index;         // a peek does not take the key: step over it here
  }
}

// ---- source recorder -------------------------------------------------------------

bool kbdmac_is_recording(const KeyInput& keys) { return keys.macro.target != nullptr; }

// Asked by the text engine, also where no key input was given (nothing records then).
bool kbdmac_is_target_buffer(TextState& ts, const BufferRec* buffer) {
  const KeyInput* keys = interp_of(ts).keys;
  return buffer != nullptr && keys != nullptr && buffer == keys->macro.target;
}

void kbdmac_set_target(KeyInput& keys, BufferRec* buffer) {
  // While it receives the recording, the buffer is not closed under it
  // (kbdmac_is_target_buffer, text/kbdmac_port.h).
  keys.macro.target = buffer;
}

int32_t kbdmac_r_flag(const KeyInput& keys) { return keys.macro.r_flag; }
// An error's clean-up may run before the program has a key input (start-up):
// nothing was recorded then.
void kbdmac_clear_r_flag(Interp& in) {
  if (KeyInput* keys = in.keys) keys->macro.r_flag = 0;
}

void kbdmac_record_line(KeyInput& keys, TextState& ts, std::string_view line) {
  BufferRec* t = keys.macro.target;
  if (t == nullptr) return;
  line_flush_if(ts, t);
  PosRecord at{};
  if (pos_last_line(ts, &at, t) != 0) return;
  line_insert_text(ts, line.data(), static_cast<int32_t>(line.size()), &at, t);
  mark_target_redraw(keys, ts);
}

void kbdmac_record_char(KeyInput& keys, TextState& ts, uint8_t ch) {
  BufferRec* t = keys.macro.target;
  if (t == nullptr) return;
  line_flush_if(ts, t);
  PosRecord at{};
  LStrLine last;
  if (pos_last_line(ts, &at, t) != 0 || line_get_text(ts, last, &at, t) < 0) return;
  const std::string_view v = last.view();
  if (v.starts_with("keyin") && v.ends_with('\'') && v.size() < static_cast<size_t>(kKeyinLineLimit) && ch != '\'') {
    std::string joined(v.substr(0, v.size() - 1));
    joined += static_cast<char>(ch);
    joined += '\'';
    line_replace_text(ts, joined.data(), static_cast<int32_t>(joined.size()), &at, t);
  } else {
    const std::string line = ch == '\'' ? std::string("keyin \"'\"") : "keyin '" + std::string(1, char(ch)) + "'";
    line_insert_text(ts, line.data(), static_cast<int32_t>(line.size()), &at, t);
  }
  mark_target_redraw(keys, ts);
}

// ---- built-in ----------------------------------------------------------------------

// macro_record: option [, value]. "K" and a letter drive the key recorder; the
// letters B E M R S the source recorder and the record flags.
void bi_macro_record(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 2, &n)) return;
  const std::string_view opt = n >= 1 ? bi_arg(in, n, 0) : std::string_view();
  if (opt.size() >= 2 && (opt[0] == 'K' || opt[0] == 'k')) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(opt[1])));
    if (std::string_view("ABDEIKPR").find(letter) == std::string_view::npos)
      return bi_fail(in, n, ERR_INVALID_ARGUMENT, true);
    LStrLine value;
    if (n == 2) value.assign(bi_arg(in, n, 1));
    core_drop(in, n);
    if (letter == 'P' && hold_play_press(in, *in.keys)) {
      vm_set_rc(in, 0);
      return;
    }
    vm_set_rc(in, kbdmac_control(*in.keys, letter, n == 2 ? static_cast<const LStr*>(value) : nullptr));
    return;
  }
  char letter = 'M';
  if (val_option_letter(&letter, "BEMRS", opt) != ERR_OK) return bi_fail(in, n);
  int32_t value = 0;
  const bool has_value = n == 2;
  if (has_value && (letter == 'M' || letter == 'R') && !bi_arg_to_int(in, n, 1, &value))
    return bi_fail(in, n, ERR_INVALID_NUMBER_ARGUMENT);
  core_drop(in, n);
  KeyDispatchState& cur = in.keys->tables.current;
  switch (letter) {
    case 'B': {
      BufferRec* b = buf_current(in.text);
      if (b == nullptr) {
        vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
        return;
      }
      kbdmac_set_target(*in.keys, b);
      vm_set_rc(in, 0);
      return;
    }
    case 'E':
      kbdmac_set_target(*in.keys, nullptr);
      vm_set_rc(in, 0);
      return;
    case 'M':
      if (has_value) cur.record = cur.prev_record = value;
      vm_set_rc(in, cur.prev_record);
      return;
    case 'R':
      if (has_value) {
        if (view_current(in.text) != nullptr && in.keys->macro.r_flag == 0) key_prepare_command(in);
        in.keys->macro.r_flag = value;
      }
      vm_set_rc(in, in.keys->macro.r_flag);
      return;
    default:  // 'S'
      vm_set_rc(in, kbdmac_is_recording(*in.keys) ? 1 : 0);
      return;
  }
}
