// The window API's calls with logic of their own, on a private Xvfb: the
// modifier state of real key presses, children by id and the previous
// sibling with an id, position rectangles and origins (also under a window
// manager), the control-frame redraw, the clipboard in both directions
// with another client, the frame icon and the resource pointer, and the
// small operations nothing else calls yet.
//
// gtest (through the fixture) before Xlib: X.h defines None as a macro.
#include "tests/winsys/gfx_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/temp_dir.h"
#include "winsys/classes.h"
#include "winsys/colours.h"
#include "winsys/keyboard.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/paint.h"
#include "winsys/pointers.h"
#include "winsys/winapi.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/winsys_state.h"

namespace {

using namespace std::chrono_literals;

// The number of paints filling_client has handled; the redraw test compares it before and after
// the call.
int g_client_paints = 0;
// The pixel filling_client paints with, set by the test before creating the window.
unsigned long g_client_fill = 0;

// Paints the whole window in one colour with the layer's scratch GC, then validates it. The colour
// test can then read any pixel, and no further paint for the same region stays pending.
intptr_t filling_client(XfWindow* w, uint32_t n, intptr_t mp1, intptr_t mp2) {
  if (n != ZWM_PAINT) return WinDefWindowProc(w, n, mp1, mp2);
  ++g_client_paints;
  XfSystem& xs = xf_of(w);
  Display* d = xf_display(xs);
  GC gc = xf_scratch_gc(xs);
  XSetForeground(d, gc, g_client_fill);
  XFillRectangle(d, w->xwin, gc, 0, 0, static_cast<unsigned>(w->width), static_cast<unsigned>(w->height));
  xfValidateWindow(w);
  return 0;
}

class WinApiX : public gfxtest::XDraw {
 protected:
  void SetUp() override {
    XDraw::SetUp();
    if (HasFatalFailure()) return;
    // Key state queries in the modifier test depend on the keyboard being set up for this display.
    xfInitKeyboard(sys());
  }
  void TearDown() override {
    // The layer's scratch GC lives with the display, which the fixture
    // closes without the layer's shutdown.
    if (d && sys().scratch_gc) XFreeGC(d, sys().scratch_gc);
    // Cleared so that nothing left in the state refers to the freed GC.
    sys().scratch_gc = nullptr;
    XDraw::TearDown();
  }

  // A shown standard frame of the layer (the first is the main window).
  XfWindow* shown_frame(XfWindow** client, int32_t x = 30, int32_t y = 40) {
    XfWindow* f =
        xfCreateFrame(nullptr, 0, kFrameTitle, nullptr, "Zorvex", nullptr, nullptr, 1, client, x, y, 200, 120);
    xfShowFrameAndWait(f);
    return f;
  }

  void drain() {
    // The sync makes the server deliver pending events first, so the loop also dispatches events
    // caused by calls just made.
    XSync(d, False);
    XfMessage m{};
    while (xfPeekMsg(&m, nullptr, 0, 0, 1)) xfDispatchMsg(&m);
  }

  // Takes messages (without dispatching them) until the key message of the
  // letter a comes (the modifiers' own presses come first).
  bool take_key() {
    // Without the sync, the faked key events might not have reached the server yet, and the wait
    // would begin too early.
    XSync(d, False);
    auto deadline = std::chrono::steady_clock::now() + 5s;
    XfMessage m{};
    while (std::chrono::steady_clock::now() < deadline) {
      if (!xfPeekMsg(&m, nullptr, 0, 0, 1)) {
        std::this_thread::sleep_for(5ms);
        continue;
      }
      // Other messages, such as the modifiers' own presses, are taken out of the queue and
      // dropped.
      if (m.number == ZWM_CHAR && (xf_key_keysym(m.mp1) == XK_a || xf_key_keysym(m.mp1) == XK_A)) return true;
    }
    return false;
  }

  // XTest makes the server itself produce the key event, with no delay, so the layer sees real key
  // presses with real modifier state.
  void key(KeySym sym, bool down) { XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down, 0); }
};

TEST_F(WinApiX, ShiftAndKeyStatesFollowTheModifiersOfTheLastKey) {
  XfWindow* client = nullptr;
  XfWindow* f = shown_frame(&client);
  // Key events then go to this frame, whose queue take_key reads.
  XSetInputFocus(d, f->xwin, RevertToParent, CurrentTime);
  drain();
  struct Case {
    std::vector<KeySym> held;
    int32_t shift_state, shift, control, alt;
  } cases[] = {
      {{}, 0, 0, 0, 0},
      {{XK_Shift_L}, 2, -1, 0, 0},
      {{XK_Control_L}, 3, 0, -1, 0},
      {{XK_Alt_L}, 1, 0, 0, -1},
      {{XK_Alt_L, XK_Shift_L}, 3, -1, 0, -1},
      {{XK_Control_L, XK_Alt_L}, 3, 0, -1, -1},
      {{XK_Control_L, XK_Shift_L}, 3, -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held.size() ? XKeysymToString(c.held[0]) : "none");
    // The modifiers go down before 'a', so the modifier state recorded with the 'a' press includes
    // them.
    for (KeySym k : c.held) key(k, true);
    key(XK_a, true);
    ASSERT_TRUE(take_key());
    EXPECT_EQ(WinQueryShiftState(sys()), c.shift_state);
    EXPECT_EQ(WinGetKeyState(sys(), XK_Shift_L), c.shift);
    EXPECT_EQ(WinGetKeyState(sys(), XK_Control_L), c.control);
    EXPECT_EQ(WinGetKeyState(sys(), XK_Alt_L), c.alt);
    // Caps Lock answers 0 even though it has a keysym, showing that only the three modifiers are
    // answered.
    EXPECT_EQ(WinGetKeyState(sys(), XK_Caps_Lock), 0) << "no answer for other keys";
    key(XK_a, false);
    // Releases go in reverse order of the presses. Drain then dispatches them so the next case
    // starts without this case's key messages queued.
    for (auto it = c.held.rbegin(); it != c.held.rend(); ++it) key(*it, false);
    drain();
  }
}

TEST_F(WinApiX, ChildrenByIdAndThePreviousSiblingWithAnId) {
  XfWindow* parent = window(300, 200);
  const uint32_t ids[] = {0, 5, 0, 7, 0, 0};
  std::vector<XfWindow*> made;
  for (uint32_t id : ids) {
    XfWindow* c = xfCreateChildWindow(parent, 0, 0, 20, 20, 0, 'u');
    c->id = id;
    made.push_back(c);
  }
  // The sibling order as the layer keeps it, walked back from the last.
  std::vector<XfWindow*> order;
  // Walking back from the last child gives the order independently of the forward links that the
  // next checks test.
  for (XfWindow* c = WinQueryLastChild(parent); c; c = WinQueryPrevSibling(c)) order.insert(order.begin(), c);
  ASSERT_EQ(order.size(), made.size());
  EXPECT_EQ(WinQueryFirstChild(parent), order.front());
  for (size_t i = 0; i + 1 < order.size(); ++i) EXPECT_EQ(WinQueryNextSibling(order[i]), order[i + 1]);
  EXPECT_EQ(WinQueryNextSibling(order.back()), nullptr);
  for (size_t i = 0; i < order.size(); ++i) {
    XfWindow* want = nullptr;
    // The expected answer is the nearest earlier sibling with a nonzero id, or null when there is
    // none. Index 0 and the two zero-id children before id 5 give null.
    for (size_t j = i; j-- > 0;)
      if (order[j]->id != 0) {
        want = order[j];
        break;
      }
    EXPECT_EQ(WinQueryPrevIdSibling(order[i]), want) << "sibling " << i;
  }

  uint32_t word = 0x00200005;
  XfWindow* out = nullptr;
  // The low 16 bits hold the id: 5 matches made[1], and the call answers 1.
  EXPECT_EQ(WinFindChildById(parent, &word, &out), 1);
  EXPECT_EQ(out, made[1]);
  EXPECT_EQ(word, 0x00210005u) << "bit 16 marks the word as looked up";
  word = 0x9;
  out = parent;
  // No child has id 9: out is set to null even though it held parent, and bit 16 is still set,
  // giving 0x10009.
  EXPECT_EQ(WinFindChildById(parent, &word, &out), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(word, 0x10009u);
  EXPECT_EQ(WinFindWindow(parent, "anything"), nullptr);
  EXPECT_EQ(WinSetFocusByName(parent, "anything"), 0);
}

TEST_F(WinApiX, PositionRectanglesAndOrigins) {
  XfWindow* client = nullptr;
  XfWindow* f = shown_frame(&client, 30, 40);
  XfWindow* inner = xfCreateChildWindow(client, 15, 25, 40, 30, 0, 'u');
  WinRect r{};
  WinQueryWindowPosRect(inner, &r);
  // A child at (15,25) sized 40 by 30 gives right 15 + 40 = 55 and bottom 25 + 30 = 55, in its
  // parent's coordinates.
  EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}), (std::vector<int32_t>{15, 25, 55, 55}));
  int32_t x = 0, y = 0;
  WinQueryWindowOrigin(inner, &x, &y);
  EXPECT_EQ(x, 15);
  EXPECT_EQ(y, 25);

  // Without a window manager the frame is its own outer window.
  Window child = 0;
  int rx = 0, ry = 0;
  // The frame's own position on the screen, read from the server, is the expected rectangle for
  // the frame.
  XTranslateCoordinates(d, f->xwin, DefaultRootWindow(d), 0, 0, &rx, &ry, &child);
  WinQueryWindowPosRect(f, &r);
  EXPECT_EQ((std::vector<int32_t>{r.left, r.top, r.right, r.bottom}),
            (std::vector<int32_t>{rx, ry, rx + f->width, ry + f->height}));
  // The creation origin adds the decoration offsets in the modes that
  // create at the inner window.
  f->k.frame.deco_left = 4;
  f->k.frame.deco_top = 21;
  struct Case {
    int mode, dx, dy;
  } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 4, 21}, {3, 4, 21}};
  // Modes 0 and 1 give the stored position as it is; modes 2 and 3 add the offsets, for example
  // wm_x + 4 and wm_y + 21.
  for (const Case& c : cases) {
    f->k.frame.pos_mode = c.mode;
    WinQueryWindowOrigin(f, &x, &y);
    EXPECT_EQ(x, f->k.frame.wm_x + c.dx) << "mode " << c.mode;
    EXPECT_EQ(y, f->k.frame.wm_y + c.dy) << "mode " << c.mode;
  }
}

TEST_F(WinApiX, FrameDecorationUnderAWindowManager) {
  // Placed where asked, without the interactive placement twm starts with.
  zvxtest::TempDir dir;
  const std::string rc = dir.path() + "/twmrc";
  // The first option stops twm placing the window interactively, and the last lets it keep the
  // position the program asks for.
  std::ofstream(rc) << "RandomPlacement\nNoGrabServer\nUsePPosition \"on\"\n";
  auto wm = server->spawn({"/usr/bin/twm", "-f", rc}, {});
  ASSERT_TRUE(wm);
  ASSERT_TRUE(server->wait_for_window_manager()) << "twm did not start";
  XfWindow* client = nullptr;
  XfWindow* f = shown_frame(&client, 50, 60);
  XfFrameDecor decor{};
  auto deadline = std::chrono::steady_clock::now() + 5s;
  // twm reparents the frame some time after it is shown. Until then the decoration reports the
  // frame itself, so the query is repeated for up to 5 seconds.
  do {
    drain();
    xfMeasureFrame(f, true);
    ASSERT_EQ(xfQueryFrameDecor(f, &decor), 1);
  } while (decor.wm_frame == f->xwin && std::chrono::steady_clock::now() < deadline);
  ASSERT_NE(decor.wm_frame, f->xwin) << "the manager put a frame around ours";
  // Read the manager's frame and ours from the server.
  Window root = 0, c = 0;
  int wx = 0, wy = 0, fx = 0, fy = 0;
  unsigned ww = 0, wh = 0, bw = 0, depth = 0;
  XGetGeometry(d, decor.wm_frame, &root, &wx, &wy, &ww, &wh, &bw, &depth);
  XTranslateCoordinates(d, f->xwin, root, 0, 0, &fx, &fy, &c);
  EXPECT_EQ(decor.x, wx);
  EXPECT_EQ(decor.y, wy);
  EXPECT_EQ(decor.width, static_cast<int32_t>(ww));
  EXPECT_EQ(decor.left, fx - wx);
  // The frame's vertical offset inside the manager's frame, minus the side border, is the title
  // bar height.
  EXPECT_EQ(decor.title, fy - wy - decor.left);
  EXPECT_GT(decor.title, 0) << "twm draws a title bar";
  // border2 counts the manager frame's X border on both sides.
  EXPECT_EQ(decor.border2, 2 * static_cast<int32_t>(bw));
  int32_t title_and_border = 0, border = 0, outer_w = 0, outer_h = 0, l1 = 0, l2 = 0, b1 = 0, b2 = 0;
  xfQueryFrameGeometry(f, &title_and_border, &border, &outer_w, &outer_h, &l1, &l2, &b1, &b2);
  EXPECT_EQ(title_and_border, decor.title + decor.left);
  EXPECT_EQ(border, decor.left);
  EXPECT_EQ(outer_w, static_cast<int32_t>(ww));
  EXPECT_EQ(outer_h, static_cast<int32_t>(wh));
  EXPECT_EQ(l1, decor.left);
  EXPECT_EQ(l2, decor.left);
  EXPECT_EQ(b1, static_cast<int32_t>(bw));
  EXPECT_EQ(b2, static_cast<int32_t>(bw));
  // Only the two sizes the caller always gets.
  xfQueryFrameGeometry(f, &title_and_border, &border, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(border, decor.left);
}

TEST_F(WinApiX, ControlFrameRedrawPaintsItsPartsAtOnce) {
  XfWindow* parent = window(400, 300);
  WinRegisterClass(sys(), "zx_filling", filling_client, 0, 0);
  g_client_fill = pixel_of(0x00C000);
  // The control frame builds its client and a vertical bar; the assertions below need both to
  // exist.
  XfWindow* ctl = WinCreateStdWindow(kCreateChild, 0, "zx_filling", "", kStyleVisible | 0x4 | 0x3000, 10, 20, 200, 100,
                                     parent, 7, nullptr, "ctlframe");
  ASSERT_NE(ctl, nullptr);
  XfWindow* client = ctl->k.ctl.client;
  XfWindow* bar = ctl->k.ctl.vsb;
  ASSERT_TRUE(client && bar);
  drain();
  const unsigned long scribble = pixel_of(0xFF00FF);
  GC gc = xf_scratch_gc(sys());
  XSetForeground(d, gc, scribble);
  // Scribbling over all three parts makes any part left unpainted visible in the pixel checks.
  for (XfWindow* w : {ctl, client, bar})
    XFillRectangle(d, w->xwin, gc, 0, 0, static_cast<unsigned>(w->width), static_cast<unsigned>(w->height));
  XSync(d, False);
  ASSERT_EQ(px(client, 5, 5), scribble);
  const int paints = g_client_paints;
  // The client's paint count must rise before the call returns, showing the redraw paints at once
  // rather than queueing it.
  EXPECT_EQ(WinRedrawControlFrame(ctl), 1);
  EXPECT_EQ(g_client_paints, paints + 1) << "the client is painted before the call returns";
  EXPECT_EQ(px(client, 5, 5), g_client_fill);
  EXPECT_NE(px(bar, bar->width / 2, bar->height / 2), scribble) << "the scroll bar is painted too";
  EXPECT_NE(px(ctl, 0, 0), scribble) << "and the frame's own border";
  EXPECT_EQ(WinRedrawControlFrame(parent), 1) << "other windows are left alone";
}

TEST_F(WinApiX, TheClipboardGoesBothWaysWithAnotherClient) {
  XfWindow* client = nullptr;
  shown_frame(&client);
  ASSERT_EQ(WinOpenClipboard(client), 1);
  WinEmptyClipboard(sys());
  const char text[] = "zorvex clip";
  ASSERT_EQ(WinSetClipboardData(sys(), kClipText, text, 0, std::strlen(text)), 1);
  WinCloseClipboard();
  EXPECT_EQ(WinIsClipboardFormatAvailable(sys(), kClipText), 1);
  char* got = nullptr;
  size_t size = 0;
  // The returned buffer is owned by the caller and given back through WinFreeClipboardData.
  ASSERT_EQ(WinGetClipboardData(sys(), kClipText, &got, 0, &size), 1);
  EXPECT_EQ(size, std::strlen(text));
  EXPECT_STREQ(got, text) << "a NUL-terminated copy";
  WinFreeClipboardData(got);

  // Another client reads it while the layer serves the request.
  Display* other = XOpenDisplay(server->display_name().c_str());
  ASSERT_TRUE(other);
  Window w2 = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
  Atom prop = XInternAtom(other, "ZX_CLIP_TEST", False);
  // This asks the owner of PRIMARY for its content as STRING in prop on w2. The owner answers only
  // while the layer's queue is drained.
  XConvertSelection(other, XA_PRIMARY, XA_STRING, prop, w2, CurrentTime);
  XFlush(other);
  std::string read_back;
  auto deadline = std::chrono::steady_clock::now() + 5s;
  bool notified = false;
  while (!notified && std::chrono::steady_clock::now() < deadline) {
    drain();
    XEvent ev;
    if (XCheckTypedWindowEvent(other, w2, SelectionNotify, &ev)) {
      notified = true;
      Atom type = 0;
      int format = 0;
      unsigned long n = 0, after = 0;
      unsigned char* data = nullptr;
      // The property None in the notice means the owner refused. The property is read and deleted
      // in one call, up to 1024 32-bit units.
      if (ev.xselection.property != kXNone &&
          XGetWindowProperty(other, w2, prop, 0, 1024, True, AnyPropertyType, &type, &format, &n, &after, &data) ==
              Success &&
          data) {
        read_back.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
      }
    } else {
      std::this_thread::sleep_for(5ms);
    }
  }
  ASSERT_TRUE(notified);
  EXPECT_EQ(read_back, text);

  // The other client takes the selection and answers our request.
  XSetSelectionOwner(other, XA_PRIMARY, w2, CurrentTime);
  XSync(other, False);
  drain();  // the layer hears that it lost the selection
  const std::string theirs = "from the other side";
  std::atomic<bool> served{false};
  // WinGetClipboardData returns already holding the other client's text, so it waits for the
  // reply. The reply has to come from a second thread because this one is inside the call.
  std::thread server_side([&] {
    auto until = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < until) {
      if (!XPending(other)) {
        std::this_thread::sleep_for(2ms);
        continue;
      }
      XEvent ev;
      XNextEvent(other, &ev);
      if (ev.type != SelectionRequest) continue;
      XSelectionRequestEvent& req = ev.xselectionrequest;
      XSelectionEvent reply{};
      reply.type = SelectionNotify;
      reply.requestor = req.requestor;
      reply.selection = req.selection;
      reply.target = req.target;
      reply.time = req.time;
      reply.property = kXNone;
      // Other targets get a refusal with property None, and the loop keeps waiting for a STRING
      // request.
      if (req.target == XA_STRING) {
        XChangeProperty(other, req.requestor, req.property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(theirs.data()), static_cast<int>(theirs.size()));
        reply.property = req.property;
      }
      XSendEvent(other, req.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
      XFlush(other);
      if (req.target == XA_STRING) {
        served = true;
        return;
      }
    }
  });
  got = nullptr;
  size = 0;
  int ok = WinGetClipboardData(sys(), kClipText, &got, 0, &size);
  server_side.join();
  EXPECT_TRUE(served);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(std::string(got, size), theirs);
  // The copy ends with a NUL one byte past the reported size.
  EXPECT_EQ(got[size], '\0');
  WinFreeClipboardData(got);
  XDestroyWindow(other, w2);
  XCloseDisplay(other);
}

TEST_F(WinApiX, StandardFramesShowTheProgramIcon) {
  XfWindow* client = nullptr;
  XfWindow* f = shown_frame(&client);
  // The frame icon is set through its window manager hints, which the checks below read from the
  // server.
  EXPECT_EQ(WinSetFrameIcon(f, 33), 1);
  XWMHints* hints = XGetWMHints(d, f->xwin);
  ASSERT_TRUE(hints);
  ASSERT_TRUE(hints->flags & IconPixmapHint);
  EXPECT_TRUE(hints->flags & InputHint) << "the input hint stays";
  EXPECT_FALSE(hints->flags & IconMaskHint) << "the icon has no transparent pixels";
  Pixmap icon = hints->icon_pixmap;
  XFree(hints);
  Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, bw = 0, depth = 0;
  ASSERT_TRUE(XGetGeometry(d, icon, &root, &x, &y, &w, &h, &bw, &depth));
  EXPECT_EQ(w, 64u);
  EXPECT_EQ(h, 64u);
  const xtest::Image image = xtest::read_image(d, icon, 0, 0, 64, 64);
  ASSERT_TRUE(image);
  EXPECT_EQ(XGetPixel(image.get(), 0, 0), pixel_of(0x2B3A55)) << "the backdrop";
  EXPECT_EQ(XGetPixel(image.get(), 12, 8), pixel_of(0xFFFFFF)) << "the page";
  EXPECT_EQ(XGetPixel(image.get(), 30, 15), pixel_of(0xC0392B)) << "the letter";

  // Windows that are not standard frames keep what they have.
  XfWindow* plain = window(50, 50);
  // The call still answers 1 for a window that is not a standard frame, but it sets no icon
  // pixmap.
  EXPECT_EQ(WinSetFrameIcon(plain, 33), 1);
  XWMHints* none = XGetWMHints(d, plain->xwin);
  EXPECT_TRUE(!none || !(none->flags & IconPixmapHint));
  if (none) XFree(none);
}

TEST_F(WinApiX, ResourcePointerIsThePenAndOtherIdsTheQuestionArrow) {
  Cursor pen = WinLoadPointer(nullptr, kResourcePointerId);
  Cursor other = WinLoadPointer(nullptr, 35);
  EXPECT_NE(pen, 0u);
  EXPECT_NE(pen, other);
  // Any id other than the resource pointer's gives the question arrow, here 35.
  EXPECT_EQ(other, WinQuerySysPointer(0x7FFF)) << "the question arrow";
  EXPECT_NE(pen, WinQuerySysPointer(15)) << "not the disabled pointer";
  EXPECT_NE(WinQuerySysPointer(1), WinQuerySysPointer(0x7FFF));
  // The pen's point is its hot spot, and its mask covers it.
  std::vector<unsigned char> bits = xf_pointer_bits('p', kResourcePointerSide, false);
  std::vector<unsigned char> mask = xf_pointer_bits('p', kResourcePointerSide, true);
  // Rows are 2 bytes wide with the lowest bit first: pixel (10,3) is bit 2 of byte 7.
  auto at = [](const std::vector<unsigned char>& b, int px_x, int px_y) {
    return (b[static_cast<size_t>(px_y * 2 + px_x / 8)] >> (px_x % 8)) & 1;
  };
  EXPECT_EQ(at(bits, kResourceHotX, kResourceHotY), 1);
  int set = 0;
  for (int py = 0; py < kResourcePointerSide; ++py)
    for (int px_x = 0; px_x < kResourcePointerSide; ++px_x) {
      set += at(bits, px_x, py);
      if (at(bits, px_x, py)) {
        EXPECT_EQ(at(mask, px_x, py), 1);
      }
    }
  EXPECT_GT(set, 30) << "a drawn shape, not a dot";
  // Loading the pointers must not have caused any X protocol error.
  EXPECT_EQ(xf_x_error_count(sys()), 0u);
}

}  // namespace

namespace {

// X stacking order of a window's children, bottom first.
std::vector<Window> stacking(Display* d, Window parent) {
  Window root = 0, up = 0, *kids = nullptr;
  unsigned n = 0;
  std::vector<Window> out;
  // XQueryTree lists children bottom first; the list it allocates is freed even when it is empty.
  if (XQueryTree(d, parent, &root, &up, &kids, &n)) out.assign(kids, kids + n);
  if (kids) XFree(kids);
  return out;
}

// The window API's small operations that nothing in the program calls yet:
// each does what the window API says of it, on a real server where it
// touches X.
TEST_F(WinApiX, TheSmallOperationsOfTheWindowApi) {
  XfWindow* client = nullptr;
  XfWindow* f = shown_frame(&client);
  XfWindow* a = xfCreateChildWindow(client, 0, 0, 40, 30, 0, 'u');
  XfWindow* b = xfCreateChildWindow(client, 50, 0, 40, 30, 0, 'u');
  XfWindow* c = xfCreateChildWindow(client, 100, 0, 40, 30, 0, 'u');
  ASSERT_TRUE(a && b && c);

  // Relations by command: 2 previous, 3 next sibling, 4 parent, 5 owner.
  EXPECT_EQ(WinGetWindow(b, 2), xfQueryWindow(b, 5));
  EXPECT_EQ(WinGetWindow(b, 3), xfQueryWindow(b, 6));
  EXPECT_NE(WinGetWindow(b, 2), nullptr);
  EXPECT_EQ(WinGetWindow(b, 4), client);
  EXPECT_EQ(WinGetWindow(f, 5), xfQueryWindow(f, 2));
  // Commands outside 2 to 5 answer null.
  for (int32_t other : {0, 1, 6, 99}) EXPECT_EQ(WinGetWindow(b, other), nullptr) << other;

  // Enabling: the flag, answered 1.
  EXPECT_EQ(WinEnableWindow(a, 0), 1);
  EXPECT_FALSE(xfIsWindowEnabled(a));
  EXPECT_EQ(WinEnableWindow(a, 1), 1);
  EXPECT_TRUE(xfIsWindowEnabled(a));

  // Window words by byte offset: two 16-bit halves, low half first (a
  // window of a registered class has a word block).
  WinRegisterClass(sys(), "Words", WinDefWindowProc, 0, 0);
  XfWindow* w = WinCreateStdWindow(kCreateChild, 0, "Words", "", 0, 0, 0, 10, 10, nullptr, 3, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  // Low half first: 0x12345678 at byte 8 puts 0x5678 at 8 and 0x1234 at 10. Writing 0xBEEF at 10
  // then gives 0xBEEF5678.
  WinSetWindowULong(w, 8, 0x12345678);
  EXPECT_EQ(xfQueryWindowUShort(w, 8), 0x5678u);
  EXPECT_EQ(xfQueryWindowUShort(w, 10), 0x1234u);
  EXPECT_EQ(WinQueryWindowULong(w, 8), 0x12345678);
  xfSetWindowUShort(w, 10, 0xBEEF);
  EXPECT_EQ(WinQueryWindowULong(w, 8), static_cast<intptr_t>(0xBEEF5678u));

  // The parent link alone changes: the X window stays where it is.
  const std::vector<Window> before = stacking(d, client->xwin);
  // Only the layer's link changes; the stacking list taken before shows no X window moved.
  WinSetParentLink(c, a);
  EXPECT_EQ(xfQueryWindow(c, 1), a);
  EXPECT_EQ(stacking(d, client->xwin), before) << "no X window moved";
  WinSetParentLink(c, client);

  // Behind another window: directly below it in the X stacking order.
  EXPECT_NE(WinSetWindowBehind(a, c), 0);
  XSync(d, False);
  const std::vector<Window> order = stacking(d, client->xwin);
  auto at = [&](Window w) { return std::find(order.begin(), order.end(), w) - order.begin(); };
  EXPECT_EQ(at(a->xwin) + 1, at(c->xwin)) << "a lies directly below c";

  // Validating clears the update region.
  xfInvalidateRect(b, nullptr);
  EXPECT_TRUE(b->update.valid);
  EXPECT_EQ(WinValidateRect(b), 1);
  EXPECT_FALSE(b->update.valid);

  // The text query stub copies nothing.
  char text[8] = "keep";
  EXPECT_EQ(WinQueryWindowTextStub(f, text, sizeof text), 0);
  EXPECT_STREQ(text, "keep");

  // The destroyed-frame notice: message 15, posted with zero parameters.
  drain();
  // Drained first, so the peek below can only find the posted message.
  WinPostFrameGone(b);
  XfMessage m{};
  // The filter asks for number 15 on b alone, and the flag 1 removes it from the queue.
  ASSERT_TRUE(xfPeekMsg(&m, b, 15, 15, 1));
  EXPECT_EQ(m.window, b);
  EXPECT_EQ(m.mp1, 0);
  EXPECT_EQ(m.mp2, 0);
}

TEST_F(WinApiX, KeyMessagesDoubleClicksTimeAndPrinting) {
  EXPECT_EQ(WinIsKeyMsg(ZWM_CHAR), 1);
  for (uint32_t other : {0u, 1u, 0x2102u, 0x2104u}) EXPECT_EQ(WinIsKeyMsg(other), 0) << other;
  struct Space {
    intptr_t mp1;
    uint32_t want;
  } spaces[] = {{32, 32}, {0x70020, 32}, {33, 0}, {0x2000, 0}, {0, 0}};
  for (const Space& s : spaces) EXPECT_EQ(WinKeyMsgIsSpace(s.mp1), s.want) << s.mp1;
  EXPECT_EQ(WinQueryDoubleClickTime(), 500);
  EXPECT_EQ(WinQueryDoubleClickCx(), 5);
  EXPECT_EQ(WinQueryDoubleClickCy(), 5);
  // Wall-clock milliseconds in 32 bits.
  auto wall_ms = [] {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    // Truncated to 32 bits like the layer's clock. The unsigned difference below stays correct
    // even if the count wraps between readings.
    return static_cast<uint32_t>(static_cast<uint64_t>(tv.tv_sec) * 1000u + static_cast<uint64_t>(tv.tv_usec) / 1000u);
  };
  const uint32_t before = wall_ms();
  const uint32_t now = WinGetCurrentTime();
  const uint32_t after = wall_ms();
  EXPECT_LE(now - before, after - before) << "between two readings of the clock";
  // No printer device answers.
  EXPECT_EQ(WinPrintQueryDevice("lp"), 0);
  // A null document must be accepted without failing.
  WinPrintEndDoc(nullptr);
}

TEST_F(WinApiX, TheDefaultButtonMarkAndTheMdiClientColour) {
  XfWindow* client = nullptr;
  shown_frame(&client);
  XfWindow* button = xfCreateWindow(client, kButtonClass, "Go", kStyleVisible, 10, 10, 80, 24, nullptr, nullptr, 7);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(WinIsDefaultButton(button), 0u);
  xfSendMsg(button, ZWM_BTNSETDEFAULT, 1, 0);
  // While the button is the default, the answer is the mark 8; clearing it gives 0 again.
  EXPECT_EQ(WinIsDefaultButton(button), 8u);
  xfSendMsg(button, ZWM_BTNSETDEFAULT, 0, 0);
  EXPECT_EQ(WinIsDefaultButton(button), 0u);
  EXPECT_EQ(WinIsDefaultButton(nullptr), 0u);
  // The MDI client's colour as the server has its pixel.
  XColor colour{};
  colour.pixel = sys().values.mdi_client;
  XQueryColor(d, DefaultColormap(d, DefaultScreen(d)), &colour);
  // XQueryColor returns 16-bit channels. The top 8 bits of each are packed as 0xRRGGBB, so red
  // 0xC0C0 gives 0xC0 in bits 16 to 23.
  const uint32_t rgb = (colour.red >> 8) << 16 | (colour.green >> 8) << 8 | colour.blue >> 8;
  EXPECT_EQ(WinQueryMdiClientRgb(sys()), rgb);
}

// The pick hook grabs the pointer on the first shown frame: another client
// cannot grab it meanwhile; clearing the hook releases it.
void pick_nothing(void*, XfWindow*) {}
TEST_F(WinApiX, ThePointerGrabOfThePickHook) {
  XfWindow* client = nullptr;
  shown_frame(&client);
  Display* other = XOpenDisplay(server->display_name().c_str());
  ASSERT_NE(other, nullptr);
  // A second connection tries to grab the root. A grab that succeeds is released at once, so no
  // attempt leaves a grab behind.
  auto try_grab = [&] {
    const int r = XGrabPointer(other, DefaultRootWindow(other), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, 0,
                               0, CurrentTime);
    if (r == GrabSuccess) XUngrabPointer(other, CurrentTime);
    XSync(other, False);
    return r;
  };
  EXPECT_EQ(WinSetPointerGrab(sys(), pick_nothing, nullptr), 1);
  // The sync makes the layer's grab reach the server before the other client tries.
  XSync(d, False);
  EXPECT_EQ(try_grab(), AlreadyGrabbed);
  // A null hook clears it and releases the grab, so the other client's grab then succeeds.
  EXPECT_EQ(WinSetPointerGrab(sys(), nullptr, nullptr), 1);
  XSync(d, False);
  EXPECT_EQ(try_grab(), GrabSuccess);
  XCloseDisplay(other);
}

}  // namespace
