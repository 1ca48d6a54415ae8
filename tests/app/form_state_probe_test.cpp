// What forms and controls keep about themselves in the shipped editor: the
// radio button chosen by the keyboard focus, the designer's change mark.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <chrono>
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
using probe::start;

const std::string kMakeStateForm =
    R"(
global tab-index = "0"

)" + probe::make_proc() +
    R"(
private named(type, parent, caption, y, name)
  var id
  incr $tab-index
)" +
    probe::make_control(
        {.type = "$type", .parent = "$parent", .caption = "$caption", .box = "10 $y 150 30", .var = "id"}) +
    R"(  push_var $id
  push_var $name
  property_set_handle "name", 0
  push_var $id
  push_var $tab-index
  property_set_handle "tab-index", 0
  push_var $id
  return_value
end
)";

// A form in pixels named "radioform": a command button "ok" and two radio
// buttons "r1" and "r2", neither chosen, tab stops in that order. Every focus
// event and every LBUTTON-UP of the three adds "<event> <name>" to the log
// (an LBUTTON-UP also the values of r1 and r2), noted as "log".
std::string radio_probe() {
  std::string s = kMakeStateForm;
  s += R"(
global log = ""
global r1 = "0"
global r2 = "0"

private logged(text)
  push_var $log
  push_var $text
  concat
  push_const ";"
  concat
  assign $log
  push_const "log"
  push_var $log
  call_link 2, note
  return
end

private values()
  push_var $r1
  property_get_handle "value", 0
  push_const " "
  concat
  push_var $r2
  property_get_handle "value", 0
  concat
  return_value
end
)";
  for (const char* name : {"ok", "r1", "r2"}) {
    const std::string n = name;
    s += "proc got-" + n + "()\n  push_const \"got " + n + "\"\n  call_link 1, logged\n  return\nend\n";
    s += "proc lost-" + n + "()\n  push_const \"lost " + n + "\"\n  call_link 1, logged\n  return\nend\n";
    s += "proc up-" + n + "()\n  push_const \"up " + n + " \"\n  call_link 0, values\n  concat\n" +
         "  call_link 1, logged\n  return\nend\n";
  }
  s += R"(
private probe()
  var form
)" + probe::make_form({.caption = "Probe radio", .width = "4500", .height = "3600"}) +
       R"(  push_var $form
  push_const "radioform"
  property_set_handle "name", 0
  push_const "5"
  push_var $form
  push_const "Ok"
  push_const "10"
  push_const "ok"
  call_link 5, named
  pop
  push_const "6"
  push_var $form
  push_const "One"
  push_const "50"
  push_const "r1"
  call_link 5, named
  assign $r1
  push_const "6"
  push_var $form
  push_const "Two"
  push_const "90"
  push_const "r2"
  call_link 5, named
  assign $r2
)";
  for (const char* name : {"ok", "r1", "r2"}) {
    const std::string n = name;
    s += probe::bind_event("radioform." + n, "LBUTTON-UP", "up-" + n);
  }
  s += R"(
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "values"
  call_link 0, values
  call_link 2, note
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

)" + probe::quit_on("F12");
  for (const char* name : {"ok", "r1", "r2"}) {
    const std::string n = name;
    s += "bind \"radioform." + n + "\" ON-GOT-FOCUS got-" + n + "\n";
    s += "bind \"radioform." + n + "\" ON-LOST-FOCUS lost-" + n + "\n";
  }
  return s;
}

// The keyboard focus reaching an unchosen radio button chooses it: Tab from
// the command button onto the first radio button of a group where none is
// chosen, then Down onto the second. Each step raises ON-LOST-FOCUS on the
// control left, ON-GOT-FOCUS on the one reached and, as a click does,
// LBUTTON-UP on the radio button chosen, whose siblings are cleared first.
TEST(ProbeFormKeys, TheFocusReachingAnUnchosenRadioButtonChoosesIt) {
  auto p = start({.source = radio_probe()});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  EXPECT_EQ(p->note("values"), "0 0") << p->notes();
  const Window form = p->wait_window("Probe radio", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  // A click on the button gives it the focus (and a click).
  Window ok = 0;
  ASSERT_TRUE(xtest::eventually(
      [&] {
        for (Window w : p->shown_descendants(form)) {
          XWindowAttributes a{};
          if (XGetWindowAttributes(p->display(), w, &a) && a.width == 150 && a.y == 10) ok = w;
        }
        return ok != 0;
      },
      5s));
  ASSERT_TRUE(p->server().click(ok, 20, 15));
  ASSERT_TRUE(xtest::eventually([&] { return p->note("log").value_or("").find("up ok") != std::string::npos; }, 5s))
      << p->notes();
  ASSERT_TRUE(p->server().sync(p->frame()));
  EXPECT_NE(p->note("log").value_or("").find("got ok;"), std::string::npos) << p->notes();
  struct Step {
    const char* key;
    const char* log;  // what the key adds to the log
  };
  for (const Step s : {Step{"Tab", "lost ok;got r1;up r1 1 0;"}, Step{"Down", "lost r1;got r2;up r2 0 1;"}}) {
    SCOPED_TRACE(s.key);
    const std::string before = p->note("log").value_or("");
    ASSERT_TRUE(p->keys(form, {s.key}));
    const std::string want = before + s.log;
    EXPECT_TRUE(xtest::eventually([&] { return p->note("log") == want; }, 5s))
        << "log " << p->note("log").value_or("") << "\nwant " << want;
    ASSERT_TRUE(p->server().sync(p->frame()));
    EXPECT_EQ(p->note("log"), want) << "and nothing more";
  }
  probe::end_with_key(*p, p->frame());
}

// A form in design mode holding a label; each step notes the form's and the
// label's "design-changed" (the tree below them included) as "<step>=form
// label". A property set on a design-mode object marks it changed; a set of
// its selection or of the mark itself does not; a running form's control
// is never marked.
std::string design_probe() {
  std::string s = kMakeStateForm;
  s += R"(
global form = "0"
global label = "0"

private marks(step)
  var v
  push_var $form
  property_get_handle "design-changed", 0
  push_const " "
  concat
  push_var $label
  property_get_handle "design-changed", 0
  concat
  assign $v
  push_var $step
  push_var $v
  call_link 2, note
  return
end

private design_form(title, flags)
  var f
)" + probe::make_form({.caption = "$title", .width = "4500", .height = "3600", .var = "f", .flags = "$flags"}) +
       probe::make_control({.type = "8", .parent = "$f", .caption = "Label", .box = "10 10 100 30", .var = "label"}) +
       R"(  push_var $f
  push_const "1"
  property_set_handle "visible", 0
  push_var $f
  return_value
end

private probe()
  push_const "Probe design"
  push_const "8328"
  call_link 2, design_form
  assign $form
  push_var $form
  push_const "0"
  property_set_handle "design-changed", 0
  push_const "cleared"
  call_link 1, marks
  push_var $label
  push_const "1"
  property_set_handle "selected", 0
  push_const "selected"
  call_link 1, marks
  push_var $label
  push_const "New text"
  property_set_handle "caption", 0
  push_const "caption"
  call_link 1, marks
  push_var $form
  push_const "0"
  property_set_handle "design-changed", 0
  push_const "cleared-again"
  call_link 1, marks
  push_var $label
  push_const "255"
  property_set_handle "back-colour", 0
  push_const "colour"
  call_link 1, marks
  push_const "Probe running"
  push_const "136"
  call_link 2, design_form
  assign $form
  push_var $label
  push_const "Other text"
  property_set_handle "caption", 0
  push_const "running"
  call_link 1, marks
  exit 0
  return
end
)";
  return s;
}

TEST(ProbeFormDesign, APropertySetOnADesignModeObjectMarksItChanged) {
  const ProbeResult r = probe::run_to_end({.source = design_probe()});
  ASSERT_TRUE(r.ended) << r.describe();
  // columns: the step, the form's and the label's marks after it
  const std::vector<std::pair<std::string, std::string>> want = {
      {"cleared", "0 0"},       {"selected", "0 0"}, {"caption", "1 1"},
      {"cleared-again", "0 0"}, {"colour", "1 1"},   {"running", "0 0"},
  };
  for (const auto& [step, marks] : want) EXPECT_EQ(r.note(step), marks) << step << "\n" << r.describe();
}

// A running form in pixels with a text box that sizes itself, at (10, 10),
// 205 pixels wide. F9 clears the form's change mark, gives the box
// Helvetica at 24 points and notes "font=<box height> <form's mark>".
const std::string kOneLineMarkProbe =
    R"(
global form = "0"
global box = "0"

)" + probe::make_proc() +
    R"(
private probe()
)" + probe::make_form({.caption = "Probe one-line mark", .height = "3000"}) +
    probe::make_control({.type = "3", .box = "10 10 205 60", .var = "box"}) +
    R"(  push_var $box
  push_const "HHHH"
  property_set_handle "text", 0
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

proc probe-font()
  push_var $form
  push_const "0"
  property_set_handle "design-changed", 0
  push_var $box
  push_const "Helvetica"
  property_set_handle "font-name", 0
  push_var $box
  push_const "24"
  property_set_handle "font-size", 0
  push_const "font"
  push_var $box
  property_get_handle "height", 0
  push_const " "
  concat
  push_var $form
  property_get_handle "design-changed", 0
  concat
  call_link 2, note
  return
end

)" + probe::quit_on("F12") +
    R"(
bind "default-keys" F9 probe-font
)";

// A font change lays a one-line control that sizes itself out again: it
// keeps its place and width and takes the height of a line of its new font,
// and that move leaves the form's change mark as it was (the window's new
// size, followed into the box's height, would set it).
TEST(ProbeFormDesign, AOneLineControlLaidOutForItsFontKeepsItsChangeMark) {
  auto p = start({.source = kOneLineMarkProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("Probe one-line mark", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  auto box_rect = [&] {
    for (Window w : p->shown_descendants(form)) {
      XWindowAttributes a{};
      if (XGetWindowAttributes(p->display(), w, &a) && a.width == 205) return a;
    }
    return XWindowAttributes{};
  };
  XWindowAttributes before{};
  ASSERT_TRUE(xtest::eventually([&] { return (before = box_rect()).width == 205; }, 5s));
  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  ASSERT_TRUE(p->wait_note("font", 5s)) << p->notes();
  // The note may come before the server has the window's new size.
  XWindowAttributes after{};
  xtest::eventually([&] { return p->note("font") == std::to_string((after = box_rect()).height) + " 0"; }, 5s);
  EXPECT_GT(after.height, before.height) << "a line at 24 points is higher";
  EXPECT_EQ(after.x, 10);
  EXPECT_EQ(after.y, 10);
  EXPECT_EQ(p->note("font"), std::to_string(after.height) + " 0") << p->notes();
  probe::end_with_key(*p, p->frame());
}

// The frame object's window state is set to "M" (it has no window of its
// own to put in that state) and noted as "state0"; each F7 notes it again
// as "state1", "state2", ...
const std::string kMinimiseProbe = R"(
global presses = "0"

proc probe-state()
  push_const "state"
  push_var $presses
  concat
  push_const "2"
  property_get_handle "window-state", 0
  call_link 2, note
  incr $presses
  return
end

private probe()
  push_const "2"
  push_const "M"
  property_set_handle "window-state", 0
  call_link 0, probe-state
  return
end

)" + probe::quit_on("F12") + R"(
bind "default-keys" F7 probe-state
)";

// A system command reaching the frame's client from another client (a
// TC_COMMAND message): minimising keeps the state the frame is in until
// then, normal, in the frame object's window state; another command keeps
// nothing.
TEST(ProbeFrameState, MinimisingTheFrameKeepsTheStateItLeaves) {
  auto p = start({.source = kMinimiseProbe, .files = {{"a.txt", "a\n"}}, .args = {"a.txt"}});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->wait_note("state0"), "M") << p->notes();
  Display* d = p->display();
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  // The frame's inner window holds the menu bar and, below it, the client
  // area, the largest of the two.
  const Window client = largest_any_child(d, largest_any_child(d, frame));
  ASSERT_NE(client, 0u);
  const Atom command = XInternAtom(d, "TC_COMMAND", False);
  auto system_command = [&](long code) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = client;
    ev.xclient.message_type = command;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = 17;  // the system command message
    ev.xclient.data.l[1] = code;
    ev.xclient.data.l[2] = 2;
    XSendEvent(d, client, False, 0, &ev);
    XSync(d, False);
  };
  struct Step {
    long code;
    const char* state;
  };
  // columns: the system command, the frame object's window state after it
  int round = 0;
  for (const Step s : {Step{16386, "M"}, Step{16387, "M"}, Step{16385, "N"}}) {
    SCOPED_TRACE(s.code);
    system_command(s.code);
    ASSERT_TRUE(p->keys(frame, {"F7"}));
    EXPECT_EQ(p->wait_note("state" + std::to_string(++round), 5s), s.state) << p->notes();
  }
  probe::end_with_key(*p, frame);
}

}  // namespace
