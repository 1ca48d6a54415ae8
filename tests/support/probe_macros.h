// Macro text that many probes share, for a probe's module to take in where
// it would have written the same lines itself.
//
// The helpers that give whole lines return them with their line ends, so a
// module's text reads as the lines it runs: a raw string ends before the
// helper's line and the next starts after it.
#pragma once

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "macro/event_codes.h"

namespace probe {

// A macro line that pushes text.
inline std::string push(const std::string& text) { return "  push_const \"" + text + "\"\n"; }

// Notes `key` = `value`, both constants.
inline std::string note(const std::string& key, const std::string& value) {
  return push(key) + push(value) + "  call_link 2, note\n";
}

// The note "ready" = 1 by which a probe says its set-up is done and the
// test may act.
inline std::string note_ready() { return note("ready", "1"); }

// A probe() that only says it is ready: the test's keys and the procedures
// they run do the rest.
inline std::string ready_probe() { return "private probe()\n" + note_ready() + "  return\nend\n"; }

// Notes `key` = the value the code pushes, a "|" and rc afterwards (rc
// cleared before it).
inline std::string noted(const std::string& key, const std::string& code) {
  return "  push_const \"0\"\n  assign $rc\n  push_const \"" + key + "\"\n" + code +
         "  push_const \"|\"\n  concat\n  push_var $rc\n  concat\n  call_link 2, note\n";
}

// How probe-quit leaves: at once, or after saving the buffer in front
// (save 0), for a test that reads back what its keys made of the file.
enum class Quit { Exit, SaveFirst };

// The procedure that ends a probe (what the test's last key runs).
inline constexpr const char* kQuitProc = "probe-quit";

// proc probe-quit(): runs `first` (macro lines, its last notes), then
// leaves; `kind` "command" declares it as a command.
inline std::string quit_proc(Quit how = Quit::Exit, const std::string& first = "", const std::string& kind = "proc") {
  return kind + " " + kQuitProc + "()\n" + first + (how == Quit::SaveFirst ? "  save 0\n" : "") +
         "  exit 0\n  return\nend\n";
}

// probe-quit, bound to `key` in "default-keys": the key that ends a probe.
inline std::string quit_on(const std::string& key, Quit how = Quit::Exit, const std::string& first = "",
                           const std::string& kind = "proc") {
  return quit_proc(how, first, kind) + "\nbind \"default-keys\" " + key + " " + kQuitProc + "\n";
}

// The line of an event table ("table ... end") that binds `key` to
// probe-quit.
inline std::string quit_key(const std::string& key) { return "  " + key + " " + kQuitProc + "\n"; }

// A menu line whose item runs probe-quit, indented by `indent`.
inline std::string quit_item(const std::string& label, const std::string& indent = "  ") {
  return indent + "item \"" + label + "\" \"" + kQuitProc + "\"\n";
}

// The event-table index of the event named `name` as macro source names
// it ("ON-INIT-MENU", "LBUTTON-DOWN", "F11"), from the program's own name
// table; empty for a name it does not have.
inline std::string event_index(std::string_view name) {
  const std::optional<EventCode> code = event_from_name(name, kStyleSource);
  return code ? std::to_string(event_to_key_index(*code)) : std::string();
}

// Macro lines that bind `proc` to event `event` (named as for event_index)
// in the event table `table` ("default-keys", "form.control").
inline std::string bind_event(const std::string& table, std::string_view event, const std::string& proc) {
  return "  push_event_table table:\"" + table + "\"\n" + push(event_index(event)) + push(proc) +
         "  find_index 1\n  set_eventtab_index\n";
}

// Macro lines that make `key` (named as for event_index) a prefix in
// "default-keys": the key after it is looked up in the event table `table`.
inline std::string bind_prefix(std::string_view key, const std::string& table) {
  return "  push_event_table table:\"default-keys\"\n" + push(event_index(key)) + "  push_event_table table:\"" +
         table + "\"\n  set_eventtab_index\n";
}

// Macro lines that start a timer running `proc` every `ms` milliseconds
// (its id in rc).
inline std::string start_timer(const std::string& ms, const std::string& proc) {
  return push(ms) + push(proc) + "  find_index 1\n  set_timer 2\n";
}

// One value of a macro call: "$name" pushes that variable, anything else
// is a constant.
inline std::string push_value(const std::string& value) {
  return value.starts_with("$") ? "  push_var " + value + "\n" : push(value);
}

// Macro lines that leave the values (as push_value takes them) joined by
// `sep` on the stack, one string.
inline std::string joined(std::initializer_list<std::string> values, const std::string& sep = " ") {
  std::string s;
  bool first = true;
  for (const std::string& v : values) {
    if (!first) s += push(sep) + "  concat\n";
    s += push_value(v) + (first ? "" : "  concat\n");
    first = false;
  }
  return s;
}

// Notes `key` = the values joined by `sep`.
inline std::string note_joined(const std::string& key, std::initializer_list<std::string> values,
                               const std::string& sep = " ") {
  return push(key) + joined(values, sep) + "  call_link 2, note\n";
}

// Macro lines that push the blank-separated values of `words` in turn (as
// push_value takes them); how many in *count when asked.
inline std::string push_words(const std::string& words, int* count = nullptr) {
  std::string s;
  int n = 0;
  for (size_t at = 0; at < words.size(); ++n) {
    const size_t end = std::min(words.find(' ', at), words.size());
    s += push_value(words.substr(at, end - at));
    at = end + 1;
  }
  if (count) *count = n;
  return s;
}

// A free form to put controls on: made with make (make_proc) at x y, w by h
// twips, with `flags`, its id in $var, its scale mode then set to 3 so that
// the controls' places and sizes are pixels (unless pixels is off), and
// shown when asked.
struct FormSpec {
  std::string caption;
  std::string x = "1500", y = "1500", width = "6000", height = "4500";
  std::string var = "form";
  std::string flags = "136";
  // The procedure that makes it; empty: create_object itself, for a module
  // whose own make takes other values.
  std::string maker = "make";
  // Whether its scale mode is set to pixels (else it stays in twips), and
  // whether it is shown once made.
  bool pixels = true;
  bool shown = false;
};
inline std::string make_form(const FormSpec& f) {
  const std::string create = f.maker.empty() ? "  create_object 8\n" : "  call_link 8, " + f.maker + "\n";
  const std::string id = "  push_var $" + f.var + "\n";
  return push("2") + push("2") + push_value(f.caption) + push_value(f.x) + push_value(f.y) + push_value(f.width) +
         push_value(f.height) + push_value(f.flags) + create + "  push_var $rc\n  assign $" + f.var + "\n" +
         (f.pixels ? id + "  push_const \"3\"\n  property_set_handle \"scale-mode\", 0\n" : "") +
         (f.shown ? id + "  push_const \"1\"\n  property_set_handle \"visible\", 0\n" : "");
}

// A form (flags 128) clear of the editor's window, 4500 by 3000 twips at
// 6000 3000, left in twips: made with make, its id in $form.
inline std::string form_beside_editor(const std::string& caption) {
  return make_form({.caption = caption,
                    .x = "6000",
                    .y = "3000",
                    .width = "4500",
                    .height = "3000",
                    .flags = "128",
                    .pixels = false});
}

// An object made with make (make_proc) on `parent`: type, caption, its box
// "x y width height" (pixels on a form whose scale mode is 3), flags; its
// id in $var when a var is named. "$name" pushes that variable, in the box
// too.
struct ControlSpec {
  std::string type;
  std::string parent = "$form";
  std::string caption = "";
  std::string box;
  std::string flags = "64";
  std::string var = "";
  // The procedure that makes it; empty: create_object itself.
  std::string maker = "make";
};
inline std::string make_control(const ControlSpec& c) {
  int values = 0;
  std::string s = push_value(c.type) + push_value(c.parent) + push_value(c.caption) + push_words(c.box, &values);
  if (values != 4) throw std::invalid_argument("make_control: the box \"" + c.box + "\" is not four values");
  s += push_value(c.flags);
  s += c.maker.empty() ? "  create_object 8\n" : "  call_link 8, " + c.maker + "\n";
  if (!c.var.empty()) s += "  push_var $rc\n  assign $" + c.var + "\n";
  return s;
}

// form_beside_editor holding a list box made with `flags` at 150 150,
// 3000 by 1500 twips, its id noted as "list".
inline std::string list_beside_editor(const std::string& caption, const std::string& flags = "64") {
  return form_beside_editor(caption) + make_control({.type = "9", .box = "150 150 3000 1500", .flags = flags}) +
         "  push_const \"list\"\n  push_var $rc\n  call_link 2, note\n";
}

// proc add(list, line): adds a line to a list or combo box.
inline std::string add_line_proc() {
  return R"(
private add(list, line)
  push_var $list
  push_var $line
  with_object 1
  insert_line
  return
end
)";
}

// Macro lines that add `items` in turn to the list or combo box in $var with
// add (add_line_proc).
inline std::string add_lines(const std::string& var, std::initializer_list<std::string> items) {
  std::string s;
  for (const std::string& item : items) s += "  push_var $" + var + "\n" + push(item) + "  call_link 2, add\n";
  return s;
}

// Macro lines that name the form in $form `name`, save it while shown, hide
// it and show the saved copy in the designer (option E), the copy's id in
// $design: the module declares saved and design.
inline std::string show_in_designer(const std::string& name) {
  return "  push_var $form\n" + push(name) + "  property_set_handle \"name\", 0\n  push_var $form\n" + push("1") +
         "  property_set_handle \"visible\", 0\n  push_var $form\n  activate_window\n  save_form\n  assign $saved\n"
         "  push_var $form\n" +
         push("0") + "  property_set_handle \"visible\", 0\n  push_var $saved\n" + push("") + push("E") +
         "  show_form 3\n  assign $design\n";
}

// A buffer's glyph table as a macro constant ("\\xNN" for each of the 256
// bytes): every byte shows as itself but `from`, which shows as `as`.
inline std::string glyph_table_showing(char from, char as) {
  std::string table;
  for (int b = 0; b < 256; ++b) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x",
                  b == static_cast<unsigned char>(from) ? static_cast<unsigned char>(as) : b);
    table += hex;
  }
  return table;
}

// proc make(type, parent, caption, x, y, w, h, flags): create_object with
// those eight values, the new object's id left in $rc (and, with
// kMakeReturnsId, returned: `call make ...` then leaves it on the stack).
enum class MakeResult { InRc, ReturnsId };
inline constexpr MakeResult kMakeReturnsId = MakeResult::ReturnsId;
inline std::string make_proc(MakeResult result = MakeResult::InRc) {
  return std::string(R"(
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
)") + (result == MakeResult::ReturnsId ? "  push_var $rc\n  return_value\n" : "  return\n") +
         "end\n";
}

// proc name(): calls `callee` with the constants `args`.
inline std::string proc_calling(const std::string& name, const std::string& callee,
                                std::initializer_list<std::string> args) {
  std::string s = "proc " + name + "()\n";
  for (const std::string& a : args) s += push(a);
  return s + "  call_link " + std::to_string(args.size()) + ", " + callee + "\n  return\nend\n";
}

// proc name(): counts its calls in $counter, a global the module declares,
// and notes `key` = the count so far.
inline std::string count_proc(const std::string& name, const std::string& counter, const std::string& key) {
  return "proc " + name + "()\n  incr $" + counter + "\n" + push(key) + "  push_var $" + counter +
         "\n  call_link 2, note\n  return\nend\n";
}

// proc probe-peek(): the message line's text, when there is one, as the
// note "message" (a timer calls it).
inline std::string peek_message_proc() {
  return R"(
proc probe-peek()
  get_message 0
  push_const ""
  str_eq
  jump_if_true @peek_done
  push_const "message"
  get_message 0
  call_link 2, note
peek_done:
  return
end
)";
}

// A module whose probe() starts a 50 ms timer that notes "message" = what
// the message line shows, each time it changes, and says it is ready.
inline std::string message_watcher_probe() {
  return R"(
global shown = "-"

proc probe-peek()
  var m
  get_message 0
  assign $m
  push_var $m
  push_var $shown
  str_eq
  jump_if_true @peek_same
  push_var $m
  assign $shown
  push_const "message"
  push_var $m
  call_link 2, note
peek_same:
  return
end

private probe()
)" + start_timer("50", "probe-peek") +
         note_ready() + "  return\nend\n";
}

// A module that probes a two-key binding, F11 then a: `procs` defines
// probe-peek, which a 100 ms timer runs while the editor waits for the
// second key, and probe-second, which the binding runs; probe() makes F11
// the prefix and says it is ready.
inline std::string two_key_probe(const std::string& procs) {
  return "table \"probe:keys\"\n  a probe-second\nend\n" + procs + "\nprivate probe()\n" +
         bind_prefix("F11", "probe:keys") + start_timer("100", "probe-peek") + note_ready() + "  return\nend\n";
}

// A probe() for a state file planted where the editor must not run it: if
// it runs, it notes "planted-state-ran" and leaves.
inline std::string planted_state_probe() {
  return R"(
private probe()
  push_const "planted-state-ran"
  push_const "1"
  call_link 2, note
  exit 0
  return
end
)";
}

// A probe spins until the test creates a file, so that nothing but what the
// probe itself asks for reaches the screen meanwhile.
constexpr const char* kSpinUntil = R"(
private spin-until(file)
wait:
  push_var $file
  push_const "B"
  file_date 2
  pop
  push_var $rc
  push_const "0"
  num_ne
  jump_if_true @wait
  return
end
)";

// private name(id): returns the object's properties `props`, read with
// property_get_handle, joined by blanks ("left top width height").
inline std::string properties_proc(const std::string& name, std::initializer_list<const char*> props) {
  std::string s = "\nprivate " + name + "(id)\n  var v\n";
  bool first = true;
  for (const char* prop : props) {
    if (!first) s += "  push_const \" \"\n  concat\n";
    s += "  push_var $id\n  property_get_handle \"" + std::string(prop) + "\", 0\n";
    if (!first) s += "  concat\n";
    first = false;
  }
  return s + "  assign $v\n  push_var $v\n  return_value\nend\n";
}

// Macro lines that spin (kSpinUntil) until the test makes `file`.
inline std::string spin_until(const std::string& file) { return push(file) + "  call_link 1, spin-until\n"; }

// A paced probe's first step: it notes "before" = 1 and spins until the
// test makes the file "go", once the test has seen the screen before.
inline std::string paced_start() { return note("before", "1") + spin_until("go"); }

// A paced probe's last step: it spins until the test makes the file
// "done", once the test has seen the screen after, and leaves.
inline std::string paced_end() { return spin_until("done") + "  exit 0\n"; }

// A paced probe's module: kSpinUntil, and a probe() that runs `set_up`
// (its vars first), paced_start, `step` and paced_end.
inline std::string paced_probe(const std::string& set_up, const std::string& step) {
  return std::string(kSpinUntil) + "\nprivate probe()\n" + set_up + paced_start() + step + paced_end() +
         "  return\nend\n";
}
inline std::string paced_probe(const std::string& step) { return paced_probe("", step); }

}  // namespace probe
