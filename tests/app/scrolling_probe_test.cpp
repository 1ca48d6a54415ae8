// How the editor window scrolls to keep the cursor in view: the scroll
// position moves the top away from the cursor, a move down keeps the
// scroll margin below the line, and scroll style C centres the cursor
// across and down.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/Xutil.h>

#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_display.h"
#include "tests/support/probe_start.h"

namespace scrolling_probes {

using namespace display_probe;
using probe::ProbeResult;
using probe::start;

// scroll_pos "D" n moves the window's top n lines down and leaves the
// cursor on its line, now out of sight; the next scroll_pos reports the new
// top. At the end of the buffer "D" leaves the window as it is.
TEST(ProbeDisplay, ScrollPosMovesTheTopAwayFromTheCursor) {
  std::string lines;
  std::vector<size_t> starts = {0, 0};  // starts[n]: the offset of line n
  for (int i = 1; i <= 200; ++i) {
    lines += "line " + std::to_string(i) + "\n";
    starts.push_back(lines.size());
  }
  const ProbeResult r = probe::run_to_end({.source = R"(
private probe()
  push_const "go-to-line 50"
  execute
  push_const "before"
  scroll_pos 0
  call_link 2, note
  push_const "D"
  push_const "60"
  scroll_pos 2
  pop
  push_const "after"
  scroll_pos 0
  call_link 2, note
  push_const "line"
  push_const "L"
  point 1
  call_link 2, note
  push_const "B"
  scroll_pos 1
  pop
  push_const "bottom"
  scroll_pos 0
  call_link 2, note
  push_const "D"
  scroll_pos 1
  pop
  push_const "end"
  scroll_pos 0
  call_link 2, note
  exit 0
  return
end
)",
                                           .files = {{"lines.txt", lines}},
                                           .args = {"lines.txt"}});
  ASSERT_TRUE(r.ended) << r.describe();
  // The line whose start is the point noted (its first word).
  auto line_at = [&](const std::string& key) {
    const std::string v = r.note(key).value_or("");
    const size_t point = v.empty() ? SIZE_MAX : std::stoul(v.substr(0, v.find(' ')));
    for (size_t n = 1; n < starts.size(); ++n)
      if (starts[n] == point) return static_cast<int>(n);
    return -1;
  };
  const int before = line_at("before");
  ASSERT_GT(before, 1) << r.describe();
  ASSERT_LE(before, 50) << r.describe();
  EXPECT_EQ(line_at("after"), before + 60) << r.describe();
  EXPECT_EQ(r.note("line"), "50") << "the cursor stays: " << r.describe();
  const int bottom = line_at("bottom");
  EXPECT_GT(bottom, 110) << r.describe();
  EXPECT_EQ(line_at("end"), bottom) << r.describe();
}

// A move down brings a line from below the window to the row the scroll
// margin (two rows at start-up) leaves above the window's bottom edge. (Go
// to line centres its line instead: GoToLineProbe.)
TEST(ProbeDisplay, AMoveDownLeavesTheScrollMarginBelowTheLine) {
  std::string hundred;
  for (int i = 1; i <= 100; ++i) hundred += "line " + std::to_string(i) + "\n";
  const ProbeResult r = probe::run_to_end({.source = R"(
private probe()
  push_const "go-to-line 1"
  execute
  push_const "49"
  cursor_down 1
  push_const "row"
  property_get_current "cursor-row"
  call_link 2, note
  push_const "rows"
  property_get_current "rows"
  call_link 2, note
  push_const "style"
  scroll_style 0
  call_link 2, note
  exit 0
  return
end
)",
                                           .files = {{"hundred.txt", hundred}},
                                           .args = {"hundred.txt"}});
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("style"), "S 2") << r.describe();
  const int rows = std::stoi(r.note("rows").value_or("0"));
  ASSERT_GT(rows, 6) << r.describe();
  ASSERT_LT(rows, 48) << "line 50 starts below the window: " << r.describe();
  const int row = std::stoi(r.note("row").value_or("-1"));
  EXPECT_EQ(row, rows - 3) << r.describe();
}

// Scroll style 'C' centres: go to line puts a line from below on the
// window's middle row, and a cursor that leaves the text area sideways
// ends up near the middle of the area, from the right and from the left.
// Style 'S' moves the area just enough. A search centres the line it finds
// whatever the style.
TEST(ProbeDisplay, ScrollStyleCCentresTheCursorAcrossAndDown) {
  std::string text = "first\n" + std::string(400, 'x') + "\n";
  for (int i = 3; i <= 100; ++i) text += (i == 80 ? "target " : "line ") + std::to_string(i) + "\n";
  const ProbeResult r = probe::run_to_end({.source = R"(
; Under a style: the cursor to the line's column 1, then to 361 and to 121,
; noting the first column shown after each.
private across(style)
  push_var $style
  scroll_style 1
  pop
  push_const "1"
  property_set_current "column"
  refresh 0
  push_const "361"
  property_set_current "column"
  refresh 0
  push_var $style
  push_const " right"
  concat
  property_get_current "h-offset"
  call_link 2, note
  push_const "121"
  property_set_current "column"
  refresh 0
  push_var $style
  push_const " left"
  concat
  property_get_current "h-offset"
  call_link 2, note
  return
end

private probe()
  push_const "cw"
  property_get_current "char-width"
  call_link 2, note
  push_const "columns"
  property_get_current "columns"
  call_link 2, note
  push_const "rows"
  property_get_current "rows"
  call_link 2, note
  push_const "go-to-line 2"
  execute
  push_const "S 2"
  call_link 1, across
  push_const "C 2"
  call_link 1, across
  push_const "go-to-line 50"
  execute
  push_const "goto row"
  property_get_current "cursor-row"
  call_link 2, note
  push_const "S 2"
  scroll_style 1
  pop
  push_const "go-to-line 1"
  execute
  push_const "search-for target"
  execute
  push_const "search row"
  property_get_current "cursor-row"
  call_link 2, note
  push_const "search line"
  property_get_current "line"
  call_link 2, note
  exit 0
  return
end
)",
                                           .files = {{"wide.txt", text}},
                                           .args = {"wide.txt"}});
  ASSERT_TRUE(r.ended) << r.describe();
  auto num = [&](const std::string& key) { return std::stoi(r.note(key).value_or("-1000")); };
  const int cw = num("cw"), cols = num("columns"), rows = num("rows");
  ASSERT_GT(cw, 0) << r.describe();
  ASSERT_GT(cols, 20) << r.describe();
  ASSERT_LT(cols, 200) << "column 121 must lie left of the area that shows column 361: " << r.describe();
  ASSERT_GT(rows, 6) << r.describe();
  ASSERT_LT(rows, 48) << "line 50 starts below the window: " << r.describe();
  // The cursor's place in the text area, in cells, for a noted offset.
  auto screen_col = [&](const std::string& key, int column) {
    const int off = num(key);
    EXPECT_EQ(off % cw, 0) << key << " scrolls by whole cells: " << r.describe();
    return column - off / cw;
  };
  EXPECT_EQ(screen_col("S 2 right", 360), cols - 1) << "just enough: the last column: " << r.describe();
  EXPECT_EQ(screen_col("S 2 left", 120), 0) << "just enough: the first column: " << r.describe();
  EXPECT_NEAR(screen_col("C 2 right", 360), cols / 2, 1) << r.describe();
  EXPECT_NEAR(screen_col("C 2 left", 120), cols / 2, 1) << r.describe();
  EXPECT_EQ(num("goto row"), rows / 2) << r.describe();
  EXPECT_EQ(num("search line"), 80) << r.describe();
  EXPECT_EQ(num("search row"), rows / 2) << "a search centres what it finds: " << r.describe();
}

}  // namespace scrolling_probes
