// A fresh forms state for a test case, put back after with its options'
// copies in the display and the text engine.
#pragma once

#include "forms/forms_state.h"
#include "forms/options.h"
#include "tests/fresh_state.h"

namespace formstest {

using FreshFormsState = FreshState<FormsState, forms_state, forms_install, editor_options_apply>;

}  // namespace formstest
