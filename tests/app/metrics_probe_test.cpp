// The screen as the shipped editor measures it at start-up: its size, its
// pixels per inch and the dialog twips per pixel, taken once from the X
// server by the window system and used alike by the forms; the start
// options that reach the window system.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <string>

#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::start;

// A form 2880 x 1440 twips (2 x 1 inches) and what the built-ins say of
// the screen.
constexpr const char* kMeasure = R"(
form "probe-inch"
  prop caption "Two inches"
  prop scale-mode 1
  prop left 0
  prop top 0
  prop width 2880
  prop height 1440
end

private probe()
  var form
  push_const "ppi"
  pixels_per_inch
  call_link 2, note
  push_const "width"
  display_width
  call_link 2, note
  push_const "height"
  display_height
  call_link 2, note
  push_const "twips-x"
  twips_per_pixel_x
  call_link 2, note
  push_const "twips-y"
  twips_per_pixel_y
  call_link 2, note
  push_const "elapsed"
  elapsed_ms
  call_link 2, note
  push_object form2:"probe-inch"
  show_form 1
  assign $form
  push_const "shown"
  push_const "1"
  call_link 2, note
  push_const "300"
  push_const "K"
  delay 2
  exit 0
  return
end
)";

struct Screen {
  int dpi, width, height;
};

// At two resolutions and a screen of neither the assumed size: what the
// built-ins report is the server's, and a form laid out in twips takes the
// pixels the same factor gives.
TEST(ProbeMetrics, TheScreenIsMeasuredOnceAtStartUpForFontsAndForms) {
  for (const Screen s : {Screen{75, 800, 600}, Screen{120, 1280, 1024}}) {
    SCOPED_TRACE("dpi " + std::to_string(s.dpi));
    auto p = start({.source = kMeasure, .server = {.width = s.width, .height = s.height, .dpi = s.dpi}});
    ASSERT_TRUE(p);
    const Window form = p->wait_window("Two inches");
    ASSERT_NE(form, 0u) << p->notes();
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(p->display(), form, &a));
    const ProbeResult r = p->finish();
    ASSERT_TRUE(r.ended) << r.describe();
    EXPECT_EQ(r.note("ppi"), std::to_string(s.dpi)) << r.describe();
    EXPECT_EQ(r.note("width"), std::to_string(s.width)) << r.describe();
    EXPECT_EQ(r.note("height"), std::to_string(s.height)) << r.describe();
    const int tx = std::stoi(r.note("twips-x").value_or("0")), ty = std::stoi(r.note("twips-y").value_or("0"));
    // The factors start at 1440 / pixels per inch and only come down when
    // the dialog font's sample texts do not fit.
    EXPECT_GE(tx, 1) << r.describe();
    EXPECT_LE(tx, 1440 / s.dpi) << r.describe();
    EXPECT_GE(ty, 1) << r.describe();
    EXPECT_LE(ty, 1440 / s.dpi) << r.describe();
    // The form's pixels come from the same factors (rounded to the nearest).
    EXPECT_EQ(a.width, (2880 + tx / 2) / tx) << "twips per pixel " << tx;
    EXPECT_EQ(a.height, (1440 + ty / 2) / ty) << "twips per pixel " << ty;
    // The clock counts from start-up.
    const long elapsed = std::stol(r.note("elapsed").value_or("-1"));
    EXPECT_GE(elapsed, 0) << r.describe();
    EXPECT_LT(elapsed, 120000) << r.describe();
  }
}

}  // namespace
