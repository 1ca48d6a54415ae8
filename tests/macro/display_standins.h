// Stand-ins for display built-ins the default macros' commands reach, for
// the test programs that run those commands without a display layer.
#pragma once

#include <cstdint>
#include <string>

#include "macro/bi_args.h"
#include "macro/core_ops.h"
#include "macro/interp.h"
#include "macro/stack.h"

namespace displaystandins {

// No text controls below the forms: the current object is never one.
inline void no_text_control(Interp& in) { vm_push_int(in, 0); }

// The scroll style, as the display layer keeps it: set when given, then
// pushed as the letter, a blank and the margin. Go to line sets and restores
// it around its move.
inline std::string scroll_style = "S 2";
inline void scroll_style_builtin(Interp& in) {
  int32_t n = 0;
  if (!bi_count(in, 0, 1, &n)) return;
  if (n == 1) scroll_style = std::string(bi_arg(in, n, 0));
  core_drop(in, n);
  vm_push_view(in, scroll_style);
}

}  // namespace displaystandins
