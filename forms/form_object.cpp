// The forms records of window objects: see form_object.h.
#include "forms/form_object.h"

#include <cassert>
#include <memory>
#include <vector>

namespace {

// Blocks of kWindowGrow records, as the window table grows: a record keeps
// its address for good.
std::vector<std::unique_ptr<FormObject[]>> g_blocks;

FormObject& slot(int32_t handle) {
  const auto block = static_cast<size_t>(handle / kWindowGrow);
  while (g_blocks.size() <= block) g_blocks.push_back(std::make_unique<FormObject[]>(kWindowGrow));
  return g_blocks[block][handle % kWindowGrow];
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
