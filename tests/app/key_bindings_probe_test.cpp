// Key bindings in the shipped editor: queued presses of a key and of a
// prefix key, call_key, and the index registers while a two-key binding
// runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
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

)" +
                              probe::quit_on("F12", probe::Quit::Exit, R"(  push_const "runs"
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
)",
                                             "command") +
                              R"(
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
  probe::expect_notes(
      r, {{"line", "qtext"}, {"control-rc", "-1"}, {"control-message", "Key not defined"}, {"line-after", "qtext"}});
  EXPECT_EQ(slurp(p->path("a.txt")), "qtext\n") << "Ctrl+S saved the file";
}

// Presses of a prefix key that wait in the queue together are each a press:
// the first waits for the next key and takes the second, the third waits
// again. Each is recorded, so a recording plays what was typed. F11 is a
// prefix whose table binds F11 (types D) and a (types A); the editor is
// stopped while the keys go out, so they queue.
TEST(ProbeCore, QueuedPressesOfAPrefixKeyAreEachAPress) {
  auto p = start({.source = R"(
global hits = "0"

table "probe:keys"
  F11 probe-double
  a probe-a
end

command probe-double()
  push_const "D"
  keyin
  return
end

command probe-a()
  push_const "A"
  keyin
  push_var $hits
  push_const "1"
  add
  assign $hits
  push_const "a"
  push_var $hits
  concat
  push_const "1"
  call_link 2, note
  return
end

)" + probe::quit_on("F12", probe::Quit::SaveFirst) +
                            "\nprivate probe()\n" + probe::bind_prefix("F11", "probe:keys") +
                            "  push_const \"ready\"\n  push_const \"1\"\n  call_link 2, note\n  return\nend\n",
                  .files = {{"a.txt", "x\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->notes();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  // Keys sent while the editor is stopped.
  const auto queued = [&](const std::vector<std::string>& keys) {
    ASSERT_EQ(0, kill(p->pid(), SIGSTOP));
    EXPECT_TRUE(p->keys(frame, keys));
    ASSERT_EQ(0, kill(p->pid(), SIGCONT));
  };
  ASSERT_TRUE(p->keys(frame, {"F7"}));
  queued({"F11", "F11", "F11", "a"});  // D, then A
  ASSERT_TRUE(p->wait_note("a1", 10s)) << p->notes();
  queued({"F11", "F11"});  // D
  ASSERT_TRUE(p->keys(frame, {"F7", "F8"}));
  ASSERT_TRUE(p->wait_note("a2", 10s)) << p->notes();
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(slurp(p->path("a.txt")), "DADDADx\n");
}

// While a two-key binding waits for its second key, the index register
// "P" names the key typed so far (a macro timer reads it meanwhile); the
// command the binding runs is the current one, and not the previous one.
TEST(ProbeCore, TheIndexRegistersDuringATwoKeyBinding) {
  auto p = probe::start_ready({.source = probe::two_key_probe(R"(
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
)")});
  ASSERT_TRUE(p);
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

}  // namespace
