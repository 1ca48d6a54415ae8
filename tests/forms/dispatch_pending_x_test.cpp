// The bounded pump of the waits (wait_var, the key wait's P option, the
// print job's polls) on the window system's real queue, on a private Xvfb:
// real key, button and pointer events from XTest behind posted messages.
//
// gtest (through the fixture) before Xlib: X.h defines None as a macro.
#include "forms/forms_state.h"
#include "macro/interpreter.h"
#include "tests/winsys/gfx_fixture.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <vector>

#include "forms/modal.h"
#include "tests/forms/forms_state_scope.h"
#include "winsys/break_key.h"
#include "winsys/focus.h"
#include "winsys/keyboard.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/winapi.h"
#include "winsys/window.h"

namespace {

constexpr uint32_t kPosted = 0x5001;  // a message no one else sends

std::vector<uint32_t> seen;  // what reached the client, in order

intptr_t recording_client(XfWindow* w, uint32_t n, intptr_t mp1, intptr_t mp2) {
  if (n == kPosted || n == ZWM_CHAR || n == ZWM_TIMER || (n >= ZWM_MOUSEMOVE && n <= ZWM_MBUTTONDBLCLK))
    seen.push_back(n);
  if (n == kPosted) return 0;
  return WinDefWindowProc(w, n, mp1, mp2);
}

size_t count(uint32_t number) { return static_cast<size_t>(std::count(seen.begin(), seen.end(), number)); }

class DispatchPendingX : public gfxtest::XDraw {
 protected:
  void SetUp() override {
    XDraw::SetUp();
    if (HasFatalFailure()) return;
    xfInitKeyboard(sys());
    frame_ = xfCreateFrame(nullptr, 0, kFrameTitle, nullptr, "Pump", nullptr, nullptr, 1, &client_, 20, 20, 200, 120);
    ASSERT_TRUE(frame_ && client_);
    client_->proc = recording_client;
    xfShowFrameAndWait(frame_);
    XSetInputFocus(d, frame_->xwin, RevertToParent, CurrentTime);
    xfSetFocus(client_);
    drain();
    seen.clear();
  }
  void TearDown() override {
    evt_clear_break(sys());
    if (d && sys().scratch_gc) XFreeGC(d, sys().scratch_gc);
    sys().scratch_gc = nullptr;
    XDraw::TearDown();
  }
  void drain() {
    XSync(d, False);
    XfMessage m{};
    while (xfPeekMsg(&m, nullptr, 0, 0, 1)) xfDispatchMsg(&m);
  }
  // Whether an X event of that type has reached the connection, leaving
  // every event where it is (the predicate takes none).
  bool arrived(int type) {
    XSync(d, False);
    struct Look {
      int type;
      bool seen;
    } look{type, false};
    XEvent e;
    XCheckIfEvent(
        d, &e,
        [](Display*, XEvent* ev, XPointer arg) {
          auto* l = reinterpret_cast<Look*>(arg);
          if (ev->type == l->type) l->seen = true;
          return False;
        },
        reinterpret_cast<XPointer>(&look));
    return look.seen;
  }
  // The number of the next waiting message, left queued; 0 when none.
  uint32_t next() {
    XfMessage m{};
    return xfPeekMsg(&m, nullptr, 0, 0, 0) ? m.number : 0;
  }
  void pointer_to_client(int x, int y) {
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(d, client_->xwin, DefaultRootWindow(d), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(d, DefaultScreen(d), rx, ry, 0);
  }
  void type_a() {
    const KeyCode a = XKeysymToKeycode(d, XK_a);
    XTestFakeKeyEvent(d, a, True, 0);
    XTestFakeKeyEvent(d, a, False, 0);
  }

  formstest::FreshFormsState forms_;  // the window system's pump
  XfWindow* frame_ = nullptr;
  XfWindow* client_ = nullptr;
};

// Mode 1 serves what waits before the user's input (posted messages and
// pointer motion) and stops before a key, which stays queued for its
// reader; mode 0 takes the key too.
TEST_F(DispatchPendingX, ModeOneStopsBeforeAQueuedKeyAndLeavesIt) {
  Interp& in = interp_current();
  WinPostMsg(client_, kPosted, 0, 0);
  pointer_to_client(30, 30);
  pointer_to_client(40, 35);
  type_a();
  ASSERT_TRUE(arrived(KeyPress)) << "the key never came";
  EXPECT_EQ(app_dispatch_pending(forms_of(in), nullptr, 1), 1) << "stopped at the key";
  EXPECT_EQ(count(kPosted), 1u) << "the posted message was served";
  EXPECT_GE(count(ZWM_MOUSEMOVE), 1u) << "pointer motion does not stop it";
  EXPECT_EQ(count(ZWM_CHAR), 0u) << "the key was not dispatched";
  EXPECT_EQ(next(), ZWM_CHAR) << "the key is still the next message";
  EXPECT_EQ(app_dispatch_pending(forms_of(in), nullptr, 1), 1) << "again: the key stays";
  EXPECT_EQ(next(), ZWM_CHAR);
  app_dispatch_pending(forms_of(in), nullptr, 0);
  EXPECT_EQ(count(ZWM_CHAR), 1u) << "mode 0 takes the key";
}

// A button press stops mode 1 the same way.
TEST_F(DispatchPendingX, ModeOneStopsBeforeAButtonPress) {
  Interp& in = interp_current();
  pointer_to_client(50, 40);
  XTestFakeButtonEvent(d, 1, True, 0);
  XTestFakeButtonEvent(d, 1, False, 0);
  ASSERT_TRUE(arrived(ButtonPress)) << "the press never came";
  WinPostMsg(client_, kPosted, 0, 0);
  EXPECT_EQ(app_dispatch_pending(forms_of(in), nullptr, 1), 1);
  EXPECT_EQ(count(ZWM_LBUTTONDOWN), 0u);
  EXPECT_EQ(next(), ZWM_LBUTTONDOWN);
  app_dispatch_pending(forms_of(in), nullptr, 0);
  EXPECT_EQ(count(ZWM_LBUTTONDOWN), 1u);
  EXPECT_EQ(count(kPosted), 1u);
}

// The other stop rules: the empty queue (0), the test function's answer
// (asked before every message), the 20th timer message and the break key.
TEST_F(DispatchPendingX, ItStopsAtTheEmptyQueueTheTestTwentyTimersAndTheBreakKey) {
  Interp& in = interp_current();
  EXPECT_EQ(app_dispatch_pending(forms_of(in), nullptr, 0), 0) << "nothing waits";
  EXPECT_TRUE(seen.empty());

  for (int i = 0; i < 4; ++i) WinPostMsg(client_, kPosted, i, 0);
  int asked = 0;
  EXPECT_EQ(app_dispatch_pending(
                forms_of(in),
                [&] {
                  ++asked;
                  return count(kPosted) == 2 ? 7 : 0;
                },
                0),
            7)
      << "the test's own value";
  EXPECT_EQ(count(kPosted), 2u);
  EXPECT_EQ(asked, 3) << "before each message";
  app_dispatch_pending(forms_of(in), nullptr, 0);
  EXPECT_EQ(count(kPosted), 4u);

  // A timer that is always due: without the bound the wait would never end.
  seen.clear();
  WinStartTimer(client_, 7, 0);
  EXPECT_EQ(app_dispatch_pending(forms_of(in), nullptr, 0), 1);
  EXPECT_EQ(count(ZWM_TIMER), 20u);
  seen.clear();
  EXPECT_EQ(app_dispatch_pending(forms_of(in), nullptr, 1), 1) << "in mode 1 too";
  EXPECT_EQ(count(ZWM_TIMER), 20u);
  WinStopTimer(client_, 7);

  seen.clear();
  for (int i = 0; i < 3; ++i) WinPostMsg(client_, kPosted, i, 0);
  evt_flag_break(sys());
  EXPECT_EQ(app_dispatch_pending(forms_of(in), nullptr, 0), 1) << "the break state";
  EXPECT_EQ(count(kPosted), 1u) << "one message, then the break";
  EXPECT_TRUE(evt_break_pressed()) << "the break stays for the caller's own check";
}

}  // namespace
