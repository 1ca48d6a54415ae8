// Sorting lines: each comparison against hand-written expected orders, and a
// sort whose range ends on the last line of a full page.

#include "text/sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/mem.h"
#include "buffer_fixture.h"
#include "text/store_edit.h"
#include "text/text_state.h"

namespace {

using Lines = std::vector<std::string>;

// Fixture whose sort helper runs sort_lines on a fresh buffer and reads back only the inserted
// lines, so each test compares plain string vectors.
class SortTest : public buftest::BufferTest {
 protected:
  // Loads the lines, sorts lines first..last (1-based) and returns the lines
  // inserted after the last one.
  Lines sort(const Lines& in, const char* options, int32_t first, int32_t last, int32_t key_col = 0,
             int32_t key_width = 0, ErrorCode* rc_out = nullptr) {
    // Each input line gets its own newline, so the buffer holds exactly in.size() lines.
    std::string text;
    for (const auto& s : in) text += s + "\n";
    // The counter gives every buffer made in one test its own name, e.g. s1, s2.
    BufferRec* b = make("s" + std::to_string(++n_), text);
    PosRecord begin{}, end{};
    begin.buffer = end.buffer = b;
    begin.line = end.line = -1;
    EXPECT_EQ(0, pos_first_line(ts(), &begin, b));
    if (first > 1) {
      EXPECT_EQ(0, pos_goto_line(ts(), first, &begin, b));
    }
    // end starts as a copy of begin, so it carries the buffer and position before it moves to line
    // last.
    end = begin;
    EXPECT_EQ(0, pos_goto_line(ts(), last, &end, b));
    // The destination is the range's last line, so the sorted copies land right after it and the
    // original lines stay where they were.
    PosRecord dest = end;
    SortOptions opt;
    EXPECT_EQ(0, sort_parse_options(options, opt));
    // Key columns are set after parsing, so the option string cannot override them.
    opt.key_col = key_col;
    opt.key_width = key_width;
    ErrorCode rc = sort_lines(ts(), &begin, &end, opt, &dest, b);
    // When the caller asks for the code, a failure is left for it to check, and the read-back
    // below still runs.
    if (rc_out)
      *rc_out = rc;
    else
      EXPECT_EQ(0, rc);
    Lines out;
    PosRecord p{};
    p.buffer = b;
    p.line = -1;
    EXPECT_EQ(0, pos_goto_line(ts(), last, &p, b));
    while (pos_next_line(ts(), &p, b) == 0 && static_cast<size_t>(p.line) <= in.size() + (last - first + 1))
      out.push_back(line_get_string(ts(), &p, b));
    // Lines after the range that were there before follow the sorted ones.
    out.resize(out.size() - (in.size() - last));
    return out;
  }
  int n_ = 0;
};

// One table row: the input lines, option string and key columns given to sort, and the lines it
// should insert.
struct SortCase {
  const char* what;
  Lines in;
  const char* options;
  int32_t key_col, key_width;
  Lines want;
};

TEST_F(SortTest, OrdersByEveryComparison) {
  // Traced rows: under E, B sorts before a and b by byte. Under I, and under D with a one-column
  // key, equal keys keep their input order (b before B, x1 before x2). Under -N, 2e1 sorts after
  // 10, as 20 would, and a leading space is accepted. Under D an empty line ends up last. With key
  // column 8 the tab reaches the same column as the eight spaces, so the keys compare as a, b, c.
  const SortCase cases[] = {
      {"exact", {"b", "a", "B"}, "E", 0, 0, {"B", "a", "b"}},
      {"ignore case keeps b before B", {"b", "a", "B"}, "I", 0, 0, {"a", "b", "B"}},
      {"prefix first", {"abc", "ab", "abd", "a"}, "", 0, 0, {"a", "ab", "abc", "abd"}},
      {"descending keeps equal keys in order", {"x1", "a", "x2", "b"}, "D", 0, 1, {"x1", "x2", "b", "a"}},
      {"descending ignore case", {"B", "a", "b", "A"}, "D I", 0, 0, {"B", "b", "a", "A"}},
      {"decimal: 10 after 9", {"10", "9", "-1.5", "2e1", " 3"}, "-N", 0, 0, {"-1.5", " 3", "9", "10", "2e1"}},
      {"file names", {"y/a", "a/b.c", "b.c", "x/a", "x/b/c"}, "-F", 0, 0, {"b.c", "a/b.c", "x/a", "x/b/c", "y/a"}},
      {"block columns, short lines first",
       {"abcdzz", "ab", "abcdaa", "x", "zzzdmm"},
       "",
       4,
       2,
       {"ab", "x", "abcdaa", "zzzdmm", "abcdzz"}},
      {"empty lines alone", {"", ""}, "", 0, 0, {"", ""}},
      {"an empty line first", {"", "b", "a"}, "D", 0, 0, {"b", "a", ""}},
      {"empty lines by file name", {"", "a/b"}, "-F", 0, 0, {"", "a/b"}},
      {"empty lines by columns", {"", "abc", ""}, "", 1, 1, {"", "", "abc"}},
      {"tabs expand before the key column",
       {"\tb", "a       a", "        c"},
       "",
       8,
       0,
       {"a       a", "\tb", "        c"}},
  };
  for (const SortCase& c : cases) {
    // The trace names the failing row, since all rows share one test body.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.want, sort(c.in, c.options, 1, static_cast<int32_t>(c.in.size()), c.key_col, c.key_width));
  }
}

TEST_F(SortTest, PartOfTheBufferAndTheLinesAround) {
  // Lines 2..4 sorted; "z" before and "y" after are left alone.
  EXPECT_EQ(Lines({"a", "b", "c"}), sort({"z", "c", "a", "b", "y"}, "", 2, 4));
}

TEST_F(SortTest, BadDecimalDataInsertsNothing) {
  ErrorCode rc = 0;
  EXPECT_EQ(Lines{}, sort({"1", "12x", "3"}, "-N", 1, 3, 0, 0, &rc));
  EXPECT_EQ(ERR_INVALID_SORT_DATA, rc);
}

TEST_F(SortTest, OptionErrors) {
  SortOptions o;
  EXPECT_EQ(ERR_INVALID_OPTION, sort_parse_options("X", o));
  EXPECT_EQ(ERR_INVALID_OPTION, sort_parse_options("-", o));
  EXPECT_EQ(ERR_INVALID_OPTION, sort_parse_options("-Q", o));
  // Lower-case letters and spaces are accepted. With both -n and -f given, the mode ends as
  // FileName, and d makes the direction -1.
  EXPECT_EQ(0, sort_parse_options(" a d e i -n -f ", o));
  EXPECT_EQ(SortMode::FileName, o.mode);
  EXPECT_EQ(-1, o.direction);
}

TEST_F(SortTest, ComparisonHelpers) {
  EXPECT_EQ(0, mem_icompare("abc", "ABC", 3));
  // A zero length compares nothing and gives 0 even for differing bytes.
  EXPECT_EQ(0, mem_icompare("a", "b", 0));
  EXPECT_LT(mem_icompare("abc", "ABD", 3), 0);
  // A name with no directory sorts before one inside a directory, and a path ending in a slash
  // sorts before a file inside it.
  EXPECT_LT(path_compare("b.c", "a/b.c"), 0);
  EXPECT_LT(path_compare("x/a", "y/a"), 0);
  EXPECT_LT(path_compare("x/", "x/a"), 0);
}

// The range ends on the buffer's last line, on pages full of short lines: the
// lines are appended after it, where a page split moves that last line.
TEST_F(SortTest, RangeEndingOnTheLastLineOfAFullPage) {
  // kb_ is assigned before the fixture is torn down and set up again, so each value gets a freshly
  // built fixture.
  for (int32_t kb : {-1, 40}) {
    SCOPED_TRACE(kb);
    kb_ = kb;
    TearDown();
    SetUp();
    Lines in;
    // Single-letter lines in a scrambled order, so most of the 6000 lines must move.
    for (int i = 0; i < 6000; ++i) in.push_back(std::string(1, static_cast<char>('a' + (i * 7919) % 26)));
    Lines want = in;
    // Equal one-letter lines are identical, so stable_sort gives the only correct order.
    std::stable_sort(want.begin(), want.end());
    Lines got = sort(in, "", 1, static_cast<int32_t>(in.size()));
    // EXPECT_TRUE rather than EXPECT_EQ keeps a failure from printing both 6000-line vectors.
    EXPECT_TRUE(want == got);
  }
}

}  // namespace

namespace {

class SortSelectionTest : public buftest::BufferTest {
 protected:
  // sel_install runs after the base SetUp, which builds ts() first.
  void SetUp() override {
    BufferTest::SetUp();
    sel_install(ts());
  }
  // A selection of `kind` from (line0, col0) to (line1, col1).
  SelectionMarks* select(BufferRec* b, uint8_t kind, int32_t line0, int32_t col0, int32_t line1, int32_t col1) {
    // The pair is started at the first point and extended to the second with the same kind. The
    // caller frees it with sel_free.
    SelectionMarks* s = sel_alloc_pair(ts());
    PosRecord p{};
    p.buffer = b;
    p.line = -1;
    EXPECT_EQ(0, pos_goto_line(ts(), line0, &p, b));
    p.column = col0;
    sel_start(ts(), s, kind, &p);
    EXPECT_EQ(0, pos_goto_line(ts(), line1, &p, b));
    p.column = col1;
    EXPECT_EQ(0, sel_extend(ts(), s, kind, &p));
    return s;
  }
  // Reads every line from the top of the buffer, sorted copies included.
  std::vector<std::string> all(BufferRec* b) {
    std::vector<std::string> out;
    PosRecord p{};
    p.buffer = b;
    pos_top(ts(), &p, b);
    while (pos_next_line(ts(), &p, b) == 0) out.push_back(line_get_string(ts(), &p, b));
    return out;
  }
};

TEST_F(SortSelectionTest, LineCharAndBlockSelections) {
  BufferRec* b = make("l", "z\nc\na\nb\n");
  SelectionMarks* s = select(b, kSelLine, 2, 0, 4, 0);
  ASSERT_EQ(0, sort_selection(ts(), "", s, nullptr));
  EXPECT_EQ(std::vector<std::string>({"z", "c", "a", "b", "a", "b", "c"}), all(b));
  sel_free(ts(), s);

  BufferRec* c = make("c", "b\na\n");
  s = select(c, kSelChar, 1, 0, 2, 0);
  ASSERT_EQ(0, sort_selection(ts(), "D", s, nullptr));
  EXPECT_EQ(std::vector<std::string>({"b", "a", "b", "a"}), all(c));
  sel_free(ts(), s);

  BufferRec* k = make("k", "x3b\nx1a\nx2c\n");
  s = select(k, kSelBlock, 1, 1, 3, 1);
  ASSERT_EQ(0, sort_selection(ts(), "", s, nullptr));
  EXPECT_EQ(std::vector<std::string>({"x3b", "x1a", "x2c", "x1a", "x2c", "x3b"}), all(k));
  sel_free(ts(), s);
}

TEST_F(SortSelectionTest, ErrorsAndAnotherBuffersView) {
  BufferRec* b = make("e", "b\na\n");
  SelectionMarks* s = sel_alloc_pair(ts());
  // A pair that was never started has no selection to sort.
  EXPECT_EQ(ERR_TEXT_NOT_SELECTED, sort_selection(ts(), "", s, nullptr));
  sel_free(ts(), s);
  s = select(b, kSelLine, 1, 0, 2, 0);
  // A bad option is still reported while a valid selection exists.
  EXPECT_EQ(ERR_INVALID_OPTION, sort_selection(ts(), "Q", s, nullptr));
  BufferRec* other = make("o", "top\nend\n");
  PosRecord view{};
  view.buffer = other;
  view.line = -1;
  ASSERT_EQ(0, pos_first_line(ts(), &view, other));
  // With a view in another buffer, the sorted lines go after the view's line there, and the
  // selected buffer keeps its text.
  ASSERT_EQ(0, sort_selection(ts(), "", s, &view));
  EXPECT_EQ(std::vector<std::string>({"top", "a", "b", "end"}), all(other));
  EXPECT_EQ(std::vector<std::string>({"b", "a"}), all(b));
  sel_free(ts(), s);
}

// The whole buffer selected: its end mark is the last line of a full page.
TEST_F(SortSelectionTest, SelectionEndingOnTheLastLineOfAFullPage) {
  for (int32_t kb : {-1, 40}) {
    SCOPED_TRACE(kb);
    kb_ = kb;
    TearDown();
    SetUp();
    std::vector<std::string> in;
    std::string text;
    for (int i = 0; i < 6000; ++i) {
      in.push_back(std::string(1, static_cast<char>('a' + (i * 7919) % 26)));
      text += in.back() + "\n";
    }
    BufferRec* b = make("f", text);
    SelectionMarks* s = select(b, kSelLine, 1, 0, 6000, 0);
    ASSERT_EQ(0, sort_selection(ts(), "", s, nullptr));
    std::vector<std::string> want = in, sorted = in;
    std::stable_sort(sorted.begin(), sorted.end());
    want.insert(want.end(), sorted.begin(), sorted.end());
    EXPECT_TRUE(want == all(b));
    sel_free(ts(), s);
  }
}

}  // namespace

namespace {

// Every allocation of the sort table failing (the store has nothing it can
// give back) ends the sort with -2029 and inserts nothing.
TEST_F(SortTest, RunningOutOfMemoryGivesNotEnoughMemoryAndInsertsNothing) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "line " + std::to_string(300 - i) + "\n";
  BufferRec* b = make("big", text);
  PosRecord begin{}, end{};
  begin.buffer = end.buffer = b;
  ASSERT_EQ(0, pos_first_line(ts(), &begin, b));
  end = begin;
  ASSERT_EQ(0, pos_goto_line(ts(), 300, &end, b));
  SortOptions opt;
  for (int after : {1, 2, 3, 5}) {
    PosRecord dest = end;
    ErrorCode rc = 0;
    {
      // The guard lives only in this block, so the checks below allocate normally.
      MemFaultGuard fail(after, true);
      rc = sort_lines(ts(), &begin, &end, opt, &dest, b);
    }
    EXPECT_EQ(ERR_NOT_ENOUGH_MEMORY, rc) << after;
    PosRecord p = end;
    EXPECT_EQ(ERR_BOTTOM_OF_FILE, pos_next_line(ts(), &p, b)) << "nothing was inserted";
  }
  PosRecord dest = end;
  EXPECT_EQ(0, sort_lines(ts(), &begin, &end, opt, &dest, b));
  PosRecord p = end;
  ASSERT_EQ(0, pos_next_line(ts(), &p, b));
  EXPECT_EQ("line 1", line_get_string(ts(), &p, b));
}

}  // namespace
