// Built-ins that act on windows, run by the shipped editor: a menu opened
// by its mnemonic shows on the screen, a system-menu item's new text is
// the one the menu shows, a form is activated by the macros, and the drive
// list inserts nothing on this platform; each refuses the objects it is
// not for with its code.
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
using probe::noted;
using probe::Probe;
using probe::ProbeResult;
using probe::start;

// Macro lines that make an object with the module's make (kCommon): type,
// parent ("$name" a variable), caption and box "x y width height"; its id
// goes to $var.
std::string made(const std::string& var, const std::string& type, const std::string& parent, const std::string& caption,
                 const std::string& box) {
  return probe::push(type) + probe::push_value(parent) + probe::push(caption) + probe::push_words(box) +
         "  call_link 7, make\n  assign $" + var + "\n";
}

// The command button "Go" on the form in $form, its id in $button.
const std::string kGoButton = made("button", "5", "$form", "Go", "200 200 1200 500");

// Runs `body` on the object `id` made current, in a catch block: the note
// `key` gets rc, or "ran" when nothing was raised and rc was not set.
const std::string kCommon = R"(
global form = "0"
global other = "0"
global button = "0"

proc make(type, parent, caption, x, y, w, h)
  push_var $type
  push_var $parent
  push_var $caption
  push_var $x
  push_var $y
  push_var $w
  push_var $h
  push_const "64"
  push_var $type
  push_const "2"
  num_eq
  jump_if_false @made
  pop
  push_const "136"
made:
  create_object 8
  push_var $rc
  return_value
end

)" + probe::quit_on("F12") + R"(
private noted(key)
  push_var $key
  push_var $rc
  call_link 2, note
  return
end
)";

// The tallest pop-up (an override-redirect top-level window) on the screen
// and its size; 0 when none is shown.
struct Popup {
  Window w = 0;
  int width = 0, height = 0;
};
Popup shown_popup(Display* d) {
  Window root = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  Popup found;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return found;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a{};
    if (XGetWindowAttributes(d, kids[i], &a) && a.override_redirect && a.map_state == IsViewable &&
        a.height > found.height)
      found = {kids[i], a.width, a.height};
  }
  if (kids) XFree(kids);
  return found;
}

// A form with a menu bar whose File menu has one item and Edit four; the
// frame's menu bar (the default macros') has a Help menu of three. F5 and
// F6 open the form's Edit and File menus by their mnemonics, F7 the
// frame's Help menu from the editor window, F8 tries a button; F12 ends.
const std::string kMnemonicProbe = R"(
menu "probeformmenu"
  submenu "&File"
)" + probe::quit_item("&Quit", "    ") +
                                   R"(  end
  submenu "&Edit"
)" + probe::quit_item("&Cut", "    ") +
                                   probe::quit_item("C&opy", "    ") + probe::quit_item("&Paste", "    ") +
                                   probe::quit_item("&Delete", "    ") + R"(  end
end

private mnemonic(tag, target, keycode)
  push_var $tag
  push_const "before"
  call_link 2, note
  push_var $target
  push_var $keycode
  with_object 1
  menu_mnemonic
  push_var $tag
  push_const "after"
  call_link 2, note
  return
end

proc probe-edit()
  push_const "edit"
  push_var $form
  push_const "362"
  call_link 3, mnemonic
  return
end

proc probe-file()
  push_const "file"
  push_var $form
  push_const "363"
  call_link 3, mnemonic
  return
end

proc probe-help()
  push_const "help"
  current_window_id
  push_const "365"
  call_link 3, mnemonic
  return
end

proc probe-refused()
  catch_begin
  case_jump_ne @caught, "0", $rc
  push_var $button
  push_const "362"
  with_object 1
  menu_mnemonic
  catch_end
  push_const "button"
  push_const "allowed"
  call_link 2, note
  return
caught:
  push_const "button"
  call_link 1, noted
  return
end

private probe()
)" + made("form", "2", "2", "Probe mnemonics", "1500 1500 6000 4500") +
                                   R"(  push_var $form
  push_const "2"
  property_set_handle "border-style", 0
  push_var $form
  push_const "probeformmenu"
  find_index 1
  load_menu 1
  with_object 1
  set_object_menu
  push_const "form-menu"
  call_link 1, noted
)" + kGoButton +
                                   R"(  push_var $form
  push_const "1"
  property_set_handle "visible", 0
)" + probe::note_ready() + R"(  return
end

bind "default-keys" F5 probe-edit
bind "default-keys" F6 probe-file
bind "default-keys" F7 probe-help
bind "default-keys" F8 probe-refused
)";

// Alt+E, Alt+F and Alt+H as the macros give them (261 + the character)
// open those menus of the menu bar: the form's own for the form, the
// frame's for an editor window; the pull-down shows on the screen with as
// many rows as its menu has items.
TEST(ProbeWindowBuiltins, AMenuOpensByItsMnemonicOnTheScreen) {
  auto p = probe::start_ready(
      {.source = std::string(kCommon) + kMnemonicProbe, .files = {{"a.txt", "a\n"}}, .args = {"a.txt"}});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->note("form-menu"), "0") << p->notes();
  Display* d = p->display();
  const Window frame = p->frame();
  ASSERT_NE(p->wait_window("Probe mnemonics", 5s), 0u) << testing::PrintToString(p->shown_titles());
  ASSERT_TRUE(p->server().sync(frame));
  ASSERT_EQ(shown_popup(d).w, 0u) << "a menu open before any key";
  struct Case {
    const char* key;
    const char* note;
  };
  std::vector<int> heights;
  for (const Case c : {Case{"F5", "edit"}, Case{"F6", "file"}, Case{"F7", "help"}}) {
    SCOPED_TRACE(c.note);
    ASSERT_TRUE(p->keys(frame, {c.key}));
    Popup m;
    EXPECT_TRUE(xtest::eventually([&] { return (m = shown_popup(d)).w != 0; }, 5s)) << "no menu opened";
    heights.push_back(m.height);
    ASSERT_TRUE(p->server().keys({"Escape", "Escape"}));
    EXPECT_TRUE(xtest::eventually([&] { return p->note(c.note) == "after"; }, 5s)) << p->notes();
    EXPECT_TRUE(xtest::eventually([&] { return shown_popup(d).w == 0; }, 5s)) << "the menu closes";
  }
  ASSERT_EQ(heights.size(), 3u);
  // Four rows, one row, three rows: each key opened its own menu.
  EXPECT_GT(heights[0], heights[2]) << "Edit taller than Help";
  EXPECT_GT(heights[2], heights[1]) << "Help taller than File";
  ASSERT_TRUE(p->keys(frame, {"F8"}));
  EXPECT_EQ(p->wait_note("button", 5s), "-2073") << "a button has no menu bar: " << p->notes();
  probe::end_with_key(*p, frame);
}

// The system-menu button of b.txt's window (300 by 200 at 40, 30): F5 gives
// its Restore item (code 61728) a long text; F6 tries a code that maps to
// nothing and a button; F12 ends.
const std::string kSysMenuProbe = R"(
proc probe-text()
  push_const "61728"
  push_const "Restore the window to the place and size it had before it was made an icon"
  set_system_menu_text
  push_const "text"
  call_link 1, noted
  return
end

proc probe-refused()
  catch_begin
  case_jump_ne @caught1, "0", $rc
  push_const "7"
  push_const "Nothing"
  set_system_menu_text
  catch_end
  push_const "code"
  push_const "allowed"
  call_link 2, note
  jump @second
caught1:
  push_const "code"
  call_link 1, noted
second:
  catch_begin
  case_jump_ne @caught2, "0", $rc
  push_var $button
  push_const "61728"
  push_const "Back"
  with_object 2
  set_system_menu_text
  catch_end
  push_const "button"
  push_const "allowed"
  call_link 2, note
  return
caught2:
  push_const "button"
  call_link 1, noted
  return
end

private probe()
  push_const "+I:40 30 300 200 N b.txt"
  edit
  push_const "opened"
  call_link 1, noted
)" + made("form", "2", "2", "Probe buttons", "1500 6000 4000 2000") +
                                  kGoButton + R"(  push_const "ready"
  push_var $button
  call_link 2, note
  return
end

bind "default-keys" F5 probe-text
bind "default-keys" F6 probe-refused
)";

TEST(ProbeWindowBuiltins, ASystemMenuItemShowsTheTextAMacroGaveIt) {
  auto p = probe::start_ready({.source = std::string(kCommon) + kSysMenuProbe,
                               .files = {{"a.txt", "a\n"}, {"b.txt", "b\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->note("opened"), "0") << p->notes();
  Display* d = p->display();
  const Window frame = p->frame();
  const SystemMenuButton sys = wait_system_menu_button(*p, 300, 200);
  ASSERT_NE(sys.window, 0u);
  ASSERT_NE(sys.button, 0u) << "no system-menu button";
  auto menu_width = [&] {
    if (!click_middle(*p, sys.button)) return -1;
    Popup m;
    if (!xtest::eventually([&] { return (m = shown_popup(d)).w != 0; }, 5s)) return -2;
    if (!p->server().keys({"Escape"})) return -3;
    if (!xtest::eventually([&] { return shown_popup(d).w == 0; }, 5s)) return -4;
    return m.width;
  };
  const int before = menu_width();
  ASSERT_GT(before, 0) << "the system menu opens";
  ASSERT_TRUE(p->keys(frame, {"F5"}));
  EXPECT_EQ(p->wait_note("text", 5s), "0") << p->notes();
  // The long text widens the menu: about 75 characters more than any item
  // had.
  const int after = menu_width();
  EXPECT_GT(after, before + 150) << "the menu was " << before << " pixels wide, then " << after;
  ASSERT_TRUE(p->keys(frame, {"F6"}));
  EXPECT_EQ(p->wait_note("button", 5s), "-2073") << p->notes();
  EXPECT_EQ(p->note("code"), "-3015") << "a code of no system-menu item: " << p->notes();
  probe::end_with_key(*p, frame);
}

// Two free forms, "Probe first" and then "Probe second", which has the
// focus. F5 activates the first through its object; F6 asks for the second
// by name (found by no window here), then tries a button, and inserts the
// drive list into the editor window and into the first form; F12 ends.
const std::string kActivateProbe = R"(
proc probe-activate()
  push_var $form
  with_object 0
  activate_window_by_name 0
  push_const "activate"
  call_link 1, noted
  return
end

proc probe-others()
  var lines
  push_var $other
  push_const "Probe second"
  with_object 1
  activate_window_by_name 1
  push_const "by-name"
  call_link 1, noted
  catch_begin
  case_jump_ne @caught1, "0", $rc
  push_var $button
  with_object 0
  activate_window_by_name 0
  catch_end
  push_const "button"
  push_const "allowed"
  call_link 2, note
  jump @drives
caught1:
  push_const "button"
  call_link 1, noted
drives:
  push_var $editor
  with_object 0
  property_get_current "line-count"
  assign $lines
  push_const "9"
  assign $rc
  push_var $editor
  with_object 0
  insert_drive_list
  push_const "drives"
  call_link 1, noted
  push_const "lines"
  push_var $lines
  push_const "/"
  concat
  push_var $editor
  with_object 0
  property_get_current "line-count"
  concat
  call_link 2, note
  catch_begin
  case_jump_ne @caught2, "0", $rc
  push_var $form
  with_object 0
  insert_drive_list
  catch_end
  push_const "form-drives"
  push_const "allowed"
  call_link 2, note
  return
caught2:
  push_const "form-drives"
  call_link 1, noted
  return
end

private probe()
  current_window_id
  assign $editor
)" + made("form", "2", "2", "Probe first", "1500 1500 4500 3000") +
                                   kGoButton + R"(  push_var $form
  push_const "1"
  property_set_handle "visible", 0
)" + made("other", "2", "2", "Probe second", "7500 1500 4500 3000") +
                                   R"(  push_var $other
  push_const "1"
  property_set_handle "visible", 0
  push_var $other
  with_object 0
  focus_current
)" + probe::note_ready() + R"(  return
end

bind "default-keys" F5 probe-activate
bind "default-keys" F6 probe-others
)";

// The top-level window that holds the keyboard focus, 0 when none.
Window focus_top(Display* d) {
  Window f = 0;
  int revert = 0;
  XGetInputFocus(d, &f, &revert);
  const Window root_window = DefaultRootWindow(d);
  while (f && f != PointerRoot && f != root_window) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, f, &root, &parent, &kids, &n)) return 0;
    if (kids) XFree(kids);
    if (parent == root) return f;
    f = parent;
  }
  return 0;
}

TEST(ProbeWindowBuiltins, AFormIsActivatedByItsObjectAndNoneByName) {
  auto p = probe::start_ready({.source = std::string(kCommon) + "global editor = \"0\"\n" + kActivateProbe,
                               .files = {{"a.txt", "a\nb\n"}},
                               .args = {"a.txt"}});
  ASSERT_TRUE(p);
  Display* d = p->display();
  const Window frame = p->frame();
  const Window first = p->wait_window("Probe first", 5s), second = p->wait_window("Probe second", 5s);
  ASSERT_NE(first, 0u) << testing::PrintToString(p->shown_titles());
  ASSERT_NE(second, 0u) << testing::PrintToString(p->shown_titles());
  // The top-level window of each: the title names the client's frame.
  auto top_of = [&](Window w) {
    while (w) {
      Window root = 0, parent = 0, *kids = nullptr;
      unsigned n = 0;
      if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return Window(0);
      if (kids) XFree(kids);
      if (parent == root) return w;
      w = parent;
    }
    return Window(0);
  };
  ASSERT_TRUE(xtest::eventually([&] { return focus_top(d) == top_of(second); }, 5s))
      << "the second form has the focus first";
  ASSERT_TRUE(p->keys(frame, {"F5"}));
  EXPECT_EQ(p->wait_note("activate", 5s), "0") << p->notes();
  EXPECT_TRUE(xtest::eventually([&] { return focus_top(d) == top_of(first); }, 5s)) << "the first form is active";
  ASSERT_TRUE(p->keys(frame, {"F6"}));
  EXPECT_EQ(p->wait_note("form-drives", 5s), "-2073") << "a form has no view: " << p->notes();
  EXPECT_EQ(p->note("by-name"), "-3022") << p->notes();
  EXPECT_EQ(p->note("button"), "-2073") << p->notes();
  EXPECT_EQ(p->note("drives"), "0") << "no drives: none inserted\n" << p->notes();
  EXPECT_EQ(p->note("lines"), "2/2") << p->notes();
  ASSERT_TRUE(p->server().sync(frame));
  EXPECT_NE(focus_top(d), top_of(second)) << "asking for the second by name activated it";
  probe::end_with_key(*p, frame);
}

}  // namespace
