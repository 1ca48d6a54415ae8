// Moving and sizing MDI children with a rubber-band outline, under a
// pointer and keyboard grab, by mouse or by the arrow keys.
#include "winsys/xlib.h"

#include <algorithm>

#include "winsys/focus.h"
#include "winsys/grab.h"
#include "winsys/mdi_internal.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/paint.h"
#include "winsys/timers.h"
#include "winsys/winquery.h"
#include "winsys/xfsys.h"
#include "winsys/xwindows.h"

namespace {

// Stored in outline.x to mean that nothing is drawn, as in XfMdi's initial outline.
constexpr int32_t kNoOutline = 0x7FFFFFFF;

// Size drags an edge or corner, Move drags the frame by its title, and Icon moves the icon holder.
enum class Mode { Size, Move, Icon };

// One tracking run: done ends run(), cancel makes finish() apply nothing, and warp_back holds
// where the pointer was before keyboard sizing so that Escape can put it back.
struct Loop {
  Mode mode = Mode::Size;
  XfWindow* frame = nullptr;   // the child frame
  XfWindow* target = nullptr;  // what moves: the frame or its icon holder
  XfWindow* client = nullptr;  // the MDI client
  XfWindow* part = nullptr;    // the title or icon image for moves
  bool done = false;
  bool cancel = false;
  bool keyboard = false;
  int32_t warp_back_x = 0, warp_back_y = 0;
};

XfMdiTrack& mdi_track(XfSystem& xs) { return xf_mdi(xs).track; }

// Made once on the root with GXxor and IncludeInferiors: drawing the same rectangle twice restores
// the pixels, and the outline shows over the client's child windows.
GC outline_gc(XfSystem& xs) {
  XfMdi& s = xf_mdi(xs);
  Display* d = xs.conn.display;
  if (!s.outline_gc && d) {
    XGCValues v{};
    v.function = GXxor;
    v.plane_mask = AllPlanes;
    v.foreground = 1;
    v.line_width = 1;
    v.line_style = LineSolid;
    v.subwindow_mode = IncludeInferiors;
    s.outline_gc = XCreateGC(d, xs.conn.root,
                             GCFunction | GCPlaneMask | GCForeground | GCLineWidth | GCLineStyle | GCSubwindowMode, &v);
  }
  return s.outline_gc;
}

void xor_rect(XfSystem& xs, XfWindow* in, const XfMdiRect& r) {
  Display* d = xs.conn.display;
  if (!d || !in) return;
  // Inset by one and shrunk by three: a 100 x 50 rectangle at (10, 20) is drawn at (11, 21) with
  // size 97 x 47, covering x 11..108 because X draws width + 1 pixels.
  XDrawRectangle(d, in->xwin, outline_gc(xs), r.x + 1, r.y + 1, static_cast<unsigned>(std::max(r.width - 3, 0)),
                 static_cast<unsigned>(std::max(r.height - 3, 0)));
}

void erase_outline(XfSystem& xs) {
  XfMdi& s = xf_mdi(xs);
  // Erasing is drawing the same rectangle again under XOR.
  if (s.outline.x != kNoOutline) xor_rect(xs, s.outline_in, s.outline);
  s.outline.x = kNoOutline;
}

void draw_outline(XfSystem& xs, XfWindow* in, const XfMdiRect& r) {
  XfMdi& s = xf_mdi(xs);
  // An unchanged outline must not be redrawn, because a second XOR would erase it.
  if (s.outline.x != kNoOutline && s.outline == r && s.outline_in == in) return;
  erase_outline(xs);
  s.outline = r;
  s.outline_in = in;
  xor_rect(xs, in, r);
  // Flushed so the outline shows while the loop waits for input.
  if (Display* d = xs.conn.display) XFlush(d);
}

XfMdiRect root_rect(XfWindow* w) {
  int32_t x = 0, y = 0;
  xfWindowRootOrigin(w, &x, &y);
  return {x, y, w->width, w->height};
}

void grab(XfWindow* on, Cursor cursor) {
  XfSystem& xs = xf_of(on);
  Display* d = xs.conn.display;
  if (!d) return;
  xf_grab_input(d, on->xwin, false, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, cursor);
}

void ungrab(XfSystem& xs) {
  Display* d = xs.conn.display;
  if (!d) return;
  XUngrabPointer(d, CurrentTime);
  XUngrabKeyboard(d, CurrentTime);
  XFlush(d);
}

void warp_to(XfSystem& xs, int32_t x, int32_t y) {
  if (Display* d = xs.conn.display) {
    XWarpPointer(d, kXNone, xs.conn.root, 0, 0, 0, 0, x, y);
    XFlush(d);
  }
}

void pointer_now(XfSystem& xs, int32_t* x, int32_t* y) {
  Display* d = xs.conn.display;
  if (!d) return;
  Window r = 0, c = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  // Gives root coordinates; without a display, x and y are left as they were.
  XQueryPointer(d, xs.conn.root, &r, &c, &rx, &ry, &wx, &wy, &mask);
  *x = rx;
  *y = ry;
}

// The cursor of a zone (the frame's procedure made them).
Cursor zone_cursor(XfSystem& xs, int32_t zone) {
  // Indexed by zone: 0 is the move cursor, 1..4 the corners, and 5..8 the sides, numbered as
  // XfMdiTrack's side and corner.
  static const unsigned kGlyphs[9] = {
      XC_fleur,    XC_top_left_corner, XC_top_right_corner, XC_bottom_left_corner, XC_bottom_right_corner,
      XC_top_side, XC_bottom_side,     XC_left_side,        XC_right_side};
  XfMdi& m = xf_mdi(xs);
  Cursor(&cache)[9] = m.track_cursors;
  Display*& made_on = m.track_cursors_on;
  Display* d = xs.conn.display;
  if (!d) return 0;
  // Cursors made on another display are not reused; the cache starts over.
  if (made_on != d) {
    std::fill(std::begin(cache), std::end(cache), 0);
    made_on = d;
  }
  // Zones outside 0..8 (the -1 of moves) use the move cursor.
  if (zone < 0 || zone > 8) zone = 0;
  if (!cache[zone]) {
    cache[zone] = XCreateFontCursor(d, kGlyphs[zone]);
    xfRegisterCursor(xs, cache[zone]);
  }
  return cache[zone];
}

// The rectangle of the frame (or icon) for the pointer at root (px, py).
XfMdiRect follow(XfSystem& xs, const Loop& l, int32_t px, int32_t py) {
  XfMdiTrack& t = mdi_track(xs);
  const XfMdiMetrics m = xf_mdi_metrics(xs);
  // Sizing clamps the pointer to the client for the zone and computes the rectangle with
  // xf_mdi_drag_rect; moving shifts the start by the pointer's offset, so start x 40, press 200
  // and pointer 230 give x 70.
  if (l.mode == Mode::Size) {
    xf_mdi_clamp_pointer(t.client_root, t.zone, m.border, &px, &py);
    return xf_mdi_drag_rect(m, t.start, t.zone, t.press_x, t.press_y, px, py);
  }
  xf_mdi_clamp_pointer(t.client_root, 0, 0, &px, &py);
  XfMdiRect r = t.start;
  r.x += px - t.press_x;
  r.y += py - t.press_y;
  return r;
}

void begin(XfSystem& xs, Loop& l, int32_t px, int32_t py, int32_t zone) {
  XfMdiTrack& t = mdi_track(xs);
  t.zone = zone;
  t.dragging = true;
  t.moved = false;
  // The start is the target's position in its parent, the MDI client, so the outline is drawn in
  // the client.
  t.start = {l.target->x, l.target->y, l.target->width, l.target->height};
  t.now = t.start;
  t.client_root = root_rect(l.client);
  t.press_x = px;
  t.press_y = py;
  draw_outline(xs, l.client, t.start);
}

void finish(XfSystem& xs, Loop& l) {
  XfMdiTrack& t = mdi_track(xs);
  erase_outline(xs);
  l.done = true;
  // Nothing is applied when no drag began, the run was cancelled, or the rectangle came back to
  // its start.
  if (!t.dragging || l.cancel) return;
  t.dragging = false;
  XfMdiRect r = t.now;
  if (r == t.start) return;
  if (l.mode == Mode::Icon) {
    xfMoveWindowTo(l.target, r.x, r.y);
    return;
  }
  // The client area gets ZWM_SIZE only when sizing and ZWM_MOVE only when the origin changed.
  bool moved = r.x != t.start.x || r.y != t.start.y;
  xfMdiSetGeometry(l.frame, r.x, r.y, r.width, r.height);
  if (XfWindow* area = l.frame->k.mdi.client) {
    if (l.mode == Mode::Size) xfSendMsg(area, ZWM_SIZE, 0, xf_pack(area->width, area->height));
    if (moved) xfSendMsg(area, ZWM_MOVE, 0, xf_pack(r.x, r.y));
  }
}

void on_motion(XfSystem& xs, Loop& l, int32_t px, int32_t py) {
  XfMdiTrack& t = mdi_track(xs);
  if (!t.dragging) return;
  XfMdiRect r = follow(xs, l, px, py);
  // moved records any change, and track_move returns it to tell a click from a drag.
  if (!(r == t.now)) t.moved = true;
  t.now = r;
  draw_outline(xs, l.client, r);
}

// Arrow keys as directions; Control with i, k, j, l too.
int arrow_of(intptr_t mp1) {
  unsigned long sym = xf_key_keysym(mp1);
  bool ctrl = xf_key_state(mp1) & ControlMask;
  switch (sym) {
    case XK_Up:
    case XK_KP_Up:
      return 'U';
    case XK_Down:
    case XK_KP_Down:
      return 'D';
    case XK_Left:
    case XK_KP_Left:
      return 'L';
    case XK_Right:
    case XK_KP_Right:
      return 'R';
    default:
      break;
  }
  if (!ctrl) return 0;
  // Setting 0x20 lowercases ASCII letters, so Control with 'I' or 'i' both mean up.
  switch (sym | 0x20) {
    case 'i':
      return 'U';
    case 'k':
      return 'D';
    case 'j':
      return 'L';
    case 'l':
      return 'R';
    default:
      return 0;
  }
}

void nudge(XfSystem& xs, int arrow, int32_t steps) {
  // Each step is 5 pixels more: 0 repeats move 5, 2 repeats move 15; the relative warp makes
  // motion events that drive on_motion.
  int32_t d = steps * 5 + 5;
  int32_t dx = arrow == 'L' ? -d : arrow == 'R' ? d : 0, dy = arrow == 'U' ? -d : arrow == 'D' ? d : 0;
  if (Display* disp = xs.conn.display) {
    XWarpPointer(disp, kXNone, kXNone, 0, 0, 0, 0, dx, dy);
    XFlush(disp);
  }
}

// Keys while sizing with the keyboard.
void size_key(XfSystem& xs, Loop& l, intptr_t mp1) {
  XfMdiTrack& t = mdi_track(xs);
  unsigned long sym = xf_key_keysym(mp1);
  // Escape puts the pointer back where keyboard sizing began and ends the loop without applying
  // anything.
  if (sym == XK_Escape) {
    l.cancel = true;
    warp_to(xs, l.warp_back_x, l.warp_back_y);
    finish(xs, l);
    return;
  }
  if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space) {
    // The motion of the last warps may still be on its way: the pointer
    // itself says where the edge is.
    if (xs.conn.display && t.dragging) {
      int32_t px = 0, py = 0;
      pointer_now(xs, &px, &py);
      on_motion(xs, l, px, py);
    }
    finish(xs, l);
    return;
  }
  int a = arrow_of(mp1);
  if (!a) return;
  XfMdiRect f = root_rect(l.frame);
  int32_t cx = f.x + f.width / 2, cy = f.y + f.height / 2;
  // The first arrow chooses the side: the pointer goes to the middle of that edge (left: x f.x, y
  // the centre), the side's cursor is grabbed, and dragging begins there.
  if (t.phase == 1) {
    t.side = a == 'L' ? 7 : a == 'R' ? 8 : a == 'U' ? 5 : 6;
    t.phase = 0;
    int32_t ex = t.side == 7 ? f.x : t.side == 8 ? f.x + f.width - 1 : cx;
    int32_t ey = t.side == 5 ? f.y : t.side == 6 ? f.y + f.height - 1 : cy;
    warp_to(xs, ex, ey);
    grab(l.frame, zone_cursor(xs, t.side));
    begin(xs, l, ex, ey, t.side);
    return;
  }
  bool horizontal_side = t.side == 5 || t.side == 6;
  // Once a side is chosen, an arrow across it (left or right on the top side) turns the drag into
  // a corner, only once since t.corner then stays set.
  bool perpendicular = !t.corner && (horizontal_side ? (a == 'L' || a == 'R') : (a == 'U' || a == 'D'));
  if (perpendicular) {
    int32_t corner = 0;
    if (t.side == 5) corner = a == 'L' ? 1 : 2;
    if (t.side == 6) corner = a == 'L' ? 3 : 4;
    if (t.side == 7) corner = a == 'U' ? 1 : 3;
    if (t.side == 8) corner = a == 'U' ? 2 : 4;
    t.corner = corner;
    // Whatever was dragged so far stays; the corner starts from there.
    XfMdiRect r = t.now;
    int32_t x0 = 0, y0 = 0;
    xfWindowRootOrigin(l.client, &x0, &y0);
    // The pointer goes to the outline's corner: corner 4 of (10, 20, 100, 50) with the client at
    // root (0, 0) is (109, 69).
    int32_t px = x0 + r.x + ((corner == 2 || corner == 4) ? r.width - 1 : 0);
    int32_t py = y0 + r.y + ((corner == 3 || corner == 4) ? r.height - 1 : 0);
    warp_to(xs, px, py);
    grab(l.frame, zone_cursor(xs, corner));
    XfMdiRect keep = t.now;
    XfMdiRect start = t.start;
    begin(xs, l, px, py, corner);
    // start and now are reset to the outline so far, so the corner drag continues from the current
    // size rather than the original.
    t.start = keep;
    t.now = keep;
    (void)start;
    return;
  }
  // Other arrows move the pointer, repeated keys folded into one larger step.
  nudge(xs, a, xfTakeRepeatedKeys(mp1));
}

void move_key(XfSystem& xs, Loop& l, intptr_t mp1) {
  unsigned long sym = xf_key_keysym(mp1);
  if (sym == XK_Escape) {
    // Escape marks the run cancelled and resets the rectangle; the loop then ends at the next
    // button release without applying.
    l.cancel = true;
    erase_outline(xs);
    mdi_track(xs).now = mdi_track(xs).start;
    return;
  }
  if (int a = arrow_of(mp1)) nudge(xs, a, xfTakeRepeatedKeys(mp1));
}

bool is_input(uint32_t n) { return (n >= kMouseFirst && n <= kMouseLast) || n == ZWM_CHAR; }

// The loop: input goes to the tracker, everything else is dispatched.
void run(XfSystem& xs, Loop& l) {
  XfMessage m{};
  while (!l.done) {
    // Without a server and with nothing queued or pending, the loop stops instead of waiting for
    // input that cannot come.
    if (!xs.conn.display && xfPeekMsg(&m, nullptr, 0, 0, 0) == 0 && xs.events.pending &&
        xs.events.pending(xs.events.ctx) <= 0)
      break;  // nothing can end it without a server
    if (!xfGetMsg(&m, nullptr, 0, 0)) break;
    if (!is_input(m.number)) {
      xfDispatchMsg(&m);
      // A frame destroyed or changed by a dispatched message ends the loop with the outline erased
      // and nothing applied.
      if (!xf_is_live_window(xs, l.frame) || l.frame->kind != XFTYPE_MDITOPFRAME) {
        l.done = true;
        erase_outline(xs);
        mdi_track(xs).dragging = false;
      }
      continue;
    }
    // Mouse messages carry the root position in mp2, the same coordinates as press_x and press_y.
    int32_t px = xf_low(m.mp2), py = xf_high(m.mp2);
    switch (m.number) {
      case ZWM_MOUSEMOVE:
        on_motion(xs, l, px, py);
        break;
      case ZWM_LBUTTONUP:
        if (l.mode == Mode::Move && l.cancel) {
          erase_outline(xs);
          mdi_track(xs).dragging = false;
          l.done = true;
        } else {
          // The release says where the pointer ended: motion on the way may
          // have gone elsewhere (before the grab took it) or been folded.
          on_motion(xs, l, px, py);
          finish(xs, l);
        }
        break;
      case ZWM_CHAR:
        if (l.mode == Mode::Size) {
          size_key(xs, l, m.mp1);
        } else {
          move_key(xs, l, m.mp1);
        }
        break;
      default:
        break;
    }
  }
}

struct Session {
  // Built before any grab, so its destructor ungrabs, resets the tracking state, restores focus
  // and reactivates a surviving frame on every way out.
  Session(XfSystem& sys, Loop& l) : xs(sys), loop(l) {
    xfPushFocus(xs);
    xfPaintAllNow(xs);
  }
  ~Session() {
    ungrab(xs);
    XfMdiTrack& t = mdi_track(xs);
    t.dragging = false;
    t.phase = t.side = t.corner = 0;
    t.zone = 0;
    xfPopFocus(xs);
    if (xf_is_live_window(xs, loop.frame) && loop.frame->kind == XFTYPE_MDITOPFRAME) xfMdiActivate(loop.frame);
  }
  XfSystem& xs;
  Loop& loop;
};

}  // namespace

intptr_t xfMdiTrackFrame(XfWindow* frame, uint32_t message, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(frame);
  XfMdiTrack& t = mdi_track(xs);
  if (t.dragging) return 0;  // a nested press while the loop runs
  // Minimised or maximised frames are only activated, never tracked.
  if (frame->k.mdi.state != kMdiNormal) {
    if (message == ZWM_LBUTTONDOWN) xfMdiActivate(frame);
    return 0;
  }
  Loop l;
  l.frame = l.target = frame;
  l.client = frame->parent;
  if (message == ZWM_LBUTTONDOWN) {
    const int32_t z = xf_mdi_metrics(xs).zone();
    int32_t zone = xf_mdi_hit_zone(xf_low(mp1), xf_high(mp1), frame->width, frame->height,
                                   xf_mdi_zone_size(frame->width, z), xf_mdi_zone_size(frame->height, z));
    // Zone 0 is the inside of the frame, not a border: a press there only activates.
    if (zone == 0) {
      xfMdiActivate(frame);
      return 0;
    }
    Session s(xs, l);
    grab(frame, zone_cursor(xs, zone));
    begin(xs, l, xf_low(mp2), xf_high(mp2), zone);
    run(xs, l);
    return 0;
  }
  if (message == ZWM_MDIKEYBOARDSIZE) {
    Session s(xs, l);
    // Saves the pointer for Escape, puts it at the frame's centre and waits in phase 1 for an
    // arrow; dragging stays false until then, so motion is ignored.
    pointer_now(xs, &l.warp_back_x, &l.warp_back_y);
    XfMdiRect f = root_rect(frame);
    warp_to(xs, f.x + f.width / 2, f.y + f.height / 2);
    grab(frame, zone_cursor(xs, 0));
    t.phase = 1;
    t.side = t.corner = 0;
    t.start = t.now = {frame->x, frame->y, frame->width, frame->height};
    l.keyboard = true;
    run(xs, l);
    return 0;
  }
  return 0;
}

namespace {

intptr_t track_move(XfSystem& xs, XfWindow* part, XfWindow* frame, XfWindow* target, Mode mode, intptr_t mp2) {
  Loop l;
  l.mode = mode;
  l.frame = frame;
  l.target = target;
  l.client = frame->parent;
  l.part = part;
  Session s(xs, l);
  grab(part, zone_cursor(xs, 0));
  // Zone -1: moves ignore the zone, and zone_cursor falls back to the move cursor.
  begin(xs, l, xf_low(mp2), xf_high(mp2), -1);
  if (mode == Mode::Move) xfInvalidateRect(part, nullptr);
  run(xs, l);
  if (xf_is_live_window(xs, part)) xfInvalidateRect(part, nullptr);
  // 1 when the outline changed at all, 0 for a plain click.
  return mdi_track(xs).moved ? 1 : 0;
}

}  // namespace

intptr_t xfMdiTrackTitle(XfWindow* title, uint32_t message, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(title);
  (void)mp1;
  XfWindow* frame = xf_mdi_frame_of(title);
  if (!frame) return 0;
  XfMdiButtons& b = xf_mdi(xs).buttons;
  if (message == ZWM_SYSCOMMAND) {
    // Keyboard move: a press posted at the centre of the title (of the icon
    // when minimised) starts the loop.
    bool icon = frame->k.mdi.state == kMdiMinimised && frame->k.mdi.icon_image;
    XfWindow* at = icon ? frame->k.mdi.icon_image : title;
    XfMdiRect r = root_rect(at);
    int32_t cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    warp_to(xs, cx, cy);
    xfPostMsg(at, ZWM_LBUTTONDOWN, xf_pack(r.width / 2, r.height / 2), xf_pack(cx, cy));
    return 0;
  }
  if (message == ZWM_LBUTTONUP) {
    // A release outside the loop: the second click of a double click.
    uint32_t now = xfQueryMilliseconds(xs);
    // A second release on the same title within 500 ms maximises; the unsigned difference stays
    // right when the clock wraps.
    if (b.title_release_window == title && now - b.title_release_time < kMdiDoubleClickMs) {
      b.title_release_window = nullptr;
      xfPostMsg(frame->k.mdi.max_button, ZWM_MDIMAXIMISE, 0, 0);
    } else {
      b.title_release_window = title;
      b.title_release_time = now;
    }
    return 0;
  }
  if (message != ZWM_LBUTTONDOWN || mdi_track(xs).dragging) return 0;
  if (frame->k.mdi.state == kMdiMaximised) {
    xfMdiActivate(frame);
    return 0;
  }
  xfMdiActivate(frame);
  // The loop takes the release itself, so a double click is checked here against the release saved
  // before the loop; a click that moved does not count.
  uint32_t before = b.title_release_time;
  XfWindow* before_w = b.title_release_window;
  track_move(xs, title, frame, frame, Mode::Move, mp2);
  uint32_t now = xfQueryMilliseconds(xs);
  if (before_w == title && now - before < kMdiDoubleClickMs && !mdi_track(xs).moved) {
    b.title_release_window = nullptr;
    xfPostMsg(frame->k.mdi.max_button, ZWM_MDIMAXIMISE, 0, 0);
  } else {
    b.title_release_window = title;
    b.title_release_time = now;
  }
  return 0;
}

intptr_t xfMdiTrackIcon(XfWindow* image, uint32_t message, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(image);
  (void)mp1;
  XfWindow* frame = xf_mdi_frame_of(image);
  if (!frame || message != ZWM_LBUTTONDOWN || mdi_track(xs).dragging) return 0;
  XfWindow* holder = frame->k.mdi.icon_holder;
  if (!holder) return 0;
  xfMdiActivate(frame);
  // A click on the icon without movement opens its system menu; the release time is at least 1,
  // since 0 would make Close the second click's choice instead of Restore.
  if (track_move(xs, image, frame, holder, Mode::Icon, mp2) == 0)
    xf_mdi_open_sys_menu(frame, image, xfMdiSysMenu(frame), std::max<uint32_t>(xs.xlate.last_time, 1));
  return 0;
}
