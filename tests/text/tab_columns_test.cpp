// Tab columns, expansion, cursor helpers and the tab/margin parser, from the
// worked cases of their descriptions.

#include "text/tab_columns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/messages.h"

namespace {

// Default stops: the tests below show a stop every 8 columns, at 9, 17, 25 and so on (1-based).
const TabStops kDefault{};

TEST(TabColumnsTest, DefaultStopsEveryEightColumns) {
  int idx = 0;
  // From column 1 or 8 the next stop is 9. From 9, which is a stop itself, it moves on to 17, so a
  // column that sits on a stop is never returned.
  EXPECT_EQ(9, tab_next_stop(1, kDefault, idx));
  EXPECT_EQ(9, tab_next_stop(8, kDefault, idx));
  EXPECT_EQ(17, tab_next_stop(9, kDefault, idx));
  std::string line = "ab\tc";
  // In "ab\tc" the tab at offset 3 covers columns 3 to 8, so offset 4 shows at column 9. Mode 'L'
  // with 0 gives the same 9, and 0 on an empty line.
  EXPECT_EQ(9, tab_convert_column(line, 4, 'I', kDefault)) << "c is at column 9";
  EXPECT_EQ(9, tab_convert_column(line, 0, 'L', kDefault));
  EXPECT_EQ(0, tab_convert_column("", 0, 'L', kDefault));
}

TEST(TabColumnsTest, ExplicitStopsThenEveryEight) {
  // Only two stops are set and the rest are zero. The cases show that a zero ends the list and
  // that past the last stop tabs fall back to every 8 columns (12 or 13 gives 17).
  const int32_t stops[kTabStopCount] = {5, 12};
  TabStops ts{stops, true};
  struct {
    int32_t col, next;
  } cases[] = {{3, 5}, {6, 12}, {13, 17}, {12, 17}, {1, 5}};
  for (auto c : cases) {
    int idx = 0;
    EXPECT_EQ(c.next, tab_next_stop(c.col, ts, idx)) << c.col;
  }
  // 1024 ends the list as well, so the 40 after it is never reached.
  const int32_t ended[kTabStopCount] = {5, 12, 1024, 40};  // 1024 ends the list too
  int idx = 0;
  EXPECT_EQ(17, tab_next_stop(13, TabStops{ended, true}, idx));
}

TEST(TabColumnsTest, ColumnToOffsetInsideATab) {
  std::string line = "\tx";
  // In "\tx" the tab covers columns 1 to 8. For column 6, inside it, 'T' answers -1 while 'P'
  // answers the tab's offset 1.
  EXPECT_EQ(-1, tab_convert_column(line, 6, 'T', kDefault));
  EXPECT_EQ(1, tab_convert_column(line, 6, 'P', kDefault));
  EXPECT_EQ(1, tab_convert_column(line, 1, 'T', kDefault)) << "the tab's first column shows the tab";
  EXPECT_EQ(2, tab_convert_column(line, 9, 'T', kDefault));
  // x is at column 9, so column 11 is two bytes past it: offset 2 + 2 = 4.
  EXPECT_EQ(4, tab_convert_column(line, 11, 'T', kDefault)) << "past the end: one byte per column";
  // 'I' goes the other way: offset 4 maps back to column 11. Zero and negative values come back
  // unchanged.
  EXPECT_EQ(11, tab_convert_column(line, 4, 'I', kDefault));
  EXPECT_EQ(0, tab_convert_column(line, 0, 'T', kDefault));
  EXPECT_EQ(-3, tab_convert_column(line, -3, 'I', kDefault));
}

TEST(TabColumnsTest, FixedRecordsTreatTabsAsOneColumn) {
  // With no stops and expansion off, the tab takes one column, so column 2 is offset 2.
  // tab_find_next then finds nothing from offset 1, where default stops find the tab there.
  TabStops flat{nullptr, false};
  std::string line = "\tx";
  EXPECT_EQ(2, tab_convert_column(line, 2, 'T', flat));
  EXPECT_EQ(2, tab_convert_column(line, 0, 'L', flat));
  EXPECT_EQ(0, tab_find_next(line, 1, flat));
  EXPECT_EQ(1, tab_find_next(line, 1, kDefault));
  EXPECT_EQ(0, tab_find_next(line, 2, kDefault));
}

// b of -1 runs to the end of the text; the result holds at most one line's capacity.
std::string expand(std::string_view text, int32_t a, int32_t b, char mode, const TabStops& ts = kDefault) {
  LStrBuf<LSTR_CAP_LINE> out;
  tab_expand_range(out, out.cap, text, a, b, mode, ts);
  return std::string(out.view());
}

TEST(TabColumnsTest, ExpandRanges) {
  // Columns 5..8 lie inside the tab, so 'S' gives spaces. For the whole tab, 1..8, 'S' keeps the
  // tab byte while 'E' spreads it into 8 spaces.
  EXPECT_EQ("    ", expand("\tx", 5, 8, 'S'));
  EXPECT_EQ("\t", expand("\tx", 1, 8, 'S'));
  EXPECT_EQ("        ", expand("\tx", 1, 8, 'E'));
  EXPECT_EQ("        x", expand("\tx", 1, -1, 'E'));
  // Columns 7..11 give two tab spaces, x at 9, then padding for 10 and 11.
  EXPECT_EQ("  x  ", expand("\tx", 7, 11, 'E')) << "padded to the full width";
  EXPECT_EQ("bc", expand("abc", 2, -1, 'E'));
  // Columns at the end of the int range: nothing of the text, and a padded
  // range never more than 1024 columns.
  EXPECT_EQ("", expand("\tx", INT32_MAX, -1, 'E'));
  EXPECT_EQ("   ", expand("\tx", INT32_MAX - 2, INT32_MAX, 'E'));
  // 8 tab spaces plus x take 9 columns, and 1015 pads bring the total to 1024.
  EXPECT_EQ("        x" + std::string(1015, ' '), expand("\tx", 1, INT32_MAX, 'E'));
  TabStops shown;
  shown.show_tab = true;
  EXPECT_EQ("\t   x", expand("\tx", 5, 9, 'E', shown)) << "the tab shows in its first column";
}

TEST(TabColumnsTest, CursorHelpers) {
  std::string line = "a\tb";  // a: column 0, tab: 1..7, b: 8 (0-based)
  // From b's column 8 the answer is the tab before it, offset 1. Inside the tab, at column 4, the
  // answer is the tab's own offset, also 1.
  EXPECT_EQ(1, line_col_char_start(line, 8, kDefault)) << "left of b is the tab";
  EXPECT_EQ(0, line_col_char_start(line, 1, kDefault));
  EXPECT_EQ(1, line_col_char_start(line, 4, kDefault)) << "inside the tab: the tab's own first column";
  // From column 0 the next character starts at 1, from inside the tab at 8, and from b at 9.
  EXPECT_EQ(1, line_col_next_char(line, 0, kDefault));
  EXPECT_EQ(8, line_col_next_char(line, 3, kDefault));
  EXPECT_EQ(9, line_col_next_char(line, 8, kDefault));
}

TEST(TabColumnsTest, SplitTabAtColumn) {
  LStrBuf<LSTR_CAP_LINE> line(std::string_view("a\tb"));
  // Column 0 is on a, so the line stays as it is and offset 1 comes back. Column 4 is inside the
  // tab, which becomes 7 spaces, and column 4 is then offset 5.
  EXPECT_EQ(1, line_col_to_pos_split_tab(line, 0, kDefault));
  EXPECT_EQ("a\tb", std::string(line.view())) << "not inside a tab: unchanged";
  EXPECT_EQ(5, line_col_to_pos_split_tab(line, 4, kDefault));
  EXPECT_EQ("a       b", std::string(line.view()));
}

std::vector<int32_t> parse(std::string_view text, int n, int32_t* rc, std::vector<int32_t> start = {}) {
  // The array starts zeroed with start over its head, so a failed parse can be checked against the
  // old values.
  std::vector<int32_t> a(static_cast<size_t>(n), 0);
  for (size_t i = 0; i < start.size(); ++i) a[i] = start[i];
  *rc = buf_parse_tabs_margins(text, a.data(), n);
  return a;
}

std::vector<int32_t> stops_from(int32_t first, int32_t step) {
  std::vector<int32_t> v;
  for (int i = 0; i < kTabStopCount; ++i) v.push_back(first + i * step);
  return v;
}

TEST(TabSettingsTest, TabStopsWithSteps) {
  int32_t rc = 1;
  // An empty text zeroes every entry and still returns 0.
  EXPECT_EQ(stops_from(1, 4), parse("+4", 30, &rc));
  EXPECT_EQ(0, rc);
  std::vector<int32_t> want(30, 0);
  want[0] = 1, want[1] = 5, want[2] = 9;
  EXPECT_EQ(want, parse("1 9 +4", 30, &rc));
  EXPECT_EQ(stops_from(10, 8), parse("10 +8", 30, &rc));
  EXPECT_EQ(std::vector<int32_t>(30, 0), parse("", 30, &rc));
  EXPECT_EQ(0, rc);
}

TEST(TabSettingsTest, BadTabsLeaveTheOldStops) {
  int32_t rc = 0;
  std::vector<int32_t> old = stops_from(3, 3);
  // Stops out of order, non-numbers, 0, 1024, or a zero or bad step all return ERR_TAB_SETTINGS
  // and keep the old array.
  EXPECT_EQ(old, parse("5 3", 30, &rc, old));
  EXPECT_EQ(ERR_TAB_SETTINGS, rc);
  for (const char* bad : {"x", "0", "1024", "+0", "+q"}) {
    EXPECT_EQ(old, parse(bad, 30, &rc, old)) << bad;
    EXPECT_EQ(ERR_TAB_SETTINGS, rc) << bad;
  }
}

TEST(TabSettingsTest, Margins) {
  int32_t rc = 1;
  // With n of 3 the text gives margins. An empty text gives 1, 74, 1 and a single v gives v, 1023,
  // v. "10 11" fails and keeps the old values.
  EXPECT_EQ((std::vector<int32_t>{1, 74, 1}), parse("", 3, &rc));
  EXPECT_EQ(0, rc);
  EXPECT_EQ((std::vector<int32_t>{75, 1023, 75}), parse("75", 3, &rc));
  EXPECT_EQ((std::vector<int32_t>{10, 12, 5}), parse("10 12 5", 3, &rc));
  EXPECT_EQ((std::vector<int32_t>{4, 50, 6}), parse("10 11", 3, &rc, {4, 50, 6}));
  EXPECT_EQ(ERR_MARGIN_SETTINGS, rc);
}

}  // namespace
