// Form templates in the names table (see templates.h).
#include "forms/templates.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "base/filename.h"
#include "base/le.h"
#include "base/lstr.h"
#include "base/messages.h"
#include "forms/forms_state.h"
#include "forms/objects.h"
#include "forms/picture.h"
#include "forms/prop_dispatch.h"
#include "forms/prop_table.h"
#include "forms/routing.h"
#include "macro/code_cache.h"
#include "macro/interpreter.h"
#include "macro/module.h"
#include "macro/module_build.h"
#include "macro/name_pool.h"
#include "macro/names.h"
#include "macro/state.h"
#include "macro/templates_port.h"
#include "text/text_state.h"

namespace {

// A stored check is good only while the block address, its size and the names-table generation all
// match what was recorded. A reload, a resize or a generation change makes the next access check
// the block again. An index past the vector counts as unchecked.
bool is_checked(const FormsState& fs, uint32_t index, const uint8_t* block, uint32_t size) {
  const std::vector<TemplateCheck>& checked = fs.template_checks;
  if (index >= checked.size()) return false;
  const TemplateCheck& c = checked[index];
  return c.block == block && c.size == size && c.generation == name_table_generation();
}

// Grows with 32 spare slots, so that a run of rising indexes does not resize on each call. For
// example, index 5 on an empty vector gives 37 slots.
void set_checked(FormsState& fs, uint32_t index, const uint8_t* block, uint32_t size) {
  std::vector<TemplateCheck>& checked = fs.template_checks;
  if (index >= checked.size()) checked.resize(index + 32);
  checked[index] = {block, size, name_table_generation()};
}

// The bool only selects this overload. The slot is cleared so that the next block_of checks the
// block again. An index past the vector is left alone, since it is already unchecked.
void set_checked(FormsState& fs, uint32_t index, bool) {
  std::vector<TemplateCheck>& checked = fs.template_checks;
  if (index < checked.size()) checked[index] = {};
}

// A record under a menu or menu item may only be a menu or menu item. Under any other parent, any
// type from kObjText to kObjSpin is allowed.
bool valid_record_type(uint32_t parent_type, uint32_t type) {
  if (parent_type == kObjMenu || parent_type == kObjMenuItem) return type == kObjMenu || type == kObjMenuItem;
  return type >= kObjText && type <= kObjSpin;
}

// Integer division drops a trailing partial record.
uint32_t record_count_of(size_t bytes) { return static_cast<uint32_t>(bytes / kTemplateRecordSize); }

// String handles of a record must be live pool handles that no names entry
// and no other record owns: a damaged block could otherwise make a later
// release free a name's text.
bool strings_owned(Interp& in, std::span<const uint8_t> block) {
  // Collects every handle the names table owns: name_id and info_id of each entry whose flags are
  // set. The walk starts at 1 because index 0 is never an entry.
  std::unordered_set<uint16_t> seen;
  for (int i = 1; i < name_count(in); ++i) {
    const NameEntry* e = name_entry(in, static_cast<uint32_t>(i));
    if (!e || !e->flags) continue;
    seen.insert(e->name_id);
    if (e->info_id) seen.insert(e->info_id);
  }
  // Record handles go into the same set, so a handle repeated within one record or across records
  // fails the second insert.
  const uint32_t n = record_count_of(block.size());
  for (uint32_t r = 0; r < n; ++r) {
    PropertyBlock b;
    tpl_decode(block.data() + size_t{r} * kTemplateRecordSize, &b);
    if (b.type == 0) continue;
    for (uint32_t id : kTemplateStringProps) {
      if (!tpl_is_string_prop(b.type, id)) continue;
      const uint16_t h = static_cast<uint16_t>(prop_get_field(b, id));
      if (h == 0) continue;
      // Handle 0 means no string and was skipped above. Any other handle must be live in the pool
      // and seen for the first time.
      if (!namepool::live(in.names.pool, h) || !seen.insert(h).second) return false;
    }
  }
  return true;
}

// The block and its size, resident and checked; null when it cannot be
// loaded or is damaged (*err says which).
uint8_t* block_of(Interp& in, uint32_t index, uint32_t* size, int32_t* err = nullptr) {
  // dummy lets callers that do not want the error code omit err.
  int32_t dummy = 0;
  int32_t& e = err ? *err : dummy;
  if (!tpl_is_template(in, index)) {
    e = ERR_INVALID_ARGUMENT;
    return nullptr;
  }
  // Any non-zero load result is passed through unchanged in *err.
  if (const int r = name_load_data(in, index); r != 0) {
    e = r;
    return nullptr;
  }
  const NameEntry* entry = name_entry(in, index);
  uint8_t* p = name_block(in, index);
  if (!entry || !p) {
    e = ERR_READING_FILE;
    return nullptr;
  }
  *size = entry->size;
  // The whole-block check runs once per block, size and generation. strings_owned scans every
  // names entry, so running it on every read would be costly.
  if (!is_checked(forms_of(in), index, p, entry->size)) {
    const std::span<const uint8_t> block(p, entry->size);
    // The tree structure is checked before string ownership, and either failure reports
    // ERR_INCORRECT_VERSION.
    if (tpl_check_records(block) != 0 || !strings_owned(in, block)) {
      e = ERR_INCORRECT_VERSION;
      return nullptr;
    }
    set_checked(forms_of(in), index, p, entry->size);
  }
  e = 0;
  return p;
}

// A varint-counted string at a 1-based offset of a module strings area.
bool module_string(std::span<const uint8_t> strings, uint32_t off, std::string_view* out) {
  // Offsets are 1-based so that 0 can mean no string, which yields an empty view and success.
  // Offset 1 reads the string at byte 0.
  if (off == 0) {
    *out = {};
    return true;
  }
  return module_string_at(strings, off - 1, *out);
}

// Case is ignored, and '_' and '-' count as the same character. For example, "My_Form.ok" starts
// with "my-form.".
bool has_prefix_nocase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char a = s[i], b = prefix[i];
    if (a == '_') a = '-';
    if (b == '_') b = '-';
    if (std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(b))) return false;
  }
  return true;
}

// Event tables of a form: the one named after it and those named the form's
// name, "." and a control's name.
template <class Fn>
void form_tables_apply(Interp& in, std::string_view form, Fn fn) {
  std::string dotted(form);
  dotted += '.';
  for (int i = 1; i < name_count(in); ++i) {
    // Only names-table entries flagged as event tables are considered.
    if (!(name_is_valid(in, static_cast<uint32_t>(i)) & NF_EVENT_TABLE)) continue;
    const std::string_view n = name_text(in, static_cast<uint32_t>(i));
    // Matches the form's own table through name_equal, or a longer name beginning "form.". The
    // size test needs at least one character after the dot, so a name that is just "form." never
    // matches.
    if (name_equal(n, form, 0) || (n.size() > dotted.size() && has_prefix_nocase(n, dotted)))
      fn(static_cast<uint32_t>(i));
  }
}

// The event table named after a record (the form's name, or the form's
// name, "." and the record's), 0 when none.
uint32_t table_named_after(Interp& in, std::string_view form, const PropertyBlock& b, bool is_form) {
  // Record 0, the form, uses the form's own name as the table name.
  if (is_form) return name_find(in, form, NF_EVENT_TABLE);
  const std::string_view control = tpl_string(in, b, kTplName);
  // An unnamed control has no table named after it.
  if (control.empty()) return 0;
  std::string n(form);
  n += '.';
  n += control;
  return name_find(in, n, NF_EVENT_TABLE);
}

// Looks the table up first. A new table is attached at once to live objects named like it, so open
// forms see it. Either way its data is loaded before *out is set.
int32_t find_or_create_table(Interp& in, std::string_view name, uint32_t* out) {
  uint32_t t = name_find(in, name, NF_EVENT_TABLE);
  if (!t) {
    const int32_t r = name_create(in, name, NF_EVENT_TABLE, std::nullopt);
    if (r < 0) return r;
    t = static_cast<uint32_t>(r);
    obj_attach_event_table(in.text, name, r);
  }
  if (const int r = name_load_data(in, t); r != 0) return r;
  *out = t;
  return 0;
}

// Each string property that the record's type owns is dropped from the pool. Its field is set to 0
// so that the record no longer names the handle.
void release_record_strings(Interp& in, PropertyBlock& b) {
  for (uint32_t id : kTemplateStringProps) {
    if (!tpl_is_string_prop(b.type, id)) continue;
    namepool::drop(in.names.pool, static_cast<uint16_t>(prop_get_field(b, id)));
    prop_set_field(b, id, 0);
  }
}

void release_all(Interp& in, std::vector<PropertyBlock>& records) {
  for (PropertyBlock& b : records) release_record_strings(in, b);
}

}  // namespace

// ---- what the names table asks of templates (macro/templates_port.h) ----

int templates_control_type(Interp& in, uint32_t index, uint32_t control) {
  // Returns -1 for an unreadable record or a free one (type 0).
  PropertyBlock b;
  if (!tpl_read(in, index, control, &b) || b.type == 0) return -1;
  return b.type;
}

int templates_find_control(Interp& in, uint32_t index, std::string_view name) {
  return tpl_find_control(in, index, name);
}

// An unreadable record gives an empty name.
std::string templates_control_name(Interp& in, uint32_t index, uint32_t control) {
  PropertyBlock b;
  if (!tpl_read(in, index, control, &b)) return {};
  return std::string(tpl_string(in, b, kTplName));
}

// The form's name is copied before anything is released. Next come, in order, the entry's record
// strings, the check cache, module references, and last the event tables named after the form.
void templates_release(Interp& in, uint32_t index) {
  const std::string form(name_text(in, index));
  tpl_release_strings(in, index);
  set_checked(forms_of(in), index, false);
  mod_unresolve_template(in, index);
  if (!form.empty()) {
    std::vector<uint32_t> tables;
    // Tables are gathered first and deleted afterwards, so no entry is deleted while
    // form_tables_apply is still walking the names table.
    form_tables_apply(in, form, [&](uint32_t t) { tables.push_back(t); });
    for (uint32_t t : tables) name_delete(in, t, true);
  }
}

// Scans every readable template for a live record whose picture property equals index. It stops at
// the first match, and templates that cannot be read are skipped.
bool templates_picture_in_use(Interp& in, uint32_t index) {
  for (int i = 1; i < name_count(in); ++i) {
    std::vector<PropertyBlock> recs;
    if (!tpl_is_template(in, static_cast<uint32_t>(i)) || !tpl_read_all(in, static_cast<uint32_t>(i), &recs)) continue;
    for (const PropertyBlock& b : recs)
      if (b.type != 0 && prop_get_field(b, kTplPicture) == index) return true;
  }
  return false;
}

// A deleted event table or picture leaves no record naming it: the index
// would otherwise come to name whatever entry takes it next.
void templates_entry_deleted(Interp& in, uint32_t index, uint32_t flags) {
  // Records refer only to event tables and pictures, so deleting any other kind needs no scan.
  if (!(flags & (NF_EVENT_TABLE | NF_PICTURE))) return;
  for (int i = 1; i < name_count(in); ++i) {
    const uint32_t t = static_cast<uint32_t>(i);
    std::vector<PropertyBlock> recs;
    // The deleted entry itself is skipped even when it is a template.
    if (t == index || !tpl_is_template(in, t) || !tpl_read_all(in, t, &recs)) continue;
    for (uint32_t r = 0; r < recs.size(); ++r) {
      PropertyBlock& b = recs[r];
      if (b.type == 0) continue;
      bool changed = false;
      for (uint32_t id : {kTplEventTable, kTplEventTable2, kTplPicture}) {
        // The picture property is cleared only when a picture was deleted, and the table
        // properties only when a table was. For example, deleting picture 12 leaves a table
        // property of 12 untouched.
        const bool kind_matches = (id == kTplPicture) == ((flags & NF_PICTURE) != 0);
        if (kind_matches && prop_get_field(b, id) == index) {
          prop_set_field(b, id, 0);
          changed = true;
        }
      }
      // Only records that actually changed are written back.
      if (changed) tpl_write(in, t, r, b);
    }
  }
}

// A module bound keys in the table named after a template: the form's
// record 0 takes the table.
void templates_table_bound(Interp& in, uint32_t table, std::string_view table_name) {
  // A template handle carries the index in its high 16 bits. A handle with non-zero low bits is
  // not a plain template handle and is ignored.
  const uint32_t h = name_find(in, table_name, NF_TEMPLATE);
  if (!h || (h & 0xFFFF)) return;
  PropertyBlock b;
  if (!tpl_read(in, h >> 16, 0, &b)) return;
  // A record that already names this table is not written again.
  if (prop_get_field(b, kTplEventTable) == table) return;
  prop_set_field(b, kTplEventTable, table);
  tpl_write(in, h >> 16, 0, b);
}

int32_t templates_create_object(Interp& in, std::string_view name, uint32_t flags, std::optional<std::string_view> info,
                                uint32_t source) {
  // Exactly one kind bit must be set: kinds & (kinds - 1) is zero only for a single bit. For
  // example, NF_PROC together with NF_TEMPLATE is refused.
  const uint32_t kinds = flags & (NF_PROC | NF_COMMAND | NF_EVENT_TABLE | NF_PICTURE | NF_TEMPLATE);
  if (name.empty() || kinds == 0 || (kinds & (kinds - 1))) return ERR_INVALID_ARGUMENT;
  // A picture is read from a file named by name. Info is attached only when that yields a positive
  // index.
  if (flags & NF_PICTURE) {
    const int32_t r = tpl_picture_from_file(in, name);
    if (r > 0 && info && !info->empty()) name_set_info(in, static_cast<uint32_t>(r), info);
    return r;
  }
  // Bits 11 to 15 of the flags carry the object type. source is a template handle to copy from, or
  // 0 for a default record.
  return tpl_create_named(in, name, std::nullopt, (flags >> 11) & 0x1F, source, info);
}

int templates_store_module(Interp& in, std::span<const uint8_t> form) {
  // A successful store returns a handle, which is collapsed to 0 here.
  const int32_t r = tpl_store_module(in, form);
  return r < 0 ? r : 0;
}

void templates_picture_release(Interp& in, uint32_t index) { ctl_picture_release(forms_of(in), index); }

// ---- records ----

bool tpl_is_string_prop(uint32_t type, uint32_t id) {
  // A free record, a type out of range, or an id missing from kTemplateStringProps owns no string.
  if (type == 0 || type >= kObjTypeCount ||
      std::find(kTemplateStringProps.begin(), kTemplateStringProps.end(), id) == kTemplateStringProps.end())
    return false;  // a free record owns nothing
  // Font name and text are freed with every object, as objects free them;
  // menu records keep other strings in those words (categories in text's).
  if ((id == 30 || id == 52) && type != kObjMenu && type != kObjMenuItem) return true;
  return (prop_record(id).type_mask & obj_type_bit(type)) != 0;
}

// Record layout: four little-endian u16 links (type, next, child, link3) at bytes 0 to 7, then
// kPropWords u32 words from byte 8. tpl_encode below is its exact inverse.
void tpl_decode(const uint8_t* p, PropertyBlock* b) {
  b->type = le::get_u16(p);
  b->next = le::get_u16(p + 2);
  b->child = le::get_u16(p + 4);
  b->link3 = le::get_u16(p + 6);
  for (int i = 0; i < kPropWords; ++i) b->words[i] = le::get_u32(p + 8 + 4 * i);
}

void tpl_encode(const PropertyBlock& b, uint8_t* p) {
  le::put_u16(p, b.type);
  le::put_u16(p + 2, b.next);
  le::put_u16(p + 4, b.child);
  le::put_u16(p + 6, b.link3);
  for (int i = 0; i < kPropWords; ++i) le::put_u32(p + 8 + 4 * i, b.words[i]);
}

// Walks every child ring reachable from record 0. Each index must be in range and reached only
// once, and its type must suit its parent. Records never reached, such as free ones, are not
// examined.
int32_t tpl_check_records(std::span<const uint8_t> block) {
  constexpr int32_t bad = ERR_INCORRECT_VERSION;
  if (block.empty() || block.size() % kTemplateRecordSize != 0) return bad;
  const uint64_t n = block.size() / kTemplateRecordSize;
  // The count is held in 64 bits and capped at kTemplateMaxRecords before any index is formed from
  // it.
  if (n > kTemplateMaxRecords) return bad;
  auto type_of = [&](uint32_t r) { return le::get_u16(block.data() + size_t{r} * kTemplateRecordSize); };
  auto next_of = [&](uint32_t r) { return le::get_u16(block.data() + size_t{r} * kTemplateRecordSize + 2); };
  auto child_of = [&](uint32_t r) { return le::get_u16(block.data() + size_t{r} * kTemplateRecordSize + 4); };
  const uint32_t top = type_of(0);
  if (top < kObjForm || top > kObjMenuItem) return bad;
  std::vector<uint8_t> seen(n, 0);
  // Record 0 starts as seen, so no child ring can lead back to the root.
  seen[0] = 1;
  // Parents whose rings are still to walk; each record is pushed once at most.
  std::vector<uint32_t> todo{0};
  while (!todo.empty()) {
    const uint32_t parent = todo.back();
    todo.pop_back();
    const uint32_t first = child_of(parent);
    if (first == 0) continue;
    uint32_t r = first;
    do {
      // The seen test also ends a ring that loops into its own middle. For example, 1→2→2 fails at
      // the second visit of 2, while 1→2→1 closes normally.
      if (r >= n || seen[r] || !valid_record_type(type_of(parent), type_of(r))) return bad;
      seen[r] = 1;
      todo.push_back(r);
      r = next_of(r);
    } while (r != first);
  }
  return 0;
}

// Index 0 is never a template.
bool tpl_is_template(Interp& in, uint32_t index) { return index > 0 && (name_is_valid(in, index) & NF_TEMPLATE) != 0; }

// Loads and checks the template only for its error code, which is 0 when the block is usable.
int32_t tpl_load(Interp& in, uint32_t index) {
  uint32_t size = 0;
  int32_t err = 0;
  block_of(in, index, &size, &err);
  return err;
}

// Any load or check failure reads as zero records.
uint32_t tpl_record_count(Interp& in, uint32_t index) {
  uint32_t size = 0;
  return block_of(in, index, &size) ? record_count_of(size) : 0;
}

// block_of loads and checks the block first. A control index past the last record gives false.
bool tpl_read(Interp& in, uint32_t index, uint32_t control, PropertyBlock* out) {
  uint32_t size = 0;
  const uint8_t* p = block_of(in, index, &size);
  if (!p || control >= record_count_of(size)) return false;
  tpl_decode(p + size_t{control} * kTemplateRecordSize, out);
  return true;
}

// Free records are decoded too, so out->size() always equals the record count.
bool tpl_read_all(Interp& in, uint32_t index, std::vector<PropertyBlock>* out) {
  uint32_t size = 0;
  const uint8_t* p = block_of(in, index, &size);
  if (!p) return false;
  out->resize(record_count_of(size));
  for (size_t r = 0; r < out->size(); ++r) tpl_decode(p + r * kTemplateRecordSize, &(*out)[r]);
  return true;
}

// The written record is not checked here. The cached check still matches the same address and
// size, so the tree is not checked again later either.
bool tpl_write(Interp& in, uint32_t index, uint32_t control, const PropertyBlock& b) {
  uint32_t size = 0;
  uint8_t* p = block_of(in, index, &size);
  if (!p || control >= record_count_of(size)) return false;
  // Links written here are our own: editors of templates (menu resources)
  // pass through states a whole-tree check would refuse, so walks of
  // records check the tree they walk themselves.
  tpl_encode(b, p + size_t{control} * kTemplateRecordSize);
  name_pin_data(in, index);
  return true;
}

// Reuses the first free record from index 1 on, clearing it first; record 0 is never reused.
// Otherwise the block grows by four records and the first new index is returned. For example, with
// 10 records it returns 10, and 11 to 13 are left free for later calls.
int32_t tpl_add_control(Interp& in, uint32_t index) {
  uint32_t size = 0;
  int32_t err = 0;
  uint8_t* p = block_of(in, index, &size, &err);
  if (!p) return err;
  const uint32_t n = record_count_of(size);
  for (uint32_t r = 1; r < n; ++r) {
    if (le::get_u16(p + size_t{r} * kTemplateRecordSize) == 0) {
      std::memset(p + size_t{r} * kTemplateRecordSize, 0, kTemplateRecordSize);
      name_pin_data(in, index);
      return static_cast<int32_t>(r);
    }
  }
  // The grown count must stay within kTemplateMaxRecords.
  if (n + 4 > kTemplateMaxRecords) return ERR_NOT_ENOUGH_MEMORY;
  const uint32_t grown = (n + 4) * kTemplateRecordSize;
  // The allocation may drop the old block: keep a copy first.
  const std::vector<uint8_t> old(p, p + size);
  uint8_t* block = nullptr;
  if (name_data_alloc(in, &block, grown) != 0) return ERR_NOT_ENOUGH_MEMORY;
  std::memcpy(block, old.data(), size);
  std::memset(block + size, 0, grown - size);
  // The new address and size no longer match the check cache, so the next block_of checks the
  // grown block.
  name_data_replace(in, index, block, grown);
  name_pin_data(in, index);
  return static_cast<int32_t>(n);
}

// Returns the first live record whose name matches through name_equal, or -1 when none matches or
// the block cannot be read.
int32_t tpl_find_control(Interp& in, uint32_t index, std::string_view name) {
  std::vector<PropertyBlock> recs;
  if (!tpl_read_all(in, index, &recs)) return -1;
  for (uint32_t r = 0; r < recs.size(); ++r)
    if (recs[r].type != 0 && name_equal(tpl_string(in, recs[r], kTplName), name, 0)) return static_cast<int32_t>(r);
  return -1;
}

// ---- strings ----

std::string_view tpl_string(Interp& in, const PropertyBlock& b, uint32_t id) {
  // The field's value, cast to 16 bits, is the pool handle.
  return namepool::get(in.names.pool, static_cast<uint16_t>(prop_get_field(b, id)));
}

// An empty string stores handle 0 without touching the pool. Any handle the field held before is
// overwritten, not dropped.
int32_t tpl_set_string(Interp& in, PropertyBlock& b, uint32_t id, std::string_view s) {
  uint16_t h = 0;
  if (!s.empty()) {
    h = namepool::put(in.names.pool, s);
    if (h == 0) return ERR_INTERPRETER_OUT_OF_MEMORY;
  }
  prop_set_field(b, id, h);
  return 0;
}

// The new string is put before the old one is dropped. A failed put therefore leaves the field and
// its old handle unchanged.
int32_t tpl_update_string(Interp& in, PropertyBlock& b, uint32_t id, std::string_view s) {
  const uint16_t old = static_cast<uint16_t>(prop_get_field(b, id));
  uint16_t h = 0;
  if (!s.empty()) {
    h = namepool::put(in.names.pool, s);
    if (h == 0) return ERR_NOT_ENOUGH_MEMORY;
  }
  namepool::drop(in.names.pool, old);
  prop_set_field(b, id, h);
  return 0;
}

// Releases the record's strings, then marks it free with type 0.
void tpl_clear_strings(Interp& in, PropertyBlock& b) {
  release_record_strings(in, b);
  b.type = 0;
}

// Copies min(dest, src) records, giving every string in dest its own pool handle, so dest never
// shares a handle with src.
int32_t tpl_copy_records(Interp& in, std::span<PropertyBlock> dest, std::span<const PropertyBlock> src) {
  const size_t n = std::min(dest.size(), src.size());
  for (size_t r = 0; r < n; ++r) {
    dest[r] = src[r];
    for (uint32_t id : kTemplateStringProps) {
      if (!tpl_is_string_prop(src[r].type, id)) continue;
      // After this put fails, records before r drop and zero all their strings. Record r drops
      // only the properties before id, and from r on every string field is zeroed, since those
      // still hold src's handles.
      if (tpl_set_string(in, dest[r], id, tpl_string(in, src[r], id)) != 0) {
        for (size_t k = 0; k <= r; ++k) {
          if (k == r) prop_set_field(dest[k], id, 0);  // the ones after id still name src's strings
          for (uint32_t j : kTemplateStringProps) {
            if (k == r && j == id) break;
            if (tpl_is_string_prop(dest[k].type, j))
              namepool::drop(in.names.pool, static_cast<uint16_t>(prop_get_field(dest[k], j)));
            prop_set_field(dest[k], j, 0);
          }
        }
        for (size_t k = r; k < n; ++k)
          for (uint32_t j : kTemplateStringProps)
            if (tpl_is_string_prop(dest[k].type, j)) prop_set_field(dest[k], j, 0);
        // On failure dest owns no strings at all, so releasing it later cannot free src's text.
        return ERR_INTERPRETER_OUT_OF_MEMORY;
      }
    }
  }
  return 0;
}

void tpl_release_strings(Interp& in, uint32_t index) {
  std::vector<PropertyBlock> recs;
  // Each record is written back with zeroed string fields, so the block holds no handle once it
  // has been released.
  if (!tpl_read_all(in, index, &recs)) return;  // a damaged block owns nothing we can trust
  for (uint32_t r = 0; r < recs.size(); ++r) {
    release_record_strings(in, recs[r]);
    tpl_write(in, index, r, recs[r]);
  }
}

// ---- storing ----

namespace {

// Resolves the references of records stored from memory: a table property
// that names no event table becomes 0, and 0 takes the table named after
// the record when there is one.
void resolve_memory(Interp& in, std::string_view form, std::vector<PropertyBlock>& records) {
  // Each live record is resolved in place, so that tpl_store encodes the resolved values.
  for (size_t r = 0; r < records.size(); ++r) {
    PropertyBlock& b = records[r];
    if (b.type == 0) continue;
    for (uint32_t id : {kTplEventTable, kTplEventTable2}) {
      // Any value whose entry is not an event table, including 0, becomes 0.
      if (!(name_is_valid(in, prop_get_field(b, id)) & NF_EVENT_TABLE)) prop_set_field(b, id, 0);
    }
    // An empty primary table falls back to the table named after the record. Record 0 is treated
    // as the form.
    if (prop_get_field(b, kTplEventTable) == 0)
      prop_set_field(b, kTplEventTable, table_named_after(in, form, b, r == 0));
    // A picture property whose entry is not a picture is cleared.
    if (prop_get_field(b, kTplPicture) && !(name_is_valid(in, prop_get_field(b, kTplPicture)) & NF_PICTURE))
      prop_set_field(b, kTplPicture, 0);
  }
}

// Deletes the form's tables that no record refers to any more.
void drop_orphan_tables(Interp& in, std::string_view form, const std::vector<PropertyBlock>& records) {
  // The set holds every table that a live record names, in either table property.
  std::unordered_set<uint32_t> used;
  for (const PropertyBlock& b : records) {
    if (b.type == 0) continue;
    used.insert(prop_get_field(b, kTplEventTable));
    used.insert(prop_get_field(b, kTplEventTable2));
  }
  std::vector<uint32_t> orphans;
  // Form tables missing from the set are gathered during the walk and deleted after it.
  form_tables_apply(in, form, [&](uint32_t t) {
    if (!used.count(t)) orphans.push_back(t);
  });
  for (uint32_t t : orphans) name_delete(in, t, true);
}

}  // namespace

// records is taken by value, and its string handles are owned here: every failure path below
// releases them.
int32_t tpl_store(Interp& in, std::vector<PropertyBlock> records) {
  // The records are encoded once to check the tree, then again after resolve_memory has changed
  // their references.
  std::vector<uint8_t> block(records.size() * kTemplateRecordSize);
  for (size_t r = 0; r < records.size(); ++r) tpl_encode(records[r], block.data() + r * kTemplateRecordSize);
  if (records.empty() || tpl_check_records(block) != 0) {
    release_all(in, records);
    return ERR_INVALID_ARGUMENT;
  }
  // Record 0's name is the names-table key for the template.
  const std::string form(tpl_string(in, records[0], kTplName));
  if (form.empty()) {
    release_all(in, records);
    return ERR_NO_NAME;
  }
  resolve_memory(in, form, records);
  for (size_t r = 0; r < records.size(); ++r) tpl_encode(records[r], block.data() + r * kTemplateRecordSize);
  uint8_t* data = nullptr;
  if (name_data_alloc(in, &data, static_cast<uint32_t>(block.size())) != 0) {
    release_all(in, records);
    return ERR_INTERPRETER_OUT_OF_MEMORY;
  }
  std::memcpy(data, block.data(), block.size());
  const uint32_t flags = obj_type_to_name_flags(records[0].type);
  // An existing plain template handle means the block is replaced in place. Non-zero low bits
  // force a new entry instead.
  uint32_t index = name_find(in, form, NF_TEMPLATE) >> 16;
  if (index && (name_find(in, form, NF_TEMPLATE) & 0xFFFF)) index = 0;
  if (index) {
    std::optional<std::string> info;
    // The info text is kept before the old block goes and is set again afterwards.
    if (!name_info(in, index).empty()) info = std::string(name_info(in, index));
    // The old records' strings are released first, since the new records own their own handles.
    tpl_release_strings(in, index);
    name_data_replace(in, index, data, static_cast<uint32_t>(block.size()));
    NameEntry* e = name_entry(in, index);
    // Only bits 11 to 15, the type, are replaced with the new form's type.
    e->flags = (e->flags & ~(0x1Fu << 11)) | flags;
    if (info) name_set_info(in, index, *info);
  } else {
    NameEntry image;
    image.flags = flags;
    const int32_t r = name_insert(in, form, image);
    if (r <= 0) {
      name_data_block_free(data);
      release_all(in, records);
      return r < 0 ? r : ERR_INTERPRETER_OUT_OF_MEMORY;
    }
    index = static_cast<uint32_t>(r);
    // A new entry's block is registered as resident and locked.
    cache_register(in, index, data, 0, static_cast<uint32_t>(block.size()), 0, NS_RESIDENT | NS_LOCKED);
  }
  // Forgetting the check makes the first read of the new block check it.
  set_checked(forms_of(in), index, false);
  // Tables that were referenced only by the old block are deleted.
  drop_orphan_tables(in, form, records);
  // The handle carries the index in the high 16 bits. For example, index 3 gives 0x30000.
  return static_cast<int32_t>(index << 16);
}

namespace {

// Reads a module form into records whose references are still texts.
bool parse_module(std::span<const uint8_t> form, std::vector<TplModuleRecord>* out) {
  // A module form is laid out as the records area followed by the strings area. Record 0's name
  // field holds the records area's size in bytes, so 5 records start the strings at byte 5 ×
  // kTemplateRecordSize.
  if (form.size() < kTemplateRecordSize) return false;
  PropertyBlock r0;
  tpl_decode(form.data(), &r0);
  const uint32_t bytes = prop_get_field(r0, kTplName);
  if (bytes == 0 || bytes % kTemplateRecordSize != 0 || bytes > form.size()) return false;
  // Only the records area is checked as a tree. The strings area follows it.
  if (tpl_check_records(form.first(bytes)) != 0) return false;
  const std::span<const uint8_t> strings = form.subspan(bytes);
  const uint32_t n = bytes / kTemplateRecordSize;
  out->assign(n, {});
  for (uint32_t r = 0; r < n; ++r) {
    TplModuleRecord& m = (*out)[r];
    tpl_decode(form.data() + size_t{r} * kTemplateRecordSize, &m.block);
    if (m.block.type == 0) {  // free: nothing of it is kept
      m.block = PropertyBlock{};
      continue;
    }
    std::string_view s;
    // Each string offset is read out as text into the slot of the same position in
    // kTemplateStringProps, and the field is then zeroed.
    for (size_t k = 0; k < kTemplateStringProps.size(); ++k) {
      const uint32_t id = kTemplateStringProps[k];
      if (!tpl_is_string_prop(m.block.type, id)) continue;
      // Record 0's name is always the first string.
      const uint32_t off = (r == 0 && id == kTplName) ? 1 : prop_get_field(m.block, id);
      if (!module_string(strings, off, &s)) return false;
      m.strings[k] = std::string(s);
      prop_set_field(m.block, id, 0);
    }
    // Table and picture fields also hold string offsets here. They become names in table, table2
    // and picture, and their fields are zeroed.
    for (uint32_t id : {kTplEventTable, kTplEventTable2, kTplPicture}) {
      if (!module_string(strings, prop_get_field(m.block, id), &s)) return false;
      (id == kTplEventTable ? m.table : id == kTplEventTable2 ? m.table2 : m.picture) = std::string(s);
      prop_set_field(m.block, id, 0);
    }
  }
  // Slot 2 is the one read as the form's name here and in tpl_module_form. A form without a name
  // is refused.
  return !(*out)[0].strings[2].empty();  // the form's name
}

}  // namespace

bool tpl_module_parse(std::span<const uint8_t> form, std::vector<TplModuleRecord>* out) {
  return parse_module(form, out);
}

// Parses the module, turns its texts into pool strings, and resolves table and picture names to
// indexes. It then hands the records to tpl_store, which owns their strings from then on.
int32_t tpl_store_module(Interp& in, std::span<const uint8_t> form) {
  std::vector<TplModuleRecord> parsed;
  if (!parse_module(form, &parsed)) return ERR_INCORRECT_VERSION;
  std::vector<PropertyBlock> records(parsed.size());
  for (size_t r = 0; r < parsed.size(); ++r) records[r] = parsed[r].block;
  // Strings first: nothing named is made until they all fit.
  for (size_t r = 0; r < parsed.size(); ++r) {
    if (records[r].type == 0) continue;
    for (size_t k = 0; k < kTemplateStringProps.size(); ++k) {
      if (!tpl_is_string_prop(records[r].type, kTemplateStringProps[k])) continue;
      if (tpl_set_string(in, records[r], kTemplateStringProps[k], parsed[r].strings[k]) != 0) {
        release_all(in, records);
        return ERR_INTERPRETER_OUT_OF_MEMORY;
      }
    }
  }
  const std::string form_name = parsed[0].strings[2];
  for (size_t r = 0; r < parsed.size(); ++r) {
    PropertyBlock& b = records[r];
    if (b.type == 0) continue;
    uint32_t t = 0;
    // A named table is found or created, and attached to live objects when it is new. With no
    // name, the table named after the record is used, and 0 when there is none.
    if (!parsed[r].table.empty()) {
      if (const int32_t e = find_or_create_table(in, parsed[r].table, &t); e != 0) {
        release_all(in, records);
        return e;
      }
    } else {
      t = table_named_after(in, form_name, b, r == 0);
    }
    prop_set_field(b, kTplEventTable, t);
    t = 0;
    // The second table is set only when the module names one.
    if (!parsed[r].table2.empty()) {
      if (const int32_t e = find_or_create_table(in, parsed[r].table2, &t); e != 0) {
        release_all(in, records);
        return e;
      }
    }
    prop_set_field(b, kTplEventTable2, t);
    if (!parsed[r].picture.empty()) {
      // A picture that cannot be read fails the link: a form without the
      // picture it names would show nothing in its place.
      const int32_t p = tpl_picture_from_file(in, parsed[r].picture);
      if (p <= 0) {
        release_all(in, records);
        return p < 0 ? p : ERR_INTERPRETER_OUT_OF_MEMORY;
      }
      prop_set_field(b, kTplPicture, static_cast<uint32_t>(p));
    }
  }
  return tpl_store(in, std::move(records));
}

// Builds what parse_module reads. Non-empty strings are appended varint-counted at their 1-based
// offset, and an empty string is stored as 0.
bool tpl_module_form(std::span<const TplModuleRecord> records, std::vector<uint8_t>* out, std::string* err) {
  if (records.empty()) return *err = "a template needs at least the form's record", false;
  const size_t bytes = records.size() * kTemplateRecordSize;
  // Any records area larger than 0xFFFF bytes is refused.
  if (bytes > 0xFFFF) return *err = "too many records for a module template (at most 546)", false;
  std::vector<uint8_t> strings;
  auto add = [&](std::string_view s) -> uint32_t {
    if (s.empty()) return 0;
    const uint32_t off = static_cast<uint32_t>(strings.size()) + 1;
    varint_append(strings, s);
    return off;
  };
  if (records[0].strings[2].empty()) return *err = "the form needs a name", false;
  // The form's name is added first so that it lands at offset 1, which is where parse_module looks
  // for it.
  add(records[0].strings[2]);  // the form's name comes first, at offset 1
  std::vector<PropertyBlock> blocks(records.size());
  for (size_t r = 0; r < records.size(); ++r) {
    PropertyBlock b = records[r].block;
    for (size_t k = 0; k < kTemplateStringProps.size(); ++k) {
      const uint32_t id = kTemplateStringProps[k];
      if (!tpl_is_string_prop(b.type, id)) continue;
      // Record 0's name is skipped: it was already added, and its field will hold the records
      // area's size.
      if (r == 0 && id == kTplName) continue;
      const uint32_t off = add(records[r].strings[k]);
      // When the value read back from the field differs from off, the offset did not fit the field
      // and the form is refused.
      if (prop_set_field(b, id, off) >> (prop_record(id).shift) != off) return *err = "strings area too large", false;
    }
    for (uint32_t id : {kTplEventTable, kTplEventTable2, kTplPicture}) {
      const std::string& s = id == kTplEventTable    ? records[r].table
                             : id == kTplEventTable2 ? records[r].table2
                                                     : records[r].picture;
      const uint32_t off = add(s);
      if (prop_set_field(b, id, off) >> (prop_record(id).shift) != off) return *err = "strings area too large", false;
    }
    blocks[r] = b;
  }
  // The records area's size in bytes goes in record 0's name field, as parse_module expects.
  prop_set_field(blocks[0], kTplName, static_cast<uint32_t>(bytes));
  out->assign(bytes, 0);
  for (size_t r = 0; r < blocks.size(); ++r) tpl_encode(blocks[r], out->data() + r * kTemplateRecordSize);
  // The tree is checked on the records alone, before the strings area is appended.
  if (tpl_check_records(*out) != 0) return *err = "the records' links or types do not form a tree", false;
  out->insert(out->end(), strings.begin(), strings.end());
  return true;
}

// Starts from the type's defaults. Every string property is turned into text in m.strings, and its
// live-heap string and field are cleared.
TplModuleRecord tpl_default_record(uint32_t type) {
  TplModuleRecord m;
  obj_init_type_defaults(m.block, static_cast<int32_t>(type));
  m.block.type = static_cast<uint16_t>(type);
  // The initialiser's strings are the live heap's: give them back as texts.
  for (size_t k = 0; k < kTemplateStringProps.size(); ++k) {
    const uint32_t id = kTemplateStringProps[k];
    if (tpl_is_string_prop(type, id)) m.strings[k] = std::string(prop_block_string(m.block, id));
    prop_block_set_string(m.block, id, std::nullopt);
    prop_set_field(m.block, id, 0);
  }
  return m;
}

int32_t tpl_create(Interp& in, std::string_view name, std::span<const PropertyBlock> records) {
  NameEntry e;
  // Bits 11 to 15 of the flags take the first record's type. With no records, only NF_TEMPLATE is
  // set.
  e.flags = NF_TEMPLATE | (records.empty() ? 0u : (uint32_t{records[0].type} & 0x1F) << 11);
  const int32_t index = name_insert(in, name, e);
  if (index <= 0) return index < 0 ? index : ERR_NOT_ENOUGH_MEMORY;
  const uint32_t size = static_cast<uint32_t>(records.size()) * kTemplateRecordSize;
  uint8_t* block = nullptr;
  // At least one byte is allocated even with no records.
  if (name_data_alloc(in, &block, size ? size : 1) != 0) return ERR_NOT_ENOUGH_MEMORY;
  for (size_t i = 0; i < records.size(); ++i) tpl_encode(records[i], block + i * kTemplateRecordSize);
  cache_register(in, static_cast<uint32_t>(index), block, 0, size, size, NS_RESIDENT);
  name_pin_data(in, static_cast<uint32_t>(index));
  // The check cache is cleared so that the first read checks the new block.
  set_checked(forms_of(in), static_cast<uint32_t>(index), false);
  return index;
}

int32_t tpl_create_named(Interp& in, std::string_view name, std::optional<std::string_view> display, uint32_t type,
                         uint32_t source_handle, std::optional<std::string_view> info) {
  // Only types from kObjForm to kObjMenuItem can head a template.
  if (type < kObjForm || type > kObjMenuItem) return ERR_INVALID_ARGUMENT;
  std::vector<PropertyBlock> records;
  if (source_handle) {
    // The source must be a plain template handle. Its records are copied with fresh string
    // handles, so the copy and the source never share one.
    if ((source_handle & 0xFFFF) || !tpl_is_template(in, source_handle >> 16)) return ERR_INVALID_ARGUMENT;
    std::vector<PropertyBlock> src;
    if (!tpl_read_all(in, source_handle >> 16, &src)) return ERR_INCORRECT_VERSION;
    records.resize(src.size());
    if (const int32_t r = tpl_copy_records(in, records, src); r != 0) return r;
  } else {
    // Without a source, a single default record is made, and each non-empty default text is put
    // into the pool.
    const TplModuleRecord d = tpl_default_record(type);
    PropertyBlock b = d.block;
    for (size_t k = 0; k < kTemplateStringProps.size(); ++k) {
      if (d.strings[k].empty() || !tpl_is_string_prop(type, kTemplateStringProps[k])) continue;
      if (tpl_set_string(in, b, kTemplateStringProps[k], d.strings[k]) != 0) {
        release_record_strings(in, b);
        return ERR_INTERPRETER_OUT_OF_MEMORY;
      }
    }
    records.push_back(b);
  }
  // Record 0 is named display when given, otherwise name. The update drops any name copied from
  // the source.
  if (tpl_update_string(in, records[0], kTplName, display ? *display : name) != 0) {
    release_all(in, records);
    return ERR_INTERPRETER_OUT_OF_MEMORY;
  }
  const int32_t h = tpl_store(in, std::move(records));
  // Info is attached to the stored entry's index, which is the handle shifted right by 16.
  if (h > 0 && info) name_set_info(in, static_cast<uint32_t>(h) >> 16, info);
  return h;
}

// ---- pictures ----

int32_t tpl_picture_from_file(Interp& in, std::string_view name) {
  // The name is resolved through the file search path. A relative result is made absolute with the
  // working directory when getcwd succeeds.
  LStrLine wanted(name), out;
  int flag = 0, extra = 0;
  if (const ErrorCode e = file_search_path(in.text.base, out, wanted, 0, LSTR_CAP_LINE, &flag, &extra); e != 0)
    return e;
  std::string path(out.view());
  if (!path.empty() && path[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
  }
  std::vector<uint8_t> data;
  if (const int32_t e = ctl_picture_read_file(path.c_str(), &data); e != 0) return e;
  const size_t slash = path.rfind('/');
  // The entry is keyed by the file name alone. For example, "/pics/logo.bmp" is stored as
  // "logo.bmp".
  const std::string file = path.substr(slash + 1);
  uint8_t* block = nullptr;
  if (name_data_alloc(in, &block, static_cast<uint32_t>(data.size())) != 0) return ERR_INTERPRETER_OUT_OF_MEMORY;
  std::memcpy(block, data.data(), data.size());
  // Reading a known file again keeps the entry's index, so records that name it stay valid. The
  // old image is released so that it is made again from the new data.
  if (const uint32_t old = name_find(in, file, NF_PICTURE)) {
    // Read again: the entry keeps its index, its image is made anew.
    name_data_replace(in, old, block, static_cast<uint32_t>(data.size()));
    name_pin_data(in, old);
    name_picture_release(in, old);
    return static_cast<int32_t>(old);
  }
  NameEntry image;
  image.flags = NF_PICTURE;
  const int32_t r = name_insert(in, file, image);
  if (r <= 0) {
    name_data_block_free(block);
    return r < 0 ? r : ERR_INTERPRETER_OUT_OF_MEMORY;
  }
  // A new picture entry is registered as resident and locked, and its index is returned.
  cache_register(in, static_cast<uint32_t>(r), block, 0, static_cast<uint32_t>(data.size()), 0,
                 NS_RESIDENT | NS_LOCKED);
  return r;
}
