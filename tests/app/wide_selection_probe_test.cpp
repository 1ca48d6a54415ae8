// Selections that the copy built-in leaves on lines that tabs make wider
// than the last column (1023), proved through the shipped program: the
// copy is selected afterwards only where the marks hold it exactly, so a
// deletion of the selection never takes the text after the copy.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/probe.h"
#include "tests/support/probe_start.h"

namespace {

using probe::ProbeResult;
using probe::slurp;
using probe::start;

// Selects "xyz" on line 1, copies it to COLUMN (1-based) of line 2, notes
// the selection's kind, deletes the selection when there is one, saves.
constexpr const char* kCopyProbe = R"(
private probe()
  push_const "1"
  property_set_current "line"
  begin_line
  select_char 0
  push_const "4"
  property_set_current "column"
  select_char 0
  push_const "2"
  property_set_current "line"
  push_const "COLUMN"
  property_set_current "column"
  copy_to_cursor 0
  push_const "copy"
  push_var $rc
  call_link 2, note
  push_const "kind"
  select_type 0
  call_link 2, note
  select_type 0
  push_const ""
  str_eq
  jump_if_true @saved
  delete_selection 0
saved:
  save 0
  exit 0
  return
end
)";

TEST(ProbeWideSelection, ACopyIsSelectedOnlyWhereTheMarksHoldIt) {
  const std::string tabs127(127, '\t');  // columns 0..1015
  struct Case {
    const char* what;
    std::string head, tail;  // line 2; "xyz" goes between them
    int column;              // 1-based, where head ends
    const char* kind;        // the selection's kind after the copy
  };
  const Case cases[] = {
      {"a narrow line", "abcd", "tail", 5, "CHAR"},
      {"a wide line, to its end from column 1023", tabs127 + "abcdefg", "", 1024, "CHAR"},
      {"a wide line, over column 1023", tabs127 + "abcd", "tail", 1021, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string source = kCopyProbe;
    source.replace(source.find("COLUMN"), 6, std::to_string(c.column));
    auto p = start({.source = source, .files = {{"a.txt", "xyz\n" + c.head + c.tail + "\n"}}, .args = {"a.txt"}});
    ASSERT_TRUE(p);
    const ProbeResult r = p->finish();
    ASSERT_TRUE(r.ended) << r.describe();
    EXPECT_EQ(r.note("copy"), "0") << r.describe();
    EXPECT_EQ(r.note("kind"), c.kind) << r.describe();
    // A selected copy is deleted again; an unselected one stays, and so
    // does everything after it.
    const std::string copy = *c.kind ? "" : "xyz";
    EXPECT_EQ(slurp(p->path("a.txt")), "xyz\n" + c.head + copy + c.tail + "\n");
  }
}

}  // namespace
