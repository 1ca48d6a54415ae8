// Macro drawing in the shipped editor: draw_shape outlines rectangles on a
// form with the form's pen, each in its own colour, while the drawing
// context stays open between the draws.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_start.h"

namespace {

using probe::ProbeResult;
using probe::start;

// The bounding box of the pixels of one colour in a window, as the screen
// shows it: {left, top, width, height}, or nullopt when there are none.
struct DrawBox {
  int x, y, w, h;
};
std::optional<DrawBox> box_of(Display* d, Window w, unsigned long colour) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a)) return std::nullopt;
  const xtest::Image im = xtest::read_window(d, w, &a);
  if (!im) return std::nullopt;
  int x0 = a.width, y0 = a.height, x1 = -1, y1 = -1;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if ((XGetPixel(im.get(), x, y) & 0xFFFFFF) == colour) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  if (x1 < 0) return std::nullopt;
  return DrawBox{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

TEST(ProbeDraw, DrawShapeOutlinesEachRectangleInItsOwnColour) {
  auto p = start({.source = R"(
form "probe-draw"
  prop caption "Drawn on"
  prop scale-mode 3
  prop left 0
  prop top 0
  prop width 4500
  prop height 3000
end

private probe()
  var form
  var form_id
  push_object form2:"probe-draw"
  show_form 1
  assign $form
  window_id_to_var $form_id
  push_const "shown"
  push_const "1"
  call_link 2, note
  ; The form paints its background first: the outlines go over it once
  ; the test has seen it painted.
wait:
  push_const "50"
  push_const "K"
  delay 2
  push_const "go"
  push_const "B"
  file_date 2
  pop
  push_var $rc
  push_const "0"
  num_ne
  jump_if_true @wait
  ; The form again: the editor's window became current when the frame
  ; took the keyboard meanwhile.
  push_var $form_id
  activate_window
  push_const "10"
  push_const "10"
  push_const "60"
  push_const "40"
  push_const "255"
  draw_shape 5
  push_const "first"
  push_var $rc
  call_link 2, note
  push_const "80"
  push_const "70"
  push_const "20"
  push_const "50"
  push_const "16711680"
  draw_shape 5
  push_const "second"
  push_var $rc
  call_link 2, note
  push_const "Look at the form"
  push_const "Drawn"
  push_const "0"
  message_box 3
  exit 0
  return
end
)"});
  ASSERT_TRUE(p);
  const Window form = p->wait_window("Drawn on");
  ASSERT_NE(form, 0u) << p->notes();
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  XWindowAttributes a{};
  ASSERT_TRUE(XGetWindowAttributes(p->display(), form, &a));
  const unsigned long paper = 0xFAFAD2;  // a form's default back colour
  ASSERT_EQ(p->server().pixel_when(form, a.width / 2, a.height / 2, paper), paper) << "the form painted";
  std::ofstream(p->path("go")) << "go";
  const Window box = p->wait_window("Drawn");
  ASSERT_NE(box, 0u) << p->notes();
  // Corners in any order; the right and bottom edges lie a pixel inside.
  std::optional<DrawBox> red, blue;
  xtest::eventually([&] {
    red = box_of(p->display(), form, 0xFF0000);
    blue = box_of(p->display(), form, 0x0000FF);
    return red && blue;
  });
  ASSERT_TRUE(red) << "the first outline in red";
  ASSERT_TRUE(blue) << "the second in blue, not in the first one's colour";
  EXPECT_EQ(red->w, 50);
  EXPECT_EQ(red->h, 30);
  EXPECT_EQ(blue->w, 60);
  EXPECT_EQ(blue->h, 20);
  EXPECT_EQ(blue->x - red->x, 10) << "both on the form's client area";
  EXPECT_EQ(blue->y - red->y, 40);
  ASSERT_TRUE(p->keys(box, {"Return"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("first"), "0") << r.describe();
  EXPECT_EQ(r.note("second"), "0") << r.describe();
}

}  // namespace
