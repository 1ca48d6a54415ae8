// Moving selected text with the move built-in on lines with tabs, proved
// through the shipped program: the move takes exactly the selected text and
// leaves the selection over it at the cursor, whatever tabs stand between.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_start.h"

namespace {

using probe::ProbeResult;
using probe::slurp;
using probe::start;

// Selects from L1:C1 to L2:C2 (1-based, the end exclusive), moves the text
// to L:C, notes the result, deletes the selection when DEL is "1", saves.
constexpr const char* kMoveProbe = R"(
private probe()
  push_const "@L1"
  property_set_current "line"
  push_const "@C1"
  property_set_current "column"
  select_char 0
  push_const "@L2"
  property_set_current "line"
  push_const "@C2"
  property_set_current "column"
  select_char 0
  push_const "@L"
  property_set_current "line"
  push_const "@C"
  property_set_current "column"
  move_to_cursor 0
  push_const "move"
  push_var $rc
  call_link 2, note
  push_const "@DEL"
  push_const "1"
  str_eq
  jump_if_false @saved
  delete_selection 0
saved:
  save 0
  exit 0
  return
end
)";

void fill(std::string& s, const std::string& key, const std::string& value) {
  s.replace(s.find(key), key.size(), value);
}

TEST(ProbeMoveTabs, AMoveTakesTheSelectedTextAcrossTabs) {
  struct Case {
    const char* what;
    std::string text;
    int l1, c1, l2, c2, l, c;
    bool then_delete;  // the selection is deleted after the move
    std::string want;
  };
  const Case cases[] = {
      {"back over a tab on its line", "ab\tXYZ123\n", 1, 9, 1, 12, 1, 1, false, "XYZab\t123\n"},
      {"forward over a tab, then the selection deleted", "XYZ\tab\n", 1, 1, 1, 4, 1, 11, true, "\tab\n"},
      {"a line break back over a tab", "ab\tXY\nZ1\n", 1, 9, 2, 2, 1, 1, false, "XY\nZab\t1\n"},
      {"a line break back over a tab, then the selection deleted", "ab\tXY\nZ1\n", 1, 9, 2, 2, 1, 1, true, "ab\t1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string source = kMoveProbe;
    fill(source, "@L1", std::to_string(c.l1));
    fill(source, "@C1", std::to_string(c.c1));
    fill(source, "@L2", std::to_string(c.l2));
    fill(source, "@C2", std::to_string(c.c2));
    fill(source, "@L\"", std::to_string(c.l) + "\"");
    fill(source, "@C\"", std::to_string(c.c) + "\"");
    fill(source, "@DEL", c.then_delete ? "1" : "0");
    auto p = start({.source = source, .files = {{"a.txt", c.text}}, .args = {"a.txt"}});
    ASSERT_TRUE(p);
    const ProbeResult r = p->finish();
    ASSERT_TRUE(r.ended) << r.describe();
    EXPECT_EQ(r.note("move"), "0") << r.describe();
    EXPECT_EQ(slurp(p->path("a.txt")), c.want);
  }
}

}  // namespace
