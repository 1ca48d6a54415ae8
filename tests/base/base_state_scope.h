// A test case's own base state (message arguments, open attributes, macro
// extensions, the current directory's cache, the directory searches),
// installed while it runs and the record found put back after.
#pragma once

#include "base/base_state.h"
#include "tests/fresh_state.h"

namespace basetest {

using FreshBase = FreshState<BaseState, base_state, base_install>;

}  // namespace basetest
