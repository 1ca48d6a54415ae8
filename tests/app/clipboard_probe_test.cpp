// The macro clipboard in the shipped editor: a copied line selection as
// another X client reads it, its paste into a line, and controls copied
// from one form and pasted into another.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_screen.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::ProbeResult;
using probe::start;

// Lines 2 and 3 of "one two three" are selected as lines and copied; the
// probe notes what the clipboard built-ins say, then pastes at column 2 of
// line 1, so "o" + the two lines + "ne". F12 saves the file and ends.
const std::string kTextProbe = "\n" + probe::quit_on("F12", probe::Quit::SaveFirst) + R"(
private probe()
  push_const "2"
  property_set_current "line"
  select_line 0
  push_const "3"
  property_set_current "line"
  select_line 0
  copy_to_clipboard 0
  push_const "copy"
  push_var $rc
  call_link 2, note
  push_const "header"
  push_const "zxtext"
  clipboard_has_format
  call_link 2, note
  push_const "plain"
  push_const "1"
  clipboard_has_format
  call_link 2, note
  push_const "controls"
  push_const "ZXControls"
  clipboard_has_format
  call_link 2, note
  push_const "empty"
  clipboard_empty
  call_link 2, note
  push_const "1"
  property_set_current "line"
  push_const "2"
  property_set_current "column"
  paste 0
  push_const "paste"
  push_var $rc
  call_link 2, note
  push_const "at"
  property_get_current "line"
  push_const " "
  concat
  property_get_current "column"
  concat
  call_link 2, note
  return
end
)";

// A copied line selection reaches another X client as plain text and under
// "Zorvex Text" with its header; the clipboard built-ins see the text
// format with that header; a paste inside a line joins the first copied
// line to the text before the cursor, the rest after the last, and leaves
// the cursor just after the pasted text.
TEST(ProbeClipboard, ACopiedLineSelectionIsReadElsewhereAndPastedIntoALine) {
  auto p = start({.source = kTextProbe, .files = {{"a.txt", "one\ntwo\nthree\n"}}, .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("at")) << p->notes();
  EXPECT_EQ(p->note("copy"), "0");
  const std::string header = p->note("header").value_or("");
  EXPECT_TRUE(std::regex_match(header, std::regex("pid=[0-9]+ line"))) << header;
  EXPECT_EQ(p->note("plain"), "1");
  EXPECT_EQ(p->note("controls"), "0");
  EXPECT_EQ(p->note("empty"), "0");
  EXPECT_EQ(p->note("paste"), "0");
  // Both copied lines end with LF: the cursor lands at the start of line
  // 3, on the rest of the line it was pasted into.
  EXPECT_EQ(p->note("at"), "3 1");
  std::string plain = xclip_clipboard(*p, "UTF8_STRING");
  if (!plain.empty() && plain.back() == '\0') plain.pop_back();
  EXPECT_EQ(plain, "two\nthree\n");
  const std::string zorvex = xclip_clipboard(*p, "Zorvex Text");
  EXPECT_EQ(zorvex.substr(0, zorvex.find('\0')), header);
  probe::end_with_key(*p, p->frame());
  EXPECT_EQ(probe::slurp(p->path("a.txt")), "otwo\nthree\nne\ntwo\nthree\n");
}

// Form A holds a text box "text1" showing "Typed" at (40,30) and a command
// button "command1" "Alpha" at (20,80), both selected. Form B already has
// text boxes "text1" and "text4". The probe copies A's controls, pastes
// them into B and notes B's children in order: name, caption or text,
// left, top, selected.
const std::string kControlsProbe =
    probe::make_proc() + R"(
private form(title, y)
  var id
)" + probe::make_form({.caption = "$title", .y = "$y", .height = "3000", .var = "id"}) +
    R"(  push_var $id
  return_value
end

private control(type, parent, caption, x, y, name)
  var id
)" +
    probe::make_control(
        {.type = "$type", .parent = "$parent", .caption = "$caption", .box = "$x $y 100 30", .var = "id"}) +
    R"(  push_var $id
  push_var $name
  property_set_handle "name", 0
  push_var $id
  return_value
end

private describe(id)
  var what
  push_var $id
  property_get_handle "name", 0
  push_const " "
  concat
  push_var $id
  property_get_handle "type", 0
  push_const "3"
  num_eq
  jump_if_true @text
  push_var $id
  property_get_handle "caption", 0
  jump @got
text:
  push_var $id
  property_get_handle "text", 0
got:
  concat
  push_const " "
  concat
  push_var $id
  property_get_handle "left", 0
  concat
  push_const " "
  concat
  push_var $id
  property_get_handle "top", 0
  concat
  push_const " "
  concat
  push_var $id
  property_get_handle "selected", 0
  concat
  return_value
end

)" + probe::quit_on("F12") +
    R"(
private probe()
  var a
  var b
  var t
  var c
  push_const "Probe copy from"
  push_const "1500"
  call_link 2, form
  assign $a
  push_const "3"
  push_var $a
  push_const ""
  push_const "40"
  push_const "30"
  push_const "text1"
  call_link 6, control
  assign $t
  push_var $t
  push_const "Typed"
  property_set_handle "text", 0
  push_const "5"
  push_var $a
  push_const "Alpha"
  push_const "20"
  push_const "80"
  push_const "command1"
  call_link 6, control
  assign $c
  push_const "Probe paste into"
  push_const "5000"
  call_link 2, form
  assign $b
  push_const "3"
  push_var $b
  push_const ""
  push_const "10"
  push_const "10"
  push_const "text1"
  call_link 6, control
  pop
  push_const "3"
  push_var $b
  push_const ""
  push_const "10"
  push_const "50"
  push_const "text4"
  call_link 6, control
  pop
  push_var $a
  push_const "1"
  property_set_handle "visible", 0
  push_var $b
  push_const "1"
  property_set_handle "visible", 0
  push_var $t
  push_const "1"
  property_set_handle "selected", 0
  push_var $c
  push_const "1"
  property_set_handle "selected", 0
  push_var $a
  property_set_current "handle"
  copy_controls 0
  push_const "copy"
  push_var $rc
  call_link 2, note
  push_const "controls"
  push_const "zxcontrols"
  clipboard_has_format
  call_link 2, note
  push_var $b
  property_set_current "handle"
  paste 0
  push_const "paste"
  push_var $rc
  call_link 2, note
  push_var $b
  property_get_handle "first-child", 0
  assign $c
  push_const "child1"
  push_var $c
  call_link 1, describe
  call_link 2, note
  push_var $c
  property_get_handle "next-sibling", 0
  assign $c
  push_const "child2"
  push_var $c
  call_link 1, describe
  call_link 2, note
  push_var $c
  property_get_handle "next-sibling", 0
  assign $c
  push_const "child3"
  push_var $c
  call_link 1, describe
  call_link 2, note
  push_var $c
  property_get_handle "next-sibling", 0
  assign $c
  push_const "child4"
  push_var $c
  call_link 1, describe
  call_link 2, note
  push_const "done"
  push_const "1"
  call_link 2, note
  return
end
)";

// Controls copied from one form and pasted into another keep their
// captions and text and their places relative to each other (the
// top-left of the selection lands at the container's origin); a pasted
// name already used in the new form takes the next free number, and the
// pasted controls are selected.
TEST(ProbeClipboard, ControlsCopiedFromOneFormArePastedIntoAnother) {
  auto p = start({.source = kControlsProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("done")) << p->notes();
  EXPECT_EQ(p->note("copy"), "0");
  EXPECT_EQ(p->note("controls"), "1");
  EXPECT_EQ(p->note("paste"), "0");
  EXPECT_EQ(p->note("child1"), "text1  10 10 0");
  EXPECT_EQ(p->note("child2"), "text4  10 50 0");
  EXPECT_EQ(p->note("child3"), "text5 Typed 20 0 1");
  EXPECT_EQ(p->note("child4"), "command1 Alpha 0 50 1");
  probe::end_with_key(*p, p->frame());
}

}  // namespace

namespace {

// Text another program holds on the CLIPBOARD, more than xclip puts in one
// property (about a mebibyte on this server): it sends it by INCR, without
// announcing a size. Ctrl+V-like paste through the macro built-in brings it
// all into the buffer, and the file saved holds it byte for byte.
TEST(ProbeClipboard, AMegabyteFromAnotherProgramIsPastedWhole) {
  std::string big;
  for (int i = 0; big.size() < 1150000; ++i) big += "line " + std::to_string(i) + " of the pasted text\n";
  auto p = probe::start_ready({.source = R"(
proc probe-paste()
  push_const "1"
  property_set_current "line"
  paste 0
  push_const "paste"
  push_var $rc
  call_link 2, note
  save 0
  push_const "save"
  push_var $rc
  call_link 2, note
  exit 0
  return
end

bind "default-keys" F5 probe-paste

)" + probe::ready_probe(),
                               .files = {{"a.txt", "\n"}, {"big.txt", big}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  auto xclip = p->server().spawn({"/usr/bin/xclip", "-i", "-quiet", "-selection", "clipboard", p->path("big.txt")});
  ASSERT_TRUE(xclip);
  Display* d = p->display();
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  ASSERT_TRUE(xtest::eventually([&] { return XGetSelectionOwner(d, clipboard) != 0; }, 10s)) << "xclip holds it";
  ASSERT_TRUE(p->keys(p->frame(), {"F5"}));
  const ProbeResult r = p->finish(60s);
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("paste"), "0") << r.notes;
  EXPECT_EQ(r.note("save"), "0") << r.notes;
  const std::string saved = probe::slurp(p->path("a.txt"));
  EXPECT_TRUE(saved.size() >= big.size() && saved.compare(0, big.size(), big) == 0)
      << saved.size() << " bytes saved of " << big.size() << "\n"
      << r.notes;
}

}  // namespace
