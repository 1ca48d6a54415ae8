// Setting a control's properties from a macro in the shipped editor: the
// setters check and convert their values, and selecting a control shows its
// handles.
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

// A form in design mode (saved, then shown again with "E") holding a
// command button at (100,100) 120x60 of its client, not selected. F9
// selects the button through its "selected" property, F8 takes it back.
const std::string kSelectProbe =
    R"(
global button = "0"

proc probe-select()
  push_var $button
  push_const "1"
  property_set_handle "selected", 0
  push_const "selected"
  push_var $button
  property_get_handle "selected", 0
  call_link 2, note
  return
end

proc probe-unselect()
  push_var $button
  push_const "0"
  property_set_handle "selected", 0
  push_const "unselected"
  push_var $button
  property_get_handle "selected", 0
  call_link 2, note
  return
end

)" + probe::quit_on("F12") +
    R"(
bind "default-keys" F9 probe-select
bind "default-keys" F8 probe-unselect

private probe()
  var form
  var saved
  var design
)" + probe::make_form({.caption = "Probe selection", .maker = ""}) +
    probe::show_in_designer("selform") +
    probe::make_control({.type = "5", .parent = "$design", .box = "100 100 120 60", .var = "button", .maker = ""}) +
    R"(  push_const "ready"
  push_var $button
  property_get_handle "design-mode", 0
  call_link 2, note
  return
end
)";

// A macro that selects a control of a form in design mode through its
// "selected" property shows its sizing handles at once, and taking the
// selection back takes them away, with no other repaint asked for.
TEST(ProbeForms, SelectingAControlByItsPropertyShowsAndHidesItsHandles) {
  auto p = start({.source = kSelectProbe});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("ready"), "1") << "the button is in design mode\n" << p->notes();
  Display* d = p->display();
  const Window form = p->wait_window("Probe selection", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  const Window button = wait_shown_at(*p, form, 100, 100, 120);
  ASSERT_NE(button, 0u);
  // The box around the button, handles included, in the form window.
  int bx = 0, by = 0;
  Window child = 0;
  ASSERT_TRUE(XTranslateCoordinates(d, button, form, -12, -12, &bx, &by, &child));
  auto box = [&] { return box_pixels(d, form, bx, by, 144, 84); };
  ASSERT_TRUE(p->server().sync(p->frame()));
  std::vector<unsigned long> plain;
  ASSERT_TRUE(xtest::eventually([&] { return !(plain = box()).empty(); }, 5s));
  auto differing = [&](const std::vector<unsigned long>& now) {
    size_t n = 0;
    for (size_t i = 0; i < now.size() && i < plain.size(); ++i) n += now[i] != plain[i];
    return n;
  };
  std::vector<unsigned long> now;
  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  ASSERT_EQ(p->wait_note("selected"), "1") << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return differing(now = box()) >= 8 * 4; }, 5s))
      << "the handles show: " << differing(now) << " pixels changed";
  ASSERT_TRUE(p->keys(p->frame(), {"F8"}));
  ASSERT_EQ(p->wait_note("unselected"), "0") << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return (now = box()).size() == plain.size() && differing(now) == 0; }, 5s))
      << "the handles go: " << differing(now) << " pixels still changed";
  probe::end_with_key(*p, p->frame());
}

// Property setters with their checks and effects in the shipped editor,
// each case run in a catch block: "key" notes the value read back, or the
// error code when the set is refused.
TEST(ProbeForms, PropertySettersCheckAndConvertTheirValues) {
  struct Case {
    const char* key;
    const char* object;  // a global of the probe: form, check, one, two
    const char* property;
    const char* value;
    const char* read;  // the property read back afterwards (on the same object unless `other`)
    const char* other;
    const char* want;
  };
  const Case cases[] = {
      {"check-5", "check", "value", "5", "value", nullptr, "1"},
      {"name", "one", "name", "ok_button", "name", nullptr, "ok_button"},
      {"dash-name", "two", "name", "no-button", "name", nullptr, "no_button"},
      {"pointer-12", "one", "mouse-pointer", "12", "mouse-pointer", nullptr, "-3015"},
      {"pointer-255", "one", "mouse-pointer", "255", "mouse-pointer", nullptr, "255"},
      {"design-1", "form", "design-mode", "1", "design-mode", nullptr, "-3015"},
      {"default-one", "one", "default", "1", "default", nullptr, "1"},
      {"default-two", "two", "default", "1", "default", "one", "0"},
  };
  std::string body;
  for (const Case& c : cases) {
    const std::string key = c.key;
    body += "  catch_begin\n  case_jump_ne @caught-" + key + ", \"0\", $rc\n  push_var $" + c.object +
            "\n  push_const \"" + c.value + "\"\n  property_set_handle \"" + c.property + "\", 0\n  catch_end\n" +
            "  push_const \"" + key + "\"\n  push_var $" + (c.other ? c.other : c.object) +
            "\n  property_get_handle \"" + c.read + "\", 0\n  call_link 2, note\n  jump @done-" + key + "\ncaught-" +
            key + ":\n  push_const \"" + key + "\"\n  push_var $rc\n  call_link 2, note\ndone-" + key + ":\n";
  }
  const std::string source =
      R"(
global form = "0"
global check = "0"
global one = "0"
global two = "0"

proc make(type, parent, caption, x, y)
)" +
      probe::make_control(
          {.type = "$type", .parent = "$parent", .caption = "$caption", .box = "$x $y 100 30", .maker = ""}) +
      R"(  return
end

private probe()
)" + probe::make_form({.caption = "Probe setters", .maker = ""}) +
      R"(  push_const "4"
  push_var $form
  push_const "Check"
  push_const "10"
  push_const "10"
  call_link 5, make
  push_var $rc
  assign $check
  push_const "5"
  push_var $form
  push_const "One"
  push_const "10"
  push_const "50"
  call_link 5, make
  push_var $rc
  assign $one
  push_const "5"
  push_var $form
  push_const "Two"
  push_const "10"
  push_const "90"
  call_link 5, make
  push_var $rc
  assign $two
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
)" + body +
      R"(  push_const "done"
  push_const "1"
  call_link 2, note
  exit 0
  return
end
)";
  const ProbeResult r = probe::run_to_end({.source = source});
  ASSERT_EQ(r.note("done"), "1") << r.describe();
  for (const Case& c : cases) EXPECT_EQ(r.note(c.key), c.want) << c.key << "\n" << r.describe();
}

}  // namespace
