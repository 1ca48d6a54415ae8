// Built-ins on a form's controls in the shipped editor: the column and x
// conversions of text boxes agree with where the box draws its text, the
// focused window's id, and font heights in the object's unit.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <chrono>
#include <cstdlib>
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

// A white form in pixels with two white text boxes showing "HHHH": 201
// pixels wide with the default border, 202 wide without one. For each box
// ("b" and "p") the notes hold the x of columns 1 and 3, the column at the
// x of column 3 and its id; F9 gives each box the focus in turn and notes
// the id of the focused window ("<key>-focus"). A label in Helvetica 24 on
// that form and one on a form in twips note their font heights. F12 ends.
const std::string kProbe = R"(
proc make(type, parent, x, y, w, h)
  var id
)" + probe::make_control({.type = "$type", .parent = "$parent", .box = "$x $y $w $h", .var = "id", .maker = ""}) +
                           R"(  push_var $id
  push_const "16777215"
  property_set_handle "back-colour", 0
  push_var $id
  return_value
end

private noted(key, value)
  push_var $key
  push_var $value
  call_link 2, note
  return
end

private columns(key, box)
  var x3
  push_var $key
  push_const "-id"
  concat
  push_var $box
  call_link 2, noted
  push_var $box
  push_const "HHHH"
  property_set_handle "text", 0
  push_var $key
  push_const "-x1"
  concat
  push_var $box
  push_const "1"
  with_object 1
  col_to_x
  call_link 2, noted
  push_var $box
  push_const "3"
  with_object 1
  col_to_x
  assign $x3
  push_var $key
  push_const "-x3"
  concat
  push_var $x3
  call_link 2, noted
  push_var $key
  push_const "-col"
  concat
  push_var $box
  push_var $x3
  with_object 1
  x_to_col
  call_link 2, noted
  return
end

private focus(key, box)
  push_var $box
  with_object 0
  focus_current
  push_var $key
  push_const "-focus"
  concat
  focus_window_id
  call_link 2, noted
  return
end

; With the editor active: each box in turn given the focus.
proc probe-focus()
  push_const "b"
  push_var $b
  call_link 2, focus
  push_const "p"
  push_var $p
  call_link 2, focus
  push_const "focused"
  push_const "1"
  call_link 2, note
  return
end

private label-height(key, form)
  var l
  push_const "8"
  push_var $form
  push_const "10"
  push_const "130"
  push_const "100"
  push_const "40"
  call_link 6, make
  assign $l
  push_var $l
  push_const "Helvetica"
  property_set_handle "font-name", 0
  push_var $l
  push_const "24"
  property_set_handle "font-size", 0
  push_var $key
  push_var $l
  with_object 0
  font_height
  call_link 2, noted
  return
end

)" + probe::quit_on("F12") +
                           R"(
global b = "0"
global p = "0"

private probe()
  var form
  var twips
)" + probe::make_form({.caption = "", .height = "3000", .maker = "", .pixels = false}) +
                           R"(  push_var $form
  push_const "Probe columns"
  property_set_handle "caption", 0
  push_var $form
  push_const "16777215"
  property_set_handle "back-colour", 0
  push_var $form
  push_const "3"
  property_set_handle "scale-mode", 0
  push_const "3"
  push_var $form
  push_const "20"
  push_const "20"
  push_const "201"
  push_const "28"
  call_link 6, make
  assign $b
  push_const "3"
  push_var $form
  push_const "20"
  push_const "80"
  push_const "202"
  push_const "28"
  call_link 6, make
  assign $p
  push_var $p
  push_const "0"
  property_set_handle "border-style", 0
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "b"
  push_var $b
  call_link 2, columns
  push_const "p"
  push_var $p
  call_link 2, columns
)" +
                           probe::make_form({.caption = "",
                                             .x = "0",
                                             .y = "0",
                                             .width = "3000",
                                             .height = "2000",
                                             .var = "twips",
                                             .maker = "",
                                             .pixels = false}) +
                           R"(  push_const "pixels-height"
  push_var $form
  call_link 2, label-height
  push_const "twips-height"
  push_var $twips
  call_link 2, label-height
  push_const "twips-y"
  twips_per_pixel_y
  call_link 2, noted
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

bind "default-keys" F9 probe-focus
)";

// The first column of w from `from` to `limit` that holds a black pixel
// between rows 6 and height - 6; -1 when none.
int first_ink_column(Display* d, Window w, int from, int limit) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a)) return -1;
  const xtest::Image im = xtest::try_read_image(d, w, 0, 0, a.width, a.height);
  if (!im) return -1;
  for (int x = from; x < limit && x < a.width; ++x)
    for (int y = 6; y < a.height - 6; ++y)
      if ((XGetPixel(im.get(), x, y) & 0xFFFFFF) == 0) return x;
  return -1;
}

int num(const std::optional<std::string>& s) { return s ? std::atoi(s->c_str()) : -99999; }

TEST(ProbeObjectBuiltins, TextBoxColumnsFocusAndFontHeights) {
  auto p = start({.source = kProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("Probe columns", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  struct Box {
    const char* key;
    int width;
  };
  for (const Box& b : {Box{"b", 201}, Box{"p", 202}}) {
    SCOPED_TRACE(b.key);
    const std::string k = b.key;
    const Window w = window_of_width(*p, form, b.width);
    ASSERT_NE(w, 0u);
    const int x1 = num(p->note(k + "-x1")), x3 = num(p->note(k + "-x3"));
    EXPECT_GT(x3, x1) << p->notes();
    EXPECT_EQ(p->note(k + "-col"), "3") << "the column at the x of column 3\n" << p->notes();
    // Once painted, the H's left stem starts within the glyph's bearing of
    // column 1's x (the search starts inside a border's five pixels).
    int ink = -1;
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(p->display(), w, &a));
    auto painted = [&] { return (p->pixel(w, 150, a.height / 2).value_or(0) & 0xFFFFFF) == 0xFFFFFF; };
    // A box may be painted more than once while the form settles: read what
    // the editor has drawn once it has handled everything it was sent.
    ASSERT_TRUE(p->server().sync(p->frame()));
    EXPECT_TRUE(
        xtest::eventually([&] { return painted() && (ink = first_ink_column(p->display(), w, 5, x3)) >= 0; }, 5s));
    EXPECT_GE(ink, x1) << p->notes();
    EXPECT_LE(ink, x1 + 3) << p->notes();
  }
  EXPECT_GT(num(p->note("b-x1")), num(p->note("p-x1"))) << "the border's text starts further in\n" << p->notes();
  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  ASSERT_TRUE(p->wait_note("focused", 5s)) << p->notes();
  for (const char* k : {"b", "p"})
    EXPECT_EQ(p->note(std::string(k) + "-focus"), p->note(std::string(k) + "-id")) << k << "\n" << p->notes();
  const int px = num(p->note("pixels-height")), twips = num(p->note("twips-height"));
  const int per = num(p->note("twips-y"));
  EXPECT_GT(px, 20) << p->notes();
  EXPECT_NEAR(twips, px * per, per) << p->notes();
  probe::end_with_key(*p, p->frame());
}

}  // namespace
