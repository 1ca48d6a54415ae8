// A help viewer's listing of a keyword's places in a list box, in the
// shipped editor: each entry is the topic's name, a tab and a position,
// and the list shows them as two columns, the tab as a tab stop.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::start;

// A form in pixels with a help viewer and a list 301 pixels wide; the
// viewer loads the editor's help and lists the places of the keyword
// "menus" into the list.
std::string help_list_probe(const std::string& help_file) {
  return probe::make_proc() + R"(
private probe()
  var form
  var hc
  var lc
  var id
)" + probe::make_form({.caption = "Probe help list", .width = "7000"}) +
         probe::make_control({.type = "13", .box = "10 10 200 100", .var = "hc"}) +
         probe::make_control({.type = "9", .box = "10 130 301 100", .var = "lc"}) +
         R"(  push_var $lc
  property_get_handle "window-id", 0
  assign $id
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_var $hc
  activate_window
  push_const "load"
  push_const ")" +
         help_file + R"("
  helpview_load
  call_link 2, note
  push_var $id
  push_const "menus"
  helpview_list_topics 2
  push_const "listed"
  push_var $rc
  call_link 2, note
  return
end

)" + probe::quit_on("F12");
}

// Runs of columns with ink (pixels not of the most common colour) in the
// rows [y0, y1) of w, gaps of up to `gap` pixels joined: [first, last] each.
std::vector<std::pair<int, int>> ink_runs(Display* d, Window w, int y0, int y1, int gap) {
  std::vector<std::pair<int, int>> out;
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a) || y1 > a.height) return out;
  unsigned long paper = 0;
  const xtest::Image im = xtest::try_read_image(d, w, 0, y0, a.width - 30, y1 - y0);
  if (!im) return out;
  // A chosen item's row is a band of its own colour: the paper there.
  std::map<unsigned long, int> count;
  for (int y = 0; y < im->height; ++y)
    for (int x = 3; x < im->width; ++x) ++count[XGetPixel(im.get(), x, y) & 0xFFFFFF];
  int best = -1;
  for (const auto& [pixel, n] : count)
    if (n > best) best = n, paper = pixel;
  int last = -1000;
  for (int x = 3; x < im->width; ++x) {
    bool ink = false;
    for (int y = 0; y < im->height && !ink; ++y) ink = (XGetPixel(im.get(), x, y) & 0xFFFFFF) != paper;
    if (!ink) continue;
    if (x - last <= gap + 1 && !out.empty())
      out.back().second = x;
    else
      out.push_back({x, x});
    last = x;
  }
  return out;
}

TEST(ProbeHelpList, AKeywordsPlacesShowAsTwoColumns) {
  const std::string hlp = std::string(ZVX_BINARY_DIR) + "/app/zorvex.hlp";
  if (!std::ifstream(hlp)) GTEST_SKIP() << "the help file is not built";
  auto p = start({.source = help_list_probe(hlp)});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("listed"), "0") << p->notes();
  EXPECT_EQ(p->note("load"), "0") << p->notes();
  const Window form = p->wait_window("Probe help list", 5s);
  ASSERT_NE(form, 0u);
  Window list = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (list = window_of_width(*p, form, 301)) != 0; }, 5s));
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(p->display(), list, &a));
  // The first item's row: "Menus", then its position in a column of its
  // own, well clear of the name (no glyph between them).
  std::vector<std::pair<int, int>> runs;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        runs = ink_runs(p->display(), list, 6, 18, 3);
        return runs.size() == 2;
      },
      5s))
      << "runs of ink: " << runs.size();
  if (runs.size() == 2) {
    EXPECT_GE(runs[1].first - runs[0].second, 10) << "a gap of a column's width, not a glyph";
    EXPECT_GT(runs[0].second - runs[0].first, 20) << "the name";
  }
  probe::end_with_key(*p, p->frame());
}

}  // namespace
