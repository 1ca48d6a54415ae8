// The forms records of window objects: see form_object.h.
#include "forms/form_object.h"

#include <cassert>
#include <memory>
#include <vector>

#include "forms/forms_state.h"

namespace {

FormObject& slot(int32_t handle) {
  auto& blocks = forms_state().form_blocks;
  const auto block = static_cast<size_t>(handle / kWindowGrow);
  while (blocks.size() <= block) blocks.push_back(std::make_unique<FormObject[]>(kWindowGrow));
  return blocks[block][handle % kWindowGrow];
}

}  // namespace

FormObject& form_object(const WindowObject* w) {
  assert(w && w->handle >= 0);
  FormObject& f = slot(w->handle);
  if (f.serial != w->serial) {  // the handle names another object now?
    f = FormObject{};
    f.serial = w->serial;
  }
  return f;
}

void form_object_clear(const WindowObject* w) {
  FormObject& f = slot(w->handle);
  f = FormObject{};
  f.serial = w->serial;
}
