// Input translation and the macro runtime's event reader. Start at
// app_translate_input: keys, mouse, Alt release, scroll bars, timers; then
// evt_get and evt_test, which read the queue themselves while a macro waits.
#include "forms/input_translate.h"

#include "display/display_state.h"
#include "display/key_feedback.h"
#include "display/window_object.h"
#include "forms/forms_state.h"
#include "forms/input_port.h"
#include "forms/objects.h"
#include "forms/options.h"
#include "forms/routing.h"
#include "forms/timers.h"
#include "macro/interpreter.h"
#include "macro/kbd_macro.h"
#include "macro/key_dispatch.h"
#include "macro/key_input.h"
#include "text/buffer.h"
#include "winsys/app_port.h"
#include "winsys/break_key.h"
#include "winsys/focus.h"
#include "winsys/key_alias_port.h"
#include "winsys/keysyms.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/timers.h"
#include "winsys/winapi.h"
#include "winsys/winquery.h"
#include "winsys/winsys_state.h"
#include "winsys/x_event_codes.h"

// The window layer speaks in plain numbers; they are the macro layer's codes.
static_assert(kXeShiftSpace == kEvShiftSpace && kXeCtrlDot == kEvCtrlDot && kXeCtrlComma == kEvCtrlComma);
static_assert(kXeAltChar == kEvAltChar && kXeCtrlSpace == kEvCtrlSpace && kXeNamed == kEvNamed);
static_assert(kXeAltNamed == kEvAltNamed && kXeCtrlNamed == kEvCtrlNamed && kXeShiftNamed == kEvShiftNamed);
static_assert(kXeCtrlAltNamed == kEvCtrlAltNamed && kXeCtrlShiftNamed == kEvCtrlShiftNamed);
static_assert(kXeF1 == kEvF1 && kXeShiftF1 == kEvShiftF1 && kXeAltF1 == kEvAltF1 && kXeCtrlF1 == kEvCtrlF1);
static_assert(kXeCtrlShiftF1 == kEvCtrlShiftF1 && kXeCtrlShiftA == kEvCtrlShiftA);
static_assert(kXeCtrlShift0 == kEvCtrlShift0 && kXeCtrl0 == kEvCtrl0);
static_assert(kXeMouse == kEvMouse && kXeShiftMouse == kEvShiftMouse && kXeAltMouse == kEvAltMouse);
static_assert(kXeCtrlMouse == kEvCtrlMouse && kXeMouseMove == kEvMouseMove && kXeEsc == kEvEsc);
static_assert(kXeOnTimer == kEvOnTimer && kXeNamedKeys == kNamedKeyCount && kXeFunctionKeys == kFunctionKeyCount);

namespace {

// Scroll codes of the scroll bars and the events they give (vertical,
// horizontal); twins: queued repeats are counted; thumb: the position is the
// event's value.
struct ScrollRow {
  uint32_t code;
  EventCode vertical, horizontal;
  bool twins, thumb;
};
constexpr ScrollRow kScrollRows[] = {
    {1, 644, 652, true, false},  {2, 643, 651, true, false},  {4, 645, 653, true, false},   {8, 646, 654, true, false},
    {16, 647, 655, false, true}, {32, 648, 656, false, true}, {64, 659, 659, false, false},
};

// Alt with a letter, upper and lower case: the menu bar's mnemonics.
constexpr EventCode kAltUpperFirst = kEvAltChar + 'A', kAltUpperLast = kEvAltChar + 'Z';
constexpr EventCode kAltLowerFirst = kEvAltChar + 'a', kAltLowerLast = kEvAltChar + 'z';
// Native timer ids above this belong to the window layer itself.
constexpr uint32_t kLastMacroTimerId = 0xEFFF;
// Thumb tracking skips this many programmatic position updates.
constexpr uint8_t kThumbSkips = 2;

void note_input_time(XfSystem& xs, InputNotes& notes) { notes.last_input_time = xfLastEventTime(xs); }

// The event is ready: the dispatcher takes it as the window layer left it.
int publish(XfSystem& xs, KeyDispatch& d, uint32_t repeat) {
  XfLastEvent& le = evt_last_event(xs);
  le.repeat_count = repeat;
  d.last_event = le.event;
  d.repeat_count = static_cast<int32_t>(repeat);
  d.key_arg_count = le.has_value ? 1 : 0;
  d.key_args[0] = le.has_value ? static_cast<int32_t>(le.event_value) : 0;
  return kInputEvent;
}

// The window a queued key message reaches: keys go to the focus window.
XfWindow* key_target(const XfMessage& m) {
  XfWindow* focus = xfQueryFocus(xf_of(m.window));
  return focus ? focus : m.window;
}

// Takes the queued twins of a message: the same number, the same first
// word and the same window. Keys with other modifiers, or meant for
// another window, are never swallowed.
uint32_t take_twins(XfWindow* window, uint32_t number, intptr_t mp1, bool scroll, intptr_t mp2) {
  uint32_t n = 0;
  XfMessage m{};
  while (WinPeekMsg(&m, nullptr, 0, 0, 0) && m.number == number) {
    bool same = scroll ? xf_high(m.mp2) == xf_high(mp2) && m.window == window : m.mp1 == mp1 && key_target(m) == window;
    if (!same) break;
    WinGetMsg(&m, nullptr, number, number);
    ++n;
  }
  return n;
}

WindowObject* menu_object(TextState& ts, XfWindow* window, int menu_mode) {
  return menu_mode == kMenuOwnObject ? obj_find_by_window(ts, window) : window_object(evt_active_editor(interp_of(ts)));
}

// Whether the menu bar gets the key: no object, or its bindings leave it.
bool menu_takes(Interp& in, KeyInput& keys, XfWindow* window, int menu_mode, EventCode event) {
  WindowObject* obj = menu_object(in.text, window, menu_mode);
  return !obj || obj_menu_key_binding(forms_of(in), keys, event, obj) != 0;
}

bool is_wait_key(unsigned long keysym) {
  return keysym == kKeysymMetaL || keysym == kKeysymMetaR || keysym == kKeysymAltL || keysym == kKeysymAltR ||
         keysym == kKeysymModeSwitch;
}

int translate_key(Interp& in, XfWindow* window, intptr_t mp1, intptr_t mp2, int menu_mode, int reader_mode) {
  KeyInput& keys = *in.keys;
  XfSystem& xs = xf_of(window);
  note_input_time(xs, keys.input);
  const unsigned long keysym = xf_key_keysym(mp1);
  if (is_wait_key(keysym)) {
    keys.input.other_key = false;
    return kInputNone;
  }
  uint32_t repeat = 1;
  if (reader_mode != kReaderMacro) repeat += take_twins(window, ZWM_CHAR, mp1, false, 0);
  XfLastEvent& le = evt_last_event(xs);
  le.has_value = 0;
  le.scroll_event = 0;
  const EventCode event = evt_from_key_msg(xs, keysym, static_cast<unsigned>(mp2 & 0xFFFF), xf_key_state(mp1), true);
  if (!event) return kInputNone;
  keys.input.other_key = true;
  if (menu_mode != kMenuNever) {
    bool menu_key = keysym == kKeysymF10;
    bool mnemonic =
        (event >= kAltUpperFirst && event <= kAltUpperLast) || (event >= kAltLowerFirst && event <= kAltLowerLast);
    if ((menu_key || mnemonic) && menu_takes(in, keys, window, menu_mode, event)) {
      if (menu_key) disp_activate_menu(display_of(in));
      return kInputDefault;
    }
  }
  return publish(xs, keys.dispatch, repeat);
}

int translate_mouse(KeyInput& keys, XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2, int reader_mode) {
  KeyDispatch& d = keys.dispatch;
  XfSystem& xs = xf_of(window);
  XfLastEvent& le = evt_last_event(xs);
  if (reader_mode == kReaderWindowProc) le.wait_for_button = 0;
  const uint32_t time = xf_mouse_time(mp2);
  if (time)
    keys.input.last_input_time = time;
  else
    note_input_time(xs, keys.input);
  bool count_moves = reader_mode == kReaderWindowProc || le.wait_for_button;
  const uint32_t code =
      evt_from_mouse_msg(message, count_moves, xf_low(mp1), xf_high(mp1), window, xf_mouse_state(mp1), time);
  if (!code) return kInputNone;
  // A press with Alt held (a column drag) makes the Alt release that
  // follows no request for the menu bar.
  if (code >= kEvAltMouse && code < kEvCtrlMouse) keys.input.other_key = true;
  le.has_value = 0;
  le.scroll_event = 0;
  publish(xs, d, 1);
  // A mouse event comes with where it happened, in the window's pixels: the
  // bound command gets x and y as its arguments.
  d.key_arg_count = 2;
  d.key_args[0] = le.mouse_x;
  d.key_args[1] = le.mouse_y;
  return kInputEvent;
}

int translate_scroll(KeyInput& keys, XfWindow* window, uint32_t message, intptr_t mp2) {
  XfSystem& xs = xf_of(window);
  XfLastEvent& le = evt_last_event(xs);
  const uint32_t code = static_cast<uint16_t>(xf_high(mp2));
  const ScrollRow* row = nullptr;
  for (const ScrollRow& r : kScrollRows)
    if (r.code == code) row = &r;
  if (!row) return kInputDefault;
  le.has_value = 0;
  le.scroll_event = 1;
  le.event = message == ZWM_VSCROLL ? row->vertical : row->horizontal;
  uint32_t repeat = 1;
  if (row->twins) repeat += take_twins(window, message, 0, true, mp2);
  if (row->thumb) {
    le.event_value = static_cast<uint16_t>(xf_low(mp2));
    le.has_value = 1;
    keys.input.scroll_skip = kThumbSkips;
  }
  return publish(xs, keys.dispatch, repeat);
}

int translate_timer(Interp& in, XfWindow* window, intptr_t mp1, int reader_mode) {
  const uint32_t id = static_cast<uint32_t>(mp1) & 0xFFFF;
  if (id > kLastMacroTimerId) return kInputDefault;
  XfWindow* owner = obj_timer_window(forms_of(in));
  // A message whose timer was stopped or restarted since it was queued is stale.
  if (owner && window == owner && reader_mode == kReaderWindowProc && xf_timer_exists(window, id) &&
      WinAcceptTimerMsg(window, id))
    obj_timer_fired(in, static_cast<uint16_t>(id));
  return kInputNone;
}

}  // namespace

int app_translate_input(Interp& in, XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2, int menu_mode,
                        int reader_mode) {
  FormsState& fs = forms_of(in);
  KeyInput& keys = *in.keys;
  if (message == ZWM_CHAR) return translate_key(in, window, mp1, mp2, menu_mode, reader_mode);
  if (message >= kMouseFirst && message <= kMouseLast)
    return translate_mouse(keys, window, message, mp1, mp2, reader_mode);
  if (message == ZWM_ALTUP) {
    note_input_time(xf_of(window), keys.input);
    if (keys.input.other_key) return kInputNone;
    return (fs.options.flags & kOptAltMenu) ? kInputDefault : kInputNone;
  }
  if (message == ZWM_VSCROLL || message == ZWM_HSCROLL) return translate_scroll(keys, window, message, mp2);
  if (message == ZWM_TIMER) return translate_timer(in, window, mp1, reader_mode);
  return kInputDefault;
}

int32_t obj_menu_key_binding(FormsState& fs, KeyInput& keys, EventCode event, WindowObject* object) {
  if (!object) return 1;
  if (form_object(object).parent != obj_frame_object(fs) && form_object(object).menu == 0) return 0;
  // A question, not a key about to run: the current command stays, and a
  // prefix key counts as bound without reading the key after it (the
  // dispatch reads that one when the prefix key runs).
  struct NoPrefixWait {
    KeyTables& t;
    bool caller = t.no_prefix_wait;
    ~NoPrefixWait() { t.no_prefix_wait = caller; }
  } no_wait{keys.tables};
  keys.tables.no_prefix_wait = true;
  WindowObject* target = object;
  uint32_t binding = 0;
  return obj_look_up_binding(fs, keys, object, &target, event, &binding, false, 1, true);
}

void app_set_other_key_flag(XfSystem& xs, bool value) {
  if (KeyInput* keys = interp_of(xs).keys) keys->input.other_key = value;
}

void app_menu_key_taken(XfSystem& xs, intptr_t mp1, intptr_t mp2, bool first) {
  KeyInput* keys = interp_of(xs).keys;
  const unsigned long keysym = xf_key_keysym(mp1);
  if (!keys || !kbdmac_control(*keys, 'I', nullptr)) return;
  if (first && mp1 == 0) {
    kbdmac_new_command(*keys);
    return;
  }
  if (keysym == kKeysymNumLock) return;  // no event; translating it would toggle its simulation
  const XfKeyResult k =
      evt_translate_key(xf_key_context(xs), keysym, static_cast<unsigned>(mp2 & 0xFFFF), xf_key_state(mp1));
  if (!k.event) return;
  if (first)
    kbdmac_add_key(*keys, k.event);
  else
    kbdmac_add_next_key(*keys, k.event);
}

bool app_menu_played_key(XfSystem& xs, intptr_t* mp1) {
  KeyInput* keys = interp_of(xs).keys;
  EventCode e = 0;
  while (keys && kbdmac_take_played(*keys, &e)) {
    unsigned long keysym = 0;
    uint32_t state = 0;
    if (evt_key_of_event(xf_key_context(xs), e, &keysym, &state)) {
      *mp1 = xf_key_mp1(keysym, state);
      return true;
    }
    // No key gives it (a mouse code): the menus would not use it.
  }
  return false;
}

void app_menu_unplay(XfSystem& xs) {
  if (KeyInput* keys = interp_of(xs).keys) kbdmac_unplay(*keys);
}

int app_translate_played(Interp& in, XfWindow* window, int menu_mode, intptr_t* key) {
  KeyInput& keys = *in.keys;
  const EventCode event = keys.dispatch.last_event;
  const bool menu_key = event == kEvF1 + 9 || event == kEvShiftF1 + 9 || event == kEvAltF1 + 9 ||
                        event == kEvCtrlF1 + 9 || event == kEvCtrlShiftF1 + 9;
  const bool mnemonic =
      (event >= kAltUpperFirst && event <= kAltUpperLast) || (event >= kAltLowerFirst && event <= kAltLowerLast);
  if (menu_mode == kMenuNever || !(menu_key || mnemonic) || !menu_takes(in, keys, window, menu_mode, event))
    return kInputEvent;
  XfSystem& xs = xf_of(window);
  unsigned long keysym = 0;
  uint32_t state = 0;
  if (!evt_key_of_event(xf_key_context(xs), event, &keysym, &state)) return kInputEvent;
  *key = xf_key_mp1(keysym, state);
  if (menu_key) disp_activate_menu(display_of(in));
  return kInputDefault;
}

bool app_take_scroll_skip(KeyInput& keys) {
  if (!keys.input.scroll_skip) return false;
  --keys.input.scroll_skip;
  return true;
}

// The window layer's named keys become the raw two-byte codes of the keypad
// and the Shift+navigation keys.
uint32_t evt_key_alias(uint32_t code) { return event_pair_lookup(code, 1); }

// ----- the macro runtime's event reader -----

namespace {

// Marks a wait or test as running, for the break key.
struct BusyScope {
  XfSystem& xs;
  bool was = evt_busy(xs);
  explicit BusyScope(XfSystem& sys) : xs(sys) { evt_set_busy(xs, true); }
  ~BusyScope() { evt_set_busy(xs, was); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;
};

EventCode end_wait(Interp& in, EventCode event) {
  XfSystem& xs = winsys_of(in);
  XfLastEvent& le = evt_last_event(xs);
  le.event = event;
  le.has_value = 0;
  le.scroll_event = 0;
  publish(xs, in.keys->dispatch, 1);
  return event;
}

bool is_input(uint32_t number) { return number == ZWM_CHAR || (number >= kMouseFirst && number <= kMouseLast); }

// The current object's window holds the pointer capture while a macro waits.
XfWindow* current_native_window(TextState& ts) {
  const WindowObject* cur = object_current(ts);
  return cur ? form_object(cur).client_window : nullptr;
}

// A key goes to the focus window, as the dispatch would send it.
XfWindow* input_window(const XfMessage& m) { return m.number == ZWM_CHAR ? key_target(m) : m.window; }

}  // namespace

EventCode evt_get(Interp& in) {
  XfSystem& xs = winsys_of(in);
  BusyScope busy(xs);
  KeyInput& keys = *in.keys;
  FormsState& fs = forms_of(in);
  XfLastEvent& le = evt_last_event(xs);
  if (le.replay_count > 0) {
    --le.replay_count;
    return end_wait(in, le.replay_event);
  }
  // The caller's setting comes back after the wait.
  struct Restore {
    XfLastEvent& le;
    uint8_t caller = le.capture_held;
    ~Restore() { le.capture_held = caller; }
  } restore{le};
  // A macro that lets MOUSE-MOVE through follows the mouse, a drag to its
  // release: motion and button releases count while it waits.
  struct Follow {
    XfLastEvent& le;
    uint32_t caller = le.wait_for_button;
    ~Follow() { le.wait_for_button = caller; }
  } follow{le};
  if (keys.macro.mouse_move_events) le.wait_for_button = 1;
  const bool held = le.capture_held || xfQueryCapture(xs) != nullptr;
  le.capture_held = held ? 1 : 0;
  if (!held) {
    if (XfWindow* w = current_native_window(in.text)) xfSetCapture(w);
  }
  auto release = [&] {
    if (!held) {
      if (XfWindow* w = xfQueryCapture(xs)) xfReleaseCapture(w);
    }
  };
  XfMessage m{};
  for (;;) {
    if (!WinGetMsg(&m, nullptr, 0, 0)) continue;  // queued for the next round
    if (is_input(m.number)) {
      if (app_translate_input(in, input_window(m), m.number, m.mp1, m.mp2, kMenuNever, kReaderMacro) == kInputEvent) {
        release();
        return le.event;
      }
      continue;
    }
    if (m.number == ZWM_TIMER) {
      uint32_t id = static_cast<uint32_t>(m.mp1) & 0xFFFF;
      if (input_app_timer(m.window, id)) continue;
      if (obj_timer_is_current(fs, static_cast<uint16_t>(id))) {
        release();
        return end_wait(in, kXeOnTimer);
      }
    }
    // A dialog or a grab that takes the capture away ends the wait: its
    // input would never reach us. Without a capture to lose, wait on.
    const bool had_capture = xfQueryCapture(xs) != nullptr;
    WinDispatchMsg(&m);
    if (had_capture && !xfQueryCapture(xs)) return end_wait(in, kXeEsc);
  }
}

EventCode evt_get_wait(Interp& in) {
  for (;;) {
    EventCode e = evt_get(in);
    if (e) return e;
  }
}

EventCode evt_test(Interp& in) {
  XfSystem& xs = winsys_of(in);
  BusyScope busy(xs);
  XfLastEvent& le = evt_last_event(xs);
  if (le.replay_count > 0) return end_wait(in, le.replay_event);
  const uint32_t buttons = le.mouse_buttons;
  const int32_t x = le.mouse_x, y = le.mouse_y;
  const int clicks = evt_click_count(xs);
  for (;;) {
    XfMessage m{};
    if (!le.no_paint && WinPeekMsg(&m, nullptr, ZWM_PAINT, ZWM_PAINT, 1)) WinDispatchMsg(&m);
    bool found = WinPeekMsg(&m, nullptr, ZWM_CHAR, ZWM_CHAR, 0);
    if (!found) {
      if (le.scroll_event) return 0;
      found = WinPeekMsg(&m, nullptr, kMouseFirst, kMouseLast, 0);
      if (!found) return 0;
    }
    int r = app_translate_input(in, input_window(m), m.number, m.mp1, m.mp2, kMenuNever, kReaderMacro);
    evt_set_click_count(xs, clicks);
    if (r == kInputEvent) {
      le.mouse_buttons = buttons;
      le.mouse_x = x;
      le.mouse_y = y;
      return le.event;
    }
    XfMessage gone{};
    WinGetMsg(&gone, nullptr, m.number, m.number);
  }
}
