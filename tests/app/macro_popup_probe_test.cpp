// A macro's pop-up menu in the shipped program: it opens, shows its items'
// help and runs the chosen item; one opened on a button's release follows
// the pointer, one opened on a press starts on its first item.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/image.h"
#include "tests/support/probe.h"
#include "tests/support/probe_display.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace macro_popup_probes {

using namespace display_probe;
using namespace std::chrono_literals;
using probe::Probe;
using probe::ProbeResult;
using probe::start;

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

}  // namespace macro_popup_probes
