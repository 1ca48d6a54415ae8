// The tests' input driver: xdotool's command language read into commands,
// key names into keysyms, keysyms placed on a keyboard map (all without a
// server), then keys, clicks and pointer moves on a private Xvfb, read back
// as the events a window of the test's own receives.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_input.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using xtest::FakeInput;
using xtest::InputCommand;
using xtest::KeyTable;
using xtest::XvfbServer;

std::string keysym_names(const std::vector<KeySym>& syms) {
  std::string out;
  for (KeySym k : syms) {
    out += (out.empty() ? "" : " ") + xtest::keysym_name(k);
  }
  return out;
}

TEST(FakeInputParse, KeystrokesNameTheirKeysymsModifiersFirst) {
  struct Case {
    const char* stroke;
    std::vector<KeySym> want;  // empty: refused
  };
  const Case cases[] = {
      {"a", {XK_a}},
      {"Y", {XK_Y}},
      {"ctrl+shift+Home", {XK_Control_L, XK_Shift_L, XK_Home}},
      {"alt+shift+Right", {XK_Alt_L, XK_Shift_L, XK_Right}},
      {"Control+super+meta+x", {XK_Control_L, XK_Super_L, XK_Meta_L, XK_x}},
      {"ctrl+exclam", {XK_Control_L, XK_exclam}},
      {"ctrl+alt+shift", {XK_Control_L, XK_Alt_L, XK_Shift_L}},
      {"KP_Enter", {XK_KP_Enter}},
      {"space", {XK_space}},
      {"F12", {XK_F12}},
      {"Control_L+J", {XK_Control_L, XK_J}},
      {"1", {XK_1}},
      {".", {XK_period}},              // a character that is no keysym's name
      {"\xc3\xa9", {XK_eacute}},       // é
      {"\xe2\x82\xac", {0x010020AC}},  // €, as a Unicode keysym
      {"", {}},
      {"ctrl+", {}},
      {"+a", {}},
      {"NoSuchKey", {}},
      {"ctrl+NoSuchKey", {}},
      {"ab", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keysym_names(xtest::parse_keystroke(c.stroke)), keysym_names(c.want)) << '"' << c.stroke << '"';
  }
}

TEST(FakeInputParse, TextsTypeEachCharacterAsItsKeysym) {
  struct Case {
    const char* text;
    std::optional<std::vector<KeySym>> want;
  };
  const Case cases[] = {
      {"aZ1!", std::vector<KeySym>{XK_a, XK_Z, XK_1, XK_exclam}},
      {"a b\n\t", std::vector<KeySym>{XK_a, XK_space, XK_b, XK_Return, XK_Tab}},
      {"\xc3\xa9\xc3\x9f~", std::vector<KeySym>{XK_eacute, XK_ssharp, XK_asciitilde}},
      {"\xf0\x9f\x98\x80", std::vector<KeySym>{0x0101F600}},  // a code point of four bytes
      {"", std::vector<KeySym>{}},
      {"a\x01", std::nullopt},  // a control character
      {"\r", std::nullopt},
      {"\xc2\x85", std::nullopt},          // a C1 control
      {"\xc3", std::nullopt},              // cut short
      {"\xc3(", std::nullopt},             // a bad continuation byte
      {"\xc0\xaf", std::nullopt},          // overlong
      {"\xed\xa0\x80", std::nullopt},      // a surrogate
      {"\xf4\x90\x80\x80", std::nullopt},  // past U+10FFFF
      {"\xff", std::nullopt},
  };
  for (const Case& c : cases) {
    auto got = xtest::text_keysyms(c.text);
    ASSERT_EQ(got.has_value(), c.want.has_value()) << '"' << c.text << '"';
    if (got) {
      EXPECT_EQ(keysym_names(*got), keysym_names(*c.want)) << '"' << c.text << '"';
    }
  }
}

// A command as the test reads it back: "name [window] [sync] [delay] [repeat] : args".
std::string describe(const InputCommand& c) {
  static const char* const kNames[] = {
      "key",       "keydown", "keyup",       "type",       "mousemove",  "mousemove_relative", "click",
      "mousedown", "mouseup", "windowfocus", "windowmove", "windowsize", "windowminimize",     "sleep"};
  std::string out = kNames[static_cast<int>(c.kind)];
  if (c.window) out += " w=" + std::to_string(c.window);
  if (c.sync) out += " sync";
  if (c.delay_ms >= 0) out += " delay=" + std::to_string(c.delay_ms);
  if (c.repeat != 1) out += " repeat=" + std::to_string(c.repeat);
  out += " :";
  for (const std::string& a : c.args) out += " " + a;
  return out;
}

TEST(FakeInputParse, ChainsSplitIntoCommandsWithTheirOptions) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> want;  // empty: refused
  };
  const Case cases[] = {
      {{"mousemove", "--window", "77", "40", "8", "click", "1"}, {"mousemove w=77 : 40 8", "click : 1"}},
      {{"mousemove", "--sync", "--window", "0x2a", "1", "2"}, {"mousemove w=42 sync : 1 2"}},
      {{"key", "--delay", "0", "Delete", "Delete"}, {"key delay=0 : Delete Delete"}},
      {{"key", "--delay", "1", "--repeat", "880", "Next"}, {"key delay=1 repeat=880 : Next"}},
      // Keystrokes run to the next command's name.
      {{"keydown", "shift", "click", "3", "keyup", "shift"}, {"keydown : shift", "click : 3", "keyup : shift"}},
      {{"keydown", "alt", "mousedown", "1", "mousemove", "5", "6", "mouseup", "1", "keyup", "alt"},
       {"keydown : alt", "mousedown : 1", "mousemove : 5 6", "mouseup : 1", "keyup : alt"}},
      {{"click", "--repeat", "2", "--delay", "80", "1"}, {"click delay=80 repeat=2 : 1"}},
      {{"type", "--delay", "5", "open-file a b", "x"}, {"type delay=5 : open-file a b x"}},
      {{"mousemove_relative", "--sync", "--", "-3", "2"}, {"mousemove_relative sync : -3 2"}},
      {{"mousedown", "1", "sleep", "0.2", "mouseup", "1"}, {"mousedown : 1", "sleep : 0.2", "mouseup : 1"}},
      {{"windowfocus", "--sync", "99"}, {"windowfocus sync : 99"}},
      {{"windowsize", "99", "180", "300", "windowmove", "99", "0", "0"},
       {"windowsize : 99 180 300", "windowmove : 99 0 0"}},
      {{"windowminimize", "99"}, {"windowminimize : 99"}},
      {{}, {}},
      {{"frobnicate"}, {}},
      {{"click"}, {}},
      {{"mousemove", "10"}, {}},
      {{"key"}, {}},
      {{"key", "--delay"}, {}},
      {{"key", "--delay", "x", "a"}, {}},
      {{"key", "--delay", "-4", "a"}, {}},
      {{"click", "--repeat", "0", "1"}, {}},
      {{"key", "--window", "5", "a"}, {}},  // not an option of key here
      {{"click", "--sync", "1"}, {}},
      {{"mousemove", "--window", "abc", "1", "2"}, {}},
      {{"mousemove_relative", "-3", "2"}, {}},  // a negative number needs "--" first
  };
  for (const Case& c : cases) {
    std::string why;
    auto got = xtest::parse_input_chain(c.args, &why);
    std::vector<std::string> seen;
    if (got)
      for (const InputCommand& cmd : *got) seen.push_back(describe(cmd));
    EXPECT_EQ(seen, c.want) << testing::PrintToString(c.args);
    EXPECT_EQ(why.empty(), got.has_value()) << testing::PrintToString(c.args) << ": " << why;
  }
}

// A small map: keycode 10 [1 exclam], 20 [a A], 30 [Pause, Break with
// Control], 40 [Shift_L], 41 [Control_L], 50 [Alt_L Meta_L], 60 [x, X
// only with Lock], 70 [less greater], 71 [comma less].
KeyTable small_table(bool control_key = true) {
  KeyTable t;
  t.min_keycode = 8;
  t.codes.resize(80);
  auto at = [&](int code) -> std::vector<xtest::KeyLevel>& { return t.codes[static_cast<size_t>(code - 8)]; };
  at(10) = {{XK_1, 0}, {XK_exclam, ShiftMask}};
  at(20) = {{XK_a, 0}, {XK_A, ShiftMask}};
  at(30) = {{XK_Pause, 0}, {XK_Break, ControlMask}};
  at(40) = {{XK_Shift_L, 0}};
  at(41) = {{XK_Control_L, 0}};
  at(50) = {{XK_Alt_L, 0}, {XK_Meta_L, ShiftMask}};
  at(60) = {{XK_x, 0}, {XK_X, LockMask}};
  at(70) = {{XK_comma, 0}, {XK_less, ShiftMask}};
  at(71) = {{XK_less, 0}, {XK_greater, ShiftMask}};
  t.modifier_keys[ShiftMapIndex] = {40};
  if (control_key) t.modifier_keys[ControlMapIndex] = {41};
  t.modifier_keys[Mod1MapIndex] = {50};
  return t;
}

TEST(FakeInputParse, KeysymsArePlacedWithTheFewestModifiers) {
  struct Case {
    KeySym sym;
    int code;  // 0: not on the map
    unsigned mods;
  };
  const Case cases[] = {
      {XK_a, 20, 0},
      {XK_A, 20, ShiftMask},
      {XK_exclam, 10, ShiftMask},
      {XK_Break, 30, ControlMask},  // its level comes with Control, not Shift
      {XK_less, 71, 0},             // bare on a later key before shifted on an earlier one
      {XK_Meta_L, 50, 0},           // a modifier key is pressed bare
      {XK_Shift_L, 40, 0},
      {XK_X, 0, 0},  // only Lock reaches it
      {XK_eacute, 0, 0},
  };
  const KeyTable t = small_table();
  for (const Case& c : cases) {
    SCOPED_TRACE(xtest::keysym_name(c.sym));
    auto place = xtest::find_key(t, c.sym);
    if (!c.code) {
      EXPECT_FALSE(place);
      continue;
    }
    ASSERT_TRUE(place);
    EXPECT_EQ(place->code, c.code);
    EXPECT_EQ(place->mods, c.mods);
  }
  EXPECT_FALSE(xtest::find_key(small_table(false), XK_Break)) << "no Control key to press";
  EXPECT_EQ(xtest::modifier_bits(t, 50), static_cast<unsigned>(Mod1Mask));
  EXPECT_EQ(xtest::modifier_bits(t, 20), 0u);
}

// On a private server: a window of the test's own with the focus, and the
// events the driver's input brings it.
class FakeInputX : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server_ = XvfbServer::start({}, &why);
    ASSERT_TRUE(server_) << why;
    d_ = server_->display();
    w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 20, 30, 300, 200, 0, 0, 0xFFFFFF);
    XSelectInput(d_, w_, KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask);
    XMapWindow(d_, w_);
    ASSERT_TRUE(xtest::eventually([&] {
      XWindowAttributes a{};
      return XGetWindowAttributes(d_, w_, &a) && a.map_state == IsViewable;
    }));
    ASSERT_TRUE(server_->focus(w_));
  }

  // The window's key and button events once `n` have come (fewer after the
  // time limit). The map changes on the way are taken in.
  std::vector<XEvent> events(size_t n) {
    std::vector<XEvent> got;
    xtest::eventually([&] {
      while (XPending(d_)) {
        XEvent e{};
        XNextEvent(d_, &e);
        if (e.type == MappingNotify)
          XRefreshKeyboardMapping(&e.xmapping);
        else
          got.push_back(e);
      }
      return got.size() >= n;
    });
    return got;
  }
  // What a key event types, as a program reads it.
  static KeySym typed(XEvent& e) {
    char buf[16];
    KeySym sym = NoSymbol;
    XLookupString(&e.xkey, buf, sizeof buf, &sym, nullptr);
    return sym;
  }
  // The first keycode without a keysym, counted from the bottom.
  KeyCode spare_code(KeyCode after = 0) {
    int lo = 0, hi = 0;
    XDisplayKeycodes(d_, &lo, &hi);
    for (int code = std::max<int>(lo, after + 1); code <= hi; ++code) {
      int n = 0;
      KeySym* have = XGetKeyboardMapping(d_, static_cast<KeyCode>(code), 1, &n);
      const bool spare = std::all_of(have, have + n, [](KeySym k) { return k == NoSymbol; });
      XFree(have);
      if (spare) return static_cast<KeyCode>(code);
    }
    return 0;
  }
  void map_code(KeyCode code, KeySym sym) {
    int n = 0;
    XFree(XGetKeyboardMapping(d_, code, 1, &n));
    std::vector<KeySym> row(static_cast<size_t>(n), NoSymbol);
    row[0] = sym;
    XChangeKeyboardMapping(d_, code, n, row.data(), 1);
    XSync(d_, False);
  }

  std::unique_ptr<XvfbServer> server_;
  Display* d_ = nullptr;
  Window w_ = 0;
};

// Shifted and plain characters, and characters the map lacks (given spare
// keys): each a press and its release, Shift held around the shifted ones.
TEST_F(FakeInputX, TypedTextArrivesAsPressesAndReleases) {
  ASSERT_TRUE(server_->xdotool({"type", "aZ1! \xc3\xa9\xe2\x82\xac\n"}));
  const std::vector<KeySym> want = {XK_a, XK_Z, XK_1, XK_exclam, XK_space, XK_eacute, 0x010020AC, XK_Return};
  // Two events a character, two more for each Shift.
  std::vector<XEvent> got = events(2 * want.size() + 4);
  EXPECT_EQ(got.size(), 2 * want.size() + 4);
  std::vector<KeySym> pressed;
  KeyCode down = 0;
  for (XEvent& e : got) {
    ASSERT_TRUE(e.type == KeyPress || e.type == KeyRelease) << e.type;
    const KeySym sym = XLookupKeysym(&e.xkey, 0);
    if (sym == XK_Shift_L) continue;
    if (e.type == KeyPress) {
      EXPECT_EQ(down, 0) << "a press before the last key's release";
      down = static_cast<KeyCode>(e.xkey.keycode);
      const KeySym t = typed(e);
      pressed.push_back(t);
      const bool shifted = t == XK_Z || t == XK_exclam;
      EXPECT_EQ((e.xkey.state & ShiftMask) != 0, shifted) << xtest::keysym_name(t);
    } else {
      EXPECT_EQ(e.xkey.keycode, down) << "a release of another key";
      down = 0;
    }
  }
  EXPECT_EQ(keysym_names(pressed), keysym_names(want));
  // The spare keys stay: typed again, the same keycodes.
  ASSERT_TRUE(server_->xdotool({"type", "\xc3\xa9"}));
  got = events(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(typed(got[0]), static_cast<KeySym>(XK_eacute));
}

// A chord presses its keys in order, the modifiers a keysym needs added
// before it, and lets go in the same order, the added modifiers first.
TEST_F(FakeInputX, ChordsPressAndReleaseInOrder) {
  struct Case {
    const char* stroke;
    std::vector<KeySym> presses;  // each key's plain keysym
    std::vector<KeySym> releases;
    KeySym typed;    // what the last press types
    unsigned state;  // the modifiers held at the last press
  };
  const Case cases[] = {
      {"ctrl+shift+Home",
       {XK_Control_L, XK_Shift_L, XK_Home},
       {XK_Control_L, XK_Shift_L, XK_Home},
       XK_Home,
       ControlMask | ShiftMask},
      {"ctrl+exclam",
       {XK_Control_L, XK_Shift_L, XK_1},
       {XK_Shift_L, XK_Control_L, XK_1},
       XK_exclam,
       ControlMask | ShiftMask},
      {"shift+Tab", {XK_Shift_L, XK_Tab}, {XK_Shift_L, XK_Tab}, XK_ISO_Left_Tab, ShiftMask},
      {"alt+F4", {XK_Alt_L, XK_F4}, {XK_Alt_L, XK_F4}, XK_F4, Mod1Mask},
      {"Y", {XK_Shift_L, XK_y}, {XK_Shift_L, XK_y}, XK_Y, ShiftMask},
      {"KP_Enter", {XK_KP_Enter}, {XK_KP_Enter}, XK_KP_Enter, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stroke);
    ASSERT_TRUE(server_->keys({c.stroke}));
    std::vector<XEvent> got = events(2 * c.presses.size());
    ASSERT_EQ(got.size(), 2 * c.presses.size());
    std::vector<KeySym> presses, releases;
    for (XEvent& e : got) (e.type == KeyPress ? presses : releases).push_back(XLookupKeysym(&e.xkey, 0));
    EXPECT_EQ(keysym_names(presses), keysym_names(c.presses));
    EXPECT_EQ(keysym_names(releases), keysym_names(c.releases));
    XEvent& last = got[c.presses.size() - 1];
    ASSERT_EQ(last.type, KeyPress);
    EXPECT_EQ(keysym_names({typed(last)}), keysym_names({c.typed}));
    EXPECT_EQ(last.xkey.state & (ShiftMask | ControlMask | Mod1Mask), c.state);
  }
}

// The map is read afresh for every command: a key another client moves is
// pressed where it is now.
TEST_F(FakeInputX, KeysFollowTheMapAsOthersChangeIt) {
  const KeyCode first = spare_code();
  const KeyCode second = spare_code(first);
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  map_code(first, XK_F20);
  ASSERT_TRUE(server_->keys({"F20"}));
  std::vector<XEvent> got = events(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].xkey.keycode, first);
  map_code(first, NoSymbol);
  map_code(second, XK_F20);
  ASSERT_TRUE(server_->keys({"F20"}));
  got = events(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].xkey.keycode, second);
  EXPECT_EQ(typed(got[0]), static_cast<KeySym>(XK_F20));
}

// Input is paced as xdotool paces it: `key` pauses half its delay after
// each press and release, `type` a quarter, a click presses and releases
// at once and pauses its delay after, the last click too.
TEST_F(FakeInputX, InputKeepsItsPace) {
  // Server times are whole milliseconds.
  auto gap = [](const XEvent& a, const XEvent& b) { return static_cast<long>(b.xkey.time - a.xkey.time) + 1; };
  ASSERT_TRUE(server_->xdotool({"key", "--delay", "60", "a", "ctrl+b"}));
  std::vector<XEvent> got = events(6);
  ASSERT_EQ(got.size(), 6u);
  for (size_t i = 0; i + 1 < got.size(); ++i) EXPECT_GE(gap(got[i], got[i + 1]), 30) << "event " << i;
  ASSERT_TRUE(server_->xdotool({"type", "--delay", "80", "ab"}));
  got = events(4);
  ASSERT_EQ(got.size(), 4u);
  for (size_t i = 0; i + 1 < got.size(); ++i) EXPECT_GE(gap(got[i], got[i + 1]), 20) << "event " << i;

  const auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(server_->xdotool(
      {"mousemove", "--window", std::to_string(w_), "30", "40", "click", "--repeat", "2", "--delay", "80", "3"}));
  EXPECT_GE(std::chrono::steady_clock::now() - before, 160ms) << "the delay after each click";
  got = events(4);
  ASSERT_EQ(got.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].type, i % 2 ? ButtonRelease : ButtonPress);
    EXPECT_EQ(got[i].xbutton.button, 3u);
    EXPECT_EQ(got[i].xbutton.x, 30);
    EXPECT_EQ(got[i].xbutton.y, 40);
  }
  EXPECT_GE(gap(got[1], got[2]), 80) << "between the clicks";
}

// A key held across a click modifies it, and nothing stays down after.
TEST_F(FakeInputX, KeysHeldAcrossAClick) {
  ASSERT_TRUE(server_->move_pointer(w_, 50, 60));
  ASSERT_TRUE(server_->xdotool({"keydown", "ctrl+shift", "click", "1", "keyup", "ctrl+shift"}));
  std::vector<XEvent> got = events(6);
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[2].type, ButtonPress);
  EXPECT_EQ(got[2].xbutton.state & (ShiftMask | ControlMask), static_cast<unsigned>(ShiftMask | ControlMask));
  EXPECT_EQ(got[5].type, KeyRelease);
  char keys[32];
  XQueryKeymap(d_, keys);
  EXPECT_TRUE(std::all_of(keys, keys + 32, [](char k) { return k == 0; })) << "a key left down";
}

// The pointer: to a point of a window, by an offset, and clamped to the
// screen; --sync returns once it is there.
TEST_F(FakeInputX, PointerMovesWhereItIsTold) {
  auto at = [&] {
    Window r = 0, c = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned m = 0;
    XQueryPointer(d_, DefaultRootWindow(d_), &r, &c, &x, &y, &wx, &wy, &m);
    return std::pair{x, y};
  };
  ASSERT_TRUE(server_->xdotool({"mousemove", "--sync", "--window", std::to_string(w_), "10", "15"}));
  EXPECT_EQ(at(), std::pair(30, 45));
  ASSERT_TRUE(server_->xdotool({"mousemove_relative", "--sync", "--", "-3", "2"}));
  EXPECT_EQ(at(), std::pair(27, 47));
  ASSERT_TRUE(server_->xdotool({"mousemove", "--sync", "5000", "-20"}));
  EXPECT_EQ(at(), std::pair(1023, 0));
}

// The window commands, and failures told without ending the test: the
// next command still works.
TEST_F(FakeInputX, WindowCommandsAndFailures) {
  ASSERT_TRUE(server_->xdotool(
      {"windowmove", std::to_string(w_), "100", "120", "windowsize", std::to_string(w_), "180", "90"}));
  XWindowAttributes a{};
  ASSERT_TRUE(xtest::eventually([&] {
    return XGetWindowAttributes(d_, w_, &a) && a.x == 100 && a.y == 120 && a.width == 180 && a.height == 90;
  })) << a.x
      << "," << a.y << " " << a.width << "x" << a.height;

  const Window hidden = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 10, 10, 0, 0, 0);
  XSync(d_, False);
  const std::string gone = std::to_string(hidden + 1000);
  const std::vector<std::vector<std::string>> failing = {
      {"windowfocus", "--sync", std::to_string(hidden)},  // not viewable
      {"mousemove", "--window", gone, "1", "1"},
      {"windowsize", gone, "10", "10"},
      {"key", "NoSuchKey"},
      {"type", "a\x01"},
      {"mousedown", "0"},
      {"frobnicate"},
  };
  for (const auto& args : failing) {
    EXPECT_FALSE(server_->xdotool(args)) << testing::PrintToString(args);
    ASSERT_TRUE(server_->keys({"a"}));
    const std::vector<XEvent> got = events(2);
    EXPECT_EQ(got.size(), 2u) << "after " << testing::PrintToString(args);
  }
}

}  // namespace
