// Macro menus and menu resources in the shipped editor: key texts written
// into a resource reach the menus built from it later, a key text bound to
// one command leaves the item that showed it for another, items are found
// by command and changed by category patterns, cascade items are inserted,
// and resource items move between submenus; the frame's menus show the keys
// of "default-keys".
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <chrono>
#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::start;

// Notes: "key=rc|value" for each step.
const std::string kMenuProbe = R"(
global res = ""
global m = ""
global sub = ""
global pos = ""
global f = ""
global cap = ""
global cmd = ""
global edit = ""
global tools = ""
global other = ""

menu "keymenu"
  submenu "&File"
    item "&Save" "save-file"
    item "&Open" "open-file"
  end
  submenu "&Edit"
    item "&Copy" "copy-text"
  end
)" + probe::quit_item("&Quit") +
                               R"(end

)" + probe::quit_proc() + R"(
private noted(key, value)
  push_var $key
  push_var $rc
  push_const "|"
  concat
  push_var $value
  concat
  call_link 2, note
  return
end

; The caption of item position p of menu.
private caption(menu, p)
  push_var $menu
  push_var $p
  push_const "P"
  get_menu_item 3, [ $f $cap ]
  push_var $cap
  return_value
end

; A popup built from the resource now.
private loaded()
  push_const "2"
  push_var $res
  push_const "P"
  with_object 2
  load_menu 2
  return_value
end

private probe()
  push_const "keymenu"
  find_index 1
  assign $res
  push_const "res"
  push_var $res
  call_link 2, note
  ; The resource learns that Ctrl+S runs save-file: a popup loaded after it
  ; shows the key text.
  push_const "0"
  push_var $res
  push_const "save-file"
  push_const "Ctrl+S"
  set_menu_key_text 4
  call_link 0, loaded
  assign $m
  push_var $m
  push_const "save-file"
  push_const "M"
  find_menu_item 3, $sub, $pos
  pop
  push_const "find-save"
  push_var $pos
  call_link 2, noted
  push_const "loaded-save"
  push_var $sub
  push_const "0"
  call_link 2, caption
  call_link 2, noted
  ; Ctrl+S now runs open-file: the key text leaves Save for Open, in the
  ; live popup.
  push_var $m
  push_const "0"
  push_const "open-file"
  push_const "Ctrl+S"
  push_const "B"
  set_menu_key_text 5
  push_const "live-save"
  push_var $sub
  push_const "0"
  call_link 2, caption
  call_link 2, noted
  push_const "live-open"
  push_var $sub
  push_const "1"
  call_link 2, caption
  call_link 2, noted
  ; A command that is only the start of an item's command finds nothing.
  push_var $m
  push_const "save"
  push_const "M"
  find_menu_item 3, $edit, $pos
  assign $f
  push_const "find-part"
  push_var $f
  call_link 2, noted
  ; Categories: Save and Open "file", Copy "files"; "!file" disables
  ; every item without the word file, cascade items included.
  push_var $sub
  push_const "0"
  push_const "8"
  push_const "P"
  push_const ""
  push_const ""
  push_const "file"
  set_menu_item 7
  push_var $sub
  push_const "1"
  push_const "8"
  push_const "P"
  push_const ""
  push_const ""
  push_const "file"
  set_menu_item 7
  push_var $m
  push_const "copy-text"
  push_const "M"
  find_menu_item 3, $edit, $pos
  pop
  push_var $edit
  push_const "0"
  push_const "8"
  push_const "P"
  push_const ""
  push_const ""
  push_const "files"
  set_menu_item 7
  push_var $m
  push_const "!file"
  push_const "4"
  push_const "C"
  set_menu_item 4
  push_const "pattern"
  push_const ""
  call_link 2, noted
  push_var $sub
  push_const "0"
  push_const "P"
  get_menu_item 3, [ $f ]
  push_const "flags-save"
  push_var $f
  call_link 2, noted
  push_var $edit
  push_const "0"
  push_const "P"
  get_menu_item 3, [ $f ]
  push_const "flags-copy"
  push_var $f
  call_link 2, noted
  push_var $m
  push_const "2"
  push_const "P"
  get_menu_item 3, [ $f ]
  push_const "flags-quit"
  push_var $f
  call_link 2, noted
  ; A cascade item inserted at the end leaves its submenu in rc.
  push_var $m
  push_const "3"
  push_const "16"
  push_const "&More"
  insert_menu_item 4
  push_var $rc
  assign $f
  push_var $f
  push_const "0"
  push_const "0"
  push_const "&Deep"
  push_const "deep-cmd"
  insert_menu_item 5
  push_var $m
  menu_item_count 1
  assign $f
  push_const "count"
  push_var $f
  call_link 2, noted
  push_var $m
  push_const "deep-cmd"
  push_const "M"
  find_menu_item 3, $edit, $pos
  assign $f
  push_const "find-deep"
  push_var $f
  call_link 2, noted
  ; Unbinding Ctrl+S takes it off Open.
  push_var $m
  push_const "0"
  push_const "open-file"
  push_const "Ctrl+S"
  push_const "U"
  set_menu_key_text 5
  push_const "unbound-open"
  push_var $sub
  push_const "1"
  call_link 2, caption
  call_link 2, noted
  ; The resource: an item moves from the submenu Tools to the front of the
  ; submenu Other; a popup loaded afterwards shows it there, Tools empty.
  push_var $m
  destroy_menu
  push_var $res
  push_const "-1"
  push_const "16"
  push_const "&Tools"
  insert_menu_item 4
  push_var $rc
  assign $tools
  push_var $tools
  push_const "0"
  push_const "0"
  push_const "&Moved"
  push_const "moved-cmd"
  insert_menu_item 5
  push_var $res
  push_const "-1"
  push_const "16"
  push_const "&Other"
  insert_menu_item 4
  push_var $rc
  assign $other
  push_var $other
  push_const "0"
  push_const "0"
  push_const "&Stays"
  push_const "stays-cmd"
  insert_menu_item 5
  push_var $tools
  push_const "0"
  push_var $other
  push_const "0"
  move_menu_resource_item
  push_const "move"
  push_const ""
  call_link 2, noted
  call_link 0, loaded
  assign $m
  push_var $m
  push_const "3"
  push_const "P"
  get_menu_item 3, [ $f $cap $cmd ]
  push_var $cmd
  menu_item_count 1
  assign $f
  push_const "tools-count"
  push_var $f
  call_link 2, noted
  push_var $m
  push_const "4"
  push_const "P"
  get_menu_item 3, [ $f $cap $cmd ]
  push_const "other-first"
  push_var $cmd
  push_const "0"
  call_link 2, caption
  call_link 2, noted
  push_const "other-second"
  push_var $cmd
  push_const "1"
  call_link 2, caption
  call_link 2, noted
  push_const "done"
  push_const "1"
  call_link 2, note
  exit 0
  return
end
)";

// One editor start runs all of kMenuProbe, from the "keymenu" resource through the live popup and
// back to the resource; each step leaves a note, and the table below checks them all, so one
// failing step shows as its own wrong row.
TEST(ProbeMenus, KeyTextsFindsCategoriesAndCascadesOnLiveMenusAndResources) {
  // run_to_end starts the editor on the probe source and waits up to 30 seconds for it to end,
  // which the probe's exit 0 after its last note brings about.
  const ProbeResult r = probe::run_to_end({.source = kMenuProbe}, 30s);
  // Without an ended run the notes would be partial, so the test stops here rather than comparing
  // them.
  ASSERT_TRUE(r.ended) << r.describe();
  // The probe notes "done" only after its last step, just before exit 0, so "1" shows the script
  // ran through every step instead of breaking off in one.
  ASSERT_EQ(r.note("done"), "1") << r.describe();
  // res is the handle find_index gave for "keymenu"; a missing note reads as "0" through value_or
  // and fails the bound, and a note that is not a number makes stoll throw.
  EXPECT_GE(std::stoll(r.note("res").value_or("0")), 65536) << "a resource handle names a record of a template";
  // Each row pairs a note key with the text noted() builds: the rc at that call, a bar, then the
  // value. For example, find-part wants "0|-3022", the value find_menu_item returned for "save",
  // which only begins "save-file". flags-save wants 8, the flags Save was given, because its
  // category "file" matches the pattern. flags-copy wants 4 because Copy's "files" is not the word
  // "file", and flags-quit wants 4 because Quit has no category. count wants 4: File, Edit and
  // Quit plus &More inserted at position 3.
  const struct {
    // The note name as the probe passed it to noted().
    const char* key;
    // The whole expected note, rc and bar included; "pattern" and "move" note an empty value, so
    // only the rc follows the bar.
    const char* want;
  } rows[] = {
      {"find-save", "0|0"},
      {"loaded-save", "0|&Save\tCtrl+S"},
      {"live-save", "0|&Save"},
      {"live-open", "0|&Open\tCtrl+S"},
      {"find-part", "0|-3022"},
      {"flags-save", "0|8"},
      {"flags-copy", "0|4"},
      {"flags-quit", "0|4"},
      {"count", "0|4"},
      {"find-deep", "0|0"},
      {"unbound-open", "0|&Open"},
      {"pattern", "0|"},
      {"move", "0|"},
      {"tools-count", "0|0"},
      {"other-first", "0|&Moved"},
      {"other-second", "0|&Stays"},
  };
  // EXPECT rather than ASSERT lets every row be checked in one run; each mismatch prints its key
  // and all notes, and a missing note never equals a string.
  for (const auto& row : rows) EXPECT_EQ(r.note(row.key), row.want) << row.key << "\n" << r.describe();
}

// The frame's menus take their key texts from "default-keys" when the
// editor starts: Edit's Record Keys and Play Keys show F7 and F8, which
// only those bindings name, and Exit shows Ctrl+Q.
const std::string kFrameMenuProbe = R"(
global res = ""
global m = ""
global sub = ""
global pos = ""
global f = ""
global cap = ""

; The caption of the item of the frame's menus that runs command.
private caption_of(command)
  push_var $m
  push_var $command
  push_const "M"
  find_menu_item 3, $sub, $pos
  pop
  push_var $sub
  push_var $pos
  push_const "P"
  get_menu_item 3, [ $f $cap ]
  push_var $cap
  return_value
end

)" + probe::ready_probe() + R"(
; Run by a key once the frame has its menus.
proc probe-check()
  push_const "frame-menu"
  find_index 1
  assign $res
  push_const "2"
  push_var $res
  push_const "P"
  with_object 2
  load_menu 2
  assign $m
  push_const "record"
  push_const "record-keys-menu"
  call_link 1, caption_of
  call_link 2, note
  push_const "play"
  push_const "play-keys-menu"
  call_link 1, caption_of
  call_link 2, note
  push_const "exit"
  push_const "quit"
  call_link 1, caption_of
  call_link 2, note
  push_const "done"
  push_const "1"
  call_link 2, note
  exit 0
  return
end

bind "default-keys" F12 probe-check
)";

// probe-check runs only when F12 is pressed, through its binding in "default-keys", the same key
// set whose texts the frame's menus must show.
TEST(ProbeMenus, TheFrameMenusShowTheKeysOfTheDefaultKeys) {
  // a.txt is created with one line and given as the start argument, so the editor starts with a
  // file and its frame.
  auto p = start({.source = kFrameMenuProbe, .files = {{"a.txt", "x\n"}}, .args = {"a.txt"}});
  ASSERT_TRUE(p);
  // F12 is sent only after ready_probe's "ready" note, so probe-check runs once the frame has its
  // menus.
  ASSERT_EQ(p->wait_note("ready"), "1") << p->notes();
  // The keys go to this window; 0 means no frame was found, and the test stops before sending
  // anything.
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  // Pressing F12 starts probe-check, which loads "frame-menu" and looks up each command's item in
  // it.
  ASSERT_TRUE(p->keys(frame, {"F12"}));
  // finish waits up to 30 seconds for the probe's exit 0 after its "done" note.
  const ProbeResult r = p->finish(30s);
  ASSERT_TRUE(r.ended) << r.describe();
  ASSERT_EQ(r.note("done"), "1") << r.describe();
  // probe-check calls note directly, not noted, so each value is the bare caption: the item text,
  // a tab, then the key text, in the same form as "&Save\tCtrl+S" in the test above.
  probe::expect_notes(r, {{"record", "Record &Keys\tF7"}, {"play", "Pla&y Keys\tF8"}, {"exit", "E&xit\tCtrl+Q"}});
}

}  // namespace
