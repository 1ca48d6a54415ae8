// List items and the rows a list shows (see list_line.h).
#include "display/list_line.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "base/handle_heap.h"
#include "display/text_display.h"
#include "text/buffer.h"

ListItem disp_list_item(std::string_view line) {
  if (line.empty()) return {};
  // The first character is the marker and is never shown. For example, ">abc" gives the text
  // "abc", marked.
  return {line.substr(1), line.front() == '>'};
}

namespace {

int32_t to_number(std::string_view word) {
  while (!word.empty() && word.front() == ' ') word.remove_prefix(1);
  while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
  int32_t v = 0;
  // If there are no digits or the value overflows, from_chars leaves v unchanged, so such a word
  // reads as 0. Parsing stops at the first non-digit.
  std::from_chars(word.data(), word.data() + word.size(), v);
  return v;
}

}  // namespace

void disp_parse_number_pair(std::string_view text, int32_t* pos, int32_t* first, int32_t* second) {
  *first = *second = 0;
  // A negative *pos is treated as 0.
  size_t i = static_cast<size_t>(std::max(*pos, 0));
  while (i < text.size() && text[i] == ' ') ++i;
  if (i >= text.size()) return;
  size_t end = i;
  while (end < text.size() && text[end] != ' ' && text[end] != ':') ++end;
  *first = std::max(to_number(text.substr(i, end - i)), 0);
  // The colon is searched for from the end of the first word. For example, ">12 3:text" with *pos
  // 1 gives first 12, second 3 (from " 3") and *pos 6.
  const size_t colon = text.find(':', end);
  if (colon == std::string_view::npos) return;
  *second = to_number(text.substr(end, colon - end));
  *pos = static_cast<int32_t>(colon) + 1;
}

ListItem disp_list_item_with_picture(std::string_view line) {
  ListItem item = disp_list_item(line);
  if (line.empty()) return item;
  int32_t pos = 1, indent = 0, picture = 0;
  disp_parse_number_pair(line, &pos, &indent, &picture);
  item.indent_twips = indent;
  item.picture = picture;
  // The text starts after the colon; a line without one is all text.
  item.text = line.substr(static_cast<size_t>(pos));
  return item;
}

const uint8_t* disp_buffer_glyphs(const BufferRec* buffer) {
  if (!buffer || buffer->char_table == 0) return nullptr;
  const auto h = static_cast<HeapHandle>(static_cast<uint32_t>(buffer->char_table));
  const uint8_t* t = hheap_data(h);
  return t && hheap_length(h) == 256 ? t : nullptr;
}

void disp_build_list_line(TextDisplay* d, int32_t row, std::string_view line, int32_t hscroll, bool chosen,
                          int32_t state, const ListLineStyle& style) {
  const bool pictures = style.items && style.pictures && d->picture_natural_width > 0;
  const ListItem item = !style.items ? ListItem{line, false}
                        : pictures   ? disp_list_item_with_picture(line)
                                     : disp_list_item(line);
  // The picture scrolls with the text: the scroll is its shift.
  if (pictures) disp_set_line_origin(d, row, hscroll, item.picture, item.indent_twips);
  std::string shown;
  std::string_view text = item.text;
  if (style.glyphs) {
    shown.assign(text);
    for (char& c : shown) c = static_cast<char>(style.glyphs[static_cast<uint8_t>(c)]);
    // The mapped copy lives in `shown`, which outlasts every later use of `text`.
    text = shown;
  }
  const auto length = static_cast<int32_t>(text.size());
  int32_t x = disp_line_x(d, row);
  // The first visible column is worked out only when scrolled or when pictures set an origin. The
  // call also gives the x at which the row begins.
  const int32_t first =
      hscroll > 0 || pictures ? disp_col_from_x_row(d, row, text.data(), length, hscroll, d->text_left, &x) : 0;
  disp_begin_line(d, row, x, state);
  uint16_t attr = style.text_attr;
  // The chosen item's attribute wins over the marked slot.
  if (chosen)
    attr = style.chosen_attr;
  else if (item.marked && !style.plain_marks)
    attr = kListMarkedSlot;
  if (first < length) disp_put_text(d, row, text.data() + first, length - first, attr);
  // The row's default attribute is set even when the scroll is past the end and no text is drawn.
  disp_set_line_attr(d, row, attr);
}
