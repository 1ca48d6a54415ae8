// The wait for a menu window's exposure, on the fake event source: the
// events read on the way are kept (paints and messages for after the menu,
// input in its turn for the tracker), never dropped.
#include <gtest/gtest.h>

#include "tests/winsys/winsys_fixture.h"
#include "winsys/menu_track.h"
#include "winsys/msgqueue.h"
#include "winsys/winsys_state.h"

namespace {

using wstest::WinsysTest;

class MenuWait : public WinsysTest {};

constexpr Window kMenuWindow = 0x7A7A7A;  // a menu's own window: no record

TEST_F(MenuWait, EventsBeforeTheExposureKeepTheirTurn) {
  XfWindow* other = window();
  push(expose(other, 1, 2, 30, 20));
  push(key(other, 40, 0, false));  // a release of a key that is not Alt: nothing
  push(button(other, 1, false, 5, 6));
  XEvent mine{};
  mine.xexpose = XExposeEvent{Expose, 0, False, nullptr, kMenuWindow, 0, 0, 10, 10, 0};
  push(mine);
  push(expose(other, 0, 0, 5, 5));  // after the menu's exposure: not read

  xf_menu_wait_expose(sys(), kMenuWindow, 2000);

  XfMessage posted_none{};
  EXPECT_EQ(input.queue.size(), 1u) << "the wait ends at the menu's exposure";
  EXPECT_FALSE(xf_menu_take_posted(sys(), &posted_none)) << "nothing jumps the queue";
  XfMessage posted{};
  ASSERT_TRUE(xf_take_posted_input(sys(), &posted)) << "the release waits for the tracker";
  EXPECT_EQ(posted.number, ZWM_LBUTTONUP);
  EXPECT_EQ(posted.window, other);
  EXPECT_EQ(xf_low(posted.mp2), 15) << "the screen position";
  EXPECT_EQ(xf_high(posted.mp2), 26);
  EXPECT_FALSE(xf_take_posted_input(sys(), &posted));
  XfMessage m{};
  ASSERT_TRUE(xfPeekMsg(&m, nullptr, 0, 0, 1)) << "the other window's exposure waits for after the menu";
  EXPECT_EQ(m.number, ZWM_PAINT);
  EXPECT_EQ(m.window, other);
}

// A double click whose second half arrives while the menu opens: the
// presses and releases come to the tracker in the order they were made.
TEST_F(MenuWait, ClicksReadWhileWaitingKeepTheirOrder) {
  XfWindow* other = window();
  push(button(other, 1, false, 5, 6));
  push(button(other, 1, true, 5, 6));
  push(button(other, 1, false, 5, 6));
  XEvent mine{};
  mine.xexpose = XExposeEvent{Expose, 0, False, nullptr, kMenuWindow, 0, 0, 10, 10, 0};
  push(mine);
  xf_menu_wait_expose(sys(), kMenuWindow, 2000);
  const uint32_t want[] = {ZWM_LBUTTONUP, ZWM_LBUTTONDOWN, ZWM_LBUTTONUP};
  for (uint32_t number : want) {
    XfMessage m{};
    ASSERT_TRUE(xf_take_posted_input(sys(), &m));
    EXPECT_EQ(m.number, number);
  }
  XfMessage m{};
  EXPECT_FALSE(xf_take_posted_input(sys(), &m));
}

TEST_F(MenuWait, AWindowThatIsNeverExposedEndsTheWaitAtItsTimeOut) {
  XfWindow* other = window();
  push(expose(other, 1, 2, 30, 20));
  uint32_t start = input.now;
  xf_menu_wait_expose(sys(), kMenuWindow, 2000);
  EXPECT_GE(input.now - start, 2000u);
  EXPECT_LT(input.now - start, 2100u);
  XfMessage m{};
  ASSERT_TRUE(xfPeekMsg(&m, nullptr, 0, 0, 1));
  EXPECT_EQ(m.number, ZWM_PAINT);
}

}  // namespace
