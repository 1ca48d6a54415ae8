// Modal forms and modal waits (see modal.h).
#include "forms/modal.h"

#include "base/check.h"
#include "forms/ctl_props.h"
#include "forms/forms_state.h"
#include "forms/native.h"
#include "forms/objects.h"
#include "forms/prop_dispatch.h"
#include "forms/routing.h"
#include "macro/bi_args.h"
#include "macro/bi_window.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/screen_port.h"
#include "macro/stack.h"
#include "text/curline.h"
#include "text/text_state.h"
#include "winsys/break_key.h"
#include "winsys/message_numbers.h"
#include "winsys/winapi.h"

namespace {

// The window system's queue.
int32_t dispatched(XfMessage& m) {
  WinDispatchMsg(&m);
  return m.number == ZWM_TIMER ? 2 : 1;
}
int32_t x_dispatch_one(bool wait) {
  XfMessage m{};
  if (wait ? !WinGetMsg(&m, nullptr, 0, 0) : !WinPeekMsg(&m, nullptr, 0, 0, 1)) return 0;
  return dispatched(m);
}
bool x_peek(uint32_t* number) {
  XfMessage m{};
  if (!WinPeekMsg(&m, nullptr, 0, 0, 0)) return false;
  *number = m.number;
  return true;
}
int32_t x_dispatch_number(uint32_t number) {
  XfMessage m{};
  if (!WinPeekMsg(&m, nullptr, number, number, 1)) return 0;
  return dispatched(m);
}

constexpr int32_t kWaitNesting = 10;

bool fixed_or_editor(FormsState& fs, const WindowObject* o) {
  return o->handle <= kCommandLineId || (obj_is_frame_child(fs, o) && !form_object(o).mdi_form) ||
         o == obj_command_line(fs);
}

void set_shown(FormsState& fs, WindowObject* o, bool on) {
  ctl_prop_set(o, Prop::Visible, on ? 1 : 0);
  native_ops(fs, o).show(fs, o, on);
}
void set_enabled(FormsState& fs, WindowObject* o, bool on) {
  ctl_prop_set(o, Prop::Enabled, on ? 1 : 0);
  native_ops(fs, o).enable(fs, o, on);
}

// The outer modal form becomes usable again and current.
void restore_outer(Interp& in, WindowObject* next) {
  FormsState& fs = forms_of(in);
  if (!ctl_prop(next, Prop::Visible)) set_shown(fs, next, true);
  set_enabled(fs, next, true);
  window_set_current(in.text, next, 0);
}

}  // namespace

ModalPump modal_window_pump() { return ModalPump{x_dispatch_one, x_peek, x_dispatch_number}; }
std::string modal_check(const FormsState& fs) {
  const int32_t depth = fs.modal.wait_depth;
  if (depth < 0 || depth > kWaitNesting) return "wait nesting outside 0..10";
  uint64_t seen[4] = {};  // the levels held, one bit each
  TextState& ts = interp_of(fs).text;
  for (int32_t id = 1; id <= obj_last_id(ts); ++id) {
    const WindowObject* o = obj_get(ts, id);
    if (!o) continue;
    if (form_object(o).modal_done && !form_object(o).modal_level) return "a modal wait on a form that is not modal";
    if (!form_object(o).modal_level) continue;
    if (o->type != kObjForm) return "a modal level on an object that is not a form";
    uint64_t& word = seen[form_object(o).modal_level >> 6];
    const uint64_t bit = uint64_t{1} << (form_object(o).modal_level & 63);
    if (word & bit) return "two forms share a modal level";
    word |= bit;
  }
  return {};
}

void forms_find_modal(FormsState& fs, int32_t* level, WindowObject** top, WindowObject** next) {
  int32_t best = 0, second = 0;
  WindowObject *t = nullptr, *n = nullptr;
  TextState& ts = interp_of(fs).text;
  for (int32_t id = 1; id <= obj_last_id(ts); ++id) {
    WindowObject* o = obj_get(ts, id);
    if (!o || o->type != kObjForm || !form_object(o).modal_level) continue;
    const int32_t l = form_object(o).modal_level;
    if (l > best) {
      second = best, n = t;
      best = l, t = o;
    } else if (l > second) {
      second = l, n = o;
    }
  }
  if (level) *level = best;
  if (top) *top = t;
  if (next) *next = n;
}

void windows_enable_all(FormsState& fs, bool enable, WindowObject* except) {
  WindowObject* frame = obj_frame_object(fs);
  TextState& ts = interp_of(fs).text;
  for (int32_t id = 1; id <= obj_last_id(ts); ++id) {
    WindowObject* o = obj_get(ts, id);
    if (!o || !(o->type == kObjFrame || (o->type == kObjForm && (!frame || form_object(o).parent != frame)))) continue;
    if (!ctl_prop(o, Prop::Visible) || (!enable && o == except)) continue;
    set_enabled(fs, o, enable);
  }
}

void modal_hold_windows(FormsState& fs, bool hold) {
  WindowObject* top = nullptr;
  forms_find_modal(fs, nullptr, &top, nullptr);
  if (top)
    set_enabled(fs, top, !hold);
  else
    windows_enable_all(fs, !hold, nullptr);
}

// The text built-ins' close (macro/window_port.h).
int32_t window_close_result(Interp& in, const std::string* result, int32_t close_flag) {
  FormsState& fs = forms_of(in);
  WindowObject* o = object_current(in.text);
  if (!o) return 0;
  if (o->owner > 0 && o->type != kObjCombo) return ERR_NOT_ALLOWED_ON_OBJECT;
  if (fixed_or_editor(fs, o) || (o->view && o->type != kObjList && o->type != kObjText))
    return bi_close_editor_window(in.text);
  line_flush_current(in.text);
  if (close_flag < 0) close_flag = form_object(o).design_mode;
  if (!form_object(o).modal_level) {
    const int32_t r = obj_destroy(in, o);
    return r < 0 ? r : 0;
  }
  WindowObject *top = nullptr, *next = nullptr;
  forms_find_modal(fs, nullptr, &top, &next);
  if (top != o) return ERR_INVALID_ARGUMENT;
  if (next)
    restore_outer(in, next);
  else
    windows_enable_all(fs, true, nullptr);
  const int32_t back = next ? next->handle : 0;
  const uint32_t back_serial = next ? next->serial : 0;
  if (result) fs.modal.result = *result;
  if (!close_flag && (ctl_prop(o, Prop::OptionByte) & 6)) {
    // A form kept for showing again: hidden, its modal state ended.
    const int32_t id = o->handle;
    const uint32_t serial = o->serial;
    obj_send_destroy_events(in, o);
    if (obj_same(in.text, id, serial)) {
      set_shown(fs, o, false);
      form_object(o).modal_level = 0;
      if (form_object(o).modal_done) *form_object(o).modal_done = true;
      form_object(o).modal_done = nullptr;
    }
  } else {
    obj_destroy(in, o);
  }
  if (back && obj_same(in.text, back, back_serial)) window_set_current(in.text, obj_get(in.text, back), 0);
  return 0;
}

// show_modal: window id -> the result text of its modal show.
void bi_show_modal(Interp& in) {
  FormsState& fs = forms_of(in);
  int32_t id = 0;
  if (vm_pop_int(in, &id) != 0) return;
  if (static_cast<uint32_t>(id) >> kHandleTemplateShift) return vm_raise_error(in, ERR_REQUIRES_DISPLAYED_OBJECT);
  WindowObject* o = obj_get(in.text, id);
  if (!o) return vm_raise_error(in, ERR_INVALID_ARGUMENT);
  if (o->type != kObjForm || form_object(o).modal_level || form_object(o).mdi_form || fixed_or_editor(fs, o))
    return vm_raise_fatal(in, ERR_NOT_ALLOWED_ON_OBJECT);
  // Errors of the form's handlers end here, in a context of its own: the
  // modal show ends with them.
  if (const ErrorCode e = vm_push_catch(in); e != ERR_OK) return vm_raise_error(in, e);
  vm_set_catch_status(in, kCatchKeyCommand);
  const int32_t catch_depth = in.catches.depth;
  const int32_t last_stop = in.catches.last_stop;
  int32_t level = 0;
  WindowObject* top = nullptr;
  forms_find_modal(fs, &level, &top, nullptr);
  if (top)
    set_enabled(fs, top, false);
  else
    windows_enable_all(fs, false, o);
  ZVX_ASSERT(level < 255, "modal levels: one past the innermost does not fit");
  form_object(o).modal_level = static_cast<uint8_t>(level + 1);
  ZVX_ASSERT(modal_check(fs).empty(), "modal levels: a form shown modally");
  const uint32_t serial = o->serial;
  bool done = false;
  form_object(o).modal_done = &done;
  set_shown(fs, o, true);
  window_set_current(in.text, o, 0);
  auto stopped = [&] { return in.catches.depth < catch_depth || in.catches.contexts[catch_depth].stops != 0; };
  while (!done && !stopped()) {
    if (fs.modal.pump.dispatch_one(true) == 0) break;
  }
  const bool failed = stopped();
  while (in.catches.depth >= catch_depth && in.catches.depth > 0) vm_pop_catch(in);
  const bool alive = obj_same(in.text, id, serial);
  if (alive && form_object(o).modal_done == &done) form_object(o).modal_done = nullptr;
  if (!done && alive) {
    // An error in a handler, or the end of the queue, with the form still
    // modal: its state ends here and what it disabled is usable again.
    form_object(o).modal_level = 0;
    WindowObject* outer = nullptr;
    forms_find_modal(fs, nullptr, &outer, nullptr);
    if (outer)
      restore_outer(in, outer);
    else
      windows_enable_all(fs, true, nullptr);
  } else if (!alive) {
    // Closed without a result (the window manager's close): what it
    // disabled is usable again.
    WindowObject* outer = nullptr;
    forms_find_modal(fs, nullptr, &outer, nullptr);
    if (outer)
      restore_outer(in, outer);
    else
      windows_enable_all(fs, true, nullptr);
  }
  // The show took the error: the macro that showed the form goes on, with
  // the empty text, as no result was kept, so that its stack stays whole.
  if (failed) {
    in.catches.last_stop = last_stop;
    vm_push_bytes(in, "", 0);
    return;
  }
  const std::string& result = fs.modal.result;
  vm_push_bytes(in, result.data(), static_cast<int32_t>(result.size()));
}

// end_modal: [text]: ends the current form's modal state.
void bi_end_modal(Interp& in) {
  FormsState& fs = forms_of(in);
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  const std::string text = n ? bi_arg_str(in, n, 0) : std::string();
  core_drop(in, n);
  WindowObject* o = object_current(in.text);
  if (!o || !form_object(o).modal_level || fixed_or_editor(fs, o)) return vm_raise_fatal(in, ERR_INVALID_ARGUMENT);
  WindowObject *top = nullptr, *next = nullptr;
  forms_find_modal(fs, nullptr, &top, &next);
  if (top != o) return vm_raise_error(in, ERR_INVALID_ARGUMENT);
  if (!next) windows_enable_all(fs, true, nullptr);
  fs.modal.result = text;
  form_object(o).modal_level = 0;
  if (form_object(o).modal_done) *form_object(o).modal_done = true;
  form_object(o).modal_done = nullptr;
  if (next) restore_outer(in, next);
  ZVX_ASSERT(modal_check(fs).empty(), "modal levels: a modal state ended");
}

// end_all_modal: [text]: ends and closes every modal form, innermost first.
void bi_end_all_modal(Interp& in) {
  FormsState& fs = forms_of(in);
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  fs.modal.result = n ? bi_arg_str(in, n, 0) : std::string();
  core_drop(in, n);
  WindowObject* start = object_current(in.text);
  const int32_t start_id = start ? start->handle : 0;
  const uint32_t start_serial = start ? start->serial : 0;
  windows_enable_all(fs, true, nullptr);
  for (;;) {
    WindowObject *top = nullptr, *next = nullptr;
    forms_find_modal(fs, nullptr, &top, &next);
    if (!top) break;
    const int32_t next_id = next ? next->handle : 0;
    const uint32_t next_serial = next ? next->serial : 0;
    form_object(top).modal_level = 0;  // closed whatever its handlers do
    obj_destroy(in, top);
    if (next_id && obj_same(in.text, next_id, next_serial)) {
      form_object(obj_get(in.text, next_id)).modal_level = 0;
      obj_destroy(in, obj_get(in.text, next_id));
    }
  }
  if (start_id && obj_same(in.text, start_id, start_serial)) window_set_current(in.text, obj_get(in.text, start_id), 0);
}

namespace {
constexpr int32_t kPendingTimers = 20;
// A key, or a mouse button's press, release or double click; pointer
// motion is not.
bool is_input(uint32_t number) {
  return number == ZWM_CHAR || (number >= ZWM_LBUTTONDOWN && number <= ZWM_MBUTTONDBLCLK);
}
}  // namespace

int32_t app_dispatch_pending(FormsState& fs, const std::function<int32_t()>& test, int32_t mode) {
  const ModalPump& pump = fs.modal.pump;
  for (int32_t timers = 0;;) {
    if (test) {
      if (const int32_t r = test()) return r;
    }
    int32_t r = 0;
    if (mode == 1) {
      // Input typed ahead stays queued for whoever reads it next.
      uint32_t number = 0;
      if (!pump.peek || !pump.peek(&number)) return 0;
      if (is_input(number)) return 1;
      r = pump.dispatch_number(number);
    } else {
      r = pump.dispatch_one(false);
    }
    if (r == 0) return 0;
    // Timers that keep coming would hold the caller for ever.
    if (r == 2 && ++timers >= kPendingTimers) return 1;
    if (evt_break_pressed()) return 1;
  }
}

// The key wait's P option (macro/screen_port.h): a port handed the
// waiting interpreter, whose record it serves.
void input_dispatch_waiting(Interp& in) { app_dispatch_pending(forms_of(in), nullptr, 1); }

// wait_var: variable: serves waiting messages until it is no longer "0".
void bi_wait_var(Interp& in) {
  FormsState& fs = forms_of(in);
  const uint32_t var = vm_fetch_var_operand(in);
  ModalState& st = fs.modal;
  if (!var || st.wait_depth >= kWaitNesting) return;
  ++st.wait_depth;
  app_dispatch_pending(
      fs, [&in, var] { return lstr_view(var_value(in, var)) != "0" || vm_check_break(in) != ERR_OK ? 1 : 0; }, 0);
  --st.wait_depth;
}
