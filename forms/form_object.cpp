// The forms records of window objects: see form_object.h.
#include "forms/form_object.h"

#include <cassert>
#include <type_traits>

#include "text/edit_window_port.h"

namespace {

// A record of the window table as the forms layer has it made: the window
// object, then the object's forms record.
struct FormWindow : WindowObject {
  FormObject forms;
};
// The table hands out zeroed bytes and never runs a constructor.
static_assert(std::is_trivially_copyable_v<FormWindow> && std::is_standard_layout_v<FormObject>,
              "window records are plain data");

FormObject& slot(const WindowObject* w) { return static_cast<FormWindow*>(const_cast<WindowObject*>(w))->forms; }

}  // namespace

int32_t edit_window_record_size() { return static_cast<int32_t>(sizeof(FormWindow)); }

FormObject& form_object(const WindowObject* w) {
  assert(w && w->handle >= 0);
  FormObject& f = slot(w);
  if (f.serial != w->serial) {  // a new object's, or a former holder's of the handle?
    f = FormObject{};
    f.serial = w->serial;
  }
  return f;
}

void form_object_clear(const WindowObject* w) {
  FormObject& f = slot(w);
  f = FormObject{};
  f.serial = w->serial;
}
