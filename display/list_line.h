// The line of a list control: each item is a line of the list's buffer
// whose first character is a marker, never shown. A ">" marker marks the
// item (a checked entry of a check list): it is drawn in colour slot 9.
// Painting, measuring and anything that hands an item's text on read the
// item through here, so the list and its users agree on what an item is.
#pragma once

#include <cstdint>
#include <string_view>

struct TextDisplay;

// The colour slot of marked items.
inline constexpr uint16_t kListMarkedSlot = 9;

struct ListItem {
  std::string_view text;  // what the list shows: the line from its second character
  bool marked = false;    // the marker is ">"
};

// The item a list line holds (an empty line: an empty, unmarked item).
ListItem disp_list_item(std::string_view line);

// How a list's rows are built: items (a marker first) or whole lines, the
// slot of plain rows and of the chosen item, and whether marked items keep
// the plain colours.
struct ListLineStyle {
  bool items = true;
  uint16_t text_attr = 1;
  uint16_t chosen_attr = 1;
  bool plain_marks = false;
};

// Fills wanted row `row` of a list's display with one buffer line: the
// item text from the first column visible at `hscroll` pixels, in one
// attribute that is also the row's default (the chosen item's, slot 9 for
// a marked one, else the plain one). The row carries `chosen` as its item
// state.
void disp_build_list_line(TextDisplay* d, int32_t row, std::string_view line, int32_t hscroll, bool chosen,
                          const ListLineStyle& style);
