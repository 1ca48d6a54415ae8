// A signal that ends the editor while it is busy (a macro that loops, bound
// to a key or run at start-up; a box waiting for an answer; a save asking
// about a file another program changed): the editor writes each modified
// buffer's recovery copy once and ends by the signal within seconds. A
// logout sends SIGKILL a few seconds after SIGHUP or SIGTERM: an editor
// that waits for its macro to finish loses the work.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::slurp;

// Every recovery copy in dir, sorted.
std::vector<std::string> recovery_copies(const std::string& dir) {
  std::vector<std::string> found;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string(e->d_name).find(".recovered") != std::string::npos) found.emplace_back(e->d_name);
    ::closedir(d);
  }
  std::sort(found.begin(), found.end());
  return found;
}

// A procedure that says it runs, then loops for ever.
const std::string kSpin = "proc probe-spin()\n" + probe::note("looping", "1") + "spin:\n  jump @spin\n  return\nend\n";

// A key that shows a box and waits for its answer.
const std::string kBox = R"(
proc probe-box()
  push_const "Waiting for an answer"
  push_const "Probe box"
  push_const "4"
  message_box 3
  return
end
)";

enum class Busy { KeyLoop, StartupLoop, Box, SaveQuestion };

struct BusyCase {
  const char* what;
  Busy busy;
  int sig;
  std::vector<std::string> copies;  // the copies written, sorted
  std::vector<std::string> texts;   // what each holds
};

TEST(ProbeBusySignal, ASignalWhileTheEditorIsBusyWritesEachCopyOnceAndEnds) {
  const BusyCase cases[] = {
      {"a command that loops",
       Busy::KeyLoop,
       SIGTERM,
       {"a.txt.recovered", "untitled.recovered"},
       {"newold\n", "fresh\n"}},
      {"a command that loops, SIGHUP",
       Busy::KeyLoop,
       SIGHUP,
       {"a.txt.recovered", "untitled.recovered"},
       {"newold\n", "fresh\n"}},
      {"a start-up macro that loops", Busy::StartupLoop, SIGTERM, {"a.txt.recovered"}, {"bootold\n"}},
      {"a start-up macro that loops, SIGHUP", Busy::StartupLoop, SIGHUP, {"a.txt.recovered"}, {"bootold\n"}},
      {"a box", Busy::Box, SIGTERM, {"a.txt.recovered"}, {"newold\n"}},
      {"a save's question", Busy::SaveQuestion, SIGHUP, {"a.txt.recovered"}, {"newold\n"}},
  };
  for (const BusyCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string source = kSpin + kBox + "\nbind \"default-keys\" F9 probe-spin\nbind \"default-keys\" F10 probe-box\n";
    if (c.busy == Busy::StartupLoop)
      source += "\nprivate probe()\n" + probe::push("boot") + "  keyin\n  call_link 0, probe-spin\n  return\nend\n";
    else
      source += probe::ready_probe();
    auto p = probe::start({.source = source, .files = {{"a.txt", "old\n"}}, .args = {"a.txt"}});
    ASSERT_TRUE(p);
    const Window frame = p->frame();
    ASSERT_NE(frame, 0u);
    if (c.busy == Busy::StartupLoop) {
      ASSERT_TRUE(p->wait_note("looping")) << p->notes();
    } else {
      ASSERT_TRUE(p->wait_note("ready"));
      ASSERT_TRUE(p->keys(frame, {"n", "e", "w"}));
      ASSERT_TRUE(p->server().sync(frame));
    }
    switch (c.busy) {
      case Busy::KeyLoop:
        ASSERT_TRUE(p->keys(frame, {"ctrl+n", "f", "r", "e", "s", "h", "F9"}));
        ASSERT_TRUE(p->wait_note("looping")) << p->notes();
        break;
      case Busy::Box:
        ASSERT_TRUE(p->keys(frame, {"F10"}));
        ASSERT_NE(p->wait_window("Probe box", 20s), 0u);
        break;
      case Busy::SaveQuestion: {
        std::ofstream(p->path("a.txt")) << "theirs\n";  // another program's
        ASSERT_TRUE(p->keys(frame, {"ctrl+s"}));
        ASSERT_NE(p->wait_box("Zorvex", 0, 20s), 0u) << "no question about the changed file";
        break;
      }
      case Busy::StartupLoop:
        break;
    }

    ASSERT_EQ(::kill(p->pid(), c.sig), 0);
    const auto sent = std::chrono::steady_clock::now();
    const probe::ProbeResult r = p->finish(5s);
    EXPECT_LE(std::chrono::steady_clock::now() - sent, 5s);
    EXPECT_TRUE(r.ended) << "the editor did not end: " << r.describe();
    EXPECT_EQ(r.status, -1) << "ended by the signal";
    EXPECT_EQ(recovery_copies(p->dir()), c.copies) << r.err;
    for (size_t i = 0; i < c.copies.size() && i < c.texts.size(); ++i)
      EXPECT_EQ(slurp(p->path(c.copies[i])), c.texts[i]) << c.copies[i];
    EXPECT_EQ(slurp(p->path("a.txt")), c.busy == Busy::SaveQuestion ? "theirs\n" : "old\n") << "the file itself";
  }
}

}  // namespace
