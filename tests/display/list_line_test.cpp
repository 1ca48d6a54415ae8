// The items of list lines: the marker is the first character and never
// part of the item's text; ">" marks the item.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "display/list_line.h"
#include "display/text_display.h"
#include "tests/display/display_state_scope.h"
#include "tests/display/recording_surface.h"

namespace {

TEST(ListLine, TheMarkerIsNeverPartOfTheItem) {
  struct Case {
    std::string_view line, text;
    bool marked;
  };
  const Case cases[] = {
      {" apple", "apple", false}, {">apple", "apple", true}, {"xapple", "apple", false}, {">", "", true},
      {" ", "", false},           {"", "", false},           {">>b", ">b", true},        {" >b", ">b", false},
      {"\t a b", " a b", false},
  };
  for (const Case& c : cases) {
    const ListItem item = disp_list_item(c.line);
    EXPECT_EQ(item.text, c.text) << '"' << c.line << '"';
    EXPECT_EQ(item.marked, c.marked) << '"' << c.line << '"';
  }
}

// A list's row holds the item without its marker, in one attribute that
// is also the row's default: the chosen item's, pair 9 for a marked item
// (unless marks are plain), else the list's own; the row's state says
// whether it is the chosen item. Whole lines (no items) keep their first
// character; a scrolled row starts at its first visible column.
TEST(ListLine, ARowHoldsTheItemInItsAttribute) {
  disptest::RecordingSurface s(400, 100);
  TextDisplay d;
  ASSERT_EQ(0, disp_layout(displaytest::installed(), &d, &s, 0, 0, 0));
  struct Case {
    std::string_view line;
    bool chosen;
    ListLineStyle style;
    int32_t hscroll;
    std::string cells;
    uint16_t attr;
  };
  const ListLineStyle items{true, 30, 31, false}, plain_marks{true, 30, 31, true}, lines{false, 30, 31, false};
  const Case cases[] = {
      {" apple", false, items, 0, "apple", 30},
      {">apple", false, items, 0, "apple", kListMarkedSlot},
      {">apple", true, items, 0, "apple", 31},
      {" apple", true, items, 0, "apple", 31},
      {">apple", false, plain_marks, 0, "apple", 30},
      {">apple", false, lines, 0, ">apple", 30},
      {"", false, items, 0, "", 30},
      {" apple", false, items, 16, "ple", 30},
      {" ab", false, items, 40, "", 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + (c.chosen ? " chosen" : "") + " scrolled " + std::to_string(c.hscroll));
    disp_build_list_line(&d, 1, c.line, c.hscroll, c.chosen, c.chosen ? 1 : 0, c.style);
    const DisplayLine& l = d.lines[1];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(l.chars), static_cast<size_t>(l.length)), c.cells);
    for (int32_t i = 0; i < l.length; ++i) EXPECT_EQ(l.attrs[i], c.attr) << "cell " << i;
    EXPECT_EQ(l.default_attr, c.attr);
    EXPECT_EQ(l.state, c.chosen ? 1 : 0);
    EXPECT_EQ(l.start_x, c.hscroll > 0 ? d.text_left - c.hscroll % d.char_width : d.text_left);
    EXPECT_LE(d.dirty_first, 1);
    EXPECT_GE(d.dirty_last, 1);
  }
  disp_destroy(&d);
}

}  // namespace
