// A keyboard macro played back in the shipped program: the main loop types
// the recorded keys into the editor window with the focus.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::slurp;
using probe::start;

// The probe starts recording; the test types "ab" into the editor window,
// then F11 ends the recording (without its own key) and plays it; the two
// keys come again, typed where the cursor is, without any input of the
// user. F12 notes the line, saves and leaves.
TEST(ProbePlayback, ARecordedKeyboardMacroTypesItsKeysAgain) {
  auto p = start({.source = R"(
proc probe-play()
  push_const "KD"
  macro_record 1
  push_const "KE"
  macro_record 1
  push_const "KP"
  push_const "0"
  macro_record 2
  push_const "playing"
  push_const "KR"
  macro_record 1
  push_var $rc
  call_link 2, note
  return
end

)" + probe::quit_on("F12", probe::Quit::SaveFirst, R"(  var text
  get_line $text
  push_const "line"
  push_var $text
  call_link 2, note
)") + R"(
private probe()
  push_const "KB"
  push_const "0"
  macro_record 2
  push_const "recording"
  push_const "KI"
  macro_record 1
  push_var $rc
  call_link 2, note
  return
end

bind "default-keys" F11 probe-play
)",
                  .files = {{"a.txt", "x\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("recording"), "1") << p->notes();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"a", "b", "F11"}));
  ASSERT_TRUE(p->wait_note("playing")) << p->notes();
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("line"), "ababx") << r.describe();
  EXPECT_EQ(slurp(p->path("a.txt")), "ababx\n");
}

}  // namespace
