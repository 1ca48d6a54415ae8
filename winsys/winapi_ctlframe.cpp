/*
 * Implements the control frame, a window that lays out a client and optional vertical and
 * horizontal scroll bars inside a border, whose parts are kept in the frame's k.ctl hsb, vsb and
 * client fields. WinCtlFrameRects derives the part rectangles from the style bits, and
 * WinCtlFrameLayout applies it to a window's current size. WinSetFrameScrollBars then creates,
 * moves or destroys the bars to match the style and moves the client. WinCtlFrameProc drives this:
 * ZWM_CREATE builds the bars and then the client from the creation data, ZWM_SIZE lays the parts
 * out again, scroll messages go on to the client, and bordered frames paint their own outlines.
 */
#include "winsys/winapi_ctlframe.h"

#include "winsys/xlib.h"

#include "winsys/classes.h"
#include "winsys/colours.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/paint.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/xfsys.h"

namespace {

// Null and the desktop are rejected before the window is looked at; only a live window of the
// control-frame kind passes.
bool live_ctl(XfWindow* w) { return w && w != kDesktop && xf_is_live_window(w) && w->kind == XFTYPE_CTLFRAME; }

XfWindow* make_bar(XfWindow* frame, bool vertical, const WinRect& r) {
  // The bar is a child of the frame with part id kPartVsb or kPartHsb, and it is sub-classed at
  // once with the matching frame flag, as a standard frame's bar would be.
  XfWindow* bar = xfCreateWindow(frame, kScrollBarClass, "", vertical ? 0x800003 : 0x800005, r.left, r.top,
                                 r.right - r.left, r.bottom - r.top, frame, nullptr, vertical ? kPartVsb : kPartHsb);
  WinSubclassFramePart(frame, vertical ? kFrameVertScroll : kFrameHorzScroll);
  return bar;
}

// Moves and sizes a window to {left, top, right, bottom}; an empty
// rectangle keeps one pixel.
void put(XfWindow* w, const WinRect& r) {
  // Neither size goes below 1: the rectangle {5, 5, 5, 9} moves the window to 5, 5 at 1 by 4.
  int32_t cx = r.right - r.left, cy = r.bottom - r.top;
  xfMoveSizeWindow(w, r.left, r.top, cx < 1 ? 1 : cx, cy < 1 ? 1 : cy, nullptr);
}

void outline(Display* d, Window x, GC gc, const WinRect& r, int32_t width, unsigned long pixel) {
  XSetForeground(d, gc, pixel);
  XSetLineAttributes(d, gc, static_cast<unsigned>(width), LineSolid, CapButt, JoinMiter);
  // X centres a wide line on its path, so the path is inset by half the width and shrunk by the
  // width to keep the stroke inside r. For example, r {0, 0, 100, 50} with width 2 draws at 1, 1
  // with a size of 98 by 48. A rectangle narrower than the line draws nothing.
  int32_t w = r.right - r.left - width, h = r.bottom - r.top - width;
  if (w < 0 || h < 0) return;
  XDrawRectangle(d, x, gc, r.left + width / 2, r.top + width / 2, static_cast<unsigned>(w), static_cast<unsigned>(h));
  XSetLineAttributes(d, gc, 0, LineSolid, CapButt, JoinMiter);
}

unsigned long sys_colour_pixel(XfSystem& xs, int32_t index) {
  // Stays 0 when the query does not fill it.
  uint32_t pixel = 0;
  WinQuerySysColorPixel(xs, index, &pixel);
  return pixel;
}

void paint(XfWindow* w) {
  XfSystem& xs = xf_of(w);
  Display* d = xs.conn.display;
  const uint32_t style = w->style;
  // These are the side and top insets WinCtlFrameRects takes for a plain border.
  const int32_t b = WinQuerySysValue(0x806), h = WinQuerySysValue(0x807);
  if (d) {
    GC gc = xf_scratch_gc(xs);
    if (style & kCtlPlainBorder) {
      outline(d, w->xwin, gc, {0, 0, w->width, w->height}, b, sys_colour_pixel(xs, 2));
    } else {
      XfWindow* hsb = w->k.ctl.hsb;
      XfWindow* vsb = w->k.ctl.vsb;
      // The outer white outline is left out only when both bars are present.
      if (!(hsb && vsb)) outline(d, w->xwin, gc, {0, 0, w->width, w->height}, b, WhitePixel(d, xs.conn.screen));
      if (XfWindow* c = w->k.ctl.client) {
        WinRect r{c->x, c->y, c->x + c->width, c->y + c->height};
        // Two nested outlines around the client, in colours 3 and 2, are shifted against each
        // other by one border width on each axis.
        outline(d, w->xwin, gc, {r.left - b, r.top - h, r.right + 2 * b, r.bottom + 2 * h}, b, sys_colour_pixel(xs, 3));
        outline(d, w->xwin, gc, {r.left - 2 * b, r.top - 2 * h, r.right + b, r.bottom + h}, b, sys_colour_pixel(xs, 2));
      }
    }
  }
  // The window is validated whether or not anything was drawn, also without a display.
  xfValidateWindow(w);
}

}  // namespace

// A plain border insets all four sides and ignores the scroll bits. Otherwise a sunken border
// insets left and top, and right and bottom only where no bar takes that side. Each bar runs to
// the outer edges of rect and stops short of the corner the other bar holds. Rectangles that are
// not wanted stay {0, 0, 0, 0}. For example, rect {0, 0, 200, 100} with both bars, no sunken
// border and 16 for both thicknesses gives a client of {0, 0, 184, 84}, a vertical bar of {184, 0,
// 200, 84} and a horizontal bar of {0, 84, 184, 100}.
void WinCtlFrameRects(const WinRect* rect, uint32_t style, WinRect* client, WinRect* vertical, WinRect* horizontal) {
  WinRect c = *rect, v{0, 0, 0, 0}, hz{0, 0, 0, 0};
  if (style & kCtlPlainBorder) {
    c.left += WinQuerySysValue(0x806);
    c.right -= WinQuerySysValue(0x806);
    c.top += WinQuerySysValue(0x807);
    c.bottom -= WinQuerySysValue(0x807);
  } else {
    const bool sunken = style & kCtlSunkenBorder;
    const bool hs = style & kCtlHorzScroll, vs = style & kCtlVertScroll;
    if (sunken) {
      c.left += WinQuerySysValue(0x808);
      c.top += WinQuerySysValue(0x809);
    }
    if (hs) {
      c.bottom -= WinQuerySysValue(0x200);
      hz = {0, c.bottom, rect->right - (vs ? WinQuerySysValue(0x400) : 0), rect->bottom};
    } else if (sunken) {
      c.bottom -= WinQuerySysValue(0x809);
    }
    if (vs) {
      c.right -= WinQuerySysValue(0x400);
      v = {c.right, 0, rect->right, rect->bottom - (hs ? WinQuerySysValue(0x200) : 0)};
    } else if (sunken) {
      c.right -= WinQuerySysValue(0x808);
    }
  }
  if (client) *client = c;
  if (vertical) *vertical = v;
  if (horizontal) *horizontal = hz;
}

void WinCtlFrameLayout(XfWindow* window, uint32_t style, WinRect* client, WinRect* vertical, WinRect* horizontal) {
  // A null window lays out the empty rectangle {0, 0, 0, 0}.
  WinRect r{0, 0, window ? window->width : 0, window ? window->height : 0};
  WinCtlFrameRects(&r, style, client, vertical, horizontal);
}

int WinSetFrameScrollBars(XfWindow* frame, uint32_t bits) {
  if (!live_ctl(frame)) return 0;
  // Only the two scroll bits are cleared first; every bit passed in is ORed into the style.
  frame->style = (frame->style & ~(kCtlHorzScroll | kCtlVertScroll)) | bits;
  WinRect c{}, v{}, h{};
  WinCtlFrameLayout(frame, frame->style, &c, &v, &h);
  struct Bar {
    uint32_t bit;
    bool vertical;
    const WinRect& rect;
  } bars[] = {{kCtlVertScroll, true, v}, {kCtlHorzScroll, false, h}};
  // An unwanted bar is destroyed, a wanted but missing one is created at its rectangle, and an
  // existing one is moved there; the client is moved afterwards.
  for (const Bar& b : bars) {
    XfWindow* bar = b.vertical ? frame->k.ctl.vsb : frame->k.ctl.hsb;
    bool want = frame->style & b.bit;
    if (!want) {
      if (bar) xfDestroyWindow(bar);
    } else if (!bar) {
      make_bar(frame, b.vertical, b.rect);
    } else {
      put(bar, b.rect);
    }
  }
  if (XfWindow* client = frame->k.ctl.client) put(client, c);
  return 1;
}

intptr_t WinCtlFrameProc(XfWindow* window, uint32_t number, intptr_t mp1, intptr_t mp2) {
  if (number >= kMouseFirst && number <= kMouseLast) {
    // Every mouse message goes through WinPartMouse toward the client, with hit value 18 and no
    // previous procedure, and answers 0.
    WinPartMouse(window, WinQueryFrameClient(window), number, mp1, mp2, 18, nullptr);
    return 0;
  }
  switch (number) {
    case ZWM_FRAME_IGNORED:
      return 0;
    case ZWM_CREATE: {
      if (!live_ctl(window)) return 0;
      auto* data = static_cast<WinFrameCreateData*>(WinCreateParams(xf_of(window)));
      // The creation data counts only when its size field is 16; its style then replaces the
      // window's before the layout is taken.
      if (data && data->size == 16) window->style = data->style;
      WinRect c{}, v{}, h{};
      WinCtlFrameLayout(window, window->style, &c, &v, &h);
      if (window->style & kCtlVertScroll) make_bar(window, true, v);
      if (window->style & kCtlHorzScroll) make_bar(window, false, h);
      const char* cls = data && data->size == 16 ? data->class_name : nullptr;
      // The frame's creation parameters are swapped for the data's create_data while the client is
      // created, so the client's own ZWM_CREATE reads its data, and they are restored afterwards.
      // Without valid data the client class is null.
      void* saved = WinCreateParams(xf_of(window));
      WinSetCreateParams(xf_of(window), data && data->size == 16 ? data->create_data : nullptr);
      xfCreateWindow(window, cls, "", 0x800005, c.left, c.top, c.right - c.left, c.bottom - c.top, window, nullptr,
                     kPartClient);
      WinSetCreateParams(xf_of(window), saved);
      return 0;
    }
    case ZWM_SIZE:
      // The current scroll bits are passed back unchanged, so this only re-lays out the bars and
      // client for the new size.
      WinSetFrameScrollBars(window, window->style & (kCtlHorzScroll | kCtlVertScroll));
      return 0;
    case ZWM_VSCROLL:
    case ZWM_HSCROLL:
      // Scroll notices from the bars are sent on to the client.
      if (live_ctl(window) && window->k.ctl.client) xfSendMsg(window->k.ctl.client, number, mp1, mp2);
      return 0;
    case ZWM_PAINT:
      // Only frames with a plain or sunken border are painted here; all others take default
      // processing.
      if (window->style & (kCtlPlainBorder | kCtlSunkenBorder)) {
        paint(window);
        return 0;
      }
      return xfDefWindowProc(window, number, mp1, mp2);
    default:
      return xfDefWindowProc(window, number, mp1, mp2);
  }
}
