// X events to messages: keys (whole keysyms), Alt releases, configure,
// selections, client messages from other clients, unknown windows.
#include "winsys_fixture.h"

#include <X11/XF86keysym.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include "winsys/peer.h"
#include "winsys/winsys_state.h"
#include "winsys/x_event_codes.h"
#include "winsys/xevents.h"
#include "winsys/xwindows.h"

namespace wstest {
namespace {

class Events : public WinsysTest {
 protected:
  // Translates one event; the records' numbers (and keeps them in `got`).
  std::vector<uint32_t> translate(XEvent ev) {
    XfMessage* r[2];
    int n = 0;
    XfWindow* w = nullptr;
    xfTranslateEvent(sys(), &ev, &w, r, &n, false);
    got.clear();
    std::vector<uint32_t> numbers;
    for (int i = 0; i < n; ++i) {
      got.push_back(*r[i]);
      numbers.push_back(r[i]->number);
      xfFreeMsg(sys(), r[i]);
    }
    return numbers;
  }
  std::vector<XfMessage> got;
};

TEST_F(Events, KeysymsKeepTheirWholeValue) {
  XfWindow* w = window();
  struct Case {
    unsigned long keysym;
    unsigned long low;  // what a reader of the low 16 bits sees
    unsigned long full;
  };
  const Case cases[] = {
      {'a', 'a', 'a'},
      {XK_End, XK_End, XK_End},
      {XF86XK_Copy, NoSymbol, XF86XK_Copy},            // not End
      {XF86XK_AudioPlay, NoSymbol, XF86XK_AudioPlay},  // not Scroll_Lock
      {0x10000E9, 0xE9, 0xE9},                         // Unicode e-acute is Latin-1's eacute
      {0x1000430, NoSymbol, 0x1000430},                // Cyrillic a: whole, never a Latin key
  };
  unsigned keycode = 30;
  for (const Case& c : cases) {
    input.keysyms[keycode] = c.keysym;
    ASSERT_EQ(translate(key(w, keycode, ShiftMask)), std::vector<uint32_t>{ZWM_CHAR});
    EXPECT_EQ(static_cast<unsigned long>(got[0].mp1 & 0xFFFF), c.low) << std::hex << c.keysym;
    EXPECT_EQ(xf_key_keysym(got[0].mp1), c.full) << std::hex << c.keysym;
    EXPECT_EQ(xf_key_state(got[0].mp1), static_cast<uint32_t>(ShiftMask));
    EXPECT_EQ(got[0].mp2, static_cast<intptr_t>(keycode));
    ++keycode;
  }
  EXPECT_EQ(xfQueryLastEventState(sys()), static_cast<uint32_t>(ShiftMask));
}

TEST_F(Events, OnlyAltMetaAndModeSwitchReleasesMakeMessages) {
  XfWindow* w = window();
  struct Case {
    unsigned long keysym;
    uint32_t want;
  };
  const Case cases[] = {{XK_Meta_R, ZWM_ALTUP},
                        {XK_Alt_L, ZWM_ALTUP},
                        {XK_Mode_switch, ZWM_ALTUP},
                        {XK_Shift_L, ZWM_NULL},
                        {'a', ZWM_NULL}};
  for (const Case& c : cases) {
    input.keysyms[50] = c.keysym;
    EXPECT_EQ(translate(key(w, 50, Mod1Mask, false)), std::vector<uint32_t>{c.want}) << c.keysym;
    if (c.want == ZWM_ALTUP) {
      EXPECT_EQ(xf_key_keysym(got[0].mp1), static_cast<unsigned long>(XK_Alt_L));
    }
  }
}

// The state kept after a button event is the one after it: a pop-up opened
// on a release must see its button up, one opened on a press see it down.
TEST_F(Events, AButtonEventLeavesTheStateAfterIt) {
  XfWindow* w = window();
  struct Case {
    unsigned button;
    bool press;
    unsigned before, after;
  };
  const Case cases[] = {
      {1, true, 0, Button1Mask},
      {1, false, Button1Mask, 0},
      {3, true, ShiftMask, ShiftMask | Button3Mask},
      {3, false, ShiftMask | Button1Mask | Button3Mask, ShiftMask | Button1Mask},
      {2, false, Button2Mask | ControlMask, ControlMask},
      {2, true, Button1Mask, Button1Mask | Button2Mask},
      {4, true, 0, Button4Mask},  // the wheel: a press and release of its own
      {4, false, Button4Mask, 0},
  };
  for (const Case& c : cases) {
    XEvent e = button(w, c.button, c.press);
    e.xbutton.state = c.before;
    translate(e);
    EXPECT_EQ(xfQueryLastEventState(sys()), c.after) << c.button << (c.press ? " down" : " up");
  }
}

// Input another client made with XSendEvent makes no message, as a terminal
// ignores it; the same events from the server (XTest's too) do.
TEST_F(Events, SyntheticKeyButtonAndMotionEventsMakeNothing) {
  XfWindow* w = window();
  input.keysyms[40] = 'z';
  input.keysyms[41] = XK_Alt_L;
  XEvent motion{};
  motion.type = MotionNotify;
  motion.xmotion.window = w->xwin;
  const XEvent events[] = {key(w, 40, 0),       key(w, 41, Mod1Mask, false), button(w, 1, true),
                           button(w, 1, false), button(w, 4, true),          motion};
  for (XEvent e : events) {
    EXPECT_NE(translate(e), std::vector<uint32_t>{ZWM_NULL}) << e.type;
    e.xany.send_event = True;
    EXPECT_EQ(translate(e), std::vector<uint32_t>{ZWM_NULL}) << e.type;
  }
}

TEST_F(Events, ConfigureMakesMoveThenSizeOrNothing) {
  XfWindow* w = window();
  w->x = 10;
  w->y = 20;
  w->width = 50;
  w->height = 40;
  auto configure = [&](int x, int y, int width, int height) {
    XEvent e{};
    e.type = ConfigureNotify;
    e.xconfigure.window = w->xwin;
    e.xconfigure.x = x;
    e.xconfigure.y = y;
    e.xconfigure.width = width;
    e.xconfigure.height = height;
    return e;
  };
  EXPECT_EQ(translate(configure(11, 20, 50, 40)), std::vector<uint32_t>{ZWM_MOVE});
  EXPECT_EQ(got[0].mp2, xf_pack(11, 20));
  EXPECT_EQ(translate(configure(11, 21, 60, 40)), (std::vector<uint32_t>{ZWM_MOVE, ZWM_SIZE}));
  EXPECT_EQ(got[1].mp1, 1);
  EXPECT_EQ(got[1].mp2, xf_pack(60, 40));
  EXPECT_EQ(translate(configure(10, 20, 50, 40)), std::vector<uint32_t>{ZWM_NULL});
}

TEST_F(Events, SelectionRequestsOfOtherSelectionsAreDroppedAndKeepThePendingTarget) {
  XfWindow* w = window();
  auto request = [&](Atom selection, Atom target) {
    XEvent e{};
    e.type = SelectionRequest;
    e.xselectionrequest.owner = w->xwin;
    e.xselectionrequest.requestor = 0x4242;
    e.xselectionrequest.selection = selection;
    e.xselectionrequest.target = target;
    e.xselectionrequest.property = 99;
    return e;
  };
  EXPECT_EQ(translate(request(XA_PRIMARY, XA_STRING)), std::vector<uint32_t>{ZWM_SELECTIONREQUEST});
  EXPECT_EQ(got[0].mp1, 0x4242);
  EXPECT_EQ(got[0].mp2, 99);
  EXPECT_EQ(xf_pending_selection_target(sys()), XA_STRING);
  EXPECT_EQ(translate(request(XA_SECONDARY, 77)), std::vector<uint32_t>{ZWM_NULL});
  EXPECT_EQ(xf_pending_selection_target(sys()), XA_STRING);
}

TEST_F(Events, EventsForUnknownWindowsGoToTheMainWindowAsNothing) {
  XfWindow* main = xfCreateFrameWindow(nullptr, nullptr, "m", "m", "Halvorn", 0, 0, 9, 9, 0, 0, 0, 0, 0, 0, false);
  sys().main_window = main;
  sys().atoms.tc_databuffer = 500;
  XEvent e{};
  e.type = ButtonPress;
  e.xbutton.window = 0xDEAD;
  EXPECT_EQ(translate(e), std::vector<uint32_t>{ZWM_NULL});
  EXPECT_EQ(got[0].window, main);
  XEvent p{};
  p.type = PropertyNotify;
  p.xproperty.window = 0xDEAD;
  p.xproperty.atom = 500;
  p.xproperty.state = PropertyNewValue;
  EXPECT_EQ(translate(p), std::vector<uint32_t>{ZWM_TCDATABUFFERCHANGED}) << "translated for the main window";
  EXPECT_EQ(got[0].window, main);
}

TEST_F(Events, PeerCommandsOnlyFromTheWhitelistAndOnlyAsFormat32) {
  XfWindow* w = window();
  sys().atoms.tc_command = 600;
  auto command = [&](long number, long mp1, long mp2, int format = 32) {
    XEvent e{};
    e.type = ClientMessage;
    e.xclient.window = w->xwin;
    e.xclient.message_type = 600;
    e.xclient.format = format;
    e.xclient.data.l[0] = number;
    e.xclient.data.l[1] = mp1;
    e.xclient.data.l[2] = mp2;
    return e;
  };
  EXPECT_EQ(translate(command(ZWM_PEERLISTREQUEST, 0x1234, 0x99)), std::vector<uint32_t>{ZWM_PEERLISTREQUEST});
  EXPECT_EQ(got[0].mp1, 0x1234);
  EXPECT_EQ(got[0].mp2, 0x99);
  // A menu command from outside is told apart from the user's own.
  EXPECT_EQ(translate(command(ZWM_COMMAND, 5, 0x10000)), std::vector<uint32_t>{ZWM_PEERCOMMAND});
  // Messages whose parameters are addresses never come from outside.
  for (long number : {long{ZWM_SETTEXT}, long{ZWM_SETFONT}, long{ZWM_PAINT}, 0x200EL, 0x1007L, 0L, -1L})
    EXPECT_EQ(translate(command(number, 0x7fffdeadbeef, 0x10)), std::vector<uint32_t>{ZWM_NULL}) << number;
  EXPECT_EQ(translate(command(ZWM_PEERLISTREQUEST, 1, 2, 8)), std::vector<uint32_t>{ZWM_NULL});
  // A negative item does not widen into a huge parameter.
  translate(command(ZWM_COMMAND, -1, 0));
  EXPECT_EQ(got[0].mp1, 0xFFFFFFFF);
}

TEST_F(Events, WindowManagerProtocols) {
  XfWindow* w = window();
  XfAtoms& a = sys().atoms;
  a.wm_protocols = 700;
  a.wm_delete_window = 701;
  a.wm_take_focus = 702;
  auto protocol = [&](Atom which) {
    XEvent e{};
    e.type = ClientMessage;
    e.xclient.window = w->xwin;
    e.xclient.message_type = 700;
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(which);
    return e;
  };
  EXPECT_EQ(translate(protocol(701)), std::vector<uint32_t>{ZWM_WMDELETE});
  EXPECT_EQ(translate(protocol(702)), std::vector<uint32_t>{ZWM_TAKEFOCUS});
  EXPECT_EQ(translate(protocol(703)), std::vector<uint32_t>{ZWM_NULL});
}

TEST_F(Events, UnmapAndOtherTypesAreDropped) {
  XfWindow* w = window();
  for (int type : {UnmapNotify, GraphicsExpose, NoExpose, DestroyNotify, 35, 120}) {
    XEvent e{};
    e.type = type;
    e.xany.window = w->xwin;
    e.xunmap.window = w->xwin;
    EXPECT_EQ(translate(e), std::vector<uint32_t>{ZWM_NULL}) << type;
  }
}

// Focus changes a keyboard grab reports (our menus take one) are no change
// of focus; the others are.
TEST_F(Events, FocusEventsOfAGrabMakeNothing) {
  XfWindow* w = window();
  for (int type : {FocusIn, FocusOut}) {
    for (int mode : {NotifyNormal, NotifyGrab, NotifyUngrab, NotifyWhileGrabbed}) {
      XEvent e{};
      e.type = type;
      e.xfocus.window = w->xwin;
      e.xfocus.mode = mode;
      e.xfocus.detail = NotifyNonlinear;
      const bool grab = mode == NotifyGrab || mode == NotifyUngrab;
      const uint32_t want = grab ? ZWM_NULL : type == FocusIn ? ZWM_XFOCUSIN : ZWM_XFOCUSOUT;
      EXPECT_EQ(translate(e), std::vector<uint32_t>{want}) << type << " mode " << mode;
    }
  }
}

TEST_F(Events, PeerListsMergeOnlyTheIdsPresentOnce) {
  struct Case {
    std::vector<long> items;
    std::vector<uint32_t> list;
  };
  const Case cases[] = {
      {{3, 0xA, 0xB, 0xA}, {0xA, 0xB}},
      {{5, 0xC}, {0xA, 0xB, 0xC}},  // the count is cut to the ids present
      {{}, {0xA, 0xB, 0xC}},
      {{0}, {0xA, 0xB, 0xC}},
      {{-1, 0xD}, {0xA, 0xB, 0xC}},
  };
  const auto any = [](uint32_t) { return true; };
  for (const Case& c : cases) {
    xf_peer_merge(sys(), c.items, any);
    auto list = xf_peer_list(sys());
    EXPECT_EQ(std::vector<uint32_t>(list.begin(), list.end()), c.list);
  }
}

// What another client hands over costs a bounded number of looks each time
// and never grows the list past its bound; only frames are taken.
TEST_F(Events, PeerListsTakeOnlyFramesAndStayBounded) {
  std::vector<uint32_t> asked;
  const auto odd_are_frames = [&](uint32_t id) {
    asked.push_back(id);
    return (id & 1) != 0;
  };
  std::vector<long> items = {1023};
  for (long id = 1; id <= 1023; ++id) items.push_back(0x400000 + id);
  xf_peer_merge(sys(), items, odd_are_frames);
  EXPECT_EQ(asked.size(), static_cast<size_t>(kPeerChecksPerRead)) << "each id of the property looked at";
  auto list = xf_peer_list(sys());
  EXPECT_EQ(list.size(), static_cast<size_t>(kPeerChecksPerRead / 2));
  for (uint32_t id : list) EXPECT_EQ(id & 1, 1u) << "a window that is no frame was taken";
  // Sent again and again, with new ids each time, the list stops at its bound.
  for (int round = 1; round < 400; ++round) {
    for (long i = 1; i <= 1023; ++i) items[static_cast<size_t>(i)] = 0x400000 + round * 1024 + i;
    asked.clear();
    xf_peer_merge(sys(), items, odd_are_frames);
    EXPECT_LE(asked.size(), static_cast<size_t>(kPeerChecksPerRead));
  }
  list = xf_peer_list(sys());
  ASSERT_EQ(list.size(), static_cast<size_t>(kPeerListMax));
  // The newest frames are listed, so an editor started after the flood is
  // still found; the first entry stays.
  const std::vector<uint32_t> before(list.begin(), list.end());
  EXPECT_GT(before.back(), 0x400000u + 399u * 1024u) << "the last round's frames";
  // Each round lists four frames: every entry after the first is from the
  // last rounds, oldest first; none of the early rounds is left.
  for (size_t i = 1; i < before.size(); ++i) {
    EXPECT_GT(before[i], 0x400000u + 380u * 1024u) << "entry " << i << " is an early round's";
    if (i > 1) {
      EXPECT_GT(before[i], before[i - 1]) << "entry " << i << " is out of order";
    }
  }
  // One more: the oldest after the first gives way, every other stays.
  EXPECT_TRUE(peer_add(sys(), 0x7000001));
  list = xf_peer_list(sys());
  std::vector<uint32_t> want = {before[0]};
  want.insert(want.end(), before.begin() + 2, before.end());
  want.push_back(0x7000001u);
  EXPECT_EQ(std::vector<uint32_t>(list.begin(), list.end()), want);
  EXPECT_FALSE(peer_add(sys(), 0x7000001)) << "listed once";
}

}  // namespace
}  // namespace wstest
