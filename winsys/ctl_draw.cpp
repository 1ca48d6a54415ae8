/*
 * Draws the 3D look of controls: bevel polylines for rectangles, check boxes and radio diamonds,
 * filled 3D borders, grey lines, focus rectangles, and labels with an underlined mnemonic. The
 * xf_*_points functions build point lists, and draw_passes draws them in two colour passes whose
 * order comes from the look letter. When the visual test in mono holds, greys become stipples
 * through xfSetGreyStipple, and level 100 returns the GC to solid fills. xfPaintButtonFace
 * combines these into the faces of push buttons, check boxes and radio buttons between
 * xfBeginGcPaint and xfEndGcPaint.
 */
#include "winsys/ctl_draw.h"
#include "winsys/ctl_draw_x.h"

#include <cstring>
#include <vector>

#include "winsys/gfx.h"
#include "winsys/images.h"
#include "winsys/paint.h"
#include "winsys/pixels.h"
#include "winsys/winquery.h"
#include "winsys/xfsys.h"
#include "winsys/xinit.h"
#include "winsys/xinit_x.h"

namespace {

Display* D(XfSystem& xs) { return xs.conn.display; }

// Every stipple path below depends on this test; other visuals draw the plain pixel values.
bool mono(XfSystem& xs) { return xs.server.visual_class == 3; }

short s16(int32_t v) { return static_cast<short>(v); }

// The colours of the two passes of a look.
void pass_colours(char look, unsigned long bg, unsigned long light, unsigned long dark, unsigned long* first,
                  unsigned long* second, int32_t* grey1, int32_t* grey2) {
  // 'o' lights the top-left edges and darkens the bottom-right ones, and 'i' does the reverse for
  // a sunken look. Any other letter draws both passes in the background colour, erasing a bevel.
  if (look == 'o') {
    *first = light, *second = dark, *grey1 = 25, *grey2 = 75;
  } else if (look == 'i') {
    *first = dark, *second = light, *grey1 = 75, *grey2 = 25;
  } else {
    *first = *second = bg, *grey1 = 100, *grey2 = 100;
  }
}

void draw_passes(XfSystem& xs, Drawable drawable, GC gc, const XfBevelPasses& p, unsigned long bg, unsigned long light,
                 unsigned long dark, char look) {
  Display* d = D(xs);
  if (!d || !gc) return;
  unsigned long c1 = 0, c2 = 0;
  int32_t g1 = 100, g2 = 100;
  pass_colours(look, bg, light, dark, &c1, &c2, &g1, &g2);
  XSetForeground(d, gc, c1);
  xfSetGreyStipple(xs, gc, g1);
  XDrawLines(d, drawable, gc, const_cast<XPoint*>(p.first.data()), static_cast<int>(p.first.size()), CoordModeOrigin);
  XSetForeground(d, gc, c2);
  xfSetGreyStipple(xs, gc, g2);
  XDrawLines(d, drawable, gc, const_cast<XPoint*>(p.second.data()), static_cast<int>(p.second.size()), CoordModeOrigin);
  xfSetGreyStipple(xs, gc, 100);
}

const XfFont* label_font(XfSystem& xs, XfWindow* w) {
  if (w->font) return static_cast<const XfFont*>(w->font);
  if (xs.values.button_font) return static_cast<const XfFont*>(xs.values.button_font);
  return xf_ps_default_font(xs);
}

int32_t width_of(const XfFont* f, const char* text, int32_t n) {
  if (!f || !f->fs || n <= 0) return 0;
  // Two-byte fonts pair the font's first row byte with each text byte, the same mapping that
  // xfDrawLabel draws with, so measured and drawn widths agree.
  if (xf_font_is_two_byte(f->fs)) {
    std::vector<XChar2b> w(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
      w[static_cast<size_t>(i)] =
          XChar2b{static_cast<unsigned char>(f->fs->min_byte1), static_cast<unsigned char>(text[i])};
    return XTextWidth16(f->fs, w.data(), n);
  }
  return XTextWidth(f->fs, text, n);
}

// The remembered pixel of a focus mark: 'e' sets it.
unsigned long focus_pixel(XfSystem& xs, unsigned long* slot, bool* set, unsigned long pixel, char look) {
  // Look 'e' records the pixel and draws with it; any other look reuses the recorded pixel, which
  // is the screen's black pixel until one is recorded.
  if (look == 'e') {
    *slot = pixel;
    *set = true;
  }
  if (!*set && D(xs)) return BlackPixel(D(xs), xs.conn.screen);
  return *slot;
}

}  // namespace

XfBevelPasses xf_bevel_points(int32_t x, int32_t y, int32_t w, int32_t h, bool wide, int32_t i) {
  XfBevelPasses p;
  // Both passes start at the bottom-left corner: the first climbs the left edge and crosses the
  // top, and the second crosses the bottom and climbs the right. With x=y=0, w=10, h=6 and i=0
  // they are (0,5),(0,0),(9,0) and (0,5),(9,5),(9,0); an inset i moves every corner i pixels
  // inward.
  p.first = {{s16(x + i), s16(y + h - i - 1)}, {s16(x + i), s16(y + i)}, {s16(x + w - i - 1), s16(y + i)}};
  p.second = {
      {s16(x + i), s16(y + h - i - 1)}, {s16(x + w - i - 1), s16(y + h - i - 1)}, {s16(x + w - i - 1), s16(y + i)}};
  // A wide bevel continues each polyline one pixel further in, so the step from the outer end to
  // the inner start is drawn as a short diagonal at the corner.
  if (wide) {
    p.first.insert(
        p.first.end(),
        {{s16(x + w - i - 2), s16(y + i + 1)}, {s16(x + i + 1), s16(y + i + 1)}, {s16(x + i + 1), s16(y + h - i - 2)}});
    p.second.insert(p.second.end(), {{s16(x + w - i - 2), s16(y + i + 1)},
                                     {s16(x + w - i - 2), s16(y + h - i - 2)},
                                     {s16(x + i + 1), s16(y + h - i - 2)}});
  }
  return p;
}

XfBevelPasses xf_check_box_points(int32_t h, int32_t x, bool wide) {
  // The 14-pixel box is centred vertically: h=20 gives y0=3 and a box from row 3 to row 16.
  int32_t y0 = (h - 14) / 2;
  XfBevelPasses p;
  p.first = {{s16(x), s16(y0 + 13)}, {s16(x), s16(y0)}, {s16(x + 13), s16(y0)}};
  p.second = {{s16(x), s16(y0 + 13)}, {s16(x + 13), s16(y0 + 13)}, {s16(x + 13), s16(y0)}};
  if (wide) {
    p.first.insert(p.first.end(), {{s16(x + 12), s16(y0 + 1)}, {s16(x + 1), s16(y0 + 1)}, {s16(x + 1), s16(y0 + 12)}});
    p.second.insert(p.second.end(),
                    {{s16(x + 12), s16(y0 + 1)}, {s16(x + 12), s16(y0 + 12)}, {s16(x + 1), s16(y0 + 12)}});
  }
  return p;
}

XfBevelPasses xf_radio_points(int32_t h, int32_t x, bool wide) {
  // The diamond is 17 pixels across, with corners at x, x+8 and x+16; h=21 gives y0=2. The second
  // pass starts at (x+1, y0+9), just inside the left corner.
  int32_t y0 = (h - 17) / 2;
  XPoint left{s16(x), s16(y0 + 8)}, top{s16(x + 8), s16(y0)}, right{s16(x + 16), s16(y0 + 8)},
      bottom{s16(x + 8), s16(y0 + 16)};
  XfBevelPasses p;
  p.first = {left, top, right};
  p.second = {{s16(x + 1), s16(y0 + 9)}, bottom, right};
  if (wide) {
    p.first.insert(p.first.end(), {{s16(x + 15), s16(y0 + 8)}, {s16(x + 8), s16(y0 + 1)}, {s16(x + 1), s16(y0 + 8)}});
    p.second.insert(p.second.end(),
                    {{s16(x + 15), s16(y0 + 8)}, {s16(x + 8), s16(y0 + 15)}, {s16(x + 2), s16(y0 + 9)}});
  }
  return p;
}

void xfSetGreyStipple(XfSystem& xs, GC gc, int32_t level) {
  Display* d = D(xs);
  if (!d || !gc || !mono(xs)) return;
  // Applies only on the stipple visual: levels 20/25, 50 and 70/75 pick the three stipples, and
  // any other level, 100 included, restores a solid fill.
  int slot = -1;
  if (level == 20 || level == 25) slot = kStippleLightGrey;
  if (level == 50) slot = kStipple50;
  if (level == 70 || level == 75) slot = kStippleDarkGrey;
  if (slot < 0) {
    XSetFillStyle(d, gc, FillSolid);
    return;
  }
  XSetStipple(d, gc, xf_stipple(xs, slot));
  XSetFillStyle(d, gc, FillOpaqueStippled);
}

void xfGreyLine(PresentSpace* ps, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t bgr, int32_t level) {
  if (!ps) return;
  XfSystem& xs = *ps->sys;
  Display* d = D(xs);
  if (!d || !ps->gc) return;
  GC gc = ps->gc;
  const bool grey = mono(xs) && level != 100;
  XGCValues saved{};
  // Everything changed below is saved here and put back at the end. The caller keeps its function,
  // colours, fill style, line width and line style; the stipple and the cap and join are not
  // restored.
  XGetGCValues(d, gc, GCFunction | GCForeground | GCBackground | GCLineWidth | GCLineStyle | GCFillStyle, &saved);
  XSetFunction(d, gc, GXcopy);
  XSetLineAttributes(d, gc, 0, LineSolid, CapButt, JoinMiter);
  const int screen = xs.conn.screen;
  // On the stipple visual a grey line is drawn black, stippled against white; otherwise the BGR
  // colour becomes a pixel and the level is ignored.
  XSetForeground(d, gc, grey ? BlackPixel(d, screen) : xfColorToPixel(xs, xs.conn.colormap, bgr));
  XSetBackground(d, gc, WhitePixel(d, screen));
  if (grey) xfSetGreyStipple(xs, gc, level);
  XDrawLine(d, ps->drawable, gc, x0, y0, x1, y1);
  XChangeGC(d, gc, GCFunction | GCForeground | GCBackground | GCFillStyle, &saved);
  XSetLineAttributes(d, gc, static_cast<unsigned>(saved.line_width), saved.line_style, CapButt, JoinBevel);
}

void xfDraw3DBorder(PresentSpace* ps, int32_t x, int32_t y, int32_t w, int32_t h, int32_t t, unsigned long light,
                    unsigned long dark) {
  XfSystem& xs = *ps->sys;
  Display* d = D(xs);
  if (!d || !ps->gc || t <= 0) return;
  // Both sides become black here, and only the 75 and 25 stipples tell light from dark.
  if (mono(xs)) light = dark = BlackPixel(d, xs.conn.screen);
  GC gc = ps->gc;
  XGCValues saved{};
  XGetGCValues(d, gc, GCFunction | GCForeground | GCLineWidth, &saved);
  XSetFunction(d, gc, GXcopy);
  auto fill = [&](int32_t fx, int32_t fy, int32_t fw, int32_t fh) {
    if (fw > 0 && fh > 0)
      XFillRectangle(d, ps->drawable, gc, fx, fy, static_cast<unsigned>(fw), static_cast<unsigned>(fh));
  };
  XSetForeground(d, gc, light);
  xfSetGreyStipple(xs, gc, 75);
  // Light bands cover the top and left; dark bands then overwrite the bottom and right, including
  // the bottom-left and top-right corner squares.
  fill(x, y, w, t);
  fill(x, y, t, h);
  XSetForeground(d, gc, dark);
  xfSetGreyStipple(xs, gc, 25);
  fill(x, y + h - t, w, t);
  fill(x + w - t, y, t, h);
  XSetLineAttributes(d, gc, 0, LineSolid, CapButt, JoinMiter);
  XSetForeground(d, gc, light);
  xfSetGreyStipple(xs, gc, 75);
  // Redraws the light half of those two corner squares as a staircase, so the colours meet on a
  // diagonal. With t=3, column x gets 3 rows from y+h-3, column x+1 gets 2 rows and column x+2
  // gets 1; the top-right corner is done the same way from row y.
  for (int32_t k = 0; k < t; ++k) {
    int32_t len = t - k;
    XDrawLine(d, ps->drawable, gc, x + k, y + h - t, x + k, y + h - t + len - 1);
    XDrawLine(d, ps->drawable, gc, x + w - t + k, y, x + w - t + k, y + len - 1);
  }
  xfSetGreyStipple(xs, gc, 100);
  XSetFunction(d, gc, saved.function);
  XSetForeground(d, gc, saved.foreground);
  XSetLineAttributes(d, gc, static_cast<unsigned>(saved.line_width), LineSolid, CapButt, JoinMiter);
}

void xfDraw3DBorderColor(PresentSpace* ps, int32_t x, int32_t y, int32_t w, int32_t h, int32_t t, uint32_t light,
                         uint32_t dark) {
  XfSystem& xs = *ps->sys;
  Colormap cm = xs.conn.colormap;
  // Converts both colours with xfColorToPixel, as the other colour-taking calls here do.
  xfDraw3DBorder(ps, x, y, w, h, t, xfColorToPixel(xs, cm, light), xfColorToPixel(xs, cm, dark));
}

void xfBevel(XfSystem& xs, Drawable drawable, GC gc, int32_t x, int32_t y, int32_t w, int32_t h, unsigned long bg,
             unsigned long light, unsigned long dark, char look, char line_width, int32_t inset) {
  draw_passes(xs, drawable, gc, xf_bevel_points(x, y, w, h, line_width == 'w', inset), bg, light, dark, look);
}

void xfBevelRect(XfSystem& xs, Drawable drawable, GC gc, XfSize size, unsigned long bg, unsigned long light,
                 unsigned long dark, char look, char line_width, int32_t inset) {
  xfBevel(xs, drawable, gc, 0, 0, size.width, size.height, bg, light, dark, look, line_width, inset);
}

// Only the height of rect is used, to centre the box; x is the box's left edge.
void xfBevelCheckBox(XfSystem& xs, Drawable drawable, GC gc, XRectangle rect, unsigned long bg, unsigned long light,
                     unsigned long dark, char look, char line_width, int32_t x) {
  draw_passes(xs, drawable, gc, xf_check_box_points(rect.height, x, line_width == 'w'), bg, light, dark, look);
}

void xfBevelRadio(XfSystem& xs, Drawable drawable, GC gc, XRectangle rect, unsigned long bg, unsigned long light,
                  unsigned long dark, char look, char line_width, int32_t x) {
  draw_passes(xs, drawable, gc, xf_radio_points(rect.height, x, line_width == 'w'), bg, light, dark, look);
}

void xfDrawFocusFrame(XfSystem& xs, Drawable drawable, XRectangle rect, GC gc, unsigned long pixel, char look) {
  XfImages& im = xg(xs).images;
  unsigned long p = focus_pixel(xs, &im.focus_pixel, &im.focus_set, pixel, look);
  // The pixel is recorded before the early return, so look 'e' takes effect even when nothing can
  // be drawn.
  if (!D(xs) || !gc || rect.width < 1 || rect.height < 1) return;
  XSetForeground(D(xs), gc, p);
  XDrawRectangle(D(xs), drawable, gc, 0, 0, rect.width - 1u, rect.height - 1u);
}

void xfDrawLabelFocus(XfSystem& xs, Drawable drawable, XRectangle rect, GC gc, unsigned long pixel, const XfFont* font,
                      const char* text, int32_t x, char look) {
  XfImages& im = xg(xs).images;
  unsigned long p = focus_pixel(xs, &im.label_focus_pixel, &im.label_focus_set, pixel, look);
  int32_t n = text ? static_cast<int32_t>(std::strlen(text)) : 0;
  // The frame spans the text plus its left offset and three pixels, clamped to the rectangle: text
  // 40 wide at x=22 in a 100-wide rect gives 65. With no text, the frame takes the full width.
  int32_t w = n ? width_of(font, text, n) + x + 3 : rect.width;
  if (w > rect.width) w = rect.width;
  if (!D(xs) || !gc || w < 1 || rect.height < 1) return;
  XSetForeground(D(xs), gc, p);
  XDrawRectangle(D(xs), drawable, gc, 0, 0, static_cast<unsigned>(w - 1), rect.height - 1u);
}

void xfDrawLabel(XfSystem& xs, Drawable drawable, GC gc, const XfFont* font, const char* text, char mnemonic, int32_t x,
                 int32_t y, int32_t width, int32_t height, bool keep_end, int32_t dx, int32_t dy) {
  Display* d = D(xs);
  if (!text || !*text || !font || !font->fs || !d || !gc) return;
  auto n = static_cast<int32_t>(std::strlen(text));
  int32_t tw = width_of(font, text, n);
  int32_t ascent = font->fs->ascent, descent = font->fs->descent;
  // 0x7FFFFFFF asks for centring: horizontally at (width minus text width)/2, and vertically on a
  // baseline where ascent 12 in height 20 gives 12+4=16.
  if (x == 0x7FFFFFFF) x = (width - tw) / 2;
  if (y == 0x7FFFFFFF) y = ascent + (height - ascent) / 2;
  // With keep_end, text wider than the box moves left so its end stays visible, which can make x
  // negative; dx and dy shift the result afterwards.
  if (keep_end && tw > width) x = width - tw;
  x += dx;
  y += dy;
  XSetFont(d, gc, font->fid);
  if (xf_font_is_two_byte(font->fs)) {
    auto& wide = xg(xs).ps.wide;
    if (wide.size() < static_cast<size_t>(n)) wide.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
      wide[static_cast<size_t>(i)] =
          XChar2b{static_cast<unsigned char>(font->fs->min_byte1), static_cast<unsigned char>(text[i])};
    XDrawString16(d, drawable, gc, x, y, wide.data(), n);
  } else {
    XDrawString(d, drawable, gc, x, y, text, n);
  }
  if (mnemonic) {
    // Only the first occurrence of the mnemonic is underlined, on the last row of the descent,
    // across that character's width.
    if (const char* hit = std::strchr(text, mnemonic)) {
      auto at = static_cast<int32_t>(hit - text);
      int32_t x1 = x + width_of(font, text, at);
      int32_t x2 = x1 + width_of(font, hit, 1);
      xfDrawLine(xs, d, drawable, gc, x1, y + descent - 1, x2, y + descent - 1);
    }
  }
}

void xfPaintButtonFace(XfSystem& xs, XfWindow* window, XfWindow* source, char look) {
  if (!xf_is_live_window(xs, window)) return;
  // The source supplies the kind, state, text and font, while the window is only drawn on, so one
  // control's face can be painted into another window.
  XfWindow* src = source ? source : window;
  uint32_t kind = src->kind;
  if (kind != XFTYPE_3STATEBUTTON && kind != XFTYPE_PUSHBUTTON && kind != XFTYPE_RADIOBUTTON) return;
  Display* d = D(xs);
  GC gc = xfControlGc(xs);
  if (!d || !gc) {
    xfValidateWindow(window);
    return;
  }
  xfInitImages(xs);
  xfBeginGcPaint(window, gc);
  Drawable dr = window->xwin;
  bool pressed = look == 'p';
  bool enabled = src->enabled;
  bool focus = src->k.button.has_focus;
  int32_t w = window->width, h = window->height;
  auto fill = [&](unsigned long pixel, int32_t x, int32_t y, int32_t fw, int32_t fh) {
    XSetForeground(d, gc, pixel);
    if (fw > 0 && fh > 0) XFillRectangle(d, dr, gc, x, y, static_cast<unsigned>(fw), static_cast<unsigned>(fh));
  };
  // The half stipple is always installed, but stippled fills are switched on only for a disabled
  // control. Later drawing stays stippled until something sets the fill style again, such as
  // xfSetGreyStipple on the stipple visual or the final FillSolid.
  auto stipple_if_disabled = [&] {
    XSetStipple(d, gc, xf_stipple(xs, kStipple50));
    if (!enabled) XSetFillStyle(d, gc, FillStippled);
  };
  const XfFont* font = label_font(xs, src);
  const char* text = src->text;
  char mnemonic = src->k.button.mnemonic;
  XRectangle whole{0, 0, static_cast<unsigned short>(w), static_cast<unsigned short>(h)};
  // A pressed face is filled with the medium shade, stippled at level 20 on the stipple visual; an
  // unpressed face is filled with the background.
  unsigned long box = pressed ? window->medium : window->bg;
  if (kind == XFTYPE_PUSHBUTTON) {
    xfSetGreyStipple(xs, gc, pressed ? 20 : 100);
    fill(box, 0, 0, w, h);
    xfSetGreyStipple(xs, gc, 100);
    stipple_if_disabled();
    // Pressed buttons bevel inward and others outward, with a double line three pixels inside the
    // edge.
    xfBevelRect(xs, dr, gc, XfSize{w, h}, window->bg, window->light, window->dark, pressed ? 'i' : 'o', 'w', 3);
    if (enabled && focus) xfDrawFocusFrame(xs, dr, whole, gc, 0, 'd');
    // Style bit 8 adds a thin inward bevel at the edge when the button is enabled and has no
    // focus.
    if (!focus && enabled && (src->style & 8))
      xfBevelRect(xs, dr, gc, XfSize{w, h}, window->bg, window->light, window->dark, 'i', 'n', 0);
    XSetForeground(d, gc, window->fg);
    xfDrawLabel(xs, dr, gc, font, text, mnemonic, 0x7FFFFFFF, 0x7FFFFFFF, w, h, false, 0, 0);
  } else {
    bool radio = kind == XFTYPE_RADIOBUTTON;
    fill(window->bg, 0, 0, w, h);
    int32_t x = 3;
    if (radio) {
      int32_t y0 = (h - 17) / 2;
      XPoint diamond[5] = {{s16(x), s16(y0 + 8)},
                           {s16(x + 8), s16(y0)},
                           {s16(x + 16), s16(y0 + 8)},
                           {s16(x + 8), s16(y0 + 16)},
                           {s16(x), s16(y0 + 8)}};
      XSetForeground(d, gc, box);
      xfSetGreyStipple(xs, gc, pressed ? 20 : 100);
      XFillPolygon(d, dr, gc, diamond, 5, Convex, CoordModeOrigin);
    } else {
      int32_t y0 = (h - 14) / 2;
      xfSetGreyStipple(xs, gc, pressed ? 20 : 100);
      fill(box, x, y0, 14, 14);
    }
    xfSetGreyStipple(xs, gc, 100);
    stipple_if_disabled();
    if (radio) {
      xfBevelRadio(xs, dr, gc, whole, window->bg, window->light, window->dark, pressed ? 'i' : 'o', 'w', x);
    } else {
      xfBevelCheckBox(xs, dr, gc, whole, window->bg, window->light, window->dark, pressed ? 'i' : 'o', 'w', x);
    }
    int32_t check = src->k.button.check;
    // A radio button shows only check state 2, as a small dark diamond. A check box shows state 1
    // as a 7x7 dark square and state 2 as the check image, using the disabled image when the
    // control is disabled.
    if (radio && check == 2) {
      int32_t y0 = (h - 17) / 2;
      XPoint inner[4] = {
          {s16(x + 4), s16(y0 + 8)}, {s16(x + 8), s16(y0 + 3)}, {s16(x + 13), s16(y0 + 8)}, {s16(x + 8), s16(y0 + 13)}};
      XSetForeground(d, gc, window->dark);
      XFillPolygon(d, dr, gc, inner, 4, Convex, CoordModeOrigin);
    } else if (!radio && check == 1) {
      int32_t y0 = (h - 14) / 2;
      fill(window->dark, x + 3, y0 + 3, 7, 7);
    } else if (!radio && check == 2) {
      XfImages& im = xg(xs).images;
      Pixmap image = enabled ? im.check : im.check_off;
      Pixmap mask = enabled ? im.check_mask : im.check_off_mask;
      if (image) {
        int32_t iy = (h - im.check_h) / 2 - 1;
        XSetClipMask(d, gc, mask);
        XSetClipOrigin(d, gc, 5, iy);
        XCopyArea(d, image, dr, gc, 0, 0, static_cast<unsigned>(im.check_w), static_cast<unsigned>(im.check_h), 5, iy);
        xfBeginGcPaint(window, gc);  // the update clip again
      }
    }
    int32_t lx = radio ? 25 : 22;
    if (enabled && focus) xfDrawLabelFocus(xs, dr, whole, gc, 0, font, text, lx, 'd');
    XSetForeground(d, gc, window->fg);
    xfDrawLabel(xs, dr, gc, font, text, mnemonic, lx, 0x7FFFFFFF, w, h, false, 0, 0);
  }
  XSetFillStyle(d, gc, FillSolid);
  xfEndGcPaint(window, gc);
  XFlush(d);
}
