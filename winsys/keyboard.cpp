#include "winsys/keyboard.h"

#include "winsys/xlib.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/regular_file.h"
#include "winsys/break_key.h"
#include "winsys/keyboard_x.h"
#include "winsys/keysyms.h"
#include "winsys/x_event_codes.h"
#include "winsys/xfsys.h"

// The names the layers above use for keysyms and modifier bits.
static_assert(kKeysymUp == XK_Up && kKeysymKpUp == XK_KP_Up && kKeysymDown == XK_Down && kKeysymKpDown == XK_KP_Down &&
              kKeysymHome == XK_Home && kKeysymEnd == XK_End && kKeysymPrior == XK_Prior && kKeysymNext == XK_Next &&
              kKeysymTab == XK_Tab && kKeysymIsoLeftTab == XK_ISO_Left_Tab && kKeysymSpace == XK_space &&
              kKeysymReturn == XK_Return && kKeysymKpEnter == XK_KP_Enter && kKeysymEscape == XK_Escape &&
              kKeysymBackSpace == XK_BackSpace && kKeysymAltL == XK_Alt_L && kKeysymAltR == XK_Alt_R &&
              kKeysymMetaL == XK_Meta_L && kKeysymMetaR == XK_Meta_R && kKeysymModeSwitch == XK_Mode_switch &&
              kKeysymF10 == XK_F10 && kKeysymNumLock == XK_Num_Lock && kXfShiftMask == ShiftMask &&
              kXfControlMask == ControlMask);

namespace {

// The keysyms the key-down tests ask about; their keycodes are looked up
// once and kept in XfKeyboard::codes by this index.
enum KeyIndex {
  kNumLock,
  kScrollLock,
  kModeSwitch,
  kAltL,
  kAltR,
  kControlL,
  kControlR,
  kShiftL,
  kShiftR,
  kBreak,
  kPause,
  kKeyCount
};
constexpr KeySym kKeySyms[kKeyCount] = {XK_Num_Lock,  XK_Scroll_Lock, XK_Mode_switch, XK_Alt_L, XK_Alt_R, XK_Control_L,
                                        XK_Control_R, XK_Shift_L,     XK_Shift_R,     XK_Break, XK_Pause};

XfKeyboard& K(XfSystem& xs) { return xs.keyboard; }

int keycode_of(XfSystem& xs, KeyIndex i) {
  int& code = K(xs).codes[i];
  if (code == 0) {
    Display* d = xs.conn.display;
    KeyCode kc = d ? XKeysymToKeycode(d, kKeySyms[i]) : 0;
    code = kc ? kc : -1;
  }
  return code;
}

// One snapshot of the server's key state.
struct Keymap {
  XfSystem& xs;
  char bits[32] = {};
  bool read() {
    Display* d = xs.conn.display;
    if (!d) return false;
    XQueryKeymap(d, bits);
    return true;
  }
  bool down(int keycode) const { return keycode > 0 && keycode < 256 && (bits[keycode >> 3] & (1 << (keycode & 7))); }
  bool down(KeyIndex i) const { return down(keycode_of(xs, i)); }
};

// ----- the keymap file -----

// Keycode -> keysym of the spare-keycode rewrite.
struct SpareKey {
  int keycode;
  KeySym keysym;
};
constexpr SpareKey kSpareKeys[] = {
    {136, XK_KP_7}, {137, XK_KP_8},  {138, XK_KP_9},   {139, XK_KP_4},   {140, XK_KP_5},       {141, XK_KP_6},
    {142, XK_KP_1}, {143, XK_KP_2},  {144, XK_KP_3},   {145, XK_KP_0},   {146, XK_KP_Decimal}, {147, XK_Home},
    {148, XK_Up},   {149, XK_Prior}, {150, XK_Left},   {151, XK_KP_5},   {152, XK_Right},      {153, XK_End},
    {154, XK_Down}, {155, XK_Next},  {156, XK_Insert}, {157, XK_Delete},
};
constexpr int kFirstSpare = 136;
constexpr int kBackSpaceKeycode = 22;

// Longest line the file format knows; the rest of a longer line is dropped.
constexpr int kKeymapLine = 255;
// A keymap names at most a few hundred keys: a page or two of text.
constexpr int64_t kKeymapFileMax = 1 << 20;

bool starts_with(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

// An unsigned decimal after optional blanks; false when there is none or
// it does not fit.
bool read_number(const char* p, unsigned long* out) {
  while (*p == ' ' || *p == '\t') ++p;
  if (*p < '0' || *p > '9') return false;
  errno = 0;
  char* end = nullptr;
  unsigned long v = std::strtoul(p, &end, 10);
  if (errno == ERANGE) return false;
  *out = v;
  return true;
}

void apply_line(char* line, XfKeymapTable* t, bool* simulate) {
  if (starts_with(line, "XServerVendor")) return;
  char* eq = std::strchr(line, '=');
  if (!eq) return;
  *eq = '\0';
  const char* name = line;
  unsigned long number = 0;
  if (!read_number(eq + 1, &number)) return;
  if (std::strcmp(name, "KeymapVersion") == 0) return;
  if (std::strcmp(name, "NumLockModifierMask") == 0) {
    t->numlock_mask = static_cast<uint32_t>(number);
    return;
  }
  if (number >= kKeymapSize) return;
  int column = 0;
  bool prefixed = false;
  if (starts_with(name, "TKP_")) {
    name += 4;
    prefixed = true;
  } else if (starts_with(name, "UKP_")) {
    name += 1;  // "KP_..."
    column = 1;
    prefixed = true;
  }
  KeySym sym = XStringToKeysym(name);
  if (sym == NoSymbol) return;
  KeySym* entry = t->keys[number];
  if (entry[0] != NoSymbol) {
    entry[column] = sym;
    if (prefixed && sym != XK_KP_5) *simulate = true;
  } else {
    entry[column] = sym;
    if (!prefixed) entry[1] = sym;
  }
}

}  // namespace

bool xf_parse_keymap_file(const char* name, XfKeymapTable* t, FILE* out) {
  t->loaded = false;
  t->simulate_numlock = false;
  std::string text;
  if (regular_file_read(name, kKeymapFileMax, &text) != 0) {
    std::fprintf(out, "Zorvex:  Can't open keymap file %s.\n", name);
    std::fprintf(out, "Zorvex:  Keymap file ignored.\n");
    return false;
  }
  std::memset(t->keys, 0, sizeof t->keys);
  t->numlock_mask = 0;
  bool simulate = false;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    // The line's first characters with its line end: the rest is dropped.
    std::string line = text.substr(at, std::min(end + 1 - at, static_cast<size_t>(kKeymapLine) + 1));
    at = end + 1;
    line.resize(std::strlen(line.c_str()));
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    apply_line(line.data(), t, &simulate);
  }
  for (auto& entry : t->keys) {
    if (entry[0] != NoSymbol && entry[1] == NoSymbol) entry[1] = entry[0];
    if (entry[1] != NoSymbol && entry[0] == NoSymbol) entry[0] = entry[1];
  }
  t->loaded = true;
  t->simulate_numlock = simulate && t->numlock_mask == 0;
  return true;
}

void xf_print_keymap_table(const XfKeymapTable* t, FILE* out) {
  if (!t->loaded) {
    std::fprintf(out, "Keymap table not available.\n");
  } else {
    std::fprintf(out, "Keymap table:\n");
    int shown = 0;
    for (int kc = 0; kc < kKeymapSize; ++kc) {
      const KeySym* e = t->keys[kc];
      if (e[0] == NoSymbol && e[1] == NoSymbol) continue;
      // Xlib allocates its name of a Unicode keysym anew at every call and
      // never frees it; those are spelt here, as Xlib spells them.
      char ua[16], ub[16];
      auto name = [](KeySym k, char* buf) -> const char* {
        if (k == NoSymbol) return nullptr;
        if ((k & 0xff000000) != 0x01000000) return XKeysymToString(k);
        std::snprintf(buf, 16, "U%04lX", static_cast<unsigned long>(k & 0xffffff));
        return buf;
      };
      const char* a = name(e[0], ua);
      const char* b = name(e[1], ub);
      char pair[128];
      std::snprintf(pair, sizeof pair, "%s %s", a ? a : "", b ? b : "");
      std::fprintf(out, "%03d. %-30s ", kc, pair);
      if (++shown % 2 == 0) std::fprintf(out, "\n");
    }
    std::fprintf(out, "\n");
  }
  std::fprintf(out, t->simulate_numlock ? "Need to simulate NumLock.\n" : "No need to simulate NumLock.\n");
}

void xfReadKeymapFile(XfSystem& xs, const char* name) {
  xf_parse_keymap_file(name, &K(xs).table, stdout);
  if (xs.server.debug_bits & 2) xf_print_keymap_table(&K(xs).table, stdout);
}

void xfLoadKeymapFile(XfSystem& xs, const char* name) { xfReadKeymapFile(xs, name); }

const XfKeymapTable& xf_keymap_table(XfSystem& xs) { return K(xs).table; }

// ----- modifiers -----

namespace {
uint32_t modifier_mask_of(XfSystem& xs, KeySym keysym) {
  Display* d = xs.conn.display;
  if (!d) return 0;
  XfKeyboard& k = K(xs);
  if (!k.modmap) k.modmap = XGetModifierMapping(d);
  KeyCode kc = XKeysymToKeycode(d, keysym);
  if (!kc || !k.modmap) return 0;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < k.modmap->max_keypermod; ++j) {
      if (k.modmap->modifiermap[i * k.modmap->max_keypermod + j] == kc) return 1u << i;
    }
  }
  return 0;
}
}  // namespace

uint32_t xfModifierMaskOf(XfSystem& xs, KeySym keysym) { return modifier_mask_of(xs, keysym); }

uint32_t xf_alt_mask_from(uint32_t alt_meta, uint32_t mode_switch, uint32_t level3) {
  // AltGr (ISO_Level3_Shift) often shares Mode_switch's modifier; a bit
  // that only AltGr and Mode_switch carry types characters, not Alt.
  uint32_t mask = alt_meta | (mode_switch & ~(level3 & ~alt_meta));
  return mask ? mask : Mod1Mask;
}

uint32_t xfAltMask(XfSystem& xs) {
  XfKeyboard& k = K(xs);
  if (!k.alt_mask) {
    auto mask = [&xs](KeySym keysym) { return modifier_mask_of(xs, keysym); };
    uint32_t alt_meta = mask(XK_Alt_L) | mask(XK_Alt_R) | mask(XK_Meta_L) | mask(XK_Meta_R);
    k.alt_mask = xf_alt_mask_from(alt_meta, mask(XK_Mode_switch), mask(XK_ISO_Level3_Shift));
  }
  return k.alt_mask;
}

namespace {

// The keycodes and masks worked out from the map; the modifier map itself
// only when the modifiers changed.
void forget_key_facts(XfSystem& xs, bool modifiers) {
  XfKeyboard& k = K(xs);
  std::memset(k.codes, 0, sizeof k.codes);
  k.alt_mask = 0;
  if (modifiers && k.modmap) XFreeModifiermap(k.modmap);
  if (modifiers) k.modmap = nullptr;
  evt_keyboard_changed(xs);
}

}  // namespace

void xf_keyboard_mapping_changed(XfSystem& xs) { forget_key_facts(xs, true); }

// ----- following the keyboard map -----

namespace {

// The keysym Xlib's XLookupString gives, read with `map`: the symbol of
// the key's group and level; with Control left over and a symbol past
// ASCII, the first ASCII symbol of another group; with Lock left over, its
// upper case.
KeySym map_lookup(XkbDescPtr map, unsigned keycode, unsigned state) {
  if (keycode < map->min_key_code || keycode > map->max_key_code) return NoSymbol;
  const auto kc = static_cast<KeyCode>(keycode);
  unsigned used = 0;
  KeySym sym = NoSymbol;
  if (!XkbTranslateKeyCode(map, kc, state, &used, &sym)) return NoSymbol;
  unsigned left = state & ~used;
  if ((left & ControlMask) && sym > 0x7F) {
    unsigned other = state;
    for (int g = 0; g < XkbKeyNumGroups(map, kc); ++g) {
      if (static_cast<int>(XkbGroupForCoreState(state)) == g) continue;
      other = XkbBuildCoreState(other, g);
      unsigned used_there = 0;
      KeySym there = NoSymbol;
      if (XkbTranslateKeyCode(map, kc, other, &used_there, &there) && there != NoSymbol && there < 0x80) {
        sym = there;
        left = state & ~used_there;
        break;
      }
    }
  }
  if (left & LockMask) {
    KeySym lower = NoSymbol, upper = NoSymbol;
    XConvertCase(sym, &lower, &upper);
    sym = upper;
  }
  return sym;
}

// A key (keycode 0, which the input method puts back, is none) or a map
// notice as the keyboard follows it; type 0 for any other event.
XfKeyAhead ahead_of(const XEvent& e) {
  XfKeyAhead a;
  if ((e.type == KeyPress || e.type == KeyRelease) && e.xkey.keycode != 0) {
    a.type = e.type;
    a.serial = e.xkey.serial;
    a.time = e.xkey.time;
    a.keycode = e.xkey.keycode;
    a.state = e.xkey.state;
  } else if (e.type == MappingNotify) {
    a.type = MappingNotify;
    a.serial = e.xmapping.serial;
    a.keycode = static_cast<unsigned>(e.xmapping.first_keycode);
    a.request = e.xmapping.request;
    a.count = e.xmapping.count;
  }
  return a;
}

bool same_event(const XfKeyAhead& a, const XfKeyAhead& b) {
  return a.type == b.type && a.serial == b.serial && a.time == b.time && a.keycode == b.keycode && a.state == b.state &&
         a.request == b.request && a.count == b.count;
}

// The map as the notice says it now is: one request for the keycodes it
// names (types too for the whole range, a new keyboard; the types' masks
// for new modifiers). A notice the last request's answer already took in
// asks nothing.
void apply_notice(XfSystem& xs, const XfKeyAhead& n) {
  XfKeyboard& k = K(xs);
  Display* d = xs.conn.display;
  XkbDescPtr map = k.map;
  if (!d || !map) return;
  auto& f = k.fetched;
  if (n.request == MappingModifier) {
    if (n.serial < f.modifiers) return;
    f.modifiers = NextRequest(d);
    XkbGetUpdatedMap(d, XkbKeyTypesMask, map);
    return;
  }
  if (n.request != MappingKeyboard) return;
  const int lo = map->min_key_code, hi = map->max_key_code;
  const int first = std::max(static_cast<int>(n.keycode), lo);
  const int last = std::min(static_cast<int>(n.keycode) + n.count - 1, hi);
  if (first > last || (n.serial < f.serial && first >= f.first && last <= f.last)) return;
  f.serial = NextRequest(d);
  if (first <= lo && last >= hi) {
    f.first = lo, f.last = hi;
    XkbGetUpdatedMap(d, XkbKeyTypesMask | XkbKeySymsMask, map);
    return;
  }
  f.first = first, f.last = last;
  XkbMapChangesRec changes{};
  changes.changed = XkbKeySymsMask;
  changes.first_key_sym = static_cast<KeyCode>(first);
  changes.num_key_syms = static_cast<unsigned char>(last - first + 1);
  XkbGetMapChanges(d, map, &changes);
}

// More keys and notices than a person or a typing program sends while the
// editor is busy; past it the keys are read when taken.
constexpr size_t kAheadMost = 4096;

// The break probe's look at Xlib's queue (`queued`: its keys and notices
// in order): the notices not applied yet are applied now, while the map is
// still the one they announce, each after the keys before it were read.
// The keys behind the last notice are read when taken, with the same map.
void read_ahead(XfSystem& xs, const std::vector<XfKeyAhead>& queued) {
  XfKeyboard& k = K(xs);
  if (!k.map) return;
  size_t seen = k.ahead.size();
  if (seen > queued.size() || !std::equal(k.ahead.begin(), k.ahead.end(), queued.begin(), same_event)) {
    k.ahead.clear();  // lost track: the keys are read when taken
    seen = 0;
  }
  size_t end = seen;
  for (size_t i = queued.size(); i > seen && end == seen; --i)
    if (queued[i - 1].type == MappingNotify) end = i;
  if (end > kAheadMost) return;
  for (size_t i = seen; i < end; ++i) {
    XfKeyAhead a = queued[i];
    if (a.type == MappingNotify) {
      apply_notice(xs, a);
    } else {
      a.keysym = map_lookup(k.map, a.keycode, a.state);
    }
    k.ahead.push_back(a);
  }
}

// The editor's own copy of the map, when Xlib reads keys through XKB.
void open_key_map(XfSystem& xs) {
  Display* d = xs.conn.display;
  XfKeyboard& k = K(xs);
  if (!d || k.map || !XkbUseExtension(d, nullptr, nullptr)) return;
  const unsigned long asked = NextRequest(d);
  k.map = XkbGetMap(d, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
  if (!k.map) return;
  k.fetched.serial = k.fetched.modifiers = asked;
  k.fetched.first = k.map->min_key_code, k.fetched.last = k.map->max_key_code;
}

}  // namespace

KeySym xf_key_keysym(XfSystem& xs, XKeyEvent* key) {
  XfKeyboard& k = K(xs);
  if (!k.map) {
    XfEventSource& src = xs.events;
    return src.keysym ? src.keysym(src.ctx, key) : NoSymbol;
  }
  XEvent ev{};
  ev.xkey = *key;
  const XfKeyAhead a = ahead_of(ev);
  // The key just taken is read once; then a look at the next, which may
  // be its twin (same time, same key) behind a notice.
  if (k.taken.type && same_event(k.taken, a)) {
    const KeySym sym = k.taken.keysym;
    k.taken = {};
    return sym;
  }
  if (!k.ahead.empty() && same_event(k.ahead.front(), a)) return k.ahead.front().keysym;
  return map_lookup(k.map, key->keycode, key->state);
}

void xf_keymap_notice(XfSystem& xs, XMappingEvent* notice) {
  XfKeyboard& k = K(xs);
  if (notice->request != MappingKeyboard && notice->request != MappingModifier) return;
  if (!k.map) {
    if (xs.conn.display) XRefreshKeyboardMapping(notice);
  } else {
    XEvent ev{};
    ev.xmapping = *notice;
    const XfKeyAhead a = ahead_of(ev);
    if (!k.ahead.empty() && same_event(k.ahead.front(), a)) {
      k.ahead.pop_front();  // applied when read
    } else {
      k.ahead.clear();
      apply_notice(xs, a);
    }
  }
  forget_key_facts(xs, notice->request == MappingModifier);
}

void xf_keymap_event_taken(XfSystem& xs, const XEvent* ev) {
  XfKeyboard& k = K(xs);
  const XfKeyAhead a = ahead_of(*ev);
  k.taken = {};
  if ((a.type != KeyPress && a.type != KeyRelease) || k.ahead.empty()) return;
  if (same_event(k.ahead.front(), a)) {
    k.taken = k.ahead.front();
    k.ahead.pop_front();
  } else {
    k.ahead.clear();  // lost track: the keys are read when taken
  }
}

void xf_keymap_free(XfKeyboard& k) {
  if (k.map) XkbFreeKeyboard(k.map, XkbAllComponentsMask, True);
  k.map = nullptr;
  k.ahead.clear();
}

// ----- the spare-keycode rewrite -----

bool xf_remap_spare_keycodes(KeySym* map, int min_keycode, int max_keycode, int per_keycode) {
  bool changed = false;
  auto first = [&](int kc) -> KeySym& { return map[(kc - min_keycode) * per_keycode]; };
  if (max_keycode >= kFirstSpare) {
    for (const auto& s : kSpareKeys) {
      if (s.keycode < min_keycode || s.keycode > max_keycode) continue;
      if (first(s.keycode) == NoSymbol) {
        first(s.keycode) = s.keysym;
        changed = true;
      }
    }
  }
  if (kBackSpaceKeycode >= min_keycode && kBackSpaceKeycode <= max_keycode &&
      first(kBackSpaceKeycode) != XK_BackSpace) {
    first(kBackSpaceKeycode) = XK_BackSpace;
    changed = true;
  }
  return changed;
}

namespace {

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The mark on the root window that the editors on a display share: the
// windows of those that rely on the rewrite, and what each keycode had
// before the first of them changed it. The last editor to end puts the
// rows back, so the map comes back whatever order the editors end in; one
// killed outright leaves its window gone, and so counts as ended. As 32-bit
// items: the number of windows, the windows, then per keycode its number,
// the keysym it was given, the length of its row and the row it had.
struct KeymapMark {
  std::vector<Window> editors;
  struct Row {
    int keycode;
    KeySym given;
    std::vector<KeySym> before;
  };
  std::vector<Row> rows;
};

constexpr char kMarkName[] = "_ZORVEX_KEYMAP";
constexpr long kMarkMaxItems = 1 << 14;  // far more than 256 keycodes of 8 columns
constexpr unsigned long kMarkMaxRow = 64;

// The mark as the root window holds it; a mark of the wrong form (another
// client's) counts as none.
KeymapMark read_mark(Display* d, Atom atom) {
  KeymapMark mark;
  Atom type = kXNone;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, DefaultRootWindow(d), atom, 0, kMarkMaxItems, False, XA_INTEGER, &type, &format, &count,
                         &after, &data) != Success)
    return mark;
  if (!data || type != XA_INTEGER || format != 32 || after != 0) {
    if (data) XFree(data);
    return mark;
  }
  const long* v = reinterpret_cast<const long*>(data);
  size_t at = 0;
  auto take = [&](unsigned long* out) {
    if (at >= count) return false;
    *out = static_cast<unsigned long>(v[at++]) & 0xFFFFFFFFul;
    return true;
  };
  bool good = true;
  unsigned long n = 0;
  if (!take(&n) || n > count) good = false;
  for (unsigned long i = 0; good && i < n; ++i) {
    unsigned long w = 0;
    good = take(&w);
    if (good) mark.editors.push_back(static_cast<Window>(w));
  }
  while (good && at < count) {
    unsigned long kc = 0, given = 0, len = 0;
    good = take(&kc) && take(&given) && take(&len) && kc >= 8 && kc <= 255 && len >= 1 && len <= kMarkMaxRow &&
           len <= count - at;
    if (!good) break;
    KeymapMark::Row row{static_cast<int>(kc), static_cast<KeySym>(given), {}};
    for (unsigned long i = 0; i < len; ++i) row.before.push_back(static_cast<KeySym>(v[at++]) & 0xFFFFFFFFul);
    mark.rows.push_back(std::move(row));
  }
  XFree(data);
  if (!good) {
    std::fprintf(stderr, "Zorvex: the keyboard map's mark on the root window is not ours; ignored.\n");
    return {};
  }
  return mark;
}

void write_mark(Display* d, Atom atom, const KeymapMark& mark) {
  if (mark.editors.empty() && mark.rows.empty()) {
    XDeleteProperty(d, DefaultRootWindow(d), atom);
    return;
  }
  std::vector<long> v;
  v.push_back(static_cast<long>(mark.editors.size()));
  for (Window w : mark.editors) v.push_back(static_cast<long>(w));
  for (const auto& r : mark.rows) {
    v.push_back(r.keycode);
    v.push_back(static_cast<long>(r.given));
    v.push_back(static_cast<long>(r.before.size()));
    for (KeySym k : r.before) v.push_back(static_cast<long>(k));
  }
  XChangeProperty(d, DefaultRootWindow(d), atom, XA_INTEGER, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(v.data()), static_cast<int>(v.size()));
}

// Drops the editors whose window is gone (ended, or killed outright), and
// `self`.
void drop_ended_editors(Display* d, KeymapMark* mark, Window self) {
  XSync(d, False);
  auto* previous = XSetErrorHandler(ignore_x_error);  // a window that is gone answers BadWindow
  std::erase_if(mark->editors, [&](Window w) {
    XWindowAttributes a;
    // An editor's window is 1x1 at (-1, -1) and takes no input: a window
    // of that number made since by another client is not one.
    return w == self || w == kXNone || !XGetWindowAttributes(d, w, &a) || a.c_class != InputOnly || a.x != -1 ||
           a.y != -1 || a.width != 1 || a.height != 1;
  });
  XSync(d, False);
  XSetErrorHandler(previous);
}

}  // namespace

void xfRemapSpareKeycodes(XfSystem& xs) {
  Display* d = xs.conn.display;
  if (!d) return;
  XfKeyboard& k = K(xs);
  const Atom atom = XInternAtom(d, kMarkName, False);
  // The editor's place in the mark: a window of its own that goes with
  // its connection.
  XSetWindowAttributes attrs{};
  k.mark_window = XCreateWindow(d, DefaultRootWindow(d), -1, -1, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &attrs);
  // The mark and the map are read and written by one editor at a time.
  XGrabServer(d);
  KeymapMark mark = read_mark(d, atom);
  drop_ended_editors(d, &mark, k.mark_window);
  int min = 0, max = 0;
  XDisplayKeycodes(d, &min, &max);
  int per = 0;
  KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(min), max - min + 1, &per);
  if (map) {
    const std::vector<KeySym> before(map, map + (per > 0 ? static_cast<size_t>(per) * (max - min + 1) : 0));
    // Only the keycodes that change are written, one by one: every write
    // reaches all clients, and the server rebuilds the key types of every
    // key written, which would widen the whole table for good.
    if (per > 0 && xf_remap_spare_keycodes(map, min, max, per)) {
      for (int kc = min; kc <= max; ++kc) {
        const size_t at = static_cast<size_t>(kc - min) * static_cast<size_t>(per);
        if (map[at] == before[at]) continue;
        XChangeKeyboardMapping(d, kc, per, map + at, 1);
        std::erase_if(mark.rows, [&](const KeymapMark::Row& r) { return r.keycode == kc; });
        mark.rows.push_back({kc, map[at],
                             std::vector<KeySym>(before.begin() + static_cast<ptrdiff_t>(at),
                                                 before.begin() + static_cast<ptrdiff_t>(at + per))});
      }
    }
    XFree(map);
  }
  if (k.mark_window) mark.editors.push_back(k.mark_window);
  write_mark(d, atom, mark);
  XUngrabServer(d);
  XSync(d, False);
}

namespace {

// Leaves the mark; the last editor out puts back every keycode the
// editors changed, unless someone else changed it since (theirs now).
void restore_spare_keycodes(XfSystem& xs, Display* d) {
  XfKeyboard& k = K(xs);
  if (!d || !k.mark_window) return;
  const Atom atom = XInternAtom(d, kMarkName, False);
  XGrabServer(d);
  KeymapMark mark = read_mark(d, atom);
  drop_ended_editors(d, &mark, k.mark_window);
  if (mark.editors.empty()) {
    int min = 0, max = 0, per = 0;
    XDisplayKeycodes(d, &min, &max);
    KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(min), max - min + 1, &per);
    // Each keycode gets its whole row back, as it had it, and alone: the
    // rest of the table is left as the server keeps it.
    for (const auto& r : map ? mark.rows : std::vector<KeymapMark::Row>{}) {
      if (r.keycode < min || r.keycode > max || per <= 0) continue;
      if (map[(r.keycode - min) * per] != r.given) continue;
      std::vector<KeySym> row = r.before;
      XChangeKeyboardMapping(d, r.keycode, static_cast<int>(row.size()), row.data(), 1);
    }
    if (map) XFree(map);
    mark.rows.clear();
  }
  write_mark(d, atom, mark);
  XUngrabServer(d);
  XSync(d, False);
  k.mark_window = 0;
}

}  // namespace

void xfRestoreSpareKeycodes(XfSystem& xs) {
  Display* d = xs.conn.display;
  if (!d || !K(xs).mark_window) return;
  // The editor's own connection may hold a backlog of events that another
  // client keeps making (a flood of selection requests): its first round
  // trip would read them all. On the way out, a connection of its own has
  // none to read.
  if (Display* own = XOpenDisplay(DisplayString(d))) {
    restore_spare_keycodes(xs, own);
    XCloseDisplay(own);
    return;
  }
  restore_spare_keycodes(xs, d);
}

void xfRestoreSpareKeycodesAfterLoss(XfSystem& xs, const char* display_name) {
  if (!K(xs).mark_window || !display_name) return;
  // The lost connection can no longer speak; the server may still be
  // there (another client cut us off), and the keymap is the desktop's.
  Display* d = XOpenDisplay(display_name);
  if (!d) return;
  restore_spare_keycodes(xs, d);
  XCloseDisplay(d);
}

void xfInitKeyboard(XfSystem& xs) {
  xf_keyboard_mapping_changed(xs);
  xfAltMask(xs);
  xfRemapSpareKeycodes(xs);
  open_key_map(xs);
  XfServer& s = xs.server;
  if (s.keypad_translation == -1) s.keypad_translation = s.family == 4 ? 0 : 1;
  evt_set_break_probe(xs, xs.conn.display ? xf_break_probe : nullptr);
}

void xfSetKeypadTranslation(XfSystem& xs, int v) { xs.server.keypad_translation = v; }
int xf_keypad_translation(XfSystem& xs) { return xs.server.keypad_translation; }

// ----- key-down tests -----

bool xfIsKeycodeDown(XfSystem& xs, unsigned keycode) {
  if (keycode == 0) return false;
  Keymap km{xs};
  return km.read() && km.down(static_cast<int>(keycode));
}

bool xfIsNumLockOn(XfSystem& xs, uint32_t state) {
  Keymap km{xs};
  if (km.read() && km.down(kNumLock)) return true;
  uint32_t mask = modifier_mask_of(km.xs, XK_Num_Lock);
  return mask && (state & mask);
}

bool xfIsScrollOrModeDown(XfSystem& xs) {
  Keymap km{xs};
  return km.read() && (km.down(kScrollLock) || km.down(kModeSwitch));
}

bool xfIsAltDown(XfSystem& xs) {
  Keymap km{xs};
  return km.read() && (km.down(kAltL) || km.down(kAltR));
}

bool xfIsCtrlDown(XfSystem& xs) {
  Keymap km{xs};
  return km.read() && (km.down(kControlL) || km.down(kControlR));
}

bool xfIsShiftDown(XfSystem& xs) {
  Keymap km{xs};
  return km.read() && (km.down(kShiftL) || km.down(kShiftR));
}

bool xfIsBreakDown(XfSystem& xs) {
  Keymap km{xs};
  return km.read() && km.down(kBreak);
}

namespace {

bool ctrl_alt_shift(const Keymap& km) {
  return (km.down(kControlL) || km.down(kControlR)) && (km.down(kAltL) || km.down(kAltR)) &&
         (km.down(kShiftL) || km.down(kShiftR));
}

}  // namespace

bool xfIsCtrlAltShiftDown(XfSystem& xs) {
  Keymap km{xs};
  return km.read() && ctrl_alt_shift(km);
}

namespace {

// The key presses still waiting in Xlib's queue, as the break probe needs
// them, and the keys and map notices the keyboard follows: gathered by a
// predicate that takes none (it may call no Xlib).
struct QueuedPresses {
  static constexpr int kMax = 256;
  struct Press {
    unsigned keycode;
    unsigned state;
    unsigned long serial, time;
  } presses[kMax];
  int count = 0;
  bool follow = false;  // gather the keys and notices too
  std::vector<XfKeyAhead> keys_and_notices;
};

Bool gather_press(Display*, XEvent* e, XPointer arg) {
  auto* q = reinterpret_cast<QueuedPresses*>(arg);
  if (e->type == KeyPress && !e->xkey.send_event && q->count < QueuedPresses::kMax)  // another client's: no break
    q->presses[q->count++] = {e->xkey.keycode, e->xkey.state, e->xkey.serial, e->xkey.time};
  if (q->follow)
    if (const XfKeyAhead a = ahead_of(*e); a.type) q->keys_and_notices.push_back(a);
  return False;
}

// Whether a press of this key, with these modifiers held before it, is a
// break: Break, Ctrl+Pause, or the last of Control, Alt and Shift.
bool press_breaks(XfSystem& xs, int keycode, uint32_t state) {
  if (keycode == keycode_of(xs, kBreak)) return true;
  if (keycode == keycode_of(xs, kPause) && (state & ControlMask)) return true;
  const uint32_t alt = xfAltMask(xs);
  uint32_t held = state;
  if (keycode == keycode_of(xs, kControlL) || keycode == keycode_of(xs, kControlR)) held |= ControlMask;
  if (keycode == keycode_of(xs, kShiftL) || keycode == keycode_of(xs, kShiftR)) held |= ShiftMask;
  if (keycode == keycode_of(xs, kAltL) || keycode == keycode_of(xs, kAltR)) held |= alt;
  return (held & ControlMask) && (held & ShiftMask) && (held & alt);
}

// A break press among the delivered events behind the last one reported
// (all of them once that one has left the queue). XCheckIfEvent reads what
// the socket holds without waiting and removes nothing here: the main loop
// still gets every event.
bool delivered_break(XfSystem& xs, Display* d) {
  QueuedPresses q;
  q.follow = K(xs).map != nullptr;
  XEvent unused;
  XCheckIfEvent(d, &unused, gather_press, reinterpret_cast<XPointer>(&q));
  read_ahead(xs, q.keys_and_notices);
  auto& last = K(xs).break_press;
  int from = 0;
  for (int i = 0; i < q.count; ++i) {
    const auto& p = q.presses[i];
    if (p.serial == last.serial && p.time == last.time && p.keycode == last.keycode) from = i + 1;
  }
  bool found = false;
  for (int i = from; i < q.count; ++i) {
    const auto& p = q.presses[i];
    if (press_breaks(xs, static_cast<int>(p.keycode), p.state)) {
      last.serial = p.serial;
      last.time = p.time;
      last.keycode = p.keycode;
      found = true;
    }
  }
  return found;
}

}  // namespace

bool xf_break_probe(XfSystem& xs, bool ask_server) {
  Display* d = xs.conn.display;
  if (!d) return false;
  if (delivered_break(xs, d)) return true;
  if (!ask_server) return false;
  Keymap km{xs};
  return km.read() && (km.down(kBreak) || ctrl_alt_shift(km));
}

void xfToggleNumLock(XfSystem& xs) { K(xs).sim_numlock = !K(xs).sim_numlock; }
bool xfQueryNumLock(XfSystem& xs) { return K(xs).sim_numlock; }
