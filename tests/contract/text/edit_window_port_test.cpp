// What the edit command may count on from whoever makes its windows: a new
// edit window is current, starts at 25 rows of 80 columns when no window
// was current, and a later one is the size of the current window. The same
// expectations run against the headless answer and the editor's own.
#include <gtest/gtest.h>

#include "text/buffer.h"
#include "text/edit_cmd.h"
#include "text/edit_window_port.h"
#include "text/text_state.h"

namespace {

TEST(EditWindowPort, ANewEditWindowIsCurrentAndSizedLikeTheLast) {
  TextState& ts = text_state();
  window_set_current(ts, nullptr, 0);
  TextWindow* first = nullptr;
  ASSERT_EQ(edit_window_new(ts, EditPlacement{}, &first), 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(window_current(ts), first);
  EXPECT_EQ(first->rows, 25);
  EXPECT_EQ(first->columns, 80);
  EditPlacement place;
  place.requested = true;
  place.show = 'N';
  TextWindow* next = nullptr;
  ASSERT_EQ(edit_window_new(ts, place, &next), 0);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(window_current(ts), next);
  EXPECT_EQ(next->rows, first->rows);
  EXPECT_EQ(next->columns, first->columns);
}

}  // namespace
