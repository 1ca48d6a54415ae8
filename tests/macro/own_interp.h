// A fresh interpreter for one test case. It is installed for the code that
// still looks the interpreter up, and the one found before is put back when
// the case ends. It works on the text record installed when it is made.
#pragma once

#include "macro/interpreter.h"
#include "tests/fresh_state.h"
#include "text/text_state.h"

class OwnInterp : public FreshState<Interp, interp_current, interp_install> {
 public:
  OwnInterp() : FreshState(text_state()) {}
};
