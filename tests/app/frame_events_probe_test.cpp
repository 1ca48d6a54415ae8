// The frame and the editor windows as the shipped program runs them: the
// processes' poll waits while a message box holds the timers, and ON-RESIZE
// tells its handler whether the window moved ("1") or changed size ("0").
#include <gtest/gtest.h>

#include <unistd.h>
#include "winsys/xlib.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::start;

bool readable(const std::string& path) { return std::ifstream(path).good(); }
std::string first_word(const std::string& path) {
  std::string w;
  std::ifstream(path) >> w;
  return w;
}

// The editor leads a process group of its own: a break typed at the
// terminal that started it is not the editor's.
TEST(ProbeFrame, TheEditorLeadsAProcessGroupOfItsOwn) {
  auto p = start({.source = R"(
private probe()
  push_const "sh -c \"cut -d' ' -f5 /proc/$PPID/stat > group.txt; echo $PPID > editor.txt\""
  push_const ""
  shell 2
  push_const "rc"
  push_var $rc
  call_link 2, note
  exit 0
  return
end
)"});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("rc"), "0") << r.describe();
  const std::string editor = first_word(p->path("editor.txt")), group = first_word(p->path("group.txt"));
  ASSERT_FALSE(editor.empty());
  EXPECT_EQ(group, editor) << "its process group is its own id";
  EXPECT_NE(group, std::to_string(getpgrp())) << "not the group of the program that started it";
}

// A background process whose output is ready while a message box is up:
// its procedure is not told while the box holds the timers, though the
// frame's poll timer keeps ticking under the box; once the box is closed
// the output and the end come.
TEST(ProbeFrame, ProcessOutputWaitsBehindAMessageBox) {
  auto p = start({.source = R"(
global told

proc probe-told(kind, in, out, pid)
  push_var $told
  push_var $kind
  concat
  assign $told
  push_const "told"
  push_var $told
  call_link 2, note
  return
end

)" + probe::quit_on("F12") + R"(
private probe()
  var in
  var out
  var pid
  push_const ""
  assign $told
  push_const "sh -c \"echo out; : > written.txt\""
  push_const ""
  push_const "probe-told"
  find_index 1
  start_process 3, $in, $out, $pid
  push_const "start"
  push_var $rc
  call_link 2, note
  push_const "long.txt"
  edit
  push_const "opened"
  push_var $rc
  call_link 2, note
  return
end

)",
                  .files = {{"long.txt", std::string(5000, 'x') + "\n"}}});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("start"), "0") << p->notes();
  // "Lines truncated", in the box that holds the timers.
  const Window box = p->wait_box("Zorvex");
  ASSERT_NE(box, 0u) << p->notes();
  ASSERT_TRUE(xtest::eventually([&] { return readable(p->path("written.txt")); }, 10s)) << "the process wrote nothing";
  // While the box is up nothing but the frame's 100 ms poll timer puts
  // messages in the queue: each idle turn the editor marks now is a tick of
  // that timer handled after the output was ready.
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  const long before = p->server().idle_count(frame);
  ASSERT_TRUE(xtest::eventually([&] { return p->server().idle_count(frame) >= before + 3; }, 10s))
      << "the poll timer did not tick under the box";
  EXPECT_FALSE(p->note("told")) << "the process's procedure ran under the box: " << p->notes();
  EXPECT_FALSE(p->note("opened")) << "the box is still up";
  ASSERT_TRUE(p->keys(box, {"Return"}));
  EXPECT_TRUE(p->wait_note("opened", 10s)) << "the macro went on: " << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return p->note("told").value_or("").find('0') != std::string::npos; }, 10s))
      << "the output came once the box was closed: " << p->notes();
  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
}

// ON-RESIZE of an editor window gets one argument: "1" when the window was
// moved, "0" when it changed size.
TEST(ProbeFrame, AnEditorWindowsResizeEventSaysWhetherItMoved) {
  const ProbeResult r = probe::run_to_end({.source = R"(
global probe-events = ""

proc probe-resized(flag)
  push_var $probe-events
  push_var $flag
  concat
  assign $probe-events
  return
end

private place(key, x, y, w, h)
  push_const ""
  assign $probe-events
  push_var $x
  push_var $y
  push_var $w
  push_var $h
  push_const "C"
  move_window 5
  push_var $key
  push_var $probe-events
  call_link 2, note
  return
end

private probe()
  push_const "+I:10 20 400 300 N b.txt"
  edit
  push_const "opened"
  push_var $rc
  call_link 2, note
  push_const "both"
  push_const "40"
  push_const "30"
  push_const "300"
  push_const "200"
  call_link 5, place
  push_const "moved"
  push_const "60"
  push_const "50"
  push_const "300"
  push_const "200"
  call_link 5, place
  push_const "sized"
  push_const "60"
  push_const "50"
  push_const "350"
  push_const "260"
  call_link 5, place
  exit 0
  return
end

bind "default-keys" ON-RESIZE probe-resized
)",
                                           .files = {{"a.txt", "a\n"}, {"b.txt", "b\n"}},
                                           .args = {"a.txt"}});
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("opened"), "0") << r.describe();
  const std::string both = r.note("both").value_or("?"), moved = r.note("moved").value_or("?"),
                    sized = r.note("sized").value_or("?");
  EXPECT_NE(both.find('1'), std::string::npos) << "moved and sized: " << both;
  EXPECT_NE(both.find('0'), std::string::npos) << "moved and sized: " << both;
  EXPECT_FALSE(moved.empty()) << r.describe();
  EXPECT_EQ(moved.find_first_not_of('1'), std::string::npos) << "only moved: " << moved;
  EXPECT_FALSE(sized.empty()) << r.describe();
  EXPECT_EQ(sized.find_first_not_of('0'), std::string::npos) << "only sized: " << sized;
}

// Procedures posted to the frame while a macro waits in wait_var (which
// serves the queue) run, in the order posted, once the macro is done:
// they are not posted back into the wait until they are dropped.
TEST(ProbeFrame, PostedProceduresWaitForTheMacroThatServesTheQueue) {
  auto p = start({.source = R"(
global got = ""
global never = "0"

proc probe-later(text)
  push_var $got
  push_var $text
  concat
  assign $got
  push_const "later"
  push_var $got
  call_link 2, note
  return
end

)" + probe::quit_on("F12") + R"(
private probe()
  push_const "probe-later"
  find_index 1
  push_const "one"
  post_frame_command 2
  push_const "probe-later"
  find_index 1
  push_const "two"
  post_frame_command 2
  wait_var $never
  push_const "waited"
  push_var $got
  call_link 2, note
  return
end

)"});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->wait_note("waited"), "") << "nothing ran inside the macro: " << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return p->note("later") == "onetwo"; }, 10s))
      << "both ran after it, in order: " << p->notes();
  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("later"), "onetwo") << r.describe();
}

}  // namespace
