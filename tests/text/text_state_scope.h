// A fresh text state for a test case, put back after.
#pragma once

#include "tests/fresh_state.h"
#include "text/text_state.h"

namespace texttest {

using FreshTextState = FreshState<TextState, text_state, text_install>;

}  // namespace texttest
