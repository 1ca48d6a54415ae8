// Menu resources (see menu_res.h).
#include "forms/menu_res.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/messages.h"
#include "forms/forms_state.h"
#include "forms/objects.h"
#include "forms/prop_table.h"
#include "forms/templates.h"
#include "macro/code_cache.h"
#include "macro/names.h"

namespace {

// Properties of menu records.
constexpr uint32_t kPropEnabled = 2, kPropCaption = 29, kPropCommand = 92, kPropHelpMessage = 93, kPropCategories = 94,
                   kPropChecked = 95, kPropHelpCommand = 162;
// Record numbers are 16 bits.
constexpr uint32_t kMaxRecords = 0xFFFF;

// A handle splits into two 16-bit halves. For example, 0x00050003 gives names index 5 and record
// 3. Bits above 32 are discarded by the casts.
uint32_t index_of(int64_t handle) { return static_cast<uint32_t>(handle >> 16) & 0xFFFF; }
uint32_t record_of(int64_t handle) { return static_cast<uint32_t>(handle) & 0xFFFF; }

// A menu record as read by menu_of: its template's names index, its record number, the template's
// record count and the decoded record.
struct Menu {
  uint32_t index = 0, record = 0, count = 0;
  PropertyBlock b{};
};

// The menu record a handle names, read; false when it names none.
bool menu_of(Interp& in, int64_t handle, Menu* m) {
  // Handles below 65536 or wider than 32 bits are refused, so the index is at least 1; for
  // example, 65536 gives index 1, record 0. The count is filled before the read, even when the
  // record then proves not to be a menu.
  if (handle < kMenuResourceHandleMin || handle > 0xFFFFFFFFll) return false;
  m->index = index_of(handle);
  m->record = record_of(handle);
  if (!tpl_is_template(in, m->index)) return false;
  m->count = tpl_record_count(in, m->index);
  return tpl_read(in, m->index, m->record, &m->b) && m->b.type == kObjMenu;
}

// The children of a menu record in ring order; false when a link leaves
// the records or the ring does not come back within the record count.
bool children(Interp& in, uint32_t index, const PropertyBlock& parent, uint32_t count, std::vector<uint32_t>* out) {
  out->clear();
  if (parent.child == 0) return true;
  uint32_t r = parent.child;
  // The loop allows count + 1 steps. A ring of k distinct children closes after k steps, and k is
  // at most the count. A ring that closes on a later member instead of the first never returns to
  // `child` and runs out of steps. For example, child 2 with 2→5→2 gives {2, 5}.
  for (uint32_t steps = 0; steps <= count; ++steps) {
    PropertyBlock c;
    if (r >= count || !tpl_read(in, index, r, &c) || c.type == 0) return false;
    out->push_back(r);
    r = c.next;
    if (r == parent.child) return true;
  }
  return false;
}

void set_next(Interp& in, uint32_t index, uint32_t record, uint32_t next) {
  PropertyBlock b;
  // A failed read leaves the link unchanged. The 16-bit store fits because record numbers stay
  // below 0xFFFF.
  if (!tpl_read(in, index, record, &b)) return;
  b.next = static_cast<uint16_t>(next);
  tpl_write(in, index, record, b);
}

void set_child(Interp& in, uint32_t index, uint32_t record, uint32_t child) {
  PropertyBlock b;
  if (!tpl_read(in, index, record, &b)) return;
  b.child = static_cast<uint16_t>(child);
  tpl_write(in, index, record, b);
}

// Links record r as child number p of the menu record.
bool link(Interp& in, uint32_t index, uint32_t parent, uint32_t r, int32_t p) {
  PropertyBlock pb;
  std::vector<uint32_t> kids;
  // A damaged ring refuses the link before anything is written.
  if (!tpl_read(in, index, parent, &pb) || !children(in, index, pb, tpl_record_count(in, index), &kids)) return false;
  if (kids.empty()) {
    // An only child is a ring of one that points to itself.
    set_next(in, index, r, r);
    set_child(in, index, parent, r);
    return true;
  }
  const size_t n = kids.size();
  if (p == 0) {  // the new first child
    set_next(in, index, r, kids[0]);
    set_next(in, index, kids[n - 1], r);
    set_child(in, index, parent, r);
    return true;
  }
  // A negative position, or one past the count, clamps to n and appends. For example, with n = 3
  // and p = 1: r.next becomes kids[1], then kids[0].next becomes r. With at = n, `% n` wraps
  // r.next to kids[0] and kids[2] points to r, so the entry point and `child` stay unchanged.
  const size_t at = p < 0 || static_cast<size_t>(p) > n ? n : static_cast<size_t>(p);  // inserted after kids[at - 1]
  set_next(in, index, r, kids[at % n]);
  set_next(in, index, kids[at - 1], r);
  return true;
}

// A free record (type 0, past record 0), or a new one at the end.
int32_t alloc_record(Interp& in, uint32_t index) {
  const uint32_t count = tpl_record_count(in, index);
  // Record 0 is the root and is never reused. The first free record is handed out before the
  // template is grown.
  for (uint32_t r = 1; r < count; ++r) {
    PropertyBlock b;
    if (tpl_read(in, index, r, &b) && b.type == 0) return static_cast<int32_t>(r);
  }
  // Growth stops at 0xFFFF records, so every record number stays 16 bits. The data is loaded
  // before it is copied into a block one zeroed record longer. The new record's number is the old
  // count.
  if (count >= kMaxRecords || name_load_data(in, index) != 0) return ERR_NOT_ENOUGH_MEMORY;
  const uint32_t size = count * kTemplateRecordSize;
  uint8_t* grown = static_cast<uint8_t*>(std::calloc(size + kTemplateRecordSize, 1));
  if (!grown) return ERR_NOT_ENOUGH_MEMORY;
  if (size) std::memcpy(grown, name_block(in, index), size);
  name_data_replace(in, index, grown, size + kTemplateRecordSize);
  return static_cast<int32_t>(count);
}

void set_string(Interp& in, PropertyBlock& b, uint32_t id, const std::string& s) {
  // An empty string is not written, so the property keeps the default set for its type.
  if (!s.empty()) tpl_update_string(in, b, id, s);
}

// Frees a record and its subtree; `seen` bounds the walk on a damaged ring.
void free_tree(Interp& in, uint32_t index, uint32_t r, uint32_t count, std::vector<bool>& seen) {
  // The children are freed before their parent, while the parent's links can still be read. Seen
  // marks stop a shared or cyclic record from being freed twice.
  if (r >= count || seen[r]) return;
  seen[r] = true;
  PropertyBlock b;
  if (!tpl_read(in, index, r, &b)) return;
  std::vector<uint32_t> kids;
  if (b.type == kObjMenu && children(in, index, b, count, &kids))
    for (uint32_t k : kids) free_tree(in, index, k, count, seen);
  // Each string property is released by writing it empty, then the record is zeroed so that type 0
  // marks it free for alloc_record.
  for (uint32_t id : {kPropCaption, kPropCommand, kPropHelpMessage, kPropCategories, kPropHelpCommand})
    tpl_update_string(in, b, id, {});
  std::memset(&b, 0, sizeof b);
  tpl_write(in, index, r, b);
}

// Whether record `inner` lies in the subtree of `outer`.
bool inside(Interp& in, uint32_t index, uint32_t outer, uint32_t inner, uint32_t count, std::vector<bool>& seen) {
  // A depth-first search through submenu records. Seen marks end the search on a cycle, and a
  // damaged ring counts as not inside.
  if (outer == inner) return true;
  if (outer >= count || seen[outer]) return false;
  seen[outer] = true;
  PropertyBlock b;
  std::vector<uint32_t> kids;
  if (!tpl_read(in, index, outer, &b) || b.type != kObjMenu || !children(in, index, b, count, &kids)) return false;
  for (uint32_t k : kids)
    if (inside(in, index, k, inner, count, seen)) return true;
  return false;
}

MenuStrings strings_of(Interp& in, const PropertyBlock& b) {
  MenuStrings s;
  // The strings are copied out because inserting into the live menu may move the template data
  // they point into.
  s.caption = std::string(tpl_string(in, b, kPropCaption));
  s.command = std::string(tpl_string(in, b, kPropCommand));
  s.help_message = std::string(tpl_string(in, b, kPropHelpMessage));
  s.categories = std::string(tpl_string(in, b, kPropCategories));
  s.help_command = std::string(tpl_string(in, b, kPropHelpCommand));
  return s;
}

// Fills the live menu with the children of a menu record; depth is bounded
// by the record count, so a record that is its own ancestor ends the load.
int32_t fill(FormsState& fs, uint32_t index, uint32_t record, int32_t menu, uint32_t depth) {
  Interp& in = interp_of(fs);
  const uint32_t count = tpl_record_count(in, index);
  if (count == 0) return ERR_READING_FILE;
  // Depth starts at 0 and grows by one for each submenu level. A chain deeper than the record
  // count must revisit a record.
  if (depth > count) return ERR_INVALID_ARGUMENT;
  PropertyBlock b;
  if (!tpl_read(in, index, record, &b)) return ERR_READING_FILE;
  std::vector<uint32_t> kids;
  if (!children(in, index, b, count, &kids)) return ERR_INVALID_ARGUMENT;
  for (uint32_t k : kids) {
    PropertyBlock c;
    if (!tpl_read(in, index, k, &c)) return ERR_READING_FILE;  // read again: loading may move the data
    if (c.type != kObjMenu && c.type != kObjMenuItem) return ERR_INVALID_ARGUMENT;
    MenuStrings s = strings_of(in, c);
    if (c.type == kObjMenu) {
      // Submenu records carry no command. Each one becomes a cascade, and is filled through the
      // new live handle it returns.
      s.command.clear();
      const int32_t sub = menu_insert(fs, menu, -1, kMenuStored | kMenuCascade, s);
      if (sub < 0) return ERR_NOT_ENOUGH_MEMORY;
      // The first error ends the load; the caller destroys the partly filled menu.
      if (const int32_t r = fill(fs, index, k, sub, depth + 1); r < 0) return r;
    } else if (menu_insert(fs, menu, -1, kMenuStored, s) < 0) {
      return ERR_NOT_ENOUGH_MEMORY;
    }
  }
  return 0;
}

}  // namespace

int32_t menu_resource_create(Interp& in, std::string_view name) {
  NameEntry e;
  e.flags = obj_type_to_name_flags(kObjMenu);
  // Index 0 counts as failure, because a handle with index 0 would lie below 65536.
  const int32_t index = name_insert(in, name, e);
  if (index <= 0) return index < 0 ? index : ERR_NOT_ENOUGH_MEMORY;
  uint8_t* block = static_cast<uint8_t*>(std::calloc(kTemplateRecordSize, 1));
  if (!block) return ERR_NOT_ENOUGH_MEMORY;
  // The root goes in before the block is registered: a block is checked
  // whole on first use, and an empty record 0 is no template.
  PropertyBlock root{};
  obj_init_type_defaults(root, kObjMenu);
  root.type = kObjMenu;
  // The root is a menu record with no children.
  tpl_encode(root, block);
  cache_register(in, static_cast<uint32_t>(index), block, 0, kTemplateRecordSize, kTemplateRecordSize, NS_RESIDENT);
  name_pin_data(in, static_cast<uint32_t>(index));
  // The handle is record 0 of the new index. For example, index 7 gives 7 << 16 = 458752.
  return index << 16;
}

bool menu_resource_is_menu(Interp& in, int64_t handle) {
  Menu m;
  return menu_of(in, handle, &m);
}

int32_t menu_resource_child_count(Interp& in, int64_t handle) {
  Menu m;
  std::vector<uint32_t> kids;
  // A damaged ring gives the handle error, as an invalid handle does.
  if (!menu_of(in, handle, &m) || !children(in, m.index, m.b, m.count, &kids)) return ERR_INVALID_MENU_HANDLE;
  return static_cast<int32_t>(kids.size());
}

int32_t menu_resource_insert(Interp& in, int64_t handle, int32_t position, uint32_t flags, const MenuStrings& s) {
  Menu m;
  if (!menu_of(in, handle, &m)) return ERR_INVALID_MENU_HANDLE;
  // The record is allocated first; it is linked only after it is fully written.
  const int32_t r = alloc_record(in, m.index);
  if (r < 0) return r;
  PropertyBlock b{};
  const int32_t type = (flags & kMenuCascade) ? kObjMenu : kObjMenuItem;
  obj_init_type_defaults(b, type);
  b.type = static_cast<uint16_t>(type);
  // Enabled is stored as 0 when the disabled flag is set, else 1. Checked is 1 only when the
  // checked flag is set.
  prop_set_field(b, kPropEnabled, (flags & kMenuDisabled) ? 0 : 1);
  prop_set_field(b, kPropChecked, (flags & kMenuChecked) ? 1 : 0);
  set_string(in, b, kPropCaption, s.caption);
  set_string(in, b, kPropCommand, s.command);
  set_string(in, b, kPropHelpMessage, s.help_message);
  set_string(in, b, kPropHelpCommand, s.help_command);
  set_string(in, b, kPropCategories, s.categories);
  const uint32_t rr = static_cast<uint32_t>(r);
  // On a failed write or link, the new record is freed again (strings released, record zeroed), so
  // it returns to the free pool.
  if (!tpl_write(in, m.index, rr, b) || !link(in, m.index, m.record, rr, position)) {
    std::vector<bool> seen(tpl_record_count(in, m.index), false);
    free_tree(in, m.index, rr, tpl_record_count(in, m.index), seen);
    return ERR_INVALID_MENU_HANDLE;
  }
  // A submenu gets a handle so that children can be added to it. For example, index 5 and record 4
  // give 0x50004. Items give 0.
  return type == kObjMenu ? static_cast<int32_t>((m.index << 16) | rr) : 0;
}

int32_t menu_resource_unlink(Interp& in, int64_t handle, int32_t position) {
  Menu m;
  std::vector<uint32_t> kids;
  if (!menu_of(in, handle, &m) || !children(in, m.index, m.b, m.count, &kids)) return ERR_INVALID_MENU_HANDLE;
  if (position < 0 || kids.empty() || static_cast<size_t>(position) >= kids.size()) return ERR_INVALID_ARGUMENT;
  const size_t n = kids.size(), p = static_cast<size_t>(position);
  const uint32_t r = kids[p];
  if (n == 1) {
    set_child(in, m.index, m.record, 0);
  } else {
    // The predecessor is joined to the successor. For example, with n = 3 and p = 0, kids[2].next
    // becomes kids[1], and `child` moves to kids[1].
    set_next(in, m.index, kids[(p + n - 1) % n], kids[(p + 1) % n]);
    if (p == 0) set_child(in, m.index, m.record, kids[1]);
  }
  // The unlinked record becomes a ring of one and stays allocated: delete frees it, and move links
  // it elsewhere.
  set_next(in, m.index, r, r);
  return static_cast<int32_t>(r);
}

int32_t menu_resource_delete(Interp& in, int64_t handle, int32_t position) {
  const int32_t r = menu_resource_unlink(in, handle, position);
  if (r < 0) return r;
  // The count is read again after the unlink, and bounds the subtree walk.
  const uint32_t index = index_of(handle), count = tpl_record_count(in, index);
  std::vector<bool> seen(count, false);
  free_tree(in, index, static_cast<uint32_t>(r), count, seen);
  return 0;
}

int32_t menu_resource_move(Interp& in, int64_t source, int32_t source_position, int64_t target,
                           int32_t target_position) {
  Menu s, t;
  if (!menu_of(in, source, &s) || !menu_of(in, target, &t)) return ERR_INVALID_MENU_HANDLE;
  // Links hold bare record numbers, so they cannot cross templates.
  if (s.index != t.index || source_position < 0) return ERR_INVALID_ARGUMENT;
  std::vector<uint32_t> kids;
  if (!children(in, s.index, s.b, s.count, &kids)) return ERR_INVALID_MENU_HANDLE;
  if (static_cast<size_t>(source_position) >= kids.size()) return ERR_INVALID_ARGUMENT;
  // A submenu moved into itself would leave a ring no walk comes back from.
  std::vector<bool> seen(s.count, false);
  // The check runs before the unlink, so a refused move leaves both rings unchanged.
  if (inside(in, s.index, kids[static_cast<size_t>(source_position)], t.record, s.count, seen))
    return ERR_INVALID_ARGUMENT;
  const int32_t r = menu_resource_unlink(in, source, source_position);
  if (r < 0) return r;
  // The target position counts the target's children after the source is taken out. When source
  // and target are the same menu, the ring is one child shorter.
  return link(in, t.index, t.record, static_cast<uint32_t>(r), target_position) ? 0 : ERR_INVALID_MENU_HANDLE;
}

int32_t menu_resource_key_text(Interp& in, int64_t handle, std::string_view command, std::string_view key_text,
                               char option) {
  // A value below 65536 is taken as the names index itself.
  const uint32_t index = handle >= kMenuResourceHandleMin ? index_of(handle) : static_cast<uint32_t>(handle);
  const uint32_t count = tpl_is_template(in, index) ? tpl_record_count(in, index) : 0;
  if (count == 0) return ERR_INVALID_NAME_INDEX;
  for (uint32_t r = 0; r < count; ++r) {
    PropertyBlock b;
    // Items only: a record of another type outside the tree is not vouched
    // for by the template check, and its words are no strings of ours.
    if (!tpl_read(in, index, r, &b) || b.type != kObjMenuItem) continue;
    std::string caption;
    if (!key_text_caption(tpl_string(in, b, kPropCaption), tpl_string(in, b, kPropCommand), command, key_text, option,
                          &caption))
      continue;
    // The caption is written back only when key_text_caption gives one and the string update
    // succeeds.
    if (tpl_update_string(in, b, kPropCaption, caption) == 0) tpl_write(in, index, r, b);
  }
  return 0;
}

int32_t menu_load_resource(FormsState& fs, WindowObject* owner, int64_t handle, int32_t kind) {
  Interp& in = interp_of(fs);
  // Kind 1 makes a bar; any other kind makes a popup.
  const int32_t menu = menu_create(fs, owner, kind == 1 ? 1 : 0);
  if (menu < 0) return ERR_NOT_ENOUGH_MEMORY;
  Menu m;
  int32_t r = 0;
  if (index_of(handle) == 0 || !menu_of(in, handle, &m))
    r = ERR_INVALID_ARGUMENT;
  else
    r = fill(fs, m.index, m.record, menu, 0);
  // Any failure destroys the new live menu, so the caller gets either a fully loaded menu or an
  // error code.
  if (r < 0) {
    menu_destroy(fs, menu, true);
    return r;
  }
  return menu;
}
