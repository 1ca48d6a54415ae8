// Forms and controls that a macro builds in the shipped editor: what their
// properties change on the screen.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::ProbeResult;
using probe::start;

// Rows of w, inside a margin, that hold a black pixel: the height of the
// text's ink (-1 when the window cannot be read).
int ink_rows(Display* d, Window w, int margin) {
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.width <= 2 * margin || a.height <= 2 * margin) return -1;
  const xtest::Image im = xtest::read_image(d, w, margin, margin, a.width - 2 * margin, a.height - 2 * margin);
  if (!im) return -1;
  int first = -1, last = -1;
  for (int y = 0; y < im->height; ++y)
    for (int x = 0; x < im->width; ++x)
      if ((XGetPixel(im.get(), x, y) & 0xFFFFFF) == 0) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return first < 0 ? 0 : last - first + 1;
}

// The shown window below `form` with this width.
Window window_of_width(Probe& p, Window form, int width) {
  for (Window w : p.shown_descendants(form)) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(p.display(), w, &a) && a.width == width) return w;
  }
  return 0;
}

// A form in pixels with a label, a command button and a text box, each
// showing "HHHH", and a combo box, told apart by their widths (201, 202,
// 203, 204). F9 gives all four Helvetica at 24 points; F12 ends.
constexpr const char* kFontProbe = R"(
global label = "0"
global button = "0"
global text = "0"
global combo = "0"

proc make(type, parent, caption, x, y, w, h, flags)
  push_var $type
  push_var $parent
  push_var $caption
  push_var $x
  push_var $y
  push_var $w
  push_var $h
  push_var $flags
  create_object 8
  return
end

private pair(index)
  push_var $index
  color 1
  return_value
end

private probe()
  var form
  push_const "pair8-before"
  push_const "8"
  call_link 1, pair
  call_link 2, note
  push_const "2"
  push_const "2"
  push_const "Probe fonts"
  push_const "1500"
  push_const "1500"
  push_const "6000"
  push_const "4500"
  push_const "136"
  call_link 8, make
  push_var $rc
  assign $form
  push_var $form
  push_const "3"
  property_set_handle "scale-mode", 0
  push_const "8"
  push_var $form
  push_const "HHHH"
  push_const "10"
  push_const "10"
  push_const "201"
  push_const "70"
  push_const "64"
  call_link 8, make
  push_var $rc
  assign $label
  push_const "5"
  push_var $form
  push_const "HHHH"
  push_const "10"
  push_const "90"
  push_const "202"
  push_const "70"
  push_const "64"
  call_link 8, make
  push_var $rc
  assign $button
  push_const "3"
  push_var $form
  push_const ""
  push_const "10"
  push_const "170"
  push_const "203"
  push_const "60"
  push_const "64"
  call_link 8, make
  push_var $rc
  assign $text
  push_var $text
  push_const "HHHH"
  property_set_handle "text", 0
  push_const "12"
  push_var $form
  push_const ""
  push_const "10"
  push_const "240"
  push_const "204"
  push_const "24"
  push_const "64"
  call_link 8, make
  push_var $rc
  assign $combo
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

proc probe-big()
  push_var $label
  push_const "Helvetica"
  property_set_handle "font-name", 0
  push_var $label
  push_const "24"
  property_set_handle "font-size", 0
  push_var $button
  push_const "Helvetica"
  property_set_handle "font-name", 0
  push_var $button
  push_const "24"
  property_set_handle "font-size", 0
  push_var $text
  push_const "Helvetica"
  property_set_handle "font-name", 0
  push_var $text
  push_const "24"
  property_set_handle "font-size", 0
  push_var $combo
  push_const "Helvetica"
  property_set_handle "font-name", 0
  push_var $combo
  push_const "24"
  property_set_handle "font-size", 0
  push_const "pair6"
  push_const "6"
  call_link 1, pair
  call_link 2, note
  push_const "pair8"
  push_const "8"
  call_link 1, pair
  call_link 2, note
  push_const "pair9"
  push_const "9"
  call_link 1, pair
  call_link 2, note
  push_const "pair10"
  push_const "10"
  call_link 1, pair
  call_link 2, note
  push_const "big"
  push_const "1"
  call_link 2, note
  return
end

proc probe-quit()
  exit 0
  return
end

bind "default-keys" F9 probe-big
bind "default-keys" F12 probe-quit
)";

// The font name and size of a label, a command button and a text box
// change the text they show: its ink grows with the size; a combo box grows
// to a line of its new font. Showing the controls
// resolved the system colours, which set colour pairs 6, 8, 9 and 10.
TEST(ProbeForms, AControlsFontSizeChangesTheTextItShows) {
  auto p = start({.source = kFontProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("Probe fonts", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  struct Control {
    const char* what;
    int width;
    Window w = 0;
    int before = -1;
  };
  Control controls[] = {{"label", 201}, {"command button", 202}, {"text box", 203}};
  for (Control& c : controls)
    ASSERT_TRUE(xtest::eventually([&] { return (c.w = window_of_width(*p, form, c.width)) != 0; }, 5s)) << c.what;
  // The ink before is read once the form is drawn, not while it paints.
  ASSERT_TRUE(p->server().sync(p->frame()));
  for (Control& c : controls) {
    ASSERT_TRUE(xtest::eventually([&] { return (c.before = ink_rows(p->display(), c.w, 4)) > 0; }, 5s))
        << c.what << " shows its text";
  }
  Window combo = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (combo = window_of_width(*p, form, 204)) != 0; }, 5s)) << "combo box";
  auto height = [&](Window w) {
    XWindowAttributes a{};
    return XGetWindowAttributes(p->display(), w, &a) ? a.height : -1;
  };
  const int combo_before = height(combo);
  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  ASSERT_TRUE(p->wait_note("big")) << p->notes();
  // The combo box is one line of its font high, its parts laid out again.
  int combo_after = -1;
  EXPECT_TRUE(xtest::eventually([&] { return (combo_after = height(combo)) > combo_before + 8; }, 5s))
      << "combo box " << combo_before << " pixels high in the default font, " << combo_after << " at 24 points";
  for (Control& c : controls) {
    int after = -1;
    EXPECT_TRUE(xtest::eventually([&] { return (after = ink_rows(p->display(), c.w, 4)) >= 2 * c.before; }, 5s))
        << c.what << ": ink " << c.before << " rows in the default font, " << after << " at 24 points";
  }
  EXPECT_EQ(p->note("pair8-before"), "16777215 16711680") << p->notes();
  EXPECT_EQ(p->note("pair8"), "16777215 8388608") << p->notes();
  EXPECT_EQ(p->note("pair9"), "16777215 8388608") << p->notes();
  EXPECT_EQ(p->note("pair6"), p->note("pair10")) << p->notes();
  ASSERT_TRUE(p->note("pair6")) << p->notes();
  EXPECT_EQ(p->note("pair6")->rfind("0 ", 0), 0u) << "window text is black: " << *p->note("pair6");
  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  EXPECT_TRUE(p->finish().ended);
}

// Event tables named after a form's controls: "probeform.later" and
// "probeform.okay" exist from the module's link on, before the controls
// are named. F7 on the focused "later" button (the first tab stop) runs its
// table's binding; F12 ends.
constexpr const char* kTableProbe = R"(
proc make(type, parent, caption, x, y, w, h, flags)
  push_var $type
  push_var $parent
  push_var $caption
  push_var $x
  push_var $y
  push_var $w
  push_var $h
  push_var $flags
  create_object 8
  return
end

proc later-key()
  push_const "later-key"
  push_const "1"
  call_link 2, note
  return
end

private control(form, caption, y, name)
  var id
  push_const "5"
  push_var $form
  push_var $caption
  push_const "10"
  push_var $y
  push_const "150"
  push_const "40"
  push_const "64"
  call_link 8, make
  push_var $rc
  assign $id
  push_var $id
  push_var $name
  property_set_handle "name", 0
  push_var $id
  return_value
end

private probe()
  var form
  var okay
  var later
  var made
  push_const "2"
  push_const "2"
  push_const "Probe tables"
  push_const "1500"
  push_const "1500"
  push_const "6000"
  push_const "4500"
  push_const "136"
  call_link 8, make
  push_var $rc
  assign $form
  push_var $form
  push_const "3"
  property_set_handle "scale-mode", 0
  push_var $form
  push_const "probeform"
  property_set_handle "name", 0
  push_var $form
  push_const "Later"
  push_const "60"
  push_const "later"
  call_link 4, control
  assign $later
  push_var $form
  push_const "Okay"
  push_const "10"
  push_const "okay"
  call_link 4, control
  assign $okay
  push_const "later-named"
  push_var $later
  property_get_handle "event-table", 0
  call_link 2, note
  push_event_table table:"probeform.okay"
  assign $made
  push_const "okay-table"
  push_var $made
  call_link 2, note
  push_const "okay-named"
  push_var $okay
  property_get_handle "event-table", 0
  call_link 2, note
  push_const "later-table"
  push_event_table table:"probeform.later"
  call_link 2, note
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

proc probe-quit()
  exit 0
  return
end

bind "probeform.later" F7 later-key
bind "default-keys" F12 probe-quit
)";

// A control named in a named form takes the event table named after the
// two, and its keys run the table's bindings.
TEST(ProbeForms, ControlsTakeTheEventTablesNamedAfterThem) {
  auto p = start({.source = kTableProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  for (const char* name : {"okay", "later"}) {
    const std::optional<std::string> table = p->note(std::string(name) + "-table");
    ASSERT_TRUE(table) << p->notes();
    EXPECT_NE(*table, "0") << p->notes();
    EXPECT_EQ(p->note(std::string(name) + "-named"), table) << name << "\n" << p->notes();
  }
  const Window form = p->wait_window("Probe tables", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  // The click gives the button the focus; the key goes to it.
  Window later = 0;
  ASSERT_TRUE(xtest::eventually(
      [&] {
        for (Window w : p->shown_descendants(form)) {
          XWindowAttributes a{};
          if (XGetWindowAttributes(p->display(), w, &a) && a.width == 150 && a.y == 60) later = w;
        }
        return later != 0;
      },
      5s));
  ASSERT_TRUE(p->server().click(later, 20, 20));
  ASSERT_TRUE(p->keys(later, {"F7"}));
  EXPECT_TRUE(p->wait_note("later-key", 5s)) << p->notes();
  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  EXPECT_TRUE(p->finish().ended);
}

// A form named "menuform" with a menu bar from the resource below; its
// ON-INIT-MENU (table index 547) is bound in the table named after it.
constexpr const char* kFormMenuProbe = R"(
global probe-inits = "0"

proc probe-init-menu()
  incr $probe-inits
  push_const "inits"
  push_var $probe-inits
  call_link 2, note
  return
end

proc probe-quit()
  exit 0
  return
end

private probe()
  var form
  push_const "2"
  push_const "2"
  push_const "Probe menu form"
  push_const "1500"
  push_const "1500"
  push_const "6000"
  push_const "4500"
  push_const "136"
  create_object 8
  push_var $rc
  assign $form
  push_var $form
  push_const "menuform"
  property_set_handle "name", 0
  push_var $form
  push_const "2"
  property_set_handle "border-style", 0
  push_const "probemenu"
  find_index 1
  load_menu 1
  set_object_menu
  push_const "menu"
  push_var $rc
  call_link 2, note
  push_event_table table:"menuform"
  push_const "547"
  push_const "probe-init-menu"
  find_index 1
  set_eventtab_index
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "ready"
  push_const "1"
  call_link 2, note
  return
end

menu "probemenu"
  submenu "&File"
    item "&Quit" "probe-quit"
  end
end

bind "default-keys" F12 probe-quit
)";

// Opening a form's menu bar from the keyboard raises ON-INIT-MENU on the
// form, which runs the binding of the table named after it.
TEST(ProbeForms, AFormsMenuBarRaisesOnInitMenuOnTheForm) {
  auto p = start({.source = kFormMenuProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->notes();
  EXPECT_EQ(p->note("menu"), "0") << p->notes();
  EXPECT_FALSE(p->note("inits")) << "no menu opened yet";
  const Window form = p->wait_window("Probe menu form", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  ASSERT_TRUE(p->keys(form, {"F10", "Down"}));
  EXPECT_TRUE(p->wait_note("inits", 5s)) << p->notes();
  ASSERT_TRUE(p->keys(form, {"Escape", "Escape"}));
  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  EXPECT_TRUE(p->finish().ended);
}

// A form in pixels with two text boxes 60 pixels high: "auto" (x 10, y 10,
// 205 wide) sizes itself, "fixed" (x 10, y 100, 206 wide) has auto-size
// off. F9 gives both 24 points, F8 8 points, F7 notes their heights as the
// macros read them; F12 ends.
constexpr const char* kOneLineProbe = R"(
global auto = "0"
global fixed = "0"
global rounds = "0"

proc make(type, parent, caption, x, y, w, h, flags)
  push_var $type
  push_var $parent
  push_var $caption
  push_var $x
  push_var $y
  push_var $w
  push_var $h
  push_var $flags
  create_object 8
  return
end

private probe()
  var form
  push_const "2"
  push_const "2"
  push_const "Probe one line"
  push_const "1500"
  push_const "1500"
  push_const "6000"
  push_const "4500"
  push_const "136"
  call_link 8, make
  push_var $rc
  assign $form
  push_var $form
  push_const "3"
  property_set_handle "scale-mode", 0
  push_const "3"
  push_var $form
  push_const ""
  push_const "10"
  push_const "10"
  push_const "205"
  push_const "60"
  push_const "64"
  call_link 8, make
  push_var $rc
  assign $auto
  push_var $auto
  push_const "HHHH"
  property_set_handle "text", 0
  push_const "3"
  push_var $form
  push_const ""
  push_const "10"
  push_const "100"
  push_const "206"
  push_const "60"
  push_const "64"
  call_link 8, make
  push_var $rc
  assign $fixed
  push_var $fixed
  push_const "0"
  property_set_handle "auto-size", 0
  push_var $fixed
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

private size(points)
  push_var $auto
  push_const "Helvetica"
  property_set_handle "font-name", 0
  push_var $auto
  push_var $points
  property_set_handle "font-size", 0
  push_var $fixed
  push_const "Helvetica"
  property_set_handle "font-name", 0
  push_var $fixed
  push_var $points
  property_set_handle "font-size", 0
  return
end

proc probe-big()
  push_const "24"
  call_link 1, size
  push_const "big"
  push_const "1"
  call_link 2, note
  return
end

proc probe-small()
  push_const "8"
  call_link 1, size
  push_const "small"
  push_const "1"
  call_link 2, note
  return
end

proc probe-heights()
  incr $rounds
  push_const "heights"
  push_var $rounds
  concat
  push_var $auto
  property_get_handle "height", 0
  push_const " "
  concat
  push_var $fixed
  property_get_handle "height", 0
  concat
  call_link 2, note
  return
end

proc probe-quit()
  exit 0
  return
end

bind "default-keys" F9 probe-big
bind "default-keys" F8 probe-small
bind "default-keys" F7 probe-heights
bind "default-keys" F12 probe-quit
)";

// A one-line text box that sizes itself takes the height of a line of its
// new font when the font changes, and keeps its place and width; one with
// auto-size off keeps its height. The macros read the heights the screen
// shows.
TEST(ProbeForms, AnAutoSizedTextBoxIsOneLineOfItsNewFontHigh) {
  auto p = start({.source = kOneLineProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("Probe one line", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Window autow = 0, fixedw = 0;
  ASSERT_TRUE(xtest::eventually([&] { return (autow = window_of_width(*p, form, 205)) != 0; }, 5s));
  ASSERT_TRUE(xtest::eventually([&] { return (fixedw = window_of_width(*p, form, 206)) != 0; }, 5s));
  struct Geometry {
    int x = -1, y = -1, width = -1, height = -1;
  };
  auto geometry = [&](Window w) {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(p->display(), w, &a)) return Geometry{};
    return Geometry{a.x, a.y, a.width, a.height};
  };
  int rounds = 0;
  auto heights_noted = [&](const Geometry& a, const Geometry& f) {
    const std::string key = "heights" + std::to_string(++rounds);
    if (!p->keys(p->frame(), {"F7"}) || !p->wait_note(key, 5s)) return false;
    EXPECT_EQ(p->note(key), std::to_string(a.height) + " " + std::to_string(f.height)) << p->notes();
    return true;
  };

  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  ASSERT_TRUE(p->wait_note("big")) << p->notes();
  Geometry big{}, fixed{};
  // Text drawn at 24 points needs more than the 8-point line of the last
  // step; the fixed box shows both without changing.
  EXPECT_TRUE(xtest::eventually([&] { return (big = geometry(autow)).height > 24 && big.height != 60; }, 5s))
      << "auto-size box " << big.height << " pixels high at 24 points";
  fixed = geometry(fixedw);
  EXPECT_EQ(fixed.height, 60);
  EXPECT_EQ(big.x, 10);
  EXPECT_EQ(big.y, 10);
  EXPECT_EQ(big.width, 205);
  ASSERT_TRUE(heights_noted(big, fixed)) << p->notes();

  ASSERT_TRUE(p->keys(p->frame(), {"F8"}));
  ASSERT_TRUE(p->wait_note("small")) << p->notes();
  Geometry small{};
  EXPECT_TRUE(xtest::eventually([&] { return (small = geometry(autow)).height < big.height; }, 5s))
      << "auto-size box " << small.height << " pixels high at 8 points, " << big.height << " at 24";
  EXPECT_GT(small.height, 8);
  fixed = geometry(fixedw);
  EXPECT_EQ(fixed.height, 60);
  EXPECT_EQ(small.x, 10);
  EXPECT_EQ(small.y, 10);
  EXPECT_EQ(small.width, 205);
  ASSERT_TRUE(heights_noted(small, fixed)) << p->notes();

  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  EXPECT_TRUE(p->finish().ended);
}

// A key bound in a form's own table that runs the exit built-in ends the
// editor, though no editor window took the key.
TEST(ProbeForms, AFormsKeyThatLeavesEndsTheEditor) {
  auto p = start({.source = R"(
proc probe-quit()
  exit 0
  return
end

table "quitform"
  F12 probe-quit
end

private probe()
  var form
  push_const "2"
  push_const "2"
  push_const "Probe quit form"
  push_const "1500"
  push_const "1500"
  push_const "6000"
  push_const "4500"
  push_const "136"
  create_object 8
  push_var $rc
  assign $form
  push_var $form
  push_const "quitform"
  property_set_handle "name", 0
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "ready"
  push_const "1"
  call_link 2, note
  return
end
)"});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->notes();
  const Window form = p->wait_window("Probe quit form", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  ASSERT_TRUE(p->keys(form, {"F12"}));
  const ProbeResult r = p->finish(10s);
  EXPECT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.status, 0) << r.describe();
}

}  // namespace
