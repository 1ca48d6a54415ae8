// A fresh display state for a test case, put back after.
#pragma once

#include "display/display_state.h"
#include "tests/fresh_state.h"

namespace displaytest {

using FreshDisplayState = FreshState<DisplayState, display_state, display_install>;

}  // namespace displaytest
