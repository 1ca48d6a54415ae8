/*
 * Keeps each window's pending update region as one inclusive bounding box, turns queued paint
 * messages into immediate paint calls, and supplies the procedures for buttons, static text,
 * frames and control frames. Invalidating grows the box and posts a paint message. Painting now
 * first drains the pending X events, then pulls every paint for the window out of the paint queue
 * into its box, and sends one paint carrying the first message's parameters. Paint handlers
 * validate the window, which clears the box, so the next invalidation starts a new one. All
 * drawing here shares one scratch GC that is created on first use.
 */
#include "winsys/paint.h"

#include <time.h>
#include "winsys/xlib.h"

#include <cstdlib>
#include <cstring>

#include "base/mem.h"
#include "winsys/app_port.h"
#include "winsys/caret.h"
#include "winsys/ctl_draw_x.h"
#include "winsys/focus.h"
#include "winsys/fonts.h"
#include "winsys/frame_sysmenu.h"
#include "winsys/menu.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/peer.h"
#include "winsys/selection.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/x_event_codes.h"
#include "winsys/xevents.h"
#include "winsys/xfsys.h"
#include "winsys/xinit.h"
#include "winsys/xinit_x.h"
#include "winsys/xwindows.h"

// ----- update regions -----

void xfAddUpdateRect(XfWindow* window, int32_t x, int32_t y, int32_t width, int32_t height, XfWindow* target) {
  // The box belongs to target when one is given, else to window; the desktop never keeps one.
  XfWindow* w = target ? target : window;
  if (!w || w == kDesktop) return;
  XfUpdateRegion& u = w->update;
  // Stored edges are inclusive: x 10 with width 5 gives left 10 and right 14.
  int32_t right = x + width - 1, bottom = y + height - 1;
  // An invalid box is replaced outright rather than merged with its stale edges.
  if (!u.valid) {
    u = XfUpdateRegion{true, y, bottom, x, right};
    return;
  }
  // Otherwise the box grows to the union: a box spanning 10..14 joined with x 20, width 5 becomes
  // 10..24.
  if (x < u.left) u.left = x;
  if (y < u.top) u.top = y;
  if (right > u.right) u.right = right;
  if (bottom > u.bottom) u.bottom = bottom;
}

void xfAddUpdateRectPacked(XfWindow* window, intptr_t mp1, intptr_t mp2, XfWindow* target) {
  // mp1 packs x in its low half and y in its high half; mp2 packs width and height the same way.
  // This is the layout xfInvalidateRect posts.
  xfAddUpdateRect(window, xf_low(mp1), xf_high(mp1), xf_low(mp2), xf_high(mp2), target);
}

void xfInvalidateRect(XfWindow* window, const XfRectLTRB* rect) {
  if (!window || window == kDesktop) return;
  // With no rectangle the whole window is used, from 0,0 to width,height with exclusive right and
  // bottom.
  XfRectLTRB r = rect ? *rect : XfRectLTRB{0, 0, window->width, window->height};
  int32_t w = r.right - r.left, h = r.bottom - r.top;
  // The region is grown now, so a paint done before the posted message is handled already covers
  // this area.
  xfAddUpdateRect(window, r.left, r.top, w, h, nullptr);
  // xfPostMsg routes paints to the paint queue, where the get call merges them per window.
  xfPostMsg(window, ZWM_PAINT, xf_pack(r.left, r.top), xf_pack(w, h));
}

void xfValidateWindow(XfWindow* window) {
  // Only the flag is cleared; the old edges stay but are ignored until the next add replaces them.
  if (window && window != kDesktop) window->update.valid = false;
}

void xfQueryUpdateRect(XfWindow* window, XfRectLTRB* out) {
  *out = XfRectLTRB{0, 0, 0, 0};
  // The result is an empty rectangle when nothing is pending. Otherwise the inclusive edges become
  // an exclusive right and bottom: right 14 is reported as 15.
  if (!window || window == kDesktop || !window->update.valid) return;
  const XfUpdateRegion& u = window->update;
  *out = XfRectLTRB{u.left, u.top, u.right + 1, u.bottom + 1};
}

// Reports the same rectangle, in the order left, bottom, right, top.
void xfQueryUpdateBounds(XfWindow* window, int32_t out[4]) {
  XfRectLTRB r{};
  xfQueryUpdateRect(window, &r);
  out[0] = r.left;
  out[1] = r.bottom;
  out[2] = r.right;
  out[3] = r.top;
}

// With no pending region the whole window is reported, not an empty box. The window must not be
// null.
void xfQueryUpdateBox(XfWindow* window, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  const XfUpdateRegion& u = window->update;
  if (!u.valid) {
    *x = *y = 0;
    *width = window->width;
    *height = window->height;
    return;
  }
  *x = u.left;
  *y = u.top;
  *width = u.right - u.left + 1;
  *height = u.bottom - u.top + 1;
}

void xfMergeRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t* x2, int32_t* y2, int32_t* w2, int32_t* h2) {
  // Unions the first rectangle into the second in place, with exclusive far edges: 0,0,10,10
  // merged with 5,5,10,10 gives 0,0,15,15.
  int32_t right = x + w > *x2 + *w2 ? x + w : *x2 + *w2;
  int32_t bottom = y + h > *y2 + *h2 ? y + h : *y2 + *h2;
  int32_t left = x < *x2 ? x : *x2;
  int32_t top = y < *y2 ? y : *y2;
  *x2 = left;
  *y2 = top;
  *w2 = right - left;
  *h2 = bottom - top;
}

// ----- painting now -----

void xfPumpXEvents(XfSystem& xs) {
  // Translates every pending X event, so their paints reach the paint queue before it is read.
  while (xf_pump_one_event(xs)) {
  }
}

intptr_t xf_send_paint(XfWindow* window, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(window);
  // The caret is hidden around the paint so the drawing does not cover it. This happens only when
  // the caret is showing (hide count zero) and the window is enabled.
  bool caret_on = window->caret.hide == 0 && xfIsWindowEnabled(window);
  if (caret_on) xfHideCaret(window);
  intptr_t r = xfSendMsg(window, ZWM_PAINT, mp1, mp2);
  // The paint may destroy the window, so the caret is shown again only if the window is still
  // live.
  if (caret_on && xf_is_live_window(xs, window)) xfShowCaret(window);
  return r;
}

namespace {

// Takes every paint of the window out of the paint queue into its update
// region; true with the first one's parameters when there was one.
bool take_paints(XfWindow* window, intptr_t* mp1, intptr_t* mp2) {
  bool found = false;
  XfSystem& xs = xf_of(window);
  XfMsgQueue* q = xf_paint_queue(xs);
  // next is read before the node can be freed, so unlinking does not break the walk.
  for (XfQueueNode* n = q->head; n;) {
    XfQueueNode* next = n->next;
    auto* m = static_cast<XfMessage*>(n->value);
    // Paints for other windows, and messages that are not paints, stay in the queue in their
    // order.
    if (m->number == ZWM_PAINT && m->window == window) {
      if (!found) {
        *mp1 = m->mp1;
        *mp2 = m->mp2;
        found = true;
      }
      // Every matched paint, the first included, widens the update region, so the single paint
      // that is sent covers them all.
      xfAddUpdateRectPacked(window, m->mp1, m->mp2, nullptr);
      // The node goes; the record returns to the pool.
      if (n->prev)
        n->prev->next = n->next;
      else
        q->head = n->next;
      if (n->next)
        n->next->prev = n->prev;
      else
        q->tail = n->prev;
      --q->count;
      mem_free(n);
      xfFreeMsg(xs, m);
    }
    n = next;
  }
  return found;
}

void paint_children(XfWindow* window) {
  // Only direct children are visited. A grandchild is painted only when its parent is a group box
  // or a frame kind that xfUpdateWindow walks.
  for (XfWindow* c = window->first_child; c; c = c->next_sibling) xfUpdateWindow(c);
}

}  // namespace

int xfPaintNow(XfWindow* window) {
  // X events are pumped first, so paints still waiting on the connection are merged as well.
  xfPumpXEvents(xf_of(window));
  intptr_t mp1 = 0, mp2 = 0;
  // Nothing is sent when no paint was queued, even if the update region is valid. The result is 1
  // either way.
  if (take_paints(window, &mp1, &mp2)) xf_send_paint(window, mp1, mp2);
  return 1;
}

int xfUpdateWindow(XfWindow* window) {
  if (!window || window == kDesktop) return 0;
  // Frames are painted through their parts; the frame window itself gets no paint here.
  switch (window->kind) {
    case XFTYPE_GROUPBOX:
      xfPaintNow(window);
      paint_children(window);
      break;
    case XFTYPE_CTLFRAME:
      // A control frame paints its client and the client's children, then its scroll bars.
      if (XfWindow* c = window->k.ctl.client) {
        xfPaintNow(c);
        paint_children(c);
      }
      if (window->k.ctl.hsb) xfPaintNow(window->k.ctl.hsb);
      if (window->k.ctl.vsb) xfPaintNow(window->k.ctl.vsb);
      break;
    case XFTYPE_STDFRAME: {
      const XfFrameWords& f = window->k.frame;
      if (f.client) {
        xfPaintNow(f.client);
        paint_children(f.client);
      }
      if (f.menubar) xfPaintNow(f.menubar);
      if (f.hsb) xfPaintNow(f.hsb);
      if (f.vsb) xfPaintNow(f.vsb);
      break;
    }
    default:
      xfPaintNow(window);
      break;
  }
  return 1;
}

int xfPaintAllNow(XfSystem& xs) {
  xfPumpXEvents(xs);
  // Each pass paints the window named by the first paint left in the queue. take_paints removes
  // all of that window's paints, so the loop ends once no paint is queued.
  for (;;) {
    XfWindow* window = nullptr;
    for (XfQueueNode* n = xf_paint_queue(xs)->head; n && !window; n = n->next) {
      auto* m = static_cast<XfMessage*>(n->value);
      if (m->number == ZWM_PAINT) window = m->window;
    }
    if (!window) return 1;
    intptr_t mp1 = 0, mp2 = 0;
    take_paints(window, &mp1, &mp2);
    if (window) xf_send_paint(window, mp1, mp2);
  }
}

// ----- drawing helpers -----

GC xf_scratch_gc(XfSystem& xs) {
  XfSystem& s = xs;
  // Created on first use against the root window and then kept. It stays null when there is no
  // display, which callers test.
  if (!s.scratch_gc && s.conn.display) s.scratch_gc = XCreateGC(s.conn.display, s.conn.root, 0, nullptr);
  return s.scratch_gc;
}

namespace {

void fill_window(XfSystem& xs, XfWindow* w, unsigned long pixel) {
  Display* d = xs.conn.display;
  GC gc = xf_scratch_gc(xs);
  if (!d || !gc) return;
  XSetForeground(d, gc, pixel);
  // X takes unsigned extents, so a zero or negative size is drawn as one pixel.
  XFillRectangle(d, w->xwin, gc, 0, 0, static_cast<unsigned>(w->width > 0 ? w->width : 1),
                 static_cast<unsigned>(w->height > 0 ? w->height : 1));
}

void set_text_split(XfWindow* w, const char* text) {
  // The old text and mnemonic are dropped first, so a null text leaves the window with none.
  mem_free(w->text);
  w->text = nullptr;
  w->text_capacity = 0;
  w->k.button.mnemonic = 0;
  if (!text) return;
  size_t n = std::strlen(text) + 1;
  w->text = static_cast<char*>(mem_alloc(n));
  if (!w->text) dynarray_out_of_memory();
  w->text_capacity = static_cast<int32_t>(n);
  char mnemonic = 0;
  // The stored text is the caption with its mnemonic marker split out, in a buffer sized to the
  // input including its terminator.
  xfSplitMnemonicText(text, w->text, &mnemonic, nullptr, nullptr, nullptr, static_cast<int32_t>(n), 0);
  w->k.button.mnemonic = mnemonic;
}

// mp1 is the FontAttrs of the font (the caller's record): the window keeps
// the X font record it names. A description whose font could not be opened
// leaves the font the window has, or its caption would vanish.
void set_font(XfWindow* w, intptr_t mp1, intptr_t mp2) {
  if (mp1) {
    if (XfFont* f = reinterpret_cast<const FontAttrs*>(mp1)->font) w->font = f;
  }
  // A nonzero mp2 asks for a redraw.
  if (mp2) xfInvalidateRect(w, nullptr);
}

void post_command(XfWindow* button, intptr_t notification = 1) {
  // The parent gets a command with mp1 set to the button's id and mp2 holding the notification in
  // its high 16 bits (1 for a click, 2 for a double click).
  xfPostMsg(button->parent, ZWM_COMMAND, static_cast<intptr_t>(button->id), notification << 16);
}

// The click of a push button pressed with this press message (its time and
// root position ride in mp2) is a plain click or the second of a double
// click, timed as the editor times its own mouse clicks.
intptr_t click_notification(XfSystem& xs, XfWindow* w, intptr_t press_mp2) {
  // Only push buttons report double clicks.
  if (w->kind != XFTYPE_PUSHBUTTON) return 1;
  const uint16_t setting = evt_last_event(xs).double_click_time;
  // A double-click time carried by the last event overrides the system value when it is nonzero.
  const auto limit = setting ? uint32_t{setting} : static_cast<uint32_t>(xfQuerySysValue(nullptr, kSysDoubleClickTime));
  // The press's mp2 carries its root x and y in its halves, and xf_mouse_time reads the press time
  // from it.
  return xf_button_click_notification(&xs.last_click, w, xf_mouse_time(press_mp2), xf_low(press_mp2),
                                      xf_high(press_mp2), limit, xfQuerySysValue(nullptr, kSysDoubleClickCx),
                                      xfQuerySysValue(nullptr, kSysDoubleClickCy));
}

void sleep_ms(long ms) {
  // Splits milliseconds into seconds and nanoseconds: 1500 gives 1 s and 500000000 ns.
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

// The press of a button with the mouse: a command only when the button is
// released with the pointer inside.
void button_mouse_loop(XfSystem& xs, XfWindow* w, intptr_t press_mp2) {
  // Pressed before the focus comes: a radio button taking the focus from
  // this press is chosen by its release, not a second time by the focus.
  w->k.button.pressed = true;
  // Capture keeps the button-up and crossing messages coming to this window while the pointer is
  // elsewhere.
  xfSetFocus(w);
  xfSetCapture(w);
  xfInvalidateRect(w, nullptr);
  bool inside = true;
  XfMessage m;
  for (;;) {
    // A failed get or a character message ends the press without a command.
    if (!xfGetMsg(&m, nullptr, 0, 0) || m.number == ZWM_CHAR) break;
    if (m.number == ZWM_POINTERENTER) {
      inside = true;
      // Face letters: 'p' draws the pressed face, 'n' the normal one.
      xfPaintButtonFace(xs, w, nullptr, 'p');
    } else if (m.number == ZWM_POINTERLEAVE) {
      inside = false;
      xfPaintButtonFace(xs, w, nullptr, 'n');
    } else if (m.number == ZWM_LBUTTONUP) {
      if (inside) post_command(w, click_notification(xs, w, press_mp2));
      break;
    } else {
      // Anything else, paints included, is handled as usual while the button is held.
      xfDispatchMsg(&m);
    }
    // Returns before the cleanup below, which would otherwise touch a destroyed window.
    if (!xf_is_live_window(xs, w)) return;  // destroyed by what was dispatched
  }
  // Reached after a release, a character or a failed get.
  xfReleaseCapture(w);
  xfInvalidateRect(w, nullptr);
  w->k.button.pressed = false;
}

}  // namespace

// ----- procedures -----

int32_t xf_button_click_notification(XfButtonClick* last, const XfWindow* w, uint32_t time, int32_t x, int32_t y,
                                     uint32_t limit, int32_t cx, int32_t cy) {
  // X times wrap; a press stamped before the previous one is never quick,
  // and one without a time (not from the server) never doubles.
  const int64_t since = static_cast<int32_t>(time - last->time);
  // A double click needs the same window, a nonzero time, a gap of 0..limit ms, and movement
  // within cx and cy. With limit 500, times 1000 then 1300 qualify; 1000 then 1600 do not. Because
  // the gap is taken from a wrapped 32-bit difference, 0xFFFFFFFE followed by 5 gives a gap of 7.
  const bool dbl = last->window == w && time != 0 && since >= 0 && since <= int64_t{limit} &&
                   std::abs(x - last->x) <= cx && std::abs(y - last->y) <= cy;
  // After a double click the next click starts afresh.
  *last = dbl ? XfButtonClick{} : XfButtonClick{w, time, x, y};
  return dbl ? 2 : 1;
}

intptr_t xfDefWindowProc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t) {
  // The system command's result is returned; every other message answers 0.
  if (message == ZWM_SYSCOMMAND) return xfFrameSysCommand(window, static_cast<uint32_t>(mp1));
  if (message == ZWM_SETPOINTER) xfSetPointer(window, xfQuerySysPointer(window, 1));
  // The default paint only validates, so a window without its own painting does not keep a region
  // pending.
  if (message == ZWM_PAINT) xfValidateWindow(window);
  return 0;
}

intptr_t xfClientAreaProc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2) {
  // Client areas behave exactly as the default procedure.
  return xfDefWindowProc(window, message, mp1, mp2);
}

// Answers 0 to every message and does nothing.
intptr_t xfNullProc(XfWindow*, uint32_t, intptr_t, intptr_t) { return 0; }

intptr_t xfButtonProc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(window);
  XfButtonWords& b = window->k.button;
  switch (message) {
    case ZWM_KILLFOCUS:
      // The window is invalidated before the flag changes; the repaint comes later and sees the
      // cleared flag.
      xfInvalidateRect(window, nullptr);
      b.has_focus = false;
      break;
    case ZWM_SETFOCUS:
      // A disabled button ignores focus: no command, no redraw, and the flag stays unchanged.
      if (!window->enabled) break;
      // Focus from the keyboard chooses an unchosen radio button; a mouse
      // press chooses it on release, with one click.
      if (window->kind == XFTYPE_RADIOBUTTON && b.check == 0 && !b.pressed) post_command(window);
      xfInvalidateRect(window, nullptr);
      b.has_focus = true;
      break;
    case ZWM_BTNSETCHECK:
      // The stored check uses its own numbering: mp1 1 stores 2, mp1 2 stores 1, and anything else
      // stores 0. BTNQUERYCHECK maps it back, so setting 1 and then querying answers 1.
      b.check = mp1 == 1 ? 2 : (mp1 == 2 ? 1 : 0);
      xfInvalidateRect(window, nullptr);
      break;
    case ZWM_BTNQUERYCHECK:
      return b.check == 2 ? 1 : (b.check == 1 ? 2 : 0);
    case ZWM_BTNSETDEFAULT:
      // Any nonzero low word of mp1 sets style 8; otherwise the style becomes 0.
      window->style = (mp1 & 0xFFFF) ? 8 : 0;
      xfInvalidateRect(window, nullptr);
      break;
    case ZWM_SETTEXT:
      // mp2 holds the new text, or null.
      set_text_split(window, reinterpret_cast<const char*>(mp2));
      xfInvalidateRect(window, nullptr);
      break;
    case ZWM_SETFONT:
      set_font(window, mp1, mp2);
      break;
    case ZWM_SETPOINTER:
      xfSetPointer(window, xfQuerySysPointer(window, 1));
      break;
    case ZWM_PAINT:
      xfPaintButtonFace(xs, window, nullptr, b.pressed ? 'p' : 'n');
      xfValidateWindow(window);
      break;
    case ZWM_CHAR: {
      unsigned long keysym = xf_key_keysym(mp1);
      // Only space and Return press an enabled button from the keyboard.
      if (!window->enabled || (keysym != XK_space && keysym != XK_Return)) break;
      b.pressed = true;
      xfPaintButtonFace(xs, window, nullptr, 'p');
      // Flushed so the pressed face is visible during the 200 ms pause before the normal face
      // returns.
      if (Display* d = xs.conn.display) XFlush(d);
      sleep_ms(200);
      xfPaintButtonFace(xs, window, nullptr, 'n');
      xs.last_click = XfButtonClick{};  // a key between two clicks parts them
      post_command(window);
      b.pressed = false;
      break;
    }
    case ZWM_LBUTTONDOWN:
      // The press runs its own loop until release; mp2 carries the press's time and root position.
      if (window->enabled) button_mouse_loop(xs, window, mp2);
      break;
    default:
      break;
  }
  return 0;
}

intptr_t xfStaticProc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2) {
  switch (message) {
    case ZWM_SETFONT:
      set_font(window, mp1, mp2);
      break;
    case ZWM_SETTEXT:
      set_text_split(window, reinterpret_cast<const char*>(mp2));
      xfInvalidateRect(window, nullptr);
      break;
    case ZWM_SETPOINTER:
      xfSetPointer(window, xfQuerySysPointer(window, 1));
      break;
    case ZWM_PAINT:
      // Static windows paint as group boxes, which also validates them.
      xfPaintGroupBox(window, nullptr);
      break;
    default:
      break;
  }
  return 0;
}

namespace {

void relayout_menu(XfWindow* frame) {
  // Lays the menu bar out to the frame's width, when the frame has a menu bar.
  XfWindow* bar = frame->k.frame.menubar;
  if (bar) xfLayoutFrameMenuBar(bar, frame->width);
}

}  // namespace

intptr_t xfFrameProc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2) {
  switch (message) {
    case ZWM_WMDELETE:
      // A close request from the window manager is sent to the client as ZWM_CLOSE.
      xfSendMsg(window->k.frame.client, ZWM_CLOSE, 0, 0);
      app_set_other_key_flag(xf_of(window), true);
      break;
    case ZWM_SETPOINTER:
      xfSetPointer(window, xfQuerySysPointer(window, 1));
      break;
    case ZWM_SIZE:
      // The frame is measured first, then its parts are laid out at the new size.
      xfMeasureFrame(window, true);
      xfLayoutFrame(window);
      break;
    case ZWM_MOVE:
      xfMeasureFrame(window, true);
      // The client is told of the move with zero parameters.
      xfSendMsg(window->k.frame.client, ZWM_MOVE, 0, 0);
      relayout_menu(window);
      break;
    case ZWM_PAINT:
      xfValidateWindow(window);
      break;
    case ZWM_MAPPED:
      // A frame whose shown value is 2 is unmapped again when the map notice arrives. Otherwise it
      // is measured and its menu bar laid out.
      if (window->shown == 2) {
        xfUnmapWindow(window);
      } else {
        xfMeasureFrame(window, true);
        relayout_menu(window);
      }
      break;
    case ZWM_SELECTIONREQUEST: {
      const XfTranslate& t = xf_of(window).xlate;
      // The selection and target come from the translation state; mp1 is the requestor window and
      // mp2 an atom.
      xfServeSelection(window, t.pending_selection, static_cast<Window>(mp1), t.pending_target, static_cast<Atom>(mp2));
      break;
    }
    case ZWM_TAKEFOCUS:
      if (window->shown != 2) xfTakeInputFocus(window);
      break;
    case ZWM_SELECTIONLOST:
      // A zero mp1 stands for PRIMARY.
      xf_sel_lost(xf_of(window), mp1 ? static_cast<Atom>(mp1) : XA_PRIMARY);
      break;
    case ZWM_TCSELECTIONLOST:
      peer_selection_lost(xf_of(window));
      break;
    case ZWM_PEERLISTREQUEST:
      peer_send_list(window, static_cast<Window>(mp1), static_cast<Atom>(mp2));
      break;
    case ZWM_TCDATABUFFERCHANGED:
      peer_read_list(window);
      break;
    default:
      break;
  }
  return 0;
}

intptr_t xfCtlFrameHook(XfWindow* window, uint32_t message, intptr_t, intptr_t) {
  XfSystem& xs = xf_of(window);
  if (message == ZWM_SETPOINTER) xfSetPointer(window, xfQuerySysPointer(window, 1));
  // Control frames fill the whole window with the dialog colour and do not validate.
  if (message == ZWM_PAINT) fill_window(xs, window, xs.values.dialog);
  return 0;
}

void xfPaintGroupBox(XfWindow* window, XfWindow* source) {
  XfSystem& xs = xf_of(window);
  XfWindow* src = source ? source : window;
  Display* d = xs.conn.display;
  GC gc = xf_scratch_gc(xs);
  // Without a display or GC nothing is drawn, but the window is still validated below.
  if (d && gc) {
    const XfUpdateRegion& u = window->update;
    if (u.valid) {
      // When a region is pending, its inclusive box clips the drawing, converted to X's 16-bit
      // rectangle fields.
      XRectangle clip{static_cast<short>(u.left), static_cast<short>(u.top),
                      static_cast<unsigned short>(u.right - u.left + 1),
                      static_cast<unsigned short>(u.bottom - u.top + 1)};
      XSetClipRectangles(d, gc, 0, 0, &clip, 1, Unsorted);
    }
    fill_window(xs, window, window->bg);
    // The groove runs through the middle of the caption's line.
    const auto* font = static_cast<const XfFont*>(src->font);
    const char* caption = src->text && *src->text ? src->text : nullptr;
    const int a = font && font->fs ? font->fs->ascent : 0, de = font && font->fs ? font->fs->descent : 0;
    // mid is half the caption line's height: ascent 12 and descent 4 give mid 8.
    const int right = window->width - 1, bottom = window->height - 1, mid = (a + de) / 2;
    // For a disabled source the lines and caption are drawn through a 50 grey stipple.
    if (!src->enabled) xfSetGreyStipple(xs, gc, 50);
    // Each edge gets a light line and a dark line one pixel apart, which draws an etched groove.
    XSetForeground(d, gc, window->light);
    xfDrawLine(xs, d, window->xwin, gc, 0, mid, right, mid);
    xfDrawLine(xs, d, window->xwin, gc, 0, mid, 0, bottom);
    xfDrawLine(xs, d, window->xwin, gc, 1, bottom - 1, right - 1, bottom - 1);
    xfDrawLine(xs, d, window->xwin, gc, right - 1, bottom - 1, right - 1, mid + 1);
    XSetForeground(d, gc, window->dark);
    xfDrawLine(xs, d, window->xwin, gc, 1, mid + 1, right - 1, mid + 1);
    xfDrawLine(xs, d, window->xwin, gc, 1, mid + 1, 1, bottom - 1);
    xfDrawLine(xs, d, window->xwin, gc, 0, bottom, right, bottom);
    xfDrawLine(xs, d, window->xwin, gc, right, bottom, right, mid);
    if (caption && font && font->fs) {
      const int width = XTextWidth(font->fs, caption, static_cast<int>(std::strlen(caption)));
      XSetForeground(d, gc, window->bg);
      // The caption's background covers the groove from x 8, four pixels wider than the text; the
      // text itself starts at x 10.
      XFillRectangle(d, window->xwin, gc, 8, 0, static_cast<unsigned>(width + 4), static_cast<unsigned>(a + de));
      XSetForeground(d, gc, window->fg);
      xfDrawLabel(xs, window->xwin, gc, font, caption, src->k.button.mnemonic, 10, a, width + 4, a + de, false, 0, 0);
    }
    // The shared GC is reset to solid fill with no clip for later users.
    XSetFillStyle(d, gc, FillSolid);
    XSetClipMask(d, gc, kXNone);
  }
  xfValidateWindow(window);
}

void xfRepaintCtlFrame(XfWindow* window) {
  XfSystem& xs = xf_of(window);
  if (!window || window->kind != XFTYPE_CTLFRAME) return;
  // The whole frame is invalidated and cleared on the server before its parts are painted.
  xfInvalidateRect(window, nullptr);
  if (Display* d = xs.conn.display) XClearWindow(d, window->xwin);
  xfUpdateWindow(window);
  XfCtlFrameWords& c = window->k.ctl;
  // The client is only invalidated and paints later from the queue, while each scroll bar is
  // painted at once.
  if (c.client) xfInvalidateRect(c.client, nullptr);
  for (XfWindow* bar : {c.hsb, c.vsb}) {
    if (!bar) continue;
    xfInvalidateRect(bar, nullptr);
    xfUpdateWindow(bar);
  }
}
