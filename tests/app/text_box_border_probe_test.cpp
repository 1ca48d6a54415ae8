// A text box's border in the shipped editor: a bordered box shows on a form
// of its own colour, its outermost frame black while it has the focus.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <algorithm>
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
using probe::Probe;
using probe::start;

// A white form in pixels with two empty white text boxes, 201 pixels wide
// with the default border and 202 wide with border style 0; the bordered
// one has the focus. F11 gives it to the other; F12 ends.
const std::string kBorderProbe =
    R"(
global plain = "0"

proc make(type, parent, x, y, w, h, flags)
  var id
)" +
    probe::make_control(
        {.type = "$type", .parent = "$parent", .box = "$x $y $w $h", .flags = "$flags", .var = "id", .maker = ""}) +
    R"(  push_var $id
  push_const "16777215"
  property_set_handle "back-colour", 0
  push_var $id
  return_value
end

)" + probe::quit_on("F12") +
    R"(
proc probe-move()
  push_var $plain
  with_object 0
  focus_current
  push_const "moved"
  push_const "1"
  call_link 2, note
  return
end

private probe()
  var form
  var box
  push_const "2"
  push_const "2"
  push_const "1500"
  push_const "1500"
  push_const "6000"
  push_const "3000"
  push_const "136"
  call_link 7, make
  assign $form
  push_var $form
  push_const "Probe text borders"
  property_set_handle "caption", 0
  push_var $form
  push_const "3"
  property_set_handle "scale-mode", 0
  push_const "3"
  push_var $form
  push_const "20"
  push_const "20"
  push_const "201"
  push_const "28"
  push_const "64"
  call_link 7, make
  assign $box
  push_const "3"
  push_var $form
  push_const "20"
  push_const "80"
  push_const "202"
  push_const "28"
  push_const "64"
  call_link 7, make
  assign $plain
  push_var $plain
  push_const "0"
  property_set_handle "border-style", 0
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_var $box
  with_object 0
  focus_current
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

bind "default-keys" F11 probe-move
)";

constexpr unsigned long kBoxWhite = 0xFFFFFF;

TEST(ProbeTextBox, ABorderedTextBoxShowsOnAFormOfItsColourAndMarksItsFocus) {
  auto p = start({.source = kBorderProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("Probe text borders", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Window bordered = 0, plain = 0;
  ASSERT_TRUE(xtest::eventually(
      [&] { return (bordered = window_of_width(*p, form, 201)) && (plain = window_of_width(*p, form, 202)); }, 5s));
  auto px = [&](Window w, int x, int y) { return p->pixel(w, x, y).value_or(kBoxWhite) & 0xFFFFFF; };
  // Auto-sized, each box is one line high.
  XWindowAttributes ba{}, pa{};
  ASSERT_TRUE(XGetWindowAttributes(p->display(), bordered, &ba));
  ASSERT_TRUE(XGetWindowAttributes(p->display(), plain, &pa));
  // Points on each side of the band the border takes, clear of the caret.
  struct Side {
    const char* what;
    int x, y;  // negative: from the right or bottom edge
  };
  const Side sides[] = {{"top", 100, 1}, {"left", 1, 1000}, {"right", -2, 1000}, {"bottom", 100, -2}};
  auto at = [&](Window w, const XWindowAttributes& a, const Side& s) {
    return px(w, s.x < 0 ? a.width + s.x : s.x, s.y < 0 ? a.height + s.y : std::min(s.y, a.height / 2));
  };
  // The bordered box painted with its focus frame: the outermost line black.
  ASSERT_TRUE(xtest::eventually([&] { return px(bordered, 100, 0) == 0; }, 5s))
      << "the focused box's outermost frame, " << std::hex << px(bordered, 100, 0);
  for (const Side& s : sides) {
    SCOPED_TRACE(s.what);
    EXPECT_NE(at(bordered, ba, s), kBoxWhite) << "the bordered box's frame";
    EXPECT_EQ(at(plain, pa, s), kBoxWhite) << "the box without a border";
  }
  // The bevel: its top and left edges darker than its bottom and right.
  EXPECT_NE(px(bordered, 3, ba.height / 2), px(bordered, 197, ba.height / 2));

  // The focus moves on: the outer frame no longer black.
  ASSERT_TRUE(p->keys(p->frame(), {"F11"}));
  ASSERT_TRUE(p->wait_note("moved", 5s)) << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return px(bordered, 100, 0) != 0; }, 5s)) << std::hex << px(bordered, 100, 0);
  EXPECT_EQ(px(plain, 100, 0), kBoxWhite);
  probe::end_with_key(*p, p->frame());
}

}  // namespace
