// Index, handle and count arguments outside their ranges, given to the
// built-ins of menus, timers, window objects, editor windows, forms from
// templates, names-table entries, open-file handles, selections, tab columns,
// buffers, list boxes and the text controls in the shipped editor: each call
// runs in a catch block and must answer its own error code (or, where no
// range is refused, a harmless answer), never success, a crash or a hang,
// and must leave the current object as it was. Good calls of the same shape sit beside the bad
// ones, so a refusal cannot come from the call being written wrong.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::start;

constexpr const char* kIntMax = "2147483647";
constexpr const char* kIntMin = "-2147483648";
constexpr const char* kPastInt = "2147483648";
constexpr const char* kHuge = "99999999999999999999";

// Error codes the answers name.
constexpr const char* kInvalidArgument = "-3015";
constexpr const char* kInvalidMenu = "-2055";
constexpr const char* kInvalidObject = "-2088";
constexpr const char* kInvalidSelection = "-2036";
constexpr const char* kNeedsShown = "-2082";

struct Case {
  std::string name;
  std::vector<std::string> args;  // pushed in order; "$x" pushes variable x
  std::string op;                 // the instruction(s) after the pushes
  bool pushes;                    // the instruction leaves a result
  std::string rc;                 // rc afterwards; "*": not checked
  std::string value = "*";        // its result; "*": not checked
};

// The objects the table works on, made by the probe before it runs:
//   $form  a hidden form, $text a text box on it holding "abc";
//   $m     a popup menu of two items; $gonem a menu bar already destroyed;
//   $gone  a form already closed; $t a live timer, $gonet a killed one;
//   $sel   a selection handle, $gonesel a freed one (a later query of
//          the active selection may take its handle again).
std::vector<Case> cases() {
  std::vector<Case> t;
  // Menus: handles from 1, positions 0..count-1 (inserts up to count).
  t.push_back({"count-ok", {"$m"}, "menu_item_count 1", true, "0", "2"});
  for (const char* h : {"0", "-1", kIntMax, kIntMin, "65535", "$gonem"})
    t.push_back({std::string("count-") + h, {h}, "menu_item_count 1", true, kInvalidMenu, "*"});
  t.push_back({"get-ok", {"$m", "1"}, "push_const \"P\"\n  get_menu_item 3, [ $f ]", false, "0"});
  for (const char* p : {"2", "-1", kIntMax, kIntMin})
    t.push_back(
        {std::string("get-") + p, {"$m", p}, "push_const \"P\"\n  get_menu_item 3, [ $f ]", false, kInvalidArgument});
  for (const char* h : {"0", "-1", kIntMin, "$gonem"})
    t.push_back(
        {std::string("get-menu-") + h, {h, "0"}, "push_const \"P\"\n  get_menu_item 3, [ $f ]", false, kInvalidMenu});
  for (const char* p : {"2", kIntMax, kIntMin})
    t.push_back(
        {std::string("set-") + p, {"$m", p, "4"}, "push_const \"P\"\n  set_menu_item 4", false, kInvalidArgument});
  t.push_back({"set-ok", {"$m", "1", "0"}, "push_const \"P\"\n  set_menu_item 4", false, "0"});
  for (const char* p : {"3", kIntMax})
    t.push_back({std::string("insert-") + p, {"$m", p, "0", "x"}, "insert_menu_item 4", false, kInvalidArgument});
  for (const char* h : {"0", "-1", kIntMin, "$gonem"})
    t.push_back({std::string("insert-menu-") + h, {h, "0", "0", "x"}, "insert_menu_item 4", false, kInvalidMenu});
  for (const char* p : {"2", "-1", kIntMax, kIntMin})
    t.push_back({std::string("delete-") + p, {"$m", p}, "delete_menu_item 2", false, kInvalidArgument});
  for (const char* h : {"0", "-1", kIntMin, "$gonem"}) {
    t.push_back({std::string("delete-menu-") + h, {h, "0"}, "delete_menu_item 2", false, kInvalidMenu});
    t.push_back({std::string("destroy-") + h, {h}, "destroy_menu", false, kInvalidMenu});
    t.push_back({std::string("popup-") + h, {h}, "show_popup_menu 1", false, kInvalidMenu});
    t.push_back({std::string("find-") + h, {h, "probe-one"}, "find_menu_item 2, $f, $g", true, "*", kInvalidMenu});
  }
  // From 65536 on a handle names a menu resource: a template's index in
  // its high half.
  for (const char* h : {"65536", kIntMax}) {
    t.push_back({std::string("delete-resource-") + h, {h, "0"}, "delete_menu_item 2", false, kInvalidMenu});
    t.push_back({std::string("insert-resource-") + h, {h, "0", "0", "x"}, "insert_menu_item 4", false, kInvalidMenu});
  }
  for (const char* h : {"0", "-1", kIntMax, kIntMin})
    t.push_back({std::string("load-") + h, {"2", h, "P"}, "with_object 2\n  load_menu 2", true, kInvalidArgument});
  t.push_back({"count-after", {"$m"}, "menu_item_count 1", true, "0", "2"});  // nothing went in or out

  // Timers: a kill names a live record.
  for (const char* i : {"-1", kIntMax, kIntMin, "65536", "$gonet"})
    t.push_back({std::string("kill-timer-") + i, {i}, "kill_timer 1", false, kInvalidArgument});
  t.push_back({"kill-timer-ok", {"$t"}, "kill_timer 1", false, "0"});

  // Window objects: ids of live objects.
  for (const char* id : {"0", "-1", kIntMax, kIntMin, "$gone"}) {
    t.push_back({std::string("is-window-") + id, {id}, "is_window_id", true, "0", "0"});
    t.push_back({std::string("get-prop-") + id, {id}, "property_get_handle \"visible\", 0", true, kInvalidObject});
    t.push_back({std::string("with-") + id, {id}, "with_object 0\n  mark_window_changed", false, kInvalidObject});
    t.push_back({std::string("activate-") + id, {id}, "activate_window", false, kInvalidArgument});
    // A handle with a template part (bits above the low 16) names no
    // shown object; 0 and a closed form are no object at all.
    const bool tpl = static_cast<uint32_t>(std::stoll(id[0] == '$' ? "0" : id)) > 0xFFFF;
    t.push_back({std::string("show-modal-") + id, {id}, "show_modal", true, tpl ? kNeedsShown : kInvalidArgument});
  }
  for (const char* id : {"-1", kIntMax, kIntMin, "$gone"}) {  // 0 is the screen
    t.push_back({std::string("map-from-") + id, {id, "0"}, "map_window_points 2, [ $f ]", false, kInvalidArgument});
    t.push_back({std::string("map-to-") + id, {"0", id}, "map_window_points 2, [ $f ]", false, kInvalidArgument});
  }
  // Points near the ends of the range stay at that end when an origin is
  // added or taken away (or pixels become twips), never wrap to the other.
  // $f and $g hold x and y; unit 1 is twips, 3 pixels.
  const auto map = [&t](const std::string& name, const std::vector<std::string>& args, const char* x, const char* y,
                        const std::string& want) {
    t.push_back({"map-" + name, args,
                 std::string("push_const \"") + x + "\"\n  assign $f\n  push_const \"" + y +
                     "\"\n  assign $g\n  map_window_points " + std::to_string(args.size()) +
                     ", [ $f $g ]\n  push_var $f\n  push_const \" \"\n  concat\n  push_var $g\n  concat",
                 true, "0", want});
  };
  const std::string max2 = std::string(kIntMax) + " " + kIntMax, min2 = std::string(kIntMin) + " " + kIntMin;
  map("same", {"$form", "$form"}, "5", "7", "5 7");
  map("out-max", {"$form", "0"}, kIntMax, kIntMax, max2);
  map("in-min", {"0", "$form"}, kIntMin, kIntMin, min2);
  map("text-out-max", {"$text", "0"}, kIntMax, kIntMax, max2);
  map("text-in-min", {"0", "$text"}, kIntMin, kIntMin, min2);
  map("form-text-min", {"$form", "$text"}, kIntMin, kIntMin, min2);
  map("text-form-max", {"$text", "$form"}, kIntMax, kIntMax, max2);
  map("twips-out-max", {"$form", "0", "1"}, kIntMax, kIntMax, max2);
  map("twips-in-min", {"0", "$form", "1"}, kIntMin, kIntMin, min2);
  t.push_back({"is-window-ok", {"$form"}, "is_window_id", true, "0", "1"});
  for (const char* id : {"-2", kIntMax, kIntMin, "$gone"})
    t.push_back({std::string("zorder-") + id, {"$form", id}, "with_object 1\n  set_zorder", false, kInvalidArgument});
  t.push_back({"zorder-ok", {"$form", "-1"}, "with_object 1\n  set_zorder", false, "0"});
  for (const char* h : {"-1", kIntMax, kIntMin, "65535"})
    t.push_back({std::string("form-instance-") + h, {h}, "find_form_instance 1", true, "0", "0"});
  for (const char* id : {"-1", "12", kIntMax, kIntMin})  // only 0..11 are shapes; the rest change nothing
    t.push_back({std::string("pointer-") + id, {id}, "set_mouse_pointer", false, "0"});

  // Selections: handles the position table gave out.
  for (const char* s : {"0", "-1", kIntMax, kIntMin, "$gonesel"})
    t.push_back({std::string("free-sel-") + s, {s}, "free_selection", false, kInvalidSelection});
  // A query of a bad handle answers the empty text; a live one answers
  // its buffer's record length (0 while nothing is selected).
  for (const char* s : {"0", "-1", kIntMax, kIntMin})
    t.push_back({std::string("sel-type-") + s, {s, "W"}, "select_type 2", true, "0", ""});
  t.push_back({"sel-type-ok", {"$sel", "W"}, "select_type 2", true, "0", "0"});

  // Digits past 32 bits wrap; what they wrap to is still checked.
  for (const char* h : {kPastInt, kHuge}) {
    t.push_back({std::string("count-num-") + h, {h}, "menu_item_count 1", true, kInvalidMenu});
    t.push_back({std::string("kill-timer-num-") + h, {h}, "kill_timer 1", false, kInvalidArgument});
    t.push_back({std::string("free-sel-num-") + h, {h}, "free_selection", false, kInvalidSelection});
  }

  // Fonts and colours: the fonts of ids 1, 4, 5, 6, 250 to 253, colour
  // pairs 0 to 25; a size of a cell is at most 32767 wide and 65535 high.
  for (const char* id : {"0", "-1", "2", kIntMax, kIntMin})
    t.push_back({std::string("font-") + id, {id}, "default_font 1", true, kInvalidArgument});
  t.push_back({"font-ok", {"1"}, "default_font 1", true, "0", "*"});
  for (const char* size : {"32768x10", "10x65536", "4294967296x1"})
    t.push_back(
        {std::string("font-size-") + size, {"1", std::string("Courier,") + size}, "default_font 2", true, "-3009"});
  for (const char* i : {"26", "-1", kIntMax, kIntMin})
    t.push_back({std::string("colour-") + i, {i}, "color 1", true, kInvalidArgument});
  t.push_back({"colour-ok", {"25"}, "color 1", true, "0", "*"});
  // Message texts of any code.
  for (const char* code : {"-1", kIntMax, kIntMin})
    t.push_back({std::string("message-") + code, {code}, "get_message 1", true, "0", "*"});

  // Tab columns: a start before the first column is refused; a range past
  // the text's end holds nothing of it, and a padded range stops at 1024
  // columns.
  t.push_back({"expand-start--1", {"a\tb", "-1"}, "expand_tabs 2", true, kInvalidArgument});
  t.push_back({"expand-start-min", {"a\tb", kIntMin}, "expand_tabs 2", true, kInvalidArgument});
  t.push_back({"expand-start-max", {"a\tb", kIntMax}, "expand_tabs 2", true, "0", ""});
  t.push_back({"expand-end-max", {"a\tb", "1", kIntMax}, "expand_tabs 3\n  length", true, "0", "1024"});
  t.push_back({"expand-end-12", {"a\tb", "1", "12"}, "expand_tabs 3", true, "0", "a       b   "});
  t.push_back({"expand-end-min", {"a\tb", "1", kIntMin}, "expand_tabs 3", true, "0"});

  // The spell checker on the cursor line ("line recieve 1", the cursor at
  // its start): columns from 1; a range past the line's end holds no word,
  // an end below 1 reads to the line's end.
  // $f, $g and the result take the word, the replacement and the column.
  const std::string check = "spell_check_word ";
  const std::string vars = ", $f, $g, $probe-v";
  for (const char* c : {"0", "-1", kIntMin})
    t.push_back({std::string("spell-start-") + c, {c}, check + "1" + vars, false, kInvalidArgument, ""});
  t.push_back({"spell-start-max", {kIntMax}, check + "1" + vars, false, "-3545", ""});
  t.push_back({"spell-range-max", {kIntMax, kIntMax}, check + "2" + vars, false, "-3545", ""});
  t.push_back({"spell-end-min", {"1", kIntMin}, check + "2" + vars, false, "-3537", "6"});
  t.push_back({"spell-end-max", {"1", kIntMax}, check + "2" + vars, false, "-3537", "6"});
  t.push_back({"spell-ok", {"1"}, check + "1" + vars, false, "-3537", "6"});

  // The help control's topics: a position past either end of the text
  // shows the topic from its nearest end and is kept as given.
  const std::string topic = "with_object 2\n  helpview_topic 2";
  const std::string offset = "with_object 1\n  helpview_property";
  for (const char* q : {"0", "-1", kIntMax, kIntMin}) {
    t.push_back({std::string("help-topic-") + q, {"$help", "$helptopic", q}, topic, true, "0", "0"});
    t.push_back({std::string("help-offset-") + q, {"$help", "offset"}, offset, true, "0", q});
  }
  t.push_back({"help-topic-none", {"$help", "no such topic", "0"}, topic, true, "0", "1"});

  // Scrolling by a count (the file is longer than the window): a count
  // past either end puts the top on the first or the last line. "=first"
  // and "=last" stand for the scroll points of those tops.
  const auto scroll = [&t](const std::string& name, const std::vector<std::string>& args, const std::string& top) {
    t.push_back({"scroll-" + name, args, "scroll_pos " + std::to_string(args.size()), true, "0", ""});
    t.push_back({"scroll-" + name + "-top", {}, "scroll_pos 0", true, "0", top});
  };
  scroll("T", {"T"}, "*");
  scroll("D-max", {"D", kIntMax}, "=last");
  scroll("U-max", {"U", kIntMax}, "=first");
  scroll("D-min", {"D", kIntMin}, "=first");
  scroll("U-min", {"U", kIntMin}, "=last");
  scroll("L-max", {"L", kIntMax}, "=last");
  scroll("S-max", {"S", kIntMax}, "=last");
  scroll("S-min", {"S", kIntMin}, "*");
  t.push_back({"scroll-L-1", {"L", "-1"}, "scroll_pos 2", true, kInvalidArgument});

  // Positions in a text box (1-based; its text is "abc"): past either end
  // the selection stops at the text's ends.
  const std::string get_sel = "with_object 0\n  get_ctl_sel [ $f $g ]";
  t.push_back({"ctl-sel-min", {"$text", kIntMin}, "with_object 1\n  set_ctl_sel 1", false, "0"});
  t.push_back({"ctl-sel-min-end", {"$text"}, get_sel, false, "1"});
  t.push_back({"ctl-sel-max", {"$text", kIntMax}, "with_object 1\n  set_ctl_sel 1", false, "0"});
  t.push_back({"ctl-sel-max-end", {"$text"}, get_sel, false, "4"});
  t.push_back({"ctl-sel-range", {"$text", kIntMin, kIntMax}, "with_object 2\n  set_ctl_sel 2", false, "0"});
  t.push_back({"ctl-sel-range-end", {"$text"}, get_sel, false, "4"});
  t.push_back({"ctl-text-min", {"$text", "abc", kIntMin}, "with_object 2\n  set_ctl_text 2", false, "0"});
  t.push_back({"ctl-text-min-end", {"$text"}, get_sel, false, "1"});
  // Editor windows by id: a window's id from 1, a view's the complement of
  // its position handle; 0 and ids of nothing are refused.
  t.push_back({"activate-ok", {}, "window_id_to_var $f\n  push_var $f\n  activate_window", false, "0"});
  for (const char* id : {"0", "-100000", "65535", kIntMax, kIntMin, kPastInt})
    t.push_back({std::string("activate-") + id, {id}, "activate_window", false, kInvalidArgument});
  // Object ids: only a live object's answers 1.
  t.push_back({"is-window-ok", {"$form"}, "is_window_id", true, "*", "1"});
  for (const char* id : {"0", "-1", "65535", kIntMax, kIntMin, kPastInt})
    t.push_back({std::string("is-window-") + id, {id}, "is_window_id", true, "*", "0"});
  // Forms from templates: a handle that names no template control gives
  // -3015 as the form's id.
  for (const char* h : {"0", "-1", "65535", kIntMax, kIntMin, kPastInt})
    t.push_back({std::string("show-form-") + h, {h}, "show_form 1", true, "0", "-3015"});
  // Names-table entries by index: an invalid index has no type, name, info
  // or stored word.
  for (const char* i : {"0", "-1", kIntMax, kIntMin, kPastInt}) {
    t.push_back({std::string("name-data-") + i, {i}, "name_data", true, "*", "0"});
    t.push_back({std::string("name-type-") + i, {i}, "name_type", true, "0", "0"});
    t.push_back({std::string("name-name-") + i, {i}, "name_name", true, "0", ""});
    t.push_back({std::string("name-info-") + i, {i}, "name_info", true, "0", ""});
  }
  // Open-file handles the macros got from nothing: a read gives no bytes, a
  // write "Error writing file".
  for (const char* h : {"-1", "65535", kIntMax, kIntMin, kPastInt}) {
    t.push_back({std::string("file-read-") + h, {h, "10"}, "file_read $f", true, "*", "0"});
    t.push_back({std::string("file-read-count-") + h, {"-1", h}, "file_read $f", true, "*", "0"});
    t.push_back({std::string("file-write-") + h, {h, "x"}, "file_write", true, "0", "-34"});
  }
  // Selection marks: a move to the begin or end mark of a handle the
  // position table never gave out is refused (by now the freed $gonesel
  // may have been given out again).
  for (const char* s : {"0", "-1", "32767", "32768", kIntMax, kIntMin, kPastInt}) {
    t.push_back({std::string("begin-mark-") + s, {s}, "begin_select 1", false, kInvalidSelection});
    t.push_back({std::string("end-mark-") + s, {s}, "end_select 1", false, kInvalidSelection});
  }
  // Buffers by handle, shown in the current window through its buffer
  // property or the edit command's +BI: only a live buffer's handle is
  // taken (handles run from 0 to 32767; 0 is a live one). Showing the
  // window's own buffer again is the good call.
  t.push_back({"buffer-ok", {}, "property_get_current \"buffer\"\n  property_set_current \"buffer\"", false, "0"});
  // Handle 0 is the first buffer made, the command line's history: shown,
  // then the file's buffer again ($probe-b keeps its handle).
  const std::string name = "\n  property_get_current \"buffer-name\"";
  t.push_back({"buffer-keep", {}, "property_get_current \"buffer\"\n  assign $probe-b", false, "0"});
  t.push_back({"buffer-0", {"0"}, "property_set_current \"buffer\"" + name, true, "0", ".command"});
  t.push_back({"buffer-back", {"$probe-b"}, "property_set_current \"buffer\"" + name, true, "0", "=file"});
  t.push_back({"edit-buffer-0", {"+BI 0"}, "edit" + name, true, "0", ".command"});
  t.push_back({"edit-buffer-back", {"$probe-b"}, "property_set_current \"buffer\"" + name, true, "0", "=file"});
  for (const char* h : {"-1", "32767", "32768", kIntMax, kIntMin, kPastInt}) {
    t.push_back({std::string("buffer-") + h, {h}, "property_set_current \"buffer\"", false, kInvalidArgument});
    t.push_back({std::string("edit-buffer-") + h, {std::string("+BI ") + h}, "edit", false, kInvalidArgument});
  }
  // A list box's items are the lines of its buffer ($list holds "one",
  // "two" and "three"): its line, row and column and its buffer by handle
  // take the same ranges as an editor window's, through its id.
  const auto on_list = [&t](const std::string& name, const char* prop, const char* v, const std::string& rc,
                            const std::string& value) {
    t.push_back({"list-" + name,
                 {"$list", v},
                 std::string("property_set_handle \"") + prop + "\", 0\n  push_var $list\n  property_get_handle \"" +
                     prop + "\", 0",
                 true,
                 rc,
                 value});
  };
  on_list("line-3", "line", "3", "0", "3");
  for (const char* n : {"4", kIntMax}) on_list(std::string("line-") + n, "line", n, "-2024", "3");
  // A line before the first puts the cursor on the line above the items
  // (line 0); an undrawn list has no rows to step through, so it jumps
  // there, and the answer is no error.
  for (const char* n : {"0", "-1", kIntMin}) on_list(std::string("line-") + n, "line", n, "*", "0");
  on_list("line-1", "line", "1", "0", "1");
  // The row stays within the rows shown: an undrawn list has one.
  for (const char* n : {"-1", kIntMax, kIntMin}) on_list(std::string("row-") + n, "cursor-row", n, "0", "0");
  // Columns from 1 to 1024; the least int is below the first, not past
  // the last.
  on_list("column-0", "column", "0", "0", "1");
  on_list("column-max", "column", kIntMax, "0", "1024");
  on_list("column-min", "column", kIntMin, "0", "1");
  on_list("column-past", "column", kPastInt, "0", "1");
  for (const char* h : {"-1", "32767", kIntMax, kIntMin})
    on_list(std::string("buffer-") + h, "buffer", h, kInvalidArgument, "*");
  t.push_back({"list-items", {"$list"}, "property_get_handle \"line-count\", 0", true, "0", "3"});

  // Lines by number (a list's items are the lines of its buffer; the file
  // has 200): a number past the last leaves the cursor on the last line
  // with "Bottom of file", a step before the first ends on the top with
  // "Top of file". These rows come last: they move the cursor.
  const std::string go_line = "property_set_current \"line\"\n  property_get_current \"line\"";
  t.push_back({"line-last", {"200"}, go_line, true, "0", "200"});
  for (const char* n : {"201", kIntMax}) t.push_back({std::string("line-") + n, {n}, go_line, true, "-2024", "200"});
  t.push_back({"line--1", {"-1"}, go_line, true, "-2025"});
  // Far before the first line the view jumps rather than steps; which end
  // line it lands on is not fixed, only that it is an answer.
  t.push_back({"line-min", {kIntMin}, go_line, true, "*"});
  // The command history's steps take no argument and work only while the
  // command line is current: their ends have a test of their own.
  return t;
}

std::string module_text(const std::vector<Case>& table) {
  std::string s =
      R"(
global probe-f = ""
global probe-g = ""
global probe-b = ""

menu "rangemenu"
  item "&One" "probe-one"
  item "&Two" "probe-two"
end

proc probe-tick()
  return
end

; The objects the table works on.
private setup()
  var id
)" + probe::make_form({.caption = "Ranges", .maker = "", .pixels = false}) +
      probe::make_control({.type = "3", .box = "100 100 2000 400", .var = "text", .maker = ""}) +
      R"(  push_var $text
  push_const "abc"
  with_object 1
  set_ctl_text 1
)" + probe::make_control({.type = "9", .box = "100 600 2000 1200", .var = "list", .maker = ""}) +
      R"(  push_var $list
  push_const "one"
  with_object 1
  insert_line
  push_var $list
  push_const "two"
  with_object 1
  insert_line
  push_var $list
  push_const "three"
  with_object 1
  insert_line
)" + probe::make_control({.type = "13", .box = "10 10 300 200", .var = "help", .maker = ""}) +
      R"(  push_const "help-load"
  push_var $help
  push_const "$HELP"
  with_object 1
  helpview_load
  call_link 2, note
  push_var $help
  push_const "contents"
  with_object 1
  helpview_command 1
  push_var $help
  push_const "topic"
  with_object 1
  helpview_property
  assign $helptopic
  push_const "help-topic"
  push_var $helptopic
  call_link 2, note
)" +
      probe::make_form(
          {.caption = "Closed", .width = "3000", .height = "3000", .var = "gone", .maker = "", .pixels = false}) +
      R"(  push_var $gone
  with_object 0
  object_show 0
  push_const "gone-live"
  push_var $gone
  is_window_id
  call_link 2, note
  push_const "2"
  push_const "rangemenu"
  find_index 1
  push_const "P"
  with_object 2
  load_menu 2
  assign $m
  push_var $form
  push_const "rangemenu"
  find_index 1
  push_const "M"
  with_object 2
  load_menu 2
  assign $gonem
  push_var $gonem
  destroy_menu
  push_const "gonem-destroyed"
  push_var $rc
  call_link 2, note
)" + probe::start_timer("100000", "probe-tick") +
      R"(  push_var $rc
  assign $t
)" + probe::start_timer("100000", "probe-tick") +
      R"(  push_var $rc
  assign $gonet
  push_var $gonet
  kill_timer 1
  alloc_selection 0
  assign $sel
  alloc_selection 0
  assign $gonesel
  push_var $gonesel
  free_selection
  focus_edit_window
  push_const "made"
  push_var $form
  push_const " "
  concat
  push_var $text
  concat
  push_const " "
  concat
  push_var $m
  concat
  push_const " "
  concat
  push_var $gonem
  concat
  push_const " "
  concat
  push_var $t
  concat
  push_const " "
  concat
  push_var $gonet
  concat
  push_const " "
  concat
  push_var $sel
  concat
  push_const " "
  concat
  push_var $gonesel
  concat
  call_link 2, note
  return
end

global form = ""
global text = ""
global list = ""
global gone = ""
global m = ""
global gonem = ""
global t = ""
global gonet = ""
global sel = ""
global gonesel = ""
global probe-v = ""
global help = ""
global helptopic = ""

private probe()
  call_link 0, setup
  push_const "current"
  current_window_id
  call_link 2, note
)";
  s.replace(s.find("$HELP"), 5, std::string(ZVX_BINARY_DIR) + "/app/zorvex.hlp");
  int i = 0;
  for (const Case& c : table) {
    const std::string n = std::to_string(i++);
    s += "  push_const \"\"\n  assign $probe-v\n  catch_begin\n  case_jump_ne @c" + n + ", \"0\", $rc\n";
    for (const std::string& a : c.args) s += a[0] == '$' ? "  push_var " + a + "\n" : "  push_const \"" + a + "\"\n";
    std::string op = c.op;
    // $f and $g name the probe's scratch globals.
    for (size_t p = 0; (p = op.find("$f", p)) != std::string::npos; p += 8) op.replace(p, 2, "$probe-f");
    for (size_t p = 0; (p = op.find("$g", p)) != std::string::npos; p += 8) op.replace(p, 2, "$probe-g");
    s += "  " + op + "\n";
    if (c.pushes) s += "  assign $probe-v\n";
    s += "  catch_end\nc" + n + ":\n";
    // The note: rc|result|the current object's id.
    s += "  push_const \"" + c.name +
         "\"\n  push_var $rc\n  push_const \"|\"\n  concat\n  push_var $probe-v\n  concat\n";
    s += "  push_const \"|\"\n  concat\n  current_window_id\n  concat\n  call_link 2, note\n";
  }
  s += "  push_const \"done\"\n  push_const \"1\"\n  call_link 2, note\n  exit 0\n  return\nend\n";
  return s;
}

TEST(ProbeBuiltinRanges, OutOfRangeIndexesHandlesAndCountsGetTheirErrorCodes) {
  const std::vector<Case> table = cases();
  std::string text;
  size_t last_line = 0;  // where the last line starts
  for (int i = 1; i <= 200; ++i) {
    last_line = text.size();
    text += (i == 1 ? "line recieve " : "line ") + std::to_string(i) + "\n";
  }
  auto p = start({.source = module_text(table), .files = {{"a.txt", text}}, .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish(60s);
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.status, 0) << r.describe();
  ASSERT_EQ(r.note("done"), "1") << "the table did not run to its end: " << r.describe();
  probe::expect_notes(r, {{"gone-live", "0"}, {"gonem-destroyed", "0"}, {"help-load", "0"}});
  ASSERT_NE(r.note("help-topic").value_or(""), "") << "the help file shows no topic: " << r.describe();
  // A note's fields: rc, the result, the current object's id.
  const auto fields = [&r](const std::string& name) {
    std::vector<std::string> f;
    const std::string v = r.note(name).value_or("");
    for (size_t from = 0;;) {
      const size_t bar = v.find('|', from);
      f.push_back(v.substr(from, bar - from));
      if (bar == std::string::npos) return f;
      from = bar + 1;
    }
  };
  const std::string first = fields("scroll-T-top")[1];
  for (const Case& c : table) {
    ASSERT_TRUE(r.note(c.name)) << c.name << "\n" << r.describe();
    const std::vector<std::string> f = fields(c.name);
    ASSERT_EQ(f.size(), 3u) << c.name << " answered " << *r.note(c.name);
    const std::string& rc = f[0];
    const std::string& value = f[1];
    const std::string answer = c.name + " answered " + *r.note(c.name);
    if (c.rc != "*") {
      EXPECT_EQ(rc, c.rc) << answer;
    }
    if (c.value == "=first") {
      EXPECT_EQ(value, first) << answer;
    } else if (c.value == "=file") {
      EXPECT_EQ(value, p->path("a.txt")) << answer;
    } else if (c.value == "=last") {
      EXPECT_EQ(value, std::to_string(last_line) + " 0") << answer;
    } else if (c.value != "*") {
      EXPECT_EQ(value, c.value) << answer;
    }
    EXPECT_EQ(f[2], r.note("current")) << c.name << " changed the current object";
  }
}

// The command history's steps past either end, in the shipped editor: with
// the command line current, Up before the oldest command wraps to the
// newest and Down past the newest to the oldest; an empty history shows
// nothing; only the newest 300 commands are kept; a command run twice in a
// row is kept once. Outside the command line a step is refused (-2073)
// and changes nothing.
TEST(ProbeBuiltinRanges, TheCommandHistoryWrapsAtItsEndsAndKeepsThreeHundredCommands) {
  // "u" and "d" step up and down; "r N" runs probe-nop N and "r A..B" each
  // of A to B from a macro (recorded as typed commands are); "o" steps up
  // outside the command line. Each step notes the command line's text.
  const std::vector<std::pair<std::string, std::string>> script = {
      {"empty-up", "u"},   {"empty-down", "d"},    {"", "r 1..3"},       {"newest", "u"}, {"middle", "u"},
      {"oldest", "u"},     {"wrap-up", "u"},       {"wrap-down", "d"},   {"second", "d"}, {"", "r 4..303"},
      {"cap-newest", "u"}, {"cap-wrap-down", "d"}, {"cap-wrap-up", "u"}, {"", "r 303"},   {"twice-newest", "u"},
      {"twice-next", "u"}, {"outside", "o"},
  };
  std::string body;
  int label = 0;
  for (const auto& [name, step] : script) {
    if (step[0] == 'r') {
      const std::string range = step.substr(2);
      const size_t dots = range.find("..");
      const std::string from = range.substr(0, dots), to = dots == std::string::npos ? from : range.substr(dots + 2);
      const std::string l = "run" + std::to_string(label++);
      body += "  focus_edit_window\n  push_const \"" + from + "\"\n  assign $i\n" + l + ":\n" +
              "  push_const \"probe-nop \"\n  push_var $i\n  concat\n  execute_command_line 1\n  incr $i\n"
              "  push_var $i\n  push_const \"" +
              to + "\"\n  num_gt\n  jump_if_false @" + l + "\n";
      continue;
    }
    if (step == "o") {
      body +=
          "  focus_edit_window\n  push_const \"0\"\n  assign $rc\n  catch_begin\n  case_jump_ne @out, \"0\", $rc\n  "
          "cmdline_history_prev\n"
          "  catch_end\nout:\n";
    } else {
      body += "  focus_cmdline\n  push_const \"0\"\n  assign $rc\n  catch_begin\n  case_jump_ne @s" +
              std::to_string(label) + ", \"0\", $rc\n";
      body += step == "u" ? "  cmdline_history_prev\n" : "  cmdline_history_next\n";
      body += "  catch_end\ns" + std::to_string(label++) + ":\n";
    }
    body += "  push_const \"3\"\n  with_object 0\n  get_ctl_text [ $t ]\n  push_const \"" + name +
            "\"\n  push_var $rc\n  push_const \"|\"\n  concat\n  push_var $t\n  concat\n  call_link 2, note\n";
  }
  const ProbeResult r = probe::run_to_end({.source = R"(
command probe-nop(n)
  return
end

private probe()
  var i
  var t
)" + body + "  push_const \"done\"\n  push_const \"1\"\n  call_link 2, note\n  exit 0\n  return\nend\n",
                                           .files = {{"a.txt", "text\n"}},
                                           .args = {"a.txt"}},
                                          60s);
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.status, 0) << r.describe();
  ASSERT_EQ(r.note("done"), "1") << r.describe();
  const std::pair<const char*, const char*> want[] = {
      {"empty-up", "0|"},
      {"empty-down", "0|"},
      {"newest", "0|probe-nop 3"},
      {"middle", "0|probe-nop 2"},
      {"oldest", "0|probe-nop 1"},
      {"wrap-up", "0|probe-nop 3"},
      {"wrap-down", "0|probe-nop 1"},
      {"second", "0|probe-nop 2"},
      {"cap-newest", "0|probe-nop 303"},
      {"cap-wrap-down", "0|probe-nop 4"},  // 1 to 3 went: 300 are kept
      {"cap-wrap-up", "0|probe-nop 303"},
      {"twice-newest", "0|probe-nop 303"},
      {"twice-next", "0|probe-nop 302"},
      {"outside", "-2073|probe-nop 302"},  // refused, and the line as it was
  };
  for (const auto& [name, value] : want) EXPECT_EQ(r.note(name), value) << name << "\n" << r.describe();
}

// A beep of 0 sleeps its count of milliseconds. The largest count would
// hold the editor for weeks: the break key ends the wait as it ends a long
// loop, the macro's catch block gets the break's code, and the editor starts
// and takes keys. A short wait still lasts its time.
TEST(ProbeBuiltinRanges, ALongBeepEndsOnTheBreakKey) {
  auto p = start({.source = R"(
private probe()
  var t0
  elapsed_ms
  assign $t0
  push_const "0"
  push_const "200"
  beep 2
  push_const "short-ms"
  elapsed_ms
  push_var $t0
  sub
  call_link 2, note
  push_const "waiting"
  push_const "1"
  call_link 2, note
  catch_begin
  case_jump_ne @broken, "0", $rc
  push_const "0"
  push_const "2147483647"
  beep 2
  catch_end
broken:
  push_const "beep-rc"
  push_var $rc
  call_link 2, note
  return
end
)",
                  .files = {{"a.txt", "text\n"}},
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  ASSERT_TRUE(p->wait_note("waiting")) << p->notes();
  const auto short_ms = p->note("short-ms");
  ASSERT_TRUE(short_ms) << p->notes();
  EXPECT_GE(std::stoi(*short_ms), 200) << "a short beep waits its time";
  // The long wait holds the editor: nothing more is noted.
  EXPECT_FALSE(p->wait_note("beep-rc", 500ms)) << p->notes();
  ASSERT_TRUE(p->server().xdotool({"keydown", "ctrl+alt+shift"}));
  const auto rc = p->wait_note("beep-rc", 10s);
  ASSERT_TRUE(p->server().xdotool({"keyup", "ctrl+alt+shift"}));
  ASSERT_TRUE(rc) << "the break key did not end the wait: " << p->notes();
  EXPECT_EQ(*rc, "-3020");
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  // Keys still held after the catch may break off what runs next, as a
  // held break key should; its box is closed before typing.
  ASSERT_TRUE(p->server().sync(frame));
  if (const Window box = p->wait_window("Zorvex-C Error", 0s)) {
    ASSERT_TRUE(p->keys(box, {"Return"}));
    ASSERT_TRUE(xtest::eventually([&] { return p->wait_window("Zorvex-C Error", 0s) == 0; }, 5s));
  }
  ASSERT_TRUE(p->keys(frame, {"x", "ctrl+s", "F3"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.status, 0) << r.describe();
  EXPECT_EQ(probe::slurp(p->path("a.txt")), "xtext\n") << "the editor takes keys after the break";
}

}  // namespace
