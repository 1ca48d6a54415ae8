// A label that sizes itself (auto-size) in the shipped editor takes the
// size of a caption a macro gives it later, as it does of the caption it
// was made with.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::ProbeResult;
using probe::start;

// A form "labels" in pixels with two auto-size labels: "made" at (10, 10)
// made with the long caption, "grown" at (10, 60) made with "ab" and given
// the long caption once shown. Noted: "before" (grown's width and height
// with "ab"), "made" and "grown" (width and height at the end).
const std::string kLabelProbe = probe::make_proc() + probe::properties_proc("size", {"width", "height"}) + R"(
private label(form, caption, y)
)" + probe::make_control({.type = "8", .caption = "$caption", .box = "10 $y 20 20"}) +
                                R"(  push_var $rc
  push_const "1"
  property_set_handle "auto-size", 0
  return
end

private probe()
  var form
  var made
  var grown
)" + probe::make_form({.caption = "labels", .y = "600", .height = "3000"}) +
                                R"(  push_var $form
  push_const "A caption much longer than two"
  push_const "10"
  call_link 3, label
  push_var $rc
  assign $made
  push_var $form
  push_const "ab"
  push_const "60"
  call_link 3, label
  push_var $rc
  assign $grown
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "before"
  push_var $grown
  call_link 1, size
  call_link 2, note
  push_var $grown
  push_const "A caption much longer than two"
  property_set_handle "caption", 0
  push_const "made"
  push_var $made
  call_link 1, size
  call_link 2, note
  push_const "grown"
  push_var $grown
  call_link 1, size
  call_link 2, note
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

)" + probe::quit_on("F12");

TEST(ProbeForms, AnAutoSizeLabelTakesTheSizeOfANewCaption) {
  auto p = start({.source = kLabelProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  int bw = 0, bh = 0, mw = 0, mh = 0, gw = 0, gh = 0;
  ASSERT_EQ(std::sscanf(p->note("before").value_or("").c_str(), "%d %d", &bw, &bh), 2) << p->notes();
  ASSERT_EQ(std::sscanf(p->note("made").value_or("").c_str(), "%d %d", &mw, &mh), 2) << p->notes();
  ASSERT_EQ(std::sscanf(p->note("grown").value_or("").c_str(), "%d %d", &gw, &gh), 2) << p->notes();
  EXPECT_GT(mw, bw) << "the long caption is wider than \"ab\"";
  EXPECT_EQ(gw, mw) << p->notes();
  EXPECT_EQ(gh, mh) << p->notes();
  // The window shows that size: the two labels are as wide on screen.
  const Window form = p->wait_window("labels", 5s);
  ASSERT_NE(form, 0u);
  auto width_at = [&](int y) {
    for (Window w : p->shown_descendants(form)) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(p->display(), w, &a) && a.x == 10 && a.y == y) return a.width;
    }
    return -1;
  };
  EXPECT_TRUE(xtest::eventually([&] { return width_at(60) == mw && width_at(10) == mw; }, 5s))
      << width_at(10) << " " << width_at(60);
  probe::end_with_key(*p, p->frame());
}

}  // namespace
