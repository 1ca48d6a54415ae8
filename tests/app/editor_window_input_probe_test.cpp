// Where input goes and what stops it: a disabled editor window with
// nothing else to take input runs -on-disabled once, a text box keeps its
// own insert state, and a failure inside the text engine shows one box and
// stops the macro once.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_display.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace editor_window_input_probes {

using namespace display_probe;
using namespace std::chrono_literals;
using probe::Probe;
using probe::ProbeResult;
using probe::start;

// With the editor window disabled and no form about, nothing takes input:
// the refresh after the macro runs "-on-disabled" as the front editor
// window, which enables itself again; it ran once, and the keys reach the
// editor after it. A refresh the macro asks for itself raises nothing.
TEST(ProbeDisplay, ADisabledEditorWindowRaisesOnDisabledOnce) {
  auto p = start({.source = R"(
global times = "0"
global inside = ""

proc -on-disabled()
  push_var $times
  push_const "1"
  add
  assign $times
  current_window_id
  assign $inside
  push_const "1"
  property_set_current "enabled"
  push_const "raised"
  push_var $times
  call_link 2, note
  return
end

)" + probe::quit_on("F12", probe::Quit::Exit, R"(  push_const "times"
  push_var $times
  call_link 2, note
  push_const "inside"
  push_var $inside
  call_link 2, note
)") + R"(
private probe()
  push_const "editor"
  current_window_id
  call_link 2, note
  push_const "0"
  property_set_current "enabled"
  refresh 0
  push_const "during"
  push_var $times
  call_link 2, note
  return
end

)",
                  .files = {{"a.txt", "a\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("raised")) << p->notes();
  EXPECT_EQ(p->note("during"), "0") << "not from the macro's own refresh";
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("times"), "1") << r.describe();
  EXPECT_EQ(r.note("inside"), r.note("editor")) << "run as the front editor window: " << r.describe();
}

// A text box keeps its own insert state: switching it to overwrite leaves
// the editor inserting (the built-in still answers with the editor's
// state), and keys typed into the box replace its text, while keys typed
// into the editor window afterwards are inserted.
TEST(ProbeDisplay, TheInsertStateOfATextBoxIsItsOwn) {
  auto p = probe::start_ready({.source = R"(
global probe-box = ""

)" + probe::make_proc() +
                                         R"(
proc probe-look()
  var t
  push_var $probe-box
  with_object 0
  get_ctl_text [ $t ]
  push_const "box"
  push_var $t
  call_link 2, note
  return
end

)" + probe::quit_on("F12", probe::Quit::SaveFirst, R"(  call_link 0, probe-look
  push_const "editor-mode"
  insert_state 0
  call_link 2, note
)") + R"(
private probe()
  var form
)" + probe::make_form({.caption = "Probe insert", .height = "3000"}) +
                                         probe::make_control({.type = "3", .box = "10 10 200 24", .var = "probe-box"}) +
                                         R"(  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "made"
  push_var $probe-box
  call_link 2, note
  push_var $probe-box
  push_const "abcdef"
  push_const "1"
  with_object 2
  set_ctl_text 2
  push_const "answer"
  push_var $probe-box
  push_const "0"
  with_object 1
  insert_state 1
  call_link 2, note
  push_const "editor"
  insert_state 0
  call_link 2, note
  push_var $probe-box
  with_object 0
  focus_current
)" + probe::note_ready() +
                                         R"(  return
end

bind "default-keys" F11 probe-look
)",
                               .files = {{"a.txt", "abc\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->note("answer"), "1") << "the built-in answers with the editor's state: " << p->notes();
  EXPECT_EQ(p->note("editor"), "1") << p->notes();
  const Window form = p->wait_window("Probe insert", 5s);
  ASSERT_NE(form, 0u);
  ASSERT_TRUE(p->keys(form, {"X", "Y"}));
  const Window frame = p->frame();
  ASSERT_TRUE(p->keys(frame, {"F11"}));
  EXPECT_TRUE(xtest::eventually([&] { return p->note("box") == std::optional<std::string>("XYcdef"); }, 5s))
      << "the box overwrites: " << p->notes();
  ASSERT_TRUE(p->keys(frame, {"Q", "F12"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("editor-mode"), "1") << r.describe();
  EXPECT_EQ(probe::slurp(p->path("a.txt")), "Qabc\n") << "the editor inserts";
}

// The text store cannot spill (every place it may put its spill file is
// refused) once its page cache is tiny, so an insert fails inside the text
// engine, which reports the failure on its way up. The user sees one box;
// the macro stops once: the loop ends at that insert, the catch block takes
// the code once, and what follows the block runs.
TEST(ProbeDisplay, ATextEngineFailureShowsOneBoxAndStopsTheMacroOnce) {
  auto p = start({.source = R"(
global probe-n = "0"

private probe()
  push_const "/proc"
  chdir 1
  push_const "/proc"
  spill_dir 1
  pop
  push_const "24"
  cache_size 1
  pop
  catch_begin
  push_var $rc
  push_const "0"
  num_ne
  jump_if_true @caught
fill:
  incr $probe-n
  push_const "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
  insert_line
  push_var $probe-n
  push_const "400"
  num_lt
  jump_if_true @fill
  catch_end
  push_const "filled"
  push_var $probe-n
  call_link 2, note
caught:
  push_const "caught"
  push_var $rc
  call_link 2, note
  push_const "lines"
  push_var $probe-n
  call_link 2, note
  push_const "32767"
  cache_size 1
  pop
  push_const "after"
  push_const "1"
  call_link 2, note
  save 0
  push_const "save"
  push_var $rc
  call_link 2, note
  exit 0
  return
end
)",
                  .files = {{"big.txt", "first\n"}},
                  .args = {"big.txt"},
                  .env = {"TMP=/proc"}});
  ASSERT_TRUE(p);
  const Window box = p->wait_box("Zorvex", 0, 20s);
  ASSERT_NE(box, 0u) << "shown: " << testing::PrintToString(p->shown_titles()) << "\n" << p->notes();
  ASSERT_TRUE(p->keys(box, {"Return"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << "a second box? " << r.describe();
  EXPECT_FALSE(r.note("filled")) << "the loop went on past the failure: " << r.describe();
  const std::optional<std::string> caught = r.note("caught");
  ASSERT_TRUE(caught) << r.describe();
  EXPECT_LT(std::stoi(*caught), 0) << "the catch block took the code: " << r.describe();
  const std::optional<std::string> lines = r.note("lines");
  ASSERT_TRUE(lines) << r.describe();
  EXPECT_GT(std::stoi(*lines), 1) << r.describe();
  EXPECT_LT(std::stoi(*lines), 400) << r.describe();
  EXPECT_EQ(r.note("after"), "1") << "stopped once, not past the catch block: " << r.describe();
  // What went in before the failure is saved whole.
  EXPECT_EQ(r.note("save"), "0") << r.describe();
  const std::string saved = probe::slurp(p->path("big.txt"));
  EXPECT_EQ(saved.rfind("first\n", 0), 0u) << saved.substr(0, 200);
  EXPECT_GE(saved.size(), 6 + (std::stoul(*lines) - 1) * 1001) << "every line inserted before the failure";
}

}  // namespace editor_window_input_probes
