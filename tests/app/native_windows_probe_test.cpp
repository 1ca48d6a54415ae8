// Values that macros give buttons on a shown form, in the shipped editor:
// a radio button chosen by a macro is chosen as by a click, clearing the
// others and raising its LBUTTON-UP once.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::start;

// A form "nativeform" in pixels with two radio buttons "r1" (chosen first)
// and "r2"; r2's LBUTTON-UP counts in a note.
const std::string kNativeProbe = std::string(R"(
global form = ""
global r1 = ""
global r2 = ""
global ups = "0"
)") + probe::make_proc(probe::kMakeReturnsId) +
                                 R"(
)" + probe::count_proc("r2-up", "ups", "r2-up") +
                                 R"(
private value-of(id)
  push_var $id
  property_get_handle "value", 0
  return_value
end

private probe()
)" + probe::make_form({.caption = "Probe native form", .maker = ""}) +
                                 probe::make_control({.type = "6", .caption = "One", .box = "10 50 150 30"}) +
                                 R"(  assign $r1
)" + probe::make_control({.type = "6", .caption = "Two", .box = "10 90 150 30"}) +
                                 R"(  assign $r2
  push_var $form
  push_const "nativeform"
  property_set_handle "name", 0
  push_var $r1
  push_const "r1"
  property_set_handle "name", 0
  push_var $r2
  push_const "r2"
  property_set_handle "name", 0
)" + probe::bind_event("nativeform.r2", "LBUTTON-UP", "r2-up") +
                                 R"(  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  ; Choosing the second radio button by macro clears the first.
  push_var $r1
  push_const "1"
  property_set_handle "value", 0
  push_var $r2
  push_const "1"
  property_set_handle "value", 0
  push_const "radios"
  push_var $r1
  call_link 1, value-of
  push_const " "
  concat
  push_var $r2
  call_link 1, value-of
  concat
  call_link 2, note
  push_const "done"
  push_const "1"
  call_link 2, note
  exit 0
  return
end
)";

TEST(ProbeNativeWindows, ARadioButtonChosenByAMacroIsChosenAsByAClick) {
  const ProbeResult r = probe::run_to_end({.source = kNativeProbe}, 30s);
  ASSERT_TRUE(r.ended) << r.describe();
  ASSERT_EQ(r.note("done"), "1") << r.describe();
  EXPECT_EQ(r.note("radios"), "0 1") << r.describe();
  EXPECT_EQ(r.note("r2-up"), "1") << "its click event, once\n" << r.describe();
}

}  // namespace
