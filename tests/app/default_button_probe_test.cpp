// Making a command button the default in the shipped editor moves the
// default look to it: the button that was the default is drawn plain again.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <chrono>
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
using probe::ProbeResult;
using probe::start;

// A form "defaults" in pixels: a text box (the first tab stop, which keeps
// the focus off the buttons) and command buttons "one" at (10, 50) and
// "two" at (10, 100), 80 x 30; "one" is the default. F9 makes "two" the
// default, noted as "switched".
const std::string kDefaultProbe =
    probe::make_proc() + R"(
global two = "0"

proc probe-switch()
  push_var $two
  push_const "1"
  property_set_handle "default", 0
  push_const "switched"
  push_const "1"
  call_link 2, note
  return
end

bind "default-keys" F9 probe-switch

private probe()
  var form
  var one
)" + probe::make_form({.caption = "defaults", .y = "600", .width = "3000", .height = "3000"}) +
    probe::make_control({.type = "3", .box = "10 10 100 24"}) +
    probe::make_control({.type = "5", .caption = "one", .box = "10 50 80 30", .var = "one"}) +
    probe::make_control({.type = "5", .caption = "two", .box = "10 100 80 30", .var = "two"}) +
    R"(  push_var $one
  push_const "1"
  property_set_handle "default", 0
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

)" + probe::quit_on("F12");

// The pixels of a button's edges, where the default look draws its frame.
std::vector<unsigned long> edges(Probe& p, Window w) {
  std::vector<unsigned long> out;
  for (int i = 0; i < 4; ++i)
    for (const auto& [x, y] : {std::pair{i, i}, std::pair{79 - i, 29 - i}, std::pair{40, i}, std::pair{i, 15}})
      out.push_back(p.pixel(w, x, y).value_or(~0ul));
  return out;
}

TEST(ProbeForms, MakingAButtonTheDefaultMovesTheDefaultLookToIt) {
  auto p = start({.source = kDefaultProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("defaults", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Window one = 0, two = 0;
  ASSERT_TRUE(xtest::eventually(
      [&] { return (one = shown_at(*p, form, 10, 50, 80)) && (two = shown_at(*p, form, 10, 100, 80)); }, 5s));
  ASSERT_TRUE(p->server().sync(p->frame()));
  const std::vector<unsigned long> is_default = edges(*p, one), plain = edges(*p, two);
  ASSERT_NE(is_default, plain) << "the default button looks different";

  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  ASSERT_TRUE(p->wait_note("switched")) << p->notes();
  ASSERT_TRUE(p->server().sync(p->frame()));
  EXPECT_EQ(edges(*p, two), is_default) << "the new default button has the look";
  EXPECT_EQ(edges(*p, one), plain) << "the old one is drawn plain";
  probe::end_with_key(*p, p->frame());
}

}  // namespace
