// Editor windows' state and rectangles in the shipped program: tiled
// windows are normal, a normal window moves with option C and reads its
// rectangle back, a maximised one keeps its normal rectangle, which option
// N moves.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::ProbeResult;
using probe::start;

// Notes the current window's state under `key`, its rectangle with option C
// under key-C and with option N under key-N (x,y,width,height).
constexpr const char* kNoteWindow = R"(
private note-window(key)
  var x
  var y
  var w
  var h
  var opt
  push_var $key
  property_get_current "window-state"
  call_link 2, note
  push_const "C"
  get_window_rect 1, [ $x $y $w $h ]
  push_var $key
  push_const "-C"
  concat
  push_var $x
  push_const ","
  concat
  push_var $y
  concat
  push_const ","
  concat
  push_var $w
  concat
  push_const ","
  concat
  push_var $h
  concat
  call_link 2, note
  push_const "N"
  get_window_rect 1, [ $x $y $w $h ]
  push_var $key
  push_const "-N"
  concat
  push_var $x
  push_const ","
  concat
  push_var $y
  concat
  push_const ","
  concat
  push_var $w
  concat
  push_const ","
  concat
  push_var $h
  concat
  call_link 2, note
  return
end
)";

TEST(ProbeWindowState, TiledWindowsAreNormalAndMoveAndReadTheirRectangles) {
  auto p = start({.source = std::string(kNoteWindow) + R"(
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
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish(20s);
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("start"), "M") << r.describe();  // the first window opens maximised
  EXPECT_EQ(r.note("tiled"), "N") << r.describe();
  EXPECT_EQ(r.note("tiled-C"), r.note("tiled-N")) << "a normal window's normal rectangle is its own\n" << r.describe();
  EXPECT_EQ(r.note("moved"), "0") << r.describe();
  EXPECT_EQ(r.note("after-move"), "N") << r.describe();
  EXPECT_EQ(r.note("after-move-C"), "40,30,300,200") << r.describe();
  EXPECT_EQ(r.note("after-move-N"), "40,30,300,200") << r.describe();
  EXPECT_EQ(r.note("max"), "M") << r.describe();
  EXPECT_NE(r.note("max-C"), r.note("max-N")) << "maximised, it covers more\n" << r.describe();
  EXPECT_EQ(r.note("max-N"), "40,30,300,200") << "and keeps its normal rectangle\n" << r.describe();
  // Option N moves a maximised window's normal rectangle; it stays
  // maximised and goes there when restored.
  EXPECT_EQ(r.note("moved-max"), "0") << r.describe();
  EXPECT_EQ(r.note("max2"), "M") << r.describe();
  EXPECT_EQ(r.note("max2-N"), "50,60,320,220") << r.describe();
  EXPECT_EQ(r.note("restored"), "N") << r.describe();
  EXPECT_EQ(r.note("restored-C"), "50,60,320,220") << r.describe();
}

}  // namespace

namespace {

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

}  // namespace

namespace {

// A shown window of exactly this size, below w.
Window shown_of_size(Probe& p, Window w, int width, int height) {
  for (Window k : p.shown_descendants(w)) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(p.display(), k, &a) && a.width == width && a.height == height) return k;
  }
  return 0;
}

// An editor window's system menu: the item highlighted says what it does on
// the message line.
TEST(ProbeWindowState, TheSystemMenusItemsShowTheirHelp) {
  auto p = start({.source = R"(
proc probe-peek()
  get_message 0
  push_const ""
  str_eq
  jump_if_true @peek_done
  push_const "message"
  get_message 0
  call_link 2, note
peek_done:
  return
end

proc probe-quit()
  exit 0
  return
end

private probe()
  push_const "+I:40 30 300 200 N b.txt"
  edit
  push_const "opened"
  push_var $rc
  call_link 2, note
  push_const "100"
  push_const "probe-peek"
  find_index 1
  set_timer 2
  return
end

bind "default-keys" F12 probe-quit
)",
                  .files = {{"a.txt", "a\n"}, {"b.txt", "b\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("opened"), "0") << p->notes();
  Display* d = p->display();
  const Window frame = p->frame();
  Window child = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (child = shown_of_size(*p, frame, 300, 200)) != 0; }, 10s))
      << "b.txt's window, 300 by 200";
  // The system-menu button: the small square at the top left of the window.
  Window button = 0;
  for (Window k : p->shown_descendants(child)) {
    XWindowAttributes a{};
    if (!button && XGetWindowAttributes(d, k, &a) && a.x < 30 && a.y < 30 && a.width < 30 && a.width == a.height)
      button = k;
  }
  std::string tree;
  for (Window k : p->shown_descendants(child)) {
    XWindowAttributes g{};
    if (XGetWindowAttributes(d, k, &g))
      tree += std::to_string(g.x) + "," + std::to_string(g.y) + " " + std::to_string(g.width) + "x" +
              std::to_string(g.height) + "; ";
  }
  ASSERT_NE(button, 0u) << "no system-menu button: " << tree;
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(d, button, &a));
  ASSERT_TRUE(p->server().click(button, a.width / 2, a.height / 2));
  // Down highlights an item; once the menu is closed, the help it showed
  // is still on the message line.
  ASSERT_TRUE(p->server().keys({"Down", "Escape"}));
  const std::string message = p->wait_note("message", 5s).value_or("(none)");
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  static const std::vector<std::string> kHelp = {"Reduces the window to an icon",
                                                 "Enlarges the window to full size",
                                                 "Restores the window to normal size",
                                                 "Changes the window size",
                                                 "Changes the window position",
                                                 "Switches to the next window",
                                                 "Closes the window",
                                                 "Displays the task list menu"};
  EXPECT_NE(std::find(kHelp.begin(), kHelp.end(), message), kHelp.end()) << message << "\n" << r.describe();
}

}  // namespace
