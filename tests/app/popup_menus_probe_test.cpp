// Pop-up menus that macros show in the shipped editor: picked with real
// clicks, destroyed while their pick is still on its way, given items
// after the counted ids ran out, and drawn in the menus' font.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::noted;
using probe::Probe;
using probe::ProbeResult;
using probe::start;

struct Shown {
  Window w = 0;
  XWindowAttributes a{};
};

// The pop-up once it is shown, with its geometry.
std::optional<Shown> wait_popup(Probe& p) {
  Shown s;
  if (!xtest::eventually(
          [&] { return (s.w = open_popup(p.display())) != 0 && XGetWindowAttributes(p.display(), s.w, &s.a); }, 10s))
    return std::nullopt;
  return s;
}

// Clicks the middle of row `row` of `rows` equal rows of a shown pop-up.
bool pick(Probe& p, const Shown& s, int row, int rows) {
  const int h = s.a.height / rows;
  return p.server().click(s.w, s.a.width / 2, row * h + h / 2);
}

bool popup_gone(Probe& p) {
  return xtest::eventually([&] { return open_popup(p.display()) == 0; }, 10s);
}

// Shared by the probes: a resource of two items, the commands they run,
// a procedure that shows $popup at 300,200, and F12 to leave.
const std::string kPopupCommon = R"(
global popup = ""

menu "pickmenu"
  item "&Alpha" "pick-alpha"
  item "&Beta" "pick-beta"
end

private noted(key, value)
  push_var $key
  push_var $rc
  push_const "|"
  concat
  push_var $value
  concat
  call_link 2, note
  return
end

command pick-alpha()
  push_const "picked"
  push_const "alpha"
  call_link 2, note
  return
end

; Notes key=rc|the item count of $popup.
private count-note(key)
  var c
  push_const "0"
  assign $rc
  push_var $popup
  menu_item_count 1
  assign $c
  push_var $key
  push_var $c
  call_link 2, noted
  return
end

command pick-beta()
  ; The pop-up it came from still answers.
  push_const "picked"
  call_link 1, count-note
  return
end

command pick-gamma()
  push_const "picked"
  push_const "gamma"
  call_link 2, note
  return
end

command pick-delta()
  push_const "picked"
  push_const "delta"
  call_link 2, note
  return
end

private show()
  push_var $popup
  push_const "8192"
  push_const "300"
  push_const "200"
  show_popup_menu 4
  return
end

private load()
  push_const "2"
  push_const "pickmenu"
  find_index 1
  push_const "P"
  with_object 2
  load_menu 2
  assign $popup
  return
end

)" + probe::quit_on("F12");

// A pop-up destroyed by the macro that showed it, before the editor has
// run the item picked from it: the pick still runs its command and the
// menu still answers there; once the editor has handled the deferred
// destruction the handle is invalid.
TEST(ProbePopupMenus, APopupDestroyedBeforeItsPickRunsStaysUsableUntilTheEditorDestroysIt) {
  auto p = start({.source = std::string(kPopupCommon) + R"(
proc probe-show()
  call_link 0, show
  push_const "shown"
  push_const ""
  call_link 2, noted
  push_var $popup
  destroy_menu
  push_const "destroyed"
  push_const ""
  call_link 2, noted
  push_const "count-after-destroy"
  call_link 1, count-note
  return
end

proc probe-look()
  push_const "later-count"
  call_link 1, count-note
  push_const "0"
  assign $rc
  call_link 0, show
  push_const "later-show"
  push_const ""
  call_link 2, noted
  return
end

private probe()
  call_link 0, load
  push_const "ready"
  push_var $popup
  call_link 2, note
  return
end

bind "default-keys" F5 probe-show
bind "default-keys" F6 probe-look
)"});
  ASSERT_TRUE(p);
  const std::optional<std::string> handle = p->wait_note("ready");
  ASSERT_TRUE(handle) << p->notes();
  EXPECT_GE(std::stoi(*handle), 1);
  ASSERT_TRUE(p->keys(p->frame(), {"F5"}));
  const std::optional<Shown> s = wait_popup(*p);
  ASSERT_TRUE(s) << "no pop-up shown\n" << p->notes();
  ASSERT_TRUE(pick(*p, *s, 1, 2));
  EXPECT_EQ(p->wait_note("picked"), "0|2") << p->notes();
  EXPECT_EQ(p->note("shown"), "0|") << p->notes();
  EXPECT_EQ(p->note("destroyed"), "0|") << p->notes();
  EXPECT_EQ(p->note("count-after-destroy"), "0|2") << "the destruction waits for the editor\n" << p->notes();
  ASSERT_TRUE(popup_gone(*p));
  ASSERT_TRUE(p->server().sync(p->frame()));
  ASSERT_TRUE(p->keys(p->frame(), {"F6"}));
  EXPECT_EQ(p->wait_note("later-show"), "-2055|") << p->notes();
  EXPECT_EQ(p->note("later-count"), "-2055|-2055") << p->notes();
  EXPECT_EQ(open_popup(p->display()), 0u) << "a destroyed pop-up is not shown";
  probe::end_with_key(*p, p->frame());
}

// Once 15997 item ids have been handed out, a new item gets the smallest
// id no live item carries: items inserted after a cascade of 16000 items
// came and went run their own commands when picked, and so does the item
// that held its id throughout (none of them runs an item of the frame's
// menu bar, which holds ids of its own).
TEST(ProbePopupMenus, ItemsInsertedAfterTheCountedIdsRunOutRunTheirOwnCommands) {
  auto p = start({.source = std::string(kPopupCommon) + R"(
global scratch = ""
global n = "0"

proc probe-show()
  call_link 0, show
  return
end

private probe()
  call_link 0, load
  push_var $popup
  push_const "-1"
  push_const "16"
  push_const "Scratch"
  insert_menu_item 4
  push_var $rc
  assign $scratch
fill:
  incr $n
  push_var $scratch
  push_const "-1"
  push_const "0"
  push_const "x"
  push_const "pick-none"
  insert_menu_item 5
  push_var $n
  push_const "16000"
  num_lt
  jump_if_true @fill
  push_var $scratch
  menu_item_count 1
  assign $n
  push_const "scratch"
  push_var $n
  call_link 2, noted
  push_var $popup
  push_const "2"
  delete_menu_item 2
  push_var $popup
  push_const "-1"
  push_const "0"
  push_const "&Gamma"
  push_const "pick-gamma"
  insert_menu_item 5
  push_var $popup
  push_const "-1"
  push_const "0"
  push_const "&Delta"
  push_const "pick-delta"
  insert_menu_item 5
  push_const "ready"
  call_link 1, count-note
  return
end

bind "default-keys" F5 probe-show
)"});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("ready", 60s), "0|4") << p->notes();
  EXPECT_EQ(p->note("scratch"), "0|16000") << p->notes();
  const struct {
    int row;
    const char* command;
  } picks[] = {{2, "gamma"}, {0, "alpha"}, {3, "delta"}};
  for (const auto& k : picks) {
    SCOPED_TRACE(k.command);
    ASSERT_TRUE(p->server().sync(p->frame()));
    ASSERT_TRUE(p->keys(p->frame(), {"F5"}));
    const std::optional<Shown> s = wait_popup(*p);
    ASSERT_TRUE(s) << "no pop-up shown\n" << p->notes();
    ASSERT_TRUE(pick(*p, *s, k.row, 4));
    EXPECT_TRUE(xtest::eventually([&] { return p->note("picked") == k.command; }, 10s))
        << p->note("picked").value_or("nothing") << " picked\n"
        << p->notes();
    ASSERT_TRUE(popup_gone(*p));
  }
  probe::end_with_key(*p, p->frame());
}

// The menus' font set by a macro: a pop-up shown afterwards lays its rows
// out in it (taller for a larger font), and the font reads back as set.
TEST(ProbePopupMenus, APopupIsDrawnInTheMenusFont) {
  auto p = probe::start_ready({.source = std::string(kPopupCommon) + R"(
proc probe-show()
  call_link 0, show
  return
end

proc probe-font()
  push_const "font"
  push_const "250"
  push_const "Helvetica,24,1"
  default_font 2
  call_link 2, note
  call_link 0, load
  push_const "loaded"
  push_var $popup
  call_link 2, note
  return
end

private probe()
  call_link 0, load
  push_const "ready"
  push_var $popup
  call_link 2, note
  return
end

bind "default-keys" F5 probe-show
bind "default-keys" F6 probe-font
)"});
  ASSERT_TRUE(p);
  auto shown_height = [&]() -> int {
    if (!p->keys(p->frame(), {"F5"})) return -1;
    const std::optional<Shown> s = wait_popup(*p);
    if (!s) return -1;
    const int h = s->a.height;
    if (!p->keys(p->frame(), {"Escape"}) || !popup_gone(*p)) return -1;
    return h;
  };
  const int before = shown_height();
  ASSERT_GT(before, 0) << p->notes();
  ASSERT_TRUE(p->server().sync(p->frame()));
  ASSERT_TRUE(p->keys(p->frame(), {"F6"}));
  ASSERT_TRUE(p->wait_note("loaded")) << p->notes();
  EXPECT_EQ(p->note("font"), "Helvetica,24,1,") << p->notes();
  const int after = shown_height();
  EXPECT_GT(after, before + 10) << "two rows in a 24-point font";
  probe::end_with_key(*p, p->frame());
}

}  // namespace
