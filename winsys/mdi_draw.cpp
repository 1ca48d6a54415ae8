// The decoration of MDI child frames: drawing, the part procedures and the
// icon windows.
#include "winsys/xlib.h"

#include <algorithm>
#include <cstring>

#include "winsys/focus.h"
#include "winsys/images.h"
#include "winsys/mdi_internal.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/paint.h"
#include "winsys/timers.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/xfont.h"
#include "winsys/xfsys.h"
#include "winsys/xwindows.h"

namespace {

// The system-menu images: a bar, solid when the child is active, hollow
// when not.
constexpr int kSysW = 14, kSysH = 4;
constexpr unsigned char kSysActive[kSysH * 2] = {0xFF, 0x3F, 0xFF, 0x3F, 0xFF, 0x3F, 0xFF, 0x3F};
constexpr unsigned char kSysInactive[kSysH * 2] = {0xFF, 0x3F, 0x01, 0x20, 0x01, 0x20, 0xFF, 0x3F};

// One GC per system, made on first use and shared by all decoration drawing; callers set its
// foreground each time. Without a display none is made and the null handle is returned.
GC fill_gc(XfSystem& xs) {
  XfMdi& s = xf_mdi(xs);
  Display* d = xs.conn.display;
  if (!s.fill_gc && d) {
    XGCValues v{};
    v.function = GXcopy;
    v.line_width = 1;
    v.line_style = LineSolid;
    v.foreground = xs.values.mdi_client;
    s.fill_gc = XCreateGC(d, xs.conn.root, GCFunction | GCLineWidth | GCLineStyle | GCForeground, &v);
  }
  return s.fill_gc;
}

void line(Display* d, Drawable w, GC gc, int x1, int y1, int x2, int y2) { XDrawLine(d, w, gc, x1, y1, x2, y2); }

// With a stipple asked for and available, the foreground and background are forced to black and
// white, so `pixel` has no effect on that fill.
void fill(XfSystem& xs, XfWindow* w, unsigned long pixel, bool stipple) {
  Display* d = xs.conn.display;
  GC gc = fill_gc(xs);
  XSetForeground(d, gc, pixel);
  if (stipple && xf_stipple(xs, kStippleLightGrey)) {
    XSetStipple(d, gc, xf_stipple(xs, kStippleLightGrey));
    XSetFillStyle(d, gc, FillOpaqueStippled);
    XSetBackground(d, gc, WhitePixel(d, xs.conn.screen));
    XSetForeground(d, gc, BlackPixel(d, xs.conn.screen));
  }
  XFillRectangle(d, w->xwin, gc, 0, 0, static_cast<unsigned>(xf_mdi_extent(w->width)),
                 static_cast<unsigned>(xf_mdi_extent(w->height)));
  // The fill style is reset to solid so that later users of the shared GC draw solid lines.
  XSetFillStyle(d, gc, FillSolid);
}

// A button or title face, 'n' normal or 'p' pressed.
void bevel(XfSystem& xs, XfWindow* w, char look) {
  // Light top and left edges with dark bottom and right ones read as raised; pressed swaps them.
  // On a mono display the face is white, stippled grey when pressed.
  Display* d = xs.conn.display;
  if (!d) return;
  bool pressed = look == 'p';
  if (xf_mdi_mono(xs)) {
    fill(xs, w, WhitePixel(d, xs.conn.screen), pressed);
  } else {
    fill(xs, w, pressed ? w->medium : w->bg, false);
  }
  GC gc = fill_gc(xs);
  const int wd = w->width, h = w->height;
  XSetForeground(d, gc, pressed ? w->dark : w->light);
  line(d, w->xwin, gc, 0, 0, wd, 0);
  line(d, w->xwin, gc, 0, 0, 0, h);
  XSetForeground(d, gc, pressed ? w->light : w->dark);
  line(d, w->xwin, gc, 1, h - 1, wd, h - 1);
  line(d, w->xwin, gc, wd - 1, h - 1, wd - 1, 1);
}

XfWindow* frame_of(XfWindow* part) { return xf_mdi_frame_of(part); }

// True only for a frame whose parent is an MDI client naming it as active; any other window, or
// none, counts as inactive.
bool is_active(XfWindow* frame) {
  return frame && frame->parent && frame->parent->kind == XFTYPE_MDICLIENT &&
         frame->parent->k.mdiclient.active == frame;
}

void draw_sysmenu(XfSystem& xs, XfWindow* w, char look) {
  Display* d = xs.conn.display;
  if (!d) return;
  // The system-menu face is always drawn unpressed; only the bar image changes.
  bevel(xs, w, 'n');
  XfMdi& s = xf_mdi(xs);
  // Both bar bitmaps are made together on first draw and kept in the shared state until
  // xf_mdi_free_draw_state frees them.
  if (!s.sys_active) {
    s.sys_active = XCreateBitmapFromData(d, xs.conn.root, reinterpret_cast<const char*>(kSysActive), kSysW, kSysH);
    s.sys_inactive = XCreateBitmapFromData(d, xs.conn.root, reinterpret_cast<const char*>(kSysInactive), kSysW, kSysH);
  }
  // 'a' forces the active bar, '-' asks the owning frame's client, and any other look draws the
  // inactive bar.
  bool active = look == 'a' || (look == '-' && is_active(frame_of(w)));
  GC gc = fill_gc(xs);
  // In the face's text colour: black on a light face, white on a dark one
  // (the active child's face can be as dark as the window manager's title).
  XSetForeground(d, gc, xf_mdi_mono(xs) ? BlackPixel(d, xs.conn.screen) : w->fg);
  XSetBackground(d, gc, xf_mdi_mono(xs) ? WhitePixel(d, xs.conn.screen) : w->bg);
  // A one-bit plane copy draws set bits in the foreground and clear bits in the background,
  // centred: a 20 by 18 button puts the 14 by 4 bar at (3, 7).
  XCopyPlane(d, active ? s.sys_active : s.sys_inactive, w->xwin, gc, 0, 0, kSysW, kSysH, (w->width - kSysW) / 2,
             (w->height - kSysH) / 2, 1);
}

void draw_box_button(XfSystem& xs, XfWindow* w, char look, bool maximise) {
  Display* d = xs.conn.display;
  if (!d) return;
  bevel(xs, w, look);
  int32_t side = xf_mdi_button_square(w->width, maximise);
  // A side under 2 pixels leaves a bare face.
  if (side < 2) return;
  int x = (w->width - side) / 2, y = (w->height - side) / 2;
  GC gc = fill_gc(xs);
  // A face too dark for its shades to show (its text colour is not black)
  // gets the square in its text colour.
  const bool dark_face = !xf_mdi_mono(xs) && w->fg != BlackPixel(d, xs.conn.screen);
  // On a dark face all four edges take the text colour; otherwise the square uses the face's light
  // and dark shades like a small bevel.
  XSetForeground(d, gc, dark_face ? w->fg : w->light);
  line(d, w->xwin, gc, x, y, x + side - 1, y);
  line(d, w->xwin, gc, x, y, x, y + side - 1);
  XSetForeground(d, gc, dark_face ? w->fg : w->dark);
  line(d, w->xwin, gc, x, y + side - 1, x + side - 1, y + side - 1);
  line(d, w->xwin, gc, x + side - 1, y, x + side - 1, y + side - 1);
}

void draw_text_centred(XfSystem& xs, XfWindow* w, void* font_rec, const char* text, int32_t width_less) {
  Display* d = xs.conn.display;
  auto* font = static_cast<XfFont*>(font_rec);
  if (!d || !text || !*text || !font || !font->fs) return;
  auto n = static_cast<int>(std::strlen(text));
  int tw = XTextWidth(font->fs, text, n);
  int avail = w->width - width_less;
  // Half of `width_less` is kept clear on each side and the text is centred in the rest: width
  // 200, width_less 6 and text 50 wide give avail 194 and x = 3 + 72 = 75. The baseline centres
  // the font's ascent plus descent vertically.
  int x = width_less / 2 + (avail - tw) / 2;
  int y = (w->height - (font->fs->ascent + font->fs->descent)) / 2 + font->fs->ascent;
  GC gc = fill_gc(xs);
  XSetFont(d, gc, font->fid);
  XSetForeground(d, gc, w->fg);
  // The clip keeps long text inside the kept-clear margins; the extents are held at 1 or more.
  XRectangle clip{static_cast<short>(width_less / 2), 0, static_cast<unsigned short>(std::max(avail, 1)),
                  static_cast<unsigned short>(std::max(w->height, 1))};
  XSetClipRectangles(d, gc, 0, 0, &clip, 1, Unsorted);
  XDrawString(d, w->xwin, gc, x, y, text, n);
  // The clip is dropped again because the GC is shared with fills and lines.
  XSetClipMask(d, gc, 0);
}

void draw_title(XfSystem& xs, XfWindow* w, char look) {
  bevel(xs, w, look);
  XfWindow* frame = frame_of(w);
  // The title text is the frame's, in the frame's font, with 3 pixels clear on each side.
  if (frame) draw_text_centred(xs, w, frame->font, frame->text, 6);
}

// The border ring of a child frame.
void draw_border(XfSystem& xs, XfWindow* frame) {
  Display* d = xs.conn.display;
  if (!d) return;
  const XfMdiMetrics m = xf_mdi_metrics(xs);
  // `b` is the ring's thickness and `z` the distance from each corner at which the resize marks
  // are drawn.
  const int b = m.border, z = m.zone(), w = frame->width, h = frame->height;
  GC gc = fill_gc(xs);
  Drawable x = frame->xwin;
  bool active = is_active(frame);
  if (xf_mdi_mono(xs)) {
    XSetForeground(d, gc, active ? BlackPixel(d, xs.conn.screen) : WhitePixel(d, xs.conn.screen));
  } else {
    XSetForeground(d, gc, frame->bg);
  }
  // The ring's inner rings, from 1 to b - 2, are filled with nested rectangles, stopping once the
  // frame is too small for the next one.
  for (int i = 1; i <= b - 2; ++i) {
    if (w - 1 - 2 * i < 0 || h - 1 - 2 * i < 0) break;
    XDrawRectangle(d, x, gc, i, i, static_cast<unsigned>(w - 1 - 2 * i), static_cast<unsigned>(h - 1 - 2 * i));
  }
  // The outer top and left edges and the inner bottom and right edges are light, the others dark,
  // so the ring looks raised around a sunken client.
  XSetForeground(d, gc, frame->light);
  line(d, x, gc, 0, 0, w, 0);
  line(d, x, gc, 0, 0, 0, h);
  line(d, x, gc, b, h - b, w - b, h - b);
  line(d, x, gc, w - b, b - 1, w - b, h + 1 - b);
  XSetForeground(d, gc, frame->dark);
  line(d, x, gc, b - 1, b - 1, w + 1 - b, b - 1);
  line(d, x, gc, b - 1, b - 1, b - 1, h + 1 - b);
  line(d, x, gc, 0, h - 1, w, h - 1);
  line(d, x, gc, w - 1, 0, w - 1, h);
  // Corner marks across the ring: light, with a dark line just before.
  for (int pass = 0; pass < 2; ++pass) {
    XSetForeground(d, gc, pass ? frame->light : frame->dark);
    // The dark pass draws one pixel before the mark and the light pass on it, giving a groove
    // across the ring at each of the eight positions.
    int o = pass ? 0 : -1;
    for (int cx : {z + o, w - z + o}) {
      line(d, x, gc, cx, 0, cx, b - 1);
      line(d, x, gc, cx, h - b, cx, h);
    }
    for (int cy : {z + o, h - z + o}) {
      line(d, x, gc, 0, cy, b - 1, cy);
      line(d, x, gc, w - b, cy, w, cy);
    }
  }
}

Cursor zone_pointer(XfSystem& xs, XfWindow* w, int32_t zone) {
  Display* d = xs.conn.display;
  // Zones 1 to 8 map to the corner and side resize glyphs; zone 0, any other value or no display
  // falls back to system pointer 1.
  if (!d || zone <= 0 || zone > 8) return xfQuerySysPointer(w, 1);
  static const unsigned kGlyphs[9] = {
      0,           XC_top_left_corner, XC_top_right_corner, XC_bottom_left_corner, XC_bottom_right_corner,
      XC_top_side, XC_bottom_side,     XC_left_side,        XC_right_side};
  // Each zone's cursor is made once, registered with the system and cached in the shared state
  // until xf_mdi_free_draw_state forgets it.
  Cursor& c = xf_mdi(xs).zone_pointers[zone];
  if (!c) {
    c = XCreateFontCursor(d, kGlyphs[zone]);
    xfRegisterCursor(xs, c);
  }
  return c;
}

// Slot 0 for the system-menu button, 1 for minimise and 2 for any other kind; press state is kept
// per slot, not per child.
int button_index(uint32_t kind) { return kind == XFTYPE_MDISYSMENU ? 0 : kind == XFTYPE_MDIMINBUTTON ? 1 : 2; }

void paint_part(XfSystem& xs, XfWindow* w, char look) {
  switch (w->kind) {
    case XFTYPE_MDISYSMENU:
      // A pressed look on the system-menu button is drawn as '-', so it shows the frame's activity
      // rather than a pressed bar.
      draw_sysmenu(xs, w, look == 'p' ? '-' : look);
      break;
    case XFTYPE_MDIMINBUTTON:
      draw_box_button(xs, w, look, false);
      break;
    case XFTYPE_MDIMAXBUTTON:
      draw_box_button(xs, w, look, true);
      break;
    case XFTYPE_MDIFRAMETITLE:
      draw_title(xs, w, look);
      break;
    default:
      break;
  }
}

intptr_t button_proc(XfSystem& xs, XfWindow* w, uint32_t message, intptr_t mp1, intptr_t mp2) {
  // A press captures the pointer, moving in and out repaints the face, and the action runs only
  // when the button is released over it.
  XfMdiButtons& b = xf_mdi(xs).buttons;
  int i = button_index(w->kind);
  XfWindow* frame = frame_of(w);
  switch (message) {
    case ZWM_SETPOINTER:
      xfSetPointer(w, xfQuerySysPointer(w, 1));
      return 0;
    case ZWM_PAINT:
      paint_part(xs, w, b.pressed[i] && b.inside[i] ? 'p' : 'n');
      xfValidateWindow(w);
      return 0;
    case ZWM_LBUTTONDOWN:
      b.pressed[i] = b.inside[i] = true;
      paint_part(xs, w, 'p');
      xfSetCapture(w);
      return 0;
    case ZWM_POINTERLEAVE:
    case ZWM_POINTERENTER:
    case ZWM_MOUSEMOVE: {
      if (!b.pressed[i]) return 0;
      int32_t x = xf_low(mp1), y = xf_high(mp1);
      // mp1 holds the pointer position in the button's own coordinates, x in the low half and y in
      // the high.
      bool inside = x >= 0 && y >= 0 && x < w->width && y < w->height;
      // A leave message counts as outside whatever position it carries.
      if (message == ZWM_POINTERLEAVE) inside = false;
      if (inside != b.inside[i]) {
        b.inside[i] = inside;
        paint_part(xs, w, inside ? 'p' : 'n');
      }
      return 0;
    }
    case ZWM_LBUTTONUP: {
      // Read before the flags are cleared, so it records whether the release happened over the
      // pressed button.
      bool was = b.pressed[i] && b.inside[i];
      b.pressed[i] = b.inside[i] = false;
      xfReleaseCapture(w);
      paint_part(xs, w, 'n');
      if (was && frame) {
        if (w->kind == XFTYPE_MDIMINBUTTON) xfMdiMinimize(frame);
        if (w->kind == XFTYPE_MDIMAXBUTTON) xfMdiMaximize(frame);
      }
      return 0;
    }
    case ZWM_MDIMAXIMISE:
      // Lets a message maximise the frame as a completed click would, without pointer tracking.
      if (w->kind == XFTYPE_MDIMAXBUTTON && frame) xfMdiMaximize(frame);
      return 0;
    default:
      return xfDefWindowProc(w, message, mp1, mp2);
  }
}

}  // namespace

int32_t xf_mdi_text_width(void* font_rec, const char* text) {
  auto* font = static_cast<XfFont*>(font_rec);
  // A null text counts as empty; without a loaded font each character is taken as 6 pixels wide.
  auto n = static_cast<int>(std::strlen(text ? text : ""));
  if (font && font->fs) return XTextWidth(font->fs, text ? text : "", n);
  return 6 * n;
}

int32_t xf_mdi_font_height(void* font_rec) {
  auto* font = static_cast<XfFont*>(font_rec);
  // The height is the ascent plus descent of "Tg"'s ink, one tall and one descending letter; 12
  // without a loaded font.
  if (!font || !font->fs) return 12;
  int dir = 0, ascent = 0, descent = 0;
  XCharStruct overall{};
  XTextExtents(font->fs, "Tg", 2, &dir, &ascent, &descent, &overall);
  return overall.ascent + overall.descent;
}

void xf_mdi_free_draw_state(XfSystem& xs) {
  XfMdi& s = xf_mdi(xs);
  Display* d = xs.conn.display;
  if (d) {
    if (s.fill_gc) XFreeGC(d, s.fill_gc);
    if (s.outline_gc) XFreeGC(d, s.outline_gc);
    if (s.sys_active) XFreePixmap(d, s.sys_active);
    if (s.sys_inactive) XFreePixmap(d, s.sys_inactive);
    if (s.icon) XFreePixmap(d, s.icon);
  }
  // The handles are cleared even without a display, so the next draw makes them anew; the zone
  // cursors are only forgotten here, not freed.
  s.fill_gc = s.outline_gc = nullptr;
  s.icon = 0;
  s.sys_active = s.sys_inactive = 0;
  std::fill(std::begin(s.zone_pointers), std::end(s.zone_pointers), Cursor{0});
}

void xf_mdi_invalidate_decoration(XfWindow* frame) {
  const XfMdiChildWords& c = frame->k.mdi;
  // Invalidates the ring and each decoration part that exists, so each repaints through its own
  // procedure.
  xfInvalidateRect(frame, nullptr);
  for (XfWindow* w : {c.sysmenu, c.min_button, c.max_button, c.title}) {
    if (w) xfInvalidateRect(w, nullptr);
  }
}

void xfMdiDrawDecoration(XfWindow* frame) {
  XfSystem& xs = xf_of(frame);
  if (!xs.conn.display || !frame) return;
  const XfMdiChildWords& c = frame->k.mdi;
  draw_border(xs, frame);
  // Draws at once rather than waiting for paint messages; '-' makes the bar follow the frame's
  // current activity.
  if (c.sysmenu) draw_sysmenu(xs, c.sysmenu, '-');
  if (c.min_button) draw_box_button(xs, c.min_button, 'n', false);
  if (c.max_button) draw_box_button(xs, c.max_button, 'n', true);
  if (c.title) draw_title(xs, c.title, 'n');
}

// ----- procedures -----

intptr_t xfMdiFrameProc(XfWindow* w, uint32_t message, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(w);
  XfMdiChildWords& c = w->k.mdi;
  switch (message) {
    case ZWM_MDISHOW:
      // A minimised child with an icon shows its icon holder instead of its frame.
      xfMapWindow(c.state == kMdiMinimised && c.icon_holder ? c.icon_holder : w);
      return 0;
    case ZWM_MDIHIDE:
      xfUnmapWindow(w);
      // Hiding unmaps both, whichever of them is showing.
      if (c.icon_holder) xfUnmapWindow(c.icon_holder);
      return 0;
    case ZWM_PAINT:
      draw_border(xs, w);
      xfValidateWindow(w);
      return 0;
    case ZWM_SETPOINTER:
      // The frame chooses its pointer itself on mouse moves, so the default handling is skipped.
      return 0;
    case ZWM_POINTERENTER:
    case ZWM_MOUSEMOVE:
      // The zone pointer is only changed while nothing holds the capture and no frame drag is
      // running; during a drag the moves go to the tracker instead.
      if (!xfQueryCapture(xs) && !xf_mdi(xs).track.dragging) {
        int32_t z = xf_mdi_metrics(xs).zone();
        int32_t zone = xf_mdi_hit_zone(xf_low(mp1), xf_high(mp1), w->width, w->height, xf_mdi_zone_size(w->width, z),
                                       xf_mdi_zone_size(w->height, z));
        if (message == ZWM_POINTERENTER) zone = 0;
        Display* d = xs.conn.display;
        if (message == ZWM_MOUSEMOVE && d) XDefineCursor(d, w->xwin, zone_pointer(xs, w, zone));
      }
      if (xf_mdi(xs).track.dragging) return xfMdiTrackFrame(w, message, mp1, mp2);
      return 0;
    case ZWM_POINTERLEAVE:
    case ZWM_MDIUNDEFPOINTER:
      if (!xf_mdi(xs).track.dragging)
        if (Display* d = xs.conn.display) XUndefineCursor(d, w->xwin);
      return 0;
    case ZWM_LBUTTONDOWN:
    case ZWM_LBUTTONUP:
    case ZWM_MDIKEYBOARDSIZE:
    case ZWM_CHAR:
      // Presses, releases, keyboard sizing and keys go to the frame tracker, which handles moving
      // and sizing.
      return xfMdiTrackFrame(w, message, mp1, mp2);
    default:
      return xfDefWindowProc(w, message, mp1, mp2);
  }
}

intptr_t xfMdiTopFormProc(XfWindow* w, uint32_t message, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(w);
  switch (message) {
    case ZWM_PAINT:
      // Fills itself with the MDI client colour.
      if (xs.conn.display) fill(xs, w, xs.values.mdi_client, false);
      xfValidateWindow(w);
      return 0;
    case ZWM_LBUTTONDOWN:
      // A click here activates the child, or maximises it when another child is maximised.
      if (XfWindow* f = frame_of(w)) xfMdiActivateOrMaximize(f);
      return 0;
    case ZWM_POINTERENTER:
      // Entering from the ring tells the frame to drop its resize pointer, so it does not stay
      // over the client area.
      if (XfWindow* f = frame_of(w)) xfSendMsg(f, ZWM_MDIUNDEFPOINTER, 0, 0);
      return 0;
    default:
      return xfDefWindowProc(w, message, mp1, mp2);
  }
}

intptr_t xfMdiSysMenuButtonProc(XfWindow* w, uint32_t message, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(w);
  XfMdiButtons& b = xf_mdi(xs).buttons;
  XfWindow* frame = frame_of(w);
  switch (message) {
    case ZWM_PAINT:
      draw_sysmenu(xs, w, '-');
      xfValidateWindow(w);
      return 0;
    case ZWM_LBUTTONDOWN: {
      // The frame is activated before the menu opens under the button.
      if (frame) xfMdiActivateOrMaximize(frame);
      // The menu opens under the button; a second click on the button
      // within the double-click time chooses Close.
      if (frame) xf_mdi_open_sys_menu(frame, w, xfMdiSysMenu(frame));
      return 0;
    }
    case ZWM_LBUTTONUP: {
      uint32_t now = xfQueryMilliseconds(xs);
      // A release on the same button within kMdiDoubleClickMs of the last counts as a double
      // click; unsigned subtraction keeps the test right across a wrap of the millisecond count.
      if (b.sys_release_window == w && now - b.sys_release_time < kMdiDoubleClickMs && frame) {
        b.sys_release_window = nullptr;
        // Close is posted to the client area as a system command rather than done here.
        if (frame->k.mdi.client) xfPostMsg(frame->k.mdi.client, ZWM_SYSCOMMAND, kMdiCmdClose, 0);
        return 0;
      }
      // Any other release becomes the first of a possible double click.
      b.sys_release_window = w;
      b.sys_release_time = now;
      return 0;
    }
    default:
      return xfDefWindowProc(w, message, mp1, mp2);
  }
}

intptr_t xfMdiMinButtonProc(XfWindow* w, uint32_t message, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(w);
  // The minimise and maximise buttons share one procedure, which tells them apart by kind.
  return button_proc(xs, w, message, mp1, mp2);
}
intptr_t xfMdiMaxButtonProc(XfWindow* w, uint32_t message, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(w);
  return button_proc(xs, w, message, mp1, mp2);
}

intptr_t xfMdiTitleProc(XfWindow* w, uint32_t message, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(w);
  switch (message) {
    case ZWM_PAINT:
      // The title looks pressed while a drag with zone -1 is in progress.
      draw_title(xs, w, xf_mdi(xs).track.zone == -1 && xf_mdi(xs).track.dragging ? 'p' : 'n');
      xfValidateWindow(w);
      return 0;
    case ZWM_LBUTTONDOWN:
    case ZWM_LBUTTONUP:
    case ZWM_MOUSEMOVE:
    case ZWM_CHAR:
      // Pointer and key input on the title goes to the title tracker.
      return xfMdiTrackTitle(w, message, mp1, mp2);
    default:
      return xfDefWindowProc(w, message, mp1, mp2);
  }
}

// ----- icons -----

namespace {

Pixmap default_icon(XfSystem& xs) {
  XfMdi& s = xf_mdi(xs);
  Display* d = xs.conn.display;
  // One picture for every child, made on first need and freed in xf_mdi_free_draw_state; none
  // without a display.
  if (s.icon || !d) return s.icon;
  const int w = s.icon_w, h = s.icon_h;
  s.icon = XCreatePixmap(d, xs.conn.root, static_cast<unsigned>(w), static_cast<unsigned>(h),
                         static_cast<unsigned>(xs.conn.depth));
  GC gc = fill_gc(xs);
  XSetForeground(d, gc, WhitePixel(d, xs.conn.screen));
  XFillRectangle(d, s.icon, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
  XSetForeground(d, gc, BlackPixel(d, xs.conn.screen));
  // A black outlined page on white with a ruled line every 4 pixels, sized from the shared icon
  // size.
  XDrawRectangle(d, s.icon, gc, 4, 1, static_cast<unsigned>(w - 9), static_cast<unsigned>(h - 3));
  for (int y = 6; y < h - 4; y += 4) XDrawLine(d, s.icon, gc, 8, y, w - 9, y);
  return s.icon;
}

}  // namespace

void xfCreateMdiIcon(XfWindow* frame, XfWindow** holder, XfWindow** label, XfWindow** image) {
  XfSystem& xs = xf_of(frame);
  // The icon belongs to the MDI client: the frame's parent when that is one, otherwise its tree
  // parent.
  XfWindow* client = frame->parent && frame->parent->kind == XFTYPE_MDICLIENT ? frame->parent : frame->tree_parent;
  const unsigned long bg = xs.values.mdi_client;
  // Holder 50 by 80, picture 50 by 50 at the top and label 50 by 30 below it; xfMdiSizeIconLabel
  // and xfMdiPlaceIcon resize them later.
  XfWindow* h = xfCreateChildWindow(client, 0, 0, 50, 80, ExposureMask, 'u');
  xfSetWindowClass(XFTYPE_MDIMINFRAME, h, client, nullptr);
  h->proc = xfMdiIconHolderProc;
  // The holder's first raw word keeps its owning frame.
  h->k.raw[0] = reinterpret_cast<intptr_t>(frame);
  xfSetWindowColors(h, bg, -1);
  XfWindow* im = xfCreateChildWindow(h, 0, 0, 50, 50, ButtonPressMask | ButtonReleaseMask | ExposureMask, 'm');
  xfSetWindowClass(XFTYPE_MDIMINICON, im, h, nullptr);
  im->proc = xfMdiIconImageProc;
  xfSetWindowColors(im, bg, -1);
  XfWindow* lb = xfCreateChildWindow(h, 0, 50, 50, 30, ButtonPressMask | ExposureMask, 'm');
  xfSetWindowClass(XFTYPE_MDIMINLABEL, lb, h, nullptr);
  lb->proc = xfMdiIconLabelProc;
  xfSetWindowColors(lb, bg, -1);
  // Every child points at the same shared default picture.
  frame->k.mdi.icon_picture = reinterpret_cast<void*>(default_icon(xs));
  *holder = h;
  *label = lb;
  *image = im;
}

void xfMdiSizeIconLabel(XfWindow* frame, const char* title) {
  XfSystem& xs = xf_of(frame);
  XfMdiChildWords& c = frame->k.mdi;
  if (!c.icon_holder) return;
  XfMdi& s = xf_mdi(xs);
  void* font = xs.values.mdi_icon_font;
  // The label is as wide as the icon or its text, whichever is wider, plus 4: icon 32 and text 80
  // give 84. The holder stacks the picture, a 2-pixel gap and the label.
  int32_t width = std::max(s.icon_w, xf_mdi_text_width(font, title)) + 4;
  int32_t label_h = xf_mdi_font_height(font) + 4;
  XfWindow* h = c.icon_holder;
  xfSetWindowGeometry(h, h->x, h->y, width, s.icon_h + label_h + 2);
  xfSetWindowGeometry(c.icon_image, 0, 0, width, s.icon_h);
  xfSetWindowGeometry(c.icon_label, 0, s.icon_h + 2, width, label_h);
  xfInvalidateRect(c.icon_image, nullptr);
  xfInvalidateRect(c.icon_label, nullptr);
}

void xfMdiPlaceIcon(XfWindow* frame, int32_t x, int32_t y) {
  XfSystem& xs = xf_of(frame);
  XfMdiChildWords& c = frame->k.mdi;
  if (!c.icon_holder) return;
  XfMdi& s = xf_mdi(xs);
  void* font = xs.values.mdi_icon_font;
  // Measured with the child's own title: the label keeps the width it was
  // sized for.
  int32_t width = std::max(s.icon_w, xf_mdi_text_width(font, frame->text && *frame->text ? frame->text : "Tg")) + 4;
  int32_t label_h = xf_mdi_font_height(font) + 4;
  xfSetWindowGeometry(c.icon_holder, x, y, width, s.icon_h + label_h + 2);
  xfSetWindowGeometry(c.icon_image, 0, 0, width, s.icon_h);
  xfSetWindowGeometry(c.icon_label, 0, s.icon_h + 2, width, label_h);
  xfInvalidateRect(c.icon_image, nullptr);
  xfInvalidateRect(c.icon_label, nullptr);
}

intptr_t xfMdiIconHolderProc(XfWindow* w, uint32_t message, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(w);
  switch (message) {
    case ZWM_PAINT:
      if (xs.conn.display) fill(xs, w, xs.values.mdi_client, false);
      xfValidateWindow(w);
      return 0;
    case ZWM_LBUTTONDOWN:
      // A click on the holder outside the picture and label only activates the child.
      if (XfWindow* f = frame_of(w)) xfMdiActivate(f);
      return 0;
    default:
      return xfDefWindowProc(w, message, mp1, mp2);
  }
}

intptr_t xfMdiIconLabelProc(XfWindow* w, uint32_t message, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(w);
  XfWindow* frame = frame_of(w);
  switch (message) {
    case ZWM_PAINT:
      if (xs.conn.display) {
        fill(xs, w, w->bg, false);
        if (frame) draw_text_centred(xs, w, xs.values.mdi_icon_font, frame->text, 0);
      }
      xfValidateWindow(w);
      return 0;
    case ZWM_LBUTTONDOWN: {
      if (!frame) return 0;
      // The second press of a double click restores the window, as a
      // double click on the picture does through the system menu.
      XfMdiButtons& b = xf_mdi(xs).buttons;
      const uint32_t now = xfQueryMilliseconds(xs);
      // A second press on the same label within kMdiDoubleClickMs posts Restore to the client area
      // and clears the record, so a third press starts anew.
      if (b.label_press_window == w && now - b.label_press_time < kMdiDoubleClickMs) {
        b.label_press_window = nullptr;
        if (frame->k.mdi.client) xfPostMsg(frame->k.mdi.client, ZWM_SYSCOMMAND, kMdiCmdRestore, 0);
        return 0;
      }
      b.label_press_window = w;
      b.label_press_time = now;
      // A first press is remembered and activates the child.
      xfMdiActivate(frame);
      return 0;
    }
    default:
      return xfDefWindowProc(w, message, mp1, mp2);
  }
}

intptr_t xfMdiIconImageProc(XfWindow* w, uint32_t message, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(w);
  XfWindow* frame = frame_of(w);
  switch (message) {
    case ZWM_PAINT:
      if (Display* d = xs.conn.display) {
        bool active = frame && is_active(frame);
        // The picture's background shows the active colour when its child is active.
        fill(xs, w, active ? xs.values.mdi_active : xs.values.mdi_client, false);
        if (Pixmap icon = default_icon(xs)) {
          XfMdi& s = xf_mdi(xs);
          // The shared picture is copied centred in the window, whatever size the window has.
          XCopyArea(d, icon, w->xwin, fill_gc(xs), 0, 0, static_cast<unsigned>(s.icon_w),
                    static_cast<unsigned>(s.icon_h), (w->width - s.icon_w) / 2, (w->height - s.icon_h) / 2);
        }
      }
      xfValidateWindow(w);
      return 0;
    case ZWM_LBUTTONDOWN:
    case ZWM_LBUTTONUP:
    case ZWM_MOUSEMOVE:
    case ZWM_CHAR:
      // Pointer and key input on the picture goes to the icon tracker.
      return xfMdiTrackIcon(w, message, mp1, mp2);
    default:
      return xfDefWindowProc(w, message, mp1, mp2);
  }
}
