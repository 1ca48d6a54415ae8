// The sort and reflow built-ins called as byte code: the sorted or reflowed
// lines are written after the selection (the macro deletes the old ones).
#include <gtest/gtest.h>

#include "tests/macro/text_bi_fixture.h"

namespace {

using textbi::Outcome;
using textbi::TextBiTest;

// Builds one byte-code line that pushes v as a constant; v goes between the quotes exactly as
// given.
std::string push_text(const std::string& v) { return "push_const \"" + v + "\"\n"; }
std::string sort_down(int n) { return push_text(std::to_string(n)) + "cursor_down 1\n"; }
// Pushes an empty string, calls duplicate_selection with that one argument and keeps the result in
// $h; kPushH later pushes that value back as the selection argument of "sort 2".
const std::string kActiveSel = "push_const \"\"\nduplicate_selection 1\nassign $h\n";
const std::string kPushH = "push_var $h\n";

// One table case: the buffer to open, the byte code to run, the rc it must leave, the buffer it
// must leave, and the error code it must raise.
struct SortRow {
  const char* name;
  const char* text;
  std::string code;
  const char* rc;
  const char* after;  // nullptr: unchanged
  // 0 means the run must neither stop nor show anything; otherwise the code must either stop the
  // macro or be among the shown errors.
  int error;
};

std::vector<SortRow> sort_rows() {
  const std::string all3 = "select_line 0\n" + sort_down(2) + "select_line 0\n";
  return {
      {"exact case", "b\na\nB\n", all3 + "sort 0", "0", "b\na\nB\nB\na\nb\n", 0},
      {"ignoring case equal keys keep their order", "b\na\nB\n", all3 + push_text("I") + "sort 1", "0",
       "b\na\nB\na\nb\nB\n", 0},
      {"descending", "b\na\nc\n", all3 + push_text("d") + "sort 1", "0", "b\na\nc\nc\nb\na\n", 0},
      {"decimal numbers", "10\n9\n-2.5\n", all3 + push_text("-N") + "sort 1", "0", "10\n9\n-2.5\n-2.5\n9\n10\n", 0},
      {"decimal numbers of 32 digits", "12345678901234567890123456789013\n12345678901234567890123456789012\n1E31\n",
       all3 + push_text("-n") + "sort 1", "0",
       "12345678901234567890123456789013\n12345678901234567890123456789012\n1E31\n1E31\n"
       "12345678901234567890123456789012\n12345678901234567890123456789013\n",
       0},
      {"not a number", "1\n12x\n3\n", all3 + push_text("-N") + "sort 1", "-2080", nullptr, -2080},
      {"file names", "b.c\na/b.c\nx/a\n", all3 + push_text("-F") + "sort 1", "0", "b.c\na/b.c\nx/a\nb.c\na/b.c\nx/a\n",
       0},
      {"a bad option", "b\na\n", "select_line 0\n" + push_text("Q") + "sort 1", "-3030", nullptr, -3030},
      {"a dash without N or F", "b\na\n", "select_line 0\n" + push_text("-") + "sort 1", "-3030", nullptr, -3030},
      {"nothing selected", "b\na\n", "sort 0", "-2013", nullptr, -2013},
      {"a block sorts by its columns, short lines first", "x  3\nx  1\nx\ny  2\n",
       "cursor_right\ncursor_right\ncursor_right\nselect_block 0\n" + sort_down(3) + "select_block 0\nsort 0", "0",
       "x  3\nx  1\nx\ny  2\nx\nx  1\ny  2\nx  3\n", 0},
      {"the selection argument", "b\na\n",
       kActiveSel + "select_line 0\n" + sort_down(1) + "select_line 0\n" + push_text("") + kPushH + "sort 2", "0",
       "b\na\na\nb\n", 0},
      {"reflow with normalised blanks", "aaa bbb.\nccc\n",
       "select_line 0\n" + sort_down(1) + "select_line 0\nreflow_selection 0\nreflow_result $out, $out2", "0",
       "aaa bbb.\nccc\naaa bbb.  ccc \n", 0},
      {"reflow a char selection", "aaa\n", "select_char 0\ncursor_right\nselect_char 0\nreflow_selection 0", "-2035",
       nullptr, -2035},
  };
}

class SortBi : public TextBiTest, public ::testing::WithParamInterface<SortRow> {};

// Opens the case's text, runs its code, then checks rc, the stop and shown errors, and finally the
// whole buffer.
TEST_P(SortBi, Row) {
  const SortRow& r = GetParam();
  open(r.text);
  const Outcome o = run(r.code);
  // A run field of -1 ends the case at once, before any result is compared.
  ASSERT_NE(o.run, -1);
  EXPECT_EQ(r.rc, o.rc);
  if (r.error == 0) {
    EXPECT_EQ(0, o.stop);
    // The first shown entry is streamed only when the expectation fails, so front() is never
    // reached on an empty list.
    EXPECT_TRUE(o.shown.empty()) << o.shown.front();
  } else if (o.stop != r.error) {
    EXPECT_NE(std::find(o.shown.begin(), o.shown.end(), r.error), o.shown.end()) << "stop " << o.stop;
  }
  EXPECT_EQ(r.after ? r.after : r.text, text());
}

// gtest names may only hold letters, digits and underscores, so every other character becomes '_';
// "a bad option" becomes "a_bad_option".
INSTANTIATE_TEST_SUITE_P(Table, SortBi, ::testing::ValuesIn(sort_rows()), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

TEST_F(TextBiTest, ReflowResultFollowsTheCursorsWord) {
  // Sets the second margin to 10 before opening, which gives the reflow below the narrow lines it
  // expects.
  edit_settings(ts()).margins[1] = 10;
  open("one two three\nfour five\n");
  at(2, 6);
  // Selects both lines, then leaves the cursor three places left of the end of "four five", inside
  // "five"; reflow_result then reports where that word went.
  const Outcome o = run("select_line 0\n" + push_text("1") + "cursor_up 1\nselect_line 0\n" + sort_down(1) +
                        "end_line\ncursor_left\ncursor_left\ncursor_left\nreflow_selection 0\n"
                        "reflow_result $out, $out2");
  EXPECT_EQ("0", o.rc);
  EXPECT_EQ("one two three\nfour five\none two \nthree four \nfive \n", text());
  EXPECT_EQ("2", o.out) << "the cursor's word went to the third new line";
  EXPECT_EQ("2", o.out2) << "behind its first letter";
}

}  // namespace
