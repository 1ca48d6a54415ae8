// The built-ins on window objects that act through the window system, on a
// private Xvfb with the forms' own windows: the focus, the mouse capture,
// activation and stacking reach the window of the object each acts on, and
// draw_shape draws its outline on the screen in the object's unit.
#include <gtest/gtest.h>

// The forms first: the window system's headers bring in Xlib.
#include "display/display_state.h"
#include "forms/bi_objects.h"
#include "forms/ctl_classes.h"
#include "forms/ctl_props.h"
#include "forms/forms_state.h"
#include "forms/macro_draw.h"
#include "forms/native.h"
#include "forms/obj_window.h"
#include "macro/interpreter.h"
#include "tests/forms/forms_fixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/xvfb.h"
#include "tests/winsys/xf_state_scope.h"
#include "winsys/focus.h"
#include "winsys/gfx.h"
#include "winsys/keyboard.h"
#include "winsys/winapi.h"
#include "winsys/winquery.h"
#include "winsys/xfsys.h"
#include "winsys/xinit.h"
#include "winsys/xinit_x.h"

#include "winsys/xlib.h"

namespace {

using namespace formstest;
using namespace std::chrono_literals;

class WindowOpsX : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    std::string why;
    server_ = xtest::XvfbServer::start({}, &why);
    ASSERT_TRUE(server_) << why;
    d_ = XOpenDisplay(server_->display_name().c_str());
    ASSERT_TRUE(d_);
    sys_ = std::make_unique<winsystest::FreshXfSystem>();
    old_handler_ = XSetErrorHandler(xfXErrorHandler);
    xf_attach_display(sys_->state(), d_);
    xfInitDefaultFonts(sys_->state());
    xf_gfx_start(sys_->state());
    xfInitKeyboard(sys_->state());
    xfReadResources(sys_->state());
    ctl_register_classes(winsys_of(interp_));
    native_set_table(forms_of(interp_), {&kNativeHeadless, &kControlWindowOps, &kNativeHeadless});
    frame();
    f_ = shown_form(1500);
    button_ = control(f_, kObjCommand);
    place(button_, 10, 20, 80, 30);
    image_ = control(f_, kObjImage);
    place(image_, 100, 20, 40, 40);
    ASSERT_EQ(native_ops(forms_of(interp_), f_).create(forms_of(interp_), f_), 0);
    ASSERT_TRUE(form_object(f_).client_window);
    ASSERT_TRUE(form_object(button_).client_window);
    native_ops(forms_of(interp_), f_).show(forms_of(interp_), f_, true);
    ASSERT_TRUE(pump_until([&] { return viewable(form_object(f_).client_window->xwin); }));
  }
  // Serves the window system's queue until the condition holds (false after
  // a bound): the server answers in its own time.
  bool pump_until(const std::function<bool()>& cond) {
    return xtest::eventually([&] {
      XfMessage m{};
      while (WinPeekMsg(&m, nullptr, 0, 0, 1)) WinDispatchMsg(&m);
      return cond();
    });
  }
  // Serves the queue until the server has nothing more (the form's paints
  // done), so that nothing paints over what a test draws.
  void settle() {
    for (int quiet = 0; quiet < 3;) {
      XSync(d_, False);
      XfMessage m{};
      bool any = false;
      while (WinPeekMsg(&m, nullptr, 0, 0, 1)) WinDispatchMsg(&m), any = true;
      quiet = any ? 0 : quiet + 1;
    }
  }
  bool viewable(Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(d_, w, &a) && a.map_state == IsViewable;
  }
  void TearDown() override {
    draw_end(forms_of(interp_));  // a context left open by a draw goes with the server
    native_set_table(forms_of(interp_), kNativeHeadlessTable);
    xf_gfx_shutdown(sys_->state());
    if (d_) {
      XSync(d_, False);
      XSetErrorHandler(old_handler_);
    }
    sys_.reset();  // before the display goes
    if (d_) XCloseDisplay(d_);
    d_ = nullptr;
    server_.reset();
    FormsTest::TearDown();
  }
  // A shown top-level form at x (twips) whose controls are placed in pixels.
  WindowObject* shown_form(int32_t x) {
    WindowObject* f = form(kScalePixels);
    prop_set_field(form_object(f).props, Prop::Left, static_cast<uint32_t>(x));
    prop_set_field(form_object(f).props, Prop::Top, 1500);
    prop_set_field(form_object(f).props, Prop::Width, 4500);
    prop_set_field(form_object(f).props, Prop::Height, 3000);
    ctl_prop_set(f, Prop::Visible, 1);
    return f;
  }
  static void place(WindowObject* o, int32_t x, int32_t y, int32_t w, int32_t h) {
    prop_set_field(form_object(o).props, Prop::Left, static_cast<uint32_t>(x));
    prop_set_field(form_object(o).props, Prop::Top, static_cast<uint32_t>(y));
    prop_set_field(form_object(o).props, Prop::Width, static_cast<uint32_t>(w));
    prop_set_field(form_object(o).props, Prop::Height, static_cast<uint32_t>(h));
  }
  // The top-level X windows, bottom first.
  std::vector<Window> stacking() {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    XSync(d_, False);
    XQueryTree(d_, DefaultRootWindow(d_), &root, &parent, &kids, &n);
    std::vector<Window> order(kids, kids + n);
    if (kids) XFree(kids);
    return order;
  }
  size_t place_of(const std::vector<Window>& order, const WindowObject* o) {
    for (size_t i = 0; i < order.size(); ++i)
      if (order[i] == form_object(o).frame_window->xwin) return i;
    return order.size();
  }
  static std::string id(const WindowObject* o) { return std::to_string(o->handle); }

  std::unique_ptr<xtest::XvfbServer> server_;
  Display* d_ = nullptr;
  XErrorHandler old_handler_ = nullptr;
  WindowObject* f_ = nullptr;
  WindowObject* button_ = nullptr;
  WindowObject* image_ = nullptr;
  std::unique_ptr<winsystest::FreshXfSystem> sys_;
};

TEST_F(WindowOpsX, FocusCaptureAndActivationReachTheObjectsWindows) {
  WindowObject* other = shown_form(9000);
  ASSERT_EQ(native_ops(forms_of(interp_), other).create(forms_of(interp_), other), 0);
  window_set_current(ts(), f_, 0);
  EXPECT_EQ(call("activate_window_by_name", {}).rc, "0");
  EXPECT_TRUE(pump_until([&] { return xfQueryActiveFrame(sys_->state()) == form_object(f_).frame_window; }));
  window_set_current(ts(), button_, 0);
  ASSERT_EQ(call("focus_current", {}).raised, 0);
  EXPECT_TRUE(pump_until([&] { return call("focus_window_id", {}).value == id(button_); }));
  // An image has no window: the mouse is taken for its form's, and the
  // image itself holds it.
  window_set_current(ts(), image_, 0);
  ASSERT_EQ(call("set_capture", {}).raised, 0);
  EXPECT_EQ(xfQueryCapture(sys_->state()), form_object(f_).client_window);
  EXPECT_EQ(obj_capture_holder(forms_of(interp_)), image_);
  ASSERT_EQ(call("release_capture", {}).raised, 0);
  EXPECT_EQ(xfQueryCapture(sys_->state()), nullptr);
  EXPECT_EQ(obj_capture_holder(forms_of(interp_)), nullptr);
  native_ops(forms_of(interp_), other).destroy(forms_of(interp_), other);
}

TEST_F(WindowOpsX, StackingFollowsSetZorder) {
  WindowObject* other = shown_form(9000);
  ASSERT_EQ(native_ops(forms_of(interp_), other).create(forms_of(interp_), other), 0);
  window_set_current(ts(), f_, 0);
  ASSERT_EQ(call("set_zorder", {"-1"}).raised, 0);
  std::vector<Window> order = stacking();
  EXPECT_LT(place_of(order, f_), place_of(order, other)) << "to the bottom";
  ASSERT_EQ(call("set_zorder", {"0"}).raised, 0);
  order = stacking();
  EXPECT_GT(place_of(order, f_), place_of(order, other)) << "to the top";
  native_ops(forms_of(interp_), other).destroy(forms_of(interp_), other);
}

// The outline of draw_shape, corners in any order, in the form's unit; the
// right and bottom edges lie one pixel inside the far corner.
TEST_F(WindowOpsX, DrawShapeOutlinesTheRectangle) {
  const Window w = form_object(f_).client_window->xwin;
  constexpr unsigned long kGreen = 0x00FF00;
  settle();
  window_set_current(ts(), f_, 0);
  ASSERT_EQ(call("draw_shape", {"200", "90", "160", "60", "65280"}).raised, 0);
  XSync(d_, False);
  EXPECT_EQ(server_->pixel_when(w, 160, 60, kGreen), kGreen) << "a corner";
  EXPECT_EQ(server_->pixel_when(w, 199, 75, kGreen), kGreen) << "the right edge";
  EXPECT_EQ(server_->pixel_when(w, 180, 89, kGreen), kGreen) << "the bottom edge";
  EXPECT_NE(server_->pixel(w, 180, 75), kGreen) << "inside stays";
  // In twips (15 a pixel).
  prop_set_field(form_object(f_).props, Prop::ScaleMode, kScaleTwips);
  ASSERT_EQ(call("draw_shape", {"300", "1500", "900", "2100", "65280"}).raised, 0);
  XSync(d_, False);
  EXPECT_EQ(server_->pixel_when(w, 20, 100, kGreen), kGreen);
  EXPECT_EQ(server_->pixel_when(w, 59, 120, kGreen), kGreen);
  EXPECT_NE(server_->pixel(w, 40, 120), kGreen);
}

// Macro drawing stays on between draws into one window: a second outline in
// another colour takes that colour; collected figures are drawn together,
// moved by the offset given, and stay where they were for the next draw;
// a draw into another window ends the first drawing.
TEST_F(WindowOpsX, MacroDrawingCollectsFiguresAndKeepsItsContext) {
  const Window w = form_object(f_).client_window->xwin;
  constexpr unsigned long kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;
  settle();
  ASSERT_EQ(draw_rect(forms_of(interp_), f_, kScalePixels, 10, 60, 40, 80, 0x0000FF, false),
            0);  // 0x00BBGGRR: red
  EXPECT_TRUE(draw_active(forms_of(interp_)));
  ASSERT_EQ(draw_rect(forms_of(interp_), f_, kScalePixels, 50, 60, 80, 80, 0xFF0000, false), 0);  // blue
  XSync(d_, False);
  EXPECT_EQ(server_->pixel_when(w, 10, 70, kRed), kRed) << "the first outline in its colour";
  EXPECT_EQ(server_->pixel_when(w, 50, 70, kBlue), kBlue) << "the second in its own";

  ASSERT_EQ(draw_points_add_rect(forms_of(interp_), true, 0, 0, 0, 0), 0);
  EXPECT_EQ(draw_figure_count(forms_of(interp_)), 0);
  ASSERT_EQ(draw_points_add_rect(forms_of(interp_), false, 10, 100, 40, 120), 0);
  ASSERT_EQ(draw_points_add_rect(forms_of(interp_), false, 60, 100, 90, 120), 0);
  EXPECT_EQ(draw_figure_count(forms_of(interp_)), 2);
  draw_polylines(forms_of(interp_), f_, 5, 10, 0x00FF00, false);
  XSync(d_, False);
  struct Spot {
    int x, y;
    bool green;
    const char* what;
  };
  const Spot spots[] = {
      {25, 110, true, "the first figure's top edge, moved"}, {44, 120, true, "its right edge, a pixel inside"},
      {75, 129, true, "the second figure's bottom edge"},    {65, 120, true, "its left edge"},
      {25, 120, false, "inside the first figure"},           {25, 100, false, "where the first figure was"},
  };
  for (const Spot& s : spots) {
    if (s.green) {
      EXPECT_EQ(server_->pixel_when(w, s.x, s.y, kGreen), kGreen) << s.what;
    } else {
      EXPECT_NE(server_->pixel(w, s.x, s.y), kGreen) << s.what;
    }
  }
  draw_polylines(forms_of(interp_), f_, 0, 0, 0x00FF00, false);
  XSync(d_, False);
  EXPECT_EQ(server_->pixel_when(w, 25, 100, kGreen), kGreen) << "the figures stayed where they were collected";

  // Another window ends the drawing on the form and begins on the button.
  ASSERT_EQ(draw_rect(forms_of(interp_), button_, kScalePixels, 0, 0, 20, 10, 0x00FF00, false), 0);
  XSync(d_, False);
  EXPECT_EQ(server_->pixel_when(form_object(button_).client_window->xwin, 10, 0, kGreen), kGreen);
  draw_end(forms_of(interp_));
  EXPECT_FALSE(draw_active(forms_of(interp_)));
  draw_points_add_rect(forms_of(interp_), true, 0, 0, 0, 0);
}

// This used to crash: the measure asked the window system for no overhang.
TEST_F(WindowOpsX, TextIsMeasuredInTheObjectsFont) {
  window_set_current(ts(), f_, 0);
  const int32_t three = std::stoi(call("text_width", {"abc"}).value);
  const int32_t six = std::stoi(call("text_width", {"abcabc"}).value);
  EXPECT_GT(three, 0);
  EXPECT_EQ(six, 2 * three);
  EXPECT_NE(three, 3 * 8) << "the font's widths, not the headless cells";
  EXPECT_GT(std::stoi(call("font_height", {}).value), 0);
}

}  // namespace
