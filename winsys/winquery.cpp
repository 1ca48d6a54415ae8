/*
 * Answers questions about windows and changes their attributes on top of the record tree and the X
 * server. Relation queries walk the record links, while rectangle and frame queries combine record
 * fields with X geometry, including the window manager's frame around a top-level window found by
 * climbing the X tree. Window words are split between named record fields, a short-id range that
 * maps onto integer fields, and a byte block with bounds checks. System pointers are created on
 * first use, cached in the system's slots and registered so they can be freed at exit, as pixmaps
 * are. The rest covers z-order changes mirrored in the tree, scroll-bar notices, pointer pick
 * mode, mnemonic text parsing, a microsecond clock and the bell.
 */
#include "winsys/winquery.h"

#include <time.h>
#include "winsys/xlib.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "winsys/focus.h"
#include "winsys/mdi.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/paint.h"
#include "winsys/pixels.h"
#include "winsys/xfsys.h"
#include "winsys/xwindows.h"

namespace {

// Both a null handle and the desktop handle are refused by most entries here, since neither has a
// record to read.
bool bad(XfWindow* w) { return !w || w == kDesktop; }

bool is_frame_kind(uint32_t kind) {
  return kind == XFTYPE_STDFRAME || kind == XFTYPE_CTLFRAME || kind == XFTYPE_MDITOPFRAME;
}

}  // namespace

// ----- relations and parts -----

XfWindow* xfQueryWindow(XfWindow* window, int code) {
  XfSystem& xs = xf_of(window);
  if (bad(window)) {
    std::printf("xfQueryWindow: Bad hwnd ==0 OR ==ZHWND_DESKTOP\n");
    return nullptr;
  }
  // A missing or desktop parent or owner answers the system's main window instead of null.
  auto or_main = [&xs](XfWindow* w) { return (!w || w == kDesktop) ? xs.main_window : w; };
  switch (code) {
    case 1:
      return or_main(window->parent);
    case 2:
      return or_main(window->owner);
    case 3:
      return window->first_child;
    case 4:
      return xfLastChild(window);
    case 5:
      return window->prev_sibling;
    case 6:
      return window->next_sibling;
    default:
      return nullptr;
  }
}

XfWindow* xfQueryChildById(XfWindow* window, uint32_t id) {
  if (bad(window)) return nullptr;
  for (XfWindow* c = window->first_child; c; c = c->next_sibling) {
    if (c->id == id) return c;
  }
  return nullptr;
}

XfWindow* xfWindowFromId(XfWindow* window, uint32_t id) {
  if (bad(window)) return nullptr;
  // Frame part ids are answered from the kind words, not the child list; any other id, or a part a
  // kind does not hold, searches the children by id.
  if (id >= 0xFF00 && id <= kPartClient) {
    switch (window->kind) {
      case XFTYPE_STDFRAME: {
        const XfFrameWords& f = window->k.frame;
        if (id == kPartHsb) return f.hsb;
        if (id == kPartVsb) return f.vsb;
        if (id == kPartClient) return f.client;
        if (id == kPartMenu) return f.menubar;  // the bar window, never the menu record behind it
        return nullptr;
      }
      case XFTYPE_CTLFRAME: {
        const XfCtlFrameWords& c = window->k.ctl;
        if (id == kPartHsb) return c.hsb;
        if (id == kPartVsb) return c.vsb;
        if (id == kPartClient) return c.client;
        return nullptr;
      }
      case XFTYPE_MDITOPFRAME: {
        const XfMdiChildWords& m = window->k.mdi;
        if (id == kPartHsb) return m.hsb;
        if (id == kPartVsb) return m.vsb;
        if (id == kPartClient) return m.client;
        if (id == kPartMenu) return nullptr;
        // For an MDI child only the scroll bars and client are kept in its words, so other part
        // ids in the range go on to the child search.
        break;  // the decoration parts: by id below
      }
      default:
        break;
    }
  }
  return xfQueryChildById(window, id);
}

// Answers 0 and stores the same child through both outputs, either of which may be null; answers
// -1 when no direct child has the id.
int xfFindChildById(XfWindow* window, uint32_t id, XfWindow** out, XfWindow** out2) {
  XfWindow* c = xfQueryChildById(window, id);
  if (!c) return -1;
  if (out) *out = c;
  if (out2) *out2 = c;
  return 0;
}

XfWindow* xfFirstChild(XfWindow* window) { return bad(window) ? nullptr : window->first_child; }

XfWindow* xfLastChild(XfWindow* window) {
  XfWindow* c = xfFirstChild(window);
  while (c && c->next_sibling) c = c->next_sibling;
  return c;
}

XfWindow* xfPrevSibling(XfWindow* window) { return bad(window) ? nullptr : window->prev_sibling; }
XfWindow* xfNextSibling(XfWindow* window) { return bad(window) ? nullptr : window->next_sibling; }

void xfSetParentLink(XfWindow* window, XfWindow* parent) {
  if (!bad(window)) window->parent = parent;
}

XfWindow* xfFrameOfWindow(XfWindow* window) {
  // Walks tree_parent from the window itself, so a standard frame answers itself.
  for (XfWindow* w = window; w && w != kDesktop; w = w->tree_parent) {
    if (w->kind == XFTYPE_STDFRAME) return w;
  }
  return nullptr;
}

bool xfIsInside(XfWindow* outer, XfWindow* window) {
  // Inclusive: a window counts as inside itself.
  for (XfWindow* w = window; w && w != kDesktop; w = w->tree_parent) {
    if (w == outer) return true;
  }
  return false;
}

// ----- rectangles and positions -----

void xfWindowRootOrigin(XfWindow* window, int32_t* x, int32_t* y) {
  *x = *y = 0;
  if (!bad(window)) xfQueryAbsolutePos(window, x, y);
}

// Adds the root origin to the caller's values rather than replacing them; a null or desktop window
// adds 0.
void xfAddRootOrigin(XfWindow* window, int32_t* x, int32_t* y) {
  int32_t ox = 0, oy = 0;
  xfWindowRootOrigin(window, &ox, &oy);
  *x += ox;
  *y += oy;
}

void xfMapPoint(XfWindow* from, XfWindow* to, int32_t point[2]) {
  int32_t fx = 0, fy = 0, tx = 0, ty = 0;
  // The desktop has origin 0,0, so mapping from or to it is a shift by the other window's root
  // origin alone.
  if (from != kDesktop) xfWindowRootOrigin(from, &fx, &fy);
  if (to != kDesktop) xfWindowRootOrigin(to, &tx, &ty);
  // A point far off stays far off: the sum stops at the ends of the range
  // instead of wrapping to the other side.
  for (int i = 0; i < 2; ++i) {
    // Computed in 64 bits so the shift cannot overflow: x = INT32_MAX - 10 mapped from an origin
    // of 100 to one of 0 gives INT32_MAX + 90, which is clamped to INT32_MAX.
    const int64_t v = int64_t{point[i]} + (i == 0 ? int64_t{fx} - tx : int64_t{fy} - ty);
    point[i] = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  }
}

namespace {

void frame_outer(XfWindow* frame, int32_t* x, int32_t* y) {
  const XfFrameWords& f = frame->k.frame;
  // Once a window manager's frame has been measured, its root position stands for the frame's
  // outer corner; before that the frame's own position is used.
  if (f.wm_frame) {
    *x = f.wm_x;
    *y = f.wm_y;
  } else {
    *x = frame->x;
    *y = frame->y;
  }
}

// What stands for a minimised MDI child on the screen: its icon.
XfWindow* minimised_icon(XfWindow* w) {
  // Only an MDI child whose state is 'I' is replaced by its icon holder; other windows answer null
  // and are measured themselves.
  if (w->kind != XFTYPE_MDITOPFRAME || xfMdiQueryState(w) != 'I') return nullptr;
  return w->k.mdi.icon_holder;
}

}  // namespace

int xfQueryWindowBounds(XfWindow* window, XfRectLBRT* rect) {
  XfSystem& xs = xf_of(window);
  if (window == kDesktop) {
    *rect = {0, xs.conn.height, xs.conn.width, 0};
    return 0;
  }
  // A null window leaves rect untouched and still answers 0.
  if (!window) return 0;
  if (XfWindow* icon = minimised_icon(window)) window = icon;
  int32_t x = 0, y = 0;
  if (window->kind == XFTYPE_STDFRAME) {
    frame_outer(window, &x, &y);
  } else {
    xfWindowRootOrigin(window, &x, &y);
  }
  *rect = {x, y + window->height, x + window->width, y};
  return 0;
}

int xfQueryWindowRect(XfWindow* window, XfRectLBRT* rect) {
  if (bad(window)) return 0;
  if (XfWindow* icon = minimised_icon(window)) window = icon;
  // Unlike the bounds query, this uses coordinates relative to the X parent, except for a standard
  // frame, which uses its outer root position.
  int32_t x = window->x, y = window->y;
  if (window->kind == XFTYPE_STDFRAME) frame_outer(window, &x, &y);
  *rect = {x, y + window->height, x + window->width, y};
  return 0;
}

void xfSetFrameOrigin(XfWindow* window, int32_t x, int32_t y) {
  if (bad(window)) return;
  // A minimised MDI child is moved by moving its icon; other kinds that are not standard frames
  // are ignored.
  if (XfWindow* icon = minimised_icon(window)) {
    xfMoveWindowTo(icon, x, y);
    return;
  }
  if (window->kind != XFTYPE_STDFRAME) return;
  // The origin is stored before the move so it can be read back later, for example through the
  // icon position words.
  window->k.frame.origin_x = x;
  window->k.frame.origin_y = y;
  xfMoveWindowTo(window, x, y);
}

void xfQueryScreenSize(XfSystem& xs, int32_t* width, int32_t* height) {
  *width = xs.conn.width;
  *height = xs.conn.height;
}

void xfQueryRootPointer(XfWindow* window, int32_t* x, int32_t* y) {
  XfSystem& xs = xf_of(window);
  *x = *y = 0;
  Display* d = xs.conn.display;
  if (!d) return;
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  // The root coordinates are used; when the query fails the outputs stay 0.
  if (XQueryPointer(d, xs.conn.root, &root, &child, &rx, &ry, &wx, &wy, &mask)) {
    *x = rx;
    *y = ry;
  }
}

void xfQueryPointerPos(XfWindow* window, int32_t point[2]) { xfQueryRootPointer(window, &point[0], &point[1]); }

void xfQueryFrameOuter(XfWindow* frame, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  *x = *y = *width = *height = 0;
  // Reads the frame words without checking the kind, so only standard frames give meaningful
  // values.
  if (bad(frame)) return;
  *x = frame->k.frame.wm_x;
  *y = frame->k.frame.wm_y;
  *width = frame->width;
  *height = frame->height;
}

// ----- the window manager's frame -----

int xfQueryFrameDecor(XfWindow* frame, XfFrameDecor* out) {
  *out = XfFrameDecor{};
  if (bad(frame) || frame->kind != XFTYPE_STDFRAME) return 0;
  xfMeasureFrame(frame, false);
  const XfFrameWords& f = frame->k.frame;
  // Without a manager's frame the frame's own X window is reported.
  out->wm_frame = f.wm_frame ? f.wm_frame : frame->xwin;
  out->x = f.wm_x;
  out->y = f.wm_y;
  out->width = f.wm_width;
  out->height = f.wm_height;
  out->left = frame->x - f.wm_x;
  // The vertical offset less the side border: wm_y 50, frame y 78 and left 4 give a title of 24.
  out->title = frame->y - f.wm_y - out->left;
  out->border2 = 2 * f.wm_border;
  return 1;
}

int xfQueryFrameGeometry(XfWindow* frame, int32_t* title_and_border, int32_t* border, int32_t* outer_width,
                         int32_t* outer_height, int32_t* left1, int32_t* left2, int32_t* border1, int32_t* border2) {
  XfFrameDecor d{};
  int ok = xfQueryFrameDecor(frame, &d);
  *title_and_border = d.title + d.left;
  *border = d.left;
  if (outer_width) *outer_width = d.width;
  if (outer_height) *outer_height = d.height;
  if (left1) *left1 = d.left;
  if (left2) *left2 = d.left;
  // Both halves equal the manager frame's X border width, since border2 holds twice that width.
  if (border1) *border1 = d.border2 / 2;
  if (border2) *border2 = d.border2 / 2;
  return ok;
}

Window xfFindWmFrame(XfSystem& xs, Window xwindow, Window stop, Window* parent_out, int depth) {
  Display* d = xs.conn.display;
  // Only the top call reports the parent; the recursive calls pass null.
  if (parent_out) *parent_out = 0;
  if (!d) return xwindow;
  Window root = 0, parent = 0;
  Window* kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, xwindow, &root, &parent, &kids, &n)) return xwindow;
  if (kids) XFree(kids);
  if (parent_out) *parent_out = parent;
  // Climbing stops below the root, so the answer is the topmost ancestor that is not the root: for
  // frame, reparenting window, manager frame, root, it is the manager frame.
  if (parent == root || parent == 0) return xwindow;
  // The manager's own frame would otherwise flash its background over ours.
  if (depth == 0) XSetWindowBackgroundPixmap(d, parent, kXNone);
  // A stop window found on a previous measure ends the climb early.
  if (parent == stop) return stop;
  return xfFindWmFrame(xs, parent, stop, nullptr, depth + 1);
}

void xfMeasureFrame(XfWindow* frame, bool force) {
  XfSystem& xs = xf_of(frame);
  Display* d = xs.conn.display;
  // Only shown standard frames are measured, since a hidden frame may not be reparented yet.
  if (!d || bad(frame) || frame->kind != XFTYPE_STDFRAME || frame->shown != 1) return;
  XfFrameWords& f = frame->k.frame;
  // A separate manager frame already found is kept unless force is set; a frame measured as its
  // own parent frame is measured again.
  if (!force && f.wm_frame && f.wm_frame != frame->xwin) return;
  Window parent = 0;
  Window wm = xfFindWmFrame(xs, frame->xwin, f.wm_stop, &parent, 0);
  Window root = 0, child = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  int rx = 0, ry = 0;
  if (XGetGeometry(d, wm, &root, &x, &y, &w, &h, &border, &depth)) {
    // With no manager frame, XGetGeometry gives a position relative to the parent, so the position
    // is translated to root coordinates.
    if (wm == frame->xwin) XTranslateCoordinates(d, frame->xwin, xs.conn.root, 0, 0, &x, &y, &child);
    f.wm_frame = wm;
    f.wm_x = x;
    f.wm_y = y;
    f.wm_width = static_cast<int32_t>(w);
    f.wm_height = static_cast<int32_t>(h);
    f.wm_border = static_cast<int32_t>(border);
    f.wm_stop = wm;
  }
  if (XTranslateCoordinates(d, frame->xwin, xs.conn.root, 0, 0, &rx, &ry, &child)) {
    frame->x = rx;
    frame->y = ry;
  }
  if (XGetGeometry(d, frame->xwin, &root, &x, &y, &w, &h, &border, &depth)) {
    frame->width = static_cast<int32_t>(w);
    frame->height = static_cast<int32_t>(h);
  }
  // These offsets are the decoration sizes: a manager frame at x 100 with the frame at x 104 gives
  // deco_left 4.
  f.deco_left = frame->x - f.wm_x;
  f.deco_top = frame->y - f.wm_y;
}

// ----- states and attributes -----

bool xfIsWindowEnabled(XfWindow* window) {
  // A disabled window or any disabled ancestor up to and including the nearest standard frame
  // disables it; ancestors above that frame are not consulted.
  for (XfWindow* w = window; w && w != kDesktop; w = w->tree_parent) {
    if (!w->enabled) return false;
    if (w->kind == XFTYPE_STDFRAME) break;
  }
  return true;
}

int xfEnableWindow(XfWindow* window, bool enable) {
  if (bad(window)) return 1;
  window->enabled = enable;
  if (window->kind == XFTYPE_STDFRAME) {
    XfSystem& xs = xf_of(window);
    // 'a' and 'i' choose the active and inactive title look.
    xf_mdi_title_look(xs, window, enable ? 'a' : 'i');
    // Disabling the active frame hands activation to another frame, so input does not stay on a
    // disabled one.
    if (!enable && window == xs.focus.active_frame) {
      xfDeactivateFrames(xs);
      xfActivateTopFrame(xs);
    }
  } else {
    xfInvalidateRect(window, nullptr);
  }
  // Answers 1 in every case, also for a bad handle.
  return 1;
}

bool xfIsWindowShown(XfWindow* window) { return !bad(window) && window->shown == 1; }

int xfSetWindowText(XfWindow* window, const char* text) {
  if (bad(window)) return 0;
  // The text goes to the window manager for standard frames, to the title for MDI children and by
  // message to buttons and group boxes; other kinds ignore it. The answer is always 0.
  switch (window->kind) {
    case XFTYPE_STDFRAME:
      xfSetWMName(window, text);
      break;
    case XFTYPE_MDITOPFRAME:
      xfMdiSetTitle(window, text);
      break;
    case XFTYPE_GROUPBOX:
    case XFTYPE_3STATEBUTTON:
    case XFTYPE_PUSHBUTTON:
    case XFTYPE_RADIOBUTTON:
      xfSendMsg(window, ZWM_SETTEXT, 0, reinterpret_cast<intptr_t>(text));
      break;
    default:
      break;
  }
  return 0;
}

namespace {

// Ids in the named-field range, except the one excluded value, address record fields rather than
// the byte block.
bool is_short_id(uint32_t id) { return id >= kWordId && id <= kWordRestoreY && id != 0x7FFFFF80; }

// Whether `size` bytes at `offset` lie inside the word block.
bool word_fits(const XfWindow* w, uint32_t offset, uint32_t size) {
  // Checking size first lets the test use a subtraction, so offset plus size cannot wrap: with 16
  // bytes and an 8-byte value, offsets 0 to 8 fit and 9 does not.
  return w->words && size <= w->words_size && offset <= w->words_size - size;
}

int32_t* short_field(XfWindow* w, uint32_t id) {
  switch (id) {
    case kWordRestoreX:
      return &w->restore_x;
    case kWordRestoreY:
      return &w->restore_y;
    case kWordRestoreWidth:
      return &w->restore_width;
    case kWordRestoreHeight:
      return &w->restore_height;
    case kWordIconX:
    case kWordIconY:
      // Icon position words of an MDI child address its icon holder's position, and of a standard
      // frame its stored origin; other kinds have none.
      if (w->kind == XFTYPE_MDITOPFRAME && w->k.mdi.icon_holder) {
        XfWindow* holder = w->k.mdi.icon_holder;
        return id == kWordIconX ? &holder->x : &holder->y;
      }
      if (w->kind == XFTYPE_STDFRAME) return id == kWordIconX ? &w->k.frame.origin_x : &w->k.frame.origin_y;
      return nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

intptr_t xfQueryWindowULong(XfWindow* window, uint32_t id) {
  if (bad(window)) return 0;
  switch (id) {
    case kWordProc: {
      // A window without its own procedure reports its class procedure, or null when it has no
      // class either.
      XfProc p = window->proc ? window->proc : (window->cls ? window->cls->proc : nullptr);
      return reinterpret_cast<intptr_t>(p);
    }
    case kWordStyle:
      return static_cast<intptr_t>(window->style);
    case kWordUser:
      return window->user;
    default:
      break;
  }
  // A short id answers only the low 16 bits of the field, as the short query does.
  if (is_short_id(id)) return xfQueryWindowUShort(window, id);  // the field whole
  if (!word_fits(window, id, sizeof(intptr_t))) return 0;
  intptr_t v = 0;
  // memcpy reads the value whatever the alignment of the offset; an offset that does not fit
  // answers 0.
  std::memcpy(&v, window->words + id, sizeof v);
  return v;
}

void xfSetWindowULong(XfWindow* window, uint32_t id, intptr_t value) {
  if (bad(window)) return;
  switch (id) {
    case kWordProc:
      window->proc = reinterpret_cast<XfProc>(value);
      return;
    case kWordStyle:
      window->style = static_cast<uint32_t>(value);
      return;
    case kWordUser:
      window->user = value;
      return;
    default:
      break;
  }
  if (is_short_id(id)) {
    // The value is cut to its low 16 bits by the short setter.
    xfSetWindowUShort(window, id, static_cast<uint32_t>(value));
    return;
  }
  if (word_fits(window, id, sizeof(intptr_t))) std::memcpy(window->words + id, &value, sizeof value);
}

uint32_t xfQueryWindowUShort(XfWindow* window, uint32_t id) {
  if (bad(window)) return 0;
  // The window id answers only its low 16 bits.
  if (id == kWordId) return window->id & 0xFFFF;
  if (is_short_id(id)) {
    int32_t* f = short_field(window, id);
    return f ? static_cast<uint32_t>(*f) & 0xFFFF : 0;
  }
  if (!word_fits(window, id, 2)) return 0;
  uint16_t v = 0;
  std::memcpy(&v, window->words + id, 2);
  return v;
}

void xfSetWindowUShort(XfWindow* window, uint32_t id, uint32_t value) {
  if (bad(window)) return;
  if (id == kWordId) {
    window->id = value & 0xFFFF;
    return;
  }
  if (is_short_id(id)) {
    // A short id with no field for this kind is ignored; stored values are masked to 16 bits.
    if (int32_t* f = short_field(window, id)) *f = static_cast<int32_t>(value & 0xFFFF);
    return;
  }
  if (!word_fits(window, id, 2)) return;
  auto v = static_cast<uint16_t>(value);
  std::memcpy(window->words + id, &v, 2);
}

void xfSetWindowColors(XfWindow* window, unsigned long background, long foreground) {
  if (bad(window)) return;
  // All shades are derived from the background; a foreground of -1 keeps the derived text shade,
  // any other value overrides it.
  XfShades s = xfQueryShades(xf_of(window), background);
  window->bg = background;
  window->fg = s.text;
  window->light = s.light;
  window->dark = s.dark;
  window->medium = s.medium;
  if (foreground != -1) window->fg = static_cast<unsigned long>(foreground);
}

void xfSetWindowForeground(XfWindow* window, unsigned long pixel) {
  if (!bad(window)) window->fg = pixel;
}

int32_t xfQuerySysValue(XfWindow* window, int32_t id) {
  // Most values are constants asked for on every mouse message: only the
  // ones that live in the system's record look it up.
  switch (id) {
    case 2048:
      return 25;
    case kSysDoubleClickCy:
    case kSysDoubleClickCx:
      return kDoubleClickBox;
    case 2051:
      return 500;
    case 2052:
      return xf_of(window).conn.width;
    case 2053:
      return xf_of(window).conn.height;
    case 2054:
    case 2055:
      return 1;
    case 2056:
    case 2057:
      return 2;
    case 2058:
    case 2059:
      return 5;
    case 2060:
    case 2061:
      return 2;
    case 512:
    case 1024:
      return static_cast<int32_t>(xf_of(window).values.scrollbar_width);
    default:
      return 0;
  }
}

uint32_t xfQuerySysColorRgb(XfWindow* window, int32_t index) {
  XfSystem& xs = xf_of(window);
  Colormap cm = xs.conn.colormap;
  const XfResourceValues& v = xs.values;
  XfShades s = xfQueryShades(xs, v.frame_bg);
  // Every listed index is derived from the frame background's shades or from fixed resource
  // values; unlisted indexes answer 0.
  switch (index) {
    case 1:
    case 7:
    case 8:
    case 11:
    case 12:
      return xfPixelToRgb(xs, cm, s.base);
    case 6:
    case 13:
    case 14:
      return xfPixelToRgb(xs, cm, s.text);
    case 3:
      return xfPixelToRgb(xs, cm, s.light);
    case 2:
    case 10:
      return xfPixelToRgb(xs, cm, s.dark);
    case 9:
      return 0xFFFFFF;
    case 4:
      return xfPixelToRgb(xs, cm, v.textbox);
    case 16:
      return xfPixelToRgb(xs, cm, v.textbox2);
    default:
      return 0;
  }
}

// ----- capture and pointers -----

XfWindow* xfQueryCapture(XfSystem& xs) { return xs.query.capture; }

void xfSetCapture(XfWindow* window) {
  XfSystem& xs = xf_of(window);
  xs.query.capture = window;
}

void xfReleaseCapture(XfWindow* window) {
  XfSystem& xs = xf_of(window);
  xs.query.capture = nullptr;
  // After a release the window under the pointer is asked to set its pointer again, since the
  // captured window may have changed it.
  if (XfWindow* under = xf_window_under_pointer(xs))
    xfSendMsg(under, ZWM_SETPOINTER, reinterpret_cast<intptr_t>(under), 1);
}

int xfSetPointer(XfWindow* window, Cursor pointer) {
  XfSystem& xs = xf_of(window);
  XfWindow* under = xf_window_under_pointer(xs);
  // Without a window under the pointer nothing is stored and the call answers 0.
  if (!under) return 0;
  xs.query.pointer = pointer;
  under->pointer = pointer;
  Display* d = xs.conn.display;
  // The server is told only when there is a display, an X window and a non-zero cursor, and is
  // flushed so the change shows at once.
  if (d && under->xwin && pointer) {
    XDefineCursor(d, under->xwin, pointer);
    XFlush(d);
  }
  return 1;
}

Cursor xfQueryPointer(XfSystem& xs) { return xs.query.pointer; }

namespace {

constexpr int kPointerSlots = 20;
constexpr int kQuestionSlot = 0;  // the question arrow, for unknown ids

// System pointer id -> cursor-font glyph; 0 marks the image layer's built-in
// pointers (sizing, disabled), which stand in as the question arrow until it
// installs them.
constexpr unsigned kGlyphs[kPointerSlots] = {
    XC_question_arrow,
    XC_top_left_arrow,
    XC_xterm,
    XC_watch,
    XC_fleur,
    XC_crosshair,
    0,
    0,
    0,
    0,
    XC_question_arrow,
    XC_question_arrow,
    XC_question_arrow,
    0,
    XC_question_arrow,
    0,
    XC_question_arrow,
    XC_question_arrow,
    XC_question_arrow,
    XC_question_arrow,
};

Cursor slot_cursor(XfSystem& xs, int slot) {
  // The slot is a reference, so the created cursor is cached in the system for later calls.
  Cursor& c = xs.query.slots[slot];
  if (c) return c;
  Display* d = xs.conn.display;
  if (!d) return 0;
  // Slots marked 0 use the question arrow until the image layer installs its own pointer with
  // xf_set_sys_pointer.
  unsigned glyph = kGlyphs[slot] ? kGlyphs[slot] : XC_question_arrow;
  c = XCreateFontCursor(d, glyph);
  // Registered so xfFreeAllCursors frees it at exit.
  xfRegisterCursor(xs, c);
  return c;
}

}  // namespace

Cursor xfQuerySysPointer(XfWindow* window, int32_t id) {
  XfSystem& xs = xf_of(window);
  // This id is served by slot 5; any id outside 1 to 19 falls back to the question arrow in slot
  // 0.
  if (id == 16000) id = 5;
  if (id < 1 || id >= kPointerSlots) id = kQuestionSlot;
  return slot_cursor(xs, id);
}

Cursor xfLoadPointer(void*, XfWindow* window, int32_t id) {
  XfSystem& xs = xf_of(window);
  // Only the resource pointer id is served from a loaded cursor, when one is present; every other
  // id gets the question arrow.
  if (id == kResourcePointerId && xs.query.resource_pointer) return xs.query.resource_pointer;
  return xfQuerySysPointer(window, 0);
}

void xf_set_sys_pointer(XfSystem& xs, int32_t id, Cursor cursor) {
  // Slot 0 cannot be replaced, so unknown ids keep the question arrow.
  if (id >= 1 && id < kPointerSlots) xs.query.slots[id] = cursor;
}

// ----- z-order -----

void xfRaiseWindow(XfWindow* window) {
  XfSystem& xs = xf_of(window);
  if (bad(window)) return;
  // The server and the record tree are changed together so the child list keeps matching the X
  // stacking order.
  if (Display* d = xs.conn.display) XRaiseWindow(d, window->xwin);
  xfMoveToFront(window);
}

void xfLowerWindow(XfWindow* window) {
  XfSystem& xs = xf_of(window);
  if (bad(window)) return;
  if (Display* d = xs.conn.display) XLowerWindow(d, window->xwin);
  xfMoveToBack(window);
}

void xfRestackBelow(XfWindow* window, XfWindow* above) {
  XfSystem& xs = xf_of(window);
  if (bad(window) || bad(above) || window == above) return;
  if (Display* d = xs.conn.display) {
    // XRestackWindows orders the list from top to bottom, so window ends directly below above,
    // matching the placement xfMoveAfterSibling makes.
    Window list[2] = {above->xwin, window->xwin};
    XRestackWindows(d, list, 2);
  }
  xfMoveAfterSibling(window, above);
}

void xfSetZOrder(XfWindow* window, XfWindow* behind) {
  if (bad(window) || behind == window) return;
  // The pointer doubles as a code: 0 and 2 raise, -1 and 4 lower, and any other value is taken as
  // a real sibling to go below.
  auto code = reinterpret_cast<intptr_t>(behind);
  if (code == 0 || code == 2) {
    xfRaiseWindow(window);
  } else if (code == -1 || code == 4) {
    xfLowerWindow(window);
  } else {
    xfRestackBelow(window, behind);
  }
}

// ----- scroll notifications -----

XfWindow* xfSendToFrameClient(XfWindow* scroll_bar, XfWindow* window) {
  XfWindow* parent = scroll_bar ? scroll_bar->parent : nullptr;
  // A scroll bar whose logical parent is a frame reports to that frame's client; otherwise the
  // given window receives the notice.
  if (parent && is_frame_kind(parent->kind)) {
    if (XfWindow* client = xfWindowFromId(parent, kPartClient)) return client;
  }
  return window;
}

void xfScrollNotify(XfWindow* scroll_bar, XfWindow* window, int32_t position, int32_t code) {
  if (bad(scroll_bar)) return;
  bool vertical = scroll_bar->kind == XFTYPE_VSB;
  // The part id of the bar goes in mp1 and the position and code are packed into mp2.
  xfSendMsg(xfSendToFrameClient(scroll_bar, window), vertical ? ZWM_VSCROLL : ZWM_HSCROLL,
            vertical ? kPartVsb : kPartHsb, xf_pack(position, code));
}

void xf_wheel_scroll(XfWindow* window, int direction) {
  constexpr int kWheelLines = 3;
  constexpr int32_t kLineUp = 2, kLineDown = 1, kEndScroll = 64;
  XfWindow* bar = nullptr;
  // Climbs to the nearest frame that has a vertical scroll bar; frames without one are passed
  // over.
  for (XfWindow* w = window; w && w != kDesktop && !bar; w = w->tree_parent) {
    if (is_frame_kind(w->kind)) bar = xfWindowFromId(w, kPartVsb);
  }
  if (!bar) return;
  for (int i = 0; i < kWheelLines; ++i) {
    int32_t pos = xf_low(xfSendMsg(bar, ZWM_SBQUERYPOS, 0, 0));
    // Each of three steps moves one position; the position is queried again because the bar may
    // stop at its end.
    xfSendMsg(bar, ZWM_SBSETPOS, xf_pack(pos + (direction < 0 ? -1 : 1), 0), 0);
    int32_t now = xf_low(xfSendMsg(bar, ZWM_SBQUERYPOS, 0, 0));
    // A line notice is sent only when the bar really moved, and a final end-scroll notice follows
    // in every case.
    if (now != pos) xfScrollNotify(bar, window, now, direction < 0 ? kLineUp : kLineDown);
  }
  xfScrollNotify(bar, window, xf_low(xfSendMsg(bar, ZWM_SBQUERYPOS, 0, 0)), kEndScroll);
}

// ----- pick mode -----

void xfSetPickHook(XfSystem& xs, void (*hook)(void* arg, XfWindow* window), void* arg) {
  XfQueryState& q = xs.query;
  Display* d = xs.conn.display;
  if (hook) {
    q.pick_hook = hook;
    q.pick_arg = arg;
    q.pick_frame = xfFirstShownFrame(xs);
    // The pointer is grabbed on the first shown frame with owner events on, so clicks reach the
    // layer anywhere on the screen; without such a frame there is no grab.
    if (d && q.pick_frame)
      XGrabPointer(d, q.pick_frame->xwin, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                   GrabModeAsync, kXNone, xfQuerySysPointer(nullptr, 5), CurrentTime);
  } else {
    // Released only when a grab could have been made, that is when a frame was recorded.
    if (d && q.pick_frame) XUngrabPointer(d, CurrentTime);
    q.pick_hook = nullptr;
    q.pick_arg = nullptr;
    q.pick_frame = nullptr;
  }
}

// ----- server resources freed at exit -----

namespace {

template <typename T>
int32_t index_of(DynArray<T>& a, T v) {
  for (int32_t i = 0; i < a.count; ++i) {
    if (a.data[i] == v) return i;
  }
  return -1;
}

}  // namespace

void xfRegisterPixmap(XfSystem& xs, Pixmap p) {
  auto& list = xs.query.pixmaps;
  // A zero id and an id already listed are ignored, so each resource is freed at most once at
  // exit.
  if (p && index_of(list, p) < 0) dynarray_append(&list, p);
}

void xfRegisterCursor(XfSystem& xs, Cursor c) {
  auto& list = xs.query.cursors;
  if (c && index_of(list, c) < 0) dynarray_append(&list, c);
}

void xfFreePixmap(XfSystem& xs, Pixmap p) {
  auto& list = xs.query.pixmaps;
  int32_t i = index_of(list, p);
  // Only registered pixmaps are freed here; an unknown one is left alone.
  if (i < 0) return;
  dynarray_remove_at(&list, i);
  if (Display* d = xs.conn.display) XFreePixmap(d, p);
}

void xfFreeAllPixmaps(XfSystem& xs) {
  auto& list = xs.query.pixmaps;
  if (Display* d = xs.conn.display) {
    for (int32_t i = 0; i < list.count; ++i) XFreePixmap(d, list.data[i]);
  }
  // The list is emptied even without a display, so the ids are not freed again later.
  list.count = 0;
}

void xfFreeAllCursors(XfSystem& xs) {
  auto& list = xs.query.cursors;
  if (Display* d = xs.conn.display) {
    for (int32_t i = 0; i < list.count; ++i) XFreeCursor(d, list.data[i]);
  }
  list.count = 0;
  // The cached slots are cleared because their cursors are now freed; a later query creates fresh
  // ones.
  for (Cursor& c : xs.query.slots) c = 0;
}

// ----- texts with mnemonics -----

namespace {

// Copies text[0..n) without mnemonic marks; stops at a tab when split_tab.
// Answers how far it read.
int32_t strip(const char* text, int32_t n, bool split_tab, char* out, int32_t cap, char* mnemonic, int32_t* length) {
  int32_t i = 0, o = 0;
  *mnemonic = 0;
  auto put = [&](char c) {
    // Output is cut at cap - 1 characters so the terminating NUL always fits.
    if (o < cap - 1) out[o++] = c;
  };
  for (; i < n && text[i]; ++i) {
    char c = text[i];
    if (split_tab && c == '\t') break;
    if (c != '~') {
      put(c);
      continue;
    }
    char next = i + 1 < n ? text[i + 1] : '\0';
    // "~~" gives a literal '~', "~x" gives 'x' and makes the first such letter the mnemonic:
    // "Sa~ve" gives "Save" with mnemonic 'v'.
    if (next == '\0' || (split_tab && next == '\t')) continue;  // a final '~' is dropped
    ++i;
    put(next);
    if (next != '~' && !*mnemonic) *mnemonic = next;
  }
  // With cap 0 nothing is written, not even the NUL.
  if (cap > 0) out[o] = '\0';
  if (length) *length = o;
  // The index of the tab or end it stopped at: for "Sa~ve\tCtrl+S" it is 5.
  return i;
}

}  // namespace

void xfSplitMnemonicText(const char* text, char* out, char* mnemonic, char* accel, int32_t* length,
                         int32_t* accel_length, int32_t cap, int32_t accel_cap) {
  int32_t i = strip(text, INT32_MAX, true, out, cap, mnemonic, length);
  int32_t a = 0;
  // Everything after the tab is the accelerator text, cut to accel_cap - 1 characters.
  if (text[i] == '\t') {
    for (const char* p = text + i + 1; *p && a < accel_cap - 1; ++p) accel[a++] = *p;
  }
  if (accel && accel_cap > 0) accel[a] = '\0';
  if (accel_length) *accel_length = a;
}

void xfStripMnemonic(const char* text, char* out, char* mnemonic, int32_t n, int32_t cap) {
  // A negative length means the whole NUL-terminated string.
  strip(text, n < 0 ? INT32_MAX : n, false, out, cap, mnemonic, nullptr);
}

// out must hold the whole input plus its NUL. Each char is passed to tolower as an unsigned char,
// since a negative value would be outside tolower's domain.
void xfLowerCaseString(const char* in, char* out) {
  while (*in) *out++ = static_cast<char>(std::tolower(static_cast<unsigned char>(*in++)));
  *out = '\0';
}

// ----- clocks and the bell -----

uint32_t xfQueryMicroseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t us = static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
  // The cut to 32 bits wraps about every 71.6 minutes, so callers can rely on differences of
  // nearby readings only.
  return static_cast<uint32_t>(us);
}

void xfBeep(XfSystem& xs) {
  // Counted even without a display.
  ++xs.beeps;
  if (Display* d = xs.conn.display) {
    // 100 asks for the bell at full base volume.
    XBell(d, 100);
    XFlush(d);  // rung now, also when the program ends next
  }
}
