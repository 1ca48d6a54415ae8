// List items and the rows a list shows (see list_line.h).
#include "display/list_line.h"

#include "display/text_display.h"

ListItem disp_list_item(std::string_view line) {
  if (line.empty()) return {};
  return {line.substr(1), line.front() == '>'};
}

void disp_build_list_line(TextDisplay* d, int32_t row, std::string_view line, int32_t hscroll, bool chosen,
                          const ListLineStyle& style) {
  const ListItem item = style.items ? disp_list_item(line) : ListItem{line, false};
  int32_t x = d->text_left;
  const auto length = static_cast<int32_t>(item.text.size());
  const int32_t first = hscroll > 0 ? disp_col_from_x(d, item.text.data(), length, hscroll, d->text_left, &x) : 0;
  disp_begin_line(d, row, x, chosen ? 1 : 0);
  uint16_t attr = style.text_attr;
  if (chosen)
    attr = style.chosen_attr;
  else if (item.marked && !style.plain_marks)
    attr = kListMarkedSlot;
  if (first < length) disp_put_text(d, row, item.text.data() + first, length - first, attr);
  disp_set_line_attr(d, row, attr);
}
