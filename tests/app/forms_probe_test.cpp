// Forms and controls that a macro builds in the shipped editor: what their
// properties change on the screen.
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

// Rows of w, inside a margin, that hold a black pixel: the height of the
// text's ink (-1 when the window cannot be read).
int ink_rows(Display* d, Window w, int margin) {
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.width <= 2 * margin || a.height <= 2 * margin) return -1;
  const xtest::Image im = xtest::try_read_image(d, w, margin, margin, a.width - 2 * margin, a.height - 2 * margin);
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

// A form in pixels with a label, a command button and a text box, each
// showing "HHHH", and a combo box, told apart by their widths (201, 202,
// 203, 204). F9 gives all four Helvetica at 24 points; F12 ends.
const std::string kFontProbe = R"(
global label = "0"
global button = "0"
global text = "0"
global combo = "0"

)" + probe::make_proc() + R"(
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
)" + probe::make_form({.caption = "Probe fonts"}) +
                               R"(  push_const "8"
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

)" + probe::quit_proc() + R"(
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
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

// Event tables named after a form's controls: "probeform.later" and
// "probeform.okay" exist from the module's link on, before the controls
// are named. F7 on the focused "later" button (the first tab stop) runs its
// table's binding; F12 ends.
const std::string kTableProbe = probe::make_proc() + R"(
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
)" + probe::make_form({.caption = "Probe tables"}) +
                                R"(  push_var $form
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

)" + probe::quit_proc() + R"(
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
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

// A form named "menuform" with a menu bar from the resource below; its
// ON-INIT-MENU is bound in the table named after it.
const std::string kFormMenuProbe = R"(
global probe-inits = "0"

proc probe-init-menu()
  incr $probe-inits
  push_const "inits"
  push_var $probe-inits
  call_link 2, note
  return
end

)" + probe::quit_proc() + R"(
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
)" + probe::bind_event("menuform", "ON-INIT-MENU", "probe-init-menu") +
                                   R"(  push_var $form
  push_const "1"
  property_set_handle "visible", 0
)" + probe::note_ready() + R"(  return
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
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

// A form's menu bar runs the command of the item chosen from it, with the
// form as the current object.
TEST(ProbeForms, AnItemChosenFromAFormsMenuBarRunsItsCommandOnTheForm) {
  std::string source = kFormMenuProbe;
  const std::string item = "    item \"&Quit\" \"probe-quit\"\n";
  const size_t at = source.find(item);
  ASSERT_NE(at, std::string::npos);
  source.replace(at, item.size(), "    item \"&Go\" \"probe-chosen\"\n" + item);
  source += R"(
command probe-chosen()
  push_const "chosen"
  property_get_current "name"
  call_link 2, note
  return
end
)";
  auto p = start({.source = source});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->notes();
  const Window form = p->wait_window("Probe menu form", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  ASSERT_TRUE(p->keys(form, {"F10", "Down", "Return"}));
  EXPECT_EQ(p->wait_note("chosen", 5s), "menuform") << p->notes();
  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

// A form in pixels with two text boxes asked to be 60 pixels high: "auto"
// (x 10, y 10, 205 wide) sizes itself, "fixed" (x 10, y 100, 206 wide) has
// auto-size turned off once made. F9 gives both 24 points, F8 8 points, F7 notes their heights as the
// macros read them; F12 ends.
const std::string kOneLineProbe = R"(
global auto = "0"
global fixed = "0"
global rounds = "0"

)" + probe::make_proc() + R"(
private probe()
  var form
)" + probe::make_form({.caption = "Probe one line"}) +
                                  R"(  push_const "3"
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

)" + probe::quit_proc() + R"(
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

  // Both boxes were made with auto-size on, one line of the default font
  // high whatever they asked for; the fixed one keeps that height. Read
  // once the editor has sized and drawn them.
  ASSERT_TRUE(p->server().sync(p->frame()));
  const int made = geometry(fixedw).height;
  EXPECT_GT(made, 0);
  EXPECT_LT(made, 60);
  EXPECT_EQ(geometry(autow).height, made);

  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  ASSERT_TRUE(p->wait_note("big")) << p->notes();
  ASSERT_TRUE(p->server().sync(p->frame()));
  Geometry big{}, fixed{};
  // Text drawn at 24 points needs more than the 8-point line of the last
  // step; the fixed box shows both without changing.
  EXPECT_TRUE(xtest::eventually([&] { return (big = geometry(autow)).height > 24 && big.height != made; }, 5s))
      << "auto-size box " << big.height << " pixels high at 24 points";
  fixed = geometry(fixedw);
  EXPECT_EQ(fixed.height, made);
  EXPECT_EQ(big.x, 10);
  EXPECT_EQ(big.y, 10);
  EXPECT_EQ(big.width, 205);
  ASSERT_TRUE(heights_noted(big, fixed)) << p->notes();

  ASSERT_TRUE(p->keys(p->frame(), {"F8"}));
  ASSERT_TRUE(p->wait_note("small")) << p->notes();
  ASSERT_TRUE(p->server().sync(p->frame()));
  Geometry small{};
  EXPECT_TRUE(xtest::eventually([&] { return (small = geometry(autow)).height < big.height; }, 5s))
      << "auto-size box " << small.height << " pixels high at 8 points, " << big.height << " at 24";
  EXPECT_GT(small.height, 8);
  fixed = geometry(fixedw);
  EXPECT_EQ(fixed.height, made);
  EXPECT_EQ(small.x, 10);
  EXPECT_EQ(small.y, 10);
  EXPECT_EQ(small.width, 205);
  ASSERT_TRUE(heights_noted(small, fixed)) << p->notes();

  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

// Six columns of a label and a text box, each showing "HHHH" in Helvetica
// at 24 points once shown, bold as controls start: then F9 takes bold from
// the second column, gives the third italic, the fourth underline, the
// fifth strike-out, and empties the sixth's face name. Labels are 131..136 pixels wide, text boxes 141..146;
// a command button made first takes the focus, so no caret blinks in them.
std::string style_probe() {
  std::string s = probe::make_proc() + R"(
private helvetica(id)
  push_var $id
  push_const "Helvetica"
  property_set_handle "font-name", 0
  push_var $id
  push_const "24"
  property_set_handle "font-size", 0
  return
end
)";
  for (int k = 0; k < 6; ++k)
    s += "global label" + std::to_string(k) + " = \"0\"\nglobal text" + std::to_string(k) + " = \"0\"\n";
  s += R"(
private probe()
  var form
)" + probe::make_form({.caption = "Probe styles", .x = "300", .width = "14100", .height = "3600"}) +
       R"(  push_const "5"
  push_var $form
  push_const "Ok"
  push_const "10"
  push_const "160"
  push_const "129"
  push_const "30"
  push_const "64"
  call_link 8, make
)";
  for (int k = 0; k < 6; ++k) {
    const std::string x = std::to_string(10 + 150 * k), n = std::to_string(k);
    s += "  push_const \"8\"\n  push_var $form\n  push_const \"HHHH\"\n  push_const \"" + x +
         "\"\n  push_const \"10\"\n  push_const \"" + std::to_string(131 + k) +
         "\"\n  push_const \"60\"\n  push_const \"64\"\n  call_link 8, make\n  push_var $rc\n  assign $label" + n +
         "\n  push_var $label" + n + "\n  call_link 1, helvetica\n";
    s += "  push_const \"3\"\n  push_var $form\n  push_const \"\"\n  push_const \"" + x +
         "\"\n  push_const \"90\"\n  push_const \"" + std::to_string(141 + k) +
         "\"\n  push_const \"60\"\n  push_const \"64\"\n  call_link 8, make\n  push_var $rc\n  assign $text" + n +
         "\n  push_var $text" + n + "\n  push_const \"HHHH\"\n  property_set_handle \"text\", 0\n  push_var $text" + n +
         "\n  call_link 1, helvetica\n";
  }
  s += R"(
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end

proc probe-style()
)";
  // Controls start bold: the bold column takes it away.
  const char* props[] = {"font-bold", "font-italic", "font-underline", "font-strikeout"};
  for (int k = 1; k < 5; ++k)
    for (const char* c : {"label", "text"})
      s += "  push_var $" + std::string(c) + std::to_string(k) + "\n  push_const \"" + (k == 1 ? "0" : "1") +
           "\"\n  property_set_handle \"" + props[k - 1] + "\", 0\n";
  for (const char* c : {"label", "text"})
    s += "  push_var $" + std::string(c) + "5\n  push_const \"\"\n  property_set_handle \"font-name\", 0\n";
  s += R"(  push_const "styled"
  push_const "1"
  call_link 2, note
  return
end

)" + probe::quit_proc() +
       R"(
bind "default-keys" F9 probe-style
bind "default-keys" F12 probe-quit
)";
  return s;
}

// The black ink of a window inside a margin: its rows, the leftmost ink
// of its first and last rows, the longest run of black in a row, and the
// rows that hold the runs at least `wide` pixels long.
struct FormInk {
  int pixels = 0, first = -1, last = -1, left_top = -1, left_bottom = -1, longest = 0;
  std::vector<int> wide_rows;
};

std::optional<FormInk> read_ink(Display* d, Window w, int margin, int wide) {
  XWindowAttributes a{};
  if (!w || !XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width <= 2 * margin ||
      a.height <= 2 * margin)
    return std::nullopt;
  // A window being laid out again may reach past its parent for a moment:
  // that read fails, and the caller reads again.
  const xtest::Image image = xtest::try_read_image(d, w, margin, margin, a.width - 2 * margin, a.height - 2 * margin);
  XImage* im = image.get();
  if (!im) return std::nullopt;
  FormInk ink;
  for (int y = 0; y < im->height; ++y) {
    int left = -1, run = 0, row_longest = 0;
    for (int x = 0; x < im->width; ++x) {
      if ((XGetPixel(im, x, y) & 0xFFFFFF) != 0) {
        run = 0;
        continue;
      }
      ++ink.pixels;
      if (left < 0) left = x;
      row_longest = std::max(row_longest, ++run);
    }
    if (left < 0) continue;
    if (ink.first < 0) ink.first = y, ink.left_top = left;
    ink.last = y, ink.left_bottom = left;
    ink.longest = std::max(ink.longest, row_longest);
    if (row_longest >= wide) ink.wide_rows.push_back(y);
  }
  return ink;
}

// Each font property of a label and a text box changes the text it shows
// once set: bold off thins the strokes, italic slants them, underline adds a
// line below the letters and strike-out one through them; a control whose
// face name is emptied draws in the default font again.
TEST(ProbeForms, EachFontStyleChangesTheTextAControlShows) {
  auto p = start({.source = style_probe()});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("Probe styles", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  struct Column {
    const char* what;
    Window label = 0, text = 0;
  };
  Column cols[] = {{"plain"}, {"bold"}, {"italic"}, {"underline"}, {"strike-out"}, {"no face name"}};
  for (int k = 0; k < 6; ++k) {
    ASSERT_TRUE(xtest::eventually([&] { return (cols[k].label = window_of_width(*p, form, 131 + k)) != 0; }, 5s))
        << cols[k].what << " label";
    ASSERT_TRUE(xtest::eventually([&] { return (cols[k].text = window_of_width(*p, form, 141 + k)) != 0; }, 5s))
        << cols[k].what << " text box";
  }
  ASSERT_TRUE(p->server().sync(p->frame()));
  // Before the styles every column shows the plain text.
  for (int type = 0; type < 2; ++type) {
    const char* kind = type ? "text box" : "label";
    auto win = [&](const Column& c) { return type ? c.text : c.label; };
    std::optional<FormInk> plain;
    ASSERT_TRUE(xtest::eventually(
        [&] { return (plain = read_ink(p->display(), win(cols[0]), 4, 1000)) && plain->pixels > 0; }, 5s))
        << kind << " shows its text";
    for (int k = 1; k < 6; ++k) {
      std::optional<FormInk> now;
      EXPECT_TRUE(xtest::eventually(
          [&] { return (now = read_ink(p->display(), win(cols[k]), 4, 1000)) && now->pixels == plain->pixels; }, 5s))
          << kind << " " << cols[k].what << " before: " << (now ? now->pixels : -1) << " black pixels, plain "
          << plain->pixels;
    }
  }
  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  ASSERT_TRUE(p->wait_note("styled")) << p->notes();
  ASSERT_TRUE(p->server().sync(p->frame()));
  for (int type = 0; type < 2; ++type) {
    const char* kind = type ? "text box" : "label";
    auto win = [&](const Column& c) { return type ? c.text : c.label; };
    std::optional<FormInk> plain;
    ASSERT_TRUE(
        xtest::eventually([&] { return (plain = read_ink(p->display(), win(cols[0]), 4, 1000)).has_value(); }, 5s));
    const int width_of_text = 4 * plain->longest;  // an H's bar is under a quarter of "HHHH"
    auto styled = [&](int k, const std::function<bool(const FormInk&)>& shows) {
      std::optional<FormInk> now;
      const bool ok = xtest::eventually(
          [&] { return (now = read_ink(p->display(), win(cols[k]), 4, width_of_text * 3 / 4)) && shows(*now); }, 5s);
      EXPECT_TRUE(ok) << kind << " " << cols[k].what << ": " << (now ? now->pixels : -1) << " pixels in rows "
                      << (now ? now->first : -1) << ".." << (now ? now->last : -1) << ", left "
                      << (now ? now->left_top : -1) << "/" << (now ? now->left_bottom : -1) << ", longest run "
                      << (now ? now->longest : -1) << "; plain " << plain->pixels << " in " << plain->first << ".."
                      << plain->last << ", longest run " << plain->longest;
    };
    styled(1, [&](const FormInk& i) { return i.pixels > 0 && i.pixels < plain->pixels * 4 / 5; });
    styled(2,
           [&](const FormInk& i) { return i.left_top - i.left_bottom >= 2 && plain->left_top == plain->left_bottom; });
    styled(3, [&](const FormInk& i) {
      return i.last > plain->last && !i.wide_rows.empty() && i.wide_rows.back() > plain->last;
    });
    styled(4, [&](const FormInk& i) {
      return std::any_of(i.wide_rows.begin(), i.wide_rows.end(),
                         [&](int y) { return y > plain->first && y < plain->last; });
    });
    styled(5,
           [&](const FormInk& i) { return i.pixels > 0 && i.last - i.first < (plain->last - plain->first) * 2 / 3; });
  }
  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  EXPECT_TRUE(p->finish().ended);
}

// A form in design mode (saved, then shown again with "E") holding a
// command button at (100,100) 120x60 of its client, not selected. F9
// selects the button through its "selected" property, F8 takes it back.
const std::string kSelectProbe = R"(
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

)" + probe::quit_proc() + R"(
bind "default-keys" F9 probe-select
bind "default-keys" F8 probe-unselect
bind "default-keys" F12 probe-quit

private probe()
  var form
  var saved
  var design
  push_const "2"
  push_const "2"
  push_const "Probe selection"
  push_const "1500"
  push_const "1500"
  push_const "6000"
  push_const "4500"
  push_const "136"
  create_object 8
  push_var $rc
  assign $form
  push_var $form
  push_const "3"
  property_set_handle "scale-mode", 0
  push_var $form
  push_const "selform"
  property_set_handle "name", 0
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_var $form
  activate_window
  save_form
  assign $saved
  push_var $form
  push_const "0"
  property_set_handle "visible", 0
  push_var $saved
  push_const ""
  push_const "E"
  show_form 3
  assign $design
  push_const "5"
  push_var $design
  push_const ""
  push_const "100"
  push_const "100"
  push_const "120"
  push_const "60"
  push_const "64"
  create_object 8
  push_var $rc
  assign $button
  push_const "ready"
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
  Window button = 0;
  ASSERT_TRUE(xtest::eventually(
      [&] {
        for (Window w : p->shown_descendants(form)) {
          XWindowAttributes a{};
          if (XGetWindowAttributes(d, w, &a) && a.x == 100 && a.y == 100 && a.width == 120) button = w;
        }
        return button != 0;
      },
      5s));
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
  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  EXPECT_TRUE(p->finish().ended);
}

// A 24-bit bitmap file with a 40-byte header: w x h pixels, column x of
// colour(x) (0xRRGGBB).
std::string bitmap_file(int w, int h, const std::function<unsigned(int)>& colour) {
  const int row = (w * 3 + 3) / 4 * 4;
  const int size = 54 + row * h;
  std::string b(static_cast<size_t>(size), '\0');
  auto put = [&](int at, unsigned v, int n) {
    for (int i = 0; i < n; ++i) b[static_cast<size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  b[0] = 'B', b[1] = 'M';
  put(2, static_cast<unsigned>(size), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<unsigned>(w), 4);
  put(22, static_cast<unsigned>(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  put(34, static_cast<unsigned>(row * h), 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) put(54 + y * row + 3 * x, colour(x), 3);  // blue, green, red: 0xRRGGBB little-endian
  return b;
}

// Picture resources read from files in the shipped editor, shown by images
// (which have no window). A bitmap file becomes a picture; a file that is no
// picture (no "BM") is refused with -2551. An image given the picture and then told
// to size itself takes the picture's size; one showing a strip of three
// frames (red, green, blue) is a third as wide and shows the frame its
// value names. The names have a directory part, so the macro path is not
// searched. The form is in pixels: the images at (20,20) and (100,20); F9
// sets the strip's value to 2, F8 gives the red image a border, which
// sizes it again a pixel larger on each side.
const std::string kPictureProbe = R"(
global strip = "0"
global image = "0"
global pform = "0"
global bands_pic = "0"

proc make-image(form, x, picture, frames)
  var id
  push_const "15"
  push_var $form
  push_const ""
  push_var $x
  push_const "20"
  push_const "60"
  push_const "60"
  push_const "64"
  create_object 8
  push_var $rc
  assign $id
  push_var $id
  push_var $picture
  property_set_handle "picture", 0
  push_var $id
  push_var $frames
  property_set_handle "frames", 0
  push_var $id
  push_const "1"
  property_set_handle "auto-size", 0
  push_var $id
  return_value
end

private size(id)
  push_var $id
  property_get_handle "width", 0
  push_const "x"
  concat
  push_var $id
  property_get_handle "height", 0
  concat
  return_value
end

proc probe-value()
  push_var $strip
  push_const "2"
  property_set_handle "value", 0
  push_const "value"
  push_const "2"
  call_link 2, note
  return
end

)" + probe::quit_proc() + R"(
proc probe-border()
  push_var $image
  push_const "1"
  property_set_handle "border-style", 0
  push_const "bordered"
  push_var $image
  call_link 1, size
  call_link 2, note
  return
end

bind "default-keys" F9 probe-value
bind "default-keys" F8 probe-border
bind "default-keys" F12 probe-quit

private probe()
  var form
  var red
  var bands
  push_const "./red.bmp"
  push_const "256"
  insert_name 2
  assign $red
  push_const "pic-rc"
  push_var $rc
  call_link 2, note
  push_const "./bands.bmp"
  push_const "256"
  insert_name 2
  assign $bands
  push_const "./notes.txt"
  push_const "256"
  insert_name 2
  pop
  push_const "text-rc"
  push_var $rc
  call_link 2, note
  push_const "2"
  push_const "2"
  push_const "Probe picture"
  push_const "1500"
  push_const "1500"
  push_const "4500"
  push_const "3000"
  push_const "136"
  create_object 8
  push_var $rc
  assign $form
  push_var $form
  assign $pform
  push_var $bands
  assign $bands_pic
  push_var $form
  push_const "3"
  property_set_handle "scale-mode", 0
  push_var $form
  push_const "20"
  push_var $red
  push_const "1"
  call_link 4, make-image
  assign $image
  push_const "size"
  push_var $image
  call_link 1, size
  call_link 2, note
  push_var $form
  push_const "100"
  push_var $bands
  push_const "3"
  call_link 4, make-image
  assign $strip
  push_var $strip
  push_const "1"
  property_set_handle "value", 0
  push_const "strip-size"
  push_var $strip
  call_link 1, size
  call_link 2, note
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
  push_const "shown"
  push_const "1"
  call_link 2, note
  return
end
)";

TEST(ProbeForms, APictureReadFromABitmapFileShowsInAnImage) {
  auto bands = [](int x) { return x < 10 ? 0xFF0000u : x < 20 ? 0x00FF00u : 0x0000FFu; };
  auto p = start({.source = kPictureProbe,
                  .files = {{"red.bmp", bitmap_file(12, 8, [](int) { return 0xFF0000u; })},
                            {"bands.bmp", bitmap_file(30, 8, bands)},
                            {"notes.txt", "not a picture\n"}}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  EXPECT_EQ(p->note("pic-rc"), "0") << p->notes();
  EXPECT_EQ(p->note("text-rc"), "-2551") << p->notes();
  EXPECT_EQ(p->note("size"), "12x8") << "auto-size takes the picture's size\n" << p->notes();
  EXPECT_EQ(p->note("strip-size"), "10x8") << "one frame of three\n" << p->notes();
  const Window form = p->wait_window("Probe picture", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  // The images have no window: their pixels are in the form's client, the
  // largest window below the form.
  Window client = 0;
  int best = -1;
  for (Window w : p->shown_descendants(form)) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(p->display(), w, &a) && a.width * a.height > best) best = a.width * a.height, client = w;
  }
  ASSERT_NE(client, 0u);
  auto pixels_of = [&](int x, unsigned long colour) {
    const std::vector<unsigned long> box = box_pixels(p->display(), client, x - 10, 10, 40, 30);
    return static_cast<int>(std::count(box.begin(), box.end(), colour));
  };
  int n = -1;
  EXPECT_TRUE(xtest::eventually([&] { return (n = pixels_of(20, 0xFF0000ul)) == 12 * 8; }, 5s))
      << n << " red pixels where the 12x8 picture shows";
  EXPECT_TRUE(xtest::eventually(
      [&] { return (n = pixels_of(100, 0x00FF00ul)) == 10 * 8 && pixels_of(100, 0xFF0000ul) == 0; }, 5s))
      << n << " green pixels where the strip's second frame shows";
  ASSERT_TRUE(p->keys(p->frame(), {"F9"}));
  ASSERT_TRUE(p->wait_note("value")) << p->notes();
  EXPECT_TRUE(xtest::eventually(
      [&] { return (n = pixels_of(100, 0x0000FFul)) == 10 * 8 && pixels_of(100, 0x00FF00ul) == 0; }, 5s))
      << n << " blue pixels once the value names the third frame";
  ASSERT_TRUE(p->keys(p->frame(), {"F8"}));
  EXPECT_EQ(p->wait_note("bordered"), "14x10") << p->notes();
  // The frame is drawn first and the picture over it from the top-left
  // corner (no inset outside the designer): the frame shows on the right
  // and at the bottom.
  EXPECT_TRUE(xtest::eventually([&] { return (n = pixels_of(20, 0xFF0000ul)) == 12 * 8; }, 5s)) << n << " red pixels";
  EXPECT_TRUE(xtest::eventually([&] { return (n = pixels_of(20, 0x000000ul)) >= 14 + 10 - 1; }, 5s))
      << n << " black pixels of the border";
  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  EXPECT_TRUE(p->finish().ended);
}

// Keys of a second probe on the picture form: F7 stretches the strip image
// over 40 x 24 pixels with its second frame shown; F6 adds a picture box
// 30 x 16 pixels showing the strip's third frame stretched.
constexpr const char* kPictureFramesKeys = R"(
proc probe-stretch()
  push_var $strip
  push_const "0"
  property_set_handle "auto-size", 0
  push_var $strip
  push_const "1"
  property_set_handle "stretch", 0
  push_var $strip
  push_const "40"
  property_set_handle "width", 0
  push_var $strip
  push_const "24"
  property_set_handle "height", 0
  push_var $strip
  push_const "1"
  property_set_handle "value", 0
  push_const "stretched"
  push_var $strip
  call_link 1, size
  call_link 2, note
  return
end

proc probe-box()
  var box
  push_const "14"
  push_var $pform
  push_const ""
  push_const "160"
  push_const "20"
  push_const "30"
  push_const "16"
  push_const "64"
  create_object 8
  push_var $rc
  assign $box
  push_var $box
  push_const "0"
  property_set_handle "border-style", 0
  push_var $box
  push_const "0"
  property_set_handle "auto-size", 0
  push_var $box
  push_const "1"
  property_set_handle "stretch", 0
  push_var $box
  push_var $bands_pic
  property_set_handle "picture", 0
  push_var $box
  push_const "3"
  property_set_handle "frames", 0
  push_var $box
  push_const "2"
  property_set_handle "value", 0
  push_const "box"
  push_var $box
  call_link 1, size
  call_link 2, note
  return
end

bind "default-keys" F7 probe-stretch
bind "default-keys" F6 probe-box
)";

// A stretched frame of a strip shows only that frame's colours, scaled to
// the whole object: in an image control and in a picture box.
TEST(ProbeForms, AStretchedFrameOfAPictureStripShowsOnlyThatFrame) {
  auto bands = [](int x) { return x < 10 ? 0xFF0000u : x < 20 ? 0x00FF00u : 0x0000FFu; };
  auto p = start({.source = std::string(kPictureProbe) + kPictureFramesKeys,
                  .files = {{"red.bmp", bitmap_file(12, 8, [](int) { return 0xFF0000u; })},
                            {"bands.bmp", bitmap_file(30, 8, bands)},
                            {"notes.txt", "not a picture\n"}}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("shown")) << p->notes();
  const Window form = p->wait_window("Probe picture", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  Window client = 0;
  int best = -1;
  for (Window w : p->shown_descendants(form)) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(p->display(), w, &a) && a.width * a.height > best) best = a.width * a.height, client = w;
  }
  ASSERT_NE(client, 0u);
  // Colours in a box around an object at (x, 20), 20 pixels to spare.
  auto count = [&](int x, unsigned long colour) {
    const std::vector<unsigned long> box = box_pixels(p->display(), client, x - 10, 10, 60, 44);
    return static_cast<int>(std::count(box.begin(), box.end(), colour));
  };
  ASSERT_TRUE(p->keys(p->frame(), {"F7"}));
  EXPECT_EQ(p->wait_note("stretched"), "40x24") << p->notes();
  int n = -1;
  EXPECT_TRUE(xtest::eventually(
      [&] { return (n = count(100, 0x00FF00ul)) == 40 * 24 && count(100, 0xFF0000ul) + count(100, 0x0000FFul) == 0; },
      5s))
      << n << " green pixels; red " << count(100, 0xFF0000ul) << ", blue " << count(100, 0x0000FFul)
      << ": the second frame alone over 40 x 24";
  ASSERT_TRUE(p->keys(p->frame(), {"F6"}));
  EXPECT_EQ(p->wait_note("box"), "30x16") << p->notes();
  EXPECT_TRUE(xtest::eventually(
      [&] { return (n = count(160, 0x0000FFul)) == 30 * 16 && count(160, 0xFF0000ul) + count(160, 0x00FF00ul) == 0; },
      5s))
      << n << " blue pixels; red " << count(160, 0xFF0000ul) << ", green " << count(160, 0x00FF00ul)
      << ": the third frame alone over the picture box";
  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  EXPECT_TRUE(p->finish().ended);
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
  const std::string source = R"(
global form = "0"
global check = "0"
global one = "0"
global two = "0"

proc make(type, parent, caption, x, y)
  push_var $type
  push_var $parent
  push_var $caption
  push_var $x
  push_var $y
  push_const "100"
  push_const "30"
  push_const "64"
  create_object 8
  return
end

private probe()
  push_const "2"
  push_const "2"
  push_const "Probe setters"
  push_const "1500"
  push_const "1500"
  push_const "6000"
  push_const "4500"
  push_const "136"
  create_object 8
  push_var $rc
  assign $form
  push_var $form
  push_const "3"
  property_set_handle "scale-mode", 0
  push_const "4"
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
)" + body + R"(  push_const "done"
  push_const "1"
  call_link 2, note
  exit 0
  return
end
)";
  auto p = start({.source = source});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_EQ(r.note("done"), "1") << r.describe();
  for (const Case& c : cases) EXPECT_EQ(r.note(c.key), c.want) << c.key << "\n" << r.describe();
}

// A key bound in a form's own table that runs the exit built-in ends the
// editor, though no editor window took the key.
TEST(ProbeForms, AFormsKeyThatLeavesEndsTheEditor) {
  auto p = start({.source = "\n" + probe::quit_proc() + R"(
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
)" + probe::note_ready() + R"(  return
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

// A form template with two command buttons, "one" and "two" (tab stops 1
// and 2), whose event tables log the creation events: show_form's
// arguments go to ON-CREATE, ON-RESIZE comes twice (made "0", placed
// "1"), ON-CREATE2 last; the
// buttons get theirs before the form. A form ("evgone") that its ON-CREATE
// closes gets its destruction events (a macro closed it) and no more
// creation events. Tab on a free-standing form
// moves the focus through the dialog manager's table ("-ainh-dlg-manager"
// of the default macros): "two" then raises ON-GOT-FOCUS.
const std::string kEventsProbe = R"probe(
global log = ""

form "evform"
  prop caption "Probe events"
  prop scale-mode 3
  prop left 1500
  prop top 1500
  prop width 4500
  prop height 3000
  control command "one"
    prop caption "One"
    prop left 10
    prop top 10
    prop width 80
    prop height 28
    prop tab-index 1
  end
  control command "two"
    prop caption "Two"
    prop left 10
    prop top 50
    prop width 80
    prop height 28
    prop tab-index 2
  end
end

form "evgone"
  prop caption "Probe gone"
  prop scale-mode 3
  prop width 3000
  prop height 2000
end

private add(what)
  push_var $log
  push_var $what
  concat
  push_const " "
  concat
  assign $log
  return
end

proc ev-create()
  push_const "create("
  push_const "1"
  arg 1
  concat
  push_const ","
  concat
  push_const "2"
  arg 1
  concat
  push_const ")"
  concat
  call_link 1, add
  return
end

proc ev-resize(flag)
  push_const "resize"
  push_var $flag
  concat
  call_link 1, add
  return
end

proc ev-create2()
  push_const "create2"
  call_link 1, add
  return
end

proc one-create()
  push_const "one-create"
  call_link 1, add
  return
end

proc gone-create()
  push_const "gone-create"
  call_link 1, add
  object_show 0
  return
end

proc gone-destroy()
  push_const "gone-destroy"
  call_link 1, add
  return
end

proc gone-destroy2()
  push_const "gone-destroy2"
  call_link 1, add
  return
end

proc gone-other()
  push_const "gone-other"
  call_link 1, add
  return
end

proc two-focus()
  push_const "two-focus"
  push_const "1"
  call_link 2, note
  return
end

)probe" + probe::quit_proc() + R"probe(
private probe()
)probe" + probe::bind_event("evform", "ON-CREATE", "ev-create") +
                                 probe::bind_event("evform", "ON-RESIZE", "ev-resize") +
                                 probe::bind_event("evform", "ON-CREATE2", "ev-create2") +
                                 probe::bind_event("evform.one", "ON-CREATE", "one-create") +
                                 probe::bind_event("evform.two", "ON-GOT-FOCUS", "two-focus") +
                                 R"probe(  push_object form2:"evform"
  push_const ""
  push_const ""
  push_const "alpha"
  push_const "beta"
  show_form 5
  pop
  push_const "log"
  push_var $log
  call_link 2, note
  push_const ""
  assign $log
)probe" + probe::bind_event("evgone", "ON-CREATE", "gone-create") +
                                 probe::bind_event("evgone", "ON-RESIZE", "gone-other") +
                                 probe::bind_event("evgone", "ON-CREATE2", "gone-other") +
                                 probe::bind_event("evgone", "ON-DESTROY", "gone-destroy") +
                                 probe::bind_event("evgone", "ON-DESTROY2", "gone-destroy2") +
                                 R"probe(  push_object form2:"evgone"
  show_form 1
  pop
  push_const "gone-log"
  push_var $log
  call_link 2, note
  return
end

bind "default-keys" F12 probe-quit
)probe";

TEST(ProbeForms, AShownFormRaisesItsCreationEventsAndTabMovesThroughTheDialogManager) {
  auto p = start({.source = kEventsProbe});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->wait_note("log"), "one-create create(alpha,beta) resize0 resize1 create2 ") << p->notes();
  EXPECT_EQ(p->wait_note("gone-log"), "gone-create gone-destroy gone-destroy2 ")
      << "a form closed by its ON-CREATE gets no more\n"
      << p->notes();
  const Window form = p->wait_window("Probe events", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  EXPECT_FALSE(p->note("two-focus")) << "the first tab stop, one, has the focus";
  ASSERT_TRUE(p->keys(form, {"Tab"}));
  EXPECT_TRUE(p->wait_note("two-focus", 5s)) << p->notes();
  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

// A form with a text box "tb" (pixels, 10,10 200x28) whose ON-CHANGE
// notes how many changes came and the box's text.
const std::string kTextBoxProbe = R"probe(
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

)probe" + probe::quit_proc() + R"probe(
proc probe-save-quit()
  save 0
  exit 0
  return
end

private probe()
  var form
  push_const "2"
  push_const "2"
  push_const "Probe text box"
  push_const "1500"
  push_const "1500"
  push_const "4500"
  push_const "3000"
  push_const "136"
  create_object 8
  push_var $rc
  assign $form
  push_var $form
  push_const "3"
  property_set_handle "scale-mode", 0
  push_var $form
  push_const "tbform"
  property_set_handle "name", 0
  push_const "3"
  push_var $form
  push_const ""
  push_const "10"
  push_const "10"
  push_const "200"
  push_const "28"
  push_const "64"
  create_object 8
  push_var $rc
  assign $box
  push_var $box
  push_const "tb"
  property_set_handle "name", 0
)probe" + probe::bind_event("tbform.tb", "ON-CHANGE", "tb-change") +
                                  R"probe(  push_var $form
  push_const "1"
  property_set_handle "visible", 0
)probe" + probe::note_ready() + R"probe(  return
end

bind "default-keys" F12 probe-quit
bind "default-keys" F11 probe-save-quit
)probe";

// Typing into a form's text box changes its text, each character raising
// ON-CHANGE.
TEST(ProbeForms, KeysTypedIntoATextBoxChangeItsTextAndRaiseOnChange) {
  auto p = start({.source = kTextBoxProbe});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->notes();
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
  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  const ProbeResult r = p->finish();
  EXPECT_TRUE(r.ended) << r.describe();
}

// The caret and deleting keys edit a form's text box as they do a line in
// the editor, and leave the editor window's file alone: its buffer is
// saved on leaving.
TEST(ProbeForms, CaretAndDeletingKeysEditATextBoxNotTheEditorWindow) {
  auto p = start({.source = kTextBoxProbe, .files = {{"a.txt", "one\ntwo\n"}}, .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("ready")) << p->notes();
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

namespace {

// Bitmap files read as pictures in the shipped editor: a damaged one is an
// invalid bitmap file (-2551), a sound one in a form the editor does not
// take an unsupported graphics format (-2550).
TEST(ProbeForms, BadBitmapFilesSayWhatIsWrongWithThem) {
  const std::string good = bitmap_file(4, 2, [](int) { return 0x00FF00u; });
  auto patched = [&](int at, unsigned v, int n) {
    std::string b = good;
    for (int i = 0; i < n; ++i) b[static_cast<size_t>(at + i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
  };
  struct Case {
    const char* file;
    std::string bytes;
    const char* rc;
  };
  const Case cases[] = {
      {"good.bmp", good, "0"},
      {"truncated.bmp", good.substr(0, good.size() - 5), "-2551"},
      {"top-down.bmp", patched(22, static_cast<unsigned>(-2), 4), "-2551"},
      // 8 bits a pixel want a table of 256 colours before the pixels.
      {"short-table.bmp", patched(28, 8, 2), "-2551"},
      {"no-magic.bmp", "XX" + good.substr(2), "-2551"},
      {"two-planes.bmp", patched(26, 2, 2), "-2550"},
  };
  std::string body;
  std::vector<std::pair<std::string, std::string>> files;
  for (const Case& c : cases) {
    body += "  push_const \"./" + std::string(c.file) + "\"\n  push_const \"256\"\n  insert_name 2\n  pop\n";
    body += "  push_const \"" + std::string(c.file) + "\"\n  push_var $rc\n  call_link 2, note\n";
    files.emplace_back(c.file, c.bytes);
  }
  auto p = start({.source = "private probe()\n" + body + "  exit 0\n  return\nend\n", .files = files});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  for (const Case& c : cases) EXPECT_EQ(r.note(c.file), c.rc) << c.file << "\n" << r.describe();
}

}  // namespace
