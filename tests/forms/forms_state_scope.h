// A fresh forms state for a test case, put back after with its options'
// copies in the display and the text engine.
#pragma once

#include "forms/forms_state.h"
#include "forms/options.h"
#include "macro/interpreter.h"
#include "tests/fresh_state.h"

namespace formstest {

// The installed interpreter's record, which a fresh one stands in for.
inline FormsState& forms_installed() { return forms_of(interp_current()); }
// The fresh (or restored) options' copies, in the installed interpreter's
// display and text records.
inline void options_applied() { editor_options_apply(interp_current()); }
inline void install(FormsState& st) { forms_install(interp_current(), st); }

using FreshFormsState = FreshState<FormsState, forms_installed, install, options_applied>;

}  // namespace formstest
