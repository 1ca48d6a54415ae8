// Keys typed into a form's text box in the shipped editor edit its text, not
// the editor window's, and raise its change event.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::ProbeResult;
using probe::slurp;
using probe::start;
using xtest::box_pixels;

// A form with a text box "tb" (pixels, 10,10 200x28) whose ON-CHANGE
// notes how many changes came and the box's text.
const std::string kTextBoxProbe =
    R"probe(
global changes = "0"
global box = "0"

proc tb-change()
  incr $changes
  push_const "changes"
  push_var $changes
  call_link 2, note
  push_const "text"
  push_var $box
  property_get_handle "text", 0
  call_link 2, note
  return
end

)probe" +
    probe::quit_on("F12") + R"probe(
proc probe-save-quit()
  save 0
  exit 0
  return
end

private probe()
  var form
)probe" +
    probe::make_form({.caption = "Probe text box", .width = "4500", .height = "3000", .maker = ""}) +
    R"probe(  push_var $form
  push_const "tbform"
  property_set_handle "name", 0
)probe" +
    probe::make_control({.type = "3", .box = "10 10 200 28", .var = "box", .maker = ""}) +
    R"probe(  push_var $box
  push_const "tb"
  property_set_handle "name", 0
)probe" +
    probe::bind_event("tbform.tb", "ON-CHANGE", "tb-change") +
    R"probe(  push_var $form
  push_const "1"
  property_set_handle "visible", 0
)probe" +
    probe::note_ready() + R"probe(  return
end

bind "default-keys" F11 probe-save-quit
)probe";

// Typing into a form's text box changes its text, each character raising
// ON-CHANGE.
TEST(ProbeForms, KeysTypedIntoATextBoxChangeItsTextAndRaiseOnChange) {
  auto p = probe::start_ready({.source = kTextBoxProbe});
  ASSERT_TRUE(p);
  const Window form = p->wait_window("Probe text box", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Window box = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (box = window_of_width(*p, form, 200)) != 0; }, 5s));
  ASSERT_TRUE(p->server().click(box, 100, 14));
  struct Step {
    std::vector<std::string> keys;
    const char* changes;
    const char* text;
  };
  const Step steps[] = {
      {{"a"}, "1", "a"},
      {{"b"}, "2", "ab"},
      {{"space", "C"}, "4", "ab C"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::PrintToString(s.keys));
    ASSERT_TRUE(p->keys(box, s.keys));
    EXPECT_TRUE(xtest::eventually([&] { return p->note("changes") == s.changes; }, 5s)) << p->notes();
    EXPECT_EQ(p->note("text"), s.text) << p->notes();
  }
  probe::end_with_key(*p, p->frame());
}

// The caret and deleting keys edit a form's text box as they do a line in
// the editor, and leave the editor window's file alone: its buffer is
// saved on leaving.
TEST(ProbeForms, CaretAndDeletingKeysEditATextBoxNotTheEditorWindow) {
  auto p = probe::start_ready({.source = kTextBoxProbe, .files = {{"a.txt", "one\ntwo\n"}}, .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const Window form = p->wait_window("Probe text box", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Window box = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (box = window_of_width(*p, form, 200)) != 0; }, 5s));
  ASSERT_TRUE(p->server().click(box, 100, 14));
  struct Step {
    std::vector<std::string> keys;
    const char* changes;
    const char* text;
  };
  // The caret moves raise no ON-CHANGE; each step ends with an edit that
  // shows where the caret went.
  const Step steps[] = {
      {{"a", "b", "c", "d"}, "4", "abcd"}, {{"Home", "Delete"}, "5", "bcd"},      {{"End", "BackSpace"}, "6", "bc"},
      {{"Left", "X"}, "7", "bXc"},         {{"Home", "Right", "Y"}, "8", "bYXc"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::PrintToString(s.keys));
    ASSERT_TRUE(p->keys(box, s.keys));
    EXPECT_TRUE(xtest::eventually([&] { return p->note("changes") == s.changes; }, 5s)) << p->notes();
    EXPECT_EQ(p->note("text"), s.text) << p->notes();
  }
  ASSERT_TRUE(p->keys(p->frame(), {"F11"}));
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(slurp(p->path("a.txt")), "one\ntwo\n");
}

}  // namespace
