// The items of list lines: the marker is the first character and never
// part of the item's text; ">" marks the item.
#include <gtest/gtest.h>

#include <string_view>

#include "display/list_line.h"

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

}  // namespace
