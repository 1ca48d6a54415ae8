// What the processes may count on from the application: a poll timer that
// starts, stops and starts again, and a screen that takes a refresh at any
// time. The same expectations run against the headless answers and the
// editor's own (here before its frame exists; the frame's own timer is
// proved through the editor, tests/app/probe_test.cpp).
#include <gtest/gtest.h>

#include "macro/interpreter.h"
#include "services/proc_port.h"

namespace {

TEST(ProcPort, ThePollTimerStartsStopsAndStartsAgain) {
  Interp& in = interp_current();
  ASSERT_TRUE(proc_start_poll_timer(in));
  proc_stop_poll_timer(in);
  EXPECT_TRUE(proc_start_poll_timer(in)) << "a stopped timer starts again";
  proc_stop_poll_timer(in);
  proc_stop_poll_timer(in);  // a second stop is harmless
}

TEST(ProcPort, ARefreshReturnsToTheCaller) {
  Interp& in = interp_current();
  proc_refresh_screen(in, 0);
  proc_refresh_screen(in, 0xFFFFFFFFu);
  SUCCEED() << "a refresh never stops the processes";
}

TEST(ProcPort, ARunsWaitWithNothingPendingGoesOn) {
  proc_run_waiting();
  proc_run_waiting();
  SUCCEED() << "with no signal noted, a run's wait goes on";
}

}  // namespace
