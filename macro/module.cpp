// Modules: verification, linking, unlinking, unloading, the compile check
// and the default variable-slot table.
#include "macro/module.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/le.h"
#include "base/lstr.h"
#include "base/os.h"
#include "base/program_path.h"
#include "base/words.h"
#include "macro/code_cache.h"
#include "macro/form_port.h"
#include "macro/interpreter.h"
#include "macro/names.h"
#include "macro/state.h"
#include "macro/templates_port.h"
#include "text/buffer.h"
#include "text/text_state.h"

namespace {

// ---- default variable-slot table -----------------------------------------
int32_t plain_alloc(PlainSlots& t) {
  // Reuses a freed slot first and clears its old value so the new variable starts empty. Only when
  // the free list is empty does the table grow. The new slot is the index of the appended string,
  // so with the two starting entries the first fresh slot is 2.
  if (!t.free_list.empty()) {
    int32_t s = t.free_list.back();
    t.free_list.pop_back();
    t.values[size_t(s)].clear();
    return s;
  }
  // The table grows while its size is at most kMaxGlobalSlot, so the highest slot this hands out
  // is kMaxGlobalSlot itself. For example, size 8000 appends slot 8000, while size 8001 returns
  // the out-of-space code.
  if (t.values.size() > size_t(kMaxGlobalSlot)) return ERR_OUT_OF_STRING_SPACE;
  t.values.emplace_back();
  return int32_t(t.values.size() - 1);
}

// Link entries are 8 bytes each, counted from the header's link-table offset, and entries below
// kFirstLink still take space. Entry i lies at links + 8*i, so entry 3 starts 24 bytes in. Its
// four u16 fields are read in image order: a, kind, b, c.
LinkEntry get_link(const uint8_t* image, uint32_t i) {
  const uint8_t* p = image + le::get_u16(image + MH_LINKS) + kLinkEntrySize * i;
  return {le::get_u16(p), le::get_u16(p + 2), le::get_u16(p + 4), le::get_u16(p + 6)};
}

// Writes the fields in the same order get_link reads them. Linking uses this to store resolved
// indexes and slots in the image itself.
void put_link(uint8_t* image, uint32_t i, const LinkEntry& l) {
  uint8_t* p = image + le::get_u16(image + MH_LINKS) + kLinkEntrySize * i;
  le::put_u16(p, l.a);
  le::put_u16(p + 2, l.kind);
  le::put_u16(p + 4, l.b);
  le::put_u16(p + 6, l.c);
}

// The value is signed: -1 means no links. For -1 and for 0 through 2, loops starting at kFirstLink
// run zero times.
int last_link(const uint8_t* image) { return le::get_i16(image + MH_LAST_LINK); }

// The constants area runs from its header offset to the image end. Verification has kept that
// offset between the header size and the image size, so size - off does not wrap.
std::span<const uint8_t> constants_of(const uint8_t* image) {
  uint16_t size = le::get_u16(image + MH_SIZE);
  uint16_t off = le::get_u16(image + MH_CONSTANTS);
  return {image + off, size_t(size - off)};
}

// A procedure offset must lie past the module header and leave room for the 4-byte procedure
// header. For example, with an image size of 100, offsets 28 through 96 pass.
bool code_offset_ok(uint32_t off, uint32_t size) { return off >= kModuleHeaderSize && off + kProcHeaderSize <= size; }

// Kinds from 128 up carry LK_INFO_BIT. Stripping it maps 166 back to LK_COMMAND, so one switch
// case handles both forms.
uint32_t base_kind(uint16_t kind) { return kind >= 128 ? kind - 128u : kind; }

}  // namespace

// ---- variable slots -----------------------------------------------------------

int32_t var_alloc_global(Interp& in) {
  ModuleState& m = in.modules;
  // When hooks are installed, the variable heap owns the slots; otherwise the plain table in
  // ModuleState is used.
  return m.var_hooks.alloc_global ? m.var_hooks.alloc_global(in) : plain_alloc(m.slots);
}

void var_free_slot(Interp& in, int32_t slot) {
  // Slot 0 and negative codes are ignored. In the plain table, slot 1 (rc) is never freed and
  // out-of-range slots are dropped, so the free list keeps only slots 2 and up.
  if (slot <= 0) return;
  ModuleState& m = in.modules;
  if (m.var_hooks.free_slot) return m.var_hooks.free_slot(in, slot);
  if (size_t(slot) < m.slots.values.size() && slot != 1) m.slots.free_list.push_back(slot);
}

int var_assign_slot(Interp& in, int32_t slot, std::string_view value) {
  ModuleState& m = in.modules;
  if (m.var_hooks.assign) return m.var_hooks.assign(in, slot, value);
  // An unknown slot gives the out-of-space code rather than growing the table; only plain_alloc
  // adds slots.
  if (slot <= 0 || size_t(slot) >= m.slots.values.size()) return ERR_OUT_OF_STRING_SPACE;
  m.slots.values[size_t(slot)].assign(value);
  return 0;
}

std::string var_slot_value(Interp& in, int32_t slot) {
  ModuleState& m = in.modules;
  if (m.var_hooks.value) return m.var_hooks.value(in, slot);
  // An unknown slot reads as the empty string, not as an error.
  if (slot <= 0 || size_t(slot) >= m.slots.values.size()) return {};
  return m.slots.values[size_t(slot)];
}

int32_t var_create_global(Interp& in, std::string_view name, std::optional<std::string_view> value) {
  // The slot is taken before the name is inserted so the entry can record it. Each later failure
  // gives back what the earlier steps took.
  int32_t slot = var_alloc_global(in);
  if (slot < 0) return slot;
  NameEntry image;
  image.flags = NF_GLOBAL;
  // The slot goes in the low 16 bits of data; var_slot_of reads it back as a signed 16-bit value.
  image.data = uint32_t(uint16_t(slot));
  int32_t index = name_insert(in, name, image);
  if (index < 0) {
    // The name was not inserted, so only the slot needs returning.
    var_free_slot(in, slot);
    return index;
  }
  if (value && var_assign_slot(in, slot, *value) != 0) {
    // Once the entry exists, a failed assignment deletes the entry instead of freeing the slot
    // directly. The caller sees the out-of-space code in place of the assign result.
    name_delete(in, uint32_t(index), true);
    return ERR_OUT_OF_STRING_SPACE;
  }
  return index;
}

int32_t var_slot_of(Interp& in, uint32_t index) {
  NameEntry* e = name_entry(in, index);
  // Only global and buffer-local entries hold a slot. Any other entry, or an index with no entry,
  // yields 0, which the slot functions treat as no slot.
  if (!e || !(e->flags & (NF_GLOBAL | NF_BUFLOCAL))) return 0;
  return int16_t(e->data & 0xFFFF);
}

// ---- verification ---------------------------------------------------------------

bool module_string_at(std::span<const uint8_t> area, uint32_t off, std::string_view& out) {
  // The string is a varint length followed by its bytes, and varint_get is given the area end as
  // its limit. The view points into the area, so it is valid only while the area is.
  if (off >= area.size()) return false;
  VarintResult v;
  if (varint_get(&v, area.data() + off, area.data() + area.size()) != 0) return false;
  out = std::string_view(reinterpret_cast<const char*>(v.next), size_t(v.length));
  return true;
}

namespace {

// A linked image's names are indexes into the names table of `names`; an
// image from a module file (no table) names strings of its area.
int verify(std::span<const uint8_t> image, std::span<const uint8_t> strings, const Interp* names) {
  // Without a names table, the image comes from a module file and its names are string offsets.
  // With one, its names are already indexes and its variables already have slots. The checks below
  // branch on this.
  const bool linked = names != nullptr;
  constexpr int bad = ERR_INCORRECT_VERSION;
  // Sizes are stored as u16, so no image above 0xFFFF can be described, and the stored size must
  // match the buffer exactly.
  if (image.size() < kModuleHeaderSize || image.size() > 0xFFFF) return bad;
  const uint8_t* p = image.data();
  uint32_t size = le::get_u16(p + MH_SIZE);
  if (size != image.size()) return bad;
  uint32_t links = le::get_u16(p + MH_LINKS);
  int last = le::get_i16(p + MH_LAST_LINK);
  uint32_t consts = le::get_u16(p + MH_CONSTANTS);
  if (consts < kModuleHeaderSize || consts > size) return bad;
  // The link table is bounds-checked only when it has entries. Its end is links + (last+1)*8
  // because entries 0 to 2 take space too. For example, links 28 and last 4 need at least 68
  // bytes. The 64-bit sum cannot wrap.
  if (last >= int(kFirstLink)) {
    if (links < kModuleHeaderSize || uint64_t(links) + uint64_t(last + 1) * kLinkEntrySize > size) return bad;
  } else if (last < -1) {
    return bad;
  }
  // A zero entry offset means the module has no such entry; any other offset must point at a
  // procedure header inside the image.
  for (uint32_t field : {MH_MAIN, MH_INIT, MH_LOAD}) {
    uint32_t off = le::get_u16(p + field);
    if (off && !code_offset_ok(off, size)) return bad;
  }
  std::span<const uint8_t> constants = image.subspan(consts);
  // A name of the strings area; in a linked image the field is an index.
  auto named = [&](uint16_t off) {
    std::string_view s;
    // Index 0 is not a usable names entry, so a linked name must lie between 1 and the count minus
    // one. An unlinked name must be a non-empty string.
    if (linked) return off >= 1 && int(off) < name_count(*names);
    return module_string_at(strings, off, s) && !s.empty();
  };
  std::string_view s;
  for (int i = int(kFirstLink); i <= last; ++i) {
    LinkEntry l = get_link(p, uint32_t(i));
    uint32_t k = base_kind(l.kind);
    bool info = l.kind >= 128;
    // A template link carries only its type name in the constants area. Its c field is filled at
    // link time, so nothing else is checked.
    if (l.kind <= LK_TEMPLATE_LAST) {
      if (!module_string_at(constants, l.a, s)) return bad;
      continue;
    }
    switch (k) {
      case LK_TABLE:
        if (info || !module_string_at(constants, l.a, s)) return bad;
        break;
      case LK_PROC:
      case LK_COMMAND:
      case LK_PRIVATE_PROC:
      case LK_EXTERN:
        // In a linked image a private procedure's a field is not checked at all. An extern has no
        // code in this module, so it is not given an offset check.
        if (k != LK_PRIVATE_PROC && !named(l.a)) return bad;  // a private procedure keeps no names entry
        if (k == LK_PRIVATE_PROC && !linked && !module_string_at(strings, l.a, s)) return bad;
        if (k != LK_EXTERN && !code_offset_ok(l.c, size)) return bad;
        // Only commands may carry the info bit. In an unlinked image, the info string must lie in
        // the constants area at b.
        if (info && k != LK_COMMAND) return bad;
        if (info && !linked && !module_string_at(constants, l.b, s)) return bad;
        break;
      case LK_GLOBAL:
      case LK_PRIVATE_VAR:
      case LK_BUFLOCAL:
        if (k != LK_PRIVATE_VAR && !named(l.a)) return bad;
        if (k == LK_PRIVATE_VAR && !linked && !module_string_at(strings, l.a, s)) return bad;
        if (info && !linked && !module_string_at(strings, l.b, s)) return bad;
        // Once linked, c holds the variable's slot, which may not exceed kMaxGlobalSlot.
        if (linked && l.c > kMaxGlobalSlot) return bad;
        break;
      case LK_BINDING:
        if (info || !named(l.a)) return bad;
        // b picks one of the table's binding words and must be below kEventBindings; c is the
        // handler's code offset.
        if (l.b >= kEventBindings || !code_offset_ok(l.c, size)) return bad;
        break;
      case 41:
      case 42:
        break;  // nothing is done with these
      default:
        return bad;
    }
  }
  return 0;
}

}  // namespace

int module_verify(std::span<const uint8_t> image, std::span<const uint8_t> strings) {
  return verify(image, strings, nullptr);
}

int module_verify_linked(const Interp& in, std::span<const uint8_t> image) { return verify(image, {}, &in); }

// ---- linking ---------------------------------------------------------------------

namespace {

// What linking changed, so that a failure can put the table back.
struct LinkJournal {
  struct Saved {
    uint32_t index;
    NameEntry entry;
    std::optional<std::string> info;
  };
  struct Word {
    uint32_t table;
    int binding;
    uint32_t old;
  };
  std::vector<Saved> saved;       // existing entries a definition changed
  std::vector<uint32_t> created;  // entries linking inserted
  std::vector<Word> words;        // binding words overwritten

  // Only the first save of an index is kept, so undo restores the entry as it was before this link
  // began. The info string is copied out because a later definition may replace it.
  void save(Interp& in, uint32_t index) {
    for (const Saved& s : saved)
      if (s.index == index) return;
    std::optional<std::string> info;
    if (name_is_valid(in, index) & NF_INFO) info = std::string(name_info(in, index));
    saved.push_back({index, *name_entry(in, index), info});
  }
  // Callers pass false for entries they inserted themselves; existing entries are recorded through
  // save instead.
  void note_new(uint32_t index, bool existed) {
    if (!existed) created.push_back(index);
  }
};

struct LinkContext {
  Interp& in;
  uint8_t* image;
  uint32_t module;
  std::span<const uint8_t> strings;
  std::span<const uint8_t> constants;
  // last_table and last_table_name cache the most recent binding table, so consecutive bindings
  // into one table skip the lookup.
  uint32_t last_table = 0;
  std::string last_table_name;
  LinkJournal journal;
};

std::string_view str(std::span<const uint8_t> area, uint16_t off) {
  std::string_view s;
  module_string_at(area, off, s);  // verified before linking
  return s;
}

// Finds or creates an event table; its index or a negative code.
int32_t table_index(LinkContext& cx, std::string_view name) {
  Interp& in = cx.in;
  // A table that already exists is reused and not journaled; only a newly created one is noted for
  // undo. The form layer is told of each creation attempt, including a negative result.
  uint32_t i = name_find(in, name, NF_EVENT_TABLE);
  if (i) return int32_t(i);
  int32_t made = name_create(in, name, NF_EVENT_TABLE, std::nullopt);
  if (made > 0) cx.journal.note_new(uint32_t(made), false);
  form_event_table_made(in, name, made);
  return made;
}

// Resolves a procedure or command link; the names index or a code.
int32_t resolve_callable(LinkContext& cx, const LinkEntry& l, uint32_t type, bool define) {
  Interp& in = cx.in;
  std::string_view name = str(cx.strings, l.a);
  std::optional<std::string_view> info;
  if (l.kind == LK_COMMAND_INFO) info = str(cx.constants, l.b);
  uint32_t index = name_find(in, name, NF_CALLABLE);
  // A new entry gets the module number in the high 16 bits of data and the code offset in the low
  // 16. An extern inserts its entry without setting data.
  if (!index) {
    NameEntry image;
    image.flags = type;
    if (define) image.data = (cx.module << 16) | l.c;
    int32_t r = name_insert(in, name, image, info);
    if (r > 0) cx.journal.note_new(uint32_t(r), false);
    return r;
  }
  // Redefining an existing name saves it for undo first. It then keeps the entry's other flags
  // while replacing the callable type and the DLL and info bits, and sets the info from this link,
  // which may have none.
  if (define) {
    cx.journal.save(in, index);
    NameEntry* e = name_entry(in, index);
    e->flags = (e->flags & ~(NF_CALLABLE | NF_DLL_FUNC | NF_INFO)) | type;
    e->data = (cx.module << 16) | l.c;
    int r = name_set_info(in, index, info);
    if (r) return r;
  }
  return int32_t(index);
}

int link_one(LinkContext& cx, uint32_t i) {
  Interp& in = cx.in;
  LinkEntry l = get_link(cx.image, i);
  uint32_t k = base_kind(l.kind);
  if (l.kind <= LK_TEMPLATE_LAST) {
    // The template's object type, taken from the kind, is shifted into the flags the lookup
    // matches. c receives the high 16 bits of the result, or 0 when none is found.
    uint32_t h = name_find(in, str(cx.constants, l.a), NF_TEMPLATE | (uint32_t(l.kind) << 11));
    l.c = uint16_t(h >> 16);
    put_link(cx.image, i, l);
    return 0;
  }
  switch (k) {
    case LK_PROC:
    case LK_COMMAND:
    case LK_EXTERN: {
      uint32_t type = k == LK_COMMAND ? NF_COMMAND : NF_PROC;
      int32_t r = resolve_callable(cx, l, type, k != LK_EXTERN);
      if (r < 0) return r;
      // After linking, a holds the names index and b the linking module, in place of the string
      // offset.
      l.a = uint16_t(r);
      l.b = uint16_t(cx.module);
      break;
    }
    case LK_GLOBAL: {
      std::string_view name = str(cx.strings, l.a);
      // An existing global is shared and keeps its value. The init value at b is used only when
      // this link creates the variable.
      uint32_t index = name_find(in, name, NF_GLOBAL);
      if (!index) {
        std::optional<std::string_view> init;
        if (l.kind == LK_GLOBAL_INIT) init = str(cx.strings, l.b);
        int32_t r = var_create_global(cx.in, name, init);
        if (r < 0) return r;
        index = uint32_t(r);
        cx.journal.note_new(index, false);
      }
      l.a = uint16_t(index);
      l.c = uint16_t(var_slot_of(in, index));
      break;
    }
    case LK_TABLE: {
      int32_t r = table_index(cx, str(cx.constants, l.a));
      if (r < 0) return r;
      l.c = uint16_t(r);
      break;
    }
    case LK_PRIVATE_VAR: {
      int32_t slot = var_alloc_global(cx.in);
      if (slot < 0) return slot;
      l.c = uint16_t(slot);
      // The slot is written into the image before the value is assigned. If the assignment then
      // fails, the link already names the slot, and mod_unlink in undo_link frees it.
      put_link(cx.image, i, l);
      if (l.kind == LK_PRIVATE_VAR_INIT && var_assign_slot(cx.in, slot, str(cx.strings, l.b)) != 0)
        return ERR_OUT_OF_STRING_SPACE;
      return 0;
    }
    case LK_PRIVATE_PROC:
      // A private procedure keeps no names entry; its link just records the owning module in b.
      l.b = uint16_t(cx.module);
      break;
    case LK_BUFLOCAL: {
      std::string_view name = str(cx.strings, l.a);
      std::optional<std::string_view> def;
      if (l.kind == LK_BUFLOCAL_INIT) def = str(cx.strings, l.b);
      // A buffer-local that exists already keeps its slot. Only its default is replaced, after the
      // entry is saved for undo.
      uint32_t index = name_find(in, name, NF_BUFLOCAL);
      if (!index) {
        int32_t slot = var_alloc_global(cx.in);
        if (slot < 0) return slot;
        NameEntry image;
        image.flags = NF_BUFLOCAL;
        image.data = uint16_t(slot);
        int32_t r = name_insert(in, name, image, def);
        if (r < 0) {
          var_free_slot(cx.in, slot);
          return r;
        }
        index = uint32_t(r);
        cx.journal.note_new(index, false);
        if (def && var_assign_slot(cx.in, slot, *def) != 0) return ERR_OUT_OF_STRING_SPACE;
        // Every buffer gets the new variable, with the default value or an empty one when none is
        // given.
        const std::string_view value = def.value_or(std::string_view{});
        buf_add_local_var_all(cx.in.text, int32_t(index), value.data(), int32_t(value.size()));
      } else if (def) {
        cx.journal.save(in, index);
        int r = name_set_info(in, index, def);
        if (r) return r;
      }
      l.a = uint16_t(index);
      l.c = uint16_t(var_slot_of(in, index));
      break;
    }
    case LK_BINDING: {
      std::string_view name = str(cx.strings, l.a);
      uint32_t table = 0;
      // name_is_valid guards the cached table against having been deleted since it was cached.
      if (cx.last_table && name_is_valid(in, cx.last_table) && name_equal(cx.last_table_name, name, 0)) {
        table = cx.last_table;
      } else {
        int32_t r = table_index(cx, name);
        if (r < 0) return r;
        table = uint32_t(r);
        cx.last_table = table;
        cx.last_table_name.assign(name);
      }
      // The table's data block is loaded before writing. Binding words are 4 bytes each after a
      // 4-byte prefix, so binding b sits at offset 4 + 4*b.
      int r = name_load_data(in, table);
      if (r) return r;
      uint8_t* block = name_block(in, table);
      uint32_t word = (cx.module << 16) | l.c;
      uint8_t* w = block + 4 + 4 * l.b;
      // Only a changed word is journaled and pinned, so rebinding the same handler leaves nothing
      // to undo. The word packs the module above the code offset; for example, module 5 at offset
      // 0x40 gives 0x00050040.
      if (le::get_u32(w) != word) {
        cx.journal.words.push_back({table, l.b, le::get_u32(w)});
        le::put_u32(w, word);
        name_pin_data(in, table);
      }
      l.a = uint16_t(table);
      templates_table_bound(in, table, name);
      break;
    }
    default:
      return 0;
  }
  put_link(cx.image, i, l);
  return 0;
}

// Puts the names table back as it was before a failed link: the module's
// definitions and bindings go, the entries they replaced come back, and
// what linking created is deleted again.
void undo_link(Interp& in, uint32_t module, const LinkJournal& j) {
  // mod_unlink first detaches callables and bindings that point at this module and frees its
  // private slots. Then the journaled words, saved entries and created entries are each restored
  // newest first.
  mod_unlink(in, module);
  for (auto w = j.words.rbegin(); w != j.words.rend(); ++w) {
    // A table that has since lost its table flag, or whose data will not load, is skipped.
    if (!(name_is_valid(in, w->table) & NF_EVENT_TABLE) || name_load_data(in, w->table) != 0) continue;
    le::put_u32(name_block(in, w->table) + 4 + 4 * w->binding, w->old);
    name_pin_data(in, w->table);
  }
  for (auto s = j.saved.rbegin(); s != j.saved.rend(); ++s) {
    NameEntry* e = name_entry(in, s->index);
    if (!e) continue;
    // The info is restored first. The NF_INFO bit is then taken from the entry as name_set_info
    // left it, and the other flags and data come from the saved copy.
    name_set_info(in, s->index, s->info);
    uint32_t info_bit = e->flags & NF_INFO;
    e->flags = (s->entry.flags & ~NF_INFO) | info_bit;
    e->data = s->entry.data;
  }
  for (auto c = j.created.rbegin(); c != j.created.rend(); ++c) name_delete(in, *c, true);
  // The module's own entry goes last, after everything that referred to it.
  name_delete(in, module, true);
}

}  // namespace

int32_t mod_link(Interp& in, uint8_t* image, std::string_view file_name, std::span<const uint8_t> strings,
                 bool startup) {
  // Only the part after the last slash names the module, so /a/m.ex and /b/m.ex share one name.
  size_t slash = file_name.rfind('/');
  std::string_view base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  uint32_t size = le::get_u16(image + MH_SIZE);
  NameEntry entry;
  entry.flags = NF_MODULE;
  int32_t index = name_insert(in, base, entry);
  if (index < 0) {
    // The image has not been registered with the cache yet, so it is freed here.
    name_data_block_free(image);
    return index;
  }
  // The module is registered locked, with flags recording a startup load and whether it has init
  // and main entries.
  uint32_t state = NS_LOCKED;
  if (startup) state |= NS_STARTUP;
  if (le::get_u16(image + MH_INIT)) state |= NS_HAS_INIT;
  if (le::get_u16(image + MH_MAIN)) state |= NS_HAS_MAIN;
  cache_register(in, uint32_t(index), image, 0, size, 0, state);
  // The run-time header fields are reset so no values from the file survive. MH_INDEX records the
  // module's own names index.
  le::put_u16(image + MH_PENDING, 0);
  le::put_u32(image + MH_NEXT, 0);
  le::put_u32(image + MH_FILE, 0);
  le::put_u16(image + MH_INDEX, uint16_t(index));
  LinkContext cx{in, image, uint32_t(index), strings, constants_of(image), 0, {}, {}};
  // Links are resolved in order. At the first negative result, everything done so far is undone
  // and that code is returned.
  for (int i = int(kFirstLink); i <= last_link(image); ++i) {
    int r = link_one(cx, uint32_t(i));
    if (r < 0) {
      undo_link(in, uint32_t(index), cx.journal);
      return r;
    }
  }
  return index;
}

int32_t mod_find(Interp& in, std::string_view file_name) {
  // The lookup uses the base name mod_link inserted; a result of 0 means no such module is loaded.
  uint32_t i = name_find(in, file_name, NF_MODULE);
  return i ? int32_t(i) : ERR_FILE_NOT_FOUND;
}

void mod_unlink(Interp& in, uint32_t index) {
  NameEntry* me = name_entry(in, index);
  if (!me || !(me->flags & NF_MODULE)) return;
  // A callable whose data's high half is this module loses its definition (data 0) but keeps its
  // names entry. DLL functions are left alone.
  for (int i = 1; i < name_count(in); ++i) {
    NameEntry* e = name_entry(in, uint32_t(i));
    if (e && (e->flags & NF_CALLABLE) && !(e->flags & NF_DLL_FUNC) && (e->data >> 16) == index) e->data = 0;
  }
  // Without the image, the private slots and bindings cannot be found, so they are left as they
  // are.
  if (name_load_data(in, index) != 0) return;
  uint8_t* image = name_block(in, index);
  for (int i = int(kFirstLink); i <= last_link(image); ++i) {
    LinkEntry l = get_link(image, uint32_t(i));
    uint32_t k = base_kind(l.kind);
    if (l.kind > LK_TEMPLATE_LAST && k == LK_PRIVATE_VAR) {
      var_free_slot(in, l.c);
    } else if (l.kind == LK_BINDING && name_is_valid(in, l.a) & NF_EVENT_TABLE) {
      if (name_load_data(in, l.a) != 0) continue;
      uint8_t* w = name_block(in, l.a) + 4 + 4 * l.b;
      image = name_block(in, index);  // loading may have moved nothing, but refetch
      // A binding word is cleared only if it still holds this module's handler, so a later module
      // that rebound that binding keeps its word.
      if (le::get_u32(w) == ((index << 16) | l.c)) {
        le::put_u32(w, 0);
        name_pin_data(in, l.a);
      }
    }
  }
}

bool mod_can_unload(Interp& in, uint32_t index) {
  // A module with a queued replacement stays. Otherwise the cache's in-use hook decides; with no
  // hook, the module may go.
  for (const PendingReplacement& p : in.modules.pending)
    if (p.module_index == index) return false;
  const CodeCache& c = in.names.cache;
  return !(c.module_in_use && c.module_in_use(in, index));
}

ErrorResult mod_unload(Interp& in, uint32_t index, bool replace, std::string_view file_name) {
  std::vector<PendingReplacement>& pending = in.modules.pending;
  if (!(name_is_valid(in, index) & NF_MODULE)) return ERR_FILE_NOT_FOUND;
  int r = name_load_data(in, index);
  if (r) return r;
  if (replace) {
    // A second replacement request for a module is ignored and succeeds, keeping the first file
    // name. MH_PENDING marks the image with its own index.
    for (const PendingReplacement& p : pending)
      if (p.module_index == index) return 0;  // the first request holds
    pending.push_back({index, std::string(file_name)});
    le::put_u16(name_block(in, index) + MH_PENDING, uint16_t(index));
    return 0;
  }
  if (!mod_can_unload(in, index)) return ERR_CANT_REMOVE_MODULE;
  mod_unlink(in, index);
  name_delete(in, index, true);
  return 0;
}

bool mod_link_refers(Interp& in, uint32_t index) {
  for (int m = 1; m < name_count(in); ++m) {
    if (!(name_is_valid(in, uint32_t(m)) & NF_MODULE)) continue;
    // A module whose data cannot load is not searched.
    if (name_load_data(in, uint32_t(m)) != 0) continue;
    const uint8_t* image = name_block(in, uint32_t(m));
    for (int i = int(kFirstLink); i <= last_link(image); ++i) {
      LinkEntry l = get_link(image, uint32_t(i));
      if (l.kind == LK_EXTERN && l.a == index) return true;
    }
  }
  return false;
}

void mod_unresolve_template(Interp& in, uint32_t index) {
  for (int m = 1; m < name_count(in); ++m) {
    if (!(name_is_valid(in, uint32_t(m)) & NF_MODULE)) continue;
    uint8_t* image = name_block(in, uint32_t(m));  // a module on disk is linked again when it loads
    if (!image) continue;
    bool changed = false;
    for (int i = int(kFirstLink); i <= last_link(image); ++i) {
      LinkEntry l = get_link(image, uint32_t(i));
      // Template links hold the resolved template in c. Each image is pinned only when one of its
      // links changed.
      if (l.kind <= LK_TEMPLATE_LAST && l.c == index) {
        l.c = 0;
        put_link(image, uint32_t(i), l);
        changed = true;
      }
    }
    if (changed) name_pin_data(in, uint32_t(m));
  }
}

std::vector<PendingReplacement>& mod_pending(Interp& in) { return in.modules.pending; }

void mod_set_extensions(Interp& in, std::string_view source_ext, std::string_view compiled_ext) {
  in.modules.source_ext.assign(source_ext);
  in.modules.compiled_ext.assign(compiled_ext);
}
const std::string& mod_source_ext(const Interp& in) { return in.modules.source_ext; }
const std::string& mod_compiled_ext(const Interp& in) { return in.modules.compiled_ext; }

ErrorResult mod_load_file(Interp& in, std::string_view name, uint32_t* index, bool* module_file, bool check_loaded) {
  std::string abs(name);
  // A relative name is made absolute from the current directory; if getcwd fails, the name is
  // passed on as given.
  if (!abs.empty() && abs[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) abs = std::string(cwd) + "/" + abs;
  }
  if (check_loaded) {
    size_t slash = abs.rfind('/');
    // With no slash, rfind gives npos and npos + 1 is 0, so the whole name is looked up.
    if (mod_find(in, std::string_view(abs).substr(slash + 1)) > 0) return ERR_MODULE_ALREADY_LOADED;
  }
  return state_read(in, abs, index, module_file);
}

// ---- compile check ------------------------------------------------------------

namespace {

// Only a dot after the last slash counts as an extension, so "d.v/f" gains the extension rather
// than being cut at ".v". For example, ("a/b.e", ".ex") gives "a/b.ex".
std::string replace_ext(std::string_view name, std::string_view ext) {
  size_t slash = name.rfind('/');
  size_t dot = name.rfind('.');
  std::string out(name);
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) out.resize(dot);
  out += ext;
  return out;
}

bool older(const struct stat& a, const struct stat& b) {
  // Modification times are compared to the nanosecond: seconds first, then nanoseconds when the
  // seconds are equal.
  if (a.st_mtim.tv_sec != b.st_mtim.tv_sec) return a.st_mtim.tv_sec < b.st_mtim.tv_sec;
  return a.st_mtim.tv_nsec < b.st_mtim.tv_nsec;
}

// zozu along ZORVEXPATH, then PATH: only their absolute entries, as for
// every program the editor starts.
std::string find_program(const std::string& prog) {
  // A name holding a slash is used as given; otherwise ZORVEXPATH is searched before PATH.
  if (prog.find('/') != std::string::npos) return prog;
  if (std::string found = program_along(prog, os_env_get("ZORVEXPATH")); !found.empty()) return found;
  return os_find_program(prog);
}

}  // namespace

int mod_run_compiler_default(const std::vector<std::string>& argv_in) {
  // The arguments are copied so execv can be given non-const pointers into them; the pointer list
  // ends in the null that execv requires.
  std::vector<std::string> args = argv_in;
  if (args.empty()) return ERR_FILE_NOT_FOUND;
  std::string prog = find_program(args[0]);
  if (prog.empty()) return ERR_FILE_NOT_FOUND;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -32;
  if (pid == 0) {
    execv(prog.c_str(), argv.data());
    // _exit skips the parent's exit handlers and buffered output in the child. 127 is the status
    // when exec fails.
    _exit(127);
  }
  return os_wait_child(pid);
}

ErrorResult mod_compile_if_needed(const Interp& in, std::string_view name, bool force,
                                  std::optional<std::string_view> source_ext) {
  std::string source = source_ext ? replace_ext(name, *source_ext) : std::string(name);
  // A source name ending in x or X is never compiled; 0 is returned at once.
  if (!source.empty() && (source.back() == 'x' || source.back() == 'X')) return 0;
  struct stat src, out;
  if (stat(source.c_str(), &src) != 0) return os_errno_code(errno, ERR_FILE_NOT_FOUND);
  std::string compiled = replace_ext(source, in.modules.compiled_ext);
  bool missing = stat(compiled.c_str(), &out) != 0;
  // Compiling runs when forced, when the compiled file is missing, or when it is strictly older
  // than the source. Equal times count as up to date.
  if (!force && !missing && !older(out, src)) return 0;
  // An argument list, not a line to split: a source name holding quotes or
  // blanks stays one name.
  return in.modules.run_compiler({"zozu", "-q", "-w", source});
}

std::string mod_failure_text(const Interp& in, std::string_view file, int32_t code) {
  std::string text(file);
  text += ": ";
  // For a version error, the state reader's description of the damage goes between the file name
  // and the message text.
  if (code == ERR_INCORRECT_VERSION && !in.state_file.damage.empty()) text += in.state_file.damage + ": ";
  text += msg_text(in.text.base.msg, code);
  return text;
}

ErrorResult mod_load_and_init(Interp& in, std::string_view name, uint32_t* index,
                              std::optional<std::string_view> source_ext) {
  bool module_file = false;
  int r = mod_load_file(in, name, index, &module_file, false);
  // Only a version error leads to the one forced recompile, and only when a source extension is
  // given. A failed compile keeps the version error.
  if (r == ERR_INCORRECT_VERSION && source_ext) {
    if (mod_compile_if_needed(in, name, true, source_ext) != 0) return ERR_INCORRECT_VERSION;
    r = mod_load_file(in, name, index, &module_file, false);
  }
  if (r) return r;
  const auto call_entry = in.modules.call_entry;
  // Without an entry hook, the module stays loaded but no entry runs.
  if (!call_entry) return 0;
  uint8_t* image = name_block(in, *index);
  uint16_t load = image ? le::get_u16(image + MH_LOAD) : 0;
  uint16_t init = image ? le::get_u16(image + MH_INIT) : 0;
  // The load entry runs with no argument, then the init entry with "L"; init is skipped when load
  // fails. Either failure unloads the module at once rather than queuing it.
  if ((load && call_entry(in, *index, load, std::nullopt) != 0) ||
      (init && call_entry(in, *index, init, std::string_view("L")) != 0)) {
    (void)mod_unload(in, *index, false, {});  // the failed start is the error to report
    return -3010;
  }
  return 0;
}
