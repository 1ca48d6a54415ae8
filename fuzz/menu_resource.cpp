// Fuzz target: menu resources, as the state file brings them (records of
// any content) and as the menu built-ins edit them, loaded as live menus.
// A resource whose records pass the template check must pass it again
// after every edit, and its menus must load. A menu that loads must be a
// tree whose walk ends, one item per record at most, each with an id of its
// own that finds it, each cascade's submenu a live menu, its top level as
// many items as the resource's menu has children; and destroying it must
// leave no menu behind.
//
// Input: one byte: how many 120-byte records follow (0: a new empty
// resource instead); the records; then edits of four bytes each (what,
// which menu, a position, a flag or second menu).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "forms/forms_state.h"
#include "forms/macro_menu.h"
#include "forms/menu_res.h"
#include "forms/objects.h"
#include "forms/templates.h"
#include "macro/code_cache.h"
#include "macro/interpreter.h"
#include "macro/names.h"
#include "winsys/menu.h"

namespace {

constexpr size_t kMaxRecords = 8;
constexpr size_t kMaxEdits = 48;

// The resource's records as they stand.
std::span<const uint8_t> records(Interp& in, uint32_t index) {
  const uint32_t count = tpl_record_count(in, index);
  if (count == 0 || name_load_data(in, index) != 0) return {};
  return {name_block(in, index), count * kTemplateRecordSize};
}

// A resource of the given records, registered as the state file's would be.
int64_t stored_resource(Interp& in, std::span<const uint8_t> recs) {
  NameEntry e;
  e.flags = obj_type_to_name_flags(kObjMenu);
  const int32_t index = name_insert(in, "fuzz-menu", e);
  if (index <= 0) return 0;
  uint8_t* block = static_cast<uint8_t*>(std::malloc(recs.size()));
  if (!block) std::abort();
  std::memcpy(block, recs.data(), recs.size());
  const uint32_t size = static_cast<uint32_t>(recs.size());
  cache_register(in, static_cast<uint32_t>(index), block, 0, size, size, NS_RESIDENT);
  name_pin_data(in, static_cast<uint32_t>(index));
  return int64_t{index} << 16;
}

// Items of the live menu and its submenus; aborts past `most` items or
// `depth` levels (a loop). Every item has an id of its own that the top
// menu finds it by, on its native menu too.
void walk(FormsState& fs, Interp& in, int32_t top, int32_t menu, uint32_t depth, uint32_t most,
          std::set<uint32_t>* ids) {
  if (depth == 0) std::abort();
  const int32_t n = menu_item_count(fs, menu);
  XfMenu* native = menu_native(fs, menu);
  if (n < 0 || !native || xfMenuItemCount(native) != n) std::abort();
  for (int32_t p = 0; p < n; ++p) {
    uint32_t flags = 0;
    MenuStrings s;
    if (menu_get_item_at(fs, menu, p, &flags, &s) != 0) std::abort();
    const XfMenuItem* item = xfMenuItemAt(native, p);
    if (!item || item->id == 0 || !ids->insert(item->id).second || ids->size() > most) std::abort();
    if (xfMenuFindItem(menu_native(fs, top), item->id) != item) std::abort();
    if (flags & kMenuCascade) {
      walk(fs, in, top, std::atoi(s.command.c_str()), depth - 1, most, ids);
    } else {
      MenuStrings by_id;
      // The command by id is cut at its first TAB.
      if (menu_get_item_info(fs, top, item->id, &by_id) != 0 ||
          by_id.command != s.command.substr(0, s.command.find('\t')))
        std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Interp& in = interp_current();  // the fuzzer's entry point hands no interpreter
  FormsState& fs = forms_of(in);
  name_pool_init(in);
  cache_set_limit(in, -1);
  const size_t n = data[0] % (kMaxRecords + 1);
  size_t at = 1;
  int64_t res = 0;
  if (n > 0) {
    if (size < 1 + n * kTemplateRecordSize) return 0;
    res = stored_resource(in, {data + 1, n * kTemplateRecordSize});
    at += n * kTemplateRecordSize;
  } else {
    res = menu_resource_create(in, "fuzz-menu");
  }
  if (res <= 0) std::abort();
  const uint32_t index = static_cast<uint32_t>(res >> 16);
  const bool sound = tpl_check_records(records(in, index)) == 0;

  // The menus to edit: the top one and those the edits make, all in its
  // tree. Other menu records of the stored ones may lie outside the tree,
  // where the check does not look: they are only loaded.
  std::vector<int64_t> menus{res}, strays;
  for (uint32_t r = 1; r < tpl_record_count(in, index); ++r)
    if (menu_resource_is_menu(in, res | r)) strays.push_back(res | r);
  int serial = 0;
  for (size_t e = 0; e < kMaxEdits && at + 4 <= size && !menus.empty(); ++e, at += 4) {
    const uint8_t what = data[at] % 5;
    const int64_t m = menus[data[at + 1] % menus.size()];
    const int32_t pos = static_cast<int8_t>(data[at + 2]);
    const uint8_t x = data[at + 3];
    MenuStrings s;
    s.caption = "item " + std::to_string(++serial);
    s.command = "cmd-" + std::to_string(x % 4);
    switch (what) {
      case 0:
        menu_resource_insert(in, m, pos, x & (kMenuChecked | kMenuDisabled), s);
        break;
      case 1:
        if (const int32_t sub = menu_resource_insert(in, m, pos, kMenuCascade, s); sub > 0) menus.push_back(sub);
        break;
      case 2:
        menu_resource_delete(in, m, pos);
        break;
      case 3:
        menu_resource_move(in, m, pos, menus[x % menus.size()], static_cast<int8_t>(x) >> 3);
        break;
      default:
        menu_resource_key_text(in, m, "cmd-" + std::to_string(x % 4), "F" + std::to_string(x % 12),
                               "BUC"[data[at + 2] % 3]);
        break;
    }
    if (sound && tpl_check_records(records(in, index)) != 0) std::abort();
  }

  const uint32_t count = tpl_record_count(in, index);
  const int32_t before = menus_live(fs);
  // Loaded as popups: a bar needs a frame to belong to.
  std::vector<int64_t> loads(menus.begin(), menus.begin() + std::min<size_t>(menus.size(), 8));
  const size_t in_tree = loads.size();
  loads.insert(loads.end(), strays.begin(), strays.begin() + std::min<size_t>(strays.size(), 4));
  for (size_t i = 0; i < loads.size(); ++i) {
    if (!menu_resource_is_menu(in, loads[i])) continue;
    const int32_t live = menu_load_resource(fs, nullptr, loads[i], 0);
    if (live <= 0) {
      if (sound && i < in_tree) std::abort();  // a sound tree always loads
      if (menus_live(fs) != before) std::abort();
      continue;
    }
    std::set<uint32_t> ids;
    walk(fs, in, live, live, count + 1, count, &ids);
    if (menu_item_count(fs, live) != menu_resource_child_count(in, loads[i])) std::abort();
    menu_destroy(fs, live, true);
    if (menus_live(fs) != before) std::abort();
  }
  name_pool_init(in);
  return 0;
}
