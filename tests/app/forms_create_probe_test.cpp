// How the shipped editor makes a form's and a control's windows: a check
// box's shown value, the window system's default place for a form, and a
// disabled control in the designer.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::start;
using xtest::box_pixels;

// Apart on the screen, so that each is read as shown: the same form twice, a disabled command button "HHHH" 150 pixels
// wide on it: "prun" shown to run, "pdesign" opened in the designer. A form at the window system's default place (x
// 0x7FFFFFFF). A form of check boxes 101, 102 and 103 pixels wide, captioned "X": two-state set to 1, two-state set to
// 2, three-state set to 2.
const std::string kCreateProbe =
    R"(
form "prun"
  prop caption "Probe run"
  prop scale-mode 3
  prop left 0
  prop top 0
  prop width 4500
  prop height 3000
  control command "b"
    prop caption "HHHH"
    prop enabled 0
    prop left 10
    prop top 10
    prop width 150
    prop height 40
  end
end

form "pdesign"
  prop caption "Probe design"
  prop scale-mode 3
  prop left 0
  prop top 3300
  prop width 4500
  prop height 3000
  control command "b"
    prop caption "HHHH"
    prop enabled 0
    prop left 10
    prop top 10
    prop width 150
    prop height 40
  end
end

)" + probe::make_proc() +
    R"(
private check(form, y, w, style, value)
  var c
)" + probe::make_control({.type = "4", .caption = "X", .box = "10 $y $w 24", .var = "c"}) +
    R"(  push_var $c
  push_var $style
  property_set_handle "style", 0
  push_var $c
  push_var $value
  property_set_handle "value", 0
  return
end

global list-plain = "0"
global list-pictured = "0"

; Once the lists are drawn: where their lines' text starts.
proc probe-widths()
  push_const "0"
  assign $rc
  catch_begin
  case_jump_ne @wplain, "0", $rc
  push_const "widths-plain"
  push_var $list-plain
  property_get_handle "display-widths", 0
  call_link 2, note
  catch_end
wplain:
  push_const "rc-plain"
  push_var $rc
  call_link 2, note
  push_const "0"
  assign $rc
  catch_begin
  case_jump_ne @wpictured, "0", $rc
  push_const "widths-pictured"
  push_var $list-pictured
  property_get_handle "display-widths", 0
  call_link 2, note
  catch_end
wpictured:
  push_const "rc-pictured"
  push_var $rc
  call_link 2, note
  push_const "widths"
  push_const "1"
  call_link 2, note
  return
end

bind "default-keys" F9 probe-widths

private probe()
  var form
  push_object form2:"prun"
  show_form 1
  push_object form2:"pdesign"
  push_const ""
  push_const "E"
  show_form 3
)" +
    probe::make_form({.caption = "Probe default",
                      .x = "2147483647",
                      .y = "0",
                      .width = "4500",
                      .height = "3000",
                      .pixels = false,
                      .shown = true}) +
    probe::make_form({.caption = "Probe checks", .x = "0", .y = "6600", .width = "4500", .height = "3000"}) +
    R"(  push_var $form
  push_const "10"
  push_const "101"
  push_const "0"
  push_const "1"
  call_link 5, check
  push_var $form
  push_const "50"
  push_const "102"
  push_const "0"
  push_const "2"
  call_link 5, check
  push_var $form
  push_const "90"
  push_const "103"
  push_const "1"
  push_const "2"
  call_link 5, check
)" + probe::make_control({.type = "9", .box = "150 10 104 60", .var = "list-plain"}) +
    probe::make_control({.type = "9", .box = "150 90 105 60", .var = "list-pictured"}) +
    R"(  push_const "pic"
  push_const "_cbarrow.bmp"
  push_const "256"
  find_index 2
  call_link 2, note
  push_var $list-pictured
  push_const "_cbarrow.bmp"
  push_const "256"
  find_index 2
  property_set_handle "picture", 0
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end
)";

int black(const std::vector<unsigned long>& px) { return static_cast<int>(std::count(px.begin(), px.end(), 0ul)); }

TEST(ProbeForms, FormsAndControlsAreMadeWithTheirShownValuePlaceAndState) {
  auto p = start({.source = kCreateProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  Display* d = p->display();

  // The form at the default place: 3/5 of the screen wide, 2/3 high, in
  // the screen's middle.
  const Window placed = p->wait_window("Probe default", 5s);
  ASSERT_NE(placed, 0u) << testing::PrintToString(p->shown_titles());
  XWindowAttributes a{};
  int rx = 0, ry = 0;
  const bool geometry = xtest::eventually(
      [&] {
        Window child = 0;
        if (!XGetWindowAttributes(d, placed, &a)) return false;
        XTranslateCoordinates(d, placed, DefaultRootWindow(d), 0, 0, &rx, &ry, &child);
        return a.width == 1024 * 3 / 5 && a.height == 768 * 2 / 3;
      },
      5s);
  EXPECT_TRUE(geometry) << a.width << "x" << a.height;
  EXPECT_EQ(rx, (1024 - a.width) / 2);
  EXPECT_EQ(ry, (768 - a.height) / 2);

  // A disabled button's caption is drawn through a half stipple: the same
  // button in the designer is enabled, its caption all ink.
  auto caption_ink = [&](const char* title) {
    const Window form = p->wait_window(title, 5s);
    Window button = 0;
    int ink = -1, last = -2;
    // Read once the editor has drawn all it was sent (a window just mapped
    // may still show its background), until two reads agree.
    xtest::eventually(
        [&] {
          if (!form || !(button = window_of_width(*p, form, 150))) return false;
          if (!p->server().sync(p->frame())) return false;
          const std::vector<unsigned long> px = box_pixels(d, button, 6, 6, 138, 28);
          last = ink;
          ink = px.empty() ? -1 : black(px);
          return ink > 0 && ink == last;
        },
        5s);
    return ink;
  };
  const int run = caption_ink("Probe run"), design = caption_ink("Probe design");
  EXPECT_GT(run, 0) << testing::PrintToString(p->shown_titles());
  EXPECT_GT(design, run * 3 / 2) << "black caption pixels: " << run << " running, " << design << " in the designer";

  // A two-state check box set to 2 shows as set to 1; a three-state one
  // does not.
  const Window checks = p->wait_window("Probe checks", 5s);
  ASSERT_NE(checks, 0u);
  Window box[3] = {};
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(xtest::eventually([&] { return (box[i] = window_of_width(*p, checks, 101 + i)) != 0; }, 5s)) << i;
  // A list's lines start after their picture and the indent after it
  // (read once the lists are drawn).
  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  ASSERT_TRUE(p->wait_note("widths")) << p->notes();
  EXPECT_EQ(p->note("widths-plain"), "0");
  // The picture has no mask: it is drawn half its width (13 / 2).
  EXPECT_GT(std::stoi(p->note("widths-pictured").value_or("0")), 13 / 2) << p->notes();

  std::vector<unsigned long> one, two, three;
  const bool same = xtest::eventually(
      [&] {
        one = box_pixels(d, box[0], 0, 0, 60, 24);
        two = box_pixels(d, box[1], 0, 0, 60, 24);
        three = box_pixels(d, box[2], 0, 0, 60, 24);
        return !one.empty() && black(one) > 0 && one == two && three != one;
      },
      5s);
  EXPECT_TRUE(same) << "black pixels: set to 1 " << black(one) << ", two-state set to 2 " << black(two)
                    << ", three-state set to 2 " << black(three);
}

}  // namespace
