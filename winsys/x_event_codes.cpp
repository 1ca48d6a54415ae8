// Key and mouse messages to event codes. Start at evt_translate_key: the
// keysym stages, the key table, then the named-key, function-key and
// character rules; the mouse half is evt_from_mouse_msg and the click
// counter below it.
#include "winsys/x_event_codes.h"

#include "winsys/xlib.h"

#include <array>
#include <cstdlib>

#include "winsys/break_key.h"
#include "winsys/key_alias_port.h"
#include "winsys/winquery.h"
#include "winsys/xfsys.h"

namespace {

// ----- the key table: 0xFF00..0xFFFF by the low byte -----

enum KeyFlags : uint8_t {
  // An entry left at kNone, the default of every slot build_key_table does not fill, makes
  // evt_translate_key answer an empty result for that keysym.
  kNone = 0,
  kFunction = 2,  // value: function-key index
  kKeypad = 4,    // value: the character
  kNamed = 8,     // value: named-key index
  kSpecial = 16,  // value: the keysym
};

// One slot of kKeyTable; the slot is picked by the low byte of a keysym in 0xFF00..0xFFFF, and the
// flags say how `value` is read.
struct KeyEntry {
  uint8_t flags = kNone;
  uint32_t value = 0;
};

// A source row for build_key_table: the full keysym is kept, but only its low byte chooses the
// slot, and evt_key_of_event walks these rows in this order.
struct KeyRow {
  unsigned long keysym;
  uint8_t flags;
  uint32_t value;
};

// keysym, flags, value. Ranges (keypad digits, function keys) are added by
// build_key_table.
constexpr KeyRow kKeyRows[] = {
    {XK_BackSpace, kNamed, 3},
    {XK_Tab, kNamed, 1},
    {XK_Return, kNamed, 0},
    {XK_Pause, kSpecial, XK_Pause},
    {XK_Scroll_Lock, kSpecial, XK_Scroll_Lock},
    {XK_Escape, kNamed, 2},
    {0xFF1D, kNamed, 0},
    {0xFF28, kNamed, 13},
    {XK_Home, kNamed, 7},
    {XK_Left, kNamed, 9},
    {XK_Up, kNamed, 11},
    {XK_Right, kNamed, 10},
    {XK_Down, kNamed, 12},
    {XK_Prior, kNamed, 14},
    {XK_Next, kNamed, 15},
    {XK_End, kNamed, 8},
    {XK_Begin, kNamed, 7},
    {XK_Insert, kNamed, 17},
    {XK_Menu, kFunction, 9},
    {XK_Cancel, kNamed, 2},
    {XK_Help, kFunction, 0},
    {XK_Break, kSpecial, XK_Break},
    {XK_Mode_switch, kSpecial, XK_Mode_switch},
    {XK_Num_Lock, kSpecial, XK_Num_Lock},
    {XK_KP_Tab, kNamed, 1},
    {XK_KP_Enter, kNamed, 0},
    {XK_KP_F1, kFunction, 0},
    {XK_KP_F2, kFunction, 1},
    {XK_KP_F3, kFunction, 2},
    {XK_KP_F4, kFunction, 3},
    {XK_KP_Home, kNamed, 7},
    {XK_KP_Left, kNamed, 9},
    {XK_KP_Up, kNamed, 11},
    {XK_KP_Right, kNamed, 10},
    {XK_KP_Down, kNamed, 12},
    {XK_KP_Prior, kNamed, 14},
    {XK_KP_Next, kNamed, 15},
    {XK_KP_End, kNamed, 8},
    {XK_KP_Begin, kNamed, 7},
    {XK_KP_Insert, kNamed, 17},
    {XK_KP_Delete, kNamed, 16},
    {XK_KP_Multiply, kNamed, 4},
    {XK_KP_Add, kNamed, 5},
    {XK_KP_Subtract, kNamed, 6},
    {XK_KP_Decimal, kKeypad, '.'},
    {XK_KP_Divide, kNamed, 18},
    {XK_Delete, kNamed, 16},
};

// Later writes win: the rows go in first, then the keypad digits, then the function-key ranges, so
// a range overwrites any row that shares its low byte.
constexpr std::array<KeyEntry, 256> build_key_table() {
  std::array<KeyEntry, 256> t{};
  for (const KeyRow& r : kKeyRows) t[r.keysym & 0xFF] = {r.flags, r.value};
  // XK_KP_0 + d takes the character '0' + d; for example, XK_KP_9 gets kKeypad with '9', as the
  // assertion below checks.
  for (uint32_t d = 0; d < 10; ++d) t[(XK_KP_0 + d) & 0xFF] = {kKeypad, '0' + d};
  for (uint32_t f = 0; f < 12; ++f) t[(XK_F1 + f) & 0xFF] = {kFunction, f};      // F1..F12
  // f counts from 0, so XK_F13 gets index 2 and XK_F20 gets 2 + 7 = 9; the assertion below pins
  // this together with F12 at 11.
  for (uint32_t f = 0; f < 8; ++f) t[(XK_F13 + f) & 0xFF] = {kFunction, 2 + f};  // F13..F20 as F3..F10
  return t;
}
constexpr std::array<KeyEntry, 256> kKeyTable = build_key_table();
static_assert(kKeyTable[XK_F12 & 0xFF].value == 11 && kKeyTable[XK_F20 & 0xFF].value == 9);
static_assert(kKeyTable[XK_KP_9 & 0xFF].value == '9' && kKeyTable[XK_KP_9 & 0xFF].flags == kKeypad);

// A keypad digit or point held with a modifier stands for the navigation
// key printed on it.
constexpr unsigned long kKeypadNavigation[] = {
    XK_Insert, XK_End, XK_Down, XK_Next, XK_Left, 0xFF28 /* keypad 5 */, XK_Right, XK_Home, XK_Up, XK_Prior,
};
// One entry per digit keeps the index ch - '0' of keypad_navigation inside the array for '0'..'9'.
static_assert(sizeof kKeypadNavigation / sizeof kKeypadNavigation[0] == 10);

// ch is the value of a kKeypad entry, a digit or '.'; '.' gives XK_Delete, and '7' gives
// kKeypadNavigation[7], XK_Home.
unsigned long keypad_navigation(uint32_t ch) { return ch == '.' ? XK_Delete : kKeypadNavigation[ch - '0']; }

// ----- the vendors' keypads: keycode -> {navigation, numeric} -----

struct VendorKey {
  uint8_t keycode;
  // `nav` answers column 0 and `num` answers column 1, the column evt_keypad_keysym derives from
  // Num Lock and Shift.
  unsigned long nav, num;
};
// Keycode to keysym for the Sun family's keypad; keys such as Escape or the divide key carry the
// same keysym in both columns.
constexpr VendorKey kSunKeypad[] = {
    {22, XK_Escape, XK_Escape},
    {53, XK_KP_Divide, XK_KP_Divide},
    {54, XK_KP_Multiply, XK_KP_Multiply},
    {57, XK_Delete, XK_KP_Decimal},
    {75, XK_Home, XK_KP_7},
    {76, XK_Up, XK_KP_8},
    {77, XK_Prior, XK_KP_9},
    {78, XK_KP_Subtract, XK_KP_Subtract},
    {98, XK_Left, XK_KP_4},
    {99, XK_KP_5, XK_KP_5},
    {100, XK_Right, XK_KP_6},
    {101, XK_Insert, XK_KP_0},
    {119, XK_End, XK_KP_1},
    {120, XK_Down, XK_KP_2},
    {121, XK_Next, XK_KP_3},
};
constexpr VendorKey kHpKeypad[] = {
    {114, XK_End, XK_KP_1},          {116, XK_Left, XK_KP_4}, {117, XK_Home, XK_KP_7},  {121, XK_Insert, XK_KP_0},
    {122, XK_Delete, XK_KP_Decimal}, {123, XK_Down, XK_KP_2}, {124, XK_KP_5, XK_KP_5},  {125, XK_Right, XK_KP_6},
    {126, XK_Up, XK_KP_8},           {131, XK_Next, XK_KP_3}, {134, XK_Prior, XK_KP_9},
};
constexpr VendorKey kIbmKeypad[] = {
    {99, XK_Home, XK_KP_7},   {100, XK_Left, XK_KP_4}, {101, XK_End, XK_KP_1},          {104, XK_Up, XK_KP_8},
    {105, XK_KP_5, XK_KP_5},  {106, XK_Down, XK_KP_2}, {107, XK_Insert, XK_KP_0},       {109, XK_Prior, XK_KP_9},
    {110, XK_Right, XK_KP_6}, {111, XK_Next, XK_KP_3}, {112, XK_Delete, XK_KP_Decimal},
};

// A linear scan where the first matching keycode wins. It answers 0 for an unknown keycode, and
// evt_keypad_keysym reads that 0 as "keep the incoming keysym".
template <size_t N>
unsigned long vendor_lookup(const VendorKey (&table)[N], unsigned keycode, int column) {
  for (const VendorKey& v : table)
    if (v.keycode == keycode) return column ? v.num : v.nav;
  return 0;
}

// Server families.
constexpr int kFamilyPc = 1, kFamilySun = 2, kFamilyHp = 4, kFamilyIbm = 5, kFamilyDec = 6, kFamilyDecUnix = 7;

// ----- the layer's state -----

XfEventState& evt_state(XfSystem& xs) { return xs.event_codes; }

bool shift_in(uint32_t state) { return state & ShiftMask; }
bool ctrl_in(uint32_t state) { return state & ControlMask; }
// Alt is tested against the mask the context took from the server, not against one fixed modifier
// bit.
bool alt_in(const XfKeyContext& kc, uint32_t state) { return state & kc.alt_mask; }

// Simulated Num Lock reads the toggle that special_key flips; otherwise the live callback judges
// the event's state. A missing pointer or callback counts as off.
bool numlock_now(const XfKeyContext& kc, uint32_t state, bool simulated) {
  if (simulated) return kc.sim_numlock && *kc.sim_numlock;
  return kc.numlock_on && kc.numlock_on(kc.sys, state);
}

// f is 0-based. Alt beats Shift and Ctrl, so Alt+Shift+F3 gives kXeAltF1 + 2, and Shift beats Ctrl
// alone. With Shift, the physical F1 or F2 keycode forces index 0 or 1 even when the keysym
// arrived as F11; keycode 0 never matches, because a zero keycode in the context disables the
// check.
uint32_t function_key(const XfKeyContext& kc, uint32_t f, unsigned keycode, uint32_t state) {
  if (shift_in(state)) {
    // A keyboard whose Shift+F1 gives F11 still means Shift+F1.
    if (kc.f1_keycode && keycode == kc.f1_keycode) f = 0;
    if (kc.f2_keycode && keycode == kc.f2_keycode) f = 1;
  }
  if (alt_in(kc, state)) return kXeAltF1 + f;
  if (shift_in(state)) return (ctrl_in(state) ? kXeCtrlShiftF1 : kXeShiftF1) + f;
  if (ctrl_in(state)) return kXeCtrlF1 + f;
  return kXeF1 + f;
}

// Scroll Lock and Mode switch report their held state, and Num Lock reports its state after the
// press. Break, or Pause with Ctrl, asks for a break, while plain Pause sets nothing.
XfKeyResult special_key(const XfKeyContext& kc, unsigned long k, uint32_t state) {
  XfKeyResult r;
  if (k == XK_Scroll_Lock || k == XK_Mode_switch) {
    r.event = kXeOnScrollLock;
    r.value = kc.scroll_or_mode_down && kc.scroll_or_mode_down(kc.sys) ? 1 : 0;
    r.has_value = true;
  } else if (k == XK_Num_Lock) {
    r.event = kXeOnNumLock;
    bool simulated = kc.family == kFamilyHp || (kc.keymap && kc.keymap->loaded && kc.keymap->simulate_numlock);
    if (simulated && kc.sim_numlock) {
      *kc.sim_numlock = !*kc.sim_numlock;
      r.value = *kc.sim_numlock ? 1 : 0;
    } else {
      // The live query is asked with state 0, not with the event's modifiers.
      r.value = kc.numlock_on && kc.numlock_on(kc.sys, 0) ? 1 : 0;
    }
    r.has_value = true;
  } else if (k == XK_Break || (k == XK_Pause && ctrl_in(state))) {
    r.is_break = true;
  }
  return r;
}

// The click counter's clock when a message carries no X time.
uint32_t clock_now(XfSystem& xs) {
  // Answers 0 when no clock is installed, so clicks without X times then all share time 0.
  const XfClock& c = xs.clock;
  return c.now_ms ? c.now_ms(c.ctx) : 0;
}

XfKeyboard::Live& live_keyboard(XfSystem& xs) { return xs.keyboard.live; }

// The Xlib mapping is freed before the reset, and clearing `fetched` makes the next xf_key_context
// fetch the keycodes and mapping again.
void forget_live_keyboard(XfSystem& xs) {
  XfKeyboard::Live& k = live_keyboard(xs);
  if (k.mapping) XFree(k.mapping);
  k = XfKeyboard::Live{};
}

// These adapters give the xfIs* queries the function-pointer shape that XfKeyContext holds,
// reaching the system through kc.sys.
bool live_numlock_on(XfSystem* sys, uint32_t state) { return xfIsNumLockOn(*sys, state); }
bool live_scroll_or_mode_down(XfSystem* sys) { return xfIsScrollOrModeDown(*sys); }
bool live_alt_down(XfSystem* sys) { return xfIsAltDown(*sys); }

}  // namespace

// ----- the last event -----

XfLastEvent& evt_last_event(XfSystem& xs) { return evt_state(xs).last; }

// While busy is set, a break key also raises the break flag (see evt_from_key_msg).
bool evt_busy(XfSystem& xs) { return evt_state(xs).busy; }
void evt_set_busy(XfSystem& xs, bool busy) { evt_state(xs).busy = busy; }
int evt_stub_zero() { return 0; }
void evt_stub_noop() {}

// ----- the keyboard's context -----

void evt_keyboard_changed(XfSystem& xs) { forget_live_keyboard(xs); }

// Builds a fresh context on every call. The F1/F2 keycodes and the HP mapping are fetched once per
// connection and cached until evt_keyboard_changed. Without a display they stay 0, which turns off
// the Shift remap in function_key and the HP row lookup.
XfKeyContext xf_key_context(XfSystem& xs) {
  XfKeyContext kc;
  XfSystem& x = xs;
  kc.alt_mask = xfAltMask(xs);
  kc.family = x.server.family;
  // Keypad translation is on only when the server setting is exactly 1.
  kc.keypad_translation = x.server.keypad_translation == 1;
  kc.keymap = x.keyboard.table.loaded ? &x.keyboard.table : nullptr;
  kc.raw_alt_keysyms = x.server.raw_alt_keysyms;
  kc.sys = &xs;
  kc.numlock_on = live_numlock_on;
  kc.scroll_or_mode_down = live_scroll_or_mode_down;
  kc.alt_down = live_alt_down;
  kc.sim_numlock = &x.keyboard.sim_numlock;
  XfKeyboard::Live& k = live_keyboard(xs);
  // `fetched` is set before the Xlib calls, so a failed fetch is not retried until the cache is
  // forgotten.
  if (Display* d = xs.conn.display; d && !k.fetched) {
    k.fetched = true;
    k.f1 = XKeysymToKeycode(d, XK_F1);
    k.f2 = XKeysymToKeycode(d, XK_F2);
    // Only the HP branch of evt_key_keysym reads the mapping, so no other family fetches it.
    if (kc.family == kFamilyHp) {
      XDisplayKeycodes(d, &k.min, &k.max);
      // One row of `per` keysyms for each keycode from min to max; for example, min 8 and max 255
      // give 248 rows.
      k.mapping = XGetKeyboardMapping(d, static_cast<KeyCode>(k.min), k.max - k.min + 1, &k.per);
      // per = 0 makes evt_key_keysym skip the row lookup.
      if (!k.mapping) k.per = 0;
    }
  }
  kc.f1_keycode = k.f1;
  kc.f2_keycode = k.f2;
  kc.mapping = k.mapping;
  kc.min_keycode = k.min;
  kc.max_keycode = k.max;
  kc.per_keycode = k.per;
  return kc;
}

// ----- keysym stages -----

unsigned long evt_key_keysym(const XfKeyContext& kc, unsigned long keysym, unsigned keycode, uint32_t state) {
  // The first stage. A loaded keymap's column 0 replaces the keysym for its keycode. The HP family
  // then picks its own column from the server mapping, and the PC and DEC keycode rules apply only
  // when the keymap did not override the key.
  unsigned long k = keysym;
  bool overridden = false;
  if (kc.keymap && kc.keymap->loaded && keycode < kKeymapSize && kc.keymap->keys[keycode][0] != NoSymbol) {
    k = kc.keymap->keys[keycode][0];
    overridden = true;
  }
  if (kc.family == kFamilyHp) {
    unsigned long k0 = 0, k1 = 0;
    if (kc.mapping && kc.per_keycode > 0 && static_cast<int>(keycode) >= kc.min_keycode &&
        static_cast<int>(keycode) <= kc.max_keycode) {
      // The row offset is (keycode - min) * per; for example, min 8, per 4 and keycode 10 give
      // offset 8.
      const KeySym* row = kc.mapping + static_cast<size_t>(keycode - kc.min_keycode) * kc.per_keycode;
      k0 = row[0];
      k1 = kc.per_keycode > 1 ? row[1] : 0;
    }
    bool alt = alt_in(kc, state);
    if ((state & LockMask) && !alt) return k;
    // Shift takes column 1, else column 0, else the incoming keysym when both columns are empty.
    if (shift_in(state)) return k1 ? k1 : k0 ? k0 : k;
    if (alt) {
      if (k == XK_Alt_L) return k;
      if (kc.raw_alt_keysyms && !(kc.alt_down && kc.alt_down(kc.sys))) return k;
      // With Alt, an uppercase column-0 letter is lowered ('Q' becomes 'q') so that evt_char_key
      // sees the unshifted key.
      return k0 >= 'A' && k0 <= 'Z' ? k0 + ('a' - 'A') : k0;
    }
    return k;
  }
  // The HP family has returned by now; the returned keysym is the one the table and
  // kKeypadNavigation use for keypad 5.
  if (kc.family == kFamilyPc && keycode == 101 && !overridden) return 0xFF28;
  if ((kc.family == kFamilyDec || kc.family == kFamilyDecUnix) && keycode == 188 && !overridden) return XK_BackSpace;
  return k;
}

// The second stage. A loaded keymap wins for any keycode inside it. Without one, only the Sun, HP
// and IBM families with translation on use their vendor tables, and HP always uses the simulated
// Num Lock.
unsigned long evt_keypad_keysym(const XfKeyContext& kc, unsigned long keysym, unsigned keycode, uint32_t state) {
  if (keycode >= static_cast<unsigned>(kKeymapSize)) return keysym;
  if (kc.keymap && kc.keymap->loaded) {
    bool numlock = numlock_now(kc, state, kc.keymap->simulate_numlock);
    // Column 1 is chosen when exactly one of Num Lock and Shift holds: Num Lock with Shift gives
    // column 0, the navigation column.
    int column = numlock != shift_in(state) ? 1 : 0;
    unsigned long k = kc.keymap->keys[keycode][column];
    return k != NoSymbol ? k : keysym;
  }
  if (!kc.keypad_translation) return keysym;
  if (kc.family != kFamilySun && kc.family != kFamilyHp && kc.family != kFamilyIbm) return keysym;
  bool numlock = numlock_now(kc, state, kc.family == kFamilyHp);
  int column = numlock != shift_in(state) ? 1 : 0;
  unsigned long k = kc.family == kFamilySun  ? vendor_lookup(kSunKeypad, keycode, column)
                    : kc.family == kFamilyHp ? vendor_lookup(kHpKeypad, keycode, column)
                                             : vendor_lookup(kIbmKeypad, keycode, column);
  return k ? k : keysym;
}

// ----- code rules -----

uint32_t evt_named_key(const XfKeyContext& kc, int n, uint32_t state) {
  // n is a named-key index from the table. Alt outranks Shift, so Alt+Shift+Home gives kXeAltNamed
  // + 7. Ctrl+Alt on indexes 0..3 returns directly, and every other code passes through
  // evt_key_alias.
  uint32_t code;
  if (alt_in(kc, state)) {
    if (ctrl_in(state) && n < 4) return kXeCtrlAltNamed + n;  // these have no raw twin
    code = kXeAltNamed + n;
  } else if (shift_in(state)) {
    code = (ctrl_in(state) ? kXeCtrlShiftNamed : kXeShiftNamed) + n;
  } else {
    code = (ctrl_in(state) ? kXeCtrlNamed : kXeNamed) + n;
  }
  return evt_key_alias(code);
}

// ch is printable ASCII. Ctrl first has a few punctuation and digit codes of its own; then Alt
// codes, then Ctrl codes, and Shift alone changes only the space.
uint32_t evt_char_key(const XfKeyContext& kc, uint32_t ch, uint32_t state) {
  const bool alt = alt_in(kc, state), ctrl = ctrl_in(state), shift = shift_in(state);
  if (ctrl) {
    switch (ch) {
      case ' ':
        return kXeCtrlSpace;
      case ',':
        return kXeCtrlComma;
      case '-':
        return alt ? 292 : 31;
      case '.':
        return kXeCtrlDot;
      case '2':
        return kXeCtrl0 + 2;
      case '6':
        return alt ? 291 : 30;
      default:
        break;
    }
  }
  auto upper = [](uint32_t c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; };
  auto lower = [](uint32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  if (alt) {
    uint32_t u = upper(ch);
    // Ctrl+Alt on 'A'..'^' adds 197 to the uppercase character; for example, Ctrl+Alt+a gives 65 +
    // 197 = 262.
    if (ctrl && u >= 'A' && u <= '^') return u + 197;
    // Alt alone keeps the case that Shift chose: Alt+a gives kXeAltChar + 'a', and Alt+Shift+a
    // gives kXeAltChar + 'A'.
    uint32_t c = shift ? upper(ch) : lower(ch);
    return kXeAltChar + c;
  }
  if (ctrl) {
    // The position of each sign is the digit it shares a key with: ')' is 0 and '@' is 2, so
    // Ctrl+'@' is read as Ctrl with '2'.
    static constexpr char kShiftedDigits[] = ")!@#$%^&*(";
    for (uint32_t d = 0; d < 10; ++d)
      if (ch == static_cast<uint32_t>(kShiftedDigits[d])) ch = '0' + d;
    uint32_t u = upper(ch);
    if (u >= '0' && u <= '9') return (shift ? kXeCtrlShift0 : kXeCtrl0) + (u - '0');
    if (shift && u >= 'A' && u <= 'Z') return kXeCtrlShiftA + (u - 'A');
    // Ctrl on 'A'..']' gives the control character: Ctrl+c gives 'C' - 64 = 3, and ']' gives 29.
    if (u >= 'A' && u <= ']') return u - 64;
    return ch;
  }
  if (shift && ch == ' ') return kXeShiftSpace;
  return ch;
}

// The inverse of the translation, found by search. The states go from fewest modifiers up; within
// a state, characters are tried first, then the named rows in table order, then function keys, and
// the first match wins. On false, the outputs are left untouched.
bool evt_key_of_event(const XfKeyContext& kc, uint32_t event, unsigned long* keysym, uint32_t* state) {
  const uint32_t alt = kc.alt_mask;
  const uint32_t states[] = {0,
                             ShiftMask,
                             ControlMask,
                             alt,
                             ControlMask | ShiftMask,
                             alt | ShiftMask,
                             alt | ControlMask,
                             alt | ControlMask | ShiftMask};
  for (uint32_t s : states) {
    for (uint32_t ch = 0x20; ch <= 0x7E; ++ch) {
      if (evt_char_key(kc, ch, s) != event) continue;
      *keysym = ch;
      *state = s;
      return true;
    }
    // The keys of the main block first: the keypad's twins give the same codes.
    for (const KeyRow& r : kKeyRows) {
      // Return comes before the row 0xFF1D with the same index 0, so a code both share answers
      // Return.
      if (r.flags != kNamed || r.keysym >= XK_KP_Space || evt_named_key(kc, static_cast<int>(r.value), s) != event)
        continue;
      *keysym = r.keysym;
      *state = s;
      return true;
    }
    for (uint32_t f = 0; f < kXeFunctionKeys; ++f) {
      // Keycode 0 keeps function_key's Shift remap out of the search.
      if (function_key(kc, f, 0, s) != event) continue;
      *keysym = XK_F1 + f;
      *state = s;
      return true;
    }
  }
  if (event >= 0xA0 && event <= 0xFF) {  // a Latin-1 letter types itself
    *keysym = event;
    *state = 0;
    return true;
  }
  return false;
}

// The pipeline: the keysym stage, then printable ASCII to the character rules, Latin-1, the keypad
// stage, and finally the 0xFF table. Any keysym outside these leaves the result empty.
XfKeyResult evt_translate_key(const XfKeyContext& kc, unsigned long keysym, unsigned keycode, uint32_t state) {
  XfKeyResult r;
  unsigned long k = evt_key_keysym(kc, keysym, keycode, state);
  if (k >= 0x20 && k <= 0x7E) {
    r.event = evt_char_key(kc, static_cast<uint32_t>(k), state);
    return r;
  }
  // The Latin-1 letters and signs (keysyms 0xA0..0xFF are their bytes) type
  // themselves; with Ctrl or Alt they have no key of their own.
  if (k >= 0xA0 && k <= 0xFF) {
    if (!(state & (ControlMask | kc.alt_mask))) r.event = static_cast<uint32_t>(k);
    return r;
  }
  k = evt_keypad_keysym(kc, k, keycode, state);
  if (k == XK_ISO_Left_Tab) k = XK_Tab;  // what most keymaps give Shift+Tab
  // Only 0xFF00..0xFFFF are keys of the table; a keysym above it (the
  // multimedia keys) must not fall onto an entry by its low byte.
  if (k < 0xFF00 || k > 0xFFFF) return r;
  KeyEntry e = kKeyTable[k & 0xFF];
  switch (e.flags) {
    case kSpecial:
      return special_key(kc, k, state);
    case kKeypad:
      // An unmodified keypad key types its character. With any modifier it becomes the named key
      // printed on it: Shift+KP_7 gives '7', then XK_Home, then named index 7 with Shift.
      if (!(state & (ShiftMask | ControlMask | kc.alt_mask))) {
        r.event = e.value;
        return r;
      }
      e = kKeyTable[keypad_navigation(e.value) & 0xFF];
      r.event = evt_named_key(kc, static_cast<int>(e.value), state);
      return r;
    case kNamed:
      r.event = evt_named_key(kc, static_cast<int>(e.value), state);
      return r;
    case kFunction:
      r.event = function_key(kc, e.value, keycode, state);
      return r;
    default:
      return r;
  }
}

// The last event is cleared first, so a break or an untranslated key leaves 0 there. A break frees
// any capture and answers 0; the break flag is raised only while the layer is busy.
uint32_t evt_from_key_msg(XfSystem& xs, const XfKeyContext& kc, unsigned long keysym, unsigned keycode,
                          uint32_t state) {
  XfLastEvent& le = evt_state(xs).last;
  le.event = 0;
  XfKeyResult r = evt_translate_key(kc, keysym, keycode, state);
  if (r.is_break) {
    if (XfWindow* holder = xs.query.capture) xfReleaseCapture(holder);
    if (evt_state(xs).busy) {
      le.break_flag = 1;
      evt_flag_break(xs);
    }
    return 0;
  }
  le.event = r.event;
  if (r.has_value) {
    le.event_value = r.value;
    le.has_value = 1;
  }
  return le.event;
}

uint32_t evt_from_key_msg(XfSystem& xs, unsigned long keysym, unsigned keycode, uint32_t state, bool) {
  return evt_from_key_msg(xs, xf_key_context(xs), keysym, keycode, state);
}

// ----- mouse -----

uint32_t evt_modifier_bits_of(uint32_t state, uint32_t alt_mask) {
  uint32_t bits = 0;
  if (state & alt_mask) bits |= kXeModAlt;
  if (state & ControlMask) bits |= kXeModCtrl;
  if (state & ShiftMask) bits |= kXeModShift;
  return bits;
}

// Reads the modifiers held now from the system, where evt_modifier_bits_of reads them from an
// event's state.
uint32_t evt_modifier_bits(XfSystem& xs) {
  uint32_t bits = 0;
  if (xfIsAltDown(xs)) bits |= kXeModAlt;
  if (xfIsCtrlDown(xs)) bits |= kXeModCtrl;
  if (xfIsShiftDown(xs)) bits |= kXeModShift;
  return bits;
}

// An inclusive box of ±kDoubleClickBox on each axis: after (100,100), (105,95) counts as near but
// (106,100) does not.
bool evt_near_last_click(XfSystem& xs, int32_t x, int32_t y) {
  const XfClickState& c = evt_state(xs).click;
  return std::abs(c.x - x) <= kDoubleClickBox && std::abs(c.y - y) <= kDoubleClickBox;
}

void evt_reset_click_count(XfSystem& xs) { evt_state(xs).click.count = 0; }
int evt_click_count(XfSystem& xs) { return evt_state(xs).click.count; }
void evt_set_click_count(XfSystem& xs, int count) { evt_state(xs).click.count = count; }

// The first press gives base + button. A quick press of the same button and modifiers near the
// last one, in the same window, gives +3, then +6; a fourth such press sees count 3 and starts
// again as a single click.
uint32_t evt_count_click(int button, int32_t x, int32_t y, XfWindow* window, uint32_t mods, uint32_t time) {
  XfSystem& xs = xf_of(window);
  XfClickState& c = evt_state(xs).click;
  // Shift outranks Ctrl, and Ctrl outranks Alt, so a Ctrl+Shift press counts on kXeShiftMouse.
  uint32_t base = (mods & kXeModShift) == kXeModShift ? kXeShiftMouse
                  : (mods & kXeModCtrl)               ? kXeCtrlMouse
                  : (mods & kXeModAlt)                ? kXeAltMouse
                                                      : kXeMouse;
  uint32_t limit = evt_state(xs).last.double_click_time
                       ? evt_state(xs).last.double_click_time
                       : static_cast<uint32_t>(xfQuerySysValue(nullptr, kSysDoubleClickTime));
  // X times wrap at 2^32 ms; a press stamped before the last one (clock set
  // back, events out of order) is never quick.
  int64_t diff = static_cast<int32_t>(time - c.time);
  bool quick = diff >= 0 && diff <= static_cast<int64_t>(limit) && window == c.target;
  // The target is updated even when the press is not quick, so the next press is compared with
  // this window.
  c.target = window;
  bool same = button == c.button && base == c.base && evt_near_last_click(xs, x, y);
  if (quick && same && (c.count == 1 || c.count == 2)) {
    uint32_t code = base + button + (c.count == 1 ? 3 : 6);
    ++c.count;
    c.time = time;
    return code;
  }
  c.count = 1;
  c.button = button;
  c.base = base;
  c.time = time;
  c.x = x;
  c.y = y;
  return base + button;
}

uint32_t evt_from_mouse_msg(uint32_t message, bool count_moves, int32_t x, int32_t y, XfWindow* window, uint32_t state,
                            uint32_t time) {
  XfSystem& xs = xf_of(window);
  XfLastEvent& le = evt_state(xs).last;
  // A missing X time is replaced by the system clock so that the counter can still judge
  // quickness.
  if (time == 0) time = clock_now(xs);
  uint32_t mods = evt_modifier_bits_of(state, xfAltMask(xs));
  uint32_t code = 0, buttons = 0;
  switch (message) {
    case 20:
    case 26:
    case 21:
    case 27:
    case 22:
    case 28: {
      int button = (message == 20 || message == 26) ? 0 : (message == 21 || message == 27) ? 1 : 2;
      code = evt_count_click(button, x, y, window, mods, time);
      // The bit of the pressed button: button 2 gives 4. Releases and moves record 0.
      buttons = 1u << button;
      break;
    }
    case 23:
    case 24:
    case 25:
      if (count_moves) code = kXeButtonUp + (message - 23);
      break;
    case 19:
      if (count_moves) {
        code = kXeMouseMove;
        // A drag away from the press starts the counting again.
        if (!evt_near_last_click(xs, x, y)) evt_state(xs).click.count = 0;
      }
      break;
    default:
      break;
  }
  if (!code) {
    le.event = 0;
    return 0;
  }
  le.mouse_buttons = buttons;
  le.mouse_x = x;
  le.mouse_y = y;
  le.event = code;
  return code;
}
