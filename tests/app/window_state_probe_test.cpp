// Editor windows' state and rectangles in the shipped program: tiled
// windows are normal, a normal window moves with option C and reads its
// rectangle back, a maximised one keeps its normal rectangle, which option
// N moves.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::ProbeResult;
using probe::start;

// Notes the current window's state under `key`, its rectangle with option C
// under key-C and with option N under key-N (x,y,width,height).
const std::string kNoteWindow = R"(
private note-rect(key, opt)
  var x
  var y
  var w
  var h
  push_var $opt
  get_window_rect 1, [ $x $y $w $h ]
)" + probe::joined({"$key", "$opt"}, "-") +
                                probe::joined({"$x", "$y", "$w", "$h"}, ",") +
                                R"(  call_link 2, note
  return
end

private note-window(key)
  push_var $key
  property_get_current "window-state"
  call_link 2, note
  push_var $key
  push_const "C"
  call_link 2, note-rect
  push_var $key
  push_const "N"
  call_link 2, note-rect
  return
end
)";

TEST(ProbeWindowState, TiledWindowsAreNormalAndMoveAndReadTheirRectangles) {
  const ProbeResult r = probe::run_to_end({.source = kNoteWindow + R"(
private probe()
  push_const "start"
  call_link 1, note-window
  push_const "+I:10 20 400 300 N b.txt"
  edit
  push_const "tile-windows V"
  execute
  push_const "tiled"
  call_link 1, note-window
  push_const "40"
  push_const "30"
  push_const "300"
  push_const "200"
  push_const "C"
  move_window 5
  push_const "moved"
  push_var $rc
  call_link 2, note
  push_const "after-move"
  call_link 1, note-window
  push_const "M"
  property_set_current "window-state"
  push_const "max"
  call_link 1, note-window
  push_const "50"
  push_const "60"
  push_const "320"
  push_const "220"
  push_const "N"
  move_window 5
  push_const "moved-max"
  push_var $rc
  call_link 2, note
  push_const "max2"
  call_link 1, note-window
  push_const "N"
  property_set_current "window-state"
  push_const "restored"
  call_link 1, note-window
  exit 0
  return
end
)",
                                           .files = {{"a.txt", "a\n"}, {"b.txt", "b\n"}},
                                           .args = {"a.txt"}},
                                          20s);
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("start"), "M") << r.describe();  // the first window opens maximised
  EXPECT_EQ(r.note("tiled"), "N") << r.describe();
  EXPECT_EQ(r.note("tiled-C"), r.note("tiled-N")) << "a normal window's normal rectangle is its own\n" << r.describe();
  probe::expect_notes(r, {{"moved", "0"},
                          {"after-move", "N"},
                          {"after-move-C", "40,30,300,200"},
                          {"after-move-N", "40,30,300,200"},
                          {"max", "M"}});
  EXPECT_NE(r.note("max-C"), r.note("max-N")) << "maximised, it covers more\n" << r.describe();
  EXPECT_EQ(r.note("max-N"), "40,30,300,200") << "and keeps its normal rectangle\n" << r.describe();
  // Option N moves a maximised window's normal rectangle; it stays
  // maximised and goes there when restored.
  probe::expect_notes(r, {{"moved-max", "0"},
                          {"max2", "M"},
                          {"max2-N", "50,60,320,220"},
                          {"restored", "N"},
                          {"restored-C", "50,60,320,220"}});
}

}  // namespace

namespace {

// A window opened without a show state follows the window in front: normal
// beside a normal one. With the option F it opens maximised when the frame
// holds exactly one window.
TEST(ProbeWindowState, OptionFMaximisesAWindowOpenedBesideASingleOne) {
  const ProbeResult r = probe::run_to_end({.source = R"(
private note-state(key)
  push_var $key
  property_get_current "window-state"
  call_link 2, note
  return
end

private probe()
  push_const "tile-windows V"
  execute
  push_const "a"
  call_link 1, note-state
  push_const "+I b.txt"
  edit
  push_const "b"
  call_link 1, note-state
  push_const "close-window"
  execute
  push_const "F"
  push_const "1"
  editor_option 2
  pop
  push_const "+I c.txt"
  edit
  push_const "c"
  call_link 1, note-state
  exit 0
  return
end
)",
                                           .files = {{"a.txt", "a\n"}, {"b.txt", "b\n"}, {"c.txt", "c\n"}},
                                           .args = {"a.txt"}},
                                          20s);
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("a"), "N") << r.describe();
  EXPECT_EQ(r.note("b"), "N") << "beside a normal window, without F: " << r.describe();
  EXPECT_EQ(r.note("c"), "M") << "beside the one window, with F: " << r.describe();
}

// Editor windows raise their events: ON-RESIZE when one is moved,
// ON-GOT-FOCUS when a new one takes the focus.
TEST(ProbeWindowState, EditorWindowsRaiseFocusAndMoveEvents) {
  auto p = start({.source = R"(
global probe-events = ""

private probe-event(what)
  var name
  push_var $probe-events
  push_var $what
  concat
  push_const " "
  concat
  assign $probe-events
  return
end

proc probe-got()
  var name
  property_get_current "name"
  assign $name
  push_const "got:"
  push_var $name
  concat
  call_link 1, probe-event
  return
end

proc probe-resized()
  var name
  property_get_current "name"
  assign $name
  push_const "resize:"
  push_var $name
  concat
  call_link 1, probe-event
  return
end

proc probe-report()
  push_const "events"
  push_var $probe-events
  call_link 2, note
  exit 0
  return
end

private probe()
  push_const ""
  assign $probe-events
  push_const "+I:10 20 400 300 N b.txt"
  edit
  push_const "opened"
  push_var $rc
  call_link 2, note
  push_const "40"
  push_const "30"
  push_const "300"
  push_const "200"
  push_const "C"
  move_window 5
  push_const "moved"
  push_var $rc
  call_link 2, note
  return
end

bind "default-keys" ON-GOT-FOCUS probe-got
bind "default-keys" ON-RESIZE probe-resized
bind "default-keys" F12 probe-report
)",
                  .files = {{"a.txt", "a\n"}, {"b.txt", "b\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("moved")) << p->notes();
  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("moved"), "0") << r.describe();
  const std::string events = r.note("events").value_or("");
  EXPECT_EQ(r.note("opened"), "0") << r.describe();
  EXPECT_NE(events.find("resize:"), std::string::npos) << "the move raised ON-RESIZE: " << events;
  EXPECT_NE(events.find("got:"), std::string::npos) << "the new window got the focus: " << events;
}

// When a new editor window takes the focus, the one that had it loses it
// first: ON-LOST-FOCUS on the old window, then ON-GOT-FOCUS on the new one.
TEST(ProbeWindowState, TheWindowLosingTheFocusRaisesOnLostFocus) {
  auto p = start({.source = R"(
global probe-events = ""

private probe-event(what)
  var id
  current_window_id
  assign $id
  push_var $probe-events
  push_var $what
  concat
  push_var $id
  concat
  push_const " "
  concat
  assign $probe-events
  return
end

)" + probe::proc_calling("probe-got", "probe-event", {"got:"}) +
                            probe::proc_calling("probe-lost", "probe-event", {"lost:"}) + R"(
proc probe-open()
  push_const "+I:10 20 400 300 N b.txt"
  edit
  push_const "b"
  current_window_id
  call_link 2, note
  return
end

proc probe-report()
  push_const "events"
  push_var $probe-events
  call_link 2, note
  exit 0
  return
end

private probe()
  push_const "a"
  current_window_id
  call_link 2, note
  return
end

bind "default-keys" ON-GOT-FOCUS probe-got
bind "default-keys" ON-LOST-FOCUS probe-lost
bind "default-keys" F5 probe-open
bind "default-keys" F12 probe-report
)",
                  .files = {{"a.txt", "a\n"}, {"b.txt", "b\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const std::string a = p->wait_note("a").value_or("");
  ASSERT_FALSE(a.empty()) << p->notes();
  // The keys give the frame, and with it a.txt's window, the focus.
  ASSERT_TRUE(p->keys(p->frame(), {"F5"}));
  const std::string b = p->wait_note("b").value_or("");
  ASSERT_FALSE(b.empty()) << p->notes();
  ASSERT_NE(a, b);
  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  const std::string events = r.note("events").value_or("");
  const size_t lost = events.find("lost:" + a + " ");
  const size_t got = events.rfind("got:" + b + " ");
  ASSERT_NE(lost, std::string::npos) << "a.txt's window lost the focus: " << events;
  ASSERT_NE(got, std::string::npos) << "b.txt's window got it: " << events;
  EXPECT_LT(lost, got) << events;
  EXPECT_EQ(events.find("lost:" + b + " "), std::string::npos) << "b.txt's window kept it: " << events;
}

}  // namespace

namespace {

Window shown_popup_window(Display* d);

// An editor window's system menu: the item highlighted says what it does on
// the message line while the menu is open (an X test reads it there), and
// the help goes with the menu: the message line is empty once it closed.
TEST(ProbeWindowState, TheSystemMenusItemHelpGoesWithTheMenu) {
  auto p = start({.source = probe::quit_on("F12", probe::Quit::Exit, probe::noted("message", "  get_message 0\n")) + R"(
private probe()
  push_const "+I:40 30 300 200 N b.txt"
  edit
  push_const "opened"
  push_var $rc
  call_link 2, note
  return
end

)",
                  .files = {{"a.txt", "a\n"}, {"b.txt", "b\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("opened"), "0") << p->notes();
  const Window frame = p->frame();
  const SystemMenuButton sys = wait_system_menu_button(*p, 300, 200);
  ASSERT_NE(sys.window, 0u) << "b.txt's window, 300 by 200";
  std::string tree;
  for (Window k : p->shown_descendants(sys.window)) {
    const Rect g = rect_of(p->display(), k);
    tree += std::to_string(g.x) + "," + std::to_string(g.y) + " " + std::to_string(g.width) + "x" +
            std::to_string(g.height) + "; ";
  }
  ASSERT_NE(sys.button, 0u) << "no system-menu button: " << tree;
  ASSERT_TRUE(click_middle(*p, sys.button));
  // Down highlights an item, Escape closes the menu.
  ASSERT_TRUE(xtest::eventually([&] { return shown_popup_window(p->display()) != 0; }, 10s)) << "no system menu";
  ASSERT_TRUE(p->server().keys({"Down", "Escape"}));
  ASSERT_TRUE(xtest::eventually([&] { return shown_popup_window(p->display()) == 0; }, 10s)) << "the menu stays";
  ASSERT_TRUE(p->server().sync(frame));
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("message").value_or("(none)"), "|0") << r.describe();
}

// The bands of rows of a pop-up menu that hold ink left of its middle
// (labels and separators), each with whether it has ink in its right third
// too (a key text, or a separator across the whole width); paper is the
// menu's commonest pixel.
struct MenuBand {
  int top, height;
  bool right_ink;
};
std::vector<MenuBand> menu_bands(Display* d, Window menu) {
  XWindowAttributes a{};
  std::vector<MenuBand> out;
  if (!XGetWindowAttributes(d, menu, &a) || a.width < 20) return out;
  const xtest::Image im = xtest::read_window(d, menu, &a);
  if (!im) return out;
  std::map<unsigned long, int> count;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) ++count[XGetPixel(im.get(), x, y)];
  unsigned long paper = 0;
  for (const auto& [pixel, n] : count)
    if (n > count[paper]) paper = pixel;
  auto inked = [&](int y, int x0, int x1) {
    for (int x = x0; x < x1; ++x)
      if (XGetPixel(im.get(), x, y) != paper) return true;
    return false;
  };
  const int left0 = 6, left1 = a.width / 2, right0 = a.width * 2 / 3, right1 = a.width - 6;
  for (int y = 3; y < a.height - 3; ++y) {
    if (!inked(y, left0, left1)) continue;
    MenuBand b{y, 0, false};
    while (y < a.height - 3 && inked(y, left0, left1)) {
      b.right_ink = b.right_ink || inked(y, right0, right1);
      ++y;
    }
    b.height = y - b.top;
    out.push_back(b);
  }
  return out;
}

// The height of the ink of a label without the highlight.
constexpr int kMenuLabelHeight = 12;

// A shown pop-up (an override-redirect top-level window), 0 when none is.
Window shown_popup_window(Display* d) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, kids[i], &a) && a.override_redirect && a.map_state == IsViewable && a.height > 40)
      found = kids[i];
  }
  if (kids) XFree(kids);
  return found;
}

// An editor window's system menu shows beside each command the key that
// runs it in the window's buffer: "default-keys" binds Ctrl+F4 to
// close-window and Ctrl+F6 to next-window, and nothing to restore, move,
// size, minimise or maximise.
TEST(ProbeWindowState, TheSystemMenuShowsTheKeysBoundToItsCommands) {
  auto p = start({.source = "\n" + probe::quit_on("F12") + R"(
private probe()
  push_const "+I:40 30 300 200 N b.txt"
  edit
  push_const "opened"
  push_var $rc
  call_link 2, note
  return
end

)",
                  .files = {{"a.txt", "a\n"}, {"b.txt", "b\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("opened"), "0") << p->notes();
  Display* d = p->display();
  const Window frame = p->frame();
  const SystemMenuButton sys = wait_system_menu_button(*p, 300, 200);
  ASSERT_NE(sys.window, 0u);
  ASSERT_NE(sys.button, 0u) << "no system-menu button";
  ASSERT_TRUE(click_middle(*p, sys.button));
  Window menu = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (menu = shown_popup_window(d)) != 0; }, 10s)) << "no system menu";
  // Restore, Move, Size, Minimize, Maximize, Close and Next, with two
  // separators between them. The highlighted item's bar inks its whole
  // band: it is told apart by its height, and read again once Down moved
  // the highlight on.
  std::string seen;
  std::vector<MenuBand> labels;
  auto read_labels = [&] {
    labels.clear();
    seen.clear();
    for (const MenuBand& b : menu_bands(d, menu)) {
      seen += std::to_string(b.top) + "+" + std::to_string(b.height) + (b.right_ink ? "k " : " ");
      if (b.height >= 5) labels.push_back(b);
    }
    return labels.size() == 7;
  };
  auto highlighted = [&] {
    for (size_t i = 0; i < labels.size(); ++i)
      if (labels[i].height > kMenuLabelHeight) return static_cast<int>(i);
    return -1;
  };
  auto check_labels = [&] {
    for (size_t i = 0; i < labels.size(); ++i)
      if (static_cast<int>(i) != highlighted()) {
        EXPECT_EQ(labels[i].right_ink, i >= 5) << "item " << i << " of " << seen;
      }
  };
  ASSERT_TRUE(xtest::eventually(read_labels, 10s)) << seen;
  const int first = highlighted();
  check_labels();
  ASSERT_TRUE(p->server().keys({"Down"}));
  ASSERT_TRUE(xtest::eventually([&] { return read_labels() && highlighted() != first; }, 10s)) << seen;
  check_labels();
  ASSERT_TRUE(p->server().keys({"Escape"}));
  probe::end_with_key(*p, frame);
}

// The frame's last MDI form is the template "bandform"; F7 notes the frame
// object's four insets of the MDI client (left, top, right, bottom), the
// form's height and the twips of a pixel; F12 ends.
const std::string kBandProbe = R"(
global band = "0"

)" + probe::quit_on("F12") + R"(
proc probe-insets()
  push_const "insets"
  push_const "2"
  property_get_handle "client-left-inset", 0
  push_const " "
  concat
  push_const "2"
  property_get_handle "client-top-inset", 0
  concat
  push_const " "
  concat
  push_const "2"
  property_get_handle "client-right-inset", 0
  concat
  push_const " "
  concat
  push_const "2"
  property_get_handle "client-bottom-inset", 0
  concat
  call_link 2, note
  push_const "height"
  push_var $band
  property_get_handle "height", 0
  call_link 2, note
  push_const "tpp"
  twips_per_pixel_y
  call_link 2, note
  return
end

bind "default-keys" F7 probe-insets

; The form takes the keys once it is made: its own table binds them too.
table "bandform"
  F7 probe-insets
)" + probe::quit_key("F12") + R"(end

private probe()
  push_const "2"
  push_object form2:"bandform"
  push_const "65536"
  idiv
  property_set_handle "last-mdi-form", 0
  push_const "2"
  property_get_handle "last-mdi-form", 0
  assign $band
  push_const "ready"
  push_var $band
  call_link 2, note
  return
end

form "bandform"
  prop caption "Band form"
  prop scale-mode 3
  prop left 450
  prop top 300
  prop width 4500
  prop height 1800
end
)";

// The window at (-1, -1) of its parent below w, and that parent.
std::pair<Window, Window> docked_band(Probe& p, Window w) {
  Display* d = p.display();
  for (Window k : p.shown_descendants(w)) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, k, &a) || a.x != -1 || a.y != -1) continue;
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, k, &root, &parent, &kids, &n)) continue;
    if (kids) XFree(kids);
    return {k, parent};
  }
  return {0, 0};
}

// The frame's last MDI form lies across the top of the MDI client, its
// one-pixel side borders just outside it, at its own height, and follows
// the client when the frame changes size; the frame object reads the
// bands below the client as its bottom inset.
TEST(ProbeWindowState, TheLastMdiFormLiesAcrossTheTopOfTheClient) {
  auto p = start({.source = kBandProbe, .files = {{"a.txt", "a\n"}}, .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const std::optional<std::string> id = p->wait_note("ready");
  ASSERT_TRUE(id) << p->notes();
  ASSERT_NE(*id, "0") << "the frame made the form";
  Display* d = p->display();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"F7"}));
  ASSERT_TRUE(p->wait_note("tpp")) << p->notes();
  const int twips = std::stoi(p->note("height").value_or("0")), per = std::stoi(p->note("tpp").value_or("1"));
  ASSERT_GT(twips, 0) << p->notes();
  ASSERT_GT(per, 0) << p->notes();
  const int height = twips / per + (twips % per >= (per >> 1) + (per & 1) ? 1 : 0);

  std::pair<Window, Window> band{0, 0};
  XWindowAttributes c{}, b{};
  auto docked = [&](int client_wider_than) {
    band = docked_band(*p, frame);
    return band.first && XGetWindowAttributes(d, band.second, &c) && XGetWindowAttributes(d, band.first, &b) &&
           b.width == c.width + 2 && b.height == height && c.width > client_wider_than;
  };
  auto describe = [&] {
    return "the form at " + std::to_string(b.x) + "," + std::to_string(b.y) + " " + std::to_string(b.width) + "x" +
           std::to_string(b.height) + " in a client " + std::to_string(c.width) + " wide; " + std::to_string(height) +
           " pixels high";
  };
  ASSERT_TRUE(xtest::eventually([&] { return docked(0); }, 10s)) << describe();
  const int width_before = c.width;
  XWindowAttributes fa{};
  ASSERT_TRUE(XGetWindowAttributes(d, frame, &fa));
  XResizeWindow(d, frame, static_cast<unsigned>(fa.width + 60), static_cast<unsigned>(fa.height + 40));
  XSync(d, False);
  EXPECT_TRUE(xtest::eventually([&] { return docked(width_before); }, 10s)) << "after the frame grew: " << describe();

  // The MDI client's own parent is the frame's client area; the bands fill
  // what the MDI client leaves at its bottom.
  Window root = 0, outer = 0, *kids = nullptr;
  unsigned n = 0;
  ASSERT_TRUE(XQueryTree(d, band.second, &root, &outer, &kids, &n));
  if (kids) XFree(kids);
  XWindowAttributes area{};
  ASSERT_TRUE(XGetWindowAttributes(d, outer, &area));
  ASSERT_TRUE(XGetWindowAttributes(d, band.second, &c));
  ASSERT_TRUE(p->keys(frame, {"F7"}));
  EXPECT_TRUE(
      xtest::eventually([&] { return p->note("insets") == "0 0 0 " + std::to_string(area.height - c.height); }, 10s))
      << area.height << " - " << c.height << "\n"
      << p->notes();
  probe::end_with_key(*p, frame);
}

// F7 makes the template "bandform" the frame's last MDI form once the
// editor runs; F9 gives that form a new height, 2400 twips.
const std::string kBandLaterProbe = R"(
global band = "0"

)" + probe::quit_on("F12") + R"(
proc probe-make()
  push_const "2"
  push_object form2:"bandform"
  push_const "65536"
  idiv
  property_set_handle "last-mdi-form", 0
  push_const "2"
  property_get_handle "last-mdi-form", 0
  assign $band
  push_const "made"
  push_var $band
  call_link 2, note
  return
end

proc probe-taller()
  push_var $band
  push_const "2400"
  property_set_handle "height", 0
  push_const "taller"
  push_const "1"
  call_link 2, note
  push_const "tpp"
  twips_per_pixel_y
  call_link 2, note
  return
end

)" + probe::ready_probe() + R"(
bind "default-keys" F7 probe-make
bind "default-keys" F9 probe-taller

table "bandform"
  F9 probe-taller
)" + probe::quit_key("F12") + R"(end

form "bandform"
  prop caption "Band form"
  prop left 450
  prop top 300
  prop width 4500
  prop height 1800
end
)";

// An MDI form made while the editor runs stays where its template puts it
// until the frame is arranged again; a height set on it asks the frame's
// client for that, and the form, the last one made, then lies across the
// top of the MDI client at its new height.
TEST(ProbeWindowState, AHeightSetOnTheLastMdiFormLaysItAcrossTheTop) {
  auto p = probe::start_ready({.source = kBandLaterProbe, .files = {{"a.txt", "a\n"}}, .args = {"a.txt"}});
  ASSERT_TRUE(p);
  Display* d = p->display();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"F7"}));
  const std::optional<std::string> id = p->wait_note("made");
  ASSERT_TRUE(id) << p->finish(1s).describe();
  ASSERT_NE(*id, "0") << "the frame made the form";
  ASSERT_TRUE(p->server().sync(frame));
  EXPECT_EQ(docked_band(*p, frame).first, 0u) << "docked before the frame was arranged again";

  ASSERT_TRUE(p->keys(frame, {"F9"}));
  ASSERT_TRUE(p->wait_note("tpp")) << p->notes();
  const int per = std::stoi(p->note("tpp").value_or("15"));
  ASSERT_GT(per, 0);
  const int height = 2400 / per + (2400 % per >= (per >> 1) + (per & 1) ? 1 : 0);
  std::pair<Window, Window> band{0, 0};
  XWindowAttributes c{}, b{};
  auto docked = [&] {
    band = docked_band(*p, frame);
    return band.first && XGetWindowAttributes(d, band.second, &c) && XGetWindowAttributes(d, band.first, &b) &&
           b.width == c.width + 2 && b.height == height;
  };
  EXPECT_TRUE(xtest::eventually(docked, 10s))
      << "the form at " << b.x << "," << b.y << " " << b.width << "x" << b.height << " in a client " << c.width
      << " wide; " << height << " pixels high";
  probe::end_with_key(*p, frame);
}

// With the only editor window minimised, typed keys still reach it: each
// of its characters is refused with the iconized message on the message
// line (a timer counts the refusals, clearing the message after each), and
// nothing is typed into the buffer. Restored, the window takes keys again.
TEST(ProbeWindowState, KeysTypedWhileTheOnlyWindowIsMinimisedAreNotLost) {
  auto p = start({.source = R"(
global probe-refused = "0"

proc probe-look()
  push_var $probe-refused
  push_const "2"
  num_eq
  jump_if_true @later
  push_const "iconized"
  get_message 0
  pos 2
  push_const "0"
  num_eq
  jump_if_true @later
  push_const "shown"
  get_message 0
  call_link 2, note
  clear_message
  incr $probe-refused
  push_const "refused"
  push_var $probe-refused
  concat
  push_var $probe-refused
  call_link 2, note
  push_var $probe-refused
  push_const "2"
  num_ne
  jump_if_true @later
  push_const "line"
  get_line $probe-refused
  push_var $probe-refused
  call_link 2, note
  push_const "2"
  assign $probe-refused
  push_const "N"
  property_set_current "window-state"
  push_const "restored"
  property_get_current "window-state"
  call_link 2, note
later:
  return
end

)" + probe::quit_on("F12", probe::Quit::SaveFirst) +
                            R"(
private probe()
  push_const "I"
  property_set_current "window-state"
  push_const "state"
  property_get_current "window-state"
  call_link 2, note
)" + probe::start_timer("100", "probe-look") +
                            R"(  return
end

)",
                  .files = {{"a.txt", "abc\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("state")) << p->notes();
  EXPECT_EQ(p->note("state"), "I");
  // One key at a time: the timer sees each refusal before the next key.
  ASSERT_TRUE(p->keys(p->frame(), {"x"}));
  ASSERT_TRUE(p->wait_note("refused1", 10s)) << "the first key refused: " << p->notes();
  ASSERT_TRUE(p->keys(p->frame(), {"y"}));
  EXPECT_TRUE(p->wait_note("restored", 10s)) << "both keys refused: " << p->notes();
  EXPECT_EQ(p->note("shown"), "Command not allowed when activate window is iconized") << p->notes();
  EXPECT_EQ(p->note("line"), "abc") << "nothing typed while minimised: " << p->notes();
  EXPECT_EQ(p->note("restored"), "N") << p->notes();
  ASSERT_TRUE(p->keys(p->frame(), {"z", "F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(probe::slurp(p->path("a.txt")), "zabc\n") << "the key typed after the restore: " << r.describe();
}

}  // namespace

namespace {

// Notes the current window's rectangle with option `opt` and its saved icon
// position under `key`: x,y,width,height icon=x,y.
const std::string kNoteWithIcon = R"(
private note-icon(key, opt)
  var x
  var y
  var w
  var h
  var ix
  var iy
  push_var $opt
  get_window_rect 1, [ $x $y $w $h $ix $iy ]
  push_var $key
)" + probe::joined({"$x", "$y", "$w", "$h"}, ",") +
                                  probe::push(" icon=") + "  concat\n" + probe::joined({"$ix", "$iy"}, ",") +
                                  R"(  concat
  call_link 2, note
  return
end
)";

// F12 to leave, and probe-restore: the window back to normal, its
// rectangle then noted (option C) as "restored".
const std::string kQuitAndRestore = "\n" + probe::quit_on("F12") + R"(
proc probe-restore()
  push_const "N"
  property_set_current "window-state"
  push_const "restored"
  push_const "C"
  call_link 2, note-icon
  return
end
)";

// A minimised editor window: move_window with option N and an icon position
// keeps the normal rectangle and moves the icon there at once; option C
// answers the icon's rectangle, option N the normal one, and both the saved
// icon position.
TEST(ProbeWindowState, TheIconPositionOfMoveWindowMovesAMinimisedWindowsIcon) {
  auto p = start({.source = kNoteWithIcon + kQuitAndRestore + R"(
private probe()
  push_const "+I:40 30 300 200 N b.txt"
  edit
  push_const "I"
  property_set_current "window-state"
  push_const "state"
  property_get_current "window-state"
  call_link 2, note
  push_const "50"
  push_const "60"
  push_const "320"
  push_const "220"
  push_const "N"
  push_const "200"
  push_const "150"
  move_window 7
  push_const "moved"
  push_var $rc
  call_link 2, note
  push_const "after-C"
  push_const "C"
  call_link 2, note-icon
  push_const "after-N"
  push_const "N"
  call_link 2, note-icon
  return
end

bind "default-keys" F5 probe-restore
)",
                  .files = {{"a.txt", "a\n"}, {"b.txt", "b\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("after-N")) << p->notes();
  EXPECT_EQ(p->note("state"), "I") << p->notes();
  // On the screen: a shown window of the frame stands at 200,150 of its
  // parent, the icon.
  Display* d = p->display();
  const Window frame = p->frame();
  auto icon_shown = [&] {
    for (Window k : p->shown_descendants(frame)) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(d, k, &a) && a.x == 200 && a.y == 150) return true;
    }
    return false;
  };
  EXPECT_TRUE(xtest::eventually(icon_shown, 10s)) << "no window at the icon position";
  ASSERT_TRUE(p->keys(frame, {"F5"}));
  ASSERT_TRUE(p->wait_note("restored")) << p->notes();
  EXPECT_EQ(p->note("moved"), "0") << p->notes();
  const std::string after_c = p->note("after-C").value_or("");
  EXPECT_EQ(after_c.substr(0, 8), "200,150,") << "the icon's rectangle\n" << p->notes();
  EXPECT_NE(after_c.find(" icon=200,150"), std::string::npos) << p->notes();
  EXPECT_EQ(p->note("after-N"), "50,60,320,220 icon=200,150") << p->notes();
  EXPECT_EQ(p->note("restored").value_or("").substr(0, 14), "50,60,320,220 ") << p->notes();
  probe::end_with_key(*p, frame);
}

}  // namespace

namespace {

// An editor window minimised by a macro gets the icon its minimise button
// would: as wide as the larger of its picture and its title, and 4 more,
// its picture and label as wide, the title whole on the label.
// get_window_rect answers the icon's rectangle (C) and the normal one (N);
// a width a macro gives the window goes to the normal rectangle, which the
// window comes back to, and leaves the icon as it was.
TEST(ProbeWindowState, AnIconMadeByAMacroIsAsWideAsItsTitle) {
  auto p = start({.source = kNoteWithIcon + kQuitAndRestore + R"(
private probe()
  push_const "+I:40 30 300 200 I a-rather-long-file-name.txt"
  edit
  push_const "iconic"
  push_const "C"
  call_link 2, note-icon
  return
end

proc probe-widen()
  push_const "70"
  property_set_current "width"
  push_const "widened"
  push_const "C"
  call_link 2, note-icon
  push_const "normal"
  push_const "N"
  call_link 2, note-icon
  return
end

bind "default-keys" F5 probe-widen
bind "default-keys" F6 probe-restore
)",
                  .files = {{"a.txt", "a\n"}, {"a-rather-long-file-name.txt", "b\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("iconic")) << p->notes();
  Display* d = p->display();
  const Window frame = p->frame();
  // The icon: a shown window of the frame holding two, its picture above
  // its label.
  struct Icon {
    Window holder = 0;
    XWindowAttributes a{}, picture{}, label{};
    Window label_window = 0;
  };
  auto icon = [&] {
    Icon i;
    for (Window w : p->shown_descendants(frame)) {
      Window root = 0, parent = 0, *kids = nullptr;
      unsigned n = 0;
      if (!XQueryTree(d, w, &root, &parent, &kids, &n)) continue;
      std::vector<Window> k(kids, kids + n);
      if (kids) XFree(kids);
      XWindowAttributes a{}, k0{}, k1{};
      if (n != 2 || !XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable ||
          !XGetWindowAttributes(d, k[0], &k0) || !XGetWindowAttributes(d, k[1], &k1))
        continue;
      i.holder = w, i.a = a;
      const bool first_on_top = k0.y < k1.y;
      i.picture = first_on_top ? k0 : k1, i.label = first_on_top ? k1 : k0;
      i.label_window = first_on_top ? k[1] : k[0];
    }
    return i;
  };
  // The label's ink against its paper at the left end: its first and last
  // columns.
  auto ink_span = [&](const Icon& i) {
    std::pair<int, int> span{-1, -1};
    const xtest::Image im = xtest::read_image(d, i.holder, 0, i.label.y, i.a.width, i.label.height);
    if (!im) return span;
    const unsigned long paper = XGetPixel(im.get(), 0, i.label.height / 2);
    for (int x = 0; x < i.a.width; ++x)
      for (int y = 0; y < i.label.height; ++y)
        if (XGetPixel(im.get(), x, y) != paper) {
          if (span.first < 0) span.first = x;
          span.second = x;
        }
    return span;
  };
  auto check = [&](const std::string& note) {
    SCOPED_TRACE(note);
    Icon i;
    ASSERT_TRUE(xtest::eventually([&] { return (i = icon()).holder != 0; }, 5s)) << "no icon";
    EXPECT_GT(i.a.width, 36) << "the title is wider than the picture";
    EXPECT_EQ(i.picture.width, i.a.width);
    EXPECT_EQ(i.label.width, i.a.width);
    // The title whole, centred: 2 pixels of paper on each side at most
    // a pixel more for the glyphs' bearings.
    std::pair<int, int> span;
    EXPECT_TRUE(xtest::eventually(
        [&] {
          span = ink_span(i);
          return span.first >= 1 && span.first <= 3 && span.second <= i.a.width - 2 && span.second >= i.a.width - 4;
        },
        5s))
        << "ink from " << span.first << " to " << span.second << " of " << i.a.width;
    const std::string want = std::to_string(i.a.x) + "," + std::to_string(i.a.y) + "," + std::to_string(i.a.width) +
                             "," + std::to_string(i.a.height);
    EXPECT_EQ(p->note(note).value_or("").substr(0, want.size() + 1), want + " ") << p->notes();
  };
  ASSERT_TRUE(p->server().sync(frame));
  // The title the window shows once the editor is idle.
  ASSERT_TRUE(p->keys(frame, {"F5"}));
  ASSERT_TRUE(p->wait_note("normal")) << p->notes();
  check("widened");
  EXPECT_EQ(p->note("normal").value_or("").substr(0, 12), "40,30,70,200") << p->notes();
  ASSERT_TRUE(p->keys(frame, {"F6"}));
  ASSERT_TRUE(p->wait_note("restored")) << p->notes();
  EXPECT_EQ(p->note("restored").value_or("").substr(0, 12), "40,30,70,200") << p->notes();
  probe::end_with_key(*p, frame);
}

}  // namespace
