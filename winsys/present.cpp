/*
 * Carries out drawing for a presentation space, which binds a drawable to one X GC and keeps the
 * text, line and fill colours, fill pattern and mix, line type and width, font and clip region
 * that drawing applies. The gc_* fields mirror what was last given to the GC, so the setters send
 * only real changes and count them. Text, lines, rectangles, polygons and dot grids load the GC
 * from the space just before drawing and restore the fill style or function after. Each GC made
 * here except the control GC is kept in a sorted list so xfFreeAllGcs can release them. Without a
 * display nothing is drawn.
 */
#include "winsys/present.h"
#include "winsys/present_x.h"

#include <algorithm>
#include <cstring>

#include "base/mem.h"
#include "winsys/fonts.h"
#include "winsys/gfx.h"
#include "winsys/images.h"
#include "winsys/paint.h"
#include "winsys/pixels.h"
#include "winsys/winquery.h"
#include "winsys/xfsys.h"
#include "winsys/xinit.h"
#include "winsys/xinit_x.h"

namespace {

Display* xdisplay(XfSystem& xs) { return xs.conn.display; }

// changes counts the GC state changes the setters make, readable through xf_ps_gc_changes.
void count_change(XfSystem& xs) { ++xg(xs).gcs.changes; }

}  // namespace

// Widths 0 and 1 become X's thin line (0); wider ones pass through, so width 3 draws a 3-pixel
// line.
unsigned xf_x_line_width(int32_t width) { return width <= 1 ? 0u : static_cast<unsigned>(width); }

namespace {

// XPoint and XRectangle hold shorts: 40000 becomes 32767 and -40000 becomes -32768 instead of
// wrapping.
short narrow(int32_t v) { return static_cast<short>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v)); }

unsigned short narrow_u(int32_t v) { return static_cast<unsigned short>(v < 0 ? 0 : (v > 65535 ? 65535 : v)); }

// One buffer is shared by every space of the system and only grows, so the pointer stays good
// until the next call that must grow it; extra reserves unused room past the points.
XPoint* points_buffer(XfSystem& xs, const XfPoint* points, int32_t count, int32_t extra = 0) {
  auto& buf = xg(xs).ps.points;
  size_t need = static_cast<size_t>(count + extra);
  if (buf.size() < need) buf.resize(need);  // only grown
  for (int32_t i = 0; i < count; ++i) buf[static_cast<size_t>(i)] = XPoint{narrow(points[i].x), narrow(points[i].y)};
  return buf.data();
}

// Saves the GC's function and fill style, applies the fill settings.
struct FillScope {
  PresentSpace* ps;
  int32_t function, fill_style;
  // Records function and fill style before applying the fill mix, fill pixel and pattern; the
  // destructor restores only those two, leaving the foreground at the fill pixel, where the
  // mirrored gc_fg still matches.
  FillScope(XfSystem& xs, PresentSpace* p) : ps(p), function(p->gc_function), fill_style(p->gc_fill_style) {
    xfPsSetFunction(ps, ps->fill_mix);
    xfPsSetForeground(ps, ps->fill_pixel);
    xfPsApplyFillPattern(xs, ps, ps->fill_pattern);
  }
  ~FillScope() {
    xfPsSetFunction(ps, function);
    xfPsSetFillStyle(ps, fill_style);
  }
};

void line_attributes(XfSystem& xs, PresentSpace* ps, int32_t width, uint32_t type) {
  if (!xdisplay(xs) || !ps->gc) return;
  // Line type 1 draws on-off dashes, 2 double dashes, anything else solid, always with butt caps
  // and bevel joins.
  int style = type == 1 ? LineOnOffDash : (type == 2 ? LineDoubleDash : LineSolid);
  XSetLineAttributes(xdisplay(xs), ps->gc, xf_x_line_width(width), style, CapButt, JoinBevel);
}

Pixmap stipple_of(XfSystem& xs, int32_t pattern) {
  // Patterns outside 2 to 6 have no stipple and so fill solid; the images are made on first need.
  // Pattern 3, for example, takes kStippleHatchH + 1.
  if (pattern < 2 || pattern > 6) return 0;
  xfInitImages(xs);
  // pattern 2..5 the hatches, 6 the 50 percent stipple
  int index = pattern == 6 ? kStipple50 : kStippleHatchH + (pattern - 2);
  return xg(xs).images.stipples[index];
}

void draw_text_run(XfSystem& xs, PresentSpace* ps, int x, int baseline, const char* text, int32_t count) {
  Display* d = xdisplay(xs);
  XFontStruct* fs = ps->font ? ps->font->fs : nullptr;
  // A two-byte font takes each byte as a column in the font's first row (min_byte1).
  if (fs && xf_font_is_two_byte(fs)) {
    auto& wide = xg(xs).ps.wide;
    if (wide.size() < static_cast<size_t>(count)) wide.resize(static_cast<size_t>(count));
    auto row = static_cast<unsigned char>(fs->min_byte1);
    for (int32_t i = 0; i < count; ++i)
      wide[static_cast<size_t>(i)] = XChar2b{row, static_cast<unsigned char>(text[i])};
    // Back mode 1 draws the glyphs alone; any other mode uses the image form, which also fills
    // each glyph cell with the GC background.
    if (ps->back_mode == 1) {
      XDrawString16(d, ps->drawable, ps->gc, x, baseline, wide.data(), count);
    } else {
      XDrawImageString16(d, ps->drawable, ps->gc, x, baseline, wide.data(), count);
    }
    return;
  }
  if (ps->back_mode == 1) {
    XDrawString(d, ps->drawable, ps->gc, x, baseline, text, count);
  } else {
    XDrawImageString(d, ps->drawable, ps->gc, x, baseline, text, count);
  }
}

int32_t text_width(const XfFont* f, const char* text, int32_t count) {
  if (!f || !f->fs || count <= 0) return 0;
  if (xf_font_is_two_byte(f->fs)) {
    std::vector<XChar2b> w(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
      w[static_cast<size_t>(i)] =
          XChar2b{static_cast<unsigned char>(f->fs->min_byte1), static_cast<unsigned char>(text[i])};
    return XTextWidth16(f->fs, w.data(), count);
  }
  return XTextWidth(f->fs, text, count);
}

}  // namespace

// ----- the default font -----

XfFont* xf_ps_default_font(XfSystem& xs) {
  // Order: system font record 2, then the cached default, then the configured fallback names, or,
  // when those are empty, names built from ZXDEFFONTSIZE and the server's font family. The first
  // name that opens is cached for later calls; when none opens, xfFatal is called.
  if (XfFont* sys = xf_sys_font_record(xs, 2)) return sys;
  XfPsShared& s = xg(xs).ps;
  if (s.default_font) return s.default_font;
  if (!xdisplay(xs)) return nullptr;
  XfDefaultFonts fonts = xf_defaults(xs);
  if (fonts.fallback.empty()) fonts = xf_default_fonts(std::getenv("ZXDEFFONTSIZE"), xf_server_family(xs));
  for (const std::string& name : fonts.fallback) {
    if (XfFont* f = xfOpenFont(xs, name.c_str())) {
      s.default_font = f;
      s.default_font_name = name;
      return f;
    }
  }
  xfFatal("Can't load any font", -2);
}

// ----- creation -----

PresentSpace* xfCreatePresentSpace(XfWindow* window) {
  XfSystem& xs = xf_of(window);
  auto* ps = static_cast<PresentSpace*>(mem_alloc(sizeof(PresentSpace)));
  if (!ps) dynarray_out_of_memory();
  *ps = PresentSpace{};
  Display* d = xdisplay(xs);
  // kDesktop gives a space with no window that draws on the root.
  XfWindow* w = window == kDesktop ? nullptr : window;
  ps->sys = &xs;
  ps->window = w;
  ps->drawable = w ? w->xwin : xs.conn.root;
  unsigned long black = d ? BlackPixel(d, xs.conn.screen) : 0;
  unsigned long white = d ? WhitePixel(d, xs.conn.screen) : 1;
  ps->back_mode = 2;
  ps->text_pixel = ps->line_pixel = black;
  ps->fill_pixel = white;
  ps->fill_pattern = 1;
  ps->fill_mix = GXcopy;
  ps->line_type = kLineSolid;
  ps->line_width = 1;
  // The gc_* fields mirror the values passed to XCreateGC below, so first setter calls asking for
  // the same values send nothing.
  ps->gc_fg = black;
  ps->gc_bg = white;
  ps->gc_function = GXcopy;
  ps->gc_fill_style = FillSolid;
  ps->font = xf_ps_default_font(xs);
  if (d) {
    XGCValues v{};
    v.foreground = black;
    v.background = white;
    v.function = GXcopy;
    v.fill_style = FillSolid;
    v.line_width = 0;  // width 1, drawn as X thin lines: both end points lit
    v.line_style = LineSolid;
    v.cap_style = CapButt;
    v.join_style = JoinMiter;
    v.fill_rule = WindingRule;
    v.graphics_exposures = False;
    unsigned long mask = GCForeground | GCBackground | GCFunction | GCFillStyle | GCLineWidth | GCLineStyle |
                         GCCapStyle | GCJoinStyle | GCFillRule | GCGraphicsExposures;
    if (ps->font) {
      v.font = ps->font->fid;
      mask |= GCFont;
    }
    // Made on the root, the GC serves drawables of the root's depth on that screen; it joins the
    // list in sorted position for xfFreeGc's binary search.
    ps->gc = XCreateGC(d, xs.conn.root, mask, &v);
    auto& list = xg(xs).gcs.list;
    list.insert(std::lower_bound(list.begin(), list.end(), ps->gc), ps->gc);
  }
  return ps;
}

void xfFreePresentSpace(PresentSpace* ps) {
  if (!ps) return;
  // The space owns its GC and whatever region is selected as its clip, and both go with it.
  if (ps->gc) xfFreeGc(*ps->sys, ps->gc);
  if (ps->clip) XDestroyRegion(ps->clip);
  mem_free(ps);
}

void* xfQueryOwnDrawState(XfWindow* window) {
  // Only windows with own_ps answer their draw_state; null and kDesktop answer null.
  if (!window || window == kDesktop || !window->own_ps) return nullptr;
  return window->draw_state;
}

bool xfHasOwnDrawState(XfWindow* window) { return xfQueryOwnDrawState(window) != nullptr; }

void xfBindPresentSpace(PresentSpace* ps, XfWindow* window) {
  XfSystem& xs = xf_of(window);
  ps->sys = &xs;
  if (!window || window == kDesktop) {
    ps->drawable = xs.conn.root;
    return;
  }
  ps->window = window;
  // A standard frame with a window-manager frame is drawn through that outer window;
  // xfBindPresentSpaceInner always takes the client window itself.
  Window outer = window->kind == XFTYPE_STDFRAME && window->k.frame.wm_frame ? window->k.frame.wm_frame : 0;
  ps->drawable = outer ? outer : window->xwin;
}

Drawable xfBindPresentSpaceInner(PresentSpace* ps, XfWindow* window) {
  XfSystem& xs = xf_of(window);
  ps->sys = &xs;
  ps->window = window == kDesktop ? nullptr : window;
  ps->drawable = ps->window ? ps->window->xwin : xs.conn.root;
  return ps->drawable;
}

void xfSetSubwindowMode(PresentSpace* ps, int mode) {
  XfSystem& xs = *ps->sys;
  // Mode 99 clips drawing by child windows; any other mode draws over them too.
  if (xdisplay(xs) && ps->gc) XSetSubwindowMode(xdisplay(xs), ps->gc, mode == 99 ? ClipByChildren : IncludeInferiors);
}

void xfSetPlaneMask(XfSystem& xs, PresentSpace* ps, unsigned long mask) {
  if (xdisplay(xs) && ps->gc) XSetPlaneMask(xdisplay(xs), ps->gc, mask);
}

// ----- setters -----

void xfPsSetFunction(PresentSpace* ps, int32_t function) {
  XfSystem& xs = *ps->sys;
  // Each setter compares with the mirrored value first, so repeating a value costs no request and
  // no change count.
  if (ps->gc_function == function) return;
  ps->gc_function = function;
  count_change(xs);
  if (xdisplay(xs) && ps->gc) XSetFunction(xdisplay(xs), ps->gc, function);
}

void xfPsSetForeground(PresentSpace* ps, unsigned long pixel) {
  XfSystem& xs = *ps->sys;
  if (ps->gc_fg == pixel) return;
  ps->gc_fg = pixel;
  count_change(xs);
  if (xdisplay(xs) && ps->gc) XSetForeground(xdisplay(xs), ps->gc, pixel);
}

void xfPsSetBackground(PresentSpace* ps, unsigned long pixel) {
  XfSystem& xs = *ps->sys;
  if (ps->gc_bg == pixel) return;
  ps->gc_bg = pixel;
  count_change(xs);
  if (xdisplay(xs) && ps->gc) XSetBackground(xdisplay(xs), ps->gc, pixel);
}

void xfPsSetFillStyle(PresentSpace* ps, int32_t style) {
  XfSystem& xs = *ps->sys;
  if (ps->gc_fill_style == style) return;
  ps->gc_fill_style = style;
  count_change(xs);
  if (xdisplay(xs) && ps->gc) XSetFillStyle(xdisplay(xs), ps->gc, style);
}

void xfPsSetForegroundColor(XfSystem& xs, PresentSpace* ps, uint32_t bgr) {
  // Colours here are 0x00BBGGRR and go through the colour cache; the text, fill and line setters
  // below only store the pixel, which drawing sends later.
  xfPsSetForeground(ps, xfColorToPixel(xs, xs.conn.colormap, bgr));
}
void xfPsSetBackgroundColor(PresentSpace* ps, uint32_t bgr) {
  XfSystem& xs = *ps->sys;
  xfPsSetBackground(ps, xfColorToPixel(xs, xs.conn.colormap, bgr));
}
unsigned long xfPsSetTextColor(PresentSpace* ps, uint32_t bgr) {
  XfSystem& xs = *ps->sys;
  return ps->text_pixel = xfColorToPixel(xs, xs.conn.colormap, bgr);
}
unsigned long xfPsSetFillColor(PresentSpace* ps, uint32_t bgr) {
  XfSystem& xs = *ps->sys;
  return ps->fill_pixel = xfColorToPixel(xs, xs.conn.colormap, bgr);
}
unsigned long xfPsSetLineColor(PresentSpace* ps, uint32_t bgr) {
  XfSystem& xs = *ps->sys;
  return ps->line_pixel = xfColorToPixel(xs, xs.conn.colormap, bgr);
}
void xfPsSetBackMode(PresentSpace* ps, int32_t mode) { ps->back_mode = mode; }
void xfPsSetFillMix(PresentSpace* ps, int32_t function) { ps->fill_mix = function; }
void xfPsSetFillPattern(PresentSpace* ps, int32_t pattern) { ps->fill_pattern = pattern; }
void xfPsSetLineType(PresentSpace* ps, uint32_t type) { ps->line_type = type; }
void xfPsSetLineWidth(PresentSpace* ps, int32_t width) { ps->line_width = width; }
void xfPsSetUnderline(PresentSpace* ps, bool flag) { ps->underline = flag; }
void xfPsSetStrikeOut(PresentSpace* ps, bool flag) { ps->strike_out = flag; }

void xfPsApplyFillPattern(XfSystem& xs, PresentSpace* ps, int32_t pattern) {
  // Without a display no stipple is looked up, so every pattern falls back to a solid fill.
  Pixmap stipple = xdisplay(xs) ? stipple_of(xs, pattern) : 0;
  if (!stipple) {
    xfPsSetFillStyle(ps, FillSolid);
    return;
  }
  if (ps->gc) XSetStipple(xdisplay(xs), ps->gc, stipple);
  xfPsSetFillStyle(ps, FillStippled);
}

void xf_ps_set_font(PresentSpace* ps, XfFont* font) {
  XfSystem& xs = *ps->sys;
  if (!font) return;
  // A null font is ignored, and the GC's font is sent only when it differs.
  if (ps->font != font && xdisplay(xs) && ps->gc) XSetFont(xdisplay(xs), ps->gc, font->fid);
  ps->font = font;
}

// ----- text -----

void xfPsTextOut(PresentSpace* ps, XfPoint point, const XfRect4* rect, uint32_t options, int32_t count,
                 const char* text, int32_t, char mnemonic) {
  XfSystem& xs = *ps->sys;
  Display* d = xdisplay(xs);
  // Options bit 1 first fills the rectangle (left a, top d, right c and bottom b exclusive) with
  // the mirrored GC background.
  if (rect && (options & 1)) {
    xfPsSetForeground(ps, ps->gc_bg);
    int32_t w = rect->c - rect->a, h = rect->b - rect->d;
    if (d && ps->gc && w > 0 && h > 0)
      XFillRectangle(d, ps->drawable, ps->gc, rect->a, rect->d, static_cast<unsigned>(w), static_cast<unsigned>(h));
  }
  if (count <= 0 || !text) return;
  // Options bit 2 clips the text to the same rectangle until drawing ends.
  bool clipped = rect && (options & 2);
  if (clipped && d && ps->gc) {
    XRectangle r{narrow(rect->a), narrow(rect->d), narrow_u(rect->c - rect->a), narrow_u(rect->b - rect->d)};
    XSetClipRectangles(d, ps->gc, 0, 0, &r, 1, Unsorted);
  }
  xfPsSetForeground(ps, ps->text_pixel);
  int32_t ascent = ps->font ? ps->font->fs->ascent : 0;
  int32_t descent = ps->font ? ps->font->fs->descent : 0;
  if (d && ps->gc && ps->font) {
    // point is the top-left of the text cell, so the baseline lies ascent below it.
    draw_text_run(xs, ps, point.x, point.y + ascent, text, count);
    // Underlines sit on the cell's last row: ascent 11 and descent 3 put them at point.y + 13.
    int32_t under_y = point.y + ascent + descent - 1;
    if (mnemonic) {
      // Only the first occurrence of the mnemonic byte is underlined, from the width of the text
      // before it to that plus its own width.
      const void* hit = std::memchr(text, mnemonic, static_cast<size_t>(count));
      if (hit) {
        auto at = static_cast<int32_t>(static_cast<const char*>(hit) - text);
        int32_t x1 = point.x + text_width(ps->font, text, at);
        int32_t x2 = x1 + text_width(ps->font, text + at, 1);
        xfDrawLine(xs, d, ps->drawable, ps->gc, x1, under_y, x2, under_y);
      }
    }
    if (ps->underline || ps->strike_out) {
      int32_t width = text_width(ps->font, text, count);
      if (ps->underline) xfDrawLine(xs, d, ps->drawable, ps->gc, point.x, under_y, point.x + width, under_y);
      // Strike-out goes halfway up the ascent: ascent 11 gives point.y + 6.
      int32_t strike_y = point.y + ascent - ascent / 2;
      if (ps->strike_out) xfDrawLine(xs, d, ps->drawable, ps->gc, point.x, strike_y, point.x + width, strike_y);
    }
  }
  if (clipped && d && ps->gc) {
    // The space's own clip region comes back if it has one, else clipping is switched off.
    if (ps->clip) {
      XSetRegion(d, ps->gc, ps->clip);
    } else {
      XSetClipMask(d, ps->gc, kXNone);
    }
  }
}

int32_t xfPsTextWidth(PresentSpace* ps, const char* text, int32_t count) { return text_width(ps->font, text, count); }

int32_t xfPsFontHeight(PresentSpace* ps, int32_t* ascent, int32_t* descent) {
  int32_t a = 0, de = 0;
  if (ps->font && ps->font->fs) {
    int dir = 0, asc = 0, desc = 0;
    XCharStruct cs{};
    XTextExtents(ps->font->fs, "Tg", 2, &dir, &asc, &desc, &cs);
    a = asc;
    de = desc;
  }
  if (ascent) *ascent = a;
  if (descent) *descent = de;
  // The height is the ascent plus descent that XTextExtents reports; with no font, all three
  // answers are 0.
  return a + de;
}

void xfPsTextExtent(PresentSpace* ps, const char* text, int32_t count, int32_t* width, int32_t* height) {
  *width = *height = 0;
  if (!ps->font || !ps->font->fs || count <= 0) return;
  int dir = 0, asc = 0, desc = 0;
  XCharStruct cs{};
  // The width is the run's logical advance (cs.width); the height is the ascent plus descent that
  // XTextExtents reports.
  XTextExtents(ps->font->fs, text, count, &dir, &asc, &desc, &cs);
  *width = cs.width;
  *height = asc + desc;
}

XFontStruct* xfPsFontStruct(PresentSpace* ps) { return ps->font ? ps->font->fs : nullptr; }

// ----- primitives -----

void xfPsPolyline(PresentSpace* ps, const XfPoint* p, int32_t count) {
  XfSystem& xs = *ps->sys;
  if (ps->line_type == kLineNone || count <= 0) return;
  // Five points whose first four form an axis-aligned rectangle go to xfPsRectangle, which handles
  // the inside-frame type and XOR contrast.
  if (count == 5 && p[3].x == p[0].x && p[2].x == p[1].x && p[1].y == p[0].y && p[3].y == p[2].y) {
    xfPsRectangle(ps, XfRect4{p[0].x, p[0].y, p[1].x, p[2].y});
    return;
  }
  // Lines are drawn solid in the line pixel, and the earlier fill style is put back after, so a
  // stipple set for fills never patterns a line.
  int32_t fill_style = ps->gc_fill_style;
  xfPsSetForeground(ps, ps->line_pixel);
  xfPsSetFillStyle(ps, FillSolid);
  line_attributes(xs, ps, ps->line_width, ps->line_type);
  XPoint* pts = points_buffer(xs, p, count);
  if (xdisplay(xs) && ps->gc) XDrawLines(xdisplay(xs), ps->drawable, ps->gc, pts, count, CoordModeOrigin);
  xfPsSetFillStyle(ps, fill_style);
}

void xfPsFillPolygon(PresentSpace* ps, const XfPoint* p, int32_t count) {
  XfSystem& xs = *ps->sys;
  if (count <= 0) return;
  FillScope scope(xs, ps);
  XPoint* pts = points_buffer(xs, p, count);
  if (xdisplay(xs) && ps->gc) XFillPolygon(xdisplay(xs), ps->drawable, ps->gc, pts, count, Complex, CoordModeOrigin);
}

void xfPsFillRect(PresentSpace* ps, const XfRect4& r) {
  XfSystem& xs = *ps->sys;
  FillScope scope(xs, ps);
  // Here the rectangle is inclusive with top b: a 10 and c 19 fill 10 pixels across.
  int32_t w = r.c - r.a + 1, h = r.d - r.b + 1;
  if (xdisplay(xs) && ps->gc && w > 0 && h > 0)
    XFillRectangle(xdisplay(xs), ps->drawable, ps->gc, r.a, r.b, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

void xfPsRectangle(PresentSpace* ps, const XfRect4& r) {
  XfSystem& xs = *ps->sys;
  if (ps->line_type == kLineNone) return;
  int32_t fill_style = ps->gc_fill_style;
  xfPsSetForeground(ps, ps->line_pixel);
  xfPsSetFillStyle(ps, FillSolid);
  bool inside = ps->line_type == kLineInsideFrame;
  line_attributes(xs, ps, inside ? 1 : ps->line_width, inside ? kLineSolid : ps->line_type);
  int32_t x = r.a, y = r.b;
  // X draws w + 1 pixels, so the outline covers a to c - 1: a 10 and c 20 give w 9 and columns 10
  // to 19.
  int32_t w = std::max(0, r.c - r.a - 1), h = std::max(0, r.d - r.b - 1);
  Display* d = xdisplay(xs);
  // Under XOR the foreground becomes a contrast pixel for the border, taken from or added to the
  // contrast entries for this drawable and rectangle, with all planes enabled.
  if (ps->gc_function == GXxor && d) {
    unsigned long pixel = 0;
    if (!xfFindContrastEntry(xs, ps->drawable, x, y, w, h, &pixel, true)) {
      pixel = xfBorderContrastPixel(xs, ps->window, x, y, w, h);
      xfAddContrastEntry(xs, ps->drawable, x, y, w, h, pixel);
    }
    xfPsSetForeground(ps, pixel);
    if (ps->gc) XSetPlaneMask(d, ps->gc, AllPlanes);
  }
  if (d && ps->gc) {
    XDrawRectangle(d, ps->drawable, ps->gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (inside) {
      // The inside-frame type adds nested one-pixel outlines, each one pixel further in, until
      // line_width outlines are drawn or the box is under 2 pixels.
      for (int32_t k = 1; k < ps->line_width && w >= 2 && h >= 2; ++k) {
        ++x;
        ++y;
        w -= 2;
        h -= 2;
        XDrawRectangle(d, ps->drawable, ps->gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
      }
    }
  }
  xfPsSetFillStyle(ps, fill_style);
}

void xfDrawDotGrid(PresentSpace* ps, int32_t dx, int32_t dy, int32_t nx, int32_t ny) {
  XfSystem& xs = *ps->sys;
  if (dx <= 0 || dy <= 0 || nx <= 0 || ny <= 0) return;  // a zero step would never end
  Display* d = xdisplay(xs);
  if (!d || !ps->gc) return;
  int32_t w = ps->window ? ps->window->width : xs.conn.width;
  int32_t h = ps->window ? ps->window->height : xs.conn.height;
  // Dots are always black; the mirrored foreground goes back to the GC at the end.
  XSetForeground(d, ps->gc, BlackPixel(d, xs.conn.screen));
  // Dots fall at (dx/2 + k*dx)/nx across and (dy/2 + j*dy)/ny down: width 100, nx 1 and dx 10 give
  // (100 + 5) / 10 = 10 columns at 5, 15, ..., 95, and rows follow the same way.
  int64_t columns = (static_cast<int64_t>(w) * nx + dx / 2) / dx;
  auto& buf = xg(xs).ps.points;
  if (buf.size() < static_cast<size_t>(columns)) buf.resize(static_cast<size_t>(columns));
  for (int64_t j = 0; dy / 2 + j * dy < static_cast<int64_t>(h) * ny + dy / 2; ++j) {
    short y = narrow(static_cast<int32_t>((dy / 2 + j * dy) / ny));
    for (int64_t k = 0; k < columns; ++k)
      buf[static_cast<size_t>(k)] = XPoint{narrow(static_cast<int32_t>((dx / 2 + k * dx) / nx)), y};
    XDrawPoints(d, ps->drawable, ps->gc, buf.data(), static_cast<int>(columns), CoordModeOrigin);
  }
  XSetForeground(d, ps->gc, ps->gc_fg);
}

// ----- regions and clipping -----

Region xfRegionFromRect(PresentSpace*, const XfRect4& r) {
  Region region = XCreateRegion();
  // A zero width or height gives an empty region; the caller owns the result and frees it with
  // xfDestroyRegion.
  XRectangle x{narrow(r.a), narrow(r.d), narrow_u(r.c - r.a), narrow_u(r.b - r.d)};
  if (x.width && x.height) XUnionRectWithRegion(&x, region, region);
  return region;
}

void xfDestroyRegion(PresentSpace* ps, Region region) {
  if (!region) return;
  // Destroying the space's selected clip also clears it from the space and the GC, so neither
  // keeps a freed region.
  if (ps && ps->clip == region) {
    XfSystem& xs = *ps->sys;
    ps->clip = nullptr;
    if (xdisplay(xs) && ps->gc) XSetClipMask(xdisplay(xs), ps->gc, kXNone);
  }
  XDestroyRegion(region);
}

void xfPsSelectClipRegion(PresentSpace* ps, Region region) {
  XfSystem& xs = *ps->sys;
  // The space takes the region as its clip and destroys it when the space is freed.
  ps->clip = region;
  if (!xdisplay(xs) || !ps->gc) return;
  if (region) {
    XSetRegion(xdisplay(xs), ps->gc, region);
    XSetClipOrigin(xdisplay(xs), ps->gc, 0, 0);
  } else {
    XSetClipMask(xdisplay(xs), ps->gc, kXNone);
  }
}

void xfPsExcludeClipRect(PresentSpace* ps, const XfRect4& r) {
  XfSystem& xs = *ps->sys;
  // With no clip selected nothing is excluded; otherwise the clip is cut in place and sent to the
  // GC again.
  if (!ps->clip) return;
  Region cut = xfRegionFromRect(ps, r);
  XSubtractRegion(ps->clip, cut, ps->clip);
  XDestroyRegion(cut);
  if (xdisplay(xs) && ps->gc) XSetRegion(xdisplay(xs), ps->gc, ps->clip);
}

void xfPsIntersectClipRegion(PresentSpace* ps, const XfRect4& r) {
  if (!ps->clip) return;
  Region keep = xfRegionFromRect(ps, r);
  XIntersectRegion(ps->clip, keep, ps->clip);
  XDestroyRegion(keep);
}

void xfBeginGcPaint(XfWindow* window, GC gc) {
  XfSystem& xs = xf_of(window);
  Display* d = xdisplay(xs);
  if (!d || !gc || !window) return;
  XRectangle r{};
  // The update region's bounds are inclusive, so left 10 and right 19 give a width of 10; with no
  // valid update region the whole window is allowed.
  if (window->update.valid) {
    const XfUpdateRegion& u = window->update;
    r = XRectangle{narrow(u.left), narrow(u.top), narrow_u(u.right - u.left + 1), narrow_u(u.bottom - u.top + 1)};
  } else {
    r = XRectangle{0, 0, narrow_u(window->width), narrow_u(window->height)};
  }
  XSetClipRectangles(d, gc, 0, 0, &r, 1, Unsorted);
}

void xfEndGcPaint(XfWindow* window, GC gc) {
  XfSystem& xs = xf_of(window);
  // Closes what xfBeginGcPaint opened: the update region is emptied and the GC's clip removed.
  xfValidateWindow(window);
  if (xdisplay(xs) && gc) XSetClipMask(xdisplay(xs), gc, kXNone);
}

// ----- GCs -----

GC xfNewGc(XfSystem& xs) {
  Display* d = xdisplay(xs);
  if (!d) return nullptr;
  XGCValues v{};
  v.graphics_exposures = False;
  GC gc = XCreateGC(d, xs.conn.root, GCGraphicsExposures, &v);
  auto& list = xg(xs).gcs.list;
  // Kept sorted by handle so xfFreeGc can find it by binary search.
  list.insert(std::lower_bound(list.begin(), list.end(), gc), gc);
  return gc;
}

void xfFreeGc(XfSystem& xs, GC gc) {
  if (!gc) return;
  auto& list = xg(xs).gcs.list;
  auto it = std::lower_bound(list.begin(), list.end(), gc);
  // A GC that is not in the list is still freed on the server.
  if (it != list.end() && *it == gc) list.erase(it);
  if (xdisplay(xs)) XFreeGC(xdisplay(xs), gc);
}

void xfFreeAllGcs(XfSystem& xs) {
  auto& list = xg(xs).gcs.list;
  while (!list.empty()) {
    GC gc = list.back();
    list.pop_back();
    if (xdisplay(xs)) XFreeGC(xdisplay(xs), gc);
  }
}

int32_t xf_gc_count(XfSystem& xs) { return static_cast<int32_t>(xg(xs).gcs.list.size()); }

GC xfControlGc(XfSystem& xs) {
  // The control GC is made on first use and kept outside the list, so xfFreeAllGcs leaves it;
  // after xfFreeControlGc the next call makes a new one.
  GC& gc = xg(xs).gcs.control;
  if (!gc && xdisplay(xs)) {
    XGCValues v{};
    v.function = GXcopy;
    v.line_width = 0;
    v.line_style = LineSolid;
    v.graphics_exposures = False;
    gc = XCreateGC(xdisplay(xs), xs.conn.root, GCFunction | GCLineWidth | GCLineStyle | GCGraphicsExposures, &v);
  }
  return gc;
}

void xfFreeControlGc(XfSystem& xs) {
  GC& gc = xg(xs).gcs.control;
  if (gc && xdisplay(xs)) XFreeGC(xdisplay(xs), gc);
  gc = nullptr;
}

uint32_t xf_ps_gc_changes(XfSystem& xs) { return xg(xs).gcs.changes; }

void xfInvertRect(PresentSpace* ps, const XfRect4& r) {
  XfSystem& xs = *ps->sys;
  Display* d = xdisplay(xs);
  int32_t w = r.c - r.a, h = r.d - r.b;
  if (!d || !ps->gc || w <= 0 || h <= 0) return;
  // Foreground 1 on plane 1 flips only the lowest bit of blue on a
  // true-colour screen: black ^ white over all planes inverts visibly.
  XGCValues saved{};
  // The three values are read back and restored directly, so the space's mirrored gc_* fields stay
  // true.
  XGetGCValues(d, ps->gc, GCFunction | GCPlaneMask | GCForeground, &saved);
  XSetFunction(d, ps->gc, GXxor);
  XSetForeground(d, ps->gc, BlackPixel(d, xs.conn.screen) ^ WhitePixel(d, xs.conn.screen));
  XSetPlaneMask(d, ps->gc, AllPlanes);
  XFillRectangle(d, ps->drawable, ps->gc, r.a, r.b, static_cast<unsigned>(w), static_cast<unsigned>(h));
  XSetFunction(d, ps->gc, saved.function);
  XSetForeground(d, ps->gc, saved.foreground);
  XSetPlaneMask(d, ps->gc, saved.plane_mask);
}
