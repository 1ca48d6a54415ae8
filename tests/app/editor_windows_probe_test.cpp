// Editor windows in the shipped editor: where an edit command places a new
// window and what it follows, a window that cannot show its file, the
// stacking order, next-window and the window lookup, and a new window's size.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "macro/state_settings.h"
#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::ProbeResult;
using probe::slurp;
using probe::start;

// "+I:x y w h S" opens the file in a new window at that place and in that
// state; a placement that misses a number is refused before any file.
TEST(ProbeCore, AnEditCommandPlacesTheNewWindow) {
  const ProbeResult r =
      probe::run_to_end({.source = R"(
private probe()
  var first
  window_id_to_var $first
  push_const "+I:10 20 400 300 N b.txt"
  edit
  push_const "opened"
  push_var $rc
  call_link 2, note
  push_const "new-window"
  current_window_id
  push_var $first
  str_eq
  call_link 2, note
  push_const "state"
  property_get_current "window-state"
  call_link 2, note
  push_const "left"
  property_get_current "left"
  call_link 2, note
  push_const "top"
  property_get_current "top"
  call_link 2, note
  push_const "width"
  property_get_current "width"
  call_link 2, note
  push_const "height"
  property_get_current "height"
  call_link 2, note
  push_const "+I:10 20 400 N c.txt"
  edit
  push_const "short"
  push_var $rc
  call_link 2, note
  push_const "+I:5 6 300 200 I d.txt"
  edit
  push_const "icon"
  property_get_current "window-state"
  call_link 2, note
  exit 0
  return
end
)",
                         .files = {{"a.txt", "a\n"}, {"b.txt", "b\n"}, {"c.txt", "c\n"}, {"d.txt", "d\n"}},
                         .args = {"a.txt"}});
  ASSERT_TRUE(r.ended) << r.describe();
  probe::expect_notes(r, {{"opened", "0"},
                          {"new-window", "0"},
                          {"state", "N"},
                          {"left", "10"},
                          {"top", "20"},
                          {"width", "400"},
                          {"height", "300"},
                          {"short", "-3030"},
                          {"icon", "I"}});
}

// A new editor window goes right after the current one among the frame's
// windows, in an arrangement group of its own. A form being current gives
// it no place there: the edit is refused and the form stays current. From
// the command line (the Open prompt's answer, a key pressed there) the file
// still opens in a window of its own.
TEST(ProbeCore, ANewWindowFollowsTheCurrentOne) {
  std::string source = probe::make_proc() + R"(
private id_of(key)
  push_var $key
  current_window_id
  call_link 2, note
  return
end

private probe()
  var a
  var b
  var c
  var e
  var f
  var form
  var list
  window_id_to_var $a
  push_const "a"
  call_link 1, id_of
  push_const "+I b.txt"
  edit
  window_id_to_var $b
  push_const "b"
  call_link 1, id_of
  push_const "+W a.txt"
  edit
  push_const "+I c.txt"
  edit
  push_const "c-rc"
  push_var $rc
  call_link 2, note
  window_id_to_var $c
  push_const "c"
  call_link 1, id_of
)";
  // The ring after each window, the groups and the frame's first window.
  for (const char* w : {"a", "b", "c"}) {
    source += std::string("  push_const \"next-") + w + "\"\n  push_var $" + w +
              "\n  property_get_handle \"next-sibling\", 0\n  call_link 2, note\n";
    source += std::string("  push_const \"group-") + w + "\"\n  push_var $" + w +
              "\n  property_get_handle \"arrange-group\", 0\n  call_link 2, note\n";
  }
  source += R"(
  push_const "first"
  push_const "2"
  property_get_handle "first-child", 0
  call_link 2, note
)" + probe::make_form({.caption = "Probe placement form", .pixels = false}) +
            probe::make_control({.type = "9", .box = "10 10 300 100", .var = "list"}) +
            R"(  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "list"
  push_var $list
  call_link 2, note
  ; a list box shows a buffer of its own, but has no place among the
  ; frame's windows
  push_var $list
  push_const "+Q +I d.txt"
  with_object 1
  edit
  push_const "from-form"
  push_var $rc
  call_link 2, note
  push_const "after-form"
  call_link 1, id_of
  focus_cmdline
  push_const "+I e.txt"
  edit
  push_const "e-rc"
  push_var $rc
  call_link 2, note
  window_id_to_var $e
  push_const "e-parent"
  push_var $e
  property_get_handle "parent", 0
  call_link 2, note
  push_const "e-group"
  push_var $e
  property_get_handle "arrange-group", 0
  call_link 2, note
  push_const "+Q +B "
  push_const "d.txt"
  absolute
  concat
  edit
  push_const "d-buffer"
  push_var $rc
  call_link 2, note
  focus_cmdline
  push_const "open-one-file f.txt"
  execute_command_line 1
  push_const "f-rc"
  push_var $rc
  call_link 2, note
  ; a typed command runs as the frame's first window: f follows a
  push_var $a
  property_get_handle "next-sibling", 0
  assign $f
  push_const "f-parent"
  push_var $f
  property_get_handle "parent", 0
  call_link 2, note
  push_const "f-buffer"
  push_var $f
  property_get_handle "buffer-name", 0
  call_link 2, note
  exit 0
  return
end
)";
  const ProbeResult r = probe::run_to_end(
      {.source = source,
       .files =
           {{"a.txt", "a\n"}, {"b.txt", "b\n"}, {"c.txt", "c\n"}, {"d.txt", "d\n"}, {"e.txt", "e\n"}, {"f.txt", "f\n"}},
       .args = {"a.txt"}});
  ASSERT_TRUE(r.ended) << r.describe();
  const std::string a = r.note("a").value_or("?"), b = r.note("b").value_or("?"), c = r.note("c").value_or("?");
  EXPECT_NE(a, b) << r.describe();
  EXPECT_NE(b, c) << r.describe();
  EXPECT_EQ(r.note("c-rc"), "0") << r.describe();
  // a, c, b: c went in after a, where the work was, not at the end.
  EXPECT_EQ(r.note("first"), a) << r.describe();
  EXPECT_EQ(r.note("next-a"), c) << r.describe();
  EXPECT_EQ(r.note("next-c"), b) << r.describe();
  probe::expect_notes(r,
                      {{"next-b", "0"}, {"group-a", "1"}, {"group-b", "2"}, {"group-c", "3"}, {"from-form", "-3030"}});
  EXPECT_EQ(r.note("after-form"), r.note("list")) << r.describe();
  EXPECT_EQ(r.note("d-buffer"), "-2") << r.describe();  // the refused file left no buffer behind
  probe::expect_notes(r, {{"e-rc", "0"}, {"e-parent", "2"}, {"e-group", "4"}, {"f-rc", "0"}, {"f-parent", "2"}});
  EXPECT_NE(r.note("f-buffer").value_or("").find("f.txt"), std::string::npos) << r.describe();
}

// A file whose window cannot show it (every position record is taken by a
// view of a.txt) fails with -2010 and leaves no empty window behind: the
// work goes on in a, and once a view is given back the same edit opens
// the file in a window right after a.
TEST(ProbeCore, AWindowThatCannotShowItsFileGoesAgain) {
  const ProbeResult r = probe::run_to_end({.source = R"(
private probe()
  var a
  var views
  window_id_to_var $a
  push_const "0"
  assign $views
more:
  incr $views
  push_const "+Q +C a.txt"
  edit
  push_var $rc
  push_const "0"
  num_eq
  jump_if_true @more
  push_const "full"
  push_var $rc
  call_link 2, note
  push_const "views"
  push_var $views
  call_link 2, note
  push_const "+Q +I a.txt"
  edit
  push_const "failed"
  push_var $rc
  call_link 2, note
  push_const "a"
  push_var $a
  call_link 2, note
  push_const "current"
  current_window_id
  call_link 2, note
  push_const "next-a"
  push_var $a
  property_get_handle "next-sibling", 0
  call_link 2, note
  quit_view
  push_const "+Q +I a.txt"
  edit
  push_const "opened"
  push_var $rc
  call_link 2, note
  push_const "new"
  current_window_id
  call_link 2, note
  push_const "next-a-after"
  push_var $a
  property_get_handle "next-sibling", 0
  call_link 2, note
  exit 0
  return
end
)",
                                           .files = {{"a.txt", "a\n"}},
                                           .args = {"a.txt"}});
  ASSERT_TRUE(r.ended) << r.describe();
  // The views took the records: the loop ended on the first refused one.
  EXPECT_EQ(r.note("full"), "-2010") << r.describe();
  EXPECT_GT(std::stoi(r.note("views").value_or("0")), 1000) << r.describe();
  EXPECT_EQ(r.note("failed"), "-2010") << r.describe();
  const std::string a = r.note("a").value_or("?");
  EXPECT_EQ(r.note("current"), a) << r.describe();
  EXPECT_EQ(r.note("next-a"), "0") << "an empty window stayed among the frame's windows: " << r.describe();
  EXPECT_EQ(r.note("opened"), "0") << r.describe();
  const std::string made = r.note("new").value_or("?");
  EXPECT_NE(made, a) << r.describe();
  EXPECT_EQ(r.note("next-a-after"), made) << r.describe();
}

// Bringing an editor window to the front brings the other shown windows of
// its arrangement group along, stacked right behind it in the frame's ring
// order; windows of other groups keep their places. The stacking is read
// back from the X server: a is raised over c and b (c above b, as they were
// made); b, after a in the ring, comes right behind a when it shares a's
// group.
TEST(ProbeCore, TheFrontWindowsGroupFollowsItInTheStackingOrder) {
  struct Case {
    const char* groups;                 // arrangement groups of a, b and c
    std::vector<const char*> top_down;  // the stacking order, top first
  };
  // columns: the groups of a b c, the windows from the top
  const Case cases[] = {
      {"1 1 1", {"a", "b", "c"}},
      {"1 2 3", {"a", "c", "b"}},
      {"1 1 2", {"a", "b", "c"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.groups);
    std::string groups = k.groups;
    std::string source = R"(
global a = "0"
global b = "0"
global c = "0"

)" + probe::quit_on("F12") +
                         R"(
private probe()
  window_id_to_var $a
  push_const "N"
  property_set_current "window-state"
  push_const "0"
  property_set_current "left"
  push_const "0"
  property_set_current "top"
  push_const "300"
  property_set_current "width"
  push_const "200"
  property_set_current "height"
  push_const "+I:20 20 340 200 N b.txt"
  edit
  window_id_to_var $b
  push_const "+I:40 40 380 200 N c.txt"
  edit
  window_id_to_var $c
  push_const "made"
  push_const "1"
  call_link 2, note
  return
end

; Once the windows are shown: the groups, then a to the front.
proc probe-front()
)";
    for (const char* w : {"a", "b", "c"}) {
      const std::string g(1, groups[static_cast<size_t>((*w - 'a') * 2)]);
      source += std::string("  push_var $") + w + "\n  push_const \"" + g +
                "\"\n  property_set_handle \"arrange-group\", 0\n";
    }
    source += R"(
  next_window 0
  push_const "front"
  current_window_id
  call_link 2, note
  push_const "a"
  push_var $a
  call_link 2, note
)";
    for (const char* w : {"a", "b", "c"})
      source += std::string("  push_const \"width-") + w + "\"\n  push_var $" + w +
                "\n  property_get_handle \"width\", 0\n  call_link 2, note\n";
    source += "\n" + probe::note_ready() + R"(  return
end

bind "default-keys" F11 probe-front
)";
    auto p =
        start({.source = source, .files = {{"a.txt", "a\n"}, {"b.txt", "b\n"}, {"c.txt", "c\n"}}, .args = {"a.txt"}});
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->wait_note("made")) << p->notes();
    ASSERT_TRUE(p->keys(p->frame(), {"F11"}));
    ASSERT_TRUE(p->wait_note("ready")) << p->notes();
    EXPECT_EQ(p->note("front"), p->note("a")) << p->notes();
    // The three child frames: siblings under the MDI client, told apart by
    // their widths.
    std::map<int, std::string> by_width;
    for (const char* w : {"a", "b", "c"}) by_width[std::stoi(p->note(std::string("width-") + w).value_or("0"))] = w;
    ASSERT_EQ(by_width.size(), 3u) << p->notes();
    Display* d = p->display();
    const Window frame = p->frame();
    ASSERT_NE(frame, 0u);
    // The first window under the frame with all three among its children,
    // read top first (the server lists them bottom first).
    const auto stacking = [&] {
      std::vector<Window> parents{frame};
      for (size_t i = 0; i < parents.size(); ++i) {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, parents[i], &root, &parent, &kids, &n)) continue;
        std::vector<std::string> here;
        for (unsigned j = n; j-- > 0;) {
          XWindowAttributes at{};
          if (XGetWindowAttributes(d, kids[j], &at) && at.map_state == IsViewable && by_width.count(at.width))
            here.push_back(by_width[at.width]);
          parents.push_back(kids[j]);
        }
        if (kids) XFree(kids);
        if (here.size() == 3) return here;
      }
      return std::vector<std::string>{};
    };
    const std::vector<std::string> want(k.top_down.begin(), k.top_down.end());
    std::vector<std::string> top_down;
    EXPECT_TRUE(xtest::eventually([&] { return (top_down = stacking()) == want; }, 5s))
        << testing::PrintToString(top_down) << "\n"
        << p->notes();
    probe::end_with_key(*p, frame);
  }
}

// A form with a list box (which shows a buffer of its own) is open beside
// two editor windows: F6 (next window) goes from one editor window to the
// other and back, never to the list box, which would leave the key stuck
// on one window.
TEST(ProbeCore, NextWindowGoesRoundTheFramesWindowsOnly) {
  auto p = start({.source = R"(
global presses = "0"

)" + probe::make_proc() + R"(
proc probe-where()
  incr $presses
  push_const "at-"
  push_var $presses
  concat
  current_window_id
  call_link 2, note
  return
end

)" + probe::quit_on("F12") + R"(
private probe()
  var form
  var a
  window_id_to_var $a
  push_const "a"
  push_var $a
  call_link 2, note
)" + probe::list_beside_editor("Probe list form") +
                            R"(  push_var $a
  activate_window
  push_const "+I b.txt"
  edit
  push_const "b"
  current_window_id
  call_link 2, note
  return
end

bind "default-keys" F11 probe-where
)",
                  .files = {{"a.txt", "a\n"}, {"b.txt", "b\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("b")) << p->notes();
  ASSERT_NE(p->wait_window("Probe list form"), 0u) << testing::PrintToString(p->shown_titles());
  const std::string a = p->note("a").value_or("?"), b = p->note("b").value_or("?");
  ASSERT_NE(a, b);
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  // From b: a, b, a.
  const std::string want[] = {a, b, a};
  for (int i = 0; i < 3; ++i) {
    const std::string key = "at-" + std::to_string(i + 1);
    ASSERT_TRUE(p->keys(frame, {"F6", "F11"}));
    ASSERT_TRUE(p->wait_note(key)) << p->notes();
    EXPECT_EQ(p->note(key), want[i]) << "press " << i + 1 << ", the list is " << p->note("list").value_or("?") << "\n"
                                     << p->notes();
  }
  probe::end_with_key(*p, frame);
}

// A window that shows a buffer is found by the file it shows while it is
// shown; one made invisible (a list box holding its items) only with I.
TEST(ProbeCore, TheWindowLookupPassesOverWindowsNotShownUnlessAskedFor) {
  struct Case {
    const char* flags;    // the list box's creation flags
    const char* options;  // of the lookup
    bool found;
  };
  // columns: list box flags (72: invisible), lookup options, the list found
  const Case cases[] = {
      {"64", "", true},
      {"72", "", false},
      {"72", "I", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flags) + " " + c.options);
    const std::string options = *c.options ? std::string("  push_const \"") + c.options + "\"\n" : "";
    const std::string count = *c.options ? "3" : "2";
    const ProbeResult r = probe::run_to_end({.source = probe::make_proc() + R"(
private probe()
  var form
  var id
  var found
)" + probe::list_beside_editor("Probe list form", c.flags) +
                                                       R"(  push_const ""
  assign $found
  push_const ""
  push_const "1"
)" + options + "  buf_match_opts " + count + R"(
  assign $id
more:
  push_var $id
  push_const "0"
  num_eq
  jump_if_true @done
  push_var $found
  push_var $id
  concat
  push_const " "
  concat
  assign $found
  push_const ""
  push_const "0"
)" + options + "  buf_match_opts " + count + R"(
  assign $id
  jump @more
done:
  push_const "found"
  push_var $found
  call_link 2, note
  exit 0
  return
end
)",
                                             .files = {{"a.txt", "a\n"}},
                                             .args = {"a.txt"}});
    ASSERT_TRUE(r.ended) << r.describe();
    const std::string list = r.note("list").value_or("?"), found = " " + r.note("found").value_or("?");
    EXPECT_EQ(found.find(" " + list + " ") != std::string::npos, c.found) << r.describe();
  }
}

// A new window placed at 400 x 300 pixels beside a maximised one has its
// own rows and columns as soon as the edit returns (what a macro moving the
// cursor by pages counts with), not those of the window it was opened from.
TEST(ProbeCore, ANewWindowHasItsOwnSizeAsSoonAsItOpens) {
  const ProbeResult r = probe::run_to_end({.source = R"(
private probe()
  var a
  window_id_to_var $a
  push_const "+I:10 20 400 300 N b.txt"
  edit
  push_const "rows-at-once"
  property_get_current "rows"
  call_link 2, note
  push_const "columns-at-once"
  property_get_current "columns"
  call_link 2, note
  refresh 0
  push_const "rows-shown"
  property_get_current "rows"
  call_link 2, note
  push_const "a-rows"
  push_var $a
  property_get_handle "rows", 0
  call_link 2, note
  push_const "a-columns"
  push_var $a
  property_get_handle "columns", 0
  call_link 2, note
  exit 0
  return
end
)",
                                           .files = {{"a.txt", "a\n"}, {"b.txt", "b\n"}},
                                           .args = {"a.txt"}});
  ASSERT_TRUE(r.ended) << r.describe();
  const int rows = std::stoi(r.note("rows-at-once").value_or("0"));
  EXPECT_GT(rows, 1) << r.describe();
  EXPECT_EQ(r.note("rows-at-once"), r.note("rows-shown")) << r.describe();
  EXPECT_LT(rows, std::stoi(r.note("a-rows").value_or("0"))) << r.describe();
  EXPECT_LT(std::stoi(r.note("columns-at-once").value_or("999")), std::stoi(r.note("a-columns").value_or("0")))
      << r.describe();
}

}  // namespace
