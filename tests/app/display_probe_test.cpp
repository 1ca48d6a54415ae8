// What the display asks of the frame, proved through the shipped program:
// a lexer file's parse error reaches the macros' _clex_error, a colour
// change repaints the editor windows when the refresh paints the windows'
// pending updates, a macro's pop-up menu opens, shows its items' help and
// runs its item, one opened on a button's release follows the pointer and
// one opened on a press starts on its first item, new fonts of the status,
// message and command lines take effect at once, scroll style C centres, a
// buffer's glyph table changes what its bytes show as, -on-disabled runs
// when nothing takes input, the menu bar opens from the command line and
// draws in the menus' font, the status boxes hold their widest values, and
// a sticky message outlives the next key.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"
#include "tests/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using probe::glyph_table_showing;
using probe::Probe;
using probe::ProbeResult;
using probe::ProbeSpec;
using probe::start;

// Whether another client holds the keyboard grab now (an open menu does).
bool keyboard_grabbed_elsewhere(Display* d) {
  if (XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess)
    return true;
  XUngrabKeyboard(d, CurrentTime);
  XSync(d, False);
  return false;
}

// Closes the open menus with `escapes` presses of Escape and waits until
// the editor has let the keyboard go: a key sent while the menu still held
// it would go to the menu's window after the menu had ended.
bool close_menus(Probe& p, Window frame, int escapes) {
  return p.keys(frame, std::vector<std::string>(static_cast<size_t>(escapes), "Escape")) && p.server().sync(frame) &&
         xtest::eventually([&] { return !keyboard_grabbed_elsewhere(p.display()); });
}

// A lexer file whose C section names a key the parser does not know. Loaded
// over the default one, the next use of the C lexer (the editor window of a
// .c file) parses it and meets the error; the frame then runs _clex_error
// with the report, once the editor is idle.
TEST(ProbeDisplay, ALexerFilesParseErrorReachesClexError) {
  auto p = start({.source = R"(
proc _clex_error(text)
  push_const "report"
  push_var $text
  call_link 2, note
  exit 0
  return
end

private probe()
  push_const "bad.zlx"
  load_lexer_file
  push_const "loaded"
  push_var $rc
  call_link 2, note
  push_const "b.c"
  edit
  return
end
)",
                  .files = {{"a.txt", "a\n"},
                            {"b.c", "int main() { return 0; }\n"},
                            {"bad.zlx", "[C]\nIDCHARS=a-z a-z\nCASE-SENSITIVE=Y\nKEYWORDS=int\nBOGUS=1\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish(15s);
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("loaded"), "0") << r.describe();
  EXPECT_EQ(r.note("report"), std::string("bad.zlx\0-3555 C]BOGUS=1", 23)) << r.describe();
}

// Without a procedure of the user's, the default macros' _clex_error shows
// the report on the message line: the file, what is wrong and where.
TEST(ProbeDisplay, TheDefaultMacrosShowALexerFilesErrorOnTheMessageLine) {
  auto p = start({.source = R"(
proc probe-look()
  push_const "bad.zlx"
  get_message 0
  pos 2
  push_const "0"
  num_eq
  jump_if_true @later
  push_const "shown"
  get_message 0
  call_link 2, note
  exit 0
later:
  return
end

private probe()
  push_const "bad.zlx"
  load_lexer_file
  push_const "b.c"
  edit
  push_const "100"
  push_const "probe-look"
  find_index 1
  set_timer 2
  return
end
)",
                  .files = {{"a.txt", "a\n"},
                            {"b.c", "int main() { return 0; }\n"},
                            {"bad.zlx", "[C]\nIDCHARS=a-z a-z\nCASE-SENSITIVE=Y\nKEYWORDS=int\nBOGUS=1\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish(15s);
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("shown"), "bad.zlx: Invalid name in [C]BOGUS=1") << r.describe();
}

// scroll_pos "D" n moves the window's top n lines down and leaves the
// cursor on its line, now out of sight; the next scroll_pos reports the new
// top. At the end of the buffer "D" leaves the window as it is.
TEST(ProbeDisplay, ScrollPosMovesTheTopAwayFromTheCursor) {
  std::string lines;
  std::vector<size_t> starts = {0, 0};  // starts[n]: the offset of line n
  for (int i = 1; i <= 200; ++i) {
    lines += "line " + std::to_string(i) + "\n";
    starts.push_back(lines.size());
  }
  auto p = start({.source = R"(
private probe()
  push_const "go-to-line 50"
  execute
  push_const "before"
  scroll_pos 0
  call_link 2, note
  push_const "D"
  push_const "60"
  scroll_pos 2
  pop
  push_const "after"
  scroll_pos 0
  call_link 2, note
  push_const "line"
  push_const "L"
  point 1
  call_link 2, note
  push_const "B"
  scroll_pos 1
  pop
  push_const "bottom"
  scroll_pos 0
  call_link 2, note
  push_const "D"
  scroll_pos 1
  pop
  push_const "end"
  scroll_pos 0
  call_link 2, note
  exit 0
  return
end
)",
                  .files = {{"lines.txt", lines}},
                  .args = {"lines.txt"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  // The line whose start is the point noted (its first word).
  auto line_at = [&](const std::string& key) {
    const std::string v = r.note(key).value_or("");
    const size_t point = v.empty() ? SIZE_MAX : std::stoul(v.substr(0, v.find(' ')));
    for (size_t n = 1; n < starts.size(); ++n)
      if (starts[n] == point) return static_cast<int>(n);
    return -1;
  };
  const int before = line_at("before");
  ASSERT_GT(before, 1) << r.describe();
  ASSERT_LE(before, 50) << r.describe();
  EXPECT_EQ(line_at("after"), before + 60) << r.describe();
  EXPECT_EQ(r.note("line"), "50") << "the cursor stays: " << r.describe();
  const int bottom = line_at("bottom");
  EXPECT_GT(bottom, 110) << r.describe();
  EXPECT_EQ(line_at("end"), bottom) << r.describe();
}

// A menu of the frame's bar, opened from the keyboard, raises ON-INIT-MENU
// on the frame object before it shows: bound in "default-keys", its
// procedure runs, once for the one pull-down opened.
TEST(ProbeDisplay, OpeningTheMenuBarRaisesOnInitMenu) {
  auto p = start({.source = R"(
proc probe-init-menu()
  incr $probe-inits
  push_const "inits"
  push_var $probe-inits
  call_link 2, note
  return
end

global probe-inits = "0"

private probe()
)" + probe::bind_event("default-keys", "ON-INIT-MENU", "probe-init-menu") +
                            probe::note_ready() + R"(  return
end
)",
                  .files = {{"a.txt", "a\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->notes();
  EXPECT_FALSE(p->note("inits")) << "no menu opened yet";
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"F10", "Down"}));
  EXPECT_TRUE(p->wait_note("inits", 5s)) << p->notes();
  ASSERT_TRUE(close_menus(*p, frame, 2));
  ASSERT_TRUE(p->keys(frame, {"F3"}));
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("inits"), "1") << r.describe();
}

// While the command line has the keys (a prompt asks for a line), F10 and
// Alt with a menu's letter open the menu bar as they do from the editor
// window: each opening raises ON-INIT-MENU.
TEST(ProbeDisplay, TheMenuBarOpensFromTheCommandLine) {
  auto p = start({.source = R"(
proc probe-init-menu()
  incr $probe-inits
  push_const "inits"
  push_var $probe-inits
  call_link 2, note
  return
end

)" + probe::quit_proc() + R"(
global probe-inits = "0"

private probe()
)" + probe::bind_event("default-keys", "ON-INIT-MENU", "probe-init-menu") +
                            probe::note_ready() + R"(  return
end

bind "default-keys" F12 probe-quit
)",
                  .files = {{"a.txt", "a\nb\nc\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->notes();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  auto inits = [&] { return std::stoi(p->note("inits").value_or("0")); };
  // The prompt has the keys once the editor has handled Ctrl+G: keys sent
  // with it could reach the editor window before the focus moves.
  const std::vector<std::string> steps[] = {{"F10", "Down"}, {"alt+e"}};
  bool menu_open = false;
  for (const auto& keys : steps) {
    SCOPED_TRACE(keys.back());
    if (menu_open) {
      ASSERT_TRUE(close_menus(*p, frame, 2));
    }
    const int before = inits();
    ASSERT_TRUE(p->keys(frame, {"ctrl+g"}));
    ASSERT_TRUE(p->server().sync(frame));
    ASSERT_TRUE(p->keys(frame, keys));
    EXPECT_TRUE(xtest::eventually([&] { return inits() > before; }, 5s)) << p->notes();
    menu_open = true;
  }
  ASSERT_TRUE(close_menus(*p, frame, 2));
  ASSERT_TRUE(p->keys(frame, {"Escape", "F12"}));
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

// A probe spins until the test creates a file, so that nothing but what the
// probe itself asks for reaches the screen meanwhile.
constexpr const char* kSpinUntil = R"(
private spin-until(file)
wait:
  push_var $file
  push_const "B"
  file_date 2
  pop
  push_var $rc
  push_const "0"
  num_ne
  jump_if_true @wait
  return
end
)";

// The paper of the editor window in the middle of the frame, as the screen
// shows it.
std::optional<unsigned long> paper(Probe& p) {
  const Window frame = p.frame();
  XWindowAttributes a{};
  if (!frame || !XGetWindowAttributes(p.display(), frame, &a)) return std::nullopt;
  return p.pixel(frame, a.width / 2, a.height / 2);
}

// The text colour's background turns red; the refresh with "W" (only the
// windows' pending updates, no screen refresh) paints the editor window in
// it while the macro still runs.
TEST(ProbeDisplay, AColourChangeRepaintsTheEditorWindowsOnARefreshOfTheirUpdates) {
  auto p = start({.source = std::string(kSpinUntil) + R"(
private probe()
  push_const "before"
  push_const "1"
  call_link 2, note
  push_const "go"
  call_link 1, spin-until
  push_const "1"
  push_const ""
  push_const "255"
  color 3
  pop
  push_const "W"
  refresh 1
  push_const "painted"
  push_const "1"
  call_link 2, note
  push_const "done"
  call_link 1, spin-until
  exit 0
  return
end
)",
                  .files = {{"a.txt", "a\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("before")) << p->notes();
  ASSERT_TRUE(xtest::eventually([&] { return paper(*p) == 0xFFFFFFu; }, 10s)) << "white paper first";
  std::ofstream(p->path("go")) << "go";
  ASSERT_TRUE(p->wait_note("painted")) << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return paper(*p) == 0xFF0000u; }, 5s))
      << "the paper turned red while the macro runs: " << std::hex << paper(*p).value_or(0);
  std::ofstream(p->path("done")) << "done";
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

// Pixels unlike white in a box of a window.
int ink_in_box(Display* d, Window w, int x0, int y0, int x1, int y1) {
  const xtest::Image im = xtest::read_image(d, w, x0, y0, x1 - x0, y1 - y0);
  if (!im) return -1;
  int n = 0;
  for (int y = 0; y < y1 - y0; ++y)
    for (int x = 0; x < x1 - x0; ++x) n += (XGetPixel(im.get(), x, y) & 0xFFFFFF) != 0xFFFFFF;
  return n;
}

// Editor option N puts its character on every row below the buffer's last
// line: the left edge of the window's lower half, blank paper before, gets
// ink.
TEST(ProbeDisplay, TheFillCharacterShowsOnTheRowsBelowTheLastLine) {
  auto p = start({.source = std::string(kSpinUntil) + R"(
private probe()
  push_const "before"
  push_const "1"
  call_link 2, note
  push_const "go"
  call_link 1, spin-until
  push_const "N"
  push_const "#"
  editor_option 2
  pop
  refresh 0
  push_const "set"
  push_const "1"
  call_link 2, note
  push_const "done"
  call_link 1, spin-until
  exit 0
  return
end
)",
                  .files = {{"a.txt", "a\nb\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("before")) << p->notes();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(p->display(), frame, &a));
  // The left quarter of the frame's middle band: below the two lines,
  // away from the menu bar and the status and message lines.
  auto ink = [&] { return ink_in_box(p->display(), frame, 0, a.height / 3, a.width / 4, 2 * a.height / 3); };
  ASSERT_TRUE(xtest::eventually([&] { return paper(*p) == 0xFFFFFFu; }, 10s)) << "the window is shown";
  const int before = ink();
  ASSERT_GE(before, 0);
  std::ofstream(p->path("go")) << "go";
  ASSERT_TRUE(p->wait_note("set")) << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return ink() > before + 20; }, 5s))
      << "ink below the last line: " << before << " then " << ink();
  std::ofstream(p->path("done")) << "done";
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

// The largest shown child of a window (the top-most of equals).
Window largest_child(Display* d, Window w) {
  Window root = 0, parent = 0, *kids = nullptr, best = 0;
  unsigned n = 0;
  long best_area = -1;
  if (!w || !XQueryTree(d, w, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, kids[i], &a) || a.map_state != IsViewable) continue;
    if (long area = long(a.width) * a.height; area >= best_area) best_area = area, best = kids[i];
  }
  if (kids) XFree(kids);
  return best;
}

// The bands along the bottom of the frame's client (frame, inner window,
// client), from the bottom: 0 the message line, 1 the status line, which
// holds the command line's field; 0 when not found.
Window band_window(Probe& p, int from_bottom) {
  Display* d = p.display();
  const Window client = largest_child(d, largest_child(d, p.frame()));
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  std::vector<std::pair<int, Window>> bands;  // y, window
  if (!client || !XQueryTree(d, client, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable) bands.emplace_back(a.y, kids[i]);
  }
  if (kids) XFree(kids);
  std::sort(bands.rbegin(), bands.rend());
  return from_bottom < static_cast<int>(bands.size()) ? bands[from_bottom].second : 0;
}
int height_of(Display* d, Window w) {
  XWindowAttributes a{};
  return w && XGetWindowAttributes(d, w, &a) ? a.height : 0;
}
int status_line_height(Probe& p) { return height_of(p.display(), band_window(p, 1)); }

// Pixels of a window unlike its colour near its right end (its paper).
int ink_on_own_paper(Display* d, Window w) {
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.width < 8) return -1;
  const xtest::Image im = xtest::read_image(d, w, 0, 0, a.width - 4, a.height);
  if (!im) return -1;
  const unsigned long paper = XGetPixel(im.get(), a.width - 6, a.height / 2) & 0xFFFFFF;
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width - 4; ++x) n += (XGetPixel(im.get(), x, y) & 0xFFFFFF) != paper;
  return n;
}

// The rightmost column of a window with ink on its own paper (the colour
// near its right end), borders left out; -1 when there is none or it cannot
// be read.
int ink_right_end(Display* d, Window w) {
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.width < 8) return -1;
  const xtest::Image im = xtest::read_window(d, w, &a);
  if (!im) return -1;
  const unsigned long paper = XGetPixel(im.get(), a.width - 6, a.height / 2) & 0xFFFFFF;
  int end = -1;
  for (int x = a.width - 7; x >= 0 && end < 0; --x)
    for (int y = 3; y < a.height - 3; ++y)
      if ((XGetPixel(im.get(), x, y) & 0xFFFFFF) != paper) {
        end = x;
        break;
      }
  return end;
}

// A pop-up menu the macros load from a menu resource (as the frame object,
// which owns menus) opens on the screen as a pop-up of the window layer;
// the item under the pointer shows its help on the message line, and the
// item clicked runs its command.
TEST(ProbeDisplay, AMacroPopupMenuOpensAndItsChosenItemRuns) {
  auto p = start({.source = R"(
menu "probe-popup"
  item "&First" "probe-first" help "What the first does"
  item "&Second" "probe-second" help "What the second does"
end

command probe-second()
  push_const "chosen"
  push_const "second"
  call_link 2, note
  exit 0
  return
end

private probe()
  var m
  push_const "2"
  push_const "probe-popup"
  find_index 1
  push_const "P"
  with_object 2
  load_menu 2
  assign $m
  push_const "menu"
  push_var $m
  call_link 2, note
  push_const "2"
  push_var $m
  with_object 1
  show_popup_menu 1
  push_const "tracked"
  push_var $rc
  call_link 2, note
  return
end
)",
                  .files = {{"a.txt", "a\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const std::optional<std::string> menu = p->wait_note("menu");
  ASSERT_TRUE(menu) << p->finish(1s).describe();
  EXPECT_NE(*menu, "0") << "a menu was made";
  Window popup = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (popup = open_popup(p->display())) != 0; }, 10s)) << "no pop-up shown";
  // The second of the two items, in the lower half: under the pointer its
  // help goes on the message line, which was empty.
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(p->display(), popup, &a));
  const Window message = band_window(*p, 0);
  ASSERT_NE(message, 0u);
  EXPECT_EQ(ink_on_own_paper(p->display(), message), 0) << "an empty message line first";
  ASSERT_TRUE(p->server().xdotool(
      {"mousemove", "--window", std::to_string(popup), std::to_string(a.width / 2), std::to_string(a.height * 3 / 4)}));
  EXPECT_TRUE(xtest::eventually([&] { return ink_on_own_paper(p->display(), message) > 20; }, 5s))
      << "the item's help on the message line";
  ASSERT_TRUE(p->server().click(popup, a.width / 2, a.height * 3 / 4));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("tracked"), "0") << r.describe();
  EXPECT_EQ(r.note("chosen"), "second") << r.describe();
  EXPECT_EQ(open_popup(p->display()), 0u) << "the pop-up closed";
}

// The colour most of a row of a window shows (an item's paper: the text
// takes less); ~0 when it cannot be read.
unsigned long row_paper(Display* d, Window w, int y) {
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.width < 16) return ~0ul;
  const xtest::Image im = xtest::read_image(d, w, 4, y, a.width - 8, 1);
  if (!im) return ~0ul;
  std::vector<unsigned long> px;
  for (int x = 0; x < a.width - 8; ++x) px.push_back(XGetPixel(im.get(), x, 0) & 0xFFFFFF);
  std::sort(px.begin(), px.end());
  unsigned long best = ~0ul;
  size_t best_n = 0;
  for (size_t i = 0; i < px.size();) {
    size_t j = i;
    while (j < px.size() && px[j] == px[i]) ++j;
    if (j - i > best_n) best_n = j - i, best = px[i];
    i = j;
  }
  return best;
}

// A pop-up menu of two items that the binding of `event` (a right-button
// event in the editor window) opens at (400, 300) of the screen for the
// right button; the second item notes "chosen" and ends the editor. The
// probe notes "menu" once the menu is made.
std::unique_ptr<Probe> start_popup_probe(const std::string& event) {
  return start({.source = R"(
menu "probe-popup"
  item "&First" "probe-first" help "What the first does"
  item "&Second" "probe-second" help "What the second does"
end

global probe-menu = "0"

command probe-second()
  push_const "chosen"
  push_const "second"
  call_link 2, note
  exit 0
  return
end

command probe-open(x, y)
  push_const "2"
  push_var $probe-menu
  push_const "2"
  push_const "400"
  push_const "300"
  with_object 4
  show_popup_menu 4
  push_const "tracked"
  push_var $rc
  call_link 2, note
  return
end

private probe()
  push_const "2"
  push_const "probe-popup"
  find_index 1
  push_const "P"
  with_object 2
  load_menu 2
  assign $probe-menu
  push_const "menu"
  push_var $probe-menu
  call_link 2, note
  return
end

bind "default-keys" )" + event +
                          R"( probe-open
)",
                .files = {{"a.txt", "a\n"}},
                .args = {"a.txt"}});
}

// The rows of the two items of an open pop-up, a quarter and three
// quarters down.
struct PopupRows {
  Window popup = 0;
  int width = 0, first = 0, second = 0;
};
PopupRows popup_rows(Display* d) {
  PopupRows r;
  XWindowAttributes a{};
  if (!xtest::eventually([&] { return (r.popup = open_popup(d)) != 0; }, 10s) || !XGetWindowAttributes(d, r.popup, &a))
    return PopupRows{};
  r.width = a.width;
  r.first = a.height / 4;
  r.second = a.height * 3 / 4;
  return r;
}

// Opened on the right button's release, the button is up: nothing is
// highlighted until the pointer comes, then the highlight follows the
// pointer from item to item with no button down, and a click chooses.
TEST(ProbeDisplay, APopupOpenedOnAButtonReleaseFollowsThePointer) {
  auto p = start_popup_probe("RBUTTON-UP");
  ASSERT_TRUE(p);
  const std::optional<std::string> menu = p->wait_note("menu");
  ASSERT_TRUE(menu) << p->finish(1s).describe();
  ASSERT_GT(std::stol(*menu), 0) << "no menu was made";
  Display* d = p->display();
  // The right button in the editor window, away from where the menu opens.
  const Window client = largest_child(d, largest_child(d, p->frame()));
  ASSERT_NE(client, 0u);
  ASSERT_TRUE(p->server().sync(p->frame()));
  ASSERT_TRUE(p->server().click(client, 40, 40, 3));
  const PopupRows m = popup_rows(d);
  ASSERT_NE(m.popup, 0u) << p->finish(1s).describe();
  auto paper = [&](int y) { return row_paper(d, m.popup, y); };
  // Over the first item: its row turns to the highlight.
  ASSERT_TRUE(p->server().move_pointer(m.popup, m.width / 2, m.first));
  ASSERT_TRUE(xtest::eventually([&] { return paper(m.first) != paper(m.second); }, 5s))
      << "the item under the pointer is not highlighted";
  const unsigned long lit = paper(m.first), plain = paper(m.second);
  // Over the second, with no button down: the highlight goes with it.
  ASSERT_TRUE(p->server().move_pointer(m.popup, m.width / 2, m.second));
  EXPECT_TRUE(xtest::eventually([&] { return paper(m.second) == lit && paper(m.first) == plain; }, 5s))
      << "the highlight stayed on the first item";
  ASSERT_TRUE(p->server().click(m.popup, m.width / 2, m.second));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("tracked"), "0") << r.describe();
  EXPECT_EQ(r.note("chosen"), "second") << r.describe();
}

// Opened on the right button's press, the button is down: the menu starts
// on its first item before the pointer moves; the release over no item
// leaves it open, and the keys go on from the first item.
TEST(ProbeDisplay, APopupOpenedOnAButtonPressStartsOnItsFirstItem) {
  auto p = start_popup_probe("RBUTTON-DOWN");
  ASSERT_TRUE(p);
  const std::optional<std::string> menu = p->wait_note("menu");
  ASSERT_TRUE(menu) << p->finish(1s).describe();
  ASSERT_GT(std::stol(*menu), 0) << "no menu was made";
  Display* d = p->display();
  const Window client = largest_child(d, largest_child(d, p->frame()));
  ASSERT_NE(client, 0u);
  ASSERT_TRUE(p->server().sync(p->frame()));
  ASSERT_TRUE(p->server().move_pointer(client, 40, 40));
  ASSERT_TRUE(p->server().xdotool({"mousedown", "3"}));
  const PopupRows m = popup_rows(d);
  ASSERT_NE(m.popup, 0u) << p->finish(1s).describe();
  auto paper = [&](int y) { return row_paper(d, m.popup, y); };
  EXPECT_TRUE(xtest::eventually([&] { return paper(m.first) != paper(m.second); }, 5s))
      << "the first item is not highlighted";
  ASSERT_TRUE(p->server().xdotool({"mouseup", "3"}));
  ASSERT_TRUE(p->server().keys({"Down", "Return"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("tracked"), "0") << r.describe();
  EXPECT_EQ(r.note("chosen"), "second") << r.describe();
}

// A larger font of the status line lays the bands out again at once: the
// status line grows while the macro still runs.
TEST(ProbeDisplay, ANewStatusLineFontLaysTheBandsOutAgain) {
  auto p = start({.source = std::string(kSpinUntil) + R"(
private probe()
  push_const "before"
  push_const "1"
  call_link 2, note
  push_const "go"
  call_link 1, spin-until
  push_const "5"
  push_const "Helvetica,18,0"
  default_font 2
  pop
  push_const "set"
  push_const "1"
  call_link 2, note
  push_const "done"
  call_link 1, spin-until
  exit 0
  return
end
)",
                  .files = {{"a.txt", "a\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("before")) << p->notes();
  int before = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (before = status_line_height(*p)) > 0; }, 10s));
  std::ofstream(p->path("go")) << "go";
  ASSERT_TRUE(p->wait_note("set")) << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return status_line_height(*p) > before; }, 5s))
      << "the status line stayed " << before << " pixels high";
  std::ofstream(p->path("done")) << "done";
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

// The value boxes of the status line as the screen shows them, left to
// right: along the band's middle row, right of the command line's field, a
// box starts at its dark bevel (0x808080) and ends at its white one. With
// each box, the rightmost black column of its text (-1 when it has none).
struct ValueBox {
  int left = 0, right = 0, last_ink = -1;
};
std::optional<std::vector<ValueBox>> value_boxes(Display* d, Window status) {
  XWindowAttributes a{};
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  int from = 0;  // right of the command line's field
  if (!status || !XGetWindowAttributes(d, status, &a) || !XQueryTree(d, status, &root, &parent, &kids, &n))
    return std::nullopt;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes k{};
    if (XGetWindowAttributes(d, kids[i], &k)) from = std::max(from, k.x + k.width);
  }
  if (kids) XFree(kids);
  const xtest::Image image = xtest::try_read_image(d, status, 0, 0, a.width, a.height);
  XImage* im = image.get();
  if (!im) return std::nullopt;  // laid out again meanwhile: read again
  auto at = [&](int x, int y) { return XGetPixel(im, x, y) & 0xFFFFFF; };
  std::vector<ValueBox> boxes;
  const int mid = a.height / 2;
  for (int x = from; x < a.width; ++x) {
    if (at(x, mid) == 0x808080 && (boxes.empty() || boxes.back().right > 0)) boxes.push_back({x, 0, -1});
    if (at(x, mid) == 0xFFFFFF && !boxes.empty() && boxes.back().right == 0) boxes.back().right = x;
  }
  for (ValueBox& b : boxes)
    for (int x = b.left + 1; x < b.right; ++x)
      for (int y = 1; y < a.height - 1; ++y)
        if (at(x, y) == 0) b.last_ink = x;
  return boxes;
}

// An eight-digit line number fits its box, and the insert box, last of the
// four, keeps its whole bevel inside the band: each text ends two columns of
// paper before its box's right edge.
TEST(ProbeDisplay, TheStatusBoxesHoldAnEightDigitLineAndEndInsideTheBand) {
  auto p = start({.source = "\n" + probe::quit_proc() + R"(
private probe()
  push_const "go-to-line 12345678"
  execute
  push_const "line"
  property_get_current "line"
  call_link 2, note
  return
end

bind "default-keys" F12 probe-quit
)",
                  .files = {{"many.txt", std::string(12345680, '\n')}},
                  .args = {"many.txt"}});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("line", 20s), "12345678") << p->notes();
  Display* d = p->display();
  std::optional<std::vector<ValueBox>> boxes;
  int band = 0;
  // Eight digits drawn: at least 40 pixels of the line box hold ink.
  ASSERT_TRUE(xtest::eventually(
      [&] {
        const Window status = band_window(*p, 1);
        XWindowAttributes a{};
        band = status && XGetWindowAttributes(d, status, &a) ? a.width : 0;
        boxes = value_boxes(d, status);
        return boxes && boxes->size() == 4 && (*boxes)[0].last_ink > (*boxes)[0].left + 40;
      },
      10s))
      << "the status line's four boxes with the line number: " << (boxes ? boxes->size() : 0);
  const char* names[] = {"line", "column", "mode", "insert"};
  for (size_t i = 0; i < 4; ++i) {
    const ValueBox& b = (*boxes)[i];
    EXPECT_GT(b.last_ink, b.left) << names[i] << " shows its value";
    EXPECT_LE(b.last_ink, b.right - 3) << names[i] << ": the text runs into the box's right edge at " << b.right;
  }
  EXPECT_LT((*boxes)[3].right, band - 1) << "the insert box's right edge, band " << band << " wide";
  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

// The text store cannot spill (every place it may put its spill file is
// refused) once its page cache is tiny, so an insert fails inside the text
// engine, which reports the failure on its way up. The user sees one box;
// the macro stops once: the loop ends at that insert, the catch block takes
// the code once, and what follows the block runs.
TEST(ProbeDisplay, ATextEngineFailureShowsOneBoxAndStopsTheMacroOnce) {
  auto p = start({.source = R"(
global probe-n = "0"

private probe()
  push_const "/proc"
  chdir 1
  push_const "/proc"
  spill_dir 1
  pop
  push_const "24"
  cache_size 1
  pop
  catch_begin
  push_var $rc
  push_const "0"
  num_ne
  jump_if_true @caught
fill:
  incr $probe-n
  push_const "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
  insert_line
  push_var $probe-n
  push_const "400"
  num_lt
  jump_if_true @fill
  catch_end
  push_const "filled"
  push_var $probe-n
  call_link 2, note
caught:
  push_const "caught"
  push_var $rc
  call_link 2, note
  push_const "lines"
  push_var $probe-n
  call_link 2, note
  push_const "32767"
  cache_size 1
  pop
  push_const "after"
  push_const "1"
  call_link 2, note
  save 0
  push_const "save"
  push_var $rc
  call_link 2, note
  exit 0
  return
end
)",
                  .files = {{"big.txt", "first\n"}},
                  .args = {"big.txt"},
                  .env = {"TMP=/proc"}});
  ASSERT_TRUE(p);
  const Window box = p->wait_window("Zorvex", 20s);
  ASSERT_NE(box, 0u) << "shown: " << testing::PrintToString(p->shown_titles()) << "\n" << p->notes();
  ASSERT_TRUE(p->keys(box, {"Return"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << "a second box? " << r.describe();
  EXPECT_FALSE(r.note("filled")) << "the loop went on past the failure: " << r.describe();
  const std::optional<std::string> caught = r.note("caught");
  ASSERT_TRUE(caught) << r.describe();
  EXPECT_LT(std::stoi(*caught), 0) << "the catch block took the code: " << r.describe();
  const std::optional<std::string> lines = r.note("lines");
  ASSERT_TRUE(lines) << r.describe();
  EXPECT_GT(std::stoi(*lines), 1) << r.describe();
  EXPECT_LT(std::stoi(*lines), 400) << r.describe();
  EXPECT_EQ(r.note("after"), "1") << "stopped once, not past the catch block: " << r.describe();
  // What went in before the failure is saved whole.
  EXPECT_EQ(r.note("save"), "0") << r.describe();
  const std::string saved = probe::slurp(p->path("big.txt"));
  EXPECT_EQ(saved.rfind("first\n", 0), 0u) << saved.substr(0, 200);
  EXPECT_GE(saved.size(), 6 + (std::stoul(*lines) - 1) * 1001) << "every line inserted before the failure";
}

// A move down brings a line from below the window to the row the scroll
// margin (two rows at start-up) leaves above the window's bottom edge. (Go
// to line centres its line instead: GoToLineProbe.)
TEST(ProbeDisplay, AMoveDownLeavesTheScrollMarginBelowTheLine) {
  std::string hundred;
  for (int i = 1; i <= 100; ++i) hundred += "line " + std::to_string(i) + "\n";
  auto p = start({.source = R"(
private probe()
  push_const "go-to-line 1"
  execute
  push_const "49"
  cursor_down 1
  push_const "row"
  property_get_current "cursor-row"
  call_link 2, note
  push_const "rows"
  property_get_current "rows"
  call_link 2, note
  push_const "style"
  scroll_style 0
  call_link 2, note
  exit 0
  return
end
)",
                  .files = {{"hundred.txt", hundred}},
                  .args = {"hundred.txt"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("style"), "S 2") << r.describe();
  const int rows = std::stoi(r.note("rows").value_or("0"));
  ASSERT_GT(rows, 6) << r.describe();
  ASSERT_LT(rows, 48) << "line 50 starts below the window: " << r.describe();
  const int row = std::stoi(r.note("row").value_or("-1"));
  EXPECT_EQ(row, rows - 3) << r.describe();
}

// Scroll style 'C' centres: go to line puts a line from below on the
// window's middle row, and a cursor that leaves the text area sideways
// ends up near the middle of the area, from the right and from the left.
// Style 'S' moves the area just enough. A search centres the line it finds
// whatever the style.
TEST(ProbeDisplay, ScrollStyleCCentresTheCursorAcrossAndDown) {
  std::string text = "first\n" + std::string(400, 'x') + "\n";
  for (int i = 3; i <= 100; ++i) text += (i == 80 ? "target " : "line ") + std::to_string(i) + "\n";
  auto p = start({.source = R"(
; Under a style: the cursor to the line's column 1, then to 361 and to 121,
; noting the first column shown after each.
private across(style)
  push_var $style
  scroll_style 1
  pop
  push_const "1"
  property_set_current "column"
  refresh 0
  push_const "361"
  property_set_current "column"
  refresh 0
  push_var $style
  push_const " right"
  concat
  property_get_current "h-offset"
  call_link 2, note
  push_const "121"
  property_set_current "column"
  refresh 0
  push_var $style
  push_const " left"
  concat
  property_get_current "h-offset"
  call_link 2, note
  return
end

private probe()
  push_const "cw"
  property_get_current "char-width"
  call_link 2, note
  push_const "columns"
  property_get_current "columns"
  call_link 2, note
  push_const "rows"
  property_get_current "rows"
  call_link 2, note
  push_const "go-to-line 2"
  execute
  push_const "S 2"
  call_link 1, across
  push_const "C 2"
  call_link 1, across
  push_const "go-to-line 50"
  execute
  push_const "goto row"
  property_get_current "cursor-row"
  call_link 2, note
  push_const "S 2"
  scroll_style 1
  pop
  push_const "go-to-line 1"
  execute
  push_const "search-for target"
  execute
  push_const "search row"
  property_get_current "cursor-row"
  call_link 2, note
  push_const "search line"
  property_get_current "line"
  call_link 2, note
  exit 0
  return
end
)",
                  .files = {{"wide.txt", text}},
                  .args = {"wide.txt"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  auto num = [&](const std::string& key) { return std::stoi(r.note(key).value_or("-1000")); };
  const int cw = num("cw"), cols = num("columns"), rows = num("rows");
  ASSERT_GT(cw, 0) << r.describe();
  ASSERT_GT(cols, 20) << r.describe();
  ASSERT_LT(cols, 200) << "column 121 must lie left of the area that shows column 361: " << r.describe();
  ASSERT_GT(rows, 6) << r.describe();
  ASSERT_LT(rows, 48) << "line 50 starts below the window: " << r.describe();
  // The cursor's place in the text area, in cells, for a noted offset.
  auto screen_col = [&](const std::string& key, int column) {
    const int off = num(key);
    EXPECT_EQ(off % cw, 0) << key << " scrolls by whole cells: " << r.describe();
    return column - off / cw;
  };
  EXPECT_EQ(screen_col("S 2 right", 360), cols - 1) << "just enough: the last column: " << r.describe();
  EXPECT_EQ(screen_col("S 2 left", 120), 0) << "just enough: the first column: " << r.describe();
  EXPECT_NEAR(screen_col("C 2 right", 360), cols / 2, 1) << r.describe();
  EXPECT_NEAR(screen_col("C 2 left", 120), cols / 2, 1) << r.describe();
  EXPECT_EQ(num("goto row"), rows / 2) << r.describe();
  EXPECT_EQ(num("search line"), 80) << r.describe();
  EXPECT_EQ(num("search row"), rows / 2) << "a search centres what it finds: " << r.describe();
}

// A buffer's glyph table (its "char-table") changes what each byte shows
// as, not the text: with 'x' shown as a blank a page of x's leaves no ink,
// the line still reads x's, and clearing the table brings the ink back.
TEST(ProbeDisplay, TheBuffersGlyphTableChangesWhatTheBytesShowAs) {
  const std::string table = glyph_table_showing('x', ' ');
  std::string page = "top\n";
  for (int i = 0; i < 60; ++i) page += std::string(70, 'x') + "\n";
  auto p = start({.source = std::string(kSpinUntil) + R"(
private probe()
  var text
  push_const "before"
  push_const "1"
  call_link 2, note
  push_const "go"
  call_link 1, spin-until
  push_const ")" + table + R"("
  property_set_current "char-table"
  refresh 0
  push_const "table"
  property_get_current "char-table"
  length
  call_link 2, note
  push_const "go-to-line 2"
  execute
  get_line $text
  push_const "line"
  push_var $text
  call_link 2, note
  push_const "clear"
  call_link 1, spin-until
  push_const ""
  property_set_current "char-table"
  refresh 0
  push_const "cleared"
  property_get_current "char-table"
  call_link 2, note
  push_const "done"
  call_link 1, spin-until
  exit 0
  return
end
)",
                  .files = {{"xs.txt", page}},
                  .args = {"xs.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("before")) << p->notes();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(p->display(), frame, &a));
  // The left quarter of the frame's middle band: x's only.
  auto ink = [&] { return ink_in_box(p->display(), frame, 4, a.height / 3, a.width / 4, 2 * a.height / 3); };
  ASSERT_TRUE(xtest::eventually([&] { return ink() > 200; }, 10s)) << "the x's show: " << ink();
  std::ofstream(p->path("go")) << "go";
  ASSERT_TRUE(p->wait_note("line")) << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return ink() == 0; }, 5s)) << "the x's show as blanks: " << ink();
  EXPECT_EQ(p->note("table"), "256");
  EXPECT_EQ(p->note("line"), std::string(70, 'x')) << "the text stays";
  std::ofstream(p->path("clear")) << "clear";
  ASSERT_TRUE(p->wait_note("cleared")) << p->notes();
  EXPECT_EQ(p->note("cleared"), "");
  EXPECT_TRUE(xtest::eventually([&] { return ink() > 200; }, 5s)) << "the x's again: " << ink();
  std::ofstream(p->path("done")) << "done";
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

// How a buffer's tabs show: expanded to blanks, one column each, or
// expanded with the tab in its first column. A glyph table showing the tab
// byte as 'x' makes each tab drawn visible: none while expanded to blanks,
// eight side by side at the left while one column each, one at every eighth
// column while shown. The text keeps its tabs throughout.
TEST(ProbeDisplay, TabsShowExpandedAsOneColumnOrInTheirFirstColumn) {
  const std::string table = glyph_table_showing('\t', 'x');
  std::string page = "top\n";
  for (int i = 0; i < 60; ++i) page += std::string(8, '\t') + "\n";
  // Each step ("@" the switch's value): the switch set, the screen redrawn,
  // the switch and the line noted, then a wait for the test's go-ahead.
  const std::string step = R"(
  push_const "@"
  property_set_current "tabs-shown"
  refresh 0
  push_const "go-to-line 2"
  execute
  get_line $text
  push_const "line @"
  push_var $text
  call_link 2, note
  push_const "mode @"
  property_get_current "tabs-shown"
  call_link 2, note
  push_const "go @"
  call_link 1, spin-until)";
  std::string source = std::string(kSpinUntil) + "private probe()\n  var text\n  push_const \"" + table +
                       "\"\n  property_set_current \"char-table\"";
  for (const char mode : {'0', '1', '2'}) {
    std::string s = step;
    std::replace(s.begin(), s.end(), '@', mode);
    source += s;
  }
  source += "\n  exit 0\n  return\nend\n";
  auto p = start({.source = source, .files = {{"tabs.txt", page}}, .args = {"tabs.txt"}});
  ASSERT_TRUE(p);
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(p->display(), frame, &a));
  // Ink over the frame's middle band: near the left edge (the first eight
  // columns and the window's edges), and from column sixteen on.
  auto left = [&] { return ink_in_box(p->display(), frame, 4, a.height / 3, 80, 2 * a.height / 3); };
  auto right = [&] { return ink_in_box(p->display(), frame, 120, a.height / 3, a.width / 2, 2 * a.height / 3); };
  struct Want {
    const char* mode;
    bool left, right;
  };
  for (const Want& w : {Want{"0", false, false}, Want{"1", true, false}, Want{"2", true, true}}) {
    SCOPED_TRACE(std::string("tabs-shown ") + w.mode);
    ASSERT_TRUE(p->wait_note(std::string("mode ") + w.mode)) << p->notes();
    EXPECT_EQ(p->note(std::string("mode ") + w.mode), w.mode);
    EXPECT_EQ(p->note(std::string("line ") + w.mode), std::string(8, '\t')) << "the text keeps its tabs";
    // The macro spins meanwhile, so the editor cannot answer a sync: wait
    // for the screen to show the step.
    EXPECT_TRUE(xtest::eventually([&] { return (left() > 100) == w.left && (right() > 100) == w.right; }, 5s))
        << left() << " left, " << right() << " right";
    if (!w.left) {
      EXPECT_EQ(left(), 0);
    }
    if (!w.right) {
      EXPECT_EQ(right(), 0);
    }
    std::ofstream(p->path(std::string("go ") + w.mode)) << "go";
  }
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

// With the editor window disabled and no form about, nothing takes input:
// the refresh after the macro runs "-on-disabled" as the front editor
// window, which enables itself again; it ran once, and the keys reach the
// editor after it. A refresh the macro asks for itself raises nothing.
TEST(ProbeDisplay, ADisabledEditorWindowRaisesOnDisabledOnce) {
  auto p = start({.source = R"(
global times = "0"
global inside = ""

proc -on-disabled()
  push_var $times
  push_const "1"
  add
  assign $times
  current_window_id
  assign $inside
  push_const "1"
  property_set_current "enabled"
  push_const "raised"
  push_var $times
  call_link 2, note
  return
end

proc probe-quit()
  push_const "times"
  push_var $times
  call_link 2, note
  push_const "inside"
  push_var $inside
  call_link 2, note
  exit 0
  return
end

private probe()
  push_const "editor"
  current_window_id
  call_link 2, note
  push_const "0"
  property_set_current "enabled"
  refresh 0
  push_const "during"
  push_var $times
  call_link 2, note
  return
end

bind "default-keys" F12 probe-quit
)",
                  .files = {{"a.txt", "a\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("raised")) << p->notes();
  EXPECT_EQ(p->note("during"), "0") << "not from the macro's own refresh";
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("times"), "1") << r.describe();
  EXPECT_EQ(r.note("inside"), r.note("editor")) << "run as the front editor window: " << r.describe();
}

// A message on the message line goes at the next key; a sticky one stays
// through the keys that follow, until another message replaces it. F7
// notes what the line holds once the key that ran it was dispatched.
TEST(ProbeDisplay, AStickyMessageSurvivesTheNextKeysAPlainOneDoesNot) {
  auto p = start({.source = R"(
proc probe-plain()
  push_const "plain words"
  message
  return
end

proc probe-sticky()
  push_const "kept words"
  sticky_message
  return
end

proc probe-look()
  incr $probe-looks
  push_const "look"
  push_var $probe-looks
  push_const " "
  concat
  get_message 0
  concat
  call_link 2, note
  return
end

)" + probe::quit_proc() + R"(
global probe-looks = "0"

private probe()
)" + probe::note_ready() + R"(  return
end

bind "default-keys" F5 probe-plain
bind "default-keys" F6 probe-sticky
bind "default-keys" F7 probe-look
bind "default-keys" F12 probe-quit
)",
                  .files = {{"a.txt", "abcdef\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->notes();
  Display* d = p->display();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  struct Step {
    std::vector<std::string> keys;
    const char* look;  // the F7 note, "" when none is asked
    bool shown;        // the message line shows text afterwards
  };
  const Step steps[] = {
      {{"F5"}, "", true},          {{"Right", "F7"}, "1 ", false},
      {{"F6"}, "", true},          {{"Right", "Right", "F7"}, "2 kept words", true},
      {{"F5", "F7"}, "3 ", false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.keys.front() + " .. " + s.keys.back());
    ASSERT_TRUE(p->keys(frame, s.keys));
    if (*s.look) {
      EXPECT_TRUE(xtest::eventually([&] { return p->note("look") == s.look; }, 5s)) << p->notes();
    }
    int ink = -1;
    EXPECT_TRUE(xtest::eventually([&] { return ((ink = ink_on_own_paper(d, band_window(*p, 0))) > 0) == s.shown; }, 5s))
        << "ink on the message line: " << ink;
  }
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

// The message line's font (4) and the command line's (6) are applied at
// once: the text each shows is drawn again in the larger font, and so
// reaches further right, while the macro still runs.
TEST(ProbeDisplay, NewMessageAndCommandLineFontsTakeEffectAtOnce) {
  struct Case {
    const char* id;
    const char* what;
    const char* show;  // macro lines that put a text there
    std::function<Window(Probe&)> window;
  };
  const Case cases[] = {
      {"4", "the message line", "  push_const \"Some words\"\n  message\n", [](Probe& p) { return band_window(p, 0); }},
      {"6", "the command line",
       "  focus_cmdline\n  push_const \"some words\"\n  set_ctl_text 1\n  push_const \"W\"\n  refresh 1\n",
       [](Probe& p) {
         Window root = 0, parent = 0, *kids = nullptr;
         unsigned n = 0;
         const Window status = band_window(p, 1);
         if (!status || !XQueryTree(p.display(), status, &root, &parent, &kids, &n)) return Window(0);
         const Window first = n > 0 ? kids[0] : 0;
         if (kids) XFree(kids);
         return first;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = start({.source = std::string(kSpinUntil) + R"(
private probe()
  var font
)" + c.show + R"(
  push_const "before"
  push_const "1"
  call_link 2, note
  push_const "go"
  call_link 1, spin-until
  push_const ")" + c.id + R"("
  push_const "Helvetica,24,0"
  default_font 2
  assign $font
  push_const "font"
  push_var $font
  call_link 2, note
  push_const "done"
  call_link 1, spin-until
  exit 0
  return
end
)",
                    .files = {{"a.txt", "a\n"}},
                    .args = {"a.txt"}});
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->wait_note("before")) << p->notes();
    int before = -1;
    ASSERT_TRUE(xtest::eventually([&] { return (before = ink_right_end(p->display(), c.window(*p))) > 4; }, 10s))
        << "the text shows: " << before;
    std::ofstream(p->path("go")) << "go";
    ASSERT_TRUE(p->wait_note("font")) << p->notes();
    EXPECT_EQ(p->note("font"), "Helvetica,24,0,");
    int after = -1;
    EXPECT_TRUE(xtest::eventually([&] { return (after = ink_right_end(p->display(), c.window(*p))) > before + 8; }, 5s))
        << c.what << ": the text ended at " << before << ", then at " << after;
    std::ofstream(p->path("done")) << "done";
    const ProbeResult r = p->finish();
    EXPECT_TRUE(r.ended) << r.describe();
  }
}

// A larger font of the command line lays it out again at once: its field
// takes the height of a line in the new font, and the status band grows to
// hold it, while the macro still runs.
TEST(ProbeDisplay, ALargerCommandLineFontMakesItsFieldAndBandTaller) {
  auto p = start({.source = std::string(kSpinUntil) + R"(
private probe()
  push_const "before"
  push_const "1"
  call_link 2, note
  push_const "go"
  call_link 1, spin-until
  push_const "6"
  push_const "Helvetica,24,0"
  default_font 2
  pop
  push_const "set"
  push_const "1"
  call_link 2, note
  push_const "done"
  call_link 1, spin-until
  exit 0
  return
end
)",
                  .files = {{"a.txt", "a\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("before")) << p->notes();
  Display* d = p->display();
  // The status band and the command line's field, its first child.
  struct Field {
    int band = 0, top = 0, height = 0;
  };
  auto field = [&]() -> Field {
    const Window status = band_window(*p, 1);
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!status || !XQueryTree(d, status, &root, &parent, &kids, &n)) return {};
    const Window first = n > 0 ? kids[0] : 0;
    if (kids) XFree(kids);
    XWindowAttributes a{};
    if (!first || !XGetWindowAttributes(d, first, &a)) return {};
    return {height_of(d, status), a.y, a.height};
  };
  Field before;
  ASSERT_TRUE(xtest::eventually([&] { return (before = field()).height > 0; }, 10s));
  std::ofstream(p->path("go")) << "go";
  ASSERT_TRUE(p->wait_note("set")) << p->notes();
  Field after;
  // A line of 24 points is some 13 pixels taller than one of 10 at the
  // server's 100 dots an inch.
  EXPECT_TRUE(xtest::eventually([&] { return (after = field()).height >= before.height + 10; }, 5s))
      << "the field was " << before.height << " pixels high, then " << after.height;
  EXPECT_EQ(after.top, before.top) << "the field keeps its place";
  EXPECT_GT(after.band, before.band);
  EXPECT_LE(after.top + after.height, after.band) << "the field lies inside its band";
  std::ofstream(p->path("done")) << "done";
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

// The ink of a text as the menus draw it: their font is the server's
// "fixed" while no macro sets one. Rows from the font's top to one below
// the baseline (the mnemonic's underline lies lower), columns across the
// text's width.
struct TextInk {
  int width = 0, height = 0;
  std::vector<bool> ink;
  bool at(int x, int y) const { return ink[static_cast<size_t>(y * width + x)]; }
};
TextInk text_ink(Display* d, const std::string& text) {
  TextInk t;
  XFontStruct* fs = XLoadQueryFont(d, "fixed");
  if (!fs) return t;
  t.width = XTextWidth(fs, text.data(), static_cast<int>(text.size()));
  t.height = fs->ascent + 2;
  const int screen = DefaultScreen(d);
  const Pixmap pm = XCreatePixmap(d, DefaultRootWindow(d), static_cast<unsigned>(t.width),
                                  static_cast<unsigned>(t.height), static_cast<unsigned>(DefaultDepth(d, screen)));
  const GC gc = XCreateGC(d, pm, 0, nullptr);
  XSetForeground(d, gc, WhitePixel(d, screen));
  XFillRectangle(d, pm, gc, 0, 0, static_cast<unsigned>(t.width), static_cast<unsigned>(t.height));
  XSetForeground(d, gc, BlackPixel(d, screen));
  XSetFont(d, gc, fs->fid);
  XDrawString(d, pm, gc, 0, fs->ascent, text.data(), static_cast<int>(text.size()));
  if (const xtest::Image im = xtest::read_image(d, pm, 0, 0, t.width, t.height)) {
    for (int y = 0; y < t.height; ++y)
      for (int x = 0; x < t.width; ++x) t.ink.push_back(XGetPixel(im.get(), x, y) != WhitePixel(d, screen));
  }
  XFreeGC(d, gc);
  XFreePixmap(d, pm);
  XFreeFont(d, fs);
  return t;
}

// A window shows the text somewhere with nothing right after it: at some
// place each pixel of the text's box is ink (unlike the paper right of the
// text) exactly where the text has ink, and the next pixels to the right
// are paper.
bool window_shows_text(Display* d, Window w, const TextInk& t) {
  XWindowAttributes a{};
  if (t.ink.empty() || !XGetWindowAttributes(d, w, &a)) return false;
  const xtest::Image im = xtest::read_window(d, w, &a);
  if (!im) return false;
  constexpr int kAfter = 6;
  bool found = false;
  for (int y0 = 0; !found && y0 + t.height <= a.height; ++y0)
    for (int x0 = 0; !found && x0 + t.width + kAfter <= a.width; ++x0) {
      const unsigned long paper = XGetPixel(im.get(), x0 + t.width + 1, y0);
      bool same = true;
      for (int y = 0; same && y < t.height; ++y) {
        for (int x = 0; same && x < t.width; ++x) same = (XGetPixel(im.get(), x0 + x, y0 + y) != paper) == t.at(x, y);
        for (int x = t.width; same && x < t.width + kAfter; ++x) same = XGetPixel(im.get(), x0 + x, y0 + y) == paper;
      }
      found = same;
    }
  return found;
}

// The Window menu names each editor window by its file, the path shortened
// to the length of option W: the directories after the first give way to
// "..", as few as that length allows, and at the least only the file name
// follows. Opened with Alt+W and read back from the screen.
TEST(ProbeDisplay, TheWindowMenuShowsEachWindowsPathShortenedByOptionW) {
  // The probe's files lie in <temporary directory>/zvx-probe-XXXXXX/<its directory>:
  // the first directory of that path stays, and at least the probe's own
  // directory gives way.
  const std::string root = zvxtest::temp_root();
  const std::string first = "/" + root.substr(1, root.find('/', 1) - 1);
  const char* const files[] = {"aaaa/bbbb/one.txt", "aaaa/bbbb/two.txt"};
  const std::string own = std::string(probe::Probe::kDirName) + "/aaaa/bbbb/";
  struct Case {
    size_t limit;      // option W
    const char* kept;  // what follows the ".." of each file, its name left out
  };
  const Case cases[] = {
      {(first + "/../" + own + "one.txt").size(), own.c_str()},
      {(first + "/../bbbb/one.txt").size(), "bbbb/"},
      {1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    std::string source = "\n" + probe::quit_proc() + R"(
private probe()
  push_const "W"
  push_const ")" + std::to_string(c.limit) +
                         R"("
  editor_option 2
  pop
)";
    for (const char* f : files) source += "  push_const \"+i " + std::string(f) + "\"\n  edit\n";  // a new window
    source += probe::note_ready() + R"(  return
end

bind "default-keys" F12 probe-quit
)";
    auto p =
        start({.source = source, .files = {{"a.txt", "a\n"}, {files[0], "1\n"}, {files[1], "2\n"}}, .args = {"a.txt"}});
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->wait_note("ready")) << p->finish(1s).describe();
    ASSERT_EQ(p->dir().rfind(first + "/", 0), 0u) << p->dir();
    const Window frame = p->frame();
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(p->keys(frame, {"alt+w"}));
    Window popup = 0;
    ASSERT_TRUE(xtest::eventually([&] { return (popup = open_popup(p->display())) != 0; }, 10s)) << "no Window menu";
    // a.txt's window is the first entry; the others follow as they opened.
    for (size_t k = 0; k < std::size(files); ++k) {
      const std::string digit = std::to_string(k + 2);
      const std::string whole = p->path(files[k]);
      const std::string shown = first + "/../" + c.kept + whole.substr(whole.rfind('/') + 1);
      EXPECT_TRUE(xtest::eventually(
          [&] { return window_shows_text(p->display(), popup, text_ink(p->display(), digit + "  " + shown)); }, 5s))
          << "entry " << digit << ": " << shown;
      EXPECT_FALSE(window_shows_text(p->display(), popup, text_ink(p->display(), digit + "  " + whole))) << whole;
    }
    // Its digit chooses the window in front: the menu closes.
    ASSERT_TRUE(p->keys(frame, {"3"}));
    ASSERT_TRUE(xtest::eventually([&] { return open_popup(p->display()) == 0; }, 5s));
    ASSERT_TRUE(p->keys(frame, {"F12"}));
    const ProbeResult r = p->finish();
    EXPECT_TRUE(r.ended) << r.describe();
  }
}

// ---- colour coding, display settings, tab stops and text controls ----

// Colours as the `color` built-in takes them (0x00BBGGRR, in decimal) and
// as the screen shows them (0x00RRGGBB).
struct Ink {
  const char* bgr;
  unsigned long rgb;
};
constexpr Ink kRed{"255", 0xFF0000}, kGreen{"65280", 0x00FF00}, kBlue{"16711680", 0x0000FF},
    kMagenta{"16711935", 0xFF00FF}, kYellow{"65535", 0xFFFF00}, kCyan{"16776960", 0x00FFFF},
    kPale{"16769248", 0xE0E0FF};

// Where a colour lies in a window: its first and last rows, its leftmost
// column and how many pixels have it (first -1: none).
struct Spread {
  int first = -1, last = -1, left = -1, right = -1, count = 0;
  bool read = false;  // the pixels were read: a count of 0 means none there
};
Spread spread_of(Display* d, Window w, unsigned long rgb, int x0 = 0, int x1 = -1, int y0 = 0) {
  Spread s;
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a)) return s;
  if (x1 < 0 || x1 > a.width) x1 = a.width;
  if (x1 <= x0 || y0 >= a.height || a.map_state != IsViewable) return s;
  // One try: a window unmapped or resized since its attributes were read
  // stays unreadable at that size, so the caller's wait looks again from
  // the start (the pane, its size) rather than retrying a stale read.
  const xtest::Image im = xtest::try_read_image(d, w, x0, 0, x1 - x0, a.height);
  if (!im) return s;
  s.read = true;
  for (int y = y0; y < a.height; ++y)
    for (int x = 0; x < x1 - x0; ++x)
      if ((XGetPixel(im.get(), x, y) & 0xFFFFFF) == rgb) {
        if (s.first < 0) s.first = y;
        s.last = y;
        if (s.left < 0 || x + x0 < s.left) s.left = x + x0;
        s.right = std::max(s.right, x + x0);
        ++s.count;
      }
  return s;
}

// The colour most pixels of a window have.
std::optional<unsigned long> dominant_colour(Display* d, Window w) {
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.width < 1 || a.height < 1) return std::nullopt;
  const xtest::Image im = xtest::read_window(d, w, &a);
  if (!im) return std::nullopt;
  std::vector<std::pair<unsigned long, int>> seen;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long px = XGetPixel(im.get(), x, y) & 0xFFFFFF;
      auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& e) { return e.first == px; });
      if (it == seen.end())
        seen.emplace_back(px, 1);
      else
        ++it->second;
    }
  return std::max_element(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

// The rows of the frame's client the menu bar takes at its top.
constexpr int kBelowMenuBar = 22;

// The frame client's child at its origin: the menu bar at its top and the
// MDI client with the maximised editor window below.
Window editor_pane(Probe& p) {
  Display* d = p.display();
  const Window client = largest_child(d, largest_child(d, p.frame()));
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!client || !XQueryTree(d, client, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    XWindowAttributes a{};
    Window* inner = nullptr;
    unsigned m = 0;
    if (!XGetWindowAttributes(d, kids[i], &a) || a.x != 0 || a.y != 0 || a.map_state != IsViewable) continue;
    if (XQueryTree(d, kids[i], &root, &parent, &inner, &m) && m > 0) found = kids[i];
    if (inner) XFree(inner);
  }
  if (kids) XFree(kids);
  return found;
}
int width_of(Display* d, Window w) {
  XWindowAttributes a{};
  return w && XGetWindowAttributes(d, w, &a) ? a.width : 0;
}

// A macro line that gives colour pair `index` a foreground (and background).
std::string set_pair(int index, const Ink& fg, const Ink* bg = nullptr) {
  std::string s = "  push_const \"" + std::to_string(index) + "\"\n  push_const \"" + fg.bgr + "\"\n";
  if (bg) s += "  push_const \"" + std::string(bg->bgr) + "\"\n";
  return s + "  color " + (bg ? "3" : "2") + "\n  pop\n";
}

// A lexer file whose C section breaks off at a key the parser does not
// know: what came before it (the keyword "int" and the line comment) still
// colours, what comes after ("return") does not. The default macros show
// the error on the message line; the editor goes on colouring.
TEST(ProbeDisplay, ALexerErrorIsShownAndTheEditorColoursWhatItCan) {
  auto p = start({.source = R"(
global probe-seen = ""

proc probe-look()
  push_var $probe-seen
  push_const ""
  str_ne
  jump_if_true @later
  push_const "bad.zlx"
  get_message 0
  pos 2
  push_const "0"
  num_eq
  jump_if_true @later
  get_message 0
  assign $probe-seen
  push_const "shown"
  push_var $probe-seen
  call_link 2, note
later:
  return
end

private slot-at(key, line)
  push_const "go-to-line "
  push_var $line
  concat
  execute
  push_var $key
  push_const "0"
  push_const "G"
  color_coding 2
  call_link 2, note
  return
end

proc probe-quit()
  push_const "int"
  push_const "1"
  call_link 2, slot-at
  push_const "return"
  push_const "2"
  call_link 2, slot-at
  push_const "comment"
  push_const "3"
  call_link 2, slot-at
  exit 0
  return
end

private probe()
)" + set_pair(16, kRed) + set_pair(20, kGreen) +
                            R"(
  push_const "bad.zlx"
  load_lexer_file
  push_const "loaded"
  push_var $rc
  call_link 2, note
  push_const "b.c"
  edit
  push_const "100"
  push_const "probe-look"
  find_index 1
  set_timer 2
  return
end

bind "default-keys" F12 probe-quit
)",
                  .files = {{"a.txt", "a\n"},
                            {"b.c", "int int int\nreturn return\n// comment\n"},
                            {"bad.zlx",
                             "[C]\nIDCHARS=a-z a-z\nCASE-SENSITIVE=Y\nKEYWORDS=int\nLINECOMMENT=//\n"
                             "BOGUS=1\nKEYWORDS=return\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->wait_note("shown", 15s)) << p->notes();
  EXPECT_EQ(p->note("shown"), "bad.zlx: Invalid name in [C]BOGUS=1");
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  // The keyword and the comment show in their colours, the keyword above.
  Spread kw, comment;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        kw = spread_of(p->display(), editor_pane(*p), kRed.rgb);
        comment = spread_of(p->display(), editor_pane(*p), kGreen.rgb);
        return kw.count > 10 && comment.count > 10;
      },
      10s))
      << "keyword " << kw.count << ", comment " << comment.count;
  EXPECT_LT(kw.last, comment.first);
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("loaded"), "0") << r.describe();
  EXPECT_EQ(r.note("int"), "16") << r.describe();
  EXPECT_EQ(r.note("return"), "1") << "the keyword after the error is plain text: " << r.describe();
  EXPECT_EQ(r.note("comment"), "20") << r.describe();
}

// Each colour class reaches the screen in its own slot's colours, one class
// per line: keyword, number, string, comment, preprocessor keyword and the
// first symbol set, top to bottom. A line that ends in a line comment
// keeps the comment's paper to the row's end. A directive written with
// blanks after its "#" colours whole as the directive, and its word,
// also a keyword, not as one.
TEST(ProbeDisplay, TheLexerColoursEachClassOnTheScreen) {
  auto p = start({.source = std::string(R"(
proc probe-quit()
  save 0
  exit 0
  return
end

private probe()
)") + set_pair(16, kRed) + set_pair(18, kGreen) +
                            set_pair(19, kBlue) + set_pair(20, kMagenta, &kPale) + set_pair(21, kYellow) +
                            set_pair(22, kCyan) + R"(
  push_const "t.zlx"
  load_lexer_file
  push_const "loaded"
  push_var $rc
  call_link 2, note
  push_const "t.c"
  edit
)" + probe::note_ready() + R"(  return
end

bind "default-keys" F12 probe-quit
)",
                  .files = {{"a.txt", "a\n"},
                            {"t.c", "kw kw kw\n12345 678\n\"string\"\n// comment\n#   else\n== == ==\n"},
                            {"t.zlx",
                             "[C]\nIDCHARS=a-z a-z0-9\nCASE-SENSITIVE=Y\nMLCOMMENT=/* */\nLINECOMMENT=//\n"
                             "STYLES=DQUOTE\nPPKEYWORDS=#else\nKEYWORDS=kw else\nSYMBOL1===\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->notes();
  EXPECT_EQ(p->note("loaded"), "0");
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  struct Case {
    const char* what;
    unsigned long rgb;
  };
  const Case classes[] = {{"keyword", kRed.rgb},     {"number", kGreen.rgb},        {"string", kBlue.rgb},
                          {"comment", kMagenta.rgb}, {"preprocessor", kYellow.rgb}, {"symbol", kCyan.rgb}};
  std::vector<Spread> seen(std::size(classes));
  EXPECT_TRUE(xtest::eventually(
      [&] {
        for (size_t i = 0; i < std::size(classes); ++i)
          seen[i] = spread_of(p->display(), editor_pane(*p), classes[i].rgb);
        return std::all_of(seen.begin(), seen.end(), [](const Spread& s) { return s.count > 10; });
      },
      10s));
  for (size_t i = 0; i < std::size(classes); ++i) {
    SCOPED_TRACE(classes[i].what);
    EXPECT_GT(seen[i].count, 10);
    if (i > 0) {
      EXPECT_LT(seen[i - 1].last, seen[i].first) << "one line below the other";
    }
  }
  // The comment's paper runs on to the right of its text.
  const Window pane = editor_pane(*p);
  const Spread& comment = seen[3];
  if (comment.first >= 0) {
    EXPECT_EQ(p->pixel(pane, width_of(p->display(), pane) / 2, (comment.first + comment.last) / 2), kPale.rgb)
        << "the rest of a line-comment row";
  }
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  EXPECT_TRUE(p->finish().ended);
}

// Typing "/*" at the start of the first line turns every line below into
// comment on the screen; deleting it again gives them their plain colour
// back. Real keys, colours read back.
TEST(ProbeDisplay, TypingACommentStartRecoloursTheLinesBelow) {
  auto p = start({.source = std::string(R"(
proc probe-quit()
  save 0
  exit 0
  return
end

private probe()
)") + set_pair(20, kMagenta) +
                            "\n" + probe::note_ready() + R"(  return
end

bind "default-keys" F12 probe-quit
)",
                  .files = {{"a.c", "alpha\nbeta\ngamma\ndelta\nepsilon\n"}},
                  .args = {"a.c"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->notes();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  // The text: black ink in the left half of the editor window.
  Spread text;
  ASSERT_TRUE(xtest::eventually(
      [&] {
        const Window pane = editor_pane(*p);
        text = spread_of(p->display(), pane, 0x000000, 0, width_of(p->display(), pane) / 2, kBelowMenuBar);
        return text.count > 50;
      },
      10s));
  const Spread before = spread_of(p->display(), editor_pane(*p), kMagenta.rgb);
  EXPECT_TRUE(before.read) << "the editor pane could not be read";
  EXPECT_EQ(before.count, 0) << "no comment yet";
  ASSERT_TRUE(p->keys(frame, {"slash", "asterisk"}));
  Spread comment;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        comment = spread_of(p->display(), editor_pane(*p), kMagenta.rgb);
        return comment.count > 0 && comment.last >= text.last - 2;
      },
      10s))
      << "the comment reaches the last line: rows " << comment.first << ".." << comment.last << ", text to "
      << text.last;
  ASSERT_TRUE(p->keys(frame, {"BackSpace", "BackSpace"}));
  EXPECT_TRUE(xtest::eventually(
      [&] {
        const Spread s = spread_of(p->display(), editor_pane(*p), kMagenta.rgb);
        return s.read && s.count == 0;
      },
      10s))
      << "plain again";
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(probe::slurp(p->path("a.c")), "alpha\nbeta\ngamma\ndelta\nepsilon\n");
}

// The colour search walks from the cursor to the next character in (O) or
// out of (N) the named slots, forwards and backwards (-), and reads the
// slot under the cursor (G); it finds nothing past the last line. A line's
// flags word keeps the lexer state in its low bits whatever is written to
// it; only the bits the built-in allows change.
TEST(ProbeDisplay, TheColourSearchMovesByCommentsAndTheLineFlagsKeepTheLexerState) {
  auto p = start({.source = R"(
private search(key, mask, options)
  push_var $mask
  push_var $options
  color_coding 2
  push_const " "
  concat
  property_get_current "line"
  concat
  push_const ","
  concat
  property_get_current "column"
  concat
  assign $options
  push_var $key
  push_var $options
  call_link 2, note
  return
end

private flags(key)
  push_var $key
  line_flags 0
  call_link 2, note
  return
end

private probe()
  push_const "o1"
  push_const "32"
  push_const "O"
  call_link 3, search
  push_const "n1"
  push_const "32"
  push_const "N"
  call_link 3, search
  push_const "o2"
  push_const "32"
  push_const "O"
  call_link 3, search
  push_const "back"
  push_const "32"
  push_const "-N"
  call_link 3, search
  push_const "g-plain"
  push_const "0"
  push_const "G"
  call_link 3, search
  push_const "none"
  push_const "4"
  push_const "O"
  call_link 3, search
  push_const "go-to-line 1"
  execute
  push_const "flags1"
  call_link 1, flags
  push_const "go-to-line 3"
  execute
  push_const "flags3"
  call_link 1, flags
  push_const "set"
  push_const "256"
  line_flags 1
  call_link 2, note
  push_const "low"
  push_const "0"
  push_const "15"
  line_flags 2
  call_link 2, note
  push_const "cleared"
  push_const "0"
  push_const "256"
  line_flags 2
  call_link 2, note
  exit 0
  return
end
)",
                  .files = {{"c.c", "int a;\nx = 1; /* one\ntwo */ y = 2;\nz = 3; // three\n"}},
                  .args = {"c.c"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  struct Case {
    const char* key;
    const char* want;  // result, line, column
  };
  const Case cases[] = {
      {"o1", "0 2,8"},        // the comment's "/*"
      {"n1", "0 3,7"},        // the blank after "*/"
      {"o2", "0 4,8"},        // the line comment
      {"back", "0 4,7"},      // the blank before it
      {"g-plain", "1 4,7"},   // a blank in plain text: slot 1
      {"none", "-3022 4,7"},  // no keyword after the cursor: the cursor stays
  };
  for (const Case& c : cases) EXPECT_EQ(r.note(c.key), c.want) << c.key << ": " << r.describe();
  auto num = [&](const char* key) { return std::stol(r.note(key).value_or("-1")); };
  EXPECT_EQ(num("flags1") & 15, 0) << r.describe();
  EXPECT_EQ(num("flags3") & 15, 1) << "line 3 starts inside the comment: " << r.describe();
  EXPECT_EQ(num("set") & 15, 1) << r.describe();
  EXPECT_EQ(num("set") & 0x100, 0x100) << r.describe();
  EXPECT_EQ(num("low") & 15, 1) << "the low bits are never written: " << r.describe();
  EXPECT_EQ(num("cleared") & 0x100, 0) << r.describe();
  EXPECT_EQ(num("cleared") & 15, 1) << r.describe();
}

// Colour pairs 4 and 5 are the message line's and the status line's: a
// new background shows on each band at once, while the macro still runs.
TEST(ProbeDisplay, TheMessageAndStatusLinesTakeTheirNewColoursAtOnce) {
  struct Case {
    int pair;
    int band;  // from the bottom: 0 the message line, 1 the status line
    const Ink* paper;
  };
  const Case cases[] = {{4, 0, &kRed}, {5, 1, &kGreen}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pair);
    auto p = start({.source = std::string(kSpinUntil) + R"(
private probe()
  push_const "Some words"
  message
  push_const "before"
  push_const "1"
  call_link 2, note
  push_const "go"
  call_link 1, spin-until
  push_const ")" + std::to_string(c.pair) +
                              R"("
  push_const ""
  push_const ")" + c.paper->bgr +
                              R"("
  color 3
  pop
  push_const "set"
  push_const "1"
  call_link 2, note
  push_const "done"
  call_link 1, spin-until
  exit 0
  return
end
)",
                    .files = {{"a.txt", "a\n"}},
                    .args = {"a.txt"}});
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->wait_note("before")) << p->notes();
    std::optional<unsigned long> was;
    ASSERT_TRUE(xtest::eventually(
        [&] { return (was = dominant_colour(p->display(), band_window(*p, c.band))).has_value(); }, 10s));
    EXPECT_NE(was, c.paper->rgb);
    std::ofstream(p->path("go")) << "go";
    ASSERT_TRUE(p->wait_note("set")) << p->notes();
    std::optional<unsigned long> now;
    EXPECT_TRUE(xtest::eventually(
        [&] { return (now = dominant_colour(p->display(), band_window(*p, c.band))) == c.paper->rgb; }, 5s))
        << std::hex << now.value_or(0);
    std::ofstream(p->path("done")) << "done";
    EXPECT_TRUE(p->finish().ended);
  }
}

// The default fonts as macros read them back: a set stores face, size and
// flags; a size in pixels reads back as width x height; the font of new
// editor windows is left alone by the others; the menus' font and the
// window system's elements answer for themselves.
TEST(ProbeDisplay, TheDefaultFontsReadBackAsSetThroughTheirOwners) {
  struct Case {
    const char* key;
    const char* id;
    const char* text;  // "" only reads
    const char* want;
  };
  const Case cases[] = {
      {"msg", "4", "", "MS Sans Serif,10,0,"},
      {"cmd", "6", "Courier,12", "Courier,12,0,"},
      {"editor", "1", "", "OEM Fixed Font,10,0,"},
      {"status", "5", "Fixed,8x13", "Fixed,8x13,0,"},
      {"menus", "250", "Helvetica,14,1", "Helvetica,14,1,"},
      {"menus-again", "250", "", "Helvetica,14,1,"},
      {"element", "251", "Courier,11,0", "Courier,11,0,"},
      {"element-again", "251", "", "Courier,11,0,"},
      {"element-3", "252", "Helvetica,12,1", "Helvetica,12,1,"},
      {"element-4", "253", "Courier,9,0", "Courier,9,0,"},
      {"element-4-again", "253", "", "Courier,9,0,"},
  };
  std::string body;
  for (const Case& c : cases) {
    body += "  push_const \"" + std::string(c.key) + "\"\n  push_const \"" + c.id + "\"\n";
    body += *c.text ? "  push_const \"" + std::string(c.text) + "\"\n  default_font 2\n" : "  default_font 1\n";
    body += "  call_link 2, note\n";
  }
  auto p = start({.source = "private probe()\n" + body + "  exit 0\n  return\nend\n",
                  .files = {{"a.txt", "a\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  for (const Case& c : cases) EXPECT_EQ(r.note(c.key), c.want) << c.key << ": " << r.describe();
}

// The frame's menu bar: the shown window at the frame's top left, wider
// than half the frame and less than 80 pixels high, with no children (the
// frame's largest child, the client, lies below it); 0 when not shown.
Window menu_bar(Probe& p) {
  Display* d = p.display();
  const Window frame = p.frame();
  XWindowAttributes f{};
  if (!frame || !XGetWindowAttributes(d, frame, &f)) return 0;
  for (Window w : p.shown_descendants(frame)) {
    XWindowAttributes a{};
    Window child = 0, root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    int x = -1, y = -1;
    if (!XGetWindowAttributes(d, w, &a) || !XTranslateCoordinates(d, w, frame, 0, 0, &x, &y, &child)) continue;
    if (x != 0 || y != 0 || a.width <= f.width / 2 || a.height >= 80 || !XQueryTree(d, w, &root, &parent, &kids, &n))
      continue;
    if (kids) XFree(kids);
    if (n == 0) return w;
  }
  return 0;
}

// How many rows of a window hold ink (pixels unlike its most common one),
// two pixels in from each edge; -1 when it cannot be read.
int ink_rows(Display* d, Window w) {
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.width < 8 || a.height < 8) return -1;
  const xtest::Image image = xtest::try_read_image(d, w, 0, 0, a.width, a.height);
  XImage* im = image.get();
  if (!im) return -1;  // laid out again meanwhile: read again
  std::map<unsigned long, int> count;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) ++count[XGetPixel(im, x, y) & 0xFFFFFF];
  const unsigned long paper =
      std::max_element(count.begin(), count.end(), [](auto& l, auto& r) { return l.second < r.second; })->first;
  int rows = 0;
  for (int y = 2; y < a.height - 2; ++y) {
    bool ink = false;
    for (int x = 2; x < a.width - 2 && !ink; ++x) ink = (XGetPixel(im, x, y) & 0xFFFFFF) != paper;
    rows += ink;
  }
  return rows;
}

// The menus' font (250) set through its owner, the frame's menu: the bar
// draws its captions in it at once, taller, and lays itself out higher.
TEST(ProbeDisplay, TheMenuBarDrawsInTheMenuFontSetThroughItsOwner) {
  auto p = start({.source = R"(
proc probe-font()
  push_const "font"
  push_const "250"
  push_const "Helvetica,24,0"
  default_font 2
  call_link 2, note
  return
end

)" + probe::quit_proc() + R"(
private probe()
)" + probe::note_ready() + R"(  return
end

bind "default-keys" F5 probe-font
bind "default-keys" F12 probe-quit
)",
                  .files = {{"a.txt", "a\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->notes();
  Display* d = p->display();
  Window bar = 0;
  int rows = -1, high = 0;
  // Read the bar only once the editor has painted it: before that it may
  // show anything, and a bar full of ink leaves no room to grow.
  ASSERT_TRUE(xtest::eventually(
      [&] {
        return p->server().sync(p->frame()) && (bar = menu_bar(*p)) != 0 && (rows = ink_rows(d, bar)) > 4 &&
               rows < height_of(d, bar) - 8 && (high = height_of(d, bar)) > 0;
      },
      10s))
      << "no menu bar with captions at the frame's top (ink rows " << rows << ")";
  ASSERT_TRUE(p->keys(p->frame(), {"F5"}));
  ASSERT_EQ(p->wait_note("font"), "Helvetica,24,0,") << p->notes();
  int now_rows = -1, now_high = 0;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        const Window b = menu_bar(*p);
        now_rows = ink_rows(d, b);
        now_high = height_of(d, b);
        return now_rows >= rows + 8 && now_high > high;
      },
      10s))
      << "the captions' ink rows " << rows << " -> " << now_rows << ", the bar " << high << " -> " << now_high
      << " pixels high";
  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

// A buffer's tab stops and margins as text: a step fills stops from the
// ones before it, a list that does not rise or a right margin too close to
// the left one is refused with rc and leaves the old values, omitted
// margins take their defaults. The screen follows the stops: the text
// after a tab moves to the next stop.
TEST(ProbeDisplay, TabStopsAndMarginsParseAndTheScreenFollowsTheStops) {
  struct Set {
    const char* key;
    const char* property;
    const char* text;
    const char* want;  // rc, then the property read back
  };
  const Set sets[] = {
      {"step", "tabs", "1 9 +4", "0 1 5 9 "},
      {"bad-order", "tabs", "5 3", "-2006 1 5 9 "},
      {"ten", "tabs", "10 +8", ""},
      {"margins-empty", "margins", "", "0 1 74 1 "},
      {"margins-75", "margins", "75", "0 75 1023 75 "},
      {"margins-close", "margins", "10 11", "-2005 75 1023 75 "},
      {"margins-three", "margins", "10 12 5", "0 10 12 5 "},
      {"wide", "tabs", "+4", ""},
  };
  std::string body;
  for (const Set& s : sets) {
    body += "  push_const \"0\"\n  assign $rc\n  push_const \"" + std::string(s.text) +
            "\"\n  property_set_current \"" + s.property +
            "\"\n  push_var $rc\n  push_const \" \"\n  concat\n  property_get_current \"" + s.property +
            "\"\n  concat\n  assign $v\n  push_const \"" + s.key + "\"\n  push_var $v\n  call_link 2, note\n";
  }
  auto p = start({.source = std::string(kSpinUntil) + R"(
private probe()
  var v
)" + body + R"(
  push_const "width4"
  get_line $v
  push_var $v
  text_col 1
  call_link 2, note
  push_const "char-width"
  property_get_current "char-width"
  call_link 2, note
  refresh 0
  push_const "before"
  push_const "1"
  call_link 2, note
  push_const "go"
  call_link 1, spin-until
  push_const "+30"
  property_set_current "tabs"
  get_line $v
  push_const "width30"
  push_var $v
  text_col 1
  call_link 2, note
  refresh 0
  push_const "set"
  push_const "1"
  call_link 2, note
  push_const "done"
  call_link 1, spin-until
  exit 0
  return
end
)",
                  .files = {{"a.txt", "\tX\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("before")) << p->notes();
  for (const Set& s : sets) {
    if (*s.want) {
      EXPECT_EQ(p->note(s.key), s.want) << s.key;
    }
  }
  const std::string ten = p->note("ten").value_or("");
  EXPECT_EQ(ten.substr(0, 14), "0 10 18 26 34 ") << ten;
  EXPECT_EQ(ten.substr(ten.size() - 4), "242 ") << "thirty stops: " << ten;
  EXPECT_EQ(p->note("width4"), "5") << "the X after the tab is the fifth column";
  const int cw = std::stoi(p->note("char-width").value_or("0"));
  ASSERT_GT(cw, 0);
  // The X: the rightmost ink of the editor window's left half, below the
  // menu bar (the caret stands at the line's start).
  auto ink = [&] {
    const Window pane = editor_pane(*p);
    return spread_of(p->display(), pane, 0x000000, 0, width_of(p->display(), pane) / 2, kBelowMenuBar);
  };
  Spread x4;
  ASSERT_TRUE(xtest::eventually([&] { return (x4 = ink()).count > 5; }, 10s));
  std::ofstream(p->path("go")) << "go";
  ASSERT_TRUE(p->wait_note("set")) << p->notes();
  EXPECT_EQ(p->note("width30"), "31");
  // The X moves 26 columns to the right.
  Spread x30;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        x30 = ink();
        return x30.count > 5 && x30.right >= x4.right + 26 * cw - 2 && x30.right <= x4.right + 26 * cw + 2;
      },
      5s))
      << "the X's ink ended at " << x4.right << ", then at " << x30.right << " (columns of " << cw << ")";
  std::ofstream(p->path("done")) << "done";
  EXPECT_TRUE(p->finish().ended);
}

// Toggling the command-line focus twice gives the focus back to the
// editor window it started from: the object in between is the command
// line (a text control), and keys typed afterwards land in the buffer.
TEST(ProbeDisplay, TheCommandLineFocusTogglesBackToTheEditorWindow) {
  auto p = start({.source = R"(
proc probe-quit()
  save 0
  exit 0
  return
end

private probe()
  push_const "editor"
  current_window_id
  call_link 2, note
  toggle_cmdline_focus
  push_const "first"
  is_text_control
  call_link 2, note
  push_const "first-id"
  current_window_id
  call_link 2, note
  toggle_cmdline_focus
  push_const "second"
  is_text_control
  call_link 2, note
  push_const "second-id"
  current_window_id
  call_link 2, note
  return
end

bind "default-keys" F12 probe-quit
)",
                  .files = {{"a.txt", "abc\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("second-id")) << p->notes();
  EXPECT_EQ(p->note("first"), "1") << p->notes();
  EXPECT_NE(p->note("first-id"), p->note("editor")) << p->notes();
  EXPECT_EQ(p->note("second"), "0") << p->notes();
  EXPECT_EQ(p->note("second-id"), p->note("editor")) << p->notes();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"x", "y", "F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(probe::slurp(p->path("a.txt")), "xyabc\n") << "the keys reached the editor window";
}

// A text box keeps its own insert state: switching it to overwrite leaves
// the editor inserting (the built-in still answers with the editor's
// state), and keys typed into the box replace its text, while keys typed
// into the editor window afterwards are inserted.
TEST(ProbeDisplay, TheInsertStateOfATextBoxIsItsOwn) {
  auto p = start({.source = R"(
global probe-box = ""

)" + probe::make_proc() + R"(
proc probe-look()
  var t
  push_var $probe-box
  with_object 0
  get_ctl_text [ $t ]
  push_const "box"
  push_var $t
  call_link 2, note
  return
end

proc probe-quit()
  call_link 0, probe-look
  push_const "editor-mode"
  insert_state 0
  call_link 2, note
  save 0
  exit 0
  return
end

private probe()
  var form
)" + probe::make_form({.caption = "Probe insert", .height = "3000"}) +
                            R"(  push_const "3"
  push_var $form
  push_const ""
  push_const "10"
  push_const "10"
  push_const "200"
  push_const "24"
  push_const "64"
  call_link 8, make
  push_var $rc
  assign $probe-box
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "made"
  push_var $probe-box
  call_link 2, note
  push_var $probe-box
  push_const "abcdef"
  push_const "1"
  with_object 2
  set_ctl_text 2
  push_const "answer"
  push_var $probe-box
  push_const "0"
  with_object 1
  insert_state 1
  call_link 2, note
  push_const "editor"
  insert_state 0
  call_link 2, note
  push_var $probe-box
  with_object 0
  focus_current
)" + probe::note_ready() + R"(  return
end

bind "default-keys" F11 probe-look
bind "default-keys" F12 probe-quit
)",
                  .files = {{"a.txt", "abc\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->finish(2s).describe();
  EXPECT_EQ(p->note("answer"), "1") << "the built-in answers with the editor's state: " << p->notes();
  EXPECT_EQ(p->note("editor"), "1") << p->notes();
  const Window form = p->wait_window("Probe insert", 5s);
  ASSERT_NE(form, 0u);
  ASSERT_TRUE(p->keys(form, {"X", "Y"}));
  const Window frame = p->frame();
  ASSERT_TRUE(p->keys(frame, {"F11"}));
  EXPECT_TRUE(xtest::eventually([&] { return p->note("box") == std::optional<std::string>("XYcdef"); }, 5s))
      << "the box overwrites: " << p->notes();
  ASSERT_TRUE(p->keys(frame, {"Q", "F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("editor-mode"), "1") << r.describe();
  EXPECT_EQ(probe::slurp(p->path("a.txt")), "Qabc\n") << "the editor inserts";
}

}  // namespace

namespace {

// The columns and rows of a window that hold ink on its own paper (the
// colour near its right end), borders left out: {width, height} of their
// bounding box, {-1, -1} when it cannot be read or has none.
std::pair<int, int> ink_extent(Display* d, Window w) {
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.width < 8 || a.height < 8) return {-1, -1};
  const xtest::Image im = xtest::read_window(d, w, &a);
  if (!im) return {-1, -1};
  const unsigned long paper = XGetPixel(im.get(), a.width - 6, a.height / 2) & 0xFFFFFF;
  int left = a.width, right = -1, top = a.height, bottom = -1;
  for (int y = 3; y < a.height - 3; ++y)
    for (int x = 3; x < a.width - 6; ++x)
      if ((XGetPixel(im.get(), x, y) & 0xFFFFFF) != paper)
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  return right < 0 ? std::make_pair(-1, -1) : std::make_pair(right - left + 1, bottom - top + 1);
}

// A font named by an X alias with a pixel cell ("fixed,10x20") gives the
// message line glyphs of about that cell: ten capital Ms span most of ten
// cells and stand more than half a cell high.
TEST(ProbeDisplay, AnAliasFontWithAPixelCellShowsGlyphsOfThatCell) {
  struct Case {
    const char* font;
    int cell_width, cell_height;
  };
  for (const Case& c : {Case{"fixed,10x20", 10, 20}, Case{"fixed,8x13", 8, 13}}) {
    SCOPED_TRACE(c.font);
    auto p = start({.source = std::string(kSpinUntil) + R"(
private probe()
  push_const "4"
  push_const ")" + c.font + R"("
  default_font 2
  pop
  push_const "MMMMMMMMMM"
  message
  push_const "shown"
  push_const "1"
  call_link 2, note
  push_const "done"
  call_link 1, spin-until
  exit 0
  return
end
)",
                    .files = {{"a.txt", "a\n"}},
                    .args = {"a.txt"}});
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->wait_note("shown")) << p->notes();
    std::pair<int, int> ink{-1, -1};
    EXPECT_TRUE(xtest::eventually(
        [&] {
          ink = ink_extent(p->display(), band_window(*p, 0));
          return ink.first >= 8 * c.cell_width && ink.second > c.cell_height / 2;
        },
        10s))
        << "the text's ink is " << ink.first << " by " << ink.second << " pixels";
    std::ofstream(p->path("done")) << "done";
    const ProbeResult r = p->finish();
    EXPECT_TRUE(r.ended) << r.describe();
  }
}

}  // namespace
