/*
 * Wraps the MDI layer's calls in the window API's argument order; most calls forward their
 * arguments and return 1. WinCreateMDIChild does its own default placement. It keeps a cascade
 * position in the window system's MDI record, which WinCreateMDIClient resets. WinMDISetMenu sets
 * the frame's bar and the window-list menu, then re-merges the active child's system menu when
 * that child's state is 'M'.
 */
#include "winsys/mdi_winapi.h"

#include "winsys/focus.h"
#include "winsys/mdi.h"
#include "winsys/mdi_internal.h"
#include "winsys/menu_api.h"
#include "winsys/message_numbers.h"
#include "winsys/msgqueue.h"
#include "winsys/winapi.h"
#include "winsys/window.h"
#include "winsys/winquery.h"
#include "winsys/xfsys.h"

namespace {

// This is the most negative int32_t, compared against x in WinCreateMDIChild.
constexpr int32_t kDefaultPlace = static_cast<int32_t>(0x80000000u);
constexpr int32_t kCascadeStep = 25;

// A null pointer short-circuits before the liveness check, and only a live window of kind
// XFTYPE_MDICLIENT passes.
bool live_client(XfWindow* w) { return w && xf_is_live_window(w) && w->kind == XFTYPE_MDICLIENT; }

}  // namespace

XfWindow* WinCreateMDIClient(XfWindow* frame_client, uint32_t first_id, intptr_t) {
  // The cascade is kept in the record reached through xf_of, not in the client, so the next
  // default-placed child after this starts at (0, 0).
  xf_mdi(xf_of(frame_client)).cascade = XfMdiCascade{};
  return xfCreateMdiClient(frame_client, kMdiClientId, first_id);
}

XfWindow* WinQueryMDIClient(XfWindow* window) { return xfWindowFromId(window, kMdiClientId); }

XfWindow* WinCreateMDIChild(XfWindow* client, uint32_t style, uint32_t frame_flags, const char* class_name,
                            const char* title, int32_t x, int32_t y, int32_t cx, int32_t cy, intptr_t, void*,
                            void* data) {
  if (!live_client(client)) return nullptr;
  if (x == kDefaultPlace) {
    // Integer division truncates: an 800 by 600 client gives a 540 by 405 child.
    cx = client->width * 27 / 40;
    cy = client->height * 27 / 40;
    XfMdiCascade& p = xf_mdi(xf_of(client)).cascade;
    // The check runs before the position is used, and the step is added after. With the 540 by 405
    // child in 600 rows, y values 0 to 175 fit, but 200 would reach 605, so the ninth child
    // restarts at (0, 0).
    if (client->width < cx + p.x || client->height < cy + p.y) p = XfMdiCascade{};
    x = p.x;
    y = p.y;
    p.x += kCascadeStep;
    p.y += kCascadeStep;
  }
  XfWindow* child =
      xfCreateMdiChild(title, (style & 0x1800) | 0x800000, frame_flags | 248, class_name, x, y, cx, cy, client, data);
  if (!child) return nullptr;
  if (XfWindow* area = child->k.mdi.client) xfSetFocus(area);
  // Bit 0x1000 wins over 0x800, and a style with neither gives command 5.
  int32_t command = (style & 0x1000) ? 3 : (style & 0x800) ? 2 : 5;
  WinShowWindow(child, command);
  // The child is returned only if it is still a live window of the client's system after being
  // shown.
  return xf_is_live_window(xf_of(client), child) ? child : nullptr;
}

int WinMDIActivate(XfWindow*, XfWindow* child, int activate) {
  if (activate) {
    xfMdiActivateOrMaximize(child);
  } else {
    xfMdiDeactivate(child);
  }
  return 1;
}

int WinMDIDestroy(XfWindow*, XfWindow* child) {
  xfMdiDestroy(child);
  return 1;
}

XfWindow* WinMDIGetActive(XfWindow* client) { return xfMdiGetActive(client); }

int WinMDISetMenu(XfWindow* client, void* menu, void* window_menu) {
  if (!live_client(client)) return 0;
  XfWindow* app = xf_mdi_app_frame(client);
  if (app) WinSetMenu(app, static_cast<XfMenu*>(menu));  // menu 0 hides the bar
  // The word holds the menu so it can be read back from the client; the MDI layer gets the same
  // menu next.
  xfSetWindowULong(client, kMdiWindowMenuWord, reinterpret_cast<intptr_t>(window_menu));
  xfMdiSetWindowMenu(client, window_menu);
  XfWindow* a = xfMdiGetActive(client);
  // The new bar replaces the one an 'M'-state child's system menu was merged into, so it is merged
  // again.
  if (a && xfMdiQueryState(a) == 'M') xfMdiMergeSysMenu(a, 'c');
  // Without an application frame there is nothing to lay out, and the result is 1.
  return app ? WinLayoutFrame(app) : 1;
}

void WinMDIUpdateListEntry(XfWindow* child, int add, int remove, int check) {
  xfMdiUpdateListEntry(child, add, remove, check);
}

int WinMDITile(XfWindow* client, uint32_t flags) {
  // The layer gets true when bit 2 of flags is clear.
  xfMdiTile(client, !(flags & 2));
  return 1;
}

int WinMDICascade(XfWindow* client) {
  xfMdiCascade(client);
  return 1;
}

int WinMDIIconArrange(XfWindow* client) {
  xfMdiArrangeIcons(client);
  return 1;
}

uint32_t WinMDIMoreWindowsId(XfWindow* window) { return xfMdiMoreWindowsId(xf_of(window)); }

intptr_t WinMDIFrameCommand(XfWindow*, XfWindow* client, uint32_t number, intptr_t mp1, intptr_t) {
  // Only ZWM_COMMAND is acted on, with the low 16 bits of mp1 as the command; every message
  // returns 1.
  if (number == ZWM_COMMAND) xfMdiClientCommand(client, static_cast<uint32_t>(mp1 & 0xFFFF));
  return 1;
}

int WinMDIMenuMerge(XfWindow*, XfWindow* child) {
  xfMdiMergeSysMenu(child, 'c');
  return 1;
}

int WinMDIMenuUnmerge(XfWindow* frame) {
  // Only a live standard frame has the mdi_client link read below.
  if (!frame || !xf_is_live_window(frame) || frame->kind != XFTYPE_STDFRAME) return 0;
  XfWindow* a = xfMdiGetActive(frame->k.frame.mdi_client);
  if (a) xfMdiMergeSysMenu(a, 'd');
  return 1;
}

intptr_t WinDefMDIChildProc(XfWindow* area, uint32_t number, intptr_t mp1, intptr_t mp2) {
  // A close chosen through the system command becomes ZWM_CLOSE sent to the area, and 0 is
  // returned without default handling.
  if (number == ZWM_SYSCOMMAND && (mp1 & 0xFFFF) == kMdiCmdClose) {
    xfSendMsg(area, ZWM_CLOSE, 0, 0);
    return 0;
  }
  // The child's own activation; the API's default would ask the MDI client,
  // which asks the active child again.
  if (number == ZWM_MOUSEACTIVATE || number == ZWM_HITTEST) return xfMdiChildDefProc(area, number, mp1, mp2);
  return WinCallDefProc(xfMdiChildDefProc, area, number, mp1, mp2);
}

void* WinQueryMDISysMenu(XfWindow* window) {
  // Any window that is not a live MDI top frame gives null.
  return window && xf_is_live_window(window) && window->kind == XFTYPE_MDITOPFRAME ? xfMdiSysMenu(window) : nullptr;
}
