#include "winsys/session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "winsys/present_x.h"
#include "winsys/xfont.h"
#include "winsys/xfsys.h"

bool xf_connected() { return xf_display() != nullptr; }

int32_t xf_screen_width() {
  Display* d = xf_display();
  return d ? DisplayWidth(d, DefaultScreen(d)) : 1024;
}

int32_t xf_screen_height() {
  Display* d = xf_display();
  return d ? DisplayHeight(d, DefaultScreen(d)) : 768;
}

XfWindow* xf_main_window() { return xf().main_window; }

bool xf_events_can_arrive() { return xf().events.pending != nullptr; }

XfIdleWait xf_replace_idle_wait(XfIdleWait wait) {
  XfIdleWait was = xf().events.wait;
  xf().events.wait = wait;
  return was;
}

const XfFont* xf_label_font() {
  auto* f = static_cast<const XfFont*>(xf().values.label_font);
  return f ? f : xf_ps_default_font();
}

unsigned long xf_dialog_pixel() { return xf().values.dialog; }

bool xf_font_extent(const XfFont* font, int32_t* ascent, int32_t* descent) {
  if (!font || !font->fs) return false;
  *ascent = font->fs->ascent;
  *descent = font->fs->descent;
  return true;
}

void xfSetInitialIconic(XfWindow* frame, int32_t icon_x, int32_t icon_y) {
  Display* d = xf_display();
  if (!d || !frame) return;
  XWMHints* hints = XGetWMHints(d, frame->xwin);
  if (!hints) hints = XAllocWMHints();
  if (!hints) return;
  hints->flags |= StateHint | IconPositionHint;
  hints->initial_state = IconicState;
  hints->icon_x = icon_x;
  hints->icon_y = icon_y;
  XSetWMHints(d, frame->xwin, hints);
  XFree(hints);
}

void xfSetClassHint(XfWindow* window, const char* name, const char* res_class) {
  Display* d = xf_display();
  if (!d || !window) return;
  XClassHint hint{const_cast<char*>(name), const_cast<char*>(res_class)};
  XSetClassHint(d, window->xwin, &hint);
  XFlush(d);
}

bool xfQueryScreenPointer(int32_t* x, int32_t* y) {
  *x = *y = 0;
  Display* d = xf_display();
  if (!d) return false;
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
  *x = rx, *y = ry;
  return true;
}

void xfRoundTrip() {
  if (Display* d = xf_display()) XSync(d, False);
}

// ----- plain painting -----

namespace {

// The connection and GC of a canvas; none without a server.
struct Pen {
  Display* d;
  GC gc;
  Drawable w;
  explicit operator bool() const { return d && gc && w; }
};

Pen pen_of(XfWindow* window, unsigned long pixel) {
  Display* d = xf_display();
  GC gc = d ? xfControlGc() : nullptr;
  Pen p{d, gc, window ? window->xwin : 0};
  if (p) XSetForeground(d, gc, pixel);
  return p;
}

}  // namespace

bool xfCanvasBegin(XfWindow* window) {
  Display* d = xf_display();
  GC gc = d ? xfControlGc() : nullptr;
  if (!gc || !window) return false;
  xfBeginGcPaint(window, gc);
  XSetFillStyle(d, gc, FillSolid);
  return true;
}

void xfCanvasEnd(XfWindow* window) {
  if (GC gc = xf_display() ? xfControlGc() : nullptr) xfEndGcPaint(window, gc);
}

void xfCanvasFill(XfWindow* window, int32_t x, int32_t y, int32_t width, int32_t height, unsigned long pixel) {
  if (const Pen p = pen_of(window, pixel); p && width > 0 && height > 0)
    XFillRectangle(p.d, p.w, p.gc, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

void xfCanvasFrame(XfWindow* window, int32_t x, int32_t y, int32_t width, int32_t height, unsigned long pixel) {
  if (const Pen p = pen_of(window, pixel); p && width > 0 && height > 0)
    XDrawRectangle(p.d, p.w, p.gc, x, y, static_cast<unsigned>(width - 1), static_cast<unsigned>(height - 1));
}

void xfCanvasLine(XfWindow* window, int32_t x0, int32_t y0, int32_t x1, int32_t y1, unsigned long pixel) {
  if (const Pen p = pen_of(window, pixel)) XDrawLine(p.d, p.w, p.gc, x0, y0, x1, y1);
}

void xfCanvasText(XfWindow* window, const XfFont* font, int32_t x, int32_t y, const char* text, int32_t length,
                  unsigned long pixel) {
  const Pen p = pen_of(window, pixel);
  if (!p) return;
  if (font && font->fid) XSetFont(p.d, p.gc, font->fid);
  const int ascent = font && font->fs ? font->fs->ascent : 10;
  XDrawString(p.d, p.w, p.gc, x, y + ascent, text, length);
}

void xfCanvasClip(XfWindow*, int32_t x, int32_t y, int32_t width, int32_t height) {
  Display* d = xf_display();
  GC gc = d ? xfControlGc() : nullptr;
  if (!gc) return;
  XRectangle clip{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(width),
                  static_cast<unsigned short>(height)};
  XSetClipRectangles(d, gc, 0, 0, &clip, 1, Unsorted);
}

void xfCanvasUnclip(XfWindow*) {
  Display* d = xf_display();
  if (GC gc = d ? xfControlGc() : nullptr) XSetClipMask(d, gc, kXNone);
}
