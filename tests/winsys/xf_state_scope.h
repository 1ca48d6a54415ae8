// A fresh window-system record for a test case, put back after. A fixture
// with a display drops it where it gives the display up, so nothing after
// reaches a closed connection through it.
#pragma once

#include "tests/fresh_state.h"
#include "winsys/xfsys.h"

namespace winsystest {

using FreshXfSystem = FreshState<XfSystem, xf, xf_install>;

}  // namespace winsystest
