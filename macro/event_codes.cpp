// Event codes, key texts, event-table indexes and names. The name table is
// computed at compile time from the key lists and the naming rules below;
// naming a code reads it and parsing a name searches it.
#include "macro/event_codes.h"

#include <array>
#include <cstring>

#include "base/ascii.h"
#include "base/messages.h"
#include "macro/bi_args.h"
#include "macro/catch.h"
#include "macro/core_ops.h"
#include "macro/interpreter.h"
#include "macro/stack.h"

namespace {

// ---- the key lists: the one source of every name ---------------------------------

constexpr std::array<std::string_view, kNamedKeyCount> kNamedSource = {
    "ENTER", "TAB", "ESC",  "BACKSPACE", "PAD-STAR", "PAD-PLUS", "PAD-MINUS", "HOME", "END",      "LEFT",
    "RIGHT", "UP",  "DOWN", "PAD-5",     "PGUP",     "PGDN",     "DEL",       "INS",  "PAD-SLASH"};
constexpr std::array<std::string_view, kNamedKeyCount> kNamedMixed = {
    "Enter", "Tab", "Esc",  "Backspace", "PadStar", "PadPlus", "PadMinus", "Home", "End",     "Left",
    "Right", "Up",  "Down", "Pad5",      "PgUp",    "PgDn",    "Del",      "Ins",  "PadSlash"};
constexpr std::array<std::string_view, kMouseEventCount> kMouseSource = {"LBUTTON-DOWN",
                                                                         "RBUTTON-DOWN",
                                                                         "MBUTTON-DOWN",
                                                                         "LBUTTON-DOUBLE-CLICK",
                                                                         "RBUTTON-DOUBLE-CLICK",
                                                                         "MBUTTON-DOUBLE-CLICK",
                                                                         "LBUTTON-TRIPLE-CLICK",
                                                                         "RBUTTON-TRIPLE-CLICK",
                                                                         "MBUTTON-TRIPLE-CLICK",
                                                                         "LBUTTON-UP",
                                                                         "RBUTTON-UP",
                                                                         "MBUTTON-UP",
                                                                         "MOUSE-MOVE"};
constexpr std::array<std::string_view, kMouseEventCount> kMouseMixed = {
    "LButtonDn",    "RButtonDn",    "MButtonDn", "LDoubleClick", "RDoubleClick", "MDoubleClick", "LTripleClick",
    "RTripleClick", "MTripleClick", "LButtonUp", "RButtonUp",    "MButtonUp",    "MouseMove"};
constexpr std::array<std::string_view, kObjectEventCount> kObjectEvents = {
    "ON-SELECT",        "ON-NUM-LOCK",        "ON-CLOSE",         "ON-GOT-FOCUS",       "ON-LOST-FOCUS",
    "ON-CHANGE",        "ON-RESIZE",          "ON-TIMER",         "ON-PAINT",           "ON-VSB-LINE-UP",
    "ON-VSB-LINE-DOWN", "ON-VSB-PAGE-UP",     "ON-VSB-PAGE-DOWN", "ON-VSB-THUMB-TRACK", "ON-VSB-THUMB-POS",
    "ON-VSB-TOP",       "ON-VSB-BOTTOM",      "ON-HSB-LINE-UP",   "ON-HSB-LINE-DOWN",   "ON-HSB-PAGE-UP",
    "ON-HSB-PAGE-DOWN", "ON-HSB-THUMB-TRACK", "ON-HSB-THUMB-POS", "ON-HSB-TOP",         "ON-HSB-BOTTOM",
    "ON-SB-END-SCROLL", "ON-DROP-DOWN",       "ON-DRAG-DROP",     "ON-DRAG-OVER",       "ON-SCROLL-LOCK",
    "ON-DROP-FILES",    "ON-CREATE",          "ON-DESTROY",       "ON-CREATE2",         "ON-DESTROY2",
    "ON-SPIN-UP",       "ON-SPIN-DOWN",       "ON-SCROLL",        "ON-CHANGE2",         "ON-LOAD",
    "ON-INIT-MENU"};
static_assert(kEvObject + kObjectEventCount - 1 == 674);

// Codes 256-260 in the three styles.
constexpr std::array<std::array<std::string_view, 3>, 5> kSpecial = {{
    {"S- ", "S-Space", "Shift+Space"},
    {"C-CTRL", "C-Ctrl", "Ctrl+Ctrl"},
    {"A-ALT", "A-Alt", "Alt+Alt"},
    {"C-.", "C-.", "Ctrl+."},
    {"C-,", "C-,", "Ctrl+,"},
}};

enum Style { kS, kC, kL };
enum Prefix { kNone, kCtrl, kAlt, kShift, kCtrlShift, kAltShift, kCtrlAlt };
constexpr std::array<std::array<std::string_view, 3>, 7> kPrefixes = {{
    {"", "", ""},
    {"C-", "C-", "Ctrl+"},
    {"A-", "A-", "Alt+"},
    {"S-", "S-", "Shift+"},
    {"C-S-", "C-S-", "Ctrl+Shift+"},
    {"A-S-", "A-S-", "Alt+Shift+"},
    {"C-A-", "C-A-", "Ctrl+Alt+"},
}};

// The fifteen keypad keys the keyboard layer delivers raw with NumLock on.
constexpr std::array<std::array<EventCode, 2>, 15> kPairs = {{
    {0xE02F, 407},
    {0x372A, 393},
    {0x4A2D, 395},
    {0x4E2B, 394},
    {0x4B34, 455},
    {0x4D36, 456},
    {0x4838, 457},
    {0x5032, 458},
    {0x4939, 460},
    {0x5133, 461},
    {0x4737, 453},
    {0x4F31, 454},
    {0x4C35, 459},
    {0x5230, 463},
    {0x532E, 462},
}};

// Checks each pair: the raw code lies above kEventLast and the canonical code does not.
// event_pair_lookup relies on this to return any code up to kEventLast unchanged when folding.
constexpr bool raw_codes_above_canonical() {
  for (const auto& p : kPairs)
    if (p[0] <= kEventLast || p[1] > kEventLast) return false;
  return true;
}
static_assert(raw_codes_above_canonical(), "the raw-to-canonical fold skips canonical codes");

// ---- the name table -------------------------------------------------------------

// Longest name: "C-LBUTTON-DOUBLE-CLICK" (22 bytes).
constexpr size_t kNameCap = 24;

// A fixed-capacity name that can be built at compile time. len counts the bytes, and view() reads
// exactly len bytes, so a full 24-byte name needs no terminator.
struct Name {
  char text[kNameCap]{};
  uint8_t len = 0;

  constexpr Name& add(std::string_view s) {
    for (char c : s) add(c);
    return *this;
  }
  constexpr Name& add(char c) {
    // A throw reached during constant evaluation stops build_names, so any name longer than
    // kNameCap fails the build rather than being cut short.
    if (len >= kNameCap) throw "event name longer than kNameCap";  // a compile error
    text[len++] = c;
    return *this;
  }
  constexpr std::string_view view() const { return std::string_view(text, len); }
};

constexpr bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

constexpr Name with_prefix(Prefix p, Style st, std::string_view name) {
  Name n;
  n.add(kPrefixes[p][st]).add(name);
  return n;
}

// A character 0-255.
constexpr Name char_name(unsigned c, Style st) {
  Name n;
  // Control characters are named by the key c+64. For c=1 the key is 'A': "C-A" in S, "C-a" in C
  // and "Ctrl+A" in L. Code 31 is "Ctrl+-" in C and L but "C-_" in S.
  if (c >= 1 && c <= 31) {
    const char key = char(c + 64);
    if (st == kS) return n.add("C-").add(key);
    if (c == 31) return n.add("Ctrl+-");  // C and L alike
    if (st == kC) return n.add("C-").add(ascii_lower(key));
    return n.add("Ctrl+").add(key);
  }
  // Code 32 is a literal space in S and "Space" in C and L. Every other code, 0 included, is its
  // own single byte.
  if (c == 32) return n.add(st == kS ? " " : "Space");
  return n.add(char(c));
}

// Alt + character c (0-127): codes 261-388.
constexpr Name alt_char_name(unsigned c, Style st) {
  // Only Ctrl characters, and space in C or L, have a base name longer than two bytes. Space in S
  // is " ", one byte, so it goes to the plain-character branch below.
  const Name inner = char_name(c, st);
  Name n;
  if (inner.len > 2) {  // a Ctrl character or "Space"
    // S reuses the base name after its first byte. For c=1, "C-A" becomes "C-A" + "-A" = "C-A-A",
    // which is code 262 in the static_assert.
    if (st == kS) return n.add("C-A").add(inner.view().substr(1));
    if (c == 32) return n.add(st == kC ? "C-Space" : "Ctrl+Space");
    if (c == 31) return n.add("Ctrl+Alt+-");
    // Drops the base name's "C-" (2 bytes) or "Ctrl+" (5 bytes) and puts the Ctrl+Alt prefix in
    // front. For c=1 in C: "C-A-" + "a" = "C-A-a"; in L: "Ctrl+Alt+A".
    return n.add(kPrefixes[kCtrlAlt][st]).add(inner.view().substr(st == kC ? 2 : 5));
  }
  const char ch = char(c);
  // S: space is "C- ", and any other character is "A-" followed by that character.
  if (st == kS) return c == 32 ? n.add("C- ") : n.add("A-").add(ch);
  // L: an upper-case letter takes "Alt+Shift+"; any other character takes "Alt+" with the
  // character upper-cased, so 'a' becomes "Alt+A".
  if (st == kL) return is_upper(ch) ? n.add("Alt+Shift+").add(ch) : n.add("Alt+").add(ascii_upper(ch));
  if (ch == '-') return n.add("Alt+-");
  // C: an upper-case letter becomes "A-S-" plus its lower-case form; any other character, apart
  // from '-', is "A-" plus the character.
  return is_upper(ch) ? n.add("A-S-").add(ascii_lower(ch)) : n.add("A-").add(ch);
}

// i counts from 0: i=0 gives "F1", i=9 gives "F10", i=11 gives "F12". The tens digit is always
// '1', so the result only holds while i+1 is below 20.
constexpr Name function_key(unsigned i) {  // F1 … F12
  Name n;
  n.add('F');
  if (i + 1 >= 10) n.add('1');
  return n.add(char('0' + (i + 1) % 10));
}

constexpr std::string_view named(unsigned i, Style st) { return st == kS ? kNamedSource[i] : kNamedMixed[i]; }
constexpr std::string_view mouse(unsigned i, Style st) { return st == kS ? kMouseSource[i] : kMouseMixed[i]; }

// Tests the code ranges in ascending order, and each branch subtracts the first code of its range
// to index a list. For example, 436 falls in the Ctrl range that starts at 427 (389 + 2×19), so
// 436 − 427 = 9 gives "Left", and L style yields "Ctrl+Left".
constexpr Name code_name(EventCode code, Style st) {
  if (code <= 255) return char_name(code, st);
  if (code < kEvAltChar) return Name{}.add(kSpecial[code - kEvShiftSpace][st]);
  if (code < kEvNamed) return alt_char_name(code - kEvAltChar, st);
  if (code < kEvAltNamed) return with_prefix(kNone, st, named(code - kEvNamed, st));
  if (code < kEvCtrlNamed) return with_prefix(kAlt, st, named(code - kEvAltNamed, st));
  if (code < kEvShiftNamed) return with_prefix(kCtrl, st, named(code - kEvCtrlNamed, st));
  if (code < kEvCtrlAltNamed) return with_prefix(kShift, st, named(code - kEvShiftNamed, st));
  if (code < kEvF1) return with_prefix(kCtrlAlt, st, named(code - kEvCtrlAltNamed, st));
  // Function keys come in five groups of kFunctionKeyCount, in the order none, Shift, Alt, Ctrl,
  // Ctrl+Shift. The quotient picks the group's prefix and the remainder picks the key.
  if (code < kEvCtrlShiftA) {
    const unsigned f = (code - kEvF1) % kFunctionKeyCount;
    constexpr Prefix groups[] = {kNone, kShift, kAlt, kCtrl, kCtrlShift};
    return with_prefix(groups[(code - kEvF1) / kFunctionKeyCount], st, function_key(f).view());
  }
  // Ctrl+Shift letters run from A upward. Only C style lower-cases the letter.
  if (code < kEvCtrlShift0) {
    const char letter = char('A' + (code - kEvCtrlShiftA));
    const char shown = st == kC ? ascii_lower(letter) : letter;
    return with_prefix(kCtrlShift, st, std::string_view(&shown, 1));
  }
  // Ctrl+Shift digits come first, and codes from kEvCtrl0 onward are Ctrl digits. Each group
  // counts up from '0'.
  if (code < kEvCtrlShiftNamed) {
    const bool shift = code < kEvCtrl0;
    const char digit = char('0' + (code - (shift ? kEvCtrlShift0 : kEvCtrl0)));
    return with_prefix(shift ? kCtrlShift : kCtrl, st, std::string_view(&digit, 1));
  }
  if (code < kEvMouse) return with_prefix(kCtrlShift, st, named(code - kEvCtrlShiftNamed, st));
  if (code < kEvShiftMouse) return with_prefix(kNone, st, mouse(code - kEvMouse, st));
  if (code < kEvAltMouse) return with_prefix(kShift, st, mouse(code - kEvShiftMouse, st));
  if (code < kEvCtrlMouse) return with_prefix(kAlt, st, mouse(code - kEvAltMouse, st));
  if (code < kEvObject) return with_prefix(kCtrl, st, mouse(code - kEvCtrlMouse, st));
  if (code < kEvObject + kObjectEventCount) return Name{}.add(kObjectEvents[code - kEvObject]);
  // Codes after the last object event get an empty name. event_from_name rejects empty names, so
  // these codes can never be found by name.
  return Name{};  // 675-680
}

struct EventNames {
  Name style[3];
};

// Evaluated at compile time, this fills three names for every code below kEventCount. Any failure
// in code_name becomes a build error.
constexpr std::array<EventNames, kEventCount> build_names() {
  std::array<EventNames, kEventCount> t{};
  for (EventCode c = 0; c < kEventCount; ++c)
    for (Style st : {kS, kC, kL}) t[c].style[st] = code_name(c, st);
  return t;
}

// The one table of event names: code -> names in the styles S, C and L.
constexpr std::array<EventNames, kEventCount> kEventNames = build_names();

static_assert(kEventNames[389].style[kS].view() == "ENTER");
static_assert(kEventNames[436].style[kL].view() == "Ctrl+Left");
static_assert(kEventNames[262].style[kS].view() == "C-A-A" && kEventNames[262].style[kC].view() == "C-A-a");
static_assert(kEventNames[292].style[kC].view() == "Ctrl+Alt+-");
static_assert(kEventNames[kEvMouseMove].style[kS].view() == "MOUSE-MOVE");
// Pins the end of the object events and the empty name of the first code after them.
static_assert(kEventNames[674].style[kC].view() == "ON-INIT-MENU" && kEventNames[675].style[kS].len == 0);

// Any letter other than the compact or long style letter selects S.
Style style_of(char letter) {
  switch (letter) {
    case kStyleCompact:
      return kC;
    case kStyleLong:
      return kL;
    default:
      return kS;
  }
}

}  // namespace

// Direction 0 folds a raw keypad code to its canonical code, for example 0x4B34 to 455. Any other
// direction maps a canonical code back to its raw code. Codes not found in kPairs are returned
// unchanged.
EventCode event_pair_lookup(EventCode code, int direction) {
  if (direction == 0 && code <= kEventLast) return code;  // canonical already: every raw code is above
  const int from = direction == 0 ? 0 : 1;
  for (const auto& p : kPairs)
    if (p[from] == code) return p[1 - from];
  return code;
}

// Codes from 256 through kEventLast carry no character and give 0. Any other code gives its low
// byte, so raw 0x4B34 gives 0x34.
uint8_t event_to_char(EventCode code) {
  if (code >= kEvShiftSpace && code <= kEventLast) return 0;
  return static_cast<uint8_t>(code & 0xFF);
}

// Characters 0–127 keep their own index, and all of 128–255 share index 128. Codes 256 through
// kEventLast move down by 127, so 256 becomes 129. Anything else, once raw codes are folded, gives
// 0.
int32_t event_to_key_index(EventCode code) {
  const EventCode c = event_pair_lookup(code, 0);
  if (c <= 127) return static_cast<int32_t>(c);
  if (c <= 255) return 128;
  if (c <= kEventLast) return static_cast<int32_t>(c - 127);
  return 0;
}

// Undoes event_to_key_index: 129 maps back to 256. Index 128 comes back as 128 even though it
// stood for every code from 128 to 255.
EventCode key_index_to_event(int32_t index) {
  // In the code's unsigned arithmetic: an index near INT32_MAX wraps, never overflows.
  return index <= 128 ? static_cast<EventCode>(index) : static_cast<EventCode>(index) + 127u;
}

// One byte is the character itself. For two bytes, a nonzero first byte gives a raw code (second
// byte × 256 + first byte), while a zero first byte gives second byte + 255, so {0,1} is 256.
// Three or more bytes use only the third: third byte + 468.
EventCode keyrec_to_event(std::string_view k) {
  const auto b = [&](size_t i) { return static_cast<EventCode>(static_cast<uint8_t>(k[i])); };
  switch (k.size()) {
    case 0:
      return 0;
    case 1:
      return b(0);
    case 2:
      return b(0) != 0 ? b(1) * 256 + b(0) : b(1) + 255;
    default:
      return b(2) + 468;
  }
}

// The inverse of keyrec_to_event. Codes from kEvF1 on become 0,0,code−468; codes from 256 up to
// kEvF1 become 0,code−255. Everything else is its low byte, plus the high byte when that is
// nonzero. Code 0 leaves the text empty.
void event_to_keyrec(EventCode code, KeyText* out) {
  out->len = 0;
  if (code == 0) return;
  const auto put = [&](uint32_t v) { out->text[out->len++] = static_cast<char>(v); };
  if (code >= kEvF1 && code <= kEventLast) {
    put(0), put(0), put(code - 468);
  } else if (code >= kEvShiftSpace && code < kEvF1) {
    put(0), put(code - 255);
  } else {
    put(code & 0xFF);
    if ((code >> 8) & 0xFF) put((code >> 8) & 0xFF);
  }
}

std::string event_key_text(EventCode code) {
  KeyText k;
  event_to_keyrec(code, &k);
  return std::string(k.view());
}

// Raw keypad codes are folded first. Any code that is still above kEventLast has no name and gives
// an empty view.
std::string_view event_name(EventCode code, char style) {
  const EventCode c = event_pair_lookup(code, 0);
  if (c > kEventLast) return {};
  return kEventNames[c].style[style_of(style)].view();
}

void event_name(EventCode code, LStr* out, int32_t cap, char style) {
  const std::string_view n = event_name(code, style);
  lstr_set_mem(out, n.data(), static_cast<int32_t>(n.size()), cap);
}

// Scans every code's name in the chosen style and returns the first, and so lowest, code whose
// name is equal.
std::optional<EventCode> event_from_name(std::string_view name, char style) {
  if (name.empty()) return std::nullopt;
  const Style st = style_of(style);
  for (EventCode c = 0; c < kEventCount; ++c)
    if (kEventNames[c].style[st].view() == name) return c;
  return std::nullopt;
}

// ---- built-ins -------------------------------------------------------------------

// event2name: key text [, style "S", "L" or "C"] -> the event's name.
void bi_event2name(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 1, 2, &n)) return;
  char style = kStyleSource;
  // With no style argument, the source style is used. An option letter outside "SLC" fails the
  // call with the arguments still on the stack.
  if (n == 2 && val_option_letter(&style, "SLC", bi_arg(in, n, 1)) != ERR_OK) return bi_fail(in, n);
  const EventCode code = keyrec_to_event(bi_arg(in, n, 0));
  core_drop(in, n);
  vm_push_view(in, event_name(code, style));
}

// event2index: key text -> event-table index.
void bi_event2index(Interp& in) {
  if (!core_have(in, 1)) return;
  // Reads the key text on top of the stack before dropping it, so the view is never used after the
  // drop.
  const int32_t index = event_to_key_index(keyrec_to_event(core_view(in, 0)));
  core_drop(in, 1);
  vm_push_int(in, index);
}

// index2event: index -> key text of its code.
void bi_index2event(Interp& in) {
  int32_t index = 0;
  // If the pop fails, nothing is pushed.
  if (vm_pop_int(in, &index) != ERR_OK) return;
  KeyText k;
  event_to_keyrec(key_index_to_event(index), &k);
  vm_push_bytes(in, k.text, k.len);
}
