// Key dispatch: the dispatcher, preparing commands, typing, recording
// commands as source, selection bindings, views on the top-of-file line,
// the editor window's key path, and the call-key, call-event and keyin
// built-ins. Start reading at dispatch.
#include "macro/key_dispatch.h"

#include <algorithm>
#include <string>

#include "base/messages.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/command_exec.h"
#include "macro/command_port.h"
#include "macro/core_ops.h"
#include "macro/event_port.h"
#include "macro/event_tables.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/kbd_macro.h"
#include "macro/key_input.h"
#include "macro/names.h"
#include "macro/stack.h"
#include "macro/varheap.h"
#include "macro/vm_check.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/cursor.h"
#include "text/edit_window_port.h"
#include "text/selection.h"
#include "text/store_edit.h"
#include "text/text_state.h"
#include "text/undo.h"

namespace {

// Command attribute flags read here.
constexpr int32_t kCmdRunsInCommandLine = 0x4 | 0x800;
constexpr int32_t kCmdRecordQuoted = 0x40;     // recorded as 'name'
constexpr int32_t kCmdRecordLastEvent = 0x80;  // recorded after last_event(name2event(...))
constexpr int32_t kCmdKeepScrollPoint = 0x1000;
// Window-option bits.
constexpr int32_t kOptViewsOnTopLine = 1;
constexpr int32_t kOptResetPointer = 8;
// Redraw bits set when a view leaves the top-of-file line.
constexpr uint32_t kTopLineRedraw = 0x200b;

// The names index a binding runs, 0 for one addressed into a module.
int32_t command_of(uint32_t binding) { return (binding >> 16) == 0 ? static_cast<int32_t>(binding) : 0; }

// A command's attribute flags (0x4/0x800 runs in the command line itself,
// 0x40/0x80 read by the source recorder, 0x1000 keeps the scroll point);
// none for typed characters and bindings into a module.
int32_t command_flags(Interp& in, int32_t index) {
  return index > 0 ? static_cast<int32_t>(name_command_flags(in, static_cast<uint32_t>(index))) : 0;
}

// Letters and digits (Latin-1 letters included) form one class.
bool word_char(uint8_t c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return c >= 0xC0 && c != 0xD7 && c != 0xF7;
}

// Events that type their character when nothing is bound to them.
bool char_event(EventCode event) {
  const int32_t k = event_to_key_index(event);
  return (k >= 27 && k <= 128) || (k > 128 && event_to_char(event) != 0);
}

void set_rc_empty(Interp& in) {
  var_assign_bytes(in, 1, "", 0);
  in.rc_mirror = 0;
}

bool iconized(Interp& in, TextWindow* w) { return w != nullptr && evt_iconized(in, w); }

// Runs one command for the dispatcher inside its own catch context; false
// when the call could not start (the repetition ends then).
bool run_command(Interp& in, KeyDispatch& d, uint32_t binding, bool editor, int32_t flags) {
  if (vm_push_catch(in) != ERR_OK) return true;  // no context: skip the call
  vm_set_catch_status(in, kCatchKeyCommand);
  const int32_t own = in.catches.depth;
  for (int32_t i = 0; i < d.key_arg_count && i < 4; ++i) vm_push_int(in, d.key_args[i]);
  // A command typed in the command line runs in the active editor window
  // unless it works on the command line itself.
  TextWindow* active = evt_active_editor(in);
  WindowSave save{};
  const bool switched = editor && window_current(in.text) != nullptr &&
                        window_current(in.text) == cmd_command_line(in) && active != nullptr && !iconized(in, active) &&
                        (flags & kCmdRunsInCommandLine) == 0;
  if (switched) window_push_current(in.text, active, save);
  const int32_t depth = in.vm.frame_depth;
  const ErrorCode rc = vm_start_call(in, binding, d.key_arg_count, true);
  if (rc == ERR_OK && in.vm.frame_depth > depth) vm_run(in);
  if (switched) window_pop_current(in.text, save);
  while (in.catches.depth > own) vm_pop_catch(in);  // contexts the command left open
  if (in.catches.depth == own) vm_pop_catch(in);
  return rc == ERR_OK;
}

// The dispatcher; `editor` selects the editor-window dispatch (command
// recording, the iconized check, the command-line switch, pending keys).
void dispatch(Interp& in, KeyInput& keys, TextWindow* window, uint32_t binding, bool refresh, bool editor) {
  KeyDispatch& d = keys.dispatch;
  const bool sel = d.selection_binding;
  TextWindow* cmdline = cmd_command_line(in);
  if (editor) {
    TextWindow* cur = window_current(in.text);
    if (cur == nullptr || (cur != cmdline && cur != evt_active_editor(in))) return;
  }
  if (d.clear_message_on_key && d.last_event != kEvMouseMove) {
    evt_clear_message(in);
    d.clear_message_on_key = false;
  }
  const int32_t cmd = command_of(binding);
  const int32_t flags = command_flags(in, cmd);
  int32_t& last_class = d.char_class[editor ? 0 : 1];
  KeyDispatchState& cur = keys.tables.current;
  d.dispatch_event = d.last_event;
  bool held = false;
  for (d.repeat_left = d.repeat_count; d.repeat_left >= 1; --d.repeat_left) {
    if (window_current(in.text) != window) break;
    const EventCode ev = d.last_event = d.dispatch_event;
    // Keys typed faster than read come as one with a count: the first was
    // recorded as it came, each further one is a key of its own.
    if (editor && d.repeat_left < d.repeat_count) kbdmac_add_key(keys, ev);
    const bool recording = kbdmac_is_recording(*in.keys);
    cur.record = editor && sel && recording ? 1 : 0;
    cur.prev_record = recording ? 1 : 0;
    TextWindow* obj = window_current(in.text);
    const bool view = obj->view != nullptr;
    // Only a key brings a scrolled view back to the cursor: a button acts
    // on the view shown.
    if (view && ev < kEvMouse && edit_window_full_editor(obj) && (flags & kCmdKeepScrollPoint) == 0)
      evt_restore_scroll_point(in.text, obj);
    if (editor && (iconized(in, obj) || (obj == cmdline && iconized(in, evt_active_editor(in))))) {
      const int32_t who = binding == 0 && obj != cmdline ? 0 : cmd;
      // The check looks at the frame's first child, which after a close
      // may be another window than this one: a key must not type into a
      // minimised window unseen.
      if (binding == 0 && obj != cmdline) {
        vm_report_error(in, ERR_NOT_ALLOWED_ICONIZED, false);
        break;
      }
      if (cmd_check_allowed(in, static_cast<uint32_t>(command_flags(in, who))) != 0)
        break;  // refused: its message was raised
    }
    const uint8_t ch = event_to_char(ev);
    if (!editor || kbdmac_control(*in.keys, 'r', nullptr) == 0) {
      int32_t cls = 2;
      if (ch < 32 || ch == 127) {
        if (view) key_prepare_command(in);
      } else {
        cls = word_char(ch) ? 0 : 1;
        if (cls != last_class && view) key_prepare_command(in);  // typing changed class
      }
      last_class = cls;
    }
    if (binding == 0) {
      cur.key_table = in.default_keys_index;
      if (ch != 0) {
        if (view && (evt_window_options(in) & kOptResetPointer)) evt_reset_pointer(obj);
        key_type_char(in, ch, cur.prev_record != 0);
      }
    } else {
      if (editor) key_record_command(in, cur.prev_record != 0 && !sel, ev);
      if (!run_command(in, d, binding, editor, flags)) break;
      // A press that started a playback: the presses merged with it come
      // after the played keys, as they would have, read one by one.
      if (editor && d.repeat_left > 1 && kbdmac_control(*in.keys, 'r', nullptr) != 0) {
        kbdmac_hold_presses(keys, ev, d.repeat_left - 1);
        held = true;
      }
    }
    kbdmac_clear_r_flag(in);
    check_after_command(in);
    if (held) break;
  }
  d.repeat_left = 0;
  d.keys_pending = kbdmac_control(*in.keys, 'r', nullptr) != 0;
  d.selection_binding = false;
  const bool macro_running = in.vm.target_depth < in.vm.frame_depth;
  if (!macro_running && refresh && !(editor && d.keys_pending)) evt_refresh(in);
}

void make_current(TextState& ts, TextWindow* window) {
  if (window != nullptr && window_current(ts) != window) window_set_current(ts, window, 0);
}

}  // namespace

void key_dispatch(Interp& in, KeyInput& keys, TextWindow* window, uint32_t binding, bool refresh) {
  make_current(in.text, window);
  key_dispatch_in_window(in, keys, window, binding, refresh);
}

void key_run_binding(Interp& in, KeyInput& keys, TextWindow* window, uint32_t binding, bool refresh) {
  make_current(in.text, window);
  key_run_binding_in_window(in, keys, window, binding, refresh);
}

void key_dispatch_in_window(Interp& in, KeyInput& keys, TextWindow* window, uint32_t binding, bool refresh) {
  dispatch(in, keys, window, binding, refresh, true);
}

void key_run_binding_in_window(Interp& in, KeyInput& keys, TextWindow* window, uint32_t binding, bool refresh) {
  dispatch(in, keys, window, binding, refresh, false);
}

void key_prepare_command(Interp& in) {
  TextState& ts = in.text;
  PosRecord* view = view_current(ts);
  BufferRec* buf = buf_current(ts);
  if (view == nullptr || buf == nullptr) return;
  if (buf->undo_limit != 0) line_flush_current(ts);
  evt_scroll_to_cursor(ts);
  if (in.keys->dispatch.views_need_fixing) views_leave_top_of_file(in);
  undo_checkpoint(ts, view, buf);
}

int32_t key_type_char(Interp& in, uint8_t ch, bool record) {
  TextState& ts = in.text;
  TextWindow* obj = window_current(ts);
  if (obj == nullptr) return ERR_NOT_ALLOWED_ON_OBJECT;
  if (obj->view != nullptr) {
    if (record) kbdmac_record_char(*in.keys, ts, ch);
    // The Top of File line takes no text: the character would go nowhere
    // unsaid.
    const PosRecord* v = obj->view;
    if (v->buffer != nullptr && v->block == v->buffer->first_block && v->index == 0) {
      vm_report_error(in, ERR_TOP_OF_FILE, false);
      return ERR_OK;
    }
    return line_type_char(ts, ch);
  }
  LStrBuf<1> one;
  one.text[0] = static_cast<char>(ch);
  one.len = 1;
  return evt_text_insert(in, obj, one);
}

int32_t key_type_text(Interp& in, std::string_view text, bool record) {
  TextState& ts = in.text;
  TextWindow* obj = window_current(ts);
  if (obj == nullptr) return ERR_NOT_ALLOWED_ON_OBJECT;
  if (evt_takes_text(obj)) {
    LStrLine t(text);
    return evt_text_insert(in, obj, t);
  }
  if (obj->view == nullptr) return ERR_NOT_ALLOWED_ON_OBJECT;
  for (char c : text) key_type_char(in, static_cast<uint8_t>(c), record);
  return ERR_OK;
}

void key_record_command(Interp& in, bool record, EventCode event) {
  TextState& ts = in.text;
  if (!record || !kbdmac_is_recording(*in.keys) || event >= kEvMouse) return;
  const int32_t cmd = in.keys->tables.current.command;
  if (cmd <= 0 || !(name_is_valid(in, static_cast<uint32_t>(cmd)) & NF_CALLABLE)) return;
  const int32_t flags = command_flags(in, cmd);
  TextWindow* cur = window_current(ts);
  if (cur != nullptr && cur == cmd_command_line(in) && (flags & kCmdRunsInCommandLine) != 0) return;
  std::string line;
  if (flags & kCmdRecordLastEvent) {
    // A name holding a single quote goes between double quotes, so the
    // recorded line still reads back.
    const std::string_view key = event_name(event, kStyleSource);
    const char q = key.find('\'') == std::string_view::npos ? '\'' : '"';
    line = "last_event(name2event(" + std::string(1, q) + std::string(key) + q + "));";
  }
  std::string name(name_text(in, static_cast<uint32_t>(cmd)));
  if (flags & kCmdRecordQuoted) {
    line += "'" + name + "'";
  } else {
    name_to_underscore_form(name);
    line += name + "()";
  }
  kbdmac_record_line(*in.keys, ts, line);
}

bool key_selection_binding(Interp& in, TextWindow* obj, EventCode event, int32_t stage, uint32_t* out) {
  *out = 0;
  if (obj == nullptr || obj->view == nullptr || iconized(in, obj) || !edit_window_full_editor(obj) ||
      event >= kEvObject)
    return false;
  // Stages below 2 would first ask the buffer's own key handler; buffer
  // records keep none yet.
  if (!in.keys->tables.last_found && !char_event(event)) return false;
  if (stage > 2) return false;
  BufferRec* buf = obj->view->buffer;
  SelectionMarks* sel = sel_active_peek(in.text);
  if (buf == nullptr || sel == nullptr || sel_kind(sel) == kSelNone || sel_buffer(sel) != buf) return false;
  evtab_find_binding(in, kEvOnSelect, out, buf->locals.event_table ? buf->locals.event_table : in.default_keys_index);
  if (*out == 0) return false;
  in.keys->dispatch.selection_binding = true;
  return true;
}

void views_leave_top_of_file(Interp& in) {
  TextState& ts = in.text;
  KeyDispatch& d = in.keys->dispatch;
  if (!d.views_need_fixing) return;
  const bool may_rest = (evt_window_options(in) & kOptViewsOnTopLine) != 0;
  TextWindow* head = ts.buffers.edit_head;
  for (TextWindow* w = head; w != nullptr && !may_rest; w = w->edit_next == head ? nullptr : w->edit_next) {
    PosRecord* v = w->view;
    if (v == nullptr || v->buffer == nullptr || iconized(in, w) || !edit_window_full_editor(w)) continue;
    BufferRec* b = v->buffer;
    if (v->block != b->first_block || v->index != 0) continue;  // not on the top-of-file line
    line_flush_if(ts, b);
    b->redraw = 1;
    ts.curline.redraw |= kTopLineRedraw;
    int32_t failed = 0;
    if (pos_next_line(ts, v, b) != 0) {  // no line below: make one, the buffer stays unmodified
      const uint8_t modified = b->modified;
      failed = line_insert_text(ts, "", 0, v, b);
      b->modified = modified;
    }
    v->row = failed != 0 ? -1 : 0;
  }
  d.views_need_fixing = false;
}

// ---- the editor window's key path ---------------------------------------------------

int32_t key_feed_event(Interp& in, KeyInput& keys, TextWindow* window, EventCode event, int32_t repeat,
                       std::span<const int32_t> args) {
  KeyDispatch& d = keys.dispatch;
  d.last_event = event;
  d.repeat_count = repeat;
  d.key_arg_count = static_cast<int32_t>(std::min<size_t>(args.size(), 4));
  for (int32_t i = 0; i < d.key_arg_count; ++i) d.key_args[i] = args[i];
  return key_feed_translated(in, keys, window);
}

int32_t key_feed_translated(Interp& in, KeyInput& keys, TextWindow* window) {
  KeyDispatch& d = keys.dispatch;
  const EventCode event = d.last_event;
  kbdmac_add_key(keys, event);
  // A prefix key's wait reads the presses merged into it as the keys after
  // it; what it leaves comes later, as pressed after the sequence.
  const int32_t merged = d.repeat_count - 1;
  keys.macro.merged_event = event;
  keys.macro.merged_left = std::max(merged, 0);
  uint32_t binding = 0;
  const int32_t r = evt_find_binding(in, window, event, 1, false, &binding);
  const int32_t left = keys.macro.merged_left;
  keys.macro.merged_left = 0;
  if (left < merged) {
    d.repeat_count = 1;
    if (left > 0) kbdmac_hold_presses(keys, event, left);
  }
  if (r < 0) return r;
  if (binding == 0xFFFFFFFFu) return 0;  // a prefix key while prefixes may not wait
  if (r != 0) {
    if (event == kEvMouseMove) return 0;  // an unbound mouse move is dropped
    binding = static_cast<uint32_t>(in.key_not_defined_index);
    evtab_set_pending_command(in, binding, 0);
  } else if (binding == 0 || (binding >> 16) != 0) {
    // Typed, or code addressed in a module: no names-index command runs, so
    // none of an earlier lookup may be taken for it.
    evtab_set_pending_command(in, binding, 0);
  }
  evtab_commit_pending(in);
  key_dispatch(in, keys, window, binding, true);
  return 0;
}

bool key_feed_next(Interp& in, KeyInput& keys, TextWindow* window) {
  if (kbdmac_play_next(in, keys)) {  // the played key is the event, once, without arguments
    key_feed_translated(in, keys, window);
    return true;
  }
  const EventCode e = evt_get(in);
  if (e == 0) return false;
  key_feed_event(in, keys, window, e, 1);
  return true;
}

int32_t key_find_binding_default(Interp& in, TextWindow* obj, EventCode event, int32_t level, bool second_events,
                                 uint32_t* binding) {
  (void)level, (void)second_events;  // levels and object events belong to window objects
  *binding = 0;
  const int32_t base = in.default_keys_index;
  int32_t mode = base;
  if (obj != nullptr && obj->view != nullptr && obj->view->buffer != nullptr &&
      evtab_is_table(in, obj->view->buffer->locals.event_table))
    mode = obj->view->buffer->locals.event_table;
  // The first table of the mode table's inheritance that binds the key.
  int32_t first = mode;
  const int32_t k = event_to_key_index(event);
  for (int32_t t = mode, i = 0; i < kMaxInheritance && evtab_is_table(in, t); ++i, t = evtab_parent(in, t, 0, false)) {
    if (evtab_word(in, t, k) != 0) {
      first = t;
      break;
    }
  }
  in.keys->dispatch.selection_binding = false;
  const int32_t r = evtab_lookup2(in, event, binding, base, first);
  if (r != 0) return r;
  if (*binding == 0 && !char_event(event)) return 1;
  // A key in the buffer that holds the selection goes to its ON-SELECT
  // command, which decides what the key does to the selected text.
  uint32_t replaced = 0;
  if (key_selection_binding(in, obj, event, level, &replaced)) *binding = replaced;
  return 0;
}

// ---- built-ins ------------------------------------------------------------------------

// call_key: key [, prefix text [, option "E" or "S"]]: runs the key's binding
// for the current object as if it had been typed.
void bi_call_key(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 3, &n)) return;
  if (vm_check_break(in) != ERR_OK) return;  // raised: the stack was unwound
  KeyInput& keys = *in.keys;
  TextWindow* cur_obj = window_current(in.text);
  const bool editor = cur_obj != nullptr && (cur_obj == cmd_command_line(in) || cur_obj == evt_active_editor(in));
  int32_t level = 1;
  if (n == 3) {
    char o = 'E';
    if (val_option_letter(&o, "ES", bi_arg(in, n, 2)) != ERR_OK) return bi_fail(in, n);
    level = o == 'E' ? 2 : 3;
  }
  if (n >= 2) {
    keys.tables.prefix.assign(bi_arg(in, n, 1));  // cut at 30
    keys.tables.prefix_mode = true;
  }
  const EventCode event = keyrec_to_event(bi_arg(in, n, 0));
  if (n >= 2) keys.dispatch.last_event = event;
  keys.dispatch.key_arg_count = 0;
  core_drop(in, n);
  KeyDispatchState& c = keys.tables.current;
  if (level > 1) {  // back to the bookkeeping before the last lookup
    c.wflags = c.prev_wflags;
    c.binding = keys.tables.pending.prev_binding;
    c.command = keys.tables.pending.prev_command;
  }
  uint32_t binding = 0;
  const int32_t r = evt_find_binding(in, cur_obj, event, level, false, &binding);
  keys.tables.prefix_mode = false;
  if (r != 0) {
    if (!editor || r < 0 || event == kEvMouseMove) return;
    binding = static_cast<uint32_t>(in.key_not_defined_index);
    evtab_set_pending_command(in, binding, 0);
  }
  if (keys.dispatch.selection_binding) {
    c.record = c.prev_record = kbdmac_is_recording(*in.keys) ? 1 : 0;
  } else {
    c.prev_record = c.record;
    c.record = 0;
  }
  const char ch = static_cast<char>(event_to_char(event));
  if (binding == 0 && ch != 0) {
    const int32_t e = key_type_text(in, std::string_view(&ch, 1), c.prev_record != 0 && editor);
    if (e != ERR_OK) vm_raise_fatal(in, e);
    return;
  }
  if (editor) key_record_command(in, c.prev_record != 0 && !keys.dispatch.selection_binding, event);
  vm_start_call(in, binding, keys.dispatch.key_arg_count, true);  // runs on in this interpreter
}

// call_event: [leading arguments …,] table or object, key [, option "W", "E"
// or "2"]: runs the binding of the key with the leading arguments. With
// three or more arguments the last is the option.
void bi_call_event(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 2, 255, &n)) return;
  char opt = 'W';
  if (n >= 3 && val_option_letter(&opt, "WE2", bi_arg(in, n, n - 1)) != ERR_OK) return bi_fail(in, n);
  const int32_t lead = n >= 3 ? n - 3 : 0;
  int32_t id = 0;
  if (!bi_arg_to_int(in, n, lead, &id)) return bi_fail(in, n, ERR_INVALID_NUMBER_ARGUMENT);
  TextWindow* obj = id > 0 ? window_record(in.text, id) : nullptr;
  if (opt == 'E' ? !evtab_is_table(in, id) : obj == nullptr) return bi_fail(in, n);
  const EventCode event = keyrec_to_event(bi_arg(in, n, lead + 1));
  in.keys->dispatch.last_event = event;
  core_drop(in, n - lead);  // the leading arguments stay for the call
  uint32_t binding = 0;
  if (opt == 'E') {
    if (evtab_lookup_inherited(in, event, &binding, id) < 0) {
      core_drop(in, lead);
      set_rc_empty(in);
      return;
    }
    evtab_commit_pending(in);
  } else if (evt_find_binding(in, obj, event, 1, opt == '2', &binding) != 0) {
    core_drop(in, lead);
    set_rc_empty(in);
    return;
  }
  const char ch = static_cast<char>(event_to_char(event));
  if (binding != 0 || ch == 0) {
    const int32_t top = in.stack.top;
    const int32_t depth = in.vm.frame_depth;
    if (binding == 0 || vm_start_call(in, binding, lead, false) != ERR_OK || in.vm.frame_depth == depth) {
      // Nothing was entered: the leading arguments are not the callee's.
      if (in.stack.top == top) core_drop(in, lead);
    }
    return;
  }
  core_drop(in, lead);
  const int32_t e = key_type_text(in, std::string_view(&ch, 1), false);
  if (e != ERR_OK) {
    vm_raise_fatal(in, e);
    return;
  }
  set_rc_empty(in);
}

// keyin: text: types the text into the current object.
void bi_keyin(Interp& in) {
  if (!core_have(in, 1)) return;
  const LStrLine text(core_view(in, 0));
  core_drop(in, 1);
  const int32_t e = key_type_text(in, text.view(), false);
  if (e != ERR_OK) vm_raise_fatal(in, e);
}
