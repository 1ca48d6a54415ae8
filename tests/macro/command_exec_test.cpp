// Command execution with real child processes: a command of the default
// macros by name, programs with their output and exit status, a program that
// is not there, a name with blanks and quotes, the shell only for shell
// syntax, and the terminal prefix through a stand-in terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "macro/command_exec.h"
#include "macro/interpreter.h"
#include "macro/opcodes.h"
#include "macro/stack.h"
#include "tests/file_text.h"
#include "tests/macro/bytecode_builder.h"
#include "tests/macro/display_standins.h"
#include "tests/macro/key_fixture.h"

namespace {

std::vector<uint8_t> default_state() {
  const std::string s = slurp(std::string(ZVX_BINARY_DIR) + "/app/zorvex.stu");
  return std::vector<uint8_t>(s.begin(), s.end());
}

class CommandExec : public keytest::KeyTest {
 protected:
  void SetUp() override {
    KeyTest::SetUp();
    displaystandins::scroll_style = "S 2";
    const OpcodeBinding display[] = {{opcode_slot("is_text_control"), displaystandins::no_text_control},
                                     {opcode_slot("scroll_style"), displaystandins::scroll_style_builtin}};
    ASSERT_TRUE(opcodes_register(interp_.dispatch, Layer::Display, display));
    first_ = editor("");
    window_link_edit_list(ts(), first_);
    boot(default_state(), "zorvex.stu");
    cmd_command_prefix(interp_).clear();
  }
  void TearDown() override {
    unsetenv("ZORVEXXTERM");
    unsetenv("ZORVEXPATH");
    KeyTest::TearDown();
  }
  // An executable script in the test directory.
  std::string script(const std::string& name, const std::string& body) {
    const std::string path = dir_.file(name);
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
    return path;
  }
  // Runs a line with the child's standard output going to a file; returns
  // the result and fills out.
  int32_t run(const std::string& line, uint32_t flags, std::string* out = nullptr) {
    const std::string file = dir_.file("stdout.txt");
    std::fflush(stdout);
    const int saved = dup(1);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    close(fd);
    const int32_t r = cmd_execute_line(interp_, line, flags);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    if (out) *out = slurp(file);
    return r;
  }
  TextWindow* first_ = nullptr;
};

TEST_F(CommandExec, ACommandByNameRunsWithTheRestAsArgument) {
  TextWindow* w = editor("abc\n");
  EXPECT_EQ(run("end_line_cmd", CMD_LOOKUP), 0);
  EXPECT_EQ(w->view->column, 3);
  EXPECT_EQ(run("  begin-line-cmd ignored words", CMD_LOOKUP), 0);
  EXPECT_EQ(w->view->column, 0);
}

// A command's result is its own: one that sets no rc succeeds, whatever an
// earlier command that failed left in rc.
TEST_F(CommandExec, ACommandsResultIsNotAnEarlierOnesRc) {
  TextWindow* w = editor("abc\ndef\n");
  EXPECT_NE(run("save-as " + dir_.file("no-such-dir/x.txt"), CMD_LOOKUP), 0);
  EXPECT_NE(rc(), "0");
  EXPECT_EQ(run("go-to-line 2", CMD_LOOKUP), 0);
  EXPECT_EQ(rc(), "0");
  EXPECT_EQ(w->view->line, 2);
}

TEST_F(CommandExec, ProgramsGiveTheirOutputAndExitStatus) {
  const std::string st = script("st.sh", "echo \"out:$1\"\nexit \"$1\"\n");
  struct Case {
    std::string line;
    uint32_t flags;
    int32_t want;
    std::string out;
  };
  const Case cases[] = {
      {st + " 0", CMD_LOOKUP, 0, "out:0\n"},
      {st + " 7", CMD_LOOKUP, 7, "out:7\n"},
      {st + " 3", 0, 3, "out:3\n"},  // no lookup: always a program
      {"echo hello world", CMD_LOOKUP, 0, "hello world\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string out;
    EXPECT_EQ(run(c.line, c.flags, &out), c.want);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(rc(), std::to_string(c.want));
  }
  EXPECT_TRUE(vmtest::shown.empty());  // an exit status is no error
}

// The execute statement of a macro runs its line through the executor: a
// command by name, a program with its exit status in rc, and an empty line
// not at all.
TEST_F(CommandExec, TheExecuteStatementRunsTheLine) {
  Interp& in = interp_;
  TextWindow* w = editor("abc\n");
  const std::string st = script("ex.sh", "exit 6\n");
  struct Case {
    std::string line;
    std::string rc;
  };
  const Case cases[] = {{"end_line_cmd", "0"}, {st, "6"}, {"", "6"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    bc::ImageBuilder b;
    const uint16_t p = b.proc(0, 0, 0);
    b.op("stmt_mark");
    b.op("push_const", {bc::k(c.line)});
    b.op("execute");
    b.op("return");
    const std::vector<uint8_t> image = b.finish();
    EXPECT_EQ(vm_call_image(in, image, p, {}), 0);
    EXPECT_EQ(rc(), c.rc);
  }
  EXPECT_EQ(w->view->column, 3);
  EXPECT_TRUE(vmtest::shown.empty());
}

// Raised, or with flag 0x200 shown on the message line (the display's own
// test reads the line) and not raised.
TEST_F(CommandExec, AMissingProgramIsReported) {
  EXPECT_LT(run("zvx-no-such-program arg", CMD_LOOKUP), 0);
  ASSERT_EQ(vmtest::shown.size(), 1u);
  vmtest::shown.clear();
  EXPECT_EQ(run("zvx-no-such-program arg", CMD_LOOKUP | CMD_MESSAGE_LINE), -2007);
  EXPECT_TRUE(vmtest::shown.empty());
  EXPECT_EQ(run("zvx*", CMD_LOOKUP), -2);  // wildcards are refused
}

TEST_F(CommandExec, NamesWithBlanksAndQuotedArguments) {
  const std::string prog = script("my prog", "for a in \"$@\"; do echo \"[$a]\"; done\n");
  std::string out;
  EXPECT_EQ(run("\"" + prog + "\" one \"two three\" 'four'", CMD_LOOKUP, &out), 0);
  // The quote in 'four' asks for the shell, which takes the quotes away.
  EXPECT_EQ(out, "[one]\n[two three]\n[four]\n");
  EXPECT_EQ(run("\"" + prog + "\" one \"two three\"", CMD_LOOKUP, &out), 0);
  EXPECT_EQ(out, "[one]\n[two three]\n");
}

TEST_F(CommandExec, TheShellOnlyForShellSyntax) {
  const std::string target = dir_.file("made.txt");
  std::string out;
  EXPECT_EQ(run("echo made > " + target, CMD_LOOKUP, &out), 0);
  EXPECT_EQ(slurp(target), "made\n");
  EXPECT_EQ(run("echo a>b$HOME", CMD_LOOKUP | CMD_NO_SHELL, &out), 0);
  EXPECT_EQ(out, "a>b$HOME\n");  // an argument vector: nothing expanded or redirected
}

TEST_F(CommandExec, TheTerminalPrefixRunsXtermAndZvxwait) {
  const std::string log = dir_.file("xterm.log");
  const std::string xterm = script("fake-xterm", "for a in \"$@\"; do echo \"$a\"; done > " + log + "\n");
  const std::string zw = script("zvxwait", "exit 0\n");
  setenv("ZORVEXXTERM", (xterm + " -geometry 80x24").c_str(), 1);
  setenv("ZORVEXPATH", dir_.path.c_str(), 1);
  EXPECT_EQ(run("echo hi", CMD_LOOKUP | CMD_TERMINAL), 0);
  const std::string want = "-geometry\n80x24\n-T\necho\n-e\n" + zw + "\n/bin/sh\n-c\n'/usr/bin/echo' 'hi'\n";
  const std::string got = slurp(log);
  // The shell is SHELL's when set; compare around it.
  EXPECT_EQ(got.substr(0, got.find(zw) + zw.size() + 1), want.substr(0, want.find(zw) + zw.size() + 1));
  EXPECT_NE(got.find("-c\n'"), std::string::npos) << got;
  EXPECT_NE(got.find("echo' 'hi'\n"), std::string::npos) << got;
  std::string out;
  EXPECT_EQ(run("echo plain", CMD_LOOKUP, &out), 0);  // no terminal asked: none used
  EXPECT_EQ(out, "plain\n");
  // A terminal not on the path falls back to the first fallback that can
  // run (a stand-in of the test's); with none, -2081. The path holds only
  // an empty directory of the test's, so nothing the machine has installed
  // is found.
  const std::string empty = dir_.file("empty");
  ASSERT_EQ(mkdir(empty.c_str(), 0755), 0);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", empty.c_str(), 1);
  unsetenv("ZORVEXPATH");
  setenv("ZORVEXXTERM", "zvx-no-such-terminal -fn fixed", 1);
  const std::string missing = dir_.file("no-such-xterm");
  const std::string stand_in = script("x11-xterm", "exit 0\n");
  const std::string not_runnable = dir_.file("not-runnable");
  std::ofstream(not_runnable) << "#!/bin/sh\n";  // no execute permission: passed over
  struct Case {
    std::vector<std::string_view> fallbacks;
    int32_t rc;
    std::string prefix;
  };
  const Case cases[] = {
      {{missing, stand_in}, 0, stand_in + " -fn fixed"},
      {{not_runnable, stand_in, missing}, 0, stand_in + " -fn fixed"},
      {{missing, not_runnable}, -2081, ""},
      {{}, -2081, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.fallbacks));
    cmd_command_prefix(interp_).clear();
    EXPECT_EQ(cmd_xterm_prefix(interp_, false, "", c.fallbacks), c.rc);
    EXPECT_EQ(cmd_command_prefix(interp_), c.prefix);
  }
  setenv("PATH", path.c_str(), 1);
  cmd_command_prefix(interp_).clear();
  // Without zvxwait on the search path, whatever the machine has
  // installed: the path is one empty directory of the test's.
  setenv("ZORVEXXTERM", xterm.c_str(), 1);
  unlink(zw.c_str());
  setenv("PATH", empty.c_str(), 1);
  const std::string prog = script("prog.sh", "exit 0\n");
  EXPECT_EQ(run(prog, CMD_LOOKUP | CMD_TERMINAL), -2061);
  setenv("PATH", path.c_str(), 1);
}

TEST_F(CommandExec, ShellBuiltInOptions) {
  std::string out;
  EXPECT_EQ(cmd_shell(interp_, "echo x", "X", "", true), -3015);
  EXPECT_TRUE(cmd_command_prefix(interp_).empty());
  const std::string st = script("st2.sh", "exit 5\n");
  EXPECT_EQ(cmd_shell(interp_, st, "PN", "", true), 5);
}

// The shell built-in as a macro calls it: options, the prefix, and a bad
// letter that leaves no prefix behind.
TEST_F(CommandExec, ShellBuiltInFromAMacro) {
  Interp& in = interp_;
  const std::string st = script("st3.sh", "exit 4\n");
  bc::ImageBuilder b;
  const uint16_t p = b.proc(0, 0, 0);
  b.op("push_const", {bc::k(st)});
  b.op("push_const", {bc::k("PN")});
  b.op("shell", {bc::cnt(2)});
  b.op("return");
  std::vector<uint8_t> image = b.finish();
  vm_call_image(in, image, p, {});
  EXPECT_EQ(rc(), "4");
  bc::ImageBuilder bad;
  const uint16_t q = bad.proc(0, 0, 0);
  bad.op("push_const", {bc::k(st)});
  bad.op("push_const", {bc::k("PZ")});
  bad.op("push_const", {bc::k("/bin/sh")});
  bad.op("shell", {bc::cnt(3)});
  bad.op("return");
  image = bad.finish();
  vm_call_image(in, image, q, {});
  EXPECT_EQ(rc(), "-3015");
  EXPECT_TRUE(cmd_command_prefix(interp_).empty());
}

// Typed text runs as the given object, is recorded while macro source is
// recorded (a single quote in it chooses double quotes), and gives the
// command's result.
TEST_F(CommandExec, TypedTextRunsAsTheObjectAndIsRecorded) {
  TextWindow* a = editor("abc\n");
  TextWindow* b = editor("abcdef\n");
  ASSERT_EQ(window_current(ts()), b);
  BufferRec* rec = make("rec", "");
  kbdmac_set_target(key_input_, rec);
  key_input_.dispatch.last_event = 55;
  EXPECT_EQ(cmd_execute_text(interp_, a, "end_line_cmd", 0, false), 0);
  EXPECT_EQ(window_current(ts()), a);
  EXPECT_EQ(a->view->column, 3);
  EXPECT_EQ(b->view->column, 0);
  EXPECT_EQ(key_input_.dispatch.last_event, 0);
  EXPECT_EQ(cmd_execute_text(interp_, a, "begin-line-cmd it's", CMD_RECORD_STATE, true), 0);
  EXPECT_EQ(a->view->column, 0);
  EXPECT_GE(keytest::fakes.refreshes, 1);
  kbdmac_set_target(key_input_, nullptr);
  const std::vector<std::string> lines = storetest::lines_forward(ts(), rec);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "execute('end_line_cmd')");
  EXPECT_EQ(lines.back(), "execute(\"begin-line-cmd it's\")");
}

TEST_F(CommandExec, CallsByNameAndIndexRunAsTheObject) {
  TextWindow* a = editor("abcd\n");
  TextWindow* b = editor("xy\n");
  ASSERT_EQ(window_current(ts()), b);
  EXPECT_EQ(cmd_call_name_on_object(interp_, a, "no-such-command", false, {}), 1);
  EXPECT_EQ(cmd_call_name_on_object(interp_, a, "end_line_cmd", false, {}), 0);
  EXPECT_EQ(a->view->column, 4);
  EXPECT_EQ(b->view->column, 0);
  EXPECT_EQ(window_current(ts()), b);  // the call's object was current only for the call
  const uint32_t begin = name_find(interp_, "begin_line_cmd", NF_COMMAND);
  ASSERT_NE(begin, 0u);
  EXPECT_EQ(cmd_call_index_on_object(interp_, a, static_cast<int32_t>(begin), true, {}), 0);
  EXPECT_EQ(a->view->column, 0);
  EXPECT_EQ(window_current(ts()), b);
  EXPECT_EQ(keytest::fakes.refreshes, 1);
}

TEST_F(CommandExec, EventHandlersRunTheirBinding) {
  TextWindow* a = editor("abcdef\n");
  TextWindow* b = editor("xy\n");
  EXPECT_EQ(cmd_call_event_handler(interp_, a, kEvEnd, true, 0, {}), 0);
  EXPECT_EQ(a->view->column, 6);
  EXPECT_EQ(key_input_.dispatch.last_event, kEvEnd);
  EXPECT_EQ(window_current(ts()), b);
  EXPECT_EQ(keytest::fakes.refreshes, 1);
  EXPECT_EQ(cmd_call_event_handler(interp_, a, kEvHome, false, 0, {}), 0);
  EXPECT_EQ(a->view->column, 0);
  EXPECT_EQ(keytest::fakes.refreshes, 1);
  // An event nothing binds, and a character (typed, not bound): no call.
  EXPECT_EQ(cmd_call_event_handler(interp_, a, kEvF1 + 10, false, 0, {}), 1);
  EXPECT_EQ(cmd_call_event_handler(interp_, a, 'q', false, 0, {}), 0);
  EXPECT_EQ(text_of(a), (std::vector<std::string>{"abcdef"}));
}

// A module compiled by zozu, named on the command line while the default
// state is loaded, runs its main entry with the rest of the line.
TEST_F(CommandExec, AModuleNamedOnTheLineRuns) {
  const std::string zozu = std::string(ZVX_BINARY_DIR) + "/tools/zozu/zozu";
  if (::access(zozu.c_str(), X_OK) != 0) GTEST_SKIP() << "zozu not built";
  std::ofstream(dir_.file("hello.e")) << ".main start\n"
                                         "global hello_seen\n"
                                         "proc start(args)\n"
                                         "  push_var $args\n"
                                         "  assign $hello_seen\n"
                                         "  return\n"
                                         "end\n";
  const std::string cmd = zozu + " -q -w " + dir_.file("hello.e") + " 2>" + dir_.file("err.txt");
  ASSERT_EQ(std::system(cmd.c_str()), 0) << slurp(dir_.file("err.txt"));
  setenv("ZORVEXPATH", dir_.path.c_str(), 1);
  EXPECT_EQ(run("hello there", CMD_LOOKUP), 0);
  EXPECT_TRUE(vmtest::shown.empty());
  EXPECT_EQ(var_slot_value(interp_, var_slot_of(interp_, name_find(interp_, "hello_seen", NF_GLOBAL))), "there");
}

}  // namespace
