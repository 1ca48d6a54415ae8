// The line of a list control: each item is a line of the list's buffer
// whose first character is a marker, never shown. A ">" marker marks the
// item (a checked entry of a check list): it is drawn in colour slot 9.
// Painting, measuring and anything that hands an item's text on read the
// item through here, so the list and its users agree on what an item is.
#pragma once

#include <cstdint>
#include <string_view>

struct TextDisplay;
struct BufferRec;

// The colour slot of marked items.
inline constexpr uint16_t kListMarkedSlot = 9;

struct ListItem {
  std::string_view text;  // what the list shows: the line from its second character
  bool marked = false;    // the marker is ">"
  // In a list with item pictures the marker is followed by "indent picture:":
  // the item's indent in twips and its picture's names-table index.
  int32_t indent_twips = 0;
  int32_t picture = 0;
};

// The item a list line holds (an empty line: an empty, unmarked item).
ListItem disp_list_item(std::string_view line);
// The same in a list whose items carry pictures.
ListItem disp_list_item_with_picture(std::string_view line);

// From the character after 1-based position *pos: a blank-delimited word
// as the first number (negative: 0), then the text from the next word up
// to the next colon as the second; *pos moves to the colon. Without a
// following word both are 0; without a colon *pos stays and the second is 0.
void disp_parse_number_pair(std::string_view text, int32_t* pos, int32_t* first, int32_t* second);

// A buffer's own 256-byte glyph table (what each byte shows as), or null.
const uint8_t* disp_buffer_glyphs(const BufferRec* buffer);

// How a list's rows are built: items (a marker first) or whole lines, the
// slot of plain rows and of the chosen item, whether marked items keep
// the plain colours, whether items carry pictures, and the buffer's glyph
// table (null: none).
struct ListLineStyle {
  bool items = true;
  uint16_t text_attr = 1;
  uint16_t chosen_attr = 1;
  bool plain_marks = false;
  bool pictures = false;
  const uint8_t* glyphs = nullptr;
};

// Fills wanted row `row` of a list's display with one buffer line: the
// item's picture and indent (scrolling with the text), the item text from
// the first column visible at `hscroll` pixels, in one attribute that is
// also the row's default (the chosen item's, slot 9 for a marked one, else
// the plain one). The row carries `state` as its item state (non-zero:
// the row gets the item frame).
void disp_build_list_line(TextDisplay* d, int32_t row, std::string_view line, int32_t hscroll, bool chosen,
                          int32_t state, const ListLineStyle& style);
