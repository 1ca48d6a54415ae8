// The window object's own fields (display/window_object.h) of a record of
// the window table, for the tests and fakes of the layers below the
// display, which see only the text engine's record. Every record is a
// window object (the forms' answer to edit_window_record_size, headless
// too), so these read and write the record itself. Every test program links
// them (zvx_test_window_object).
#pragma once

#include <cstdint>

struct TextWindow;

namespace winobjtest {

int32_t& type(TextWindow* w);
int32_t& line_height(TextWindow* w);
int32_t& display_mode(TextWindow* w);
// The types of an editor window and a text box, and the display mode of a
// full editor window.
int32_t editor_type();
int32_t text_box_type();
int32_t full_editor_mode();

}  // namespace winobjtest
