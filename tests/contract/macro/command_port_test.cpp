// What command execution may count on from the layers above, whoever
// answers: the same expectations run against the headless answers and the
// editor's own (without a display, as a program started with no screen and
// before its objects exist has it).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "macro/command_port.h"
#include "macro/interpreter.h"

namespace {

TEST(CommandPort, ProgramsRunAndGiveTheirStatus) {
  struct Case {
    std::vector<std::string> argv;
    int32_t want;
  };
  // "sh" alone is looked up along PATH.
  const Case cases[] = {
      {{"/bin/sh", "-c", "exit 3"}, 3},
      {{"sh", "-c", "exit 4"}, 4},
      {{"/bin/sh", "-c", "kill -9 $$"}, 9 * 256},
      {{"/nonexistent/zvx-program"}, 127},
      {{}, -32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.empty() ? "(none)" : c.argv.back());
    CmdProcess p;
    p.argv = c.argv;
    EXPECT_EQ(cmd_run_program(p), c.want);
  }
}

// The wait mode starts the program and answers 0 at once; the program runs
// on and leaves no zombie behind.
TEST(CommandPort, TheWaitModeReturnsAtOnceAndLeavesNoZombie) {
  char dir_template[] = "/tmp/zvx-cmdport-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string done = std::string(dir_template) + "/done";
  CmdProcess p;
  p.argv = {"/bin/sh", "-c", "sleep 0.5; echo ran > '" + done + "'"};
  p.flags = CMD_WAIT_MODE;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(cmd_run_program(p), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(400)) << "it waited for the program";
  std::string text;
  for (int i = 0; i < 200 && text.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(done);
    std::getline(in, text);
  }
  EXPECT_EQ(text, "ran") << "the program ran on after the answer";
  int status = 0;
  errno = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a child is left to reap";
  EXPECT_EQ(errno, ECHILD);
  std::remove(done.c_str());
  std::remove(dir_template);
}

TEST(CommandPort, BeforeAnyObjectThereIsNoFrameAndNoCommandLine) {
  Interp& in = interp_current();
  EXPECT_EQ(cmd_frame_object(in), nullptr);
  EXPECT_EQ(cmd_command_line(in), nullptr);
  EXPECT_EQ(cmd_edit_window(in), nullptr);
  EXPECT_FALSE(cmd_in_frame(in, nullptr));
  EXPECT_EQ(cmd_window_state(in, nullptr), 0);
  EXPECT_FALSE(cmd_form_loading(in)) << "handlers run unless a form is loading";
}

TEST(CommandPort, AMessageReturnsToTheCaller) {
  Interp& in = interp_current();
  cmd_show_message(in, "Unknown command");
  cmd_show_message(in, "");
  SUCCEED() << "showing a message never stops the executor";
}

}  // namespace
