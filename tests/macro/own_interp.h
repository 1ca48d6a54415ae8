// A fresh interpreter for one test case. It is installed for the code that
// still looks the interpreter up, and the one found before is put back when
// the case ends.
#pragma once

#include "macro/interpreter.h"
#include "tests/fresh_state.h"

using OwnInterp = FreshState<Interp, interp_current, interp_install>;
