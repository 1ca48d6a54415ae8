// What the message line's error report may count on from the error box,
// whoever answers: with no screen to show it on, no box is claimed, and the
// report then puts the code's text on the message line.
#include <gtest/gtest.h>

#include "base/messages.h"
#include "display/error_box_port.h"
#include "display/msgline.h"
#include "macro/interpreter.h"
#include "tests/display/display_state_scope.h"

namespace {

TEST(ErrorBoxPort, WithoutAScreenNoBoxIsClaimedAndTheMessageLineTakesTheText) {
  Interp& in = interp_current();
  EXPECT_FALSE(app_error_box(in, ERR_INVALID_ARGUMENT));
  displaytest::FreshDisplayState display;
  msgline_show_error(in, ERR_BOTTOM_OF_FILE);
  EXPECT_EQ("Bottom of file", msgline_get_text(displaytest::installed()));
  EXPECT_EQ(ERR_BOTTOM_OF_FILE, message_state(displaytest::installed()).pending_code);
}

}  // namespace
