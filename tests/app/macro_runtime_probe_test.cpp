// The macro runtime as the shipped editor runs it: a modal form's result,
// locals of a new procedure, the screen's size in an object's units, the
// pointer left where the user put it, and the case built-ins.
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

// Closing a form shown modally hands its result to the code that showed
// it. A form that is modal but not the topmost one cannot be closed (-3015)
// and stays; the topmost closes first, then the one below it.
TEST(ProbeCore, AModalFormsCloseHandsItsResultToItsShow) {
  auto p = start({.source = R"(
global outer = "0"
global inner = "0"

proc make(caption, x)
)" +
                            probe::make_control({.type = "2",
                                                 .parent = "2",
                                                 .caption = "$caption",
                                                 .box = "$x 1500 4000 3000",
                                                 .flags = "136",
                                                 .maker = ""}) +
                            R"(  push_var $rc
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

// A new procedure's locals start with what the stack position held: a
// value an earlier procedure left there, or nothing where a reference was.
TEST(ProbeCore, ANewProceduresLocalsStartWithWhatTheStackHeld) {
  const ProbeResult r = probe::run_to_end({.source = R"(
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
  ASSERT_TRUE(r.ended) << r.describe();
  probe::expect_notes(r, {{"values-x", "left in a"}, {"values-y", "left in b"}, {"reference-x", ""}});
  EXPECT_EQ(r.note("target"), "target text") << "the reference's variable keeps its text\n" << r.describe();
}

// The screen's size: 'D' in pixels; without an option the far corner in
// the current object's client coordinates (what mapping it from the screen
// gives); with 'M' that in the object's scale mode, twips on a form that
// measures in twips.
TEST(ProbeCore, TheScreensSizeInTheCurrentObjectsUnits) {
  const ProbeResult r = probe::run_to_end({.source = R"(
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
  auto p = probe::start_ready({.source = R"(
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

// Upper- and lower-casing a string change its ASCII letters only: 8-bit
// bytes (Latin-1 letters among them) and the bytes beside the letter ranges
// stay as they are.
TEST(ProbeCore, CaseBuiltInsChangeAsciiLettersOnly) {
  const ProbeResult r = probe::run_to_end({.source = R"(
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
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("up"), "AZ\xe9\xc9@[`{Q") << r.describe();
  EXPECT_EQ(r.note("low"), "az\xe9\xc9@[`{q") << r.describe();
}

}  // namespace
