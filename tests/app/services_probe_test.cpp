// The editor services as a user meets them in the shipped program: a
// process buffer typed into with real keys, the spell checker on the
// dictionaries that come with the editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"
#include "tests/support/probe.h"

namespace {

using namespace std::chrono_literals;
using editor_x::eventually;
using editor_x::slurp;
using probe::Probe;
using probe::ProbeResult;
using probe::ProbeSpec;

std::unique_ptr<Probe> start_probe(const ProbeSpec& spec) {
  std::string why;
  std::unique_ptr<Probe> p = Probe::start(spec, &why);
  EXPECT_TRUE(p) << why;
  return p;
}

// ---- process buffers, typed into ------------------------------------------

class ProcessBufferX : public editor_x::EditorXFixture {
 protected:
  ProcessBufferX() : EditorXFixture("zvx-procbuf") {}

  // The editor on `file`, with a plain shell for the process buffer.
  void start_on(const std::string& file) {
    editor_ = server_->spawn({program_, file}, {"HOME=" + dir_.path(), "SHELL=/bin/sh", "PS1=$ ", "ENV"});
    ASSERT_TRUE(editor_);
    frame_ = server_->wait_for_class("Halvorn");
    ASSERT_NE(frame_, 0u) << "no frame";
    ASSERT_TRUE(eventually([&] { return (pane_ = find_pane()) != 0; })) << "no editor window";
    ASSERT_TRUE(server_->focus(frame_));
  }
  bool command(const std::string& line) { return click_command_line() && type(line) && keys({"Return"}); }
  // Saves until the file holds `text`: the output comes in its own time.
  bool saved_holds(const std::string& path, const std::string& text) {
    return eventually([&] { return keys({"F2"}) && slurp(path).find(text) != std::string::npos; });
  }
};

// A line typed after the shell's prompt is the shell's input: the command
// runs, and "exit" ends the shell.
TEST_F(ProcessBufferX, ALineTypedAfterThePromptReachesTheShell) {
  const std::string path = dir_ / "shell.txt", out = dir_ / "out.txt";
  std::ofstream(path) << "top\n";
  start_on(path);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(command("process-buffer"));
  ASSERT_TRUE(saved_holds(path, "$ ")) << slurp(path);
  ASSERT_TRUE(type("echo hi > " + out));
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(eventually([&] { return slurp(out) == "hi\n"; })) << "the typed line ran: " << slurp(path);
  ASSERT_TRUE(type("echo $((6*7))"));
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(saved_holds(path, "\n42\n")) << slurp(path);
  ASSERT_TRUE(type("exit"));
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(saved_holds(path, "Exited")) << "exit ended the shell: " << slurp(path);
  EXPECT_NE(slurp(path).find("top"), std::string::npos) << "the text at the cursor stays: " << slurp(path);
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

// Typing, rubbing out and typing again after the prompt: the process gets
// the line as it stands at Enter, and the prompt itself is not input.
TEST_F(ProcessBufferX, TheLineAsCorrectedIsTheInput) {
  const std::string path = dir_ / "cat.txt";
  std::ofstream(path) << "";
  start_on(path);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(command("process-buffer sed -u s/^/got:/"));
  ASSERT_TRUE(type("abx"));
  ASSERT_TRUE(keys({"BackSpace"}));
  ASSERT_TRUE(type("c"));
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(saved_holds(path, "got:abc\n")) << slurp(path);
  ASSERT_TRUE(type("second"));
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_TRUE(saved_holds(path, "got:second\n")) << slurp(path);
  EXPECT_EQ(slurp(path).find("got:got"), std::string::npos) << "output is never sent back: " << slurp(path);
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

// A command with the shell's syntax means what it means to the shell.
TEST_F(ProcessBufferX, ACommandWithShellSyntaxRunsThroughTheShell) {
  const std::string path = dir_ / "piped.txt";
  std::ofstream(path) << "";
  start_on(path);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(command("process-buffer echo 'one two' \"$HOME\" | tr a-z A-Z"));
  std::string home = dir_.path();
  for (char& c : home) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_TRUE(saved_holds(path, "ONE TWO " + home + "\n")) << slurp(path);
  ASSERT_TRUE(saved_holds(path, "Exited"));
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

// Output longer than the window scrolls it: the cursor follows the output
// at the mark and the window shows the last lines, with no key pressed.
TEST_F(ProcessBufferX, TheWindowFollowsTheOutput) {
  const std::string path = dir_ / "long.txt";
  std::ofstream(path) << "";
  start_on(path);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(command("process-buffer seq 1 300"));
  // Rows of the editor window with text on them, the status lines aside.
  auto rows_with_ink = [&] {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d_, pane_, &a)) return -1;
    int rows = 0;
    for (int y = 0; y + editor_x::kLineH <= a.height; y += editor_x::kLineH)
      rows += ink_in(pane_, 0, y, std::min(a.width, 200), y + editor_x::kLineH) > 4;
    return rows;
  };
  EXPECT_TRUE(eventually([&] { return rows_with_ink() >= 10; })) << "rows with text: " << rows_with_ink();
  ASSERT_TRUE(saved_holds(path, "300\n")) << slurp(path);
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

// ---- processes polled while a macro waits ---------------------------------

// A background process's output and end reach its procedure while the macro
// that started it waits in delay: the wait polls the processes.
TEST(ProbeServices, ADelayPollsTheProcesses) {
  auto p = start_probe({.source = R"(
global told

proc probe-told(kind, in, out, pid)
  push_var $told
  push_var $kind
  concat
  assign $told
  return
end

private probe()
  var in
  var out
  var pid
  push_const ""
  assign $told
  push_const "sh -c \"echo out; exit 4\""
  push_const ""
  push_const "probe-told"
  find_index 1
  start_process 3, $in, $out, $pid
  push_const "start"
  push_var $rc
  call_link 2, note
  push_const "200"
  delay 1
  push_const "told"
  push_var $told
  call_link 2, note
  exit 0
  return
end
)"});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish(15s);
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("start"), "0") << r.describe();
  const std::string told = r.note("told").value_or("");
  EXPECT_NE(told.find('0'), std::string::npos) << "its output came during the delay: " << r.describe();
  EXPECT_EQ(told.back(), '1') << "its end came during the delay: " << r.describe();
}

// ---- the spell checker on the dictionaries that come with the editor ------

// The shipped editor finds its dictionaries beside the program, passes
// ordinary sentences, and writes a word the user adds into the user's
// configuration directory.
TEST(ProbeServices, TheSpellCheckerFindsItsDictionariesAndKeepsUserWordsWithTheUser) {
  if (!std::ifstream(std::string(ZVX_BINARY_DIR) + "/app/smain.dct")) GTEST_SKIP() << "the dictionaries are not built";
  auto p = start_probe({.source = R"(
proc check(key, text)
  var word
  var repl
  var col
  push_const ""
  assign $word
  push_var $text
  spell_check 1, $word, $repl, $col
  push_var $key
  push_var $rc
  push_const ":"
  concat
  push_var $word
  concat
  call_link 2, note
  return
end

private probe()
  push_const "R"
  push_const "1"
  spell_option 2
  pop
  push_const "plain"
  push_const "I am at home with me and us, so he is in it or not."
  call_link 2, check
  push_const "start"
  push_const "In the end it is up to you, as we said on Monday."
  call_link 2, check
  push_const "repeat"
  push_const "it is is"
  call_link 2, check
  push_const "wrong"
  push_const "We recieve it."
  call_link 2, check
  push_const "zorvexish"
  push_const "1"
  spell_add_word 2
  push_const "added"
  push_var $rc
  call_link 2, note
  spell_save_dict 0
  push_const "saved"
  push_var $rc
  call_link 2, note
  push_const "mine"
  push_const "A zorvexish word."
  call_link 2, check
  exit 0
  return
end
)"});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("plain"), "-3545:") << r.describe();
  EXPECT_EQ(r.note("start"), "-3545:") << r.describe();
  EXPECT_EQ(r.note("repeat"), "-3546:is") << r.describe();
  EXPECT_EQ(r.note("wrong"), "-3537:recieve") << r.describe();
  EXPECT_EQ(r.note("added"), "0") << r.describe();
  EXPECT_EQ(r.note("saved"), "0") << r.describe();
  EXPECT_EQ(r.note("mine"), "-3545:") << r.describe();
  EXPECT_EQ(slurp(p->path(".zorvex/userdct1.lst")), "zorvexish\n");
  EXPECT_FALSE(std::ifstream(std::string(ZVX_BINARY_DIR) + "/app/userdct1.lst"))
      << "nothing written beside the program";
}

// ---- tag search through the built-in library "cparse.dll" ----------------

// A tag found moves the cursor of the editor window to the definition's
// line: a struct to its line and column 1, a function with a body to its
// line through the command line's "seek".
TEST(ProbeServices, ATagSearchMovesTheCursor) {
  auto p = start_probe(
      {.source = R"(
proc find(key, name)
  var tag
  var res
  push_var $name
  assign $tag
  push_ref $tag
  push_const "1"
  push_const ""
  call_link 3, c_proc_search
  assign $res
  push_var $key
  push_var $res
  push_const " "
  concat
  push_var $tag
  concat
  push_const " "
  concat
  push_const "L"
  point 1
  concat
  call_link 2, note
  return
end

; From the cursor's line on, with its offset as the fourth argument: the
; lines counted are the buffer's.
proc find-from-here(key, name)
  var tag
  var res
  push_var $name
  assign $tag
  push_ref $tag
  push_const "1"
  push_const ""
  point 0
  call_link 4, c_proc_search
  assign $res
  push_var $key
  push_var $res
  push_const " "
  concat
  push_var $tag
  concat
  push_const " "
  concat
  push_const "L"
  point 1
  concat
  call_link 2, note
  return
end

private probe()
  push_const "cparse.dll"
  dll_load 1
  push_const "load"
  push_var $rc
  call_link 2, note
  push_const "struct"
  push_const "point"
  call_link 2, find
  push_const "proc"
  push_const "area"
  call_link 2, find
  push_const "none"
  push_const "nothing_here"
  call_link 2, find
  push_const "2"
  cursor_up 1
  push_const "later"
  push_const "area"
  call_link 2, find-from-here
  push_const "earlier"
  push_const "point"
  call_link 2, find-from-here
  exit 0
  return
end
)",
       .files = {{"t.c", "int count;\n\nstruct point { int x; };\n\n\nstatic int area(int w) {\n  return w;\n}\n"}},
       .args = {"t.c"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("struct"), "0 point(struct) 3") << r.describe();
  EXPECT_EQ(r.note("proc"), "0 area(proc) 6") << r.describe();
  EXPECT_EQ(r.note("none"), "-3022 nothing_here 6") << r.describe();
  EXPECT_EQ(r.note("later"), "0 area(proc) 6") << r.describe();
  EXPECT_EQ(r.note("earlier"), "-3022 point 6") << "the search starts at the cursor: " << r.describe();
}

}  // namespace
