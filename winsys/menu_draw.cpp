// The menu font and colours, the graphics contexts, painting bars and
// popups, the bar's window and procedure, and the hooks that give frames
// their bars.
#include "winsys/xlib.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "winsys/caret.h"
#include "winsys/ctl_draw_x.h"
#include "winsys/gfx.h"
#include "winsys/images.h"
#include "winsys/menu.h"
#include "winsys/menu_internal.h"
#include "winsys/menu_track.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/paint.h"
#include "winsys/pixels.h"
#include "winsys/winapi.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/xfont.h"
#include "winsys/xfsys.h"
#include "winsys/xwindows.h"

namespace {

// Metrics used before any font is known (a layout without a display).
constexpr int32_t kFallbackWidth = 8, kFallbackAscent = 10;
// The built-in system-menu and restore images.
constexpr int32_t kImageWidth = 16, kImageHeight = 14;

}  // namespace

// Its X resources are given back by xf_menu_release_x while the display is
// open; the record itself goes with the system.
struct XfMenuDraw {
  // One width per byte value. The constructor fills them with 8 until a font or xfMenuSetMetrics
  // sets them.
  int32_t widths[256];
  int32_t ascent = kFallbackAscent;
  bool metrics = false;  // widths and ascent are set
  // Either the menu font record's structure or the queried default font, as font_queried tells.
  XFontStruct* font = nullptr;
  bool font_queried = false;  // the server's default font: ours to free
  uint32_t style = 0;
  // Compared with the connection's display by forget_old_display, so resources made for an older
  // display are dropped.
  Display* display = nullptr;  // what the contexts and images belong to
  GC text = nullptr, light = nullptr, dark = nullptr, track = nullptr;
  Pixmap sys_image = 0, restore_image = 0;
  // Only one base colour is cached, so menus of different colours query their shades again each
  // time they alternate.
  unsigned long shades_of = 0;  // the menu colour whose shades are cached
  XfShades shades{};
  bool shades_set = false;
  // Called by xfMenuBarProc for ZWM_MENUKEY.
  XfMenuKeyHook key_hook = nullptr;
  XfMenuDraw() { std::fill(std::begin(widths), std::end(widths), kFallbackWidth); }
};

namespace {

// The system goes with the connection closed or not known to be open: only
// the client's records are given back, the server's go with its connection.
void free_menu_draw(XfMenuDraw* s) {
  // XFree gives back only the client's GC records; the server's contexts are not touched. Font
  // info is freed only when it was queried.
  for (GC gc : {s->text, s->light, s->dark, s->track})
    if (gc) XFree(gc);
  if (s->font && s->font_queried) XFreeFontInfo(nullptr, s->font, 1);
  delete s;
}

// Made on first use, like the record's other parts.
XfMenuDraw& menu_draw_state(XfSystem& xs) {
  // Made on first use. free_menu_draw is registered on the system at the same time for its
  // teardown.
  if (!xs.menu_draw) {
    xs.menu_draw = new XfMenuDraw;
    xs.free_menu_draw = free_menu_draw;
  }
  return *xs.menu_draw;
}

// Any change of display, including to or from none, first releases the cached X state on the
// client side only. The new display is recorded afterwards because the release clears it.
void forget_old_display(XfSystem& xs) {
  Display* d = xs.conn.display;
  XfMenuDraw& s = menu_draw_state(xs);
  if (s.display == d) return;
  xf_menu_release_x(xs, false);
  s.display = d;
}

// The previous queried font info is freed unless it is the same structure. The ascent is measured
// from the extents of "Tg"; when that gives 0 or less, the font's own ascent is used.
void apply_font(XfSystem& xs, XFontStruct* fs, bool queried) {
  XfMenuDraw& s = menu_draw_state(xs);
  if (s.font && s.font_queried && s.font != fs) XFreeFontInfo(nullptr, s.font, 1);
  s.font_queried = queried;
  xfCharWidths(fs, s.widths);
  int dir = 0, ascent = 0, descent = 0;
  XCharStruct cs{};
  XTextExtents(fs, "Tg", 2, &dir, &ascent, &descent, &cs);
  s.ascent = ascent > 0 ? ascent : fs->ascent;
  s.metrics = true;
  s.font = fs;
}

// The font, contexts and pixels, made on first use with a display.
bool ensure_x(XfSystem& xs) {
  forget_old_display(xs);
  XfMenuDraw& s = menu_draw_state(xs);
  Display* d = s.display;
  if (!d) return false;
  if (!s.font) {
    auto* f = static_cast<XfFont*>(xs.values.menu_font);
    const bool queried = !(f && f->fs);
    XFontStruct* fs = queried ? XQueryFont(d, XGContextFromGC(DefaultGC(d, DefaultScreen(d)))) : f->fs;
    if (!fs) return false;
    apply_font(xs, fs, queried);
  }
  if (!s.text) {
    Window root = xs.conn.root;
    XGCValues v{};
    v.function = GXcopy;
    v.line_width = 1;
    v.font = s.font->fid;
    // The stipple gives disabled items their look through set_disabled_look. It is set in the mask
    // only when xf_stipple returns one.
    v.stipple = xf_stipple(xs, kStipple50);
    // The server's default font is the contexts' own already; its queried
    // record carries a context's id, not a font's.
    unsigned long mask = GCFunction | GCLineWidth | (s.font_queried ? 0 : GCFont) | (v.stipple ? GCStipple : 0);
    s.text = XCreateGC(d, root, mask, &v);
    s.light = XCreateGC(d, root, GCLineWidth, &v);
    s.dark = XCreateGC(d, root, GCLineWidth, &v);
    // Only the track context draws through child windows.
    v.subwindow_mode = IncludeInferiors;
    s.track = XCreateGC(d, root, mask | GCSubwindowMode, &v);
    // On a depth-1 screen the light and dark lines become 25% and 75% grey stipples.
    if (DefaultDepth(d, DefaultScreen(d)) == 1) {
      xfSetGreyStipple(xs, s.light, 25);
      xfSetGreyStipple(xs, s.dark, 75);
    }
  }
  return true;
}

// Without a display the shades are built from base alone, with no server query.
const XfShades& menu_shades(XfSystem& xs, unsigned long base) {
  XfMenuDraw& s = menu_draw_state(xs);
  if (!s.shades_set || s.shades_of != base) {
    s.shades = xs.conn.display ? xfQueryShades(xs, base) : XfShades{base, 0, base, base, base};
    s.shades_of = base;
    s.shades_set = true;
  }
  return s.shades;
}

// Draws a 16 by 14 image at the screen's depth. It uses the system-wide menu colour (values.menu),
// not the colour of any one menu. The fill is the base shade and the strokes are the text shade.
// The image is registered with xfRegisterPixmap.
Pixmap make_image(XfSystem& xs, bool restore) {
  Display* d = menu_draw_state(xs).display;
  Window root = xs.conn.root;
  int depth = DefaultDepth(d, DefaultScreen(d));
  Pixmap p = XCreatePixmap(d, root, kImageWidth, kImageHeight, static_cast<unsigned>(depth));
  GC gc = xf_scratch_gc(xs);
  const XfShades& sh = menu_shades(xs, xs.values.menu);
  XSetForeground(d, gc, sh.base);
  XFillRectangle(d, p, gc, 0, 0, kImageWidth, kImageHeight);
  XSetForeground(d, gc, sh.text);
  // An outline at (5, 1) sized 9 by 7, plus a filled 10 by 8 block at (1, 5) hollowed to leave a
  // top band and a one-pixel border.
  if (restore) {  // two overlapping windows
    XDrawRectangle(d, p, gc, 5, 1, 9, 7);
    XFillRectangle(d, p, gc, 1, 5, 10, 8);
    XSetForeground(d, gc, sh.base);
    XFillRectangle(d, p, gc, 2, 7, 8, 5);
  } else {  // the system menu's bar
    XDrawRectangle(d, p, gc, 1, 5, 13, 3);
  }
  xfRegisterPixmap(xs, p);
  return p;
}

// Coordinates in a menu's own window.
int32_t rx(const XfMenu* m, int32_t x) { return x - m->x; }
// Item rectangles are in screen coordinates, so the menu's own x and y are subtracted. For
// example, text_x 212 in a menu at x 200 draws at 12.
int32_t ry(const XfMenu* m, int32_t y) { return y - m->y; }

// Every caller sets the solid fill back after drawing, because the text context is shared by all
// drawing.
void set_disabled_look(XfSystem& xs, GC gc, bool disabled) {
  XSetFillStyle(menu_draw_state(xs).display, gc, disabled ? FillStippled : FillSolid);
}

// The mask clips with its origin at the destination point. The clip is removed afterwards so later
// text on the shared context is not clipped.
void draw_image(Drawable dst, XfMenu* m, XfMenuItem* it, Pixmap image, Pixmap mask, int32_t w, int32_t h, int32_t x,
                int32_t y) {
  XfSystem& xs = *m->sys;
  Display* d = menu_draw_state(xs).display;
  GC gc = menu_draw_state(xs).text;
  if (mask) {
    XSetClipMask(d, gc, mask);
    XSetClipOrigin(d, gc, x, y);
  }
  XCopyArea(d, image, dst, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), x, y);
  if (mask) XSetClipMask(d, gc, kXNone);
  (void)m;
  (void)it;
}

// The underline runs from ul_x1 to ul_x2 - 1 at ul_y and is skipped when ul_x2 <= ul_x1. Disabled
// text and its underline are drawn stippled.
void draw_text_item(Drawable dst, XfMenu* m, XfMenuItem* it, unsigned long fg) {
  XfSystem& xs = *m->sys;
  XfMenuDraw& s = menu_draw_state(xs);
  Display* d = s.display;
  XSetForeground(d, s.text, fg);
  set_disabled_look(xs, s.text, it->disabled);
  if (!it->text.empty())
    XDrawString(d, dst, s.text, rx(m, it->text_x), ry(m, it->baseline), it->text.data(),
                static_cast<int>(it->text.size()));
  if (it->ul_x2 > it->ul_x1)
    XDrawLine(d, dst, s.text, rx(m, it->ul_x1), ry(m, it->ul_y), rx(m, it->ul_x2) - 1, ry(m, it->ul_y));
  set_disabled_look(xs, s.text, false);
}

// Draws a triangle pointing right, 10 pixels tall, at accel_x. It has a lit left and upper edge, a
// dark lower edge, and a second line one pixel inside. cy lies 5 below the row's middle, so the
// triangle is centred on the row; with row height 22 it spans top + 6 to top + 16.
void draw_arrow(Drawable dst, XfMenu* m, XfMenuItem* it) {
  XfSystem& xs = *m->sys;
  XfMenuDraw& s = menu_draw_state(xs);
  Display* d = s.display;
  int32_t ax = rx(m, it->accel_x), cy = ry(m, it->top) + xfMenuRowHeight(*m->sys) / 2 + 5;
  XDrawLine(d, dst, s.dark, ax + 10, cy - 5, ax, cy);
  XDrawLine(d, dst, s.dark, ax + 9, cy - 5, ax + 1, cy - 1);
  XDrawLine(d, dst, s.light, ax, cy, ax, cy - 10);
  XDrawLine(d, dst, s.light, ax, cy - 10, ax + 9, cy - 5);
  XDrawLine(d, dst, s.light, ax + 1, cy - 1, ax + 1, cy - 9);
  XDrawLine(d, dst, s.light, ax + 1, cy - 9, ax + 8, cy - 4);
}

// Highlighting swaps the background and text colours. A separator is a dark line with a light line
// under it and has no fill. A checked item shows the check image, vertically centred at left + 3,
// or else a two-stroke tick. A cascade's arrow takes the accelerator's place, so its accelerator
// text is never drawn.
void draw_popup_item(XfSystem& xs, Drawable dst, XfMenu* m, XfMenuItem* it, bool highlighted) {
  XfMenuDraw& s = menu_draw_state(xs);
  Display* d = s.display;
  unsigned long bg = highlighted ? m->text : m->background, fg = highlighted ? m->background : m->text;
  if (it->kind == kItemSeparator) {
    XDrawLine(d, dst, s.dark, rx(m, it->left), ry(m, it->top), rx(m, it->left + it->width - 1), ry(m, it->top));
    XDrawLine(d, dst, s.light, rx(m, it->left), ry(m, it->top) + 1, rx(m, it->left + it->width - 1),
              ry(m, it->top) + 1);
    return;
  }
  XSetForeground(d, s.text, bg);
  XFillRectangle(d, dst, s.text, rx(m, it->left), ry(m, it->top), static_cast<unsigned>(it->width),
                 static_cast<unsigned>(it->height));
  if (it->checked) {
    const XfImages& img = xg(xs).images;
    int32_t y = ry(m, it->top) + (xfMenuRowHeight(xs) - img.check_h) / 2;
    if (img.check) {
      draw_image(dst, m, it, img.check, img.check_mask, img.check_w, img.check_h, rx(m, it->left) + 3, y);
    } else {
      XSetForeground(d, s.text, fg);
      int32_t x0 = rx(m, it->left) + 5, y0 = ry(m, it->top) + xfMenuRowHeight(xs) / 2;
      XDrawLine(d, dst, s.text, x0, y0, x0 + 3, y0 + 3);
      XDrawLine(d, dst, s.text, x0 + 3, y0 + 3, x0 + 9, y0 - 4);
    }
  }
  draw_text_item(dst, m, it, fg);
  if (it->submenu) {
    draw_arrow(dst, m, it);
  } else if (!it->accel.empty()) {
    XSetForeground(d, s.text, fg);
    set_disabled_look(xs, s.text, it->disabled);
    XDrawString(d, dst, s.text, rx(m, it->accel_x), ry(m, it->baseline), it->accel.data(),
                static_cast<int>(it->accel.size()));
    set_disabled_look(xs, s.text, false);
  }
}

// System-menu and restore items get their shared image on demand at each paint and have no
// highlight. Kinds other than these and text, separators among them, draw nothing in a bar.
void draw_bar_item(Drawable dst, XfMenu* m, XfMenuItem* it, bool highlighted) {
  XfSystem& xs = *m->sys;
  XfMenuDraw& s = menu_draw_state(xs);
  Display* d = s.display;
  if (it->kind == kItemSysMenu || it->kind == kItemRestore) {
    xf_menu_item_image(*m->sys, it);
    if (it->image)
      draw_image(dst, m, it, it->image, it->mask, it->image_width, it->image_height, rx(m, it->image_x),
                 ry(m, it->image_y));
    return;
  }
  if (it->kind != kItemText) return;
  unsigned long bg = highlighted ? m->text : m->background, fg = highlighted ? m->background : m->text;
  XSetForeground(d, s.text, bg);
  XFillRectangle(d, dst, s.text, rx(m, it->left), ry(m, it->top), static_cast<unsigned>(it->right - it->left),
                 static_cast<unsigned>(it->bottom - it->top));
  draw_text_item(dst, m, it, fg);
}

// The light and dark contexts are shared, so each menu's line colours are set again before each
// paint or item draw.
void set_line_colours(XfMenu* m) {
  XfSystem& xs = *m->sys;
  XSetForeground(menu_draw_state(xs).display, menu_draw_state(xs).light, m->light);
  XSetForeground(menu_draw_state(xs).display, menu_draw_state(xs).dark, m->dark);
}

// The key entry installed by xfInstallMenus. It answers 0 when the menu has no frame, and it tells
// the hook whether the message is ZWM_ALTUP.
intptr_t menu_key_entry(void* menu, XfWindow*, intptr_t mp1, intptr_t number) {
  XfWindow* frame = xf_menu_frame_of(static_cast<XfMenu*>(menu));
  if (!frame) return 0;
  return xfMenuKeyHook(frame, mp1, static_cast<uint32_t>(number) == ZWM_ALTUP);
}

}  // namespace

// ----- shared with the other menu files -----

XfWindow* xf_menu_notify_window(XfWindow* owner) {
  // A null owner falls back to the main window. A standard frame with a client hands its client
  // on.
  XfSystem& xs = xf_of(owner);
  XfWindow* w = owner ? owner : xs.main_window;
  if (w && w->kind == XFTYPE_STDFRAME && w->k.frame.client) return w->k.frame.client;
  return w;
}

// The menu's gc is set only when a display exists and ensure_x succeeds; otherwise it is left as
// it was.
void xf_menu_init_colours(XfSystem& xs, XfMenu* menu) {
  const XfShades& sh = menu_shades(xs, xs.values.menu);
  menu->background = sh.base;
  menu->text = sh.text;
  menu->light = sh.light;
  menu->dark = sh.dark;
  if (xs.conn.display && ensure_x(xs)) menu->gc = menu_draw_state(xs).text;
}

// forget_old_display runs first so nothing made on an older display is freed through the new one.
// A popup's own X window is destroyed only while a display is known. A bar's window is unlinked
// from the menu and the frame before it is destroyed, so xfFreeFrameMenuBarMenu finds no menu to
// free again.
void xf_menu_free_x(XfSystem& xs, XfMenu* menu, bool keep_window) {
  forget_old_display(xs);
  Display* d = menu_draw_state(xs).display;
  if (d) {
    if (menu->save_under) xfFreePixmap(xs, menu->save_under);
    if (menu->save_spare) xfFreePixmap(xs, menu->save_spare);
    if (!menu->own_window && menu->xwin) XDestroyWindow(d, menu->xwin);
  }
  menu->save_under = menu->save_spare = 0;
  if (menu->own_window && !keep_window && menu->window) {
    XfWindow* bar = menu->window;
    bar->k.menubar.menu = nullptr;
    XfWindow* frame = bar->parent;
    if (frame && frame->kind == XFTYPE_STDFRAME && frame->k.frame.menubar == bar) frame->k.frame.menubar = nullptr;
    xfDestroyWindow(bar);
  }
  menu->window = nullptr;
  menu->xwin = 0;
}

// The image size is set even without a display so layout can measure. One pixmap per kind is made
// once per system and shared by every such item.
void xf_menu_item_image(XfSystem& xs, XfMenuItem* item) {
  if (item->kind != kItemSysMenu && item->kind != kItemRestore) return;
  item->image_width = kImageWidth;
  item->image_height = kImageHeight;
  if (item->image || !ensure_x(xs)) return;
  XfMenuDraw& s = menu_draw_state(xs);
  Pixmap& p = item->kind == kItemRestore ? s.restore_image : s.sys_image;
  if (!p) p = make_image(xs, item->kind == kItemRestore);
  item->image = p;
}

// The server's side is freed only when the connection is open and still the one the state was made
// on; otherwise only the client's GC records are freed. Pixmaps are zeroed even when they are not
// freed. The widths, ascent and metrics stay, so layout continues with the last font's measures.
void xf_menu_release_x(XfSystem& xs, bool connection_open) {
  XfMenuDraw& s = menu_draw_state(xs);
  Display* d = connection_open && s.display == xs.conn.display ? s.display : nullptr;
  for (GC* gc : {&s.text, &s.light, &s.dark, &s.track}) {
    if (*gc && d)
      XFreeGC(d, *gc);
    else if (*gc)
      XFree(*gc);  // the client's record; the server's went with its connection
    *gc = nullptr;
  }
  if (s.font && s.font_queried) XFreeFontInfo(nullptr, s.font, 1);
  s.font = nullptr;
  s.font_queried = false;
  if (d) {
    for (Pixmap p : {s.sys_image, s.restore_image})
      if (p) XFreePixmap(d, p);
  }
  s.sys_image = s.restore_image = 0;
  s.shades_set = false;
  s.display = nullptr;
}

// Indexed by an unsigned byte, so every value from 0 to 255 is in range.
int32_t xf_menu_char_width(XfSystem& xs, unsigned char c) { return menu_draw_state(xs).widths[c]; }

XfWindow* xf_menu_frame_of(XfMenu* bar) {
  if (!bar || !bar->window) return nullptr;
  XfWindow* frame = bar->window->parent;
  return frame && frame->kind == XFTYPE_STDFRAME ? frame : nullptr;
}

// ----- font and colours -----

void xfMenuSetMetrics(XfSystem& xs, const int32_t widths[256], int32_t ascent) {
  XfMenuDraw& s = menu_draw_state(xs);
  std::copy(widths, widths + 256, s.widths);
  s.ascent = ascent;
  s.metrics = true;
  for (XfMenu* m : xf_menu_registry(xs)) m->needs_measuring = m->needs_layout = true;
}

// The font is fetched only when no metrics exist and a display is open; otherwise the fallback
// ascent of 10 is used.
int32_t xfMenuAscent(XfSystem& xs) {
  if (!menu_draw_state(xs).metrics && xs.conn.display) ensure_x(xs);
  return menu_draw_state(xs).ascent;
}

// Ascent plus 12: 22 with the fallback ascent.
int32_t xfMenuRowHeight(XfSystem& xs) { return xfMenuAscent(xs) + 12; }

// A negative n measures up to the NUL, and a NUL stops the loop early for any n. With the fallback
// widths, "File" measures 4 × 8 = 32.
int32_t xfMenuTextWidth(XfSystem& xs, const char* text, int32_t n) {
  if (!text) return 0;
  if (!menu_draw_state(xs).metrics && xs.conn.display) ensure_x(xs);
  int32_t w = 0;
  for (int32_t i = 0; (n < 0 || i < n) && text[i]; ++i)
    w += menu_draw_state(xs).widths[static_cast<unsigned char>(text[i])];
  return w;
}

// A record without a server font changes nothing. The style is stored even when the font is
// unchanged. A new font, not ours to free, is set on the text and track contexts. Then each bar
// that owns its window is laid out again by force with its pull-downs and repainted, and the frame
// of a shown bar is laid out again, since the bar's height can change.
void xfSetMenuFont(XfSystem& xs, XfFont* record, uint32_t style) {
  XFontStruct* font = record ? record->fs : nullptr;
  if (!font) return;
  ensure_x(xs);
  XfMenuDraw& s = menu_draw_state(xs);
  s.style = style;
  if (font == s.font) return;
  apply_font(xs, font, false);
  if (s.text) XSetFont(s.display, s.text, font->fid);
  if (s.track) XSetFont(s.display, s.track, font->fid);
  for (XfMenu* m : xf_menu_registry(xs)) m->needs_measuring = m->needs_layout = true;
  for (XfMenu* m : xf_menu_registry(xs)) {
    if (m->type != kMenuBar || !m->own_window) continue;
    xfLayoutMenuBar(m, m->origin_x, m->origin_y, m->width, true);
    xfRelayoutSubmenus(m);
    if (m->window) xfInvalidateRect(m->window, nullptr);
    if (XfWindow* frame = xf_menu_frame_of(m); frame && m->state == kMenuShown) xfLayoutFrame(frame);
  }
}

// The name and size are given only while the record's font is the one in use; otherwise they are
// empty and 0. The size is point_size / 10, so 120 gives 12.
void xfQueryMenuFont(XfSystem& xs, std::string* name, int32_t* size, uint32_t* style) {
  ensure_x(xs);
  XfMenuDraw& s = menu_draw_state(xs);
  auto* f = static_cast<XfFont*>(xs.values.menu_font);
  if (name) *name = f && f->fs == s.font ? xfFontFoundryFamily(f) : std::string();
  if (size) *size = f && f->fs == s.font ? f->point_size / 10 : 0;
  if (style) *style = s.style;
}

// The background becomes the shades' base for the pixel, which the guard above then compares
// against on the next call.
void xfSetMenuColor(XfSystem& xs, XfMenu* menu, unsigned long pixel) {
  if (!menu || menu->background == pixel) return;
  const XfShades& sh = menu_shades(xs, pixel);
  menu->background = sh.base;
  menu->text = sh.text;
  menu->light = sh.light;
  menu->dark = sh.dark;
}

// ----- the bar's window -----

XfMenu* xfCreateMenuBarMenu(XfWindow* frame, XfWindow* parent, XfWindow* owner, XfWindow** window_out, int32_t x,
                            int32_t y, int32_t width, int32_t height) {
  // The child is created unmapped and given the bar's class, procedure, part id and colours. The
  // menu's xwin is the bar window's X window. Every new bar gets the restore item.
  XfSystem& xs = xf_of(frame);
  XfWindow* win = xfCreateChildWindow(parent, x, y, width, height, kChildMask, 'u');
  xfSetWindowClass(XFTYPE_MENUBAR, win, frame, nullptr);
  win->proc = xfMenuBarProc;
  win->id = kPartMenu;
  xfSetWindowColors(win, xs.values.menu, -1);
  XfMenu* menu = xfNewMenu(nullptr, owner, kMenuBar, win);
  menu->xwin = win->xwin;
  win->k.menubar.menu = menu;
  win->k.menubar.owner = owner;
  xfMenuAddRestoreItem(menu, xfNewMenuItem(xs, kItemRestore, kRestoreItemId, "", "", 0, 0, 0, false, false, false,
                                           false, false, nullptr, ""));
  if (window_out) *window_out = win;
  return menu;
}

XfMenu* xfMenuOfBar(XfWindow* bar) {
  if (!bar || bar->kind != XFTYPE_MENUBAR) return nullptr;
  return static_cast<XfMenu*>(bar->k.menubar.menu);
}

// Only a bar that owns its window is mapped or unmapped. Any state other than kMenuShown hides it.
void xfShowMenuBar(XfMenu* menu, char state) {
  if (!menu || !menu->own_window || !menu->window) return;
  if (state == kMenuShown)
    xfMapWindow(menu->window);
  else
    xfUnmapWindow(menu->window);
  menu->state = state == kMenuShown ? kMenuShown : kMenuHidden;
}

// Without a display the origin is (0, 0). The layout is not forced, so it redoes work only when
// the menu is marked or the width has changed. The pull-downs are then placed below their items.
void xfUpdateMenuBar(XfMenu* menu) {
  if (!menu || !menu->window) return;
  XfSystem& xs = *menu->sys;
  int32_t ox = 0, oy = 0;
  if (xs.conn.display) xfWindowRootOrigin(menu->window, &ox, &oy);
  menu->origin_x = ox;
  menu->origin_y = oy;
  xfLayoutMenuBar(menu, ox, oy, menu->window->width, false);
  xfRelayoutSubmenus(menu);
}

// The layout runs first so the item rectangles match the window. The window is then filled and
// given a two-pixel bevel, lit at top and left and dark at bottom and right. The item the tracker
// highlights is drawn highlighted.
void xfPaintMenuBar(XfMenu* menu) {
  if (!menu || !menu->window || !ensure_x(*menu->sys)) return;
  XfSystem& xs = *menu->sys;
  XfWindow* w = menu->window;
  xfLayoutMenuBar(menu, menu->origin_x, menu->origin_y, w->width, false);
  XfMenuDraw& s = menu_draw_state(xs);
  Display* d = s.display;
  set_line_colours(menu);
  Drawable dst = w->xwin;
  XSetForeground(d, s.text, menu->background);
  XFillRectangle(d, dst, s.text, 0, 0, static_cast<unsigned>(w->width), static_cast<unsigned>(w->height));
  int32_t wr = w->width - 1, wb = w->height - 1;
  for (int i = 0; i < 2; ++i) {
    XDrawLine(d, dst, s.light, 0, i, wr, i);
    XDrawLine(d, dst, s.light, i, 0, i, wb);
    XDrawLine(d, dst, s.dark, 0, wb - i, wr, wb - i);
    XDrawLine(d, dst, s.dark, wr - i, 0, wr - i, wb);
  }
  for (int32_t i = 0; i < menu->count; ++i) {
    XfMenuItem* it = menu->items[i];
    if (it->shown == kMenuShown) draw_bar_item(dst, menu, it, it == xf_menu_bar_highlight(xs, menu));
  }
}

// Needs the popup's X window, which exists only after it is first shown. It draws a one-pixel
// bevel and no highlight.
void xfPaintPopupMenu(XfSystem& xs, XfMenu* menu) {
  if (!menu || !menu->xwin || !ensure_x(xs)) return;
  XfMenuDraw& s = menu_draw_state(xs);
  Display* d = s.display;
  set_line_colours(menu);
  Drawable dst = menu->xwin;
  XSetForeground(d, s.text, menu->background);
  XFillRectangle(d, dst, s.text, 0, 0, static_cast<unsigned>(menu->width), static_cast<unsigned>(menu->height));
  int32_t wr = menu->width - 1, wb = menu->height - 1;
  XDrawLine(d, dst, s.light, 0, 0, wr, 0);
  XDrawLine(d, dst, s.light, 0, 0, 0, wb);
  XDrawLine(d, dst, s.dark, 0, wb, wr, wb);
  XDrawLine(d, dst, s.dark, wr, 0, wr, wb);
  for (int32_t i = 0; i < menu->count; ++i) {
    XfMenuItem* it = menu->items[i];
    if (it->shown == kMenuShown) draw_popup_item(xs, dst, menu, it, false);
  }
}

// A bar that owns its window draws in that window; otherwise the popup's own X window is used, if
// it has one.
void xfMenuDrawItem(XfSystem& xs, XfMenu* menu, XfMenuItem* item, bool highlighted) {
  if (!menu || !item || !ensure_x(xs)) return;
  set_line_colours(menu);
  if (menu->type == kMenuBar && menu->own_window) {
    if (menu->window) draw_bar_item(menu->window->xwin, menu, item, highlighted);
  } else if (menu->xwin) {
    draw_popup_item(xs, menu->xwin, menu, item, highlighted);
  }
}

// ZWM_INITMENU is sent before tracking starts, so the notify window can change items first.
void xfMenuOpenItem(XfMenu* menu, XfMenuItem* item, bool by_key) {
  if (!menu) return;
  if (menu->notify) xfSendMsg(menu->notify, ZWM_INITMENU, 0, 0);
  xfTrackMenuBar(menu, item, by_key);
}

// A disabled bar ignores every message in the mouse range. A press updates the layout first so the
// hit test uses the current rectangles. Answers 0 for every message.
intptr_t xfMenuBarProc(XfWindow* window, uint32_t message, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(window);
  XfMenu* menu = xfMenuOfBar(window);
  if (!window->enabled && message >= kMouseFirst && message <= kMouseLast) return 0;
  switch (message) {
    case ZWM_SETPOINTER:
      xfSetPointer(window, xfQuerySysPointer(window, 1));
      break;
    case ZWM_LBUTTONDOWN:
      if (menu) {
        xfUpdateMenuBar(menu);
        if (XfMenuItem* it = xfMenuItemFromPoint(menu, xf_low(mp2), xf_high(mp2))) xfMenuOpenItem(menu, it, false);
      }
      break;
    case ZWM_PAINT:
      xfPaintMenuBar(menu);
      xfValidateWindow(window);
      break;
    case ZWM_MENUKEY:
      if (menu_draw_state(xs).key_hook) menu_draw_state(xs).key_hook(xs, mp1);
      break;
    default:
      break;
  }
  return 0;
}

void xfSetMenuKeyHook(XfSystem& xs, XfMenuKeyHook hook) { menu_draw_state(xs).key_hook = hook; }

// ----- the menu bars of frames -----

XfWindow* xfCreateFrameMenuBar(XfWindow* frame, XfWindow* inner, int32_t width, int32_t* height) {
  XfWindow* bar = nullptr;
  // The first window height is the row height plus 4. The forced layout at (0, 0) gives the height
  // handed back.
  XfMenu* menu = xfCreateMenuBarMenu(frame, inner, frame, &bar, 0, 0, width, xfMenuRowHeight(xf_of(frame)) + 4);
  xfLayoutMenuBar(menu, 0, 0, width, true);
  *height = menu->height;
  xfShowMenuBar(menu, kMenuShown);
  return bar;
}

int32_t xfLayoutFrameMenuBar(XfWindow* bar, int32_t width) {
  XfMenu* menu = xfMenuOfBar(bar);
  if (!menu) return 0;
  // The flags and width are read before the layout, so a repaint is asked for only when something
  // was due to change.
  bool changed = menu->needs_layout || menu->needs_measuring || width != menu->width;
  xfLayoutMenuBar(menu, menu->origin_x, menu->origin_y, width, false);
  if (changed) xfInvalidateRect(bar, nullptr);
  return menu->height;
}

// The window is already going, so both links are cleared and the window is kept.
void xfFreeFrameMenuBarMenu(XfWindow* bar) {
  XfMenu* menu = xfMenuOfBar(bar);
  if (!menu) return;
  bar->k.menubar.menu = nullptr;
  menu->window = nullptr;
  xfFreeMenu(xf_of(bar), menu, true);
}

XfMenu* xfCreatePopupMenu(XfWindow* owner) {
  XfSystem& xs = xf_of(owner);
  // A desktop owner is stored as none. The popup's window field is the main window.
  return xfNewMenu(nullptr, owner == kDesktop ? nullptr : owner, kMenuPopup, xs.main_window);
}

// Installs the same entry each time, so repeated calls change nothing.
void xfInstallMenus(XfSystem& xs) { WinSetMenuKeyEntry(xs, menu_key_entry); }
