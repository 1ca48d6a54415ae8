// The macro runtime and the text engine as the shipped editor runs them:
// typed commands checked against the editor windows, the command line's
// own buffer and its two views, locals of a new procedure, the screen's size
// in an object's units, the pointer left where the user put it, and the
// place and the neighbours an edit command gives a new window.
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
  auto p = start({.source = std::string(kRanCommands) + "\nprivate probe()\n" + typed("normal", "probe-editing") +
                            "  push_const \"I\"\n  property_set_current \"window-state\"\n" +
                            note("state", "  property_get_current \"window-state\"\n") +
                            typed("icon", "probe-editing") + typed("icon-anywhere", "probe-anywhere") +
                            "  push_const \"N\"\n  property_set_current \"window-state\"\n" +
                            typed("restored", "probe-editing") + "  quit_view\n" + note("quit", "  push_var $rc\n") +
                            typed("none", "probe-editing") + typed("none-anywhere", "probe-anywhere") +
                            "  exit 0\n  return\nend\n",
                  .files = {{"a.txt", "text of a\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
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
  auto p = start({.source = R"(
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
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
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

// Three presses of one key that wait in the queue together are one event
// with repeat count 3. Its command runs three times, each time with the
// key as the last event although the run before changed it; while source
// is recorded, a command with attribute flag 0x80 writes each run as the
// key's last_event line followed by the call. The repetition ends as soon
// as a run makes another window current: the other presses are spent.
// The editor is held in a program while the keys are typed, so they queue.
// (F5 is bound by name, so the recorder can name its command.)
TEST(ProbeCore, QueuedPressesOfAKeyRunItsCommandRepeatCountTimes) {
  struct Case {
    const char* key;
    int runs;
  };
  for (const Case& c : {Case{"F5", 3}, Case{"F6", 1}}) {
    SCOPED_TRACE(c.key);
    auto p = start({.source = R"(
global runs = "0"

private count()
  push_var $runs
  push_const "1"
  add
  assign $runs
  return
end

command probe-count "Counts,128" ()
  call_link 0, count
  push_const "event-"
  push_var $runs
  concat
  last_event 0
  event2name 1
  call_link 2, note
  push_const key:"F9"
  last_event 1
  pop
  return
end

command probe-switch()
  call_link 0, count
  push_const "+W b.txt"
  edit
  return
end

command probe-quit()
  push_const "runs"
  push_var $runs
  call_link 2, note
  push_const "E"
  macro_record 1
  push_const "+W a.txt"
  edit
  push_const "save"
  save 0
  push_var $rc
  call_link 2, note
  exit 0
  return
end

private probe()
  push_event_table table:"default-keys"
  push_const key:"F5"
  event2index
  push_const "probe-count"
  find_index 1
  set_eventtab_index
  push_const "+W a.txt"
  edit
  push_const "B"
  macro_record 1
  push_const "recording"
  push_const "S"
  macro_record 1
  push_var $rc
  call_link 2, note
  push_const "sh gate.sh"
  push_const ""
  shell 2
  push_const "released"
  push_var $rc
  call_link 2, note
  return
end

bind "default-keys" F6 probe-switch
bind "default-keys" F12 probe-quit
)",
                    .files = {{"a.txt", "x\n"}, {"b.txt", "y\n"}, {"gate.sh", "mkfifo gate && read x < gate\n"}},
                    .args = {"b.txt", "a.txt"}});
    ASSERT_TRUE(p);
    const std::string gate = p->path("gate");
    ASSERT_TRUE(xtest::eventually([&] { return std::filesystem::exists(gate); })) << p->notes();
    const Window frame = p->frame();
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(p->keys(frame, {c.key, c.key, c.key}));
    // The editor goes on once the program has read a line from the gate.
    int fd = -1;
    ASSERT_TRUE(xtest::eventually([&] { return (fd = open(gate.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }));
    ASSERT_EQ(write(fd, "go\n", 3), 3);
    close(fd);
    ASSERT_EQ(p->wait_note("released"), "0") << p->notes();
    ASSERT_TRUE(p->keys(frame, {"F12"}));
    const ProbeResult r = p->finish();
    ASSERT_TRUE(r.ended) << r.describe();
    EXPECT_EQ(r.note("runs"), std::to_string(c.runs)) << r.describe();
    if (c.runs == 3) {
      for (const char* run : {"event-1", "event-2", "event-3"}) EXPECT_EQ(r.note(run), "F5") << run << r.describe();
      const std::string line = "last_event(name2event('F5'));probe_count()\n";
      EXPECT_EQ(r.note("save"), "0") << r.describe();
      EXPECT_EQ(slurp(p->path("a.txt")), "x\n" + line + line + line) << r.describe();
    }
  }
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

// Typed keys make undo steps by their kind: a run of letters is one step,
// a blank after letters another, and the letters after it a third; the
// undo command takes back one at a time.
TEST(ProbeCore, TypedTextUndoesAWordAndABlankAtATime) {
  auto p = start({.source = R"(
proc probe-undo()
  var text
  get_line $text
  push_const "typed"
  push_var $text
  call_link 2, note
  call_link 0, undo-step
  get_line $text
  push_const "undo-1"
  push_var $text
  call_link 2, note
  call_link 0, undo-step
  get_line $text
  push_const "undo-2"
  push_var $text
  call_link 2, note
  call_link 0, undo-step
  get_line $text
  push_const "undo-3"
  push_var $text
  call_link 2, note
  save 0
  exit 0
  return
end

private probe()
)" + probe::note_ready() + R"(  return
end

bind "default-keys" F12 probe-undo
)",
                  .files = {{"a.txt", "\n"}},
                  .args = {"+U", "a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->notes();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"a", "b", "space", "c", "d", "F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("typed"), "ab cd") << r.describe();
  EXPECT_EQ(r.note("undo-1"), "ab ") << r.describe();
  EXPECT_EQ(r.note("undo-2"), "ab") << r.describe();
  EXPECT_EQ(r.note("undo-3"), "") << r.describe();
}

// Closing a form shown modally hands its result to the code that showed
// it. A form that is modal but not the topmost one cannot be closed (-3015)
// and stays; the topmost closes first, then the one below it.
TEST(ProbeCore, AModalFormsCloseHandsItsResultToItsShow) {
  auto p = start({.source = R"(
global outer = "0"
global inner = "0"

proc make(caption, x)
  push_const "2"
  push_const "2"
  push_var $caption
  push_var $x
  push_const "1500"
  push_const "4000"
  push_const "3000"
  push_const "136"
  create_object 8
  push_var $rc
  push_const "modalform"
  property_set_handle "name", 0
  return
end

; F11 in the outer form shows the inner one modally.
proc probe-inner()
  push_const "Probe inner form"
  push_const "3000"
  call_link 2, make
  push_var $rc
  assign $inner
  push_const "inner-result"
  push_var $inner
  show_modal
  call_link 2, note
  return
end

; F10 in the inner form tries to close the outer one.
proc probe-outer-early()
  push_const "0"
  assign $rc
  catch_begin
  case_jump_ne @refused, "0", $rc
  push_var $outer
  push_const "too early"
  with_object 1
  object_show 1
  catch_end
refused:
  push_const "early"
  push_var $rc
  call_link 2, note
  push_const "outer-live"
  push_var $outer
  is_window_id
  call_link 2, note
  return
end

; F12 closes the form it reaches with that form's caption as the result.
proc probe-close()
  property_get_current "caption"
  object_show 1
  return
end

table "modalform"
  F10 probe-outer-early
  F11 probe-inner
  F12 probe-close
end

private probe()
  push_const "Probe outer form"
  push_const "1500"
  call_link 2, make
  push_var $rc
  assign $outer
  push_const "outer-result"
  push_var $outer
  show_modal
  call_link 2, note
  exit 0
  return
end
)"});
  ASSERT_TRUE(p);
  const Window outer = p->wait_window("Probe outer form", 10s);
  ASSERT_NE(outer, 0u) << testing::PrintToString(p->shown_titles());
  ASSERT_TRUE(p->keys(outer, {"F11"}));
  const Window inner = p->wait_window("Probe inner form", 10s);
  ASSERT_NE(inner, 0u) << testing::PrintToString(p->shown_titles());
  ASSERT_TRUE(p->keys(inner, {"F10"}));
  ASSERT_EQ(p->wait_note("early"), "-3015") << p->notes();
  ASSERT_TRUE(p->keys(inner, {"F12"}));
  ASSERT_EQ(p->wait_note("inner-result"), "Probe inner form") << p->notes();
  ASSERT_TRUE(p->keys(outer, {"F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("outer-live"), "1") << r.describe();
  EXPECT_EQ(r.note("outer-result"), "Probe outer form") << r.describe();
}

// The call-key built-in in an editor window: an unbound printable key is
// typed, an unbound control key runs "key-not-defined" (its message, its
// rc), a bound key runs its command.
TEST(ProbeCore, CallKeyTypesOrRunsTheKeysBinding) {
  auto p = start({.source = R"(
global ln = ""

private probe()
  push_const "q"
  call_key 1
  push_const "line"
  get_line $ln
  push_var $ln
  call_link 2, note
  push_const "0"
  assign $rc
  push_const "\x02"
  call_key 1
  push_const "control-rc"
  push_var $rc
  call_link 2, note
  refresh 0
  push_const "control-message"
  get_message 0
  call_link 2, note
  push_const "line-after"
  get_line $ln
  push_var $ln
  call_link 2, note
  push_const "\x13"
  call_key 1
  exit 0
  return
end
)",
                  .files = {{"a.txt", "text\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("line"), "qtext") << r.describe();
  EXPECT_EQ(r.note("control-rc"), "-1") << r.describe();
  EXPECT_EQ(r.note("control-message"), "Key not defined") << r.describe();
  EXPECT_EQ(r.note("line-after"), "qtext") << r.describe();
  EXPECT_EQ(slurp(p->path("a.txt")), "qtext\n") << "Ctrl+S saved the file";
}

// While a two-key binding waits for its second key, the index register
// "P" names the key typed so far (a macro timer reads it meanwhile); the
// command the binding runs is the current one, and not the previous one.
TEST(ProbeCore, TheIndexRegistersDuringATwoKeyBinding) {
  auto p = start({.source = R"(
table "probe:keys"
  a probe-second
end

proc probe-peek()
  push_const "P"
  index_registers 1
  push_const ""
  str_eq
  jump_if_true @peek_done
  push_const "typed"
  push_const "P"
  index_registers 1
  call_link 2, note
peek_done:
  return
end

command probe-second()
  push_const "current"
  push_const "C"
  index_registers 1
  call_link 2, note
  push_const "previous"
  push_const "C"
  index_registers2 1
  call_link 2, note
  push_const "expected"
  push_const "probe-second"
  find_index 1
  call_link 2, note
  exit 0
  return
end

private probe()
  push_event_table table:"default-keys"
)" + probe::push(probe::event_index("F11")) +
                            R"(  push_event_table table:"probe:keys"
  set_eventtab_index
  push_const "100"
  push_const "probe-peek"
  find_index 1
  set_timer 2
)" + probe::note_ready() + R"(  return
end
)"});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->notes();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"F11"}));
  EXPECT_EQ(p->wait_note("typed", 5s), "F11") << p->notes();
  ASSERT_TRUE(p->keys(frame, {"a"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  const std::optional<std::string> expected = r.note("expected");
  ASSERT_TRUE(expected) << r.describe();
  EXPECT_NE(expected, "0");
  EXPECT_EQ(r.note("current"), expected) << r.describe();
  EXPECT_NE(r.note("previous"), expected) << "the previous command is another one\n" << r.describe();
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
  EXPECT_EQ(r.note("cmdline-buffer"), ".command") << r.describe();
  EXPECT_EQ(r.note("after-rc"), "0") << r.describe();
  EXPECT_EQ(r.note("after-ran"), "yes") << r.describe();
  for (const std::string& t : titles) EXPECT_EQ(t.find(".command"), std::string::npos) << t;
  EXPECT_EQ(std::find(titles.begin(), titles.end(), "Zorvex - " + p->path("only.txt")), titles.end())
      << testing::PrintToString(titles);
}

// A new procedure's locals start with what the stack position held: a
// value an earlier procedure left there, or nothing where a reference was.
TEST(ProbeCore, ANewProceduresLocalsStartWithWhatTheStackHeld) {
  auto p = start({.source = R"(
global target = "target text"

private leave()
  var a
  var b
  push_const "left in a"
  assign $a
  push_const "left in b"
  assign $b
  return
end

private after_values()
  var x
  var y
  push_const "values-x"
  push_var $x
  call_link 2, note
  push_const "values-y"
  push_var $y
  call_link 2, note
  return
end

private after_reference()
  var x
  push_const "reference-x"
  push_var $x
  call_link 2, note
  return
end

private probe()
  call_link 0, leave
  call_link 0, after_values
  push_ref $target
  pop
  call_link 0, after_reference
  push_const "target"
  push_var $target
  call_link 2, note
  exit 0
  return
end
)"});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("values-x"), "left in a") << r.describe();
  EXPECT_EQ(r.note("values-y"), "left in b") << r.describe();
  EXPECT_EQ(r.note("reference-x"), "") << r.describe();
  EXPECT_EQ(r.note("target"), "target text") << "the reference's variable keeps its text\n" << r.describe();
}

// The screen's size: 'D' in pixels; without an option the far corner in
// the current object's client coordinates (what mapping it from the screen
// gives); with 'M' that in the object's scale mode, twips on a form that
// measures in twips.
TEST(ProbeCore, TheScreensSizeInTheCurrentObjectsUnits) {
  auto p = start({.source = R"(
form "probe-twips"
  prop caption "Twips form"
  prop scale-mode 1
  prop left 1500
  prop top 1500
  prop width 6000
  prop height 3000
end

private measure(prefix, id)
  var x
  var y
  push_const "1024"
  assign $x
  push_const "768"
  assign $y
  push_const "0"
  push_var $id
  map_window_points 2, [ $x $y ]
  push_var $prefix
  push_const "-mapped-x"
  concat
  push_var $x
  call_link 2, note
  push_var $prefix
  push_const "-mapped-y"
  concat
  push_var $y
  call_link 2, note
  push_var $prefix
  push_const "-w"
  concat
  screen_width 0
  call_link 2, note
  push_var $prefix
  push_const "-h"
  concat
  screen_height 0
  call_link 2, note
  push_var $prefix
  push_const "-wd"
  concat
  push_const "D"
  screen_width 1
  call_link 2, note
  push_var $prefix
  push_const "-wm"
  concat
  push_const "M"
  screen_width 1
  call_link 2, note
  push_var $prefix
  push_const "-hm"
  concat
  push_const "M"
  screen_height 1
  call_link 2, note
  return
end

private probe()
  var form
  push_const "editor"
  current_window_id
  call_link 2, measure
  push_object form2:"probe-twips"
  show_form 1
  assign $form
  push_var $form
  activate_window
  push_const "form"
  push_var $form
  call_link 2, measure
  push_const "twips-x"
  twips_per_pixel_x
  call_link 2, note
  push_const "twips-y"
  twips_per_pixel_y
  call_link 2, note
  exit 0
  return
end
)"});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  for (const std::string prefix : {"editor", "form"}) {
    SCOPED_TRACE(prefix);
    EXPECT_EQ(r.note(prefix + "-wd"), "1024") << r.describe();
    const std::optional<std::string> x = r.note(prefix + "-mapped-x"), y = r.note(prefix + "-mapped-y");
    ASSERT_TRUE(x && y) << r.describe();
    EXPECT_EQ(r.note(prefix + "-w"), x) << r.describe();
    EXPECT_EQ(r.note(prefix + "-h"), y) << r.describe();
    EXPECT_LT(std::stoi(*y), 768) << "the client area lies below the screen's top: " << r.describe();
  }
  // An editor window measures in pixels: M is the mapped size.
  EXPECT_EQ(r.note("editor-wm"), r.note("editor-mapped-x")) << r.describe();
  EXPECT_EQ(r.note("editor-hm"), r.note("editor-mapped-y")) << r.describe();
  // The form measures in twips.
  const std::optional<std::string> tx = r.note("twips-x"), ty = r.note("twips-y");
  ASSERT_TRUE(tx && ty) << r.describe();
  EXPECT_EQ(r.note("form-wm"), std::to_string(std::stoi(*r.note("form-mapped-x")) * std::stoi(*tx))) << r.describe();
  EXPECT_EQ(r.note("form-hm"), std::to_string(std::stoi(*r.note("form-mapped-y")) * std::stoi(*ty))) << r.describe();
  EXPECT_NE(r.note("form-mapped-x"), r.note("editor-mapped-x")) << "the form's client area is not the editor's";
}

// Reading the pointer gives where it is on the server; a macro asking to
// move it leaves it there.
TEST(ProbeCore, ThePointerStaysWhereTheUserPutIt) {
  auto p = start({.source = R"(
private probe()
  var x
  var y
)" + probe::note_ready() + R"(  push_const "300"
  push_const "K"
  delay 2
  get_pointer_pos $x, $y
  push_const "before"
  push_var $x
  push_const ","
  concat
  push_var $y
  concat
  call_link 2, note
  push_const "10"
  push_const "20"
  set_pointer_pos
  get_pointer_pos $x, $y
  push_const "after"
  push_var $x
  push_const ","
  concat
  push_var $y
  concat
  call_link 2, note
  exit 0
  return
end
)"});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->notes();
  Display* d = p->display();
  XWarpPointer(d, kXNone, DefaultRootWindow(d), 0, 0, 0, 0, 300, 200);
  XSync(d, False);
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"Right"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("before"), "300,200") << r.describe();
  EXPECT_EQ(r.note("after"), "300,200") << r.describe();
}

// "+I:x y w h S" opens the file in a new window at that place and in that
// state; a placement that misses a number is refused before any file.
TEST(ProbeCore, AnEditCommandPlacesTheNewWindow) {
  auto p = start({.source = R"(
private probe()
  var first
  window_id_to_var $first
  push_const "+I:10 20 400 300 N b.txt"
  edit
  push_const "opened"
  push_var $rc
  call_link 2, note
  push_const "new-window"
  current_window_id
  push_var $first
  str_eq
  call_link 2, note
  push_const "state"
  property_get_current "window-state"
  call_link 2, note
  push_const "left"
  property_get_current "left"
  call_link 2, note
  push_const "top"
  property_get_current "top"
  call_link 2, note
  push_const "width"
  property_get_current "width"
  call_link 2, note
  push_const "height"
  property_get_current "height"
  call_link 2, note
  push_const "+I:10 20 400 N c.txt"
  edit
  push_const "short"
  push_var $rc
  call_link 2, note
  push_const "+I:5 6 300 200 I d.txt"
  edit
  push_const "icon"
  property_get_current "window-state"
  call_link 2, note
  exit 0
  return
end
)",
                  .files = {{"a.txt", "a\n"}, {"b.txt", "b\n"}, {"c.txt", "c\n"}, {"d.txt", "d\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("opened"), "0") << r.describe();
  EXPECT_EQ(r.note("new-window"), "0") << r.describe();
  EXPECT_EQ(r.note("state"), "N") << r.describe();
  EXPECT_EQ(r.note("left"), "10") << r.describe();
  EXPECT_EQ(r.note("top"), "20") << r.describe();
  EXPECT_EQ(r.note("width"), "400") << r.describe();
  EXPECT_EQ(r.note("height"), "300") << r.describe();
  EXPECT_EQ(r.note("short"), "-3030") << r.describe();
  EXPECT_EQ(r.note("icon"), "I") << r.describe();
}

// The command line works in a second view of its buffer: the view before
// it keeps its own place, and both show ".command".
TEST(ProbeCore, TheCommandLineHasTwoViewsOfItsBuffer) {
  auto p = start({.source = R"(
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
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("name"), ".command") << r.describe();
  EXPECT_EQ(r.note("other-name"), ".command") << r.describe();
  ASSERT_TRUE(r.note("column")) << r.describe();
  EXPECT_NE(r.note("other-column"), r.note("column")) << r.describe();
  EXPECT_EQ(r.note("back-column"), r.note("column")) << r.describe();
}

// A new editor window goes right after the current one among the frame's
// windows, in an arrangement group of its own. A form being current gives
// it no place there: the edit is refused and the form stays current. From
// the command line (the Open prompt's answer, a key pressed there) the file
// still opens in a window of its own.
TEST(ProbeCore, ANewWindowFollowsTheCurrentOne) {
  std::string source = probe::make_proc() + R"(
private id_of(key)
  push_var $key
  current_window_id
  call_link 2, note
  return
end

private probe()
  var a
  var b
  var c
  var e
  var f
  var form
  var list
  window_id_to_var $a
  push_const "a"
  call_link 1, id_of
  push_const "+I b.txt"
  edit
  window_id_to_var $b
  push_const "b"
  call_link 1, id_of
  push_const "+W a.txt"
  edit
  push_const "+I c.txt"
  edit
  push_const "c-rc"
  push_var $rc
  call_link 2, note
  window_id_to_var $c
  push_const "c"
  call_link 1, id_of
)";
  // The ring after each window, the groups and the frame's first window.
  for (const char* w : {"a", "b", "c"}) {
    source += std::string("  push_const \"next-") + w + "\"\n  push_var $" + w +
              "\n  property_get_handle \"next-sibling\", 0\n  call_link 2, note\n";
    source += std::string("  push_const \"group-") + w + "\"\n  push_var $" + w +
              "\n  property_get_handle \"arrange-group\", 0\n  call_link 2, note\n";
  }
  source += R"(
  push_const "first"
  push_const "2"
  property_get_handle "first-child", 0
  call_link 2, note
  push_const "2"
  push_const "2"
  push_const "Probe placement form"
  push_const "1500"
  push_const "1500"
  push_const "6000"
  push_const "4500"
  push_const "136"
  call_link 8, make
  push_var $rc
  assign $form
  push_const "9"
  push_var $form
  push_const ""
  push_const "10"
  push_const "10"
  push_const "300"
  push_const "100"
  push_const "64"
  call_link 8, make
  push_var $rc
  assign $list
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "list"
  push_var $list
  call_link 2, note
  ; a list box shows a buffer of its own, but has no place among the
  ; frame's windows
  push_var $list
  push_const "+Q +I d.txt"
  with_object 1
  edit
  push_const "from-form"
  push_var $rc
  call_link 2, note
  push_const "after-form"
  call_link 1, id_of
  focus_cmdline
  push_const "+I e.txt"
  edit
  push_const "e-rc"
  push_var $rc
  call_link 2, note
  window_id_to_var $e
  push_const "e-parent"
  push_var $e
  property_get_handle "parent", 0
  call_link 2, note
  push_const "e-group"
  push_var $e
  property_get_handle "arrange-group", 0
  call_link 2, note
  push_const "+Q +B "
  push_const "d.txt"
  absolute
  concat
  edit
  push_const "d-buffer"
  push_var $rc
  call_link 2, note
  focus_cmdline
  push_const "open-one-file f.txt"
  execute_command_line 1
  push_const "f-rc"
  push_var $rc
  call_link 2, note
  ; a typed command runs as the frame's first window: f follows a
  push_var $a
  property_get_handle "next-sibling", 0
  assign $f
  push_const "f-parent"
  push_var $f
  property_get_handle "parent", 0
  call_link 2, note
  push_const "f-buffer"
  push_var $f
  property_get_handle "buffer-name", 0
  call_link 2, note
  exit 0
  return
end
)";
  auto p = start(
      {.source = source,
       .files =
           {{"a.txt", "a\n"}, {"b.txt", "b\n"}, {"c.txt", "c\n"}, {"d.txt", "d\n"}, {"e.txt", "e\n"}, {"f.txt", "f\n"}},
       .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  const std::string a = r.note("a").value_or("?"), b = r.note("b").value_or("?"), c = r.note("c").value_or("?");
  EXPECT_NE(a, b) << r.describe();
  EXPECT_NE(b, c) << r.describe();
  EXPECT_EQ(r.note("c-rc"), "0") << r.describe();
  // a, c, b: c went in after a, where the work was, not at the end.
  EXPECT_EQ(r.note("first"), a) << r.describe();
  EXPECT_EQ(r.note("next-a"), c) << r.describe();
  EXPECT_EQ(r.note("next-c"), b) << r.describe();
  EXPECT_EQ(r.note("next-b"), "0") << r.describe();
  EXPECT_EQ(r.note("group-a"), "1") << r.describe();
  EXPECT_EQ(r.note("group-b"), "2") << r.describe();
  EXPECT_EQ(r.note("group-c"), "3") << r.describe();
  EXPECT_EQ(r.note("from-form"), "-3030") << r.describe();
  EXPECT_EQ(r.note("after-form"), r.note("list")) << r.describe();
  EXPECT_EQ(r.note("d-buffer"), "-2") << r.describe();  // the refused file left no buffer behind
  EXPECT_EQ(r.note("e-rc"), "0") << r.describe();
  EXPECT_EQ(r.note("e-parent"), "2") << r.describe();
  EXPECT_EQ(r.note("e-group"), "4") << r.describe();
  EXPECT_EQ(r.note("f-rc"), "0") << r.describe();
  EXPECT_EQ(r.note("f-parent"), "2") << r.describe();
  EXPECT_NE(r.note("f-buffer").value_or("").find("f.txt"), std::string::npos) << r.describe();
}

// The settings block's undo option decides whether steps that only move
// the cursor count towards a buffer's step limit. With it on, a long run
// of such steps pushes the step that changed the text out of a small
// limit, and undoing everything leaves the change; with it off the change
// can always be undone.
TEST(ProbeCore, TheUndoOptionOfTheSettingsCountsCursorSteps) {
  for (const uint8_t option : {uint8_t{1}, uint8_t{0}}) {
    SCOPED_TRACE(option ? "cursor steps count" : "cursor steps do not count");
    SettingsBlock block = settings_defaults();
    block[SET_UNDO] = option;
    auto p = start({.source = R"(
private probe()
  var i
  var text
  push_const "S"
  undo 1
  push_const "changed"
  replace_line
  push_const "S"
  undo 1
  push_const "0"
  assign $i
moves:
  cursor_down 0
  push_const "S"
  undo 1
  cursor_up 0
  push_const "S"
  undo 1
  incr $i
  push_var $i
  push_const "2000"
  num_lt
  jump_if_false @moved
  jump @moves
moved:
  push_const "0"
  assign $i
undoing:
  push_const "U"
  undo_query 1
  push_const "0"
  str_eq
  jump_if_false @done
  push_const "U"
  undo 1
  incr $i
  push_var $i
  push_const "10000"
  num_lt
  jump_if_false @done
  jump @undoing
done:
  top_of_buffer
  get_line $text
  push_const "line"
  push_var $text
  call_link 2, note
  save 0
  exit 0
  return
end
)",
                    .files = {{"a.txt", "orig\nsecond\n"}},
                    .args = {"+U:5", "a.txt"},
                    .settings = std::string(block.begin(), block.end())});
    ASSERT_TRUE(p);
    const ProbeResult r = p->finish();
    ASSERT_TRUE(r.ended) << r.describe();
    EXPECT_EQ(r.note("line"), option ? "changed" : "orig") << r.describe();
  }
}

// The settings block a state file carries reaches the shipped editor: the
// double-click time, the insert mode, the page-cache size and the code
// cache limit, which -st overrides.
TEST(ProbeCore, TheStateFilesSettingsReachTheEditor) {
  const auto put32 = [](SettingsBlock& b, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  SettingsBlock block = settings_defaults();
  put32(block, SET_DOUBLE_CLICK_MS, 250);
  block[SET_INSERT_MODE] = 0;
  put32(block, SET_CACHE_LIMIT, 300 * 1024);
  block[SET_STORE_LIMIT_KB] = 3000 & 0xFF;
  block[SET_STORE_LIMIT_KB + 1] = 3000 >> 8;
  for (const bool st : {false, true}) {
    SCOPED_TRACE(st ? "-st 400" : "no -st");
    std::vector<std::string> args = {"a.txt"};
    if (st) args.insert(args.begin(), {"-st", "400"});
    auto p = start({.source = R"(
private probe()
  push_const "click"
  push_const "D"
  get_event 1
  call_link 2, note
  push_const "insert"
  insert_state 0
  call_link 2, note
  push_const "caches"
  cache_size 0
  call_link 2, note
  exit 0
  return
end
)",
                    .files = {{"a.txt", "a\n"}},
                    .args = args,
                    .settings = std::string(block.begin(), block.end())});
    ASSERT_TRUE(p);
    const ProbeResult r = p->finish();
    ASSERT_TRUE(r.ended) << r.describe();
    EXPECT_EQ(r.note("click"), "25") << r.describe();
    EXPECT_EQ(r.note("insert"), "0") << r.describe();
    const std::string caches = r.note("caches").value_or("");
    const size_t blank = caches.find(' ');
    ASSERT_NE(blank, std::string::npos) << r.describe();
    const int page_kb = std::stoi(caches.substr(0, blank));
    EXPECT_GT(page_kb, 2900) << caches;
    EXPECT_LT(page_kb, 3100) << caches;
    EXPECT_EQ(caches.substr(blank + 1), st ? "400" : "300") << r.describe();
  }
}

// +sb and -sub save a file in place (it keeps its inode, so links to it
// see the new text); -sb, and no option, write a new file over it.
TEST(ProbeCore, SaveInPlaceKeepsTheFile) {
  struct Case {
    std::vector<std::string> options;
    bool in_place;
  };
  const Case cases[] = {{{"+sb"}, true}, {{"-sub"}, true}, {{"-sb"}, false}, {{}, false}, {{"+sb", "-sb"}, false}};
  for (const Case& c : cases) {
    const bool in_place = c.in_place;
    std::vector<std::string> args = c.options;
    args.push_back("a.txt");
    SCOPED_TRACE(testing::PrintToString(c.options));
    auto p = start({.source = R"(
private probe()
)" + probe::note_ready() + R"(  push_const "300"
  push_const "K"
  delay 2
  push_const "added"
  insert_line
  save 0
  push_const "save"
  push_var $rc
  call_link 2, note
  exit 0
  return
end
)",
                    .files = {{"a.txt", "first\n"}},
                    .args = args});
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->wait_note("ready")) << p->notes();
    struct stat before {};
    ASSERT_EQ(stat(p->path("a.txt").c_str(), &before), 0);
    const Window frame = p->frame();
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(p->keys(frame, {"Right"}));
    const ProbeResult r = p->finish();
    ASSERT_TRUE(r.ended) << r.describe();
    EXPECT_EQ(r.note("save"), "0") << r.describe();
    EXPECT_EQ(slurp(p->path("a.txt")), "first\nadded\n");
    struct stat after {};
    ASSERT_EQ(stat(p->path("a.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, in_place);
  }
}

// zorvex.ini's translations reach the fonts the editor makes: the font
// translations serve an object's font, the screen translations serve it
// while its font flag is set. A face translated to helvetica measures text
// as helvetica does; an untranslated one does not.
TEST(ProbeCore, ZorvexIniTranslatesAFontFace) {
  struct Case {
    const char* name;
    const char* section;  // nullptr: no zorvex.ini
    bool plain, flagged;  // translated without and with the font flag
  };
  const Case cases[] = {
      {"font translations", "font translations", true, false},
      {"screen translations", "Screen translations", false, true},
      {"no zorvex.ini", nullptr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, std::string>> files;
    if (c.section)
      files.push_back({".zorvex/zorvex.ini", std::string("[") + c.section + "]\nProbe Face,0=helvetica,0\n"});
    auto p = start({.source = R"(
form "probe-fonts"
  prop caption "Fonts"
  prop scale-mode 3
  prop left 100
  prop top 100
  prop width 400
  prop height 200
  prop font-size 12
end

private measure(key, face, flag)
  push_var $face
  property_set_current "font-name"
  push_var $flag
  property_set_current "font-flag"
  push_var $key
  push_const "iiiiiiiiiiWWWWWWWWWW"
  text_width
  call_link 2, note
  return
end

private probe()
  var form
  push_object form2:"probe-fonts"
  show_form 1
  assign $form
  push_var $form
  activate_window
  push_const "plain"
  push_const "Probe Face"
  push_const "0"
  call_link 3, measure
  push_const "flagged"
  push_const "Probe Face"
  push_const "1"
  call_link 3, measure
  push_const "helvetica"
  push_const "helvetica"
  push_const "0"
  call_link 3, measure
  push_const "flag"
  property_get_current "font-flag"
  call_link 2, note
  exit 0
  return
end
)",
                    .files = files});
    ASSERT_TRUE(p);
    const ProbeResult r = p->finish();
    ASSERT_TRUE(r.ended) << r.describe();
    ASSERT_TRUE(r.note("plain") && r.note("flagged") && r.note("helvetica")) << r.describe();
    EXPECT_EQ(r.note("flag"), "0") << r.describe();
    EXPECT_EQ(r.note("plain") == r.note("helvetica"), c.plain) << r.describe();
    EXPECT_EQ(r.note("flagged") == r.note("helvetica"), c.flagged) << r.describe();
  }
}

// Upper- and lower-casing a string change its ASCII letters only: 8-bit
// bytes (Latin-1 letters among them) and the bytes beside the letter ranges
// stay as they are.
TEST(ProbeCore, CaseBuiltInsChangeAsciiLettersOnly) {
  auto p = start({.source = R"(
private probe()
  push_const "up"
  push_const "aZ\xe9\xc9@[`{q"
  upcase
  call_link 2, note
  push_const "low"
  push_const "aZ\xe9\xc9@[`{Q"
  lowcase
  call_link 2, note
  exit 0
  return
end
)"});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("up"), "AZ\xe9\xc9@[`{Q") << r.describe();
  EXPECT_EQ(r.note("low"), "az\xe9\xc9@[`{q") << r.describe();
}

// A state file that cannot be written gives the system's reason in the
// editor's codes and leaves no temporary file: a name too long for the
// system is "Path not found" (it once read "File not found"), so is a
// directory that is a file; a missing directory is "File not found".
TEST(ProbeCore, AStateFileThatCannotBeWrittenSaysWhy) {
  const std::string too_long(300, 'n');
  auto p = start({.source = R"(
proc try(key, name)
  push_var $name
  write_state
  push_var $key
  push_var $rc
  call_link 2, note
  return
end

private probe()
  push_const "long"
  push_const ")" + too_long +
                            R"(.stu"
  call_link 2, try
  push_const "through-file"
  push_const "plain/z.stu"
  call_link 2, try
  push_const "missing-dir"
  push_const "nodir/z.stu"
  call_link 2, try
  exit 0
  return
end
)",
                  .files = {{"plain", "a file\n"}}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("long"), "-3") << r.describe();
  EXPECT_EQ(r.note("through-file"), "-3") << r.describe();
  EXPECT_EQ(r.note("missing-dir"), "-2") << r.describe();
  for (const auto& e : std::filesystem::directory_iterator(p->dir()))
    EXPECT_NE(e.path().filename().string().rfind("$zorvexsv", 0), 0u) << "left behind: " << e.path();
}

}  // namespace

// A file whose window cannot show it (every position record is taken by a
// view of a.txt) fails with -2010 and leaves no empty window behind: the
// work goes on in a, and once a view is given back the same edit opens
// the file in a window right after a.
TEST(ProbeCore, AWindowThatCannotShowItsFileGoesAgain) {
  auto p = start({.source = R"(
private probe()
  var a
  var views
  window_id_to_var $a
  push_const "0"
  assign $views
more:
  incr $views
  push_const "+Q +C a.txt"
  edit
  push_var $rc
  push_const "0"
  num_eq
  jump_if_true @more
  push_const "full"
  push_var $rc
  call_link 2, note
  push_const "views"
  push_var $views
  call_link 2, note
  push_const "+Q +I a.txt"
  edit
  push_const "failed"
  push_var $rc
  call_link 2, note
  push_const "a"
  push_var $a
  call_link 2, note
  push_const "current"
  current_window_id
  call_link 2, note
  push_const "next-a"
  push_var $a
  property_get_handle "next-sibling", 0
  call_link 2, note
  quit_view
  push_const "+Q +I a.txt"
  edit
  push_const "opened"
  push_var $rc
  call_link 2, note
  push_const "new"
  current_window_id
  call_link 2, note
  push_const "next-a-after"
  push_var $a
  property_get_handle "next-sibling", 0
  call_link 2, note
  exit 0
  return
end
)",
                  .files = {{"a.txt", "a\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  // The views took the records: the loop ended on the first refused one.
  EXPECT_EQ(r.note("full"), "-2010") << r.describe();
  EXPECT_GT(std::stoi(r.note("views").value_or("0")), 1000) << r.describe();
  EXPECT_EQ(r.note("failed"), "-2010") << r.describe();
  const std::string a = r.note("a").value_or("?");
  EXPECT_EQ(r.note("current"), a) << r.describe();
  EXPECT_EQ(r.note("next-a"), "0") << "an empty window stayed among the frame's windows: " << r.describe();
  EXPECT_EQ(r.note("opened"), "0") << r.describe();
  const std::string made = r.note("new").value_or("?");
  EXPECT_NE(made, a) << r.describe();
  EXPECT_EQ(r.note("next-a-after"), made) << r.describe();
}

// Bringing an editor window to the front brings the other shown windows of
// its arrangement group along, stacked right behind it in the frame's ring
// order; windows of other groups keep their places. The stacking is read
// back from the X server: a is raised over c and b (c above b, as they were
// made); b, after a in the ring, comes right behind a when it shares a's
// group.
TEST(ProbeCore, TheFrontWindowsGroupFollowsItInTheStackingOrder) {
  struct Case {
    const char* groups;                 // arrangement groups of a, b and c
    std::vector<const char*> top_down;  // the stacking order, top first
  };
  // columns: the groups of a b c, the windows from the top
  const Case cases[] = {
      {"1 1 1", {"a", "b", "c"}},
      {"1 2 3", {"a", "c", "b"}},
      {"1 1 2", {"a", "b", "c"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.groups);
    std::string groups = k.groups;
    std::string source = R"(
global a = "0"
global b = "0"
global c = "0"

)" + probe::quit_proc() + R"(
private probe()
  window_id_to_var $a
  push_const "N"
  property_set_current "window-state"
  push_const "0"
  property_set_current "left"
  push_const "0"
  property_set_current "top"
  push_const "300"
  property_set_current "width"
  push_const "200"
  property_set_current "height"
  push_const "+I:20 20 340 200 N b.txt"
  edit
  window_id_to_var $b
  push_const "+I:40 40 380 200 N c.txt"
  edit
  window_id_to_var $c
  push_const "made"
  push_const "1"
  call_link 2, note
  return
end

; Once the windows are shown: the groups, then a to the front.
proc probe-front()
)";
    for (const char* w : {"a", "b", "c"}) {
      const std::string g(1, groups[static_cast<size_t>((*w - 'a') * 2)]);
      source += std::string("  push_var $") + w + "\n  push_const \"" + g +
                "\"\n  property_set_handle \"arrange-group\", 0\n";
    }
    source += R"(
  next_window 0
  push_const "front"
  current_window_id
  call_link 2, note
  push_const "a"
  push_var $a
  call_link 2, note
)";
    for (const char* w : {"a", "b", "c"})
      source += std::string("  push_const \"width-") + w + "\"\n  push_var $" + w +
                "\n  property_get_handle \"width\", 0\n  call_link 2, note\n";
    source += "\n" + probe::note_ready() + R"(  return
end

bind "default-keys" F11 probe-front
bind "default-keys" F12 probe-quit
)";
    auto p =
        start({.source = source, .files = {{"a.txt", "a\n"}, {"b.txt", "b\n"}, {"c.txt", "c\n"}}, .args = {"a.txt"}});
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->wait_note("made")) << p->notes();
    ASSERT_TRUE(p->keys(p->frame(), {"F11"}));
    ASSERT_TRUE(p->wait_note("ready")) << p->notes();
    EXPECT_EQ(p->note("front"), p->note("a")) << p->notes();
    // The three child frames: siblings under the MDI client, told apart by
    // their widths.
    std::map<int, std::string> by_width;
    for (const char* w : {"a", "b", "c"}) by_width[std::stoi(p->note(std::string("width-") + w).value_or("0"))] = w;
    ASSERT_EQ(by_width.size(), 3u) << p->notes();
    Display* d = p->display();
    const Window frame = p->frame();
    ASSERT_NE(frame, 0u);
    // The first window under the frame with all three among its children,
    // read top first (the server lists them bottom first).
    const auto stacking = [&] {
      std::vector<Window> parents{frame};
      for (size_t i = 0; i < parents.size(); ++i) {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, parents[i], &root, &parent, &kids, &n)) continue;
        std::vector<std::string> here;
        for (unsigned j = n; j-- > 0;) {
          XWindowAttributes at{};
          if (XGetWindowAttributes(d, kids[j], &at) && at.map_state == IsViewable && by_width.count(at.width))
            here.push_back(by_width[at.width]);
          parents.push_back(kids[j]);
        }
        if (kids) XFree(kids);
        if (here.size() == 3) return here;
      }
      return std::vector<std::string>{};
    };
    const std::vector<std::string> want(k.top_down.begin(), k.top_down.end());
    std::vector<std::string> top_down;
    EXPECT_TRUE(xtest::eventually([&] { return (top_down = stacking()) == want; }, 5s))
        << testing::PrintToString(top_down) << "\n"
        << p->notes();
    ASSERT_TRUE(p->keys(frame, {"F12"}));
    EXPECT_TRUE(p->finish().ended);
  }
}

namespace {

// A form with a list box (which shows a buffer of its own) is open beside
// two editor windows: F6 (next window) goes from one editor window to the
// other and back, never to the list box, which would leave the key stuck
// on one window.
TEST(ProbeCore, NextWindowGoesRoundTheFramesWindowsOnly) {
  auto p = start({.source = R"(
global presses = "0"

)" + probe::make_proc() + R"(
proc probe-where()
  incr $presses
  push_const "at-"
  push_var $presses
  concat
  current_window_id
  call_link 2, note
  return
end

)" + probe::quit_proc() + R"(
private probe()
  var form
  var a
  window_id_to_var $a
  push_const "a"
  push_var $a
  call_link 2, note
  push_const "2"
  push_const "2"
  push_const "Probe list form"
  push_const "6000"
  push_const "3000"
  push_const "4500"
  push_const "3000"
  push_const "128"
  call_link 8, make
  push_var $rc
  assign $form
  push_const "9"
  push_var $form
  push_const ""
  push_const "150"
  push_const "150"
  push_const "3000"
  push_const "1500"
  push_const "64"
  call_link 8, make
  push_const "list"
  push_var $rc
  call_link 2, note
  push_var $a
  activate_window
  push_const "+I b.txt"
  edit
  push_const "b"
  current_window_id
  call_link 2, note
  return
end

bind "default-keys" F11 probe-where
bind "default-keys" F12 probe-quit
)",
                  .files = {{"a.txt", "a\n"}, {"b.txt", "b\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("b")) << p->notes();
  ASSERT_NE(p->wait_window("Probe list form"), 0u) << testing::PrintToString(p->shown_titles());
  const std::string a = p->note("a").value_or("?"), b = p->note("b").value_or("?");
  ASSERT_NE(a, b);
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  // From b: a, b, a.
  const std::string want[] = {a, b, a};
  for (int i = 0; i < 3; ++i) {
    const std::string key = "at-" + std::to_string(i + 1);
    ASSERT_TRUE(p->keys(frame, {"F6", "F11"}));
    ASSERT_TRUE(p->wait_note(key)) << p->notes();
    EXPECT_EQ(p->note(key), want[i]) << "press " << i + 1 << ", the list is " << p->note("list").value_or("?") << "\n"
                                     << p->notes();
  }
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  EXPECT_TRUE(p->finish().ended);
}

// A window that shows a buffer is found by the file it shows while it is
// shown; one made invisible (a list box holding its items) only with I.
TEST(ProbeCore, TheWindowLookupPassesOverWindowsNotShownUnlessAskedFor) {
  struct Case {
    const char* flags;    // the list box's creation flags
    const char* options;  // of the lookup
    bool found;
  };
  // columns: list box flags (72: invisible), lookup options, the list found
  const Case cases[] = {
      {"64", "", true},
      {"72", "", false},
      {"72", "I", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flags) + " " + c.options);
    const std::string options = *c.options ? std::string("  push_const \"") + c.options + "\"\n" : "";
    const std::string count = *c.options ? "3" : "2";
    auto p = start({.source = probe::make_proc() + R"(
private probe()
  var form
  var id
  var found
  push_const "2"
  push_const "2"
  push_const "Probe list form"
  push_const "6000"
  push_const "3000"
  push_const "4500"
  push_const "3000"
  push_const "128"
  call_link 8, make
  push_var $rc
  assign $form
  push_const "9"
  push_var $form
  push_const ""
  push_const "150"
  push_const "150"
  push_const "3000"
  push_const "1500"
  push_const ")" + std::string(c.flags) +
                              R"("
  call_link 8, make
  push_const "list"
  push_var $rc
  call_link 2, note
  push_const ""
  assign $found
  push_const ""
  push_const "1"
)" + options + "  buf_match_opts " +
                              count + R"(
  assign $id
more:
  push_var $id
  push_const "0"
  num_eq
  jump_if_true @done
  push_var $found
  push_var $id
  concat
  push_const " "
  concat
  assign $found
  push_const ""
  push_const "0"
)" + options + "  buf_match_opts " +
                              count + R"(
  assign $id
  jump @more
done:
  push_const "found"
  push_var $found
  call_link 2, note
  exit 0
  return
end
)",
                    .files = {{"a.txt", "a\n"}},
                    .args = {"a.txt"}});
    ASSERT_TRUE(p);
    const ProbeResult r = p->finish();
    ASSERT_TRUE(r.ended) << r.describe();
    const std::string list = r.note("list").value_or("?"), found = " " + r.note("found").value_or("?");
    EXPECT_EQ(found.find(" " + list + " ") != std::string::npos, c.found) << r.describe();
  }
}

}  // namespace

namespace {

// A new window placed at 400 x 300 pixels beside a maximised one has its
// own rows and columns as soon as the edit returns (what a macro moving the
// cursor by pages counts with), not those of the window it was opened from.
TEST(ProbeCore, ANewWindowHasItsOwnSizeAsSoonAsItOpens) {
  auto p = start({.source = R"(
private probe()
  var a
  window_id_to_var $a
  push_const "+I:10 20 400 300 N b.txt"
  edit
  push_const "rows-at-once"
  property_get_current "rows"
  call_link 2, note
  push_const "columns-at-once"
  property_get_current "columns"
  call_link 2, note
  refresh 0
  push_const "rows-shown"
  property_get_current "rows"
  call_link 2, note
  push_const "a-rows"
  push_var $a
  property_get_handle "rows", 0
  call_link 2, note
  push_const "a-columns"
  push_var $a
  property_get_handle "columns", 0
  call_link 2, note
  exit 0
  return
end
)",
                  .files = {{"a.txt", "a\n"}, {"b.txt", "b\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  const int rows = std::stoi(r.note("rows-at-once").value_or("0"));
  EXPECT_GT(rows, 1) << r.describe();
  EXPECT_EQ(r.note("rows-at-once"), r.note("rows-shown")) << r.describe();
  EXPECT_LT(rows, std::stoi(r.note("a-rows").value_or("0"))) << r.describe();
  EXPECT_LT(std::stoi(r.note("columns-at-once").value_or("999")), std::stoi(r.note("a-columns").value_or("0")))
      << r.describe();
}

}  // namespace
