/*
 * Checks the pure helpers behind view_scroll.h: the horizontal scroll offset that keeps the cursor
 * in view, vertical and horizontal scroll-bar values, window captions and shortened paths. Each
 * test runs a table of inputs against expected results, with no window or display state, so each
 * row is a worked example of one rule.
 */
#include <gtest/gtest.h>

#include "display/view_scroll.h"

namespace {

// A cell already inside 0..640 leaves the offset alone. One ending at 648 needs 648 - 640 = 8. A
// cursor left of the view brings the offset to the cursor, but style C never goes below 0.
TEST(ViewScroll, HorizontalFollowOfTheCursor) {
  // Text area from x 0 to 640, 8-pixel cells.
  const struct {
    const char* what;
    HScrollInput in;
    int32_t want;
  } cases[] = {
      {"visible: unchanged", {80, 88, 0, 0, 640, 'S', false, 10, 80, 8}, 0},
      {"right edge: just enough", {640, 648, 0, 0, 640, 'S', false, 80, 80, 8}, 8},
      {"style C: near the middle", {640, 648, 0, 0, 640, 'C', false, 80, 80, 8}, 328},
      {"fixed columns: whole cells", {1000, 1008, 0, 0, 640, 'S', true, 125, 80, 8}, 368},
      {"left of the view: to the cursor", {40, 48, 200, 0, 640, 'S', false, 5, 80, 8}, 40},
      {"left, style C, never negative", {40, 48, 200, 0, 640, 'C', false, 5, 80, 8}, 0},
  };
  // The fixed-columns row ends at 1008, giving 1008 - 640 = 368, which is 46 whole cells of 8; the
  // modulo check holds that for every such row.
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, view_hscroll_offset(c.in)) << c.what;
    if (c.in.fixed_columns) {
      EXPECT_EQ(0, view_hscroll_offset(c.in) % c.in.char_width);
    }
  }
}

TEST(ViewScroll, VerticalBarRanges) {
  // Lines.
  ScrollBar b = disp_vscroll_range({500, 0, 120, 25, 25, 600, false, 0});
  EXPECT_EQ(1, b.min);
  EXPECT_EQ(500, b.max);
  EXPECT_EQ(25, b.page);
  EXPECT_EQ(120, b.pos);
  // Everything fits.
  b = disp_vscroll_range({1, 0, 1, 25, 5, 5, false, 0});
  EXPECT_EQ(2, b.max);
  EXPECT_EQ(4, b.page);
  b = disp_vscroll_range({0, 0, 0, 25, 5, 5, true, 0});
  EXPECT_EQ(0, b.min);
  EXPECT_EQ(1, b.max);
  // Bytes, scaled to at most 32000.
  for (int64_t last : {8000LL, 32000LL, 32001LL, 1LL << 30, (1LL << 40)}) {
    b = disp_vscroll_range({last, last / 2, 0, 25, 25, 0, false, 0});
    EXPECT_LE(b.max, 32000) << last;
    EXPECT_GE(b.pos, 0);
    EXPECT_LE(b.pos, b.max);
  }
  EXPECT_EQ(300, disp_hscroll_pos(75, 75));
  EXPECT_EQ(32000, disp_hscroll_pos(1 << 30, 75));
}

TEST(ViewScroll, Captions) {
  // An empty name shows the buffer number. A modified buffer adds " *", placed after any " (read
  // only)".
  EXPECT_EQ("no-name<b3>", disp_buffer_caption("", 3, 'N', false));
  EXPECT_EQ("no-name<b3> *", disp_buffer_caption("", 3, 'N', true));
  EXPECT_EQ("/src/a.c *", disp_buffer_caption("/src/a.c", 1, 'M', true));
  // Style 'I' keeps only the part after the last slash, but only for an absolute path.
  EXPECT_EQ("a.c", disp_buffer_caption("/src/a.c", 1, 'I', false));
  EXPECT_EQ("src/a.c", disp_buffer_caption("src/a.c", 1, 'I', false));
  EXPECT_EQ("/src/a.c (read only)", disp_buffer_caption("/src/a.c", 1, 'M', false, true));
  EXPECT_EQ("/src/a.c (read only) *", disp_buffer_caption("/src/a.c", 1, 'N', true, true));
  EXPECT_EQ("a.c (read only)", disp_buffer_caption("/src/a.c", 1, 'I', false, true));
}

TEST(ViewScroll, PathShortening) {
  const struct {
    const char* path;
    size_t limit;
    const char* want;
  } cases[] = {
      {"/home/user/projects/src/file.c", 100, "/home/user/projects/src/file.c"},
      {"/home/user/projects/src/file.c", 28, "/home/../projects/src/file.c"},
      {"/home/user/projects/src/file.c", 20, "/home/../src/file.c"},
      {"/home/user/projects/src/file.c", 5, "/home/../file.c"},
      {"home/user/projects/src/file.c", 5, "home/user/projects/src/file.c"},
      {"/file.c", 2, "/file.c"},
  };
  // Shortening keeps the first directory and the file name and drops middle directories from the
  // front, replacing them with "..". With limit 5 the result stays over the limit, and a relative
  // path is left whole.
  for (const auto& c : cases) EXPECT_EQ(c.want, disp_shorten_path(c.path, c.limit)) << c.path << " " << c.limit;
  EXPECT_EQ("/x/../a-very-long-file-name.c", disp_menu_path("/x/y/z/a-very-long-file-name.c", 10));
  EXPECT_EQ("/home/../src/file.c", disp_menu_path("/home/user/projects/src/file.c", 20));
}

}  // namespace
