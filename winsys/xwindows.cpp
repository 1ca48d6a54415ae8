/*
 * Creates the X windows behind the layer's window records and keeps the two in step. Each create
 * path makes an X window with create_x_window, then fills a record through xfAllocWindowRecord and
 * xfInitWindowRecord. Frames also get window-manager properties, and later calls set names, hints,
 * icons and states or read back what the manager did, such as frame extents or an iconic or
 * maximised state. Without a display, create_x_window hands out fake ids from a counter and the
 * geometry and map calls still update the record. xfInternAtoms must run before Motif hints or
 * protocols are set, since both read xs.atoms.
 */
#include "winsys/xwindows.h"

#include "winsys/xlib.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/mem.h"
#include "base/os.h"
#include "winsys/images.h"
#include "winsys/msgqueue.h"
#include "winsys/peer.h"
#include "winsys/timers.h"
#include "winsys/xfsys.h"
#include "winsys/xinit_x.h"

namespace {

// The copy comes from mem_alloc, so it is released with mem_free, as xfOpenDisplay does when it
// replaces the names.
char* heap_copy(const char* s) {
  size_t n = std::strlen(s) + 1;
  auto* p = static_cast<char*>(mem_alloc(n));
  if (!p) dynarray_out_of_memory();
  std::memcpy(p, s, n);
  return p;
}

// X refuses windows of size 0; a window is never smaller than one pixel.
unsigned dim(int32_t v) { return v < 1 ? 1u : static_cast<unsigned>(v); }

// With no connection the id comes from xs.next_fake_xid, so each record still gets a distinct id.
// With no background pixmap the server leaves exposed areas uncleared, and the override-redirect
// bit is only sent when asked for. Depth, visual and class follow the parent, and the border is 0.
Window create_x_window(XfSystem& xs, Window parent, int32_t x, int32_t y, int32_t width, int32_t height,
                       bool override_redirect, long event_mask) {
  Display* d = xs.conn.display;
  if (!d) return xs.next_fake_xid++;
  XSetWindowAttributes attrs{};
  attrs.background_pixmap = kXNone;
  attrs.override_redirect = override_redirect;
  attrs.event_mask = event_mask;
  unsigned long mask = CWBackPixmap | CWEventMask | (override_redirect ? CWOverrideRedirect : 0);
  return XCreateWindow(d, parent, x, y, dim(width), dim(height), 0, CopyFromParent, InputOutput, CopyFromParent, mask,
                       &attrs);
}

XfWindow* new_toplevel(XfSystem& xs, XfWindow* parent, XfWindow* owner, int32_t x, int32_t y, int32_t width,
                       int32_t height, bool override_redirect, long mask) {
  // Every top-level X window is a child of the root, whatever the logical parent passed. The
  // record is always of kind XFTYPE_STDFRAME, popups included.
  Window xid = create_x_window(xs, xs.conn.root, x, y, width, height, override_redirect, mask);
  XfWindow* w = xfAllocWindowRecord(xs);
  xfInitWindowRecord(w, XFTYPE_STDFRAME, xid, parent, owner, x, y, width, height);
  w->toplevel = true;
  return w;
}

// Starts at w itself, so a frame returns itself. It gives null for a null w or a chain without a
// frame.
XfWindow* top_level_ancestor(XfWindow* w) {
  for (; w; w = w->tree_parent) {
    if (w->kind == XFTYPE_STDFRAME) return w;
  }
  return nullptr;
}

XfWindow* make_frame_window(XfSystem& xs, XfWindow* parent, XfWindow* owner, const char* name, const char* icon_name,
                            const char* res_class, int32_t x, int32_t y, int32_t width, int32_t height, int32_t min_w,
                            int32_t min_h, int32_t max_w, int32_t max_h, uint32_t decorations, uint32_t functions) {
  // Frames are not override-redirect, so the window manager sees and places them. Their properties
  // are set before any mapping happens in the callers.
  XfWindow* w = new_toplevel(xs, parent, owner, x, y, width, height, false, kTopLevelMask);
  xfSetWMProperties(w, name, icon_name, res_class, min_w, min_h, max_w, max_h);
  xfSetMotifHints(xs, w->xwin, decorations, functions);
  return w;
}

}  // namespace

Display* xfOpenDisplay(XfSystem& xs, const char* name, const char* res_class) {
  // XOpenDisplay with a null name uses the DISPLAY environment variable. The held name and class
  // are only replaced once the open has succeeded.
  Display* d = XOpenDisplay(nullptr);
  if (!d) return nullptr;
  XfSystem& s = xs;
  mem_free(s.app_name);
  mem_free(s.app_class);
  s.app_name = heap_copy(name);
  s.app_class = heap_copy(res_class);
  return d;
}

void xfInternAtoms(XfSystem& xs) {
  Display* d = xs.conn.display;
  if (!d) return;
  XfAtoms& a = xs.atoms;
  struct Name {
    const char* text;
    Atom* atom;
  };
  const Name names[] = {
      {"WM_PROTOCOLS", &a.wm_protocols},
      {"WM_TAKE_FOCUS", &a.wm_take_focus},
      {"WM_DELETE_WINDOW", &a.wm_delete_window},
      {"_MOTIF_WM_HINTS", &a.motif_wm_hints},
      {"TEXT", &a.text},
      {"INCR", &a.incr},
      {"PS_DATABUFFER", &a.ps_databuffer},
      {"TC_SELECTION", &a.tc_selection},
      {"TC_COMMAND", &a.tc_command},
      {"TC_DATABUFFER", &a.tc_databuffer},
      {"CLIPBOARD", &a.clipboard},
      {"TARGETS", &a.targets},
      {"UTF8_STRING", &a.utf8_string},
      {"COMPOUND_TEXT", &a.compound_text},
      {"TIMESTAMP", &a.timestamp},
      {"MULTIPLE", &a.multiple},
      {"ATOM_PAIR", &a.atom_pair},
      {"_ZORVEX_TIME", &a.zorvex_time},
      {kIdleProperty, &a.zorvex_idle},
      {kSyncMessage, &a.zorvex_sync},
  };
  // Each XInternAtom is one request, and with only_if_exists False it creates any atom the server
  // does not yet know. STRING is predefined and needs no request.
  for (const auto& n : names) *n.atom = XInternAtom(d, n.text, False);
  a.string = XA_STRING;
}

XfWindow* xfCreateFrameWindow(XfWindow* parent, XfWindow* owner, const char* name, const char* icon_name,
                              const char* res_class, int32_t x, int32_t y, int32_t width, int32_t height,
                              int32_t min_width, int32_t min_height, int32_t max_width, int32_t max_height,
                              uint32_t decorations, uint32_t functions, bool map) {
  XfWindow* w = make_frame_window(xf_of(parent ? parent : owner), parent, owner, name, icon_name, res_class, x, y,
                                  width, height, min_width, min_height, max_width, max_height, decorations, functions);
  // Only frames made here are registered as peer frames; owned frames are not.
  peer_register_frame(w);
  if (map) xfMapWindow(w);
  return w;
}

XfWindow* xfCreateOwnedFrameWindow(XfWindow* parent, XfWindow* owner, const char* name, const char* icon_name,
                                   const char* res_class, int32_t x, int32_t y, int32_t width, int32_t height,
                                   int32_t min_width, int32_t min_height, int32_t max_width, int32_t max_height,
                                   uint32_t decorations, uint32_t functions, bool map) {
  XfWindow* w = make_frame_window(xf_of(parent ? parent : owner), parent, owner, name, icon_name, res_class, x, y,
                                  width, height, min_width, min_height, max_width, max_height, decorations, functions);
  // The owner's frame is found through the parent's tree. The transient-for hint is set only when
  // that frame is currently mapped (shown 1) and a display is open.
  XfWindow* top = top_level_ancestor(parent);
  Display* d = w->sys->conn.display;
  if (top && top->shown == 1 && d) XSetTransientForHint(d, w->xwin, top->xwin);
  if (map) xfMapWindow(w);
  return w;
}

XfWindow* xfCreatePopupWindow(XfSystem& xs, int32_t x, int32_t y, int32_t width, int32_t height, bool map) {
  // Popups are override-redirect and get no window-manager properties. The window manager neither
  // decorates nor moves them.
  XfWindow* w = new_toplevel(xs, nullptr, nullptr, x, y, width, height, true, 0x804D);
  if (map) xfMapWindow(w);
  return w;
}

XfWindow* xfCreateChildWindow(XfWindow* parent, int32_t x, int32_t y, int32_t width, int32_t height, long event_mask,
                              char map_code) {
  XfSystem& xs = xf_of(parent);
  // A null parent puts the child on the root. The parent also becomes the record's owner.
  Window xparent = parent ? parent->xwin : xs.conn.root;
  Window xid = create_x_window(xs, xparent, x, y, width, height, true, event_mask);
  XfWindow* w = xfAllocWindowRecord(xs);
  xfInitWindowRecord(w, XFTYPE_ANY, xid, parent, parent, x, y, width, height);
  // Only 'm' maps the child; any other code leaves it unmapped.
  if (map_code == 'm') xfMapWindow(w);
  return w;
}

void xfMapWindow(XfWindow* w) {
  if (Display* d = w->sys->conn.display) XMapWindow(d, w->xwin);
  // shown is 1 after a map and 2 after an unmap; it changes even without a connection.
  w->shown = 1;
}

void xfUnmapWindow(XfWindow* w) {
  if (Display* d = w->sys->conn.display) XUnmapWindow(d, w->xwin);
  w->shown = 2;
}

// ----- window-manager properties -----

namespace {

void fill_size_hints(const XfWindow* w, XSizeHints* h, int32_t min_w, int32_t min_h, int32_t max_w, int32_t max_h) {
  // A place the user chose (the one the frame was left at) is kept; a
  // program's own place, window managers may choose another for.
  h->flags = w->kind == XFTYPE_STDFRAME && w->k.frame.user_place ? USPosition | USSize : PPosition | PSize;
  // Limits are sent only when one of their two numbers is nonzero. For example, a minimum of 200
  // by 0 sends PMinSize with a minimum height of 0.
  if (min_w || min_h) {
    h->flags |= PMinSize;
    h->min_width = min_w;
    h->min_height = min_h;
  }
  if (max_w || max_h) {
    h->flags |= PMaxSize;
    h->max_width = max_w;
    h->max_height = max_h;
  }
}

}  // namespace

void xfSetWMProperties(XfWindow* w, const char* name, const char* icon_name, const char* res_class, int32_t min_width,
                       int32_t min_height, int32_t max_width, int32_t max_height) {
  XfSystem& xs = xf_of(w);
  Display* d = xs.conn.display;
  if (!d) return;
  XTextProperty wm_name{}, wm_icon{};
  char* name_list[1] = {const_cast<char*>(name)};
  char* icon_list[1] = {const_cast<char*>(icon_name)};
  XStringListToTextProperty(name_list, 1, &wm_name);
  XStringListToTextProperty(icon_list, 1, &wm_icon);
  XSizeHints* size = XAllocSizeHints();
  XWMHints* hints = XAllocWMHints();
  XClassHint* cls = XAllocClassHint();
  // The record's current place and size go with the hints. A frame therefore has to be given its
  // geometry before its properties are set.
  fill_size_hints(w, size, min_width, min_height, max_width, max_height);
  size->x = w->x;
  size->y = w->y;
  size->width = w->width;
  size->height = w->height;
  // Marking the frame as taking input lets the manager give it keyboard focus. It starts in the
  // normal, not iconic, state.
  hints->flags = InputHint | StateHint;
  hints->input = True;
  hints->initial_state = NormalState;
  cls->res_name = const_cast<char*>(name);
  cls->res_class = const_cast<char*>(res_class);
  // The one-item name list also goes out as the command line, and the name doubles as the class
  // hint's resource name.
  XSetWMProperties(d, w->xwin, &wm_name, &wm_icon, name_list, 1, size, hints, cls);
  XFree(wm_name.value);
  XFree(wm_icon.value);
  XFree(size);
  XFree(hints);
  XFree(cls);
}

void xfSetSizeHints(XfWindow* w, int32_t min_width, int32_t min_height, int32_t max_width, int32_t max_height) {
  XfSystem& xs = xf_of(w);
  Display* d = xs.conn.display;
  if (!d) return;
  XSizeHints* size = XAllocSizeHints();
  // This replaces the whole normal-hints property. It uses the same rule as creation, so a frame
  // marked as user-placed keeps its US flags.
  fill_size_hints(w, size, min_width, min_height, max_width, max_height);
  size->x = w->x;
  size->y = w->y;
  size->width = w->width;
  size->height = w->height;
  XSetWMSizeHints(d, w->xwin, size, XA_WM_NORMAL_HINTS);
  XFree(size);
}

void xfSetMotifHints(XfSystem& xs, Window xid, uint32_t decorations, uint32_t functions) {
  Display* d = xs.conn.display;
  if (!d) return;
  // Format-32 property data is an array of longs in Xlib.
  long items[5] = {3, static_cast<long>(functions), static_cast<long>(decorations), 0, 0};
  Atom a = xs.atoms.motif_wm_hints;
  XChangeProperty(d, xid, a, a, 32, PropModeReplace, reinterpret_cast<unsigned char*>(items), 5);
}

void xfSetWMProtocols(XfWindow* w) {
  XfSystem& xs = xf_of(w);
  Display* d = xs.conn.display;
  if (!d) return;
  const XfAtoms& a = xs.atoms;
  // Delete-window comes second, so dropping take-focus is just starting one entry later.
  Atom protocols[2] = {a.wm_take_focus, a.wm_delete_window};
  if (xs.server.use_take_focus) {
    XSetWMProtocols(d, w->xwin, protocols, 2);
  } else {
    XSetWMProtocols(d, w->xwin, protocols + 1, 1);
  }
}

namespace {

void keep_text(XfWindow* w, const char* text, int32_t length) {
  // The buffer grows only when the text and its NUL no longer fit. It then gets room for twice the
  // length plus one, so a 10-byte name into an empty buffer gives capacity 21.
  if (length > w->text_capacity - 1) {
    mem_free(w->text);
    w->text_capacity = 2 * length + 1;
    w->text = static_cast<char*>(mem_alloc(static_cast<size_t>(w->text_capacity)));
    if (!w->text) dynarray_out_of_memory();
  }
  std::memcpy(w->text, text, static_cast<size_t>(length));
  w->text[length] = 0;
}

}  // namespace

bool xf_take_peer_wm_name(XfWindow* w, std::string* out) {
  XfSystem& xs = xf_of(w);
  Display* d = xs.conn.display;
  if (!d || !w) return false;
  XTextProperty p{};
  if (!XGetWMName(d, w->xwin, &p)) return false;
  std::string text;
  // Only 8-bit text is taken; other formats read as an empty name.
  if (p.value && p.format == 8) text.assign(reinterpret_cast<const char*>(p.value), p.nitems);
  if (p.value) XFree(p.value);
  text.resize(std::strlen(text.c_str()));  // up to a NUL of its own
  // Our own change comes back as the text we hold.
  if (w->text && text == w->text) return false;
  // The new text is held so the next read of the same name is seen as unchanged.
  keep_text(w, text.c_str(), static_cast<int32_t>(text.size()));
  *out = std::move(text);
  return true;
}

void xfSetWMName(XfWindow* w, const char* text) {
  XfSystem& xs = xf_of(w);
  auto length = static_cast<int32_t>(std::strlen(text));
  // The text is held before the property is written. When the server reports the change,
  // xf_take_peer_wm_name then finds it equal and does not report it as a peer's name.
  keep_text(w, text, length);
  if (Display* d = xs.conn.display)
    XChangeProperty(d, w->xwin, XA_WM_NAME, XA_STRING, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(text),
                    length);
}

void xfSetWMIcon(XfWindow* w, Pixmap pixmap, Pixmap mask) {
  XfSystem& xs = xf_of(w);
  Display* d = xs.conn.display;
  if (!d) return;
  // Read, change, write: the input hint must survive, or a window manager
  // that reads a missing hint as False never focuses the frame.
  XWMHints* hints = XGetWMHints(d, w->xwin);
  if (!hints) hints = XAllocWMHints();
  hints->flags |= IconPixmapHint;
  hints->icon_pixmap = pixmap;
  hints->icon_mask = mask;
  // A mask of kXNone clears the mask flag, so an earlier mask is not kept with a new pixmap.
  if (mask)
    hints->flags |= IconMaskHint;
  else
    hints->flags &= ~IconMaskHint;
  XSetWMHints(d, w->xwin, hints);
  XFree(hints);
}

void xfSetDefaultFrameIcon(XfWindow* w) {
  XfSystem& xs = xf_of(w);
  if (!w || w->kind != XFTYPE_STDFRAME || !xs.conn.display) return;
  // Only standard frames get an icon, and only when the program icon is nonzero.
  if (Pixmap icon = xf_program_icon(xs)) xfSetWMIcon(w, icon, kXNone);
}

// ----- geometry -----

void xfMoveWindowTo(XfWindow* w, int32_t x, int32_t y) {
  XfSystem& xs = xf_of(w);
  // An unchanged place sends nothing. The record is updated before the request, so it holds what
  // was asked for even without a server.
  if (x == w->x && y == w->y) return;
  w->x = x;
  w->y = y;
  if (Display* d = xs.conn.display) XMoveWindow(d, w->xwin, x, y);
}

void xfResizeWindowTo(XfWindow* w, int32_t width, int32_t height) {
  XfSystem& xs = xf_of(w);
  if (width == w->width && height == w->height) return;
  w->width = width;
  w->height = height;
  // The record keeps the size as given, even zero or negative, while the server gets at least 1
  // through dim.
  if (Display* d = xs.conn.display) XResizeWindow(d, w->xwin, dim(width), dim(height));
}

void xfSetWindowGeometry(XfWindow* w, int32_t x, int32_t y, int32_t width, int32_t height) {
  // The resize and the move are two separate requests, each skipped when its part is unchanged.
  xfResizeWindowTo(w, width, height);
  xfMoveWindowTo(w, x, y);
}

// Read from the record with no server round trip, so a size the manager imposed is not reflected
// until the record is updated.
void xfQueryWindowSize(XfWindow* w, int32_t* width, int32_t* height) {
  *width = w->width;
  *height = w->height;
}

void xfQueryAbsolutePos(XfWindow* w, int32_t* x, int32_t* y) {
  int32_t ax = 0, ay = 0;
  // Offsets are summed up to and including the first standard frame. A child at (5,7) in a frame
  // at (100,50) gives (105,57). The frame's own offset is the place last requested for it.
  for (; w; w = w->tree_parent) {
    ax += w->x;
    ay += w->y;
    if (w->kind == XFTYPE_STDFRAME) break;
  }
  *x = ax;
  *y = ay;
}

void xfQueryAbsoluteGeometry(XfWindow* w, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  xfQueryAbsolutePos(w, x, y);
  *width = w->width;
  *height = w->height;
}

void xfOffsetByAbsolutePos(XfWindow* w, int32_t* x, int32_t* y) {
  int32_t ax = 0, ay = 0;
  xfQueryAbsolutePos(w, &ax, &ay);
  *x += ax;
  *y += ay;
}

// ----- the decorated frame -----

namespace {

// The window's outer box on the root (its border included).
bool outer_box(XfSystem& xs, Display* d, Window w, int32_t box[4]) {
  XWindowAttributes a{};
  Window child = 0;
  int x = 0, y = 0;
  // Translating the inner origin (0,0) to the root and taking off the border gives the outer
  // corner. Width and height gain the border twice.
  if (!XGetWindowAttributes(d, w, &a) || !XTranslateCoordinates(d, w, xs.conn.root, 0, 0, &x, &y, &child)) return false;
  box[0] = x - a.border_width;
  box[1] = y - a.border_width;
  box[2] = a.width + 2 * a.border_width;
  box[3] = a.height + 2 * a.border_width;
  return true;
}

// The window's ancestor that is a child of the root: the manager's frame.
Window top_ancestor(Display* d, Window w) {
  for (;;) {
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    // A failed query stops the walk at the current window.
    if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return w;
    if (kids) XFree(kids);
    // Stopping when the parent is the root gives the outermost non-root window. That is the
    // manager's frame when the window has been reparented, or the window itself otherwise.
    if (parent == root || parent == 0) return w;
    w = parent;
  }
}

}  // namespace

bool xfQueryFrameExtents(XfWindow* w, int32_t out[4]) {
  XfSystem& xs = xf_of(w);
  Display* d = xs.conn.display;
  // The output is left, right, top and bottom, zeroed first. A false return happens only when
  // there is no display or no window.
  std::fill(out, out + 4, 0);
  if (!d || !w) return false;
  Atom type = kXNone;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom extents = XInternAtom(d, "_NET_FRAME_EXTENTS", False);
  if (XGetWindowProperty(d, w->xwin, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data && type == XA_CARDINAL && format == 32 && count == 4) {
    const auto* v = reinterpret_cast<const long*>(data);
    // Negative values from the property are clamped to 0.
    for (int i = 0; i < 4; ++i) out[i] = static_cast<int32_t>(std::max(0L, v[i]));
    XFree(data);
    return true;
  }
  if (data) XFree(data);
  const Window top = top_ancestor(d, w->xwin);
  int32_t inner[4], outer[4];
  // A window that was not reparented, or boxes that cannot be read, give zero extents but still
  // count as success.
  if (top == w->xwin || !outer_box(xs, d, w->xwin, inner) || !outer_box(xs, d, top, outer)) return true;
  // For example, an inner box (110,130,400,300) inside an outer box (100,100,420,340) gives left
  // 10, right 10, top 30 and bottom 10.
  out[0] = std::max(0, inner[0] - outer[0]);
  out[1] = std::max(0, outer[0] + outer[2] - (inner[0] + inner[2]));
  out[2] = std::max(0, inner[1] - outer[1]);
  out[3] = std::max(0, outer[1] + outer[3] - (inner[1] + inner[3]));
  return true;
}

void xfKeepFrameOnScreen(XfWindow* w) {
  XfSystem& xs = xf_of(w);
  Display* d = xs.conn.display;
  if (!d || !w) return;
  // The sync lets the manager's latest placement be read, not a stale one.
  XSync(d, False);
  int32_t e[4], box[4];
  if (!xfQueryFrameExtents(w, e) || !outer_box(xs, d, w->xwin, box)) return;
  const int sw = DisplayWidth(d, xs.conn.screen), sh = DisplayHeight(d, xs.conn.screen);
  const int32_t ox = box[0] - e[0], oy = box[1] - e[2];
  // Each shift is how far the frame overflows the far edge, but never more than its distance from
  // the near edge. With a screen width of 1024, ox 900, width 300 and side extents 5 and 5, dx is
  // 186. A 1200-wide frame at ox 100 gets only 100, so its left edge stays on screen.
  const int32_t dx = std::min(std::max(0, ox + box[2] + e[0] + e[1] - sw), std::max(0, ox));
  const int32_t dy = std::min(std::max(0, oy + box[3] + e[2] + e[3] - sh), std::max(0, oy));
  if (dx == 0 && dy == 0) return;
  // Where the frame's corner goes. Asked first as a window of north-west
  // gravity asks it (the frame's corner); managers that read the place as the
  // window's own are then corrected by what they left over.
  const int32_t tx = ox - dx, ty = oy - dy;
  int32_t ask_x = tx, ask_y = ty;
  // Up to three asks are made, each corrected by how far the last one missed.
  for (int round = 0; round < 3; ++round) {
    XMoveWindow(d, w->xwin, ask_x, ask_y);
    // The manager moves the frame in its own time.
    const uint32_t start = xfQueryMilliseconds(xs);
    int32_t now[4] = {box[0], box[1], box[2], box[3]};
    while (xfQueryMilliseconds(xs) - start < 500) {
      XSync(d, False);
      // Polls every 10 ms for up to 500 ms until the window's outer corner moves. Extents are read
      // again afterwards, since the manager may have changed them.
      if (outer_box(xs, d, w->xwin, now) && (now[0] != box[0] || now[1] != box[1])) break;
      os_sleep_ms(10);
    }
    if (!xfQueryFrameExtents(w, e)) return;
    const int32_t fx = now[0] - e[0], fy = now[1] - e[2];
    if ((fx == tx && fy == ty) || (now[0] == box[0] && now[1] == box[1])) return;  // there, or never moved
    // A manager that places the window's own corner at the asked point leaves the frame off by its
    // extents. That difference is added to the next ask.
    ask_x += tx - fx;
    ask_y += ty - fy;
    std::copy(now, now + 4, box);
  }
}

// ----- requests to the window manager and the server -----

void xfSetInitialIconic(XfWindow* frame, int32_t icon_x, int32_t icon_y) {
  XfSystem& xs = xf_of(frame);
  Display* d = xs.conn.display;
  if (!d || !frame) return;
  XWMHints* hints = XGetWMHints(d, frame->xwin);
  if (!hints) hints = XAllocWMHints();
  if (!hints) return;
  // The existing hints are read first so the input hint and icon survive. The initial state takes
  // effect when the manager next maps the window.
  hints->flags |= StateHint | IconPositionHint;
  hints->initial_state = IconicState;
  hints->icon_x = icon_x;
  hints->icon_y = icon_y;
  XSetWMHints(d, frame->xwin, hints);
  XFree(hints);
}

namespace {

// The atoms of a window's _NET_WM_STATE (empty when it has none).
std::vector<Atom> net_wm_state(Display* d, Window w) {
  std::vector<Atom> out;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom prop = XInternAtom(d, "_NET_WM_STATE", False);
  // At most 64 atoms are read; any others are left out.
  if (XGetWindowProperty(d, w, prop, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) == Success && data &&
      type == XA_ATOM && format == 32) {
    const auto* v = reinterpret_cast<const Atom*>(data);
    out.assign(v, v + count);
  }
  if (data) XFree(data);
  return out;
}

}  // namespace

void xfSetUserPlace(XfWindow* frame) {
  if (!frame || frame->kind != XFTYPE_STDFRAME) return;
  // The flag makes later size hints from fill_size_hints use the user flags too.
  frame->k.frame.user_place = true;
  Display* d = xf_of(frame).conn.display;
  if (!d) return;
  XSizeHints* size = XAllocSizeHints();
  long supplied = 0;
  // Existing hints are kept, minimum and maximum included. Only the position and size flags are
  // turned from program-given to user-given; hints that cannot be read start from no flags.
  if (!XGetWMNormalHints(d, frame->xwin, size, &supplied)) size->flags = 0;
  size->flags = (size->flags & ~(PPosition | PSize)) | USPosition | USSize;
  size->x = frame->x;
  size->y = frame->y;
  size->width = frame->width;
  size->height = frame->height;
  XSetWMNormalHints(d, frame->xwin, size);
  XFree(size);
}

void xfSetInitialMaximised(XfWindow* frame) {
  XfSystem& xs = xf_of(frame);
  Display* d = xs.conn.display;
  if (!d || !frame) return;
  const Atom maximised[2] = {XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False),
                             XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False)};
  // This replaces the whole state list with the two maximised atoms.
  XChangeProperty(d, frame->xwin, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(maximised), 2);
}

char xfQueryFrameShowState(XfWindow* frame) {
  XfSystem& xs = xf_of(frame);
  Display* d = xs.conn.display;
  if (!d || !frame) return 'N';
  // WM_STATE is the window manager's word on an icon: its first CARDINAL.
  const Atom wm_state = XInternAtom(d, "WM_STATE", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool iconic = false;
  // An iconic WM_STATE answers at once, before _NET_WM_STATE is read.
  if (XGetWindowProperty(d, frame->xwin, wm_state, 0, 2, False, wm_state, &type, &format, &count, &after, &data) ==
          Success &&
      data && format == 32 && count >= 1)
    iconic = reinterpret_cast<const long*>(data)[0] == IconicState;
  if (data) XFree(data);
  if (iconic) return 'I';
  const std::vector<Atom> state = net_wm_state(d, frame->xwin);
  const auto has = [&](const char* name) {
    return std::find(state.begin(), state.end(), XInternAtom(d, name, False)) != state.end();
  };
  if (has("_NET_WM_STATE_HIDDEN")) return 'I';
  // Hidden also counts as iconic. Maximised needs both directions, and without a display the
  // answer is 'N'.
  return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ") ? 'M' : 'N';
}

void xfSetClassHint(XfWindow* window, const char* name, const char* res_class) {
  XfSystem& xs = xf_of(window);
  Display* d = xs.conn.display;
  if (!d || !window) return;
  XClassHint hint{const_cast<char*>(name), const_cast<char*>(res_class)};
  XSetClassHint(d, window->xwin, &hint);
  // The flush sends the hint at once rather than with the next batch.
  XFlush(d);
}

bool xfQueryScreenPointer(XfSystem& xs, int32_t* x, int32_t* y) {
  *x = *y = 0;
  Display* d = xs.conn.display;
  if (!d) return false;
  Window root = 0, child = 0;
  int rx = 0, ry = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  // Coordinates are relative to the default root, and both stay 0 when the query fails.
  if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
  *x = rx, *y = ry;
  return true;
}

void xfRoundTrip(XfSystem& xs) {
  // XSync waits until the server has handled every request sent so far.
  if (Display* d = xs.conn.display) XSync(d, False);
}
