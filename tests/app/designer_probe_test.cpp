// The form designer in the shipped editor, driven with the real mouse: the
// handle a press lands on, dragging controls on the grid with an outline
// that follows the pointer, cancelling a drag, several selected controls
// moving together, and a handle dragged to size a control.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::ProbeResult;
using probe::start;

// A form in pixels, saved and shown again in the designer ("Probe designer
// drag"), with two command buttons 120 x 60: "b1" at 100,100, selected, and
// "b2" at 305,100 (off the grid). The grid is 20 pixels each way.
//
// The designer's part is the probe's own, as a designer written in macros
// would have it, bound to LBUTTON-DOWN in the design-mode table: a press on
// a control that is not selected selects it alone; a press on the form's
// background clears the selection. The press starts the tracking and notes
// "start=<hit> <count> <id>". Without a handle hit, each MOUSE-MOVE is
// followed ("step=<n>"), LBUTTON-UP ends the drag and ESC cancels it. With
// a handle hit the drag sizes the control it names by the pointer's way,
// the handle's edges following it. Each drag ends with
// "drag=<n>:<b1 left top width height>,<b2 left top width height>".
//
// F9 selects both buttons; F12 ends.
const std::string kDesignerProbe =
    R"(
global form = "0"
global b1 = "0"
global b2 = "0"
global hit = "0"
global count = "0"
global id = "0"
global steps = "0"
global drags = "0"

)" + probe::make_proc() +
    R"(
private rect(obj)
  push_var $obj
  property_get_handle "left", 0
  push_const " "
  concat
  push_var $obj
  property_get_handle "top", 0
  concat
  push_const " "
  concat
  push_var $obj
  property_get_handle "width", 0
  concat
  push_const " "
  concat
  push_var $obj
  property_get_handle "height", 0
  concat
  return_value
end

private ended()
  incr $drags
  push_const "drag"
  push_var $drags
  push_const ":"
  concat
  push_var $b1
  call_link 1, rect
  concat
  push_const ","
  concat
  push_var $b2
  call_link 1, rect
  concat
  call_link 2, note
  return
end

; 1 when the handle moves that edge: its code is one of a, b, c.
private edge(h, a, b, c)
  push_var $h
  push_var $a
  num_eq
  push_var $h
  push_var $b
  num_eq
  or
  push_var $h
  push_var $c
  num_eq
  or
  return_value
end

; The control named by the handle hit takes the pointer's way since (x0, y0).
private size-by(x0, y0)
  var x
  var y
  var dx
  var dy
  get_pointer_pos $x, $y
  push_var $x
  push_var $x0
  sub
  assign $dx
  push_var $y
  push_var $y0
  sub
  assign $dy
  push_var $hit
  push_const "1"
  push_const "7"
  push_const "8"
  call_link 4, edge
  jump_if_false @no_left
  push_var $id
  push_var $id
  property_get_handle "left", 0
  push_var $dx
  add
  property_set_handle "left", 0
  push_var $id
  push_var $id
  property_get_handle "width", 0
  push_var $dx
  sub
  property_set_handle "width", 0
no_left:
  push_var $hit
  push_const "3"
  push_const "4"
  push_const "5"
  call_link 4, edge
  jump_if_false @no_right
  push_var $id
  push_var $id
  property_get_handle "width", 0
  push_var $dx
  add
  property_set_handle "width", 0
no_right:
  push_var $hit
  push_const "1"
  push_const "2"
  push_const "3"
  call_link 4, edge
  jump_if_false @no_top
  push_var $id
  push_var $id
  property_get_handle "top", 0
  push_var $dy
  add
  property_set_handle "top", 0
  push_var $id
  push_var $id
  property_get_handle "height", 0
  push_var $dy
  sub
  property_set_handle "height", 0
no_top:
  push_var $hit
  push_const "5"
  push_const "6"
  push_const "7"
  call_link 4, edge
  jump_if_false @no_bottom
  push_var $id
  push_var $id
  property_get_handle "height", 0
  push_var $dy
  add
  property_set_handle "height", 0
no_bottom:
  return
end

proc design-down()
  var me
  var ev
  var x0
  var y0
  property_get_current "window-id"
  assign $me
  push_var $me
  push_var $form
  num_eq
  jump_if_false @control
  push_var $b1
  push_const "0"
  property_set_handle "selected", 0
  push_var $b2
  push_const "0"
  property_set_handle "selected", 0
control:
  property_get_current "selected"
  jump_if_true @chosen
  push_var $me
  push_var $form
  num_eq
  jump_if_true @chosen
  push_var $b1
  push_const "0"
  property_set_handle "selected", 0
  push_var $b2
  push_const "0"
  property_set_handle "selected", 0
  push_const "1"
  property_set_current "selected"
chosen:
  get_pointer_pos $x0, $y0
  push_const "I"
  form_design_op 1, [ $hit $count $id ]
  push_const "start"
  push_var $hit
  push_const " "
  concat
  push_var $count
  concat
  push_const " "
  concat
  push_var $id
  concat
  call_link 2, note
  push_var $hit
  jump_if_true @follow
  push_var $me
  push_var $form
  num_eq
  jump_if_true @done
follow:
  push_const "M"
  get_event 1
  event2name 1
  assign $ev
  push_var $ev
  push_const "MOUSE-MOVE"
  str_eq
  jump_if_false @not_move
  push_var $hit
  jump_if_true @follow
  push_const "M"
  form_design_op 1, [ ]
  incr $steps
  push_const "step"
  push_var $steps
  call_link 2, note
  jump @follow
not_move:
  push_var $ev
  push_const "LBUTTON-UP"
  str_eq
  jump_if_false @not_up
  push_var $hit
  jump_if_true @sized
  push_const "T"
  form_design_op 1, [ ]
  jump @done
sized:
  push_const "C"
  form_design_op 1, [ ]
  push_var $x0
  push_var $y0
  call_link 2, size-by
  jump @done
not_up:
  push_var $ev
  push_const "ESC"
  str_eq
  jump_if_false @follow
  push_const "C"
  form_design_op 1, [ ]
  push_const "cancelled"
  push_var $drags
  call_link 2, note
cancelled:
  push_const "M"
  get_event 1
  event2name 1
  push_const "LBUTTON-UP"
  str_eq
  jump_if_false @cancelled
done:
  call_link 0, ended
  return
end

proc probe-both()
  push_var $b1
  push_const "1"
  property_set_handle "selected", 0
  push_var $b2
  push_const "1"
  property_set_handle "selected", 0
  push_const "both"
  push_const "1"
  call_link 2, note
  return
end

)" + probe::quit_on("F12") +
    R"(
bind "-ainh-dlg-edit" LBUTTON-DOWN design-down
bind "default-keys" F9 probe-both

private button(x, name)
  var b
)" + probe::make_control({.type = "5", .caption = "$name", .box = "$x 100 120 60", .var = "b"}) +
    R"(  push_var $b
  push_var $name
  property_set_handle "name", 0
  push_var $b
  return_value
end

private probe()
  var plain
  var saved
)" + probe::make_form({.caption = "Probe designer drag", .width = "9000", .height = "6000", .var = "plain"}) +
    R"(  push_var $plain
  push_const "ddform"
  property_set_handle "name", 0
  push_var $plain
  push_const "1"
  property_set_handle "visible", 0
  push_var $plain
  activate_window
  save_form
  assign $saved
  push_var $plain
  push_const "0"
  property_set_handle "visible", 0
  push_var $saved
  push_const ""
  push_const "E"
  show_form 3
  assign $form
  push_const "100"
  push_const "b1"
  call_link 2, button
  assign $b1
  push_const "305"
  push_const "b2"
  call_link 2, button
  assign $b2
  twips_per_pixel_x
  push_const "20"
  mul
  grid_width 1
  pop
  twips_per_pixel_y
  push_const "20"
  mul
  grid_height 1
  pop
  push_var $b1
  push_const "1"
  property_set_handle "selected", 0
  push_const "ids"
  push_var $b1
  push_const " "
  concat
  push_var $b2
  concat
  call_link 2, note
  push_const "ready"
  push_var $b1
  property_get_handle "design-mode", 0
  call_link 2, note
  return
end
)";

class DesignerDrag : public testing::Test {
 protected:
  void SetUp() override {
    p_ = start({.source = kDesignerProbe});
    ASSERT_TRUE(p_);
    if (p_->wait_note("ready") != "1") {
      const ProbeResult r = p_->finish();
      p_.reset();
      FAIL() << "the buttons are in design mode\n" << r.describe();
    }
    const std::string ids = p_->note("ids").value_or("");
    b1_ = ids.substr(0, ids.find(' '));
    b2_ = ids.substr(ids.find(' ') + 1);
    form_ = p_->wait_window("Probe designer drag", 5s);
    ASSERT_NE(form_, 0u) << testing::PrintToString(p_->shown_titles());
    Window b1 = 0;
    ASSERT_TRUE(xtest::eventually([&] { return (b1 = child_at(100, 100)) != 0; }, 5s));
    Display* d = p_->display();
    Window child = 0;
    // The form's client origin on the screen, from the button's place in it.
    ASSERT_TRUE(XTranslateCoordinates(d, b1, DefaultRootWindow(d), -100, -100, &ox_, &oy_, &child));
    ASSERT_TRUE(XTranslateCoordinates(d, b1, form_, -100, -100, &fx_, &fy_, &child));
    // The keys of a drag go to the form, as a window manager gives it the
    // focus with the press; drawn before anything is read.
    ASSERT_TRUE(p_->server().focus_top_level(form_));
    ASSERT_TRUE(p_->server().sync(p_->frame()));
  }
  void TearDown() override {
    if (!p_) return;
    ASSERT_TRUE(p_->keys(p_->frame(), {"F12"}));
    const ProbeResult r = p_->finish();
    EXPECT_TRUE(r.ended) << r.describe();
  }

  // The shown button window at (x, y) of the form's client, 0 when none.
  Window child_at(int x, int y) {
    for (Window w : p_->shown_descendants(form_)) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(p_->display(), w, &a) && a.x == x && a.y == y && a.width >= 100) return w;
    }
    return 0;
  }
  bool xdo(const std::vector<std::string>& args) { return p_->server().xdotool(args); }
  // The pointer to (x, y) of the form's client.
  bool move(int x, int y) { return xdo({"mousemove", "--sync", std::to_string(ox_ + x), std::to_string(oy_ + y)}); }
  bool press(int x, int y) { return move(x, y) && xdo({"mousedown", "1"}); }
  bool release() { return xdo({"mouseup", "1"}); }
  // The pixel at (x, y) of the form's client as the screen shows it.
  unsigned long pixel(int x, int y) { return p_->pixel(form_, fx_ + x, fy_ + y).value_or(0xDEADBEEF); }
  // The drag note once the n-th drag has ended.
  std::string drag(int n) {
    std::string v;
    xtest::eventually(
        [&] {
          v = p_->note("drag").value_or("");
          return v.rfind(std::to_string(n) + ":", 0) == 0;
        },
        5s);
    return v;
  }
  // Waits for the tracking to have followed the pointer past step n.
  bool stepped_past(int n) {
    return xtest::eventually([&] { return std::stoi(p_->note("step").value_or("0")) > n; }, 5s);
  }
  int steps() { return std::stoi(p_->note("step").value_or("0")); }

  std::unique_ptr<Probe> p_;
  Window form_ = 0;
  std::string b1_, b2_;
  int ox_ = 0, oy_ = 0;  // the client's origin on the screen
  int fx_ = 0, fy_ = 0;  // and in the form's outer window
};

// A press reports the handle of the selected control under it (or 0 on its
// body) with the one selected control; a press and release in place
// changes nothing.
TEST_F(DesignerDrag, APressReportsTheHandleUnderThePointer) {
  struct Case {
    const char* where;
    int x, y;
    int hit;
  };
  const Case cases[] = {
      {"body", 160, 130, 0},      {"top left", 101, 101, 1},    {"top", 160, 101, 2},
      {"top right", 218, 101, 3}, {"right", 218, 130, 4},       {"bottom right", 218, 158, 5},
      {"bottom", 160, 158, 6},    {"bottom left", 101, 158, 7}, {"left", 101, 130, 8},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ASSERT_TRUE(press(c.x, c.y));
    ASSERT_TRUE(release());
    const std::string d = drag(++n);
    EXPECT_EQ(p_->note("start"), std::to_string(c.hit) + " 1 " + b1_) << p_->notes();
    EXPECT_EQ(d, std::to_string(n) + ":100 100 120 60,305 100 120 60") << p_->notes();
  }
}

// Dragging the body moves the control on the grid (20 pixels): an outline
// of its size follows the pointer, snapped, and goes when the drag ends,
// the control's window then at the outline's place.
TEST_F(DesignerDrag, DraggingTheBodyMovesTheControlOnTheGrid) {
  // The outline's right edge once the control is 20 pixels to the right,
  // on the form's background: the ends of the band at y 130.
  const unsigned long plain = pixel(239, 130);
  ASSERT_TRUE(press(160, 130));
  ASSERT_TRUE(p_->wait_note("start")) << p_->notes();
  int n = steps();
  ASSERT_TRUE(move(167, 131));  // 7 pixels: the grid keeps it where it is
  ASSERT_TRUE(stepped_past(n)) << p_->notes();
  EXPECT_EQ(pixel(239, 130), plain) << "no outline 20 pixels on yet";
  n = steps();
  ASSERT_TRUE(move(173, 136));  // 13 pixels right, 6 down: on to the next line across
  ASSERT_TRUE(stepped_past(n)) << p_->notes();
  unsigned long during = 0;
  EXPECT_TRUE(xtest::eventually([&] { return (during = pixel(239, 130)) != plain; }, 5s))
      << "the outline shows at the snapped place: " << std::hex << during;
  ASSERT_TRUE(release());
  EXPECT_EQ(drag(1), "1:120 100 120 60,305 100 120 60") << p_->notes();
  EXPECT_TRUE(xtest::eventually([&] { return child_at(120, 100) != 0; }, 5s)) << "the window moved";
  // The old place shows the background again: no outline left behind.
  EXPECT_TRUE(xtest::eventually([&] { return pixel(105, 135) == pixel(55, 135); }, 5s))
      << std::hex << pixel(105, 135) << " against " << pixel(55, 135);
}

// A control off the grid stays where it is until it is dragged half-way to
// a grid line, then snaps to it.
TEST_F(DesignerDrag, AControlOffTheGridStaysUntilDraggedHalfWay) {
  struct Case {
    int by;              // pixels dragged to the right
    int x;               // where the press is
    const char* result;  // b2's rectangle after the drag
  };
  // Presses apart, so that the second is no double click.
  const Case cases[] = {{5, 330, "305 100 120 60"}, {8, 400, "320 100 120 60"}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.by);
    ASSERT_TRUE(press(c.x, 130));
    ASSERT_TRUE(move(c.x + 2, 130));
    ASSERT_TRUE(move(c.x + c.by, 130));
    ASSERT_TRUE(release());
    const std::string d = drag(++n);
    EXPECT_EQ(p_->note("start"), "0 1 " + b2_) << p_->notes();
    EXPECT_EQ(d.substr(d.find(',') + 1), c.result) << d;
  }
}

// Esc during a drag cancels it: the control stays and the outline goes.
TEST_F(DesignerDrag, ACancelledDragLeavesTheControlAndNoOutline) {
  const unsigned long plain = pixel(259, 150);
  ASSERT_TRUE(press(160, 130));
  ASSERT_TRUE(p_->wait_note("start")) << p_->notes();
  const int n = steps();
  ASSERT_TRUE(move(200, 150));  // 40 right, 20 down
  ASSERT_TRUE(stepped_past(n)) << p_->notes();
  unsigned long during = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (during = pixel(259, 150)) != plain; }, 5s))
      << "the outline's right edge shows: " << std::hex << during;
  ASSERT_TRUE(xdo({"key", "Escape"}));
  ASSERT_EQ(p_->wait_note("cancelled", 5s), "0") << p_->notes();
  EXPECT_TRUE(xtest::eventually([&] { return pixel(259, 150) == plain; }, 5s)) << "the outline went";
  ASSERT_TRUE(release());
  EXPECT_EQ(drag(1), "1:100 100 120 60,305 100 120 60") << p_->notes();
  EXPECT_NE(child_at(100, 100), 0u);
  EXPECT_EQ(pixel(259, 150), plain);
}

// With both controls selected a press reports no handle, even on one, and
// the count 2; the drag moves both by the pointer's way rounded to the grid,
// keeping the one off the grid off it.
TEST_F(DesignerDrag, SeveralSelectedControlsMoveTogether) {
  ASSERT_TRUE(p_->keys(p_->frame(), {"F9"}));
  ASSERT_TRUE(p_->wait_note("both")) << p_->notes();
  ASSERT_TRUE(p_->server().focus_top_level(form_));
  ASSERT_TRUE(press(218, 158));  // b1's bottom-right handle
  ASSERT_TRUE(release());
  EXPECT_EQ(p_->note("start").value_or("").substr(0, 4), "0 2 ") << p_->notes();
  EXPECT_EQ(drag(1), "1:100 100 120 60,305 100 120 60") << p_->notes();

  // The outlines of both follow the pointer: b2's right edge 20 pixels on.
  const unsigned long plain = pixel(444, 150);
  ASSERT_TRUE(press(160, 130));
  const int n = steps();
  ASSERT_TRUE(move(173, 145));  // 13 right and 15 down: one grid step each way
  ASSERT_TRUE(stepped_past(n)) << p_->notes();
  unsigned long during = 0;
  EXPECT_TRUE(xtest::eventually([&] { return (during = pixel(444, 150)) != plain; }, 5s))
      << "b2's outline shows: " << std::hex << during;
  ASSERT_TRUE(release());
  EXPECT_EQ(drag(2), "2:120 120 120 60,325 120 120 60") << p_->notes();
  EXPECT_TRUE(xtest::eventually([&] { return child_at(120, 120) != 0 && child_at(325, 120) != 0; }, 5s));
}

// A handle dragged sizes the control it belongs to: its edges follow the
// pointer, the others stay.
TEST_F(DesignerDrag, DraggingAHandleSizesTheControl) {
  ASSERT_TRUE(press(218, 158));  // bottom right
  ASSERT_TRUE(move(230, 170));
  ASSERT_TRUE(move(248, 178));
  ASSERT_TRUE(release());
  EXPECT_EQ(p_->note("start"), "5 1 " + b1_) << p_->notes();
  EXPECT_EQ(drag(1), "1:100 100 150 80,305 100 120 60") << p_->notes();
  ASSERT_TRUE(press(101, 101));  // top left
  ASSERT_TRUE(move(95, 95));
  ASSERT_TRUE(move(91, 96));
  ASSERT_TRUE(release());
  EXPECT_EQ(p_->note("start"), "1 1 " + b1_) << p_->notes();
  EXPECT_EQ(drag(2), "2:90 95 160 85,305 100 120 60") << p_->notes();
  Window w = 0;
  EXPECT_TRUE(xtest::eventually([&] { return (w = child_at(90, 95)) != 0; }, 5s));
  XWindowAttributes a{};
  ASSERT_TRUE(w && XGetWindowAttributes(p_->display(), w, &a));
  EXPECT_EQ(a.width, 160);
  EXPECT_EQ(a.height, 85);
}

// In the designer every control shows a one-pixel outline just outside it
// in the highlight colour (navy), over the form; the selected one shows
// its handles in that colour too, also where they lie over the control.
TEST_F(DesignerDrag, ControlsShowTheirOutlineAndTheSelectedOneItsHandles) {
  constexpr unsigned long kNavy = 0x000080;
  struct Spot {
    const char* where;
    int x, y;
    bool navy;
  };
  const Spot spots[] = {
      {"left of b2", 304, 130, true},         {"right of b2", 425, 130, true},  {"above b2", 360, 99, true},
      {"below b2", 360, 160, true},           {"clear of b2", 301, 130, false}, {"b1's top-left handle", 98, 98, true},
      {"inside b1's handle", 101, 101, true}, {"above b1", 130, 99, true},      {"inside b1", 130, 101, false},
  };
  for (const Spot& s : spots) {
    SCOPED_TRACE(s.where);
    unsigned long now = 0;
    EXPECT_TRUE(xtest::eventually([&] { return ((now = pixel(s.x, s.y)) == kNavy) == s.navy; }, 5s)) << std::hex << now;
  }
}

}  // namespace
