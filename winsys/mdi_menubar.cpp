// The MDI layer on the window layer's own menus: the Window menu and the
// system menus as XfMenu records, the system menu opened under its button,
// and the maximised child's items in the application frame's menu bar.
#include <cstring>

#include "winsys/mdi_internal.h"
#include "winsys/menu.h"
#include "winsys/menu_api.h"
#include "winsys/menu_track.h"
#include "winsys/message_numbers.h"
#include "winsys/paint.h"
#include "winsys/timers.h"
#include "winsys/winquery.h"
#include "winsys/xfsys.h"

namespace {

XfMenu* M(void* menu) { return static_cast<XfMenu*>(menu); }

// The child an entry of the Window menu stands for: the one holding its id.
XfWindow* child_with_entry(XfSystem& xs, uint32_t id) {
  if (!id) return nullptr;
  for (XfWindow* w : xf_mdi_children(xs)) {
    if (w->k.mdi.menu_id == id) return w;
  }
  return nullptr;
}

XfMdiMenuItem read_item(void* menu, int32_t pos) {
  XfMdiMenuItem out;
  XfMenuItem* it = xfMenuItemAt(M(menu), pos);
  if (!it) return out;
  out.id = it->id;
  out.text = it->kind == kItemSeparator ? "-" : it->full_text;
  out.checked = it->checked;
  out.grayed = it->disabled;
  out.sys_command = it->sys_command;
  out.data = child_with_entry(*M(menu)->sys, it->id);
  return out;
}

void insert_item(void* menu, int32_t pos, const XfMdiMenuItem& item) {
  XfMenuTemplate t{};
  t.position = pos < 0 ? kTplAppend : static_cast<uint16_t>(pos);
  t.kind = item.text == "-" ? kTplSeparator : kTplText;
  if (item.sys_command) t.kind |= kTplSysCommand;
  t.state = static_cast<uint16_t>((item.checked ? kTplChecked : 0) | (item.grayed ? kTplDisabled : 0));
  t.id = item.id;
  xfInsertMenuItem(M(menu), &t, item.text.c_str());
}

XfMenu* bar_menu(XfWindow* child) {
  XfWindow* app = xf_mdi_app_frame(child->parent);
  return app ? WinQueryFrameMenu(app) : nullptr;
}

void refresh(XfMenu* bar) {
  xfUpdateMenuBar(bar);
  if (bar->window) xfInvalidateRect(bar->window, nullptr);
}

void merge_items(XfSystem& xs, XfWindow* child, char mode) {
  XfMenu* bar = bar_menu(child);
  if (!bar) return;
  if (mode == 'd') {
    xfMenuShowSysMenuItem(bar, kMenuHidden);
    xfMenuShowRestoreItem(bar, kMenuHidden);
    if (XfMenuItem* item = xfMenuSysMenuItem(bar)) {
      xfMenuRemoveItemAt(bar, xfMenuItemPos(bar, item));
      XfMenu* sub = item->submenu;
      item->submenu = nullptr;
      if (sub) xfFreeMenu(xs, sub, false);
      xfFreeMenuItem(xs, item);
    }
    refresh(bar);
    return;
  }
  XfMenuItem* item = xfMenuSysMenuItem(bar);
  if (!item) {
    XfMenu* pop = xfNewMenu(bar, nullptr, kMenuPopup, xs.main_window);
    item =
        xfNewMenuItem(xs, kItemSysMenu, kMdiSysCascadeId, "", "", 0, 0, 0, false, false, false, false, false, pop, "");
    pop->owning_item = item;
    xfMenuAddSysMenuItem(bar, item);
  }
  // The child's own system menu as it reads (its labels name the keys),
  // with what a maximised child cannot do grayed.
  if (XfMenu* pop = item->submenu) {
    while (xfMenuItemCount(pop) > 0) xfMenuDeleteItemAt(pop, 0);
    void* own = xfMdiSysMenu(child);
    for (int32_t i = 0, n = own ? xf_mdi_menu_count(own) : 0; i < n; ++i) {
      XfMdiMenuItem it = xf_mdi_menu_item(own, i);
      it.grayed = it.id == kMdiCmdMove || it.id == kMdiCmdSize || it.id == kMdiCmdMaximise;
      it.checked = false;
      insert_item(pop, -1, it);
    }
  }
  if (item->submenu) item->submenu->owner = child->k.mdi.client;
  xfMenuShowSysMenuItem(bar, kMenuShown);
  xfMenuShowRestoreItem(bar, kMenuShown);
  refresh(bar);
}

}  // namespace

void* xf_mdi_menu_create(XfSystem& xs) {
  XfMenu* m = WinCreateMenu(kMenuKindPopup, nullptr);
  xfSetMenuColor(xs, m, xs.values.mdi_active);
  return m;
}
void xfMdiSetMenuColors(XfWindow* child) {
  XfSystem& xs = xf_of(child);
  if (child) {
    xfSetMenuColor(xs, M(xfMdiSysMenu(child)), xs.values.mdi_active);
    return;
  }
  for (XfWindow* c : xf_mdi_children(xs)) xfSetMenuColor(xs, M(xfMdiSysMenu(c)), xs.values.mdi_active);
}
void xf_mdi_menu_destroy(XfSystem& xs, void* menu) {
  if (xfMenuIsLive(xs, M(menu))) WinDestroyMenu(xs, M(menu));
}
int32_t xf_mdi_menu_count(void* menu) { return xfMenuItemCount(M(menu)); }
XfMdiMenuItem xf_mdi_menu_item(void* menu, int32_t pos) { return read_item(menu, pos); }
void xf_mdi_menu_insert(void* menu, int32_t pos, const XfMdiMenuItem& item) { insert_item(menu, pos, item); }
void xf_mdi_menu_remove(void* menu, int32_t pos) { xfMenuDeleteItemAt(M(menu), pos); }
void xf_mdi_menu_set_text(void* menu, int32_t pos, const char* text) {
  if (XfMenuItem* it = xfMenuItemAt(M(menu), pos)) {
    xfSetMenuItemText(it, text);
    M(menu)->needs_layout = M(menu)->needs_measuring = true;
  }
}
void xf_mdi_menu_set_id(void* menu, int32_t pos, uint32_t id) {
  if (XfMenuItem* it = xfMenuItemAt(M(menu), pos)) it->id = id;
}
void xf_mdi_menu_set_check(void* menu, int32_t pos, bool on) {
  if (XfMenuItem* it = xfMenuItemAt(M(menu), pos)) it->checked = on;
}
void xf_mdi_menu_set_gray(void* menu, int32_t pos, bool on) {
  if (XfMenuItem* it = xfMenuItemAt(M(menu), pos)) it->disabled = on;
}
void xf_mdi_menu_merge(XfWindow* child, char mode) {
  XfSystem& xs = xf_of(child);
  merge_items(xs, child, mode);
}
void* xf_mdi_window_menu_of_bar(XfWindow* frame) {
  XfMenu* bar = WinQueryFrameMenu(frame);
  XfMenuItem* it = bar ? xfMenuFindItem(bar, kMdiWindowMenuItem) : nullptr;
  return it ? it->submenu : nullptr;
}

void xf_mdi_open_sys_menu(XfWindow* child, XfWindow* at, void* menu, uint32_t icon_release) {
  if (!menu || !child->k.mdi.client) return;
  int32_t x = 0, y = 0;
  xfWindowRootOrigin(at, &x, &y);
  M(menu)->owner = child->k.mdi.client;
  // Below the button, which keeps the menu open on the opening click and
  // makes a second click choose Close; on an icon, whose click has ended
  // when the menu opens, a second click chooses Restore.
  xfTrackMenu(M(menu), kTrackClick, at, x, y + at->height, 0, 0,
              static_cast<int32_t>(xfQueryMilliseconds(xf_of(child))), icon_release ? kMdiCmdRestore : kMdiCmdClose,
              child->k.mdi.client, icon_release);
}
