/*
 * Draws a blinking caret in a window. Each window's XfCaret counts hides: -1 means no caret, 0
 * means shown, and a positive value is the number of outstanding hides. The blink timer toggles
 * the caret only while it is shown. With a caret colour set, xfDrawCaret copies the area under the
 * caret to a save pixmap before filling it and copies it back to erase. With no colour (a negative
 * value), it XORs a mask that contrasts with the area's most frequent pixel, and erases by XORing
 * the same mask again. The GC and the half-tone stipple are shared by the whole system and freed
 * by xf_caret_shutdown.
 */
#include "winsys/caret.h"

#include "winsys/xlib.h"

#include <map>

#include "winsys/pixels.h"
#include "winsys/timers.h"
#include "winsys/winquery.h"
#include "winsys/xfsys.h"

namespace {

bool has_caret(const XfWindow* w) { return w && w->caret.hide >= 0; }

// Created once on the root window. xfDrawCaret sets the function and foreground again before each
// fill, so the initial values matter little.
GC caret_gc(XfSystem& xs) {
  XfSystem& s = xs;
  if (!s.caret.gc && s.conn.display) {
    XGCValues v{};
    v.plane_mask = AllPlanes;
    v.function = s.values.caret >= 0 ? GXcopy : GXxor;
    if (s.values.caret >= 0) v.foreground = static_cast<unsigned long>(s.values.caret);
    s.caret.gc = XCreateGC(s.conn.display, s.conn.root, GCPlaneMask | GCFunction | GCForeground, &v);
  }
  return s.caret.gc;
}

// The most frequent pixel of the saved area, sampled on a grid of about ten
// steps each way (each step 1..10 pixels). Counted by the full pixel value,
// so colours that share their low byte are not confused.
// The 2 by 2 stipple of a half-tone caret.
Pixmap half_tone(XfSystem& xs) {
  XfSystem& s = xs;
  if (!s.caret.half_tone && s.conn.display) {
    static const char kBits[] = {0x01, 0x02};
    s.caret.half_tone = XCreateBitmapFromData(s.conn.display, s.conn.root, kBits, 2, 2);
  }
  return s.caret.half_tone;
}

// Fills the caret's rectangle, every other pixel of it for shape 2.
void fill_caret(XfSystem& xs, Display* d, XfWindow* window, GC gc) {
  const XfCaret& c = window->caret;
  // Without a stipple pixmap, shape 2 falls back to a solid fill. The fill style is reset
  // afterwards because the GC is shared.
  const bool half = c.shape == 2 && half_tone(xs);
  if (half) {
    XSetStipple(d, gc, half_tone(xs));
    XSetTSOrigin(d, gc, 0, 0);
    XSetFillStyle(d, gc, FillStippled);
  }
  XFillRectangle(d, window->xwin, gc, c.x, c.y, static_cast<unsigned>(c.width > 0 ? c.width : 1),
                 static_cast<unsigned>(c.height > 0 ? c.height : 1));
  if (half) XSetFillStyle(d, gc, FillSolid);
}

unsigned long dominant_pixel(Display* d, Pixmap p, int width, int height) {
  XImage* image =
      XGetImage(d, p, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return 0;
  // Step examples: width 45 gives 4, width 200 is capped at 10, and width 5 gives 1. A tie keeps
  // the pixel that reached the count first, and an unreadable area yields 0.
  auto step = [](int extent) {
    int s = extent / 10;
    return s < 1 ? 1 : (s > 10 ? 10 : s);
  };
  int sx = step(width), sy = step(height);
  std::map<unsigned long, int> counts;
  unsigned long best = 0;
  int best_count = 0;
  for (int y = 0; y < height; y += sy) {
    for (int x = 0; x < width; x += sx) {
      unsigned long pixel = XGetPixel(image, x, y);
      int c = ++counts[pixel];
      if (c > best_count) {
        best_count = c;
        best = pixel;
      }
    }
  }
  XDestroyImage(image);
  return best;
}

// Returns a mask with dominant ^ mask equal to the pixel of the complementary colour, so an XOR
// fill shows the complement wherever the area has the dominant pixel.
unsigned long contrast_mask(XfSystem& xs, unsigned long dominant) {
  Colormap cm = xs.conn.colormap;
  uint32_t comp = xfComplementRgb(xfPixelToRgb(xs, cm, dominant));
  return xfRgbToPixel(xs, cm, comp) ^ dominant;
}

intptr_t blink(XfWindow* window, void*, intptr_t) {
  if (window->caret.hide == 0) xfDrawCaret(window, -1);
  return 0;
}

void ensure_save_pixmap(XfSystem& xs, XfWindow* w) {
  XfCaret& c = w->caret;
  Display* d = xs.conn.display;
  if (!d) return;
  // The pixmap is kept while it is at least as large as the caret. Otherwise it is replaced at no
  // less than 1x1, at the screen depth, and registered so it is released.
  if (c.save && c.save_width >= c.width && c.save_height >= c.height) return;
  if (c.save) xfFreePixmap(xs, c.save);
  c.save_width = c.width > 0 ? c.width : 1;
  c.save_height = c.height > 0 ? c.height : 1;
  c.save = XCreatePixmap(d, xs.conn.root, static_cast<unsigned>(c.save_width), static_cast<unsigned>(c.save_height),
                         static_cast<unsigned>(xs.conn.depth));
  xfRegisterPixmap(xs, c.save);
}

}  // namespace

void xfCreateCaret(XfWindow* window, int32_t width, int32_t height, uint32_t flags) {
  XfSystem& xs = xf_of(window);
  if (!window || window == kDesktop || has_caret(window)) return;
  XfCaret& c = window->caret;
  c.shape = flags;
  c.width = width;
  c.height = height;
  c.x = c.y = 0;
  // The caret starts with one hide, so the first xfShowCaret brings the count to 0 and draws it.
  c.hide = 1;
  c.drawn = false;
  caret_gc(xs);
  c.timer = xfStartTimer(window, kCaretTimer, kCaretBlinkMs, blink, nullptr);
  ensure_save_pixmap(xs, window);
  c.saved = false;
}

void xfDestroyCaret(XfWindow* window) {
  if (!has_caret(window)) return;
  if (window->caret.drawn) xfDrawCaret(window, 0);  // leave nothing on the screen
  window->caret.hide = -1;
  xfStopTimer(window, kCaretTimer);
  window->caret.timer = 0;
}

intptr_t xfShowCaret(XfWindow* window) {
  if (!window || window == kDesktop) return 0;
  bool enabled = xfIsWindowEnabled(window);
  // Returns the enabled state when the window is disabled, has no caret, or is still hidden after
  // this show. Otherwise it returns the timer value.
  if (!enabled || window->caret.hide < 1) return enabled;
  if (--window->caret.hide > 0) return enabled;
  xfDrawCaret(window, 1);
  window->caret.timer = xfStartTimer(window, kCaretTimer, kCaretBlinkMs, blink, nullptr);
  return window->caret.timer;
}

void xfHideCaret(XfWindow* window) {
  if (!window || window == kDesktop || !xfIsWindowEnabled(window) || window->caret.hide < 0) return;
  // The caret is erased only when it goes from shown to hidden; nested hides just count up.
  if (window->caret.hide == 0) xfDrawCaret(window, 0);
  ++window->caret.hide;
}

void xfSetCaretPos(XfWindow* window, int32_t x, int32_t y) {
  if (!has_caret(window) || !xfIsWindowEnabled(window)) return;
  XfCaret& c = window->caret;
  if (c.x == x && c.y == y) return;
  bool shown = c.hide == 0;
  // The caret is erased at its old position before the move, so the saved area or the XOR mask is
  // put back where it was taken.
  if (shown) xfDrawCaret(window, 0);
  c.x = x;
  c.y = y;
  if (shown) xfDrawCaret(window, 1);
}

void xfDrawCaret(XfWindow* window, int op) {
  XfSystem& xs = xf_of(window);
  if (xs.caret.suspended || !window) return;
  XfCaret& c = window->caret;
  // op 1 draws, op 0 erases and op -1 toggles. A request that matches the current state does
  // nothing.
  bool draw = !c.drawn && (op == 1 || op == -1);
  bool erase = c.drawn && (op == 0 || op == -1);
  if (!draw && !erase) return;
  ++xs.caret.draws;
  Display* d = xs.conn.display;
  GC gc = caret_gc(xs);
  long colour = xs.values.caret;
  auto w = static_cast<unsigned>(c.width > 0 ? c.width : 1);
  auto h = static_cast<unsigned>(c.height > 0 ? c.height : 1);
  if (draw) {
    if (d && gc) {
      ensure_save_pixmap(xs, window);
      XSetFunction(d, gc, GXcopy);
      // The area is saved before the fill. It is needed both for the colour-mode restore and for
      // picking the dominant pixel.
      XCopyArea(d, window->xwin, c.save, gc, c.x, c.y, w, h, 0, 0);
      if (colour < 0) {
        c.xor_mask = contrast_mask(xs, dominant_pixel(d, c.save, static_cast<int>(w), static_cast<int>(h)));
        XSetForeground(d, gc, c.xor_mask);
        XSetFunction(d, gc, GXxor);
      } else {
        c.saved = true;
        XSetForeground(d, gc, static_cast<unsigned long>(colour));
      }
      fill_caret(xs, d, window, gc);
      XFlush(d);
    }
    // The drawn flag is set even without a display, so later erases and toggles stay paired.
    c.drawn = true;
    return;
  }
  if (d && gc) {
    if (colour < 0) {
      XSetFunction(d, gc, GXxor);
      XSetForeground(d, gc, c.xor_mask);
      fill_caret(xs, d, window, gc);
    } else if (c.saved) {
      XSetFunction(d, gc, GXcopy);
      XCopyArea(d, c.save, window->xwin, gc, 0, 0, w, h, c.x, c.y);
      c.saved = false;
    }
    XFlush(d);
  }
  c.drawn = false;
}

// Only 'h' suspends the caret, and any other code resumes it. While suspended, xfDrawCaret changes
// nothing, not even the drawn flag.
void xfSuspendCaret(XfSystem& xs, char code) { xs.caret.suspended = code == 'h'; }

void xf_caret_release(XfWindow* window) {
  XfCaret& c = window->caret;
  if (c.timer) xfStopTimer(window, kCaretTimer);
  if (c.save) xfFreePixmap(xf_of(window), c.save);
  // Unlike xfDestroyCaret, nothing is erased from the screen. Every field is reset, and the window
  // is marked as having no caret.
  c = XfCaret{};
  c.hide = -1;
}

void xf_caret_shutdown(XfSystem& xs) {
  XfSystem& s = xs;
  if (s.caret.gc && s.conn.display) XFreeGC(s.conn.display, s.caret.gc);
  s.caret.gc = nullptr;
  if (s.caret.half_tone && s.conn.display) XFreePixmap(s.conn.display, s.caret.half_tone);
  s.caret.half_tone = 0;
}
