// What a form's events and keys run in the shipped editor: the event tables
// named after a form and its controls, its menu bar, a key that leaves, and
// the events a shown form raises.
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

// Event tables named after a form's controls: "probeform.later" and
// "probeform.okay" exist from the module's link on, before the controls
// are named. F7 on the focused "later" button (the first tab stop) runs its
// table's binding; F12 ends.
const std::string kTableProbe = probe::make_proc() + R"(
)" + probe::proc_calling("later-key", "note", {"later-key", "1"}) +
                                R"(
private control(form, caption, y, name)
  var id
)" + probe::make_control({.type = "5", .caption = "$caption", .box = "10 $y 150 40", .var = "id"}) +
                                R"(  push_var $id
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

)" + probe::quit_on("F12") +
                                R"(
bind "probeform.later" F7 later-key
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
  probe::end_with_key(*p, p->frame());
}

// A form named "menuform" with a menu bar from the resource below; its
// ON-INIT-MENU is bound in the table named after it.
const std::string kFormMenuProbe = R"(
global probe-inits = "0"

)" + probe::count_proc("probe-init-menu", "probe-inits", "inits") +
                                   probe::quit_on("F12") + R"(
private probe()
  var form
)" + probe::make_form({.caption = "Probe menu form", .maker = "", .pixels = false}) +
                                   R"(  push_var $form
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
)" + probe::quit_item("&Quit", "    ") +
                                   R"(  end
end

)";

// Opening a form's menu bar from the keyboard raises ON-INIT-MENU on the
// form, which runs the binding of the table named after it.
TEST(ProbeForms, AFormsMenuBarRaisesOnInitMenuOnTheForm) {
  auto p = probe::start_ready({.source = kFormMenuProbe});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->note("menu"), "0") << p->notes();
  EXPECT_FALSE(p->note("inits")) << "no menu opened yet";
  const Window form = p->wait_window("Probe menu form", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  ASSERT_TRUE(p->keys(form, {"F10", "Down"}));
  EXPECT_TRUE(p->wait_note("inits", 5s)) << p->notes();
  ASSERT_TRUE(p->keys(form, {"Escape", "Escape"}));
  probe::end_with_key(*p, p->frame());
}

// A form's menu bar runs the command of the item chosen from it, with the
// form as the current object.
TEST(ProbeForms, AnItemChosenFromAFormsMenuBarRunsItsCommandOnTheForm) {
  std::string source = kFormMenuProbe;
  const std::string item = probe::quit_item("&Quit", "    ");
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
  auto p = probe::start_ready({.source = source});
  ASSERT_TRUE(p);
  const Window form = p->wait_window("Probe menu form", 5s);
  ASSERT_NE(form, 0u) << testing::PrintToString(p->shown_titles());
  ASSERT_TRUE(p->keys(form, {"F10", "Down", "Return"}));
  EXPECT_EQ(p->wait_note("chosen", 5s), "menuform") << p->notes();
  probe::end_with_key(*p, p->frame());
}

// A key bound in a form's own table that runs the exit built-in ends the
// editor, though no editor window took the key.
TEST(ProbeForms, AFormsKeyThatLeavesEndsTheEditor) {
  auto p = probe::start_ready({.source = "\n" + probe::quit_proc() + R"(
table "quitform"
)" + probe::quit_key("F12") +
                                         R"(end

private probe()
  var form
)" + probe::make_form({.caption = "Probe quit form", .maker = "", .pixels = false}) +
                                         R"(  push_var $form
  push_const "quitform"
  property_set_handle "name", 0
  push_var $form
  push_const "1"
  property_set_handle "visible", 0
)" + probe::note_ready() + R"(  return
end
)"});
  ASSERT_TRUE(p);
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

)probe" + probe::proc_calling("ev-create2", "add", {"create2"}) +
                                 probe::proc_calling("one-create", "add", {"one-create"}) + R"probe(
proc gone-create()
  push_const "gone-create"
  call_link 1, add
  object_show 0
  return
end

)probe" + probe::proc_calling("gone-destroy", "add", {"gone-destroy"}) +
                                 probe::proc_calling("gone-destroy2", "add", {"gone-destroy2"}) +
                                 probe::proc_calling("gone-other", "add", {"gone-other"}) +
                                 probe::proc_calling("two-focus", "note", {"two-focus", "1"}) + probe::quit_on("F12") +
                                 R"probe(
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
  probe::end_with_key(*p, p->frame());
}

}  // namespace
