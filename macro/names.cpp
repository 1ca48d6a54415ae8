// Names table: entries, lookup, insert, create, delete and the state-file
// images of the table. The name texts live in the name pool (name_pool.h);
// data blocks live in the code cache (code_cache.h).
#include "macro/names.h"
#include "macro/names_state.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "base/le.h"
#include "macro/code_cache.h"
#include "macro/interpreter.h"
#include "macro/module.h"
#include "macro/name_pool.h"
#include "macro/templates_port.h"

namespace {

// Stays process-wide: the forms layer keeps what it checked of a block by
// generation, and a fresh interpreter's table must not repeat an old one's.
uint64_t generation = 1;

// Lowercases ASCII letters and turns '_' into '-', the same mapping as fold(), so map keys agree
// with folded_equal: "My_Proc" and "my-PROC" both give "my-proc".
std::string folded_key(std::string_view s) {
  std::string k(s);
  for (char& c : k) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : (c == '_' ? '-' : c);
  return k;
}

// Every live entry is filed under its folded key, and file-named entries are also filed under
// their exact text. The sorted insert keeps each vector ascending, so lookups see the lowest index
// first and name_table_check can binary-search it.
void index_add(NamesState& n, uint32_t i) {
  NamesTable& t = n.table;
  const NameEntry& e = t.entries[i];
  std::string_view text = namepool::get(n.pool, e.name_id);
  auto add = [i](std::vector<uint32_t>& v) { v.insert(std::lower_bound(v.begin(), v.end(), i), i); };
  add(n.by_folded[folded_key(text)]);
  if (e.flags & NF_FILE_NAMED) add(n.by_exact[std::string(text)]);
}

// The key is recomputed from the entry's current text, so this must run before name_id changes or
// its text is dropped; otherwise the stale key is never found and the index keeps a dead entry. A
// vector left empty is erased from its map.
void index_remove(NamesState& n, uint32_t i) {
  NamesTable& t = n.table;
  const NameEntry& e = t.entries[i];
  std::string_view text = namepool::get(n.pool, e.name_id);
  auto drop = [i](auto& map, const std::string& key) {
    auto it = map.find(key);
    if (it == map.end()) return;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), i), v.end());
    if (v.empty()) map.erase(it);
  };
  drop(n.by_folded, folded_key(text));
  if (e.flags & NF_FILE_NAMED) drop(n.by_exact, std::string(text));
}

// Entry 0 and free entries (flags 0) are skipped, so only live entries are indexed.
void index_rebuild(NamesState& n) {
  NamesTable& t = n.table;
  n.by_folded.clear();
  n.by_exact.clear();
  for (int i = 1; i < t.count; ++i)
    if (t.entries[i].flags) index_add(n, uint32_t(i));
}

char fold(char c) {
  if (c >= 'A' && c <= 'Z') return char(c - 'A' + 'a');
  if (c == '_') return '-';
  return c;
}

bool folded_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

// With `exact` the prefix is compared byte for byte; otherwise it is compared after folding, so
// "form_" is a prefix of "Form-Main".
bool folded_prefix(std::string_view s, std::string_view prefix, bool exact) {
  if (s.size() < prefix.size()) return false;
  return exact ? s.substr(0, prefix.size()) == prefix : folded_equal(s.substr(0, prefix.size()), prefix);
}

// Entry 0 and indexes at or past `count` are never live, and neither is a freed entry.
bool live(const NamesTable& t, uint32_t index) {
  return index >= 1 && index < static_cast<uint32_t>(t.count) && t.entries[index].flags != 0;
}

// Refers a control handle's template part to its index.
uint32_t handle_index(uint32_t handle) { return handle >> 16 ? handle >> 16 : handle; }

// Grows the array by one step; false at the limit or when memory runs out.
bool grow(NamesTable& t) {
  // The capacity is clamped to kNamesMaxEntries. Once the array is already that size the clamped
  // capacity is no larger, so growth reports failure. A failed resize (bad_alloc) is caught and
  // also reported as false.
  size_t cap = t.entries.size() + kNamesGrowStep;
  if (cap > size_t(kNamesMaxEntries)) cap = kNamesMaxEntries;
  if (cap <= t.entries.size()) return false;
  try {
    t.entries.resize(cap);
  } catch (...) {
    return false;
  }
  return true;
}

// One type per entry: callables, variables and data entries never mix, and
// the bits that only link kinds use never appear in an entry.
bool sane_flags(uint32_t f) {
  // For example, NF_GLOBAL | NF_TEMPLATE counts two groups and is rejected, as is NF_DLL_FUNC
  // without a callable bit. This runs only on restored entries.
  constexpr uint32_t kLinkOnly = NF_EXTERN_PROC | NF_PRIVATE_VAR | NF_PRIVATE_PROC | NF_BINDING;
  if (f & kLinkOnly) return false;
  int types = 0;
  for (uint32_t group : {uint32_t(NF_CALLABLE), uint32_t(NF_GLOBAL), uint32_t(NF_EVENT_TABLE), uint32_t(NF_MODULE),
                         uint32_t(NF_PICTURE), uint32_t(NF_BUFLOCAL), uint32_t(NF_TEMPLATE), uint32_t(NF_DLL_MODULE)})
    types += (f & group) != 0;
  if (types != 1) return false;
  return !(f & NF_DLL_FUNC) || (f & NF_CALLABLE);
}

}  // namespace

uint64_t name_table_generation() { return generation; }

// Only picture entries get a slot; other indexes are ignored.
void name_set_picture_cache(Interp& in, uint32_t index, uintptr_t image) {
  NamesState& n = in.names;
  NamesTable& t = n.table;
  if (!(name_is_valid(in, index) & NF_PICTURE)) return;
  if (index >= n.picture_cache.size()) {
    // Grows by 30 past what is needed; the first time past the table's count.
    size_t want = size_t(index) + 30;
    // For example, a first call for index 5 with count 40 sizes the cache to 70 slots; a later
    // call for index 80 grows it to 110.
    if (n.picture_cache.empty()) want = std::max(want, size_t(t.count) + 30);
    n.picture_cache.resize(want, 0);
  }
  n.picture_cache[index] = image;
}

uintptr_t name_picture_cache(const Interp& in, uint32_t index) {
  const NamesState& n = in.names;
  if (!(name_is_valid(in, index) & NF_PICTURE) || index >= n.picture_cache.size()) return 0;
  return n.picture_cache[index];
}

// The picture flag is not checked here. The forms layer is asked to release only when a nonzero
// image is stored, and the slot is cleared, so a second call does nothing.
void name_picture_release(Interp& in, uint32_t index) {
  NamesState& n = in.names;
  if (index >= n.picture_cache.size() || !n.picture_cache[index]) return;
  templates_picture_release(in, index);
  n.picture_cache[index] = 0;
}

// Resets the cached blocks, the table, both lookup maps and the picture cache, then re-creates the
// pool. If the pool cannot be created, the table is still left empty and out-of-memory is
// returned.
int name_pool_init(Interp& in) {
  NamesState& n = in.names;
  NamesTable& t = n.table;
  n.cache.release();
  t = NamesTable{};
  // Each reset yields a new generation value, so anything keyed by the old generation no longer
  // matches.
  ++generation;
  n.picture_cache.clear();
  n.by_folded.clear();
  n.by_exact.clear();
  if (namepool::init(in.names.pool, kNamePoolInitBytes, kNamePoolInitHandles) != 0)
    return ERR_INTERPRETER_OUT_OF_MEMORY;
  return 0;
}

void name_to_dash_form(std::string& s) {
  for (char& c : s)
    if (c == '_') c = '-';
}

void name_to_underscore_form(std::string& s) {
  for (char& c : s)
    if (c == '-') c = '_';
}

// File-named entries compare case-sensitively; all others compare folded, so "A_b" equals "a-B".
bool name_equal(std::string_view a, std::string_view b, uint32_t flags) {
  return (flags & NF_FILE_NAMED) ? a == b : folded_equal(a, b);
}

uint32_t name_is_valid(const Interp& in, uint32_t index) {
  const NamesTable& t = in.names.table;
  return live(t, index) ? t.entries[index].flags : 0;
}

NameEntry* name_entry(Interp& in, uint32_t index) {
  NamesTable& t = in.names.table;
  return live(t, index) ? &t.entries[index] : nullptr;
}

int name_count(const Interp& in) { return in.names.table.count; }
int name_capacity(const Interp& in) { return int(in.names.table.entries.size()); }
uint16_t name_free_head(const Interp& in) { return in.names.table.free_head; }

// A handle with a nonzero high half carries a template index there and a control record in the low
// half; a value below 65536 is a plain index. A plain index returns its flags, and a high-half
// handle on a non-template returns 0. For a template, the control's type from the forms layer is
// returned in bits 11 and up, next to NF_TEMPLATE.
uint32_t name_type(Interp& in, uint32_t handle) {
  NamesTable& t = in.names.table;
  uint32_t index = handle_index(handle);
  if (!live(t, index)) return 0;
  uint32_t flags = t.entries[index].flags;
  if (!(handle >> 16) || !(flags & NF_TEMPLATE)) return (handle >> 16) ? 0 : flags;
  int type = templates_control_type(in, index, handle & 0xFFFF);
  if (type < 0) return 0;
  return NF_TEMPLATE | (uint32_t(type) << 11);
}

// A plain index, or a template handle with control 0, returns the pool text directly. A control's
// "form.control" text goes into the single shared `joined` buffer, so the view is overwritten by
// the next control lookup and is cut at 1024 bytes.
std::string_view name_text(Interp& in, uint32_t handle) {
  NamesTable& t = in.names.table;
  uint32_t index = handle_index(handle);
  if (!live(t, index)) return {};
  std::string_view base = namepool::get(in.names.pool, t.entries[index].name_id);
  if (!(handle >> 16) || (handle & 0xFFFF) == 0) return base;
  // A control: "form.control" in one buffer of 1 KB.
  std::string& joined = in.names.joined;
  std::string control = templates_control_name(in, index, handle & 0xFFFF);
  if (control.empty()) return {};
  joined.assign(base);
  joined += '.';
  joined += control;
  if (joined.size() > 1024) joined.resize(1024);
  return joined;
}

// Control handles never carry info, and neither do entries without NF_INFO.
std::string_view name_info(const Interp& in, uint32_t handle) {
  const NamesTable& t = in.names.table;
  if (handle >> 16) return {};
  if (!live(t, handle) || !(t.entries[handle].flags & NF_INFO)) return {};
  return namepool::get(in.names.pool, t.entries[handle].info_id);
}

// There are three paths. NF_FILE_NAMED looks up the exact index, which holds only file-named
// entries. A mask without NF_TEMPLATE looks up the folded index. Both return the lowest index
// whose flags share a bit with the mask. Template masks scan the whole table instead, because a
// name may carry a control part.
uint32_t name_find(Interp& in, std::string_view name, uint32_t mask) {
  NamesState& n = in.names;
  NamesTable& t = n.table;
  if (mask & NF_FILE_NAMED) {
    auto it = n.by_exact.find(std::string(name));
    if (it == n.by_exact.end()) return 0;
    for (uint32_t i : it->second)
      if (t.entries[i].flags & mask) return i;
    return 0;
  }
  if (!(mask & NF_TEMPLATE)) {
    auto it = n.by_folded.find(folded_key(name));
    if (it == n.by_folded.end()) return 0;
    for (uint32_t i : it->second)
      if (t.entries[i].flags & mask) return i;
    return 0;
  }
  std::string_view form = name, control;
  uint32_t wanted_type = 0;
  if (mask & NF_TEMPLATE) {
    // The name is split at its first dot. "main.ok" looks up form "main" and control "ok"; if
    // entry 7 has control record 3, the result is 0x00070003. Bits 11 to 15 of the mask give a
    // wanted control type, and 0 means any type.
    size_t dot = name.find('.');
    if (dot != std::string_view::npos) {
      form = name.substr(0, dot);
      control = name.substr(dot + 1);
    }
    wanted_type = (mask >> 11) & 0x1F;
  }
  for (int i = 1; i < t.count; ++i) {
    const NameEntry& e = t.entries[i];
    if (!(e.flags & mask)) continue;
    std::string_view text = namepool::get(in.names.pool, e.name_id);
    // An entry that matched the mask but is not a template is compared by its whole name, and its
    // plain index is returned.
    if (!(e.flags & NF_TEMPLATE) || !(mask & NF_TEMPLATE)) {
      if (folded_equal(text, name)) return uint32_t(i);
      continue;
    }
    if (!folded_equal(text, form)) continue;
    uint32_t handle = uint32_t(i) << 16;
    // A trailing dot, as in "main.", still asks the forms layer for a control with an empty name.
    // Without any dot, the form's own handle (control 0) is returned.
    if (!control.empty() || name.find('.') != std::string_view::npos) {
      int rec = templates_find_control(in, uint32_t(i), control);
      if (rec < 0) continue;
      handle |= uint32_t(rec);
    }
    if (wanted_type && ((name_type(in, handle) >> 11) & 0x1F) != wanted_type) continue;
    return handle;
  }
  return 0;
}

// This walks entries whose flags share a bit with the mask and whose text starts with `prefix`;
// pass the previous result as `after` to get the next one, and 0 to start. An `after` at or past
// the last entry, including 0xFFFFFFFF, whose successor wraps to 0, ends the walk with 0. Masks
// with NF_PICTURE match the prefix exactly; others match it folded.
uint32_t name_next(const Interp& in, std::string_view prefix, uint32_t after, uint32_t mask) {
  const NamesTable& t = in.names.table;
  uint32_t start = after + 1;
  if (start < 1 || int(start) >= t.count) start = (after == 0) ? 1 : uint32_t(t.count);
  uint32_t wanted_type = (mask & NF_TEMPLATE) ? (mask >> 11) & 0x1F : 0;
  bool exact = mask & NF_PICTURE;
  for (int i = int(start); i < t.count; ++i) {
    const NameEntry& e = t.entries[i];
    if (!(e.flags & mask)) continue;
    if (!folded_prefix(namepool::get(in.names.pool, e.name_id), prefix, exact)) continue;
    // Here the type is read from the entry's own flags bits 11 to 15, not from a control.
    if (wanted_type && (e.flags & NF_TEMPLATE) && ((e.flags >> 11) & 0x1F) != wanted_type) continue;
    return uint32_t(i);
  }
  return 0;
}

// Names that are not file-named are stored in dash form, with their case kept. The name text is
// allocated before the info text, and each failure drops what was already allocated, so nothing
// leaks from the pool. `stored` and `size` always start at 0.
int32_t name_insert(Interp& in, std::string_view name, const NameEntry& image, std::optional<std::string_view> info) {
  NamesTable& t = in.names.table;
  std::string text(name);
  if (!(image.flags & NF_FILE_NAMED)) name_to_dash_form(text);
  uint16_t name_id = namepool::put(in.names.pool, text);
  if (!name_id) return ERR_INTERPRETER_OUT_OF_MEMORY;
  uint16_t info_id = 0;
  if (info) {
    info_id = namepool::put(in.names.pool, *info);
    if (!info_id) {
      namepool::drop(in.names.pool, name_id);
      return ERR_INTERPRETER_OUT_OF_MEMORY;
    }
  }
  uint32_t index;
  if (t.free_head) {
    index = t.free_head;
    // Free entries chain through the low 16 bits of `data`, so the head's `data` gives the next
    // free entry.
    t.free_head = uint16_t(t.entries[index].data);
  } else {
    if (t.count < 1) t.count = 1;  // entry 0 stays unused
    // The array grows only when `count` has reached its size.
    if (size_t(t.count) >= t.entries.size() && !grow(t)) {
      namepool::drop(in.names.pool, info_id);
      namepool::drop(in.names.pool, name_id);
      return ERR_INTERPRETER_OUT_OF_MEMORY;
    }
    index = uint32_t(t.count++);
  }
  NameEntry& e = t.entries[index];
  e = image;
  e.name_id = name_id;
  e.info_id = info_id;
  e.stored = 0;
  e.size = 0;
  if (info) e.flags |= NF_INFO;
  index_add(in.names, index);
  return int32_t(index);
}

// Exactly one kind bit is allowed: `kinds & (kinds - 1)` is nonzero when two are set, so NF_PROC |
// NF_COMMAND is rejected. Names are lowercased here, and name_insert then turns '_' into '-', so
// "My_Table" is stored as "my-table". Empty info counts as none.
int32_t name_create(Interp& in, std::string_view name, uint32_t flags, std::optional<std::string_view> info) {
  constexpr uint32_t kNotCreatable =
      NF_EXTERN_PROC | NF_GLOBAL | NF_PRIVATE_VAR | NF_PRIVATE_PROC | NF_MODULE | NF_BUFLOCAL;
  uint32_t kinds = flags & (NF_PROC | NF_COMMAND | NF_EVENT_TABLE | NF_PICTURE | NF_TEMPLATE);
  if (name.empty() || (flags & kNotCreatable) || kinds == 0 || (kinds & (kinds - 1))) return ERR_INVALID_ARGUMENT;
  if (kinds & (NF_PICTURE | NF_TEMPLATE))  // built by the forms layer
    return templates_create_object(in, name, flags, info, 0);
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  bool has_info = info && !info->empty();
  NameEntry image;
  image.flags = (flags & ~NF_INFO) | (has_info ? uint32_t(NF_INFO) : 0u);
  std::optional<std::string_view> stored_info = has_info ? info : std::nullopt;
  if (kinds & NF_EVENT_TABLE) {
    // The block is allocated and zeroed before the entry exists and is freed if the insert fails.
    // Its first word, which name_delete reads as the parent table's index, starts at 0. The block
    // is registered as resident and locked.
    uint8_t* block = nullptr;
    if (name_data_alloc(in, &block, kEventTableBytes) != 0) return ERR_INTERPRETER_OUT_OF_MEMORY;
    std::memset(block, 0, kEventTableBytes);
    int32_t index = name_insert(in, lower, image, stored_info);
    if (index < 0) {
      name_data_block_free(block);
      return index;
    }
    cache_register(in, uint32_t(index), block, 0, kEventTableBytes, 0, NS_RESIDENT | NS_LOCKED);
    return index;
  }
  image.data = 0;  // module 0: no code yet
  return name_insert(in, lower, image, stored_info);
}

// A control handle maps to its template's index, so the whole template is deleted. Each type first
// releases what it owns elsewhere. Afterward the entry leaves the lookup index while its text is
// still readable, its pool texts are dropped, and it is cleared and pushed on the free list.
void name_delete(Interp& in, uint32_t handle, bool force) {
  NamesTable& t = in.names.table;
  uint32_t index = handle_index(handle);
  if (!live(t, index)) return;
  NameEntry& e = t.entries[index];
  uint32_t f = e.flags;
  if (f & NF_TEMPLATE) {
    templates_release(in, index);
    name_data_free(in, index);
  } else if (f & (NF_GLOBAL | NF_BUFLOCAL)) {
    if (index == 1) return;  // "rc" stays
    // The variable's slot is taken from the low 16 bits of `data`, read as signed.
    var_free_slot(in, int32_t(int16_t(e.data)));
  } else if (f & NF_PICTURE) {
    templates_entry_deleted(in, index, f);
    name_picture_release(in, index);
    name_data_free(in, index);
  } else if (f & NF_EVENT_TABLE) {
    templates_entry_deleted(in, index, f);
    // Tables that inherit from this one lose their parent.
    for (int i = 1; i < t.count; ++i) {
      if (uint32_t(i) == index || !(t.entries[i].flags & NF_EVENT_TABLE)) continue;
      if (name_load_data(in, uint32_t(i)) != 0) continue;
      uint8_t* b = name_block(in, uint32_t(i));
      if (b && le::get_u32(b) == index) {
        le::put_u32(b, 0);
        name_pin_data(in, uint32_t(i));
      }
    }
    name_data_free(in, index);
  } else if (f & NF_MODULE) {
    name_data_free(in, index);
  } else if (f & NF_CALLABLE) {
    // Unless forced, a callable that a module link still refers to is kept. A plain one is left
    // unchanged; a DLL function only loses its DLL flag and data.
    if (!force && mod_link_refers(in, index)) {
      if (!(f & NF_DLL_FUNC)) return;
      e.flags &= ~NF_DLL_FUNC;  // stays as a plain callable
      e.data = 0;
      return;
    }
  }
  index_remove(in.names, index);
  namepool::drop(in.names.pool, e.name_id);
  namepool::drop(in.names.pool, e.info_id);
  e = NameEntry{};
  e.data = t.free_head;
  t.free_head = uint16_t(index);
}

// With no info or empty info, the info is cleared. Otherwise the new text is allocated before the
// old one is dropped, so on out-of-memory the old info stays.
int name_set_info(Interp& in, uint32_t index, std::optional<std::string_view> info) {
  NamesTable& t = in.names.table;
  if (!live(t, index)) return ERR_INVALID_NAME_INDEX;
  NameEntry& e = t.entries[index];
  if (!info || info->empty()) {
    namepool::drop(in.names.pool, e.info_id);
    e.info_id = 0;
    e.flags &= ~NF_INFO;
    return 0;
  }
  uint16_t id = namepool::put(in.names.pool, *info);
  if (!id) return ERR_INTERPRETER_OUT_OF_MEMORY;
  namepool::drop(in.names.pool, e.info_id);
  e.info_id = id;
  e.flags |= NF_INFO;
  return 0;
}

// An empty `new_name` keeps the current text; it is copied into `text` first because pool views
// are not valid after the pool changes. Both new texts are allocated before anything is dropped,
// so a failure leaves the entry untouched. The entry leaves the index under its old text and
// rejoins under the new one. Info is cleared when none is given.
int name_set_text_info(Interp& in, uint32_t index, std::string_view new_name, std::optional<std::string_view> info) {
  NamesTable& t = in.names.table;
  if (!live(t, index)) return ERR_INVALID_NAME_INDEX;
  NameEntry& e = t.entries[index];
  std::string text(new_name.empty() ? namepool::get(in.names.pool, e.name_id) : new_name);
  if (!(e.flags & NF_FILE_NAMED)) name_to_dash_form(text);
  uint16_t name_id = namepool::put(in.names.pool, text);
  if (!name_id) return ERR_INTERPRETER_OUT_OF_MEMORY;
  uint16_t info_id = 0;
  bool has_info = info && !info->empty();
  if (has_info && !(info_id = namepool::put(in.names.pool, *info))) {
    namepool::drop(in.names.pool, name_id);
    return ERR_INTERPRETER_OUT_OF_MEMORY;
  }
  index_remove(in.names, index);
  namepool::drop(in.names.pool, e.name_id);
  namepool::drop(in.names.pool, e.info_id);
  e.name_id = name_id;
  e.info_id = info_id;
  index_add(in.names, index);
  e.flags = has_info ? (e.flags | NF_INFO) : (e.flags & ~NF_INFO);
  return 0;
}

void name_pool_compact(Interp& in) { namepool::compact(in.names.pool); }

// Only the texts, the info texts and the NF_INFO bits trade places; the flags, data and positions
// stay. Both entries leave the lookup index before the swap and rejoin after it, so each is filed
// under its new text.
void name_swap_texts(Interp& in, uint32_t a, uint32_t b) {
  NamesTable& t = in.names.table;
  if (!live(t, a) || !live(t, b)) return;
  index_remove(in.names, a);
  index_remove(in.names, b);
  NameEntry& x = t.entries[a];
  NameEntry& y = t.entries[b];
  std::swap(x.name_id, y.name_id);
  std::swap(x.info_id, y.info_id);
  uint32_t ix = x.flags & NF_INFO, iy = y.flags & NF_INFO;
  x.flags = (x.flags & ~NF_INFO) | iy;
  y.flags = (y.flags & ~NF_INFO) | ix;
  index_add(in.names, a);
  index_add(in.names, b);
}

// The checks are: `count` within the array and the limit, entry 0 unused, and a free chain whose
// members are all in range, empty and distinct. At most `count` steps are taken, so a cycle fails
// instead of looping forever. Every empty entry must be on the chain. Every live entry needs live
// pool texts and must be found in the folded index. The exact index is not checked.
bool name_table_check(Interp& in) {
  const NamesState& n = in.names;
  const NamesTable& t = n.table;
  if (t.count < 0 || size_t(t.count) > t.entries.size() || t.count > kNamesMaxEntries) return false;
  if (t.count > 0 && t.entries[0].flags != 0) return false;
  std::vector<uint8_t> on_free(size_t(t.count) + 1, 0);
  uint32_t h = t.free_head;
  int steps = 0;
  while (h) {
    if (int(h) >= t.count || t.entries[h].flags != 0 || on_free[h] || ++steps > t.count) return false;
    on_free[h] = 1;
    h = t.entries[h].data & 0xFFFF;
  }
  for (int i = 1; i < t.count; ++i) {
    const NameEntry& e = t.entries[i];
    if (e.flags == 0) {
      if (!on_free[i]) return false;  // a freed entry off the free list?
      continue;
    }
    if (!namepool::live(in.names.pool, e.name_id)) return false;
    auto it = n.by_folded.find(folded_key(namepool::get(in.names.pool, e.name_id)));
    if (it == n.by_folded.end() || !std::binary_search(it->second.begin(), it->second.end(), uint32_t(i)))
      return false;  // the lookup index lost an entry?
    if ((e.flags & NF_INFO) && !namepool::live(in.names.pool, e.info_id)) return false;
  }
  return cache_check(in);
}

// ---- state-file images --------------------------------------------------------

std::vector<uint8_t> name_table_header_record(const Interp& in) {
  // This writes 12 bytes: a zero placeholder, then capacity, count and free head as 16-bit values,
  // then 2 zero bytes.
  const NamesTable& t = in.names.table;
  std::vector<uint8_t> r;
  le::append_u32(r, 0);  // entry array pointer, meaningless on disk
  le::append_u16(r, uint16_t(t.entries.size()));
  le::append_u16(r, uint16_t(t.count));
  le::append_u16(r, t.free_head);
  le::append_u16(r, 0);
  return r;
}

// Each entry takes 24 bytes: flags, name id, info id, stored, size, data and state. A resident
// data block is written as its cache file offset instead of `data`. DLL modules always write 0 as
// data.
std::vector<uint8_t> name_table_entries_record(const Interp& in) {
  const NamesTable& t = in.names.table;
  std::vector<uint8_t> r;
  r.reserve(t.entries.size() * kNameEntryDiskSize);
  for (size_t i = 0; i < t.entries.size(); ++i) {
    const NameEntry& e = t.entries[i];
    uint32_t data = e.data;
    if ((e.flags & NF_HAS_DATA) && (e.state & NS_RESIDENT)) data = cache_file_offset(in, uint32_t(i));
    uint32_t state = e.state;
    if (e.flags & NF_DLL_FUNC) state = 0;  // resolved address, rebuilt on use
    le::append_u32(r, e.flags);
    le::append_u16(r, e.name_id);
    le::append_u16(r, e.info_id);
    le::append_u32(r, e.stored);
    le::append_u32(r, e.size);
    le::append_u32(r, (e.flags & NF_DLL_MODULE) ? 0 : data);
    le::append_u32(r, state);
  }
  return r;
}

std::vector<uint8_t> name_pool_descriptor_record(Interp& in) { return namepool::descriptor_record(in.names.pool); }
std::vector<uint8_t> name_pool_area_record(Interp& in) { return namepool::area_record(in.names.pool); }
std::vector<uint8_t> name_pool_table_record(Interp& in) { return namepool::table_record(in.names.pool); }

// The pool is emptied first, and every failure empties it again and returns ERR_INCORRECT_VERSION.
// Capacity and count are read as signed 16-bit values, so values above 32767 come out negative and
// are rejected. The entry record must be exactly capacity × kNameEntryDiskSize bytes.
int name_table_restore(Interp& in, std::span<const uint8_t> header, std::span<const uint8_t> pool_descriptor,
                       std::span<const uint8_t> pool_area, std::span<const uint8_t> pool_table,
                       std::span<const uint8_t> entries) {
  name_pool_init(in);
  auto fail = [&in] {
    name_pool_init(in);
    return ERR_INCORRECT_VERSION;
  };
  if (header.size() != 12) return fail();
  int capacity = le::get_i16(header.data() + 4);
  int count = le::get_i16(header.data() + 6);
  uint16_t free_head = le::get_u16(header.data() + 8);
  if (capacity < 0 || count < 0 || count > capacity) return fail();
  if (entries.size() != size_t(capacity) * kNameEntryDiskSize) return fail();
  // The pool is restored before the entries are read because each live entry's name and info ids
  // are checked against it.
  if (!namepool::restore(in.names.pool, pool_descriptor, pool_area, pool_table)) return fail();
  NamesTable nt;
  nt.entries.resize(size_t(capacity));
  nt.count = count;
  nt.free_head = free_head;
  for (int i = 0; i < capacity; ++i) {
    const uint8_t* p = entries.data() + size_t(i) * kNameEntryDiskSize;
    NameEntry& e = nt.entries[i];
    e.flags = le::get_u32(p);
    e.name_id = le::get_u16(p + 4);
    e.info_id = le::get_u16(p + 6);
    e.stored = le::get_u32(p + 8);
    e.size = le::get_u32(p + 12);
    e.data = le::get_u32(p + 16);
    e.state = le::get_u32(p + 20);
    // Entries at or past `count`, and free entries, are copied without checks. Entry 0 must be
    // free, a data entry loses NS_RESIDENT, an event table must be exactly kEventTableBytes, and a
    // module must not exceed 0xFFFF bytes.
    if (i >= count || e.flags == 0) continue;
    if (i == 0 || !namepool::live(in.names.pool, e.name_id) || !sane_flags(e.flags)) return fail();
    if ((e.flags & NF_INFO) && !namepool::live(in.names.pool, e.info_id)) return fail();
    if (e.flags & NF_HAS_DATA) e.state &= ~NS_RESIDENT;  // blocks arrive later
    if ((e.flags & NF_EVENT_TABLE) && e.size != kEventTableBytes) return fail();
    if ((e.flags & NF_MODULE) && e.size > 0xFFFF) return fail();
  }
  in.names.table = std::move(nt);
  // The lookup index is rebuilt before the final check because name_table_check searches it for
  // every live entry.
  index_rebuild(in.names);
  if (!name_table_check(in)) return fail();
  return 0;
}
