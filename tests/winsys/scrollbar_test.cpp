// Scroll bars without a server: geometry (including a range of zero and
// bars too short for their arrows), the set/query messages' clamping, and
// the click, repeat and drag loops driven by hand-made X events on the fake
// clock, with the owner's notifications timed.
#include "winsys_fixture.h"

#include "winsys/scrollbar.h"
#include "winsys/timers.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/winsys_state.h"

namespace wstest {
namespace {

// Records one owner notification: the fake clock time, then mp2's low half as the position and its
// high half as the code.
struct Note {
  uint32_t at;
  int32_t pos, code;
};
std::vector<Note> g_notes;
// Set in SetUp so owner_proc, a plain function, can read the fixture's fake clock.
FakeInput* g_input = nullptr;

// Records only ZWM_VSCROLL and ZWM_HSCROLL and ignores every other message.
intptr_t owner_proc(XfWindow*, uint32_t n, intptr_t, intptr_t mp2) {
  if (n == ZWM_VSCROLL || n == ZWM_HSCROLL) g_notes.push_back({g_input->now, xf_low(mp2), xf_high(mp2)});
  return 0;
}

class ScrollBars : public WinsysTest {
 protected:
  // The bar is created with the owner as its owner, 18 wide and 200 long. The geometry tests below
  // derive arrows of 14 and a trough from 17 to 183 for that size.
  void SetUp() override {
    WinsysTest::SetUp();
    g_notes.clear();
    g_input = &input;
    owner = window();
    owner->proc = owner_proc;
    // A vertical bar 18 wide and 200 long at the root's origin.
    bar = xfCreateScrollBar(nullptr, owner, 0x800002, nullptr, 7, 0, 0, 18, 200);
  }
  // The position is set last, so it is clamped against the new range and page.
  void range(int32_t lo, int32_t hi, int32_t page, int32_t pos) {
    xfSendMsg(bar, ZWM_SBSETRANGE, 0, xf_pack(lo, hi));
    xfSendMsg(bar, ZWM_SBSETTHUMBSIZE, xf_pack(page, 0), 0);
    xfSendMsg(bar, ZWM_SBSETPOS, xf_pack(pos, 0), 0);
  }
  // The bar sits at the root's origin, so root and window coordinates are set equal.
  XEvent press(int x, int y, unsigned b = 1, unsigned state = 0) {
    XEvent e{};
    e.type = ButtonPress;
    e.xbutton.window = bar->xwin;
    e.xbutton.button = b;
    e.xbutton.x = e.xbutton.x_root = x;
    e.xbutton.y = e.xbutton.y_root = y;
    e.xbutton.state = state;
    return e;
  }
  // Queues the release on the fake clock for time t. Its coordinates play no part in the tests.
  void release_at(uint32_t t, unsigned b = 1) {
    XEvent e = press(1, 1, b);
    e.type = ButtonRelease;
    input.later.emplace(t, e);
  }
  // x 9 lies inside the 18-wide bar. Only y varies across the moves.
  void move_at(uint32_t t, int y) {
    XEvent e{};
    e.type = MotionNotify;
    e.xmotion.window = bar->xwin;
    e.xmotion.x = e.xmotion.x_root = 9;
    e.xmotion.y = e.xmotion.y_root = y;
    input.later.emplace(t, e);
  }
  // Takes and dispatches messages until the press has been handled.
  void run_press(const XEvent& e) {
    // Later events queued with release_at or move_at are consumed while the press is dispatched.
    // The tests expect every note once this returns, so the loop stops right after dispatching the
    // first left or middle press.
    push(e);
    XfMessage m{};
    while (xfGetMsg(&m, nullptr, 0, 0)) {
      bool was_press = m.number == ZWM_LBUTTONDOWN || m.number == ZWM_MBUTTONDOWN;
      xfDispatchMsg(&m);
      if (was_press) break;
    }
  }
  // The position is the low half of the query's answer.
  int32_t pos() { return xf_low(xfSendMsg(bar, ZWM_SBQUERYPOS, 0, 0)); }

  XfWindow* owner = nullptr;
  XfWindow* bar = nullptr;
};

// An exact half rounds down: 5 / 2 = 2.5 gives 2, and 9 / 4 = 2.25 gives 2. 7 / 4 = 1.75 rounds up
// to 2, and 155844 / 1000 = 155.844 gives 156. A divisor of zero or below answers 0.
TEST(ScrollGeometry, RoundsToNearestAndOnlyUpPastHalf) {
  struct Case {
    int64_t n, d;
    int32_t want;
  } cases[] = {{5, 2, 2}, {7, 4, 2}, {9, 4, 2}, {0, 7, 0}, {155844, 1000, 156}, {3, 0, 0}, {3, -1, 0}};
  for (const Case& c : cases) EXPECT_EQ(xf_scroll_round_div(c.n, c.d), c.want) << c.n << "/" << c.d;
}

// The words read position, minimum, maximum, page. For the half page, the thumb is 166 · 50 / 100
// = 83 long. It starts at 17 + round(83 · 25 / 50) = 17 + 41, since 41.5 rounds down. For the
// short thumb at the end, 166 / 1000 is lengthened to 10, and 17 + 156 = 173 puts it at the
// trough's end.
TEST(ScrollGeometry, ThumbAndTroughForKnownSizes) {
  struct Case {
    const char* what;
    int32_t across, along;
    XfScrollWords s;
    int32_t arrow, trough_start, trough_len, thumb_start, thumb_len;
  } cases[] = {
      {"page equal to range fills the trough", 18, 200, {0, 0, 100, 100, 0, 0, 0, 0, '-'}, 14, 17, 166, 17, 166},
      {"half page at the middle", 18, 200, {25, 0, 100, 50, 0, 0, 0, 0, '-'}, 14, 17, 166, 58, 83},
      {"short thumb lengthened to 10, at the end", 18, 200, {999, 0, 1000, 1, 0, 0, 0, 0, '-'}, 14, 17, 166, 173, 10},
      {"short thumb at the start", 18, 200, {0, 0, 1000, 1, 0, 0, 0, 0, '-'}, 14, 17, 166, 17, 10},
      {"range zero fills the trough", 18, 200, {50, 50, 50, 0, 0, 0, 0, 0, '-'}, 14, 17, 166, 17, 166},
      {"inverted range fills the trough", 18, 200, {9, 10, 5, 0, 0, 0, 0, 0, '-'}, 14, 17, 166, 17, 166},
      {"arrows reduced in a short bar", 18, 30, {0, 0, 100, 10, 0, 0, 0, 0, '-'}, 7, 10, 10, 10, 10},
      {"trough exactly 10 with a lengthened thumb", 18, 20, {90, 0, 100, 10, 0, 0, 0, 0, '-'}, 2, 5, 10, 5, 10},
      {"bar shorter than its arrows", 18, 10, {3, 0, 100, 10, 0, 0, 0, 0, '-'}, 0, 3, 4, 3, 4},
      {"bar of no length", 18, 0, {3, 0, 100, 10, 0, 0, 0, 0, '-'}, 0, 3, 0, 3, 0},
  };
  for (const Case& c : cases) {
    XfScrollGeometry g = xf_scroll_geometry(c.across, c.along, c.s);
    EXPECT_EQ(g.arrow, c.arrow) << c.what;
    EXPECT_EQ(g.trough_start, c.trough_start) << c.what;
    EXPECT_EQ(g.trough_len, c.trough_len) << c.what;
    EXPECT_EQ(g.thumb_start, c.thumb_start) << c.what;
    EXPECT_EQ(g.thumb_len, c.thumb_len) << c.what;
    // Whatever the sizes, the thumb length is never negative and the thumb never runs past the
    // trough's end.
    EXPECT_GE(g.thumb_len, 0) << c.what;
    EXPECT_LE(g.thumb_start + g.thumb_len, g.trough_start + g.trough_len) << c.what;
  }
}

// The offset counts from the trough start; it is scaled by range / (trough - thumb) and clamped to
// the limits. 42 · 50 / 83 is 25.3, giving 25. -40 clamps to 0, and 500 clamps to 50. A zero range
// always answers its minimum. With no placing length left, the answer is 0.
TEST(ScrollGeometry, DraggedOffsetsBecomePositionsWithinTheLimits) {
  XfScrollWords s{0, 0, 100, 50, 0, 0, 0, 0, '-'};
  XfScrollGeometry g = xf_scroll_geometry(18, 200, s);  // thumb 83 of 166
  EXPECT_EQ(xf_scroll_pos_from_offset(s, g, -40), 0);
  EXPECT_EQ(xf_scroll_pos_from_offset(s, g, 42), 25);
  EXPECT_EQ(xf_scroll_pos_from_offset(s, g, 500), 50);
  XfScrollWords zero{7, 7, 7, 0, 0, 0, 0, 0, '-'};
  EXPECT_EQ(xf_scroll_pos_from_offset(zero, xf_scroll_geometry(18, 200, zero), 30), 7);
  XfScrollWords tight{90, 0, 100, 10, 0, 0, 0, 0, '-'};  // no placing length left
  EXPECT_EQ(xf_scroll_pos_from_offset(tight, xf_scroll_geometry(18, 20, tight), 5), 0);
}

// The query range answers (minimum, maximum - page). range(10, 110, 20, 200) cuts the position to
// 110 - 20 = 90. A range of 0 to 30 keeps the page at 20 and pulls the position from 60 to 10. A
// page of 500 is cut to 30, which leaves 0 as the only position.
TEST_F(ScrollBars, StartsWithTheWholeRangeAsPageAndClampsWhatIsSet) {
  EXPECT_EQ(bar->kind, static_cast<uint32_t>(XFTYPE_VSB));
  EXPECT_EQ(pos(), 0);
  EXPECT_EQ(xfSendMsg(bar, ZWM_SBQUERYRANGE, 0, 0), xf_pack(0, 0)) << "maximum - page is 0";
  range(10, 110, 20, 200);
  EXPECT_EQ(pos(), 90) << "cut to maximum - page";
  EXPECT_EQ(xfSendMsg(bar, ZWM_SBQUERYRANGE, 0, 0), xf_pack(10, 90));
  xfSendMsg(bar, ZWM_SBSETPOS, xf_pack(-5, 0), 0);
  EXPECT_EQ(pos(), 10) << "raised to the minimum";
  xfSendMsg(bar, ZWM_SBSETPOS, xf_pack(60, 0), 0);
  xfSendMsg(bar, ZWM_SBSETRANGE, 0, xf_pack(0, 30));
  EXPECT_EQ(bar->k.scroll.page, 20);
  EXPECT_EQ(pos(), 10) << "a narrower range pulls the position back";
  xfSendMsg(bar, ZWM_SBSETTHUMBSIZE, xf_pack(500, 0), 0);
  EXPECT_EQ(bar->k.scroll.page, 30) << "page cut to the range";
  EXPECT_EQ(pos(), 0);
  xfSendMsg(bar, ZWM_SBSETPOS, xf_pack(5, 0), 0);
  xfSendMsg(bar, ZWM_SBSETTHUMBSIZE, xf_pack(4, 0), 0);
  xfSendMsg(bar, ZWM_SBSETPOS, xf_pack(20, 0), 0);
  xfSendMsg(bar, ZWM_SBSETTHUMBSIZE, 0, 0);
  EXPECT_EQ(bar->k.scroll.page, 30) << "a page of 0 becomes the whole range";
  EXPECT_EQ(pos(), 0) << "and the position the minimum";
}

// A position of 99 in the range 40..40 settles at 40, and the paint gives a thumb filling the
// trough from 17. Neither a 700 ms arrow hold at y 195 nor a thumb click at y 60 moves it. Only
// end notifications arrive.
TEST_F(ScrollBars, ARangeOfZeroFillsTheTroughAndNothingScrolls) {
  range(40, 40, 0, 99);
  EXPECT_EQ(pos(), 40);
  xfSendMsg(bar, ZWM_PAINT, 0, 0);
  EXPECT_EQ(bar->k.scroll.thumb_y, 17);
  EXPECT_EQ(bar->k.scroll.thumb_height, 166);
  release_at(input.now + 700);
  run_press(press(9, 195));  // the second arrow, held
  release_at(input.now + 10);
  run_press(press(9, 60));  // the thumb, which is the whole trough
  ASSERT_EQ(g_notes.size(), 2u) << "only the two end notifications";
  EXPECT_EQ(g_notes[0].code, kSbEndScroll);
  EXPECT_EQ(pos(), 40);
}

// The release comes 50 ms after the press, before any repeat, so there is one line-up step from 5
// to 4. No repeat timer is left running, and the pressed marker is back to '-'.
TEST_F(ScrollBars, QuickArrowClickStepsOnceThenEnds) {
  range(0, 100, 10, 5);
  uint32_t t0 = input.now;
  release_at(t0 + 50);
  run_press(press(9, 5));  // the first arrow
  ASSERT_EQ(g_notes.size(), 2u);
  EXPECT_EQ(g_notes[0].code, kSbLineUp);
  EXPECT_EQ(g_notes[0].pos, 4);
  EXPECT_EQ(g_notes[1].code, kSbEndScroll);
  EXPECT_EQ(pos(), 4);
  EXPECT_FALSE(xf_timer_exists(bar, kScrollRepeatTimer));
  EXPECT_EQ(bar->k.scroll.pressed, '-');
}

// A click is a click however late the bar reads it: with its release
// already queued when the press is handled, the arrow steps once, even
// when the press waited longer than the repeat's first delay.
TEST_F(ScrollBars, AClickReadLateStepsOnce) {
  // Both events carry their own times, 30 ms apart, and are queued before the clock moves on by
  // late. Dispatch continues until the input queue is empty.
  for (uint32_t late : {0u, 250u, 1000u}) {
    SCOPED_TRACE(late);
    g_notes.clear();
    range(0, 100, 10, 5);
    XEvent down = press(9, 190);  // the second arrow
    down.xbutton.time = input.now;
    XEvent up = press(1, 1);
    up.type = ButtonRelease;
    up.xbutton.time = input.now + 30;
    push(down);
    push(up);
    input.now += late;
    XfMessage m{};
    while (!input.queue.empty() && xfGetMsg(&m, nullptr, 0, 0)) xfDispatchMsg(&m);
    ASSERT_EQ(g_notes.size(), 2u);
    EXPECT_EQ(g_notes[0].code, kSbLineDown);
    EXPECT_EQ(g_notes[1].code, kSbEndScroll);
    EXPECT_EQ(pos(), 6);
    EXPECT_FALSE(xf_timer_exists(bar, kScrollRepeatTimer));
  }
}

TEST_F(ScrollBars, HeldArrowRepeatsOnTheAcceleratingSchedule) {
  range(0, 1000, 10, 0);
  uint32_t t0 = input.now;
  // 200 ms, then ten each at 100, 80, 60, 40 and 20 ms, then every 5 ms.
  std::vector<uint32_t> want;
  // That schedule gives 1 + 50 + 4 = 55 line-down steps. The release 2 ms after the last step adds
  // only the end note, and the position ends at 55.
  uint32_t t = t0 + 200;
  want.push_back(t);
  for (uint32_t gap : {100u, 80u, 60u, 40u, 20u})
    for (int i = 0; i < 10; ++i) want.push_back(t += gap);
  for (int i = 0; i < 4; ++i) want.push_back(t += 5);
  release_at(t + 2);
  run_press(press(9, 190));  // the second arrow
  ASSERT_EQ(g_notes.size(), want.size() + 1);
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(g_notes[i].at, want[i]) << "step " << i + 1;
    EXPECT_EQ(g_notes[i].code, kSbLineDown);
    EXPECT_EQ(g_notes[i].pos, static_cast<int32_t>(i + 1));
  }
  EXPECT_EQ(g_notes.back().code, kSbEndScroll);
  EXPECT_EQ(pos(), static_cast<int32_t>(want.size()));
}

// With the maximum at 100 and the page at 10, the limit is 90. From 87 the bar steps to 88, 89 and
// 90, then stays quiet for the rest of the 3000 ms hold.
TEST_F(ScrollBars, RepeatStopsAtTheLimitWithoutFurtherNotes) {
  range(0, 100, 10, 87);
  release_at(input.now + 3000);
  run_press(press(9, 190));
  ASSERT_EQ(g_notes.size(), 4u);
  EXPECT_EQ(g_notes[2].pos, 90);
  EXPECT_EQ(g_notes[3].code, kSbEndScroll);
  EXPECT_EQ(pos(), 90);
}

// With the thumb near the middle, y 180 lies below it and pages down by 10 to 60. y 30 lies above
// it and pages back to 50.
TEST_F(ScrollBars, TroughClicksPageTowardThePointer) {
  range(0, 100, 10, 50);  // thumb near the middle
  release_at(input.now + 20);
  run_press(press(9, 180));
  ASSERT_EQ(g_notes.size(), 2u);
  EXPECT_EQ(g_notes[0].code, kSbPageDown);
  EXPECT_EQ(pos(), 60);
  release_at(input.now + 20);
  run_press(press(9, 30));
  EXPECT_EQ(g_notes[2].code, kSbPageUp);
  EXPECT_EQ(pos(), 50);
}

// A control click on the second arrow jumps straight to 100 - 10 = 90 with a single ThumbPos note
// and no end note. It leaves no repeat timer and no capture behind.
TEST_F(ScrollBars, ControlClickJumpsToTheEndWithOneThumbNote) {
  range(0, 100, 10, 20);
  release_at(input.now + 500);
  run_press(press(9, 190, 1, ControlMask));
  ASSERT_EQ(g_notes.size(), 1u);
  EXPECT_EQ(g_notes[0].code, kSbThumbPos);
  EXPECT_EQ(g_notes[0].pos, 90);
  EXPECT_FALSE(xf_timer_exists(bar, kScrollRepeatTimer));
  EXPECT_EQ(xfQueryCapture(sys()), nullptr);
}

// Pressing at y 20 grabs the thumb 3 below its start. Moving to 62 puts the start at 59, offset
// 42, which is position 25 (42 · 50 / 83). 420 clamps to 50. Moves that change nothing add no
// note.
TEST_F(ScrollBars, DraggingTheThumbNotesEachNewPositionOnce) {
  range(0, 100, 50, 0);  // thumb 17..100, 83 long
  uint32_t t0 = input.now;
  move_at(t0 + 10, 20 + 42);   // thumb start 59: position 25
  move_at(t0 + 20, 20 + 42);   // the same again: nothing
  move_at(t0 + 30, 20 + 400);  // past the end: 50
  move_at(t0 + 40, 20 + 500);  // still the limit: nothing
  release_at(t0 + 50);
  run_press(press(9, 20));
  ASSERT_EQ(g_notes.size(), 4u);
  EXPECT_EQ(g_notes[0].pos, 25);
  EXPECT_EQ(g_notes[0].code, kSbThumbPos);
  EXPECT_EQ(g_notes[1].pos, 50);
  EXPECT_EQ(g_notes[1].code, kSbThumbPos);
  // Let go: the final place once more as settled, then the end.
  EXPECT_EQ(g_notes[2].pos, 50);
  EXPECT_EQ(g_notes[2].code, kSbThumbDone);
  EXPECT_EQ(g_notes[3].code, kSbEndScroll);
  EXPECT_EQ(bar->k.scroll.pressed, '-');
}

// Returning to the press point leaves the position at 0. No ThumbPos is sent, and no ThumbDone
// either; only the end note.
TEST_F(ScrollBars, AThumbLetGoWhereItWasOnlyEndsTheScroll) {
  range(0, 100, 50, 0);
  uint32_t t0 = input.now;
  move_at(t0 + 10, 20);  // the pointer back where it was pressed
  release_at(t0 + 20);
  run_press(press(9, 20));
  ASSERT_EQ(g_notes.size(), 1u);
  EXPECT_EQ(g_notes[0].code, kSbEndScroll);
  EXPECT_EQ(pos(), 0);
}

// Offset 84 gives 84 · 50 / 83, about 50.6, which is held at the limit of 50.
TEST_F(ScrollBars, MiddleClickCentresTheThumbUnderThePointer) {
  range(0, 100, 50, 0);
  release_at(input.now + 10, 2);
  run_press(press(9, 100 + 42, 2));  // centre at 142: start 101, offset 84
  ASSERT_GE(g_notes.size(), 2u);
  EXPECT_EQ(g_notes[0].code, kSbThumbPos);
  EXPECT_EQ(g_notes[0].pos, 50);
  ASSERT_GE(g_notes.size(), 3u);
  EXPECT_EQ(g_notes[g_notes.size() - 2].code, kSbThumbDone) << "the jump settles at its place";
  EXPECT_EQ(g_notes[g_notes.size() - 2].pos, 50);
  EXPECT_EQ(g_notes.back().code, kSbEndScroll);
}

// With enabled false, a press on the first arrow sends no notification and leaves the position at
// 5.
TEST_F(ScrollBars, DisabledBarIgnoresPresses) {
  range(0, 100, 10, 5);
  bar->enabled = false;
  release_at(input.now + 50);
  run_press(press(9, 5));
  EXPECT_TRUE(g_notes.empty());
  EXPECT_EQ(pos(), 5);
}

}  // namespace
}  // namespace wstest
