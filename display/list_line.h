// The line of a list control: each item is a line of the list's buffer
// whose first character is a marker, never shown. A ">" marker marks the
// item (a checked entry of a check list): it is drawn in colour slot 9.
// Painting, measuring and anything that hands an item's text on read the
// item through here, so the list and its users agree on what an item is.
#pragma once

#include <cstdint>
#include <string_view>

// The colour slot of marked items.
inline constexpr uint16_t kListMarkedSlot = 9;

struct ListItem {
  std::string_view text;  // what the list shows: the line from its second character
  bool marked = false;    // the marker is ">"
};

// The item a list line holds (an empty line: an empty, unmarked item).
ListItem disp_list_item(std::string_view line);
