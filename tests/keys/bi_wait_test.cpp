// The key and event waits run as byte code over a fake event source: the
// event queries, the last event as key text, the refresh and dispatch
// options of a wait, and waits that nothing ends.
#include "macro/bi_wait.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/le.h"
#include "macro/state_settings.h"
#include "tests/keys/screen_wait_fixture.h"
#include "text/ui_port.h"

namespace {

using bitest::Out;
using keytest::fakes;
using screentest::screen;
using screenwait::asked_options;

class WaitBi : public screenwait::ScreenWaitTest {};

TEST_F(WaitBi, EventQueries) {
  install_fake_window();
  struct Case {
    std::string arg;
    std::string value;
    ErrorCode raised;
  };
  const Case cases[] = {
      {"D", "50", 0},
      {"D50", "50", 0},
      {"d7", "7", 0},
      {"D", "7", 0},
      {"S", "0 0", 0},
      {"S10 20", "10 20", 0},
      {"s 3 4", "3 4", 0},
      {"S", "3 4", 0},
      {"B", "", 0},
      {"X", "", ERR_INVALID_ARGUMENT},
      {"Dx", "", ERR_INVALID_NUMBER_ARGUMENT},
  };
  for (const Case& c : cases) {
    const Out o = call("get_event", {c.arg});
    EXPECT_EQ(o.raised, c.raised) << c.arg;
    if (!c.raised) {
      EXPECT_EQ(o.value, c.value) << c.arg;
    }
  }
  EXPECT_EQ(call("get_event", {"D50"}).value, "50");
  EXPECT_EQ(settings_double_click_ms(interp_.settings), 500u);
  EXPECT_EQ(screen.double_click_ms, 500) << "the clicks from now on count with it";
  screen.double_click_ms = -1;
  EXPECT_EQ(call("get_event", {"D"}).value, "50");
  EXPECT_EQ(screen.double_click_ms, -1) << "a query changes nothing";
}

TEST_F(WaitBi, LastEventSetsAndReadsAsKeyText) {
  for (EventCode e : {EventCode('a'), keytest::fkey(3), keytest::kCtrlX, kEvMouseMove}) {
    const std::string key = event_key_text(e);
    const Out o = call("last_event", {key});
    EXPECT_EQ(o.value, key);
    EXPECT_EQ(key_input_.dispatch.last_event, e) << key;
    EXPECT_EQ(call("last_event", {}).value, key);
  }
}

TEST_F(WaitBi, WaitsForKeysAndEvents) {
  const std::string f3 = event_key_text(keytest::fkey(3));
  fakes.events = {keytest::fkey(3), kEvMouseMove, 'q', kEvMouseMove, 'r'};
  Out o = call("get_key", {});
  EXPECT_EQ(o.value, f3);
  EXPECT_EQ(fakes.refreshes, 1);
  EXPECT_EQ(screen.refreshes, 1);
  o = call("get_key", {"RP"});  // no refresh; waiting messages dispatched; a mouse move skipped
  EXPECT_EQ(o.value, "q");
  EXPECT_EQ(fakes.refreshes, 1);
  EXPECT_EQ(screen.refreshes, 1);
  o = call("get_event", {"CM"});  // mouse moves let through for this wait only
  EXPECT_EQ(o.value, event_key_text(kEvMouseMove));
  EXPECT_FALSE(key_input_.macro.mouse_move_events);
  o = call("get_event", {"K"});
  EXPECT_EQ(o.value, "r");
  EXPECT_EQ(key_input_.dispatch.last_event, EventCode('r'));
  EXPECT_EQ(fakes.refreshes, 2);
  EXPECT_EQ(call("get_key", {"Z"}).raised, ERR_INVALID_ARGUMENT);
  EXPECT_EQ(call("get_event", {"RKCNMQ"}).raised, ERR_INVALID_ARGUMENT);
  // Nothing comes: the wait ends as a break would, with the empty key.
  o = call("get_key", {"R"});
  EXPECT_EQ(o.value, "");
  uitest::ui.flagged = true;
  fakes.events = {'z'};
  EXPECT_EQ(call("get_event", {"R"}).value, "");
  EXPECT_EQ(fakes.events.size(), 1u);  // the pending break keeps the key unread
}

TEST_F(WaitBi, HeadlessWaitsEndWithoutHanging) {
  evtest::install();
  EXPECT_EQ(call("get_key", {"R"}).value, "");
  EXPECT_TRUE(uitest::ui.flagged) << "the wait that nothing could end flagged a break";
  EXPECT_EQ(call("get_event", {"R"}).value, "");
  ui_clear_break(interp_.text);
}

}  // namespace
