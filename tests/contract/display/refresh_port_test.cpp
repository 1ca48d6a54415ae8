// What the refresh built-ins may count on from the frame, whoever answers:
// with nothing on the screen every request returns and changes nothing the
// display keeps.
#include <gtest/gtest.h>

#include "display/refresh_port.h"
#include "display/window_object.h"
#include "macro/interpreter.h"
#include "tests/text/text_state_scope.h"
#include "text/buffer.h"
#include "text/curline.h"

namespace {

TEST(RefreshPort, WithNothingShownEveryRequestReturns) {
  texttest::FreshTextState text;  // no redraw asked by an earlier case
  const uint32_t bits = redraw_bits(text.state());
  Interp& in = interp_current();
  refresh_update_tree(in);
  refresh_screen(in);
  WindowObject form{};
  form.type = 2;  // no view, no field: nothing follows a cursor
  refresh_scroll_to_cursor(text.state(), &form);
  refresh_scroll_to_cursor(text.state(), nullptr);
  EXPECT_EQ(nullptr, refresh_editor_display(in, &form)) << "a form has no editor display";
  EXPECT_EQ(nullptr, refresh_editor_display(in, nullptr));
  EXPECT_EQ(bits, redraw_bits(text.state())) << "nothing scrolled, so nothing to redraw";
}

}  // namespace
