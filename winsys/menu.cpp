// Menu and item records, their pools and registry, the item operations and
// the layout of bars and popups. Drawing and the bar's procedure are in
// menu_draw.cpp; opening and tracking in menu_track.cpp.
#include "winsys/menu.h"
#include "winsys/xlib.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "winsys/menu_internal.h"
#include "winsys/winquery.h"
#include "winsys/xfsys.h"

// Records are cut from blocks that are given back only with the pool; a
// freed record goes on a free list and comes back cleared.
template <typename T, int Block>
struct XfMenuPool {
  // Blocks are never reallocated or freed before the pool, so record addresses stay valid for the
  // pool's whole life.
  std::vector<std::unique_ptr<T[]>> blocks;
  // Starting at Block makes the first alloc create a block.
  int taken = Block;
  // A singly linked list threaded through each freed record's next_free.
  T* free_list = nullptr;
  // Allocations minus releases; reused records count again.
  int32_t live = 0;

  // Takes the free list's head first, and only otherwise the next unused slot. With Block 4 and no
  // releases, the fifth call pushes a second block.
  T* alloc() {
    T* p = free_list;
    if (p) {
      free_list = p->next_free;
    } else {
      if (taken >= Block) {
        blocks.push_back(std::make_unique<T[]>(Block));
        taken = 0;
      }
      p = &blocks.back()[taken++];
    }
    *p = T{};
    ++live;
    return p;
  }
  void release(T* p) {
    *p = T{};  // gives the texts' memory back at once
    // next_free is set after the clearing above, which would otherwise wipe the link.
    p->next_free = free_list;
    free_list = p;
    --live;
  }
};

// The menus of one window-system record: their windows are the record's.
struct XfMenuRecords {
  XfMenuPool<XfMenu, kMenuBlock> menus;
  XfMenuPool<XfMenuItem, kMenuItemBlock> items;
  // Menus are added by xfNewMenu and removed by xfFreeMenu, so a menu freed there has already left
  // the registry and its item array is not deleted twice.
  std::vector<XfMenu*> registry;  // every live menu
  XfMenuRecords() = default;
  XfMenuRecords(const XfMenuRecords&) = delete;
  XfMenuRecords& operator=(const XfMenuRecords&) = delete;
  // The pools go with the record with the menus still live in them: their
  // item arrays go too.
  ~XfMenuRecords() {
    for (XfMenu* m : registry) delete[] m->items;
  }
};

namespace {

// Stored in the system record's free_menus beside the records it deletes.
void free_menus(XfMenuRecords* r) { delete r; }

// Made on first use, like the record's other parts.
XfMenuRecords& R(XfSystem& xs) {
  XfSystem& s = xs;
  // The first call makes the records and the deleter for this system record.
  if (!s.menus) {
    s.menus = new XfMenuRecords;
    s.free_menus = free_menus;
  }
  return *s.menus;
}

void mark(XfMenu* menu) {
  // Only needs_layout is set; the cached text widths stay valid.
  if (menu) menu->needs_layout = true;
}

// Called before each insert, so there is room for one more pointer. A full array doubles, so 8
// becomes 16, and only the pointers are copied.
void grow(XfMenu* menu) {
  if (menu->count < menu->capacity) return;
  int32_t cap = menu->capacity ? menu->capacity * 2 : kMenuFirstCapacity;
  auto* items = new XfMenuItem*[static_cast<size_t>(cap)];
  if (menu->count) std::copy(menu->items, menu->items + menu->count, items);
  delete[] menu->items;
  menu->items = items;
  menu->capacity = cap;
}

// The display text, mnemonic and accelerator of a full text.
struct Split {
  std::string text, accel;
  char mnemonic = 0;
};

// A null text gives empty strings and mnemonic 0. Both buffers are the full text's length plus
// one, and those lengths are passed as their capacities.
Split split_text(const char* full) {
  Split s;
  if (!full) return s;
  auto cap = static_cast<int32_t>(std::strlen(full)) + 1;
  std::vector<char> out(static_cast<size_t>(cap)), accel(static_cast<size_t>(cap));
  int32_t len = 0, accel_len = 0;
  xfSplitMnemonicText(full, out.data(), &s.mnemonic, accel.data(), &len, &accel_len, cap, cap);
  s.text.assign(out.data());
  s.accel.assign(accel.data());
  return s;
}

void set_mnemonic(XfMenuItem* item, char c) {
  item->mnemonic = c;
  // The cast to unsigned char keeps std::toupper defined for negative char values.
  item->mnemonic_upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// A cascade's submenu, and every menu below it (they may have been built
// before it was attached), takes its new parent's owner, type and depth.
void adopt(XfMenu* parent, XfMenu* sub) {
  // A null submenu ends the recursion. Any owner, type or depth the submenu had is overwritten, at
  // every level.
  if (!sub) return;
  sub->owner = parent->owner;
  sub->notify = parent->notify;
  sub->type = parent->type;
  sub->depth = parent->depth + 1;
  for (int32_t i = 0; i < sub->count; ++i) adopt(sub, sub->items[i]->submenu);
}

}  // namespace

// ----- records -----

XfMenu* xfNewMenu(XfMenu* parent, XfWindow* owner, char type, XfWindow* window) {
  XfSystem& xs = xf_of(owner);
  XfMenu* m = R(xs).menus.alloc();
  m->sys = &xs;
  m->state = kMenuHidden;
  // A top-level menu has depth 0, and each parent adds one.
  m->depth = parent ? parent->depth + 1 : 0;
  m->type = type;
  m->window = window;
  m->parent = parent;
  m->needs_layout = m->needs_measuring = true;
  m->owner = owner;
  // The notify window is derived from the owner; adopt later copies it to attached submenus.
  m->notify = xf_menu_notify_window(owner);
  m->track[2] = 1;
  // Only a bar owns its window at creation.
  m->own_window = type == kMenuBar;
  xf_menu_init_colours(xs, m);
  if (type == kMenuBar) {
    m->win_x = m->win_y = m->win_width = m->win_height = -1;
  } else {
    m->win_width = m->win_height = 10;
  }
  auto& reg = R(xs).registry;
  // The registry keeps each address once, even though the pool hands freed addresses out again.
  if (std::find(reg.begin(), reg.end(), m) == reg.end()) reg.push_back(m);
  return m;
}

XfMenuItem* xfNewMenuItem(XfSystem& xs, char kind, uint32_t id, const char* text, const char* accel, char mnemonic,
                          Pixmap image, Pixmap mask, bool tracker_a, bool sys_command, bool tracker_b, bool checked,
                          bool disabled, XfMenu* submenu, const char* full_text) {
  XfMenuItem* it = R(xs).items.alloc();
  it->kind = kind;
  it->id = id;
  // System-menu and restore items start hidden until xfMenuShowSysMenuItem or
  // xfMenuShowRestoreItem shows them.
  it->shown = (kind == kItemSysMenu || kind == kItemRestore) ? kMenuHidden : kMenuShown;
  it->text = text ? text : "";
  it->accel = accel ? accel : "";
  it->full_text = full_text ? full_text : "";
  set_mnemonic(it, mnemonic);
  it->image = image;
  it->mask = mask;
  it->tracker_a = tracker_a;
  it->sys_command = sys_command;
  it->tracker_b = tracker_b;
  it->checked = checked;
  it->disabled = disabled;
  it->submenu = submenu;
  // The back link lets xfFreeMenuItem and xfFreeMenu unlink the pair from either side.
  if (submenu) submenu->owning_item = it;
  it->text_length = static_cast<int32_t>(it->text.size());
  it->accel_length = static_cast<int32_t>(it->accel.size());
  // -1 means not measured; the layout functions measure on demand.
  it->text_width = it->accel_width = it->pre_mnemonic_width = -1;
  return it;
}

void xfFreeMenuItem(XfSystem& xs, XfMenuItem* item) {
  if (!item) return;
  // The submenu outlives a deleted item; it must not point at a freed one.
  if (item->submenu && item->submenu->owning_item == item) item->submenu->owning_item = nullptr;
  // Releasing clears the record, so its strings are freed now.
  R(xs).items.release(item);
}

void xfFreeMenu(XfSystem& xs, XfMenu* menu, bool keep_window) {
  // Null, and any menu no longer in the registry (such as one already freed here), is left alone.
  if (!xfMenuIsLive(xs, menu)) return;
  // Submenus are freed depth-first before the items, because freeing an item clears it and loses
  // its submenu pointer.
  for (int32_t i = 0; i < menu->count; ++i)
    if (XfMenu* sub = menu->items[i]->submenu) xfFreeMenu(xs, sub, keep_window);
  for (int32_t i = 0; i < menu->count; ++i) xfFreeMenuItem(xs, menu->items[i]);
  // The parent item, if still pointing here, is unlinked so it does not keep a freed menu.
  if (menu->owning_item && menu->owning_item->submenu == menu) menu->owning_item->submenu = nullptr;
  delete[] menu->items;
  xf_menu_free_x(xs, menu, keep_window);
  auto& reg = R(xs).registry;
  // The menu leaves the registry before its record is released, so xfMenuIsLive turns false.
  reg.erase(std::remove(reg.begin(), reg.end(), menu), reg.end());
  R(xs).menus.release(menu);
}

bool xfMenuIsLive(XfSystem& xs, const XfMenu* menu) {
  if (!menu) return false;
  auto& reg = R(xs).registry;
  // A linear search of every live menu.
  return std::find(reg.begin(), reg.end(), menu) != reg.end();
}

int32_t xfMenuCount(XfSystem& xs) { return static_cast<int32_t>(R(xs).registry.size()); }
int32_t xf_menu_live_records(XfSystem& xs) { return R(xs).menus.live; }
int32_t xf_menu_item_live_records(XfSystem& xs) { return R(xs).items.live; }
const std::vector<XfMenu*>& xf_menu_registry(XfSystem& xs) { return R(xs).registry; }

// ----- items -----

void xfMenuAddItem(XfMenu* menu, XfMenuItem* item, int32_t position) {
  if (!menu || !item) return;
  grow(menu);
  int32_t at = position;
  // Out of range or negative means append, but in front of a trailing restore item: with [A, B,
  // Restore] the new item goes to index 2. An explicit position equal to count is taken as given.
  if (at < 0 || at > menu->count) {
    at = menu->count;
    if (at > 0 && menu->items[at - 1]->kind == kItemRestore) --at;  // the restore item stays last
  }
  // Shifts the tail right by one, into the slot grow made room for.
  std::copy_backward(menu->items + at, menu->items + menu->count, menu->items + menu->count + 1);
  menu->items[at] = item;
  ++menu->count;
  item->menu = menu;
  // Re-parents an attached submenu to this menu.
  if (item->submenu) item->submenu->parent = menu;
  mark(menu);
}

void xfInsertMenuItem(XfMenu* menu, const XfMenuTemplate* tpl, const char* text) {
  if (!menu || !tpl) return;
  XfSystem& xs = *menu->sys;
  // kTplAppend becomes -1, which xfMenuAddItem treats as append.
  int32_t pos = tpl->position == kTplAppend ? -1 : tpl->position;
  bool checked = tpl->state & kTplChecked, disabled = tpl->state & kTplDisabled;
  XfMenuItem* item = nullptr;
  // The three kinds are tested in this order; a cascade item gets no accelerator text or tracker
  // flags.
  if (tpl->kind & kTplSeparator) {
    item = xfNewMenuItem(xs, kItemSeparator, tpl->id, "", "", 0, 0, 0, false, false, false, false, false, nullptr, "");
  } else if (tpl->kind & kTplCascade) {
    Split s = split_text(text);
    XfMenu* sub = tpl->submenu;
    item = xfNewMenuItem(xs, kItemText, tpl->id, s.text.c_str(), "", s.mnemonic, 0, 0, false, false, false, checked,
                         disabled, sub, text);
    // The new parent's owner, type and depth are pushed to the whole submenu tree.
    adopt(menu, sub);
  } else {
    Split s = split_text(text);
    item = xfNewMenuItem(xs, kItemText, tpl->id, s.text.c_str(), s.accel.c_str(), s.mnemonic, 0, 0,
                         tpl->kind & kTplTrackerA, tpl->kind & kTplSysCommand, tpl->kind & kTplTrackerB, checked,
                         disabled, nullptr, text);
  }
  xfMenuAddItem(menu, item, pos);
}

XfMenuItem* xfMenuRemoveItemAt(XfMenu* menu, int32_t index) {
  if (!menu || menu->count == 0) return nullptr;
  // -1 means the last item.
  if (index == -1) index = menu->count - 1;
  if (index < 0 || index >= menu->count) return nullptr;
  XfMenuItem* item = menu->items[index];
  // The item is detached but not freed; the caller gets it and owns it.
  std::copy(menu->items + index + 1, menu->items + menu->count, menu->items + index);
  --menu->count;
  mark(menu);
  return item;
}

void xfMenuDeleteItem(XfMenu* menu, uint32_t id) {
  XfMenuItem* item = xfMenuFindItem(menu, id);
  if (!item) return;
  // xfMenuFindItem also searches submenus, so the item is removed from its own menu, which may not
  // be the one given.
  XfMenu* home = item->menu;
  xfFreeMenuItem(*menu->sys, xfMenuRemoveItemAt(home, xfMenuItemPos(home, item)));
}

void xfMenuDeleteItemAt(XfMenu* menu, int32_t index) { xfFreeMenuItem(*menu->sys, xfMenuRemoveItemAt(menu, index)); }

XfMenuItem* xfMenuItemAt(XfMenu* menu, int32_t index) {
  if (!menu || menu->count == 0) return nullptr;
  if (index == -1) index = menu->count - 1;
  if (index < 0 || index >= menu->count) return nullptr;
  return menu->items[index];
}

// Each level checks its own items first, skipping separators, and only then recurses into submenus
// in order. An id used both here and in a submenu finds this level's item.
XfMenuItem* xfMenuFindItem(XfMenu* menu, uint32_t id) {
  if (!menu) return nullptr;
  for (int32_t i = 0; i < menu->count; ++i)
    if (menu->items[i]->id == id && menu->items[i]->kind != kItemSeparator) return menu->items[i];
  for (int32_t i = 0; i < menu->count; ++i)
    if (XfMenuItem* found = xfMenuFindItem(menu->items[i]->submenu, id)) return found;
  return nullptr;
}

// Unlike xfMenuFindItem, this searches only this level, separators included; -2 means not found.
int32_t xfMenuItemIndex(XfMenu* menu, uint32_t id) {
  if (!menu) return -2;
  for (int32_t i = 0; i < menu->count; ++i)
    if (menu->items[i]->id == id) return i;
  return -2;
}

int32_t xfMenuItemPos(XfMenu* menu, const XfMenuItem* item) {
  if (!menu) return -2;
  for (int32_t i = 0; i < menu->count; ++i)
    if (menu->items[i] == item) return i;
  return -2;
}

int32_t xfMenuItemCount(XfMenu* menu) { return menu ? menu->count : 0; }

void xfSetMenuItemText(XfMenuItem* item, const char* full_text) {
  if (!item) return;
  const char* full = full_text ? full_text : "";
  // Unchanged text returns early, so no relayout is asked for.
  if (item->full_text == full) return;
  item->full_text = full;
  Split s = split_text(full);
  // Each part resets only the cached widths that depend on it.
  if (s.text != item->text) {
    item->text = s.text;
    item->text_length = static_cast<int32_t>(s.text.size());
    item->text_width = item->pre_mnemonic_width = -1;
  }
  if (s.accel != item->accel) {
    item->accel = s.accel;
    item->accel_length = static_cast<int32_t>(s.accel.size());
    item->accel_width = -1;
  }
  if (s.mnemonic != item->mnemonic) {
    set_mnemonic(item, s.mnemonic);
    // The underline's x depends on where the mnemonic falls, so its cached prefix width is reset.
    item->pre_mnemonic_width = -1;
  }
  mark(item->menu);
}

void xfMenuSetItemText(XfMenu* menu, uint32_t id, const char* full_text) {
  xfSetMenuItemText(xfMenuFindItem(menu, id), full_text);
}

const char* xfMenuQueryItemText(XfMenu* menu, uint32_t id) {
  XfMenuItem* item = xfMenuFindItem(menu, id);
  // A missing id gives an empty string; the pointer is valid until the item's text changes or the
  // item is freed.
  return item ? item->text.c_str() : "";
}

void xfMenuSetItemChecked(XfMenu* menu, uint32_t id, bool flag) {
  // Checked and disabled changes do not mark the menu for layout.
  if (XfMenuItem* item = xfMenuFindItem(menu, id)) item->checked = flag;
}

void xfMenuSetItemDisabled(XfMenu* menu, uint32_t id, bool flag) {
  if (XfMenuItem* item = xfMenuFindItem(menu, id)) item->disabled = flag;
}

void xfMenuSetItemState(XfMenu* menu, const XfMenuTemplate* tpl) {
  if (!tpl) return;
  if (XfMenuItem* item = xfMenuFindItem(menu, tpl->id)) {
    item->checked = tpl->state & kTplChecked;
    item->disabled = tpl->state & kTplDisabled;
  }
}

void xfMenuAddSysMenuItem(XfMenu* menu, XfMenuItem* item) {
  // At most one system-menu item, always at index 0.
  if (!menu || !item || xfMenuSysMenuItem(menu)) return;
  xfMenuAddItem(menu, item, 0);
}

void xfMenuAddRestoreItem(XfMenu* menu, XfMenuItem* item) {
  if (!menu || !item || xfMenuRestoreItem(menu)) return;
  grow(menu);
  menu->items[menu->count++] = item;  // at the very end, past any append rule
  // Unlike xfMenuAddItem, this does not set a submenu's parent.
  item->menu = menu;
  mark(menu);
}

XfMenuItem* xfMenuSysMenuItem(XfMenu* menu) {
  XfMenuItem* first = xfMenuItemAt(menu, 0);
  return first && first->kind == kItemSysMenu ? first : nullptr;
}

XfMenuItem* xfMenuRestoreItem(XfMenu* menu) {
  XfMenuItem* last = xfMenuItemAt(menu, -1);
  return last && last->kind == kItemRestore ? last : nullptr;
}

namespace {
void show_item(XfMenu* menu, XfMenuItem* item, char state) {
  if (!item) return;
  // Any state other than kMenuShown counts as hidden.
  char s = state == kMenuShown ? kMenuShown : kMenuHidden;
  // An unchanged state returns early, so no relayout is asked for.
  if (item->shown == s) return;
  item->shown = s;
  mark(menu);
}
}  // namespace

void xfMenuShowSysMenuItem(XfMenu* menu, char state) { show_item(menu, xfMenuSysMenuItem(menu), state); }
void xfMenuShowRestoreItem(XfMenu* menu, char state) { show_item(menu, xfMenuRestoreItem(menu), state); }

bool xfMenuItemSelectable(const XfMenuItem* item) {
  // Separators, system-menu and restore items, and hidden items, are never selectable.
  return item && item->kind == kItemText && item->shown == kMenuShown;
}

// ----- layout -----

namespace {

int32_t text_width(XfMenu* menu, XfMenuItem* it) {
  // needs_measuring forces a new measure of every item; otherwise only unmeasured items are
  // measured.
  if (menu->needs_measuring || it->text_width < 0) it->text_width = xfMenuTextWidth(*menu->sys, it->text.c_str(), -1);
  return it->text_width;
}

int32_t accel_width(XfMenu* menu, XfMenuItem* it) {
  // An empty accelerator is 0 wide and is never measured.
  if (it->accel.empty()) return 0;
  if (menu->needs_measuring || it->accel_width < 0)
    it->accel_width = xfMenuTextWidth(*menu->sys, it->accel.c_str(), -1);
  return it->accel_width;
}

void image_item(XfSystem& xs, XfMenuItem* it, int32_t row) {
  xf_menu_item_image(xs, it);
  // 6 pixels of margin on each side. With row 26 and an image 16 high, the image sits at top + 5.
  it->width = it->image_width + 12;
  it->bottom = it->top + row;
  it->image_x = it->left + 6;
  it->image_y = it->top + (row - it->image_height) / 2;
}

}  // namespace

void xf_menu_place_underline(XfMenu* menu, XfMenuItem* it) {
  // Cleared first, so an item without a mnemonic or without a match gets a zero-length underline 2
  // pixels below its baseline.
  it->ul_x1 = it->ul_x2 = 0;
  it->ul_y = it->baseline + 2;
  if (!it->mnemonic) return;
  // Finds the first occurrence of the mnemonic in the display text, matching case exactly.
  auto at = it->text.find(it->mnemonic);
  if (at == std::string::npos) return;
  if (menu->needs_measuring || it->pre_mnemonic_width < 0)
    it->pre_mnemonic_width = xfMenuTextWidth(*menu->sys, it->text.c_str(), static_cast<int32_t>(at));
  it->ul_x1 = it->text_x + it->pre_mnemonic_width;
  it->ul_x2 = it->ul_x1 + xf_menu_char_width(*menu->sys, static_cast<unsigned char>(it->mnemonic));
}

void xfLayoutMenuBar(XfMenu* menu, int32_t x, int32_t y, int32_t width, bool force) {
  XfSystem& xs = *menu->sys;
  if (!menu) return;
  // Nothing changed and no force, so the previous layout stands. Width counts here, unlike for
  // popups.
  if (!force && !menu->needs_layout && !menu->needs_measuring && x == menu->x && y == menu->y && width == menu->width)
    return;
  const int32_t a = xfMenuAscent(xs);
  // With ascent 14 a row is 26; a system-menu image taller than row - 8 makes the row image height
  // + 8.
  int32_t row = a + 12;
  if (XfMenuItem* first = xfMenuItemAt(menu, 0); first && first->kind == kItemSysMenu) {
    xf_menu_item_image(xs, first);
    row = std::max(row, first->image_height + 8);
  }
  // For ascent 14 and row 26, b = 6 + 14 = 20, and the baseline goes at top + 19.
  const int32_t b = (row - a) / 2 + a;
  int32_t cx = x + 2, cy = y + 2;
  // Only the first shown item is exempt from wrapping; after a wrap the flag stays false.
  bool row_start = true;
  for (int32_t i = 0; i < menu->count; ++i) {
    XfMenuItem* it = menu->items[i];
    if (it->shown != kMenuShown) continue;
    it->left = cx;
    it->top = cy;
    it->height = row;
    if (it->kind == kItemSysMenu) {
      // The system-menu item takes the image's width and is never wrapped.
      image_item(xs, it, row);
      cx += it->width;
      it->right = cx;
      row_start = false;
      continue;
    }
    if (it->kind == kItemRestore) {
      xf_menu_item_image(xs, it);
      it->width = it->image_width + 12;
    } else {
      // A stored width is kept unless the menu is being remeasured or the item has no width yet.
      bool fresh = menu->needs_measuring || it->text_width < 0 || it->width <= 0;
      int32_t tw = text_width(menu, it);
      if (fresh) it->width = tw + 12;
    }
    cx += it->width;
    // With x 0 and width 300 the limit is 298; an item whose right end would pass it moves to the
    // start of a new row.
    if (!row_start && cx > x + width - 2) {  // past the bar's right end?
      cy += row;
      it->left = x + 2;
      it->top = cy;
      cx = it->left + it->width;
    }
    row_start = false;
    // The restore item is pinned to the bar's right end on whatever row it reached.
    if (it->kind == kItemRestore) {
      it->left = x + width - (it->width + 2);
      it->right = x + width - 2;
      image_item(xs, it, row);
      continue;
    }
    it->right = cx;
    it->bottom = it->top + row;
    it->text_x = it->left + 6;
    it->baseline = it->top + b - 1;
    xf_menu_place_underline(menu, it);
  }
  menu->x = x;
  menu->y = y;
  menu->width = width;
  // cy is the last row's top, so the height covers all rows plus the 2-pixel margins.
  menu->height = cy + row + 2 - y;
  menu->right = x + width;
  menu->bottom = y + menu->height;
  menu->needs_layout = menu->needs_measuring = false;
}

void xfLayoutPopupMenu(XfMenu* menu, int32_t x, int32_t y, bool force) {
  XfSystem& xs = *menu->sys;
  if (!menu) return;
  // A popup's width comes from its items, so only position and the flags decide whether to skip.
  if (!force && !menu->needs_layout && !menu->needs_measuring && x == menu->x && y == menu->y) return;
  const int32_t a = xfMenuAscent(xs), r = a + 12;
  int32_t cy = y + 2, content = 0;
  for (int32_t i = 0; i < menu->count; ++i) {
    XfMenuItem* it = menu->items[i];
    if (it->shown != kMenuShown) continue;
    it->left = x + 2;
    it->top = cy;
    it->height = r;
    if (it->kind == kItemSeparator) {
      // A separator takes 2 pixels, not a row, and is not measured.
      cy += 2;
      continue;
    }
    int32_t tw = text_width(menu, it);
    int32_t right_part = it->submenu ? 15 : accel_width(menu, it);
    // With text 60 and accelerator 40 the content is 170; without a right part it is 100. Submenu
    // items reserve 15.
    content = std::max(content, right_part ? tw + right_part + 70 : tw + 40);
    cy += r;
    it->text_x = it->left + 20;
    it->baseline = it->top + a + 5;
    xf_menu_place_underline(menu, it);
  }
  menu->x = x;
  menu->y = y;
  menu->width = content + 4;
  // An empty popup is still one row tall.
  menu->height = std::max(cy + 2 - y, r);
  menu->right = x + menu->width;
  menu->bottom = y + menu->height;
  // A second pass, because the common width is known only after every item is measured.
  for (int32_t i = 0; i < menu->count; ++i) {
    XfMenuItem* it = menu->items[i];
    if (it->shown != kMenuShown) continue;
    it->width = content;
    it->right = it->left + content;
    if (it->kind == kItemSeparator) {
      it->height = 2;
      it->bottom = it->top + 2;
      continue;
    }
    it->bottom = it->top + r;
    // The arrow or accelerator is right-aligned 22 pixels in from the popup's right edge.
    if (it->submenu)
      it->accel_x = x + menu->width - 22 - 15;
    else if (!it->accel.empty())
      it->accel_x = x + menu->width - 22 - accel_width(menu, it);
    else
      it->accel_x = 0;
  }
  menu->needs_layout = menu->needs_measuring = false;
}

void xfRelayoutSubmenus(XfMenu* menu) {
  if (!menu) return;
  for (int32_t i = 0; i < menu->count; ++i) {
    XfMenuItem* it = menu->items[i];
    // Each submenu is forced into place under its item's left edge and bottom.
    if (it->submenu) xfLayoutPopupMenu(it->submenu, it->left, it->bottom, true);
  }
}

XfMenuItem* xfMenuItemFromPoint(XfMenu* menu, int32_t x, int32_t y) {
  if (!menu) return nullptr;
  for (int32_t i = 0; i < menu->count; ++i) {
    XfMenuItem* it = menu->items[i];
    // Edges are half-open and hidden items are skipped; the first match in item order wins.
    if (it->shown == kMenuShown && it->left <= x && x < it->right && it->top <= y && y < it->bottom) return it;
  }
  return nullptr;
}
