// Push buttons without a server: clicks made of hand-made X presses and
// releases tell their parent "clicked" (1) or, for the second click of a
// double click, "double-clicked" (2); check boxes only ever say "clicked".
#include "winsys_fixture.h"

#include <X11/keysym.h>

#include "winsys/classes.h"
#include "winsys/paint.h"
#include "winsys/window.h"
#include "winsys/winsys_state.h"
#include "winsys/x_event_codes.h"

namespace wstest {
namespace {

class ButtonClicks : public WinsysTest {
 protected:
  void SetUp() override {
    WinsysTest::SetUp();
    parent = window();
    button = xfCreateWindow(parent, kButtonClass, "Go", kStyleVisible, 10, 10, 80, 24, nullptr, nullptr, 7);
    ASSERT_NE(button, nullptr);
  }
  // A press at X time t and a release at (x, y) of the button b.
  void click(XfWindow* b, uint32_t t, int x = 5, int y = 5) {
    push(button_event(b, true, x, y, t));
    push(button_event(b, false, x, y, t + 20));
    // The press runs the button's own loop, which takes the release; the
    // command it posts comes next.
    XfMessage m{};
    while (xfPeekMsg(&m, nullptr, 0, 0, 1)) xfDispatchMsg(&m);
  }
  XEvent button_event(XfWindow* b, bool press, int x, int y, uint32_t t) {
    XEvent e = WinsysTest::button(b, 1, press, x, y);
    e.xbutton.time = t;
    return e;
  }
  // The notifications the parent was sent, in order.
  std::vector<intptr_t> notifications() {
    std::vector<intptr_t> out;
    for (const Seen& s : seen())
      if (s.window == parent && s.number == ZWM_COMMAND) out.push_back(s.mp2 >> 16);
    return out;
  }

  XfWindow* parent = nullptr;
  XfWindow* button = nullptr;
};

TEST_F(ButtonClicks, TheSecondClickWithinTheDoubleClickTimeAndDistanceIsADoubleClick) {
  struct Case {
    const char* what;
    uint32_t second;  // X time of the second press (the first at 10000)
    int dx;           // how far from the first press
    intptr_t want;    // the second click's notification
  } cases[] = {
      {"quick and still", 10300, 0, 2},
      {"at the limit", 10500, 5, 2},
      {"too late", 10501, 0, 1},
      {"moved too far", 10100, 6, 1},
      {"stamped before the first", 9990, 0, 1},
  };
  for (const Case& c : cases) {
    seen().clear();
    click(button, 10000);
    click(button, c.second, 5 + c.dx);
    EXPECT_EQ(notifications(), (std::vector<intptr_t>{1, c.want})) << c.what;
    click(button, 50000);  // far later: the next case starts afresh
  }
}

TEST_F(ButtonClicks, AThirdQuickClickIsAPlainClickAgain) {
  click(button, 1000);
  click(button, 1100);
  click(button, 1200);
  click(button, 1300);
  EXPECT_EQ(notifications(), (std::vector<intptr_t>{1, 2, 1, 2}));
}

TEST_F(ButtonClicks, AClickOnAnotherButtonOrAKeyInBetweenPartsTwoClicks) {
  XfWindow* other = xfCreateWindow(parent, kButtonClass, "No", kStyleVisible, 100, 10, 80, 24, nullptr, nullptr, 8);
  click(button, 1000);
  click(other, 1100);
  click(button, 1200);
  xfSendMsg(button, ZWM_CHAR, xf_key_mp1(XK_space, 0), 0);  // the space key clicks it
  click(button, 1300);
  EXPECT_EQ(notifications(), (std::vector<intptr_t>{1, 1, 1, 1, 1}));
}

TEST_F(ButtonClicks, CheckBoxesAreOnlyEverClicked) {
  XfWindow* box = xfCreateWindow(parent, kButtonClass, "Box", kStyleVisible | 2, 100, 10, 80, 24, nullptr, nullptr, 9);
  ASSERT_EQ(box->kind, XFTYPE_3STATEBUTTON);
  click(box, 1000);
  click(box, 1100);
  EXPECT_EQ(notifications(), (std::vector<intptr_t>{1, 1}));
}

TEST_F(ButtonClicks, TheEditorsDoubleClickTimeIsTheLimit) {
  evt_last_event(sys()).double_click_time = 200;
  click(button, 1000);
  click(button, 1250);
  click(button, 2000);
  click(button, 2150);
  EXPECT_EQ(notifications(), (std::vector<intptr_t>{1, 1, 1, 2}));
}

}  // namespace
}  // namespace wstest
