// List items (see list_line.h).
#include "display/list_line.h"

ListItem disp_list_item(std::string_view line) {
  if (line.empty()) return {};
  return {line.substr(1), line.front() == '>'};
}
