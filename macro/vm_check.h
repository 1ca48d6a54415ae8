// The check mode's check of the interpreter's machine, and the check run
// after every command the key path runs (see base/check.h).
#pragma once

#include <string>

#include "base/check.h"

struct Interp;

// The expression stack inside the stack scope, the catch contexts and the
// call frames within their bounds and nested in order, the loop frames, and
// the variable slots and heap (var_check). Empty, or what broke.
std::string vm_check(Interp& in);

// Checks the text layer and the interpreter; a fault aborts, naming what
// broke. Only in the check mode: otherwise it compiles to nothing.
void check_after_command_now(Interp& in);
inline void check_after_command(Interp& in) {
  if constexpr (kCheckMode) check_after_command_now(in);
}
