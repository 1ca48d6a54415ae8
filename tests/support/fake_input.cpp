/*
 * Turns xdotool-style command chains into synthetic X input sent through XTest on a connection
 * that FakeInput owns. parse_input_chain reads the words into InputCommands, and run() then
 * carries them out one by one under a mutex. For keys, each command reads the server's keyboard
 * map into a KeyTable. find_key picks the cheapest keycode and modifiers for each keysym, and
 * map_spare claims an empty keycode when the map lacks one. Each request is followed by synced(),
 * which waits for the server and reports any error that catch_error recorded in a thread-local
 * code.
 */
#include "tests/support/fake_input.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

// Xlibint.h for XESetError: the connection's errors are caught on the
// connection itself, not through the process's one error handler, which the
// program under test (the same process, in the window system's tests) owns.
// It comes after the standard headers: it defines min and max as macros.
#include <X11/XKBlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#undef min
#undef max

namespace xtest {

namespace {

using Clock = std::chrono::steady_clock;
using Kind = InputCommand::Kind;

// The default delays of keys and of clicks, as xdotool has them.
constexpr int kStrokeDelayMs = 12;
constexpr int kClickDelayMs = 100;
// The pause before each chain: what starting xdotool took. The tests were
// written with that gap between two calls (a press in one, the drag's
// moves in the next); without it a program may meet the moves before it
// has taken the press.
constexpr int kChainStartMs = 40;
// How long --sync waits for the pointer or the focus to get there.
constexpr auto kSyncLimit = std::chrono::seconds(5);

// What a command takes: its options, and a fixed number of arguments or
// (-1) at least one, up to the next command's name.
struct CommandSpec {
  const char* name;
  Kind kind;
  int args;
  // The four flags say which options the command accepts; parse_input_chain refuses any other
  // option as unknown.
  bool window, sync, delay, repeat;
};

// name                 kind                      args  --window --sync --delay --repeat
constexpr CommandSpec kCommands[] = {
    {"key", Kind::Key, -1, false, false, true, true},
    {"keydown", Kind::KeyDown, -1, false, false, true, false},
    {"keyup", Kind::KeyUp, -1, false, false, true, false},
    {"type", Kind::Type, -1, false, false, true, false},
    {"mousemove", Kind::MouseMove, 2, true, true, false, false},
    {"mousemove_relative", Kind::MouseMoveRelative, 2, false, true, false, false},
    {"click", Kind::Click, 1, false, false, true, true},
    {"mousedown", Kind::MouseDown, 1, false, false, false, false},
    {"mouseup", Kind::MouseUp, 1, false, false, false, false},
    {"windowfocus", Kind::WindowFocus, 1, false, true, false, false},
    {"windowmove", Kind::WindowMove, 3, false, false, false, false},
    {"windowsize", Kind::WindowSize, 3, false, false, false, false},
    {"windowminimize", Kind::WindowMinimize, 1, false, false, false, false},
    {"sleep", Kind::Sleep, 1, false, false, false, false},
};

// Exact, case-sensitive lookup. A null result marks an unknown command, and it also marks where a
// variable-length argument list ends, so a keystroke or text spelt like a command name ends that
// list.
const CommandSpec* command_spec(const std::string& name) {
  for (const CommandSpec& s : kCommands)
    if (name == s.name) return &s;
  return nullptr;
}

// Writes the reason only when why is non-null and always returns false, so callers can write
// `return fail(...)`.
bool fail(std::string* why, const std::string& reason) {
  if (why) *why = reason;
  return false;
}

// The whole string must parse: an empty string, trailing characters or a value outside long give
// nullopt. For example "12x" fails and "-3" gives -3. With base 16 a leading 0x is dropped first.
std::optional<long> to_long(std::string_view s, int base = 10) {
  long v = 0;
  if (base == 16 && (s.starts_with("0x") || s.starts_with("0X"))) s.remove_prefix(2);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// A window id as xdotool takes it: decimal, or hexadecimal after 0x.
std::optional<Window> to_window(const std::string& s) {
  // Zero and negative ids are refused. "0x1A" is read in base 16 and gives 26; "26" is read in
  // base 10.
  const bool hex = s.starts_with("0x") || s.starts_with("0X");
  auto v = to_long(s, hex ? 16 : 10);
  if (!v || *v <= 0) return std::nullopt;
  return static_cast<Window>(*v);
}

// The next code point of UTF-8 text at *i; nullopt when malformed.
std::optional<char32_t> next_code_point(std::string_view s, size_t* i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = byte(*i);
  // The lead byte gives the number of continuation bytes: 0xxxxxxx none, 110xxxxx one, 1110xxxx
  // two, 11110xxx three. A stray continuation byte, or 0xF8 and above, is malformed.
  int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  // Needs extra bytes after *i, and *i must be below s.size(). A two-byte lead as the last byte
  // leaves 1 <= 1 and is refused.
  if (extra < 0 || s.size() - *i <= static_cast<size_t>(extra)) return std::nullopt;  // cut short?
  // Keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
  char32_t c = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const unsigned char t = byte(*i + static_cast<size_t>(k));
    if ((t & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (t & 0x3F);
  }
  // kLeast holds the smallest value each length may encode. "C0 80" decodes to 0, which is below
  // 0x80, so it is refused as overlong. "C3 A9" gives (0x03 << 6) | 0x29 = 0xE9.
  constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (c < kLeast[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;  // overlong? surrogate?
  *i += static_cast<size_t>(extra) + 1;
  return c;
}

// The modifier names a keystroke may use for their left-hand keys.
struct Alias {
  const char* name;
  KeySym sym;
};
// Matched without regard to case, so "Ctrl" and "CTRL" give Control_L. They are tried before
// Xlib's keysym names.
constexpr Alias kAliases[] = {
    {"ctrl", XK_Control_L}, {"control", XK_Control_L}, {"alt", XK_Alt_L},
    {"shift", XK_Shift_L},  {"super", XK_Super_L},     {"meta", XK_Meta_L},
};

// Tries an alias first, then an Xlib keysym name, then a single UTF-8 character. An empty part
// gives NoSymbol, so "ctrl++" fails on its empty last part, and the plus key must be written
// "plus". "ab" fails because one code point does not use up the part.
KeySym part_keysym(std::string_view part) {
  if (part.empty()) return NoSymbol;
  for (const Alias& a : kAliases) {
    const std::string_view n = a.name;
    // Only the part's characters are lowered; the alias names are already lower case.
    if (n.size() == part.size() && std::equal(n.begin(), n.end(), part.begin(), [](char x, char y) {
          return x == std::tolower(static_cast<unsigned char>(y));
        }))
      return a.sym;
  }
  const std::string name(part);
  if (KeySym k = XStringToKeysym(name.c_str()); k != NoSymbol) return k;
  size_t i = 0;
  auto c = next_code_point(part, &i);
  return c && i == part.size() ? char_keysym(*c) : NoSymbol;
}

// Zero and negative pauses return at once.
void pause_us(int us) {
  if (us > 0) std::this_thread::sleep_for(std::chrono::microseconds(us));
}

// The error of the last request on a FakeInput's connection that failed
// (0: none); set on the thread that made the request.
thread_local int t_input_error = 0;

// Installed by open() as the error hook of this connection only. It records the X error code for
// the next synced() on this thread. Returning 1 tells Xlib the error is handled.
int catch_error(Display*, xError* e, XExtCodes*, int* code) {
  t_input_error = e->errorCode;
  *code = 0;
  return 1;  // handled: the process's error handler never sees it
}

// Sends what is queued and waits for the server to take it; false when a
// request since the last check failed.
bool synced(Display* d, std::string* why, const char* what) {
  // XSync flushes and waits for the round trip, so errors for every earlier request have arrived
  // and been recorded before the code is read.
  XSync(d, False);
  if (t_input_error == 0) return true;
  char text[120] = "";
  XGetErrorText(d, t_input_error, text, sizeof text);
  // Cleared so the next check reports only later failures.
  t_input_error = 0;
  return fail(why, std::string(what) + ": " + text);
}

}  // namespace

// Each pass of the loop takes one command name, its options, then its arguments. For example
// {"mousemove","--window","0x20","10","20","click","1"} gives MouseMove with window 32 and args
// {"10","20"}, then Click with args {"1"}.
std::optional<std::vector<InputCommand>> parse_input_chain(const std::vector<std::string>& args, std::string* why) {
  std::vector<InputCommand> out;
  size_t i = 0;
  auto bad = [&](const std::string& reason) -> std::optional<std::vector<InputCommand>> {
    fail(why, reason);
    return std::nullopt;
  };
  while (i < args.size()) {
    const CommandSpec* spec = command_spec(args[i]);
    if (!spec) return bad("unknown command \"" + args[i] + "\"");
    InputCommand c;
    c.kind = spec->kind;
    const std::string name = args[i++];
    // The options, up to the first argument or "--" (after which a
    // negative number is an argument).
    while (i < args.size() && args[i].size() > 1 && args[i][0] == '-') {
      const std::string opt = args[i++];
      if (opt == "--") break;
      // --sync is accepted only where the spec allows it. Elsewhere it falls through to the
      // unknown-option error.
      if (opt == "--sync" && spec->sync) {
        c.sync = true;
        continue;
      }
      const bool takes_value = (opt == "--window" && spec->window) || (opt == "--delay" && spec->delay) ||
                               (opt == "--repeat" && spec->repeat);
      if (!takes_value) return bad(name + ": unknown option " + opt);
      if (i >= args.size()) return bad(name + ": " + opt + " needs a value");
      const std::string& value = args[i++];
      if (opt == "--window") {
        auto w = to_window(value);
        if (!w) return bad(name + ": no window \"" + value + "\"");
        c.window = *w;
      } else {
        auto n = to_long(value);
        // --repeat must be from 1 to 1000000, and --delay from 0 to 1000000. Both are narrowed to
        // int after this check.
        if (!n || *n < (opt == "--repeat" ? 1 : 0) || *n > 1000000) return bad(name + ": bad " + opt + " " + value);
        (opt == "--delay" ? c.delay_ms : c.repeat) = static_cast<int>(*n);
      }
    }
    // Words are taken until one names a command. So "type click" leaves type with no text and
    // fails with "nothing to press".
    if (spec->args < 0) {
      while (i < args.size() && !command_spec(args[i])) c.args.push_back(args[i++]);
      if (c.args.empty()) return bad(name + ": nothing to press");
    } else {
      // A fixed count takes that many words by position, even ones that look like options or
      // command names.
      if (args.size() - i < static_cast<size_t>(spec->args)) return bad(name + ": too few arguments");
      c.args.assign(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + spec->args);
      i += static_cast<size_t>(spec->args);
    }
    out.push_back(std::move(c));
  }
  // An empty argument list is an error rather than an empty chain.
  if (out.empty()) return bad("no command");
  return out;
}

// Splits on '+' and maps each part with part_keysym. Any part without a keysym empties the whole
// result, which run_command reports as "no key".
std::vector<KeySym> parse_keystroke(std::string_view stroke) {
  std::vector<KeySym> out;
  for (;;) {
    const size_t plus = stroke.find('+');
    const KeySym k = part_keysym(stroke.substr(0, plus));
    if (k == NoSymbol) return {};
    out.push_back(k);
    if (plus == std::string_view::npos) return out;
    stroke.remove_prefix(plus + 1);
  }
}

// Newline and tab are mapped before the control-character check. Code points 0x20–0x7E and
// 0xA0–0xFF are their own keysyms. Above 0xFF the result is 0x01000000 | c, so U+20AC gives
// 0x10020AC.
KeySym char_keysym(char32_t c) {
  if (c == U'\n') return XK_Return;
  if (c == U'\t') return XK_Tab;
  if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF) return NoSymbol;
  return c <= 0xFF ? static_cast<KeySym>(c) : static_cast<KeySym>(0x01000000 | c);
}

// Stops at the first bad character. An empty text gives an empty vector, not nullopt, so typing ""
// presses nothing.
std::optional<std::vector<KeySym>> text_keysyms(std::string_view text) {
  std::vector<KeySym> out;
  for (size_t i = 0; i < text.size();) {
    auto c = next_code_point(text, &i);
    if (!c) return std::nullopt;
    const KeySym k = char_keysym(*c);
    if (k == NoSymbol) return std::nullopt;
    out.push_back(k);
  }
  return out;
}

// Bit m is set when the code appears in the modifier map's row m.
unsigned modifier_bits(const KeyTable& table, KeyCode code) {
  unsigned bits = 0;
  for (size_t m = 0; m < table.modifier_keys.size(); ++m)
    if (std::ranges::count(table.modifier_keys[m], code)) bits |= 1u << m;
  return bits;
}

// Scans every level of every keycode and keeps a match only when it needs strictly fewer modifier
// bits. Ties therefore keep the lower keycode. For example, 'A' at level 1 of a key under Shift
// gives {code, ShiftMask}, but a spare key holding 'A' at level 0 wins with no modifiers.
std::optional<KeyPlace> find_key(const KeyTable& table, KeySym sym) {
  std::optional<KeyPlace> best;
  const bool modifier = IsModifierKey(sym);
  for (size_t i = 0; i < table.codes.size(); ++i) {
    for (const KeyLevel& level : table.codes[i]) {
      if (level.sym != sym) continue;
      // Pressing a modifier key is what sets its bit, so the level's own modifiers are ignored for
      // it.
      const unsigned mods = modifier ? 0 : level.mods;
      bool pressable = !(mods & LockMask);  // Lock toggles: never pressed for a level
      for (size_t m = 0; m < table.modifier_keys.size(); ++m)
        if ((mods & (1u << m)) && table.modifier_keys[m].empty()) pressable = false;
      if (!pressable || (best && std::popcount(mods) >= std::popcount(best->mods))) continue;
      best = KeyPlace{static_cast<KeyCode>(table.min_keycode + static_cast<int>(i)), mods};
    }
  }
  return best;
}

// Connects, then requires XTest and XKB, then gets an extension record from XAddExtension so that
// XESetError can hook this connection's errors. refuse closes the display on each failure after
// the connection is made.
std::unique_ptr<FakeInput> FakeInput::open(const std::string& display_name, std::string* why) {
  Display* d = XOpenDisplay(display_name.c_str());
  auto refuse = [&](const std::string& reason) -> std::unique_ptr<FakeInput> {
    if (d) XCloseDisplay(d);
    fail(why, reason);
    return nullptr;
  };
  if (!d) return refuse("cannot connect to " + display_name);
  int event = 0, error = 0, major = 0, minor = 0, opcode = 0;
  if (!XTestQueryExtension(d, &event, &error, &major, &minor)) return refuse("the server has no XTest");
  // XkbQueryExtension takes the library's version in major and minor and returns the server's
  // there, so they are set before the call.
  major = XkbMajorVersion, minor = XkbMinorVersion;
  if (!XkbQueryExtension(d, &opcode, &event, &error, &major, &minor)) return refuse("the server has no XKB");
  XExtCodes* codes = XAddExtension(d);
  if (!codes) return refuse("no error hook on the connection");
  XESetError(d, codes->extension, catch_error);
  return std::unique_ptr<FakeInput>(new FakeInput(d));
}

// d_ is set only by open() after every check has passed.
FakeInput::~FakeInput() { XCloseDisplay(d_); }

// Unicode keysyms are spelt as "U" plus at least four hex digits, so 0x10020AC gives "U20AC".
// Other keysyms use Xlib's name, with a fallback when it has none.
std::string keysym_name(KeySym sym) {
  if ((sym & 0xff000000) == 0x01000000) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U%04lX", static_cast<unsigned long>(sym & 0xffffff));
    return buf;
  }
  const char* name = XKeysymToString(sym);
  return name ? name : "0x" + std::to_string(sym);
}

// Reads only group 1. If XkbGetMap fails the table is empty, which strokes reports as "no keyboard
// map".
KeyTable FakeInput::read_key_table() {
  KeyTable t;
  XkbDescPtr xkb = XkbGetMap(d_, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
  if (!xkb) return t;
  t.min_keycode = xkb->min_key_code;
  for (int k = xkb->min_key_code; k <= xkb->max_key_code; ++k) {
    // One entry per keycode, empty ones included, so codes[k - min_keycode] holds.
    std::vector<KeyLevel>& levels = t.codes.emplace_back();
    if (XkbKeyNumGroups(xkb, k) == 0) continue;
    const XkbKeyTypePtr type = XkbKeyKeyType(xkb, k, 0);
    // Bounded by both the key's group width and its type's level count, so XkbKeySymEntry stays
    // within the key's symbols.
    const int width = std::min<int>(XkbKeyGroupWidth(xkb, k, 0), type->num_levels);
    for (int l = 0; l < width; ++l) {
      const KeySym sym = XkbKeySymEntry(xkb, k, l, 0);
      if (sym == NoSymbol) continue;
      if (l == 0) {
        levels.push_back({sym, 0});
        continue;
      }
      // The entry with the fewest modifiers, Lock only when nothing else
      // reaches the level.
      std::optional<unsigned> mods;
      // Lock costs 8 extra bits. A level reached by Shift (cost 1) or by Lock (cost 9) is recorded
      // with Shift. A level with no active map entry is dropped.
      const auto cost = [](unsigned m) { return std::popcount(m) + ((m & LockMask) ? 8 : 0); };
      for (int e = 0; e < type->map_count; ++e) {
        const XkbKTMapEntryRec& entry = type->map[e];
        if (entry.active && entry.level == l && (!mods || cost(entry.mods.mask) < cost(*mods))) mods = entry.mods.mask;
      }
      if (mods) levels.push_back({sym, *mods});
    }
  }
  XkbFreeKeyboard(xkb, 0, True);
  // The map is 8 rows of max_keypermod codes: Shift, Lock, Control, then Mod1 to Mod5. Zero marks
  // an empty slot.
  if (XModifierKeymap* m = XGetModifierMapping(d_)) {
    for (int bit = 0; bit < 8; ++bit)
      for (int j = 0; j < m->max_keypermod; ++j)
        if (const KeyCode code = m->modifiermap[bit * m->max_keypermod + j])
          t.modifier_keys[static_cast<size_t>(bit)].push_back(code);
    XFreeModifiermap(m);
  }
  return t;
}

// The chain is parsed before taking the lock, so a bad chain fails without waiting or sending
// anything. The code is cleared because it is per thread and may hold an error from earlier. The
// chain stops at the first failing command.
bool FakeInput::run(const std::vector<std::string>& args, std::string* why) {
  auto chain = parse_input_chain(args, why);
  if (!chain) return false;
  std::lock_guard lock(mutex_);
  pause_us(1000 * kChainStartMs);
  t_input_error = 0;
  for (const InputCommand& c : *chain)
    if (!run_command(c, why)) return false;
  return true;
}

// The parser has already checked the argument counts, so indexing args[0] and args[1] is within
// bounds. For key commands each argument is one chord; for type each character, over all arguments
// in order, is a chord of its own.
bool FakeInput::run_command(const InputCommand& c, std::string* why) {
  switch (c.kind) {
    case Kind::Key:
    case Kind::KeyDown:
    case Kind::KeyUp: {
      std::vector<std::vector<KeySym>> chords;
      for (const std::string& a : c.args) {
        chords.push_back(parse_keystroke(a));
        if (chords.back().empty()) return fail(why, "no key \"" + a + "\"");
      }
      return strokes(c, chords, why);
    }
    case Kind::Type: {
      std::vector<std::vector<KeySym>> chords;
      for (const std::string& a : c.args) {
        auto syms = text_keysyms(a);
        if (!syms) return fail(why, "cannot type \"" + a + "\"");
        for (KeySym k : *syms) chords.push_back({k});
      }
      return strokes(c, chords, why);
    }
    case Kind::MouseMove:
    case Kind::MouseMoveRelative: {
      auto x = to_long(c.args[0]), y = to_long(c.args[1]);
      if (!x || !y) return fail(why, "bad coordinates " + c.args[0] + " " + c.args[1]);
      const Window root = DefaultRootWindow(d_);
      int to_x = static_cast<int>(*x), to_y = static_cast<int>(*y);
      if (c.kind == Kind::MouseMoveRelative) {
        Window r = 0, child = 0;
        int at_x = 0, at_y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        if (!XQueryPointer(d_, root, &r, &child, &at_x, &at_y, &wx, &wy, &mask)) return fail(why, "no pointer");
        // Relative moves add to the pointer's current root position; the parser refuses --window
        // for them.
        to_x += at_x, to_y += at_y;
      } else if (c.window) {
        Window child = 0;
        int rx = 0, ry = 0;
        if (!XTranslateCoordinates(d_, c.window, root, to_x, to_y, &rx, &ry, &child)) {
          // Clears any recorded error, such as one for a destroyed window, so it does not fail a
          // later command. Its message is then replaced.
          synced(d_, why, "mousemove");
          return fail(why, "mousemove: no window " + std::to_string(c.window));
        }
        to_x = rx, to_y = ry;
      }
      return move_to(to_x, to_y, c.sync, why);
    }
    case Kind::Click:
      return click(c, why);
    case Kind::MouseDown:
    case Kind::MouseUp: {
      auto button = to_long(c.args[0]);
      // The bound 1 to 255 matches the byte that XTest sends as the button.
      if (!button || *button < 1 || *button > 255) return fail(why, "no button " + c.args[0]);
      XTestFakeButtonEvent(d_, static_cast<unsigned>(*button), c.kind == Kind::MouseDown, CurrentTime);
      return synced(d_, why, "button");
    }
    case Kind::Sleep: {
      char* end = nullptr;
      const double s = std::strtod(c.args[0].c_str(), &end);
      // The whole word must be a number from 0 up to, but not including, 3600. The negated test
      // also refuses NaN. For example "0.5" sleeps half a second.
      if (end == c.args[0].c_str() || *end || !(s >= 0 && s < 3600)) return fail(why, "sleep: bad time " + c.args[0]);
      std::this_thread::sleep_for(std::chrono::duration<double>(s));
      return true;
    }
    default:
      return window_command(c, why);
  }
}

// For each keysym, finds a place or maps a spare key and looks again. Before its key, presses the
// first key of each modifier the place needs that is not yet held. held gathers the bits of every
// key pressed so far. For "ctrl+A", Control_L sets ControlMask; 'A' needing Shift gives a press of
// {Shift key, A's key}, with Shift recorded in added.
bool FakeInput::chord_keys(KeyTable& table, const std::vector<KeySym>& chord, ChordKeys* keys, std::string* why) {
  unsigned held = 0;
  for (KeySym sym : chord) {
    auto place = find_key(table, sym);
    if (!place) {
      if (!map_spare(table, sym, why)) return false;
      place = find_key(table, sym);
      if (!place) return fail(why, "the spare key does not give " + keysym_name(sym));
    }
    std::vector<KeyCode>& press = keys->presses.emplace_back();
    for (size_t m = 0; m < table.modifier_keys.size(); ++m) {
      if (!(place->mods & (1u << m)) || (held & (1u << m))) continue;
      const KeyCode mod = table.modifier_keys[m].front();
      press.push_back(mod);
      keys->added.push_back(mod);
      held |= modifier_bits(table, mod);
    }
    press.push_back(place->code);
    keys->keys.push_back(place->code);
    held |= modifier_bits(table, place->code);
  }
  return true;
}

// A spare is a keycode with no keysym in group 1. The search runs down from the highest code. The
// keycode's width is asked of the server, with at least two levels. The table is then read again
// so find_key sees the new key. The key is kept mapped after the command.
bool FakeInput::map_spare(KeyTable& table, KeySym sym, std::string* why) {
  // From the top: the program under test fills spare keycodes of its own
  // from the bottom of the range.
  for (size_t i = table.codes.size(); i-- > 0;) {
    if (std::ranges::any_of(table.codes[i], [](const KeyLevel& l) { return l.sym != NoSymbol; })) continue;
    const KeyCode code = static_cast<KeyCode>(table.min_keycode + static_cast<int>(i));
    int per = 0;
    KeySym* had = XGetKeyboardMapping(d_, code, 1, &per);
    if (had) XFree(had);
    if (per < 2) per = 2;
    // Both levels alike: a lone letter would be taken as its lower case.
    std::vector<KeySym> row(static_cast<size_t>(per), NoSymbol);
    row[0] = row[1] = sym;
    XChangeKeyboardMapping(d_, code, per, row.data(), 1);
    if (!synced(d_, why, "keyboard map")) return false;
    table = read_key_table();
    return true;
  }
  return fail(why, "no spare keycode for " + keysym_name(sym));
}

// The keyboard table is read once per command and updated in place whenever a spare is mapped.
// With the default 12 ms, a step is 6000 µs for key, 3000 µs for type, and 12000 µs for keydown or
// keyup. --repeat repeats the whole list of chords.
bool FakeInput::strokes(const InputCommand& c, const std::vector<std::vector<KeySym>>& chords, std::string* why) {
  // The pause after each press and each release: `key` splits its delay
  // between them, `type` takes half of that, keydown and keyup the whole.
  const int delay = c.delay_ms < 0 ? kStrokeDelayMs : c.delay_ms;
  const int step_us = delay * (c.kind == Kind::Type ? 250 : c.kind == Kind::Key ? 500 : 1000);
  KeyTable table = read_key_table();
  if (table.codes.empty()) return fail(why, "no keyboard map");
  for (int r = 0; r < c.repeat; ++r) {
    for (const std::vector<KeySym>& chord : chords) {
      ChordKeys keys;
      if (!chord_keys(table, chord, &keys, why)) return false;
      if (c.kind != Kind::KeyUp) {
        for (const std::vector<KeyCode>& press : keys.presses) {
          for (KeyCode k : press) XTestFakeKeyEvent(d_, k, True, CurrentTime);
          if (!synced(d_, why, "key press")) return false;
          pause_us(step_us);
        }
      }
      if (c.kind == Kind::KeyDown) continue;
      // Let go in the pressing order, the added modifiers first.
      for (size_t i = 0; i < keys.keys.size(); ++i) {
        // For "ctrl+A" the release of Shift goes with Control_L's release before the first sync;
        // A's release follows after the pause.
        if (i == 0)
          for (KeyCode k : keys.added) XTestFakeKeyEvent(d_, k, False, CurrentTime);
        XTestFakeKeyEvent(d_, keys.keys[i], False, CurrentTime);
        if (!synced(d_, why, "key release")) return false;
        pause_us(step_us);
      }
    }
  }
  return true;
}

// The target is in root coordinates of the default screen. With sync, the target is clamped as the
// server clamps the pointer (x = -10 waits for 0), then the pointer is polled every millisecond
// for up to kSyncLimit.
bool FakeInput::move_to(int x, int y, bool sync, std::string* why) {
  XTestFakeMotionEvent(d_, DefaultScreen(d_), x, y, CurrentTime);
  if (!synced(d_, why, "mousemove")) return false;
  if (!sync) return true;
  // The server keeps the pointer on the screen.
  const int want_x = std::clamp(x, 0, DisplayWidth(d_, DefaultScreen(d_)) - 1);
  const int want_y = std::clamp(y, 0, DisplayHeight(d_, DefaultScreen(d_)) - 1);
  const auto until = Clock::now() + kSyncLimit;
  for (;;) {
    Window r = 0, child = 0;
    int at_x = 0, at_y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (XQueryPointer(d_, DefaultRootWindow(d_), &r, &child, &at_x, &at_y, &wx, &wy, &mask) && at_x == want_x &&
        at_y == want_y)
      return true;
    if (Clock::now() >= until)
      return fail(why, "the pointer did not get to " + std::to_string(x) + "," + std::to_string(y));
    pause_us(1000);
  }
}

// With the default delay, --repeat 3 gives three press-and-release pairs, each followed by 100 ms.
bool FakeInput::click(const InputCommand& c, std::string* why) {
  auto button = to_long(c.args[0]);
  if (!button || *button < 1 || *button > 255) return fail(why, "no button " + c.args[0]);
  const unsigned b = static_cast<unsigned>(*button);
  // The release right after the press; the delay after every click, the
  // last one too.
  for (int r = 0; r < c.repeat; ++r) {
    XTestFakeButtonEvent(d_, b, True, CurrentTime);
    if (!synced(d_, why, "click")) return false;
    XTestFakeButtonEvent(d_, b, False, CurrentTime);
    if (!synced(d_, why, "click")) return false;
    pause_us(1000 * (c.delay_ms < 0 ? kClickDelayMs : c.delay_ms));
  }
  return true;
}

// The two numbers are parsed only for the three-argument commands, windowmove and windowsize.
// windowfocus leaves the switch and is handled below it. windowsize refuses widths or heights
// below 1.
bool FakeInput::window_command(const InputCommand& c, std::string* why) {
  auto w = to_window(c.args[0]);
  if (!w) return fail(why, "no window \"" + c.args[0] + "\"");
  std::optional<long> a, b;
  if (c.args.size() == 3) {
    a = to_long(c.args[1]), b = to_long(c.args[2]);
    if (!a || !b) return fail(why, "bad numbers " + c.args[1] + " " + c.args[2]);
  }
  switch (c.kind) {
    case Kind::WindowMove:
      XMoveWindow(d_, *w, static_cast<int>(*a), static_cast<int>(*b));
      return synced(d_, why, "windowmove");
    case Kind::WindowSize:
      if (*a < 1 || *b < 1) return fail(why, "windowsize: no size " + c.args[1] + "x" + c.args[2]);
      XResizeWindow(d_, *w, static_cast<unsigned>(*a), static_cast<unsigned>(*b));
      return synced(d_, why, "windowsize");
    case Kind::WindowMinimize:
      XIconifyWindow(d_, *w, DefaultScreen(d_));
      return synced(d_, why, "windowminimize");
    case Kind::WindowFocus:
      break;
    default:
      return fail(why, "not a window command");
  }
  XSetInputFocus(d_, *w, RevertToParent, CurrentTime);
  if (!synced(d_, why, "windowfocus")) return false;
  if (!c.sync) return true;
  // Focused once the focus is the window or inside it: a program may hand
  // it on to a child at once.
  const auto focused = [&] {
    Window f = 0;
    int revert = 0;
    XGetInputFocus(d_, &f, &revert);
    // Walks up the parents from the focus until it reaches w, None, PointerRoot or the root.
    while (f != 0 && f != PointerRoot && f != *w) {
      Window root = 0, parent = 0, *kids = nullptr;
      unsigned n = 0;
      if (!XQueryTree(d_, f, &root, &parent, &kids, &n)) return false;
      if (kids) XFree(kids);
      if (f == root) return false;
      f = parent;
    }
    return f == *w;
  };
  const auto until = Clock::now() + kSyncLimit;
  while (!focused()) {
    // A window that is gone makes XQueryTree raise an error, which the hook records. Clearing it
    // keeps the next synced() from reporting it.
    t_input_error = 0;  // a window on the way up may be gone
    if (Clock::now() >= until) return fail(why, "windowfocus: the focus did not come to " + c.args[0]);
    pause_us(1000);
  }
  return true;
}

}  // namespace xtest
