// A bordered list that sizes itself in the shipped editor: its height
// holds whole rows inside the border its frame draws, so no part of a row
// is left below the last one and the last row's grid line shows.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::start;

// A form in pixels with a bordered list 151 pixels wide asked for 100
// high, given a column at 60 pixels (so grid lines part its rows) and
// twenty "HH<tab>HH" items, the first chosen. F12 ends.
const std::string kGridProbe = probe::make_proc() + probe::add_line_proc() + R"(
)" + probe::quit_on("F12") +
                               R"(
private probe()
  var form
  var l
  var i
)" + probe::make_form({.caption = "Probe list border", .width = "9000", .height = "6500"}) +
                               probe::make_control({.type = "9", .box = "10 10 151 100", .var = "l"}) +
                               R"(  push_var $l
  push_const "0"
  push_const "60"
  with_object 2
  ctl_tab_stops 2
  pop
  push_const "0"
  assign $i
again:
  push_var $l
  push_const " HH\tHH"
  call_link 2, add
  incr $i
  case_jump_ne @again, "20", $i
  push_var $l
  with_object 0
  top_of_buffer
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

)";

// The lines of w: single rows whose pixels are black across at least 9/10
// of its width (the chosen item's black band is not one).
std::vector<int> black_lines(Display* d, Window w) {
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return {};
  const xtest::Image im = xtest::try_read_image(d, w, 0, 0, a.width, a.height);
  if (!im) return {};
  std::vector<bool> black(static_cast<size_t>(a.height));
  for (int y = 0; y < a.height; ++y) {
    int n = 0;
    for (int x = 0; x < a.width; ++x) n += (XGetPixel(im.get(), x, y) & 0xFFFFFF) == 0;
    black[static_cast<size_t>(y)] = n * 10 >= a.width * 9;
  }
  std::vector<int> out;
  for (int y = 0; y < a.height; ++y) {
    auto at = [&](int k) { return k >= 0 && k < a.height && black[static_cast<size_t>(k)]; };
    if (at(y) && !at(y - 1) && !at(y + 1)) out.push_back(y);
  }
  return out;
}

TEST(ProbeListBorder, AnAutoSizedBorderedListLeavesNoPartRowBelowItsLast) {
  auto p = start({.source = kGridProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("Probe list border", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  // The list's items: the window inside its control frame, a scroll bar
  // beside it.
  Window items = 0;
  ASSERT_TRUE(xtest::eventually(
      [&] {
        for (Window w : p->shown_descendants(form)) {
          XWindowAttributes a{};
          if (XGetWindowAttributes(p->display(), w, &a) && a.width > 100 && a.width < 151 && a.height > 40) items = w;
        }
        return items != 0;
      },
      5s));
  // The frame's top and bottom lines and a grid line under each whole row
  // but the chosen first one.
  std::vector<int> lines;
  ASSERT_TRUE(xtest::eventually([&] { return (lines = black_lines(p->display(), items)).size() >= 5; }, 5s))
      << testing::PrintToString(lines);
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(p->display(), items, &a));
  const int border = lines.back();
  EXPECT_GE(border, a.height - 2) << "the frame's bottom line, " << testing::PrintToString(lines);
  const int last_grid = lines[lines.size() - 2];
  const int pitch = lines[2] - lines[1];
  EXPECT_GT(pitch, 8) << testing::PrintToString(lines);
  for (size_t k = 2; k + 1 < lines.size(); ++k)
    EXPECT_EQ(lines[k] - lines[k - 1], pitch) << "row " << k << ": " << testing::PrintToString(lines);
  EXPECT_LT(border - last_grid, pitch / 2)
      << "room for part of another row below the last grid line: " << testing::PrintToString(lines);
  probe::end_with_key(*p, p->frame());
}

}  // namespace
