// Window creation and destruction without a server: frame geometry,
// default sizes, the fonts of captions, the destroy order, and a destroyed
// tree that nothing points into any more (its timers, queued messages,
// focus, focus stack, remembered children, capture and pick hook).
#include "winsys_fixture.h"

#include "tests/support/headless/winsys_app_fakes.h"

#include "winsys/caret.h"
#include "winsys/classes.h"
#include "winsys/focus.h"
#include "winsys/fonts.h"
#include "winsys/paint.h"
#include "winsys/peer.h"
#include "winsys/timers.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/winsys_state.h"
#include "winsys/xfont.h"
#include "winsys/xwindows.h"

namespace wstest {
namespace {

// Adds frame-creation and X-focus helpers to the shared winsys fixture.
class Windows : public WinsysTest {
 protected:
  // Builds a top-level frame at (10,20) with size cx by cy and the visible style always added to
  // the flags. When client is non-null, it receives the frame's client part.
  XfWindow* frame(uint32_t flags, int32_t cx, int32_t cy, XfWindow** client = nullptr, const char* cls = nullptr) {
    return xfCreateFrame(nullptr, 0, flags | kStyleVisible, cls, "Frame", nullptr, nullptr, 1, client, 10, 20, cx, cy);
  }
  // Dispatches a synthetic X focus-in to the frame, as if the server had given it the input focus.
  // Tests call it before moving the focus inside that frame.
  void focus_in(XfWindow* f) {
    XfMessage m{f, ZWM_XFOCUSIN, 0, 0, 0};
    xfDispatchMsg(&m);
  }
};

// A comparable, printable geometry tuple, so gtest can compare whole rectangles and print them on
// failure.
struct WinGeometry {
  int32_t x, y, w, h;
};
WinGeometry geo(const XfWindow* w) { return {w->x, w->y, w->width, w->height}; }
bool operator==(const WinGeometry& a, const WinGeometry& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
std::ostream& operator<<(std::ostream& os, const WinGeometry& g) {
  return os << "(" << g.x << "," << g.y << " " << g.w << "x" << g.h << ")";
}

// m is measured from a real frame, so the expected layouts follow whatever height the menu layer
// gives the bar.
TEST_F(Windows, FramePartsGetTheirGeometry) {
  // The menu bar is as high as the menu layer lays it out: m.
  XfWindow* probe = frame(kFrameMenuBar, 400, 300);
  ASSERT_TRUE(probe->k.frame.menubar) << "a frame with the menu-bar flag has one";
  const int32_t m = probe->k.frame.menubar->height;
  ASSERT_GT(m, 0);
  EXPECT_EQ(geo(probe->k.frame.menubar), (WinGeometry{0, 0, 400, m}));
  struct Case {
    uint32_t flags;
    WinGeometry client;
    WinGeometry vsb, hsb;  // w 0: absent
  };
  // Scroll bars are 18 thick: 400 - 382 and 300 - 282. The client takes what the menu bar and the
  // bars leave. With both bars, the horizontal bar spans only the client's width of 382, and the
  // 18x18 corner stays uncovered.
  const Case cases[] = {
      {kFrameMenuBar | kFrameHorzScroll | kFrameVertScroll,
       {0, m, 382, 282 - m},
       {382, m, 18, 282 - m},
       {0, 282, 382, 18}},
      {kFrameVertScroll, {0, 0, 382, 300}, {382, 0, 18, 300}, {0, 0, 0, 0}},
      {kFrameHorzScroll, {0, 0, 400, 282}, {0, 0, 0, 0}, {0, 282, 400, 18}},
      {kFrameMenuBar, {0, m, 400, 300 - m}, {0, 0, 0, 0}, {0, 0, 0, 0}},
      {0, {0, 0, 400, 300}, {0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  // Each case builds a fresh 400x300 frame. A client is always created, and it carries id
  // kPartClient, so xfWindowFromId finds it.
  for (const Case& c : cases) {
    XfWindow* client = nullptr;
    XfWindow* f = frame(c.flags, 400, 300, &client);
    ASSERT_TRUE(client);
    EXPECT_EQ(geo(client), c.client) << std::hex << c.flags;
    EXPECT_EQ(client->id, kPartClient);
    EXPECT_EQ(xfWindowFromId(f, kPartClient), client);
    XfWindow* vsb = xfWindowFromId(f, kPartVsb);
    XfWindow* hsb = xfWindowFromId(f, kPartHsb);
    if (c.vsb.w) {
      ASSERT_TRUE(vsb);
      EXPECT_EQ(geo(vsb), c.vsb);
      EXPECT_EQ(vsb->kind, XFTYPE_VSB);
    } else {
      EXPECT_FALSE(vsb);
    }
    if (c.hsb.w) {
      ASSERT_TRUE(hsb);
      EXPECT_EQ(geo(hsb), c.hsb);
      EXPECT_EQ(hsb->kind, XFTYPE_HSB);
    } else {
      EXPECT_FALSE(hsb);
    }
    // The inner window always covers the whole frame, whatever parts the flags add.
    EXPECT_EQ(geo(f->k.frame.inner), (WinGeometry{0, 0, 400, 300}));
    EXPECT_EQ(xfFrameOfWindow(client), f);
  }
}

// The registered class's procedure records what the client receives during creation.
TEST_F(Windows, NewFrameClientGetsCreateSizeAndAPaint) {
  xfRegisterClass(sys(), "zx_test", recording_proc, 0, 8, nullptr);
  XfWindow* client = nullptr;
  frame(0, 300, 200, &client, "zx_test");
  // CREATE and SIZE are sent synchronously during creation, while PAINT is only queued. The paint
  // message packs the 300x200 client size into mp2.
  EXPECT_EQ(numbers_for(client), (std::vector<uint32_t>{ZWM_CREATE, ZWM_SIZE}));
  XfMessage m{};
  ASSERT_EQ(xfGetMsg(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.number, ZWM_PAINT);
  EXPECT_EQ(m.window, client);
  EXPECT_EQ(m.mp1, 0);
  EXPECT_EQ(m.mp2, xf_pack(300, 200));
}

// The window manager's close request reaches the client as a close, and
// the application hears that another key than Alt came (so the Alt release
// after Alt+F4 does not open the menu bar).
TEST_F(Windows, AWindowManagerCloseClosesTheClientAndSetsTheOtherKeyFlag) {
  // The fake application records the other-key flag and counts how often it is set.
  appfake::install();
  xfRegisterClass(sys(), "zx_test", recording_proc, 0, 8, nullptr);
  XfWindow* client = nullptr;
  XfWindow* f = frame(0, 300, 200, &client, "zx_test");
  seen().clear();
  // The close request goes to the frame. The frame forwards exactly one CLOSE to the client and
  // sets the flag once.
  xfSendMsg(f, ZWM_WMDELETE, 0, 0);
  EXPECT_EQ(numbers_for(client), std::vector<uint32_t>{ZWM_CLOSE});
  EXPECT_TRUE(appfake::app.other_key_flag);
  EXPECT_EQ(appfake::app.other_key_sets, 1);
}

// Default position with a zero size takes 3/5 of the screen width and 2/3 of its height, centred.
// On 1024x768 that gives 614x512 at x = (1024 - 614) / 2 = 205 and y = (768 - 512) / 2 = 128.
TEST_F(Windows, DefaultFrameSizeIsAShareOfTheScreenAndCentred) {
  XfWindow* f = xfCreateFrame(nullptr, 0, 0, nullptr, "F", nullptr, nullptr, 1, nullptr, kDefault, kDefault, 0, 0);
  EXPECT_EQ(f->width, 1024 * 3 / 5);
  EXPECT_EQ(f->height, 768 * 2 / 3);
  EXPECT_EQ(f->x, (1024 - f->width) / 2);
  EXPECT_EQ(f->y, (768 - f->height) / 2);
}

TEST_F(Windows, ButtonsTakeDefaultSizesAndStayHiddenWhenGivenNoWidth) {
  XfWindow* client = nullptr;
  frame(0, 400, 300, &client);
  // A zero width keeps the button out of the shown state 1 even though the visible style is set.
  XfWindow* zero = xfCreateWindow(client, kButtonClass, "~OK", kStyleVisible, 5, 5, 0, 30, nullptr, nullptr, 7);
  EXPECT_EQ(zero->shown, 2);
  // All-default geometry gives a button at (0,0) sized 200x200, shown normally.
  XfWindow* deflt = xfCreateWindow(client, kButtonClass, "Go", kStyleVisible, kDefault, kDefault, kDefault, kDefault,
                                   nullptr, nullptr, 8);
  EXPECT_EQ(geo(deflt), (WinGeometry{0, 0, 200, 200}));
  EXPECT_EQ(deflt->shown, 1);
  EXPECT_EQ(deflt->kind, XFTYPE_PUSHBUTTON);
  // The tilde marks the mnemonic: "~OK" is stored as "OK" with mnemonic 'O'.
  EXPECT_STREQ(zero->text, "OK");
  EXPECT_EQ(zero->k.button.mnemonic, 'O');
  struct Kind {
    uint32_t style, kind;
  };
  // The style bits pick the button kind: 2 gives three-state, 0x10 gives radio, and 0 gives push.
  for (Kind k : {Kind{2, XFTYPE_3STATEBUTTON}, Kind{0x10, XFTYPE_RADIOBUTTON}, Kind{0, XFTYPE_PUSHBUTTON}})
    EXPECT_EQ(xfCreateWindow(client, kButtonClass, "", k.style, 0, 0, 9, 9, nullptr, nullptr, 1)->kind, k.kind);
}

TEST_F(Windows, ButtonCheckStates) {
  XfWindow* client = nullptr;
  frame(0, 400, 300, &client);
  // Style 2 makes this a three-state button, so states 0, 1 and 2 all read back.
  XfWindow* b = xfCreateWindow(client, kButtonClass, "x", 2, 0, 0, 20, 20, nullptr, nullptr, 3);
  struct Case {
    intptr_t set, query;
  };
  // A value outside 0 to 2, such as 5, reads back as 0.
  for (Case c : {Case{1, 1}, Case{2, 2}, Case{0, 0}, Case{5, 0}}) {
    xfSendMsg(b, ZWM_BTNSETCHECK, c.set, 0);
    EXPECT_EQ(xfSendMsg(b, ZWM_BTNQUERYCHECK, 0, 0), c.query) << c.set;
  }
}

// An unchosen radio button given the focus (by the keyboard, a macro) tells
// its parent it was clicked; one whose own press gives it the focus does
// not, as the release will, and neither does a chosen one.
TEST_F(Windows, ARadioButtonTakingTheFocusIsClickedUnlessItsPressGaveItTheFocus) {
  // Each case uses a fresh radio button with id 9. It sets the button's check state and its
  // pressed flag, then gives it the focus and counts the COMMAND messages queued for the client.
  XfWindow* client = nullptr;
  XfWindow* f = frame(0, 400, 300, &client);
  // The frame gets the X focus first, so the xfSetFocus calls below happen inside an active frame.
  focus_in(f);
  struct Case {
    const char* what;
    bool pressed;
    intptr_t check;
    int commands;
  };
  for (const Case c : {Case{"focused", false, 0, 1}, Case{"pressed", true, 0, 0}, Case{"chosen", false, 1, 0}}) {
    SCOPED_TRACE(c.what);
    XfWindow* r = xfCreateWindow(client, kButtonClass, "r", 0x10 | kStyleVisible, 0, 0, 20, 20, nullptr, nullptr, 9);
    xfSendMsg(r, ZWM_BTNSETCHECK, c.check, 0);
    r->k.button.pressed = c.pressed;
    xfSetFocus(r);
    int commands = 0;
    XfMessage m{};
    // The final argument 1 removes each peeked message, so the loop drains the queue and ends.
    while (xfPeekMsg(&m, client, ZWM_COMMAND, ZWM_COMMAND, 1)) {
      // The notification names the button's id 9 in mp1 and carries 0x10000 in mp2.
      EXPECT_EQ(m.mp1, 9);
      EXPECT_EQ(m.mp2, 0x10000);
      ++commands;
    }
    EXPECT_EQ(commands, c.commands);
    // The focus returns to the client and the button is destroyed, so the next case starts with no
    // leftover focus or button.
    xfSetFocus(client);
    xfDestroyWindow(r);
  }
}

// A font description without an opened font changes nothing: the button
// and the group box keep the font they draw their captions in.
TEST_F(Windows, AFontThatDidNotOpenLeavesTheCaptionsFont) {
  XfWindow* client = nullptr;
  frame(0, 400, 300, &client);
  XfFont kept{}, other{};
  // The button and the group box each take a FontAttrs pointer through mp1 of ZWM_SETFONT. Only
  // its font field decides whether the caption font changes.
  XfWindow* button = xfCreateWindow(client, kButtonClass, "x", 0, 0, 0, 20, 20, nullptr, nullptr, 3);
  XfWindow* group = xfCreateWindow(client, kStaticClass, "g", 0, 0, 30, 80, 40, nullptr, nullptr, 4);
  for (XfWindow* w : {button, group}) {
    FontAttrs a{};
    a.length = 280;
    a.font = &kept;
    xfSendMsg(w, ZWM_SETFONT, reinterpret_cast<intptr_t>(&a), 0);
    EXPECT_EQ(w->font, &kept);
    // Same description with the font pointer cleared: the window keeps the font it already had.
    a.font = nullptr;
    xfSendMsg(w, ZWM_SETFONT, reinterpret_cast<intptr_t>(&a), 0);
    EXPECT_EQ(w->font, &kept) << "a description without a font";
    a.font = &other;
    xfSendMsg(w, ZWM_SETFONT, reinterpret_cast<intptr_t>(&a), 0);
    EXPECT_EQ(w->font, &other);
    w->font = nullptr;  // the test's records die with it
  }
}

// Only the client's procedure is swapped for the recorder here. The child made by window() records
// too, as its DESTROY appears in the expected list.
TEST_F(Windows, DestroySendsDestroyChildrenFirstAndNotToFrames) {
  XfWindow* client = nullptr;
  XfWindow* f = frame(kFrameVertScroll, 400, 300, &client);
  client->proc = recording_proc;
  XfWindow* child = window(client);
  XfWindow* grandchild = window(child);
  seen().clear();
  xfDestroyWindow(f);
  std::vector<std::pair<XfWindow*, uint32_t>> got;
  for (const Seen& s : seen()) got.emplace_back(s.window, s.number);
  // DESTROY reaches the child before its parent, the client. The frame, its inner window and its
  // scroll bar add nothing to the list.
  EXPECT_EQ(got, (std::vector<std::pair<XfWindow*, uint32_t>>{{child, ZWM_DESTROY}, {client, ZWM_DESTROY}}));
  (void)grandchild;  // inside a plain child: the walk does not go there
  // The frame, its parts and the children all return to the pool.
  EXPECT_EQ(xf_live_window_count(sys()), 0);
}

// Sets up one reference of each kind into the doomed tree: the X focus, the focus, two focus-stack
// entries, the capture and two timers. It also adds a caret, a posted command, a queued paint and
// another frame's remembered child.
TEST_F(Windows, DestroyedTreeLeavesNothingPointingIntoIt) {
  XfWindow *ca = nullptr, *cb = nullptr;
  XfWindow* keep = frame(0, 200, 100, &cb);
  XfWindow* gone = frame(kFrameVertScroll, 300, 200, &ca);
  XfWindow* child = window(ca);
  XfWindow* grandchild = window(child);
  focus_in(gone);
  xfSetFocus(child);
  xfPushFocus(sys());
  xfSetFocus(grandchild);
  xfPushFocus(sys());
  xfSetCapture(child);
  xfStartTimer(child, 11, 10, nullptr, nullptr);
  xfStartTimer(grandchild, 12, 10, nullptr, nullptr);
  xfCreateCaret(grandchild, 2, 10, 0);
  // Advancing the fixture clock by 10, the value both timers were started with, lets the scan fire
  // them. The timer queue then holds messages that the destroy must drop.
  input.now += 10;
  xfScanTimers(sys());
  xfPostMsg(grandchild, ZWM_COMMAND, 1, 0);
  xfPostMsg(child, ZWM_PAINT, 0, 0);
  // Another frame remembers a child of the doomed tree.
  keep->k.frame.focus_child = grandchild;

  xfDestroyWindow(gone);

  EXPECT_EQ(xfQueryCapture(sys()), nullptr);
  EXPECT_EQ(xf_timer_count(sys()), 0);
  EXPECT_EQ(xf_timer_queue(sys())->count, 0);
  EXPECT_EQ(xf_posted_queue(sys())->count, 0);
  // The paint queue may still hold other windows' paints, but none for the destroyed child.
  for (XfQueueNode* n = xf_paint_queue(sys())->head; n; n = n->next)
    EXPECT_NE(static_cast<XfMessage*>(n->value)->window, child);
  EXPECT_EQ(keep->k.frame.focus_child, nullptr);
  // It held the last X focus: the application waits for the next focus-in.
  EXPECT_EQ(xfQueryActiveFrame(sys()), nullptr);
  EXPECT_EQ(xfQueryFocus(sys()), nullptr);
  // Only keep is left among the top-level frames.
  EXPECT_EQ(xf_top_frame_count(sys()), 1);
  // The pushed windows are gone: popping restores nothing and touches nothing.
  xfPopFocus(sys());
  xfPopFocus(sys());
  EXPECT_EQ(xfQueryFocus(sys()), nullptr);
  EXPECT_EQ(xf_live_window_count(sys()), 3) << "keep, its inner window and its client";
}

// The frame being destroyed is active, but the X focus is marked as having gone elsewhere.
TEST_F(Windows, DestroyingTheActiveFrameWithoutTheLastXFocusActivatesTheTopMostOther) {
  XfWindow *ca = nullptr, *cb = nullptr;
  XfWindow* keep = frame(0, 200, 100, &cb);
  XfWindow* gone = frame(0, 300, 200, &ca);
  cb->proc = recording_proc;
  focus_in(gone);
  sys().focus.last_focus_frame = nullptr;  // the X focus went elsewhere
  // In that case the destroy activates the remaining top-most frame. The focus lands on keep's
  // client, cb, which receives exactly one SETFOCUS.
  xfDestroyWindow(gone);
  EXPECT_EQ(xfQueryActiveFrame(sys()), keep);
  EXPECT_EQ(xfQueryFocus(sys()), cb);
  EXPECT_EQ(numbers_for(cb), std::vector<uint32_t>{ZWM_SETFOCUS});
}

// These fields are dirtied so that the reuse below shows whether they were cleared.
TEST_F(Windows, RecycledRecordsAreClearedAndReusedFirst) {
  XfWindow* w = window();
  w->id = 0xFF06;
  w->caret.drawn = true;
  w->bg = 1234;
  xfDestroyWindow(w);
  // The freed record is handed out again first. Its id, caret flag and background are back to
  // zero, and caret.hide is back to -1.
  XfWindow* again = window();
  EXPECT_EQ(again, w) << "last in, first out";
  EXPECT_EQ(again->id, 0u);
  EXPECT_FALSE(again->caret.drawn);
  EXPECT_EQ(again->caret.hide, -1);
  EXPECT_EQ(again->bg, 0u);
}

// The message is copied before the destroy, as if taken from the queue earlier.
TEST_F(Windows, AHeldHandleOfADestroyedWindowReachesNoProcedure) {
  XfWindow* w = window();
  XfMessage copied{w, ZWM_COMMAND, 1, 0, 0};  // taken out of the queue earlier
  xfDestroyWindow(w);
  seen().clear();
  // Sending to the stale handle and dispatching the copy both return 0 and reach no procedure.
  EXPECT_EQ(xfSendMsg(w, ZWM_COMMAND, 1, 0), 0);
  EXPECT_EQ(xfDispatchMsg(&copied), 0);
  EXPECT_TRUE(seen().empty());
}

// For the control-frame class, xfCreateFrame returns the control frame itself as the client. The
// second argument becomes its style, and 9 becomes its id.
TEST_F(Windows, TopLevelControlFrameIsItsOwnClientInsideAnOuterFrame) {
  xfRegisterClass(sys(), kCtlFrameClass, recording_proc, 0, 0, nullptr);
  XfWindow* client = nullptr;
  XfWindow* ctl = xfCreateFrame(nullptr, 0x40, 0, kCtlFrameClass, "Form", nullptr, nullptr, 9, &client, 5, 6, 120, 80);
  ASSERT_TRUE(ctl);
  EXPECT_EQ(client, ctl);
  EXPECT_EQ(ctl->kind, XFTYPE_CTLFRAME);
  EXPECT_EQ(ctl->style, 0x40u);
  EXPECT_EQ(ctl->id, 9u);
  EXPECT_EQ(ctl->shown, 1);
  EXPECT_EQ(numbers_for(ctl), (std::vector<uint32_t>{ZWM_CREATE, ZWM_SIZE}));
  // An outer standard frame is created around it, marked outer_of_ctlframe, with the control frame
  // as its client part.
  XfWindow* outer = ctl->k.ctl.outer;
  ASSERT_TRUE(outer);
  EXPECT_EQ(outer->kind, XFTYPE_STDFRAME);
  EXPECT_TRUE(outer->k.frame.outer_of_ctlframe);
  EXPECT_EQ(xfWindowFromId(outer, kPartClient), ctl);
  // Moving and sizing the control frame moves the outer frame too. The control frame takes the new
  // width and gets a SIZE with 140x90 packed into mp2.
  xfMoveSizeWindow(ctl, 7, 8, 140, 90, nullptr);
  EXPECT_EQ(geo(outer), (WinGeometry{7, 8, 140, 90})) << "the outer frame moves";
  EXPECT_EQ(ctl->width, 140);
  EXPECT_EQ(seen().back().number, ZWM_SIZE);
  EXPECT_EQ(seen().back().mp2, xf_pack(140, 90));
  // Destroying the control frame also destroys the outer frame and removes it from the top-level
  // frames.
  xfDestroyWindow(ctl);
  EXPECT_EQ(xf_live_window_count(sys()), 0) << "the outer frame goes with it";
  EXPECT_EQ(xf_top_frame_count(sys()), 0);
}

TEST_F(Windows, ClassesRegisteredTwiceAreBothKept) {
  // Each registration returns a running count, even when the name is registered again.
  EXPECT_EQ(xfRegisterClass(sys(), "zx_form", recording_proc, 0, 8, nullptr), 1);
  EXPECT_EQ(xfRegisterClass(sys(), "zx_edit", recording_proc, -1, 72, nullptr), 2);
  EXPECT_EQ(xfRegisterClass(sys(), "zx_form", nullptr, 4, 16, "zx_base"), 3);
  XfClass* c = nullptr;
  // xfFindClass returns 0 when it finds the class and 1 when it misses. The -1 given when zx_edit
  // was registered shows up as its negative flag.
  ASSERT_EQ(xfFindClass(sys(), "zx_form", &c), 0);
  EXPECT_STREQ(c->name, "zx_form");
  ASSERT_EQ(xfFindClass(sys(), "zx_edit", &c), 0);
  EXPECT_TRUE(c->negative);
  EXPECT_EQ(xfFindClass(sys(), "zx_none", &c), 1);
  XfClassInfo info{};
  // xfQueryClassInfo reports a hit as 1 and a miss as 0. The built-in button class has 64 word
  // bytes and xfButtonProc as its procedure.
  ASSERT_EQ(xfQueryClassInfo(sys(), kButtonClass, &info), 1);
  EXPECT_EQ(info.word_bytes, 64u);
  EXPECT_EQ(info.proc, xfButtonProc);
  EXPECT_EQ(xfQueryClassInfo(sys(), "zx_none", &info), 0);
}

TEST_F(Windows, UpdatingAFrameWithoutAClientStillPaintsItsBars) {
  XfWindow* f = frame(kFrameVertScroll, 200, 100);
  XfWindow* bar = xfWindowFromId(f, kPartVsb);
  bar->proc = recording_proc;
  // Destroying the client clears the frame's client slot rather than leaving a dangling pointer.
  xfDestroyWindow(f->k.frame.client);
  EXPECT_EQ(f->k.frame.client, nullptr) << "the part slot lets go";
  xfInvalidateRect(bar, nullptr);
  // Updating the frame still paints the invalidated bar and returns 1, even though the client is
  // gone.
  EXPECT_EQ(xfUpdateWindow(f), 1);
  EXPECT_EQ(numbers_for(bar), std::vector<uint32_t>{ZWM_PAINT});
}

TEST_F(Windows, PositioningFlagsFourAndEightChangeNothing) {
  XfWindow* f = frame(0, 200, 100);
  // Flags 4 and 8 together return 1 and leave the visibility and geometry as they were.
  EXPECT_EQ(xfSetWindowPos(f, nullptr, 0, 0, 0, 0, 4 | 8), 1);
  EXPECT_EQ(f->shown, 1);
  EXPECT_EQ(geo(f), (WinGeometry{10, 20, 200, 100}));
  // Flag 0x20 sets shown to 2, the same state as the zero-width button above.
  xfSetWindowPos(f, nullptr, 0, 0, 0, 0, 0x20);
  EXPECT_EQ(f->shown, 2);
}

TEST_F(Windows, OnlyTheFirstFrameTakesThePeerSelectionUntilItIsLost) {
  // Only the first frame's X window is added to the peer list. The second frame, created while the
  // selection is still owned, adds nothing.
  XfWindow* a = frame(0, 50, 50);
  frame(0, 50, 50);
  auto list = xf_peer_list(sys());
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], a->xwin);
  // Once the selection is lost, the next new frame takes it back and appends its own X window
  // after a's.
  peer_selection_lost(sys());
  EXPECT_FALSE(xf_peer_owns_selection(sys()));
  XfWindow* c = frame(0, 50, 50);
  EXPECT_TRUE(xf_peer_owns_selection(sys()));
  list = xf_peer_list(sys());
  EXPECT_EQ(std::vector<uint32_t>(list.begin(), list.end()),
            (std::vector<uint32_t>{static_cast<uint32_t>(a->xwin), static_cast<uint32_t>(c->xwin)}));
}

TEST_F(Windows, MoveSizeWithDefaultXOnlyResizesAndSendsSize) {
  XfWindow* w = window();
  w->x = 3;
  w->y = 4;
  // A default x keeps the position, and y is ignored with it. Only the size changes, to 70x80, and
  // exactly one SIZE is sent.
  xfMoveSizeWindow(w, kDefault, 50, 70, 80, nullptr);
  EXPECT_EQ(geo(w), (WinGeometry{3, 4, 70, 80}));
  ASSERT_EQ(seen().size(), 1u);
  EXPECT_EQ(seen()[0].number, ZWM_SIZE);
  EXPECT_EQ(seen()[0].mp2, xf_pack(70, 80));
  seen().clear();
  // A zero width means no resize: the window only moves to (9,9), keeps 70x80 and gets no SIZE.
  xfMoveSizeWindow(w, 9, 9, 0, 80, nullptr);
  EXPECT_EQ(geo(w), (WinGeometry{9, 9, 70, 80})) << "size 0 is no size: only a move";
  EXPECT_TRUE(seen().empty());
}

TEST_F(Windows, FrameResizeLaysThePartsOutAgain) {
  XfWindow* client = nullptr;
  // The layout is recomputed on resize. At 500x350, the client shrinks by the 18-pixel bars to
  // 482x332, with the bars along its right and bottom edges. The size-border flag takes no client
  // space here. The client receives exactly one SIZE.
  XfWindow* f = frame(kFrameHorzScroll | kFrameVertScroll | kFrameSizeBorder, 400, 300, &client);
  client->proc = recording_proc;
  xfMoveSizeWindow(f, 0, 0, 500, 350, nullptr);
  EXPECT_EQ(geo(client), (WinGeometry{0, 0, 482, 332}));
  EXPECT_EQ(geo(xfWindowFromId(f, kPartVsb)), (WinGeometry{482, 0, 18, 332}));
  EXPECT_EQ(geo(xfWindowFromId(f, kPartHsb)), (WinGeometry{0, 332, 482, 18}));
  EXPECT_EQ(numbers_for(client), std::vector<uint32_t>{ZWM_SIZE});
}

// The hints are computed from the flags alone, so they are checked without creating windows. A
// frame with no flags still yields functions 36.
TEST_F(Windows, FrameFlagsBecomeWindowManagerHints) {
  struct Case {
    uint32_t flags, decorations, functions;
  };
  const Case cases[] = {
      {0, 0, 36},
      {kFrameBorder, 2, 36},
      {kFrameDlgBorder | kFrameTitle, 10, 36},
      {kFrameSizeBorder, 6, 38},
      {kFrameTitle | kFrameSysMenu | kFrameMinButton | kFrameMaxButton | kFrameSizeBorder, 8 | 16 | 32 | 64 | 6,
       36 | 8 | 16 | 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xf_frame_decorations(c.flags), c.decorations) << std::hex << c.flags;
    EXPECT_EQ(xf_frame_functions(c.flags), c.functions) << std::hex << c.flags;
  }
}

}  // namespace
}  // namespace wstest
