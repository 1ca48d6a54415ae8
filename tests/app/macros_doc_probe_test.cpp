// The examples of doc/macros.md, read from the page at run time and run in
// the shipped editor: each does what the page says it does. An example is
// a fenced block whose info string names its kind and, for the kinds that
// run, its name: "zozu module NAME" (a whole module), "zozu proc NAME"
// (instructions inside a procedure), "sh" and "text" (lines a user types,
// not run). A new runnable example without a test here fails
// EveryExampleIsFencedAndRun.
#include <gtest/gtest.h>
// Xlib after gtest: its macros (None) clash with gtest's names.
#include "winsys/xlib.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"
#include "tests/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::ProbeResult;

const std::string kPage = std::string(ZVX_TEST_DATA_DIR) + "/../doc/macros.md";

struct DocExample {
  std::string kind;  // "zozu module", "zozu proc", "sh" or "text"
  std::string name;  // for the zozu kinds
  std::string text;
  int line = 0;  // of the opening fence
};

struct DocPage {
  std::vector<DocExample> examples;
  std::vector<std::string> faults;  // what does not follow the page's rules
};

// The fenced blocks of the page, and every block that is not fenced as
// the rules say (an unknown info string, an indented code block).
DocPage read_page(const std::string& path) {
  DocPage page;
  std::ifstream in(path);
  if (!in) {
    page.faults.push_back(path + " cannot be read");
    return page;
  }
  std::string line, previous;
  int number = 0;
  DocExample* open = nullptr;
  while (std::getline(in, line)) {
    ++number;
    if (open) {
      if (line.starts_with("```"))
        open = nullptr;
      else
        open->text += line + "\n";
      continue;
    }
    const std::string at = "line " + std::to_string(number) + ": ";
    if (line.starts_with("```")) {
      std::istringstream words(line.substr(3));
      std::string first, second, name, more;
      words >> first >> second >> name >> more;
      DocExample e{};
      e.line = number;
      if (first == "zozu" && (second == "module" || second == "proc") && !name.empty() && more.empty()) {
        e.kind = first + " " + second;
        e.name = name;
      } else if ((first == "sh" || first == "text") && second.empty()) {
        e.kind = first;
      } else {
        page.faults.push_back(at + "a fence whose info string is not one of the page's kinds: " + line);
      }
      page.examples.push_back(e);
      open = &page.examples.back();
    } else if ((line.starts_with("    ") || line.starts_with("\t")) &&
               previous.find_first_not_of(' ') == std::string::npos) {
      page.faults.push_back(at + "an indented code block, which nothing runs: " + line);
    }
    previous = line;
  }
  if (open) page.faults.push_back("the fence of line " + std::to_string(open->line) + " is never closed");
  return page;
}

// The names of the examples a test below runs.
const std::set<std::string> kRun = {"hello",         "message-box", "load-module", "tools", "keys",
                                    "selected-text", "form",        "list-box",    "catch"};

// The text of the page's example `name` of `kind`; a failure when there is
// none.
std::optional<std::string> example(const std::string& kind, const std::string& name) {
  for (const DocExample& e : read_page(kPage).examples)
    if (e.kind == kind && e.name == name) return e.text;
  ADD_FAILURE() << kPage << " has no example \"" << kind << " " << name << "\"";
  return std::nullopt;
}

// Assembles a module's text with zozu; its bytes, or "" with a failure.
std::string assembled(const std::string& source) {
  zvxtest::TempDir dir{"zvx-doc"};
  const std::string e = dir / "m.e", ex = dir / "m.ex", err = dir / "err";
  std::ofstream(e) << source;
  const std::string zozu =
      "'" + std::string(ZVX_BINARY_DIR) + "/tools/zozu/zozu' -q -o '" + ex + "' '" + e + "' 2>'" + err + "'";
  if (std::system(zozu.c_str()) != 0) {
    ADD_FAILURE() << "zozu refused the example:\n" << probe::slurp(err);
    return "";
  }
  return probe::slurp(ex);
}

// Waits until no window titled `title` is shown.
bool gone(Probe& p, const std::string& title) {
  return xtest::eventually([&] {
    const std::vector<std::string> t = p.shown_titles();
    return std::find(t.begin(), t.end(), title) == t.end();
  });
}

TEST(MacrosDoc, EveryExampleIsFencedAndRun) {
  const DocPage page = read_page(kPage);
  for (const std::string& f : page.faults) ADD_FAILURE() << kPage << ": " << f;
  std::set<std::string> named;
  for (const DocExample& e : page.examples) {
    if (e.name.empty()) continue;
    EXPECT_TRUE(named.insert(e.name).second) << "line " << e.line << ": a second example named " << e.name;
    EXPECT_TRUE(kRun.contains(e.name)) << "line " << e.line << ": the example " << e.name
                                       << " is run by no test in tests/app/macros_doc_probe_test.cpp";
  }
  for (const std::string& name : kRun) EXPECT_TRUE(named.contains(name)) << "the page lost the example " << name;
}

TEST(MacrosDoc, HelloShowsItsMessage) {
  const auto hello = example("zozu module", "hello");
  ASSERT_TRUE(hello);
  const ProbeResult r = probe::run_to_end({.source = *hello + R"(
private probe()
  call_link 0, hello
  push_const "message"
  get_message 0
  call_link 2, note
  exit 0
  return
end
)"});
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("message"), "hello from my module") << r.describe();
}

// The box waits for the user: the test answers it with N.
TEST(MacrosDoc, MessageBoxGivesTheButtonPressed) {
  const auto box = example("zozu proc", "message-box");
  ASSERT_TRUE(box);
  auto p = probe::start({.source = "private probe()\n" + *box + R"(
  push_const "rc"
  push_var $rc
  call_link 2, note
  exit 0
  return
end
)"});
  ASSERT_TRUE(p);
  const Window w = p->wait_box("My title");
  ASSERT_NE(w, 0u) << p->finish(1s).describe();
  ASSERT_TRUE(p->keys(w, {"n"}));
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("rc"), "7") << r.describe();
}

// tools.e, assembled, is what the load_module example loads: its load
// entry runs, then its init entry with "L".
TEST(MacrosDoc, LoadModuleRunsTheLoadAndInitEntries) {
  const auto tools = example("zozu module", "tools");
  const auto load = example("zozu proc", "load-module");
  ASSERT_TRUE(tools && load);
  const std::string module = assembled(*tools);
  ASSERT_FALSE(module.empty());
  const ProbeResult r = probe::run_to_end({.source = "global tools_state\n\nprivate probe()\n" + *load + R"(
  push_const "rc"
  push_var $rc
  call_link 2, note
  push_const "state"
  push_var $tools_state
  call_link 2, note
  exit 0
  return
end
)",
                                           .files = {{"tools.ex", module}}});
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("rc"), "0") << r.describe();
  EXPECT_EQ(r.note("state"), "loaded, init L") << r.describe();
}

// Each binding of the example by its key; then a command with a parameter
// bound straight to a key stops with -3019 "Procedure needs more
// arguments", as the page says.
TEST(MacrosDoc, KeysRunTheirCommands) {
  const auto keys = example("zozu module", "keys");
  ASSERT_TRUE(keys);
  const std::string quit = probe::quit_on("F12", probe::Quit::SaveFirst, probe::note_joined("rc", {"$rc"}));
  auto p = probe::start_ready(
      {.source = *keys + "\ntable \"default-keys\"\n  F8 mark-line\nend\n" + quit + probe::ready_probe(),
       .files = {{"a.txt", "one   \ntwo   \nthree   \nfour\n"}},
       .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const Window frame = p->frame();
  ASSERT_NE(frame, 0u);
  ASSERT_TRUE(p->keys(frame, {"F5", "Down", "ctrl+shift+t", "Down", "ctrl+shift+u", "t", "Down", "F9", "F8"}));
  const Window box = p->wait_box("Zorvex-C Error");
  ASSERT_NE(box, 0u) << p->finish(1s).describe();
  ASSERT_TRUE(p->keys(box, {"Return"}));
  ASSERT_TRUE(gone(*p, "Zorvex-C Error"));
  const ProbeResult r = probe::end_with_key(*p, frame);
  EXPECT_EQ(r.note("rc"), "-3019") << r.describe();
  EXPECT_EQ(probe::slurp(p->path("a.txt")), "one\ntwo\nthree\n2:four\n");
}

TEST(MacrosDoc, SelectedTextIsReadFromTheLine) {
  const auto code = example("zozu proc", "selected-text");
  ASSERT_TRUE(code);
  // "hello" selected after a tab and "say ": display columns 13 to 18.
  const ProbeResult r = probe::run_to_end({.source = R"(private probe()
  push_const "13"
  property_set_current "column"
  select_char 0
  push_const "18"
  property_set_current "column"
  select_char 0
)" + *code + R"(
  push_const "text"
  push_var $text
  call_link 2, note
  push_const "inclusive"
  push_var $inclusive
  call_link 2, note
  exit 0
  return
end
)",
                                           .files = {{"a.txt", "\tsay hello world\n"}},
                                           .args = {"a.txt"}});
  ASSERT_TRUE(r.ended) << r.describe();
  probe::expect_notes(r, {{"text", "hello"}, {"inclusive", "0"}});
}

TEST(MacrosDoc, FormIsShownFromItsTemplate) {
  const auto form = example("zozu module", "form");
  ASSERT_TRUE(form);
  auto p = probe::start_ready({.source = *form + probe::quit_on("F12") + R"(
private probe()
  push_const "id"
  call_link 0, pick
  call_link 2, note
)" + probe::note_ready() + "  return\nend\n"});
  ASSERT_TRUE(p);
  const Window shown = p->wait_window("Pick a fruit");
  ASSERT_NE(shown, 0u) << p->finish(1s).describe();
  EXPECT_FALSE(p->shown_descendants(shown).empty()) << "the form shows no list";
  EXPECT_GT(std::atoi(p->note("id").value_or("0").c_str()), 0) << p->notes();
  probe::end_with_key(*p, p->frame());
}

TEST(MacrosDoc, ListBoxItemsKeepTheirMarker) {
  const auto code = example("zozu proc", "list-box");
  ASSERT_TRUE(code);
  const ProbeResult r = probe::run_to_end(
      {.source = probe::make_proc() + R"(
private probe()
  var form
  var list
)" + probe::make_form({.caption = "Fruit"}) +
                 probe::make_control({.type = "9", .box = "10 10 200 100", .var = "list"}) + *code + R"(
  push_const "item"
  push_var $item
  call_link 2, note
  push_const "count"
  push_var $list
  property_get_handle "line-count", 0
  call_link 2, note
  exit 0
  return
end
)"});
  ASSERT_TRUE(r.ended) << r.describe();
  probe::expect_notes(r, {{"item", "apple"}, {"count", "2"}});
}

// The block catches the error once; the macro goes on with its text.
TEST(MacrosDoc, CatchBlockGivesTheCodeWithoutRetrying) {
  const auto code = example("zozu proc", "catch");
  ASSERT_TRUE(code);
  const ProbeResult r = probe::run_to_end({.source = "private probe()\n" + *code + R"(
  push_const "rc"
  push_var $rc
  call_link 2, note
  push_const "why"
  push_var $why
  call_link 2, note
  exit 0
  return
end
)"});
  ASSERT_TRUE(r.ended) << r.describe();
  probe::expect_notes(r, {{"rc", "-3009"}, {"why", "Invalid number argument"}});
}

}  // namespace
