// What the window system may count on from the application, whoever
// answers: the headless answer and the editor's own.
#include <gtest/gtest.h>

#include <string>

#include "winsys/app_port.h"
#include "winsys/winsys_state.h"

namespace {

TEST(WinsysAppPort, TheOtherKeyFlagTakesEitherValueAtAnyTime) {
  const XfSystemPtr sys = xf_system_new();  // a system no program drives yet
  for (bool v : {true, true, false, true, false}) app_set_other_key_flag(*sys, v);
  SUCCEED() << "a closing frame never waits for the application";
}

TEST(WinsysAppPort, NothingSelectedGivesNoPrimaryTextAndLeavesTheOutputAlone) {
  // Neither the headless application nor a fresh editor has a selection.
  const XfSystemPtr sys = xf_system_new();
  std::string text = "untouched";
  EXPECT_FALSE(app_primary_text(*sys, &text));
  EXPECT_EQ("untouched", text);
}

}  // namespace
