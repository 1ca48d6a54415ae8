// The caret's hide counts and blinking without a server: drawing is
// counted, not looked at (the pixels are checked on Xvfb).
#include "winsys_fixture.h"

#include "winsys/caret.h"
#include "winsys/paint.h"
#include "winsys/timers.h"
#include "winsys/winquery.h"
#include "winsys/winsys_state.h"

namespace wstest {
namespace {

class Caret : public WinsysTest {
 protected:
  uint32_t draws() { return sys().caret.draws; }
};

// Traces the hide count: creating sets it to 1 with nothing drawn, and a show brings it to 0 and
// draws. Two hides raise it to 2. The first show leaves 1 and still draws nothing, and the second
// returns to 0 and draws.
TEST_F(Caret, ANewCaretIsHiddenAndTwoHidesNeedTwoShows) {
  XfWindow* w = window();
  xfCreateCaret(w, 2, 12, 0);
  EXPECT_EQ(w->caret.hide, 1);
  EXPECT_FALSE(w->caret.drawn);
  xfShowCaret(w);
  EXPECT_TRUE(w->caret.drawn);
  xfHideCaret(w);
  xfHideCaret(w);
  EXPECT_FALSE(w->caret.drawn);
  EXPECT_EQ(w->caret.hide, 2);
  xfShowCaret(w);
  EXPECT_FALSE(w->caret.drawn);
  xfShowCaret(w);
  EXPECT_TRUE(w->caret.drawn);
  xfShowCaret(w);  // already shown: the count stays at 0
  EXPECT_EQ(w->caret.hide, 0);
  // A second create on a window that already has a caret keeps the first caret's width of 2 rather
  // than taking the new 9.
  xfCreateCaret(w, 9, 9, 0);  // a window has one caret
  EXPECT_EQ(w->caret.width, 2);
}

// While the window is disabled, a show leaves the count at 1 and a hide leaves it at 0. A move
// neither draws nor changes x.
TEST_F(Caret, DisabledWindowsChangeNothing) {
  XfWindow* w = window();
  xfCreateCaret(w, 2, 12, 0);
  w->enabled = false;
  xfShowCaret(w);
  EXPECT_EQ(w->caret.hide, 1);
  w->enabled = true;
  xfShowCaret(w);
  w->enabled = false;
  xfHideCaret(w);
  EXPECT_EQ(w->caret.hide, 0);
  // The draw counter is system-wide, so only the difference from this snapshot is checked.
  uint32_t before = draws();
  xfSetCaretPos(w, 5, 5);
  EXPECT_EQ(draws(), before);
  EXPECT_EQ(w->caret.x, 0);
}

TEST_F(Caret, MovingToTheSamePlaceDrawsNothing) {
  XfWindow* w = window();
  xfCreateCaret(w, 2, 12, 0);
  xfShowCaret(w);
  // The caret is placed before the snapshot, so the repeat at the same place is compared against a
  // caret already there.
  xfSetCaretPos(w, 4, 6);
  uint32_t before = draws();
  xfSetCaretPos(w, 4, 6);
  EXPECT_EQ(draws(), before);
  xfSetCaretPos(w, 5, 6);
  EXPECT_EQ(draws(), before + 2) << "erase, then draw at the new place";
}

// Each step advances the test clock by one blink period and scans the timers. The states run off,
// on, off, on because the show left the caret drawn and the first tick turns it off.
TEST_F(Caret, BlinksEvery500MsOnlyWhileShown) {
  XfWindow* w = window();
  xfCreateCaret(w, 2, 12, 0);
  xfShowCaret(w);
  std::vector<bool> states;
  for (int i = 0; i < 4; ++i) {
    input.now += kCaretBlinkMs;
    xfScanTimers(sys());
    states.push_back(w->caret.drawn);
  }
  EXPECT_EQ(states, (std::vector<bool>{false, true, false, true}));
  xfHideCaret(w);
  uint32_t before = draws();
  input.now += kCaretBlinkMs;
  xfScanTimers(sys());
  EXPECT_EQ(draws(), before) << "a hidden caret does not blink";
  // Destroying the caret removes its blink timer and sets the count to -1, unlike the 1 a new
  // caret starts with.
  xfDestroyCaret(w);
  EXPECT_FALSE(xf_timer_exists(w, kCaretTimer));
  EXPECT_EQ(w->caret.hide, -1);
}

// A paint procedure that looks at the caret while it draws.
bool g_drawn_during_paint = true;
// Records the caret's state at the moment of painting, then validates the window so the paint is
// not asked for again.
intptr_t painter(XfWindow* w, uint32_t n, intptr_t, intptr_t) {
  if (n == ZWM_PAINT) {
    g_drawn_during_paint = w->caret.drawn;
    xfValidateWindow(w);
  }
  return 0;
}

// A queued paint fetched and dispatched, and a direct xfPaintNow, must both run the procedure with
// the caret off and leave it drawn with hide back at 0.
TEST_F(Caret, EveryPaintRunsWithTheCaretOff) {
  XfWindow* w = window();
  w->proc = painter;
  xfCreateCaret(w, 2, 12, 0);
  xfShowCaret(w);
  xfInvalidateRect(w, nullptr);
  XfMessage m{};
  ASSERT_EQ(xfGetMsg(&m, nullptr, 0, 0), 1);
  xfDispatchMsg(&m);
  EXPECT_FALSE(g_drawn_during_paint);
  EXPECT_TRUE(w->caret.drawn) << "back on afterwards";
  EXPECT_EQ(w->caret.hide, 0);
  // Reset to true, so the second check passes only if the second paint also saw the caret off.
  g_drawn_during_paint = true;
  xfInvalidateRect(w, nullptr);
  xfPaintNow(w);
  EXPECT_FALSE(g_drawn_during_paint);
  EXPECT_TRUE(w->caret.drawn);
}

}  // namespace
}  // namespace wstest
