// What the exit path may count on from the layers above, whoever answers:
// the same expectations run against the headless answers and the editor's
// own (without a display).
#include <gtest/gtest.h>

#include "macro/exit_port.h"
#include "macro/interpreter.h"

namespace {

TEST(ExitPort, ReleasingReturnsAndMayBeRepeated) {
  Interp& in = interp_current();
  exit_release(in);
  exit_release(in);
  SUCCEED() << "nothing held is released twice";
}

TEST(ExitPortDeathTest, LeavingEndsTheProcessWithTheCode) {
  Interp& in = interp_current();
  EXPECT_EXIT(exit_leave(in, 3), testing::ExitedWithCode(3), "");
  EXPECT_EXIT(exit_leave(in, 0), testing::ExitedWithCode(0), "");
}

}  // namespace
