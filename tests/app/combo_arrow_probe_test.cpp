// A combo box's arrow button in the shipped editor: it shows the arrow
// picture of the default state, sized by the screen.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <chrono>
#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::start;

// A form in pixels with a drop-down combo box 150 pixels wide.
const std::string kComboProbe = probe::make_proc() + R"(
private probe()
  var form
)" + probe::make_form({.caption = "Probe combo", .width = "4500", .height = "3000"}) +
                                probe::make_control({.type = "12", .box = "10 10 150 24"}) + R"(  push_const "combo"
  push_var $rc
  call_link 2, note
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end
)";

// Black pixels of w (-1 when it cannot be read).
int black_pixels(Display* d, Window w) {
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a)) return -1;
  XSync(d, False);
  XImage* im =
      XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (!im) return -1;
  int n = 0;
  for (int y = 0; y < im->height; ++y)
    for (int x = 0; x < im->width; ++x) n += (XGetPixel(im, x, y) & 0xFFFFFF) == 0;
  XDestroyImage(im);
  return n;
}

TEST(ProbeForms, AComboBoxsArrowButtonShowsTheArrowPictureOfTheScreensSize) {
  struct Case {
    int screen_width;
    int button_width;  // the picture's width + 4
  };
  // Wider than 800 pixels the larger arrow (13 wide), else the smaller (11).
  for (const Case c : {Case{1024, 17}, Case{800, 15}}) {
    SCOPED_TRACE("screen " + std::to_string(c.screen_width));
    auto p = start({.source = kComboProbe, .server = {.width = c.screen_width, .height = 600}});
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->wait_note("shown")) << p->notes();
    EXPECT_GT(std::stol(p->note("combo").value_or("0")), 0) << "the combo box is made";
    const Window form = p->wait_window("Probe combo", 5s);
    ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
    // The arrow button: the part as wide as its picture and 4 more, which
    // shows the arrow's 7 + 5 + 3 + 1 black pixels.
    Window button = 0;
    int ink = -1;
    const bool shown = xtest::eventually(
        [&] {
          button = 0;
          for (Window w : p->shown_descendants(form)) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(p->display(), w, &a) && a.width == c.button_width && a.height < 40) button = w;
          }
          return button && (ink = black_pixels(p->display(), button)) == 16;
        },
        5s);
    EXPECT_TRUE(shown) << (button ? "the button shows " + std::to_string(ink) + " black pixels"
                                  : "no part " + std::to_string(c.button_width) + " pixels wide");
  }
}

}  // namespace
