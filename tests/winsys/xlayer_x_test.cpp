// The X side of the window core in this process, on a private Xvfb: the
// break key read from the real keyboard, key-down tests, the wait of the
// get call ending on X input, WM hints that keep the input hint, windows of
// size 0, errors that are survived, menu tracking that loses no event, and
// peers answered from behind other events.
#include <gtest/gtest.h>

#include "winsys/xlib.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "tests/support/xvfb.h"
#include "tests/winsys/xf_state_scope.h"
#include "winsys/break_key.h"
#include "winsys/focus.h"
#include "winsys/keyboard.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/paint.h"
#include "winsys/peer.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/xfsys.h"
#include "winsys/xinit.h"
#include "winsys/xinit_x.h"
#include "winsys/xwindows.h"

namespace {

using namespace std::chrono_literals;

// Each test gets its own Xvfb server, a fresh window-system record attached to that server's
// display, and the layer's X error handler. Tests reach the record only through sys().
class XLayer : public ::testing::Test {
 protected:
  // Order matters here. The record is attached to the display before its keyboard is set up, and
  // the layer's error handler goes in last, keeping the previous handler so TearDown can put it
  // back.
  void SetUp() override {
    std::string why;
    server = xtest::XvfbServer::start({}, &why);
    // A fatal failure here stops the test before its body runs, and why carries the helper's
    // reason for not starting.
    ASSERT_TRUE(server) << why;
    d = server->display();
    sys_ = std::make_unique<winsystest::FreshXfSystem>();
    xf_attach_display(sys(), d);
    xfInitKeyboard(sys());
    old_handler = XSetErrorHandler(xfXErrorHandler);
  }
  // Undoes SetUp in reverse: the old handler goes back, any break probe a test installed is
  // cleared, then the record goes and last the server.
  void TearDown() override {
    XSetErrorHandler(old_handler);
    evt_set_break_probe(sys(), nullptr);
    sys_.reset();  // before the display goes
    server.reset();
  }
  // Sends a fake press or release of the keysym's keycode through XTEST with no delay. XSync makes
  // the server handle it before the test reads keyboard state.
  void key(KeySym sym, bool down) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down, 0);
    XSync(d, False);
  }
  // A shown frame with the X focus, active in the layer.
  XfWindow* active_frame(XfWindow** client) {
    // A 200 by 100 frame at the origin; its client window comes back through client.
    XfWindow* f =
        xfCreateFrame(nullptr, 0, kFrameTitle, nullptr, "Zorvex", nullptr, nullptr, 1, client, 0, 0, 200, 100);
    xfShowFrameAndWait(f);
    XSetInputFocus(d, f->xwin, RevertToParent, CurrentTime);
    XSync(d, False);
    XfMessage m{};
    auto deadline = std::chrono::steady_clock::now() + 5s;
    // Peeks with removal (the last argument 1) and dispatches each message until the layer reports
    // an active frame or 5 s pass; the frame is returned either way.
    while (!xfQueryActiveFrame(sys()) && std::chrono::steady_clock::now() < deadline) {
      if (xfPeekMsg(&m, nullptr, 0, 0, 1)) xfDispatchMsg(&m);
    }
    return f;
  }

  std::unique_ptr<xtest::XvfbServer> server;
  Display* d = nullptr;
  XErrorHandler old_handler = nullptr;
  XfSystem& sys() { return sys_->state(); }
  std::unique_ptr<winsystest::FreshXfSystem> sys_;
};

TEST_F(XLayer, TheBreakKeyIsReadFromTheKeyboard) {
  // A poll count of 1 makes the next evt_break_pressed call the one that reads the keyboard, so
  // each polled() answers for the keys as they are now.
  auto polled = [this] {
    evt_set_break_poll_count(sys(), 1);
    return evt_break_pressed();
  };
  EXPECT_FALSE(polled());
  key(XK_Control_L, true);
  key(XK_Alt_L, true);
  EXPECT_FALSE(polled()) << "Control and Alt alone are no break";
  // The modifier queries report each key on its own, whether or not the keys held together make a
  // break.
  EXPECT_TRUE(xfIsCtrlDown(sys()));
  EXPECT_TRUE(xfIsAltDown(sys()));
  EXPECT_FALSE(xfIsShiftDown(sys()));
  key(XK_Shift_L, true);
  EXPECT_TRUE(polled()) << "Control, Alt and Shift together";
  EXPECT_TRUE(xfIsCtrlAltShiftDown(sys()));
  key(XK_Shift_L, false);
  key(XK_Alt_L, false);
  key(XK_Control_L, false);
  EXPECT_FALSE(polled());
  key(XK_Break, true);
  EXPECT_TRUE(xfIsBreakDown(sys()));
  EXPECT_TRUE(polled());
  key(XK_Break, false);
  EXPECT_FALSE(polled());
  // Between polls the keyboard is not asked: a held key is seen on the 400th call.
  key(XK_Break, true);
  // With the probe installed and the count left alone, calls counts the false answers before the
  // first true one, which is the poll interval less one.
  evt_set_break_probe(sys(), xf_break_probe);
  int calls = 0;
  while (!evt_break_pressed() && calls < 1000) ++calls;
  EXPECT_EQ(calls, kBreakPollInterval - 1);
  key(XK_Break, false);
}

// A loop sees the break in the key presses the connection has already
// delivered, without a round trip: each press once, and the press stays in
// the queue for the main loop.
TEST_F(XLayer, TheBreakIsSeenInDeliveredPressesOnce) {
  XfWindow* client = nullptr;
  active_frame(&client);
  // Drains whatever showing the frame queued, so each case's probe sees only its own presses.
  XfMessage m{};
  while (xfPeekMsg(&m, nullptr, 0, 0, 1)) xfDispatchMsg(&m);
  struct Case {
    const char* what;
    std::vector<KeySym> keys;
    bool breaks;
  };
  const Case cases[] = {
      {"Break", {XK_Break}, true},
      {"Control, Alt and Shift", {XK_Control_L, XK_Alt_L, XK_Shift_L}, true},
      {"Shift, Control and Alt", {XK_Shift_R, XK_Control_R, XK_Alt_L}, true},
      {"Control and Pause", {XK_Control_L, XK_Pause}, true},
      {"Control and Alt", {XK_Control_L, XK_Alt_L}, false},
      {"a letter", {XK_a}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XEvent ev;
    // Key events left by the previous case are thrown away first.
    while (XCheckMaskEvent(d, KeyPressMask | KeyReleaseMask, &ev)) {
    }
    for (KeySym k : c.keys) key(k, true);
    for (auto it = c.keys.rbegin(); it != c.keys.rend(); ++it) key(*it, false);
    // The presses reach the queue with the releases behind them.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    int releases = 0;
    // Each pass reads what the socket holds into Xlib's queue and counts the KeyRelease events
    // there. The predicate never matches, so XCheckIfEvent only visits the queue and removes
    // nothing. The count is rebuilt on every pass until all releases are in or 5 s pass.
    while (releases < static_cast<int>(c.keys.size()) && std::chrono::steady_clock::now() < deadline) {
      releases = 0;
      XEventsQueued(d, QueuedAfterReading);
      XEvent probe_ev;
      auto count_release = [](Display*, XEvent* e, XPointer arg) -> Bool {
        if (e->type == KeyRelease) ++*reinterpret_cast<int*>(arg);
        return False;
      };
      XCheckIfEvent(d, &probe_ev, count_release, reinterpret_cast<XPointer>(&releases));
    }
    ASSERT_EQ(releases, static_cast<int>(c.keys.size()));
    // With false, the probe answers from presses already queued, and a second such call is false
    // because each press counts once. With true, it is false because every key is up.
    EXPECT_EQ(xf_break_probe(sys(), false), c.breaks);
    EXPECT_FALSE(xf_break_probe(sys(), false)) << "a press answers once";
    EXPECT_FALSE(xf_break_probe(sys(), true)) << "the keys are up again";
    // Presses are taken out of the queue only here, which shows the probe left every one of them
    // behind.
    int presses = 0;
    while (XCheckTypedEvent(d, KeyPress, &ev)) ++presses;
    EXPECT_EQ(presses, static_cast<int>(c.keys.size())) << "every press is left for the main loop";
  }
}

// The layer's Alt is Mod1. The Level 3 shift maps to Mod5 and is not taken as Alt, and a plain
// letter has no mask.
TEST_F(XLayer, TheAltMaskIsMod1AndAltGrIsLeftOut) {
  EXPECT_EQ(xfAltMask(sys()), static_cast<uint32_t>(Mod1Mask));
  EXPECT_EQ(xfModifierMaskOf(sys(), XK_Shift_L), static_cast<uint32_t>(ShiftMask));
  EXPECT_EQ(xfModifierMaskOf(sys(), XK_ISO_Level3_Shift), static_cast<uint32_t>(Mod5Mask));
  EXPECT_EQ(xfModifierMaskOf(sys(), 'a'), 0u);
}

TEST_F(XLayer, TheIdleWaitEndsWhenXInputArrives) {
  XfWindow* client = nullptr;
  active_frame(&client);
  XfMessage m{};
  while (xfPeekMsg(&m, nullptr, 0, 0, 1)) xfDispatchMsg(&m);
  // The layer's event source. Its wait is called directly with 10000, the 10 s time-out.
  XfEventSource& src = sys().events;
  // A key typed by another client while the layer waits up to 10 s.
  std::thread typist([&] {
    // The typist uses a connection of its own, so the key reaches the layer as outside X input
    // about 300 ms into the wait.
    Display* other = XOpenDisplay(server->display_name().c_str());
    std::this_thread::sleep_for(300ms);
    XTestFakeKeyEvent(other, XKeysymToKeycode(other, 'a'), True, 0);
    XTestFakeKeyEvent(other, XKeysymToKeycode(other, 'a'), False, 0);
    XSync(other, False);
    XCloseDisplay(other);
  });
  auto start = std::chrono::steady_clock::now();
  src.wait(src.ctx, 10000);
  auto waited = std::chrono::steady_clock::now() - start;
  typist.join();
  EXPECT_LT(waited, 3s) << "woken by the key, not by the time-out";
  // The typed key comes back as a ZWM_CHAR whose first parameter holds the keysym.
  ASSERT_EQ(xfGetMsg(&m, nullptr, ZWM_CHAR, ZWM_CHAR), 1);
  EXPECT_EQ(xf_key_keysym(m.mp1), static_cast<unsigned long>('a'));

  // An event Xlib already read during a round trip sits in its queue, where
  // the socket shows nothing: the wait sees it all the same.
  XEvent ev{};
  ev.type = KeyPress;
  ev.xkey.window = client->xwin;
  ev.xkey.display = d;
  // XPutBackEvent changes only Xlib's local queue; nothing goes to the server.
  XPutBackEvent(d, &ev);
  start = std::chrono::steady_clock::now();
  src.wait(src.ctx, 10000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

TEST_F(XLayer, WindowManagerHintsKeepTheInputHintWhenAnIconIsSet) {
  XfWindow* f =
      xfCreateFrameWindow(nullptr, nullptr, "Zorvex", "Zorvex", "Halvorn", 0, 0, 50, 50, 0, 0, 0, 0, 0, 0, false);
  Pixmap icon = XCreatePixmap(d, sys().conn.root, 16, 16, static_cast<unsigned>(sys().conn.depth));
  xfSetWMIcon(f, icon, kXNone);
  // The hints are read back from the server: the icon must add IconPixmapHint while the input hint
  // stays set and true.
  XWMHints* hints = XGetWMHints(d, f->xwin);
  ASSERT_TRUE(hints);
  EXPECT_TRUE(hints->flags & InputHint);
  EXPECT_TRUE(hints->input);
  EXPECT_TRUE(hints->flags & IconPixmapHint);
  EXPECT_EQ(hints->icon_pixmap, icon);
  XFree(hints);
}

TEST_F(XLayer, TheFocusProtocolIsAnnouncedOnlyWhenUsed) {
  for (bool use : {false, true}) {
    // Frames are made without and then with the focus protocol. The protocol list is compared in
    // order, so wm_take_focus must come before wm_delete_window.
    sys().server.use_take_focus = use;
    XfWindow* client = nullptr;
    XfWindow* f = xfCreateFrame(nullptr, 0, 0, nullptr, "P", nullptr, nullptr, 1, &client, 0, 0, 30, 30);
    Atom* atoms = nullptr;
    int n = 0;
    ASSERT_TRUE(XGetWMProtocols(d, f->xwin, &atoms, &n));
    std::vector<Atom> got(atoms, atoms + n);
    XFree(atoms);
    const XfAtoms& a = sys().atoms;
    EXPECT_EQ(got,
              use ? (std::vector<Atom>{a.wm_take_focus, a.wm_delete_window}) : (std::vector<Atom>{a.wm_delete_window}));
  }
}

TEST_F(XLayer, MinimiseAndMaximiseFlagsTogetherDoNothing) {
  XfWindow* client = nullptr;
  XfWindow* f = xfCreateFrame(nullptr, 0, 0, nullptr, "M", nullptr, nullptr, 1, &client, 0, 0, 30, 30);
  xfShowFrameAndWait(f);
  // Both flags at once, with every place and size zero, must leave the shown frame mapped and
  // viewable.
  xfSetWindowPos(f, nullptr, 0, 0, 0, 0, 4 | 8);
  XSync(d, False);
  XWindowAttributes attrs{};
  XGetWindowAttributes(d, f->xwin, &attrs);
  EXPECT_EQ(attrs.map_state, IsViewable);
}

TEST_F(XLayer, ZeroAndNegativeSizesNeverReachTheServer) {
  // The frame asks for 0 by -5, and the child for 0 by 0 and then -20 by 3. Each side below 1 is
  // raised to 1 on its own, so the child ends at 1 by 3.
  XfWindow* f = xfCreateFrameWindow(nullptr, nullptr, "z", "z", "Halvorn", 0, 0, 0, -5, 0, 0, 0, 0, 0, 0, false);
  XfWindow* c = xfCreateChildWindow(f, 0, 0, 10, 10, kChildMask, 'm');
  xfResizeWindowTo(c, 0, 0);
  xfResizeWindowTo(c, -20, 3);
  XSync(d, False);
  // XSync before the count makes any error from these requests reach the handler first.
  EXPECT_EQ(xf_x_error_count(sys()), 0u) << "a zero size would be BadValue";
  XWindowAttributes a{};
  XGetWindowAttributes(d, c->xwin, &a);
  EXPECT_EQ(a.width, 1);
  EXPECT_EQ(a.height, 3);
}

TEST_F(XLayer, ProtocolErrorsAreReportedAndSurvived) {
  XfWindow* f = xfCreateFrameWindow(nullptr, nullptr, "e", "e", "Halvorn", 0, 0, 20, 20, 0, 0, 0, 0, 0, 0, false);
  peer_send_list(f, 0x7ABCDEF, XA_STRING);  // a requestor that does not exist
  // The error arrives asynchronously. XSync makes it reach the layer's handler, which returns
  // instead of ending the process, before the count is read.
  XSync(d, False);
  EXPECT_EQ(xf_x_error_count(sys()), 1u);
  EXPECT_EQ(xf_peer_list(sys()).size(), 1u) << "the list stays as it was";
}

TEST_F(XLayer, MenuTrackingKeepsTheEventsItDoesNotUse) {
  XfWindow* client = nullptr;
  XfWindow* f = active_frame(&client);
  XfMessage m{};
  while (xfPeekMsg(&m, nullptr, 0, 0, 1)) xfDispatchMsg(&m);
  // Clearing with exposures on makes the server send an Expose for the 10 by 10 area at 5,5,
  // queued ahead of the Escape press.
  XClearArea(d, client->xwin, 5, 5, 10, 10, True);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Escape), True, 0);
  XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Escape), False, 0);
  XSync(d, False);
  // The wait hands back the key as the first input. The Expose is not dropped: it becomes a
  // ZWM_PAINT whose first parameter packs the area's corner, found by walking the paint queue.
  ASSERT_EQ(xfWaitInputMsg(sys(), &m), 1);
  EXPECT_EQ(m.number, ZWM_CHAR);
  EXPECT_EQ(xf_key_keysym(m.mp1), static_cast<unsigned long>(XK_Escape));
  bool painted = false;
  for (XfQueueNode* n = xf_paint_queue(sys())->head; n; n = n->next) {
    auto* p = static_cast<XfMessage*>(n->value);
    painted |= p->window == client && p->number == ZWM_PAINT && p->mp1 == xf_pack(5, 5);
  }
  EXPECT_TRUE(painted) << "the Expose during tracking waits in the paint queue";
  (void)f;
}

// A wait that cannot run the main loop (a macro's delay) answers another
// editor from behind events it must not take: the key typed first is still
// the first input, and a peer's close command stays for the main loop.
TEST_F(XLayer, PeerEventsAreServedFromBehindOtherEvents) {
  XfWindow* client = nullptr;
  XfWindow* f = active_frame(&client);
  XfMessage m{};
  while (xfPeekMsg(&m, nullptr, 0, 0, 1)) xfDispatchMsg(&m);
  ASSERT_TRUE(xf_peer_owns_selection(sys()));
  // Typed before any peer event, so it must still be the first input at the end.
  key('a', true);
  key('a', false);

  Display* other = XOpenDisplay(server->display_name().c_str());
  ASSERT_NE(other, nullptr);
  const Window peer = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
  const Atom answer = XInternAtom(other, "PEER_ANSWER", False);
  // The other client takes the selection over, which the layer must notice while serving.
  XSetSelectionOwner(other, XInternAtom(other, "TC_SELECTION", False), peer, CurrentTime);
  // Sends a format-32 client message to the frame carrying a command number and two parameters.
  auto command = [&](long number, long mp1, long mp2) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = f->xwin;
    ev.xclient.message_type = XInternAtom(other, "TC_COMMAND", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = number;
    ev.xclient.data.l[1] = mp1;
    ev.xclient.data.l[2] = mp2;
    XSendEvent(other, f->xwin, False, 0, &ev);
  };
  command(ZWM_PEERLISTREQUEST, static_cast<long>(peer), static_cast<long>(answer));
  command(ZWM_CLOSE, 0, 0);
  // Two frames of another editor, and an id that is no window.
  auto editor_frame = [&] {
    const Window w = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
    XClassHint hint{const_cast<char*>("Zorvex"), const_cast<char*>("Halvorn")};
    XSetClassHint(other, w, &hint);
    return w;
  };
  const Window peer_a = editor_frame(), peer_b = editor_frame();
  // Four ids go into the data buffer: 3, the two editor frames and 0x7234567. Only the frames
  // carry an editor's class hint.
  const long ids[] = {3, static_cast<long>(peer_a), 0x7234567, static_cast<long>(peer_b)};
  XChangeProperty(other, f->xwin, XInternAtom(other, "TC_DATABUFFER", False), XA_WINDOW, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(ids), 4);
  XSync(other, False);
  // Both connections are synced so every event is on the layer's side before serving starts.
  XSync(d, False);

  // Serving handles three events. Afterwards the layer no longer owns the selection, and its list
  // is the own frame followed by the two editor frames, with the other ids left out.
  EXPECT_EQ(xf_serve_peer_events(sys()), 3);
  EXPECT_FALSE(xf_peer_owns_selection(sys()));
  const std::vector<uint32_t> listed(xf_peer_list(sys()).begin(), xf_peer_list(sys()).end());
  EXPECT_EQ(listed, (std::vector<uint32_t>{static_cast<uint32_t>(f->xwin), static_cast<uint32_t>(peer_a),
                                           static_cast<uint32_t>(peer_b)}));
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(other, peer, answer, 0, 16, False, XA_WINDOW, &type, &format, &n, &after, &data),
            Success);
  ASSERT_NE(data, nullptr);
  ASSERT_GE(n, 2u);
  const auto* items = reinterpret_cast<const long*>(data);
  // The answer holds a count and then the ids: 1 and the own frame.
  EXPECT_EQ(items[0], 1) << "the list as it was when asked";
  EXPECT_EQ(static_cast<Window>(items[1]), f->xwin);
  XFree(data);
  XCloseDisplay(other);

  // After serving, the typed key is still first, the close command is still in Xlib's queue, and
  // nothing is left to serve.
  ASSERT_EQ(xfWaitInputMsg(sys(), &m), 1);
  EXPECT_EQ(m.number, ZWM_CHAR) << "the key stays first";
  EXPECT_EQ(xf_key_keysym(m.mp1), static_cast<unsigned long>('a'));
  XEvent left{};
  ASSERT_TRUE(XCheckTypedWindowEvent(d, f->xwin, ClientMessage, &left)) << "the close command stays queued";
  EXPECT_EQ(left.xclient.data.l[0], static_cast<long>(ZWM_CLOSE));
  EXPECT_EQ(xf_serve_peer_events(sys()), 0);
}

}  // namespace
