// A form's stored geometry follows its window in the shipped editor: when
// another client moves or resizes the form's window, the position and size
// properties take the new values in the form's unit (twips for a free
// form) and ON-RESIZE is raised with the move flag.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::start;

// Each ON-RESIZE notes "flag:width height left top" of the form and how
// many have come.
const std::string kGeometryProbe = R"probe(
global form = ""
global count = "0"

form "geoform"
  prop caption "Probe geometry"
  prop left 1500
  prop top 1500
  prop width 6000
  prop height 4500
end

proc geo-resize()
  var v
  incr $count
  push_const "1"
  arg 1
  push_const ":"
  concat
  property_get_current "width"
  concat
  push_const " "
  concat
  property_get_current "height"
  concat
  push_const " "
  concat
  property_get_current "left"
  concat
  push_const " "
  concat
  property_get_current "top"
  concat
  assign $v
  push_const "resize"
  push_var $v
  call_link 2, note
  push_const "count"
  push_var $count
  call_link 2, note
  return
end

)probe" + probe::quit_on("F12") + R"probe(
private probe()
)probe" + probe::bind_event("geoform", "ON-RESIZE", "geo-resize") +
                                   R"probe(  push_object form2:"geoform"
  show_form 1
  assign $form
  push_const "shown"
  push_var $count
  call_link 2, note
  return
end

)probe";

TEST(ProbeFormGeometry, MovingOrSizingAFormsWindowUpdatesItsPropertiesAndRaisesOnResize) {
  auto p = start({.source = kGeometryProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  // Shown: ON-RESIZE with 0, then with 1, from the creation events.
  EXPECT_EQ(p->note("shown"), "2") << p->notes();
  EXPECT_EQ(p->note("resize").value_or("").substr(0, 2), "1:") << p->notes();
  const Window form = p->wait_window("Probe geometry", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  ASSERT_TRUE(p->server().sync(p->frame()));
  Display* d = p->display();
  const int start_count = std::stoi(p->note("count").value_or("0"));

  // Sizing: width and height follow in twips; the move flag is 0.
  XResizeWindow(d, form, 500, 300);
  XSync(d, False);
  std::string last;
  EXPECT_TRUE(xtest::eventually(
      [&] {
        last = p->note("resize").value_or("");
        return last.rfind("0:", 0) == 0 && std::stoi(p->note("count").value_or("0")) > start_count;
      },
      10s))
      << p->notes();
  ASSERT_TRUE(p->server().sync(p->frame()));
  last = p->note("resize").value_or("");
  ASSERT_EQ(last.rfind("0:", 0), 0u) << last;
  int w = 0, h = 0, x = 0, y = 0;
  ASSERT_EQ(std::sscanf(last.c_str(), "0:%d %d %d %d", &w, &h, &x, &y), 4) << last;
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(d, form, &a));
  EXPECT_EQ(a.width, 500);
  // The stored size is the window's, in twips: a whole number of twips
  // per pixel, more than one.
  const int tx = w / 500, ty = h / 300;
  EXPECT_GT(tx, 1) << last;
  EXPECT_GT(ty, 1) << last;
  EXPECT_EQ(w, 500 * tx) << last;
  EXPECT_EQ(h, 300 * ty) << last;

  // Moving: left and top follow in twips; the move flag is 1.
  const int before_move = std::stoi(p->note("count").value_or("0"));
  XMoveWindow(d, form, 200, 150);
  XSync(d, False);
  EXPECT_TRUE(xtest::eventually(
      [&] {
        last = p->note("resize").value_or("");
        return last.rfind("1:", 0) == 0 && std::stoi(p->note("count").value_or("0")) > before_move;
      },
      10s))
      << p->notes();
  ASSERT_TRUE(p->server().sync(p->frame()));
  last = p->note("resize").value_or("");
  ASSERT_EQ(std::sscanf(last.c_str(), "1:%d %d %d %d", &w, &h, &x, &y), 4) << last;
  EXPECT_EQ(x, 200 * tx) << last;
  EXPECT_EQ(y, 150 * ty) << last;
  EXPECT_EQ(w, 500 * tx) << "the size stays\n" << last;
  probe::end_with_key(*p, p->frame());
}

}  // namespace
