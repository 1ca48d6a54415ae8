// A fresh interpreter for one test case. It is installed for the code that
// still looks the interpreter up, and the one found before is put back when
// the case ends.
#pragma once

#include "macro/interpreter.h"

struct OwnInterp {
  Interp in;
  Interp* outer = &interp_current();
  OwnInterp() { interp_install(in); }
  ~OwnInterp() { interp_install(*outer); }
  OwnInterp(const OwnInterp&) = delete;
  OwnInterp& operator=(const OwnInterp&) = delete;
};
