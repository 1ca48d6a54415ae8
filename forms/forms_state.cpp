// The forms layer's record of an interpreter (see forms_state.h).
#include "forms/forms_state.h"

#include "macro/interpreter.h"

namespace {
FormsState first_forms;  // what an interpreter whose slot is empty answers (a test program that installs none)
constexpr size_t kFormsSlot = static_cast<size_t>(LayerSlot::Forms);
}  // namespace

FormsState& forms_of(Interp& in) {
  void* const st = in.layers[kFormsSlot];
  return st ? *static_cast<FormsState*>(st) : first_forms;
}

void forms_install(Interp& in, FormsState& st) { in.layers[kFormsSlot] = &st; }

Interp& interp_of(const FormsState& fs) { return fs.interp ? *fs.interp : interp_current(); }
