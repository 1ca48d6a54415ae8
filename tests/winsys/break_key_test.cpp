// The break-key poll: a flagged break answers at once, the keyboard is looked
// at only on every 400th call and then by the clock, and the searches can
// shorten that countdown.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/winsys/xf_state_scope.h"
#include "winsys/break_key.h"

namespace {

int probes = 0;
int asks = 0;  // probes that asked the server
bool key_is_down = false;

bool probe(XfSystem&, bool ask_server) {
  ++probes;
  asks += ask_server ? 1 : 0;
  return key_is_down;
}

// Calls until the countdown's next counted poll, that one included; what
// it answered.
bool counted_poll() {
  for (int i = 1; i < kBreakPollInterval; ++i)
    if (evt_break_pressed()) return true;
  return evt_break_pressed();
}

void wait_ms(int ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
  }
}

class BreakKey : public ::testing::Test {
 protected:
  void SetUp() override {
    probes = 0;
    asks = 0;
    key_is_down = false;
    evt_clear_break(sys());
    evt_set_break_probe(sys(), probe);
  }
  void TearDown() override {
    evt_set_break_probe(sys(), nullptr);
    evt_clear_break(sys());
  }
  XfSystem& sys() { return sys_.state(); }

  winsystest::FreshXfSystem sys_;
};

TEST_F(BreakKey, KeyboardIsPolledOnEvery400thCall) {
  key_is_down = true;
  for (int i = 1; i < kBreakPollInterval; ++i) ASSERT_FALSE(evt_break_pressed()) << i;
  EXPECT_EQ(probes, 0);
  EXPECT_TRUE(evt_break_pressed());
  EXPECT_EQ(probes, 1);
  // Seeing the key does not flag a break: released, it is gone.
  key_is_down = false;
  evt_set_break_poll_count(sys(), 1);
  EXPECT_FALSE(evt_break_pressed());
  EXPECT_EQ(probes, 2);
}

TEST_F(BreakKey, FlaggedBreakAnswersAtOnceUntilCleared) {
  evt_flag_break(sys());
  EXPECT_TRUE(evt_break_pressed());
  EXPECT_TRUE(evt_break_pressed());
  EXPECT_EQ(probes, 0);
  evt_clear_break(sys());
  EXPECT_FALSE(evt_break_pressed());
}

TEST_F(BreakKey, PollCountOnlyLowersTheCountdown) {
  key_is_down = true;
  EXPECT_EQ(evt_set_break_poll_count(sys(), 1), 1);
  EXPECT_TRUE(evt_break_pressed());
  // A larger count does not put the next poll further away than a full interval.
  EXPECT_EQ(evt_set_break_poll_count(sys(), 100000), 100000);
  for (int i = 1; i < kBreakPollInterval; ++i) ASSERT_FALSE(evt_break_pressed()) << i;
  EXPECT_TRUE(evt_break_pressed());
  // 3 calls: the third polls.
  evt_set_break_poll_count(sys(), 3);
  EXPECT_FALSE(evt_break_pressed());
  EXPECT_FALSE(evt_break_pressed());
  EXPECT_TRUE(evt_break_pressed());
}

// A loop polls millions of times a second: counted polls look at the
// delivered presses at most every kBreakLookMs and ask the server at most
// every kBreakAskMs, whatever the count; an asked-for poll asks at once.
TEST_F(BreakKey, CountedPollsLookByTheClock) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(counted_poll());
  EXPECT_EQ(probes, 1);
  EXPECT_EQ(asks, 1) << "the first poll asks the server";
  // Counted polls at once after it: nothing is looked at. (The loop is far
  // shorter than a look's gap unless the machine stalls; then it looks.)
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(counted_poll());
  if (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(kBreakLookMs)) {
    EXPECT_EQ(probes, 1);
  }
  // Past the look's gap: the delivered presses, not the server.
  wait_ms(kBreakLookMs + 1);
  const int asked = asks;
  key_is_down = true;
  EXPECT_TRUE(counted_poll());
  EXPECT_GE(probes, 2);
  if (std::chrono::steady_clock::now() - started < std::chrono::milliseconds(kBreakAskMs)) {
    EXPECT_EQ(asks, asked);
  }
  // Past the ask's gap: the server. (A stalled machine may already have
  // asked above, its gap gone by; count from what it did.)
  const int asked_before_gap = asks;
  wait_ms(kBreakAskMs + 1);
  EXPECT_TRUE(counted_poll());
  EXPECT_EQ(asks, asked_before_gap + 1);
  // An asked-for poll asks whatever the clock says.
  EXPECT_EQ(evt_set_break_poll_count(sys(), 1), 1);
  EXPECT_TRUE(evt_break_pressed());
  EXPECT_EQ(asks, asked_before_gap + 2);
}

TEST_F(BreakKey, NoProbeMeansNoKey) {
  evt_set_break_probe(sys(), nullptr);
  evt_set_break_poll_count(sys(), 1);
  EXPECT_FALSE(evt_break_pressed());
}

}  // namespace
