// The command line in the shipped editor: typed commands checked against the
// editor windows, a command's words and argument, a word naming a macro
// source, and the command line's own buffer and its two views.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "macro/state_settings.h"
#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::ProbeResult;
using probe::slurp;
using probe::start;

// Probe text that notes `key`=`value-expression`'s value.
std::string note(const std::string& key, const std::string& push) {
  return "  push_const \"" + key + "\"\n" + push + "  call_link 2, note\n";
}

// Runs `command` as a typed command line and notes its rc, whether it ran
// (the commands below set `ran`) and, when refused, the message shown.
std::string typed(const std::string& key, const std::string& command) {
  return "  push_const \"no\"\n  assign $ran\n  push_const \"" + command + "\"\n  execute_command_line 1\n" +
         note(key + "-rc", "  push_var $rc\n") + note(key + "-ran", "  push_var $ran\n") + "  refresh 0\n" +
         note(key + "-message", "  get_message 0\n");
}

constexpr const char* kRanCommands = R"(
global ran = "no"

command probe-anywhere "Runs without an editor window and on an icon,3" ()
  push_const "yes"
  assign $ran
  return
end

command probe-editing "Needs an editor window,16" ()
  push_const "yes"
  assign $ran
  return
end
)";

// A command typed for an editor window is refused while the window is an
// icon and once no editor window is left; one whose attributes allow it
// runs in both cases.
TEST(ProbeCore, TypedCommandsNeedAShownEditorWindow) {
  const ProbeResult r = probe::run_to_end(
      {.source = std::string(kRanCommands) + "\nprivate probe()\n" + typed("normal", "probe-editing") +
                 "  push_const \"I\"\n  property_set_current \"window-state\"\n" +
                 note("state", "  property_get_current \"window-state\"\n") + typed("icon", "probe-editing") +
                 typed("icon-anywhere", "probe-anywhere") +
                 "  push_const \"N\"\n  property_set_current \"window-state\"\n" + typed("restored", "probe-editing") +
                 "  quit_view\n" + note("quit", "  push_var $rc\n") + typed("none", "probe-editing") +
                 typed("none-anywhere", "probe-anywhere") + "  exit 0\n  return\nend\n",
       .files = {{"a.txt", "text of a\n"}},
       .args = {"a.txt"}});
  ASSERT_TRUE(r.ended) << r.describe();
  struct Case {
    std::string key, rc, ran, message;  // message empty: not checked
  };
  const Case cases[] = {
      {"normal", "0", "yes", ""},
      {"icon", "-2059", "no", "Command not allowed when activate window is iconized"},
      {"icon-anywhere", "0", "yes", ""},
      {"restored", "0", "yes", ""},
      {"none", "-2060", "no", "Command not allowed when no edit windows present"},
      {"none-anywhere", "0", "yes", ""},
  };
  EXPECT_EQ(r.note("state"), "I") << r.describe();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(r.note(c.key + "-rc"), c.rc) << r.describe();
    EXPECT_EQ(r.note(c.key + "-ran"), c.ran) << r.describe();
    if (!c.message.empty()) {
      EXPECT_EQ(r.note(c.key + "-message"), c.message) << r.describe();
    }
  }
}

// A command a command line runs starts with its own word clear; the word of
// the command before it reads 4 for a typed line (its errors go to the
// message line) and 0 for the execute statement's.
TEST(ProbeCore, ACommandLinesCommandGetsItsWords) {
  const ProbeResult r = probe::run_to_end({.source = R"(
global w = ""

command probe-w()
  push_const "W"
  index_registers 1
  assign $w
  return
end

private probe()
  push_const "W"
  push_const "7"
  index_registers 2
  pop
  push_const "probe-w"
  execute_command_line 1
  push_const "typed"
  push_var $w
  call_link 2, note
  push_const "W"
  push_const "7"
  index_registers 2
  pop
  push_const "probe-w"
  execute
  push_const "statement"
  push_var $w
  call_link 2, note
  exit 0
  return
end
)"});
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("typed"), "4") << r.describe();
  EXPECT_EQ(r.note("statement"), "0") << r.describe();
}

// How a typed line splits into a command and its argument: a command's
// name ends at a '/', which starts the argument; a word that begins with a
// digit and goes on is one word; a bare number runs the command "0" with
// the number as its argument, and a number before more text is passed
// over; a double-quoted program name may hold blanks; a word that names
// nothing is an unknown command on the message line, which names it. A bad option of the
// shell built-in leaves no prefix behind for the next program.
TEST(ProbeCore, TypedLinesSplitIntoACommandAndItsArgument) {
  struct Case {
    std::string key, line, arg, rc, message;  // arg "-": the command did not run
    std::string options = "";                 // "Z": no terminal for a program
  };
  const Case cases[] = {
      {"plain", "probe-echo some words", "some words", "0", ""},
      {"slash", "probe-echo/rest of it", "/rest of it", "0", ""},
      {"no-argument", "probe-echo", "", "0", ""},
      {"digits", "12probe-echo x", "-", "-2007", "Unknown command: 12probe-echo"},
      {"number", "12", "#12", "0", ""},
      {"number-first", "12 probe-echo x", "x", "0", ""},
      {"quoted-program", R"(\"./my prog\" one two)", "-", "0", "", "Z"},
      {"unknown", "probe-no-such-word x", "-", "-2007", "Unknown command: probe-no-such-word"},
  };
  std::string body;
  for (const Case& c : cases) {
    body += "  push_const \"-\"\n  assign $arg\n  push_const \"" + c.line + "\"\n" +
            (c.options.empty() ? "" : "  push_const \"" + c.options + "\"\n") + "  execute_command_line " +
            (c.options.empty() ? "1" : "2") + "\n" + note(c.key + "-rc", "  push_var $rc\n") +
            note(c.key + "-arg", "  push_var $arg\n") + "  refresh 0\n" + note(c.key + "-message", "  get_message 0\n");
  }
  auto p = start({.source = std::string(R"(
global arg = ""

command probe-echo(text)
  push_var $text
  assign $arg
  return
end

command 0(text)
  push_const "#"
  push_var $text
  concat
  assign $arg
  return
end

private probe()
  push_const "chmod 755 \"my prog\""
  push_const ""
  shell 2
)") + body + R"(
  catch_begin
  case_jump_ne @refused, "0", $rc
  push_const "true"
  push_const "Z"
  push_const "probe-no-such-prefix"
  shell 3
  catch_end
refused:
  push_const "bad-option"
  push_var $rc
  call_link 2, note
  push_const "echo ran > ran.txt"
  push_const ""
  shell 2
  push_const "after"
  push_var $rc
  call_link 2, note
  exit 0
  return
end
)",
                  .files = {{"a.txt", "text\n"},
                            {"my prog", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > prog-args.txt\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(slurp(p->path("prog-args.txt")), "[one][two]") << "the quoted program did not run";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(r.note(c.key + "-rc"), c.rc) << r.describe();
    EXPECT_EQ(r.note(c.key + "-arg"), c.arg) << r.describe();
    if (!c.message.empty()) {
      EXPECT_EQ(r.note(c.key + "-message"), c.message) << r.describe();
    }
  }
  EXPECT_EQ(r.note("bad-option"), "-3015") << r.describe();
  EXPECT_EQ(r.note("after"), "0") << "the refused prefix stayed: " << r.describe();
  EXPECT_EQ(slurp(p->path("ran.txt")), "ran\n");
}

// A typed word that names a macro source file compiles it (zozu along
// PATH) when there is no newer module, loads the module and runs its main
// entry with the rest of the line.
TEST(ProbeCore, AWordNamingAMacroSourceCompilesAndRunsIt) {
  auto p = start({.source = R"(
private probe()
  push_const "./probemod some words"
  push_const "Z"
  execute_command_line 2
  push_const "rc"
  push_var $rc
  call_link 2, note
  exit 0
  return
end
)",
                  .files = {{"probemod.e", R"(.main start
proc start(arg)
  push_const "3"
  push_const "module-arg="
  push_var $arg
  concat
  push_const "\n"
  concat
  file_write
  pop
  return
end
)"}},
                  .env = {"PATH=" + std::filesystem::path(ZVX_BINARY_DIR "/tools/zozu").string() + ":/usr/bin:/bin"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("module-arg"), "some words") << r.describe();
  EXPECT_EQ(r.note("rc"), "0") << r.describe();
  EXPECT_TRUE(std::filesystem::exists(p->path("probemod.ex"))) << "the source was compiled";
}

// Deleting the only file's buffer, twice, never shows or closes the
// command line's buffer: the file's window closes instead of showing
// ".command", the second deletion leaves the command line's buffer, and a
// command typed afterwards still runs.
TEST(ProbeCore, TheCommandLinesBufferIsNeverShownOrClosed) {
  auto p = start({.source = std::string(kRanCommands) + R"(
private probe()
  var editor
  window_id_to_var $editor
  delete_buffer
  push_const "first"
  push_var $rc
  call_link 2, note
  push_const "editor-alive"
  push_var $editor
  is_window_id
  call_link 2, note
  delete_buffer
  push_const "cmdline-buffer"
  property_get_current "buffer-name"
  call_link 2, note
)" + typed("after", "probe-anywhere") +
                            R"(
  push_const "waiting"
  push_const "1"
  call_link 2, note
  push_const "300"
  push_const "K"
  delay 2
  exit 0
  return
end
)",
                  .files = {{"only.txt", "the only file\n"}},
                  .args = {"only.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("waiting")) << p->notes();
  const std::vector<std::string> titles = p->shown_titles();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"Right"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("first"), "0") << r.describe();
  // The file's window goes with its only buffer rather than show ".command".
  EXPECT_EQ(r.note("editor-alive"), "0") << r.describe();
  // The second deletion, on the command line's own buffer, leaves it.
  probe::expect_notes(r, {{"cmdline-buffer", ".command"}, {"after-rc", "0"}, {"after-ran", "yes"}});
  for (const std::string& t : titles) EXPECT_EQ(t.find(".command"), std::string::npos) << t;
  EXPECT_EQ(std::find(titles.begin(), titles.end(), "Zorvex - " + p->path("only.txt")), titles.end())
      << testing::PrintToString(titles);
}

// The command line works in a second view of its buffer: the view before
// it keeps its own place, and both show ".command".
TEST(ProbeCore, TheCommandLineHasTwoViewsOfItsBuffer) {
  const ProbeResult r = probe::run_to_end({.source = R"(
private probe()
  focus_cmdline
  push_const "name"
  property_get_current "buffer-name"
  call_link 2, note
  push_const "7"
  property_set_current "column"
  push_const "column"
  property_get_current "column"
  call_link 2, note
  next_view
  push_const "other-name"
  property_get_current "buffer-name"
  call_link 2, note
  push_const "other-column"
  property_get_current "column"
  call_link 2, note
  next_view
  push_const "back-column"
  property_get_current "column"
  call_link 2, note
  exit 0
  return
end
)",
                                           .files = {{"a.txt", "a\n"}},
                                           .args = {"a.txt"}});
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("name"), ".command") << r.describe();
  EXPECT_EQ(r.note("other-name"), ".command") << r.describe();
  ASSERT_TRUE(r.note("column")) << r.describe();
  EXPECT_NE(r.note("other-column"), r.note("column")) << r.describe();
  EXPECT_EQ(r.note("back-column"), r.note("column")) << r.describe();
}

}  // namespace
