// The window object's fields for the tests and fakes below the display
// (window_object_fakes.h).
#include "tests/support/window_object_fakes.h"

#include "display/window_object.h"

namespace winobjtest {

int32_t& type(TextWindow* w) { return window_object(w)->type; }
int32_t& line_height(TextWindow* w) { return window_object(w)->line_height; }
int32_t& display_mode(TextWindow* w) { return window_object(w)->display_mode; }
int32_t editor_type() { return kObjTypeEditor; }
int32_t text_box_type() { return kObjTypeTextBox; }
int32_t full_editor_mode() { return kDisplayFullEditor; }

}  // namespace winobjtest
