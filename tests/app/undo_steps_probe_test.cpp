// Undo steps in the shipped editor: what typing makes a step, and whether
// steps that only move the cursor count towards a buffer's limit.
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

// Typed keys make undo steps by their kind: a run of letters is one step,
// a blank after letters another, and the letters after it a third; the
// undo command takes back one at a time.
TEST(ProbeCore, TypedTextUndoesAWordAndABlankAtATime) {
  auto p = probe::start_ready({.source = R"(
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

)" + probe::ready_probe() + R"(
bind "default-keys" F12 probe-undo
)",
                               .files = {{"a.txt", "\n"}},
                               .args = {"+U", "a.txt"}});
  ASSERT_TRUE(p);
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"a", "b", "space", "c", "d", "F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  probe::expect_notes(r, {{"typed", "ab cd"}, {"undo-1", "ab "}, {"undo-2", "ab"}, {"undo-3", ""}});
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
    const ProbeResult r = probe::run_to_end({.source = R"(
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
    ASSERT_TRUE(r.ended) << r.describe();
    EXPECT_EQ(r.note("line"), option ? "changed" : "orig") << r.describe();
  }
}

}  // namespace
