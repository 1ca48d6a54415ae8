// Object events in the shipped editor as their handlers see them: the
// event a handler runs for is the last event, whatever key came before.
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

// A form template whose ON-CREATE, ON-RESIZE and ON-LOAD, and its text
// box's ON-CHANGE, note the last event by name. Before the form is shown
// the last event is made F9, as a key bound to the macro would leave it; a
// character typed into the box is the last event until its ON-CHANGE runs.
// F12 ends.
const std::string kLastEventProbe = R"probe(
form "lastform"
  prop caption "Probe last event"
  prop scale-mode 3
  prop left 1500
  prop top 1500
  prop width 3000
  prop height 2000
  control text "tb"
    prop tab-index 1
    prop left 10
    prop top 10
    prop width 120
    prop height 28
  end
end

private seen(key)
  push_var $key
  last_event 0
  event2name 1
  call_link 2, note
  return
end

)probe" + probe::proc_calling("on-create", "seen", {"create"}) +
                                    R"probe(
proc on-resize(flag)
  push_const "resize"
  push_var $flag
  concat
  call_link 1, seen
  return
end

)probe" + probe::proc_calling("on-load", "seen", {"load"}) +
                                    probe::proc_calling("on-change", "seen", {"change"}) + R"probe(
private probe()
)probe" + probe::bind_event("lastform", "ON-CREATE", "on-create") +
                                    probe::bind_event("lastform", "ON-RESIZE", "on-resize") +
                                    probe::bind_event("lastform", "ON-LOAD", "on-load") +
                                    probe::bind_event("lastform.tb", "ON-CHANGE", "on-change") +
                                    R"probe(  push_const key:"F9"
  last_event 1
  pop
  push_const "before"
  call_link 1, seen
  push_object form2:"lastform"
  show_form 1
  pop
  push_const key:"F9"
  last_event 1
  pop
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

)probe" + probe::quit_on("F12");

TEST(ProbeObjectEvents, AnObjectEventIsTheLastEventItsHandlerSees) {
  auto p = start({.source = kLastEventProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("Probe last event", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  // The box has the focus: the character typed raises its ON-CHANGE.
  ASSERT_TRUE(p->keys(form, {"x"}));
  ASSERT_TRUE(p->wait_note("change", 5s)) << p->notes();
  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("before"), "F9") << r.describe();
  const struct {
    const char* key;
    const char* event;
  } cases[] = {
      {"create", "ON-CREATE"}, {"resize0", "ON-RESIZE"}, {"resize1", "ON-RESIZE"},
      {"load", "ON-LOAD"},     {"change", "ON-CHANGE"},
  };
  for (const auto& c : cases) EXPECT_EQ(r.note(c.key), std::string(c.event)) << c.key << "\n" << r.describe();
}

}  // namespace
