/*
 * Implements the multiple-document layer: a client window inside an application frame holds child
 * frames, each built from a top form carrying system-menu, minimise, maximise and title buttons,
 * optional scroll bars and a client area that runs the caller's class procedure. State for the
 * whole system lives in one lazily made XfMdi record (metrics, list ids, children in creation
 * order, system menus by frame), while each client and child keep their own words in the window's
 * k member. The state calls (activate, maximise, minimise, restore, destroy) move a child between
 * normal, maximised and minimised and keep several things in step: the client's active and
 * maximised pointers, the window list menu, the merged menu, the application title and the size
 * and move notices to the client area. Messages sent along the way can destroy the child, so these
 * calls recheck xf_mdi_is_child after a send and stop once it fails.
 */
#include "winsys/mdi.h"

#include <cstring>
#include <map>
#include <string>

#include "base/mem.h"
#include "winsys/classes.h"
#include "winsys/focus.h"
#include "winsys/mdi_internal.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/paint.h"
#include "winsys/scrollbar.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/xfsys.h"
#include "winsys/xwindows.h"

namespace {

// Event masks for the windows made here: the client and each child frame share kClientMask, while
// the top form, its buttons and the client area each get their own.
constexpr long kClientMask = 0x807D;
constexpr long kTopFormMask = 0x8030;
constexpr long kButtonPartMask = 0x803C;
constexpr long kClientAreaMask = 0x807C;

// Each child frame's system menu, keyed by frame; entries are made in xfCreateMdiChild and
// destroyed in release_child or free_mdi. Calling xf_mdi makes the shared record if it does not
// exist yet.
std::map<XfWindow*, void*>& sys_menus(XfSystem& xs) { return xf_mdi(xs).sys_menus; }

// A live MDI client; null or a destroyed window gives false, so a stale parent or active pointer
// can be passed in.
bool is_client(XfSystem& xs, const XfWindow* w) { return w && xf_is_live_window(xs, w) && w->kind == XFTYPE_MDICLIENT; }
// The entries handed only the handle.
bool is_client(const XfWindow* w) { return w && xf_is_live_window(w) && w->kind == XFTYPE_MDICLIENT; }
// The child words of a frame; k also carries frame, client and raw words for other kinds, so
// callers here first check that the window is a child frame.
XfMdiChildWords& W(XfWindow* child) { return child->k.mdi; }

// The menu bar of the standard frame that holds the client, or null when the client sits in no
// standard frame or that frame has no bar.
XfWindow* app_menu_bar(XfWindow* client) {
  XfWindow* app = xf_mdi_app_frame(client);
  return app && app->kind == XFTYPE_STDFRAME ? app->k.frame.menubar : nullptr;
}

// Only a frame with a menu bar has a bar to merge into.
bool can_merge(XfWindow* client) { return app_menu_bar(client) != nullptr; }

// Tells a child's client area its own size and its frame's position, with 1 as the first
// parameter; a frame without an area gets nothing.
void send_size_move(XfWindow* child) {
  XfWindow* area = W(child).client;
  if (!area) return;
  xfSendMsg(area, ZWM_SIZE, 1, xf_pack(area->width, area->height));
  xfSendMsg(area, ZWM_MOVE, 1, xf_pack(child->x, child->y));
}

// Grows the buffer only when the text does not fit: a 10-character title going into a 5-byte
// buffer frees it and allocates 21 bytes, so later titles of up to 20 characters reuse it. Null
// text stores an empty string.
void set_frame_text(XfWindow* w, const char* text) {
  auto n = static_cast<int32_t>(std::strlen(text ? text : ""));
  if (n + 1 > w->text_capacity) {
    mem_free(w->text);
    w->text_capacity = 2 * n + 1;
    w->text = static_cast<char*>(mem_alloc(static_cast<size_t>(w->text_capacity)));
  }
  std::memcpy(w->text, text ? text : "", static_cast<size_t>(n) + 1);
}

// The active or inactive look of one child.
void set_look(XfSystem& xs, XfWindow* child, bool active) {
  const XfResourceValues& v = xs.values;
  // The active colour is used only when the child is wanted active and the application itself is
  // active; otherwise the child shows the client colour.
  unsigned long colour = active && xf_app_active(xs) ? v.mdi_active : v.mdi_client;
  XfMdiChildWords& c = W(child);
  // An icon shows its state through its label's colour and a repaint of its picture; the frame's
  // own parts are left untouched.
  if (c.state == kMdiMinimised) {
    if (c.icon_label) {
      xfSetWindowColors(c.icon_label, colour, -1);
      xfInvalidateRect(c.icon_label, nullptr);
    }
    if (c.icon_image) xfInvalidateRect(c.icon_image, nullptr);
    return;
  }
  // Recolouring every part and repainting the decoration is skipped when the frame already has
  // this colour, except that a one-bit display still gets its decoration repainted.
  if (child->bg != colour) {
    for (XfWindow* w : {child, c.sysmenu, c.min_button, c.max_button, c.title, c.icon_label}) {
      if (w) xfSetWindowColors(w, colour, -1);
    }
    xf_mdi_invalidate_decoration(child);
  } else if (xf_mdi_mono(xs)) {
    xf_mdi_invalidate_decoration(child);
  }
}

// The nearest child frame above (toward the topmost) or below in stacking
// order, optionally only a normal one.
XfWindow* neighbour(XfWindow* child, bool above, bool normal_only) {
  // Walks sibling links outward from the child; above follows prev_sibling. Siblings that are not
  // live child frames are skipped, and with normal_only so are minimised and maximised children.
  // Returns null when no sibling qualifies.
  for (XfWindow* w = above ? child->prev_sibling : child->next_sibling; w;
       w = above ? w->prev_sibling : w->next_sibling) {
    if (!xf_mdi_is_child(w)) continue;
    if (normal_only && W(w).state != kMdiNormal) continue;
    return w;
  }
  return nullptr;
}

// Drops every reference the layer keeps to a frame: its entry in the children list, its system
// menu (which is destroyed), and the client's active and maximised pointers. A second call finds
// nothing left and changes nothing.
void release_child(XfWindow* w) {
  XfSystem& xs = xf_of(w);
  auto& list = xf_mdi(xs).children;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == w) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  auto it = sys_menus(xs).find(w);
  if (it != sys_menus(xs).end()) {
    xf_mdi_menu_destroy(xs, it->second);
    sys_menus(xs).erase(it);
  }
  if (XfWindow* client = w->parent; is_client(xs, client)) {
    XfMdiClientWords& cw = client->k.mdiclient;
    if (cw.active == w) cw.active = nullptr;
    if (cw.maximised == w) cw.maximised = nullptr;
  }
}

}  // namespace

bool xf_mdi_is_child(const XfWindow* w) {
  // A frame being destroyed (dying) no longer counts, so a state call stops as soon as a message
  // it sent has started the frame's destruction.
  return w && xf_is_live_window(w) && w->kind == XFTYPE_MDITOPFRAME && !w->dying;
}
// Depth 1 is a one-bit display.
bool xf_mdi_mono(XfSystem& xs) { return xs.conn.depth == 1; }

// The window core tells the layer when its records go, however they go.
void xf_mdi_window_gone(XfWindow* w) {
  // A destroyed client is unhooked from its application frame only while that frame still points
  // at it, so a frame already given another client keeps that one.
  if (w->kind == XFTYPE_MDITOPFRAME) {
    release_child(w);
  } else if (w->kind == XFTYPE_MDICLIENT) {
    XfWindow* app = xf_mdi_app_frame(w);
    if (app && app->kind == XFTYPE_STDFRAME && app->k.frame.mdi_client == w) {
      app->k.frame.mdi_client = nullptr;
      app->k.frame.mdi_mark = 0;
    }
  }
}

namespace {

// Installed as the system's free_mdi hook by xf_mdi; frees the draw state, every system menu still
// held, and then the record itself.
void free_mdi(XfSystem& xs, XfMdi* m) {
  xf_mdi_free_draw_state(xs);
  // Taken out first: destroying a menu can call back into code that erases
  // from the table, which would end this walk in a loop.
  auto menus = std::move(m->sys_menus);
  // Clearing puts the moved-from table in a known empty state before any menu is destroyed.
  m->sys_menus.clear();
  for (auto& [w, menu] : menus) {
    xf_mdi_menu_destroy(xs, menu);
  }
  delete m;
}

}  // namespace

// Makes the record on first use and registers free_mdi so the system can free it; every accessor
// here goes through this call, so any of them may be the first.
XfMdi& xf_mdi(XfSystem& xs) {
  XfSystem& s = xs;
  if (!s.mdi) {
    s.mdi = new XfMdi;
    s.free_mdi = free_mdi;
  }
  return *s.mdi;
}

// A copy of the metrics, which are set anew in the shared record each time a client is created.
XfMdiMetrics xf_mdi_metrics(XfSystem& xs) { return xf_mdi(xs).m; }

// A click on a child's scroll bar activates that child unless it is already active; the parent is
// checked for liveness before its client words are read.
void xf_scroll_bar_activate_mdi(XfWindow* bar) {
  XfWindow* child = xf_mdi_frame_of(bar);
  if (child && xf_is_live_window(xf_of(child), child->parent) && child->parent->k.mdiclient.active != child)
    xfMdiActivate(child);
}

const std::vector<XfWindow*>& xf_mdi_children(XfSystem& xs) { return xf_mdi(xs).children; }

XfWindow* xf_mdi_frame_of(XfWindow* window) {
  // Climbs from any window to the child frame it belongs to; an icon window (XFTYPE_MDIMINFRAME)
  // keeps its frame in raw[0]. Reaching the client, a standard frame, the desktop or a dead window
  // ends the climb with null.
  for (XfWindow* w = window; w && w != kDesktop && xf_is_live_window(w); w = w->parent) {
    if (w->kind == XFTYPE_MDITOPFRAME) return w;
    if (w->kind == XFTYPE_MDIMINFRAME) return reinterpret_cast<XfWindow*>(w->k.raw[0]);
    if (w->kind == XFTYPE_MDICLIENT || w->kind == XFTYPE_STDFRAME) return nullptr;
  }
  return nullptr;
}

// Only a live child frame has a client; xfCreateMdiChild sets the client as its parent.
XfWindow* xf_mdi_client_of(XfWindow* child) { return xf_mdi_is_child(child) ? child->parent : nullptr; }

XfWindow* xf_mdi_app_frame(XfWindow* client) {
  if (!client || !xf_is_live_window(client)) return nullptr;
  // The client sits either directly in a standard frame or one level down inside it, as
  // xfCreateMdiClient places it in the frame's client window; the search goes through tree_parent
  // and then that window's parent.
  XfWindow* area = client->tree_parent;
  if (!area) return nullptr;
  if (area->kind == XFTYPE_STDFRAME) return area;
  return area->parent && area->parent->kind == XFTYPE_STDFRAME ? area->parent : nullptr;
}

// ----- the MDI client -----

XfWindow* xfCreateMdiClient(XfWindow* frame_client, uint32_t id, uint32_t first_menu_id) {
  // Null, the desktop or a dead window gives no client.
  if (!frame_client || frame_client == kDesktop || !xf_is_live_window(frame_client)) return nullptr;
  XfSystem& xs = xf_of(frame_client);
  // Handed a standard frame, the client is placed in that frame's own client window instead.
  if (frame_client->kind == XFTYPE_STDFRAME && frame_client->k.frame.client)
    frame_client = frame_client->k.frame.client;
  XfMdi& s = xf_mdi(xs);
  const XfResourceValues& v = xs.values;
  // The metrics live in the record shared by the whole system, so values read here also apply to
  // children of clients made earlier.
  s.m.title = xf_mdi_title_height(xf_mdi_font_height(v.mdi_title_font));
  s.m.border = static_cast<int32_t>(v.mdi_border);
  s.m.scroll = static_cast<int32_t>(v.scrollbar_width);
  s.ids.first = first_menu_id;
  XfWindow* client = xfCreateChildWindow(frame_client, 0, 0, 600, 600, kClientMask, 'm');
  xfSetWindowClass(XFTYPE_MDICLIENT, client, frame_client, nullptr);
  client->proc = xfMdiClientProc;
  client->id = id;
  xfSetWindowColors(client, v.mdi_client, -1);
  // The X background is set too, so the server clears exposed areas to the client colour before
  // paint runs.
  if (Display* d = xs.conn.display) XSetWindowBackground(d, client->xwin, v.mdi_client);
  client->k.mdiclient = XfMdiClientWords{};
  xfSendMsg(client, ZWM_CREATE, 0, 0);
  // The application frame is marked and pointed at this client so xf_mdi_title_look and
  // xf_mdi_window_gone can find it, and the client takes the window menu from that frame's bar.
  if (XfWindow* app = xf_mdi_app_frame(client)) {
    app->k.frame.mdi_mark = 1;
    app->k.frame.mdi_client = client;
    client->k.mdiclient.window_menu = xf_mdi_window_menu_of_bar(app);
  }
  return client;
}

intptr_t xfMdiClientProc(XfWindow* client, uint32_t message, intptr_t mp1, intptr_t mp2) {
  XfSystem& xs = xf_of(client);
  XfMdiClientWords& cw = client->k.mdiclient;
  switch (message) {
    case ZWM_MOUSEACTIVATE: {
      // A child's procedure may ask its parent again; once is enough.
      bool& passing = xf_mdi(xs).passing_activate;
      // The flag lives in the shared record, so a nested send coming through any client is blocked
      // as well. The result is 3 whether or not anything was forwarded.
      if (!passing && cw.active && W(cw.active).client) {
        passing = true;
        xfSendMsg(W(cw.active).client, message, mp1, mp2);
        passing = false;
      }
      return 3;
    }
    case ZWM_SIZE:
      // A maximised active child is kept covering the client, placed at minus the border and minus
      // the zone so its border and title lie outside the client's edges; with border 4 and title
      // 20, a 300 by 200 client gives a frame 308 wide and 228 high.
      if (XfWindow* a = cw.active; xf_mdi_is_child(a) && W(a).state == kMdiMaximised) {
        const XfMdiMetrics& m = xf_mdi(xs).m;
        xfMdiSetGeometry(a, -m.border, -m.zone(), client->width + 2 * m.border,
                         client->height + 2 * m.border + m.title);
        if (XfWindow* area = W(a).client) xfSendMsg(area, ZWM_SIZE, 1, xf_pack(area->width, area->height));
      }
      return 0;
    case ZWM_HITTEST:
      return mp1;
    case ZWM_MDITITLE:
      // mp1 carries the child's title, or 0 to pass a null child title, as minimise and restore
      // send it.
      xfMdiComposeFrameTitle(xs, xf_mdi_app_frame(client), reinterpret_cast<const char*>(mp1));
      return 0;
    case ZWM_SETPOINTER:
      xfSetPointer(client, xfQuerySysPointer(client, 1));
      return 0;
    case ZWM_PAINT:
      if (Display* d = xs.conn.display) {
        // The client is filled with its colour through the shared scratch GC, and validation
        // happens even without a display so the paint request does not come back.
        GC gc = xf_scratch_gc(xs);
        XSetForeground(d, gc, xs.values.mdi_client);
        XFillRectangle(d, client->xwin, gc, 0, 0, static_cast<unsigned>(xf_mdi_extent(client->width)),
                       static_cast<unsigned>(xf_mdi_extent(client->height)));
      }
      xfValidateWindow(client);
      return 0;
    default:
      return xfDefWindowProc(client, message, mp1, mp2);
  }
}

XfWindow* xfMdiGetActive(XfWindow* client) { return is_client(client) ? client->k.mdiclient.active : nullptr; }

void xfMdiSetWindowMenu(XfWindow* client, void* menu) {
  // Setting the same menu again does nothing; null only clears the pointer.
  if (!is_client(client) || client->k.mdiclient.window_menu == menu) return;
  client->k.mdiclient.window_menu = menu;
  if (!menu) return;
  // Children made before the menu (the start-up windows) are listed now,
  // in the order they were made; entries of an earlier menu are gone.
  XfSystem& xs = xf_of(client);
  XfMdi& s = xf_mdi(xs);
  std::vector<XfWindow*> mine;
  for (XfWindow* c : s.children)
    if (xf_mdi_is_child(c) && c->parent == client && !c->dying) mine.push_back(c);
  // Every id is cleared before any add so that no child's old id is taken as already listed in the
  // new menu.
  for (XfWindow* c : mine) W(c).menu_id = 0;
  for (XfWindow* c : mine) xfMdiMenuAdd(xs, menu, s.ids, c);
  // The active child gets the check mark only once it has an entry.
  if (XfWindow* a = client->k.mdiclient.active; xf_mdi_is_child(a) && W(a).menu_id) {
    xfMdiMenuUncheckAll(menu, s.ids);
    xfMdiMenuCheck(menu, a);
  }
}
void* xfMdiWindowMenu(XfWindow* client) { return is_client(client) ? client->k.mdiclient.window_menu : nullptr; }
uint32_t xfMdiMoreWindowsId(XfSystem& xs) { return xf_mdi(xs).ids.more(); }

// Null for a window that was never a child or whose menu has already been released.
void* xfMdiSysMenu(XfWindow* child) {
  XfSystem& xs = xf_of(child);
  auto it = sys_menus(xs).find(child);
  return it == sys_menus(xs).end() ? nullptr : it->second;
}

// ----- child frames -----

void xf_mdi_layout(XfWindow* frame) {
  // Re-places every part of a child frame from its current size. A scroll bar counts only while
  // shown is 1, so a hidden bar leaves its room to the client area. The parts are repainted but
  // the client area is only resized; the callers send its ZWM_SIZE when needed.
  XfMdiChildWords& c = W(frame);
  bool vs = c.vsb && c.vsb->shown == 1, hs = c.hsb && c.hsb->shown == 1;
  XfSystem& xs = xf_of(frame);
  XfMdiParts p = xf_mdi_parts(xf_mdi(xs).m, frame->width, frame->height, vs, hs);
  auto place = [](XfWindow* w, const XfMdiRect& r, bool invalidate) {
    if (!w) return;
    xfSetWindowGeometry(w, r.x, r.y, r.width, r.height);
    if (invalidate) xfInvalidateRect(w, nullptr);
  };
  place(c.top_form, p.top_form, true);
  place(c.sysmenu, p.sysmenu, true);
  place(c.max_button, p.max_button, true);
  place(c.min_button, p.min_button, true);
  place(c.title, p.title, true);
  if (vs) place(c.vsb, p.vsb, true);
  if (hs) place(c.hsb, p.hsb, true);
  place(c.client, p.client, false);
  xfInvalidateRect(frame, nullptr);
}

XfWindow* xfCreateMdiChild(const char* title, uint32_t style, uint32_t frame_flags, const char* class_name, int32_t x,
                           int32_t y, int32_t width, int32_t height, XfWindow* client, void* create_param) {
  if (!is_client(client)) return nullptr;
  XfSystem& xs = xf_of(client);
  XfMdi& s = xf_mdi(xs);
  const XfMdiMetrics& m = s.m;
  const XfResourceValues& v = xs.values;
  XfClass* cls = nullptr;
  // When xfFindClass returns nonzero, the built-in class of that name is tried; with no class name
  // the area ends up with xfMdiChildDefProc.
  if (class_name && xfFindClass(xs, class_name, &cls) != 0) cls = xf_builtin_class(xs, class_name);
  // The adjusted extents are also what the restore rectangle stores below.
  width = xf_mdi_extent(width);
  height = xf_mdi_extent(height);
  XfWindow* frame = xfCreateChildWindow(client, x, y, width, height, kClientMask, 'u');
  // Bit 4 of frame_flags asks for a vertical bar and bit 2 for a horizontal one.
  bool vs = frame_flags & 4, hs = frame_flags & 2;
  XfMdiParts p = xf_mdi_parts(m, width, height, vs, hs);
  // Each part is a child window of the given parent, classed with this frame as its frame, with
  // its own procedure and background.
  auto part = [&](XfWindow* parent, const XfMdiRect& r, long mask, uint32_t kind, XfProc proc, unsigned long bg) {
    XfWindow* w = xfCreateChildWindow(parent, r.x, r.y, r.width, r.height, mask, 'm');
    xfSetWindowClass(kind, w, frame, nullptr);
    w->proc = proc;
    xfSetWindowColors(w, bg, -1);
    return w;
  };
  XfWindow* top = part(frame, p.top_form, kTopFormMask, XFTYPE_MDITOPFORM, xfMdiTopFormProc, v.dialog);
  // Every button, both scroll bars and the client area are children of the top form, not of the
  // frame.
  XfWindow* sys = part(top, p.sysmenu, kButtonPartMask, XFTYPE_MDISYSMENU, xfMdiSysMenuButtonProc, v.mdi_client);
  XfWindow* max = part(top, p.max_button, kButtonPartMask, XFTYPE_MDIMAXBUTTON, xfMdiMaxButtonProc, v.mdi_client);
  XfWindow* min = part(top, p.min_button, kButtonPartMask, XFTYPE_MDIMINBUTTON, xfMdiMinButtonProc, v.mdi_client);
  XfWindow* ttl = part(top, p.title, kButtonPartMask, XFTYPE_MDIFRAMETITLE, xfMdiTitleProc, v.mdi_client);
  XfWindow* hsb =
      hs ? xfCreateScrollBar(top, frame, 0x800004, nullptr, kPartHsb, p.hsb.x, p.hsb.y, p.hsb.width, p.hsb.height)
         : nullptr;
  XfWindow* vsb =
      vs ? xfCreateScrollBar(top, frame, 0x800002, nullptr, kPartVsb, p.vsb.x, p.vsb.y, p.vsb.width, p.vsb.height)
         : nullptr;
  XfWindow* area =
      xfCreateChildWindow(top, p.client.x, p.client.y, p.client.width, p.client.height, kClientAreaMask, 'm');
  void* menu = xf_mdi_create_sys_menu(xs);
  // The system menu is kept both in the table by frame and in the button's raw[0], so the button
  // can reach it without the table.
  sys_menus(xs)[frame] = menu;
  sys->k.raw[0] = reinterpret_cast<intptr_t>(menu);

  frame->kind = XFTYPE_MDITOPFRAME;
  // Parent and owner are both the client.
  frame->parent = frame->owner = client;
  frame->proc = xfMdiFrameProc;
  xfSetWindowColors(frame, v.mdi_client, -1);
  set_frame_text(frame, title);
  frame->font = v.mdi_title_font;
  frame->id = s.ids.unlisted();
  frame->style = style;
  XfMdiChildWords& c = W(frame);
  c = XfMdiChildWords{};
  c.outer = xf_mdi_app_frame(client);
  c.top_form = top;
  c.sysmenu = sys;
  c.min_button = min;
  c.max_button = max;
  c.title = ttl;
  c.vsb = vsb;
  c.hsb = hsb;
  c.state = kMdiNormal;
  // first_minimise makes the first minimise look for a free icon cell; later ones leave the icon
  // where it was.
  c.first_minimise = 1;
  // The rectangle a restore returns to starts as the rectangle the child was created with.
  frame->restore_x = x;
  frame->restore_y = y;
  frame->restore_width = width;
  frame->restore_height = height;
  xfCreateMdiIcon(frame, &c.icon_holder, &c.icon_label, &c.icon_image);

  xfSetWindowClass(XFTYPE_MDICLIENTAREA, area, frame, cls);
  // A class without its own procedure still gets xfMdiChildDefProc.
  area->proc = cls && cls->proc ? cls->proc : xfMdiChildDefProc;
  xfGiveOwnPS(xs, area, cls, false);
  area->id = kPartClient;
  area->style = style;
  c.client = area;

  // The frame joins the list before ZWM_CREATE, so the area's create handler already finds it
  // among the children.
  s.children.push_back(frame);
  // create_param is swapped in only around the create message and put back afterwards, so a child
  // made inside another child's create sees its own parameter and the outer one gets its own back.
  void* saved = s.create_param;
  s.create_param = create_param;
  xfSendMsg(area, ZWM_CREATE, 0, 0);
  s.create_param = saved;
  if (!xf_mdi_is_child(frame)) return nullptr;  // the create message destroyed it
  // Size and move go with 0 as the first parameter; activation follows only if these messages left
  // the frame alive, and null comes back if anything destroyed it.
  xfSendMsg(area, ZWM_SIZE, 0, xf_pack(width, height));
  xfSendMsg(area, ZWM_MOVE, 0, xf_pack(x, y));
  if (xf_mdi_is_child(frame)) xfMdiActivate(frame);
  return xf_mdi_is_child(frame) ? frame : nullptr;
}

void* xf_mdi_create_param(XfSystem& xs) { return xf_mdi(xs).create_param; }

void xfMdiSetGeometry(XfWindow* child, int32_t x, int32_t y, int32_t width, int32_t height) {
  // A minimised child moves only its icon and ignores the size; otherwise the frame takes the
  // adjusted rectangle and its parts are laid out again. No message goes to the client area.
  if (!xf_mdi_is_child(child)) return;
  if (W(child).state == kMdiMinimised) {
    if (XfWindow* holder = W(child).icon_holder) xfMoveWindowTo(holder, x, y);
    return;
  }
  xfSetWindowGeometry(child, x, y, xf_mdi_extent(width), xf_mdi_extent(height));
  xf_mdi_layout(child);
}

void xfMdiSetScrollBars(XfWindow* child, bool vertical, bool horizontal) {
  // A bar is created on first demand and moved afterwards; a bar no longer wanted is unmapped but
  // kept for reuse. The client area takes the room left and gets ZWM_SIZE only when its size
  // actually changed.
  if (!xf_mdi_is_child(child)) return;
  XfMdiChildWords& c = W(child);
  XfSystem& xs = xf_of(child);
  XfMdiParts p = xf_mdi_parts(xf_mdi(xs).m, child->width, child->height, vertical, horizontal);
  auto bar = [&](XfWindow*& slot, bool want, uint32_t style, uint32_t id, const XfMdiRect& r) {
    if (want) {
      if (!slot) {
        slot = xfCreateScrollBar(c.top_form, child, style, nullptr, id, r.x, r.y, r.width, r.height);
      } else {
        xfSetWindowGeometry(slot, r.x, r.y, r.width, r.height);
      }
      xfMapWindow(slot);
      xfInvalidateRect(slot, nullptr);
    } else if (slot) {
      xfUnmapWindow(slot);
    }
  };
  bar(c.vsb, vertical, 2, kPartVsb, p.vsb);
  bar(c.hsb, horizontal, 4, kPartHsb, p.hsb);
  if (XfWindow* area = c.client) {
    bool resized = area->width != p.client.width || area->height != p.client.height;
    xfSetWindowGeometry(area, p.client.x, p.client.y, p.client.width, p.client.height);
    if (resized) xfSendMsg(area, ZWM_SIZE, 0, xf_pack(p.client.width, p.client.height));
  }
}

char xfMdiQueryState(XfWindow* window) {
  // 'I' for an icon, 'M' for maximised, and 'N' for a normal child or any window that is not a
  // live child.
  if (!xf_mdi_is_child(window)) return 'N';
  switch (W(window).state) {
    case kMdiMinimised:
      return 'I';
    case kMdiMaximised:
      return 'M';
    default:
      return 'N';
  }
}

void xfMdiComposeFrameTitle(XfSystem& xs, XfWindow* frame, const char* child_title) {
  // The buffer holds both strings plus 4 spare bytes: a 5-character frame title and a 3-character
  // child title give 12. The result is cut at its first terminator and set as the WM name only
  // when it differs from the frame's current text.
  if (!frame || !xf_is_live_window(xs, frame)) return;
  std::string out(static_cast<size_t>(std::strlen(frame->text ? frame->text : "") +
                                      std::strlen(child_title ? child_title : "") + 4),
                  '\0');
  xf_mdi_compose_title(frame->text, child_title, out.data(), static_cast<int32_t>(out.size()));
  out.resize(std::strlen(out.c_str()));
  if (frame->text && out == frame->text) return;
  xfSetWMName(frame, out.c_str());
}

void xf_mdi_title_look(XfSystem& xs, XfWindow* frame, char look) {
  // 'a' gives the active look and any other char the inactive one; only the client's active child
  // is recoloured.
  if (!frame || !xf_is_live_window(xs, frame) || frame->kind != XFTYPE_STDFRAME) return;
  XfWindow* client = frame->k.frame.mdi_client;
  if (!is_client(xs, client)) return;
  if (XfWindow* a = client->k.mdiclient.active; xf_mdi_is_child(a)) set_look(xs, a, look == 'a');
}

void xfMdiUpdateListEntry(XfWindow* child, int add, int remove, int check) {
  // Each nonzero flag does its step in turn: add lists the child only if it has no id yet, remove
  // takes its entry out, and check moves the check mark onto it. A client without a window menu
  // makes the call do nothing.
  if (!xf_mdi_is_child(child)) return;
  void* menu = child->parent->k.mdiclient.window_menu;
  if (!menu) return;
  XfSystem& xs = xf_of(child);
  XfMdi& s = xf_mdi(xs);
  if (add && !W(child).menu_id) xfMdiMenuAdd(xs, menu, s.ids, child);
  if (remove) xfMdiMenuRemove(xs, menu, s.ids, child, s.children);
  if (check) {
    xfMdiMenuUncheckAll(menu, s.ids);
    xfMdiMenuCheck(menu, child);
  }
}

// ----- activation -----

void xfMdiDeactivate(XfWindow* child) {
  // Clears the client's active pointer only while it still names this child, then gives the
  // inactive look and removes every check mark; the area's ZWM_MDIACTIVATE is sent by
  // xfMdiActivate, not here.
  XfSystem& xs = xf_of(child);
  if (!xf_mdi_is_child(child)) return;
  XfWindow* client = child->parent;
  if (client->k.mdiclient.active == child) client->k.mdiclient.active = nullptr;
  set_look(xs, child, false);
  xfMdiMenuUncheckAll(client->k.mdiclient.window_menu, xf_mdi(xs).ids);
}

void xfMdiActivate(XfWindow* child) {
  XfSystem& xs = xf_of(child);
  if (!xf_mdi_is_child(child)) return;
  XfWindow* client = child->parent;
  XfMdiClientWords& cw = client->k.mdiclient;
  XfMdiChildWords& c = W(child);
  // The frame, or its icon holder when minimised, is raised even when the child is already active.
  xfRaiseWindow(c.state == kMdiMinimised && c.icon_holder ? c.icon_holder : child);
  XfWindow* old = cw.active;
  // The old child is deactivated and told which area is becoming active; its handler may destroy
  // the new child, which ends the call.
  if (old && old != child && xf_mdi_is_child(old)) {
    xfMdiDeactivate(old);
    if (W(old).client) xfSendMsg(W(old).client, ZWM_MDIACTIVATE, 1, reinterpret_cast<intptr_t>(c.client));
    if (!xf_mdi_is_child(child)) return;
  }
  cw.active = child;
  set_look(xs, child, true);
  if (void* menu = cw.window_menu) {
    // A child not yet in the window list is added before its entry is checked.
    if (!c.menu_id) xfMdiMenuAdd(xs, menu, xf_mdi(xs).ids, child);
    xfMdiMenuCheck(menu, child);
  }
  // Focus moves to the area before it gets its own ZWM_MDIACTIVATE, which names that same area in
  // mp2.
  if (c.client) {
    xfSetFocus(c.client);
    xfSendMsg(c.client, ZWM_MDIACTIVATE, 1, reinterpret_cast<intptr_t>(c.client));
  }
}

void xfMdiActivateOrMaximize(XfWindow* child) {
  if (!xf_mdi_is_child(child)) return;
  XfWindow* a = child->parent->k.mdiclient.active;
  // While another child is shown maximised, switching keeps the maximised look by maximising this
  // one, which then restores the other.
  if (a && a != child && xf_mdi_is_child(a) && W(a).state == kMdiMaximised) {
    xfMdiMaximize(child);
  } else {
    xfMdiActivate(child);
  }
}

// ----- states -----

void xfMdiMergeSysMenu(XfWindow* child, char mode) {
  // mode is passed through; the state calls use 'c' when a child becomes maximised and 'd' when it
  // leaves that state or is destroyed.
  if (!xf_mdi_is_child(child) || !can_merge(child->parent)) return;
  xf_mdi_menu_merge(child, mode);
}

void xfMdiMaximize(XfWindow* child) {
  if (!xf_mdi_is_child(child)) return;
  XfWindow* client = child->parent;
  XfMdiClientWords& cw = client->k.mdiclient;
  XfMdiChildWords& c = W(child);
  XfSystem& xs = xf_of(child);
  const XfMdiMetrics& m = xf_mdi(xs).m;
  // Only a normal child saves the rectangle to come back to; coming from an icon, the saved one
  // stays and the icon is hidden.
  if (c.state == kMdiNormal) {
    child->restore_x = child->x;
    child->restore_y = child->y;
    child->restore_width = child->width;
    child->restore_height = child->height;
  } else if (c.state == kMdiMinimised && c.icon_holder) {
    xfUnmapWindow(c.icon_holder);
  }
  c.state = kMdiMaximised;
  // The frame stays unmapped while it is resized, laid out, merged and activated, and is mapped
  // only afterwards, so the in-between geometry is never shown.
  xfUnmapWindow(child);
  xfSetWindowGeometry(child, -m.border, -m.zone(), client->width + 2 * m.border,
                      client->height + 2 * m.border + m.title);
  xf_mdi_layout(child);
  xf_mdi_gray_sys_menu(xfMdiSysMenu(child), {kMdiCmdMove, kMdiCmdSize, kMdiCmdMaximise});
  if (can_merge(client)) {
    xfMdiMergeSysMenu(child, 'c');
    xfLayoutFrame(xf_mdi_app_frame(client));
  }
  xfMdiActivate(child);
  if (!xf_mdi_is_child(child)) return;
  xfMapWindow(child);
  // The child maximised before is restored only after this one is mapped; keep_active true stops
  // that restore from taking activation or changing the merged menu and the title.
  XfWindow* before = cw.maximised;
  if (before && before != child && xf_mdi_is_child(before) && W(before).state == kMdiMaximised)
    xfMdiRestore(before, true);
  cw.maximised = child;
  // The client then composes the application title from this child's text.
  xfSendMsg(client, ZWM_MDITITLE, reinterpret_cast<intptr_t>(child->text), 0);
  send_size_move(child);
}

void xfMdiMinimize(XfWindow* child) {
  XfSystem& xs = xf_of(child);
  if (!xf_mdi_is_child(child)) return;
  XfWindow* client = child->parent;
  XfMdiClientWords& cw = client->k.mdiclient;
  XfMdiChildWords& c = W(child);
  bool was_max = c.state == kMdiMaximised;
  if (c.state == kMdiNormal) {
    child->restore_x = child->x;
    child->restore_y = child->y;
    child->restore_width = child->width;
    child->restore_height = child->height;
  } else if (was_max && can_merge(client)) {
    xfMdiMergeSysMenu(child, 'd');
    xfLayoutFrame(xf_mdi_app_frame(client));
  }
  xfUnmapWindow(child);
  xf_mdi_gray_sys_menu(xfMdiSysMenu(child), {kMdiCmdSize, kMdiCmdMinimise});
  // On the first minimise, the other icons' positions (with sizes 0) and the child count go to
  // xf_mdi_free_icon_cell, and xf_mdi_icon_cell turns the cell it picks into the icon's position.
  if (c.first_minimise) {
    std::vector<XfMdiRect> icons;
    for (XfWindow* w : xf_mdi(xs).children) {
      if (w != child && xf_mdi_is_child(w) && W(w).state == kMdiMinimised && W(w).icon_holder)
        icons.push_back({W(w).icon_holder->x, W(w).icon_holder->y, 0, 0});
    }
    int32_t cell =
        xf_mdi_free_icon_cell(client->width, client->height, static_cast<int32_t>(xf_mdi(xs).children.size()), icons);
    int32_t ix = 0, iy = 0;
    xf_mdi_icon_cell(client->width, client->height, cell, &ix, &iy);
    if (c.icon_holder) xfMoveWindowTo(c.icon_holder, ix, iy);
    c.first_minimise = 0;
  }
  c.state = kMdiMinimised;
  xfMdiSizeIconLabel(child, child->text);
  if (c.icon_holder) xfMapWindow(c.icon_holder);
  // Activation passes to the nearest normal child below, or else above; when there is none, this
  // icon keeps the active look and stays the active child.
  if (cw.active == child) {
    XfWindow* next = neighbour(child, false, true);
    if (!next) next = neighbour(child, true, true);
    if (next) {
      xfMdiActivate(next);
    } else {
      set_look(xs, child, true);
    }
  }
  if (!xf_mdi_is_child(child)) return;
  // The frame's title loses the child part only when no other child is
  // shown maximised.
  if (cw.maximised == child || !cw.maximised) xfSendMsg(client, ZWM_MDITITLE, 0, 0);
  send_size_move(child);
  // The maximised pointer is cleared last because the title test above reads it.
  if (cw.maximised == child) cw.maximised = nullptr;
}

void xfMdiRestore(XfWindow* child, bool keep_active) {
  XfSystem& xs = xf_of(child);
  if (!xf_mdi_is_child(child)) return;
  XfWindow* client = child->parent;
  XfMdiClientWords& cw = client->k.mdiclient;
  XfMdiChildWords& c = W(child);
  // keep_active is set when another child's maximise restores this one; in that case the menu
  // stays merged for the new child, and neither activation nor the title changes.
  if (c.state == kMdiMaximised && !keep_active && can_merge(client)) {
    xfMdiMergeSysMenu(child, 'd');
    xfLayoutFrame(xf_mdi_app_frame(client));
  }
  if (c.state == kMdiMinimised) {
    if (c.icon_holder) xfUnmapWindow(c.icon_holder);
    c.state = kMdiNormal;
    // An icon coming back is first given the inactive look; when keep_active is false, activation
    // below recolours it.
    set_look(xs, child, false);
  }
  c.state = kMdiNormal;
  xfSetWindowGeometry(child, child->restore_x, child->restore_y, xf_mdi_extent(child->restore_width),
                      xf_mdi_extent(child->restore_height));
  xf_mdi_layout(child);
  xfMapWindow(child);
  xf_mdi_gray_sys_menu(xfMdiSysMenu(child), {kMdiCmdRestore});
  if (!keep_active) {
    xfMdiActivate(child);
    if (!xf_mdi_is_child(child)) return;
    // The title loses its child part and the maximised pointer is cleared when this child was the
    // maximised one or when none was.
    if (cw.maximised == child || !cw.maximised) {
      xfSendMsg(client, ZWM_MDITITLE, 0, 0);
      cw.maximised = nullptr;
    }
  }
  send_size_move(child);
}

namespace {

// The window switched to comes up as the one left was: maximised behind a
// maximised one, else as it stood; an icon the user switches to comes
// back (restore_icon), one activated for a closed window stays an icon.
void switch_to(XfWindow* from, XfWindow* to, bool restore_icon) {
  if (W(from).state == kMdiMaximised) {
    xfMdiMaximize(to);
  } else if (restore_icon && W(to).state == kMdiMinimised) {
    xfMdiRestore(to, false);
  } else {
    xfMdiActivate(to);
  }
}

void previous(XfWindow* child, bool restore_icon) {
  // Goes to the nearest child below in stacking order, or else the nearest above; a lone child
  // does nothing.
  if (!xf_mdi_is_child(child)) return;
  XfWindow* w = neighbour(child, false, false);
  if (!w) w = neighbour(child, true, false);
  if (!w) return;
  switch_to(child, w, restore_icon);
}

}  // namespace

void xfMdiNext(XfWindow* child) {
  if (!xf_mdi_is_child(child)) return;
  // The nearest child above is tried first, then the nearest below.
  XfWindow* w = neighbour(child, true, false);
  if (!w) w = neighbour(child, false, false);
  if (!w) return;
  switch_to(child, w, true);
  // The one left goes behind every other child frame, so that the next
  // "next" reaches a third window instead of coming back to this one.
  if (!xf_mdi_is_child(child) || W(child).state == kMdiMinimised) return;
  // last ends as the lowest non-icon child frame below this one, and the child is restacked
  // beneath it; with none below, it stays where it is.
  XfWindow* last = nullptr;
  for (XfWindow* o = child->next_sibling; o; o = o->next_sibling)
    if (xf_mdi_is_child(o) && W(o).state != kMdiMinimised) last = o;
  if (last) xfRestackBelow(child, last);
}

void xfMdiPrevious(XfWindow* child) { previous(child, true); }

void xfMdiDestroy(XfWindow* child) {
  if (!xf_mdi_is_child(child)) return;
  XfWindow* client = child->parent;
  XfMdiClientWords& cw = client->k.mdiclient;
  XfSystem& xs = xf_of(child);
  XfMdi& s = xf_mdi(xs);
  xfPointerGone(child);
  // Any sibling child frame counts, icons and maximised ones included.
  bool others = neighbour(child, true, false) || neighbour(child, false, false);
  if (!others) {
    // The last child takes the merged menu out of the bar, removes the child part from the title
    // and leaves no active child.
    if (can_merge(client)) {
      xfMdiMergeSysMenu(child, 'd');
      xfLayoutFrame(xf_mdi_app_frame(client));
    }
    cw.active = nullptr;
    xfMdiComposeFrameTitle(xs, xf_mdi_app_frame(client), nullptr);
    xfMdiMenuRemove(xs, cw.window_menu, s.ids, child, s.children);
    if (cw.maximised == child) cw.maximised = nullptr;
  } else {
    xfMdiMenuRemove(xs, cw.window_menu, s.ids, child, s.children);
    // An active child first passes activation to a neighbour (below, else above), which leaves an
    // icon as an icon; that switch can destroy this frame, which ends the call.
    if (cw.active == child) previous(child, false);
    if (!xf_mdi_is_child(child)) return;
    if (cw.maximised == child) {
      // A maximised child that was not the active one leaves the title too.
      cw.maximised = nullptr;
      xfMdiComposeFrameTitle(xs, xf_mdi_app_frame(client), nullptr);
    }
  }
  if (cw.active == child) cw.active = nullptr;
  release_child(child);
  // The icon holder is unhooked from the words before it is destroyed, so the words no longer
  // point at the freed windows.
  if (XfWindow* holder = W(child).icon_holder) {
    W(child).icon_holder = W(child).icon_image = W(child).icon_label = nullptr;
    xfDestroyWindow(holder);
  }
  xfDestroyWindow(child);
}

int xfMdiSetWindowPos(XfWindow* child, XfWindow* after, int32_t x, int32_t y, int32_t width, int32_t height,
                      uint32_t flags) {
  if (!xf_mdi_is_child(child)) return 1;
  XfMdiChildWords& c = W(child);
  // A size of kDefault or 0 means keep it, so sizes is true only for a real new width or height. A
  // position of 0,0 counts as no position in these tests.
  const bool sizes = (width && width != kDefault) || (height && height != kDefault);
  if (c.state == kMdiMinimised && !sizes && (x || y)) {
    // A place alone moves the icon (its saved icon position).
    if (c.icon_holder)
      xfMoveWindowTo(c.icon_holder, x == kDefault ? c.icon_holder->x : x, y == kDefault ? c.icon_holder->y : y);
  } else if (c.state == kMdiMinimised && sizes) {
    // An icon keeps the size its picture and title give it: a rectangle
    // with a size (the callers hand the window's normal one on, changed)
    // is the one the window comes back to, the icon stays where it is.
    int32_t nx = x == kDefault ? child->restore_x : x, ny = y == kDefault ? child->restore_y : y;
    // With width kDefault and height 300, the restore rectangle keeps its width and takes 300
    // through xf_mdi_extent.
    int32_t nw = width == kDefault || width == 0 ? child->restore_width : xf_mdi_extent(width);
    int32_t nh = height == kDefault || height == 0 ? child->restore_height : xf_mdi_extent(height);
    child->restore_x = nx, child->restore_y = ny, child->restore_width = nw, child->restore_height = nh;
    xfSetWindowGeometry(child, nx, ny, nw, nh);
    xf_mdi_layout(child);
  } else if (x || y || width || height) {
    int32_t nx = x == kDefault ? child->x : x, ny = y == kDefault ? child->y : y;
    int32_t nw = width == kDefault || width == 0 ? child->width : xf_mdi_extent(width);
    int32_t nh = height == kDefault || height == 0 ? child->height : xf_mdi_extent(height);
    // Sizing happens at the old place, then moving, and each step tells the area only when
    // something changed: moving to 10,20 with the same size sends ZWM_MOVE only.
    bool sized = nw != child->width || nh != child->height, moved = nx != child->x || ny != child->y;
    if (sized) {
      xfSetWindowGeometry(child, child->x, child->y, nw, nh);
      xf_mdi_layout(child);
      if (c.client) xfSendMsg(c.client, ZWM_SIZE, 0, xf_pack(c.client->width, c.client->height));
    }
    if (moved) {
      xfMoveWindowTo(child, nx, ny);
      if (c.client) xfSendMsg(c.client, ZWM_MOVE, 0, xf_pack(nx, ny));
    }
  }
  if (!xf_mdi_is_child(child)) return 1;
  // Flag 8 maximises, 4 minimises and 0x200 restores; only the first of these that is set applies.
  if (flags & 8) {
    xfMdiMaximize(child);
  } else if (flags & 4) {
    xfMdiMinimize(child);
  } else if (flags & 0x200) {
    xfMdiRestore(child, false);
  }
  if (!xf_mdi_is_child(child)) return 1;
  // Hide and show are posted, so they run after this call returns.
  if (flags & 0x20) {
    xfPostMsg(child, ZWM_MDIHIDE, 0, 0);
  } else if (flags & 0x80) {
    xfPostMsg(child, ZWM_MDISHOW, 0, 0);
  }
  // Flag 0x10 activates; otherwise 0x400 restacks the frame, or its icon when minimised: a null
  // after raises it, 0xFFFFFFFF lowers it, and a live window puts it just below that one.
  if (flags & 0x10) {
    xfMdiActivate(child);
  } else if (flags & 0x400) {
    XfWindow* target = c.state == kMdiMinimised && c.icon_holder ? c.icon_holder : child;
    if (!after) {
      xfRaiseWindow(target);
    } else if (after == reinterpret_cast<XfWindow*>(static_cast<uintptr_t>(0xFFFFFFFF))) {
      xfLowerWindow(target);
    } else if (xf_is_live_window(xf_of(child), after)) {
      xfRestackBelow(target, after);
    }
  }
  // Returns 1 in every case, including for a window that is not a child.
  return 1;
}

void xfMdiSetTitle(XfWindow* child, const char* text) {
  // The new text goes where the child shows it: an icon resizes its label, a maximised child
  // rewrites the application title, a normal one repaints its title bar. The window list entry is
  // renamed in every state.
  if (!xf_mdi_is_child(child)) return;
  set_frame_text(child, text);
  XfMdiChildWords& c = W(child);
  XfWindow* client = child->parent;
  switch (c.state) {
    case kMdiMinimised:
      xfMdiSizeIconLabel(child, child->text);
      break;
    case kMdiMaximised:
      xfMdiComposeFrameTitle(xf_of(child), xf_mdi_app_frame(client), child->text);
      break;
    default:
      if (c.title) xfInvalidateRect(c.title, nullptr);
      break;
  }
  xfMdiMenuSetText(client->k.mdiclient.window_menu, child, child->text);
}

int xfMdiClientCommand(XfWindow* client, uint32_t command) {
  if (!is_client(client)) return 1;
  XfMdiClientWords& cw = client->k.mdiclient;
  XfSystem& xs = xf_of(client);
  XfMdi& s = xf_mdi(xs);
  // The fixed commands are tried first; any other command is looked up among the window list ids.
  switch (command) {
    case kMdiCascade:
      xfMdiCascade(client);
      return 1;
    case kMdiTileV:
      xfMdiTile(client, true);
      return 1;
    case kMdiTileH:
      xfMdiTile(client, false);
      return 1;
    case kMdiArrange:
      xfMdiArrangeIcons(client);
      return 1;
    case kMdiNextChild:
      if (xf_mdi_is_child(cw.active)) xfMdiNext(cw.active);
      return 1;
    case kMdiPrevChild:
      if (xf_mdi_is_child(cw.active)) xfMdiPrevious(cw.active);
      return 1;
    case kMdiCloseActive:
      if (xf_mdi_is_child(cw.active)) xfMdiDestroy(cw.active);
      return 1;
    case kMdiRestoreItem:  // the menu bar's item of the maximised child
      if (xf_mdi_is_child(cw.active) && W(cw.active).state == kMdiMaximised) xfMdiRestore(cw.active, false);
      return 1;
    default:
      break;
  }
  // Unknown commands return 1 like handled ones; 0 comes back only when choosing a list entry
  // maximised it.
  if (!s.ids.is_entry(command)) return 1;
  for (XfWindow* w : s.children) {
    if (w->parent != client || W(w).menu_id != command) continue;
    // A window chosen from the list is wanted on the screen: an icon comes
    // back, the active one too.
    const bool icon = W(w).state == kMdiMinimised;
    // Choosing the active child while it is shown does nothing.
    if (w == cw.active && !icon) return 1;
    // While another child is maximised, the chosen one is maximised in its place.
    if (xf_mdi_is_child(cw.active) && cw.active != w && W(cw.active).state == kMdiMaximised) {
      xfMdiMaximize(w);
      return 0;
    }
    if (icon) {
      xfMdiRestore(w, false);
    } else {
      xfMdiActivate(w);
    }
    return 1;
  }
  return 1;
}

intptr_t xfMdiChildDefProc(XfWindow* area, uint32_t message, intptr_t mp1, intptr_t mp2) {
  XfWindow* child = xf_mdi_frame_of(area);
  switch (message) {
    case ZWM_SYSCOMMAND:
      if (!child) return 0;
      // Only the low 16 bits of mp1 select the command.
      switch (mp1 & 0xFFFF) {
        case kMdiCmdMinimise:
          xfMdiMinimize(child);
          break;
        case kMdiCmdMaximise:
          xfMdiMaximize(child);
          break;
        case kMdiCmdRestore:
          xfMdiRestore(child, false);
          break;
        case kMdiCmdSize:
          // Keyboard sizing is posted to the frame, while move starts tracking directly from the
          // title bar.
          xfPostMsg(child, ZWM_MDIKEYBOARDSIZE, 0, 0);
          break;
        case kMdiCmdMove:
          xfMdiTrackTitle(W(child).title, ZWM_SYSCOMMAND, kMdiCmdMove, 0);
          break;
        case kMdiCmdNext:
          xfMdiNext(child);
          break;
        case kMdiCmdClose:
          // Close is sent to the area itself, so the area's procedure handles it.
          xfSendMsg(area, ZWM_CLOSE, 0, 0);
          break;
        default:
          break;
      }
      return 0;
    case ZWM_HITTEST:
      return mp1;
    case ZWM_MOUSEACTIVATE:
      // A click on an inactive child activates it, keeping the maximised look if another child has
      // it; 1 is returned either way.
      if (child && child->parent->k.mdiclient.active != child) xfMdiActivateOrMaximize(child);
      return 1;
    case ZWM_PAINT:
      xfValidateWindow(area);
      return 0;
    case ZWM_CHAR: {
      // A character returns the application frame's menu from xfQueryFrameMenu as the result, or 0
      // when the child has no standard frame around it.
      XfWindow* app = child ? W(child).outer : nullptr;
      return app && app->kind == XFTYPE_STDFRAME ? reinterpret_cast<intptr_t>(xfQueryFrameMenu(app)) : 0;
    }
    default:
      return xfDefWindowProc(area, message, mp1, mp2);
  }
}
