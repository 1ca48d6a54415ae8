// The forms' answers to the macro runtime without forms: no form is shown,
// so no control is found and no object takes a new event table.
#include "macro/form_port.h"
#include "tests/support/headless/mark.h"

int32_t form_find_control_by_name(Interp&, std::string_view, uint8_t, int32_t) { return 0; }
void form_event_table_made(Interp&, std::string_view, int32_t) {}
