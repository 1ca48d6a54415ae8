// The check mode's report and the project assert: a fault ends the process
// with one line naming the structure, what broke and where; an assert is
// not even evaluated where asserts are off.
#include "base/check.h"

#include <gtest/gtest.h>

namespace {

TEST(Check, AFaultAbortsNamingTheStructureAndWhatBroke) {
  ZVX_CHECK_REPORT("store", "");  // all holds: nothing happens
  EXPECT_DEATH(ZVX_CHECK_REPORT("store", "LRU links disagree"),
               "zorvex: store broken: LRU links disagree \\(.*check_test\\.cpp:[0-9]+\\)");
}

TEST(Check, AnAssertAbortsOnlyWhereAssertsAreOn) {
  int evaluated = 0;
  ZVX_ASSERT(++evaluated == 1, "undo log");
  EXPECT_EQ(evaluated, kAssertsOn ? 1 : 0);
  if (kAssertsOn) {
    EXPECT_DEATH(ZVX_ASSERT(evaluated == 0, "undo log"),
                 "zorvex: assertion `evaluated == 0` failed: undo log \\(.*check_test\\.cpp:[0-9]+\\)");
  } else {
    ZVX_ASSERT(evaluated == 5, "undo log");  // compiled out
    EXPECT_EQ(evaluated, 0);
  }
}

}  // namespace
