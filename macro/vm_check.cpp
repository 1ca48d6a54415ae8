// The interpreter's check and the check after a command (see vm_check.h).
#include "macro/vm_check.h"

#include "macro/catch.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/stack.h"
#include "macro/varheap.h"
#include "text/text_check.h"
#include "text/text_state.h"

namespace {
// Empty when the catch state lies within bounds, else the first fault found; a depth of -1 means
// no catch context, so only contexts 0..depth are examined.
std::string check_catch(Interp& in) {
  const CatchState& c = in.catches;
  if (c.depth < -1 || c.depth >= kMaxCatchContexts) return "catch depth outside 0..99";
  if (c.loop_depth < -1 || c.loop_depth > static_cast<int32_t>(c.loops.size())) return "loop depth past its frames";
  for (int32_t i = 0; i <= c.depth; ++i) {
    const CatchContext& k = c.contexts[i];
    if (k.stack_depth < -1) return "a catch context's stack top below the bottom";
    // A saved target must fall in 0..frame_depth, the same range vm_check asks of the live target
    // depth.
    if (k.saved_target < 0 || k.saved_target > in.vm.frame_depth) return "a catch context's target depth";
  }
  return {};
}
}  // namespace

// Tests run from the stack top to the heap, and the first fault wins; a top of -1 is an empty
// stack, and the highest top allowed is the stack scope's last slot.
std::string vm_check(Interp& in) {
  if (in.stack.top < -1 || in.stack.top >= var_stack_capacity(in)) return "stack top outside the stack scope";
  if (in.vm.frame_depth < 0 || in.vm.frame_depth > static_cast<int32_t>(in.vm.frames.size()))
    return "frame depth past its frames";
  if (in.vm.target_depth < 0 || in.vm.target_depth > in.vm.frame_depth) return "target depth above the frame depth";
  if (std::string f = check_catch(in); !f.empty()) return f;
  if (const char* f = var_check(in)) return std::string("variables: ") + f;
  return {};
}

void check_after_command_now(Interp& in) {
  ZVX_CHECK_REPORT("text", text_check(in.text));
  ZVX_CHECK_REPORT("interpreter", vm_check(in));
}
