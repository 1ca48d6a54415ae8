/*
 * Keeps the numbered entries of the Window menu and builds and grays each child's system menu, all
 * through the menu operations of the menu header. An entry is any item whose id lies in
 * first..first+8, and its digit is the id minus first plus one. Each listed child holds its entry
 * id in both child->id and k.mdi.menu_id; find, check and set-text look children up by the second.
 * Adding puts the new entry after the last one (behind a new separator when there is none) and, at
 * nine, drops the ninth to make room and shows "More Windows..."; removing renumbers what is left
 * and refills from the child list.
 */
#include "winsys/mdi_menu.h"

#include <cstdio>

#include "winsys/mdi_port.h"
#include "winsys/winsys_state.h"

namespace {

// A null menu counts as empty, so every loop below does nothing on it.
int32_t count(void* menu) { return menu ? xf_mdi_menu_count(menu) : 0; }

// The document's name as the application shortens it, else the title.
std::string child_name(XfWindow* child, const char* title) {
  std::string s = mdi_menu_name(child);
  // An empty shortened name falls back to the title; a null title gives an empty name.
  if (!s.empty()) return s;
  return title ? title : "";
}

// The position and digit (1..9) of each numbered entry, in menu order.
struct Entry {
  int32_t pos;
  int32_t digit;
};
std::vector<Entry> entries(void* menu, const XfMdiMenuIds& ids) {
  std::vector<Entry> out;
  for (int32_t i = 0, n = count(menu); i < n; ++i) {
    uint32_t id = xf_mdi_menu_item(menu, i).id;
    // The digit comes from the id's offset: id first+2 gives digit 3.
    if (ids.is_entry(id)) out.push_back({i, static_cast<int32_t>(id - ids.first) + 1});
  }
  return out;
}

void set_child_entry(XfSystem& xs, XfWindow* child, uint32_t id, uint32_t menu_id) {
  // Item data can be null, so this guard makes the call harmless for an entry with no child behind
  // it.
  if (!child || !xf_is_live_window(xs, child)) return;
  child->id = id;
  child->k.mdi.menu_id = menu_id;
}

}  // namespace

int32_t xf_mdi_menu_find(void* menu, uint32_t id) {
  for (int32_t i = 0, n = count(menu); i < n; ++i) {
    if (xf_mdi_menu_item(menu, i).id == id) return i;
  }
  return -1;
}

// Doubles each '~' so the menu layer shows it instead of taking it as a mnemonic: "a~b" becomes
// "a~~b"; null gives "".
std::string xf_mdi_menu_literal(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; ++p) {
    out += *p;
    if (*p == '~') out += '~';
  }
  return out;
}

void* xf_mdi_create_sys_menu(XfSystem& xs) {
  void* menu = xf_mdi_menu_create(xs);
  struct Row {
    uint32_t id;
    const char* text;
  };
  static const Row kItems[] = {
      {0x4003, "~Restore"},
      {0x4005, "~Move\tCtrl+F7"},
      {0x4004, "~Size\tCtrl+F8"},
      {0x4001, "Mi~nimize"},
      {0x4002, "Ma~ximize\tCtrl+F10"},
      {0x4009, "-"},
      {0x4007, "~Close"},
      {0x400A, "-"},
      {0x4006, "Nex~t"},
  };
  for (const Row& r : kItems) {
    XfMdiMenuItem item;
    item.id = r.id;
    item.text = r.text;
    // Restore starts grayed; xf_mdi_gray_sys_menu sets the grays afterwards.
    item.grayed = r.id == 0x4003;
    item.sys_command = true;
    xf_mdi_menu_insert(menu, -1, item);
  }
  return menu;
}
void xf_mdi_gray_sys_menu(void* menu, std::initializer_list<uint32_t> gray) {
  for (int32_t i = 0, n = count(menu); i < n; ++i) {
    uint32_t id = xf_mdi_menu_item(menu, i).id;
    bool g = false;
    // An id is grayed when it appears anywhere in `gray`; all other items are enabled.
    for (uint32_t x : gray) g = g || x == id;
    xf_mdi_menu_set_gray(menu, i, g);
  }
}

// For example digit 3 and name "A~B" give "~3  A~~B", so the digit is always the second character.
std::string xf_mdi_entry_text(int32_t digit, const std::string& name) {
  // Appended piece by piece: GCC 12 at -O3 warns falsely on chained string +.
  std::string out = "~";
  out += std::to_string(digit);
  out += "  ";
  out += xf_mdi_menu_literal(name.c_str());
  return out;
}

void xfMdiMenuAdd(XfSystem& xs, void* menu, const XfMdiMenuIds& ids, XfWindow* child) {
  if (!menu || !child) return;
  // Checked before the list changes, so a second "More Windows..." is never added.
  bool more = xf_mdi_menu_find(menu, ids.more()) >= 0;
  std::vector<Entry> list = entries(menu, ids);
  int32_t d = 0, at = -1;
  // With no entries, a separator is appended and the entry then goes at the end with digit 1 (d 0,
  // at -1); otherwise it goes right after the last entry with the next digit.
  if (list.empty()) {
    xf_mdi_menu_insert(menu, -1, {ids.separator(), "-"});
  } else {
    d = list.back().digit;
    at = list.back().pos + 1;
  }
  bool removed_nine = false;
  // A full list: the ninth entry's child loses its entry and is marked unlisted, and the new child
  // takes digit 9 at the same position.
  if (!list.empty() && list.back().digit == 9) {
    XfMdiMenuItem nine = xf_mdi_menu_item(menu, list.back().pos);
    xf_mdi_menu_remove(menu, list.back().pos);
    set_child_entry(xs, nine.data, ids.unlisted(), 0);
    d = 8;
    at = list.back().pos;
    removed_nine = true;
  }
  XfMdiMenuItem item;
  item.id = ids.first + static_cast<uint32_t>(d);
  item.text = xf_mdi_entry_text(d + 1, child_name(child, child->text));
  item.data = child;
  xf_mdi_menu_insert(menu, at, item);
  set_child_entry(xs, child, item.id, item.id);
  if (removed_nine && !more) xf_mdi_menu_insert(menu, -1, {ids.more(), "~More Windows..."});
}

void xfMdiMenuRemove(XfSystem& xs, void* menu, const XfMdiMenuIds& ids, XfWindow* child,
                     const std::vector<XfWindow*>& children) {
  if (!menu || !child) return;
  if (child->k.mdi.menu_id) {
    int32_t pos = xf_mdi_menu_find(menu, child->k.mdi.menu_id);
    if (pos >= 0) xf_mdi_menu_remove(menu, pos);
  }
  set_child_entry(xs, child, ids.unlisted(), 0);
  std::vector<Entry> list = entries(menu, ids);
  // Renumbers the remaining entries in menu order: after removing entry 2 of 1..4, the old entries
  // 3 and 4 get ids first+1 and first+2 and digits 2 and 3; text[1] is the digit because entry
  // texts start "~<digit>".
  for (size_t k = 0; k < list.size(); ++k) {
    XfMdiMenuItem item = xf_mdi_menu_item(menu, list[k].pos);
    uint32_t id = ids.first + static_cast<uint32_t>(k);
    std::string text = item.text;
    if (text.size() >= 2 && text[0] == '~') text[1] = static_cast<char>('1' + k);
    xf_mdi_menu_set_id(menu, list[k].pos, id);
    xf_mdi_menu_set_text(menu, list[k].pos, text.c_str());
    set_child_entry(xs, item.data, id, id);
  }
  // The first live child without an entry, other than the one removed, takes the freed slot; when
  // at most one was unlisted, that leaves none, so "More Windows..." goes away.
  if (!list.empty()) {
    XfWindow* first = nullptr;
    int32_t unlisted = 0;
    for (XfWindow* c : children) {
      if (c == child || !xf_is_live_window(xs, c) || c->dying || c->k.mdi.menu_id) continue;
      if (!first) first = c;
      ++unlisted;
    }
    if (first) xfMdiMenuAdd(xs, menu, ids, first);
    if (unlisted <= 1) {
      int32_t more = xf_mdi_menu_find(menu, ids.more());
      if (more >= 0) xf_mdi_menu_remove(menu, more);
    }
  } else {
    // With no entries left, the separator and "More Windows..." are removed too.
    for (uint32_t id : {ids.more(), ids.separator()}) {
      int32_t pos = xf_mdi_menu_find(menu, id);
      if (pos >= 0) xf_mdi_menu_remove(menu, pos);
    }
  }
}

void xfMdiMenuCheck(void* menu, XfWindow* child) {
  if (!menu || !child || !child->k.mdi.menu_id) return;
  int32_t pos = xf_mdi_menu_find(menu, child->k.mdi.menu_id);
  if (pos >= 0) xf_mdi_menu_set_check(menu, pos, true);
}

void xfMdiMenuUncheckAll(void* menu, const XfMdiMenuIds& ids) {
  for (int32_t i = 0, n = count(menu); i < n; ++i) {
    uint32_t id = xf_mdi_menu_item(menu, i).id;
    // Ids above the separator up to and including "More Windows..." cover every entry id, so all
    // their check marks are cleared.
    if (id > ids.separator() && id <= ids.more()) xf_mdi_menu_set_check(menu, i, false);
  }
}

void xfMdiMenuSetText(void* menu, XfWindow* child, const char* title) {
  if (!menu || !child || !child->k.mdi.menu_id) return;
  int32_t pos = xf_mdi_menu_find(menu, child->k.mdi.menu_id);
  if (pos < 0) return;
  std::string text = xf_mdi_menu_item(menu, pos).text;
  // Keeps the entry's digit, read from the second character ("~4  Doc" gives 4); a shorter text
  // falls back to 1.
  int32_t digit = text.size() >= 2 ? text[1] - '0' : 1;
  xf_mdi_menu_set_text(menu, pos, xf_mdi_entry_text(digit, child_name(child, title)).c_str());
}
