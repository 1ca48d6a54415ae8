// Macro timers on a fake clock (a program without the command line's
// window polls them); the global editor options and the message built-ins.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "display/display_state.h"
#include "forms/bi_objects.h"
#include "forms/forms_state.h"
#include "forms/msgbox.h"
#include "forms/objects.h"
#include "forms/options.h"
#include "forms/picture_services.h"
#include "forms/timers.h"
#include "macro/catch.h"
#include "macro/error_port.h"
#include "macro/interpreter.h"
#include "macro/names.h"
#include "tests/forms/forms_fixture.h"
#include "tests/macro/bytecode_builder.h"
#include "tests/macro/key_fixture.h"
#include "tests/support/headless/app_fakes.h"
#include "tests/support/headless/option_fakes.h"
#include "winsys/winapi.h"
#include "winsys/xfsys.h"

namespace {

// The clock the timers read once SetUp hooks it in; SetUp starts it at 1000 and each test moves it
// by hand, so due times are exact: a timer set at 1000 for 200 is due at 1200 and not at 1199.
uint32_t fake_now = 1000;

// Each test boots a module with globals hits and last and a callable tick of one parameter, which
// bumps hits and stores its argument in last, so a timer's procedure call can be seen in those two
// globals.
class Timers : public keytest::KeyTest {
 protected:
  void SetUp() override {
    KeyTest::SetUp();
    ASSERT_TRUE(forms_register_opcodes(interp_.dispatch));
    fake_now = 1000;
    // A captureless lambda reading fake_now, so obj_timers_run_due measures intervals by the
    // test's clock and not by real time.
    obj_timers_use_clock(forms_of(interp_), [] { return fake_now; });
    keytest::Mod mod;
    mod.global("hits");
    mod.global("last");
    mod.command("tick", "", 1);
    // The body of tick: incr $hits, push_var %0 (its first argument), then assign $last.
    mod.op("incr", {"$hits"});
    mod.op("push_var", {"%0"});
    mod.op("assign", {"$last"});
    mod.op("return");
    boot(mod);
    // The callable's index from name_find; tests pass it to set_timer, as a decimal string, as the
    // procedure to run.
    tick_ = static_cast<int32_t>(name_find(interp_, "tick", NF_CALLABLE));
  }
  void TearDown() override {
    // All timers are freed while the fake clock is still hooked, and only then is the hook cleared
    // with nullptr.
    obj_timer_free_all(forms_of(interp_));
    obj_timers_use_clock(forms_of(interp_), nullptr);
    KeyTest::TearDown();
  }
  // Runs one built-in with its arguments; returns rc.
  std::string bi(std::string_view mnemonic, const std::vector<std::string>& args) {
    // Builds a one-procedure image: each argument pushed as a constant, then the built-in with the
    // argument count, then return. rc() comes back as a string, such as "0" for the first timer's
    // index or "-3015" for a refusal.
    Interp& in = interp_;
    bc::ImageBuilder b;
    const uint16_t p = b.proc(0, 0, 0);
    for (const auto& a : args) b.op("push_const", {bc::k(a)});
    b.op(mnemonic, {bc::cnt(static_cast<int>(args.size()))});
    b.op("return");
    // The image is kept in the fixture, and not in a local, after the call.
    image_ = b.finish();
    // Cleared so a test can check that the call showed no message.
    vmtest::shown.clear();
    vm_call_image(in, image_, p, {});
    return rc();
  }
  int32_t tick_ = 0;
  std::vector<uint8_t> image_;
};

// Leaving the editor frees every macro timer: none fires while it goes.
TEST_F(Timers, FreeingThemAllStopsEveryTimer) {
  EXPECT_EQ(bi("set_timer", {"100"}), "0");
  EXPECT_EQ(obj_timer_count(forms_of(interp_)), 1);
  obj_timer_free_all(forms_of(interp_));
  EXPECT_EQ(obj_timer_count(forms_of(interp_)), 0);
  // Even 1000 past the 100-interval the freed timer is not due: run_due finds nothing, and the
  // current timer is not marked fired.
  fake_now += 1000;
  EXPECT_EQ(obj_timers_run_due(interp_), 0);
  EXPECT_FALSE(obj_timer_current_fired(forms_of(interp_), true));
}

TEST_F(Timers, TheCurrentTimerIsOneShotAndReused) {
  EXPECT_EQ(bi("set_timer", {"100"}), "0") << "the first timer: index 0, native id 1";
  // The current timer is looked up by its native id, which is 1 for index 0.
  EXPECT_TRUE(obj_timer_is_current(forms_of(interp_), 1));
  EXPECT_EQ(bi("set_timer", {"200"}), "0") << "set again: the same record restarts";
  EXPECT_EQ(obj_timer_count(forms_of(interp_)), 1);
  // The restart counts from the second set_timer at 1000 with 200, so the timer is due at 1200:
  // 1199 runs nothing and 1200 runs exactly one.
  fake_now += 199;
  EXPECT_EQ(obj_timers_run_due(interp_), 0);
  fake_now += 1;
  EXPECT_EQ(obj_timers_run_due(interp_), 1);
  EXPECT_TRUE(obj_timer_current_fired(forms_of(interp_), true));
  fake_now += 1000;
  EXPECT_EQ(obj_timers_run_due(interp_), 0) << "one shot";
  // With no argument kill_timer ends the current timer; afterwards no index is current and no
  // record is left.
  bi("kill_timer", {});
  EXPECT_TRUE(vmtest::shown.empty());
  EXPECT_EQ(obj_timer_current_index(forms_of(interp_)), -1);
  EXPECT_EQ(obj_timer_count(forms_of(interp_)), 0);
  EXPECT_EQ(bi("kill_timer", {}), "-3015") << "no current timer left";
  // An index that was never handed out is refused with the same code as a missing current timer.
  EXPECT_EQ(bi("kill_timer", {"7"}), "-3015");
}

TEST_F(Timers, PeriodicTimersCallTheirProcedure) {
  // Interval 50, procedure tick_, and "hello" as the argument the procedure receives, so the
  // periodic timer takes index 0.
  EXPECT_EQ(bi("set_timer", {"50", std::to_string(tick_), "hello"}), "0");
  EXPECT_EQ(bi("set_timer", {"100"}), "1") << "the current timer takes a record of its own";
  // Four steps of 50 (1050 to 1200), each making the periodic timer due once: hits reaches 4 and
  // last is "hello". The current timer, due at 1100, calls no procedure, so it adds no hits.
  for (int i = 0; i < 4; ++i) {
    fake_now += 50;
    obj_timers_run_due(interp_);
  }
  EXPECT_EQ(global("hits"), "4");
  EXPECT_EQ(global("last"), "hello");
  EXPECT_EQ(obj_timer_running(forms_of(interp_)), 0);
  // While held, run_due passes over the due periodic timer, so hits stays at 4.
  obj_timers_hold(forms_of(interp_), true);
  fake_now += 50;
  obj_timers_run_due(interp_);
  EXPECT_EQ(global("hits"), "4") << "held back";
  obj_timers_hold(forms_of(interp_), false);
  // Killing index 0 leaves only the current timer's record, so 500 later tick is not called again.
  bi("kill_timer", {"0"});
  EXPECT_TRUE(vmtest::shown.empty());
  EXPECT_EQ(obj_timer_count(forms_of(interp_)), 1);
  fake_now += 500;
  obj_timers_run_due(interp_);
  EXPECT_EQ(global("hits"), "4");
}

TEST_F(Timers, ADeletedProcedureRunsNothing) {
  // 9999 is no callable: at 1010 the timer is still counted as run, but nothing is called and hits
  // stays 0.
  EXPECT_EQ(bi("set_timer", {"10", "9999"}), "0");
  fake_now += 10;
  EXPECT_EQ(obj_timers_run_due(interp_), 1);
  EXPECT_EQ(global("hits"), "0");
  EXPECT_EQ(obj_timer_count(forms_of(interp_)), 1) << "it keeps running";
}

// Index 65535 would get native id 0, which is no timer: refused.
TEST_F(Timers, ANativeTimerThatCannotStart) {
  // Indices 0 to 65534 are handed out in order, one per call.
  for (int32_t i = 0; i < 65535; ++i) ASSERT_EQ(bi("set_timer", {"10", std::to_string(tick_)}), std::to_string(i));
  EXPECT_EQ(bi("set_timer", {"10", std::to_string(tick_)}), "-2074");
  // After the -2074 refusal the count is unchanged.
  EXPECT_EQ(obj_timer_count(forms_of(interp_)), 65535) << "the new record is released";
  obj_timer_free_all(forms_of(interp_));
}

// Uses the forms fixture's call, which reports the built-in's value, rc and raised error.
class Options : public formstest::FormsTest {};

TEST_F(Options, DefaultsAndSets) {
  struct Case {
    std::vector<std::string> args;
    std::string value;
    ErrorCode raised;
  };
  // The rows run in order on one state, so a read sees the row before it: after {"N","xyz"} N
  // reads "x", after {"H","0"} H reads "0", and {"N",""} empties it again. A value of "*" marks
  // rows whose value is not compared.
  const Case cases[] = {
      {{}, "1", 0},
      {{"H"}, "2", 0},
      {{"V"}, "4", 0},
      {{"P"}, "0", 0},
      {{"A"}, "16", 0},
      {{"C"}, "32", 0},
      {{"O"}, "64", 0},
      {{"L"}, "72", 0},
      {{"S"}, "1", 0},
      {{"X"}, "0", 0},
      {{"W"}, "40", 0},
      {{"R"}, "0", 0},
      {{"N"}, "", 0},
      {{"D"}, "1", 0},
      {{"K"}, "1", 0},
      {{"E"}, "0", 0},
      {{"F"}, "0", 0},
      {{"B"}, "0", 0},
      {{"L", "-5"}, "0", 0},
      {{"l"}, "0", 0},
      {{"N", "xyz"}, "x", 0},
      {{"N"}, "x", 0},
      {{"N", ""}, "", 0},
      {{"H", "0"}, "0", 0},
      {{"H"}, "0", 0},
      {{"P", "7"}, "8", 0},
      {{"W", "60"}, "60", 0},
      {{"Z"}, "*", ERR_INVALID_ARGUMENT},
      {{"W", "abc"}, "*", ERR_INVALID_NUMBER_ARGUMENT},
  };
  for (const Case& c : cases) {
    // Names the option letter in failures, or "()" for a call with no arguments.
    SCOPED_TRACE(c.args.empty() ? std::string("()") : c.args[0]);
    const formstest::Out o = call("editor_option", c.args);
    EXPECT_EQ(o.raised, c.raised);
    if (c.value != "*") {
      EXPECT_EQ(o.value, c.value);
    }
  }
  // 60 is the last successful W set; the failed "abc" left path_width as it was.
  EXPECT_EQ(forms_of(interp_).options.path_width, 60);
}

// Only a set option reaches the editor windows; option E turns on the
// positions of errors that do not stop a macro.
TEST_F(Options, SetOptionsReachTheWindowsAndEAsksForErrorPositions) {
  // Resets the fake options record, whose changed string collects the letter of each option passed
  // on to the windows.
  opttest::install();
  EXPECT_FALSE(vm_error_positions_wanted(interp_));
  // Only H 0, E 1 and N q change anything: T, the refused W abc and the bare E read leave changed
  // as "HEN".
  const std::vector<std::string> calls[] = {{"T"}, {"H", "0"}, {"W", "abc"}, {"E", "1"}, {"N", "q"}, {"E"}};
  for (const std::vector<std::string>& args : calls) call("editor_option", args);
  EXPECT_EQ(opttest::options.changed, "HEN");
  EXPECT_TRUE(vm_error_positions_wanted(interp_));
  call("editor_option", {"E", "0"});
  EXPECT_FALSE(vm_error_positions_wanted(interp_));
  EXPECT_EQ(opttest::options.changed, "HENE");
}

// Where an error that does not stop the macro happened is recorded only
// under option E (a stopping one always is).
TEST_F(Options, PositionsOfNonStoppingErrorsAreRecordedUnderOptionE) {
  // Runs once with option E off and once with it on; offset 0 means nothing was recorded.
  for (const bool wanted : {false, true}) {
    SCOPED_TRACE(wanted);
    forms_of(interp_).options.error_where = wanted ? 1 : 0;
    interp_.catches.error_offset = 0;
    // The break poll of the jump raises the error, in the middle of the run:
    // a poll that runs code, which the run loop must know of.
    uitest::poll_every_time(vmtest::poll_break);
    uitest::source_runs_code = true;
    vmtest::break_polls = 0;
    // Raises ERR_STRING_NOT_FOUND on the second break poll, during the run and not at its end.
    vmtest::on_break_poll = [](int n) {
      Interp& in = interp_current();
      if (n == 2) vm_raise_error(in, ERR_STRING_NOT_FOUND);
      return 0;
    };
    bc::ImageBuilder b;
    const uint16_t p = b.proc(0, 0, 0);
    // The jump's own offset. Its label is bound right after it, so at + 3 is the next instruction,
    // where the run is when the error is raised.
    const uint16_t at = b.here();
    bc::Label l = b.new_label();
    b.op("jump", {bc::jmp(l)});
    b.bind(l);
    b.op("return");
    // The raised error does not stop the run, which ends with ERR_OK; the error shows only in rc.
    EXPECT_EQ(run(b, p), ERR_OK);
    EXPECT_EQ(rc(), "-3022");
    if (wanted) {
      EXPECT_EQ(interp_.catches.error_offset, at + 3) << "after the jump";
    } else {
      EXPECT_EQ(interp_.catches.error_offset, 0);
    }
  }
  // Removes the hook and restores the default UI so that later tests do not poll.
  vmtest::on_break_poll = nullptr;
  uitest::install();
}

TEST_F(Options, TheBellsAndThePause) {
  XfSystem& xs = winsys_of(interp_);  // the system the built-in rings
  const uint32_t rung = xs.beeps;
  call("beep", {});
  EXPECT_EQ(xs.beeps, rung + 1) << "the window system's bell";
  const auto start = std::chrono::steady_clock::now();
  // Frequency 0 with duration 250 waits at least 250 ms on the steady clock.
  call("beep", {"0", "250"});
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  testing::internal::CaptureStdout();
  // A nonzero frequency writes BEL to stdout instead of ringing the window system, whose beep
  // count stays the same.
  call("beep", {"440"});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\a") << "the terminal's bell";
  EXPECT_EQ(xs.beeps, rung + 1);
}

// The style a box is shown with; the box itself is on the screen only with
// a display (tests/forms/msgbox_x_test.cpp): without one it answers 2.
TEST_F(Options, MessageBoxStyles) {
  // columns: the macro's style, the box's
  const uint32_t rows[][2] = {{0, 0x2030},      {4, 0x2034},      {0x10, 0x2010},   {0xF0, 0x2000},
                              {0x1000, 0x1030}, {0x3000, 0x0030}, {0x30F4, 0x0004}, {0x2045, 0x2045}};
  // For example, style 0 becomes 0x2030 and 4 becomes 0x2034, while 0x2045 passes through
  // unchanged.
  for (auto [style, shown] : rows) EXPECT_EQ(msgbox_style(static_cast<int32_t>(style)), shown) << style;
  EXPECT_EQ(call("message_box", {"Save?"}).rc, "2");
  EXPECT_EQ(call("message_box", {"Gone", "Find", "4"}).rc, "2");
}

TEST_F(Options, APostedCommandGoesToTheFramesWindow) {
  // With no frame client the call still returns 0, and, as the peek below shows, nothing is
  // queued.
  EXPECT_EQ(call("post_frame_command", {"5", "text"}).rc, "0") << "without a frame: to nobody";
  XfMessage m{};
  EXPECT_FALSE(WinPeekMsg(&m, nullptr, kMsgRunEvent, kMsgRunEvent, 0));
  XfWindow client{};
  // A window on the stack serves as the frame's client; apptest::install clears it again only
  // after both posts.
  apptest::app.frame_client = &client;
  EXPECT_EQ(call("post_frame_command", {"5", "text"}).rc, "0");
  EXPECT_EQ(call("post_frame_command", {"6"}).rc, "0");
  apptest::install();
  // A peek with remove 1 takes the messages off the queue in the order they were posted.
  ASSERT_TRUE(WinPeekMsg(&m, nullptr, kMsgRunEvent, kMsgRunEvent, 1));
  EXPECT_EQ(m.window, &client);
  EXPECT_EQ(m.mp1, 5);
  ASSERT_NE(m.mp2, 0);
  // Takes ownership of the posted string so that the test frees it.
  const std::unique_ptr<std::string> text(reinterpret_cast<std::string*>(m.mp2));
  EXPECT_EQ(*text, "text") << "a heap copy the frame deletes";
  ASSERT_TRUE(WinPeekMsg(&m, nullptr, kMsgRunEvent, kMsgRunEvent, 1));
  EXPECT_EQ(m.mp1, 6);
  EXPECT_EQ(m.mp2, 0) << "no text: null";
}

}  // namespace
