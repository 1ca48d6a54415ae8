// What the editor is told before it starts reaches it: the state file's
// settings block, the save options, zorvex.ini's font translations, and the
// reason a state file cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "macro/state_settings.h"
#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"

namespace {

using namespace std::chrono_literals;
using probe::Probe;
using probe::ProbeResult;
using probe::slurp;
using probe::start;

// The settings block a state file carries reaches the shipped editor: the
// double-click time, the insert mode, the page-cache size and the code
// cache limit, which -st overrides.
TEST(ProbeCore, TheStateFilesSettingsReachTheEditor) {
  const auto put32 = [](SettingsBlock& b, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  SettingsBlock block = settings_defaults();
  put32(block, SET_DOUBLE_CLICK_MS, 250);
  block[SET_INSERT_MODE] = 0;
  put32(block, SET_CACHE_LIMIT, 300 * 1024);
  block[SET_STORE_LIMIT_KB] = 3000 & 0xFF;
  block[SET_STORE_LIMIT_KB + 1] = 3000 >> 8;
  for (const bool st : {false, true}) {
    SCOPED_TRACE(st ? "-st 400" : "no -st");
    std::vector<std::string> args = {"a.txt"};
    if (st) args.insert(args.begin(), {"-st", "400"});
    const ProbeResult r = probe::run_to_end({.source = R"(
private probe()
  push_const "click"
  push_const "D"
  get_event 1
  call_link 2, note
  push_const "insert"
  insert_state 0
  call_link 2, note
  push_const "caches"
  cache_size 0
  call_link 2, note
  exit 0
  return
end
)",
                                             .files = {{"a.txt", "a\n"}},
                                             .args = args,
                                             .settings = std::string(block.begin(), block.end())});
    ASSERT_TRUE(r.ended) << r.describe();
    EXPECT_EQ(r.note("click"), "25") << r.describe();
    EXPECT_EQ(r.note("insert"), "0") << r.describe();
    const std::string caches = r.note("caches").value_or("");
    const size_t blank = caches.find(' ');
    ASSERT_NE(blank, std::string::npos) << r.describe();
    const int page_kb = std::stoi(caches.substr(0, blank));
    EXPECT_GT(page_kb, 2900) << caches;
    EXPECT_LT(page_kb, 3100) << caches;
    EXPECT_EQ(caches.substr(blank + 1), st ? "400" : "300") << r.describe();
  }
}

// +sb and -sub save a file in place (it keeps its inode, so links to it
// see the new text); -sb, and no option, write a new file over it.
TEST(ProbeCore, SaveInPlaceKeepsTheFile) {
  struct Case {
    std::vector<std::string> options;
    bool in_place;
  };
  const Case cases[] = {{{"+sb"}, true}, {{"-sub"}, true}, {{"-sb"}, false}, {{}, false}, {{"+sb", "-sb"}, false}};
  for (const Case& c : cases) {
    const bool in_place = c.in_place;
    std::vector<std::string> args = c.options;
    args.push_back("a.txt");
    SCOPED_TRACE(testing::PrintToString(c.options));
    auto p = probe::start_ready({.source = R"(
private probe()
)" + probe::note_ready() + R"(  push_const "300"
  push_const "K"
  delay 2
  push_const "added"
  insert_line
  save 0
  push_const "save"
  push_var $rc
  call_link 2, note
  exit 0
  return
end
)",
                                 .files = {{"a.txt", "first\n"}},
                                 .args = args});
    ASSERT_TRUE(p);
    struct stat before {};
    ASSERT_EQ(stat(p->path("a.txt").c_str(), &before), 0);
    const Window frame = p->frame();
    ASSERT_NE(frame, 0u);
    ASSERT_TRUE(p->keys(frame, {"Right"}));
    const ProbeResult r = p->finish();
    ASSERT_TRUE(r.ended) << r.describe();
    EXPECT_EQ(r.note("save"), "0") << r.describe();
    EXPECT_EQ(slurp(p->path("a.txt")), "first\nadded\n");
    struct stat after {};
    ASSERT_EQ(stat(p->path("a.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, in_place);
  }
}

// zorvex.ini's translations reach the fonts the editor makes: the font
// translations serve an object's font, the screen translations serve it
// while its font flag is set. A face translated to helvetica measures text
// as helvetica does; an untranslated one does not.
TEST(ProbeCore, ZorvexIniTranslatesAFontFace) {
  struct Case {
    const char* name;
    const char* section;  // nullptr: no zorvex.ini
    bool plain, flagged;  // translated without and with the font flag
  };
  const Case cases[] = {
      {"font translations", "font translations", true, false},
      {"screen translations", "Screen translations", false, true},
      {"no zorvex.ini", nullptr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<std::string, std::string>> files;
    if (c.section)
      files.push_back({".zorvex/zorvex.ini", std::string("[") + c.section + "]\nProbe Face,0=helvetica,0\n"});
    const ProbeResult r = probe::run_to_end({.source = R"(
form "probe-fonts"
  prop caption "Fonts"
  prop scale-mode 3
  prop left 100
  prop top 100
  prop width 400
  prop height 200
  prop font-size 12
end

private measure(key, face, flag)
  push_var $face
  property_set_current "font-name"
  push_var $flag
  property_set_current "font-flag"
  push_var $key
  push_const "iiiiiiiiiiWWWWWWWWWW"
  text_width
  call_link 2, note
  return
end

private probe()
  var form
  push_object form2:"probe-fonts"
  show_form 1
  assign $form
  push_var $form
  activate_window
  push_const "plain"
  push_const "Probe Face"
  push_const "0"
  call_link 3, measure
  push_const "flagged"
  push_const "Probe Face"
  push_const "1"
  call_link 3, measure
  push_const "helvetica"
  push_const "helvetica"
  push_const "0"
  call_link 3, measure
  push_const "flag"
  property_get_current "font-flag"
  call_link 2, note
  exit 0
  return
end
)",
                                             .files = files});
    ASSERT_TRUE(r.ended) << r.describe();
    ASSERT_TRUE(r.note("plain") && r.note("flagged") && r.note("helvetica")) << r.describe();
    EXPECT_EQ(r.note("flag"), "0") << r.describe();
    EXPECT_EQ(r.note("plain") == r.note("helvetica"), c.plain) << r.describe();
    EXPECT_EQ(r.note("flagged") == r.note("helvetica"), c.flagged) << r.describe();
  }
}

// A state file that cannot be written gives the system's reason in the
// editor's codes and leaves no temporary file: a name too long for the
// system is "Path not found" (it once read "File not found"), so is a
// directory that is a file; a missing directory is "File not found".
TEST(ProbeCore, AStateFileThatCannotBeWrittenSaysWhy) {
  const std::string too_long(300, 'n');
  auto p = start({.source = R"(
proc try(key, name)
  push_var $name
  write_state
  push_var $key
  push_var $rc
  call_link 2, note
  return
end

private probe()
  push_const "long"
  push_const ")" + too_long +
                            R"(.stu"
  call_link 2, try
  push_const "through-file"
  push_const "plain/z.stu"
  call_link 2, try
  push_const "missing-dir"
  push_const "nodir/z.stu"
  call_link 2, try
  exit 0
  return
end
)",
                  .files = {{"plain", "a file\n"}}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  probe::expect_notes(r, {{"long", "-3"}, {"through-file", "-3"}, {"missing-dir", "-2"}});
  for (const auto& e : std::filesystem::directory_iterator(p->dir()))
    EXPECT_NE(e.path().filename().string().rfind("$zorvexsv", 0), 0u) << "left behind: " << e.path();
}

}  // namespace
