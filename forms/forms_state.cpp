// The installed forms state (see forms_state.h).
#include "forms/forms_state.h"

namespace {
FormsState first_forms;  // transitional: what forms_state answers until one is installed
}  // namespace
FormsState* forms_installed = &first_forms;

void forms_install(FormsState& st) { forms_installed = &st; }
