// Modal forms that a macro ends in the shipped editor: ending the modal
// state hands its text to the show and leaves the form, ending them all
// closes every modal form and each show returns the text.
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

// Forms named "endform" use the table: F9 ends the form's modal state with
// the text "ended", F10 ends every modal state with "all", F11 shows a
// second form modally. The probe shows one form modally and, once that show
// is over, a second one.
const std::string kEndProbe =
    R"(
global first = "0"
global second = "0"
global third = "0"

proc make(caption, x)
)" +
    probe::make_control(
        {.type = "2", .parent = "2", .caption = "$caption", .box = "$x 1500 4000 3000", .flags = "136", .maker = ""}) +
    R"(  push_var $rc
  push_const "endform"
  property_set_handle "name", 0
  push_var $rc
  return_value
end

proc probe-end()
  push_const "ended"
  end_modal 1
  return
end

proc probe-end-all()
  push_const "all"
  end_all_modal 1
  return
end

proc probe-inner()
  push_const "Probe third form"
  push_const "4000"
  call_link 2, make
  assign $third
  push_const "third-result"
  push_var $third
  show_modal
  call_link 2, note
  return
end

table "endform"
  F9 probe-end
  F10 probe-end-all
  F11 probe-inner
end

private probe()
  push_const "Probe first form"
  push_const "1500"
  call_link 2, make
  assign $first
  push_const "first-result"
  push_var $first
  show_modal
  call_link 2, note
  push_const "first-live"
  push_var $first
  is_window_id
  call_link 2, note
  push_const "Probe second form"
  push_const "1500"
  call_link 2, make
  assign $second
  push_const "second-result"
  push_var $second
  show_modal
  call_link 2, note
  push_const "second-live"
  push_var $second
  is_window_id
  call_link 2, note
  push_const "third-live"
  push_var $third
  is_window_id
  call_link 2, note
  exit 0
  return
end
)";

TEST(ProbeModal, EndingModalStatesHandsTheirTextToTheShows) {
  auto p = start({.source = kEndProbe});
  ASSERT_TRUE(p);
  const Window first = p->wait_window("Probe first form", 10s);
  ASSERT_NE(first, 0u) << testing::PrintToString(p->shown_titles());
  ASSERT_TRUE(p->keys(first, {"F9"}));
  ASSERT_EQ(p->wait_note("first-result"), "ended") << p->notes();
  const Window second = p->wait_window("Probe second form", 10s);
  ASSERT_NE(second, 0u) << testing::PrintToString(p->shown_titles());
  ASSERT_TRUE(p->keys(second, {"F11"}));
  const Window third = p->wait_window("Probe third form", 10s);
  ASSERT_NE(third, 0u) << testing::PrintToString(p->shown_titles());
  ASSERT_TRUE(p->keys(third, {"F10"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("first-live"), "1") << "ending the modal state leaves the form\n" << r.describe();
  EXPECT_EQ(r.note("third-result"), "all") << r.describe();
  EXPECT_EQ(r.note("second-result"), "all") << r.describe();
  EXPECT_EQ(r.note("second-live"), "0") << "every modal form closed\n" << r.describe();
  EXPECT_EQ(r.note("third-live"), "0") << r.describe();
}

}  // namespace
