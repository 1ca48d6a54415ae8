// The check mode's interpreter check: each broken state of the machine
// (stack, catch contexts, frames, loops, variable heap) is named by
// vm_check, and the report ends the process with that name.
#include "macro/vm_check.h"

#include <functional>

#include "macro/catch.h"
#include "macro/interp.h"
#include "macro/interpreter.h"
#include "macro/stack.h"
#include "tests/macro/vm_fixture.h"

namespace {

using vmtest::VmTest;

class VmCheck : public VmTest {};

TEST_F(VmCheck, EachBrokenStateIsNamed) {
  Interp& in = interp_;
  struct Case {
    const char* fault;
    std::function<void()> breaks;
  };
  const Case cases[] = {
      {"stack top outside the stack scope", [&in] { in.stack.top = var_stack_capacity(in); }},
      {"stack top outside the stack scope", [&in] { in.stack.top = -2; }},
      {"target depth above the frame depth", [&in] { in.vm.target_depth = in.vm.frame_depth + 1; }},
      {"frame depth past its frames", [&in] { in.vm.frame_depth = static_cast<int32_t>(in.vm.frames.size()) + 1; }},
      {"catch depth outside 0..99", [&in] { in.catches.depth = kMaxCatchContexts; }},
      {"a catch context's target depth", [&in] { in.catches.contexts[0].saved_target = in.vm.frame_depth + 1; }},
      {"a catch context's stack top below the bottom", [&in] { in.catches.contexts[0].stack_depth = -2; }},
      {"loop depth past its frames",
       [&in] { in.catches.loop_depth = static_cast<int32_t>(in.catches.loops.size()) + 1; }},
      {"variables: heap_free", [&in] { in.vars.heap_free = static_cast<uint32_t>(in.vars.heap.size()) + 4; }},
  };
  ASSERT_EQ(vm_push_catch(in), ERR_OK);  // the key path's context 0
  ASSERT_EQ("", vm_check(in)) << "whole before";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fault);
    EXPECT_DEATH(
        {
          k.breaks();
          ZVX_CHECK_REPORT("interpreter", vm_check(in));
        },
        std::string("interpreter broken: ") + k.fault);
  }
  EXPECT_EQ("", vm_check(in)) << "whole after";
}

// A context closed after the run outside it lost its frames asserts: the
// outer run could not go on.
TEST_F(VmCheck, ClosingAContextAboveItsCallersFramesAsserts) {
  Interp& in = interp_;
  if (!kAssertsOn) GTEST_SKIP() << "asserts are compiled out in this build";
  ASSERT_EQ(vm_push_catch(in), ERR_OK);
  ASSERT_EQ(vm_push_catch(in), ERR_OK);
  EXPECT_DEATH(
      {
        in.catches.contexts[in.catches.depth].saved_target = in.vm.frame_depth + 2;
        vm_pop_catch(in);
      },
      "failed: catch contexts: closed with the outer run's frames gone");
  vm_pop_catch(in);
}

}  // namespace
