// State file and module files: the checked reader and the atomic writer.
#include "macro/state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/fd.h"
#include "base/file_node.h"
#include "base/le.h"
#include "base/os.h"
#include "base/regular_file.h"
#include "macro/code_cache.h"
#include "macro/interpreter.h"
#include "macro/module.h"
#include "macro/names.h"
#include "macro/rle.h"
#include "macro/state_settings.h"
#include "macro/templates_port.h"

namespace {

// Largest expanded module-form template we accept: 32767 records of 120
// bytes plus their strings area.
constexpr uint32_t kMaxTemplateBytes = 32767u * 120u + 65536u;
// Largest state or module file read: the names (under 1 MB), the variable
// heap (at most 16 MB) and the macros' modules, tables, templates and
// pictures fit several times over; a larger file is no file of ours.
constexpr int64_t kStateFileMax = int64_t{64} << 20;

// Exactly n bytes at off; false on an error or an early end of the file.
bool pread_all(int fd, uint8_t* p, size_t n, uint64_t off) {
  // The whole range must come back: a short read caused by the end of the file counts as a
  // failure, just as an error does.
  return fd_pread_all(fd, p, n, int64_t(off)) == int64_t(n);
}

// Maps a data-carrying entry to the record type it is written under and read back as. Modules are
// tested first, so an entry flagged as a module and as something else is a module. Any entry that
// is not a module, event table or template is written as a picture.
uint8_t data_record_type(const NameEntry& e) {
  if (e.flags & NF_MODULE) return (e.state & NS_STARTUP) ? SR_STARTUP_MODULE : SR_MODULE;
  if (e.flags & NF_EVENT_TABLE) return SR_EVENT_TABLE;
  if (e.flags & NF_TEMPLATE) return SR_TEMPLATE;
  return SR_PICTURE;
}

// Event tables and templates are stored run-length compressed, so for them `stored` is the length
// on disk and `size` is the expanded length. All other data is stored as it is, at `size` bytes.
bool encoded(const NameEntry& e) { return e.flags & (NF_EVENT_TABLE | NF_TEMPLATE); }

// Data entries in state-file order: the first group (modules with an init or
// main entry, start-up modules), then the others. Returns the split point.
size_t data_order(Interp& in, std::vector<uint32_t>& order) {
  // Two passes keep name-table index order within each group. For example, entries 3 (has init), 5
  // (plain) and 7 (start-up) give the order 3, 7, 5 with a split of 2. Index 0 is never taken.
  order.clear();
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 1; i < name_count(in); ++i) {
      NameEntry* e = name_entry(in, uint32_t(i));
      if (!e || !(e->flags & NF_HAS_DATA)) continue;
      bool first = e->state & (NS_HAS_INIT | NS_HAS_MAIN | NS_STARTUP);
      if (first == (pass == 0)) order.push_back(uint32_t(i));
    }
  }
  size_t split = 0;
  while (split < order.size() && (name_entry(in, order[split])->state & (NS_HAS_INIT | NS_HAS_MAIN | NS_STARTUP)))
    ++split;
  return split;
}

// ---- reading ------------------------------------------------------------------

struct Reader {
  // Record 4 completes the names. After that, `order` lists the data entries, `next_data` is the
  // position in it that the next data record must match, and `split` is where the second group
  // begins.
  Interp* in = nullptr;  // the interpreter the file is read into
  int fd;
  uint64_t size;
  uint64_t pos = 0;
  bool is_state = false, is_module = false;
  std::vector<uint8_t> rec[17];  // records 1, 2, 3, 4, 6, 15, 16 of a state file
  bool have[17] = {};
  std::vector<uint8_t> strings;        // module strings area
  std::optional<uint32_t> table_name;  // record 11
  uint32_t module_index = 0;
  bool names_ready = false;
  std::vector<uint32_t> order;
  size_t split = 0, next_data = 0;
  bool stopped = false;
  int record = 0;          // 1-based number of the record being read
  uint64_t record_at = 0;  // its header's offset in the file
};

// Records what is wrong with the file (the first finding stands) and gives
// the code every damage gives: -3000, whose message says to erase the file.
int damaged(Reader& r, const char* what, long long value = -1) {
  // Later findings do not overwrite the first, but they still return the same code. When value is
  // given, `what` is a printf format for it. Record 0 (a whole-file finding) gets no "record N at
  // byte M" prefix.
  std::string& d = r.in->state_file.damage;
  if (!d.empty()) return ERR_INCORRECT_VERSION;
  char buf[160];
  if (value >= 0)
    std::snprintf(buf, sizeof buf, what, value);
  else
    std::snprintf(buf, sizeof buf, "%s", what);
  char at[80];
  std::snprintf(at, sizeof at, "record %d at byte %llu ", r.record, static_cast<unsigned long long>(r.record_at));
  d = r.record > 0 ? std::string(at) + buf : std::string(buf);
  return ERR_INCORRECT_VERSION;
}

// Converts a module-form event table (expanded) into the names table.
int convert_module_table(Reader& r, const uint8_t* form) {
  // A table needs a preceding table-name record. Resetting it here means each further table needs
  // its own table-name record, and state_read rejects a module file whose table name is left
  // unused.
  Interp& in = *r.in;
  if (!r.table_name) return ERR_INCORRECT_VERSION;
  std::string_view name;
  if (!module_string_at(r.strings, *r.table_name & 0xFFFF, name) || name.empty()) return ERR_INCORRECT_VERSION;
  r.table_name.reset();
  // Resolve every name first, so a bad offset changes nothing.
  std::vector<uint8_t> block(kEventTableBytes, 0);
  // In the first word, 0 leaves the table's parent as it is, 0xFFFF clears it, and any other value
  // is a strings-area offset naming the parent table, which is created when it is unknown.
  uint32_t parent_word = le::get_u32(form) & 0xFFFF;
  uint32_t parent = 0;
  if (parent_word && parent_word != 0xFFFF) {
    std::string_view pname;
    if (!module_string_at(r.strings, parent_word, pname) || pname.empty()) return ERR_INCORRECT_VERSION;
    parent = name_find(in, pname, NF_EVENT_TABLE);
    if (!parent) {
      int32_t p = name_create(in, pname, NF_EVENT_TABLE, std::nullopt);
      if (p < 0) return p;
      parent = uint32_t(p);
    }
  }
  std::vector<uint32_t> words(kEventBindings, 0);  // converted; 0xFFFFFFFF = remove
  uint32_t prev_in = 0, prev_out = 0;
  for (int i = 0; i < kEventBindings; ++i) {
    // A binding of 0 keeps what the table already holds. 0xFFFF removes the binding (written as 0
    // below). Any other value is a strings offset: a name containing ':' is an event table, and
    // any other name is a callable, created as a command when it is unknown.
    uint32_t w = le::get_u32(form + 4 + 4 * i);
    if (w == 0) continue;
    if (w == 0xFFFF) {
      words[i] = 0xFFFFFFFFu;
      continue;
    }
    if (w == prev_in) {  // consecutive equal words are converted once
      words[i] = prev_out;
      continue;
    }
    std::string_view target;
    if (w > 0xFFFF || !module_string_at(r.strings, w, target) || target.empty()) return ERR_INCORRECT_VERSION;
    uint32_t index;
    if (target.find(':') != std::string_view::npos) {
      index = name_find(in, target, NF_EVENT_TABLE);
      if (!index) {
        int32_t x = name_create(in, target, NF_EVENT_TABLE, std::nullopt);
        if (x < 0) return x;
        index = uint32_t(x);
      }
    } else {
      index = name_find(in, target, NF_CALLABLE);
      if (!index) {
        int32_t x = name_create(in, target, NF_COMMAND, std::nullopt);
        if (x < 0) return x;
        index = uint32_t(x);
      }
    }
    words[i] = prev_out = index;
    prev_in = w;
  }
  uint32_t table = name_find(in, name, NF_EVENT_TABLE);
  if (!table) {
    int32_t x = name_create(in, name, NF_EVENT_TABLE, std::nullopt);
    if (x < 0) return x;
    table = uint32_t(x);
  }
  // The table's data is loaded before its block is written, and it is pinned once the new parent
  // and bindings are in.
  int e = name_load_data(in, table);
  if (e) return e;
  uint8_t* b = name_block(in, table);
  if (parent_word == 0xFFFF)
    le::put_u32(b, 0);
  else if (parent)
    le::put_u32(b, parent);
  for (int i = 0; i < kEventBindings; ++i) {
    if (words[i] == 0) continue;
    le::put_u32(b + 4 + 4 * i, words[i] == 0xFFFFFFFFu ? 0 : words[i]);
  }
  name_pin_data(in, table);
  return 0;
}

// Restores the names table once records 1, 15, 3, 16 and 4 are in.
int finish_names(Reader& r) {
  Interp& in = *r.in;
  // Record 4 is what calls this, so its own presence is implied. The other four must all have
  // arrived before it.
  for (int t : {SR_NAMES_HEADER, SR_POOL_DESCRIPTOR, SR_POOL_AREA, SR_POOL_TABLE})
    if (!r.have[t]) return ERR_INCORRECT_VERSION;
  int e = name_table_restore(in, r.rec[SR_NAMES_HEADER], r.rec[SR_POOL_DESCRIPTOR], r.rec[SR_POOL_AREA],
                             r.rec[SR_POOL_TABLE], r.rec[SR_NAMES]);
  if (e) return e;
  r.names_ready = true;
  r.split = data_order(in, r.order);
  return 0;
}

// The remaining data entries stay on disk: each gets the file offset of its
// record's data; their headers are checked now so a later load is safe.
int stop_early(Reader& r) {
  Interp& in = *r.in;
  // r.pos is still at the header of the record that triggered the stop, so each remaining entry's
  // record is expected to follow directly after the one before it. No gaps are allowed, and a
  // record that does not match its entry counts as damage.
  uint64_t off = r.pos;
  for (size_t k = r.next_data; k < r.order.size(); ++k) {
    NameEntry* e = name_entry(in, r.order[k]);
    uint32_t len = encoded(*e) ? e->stored : e->size;
    uint8_t h[kStateHeaderSize];
    if (k > r.next_data) ++r.record;
    r.record_at = off;
    if (off + kStateHeaderSize + len > r.size) return damaged(r, "is cut short: the file ends before its end");
    if (!pread_all(r.fd, h, sizeof h, off)) return damaged(r, "could not be read in full");
    if (le::get_i16(h) != kStateVersion || h[2] != 1 || h[3] != data_record_type(*e) || le::get_u32(h + 4) != len)
      return damaged(r, "does not match its entry in the names table");
    // Entry data offsets are 32-bit, so a record whose data would start beyond 4 GiB cannot be
    // left on disk.
    if (off + kStateHeaderSize > 0xFFFFFFFFu) return ERR_INCORRECT_VERSION;
    // Entries that are no longer resident are loaded later from e->data, the offset of their data
    // in the state file that the cache keeps open.
    e->state &= ~(NS_RESIDENT | NS_LOCKED);
    e->data = uint32_t(off + kStateHeaderSize);
    off += kStateHeaderSize + len;
  }
  r.next_data = r.order.size();
  r.stopped = true;
  return 0;
}

int read_state_data(Reader& r, uint8_t type, const std::vector<uint8_t>& data, uint64_t data_off) {
  Interp& in = *r.in;
  // Data records must arrive in exactly data_order's order: each one is checked against the next
  // entry by type and length.
  if (!r.names_ready || r.next_data >= r.order.size()) return ERR_INCORRECT_VERSION;
  uint32_t index = r.order[r.next_data++];
  NameEntry* e = name_entry(in, index);
  if (type != data_record_type(*e)) return ERR_INCORRECT_VERSION;
  uint32_t size = e->size;
  uint8_t* block = nullptr;
  if (encoded(*e)) {
    if (data.size() != e->stored) return ERR_INCORRECT_VERSION;
    if (name_data_alloc(in, &block, size) != 0) return ERR_INTERPRETER_OUT_OF_MEMORY;
    if (rle_expand(block, size, data) != int64_t(size)) {
      name_data_block_free(block);
      return ERR_INCORRECT_VERSION;
    }
  } else {
    if (data.size() != size) return ERR_INCORRECT_VERSION;
    if ((e->flags & NF_MODULE) && module_verify_linked(in, data) != 0) return ERR_INCORRECT_VERSION;
    if (name_data_alloc(in, &block, size) != 0) return ERR_INTERPRETER_OUT_OF_MEMORY;
    if (size) std::memcpy(block, data.data(), size);
  }
  e = name_entry(in, index);
  uint32_t state = 0;
  // Of a module's state, only the init, main and start-up bits carry over. With no cache limit,
  // every block is locked in memory.
  if (e->flags & NF_MODULE) state = e->state & ~(NS_LOCKED | NS_RESIDENT) & (NS_HAS_INIT | NS_HAS_MAIN | NS_STARTUP);
  if (type == SR_STARTUP_MODULE) state |= NS_STARTUP;
  if (cache_limit(in) == 0) state |= NS_LOCKED;
  cache_register(in, index, block, uint32_t(data_off), size, e->stored, state);
  return 0;
}

int handle_record(Reader& r, const std::string& name, uint8_t type, std::vector<uint8_t>& data, uint64_t data_off) {
  Interp& in = *r.in;
  switch (type) {
    // Record 1 opens a state file. It may come only once per interpreter (until
    // state_reset_read_flag) and only before any other record that decides the file's kind.
    case SR_NAMES_HEADER:
      if (r.in->state_file.state_read) return damaged(r, "begins a state file, and one has been read already");
      if (r.is_module || r.is_state) return ERR_INCORRECT_VERSION;
      r.is_state = true;
      [[fallthrough]];
    case SR_POOL_DESCRIPTOR:
    case SR_POOL_AREA:
    case SR_POOL_TABLE:
      // Each of these records may appear only once, and only before the names record completes the
      // table.
      if (!r.is_state || r.have[type] || r.names_ready) return ERR_INCORRECT_VERSION;
      r.rec[type] = std::move(data);
      r.have[type] = true;
      return 0;
    case SR_VAR_HEADER:
    case SR_VAR_AREA:
      // The variable records must come after the names and before the first data record.
      if (!r.is_state || r.have[type] || !r.names_ready || r.next_data) return ERR_INCORRECT_VERSION;
      r.rec[type] = std::move(data);
      r.have[type] = true;
      return 0;
    case SR_NAMES:
      if (!r.is_state || r.names_ready) return ERR_INCORRECT_VERSION;
      r.rec[SR_NAMES] = std::move(data);
      return finish_names(r);
    case SR_SETTINGS:
      if (!r.is_state || !r.names_ready) return ERR_INCORRECT_VERSION;
      // The settings record must be exactly kSettingsBytes long. It is copied into the registered
      // block, up to that block's size, and dropped when no block is registered.
      if (data.size() != kSettingsBytes) return ERR_INCORRECT_VERSION;
      if (const StateFileState& st = r.in->state_file; st.settings)
        std::memcpy(st.settings, data.data(), std::min<size_t>(st.settings_size, data.size()));
      return 0;
    case SR_STRINGS:
      // The strings record is what makes a file a module file, so it must come before any module,
      // table or template record.
      if (r.is_state || r.is_module) return ERR_INCORRECT_VERSION;
      r.is_module = true;
      r.strings = std::move(data);
      return 0;
    case SR_TABLE_NAME:
      if (!r.is_module || data.size() != 4) return ERR_INCORRECT_VERSION;
      r.table_name = le::get_u32(data.data());
      return 0;
    case SR_MODULE:
    case SR_STARTUP_MODULE:
      if (r.is_state) return read_state_data(r, type, data, data_off);
      // A module file holds one module. It is verified against the strings area and linked under
      // the file name after its last '/' (the whole name when there is no '/').
      if (!r.is_module || r.module_index) return ERR_INCORRECT_VERSION;
      {
        if (module_verify(data, r.strings) != 0) return ERR_INCORRECT_VERSION;
        uint8_t* block = nullptr;
        if (name_data_alloc(in, &block, uint32_t(data.size())) != 0) return ERR_INTERPRETER_OUT_OF_MEMORY;
        std::memcpy(block, data.data(), data.size());
        size_t slash = name.rfind('/');
        int32_t index =
            mod_link(*r.in, block, std::string_view(name).substr(slash + 1), r.strings, type == SR_STARTUP_MODULE);
        if (index < 0) return index;
        r.module_index = uint32_t(index);
      }
      return 0;
    case SR_EVENT_TABLE:
      if (r.is_state) return read_state_data(r, type, data, data_off);
      if (!r.is_module) return ERR_INCORRECT_VERSION;
      {
        std::vector<uint8_t> form(kEventTableBytes);
        if (rle_expand(form.data(), kEventTableBytes, data) != int64_t(kEventTableBytes)) return ERR_INCORRECT_VERSION;
        return convert_module_table(r, form.data());
      }
    case SR_PICTURE:
      if (!r.is_state) return ERR_INCORRECT_VERSION;
      return read_state_data(r, type, data, data_off);
    case SR_TEMPLATE:
      if (r.is_state) return read_state_data(r, type, data, data_off);
      if (!r.is_module) return ERR_INCORRECT_VERSION;
      {
        // The first expansion, with no buffer, only measures the output length. That length is
        // bounded before the buffer is allocated.
        int64_t n = rle_expand(nullptr, 0, data);
        if (n < 0 || n > int64_t(kMaxTemplateBytes)) return ERR_INCORRECT_VERSION;
        std::vector<uint8_t> records(static_cast<size_t>(n));
        if (rle_expand(records.data(), uint32_t(n), data) != n) return ERR_INCORRECT_VERSION;
        return templates_store_module(in, records);
      }
    default:
      return ERR_INTERPRETER_OUT_OF_MEMORY;  // type 5 and unknown types have no destination
  }
}

int read_records(Reader& r, const std::string& name) {
  Interp& in = *r.in;
  // Each record is an 8-byte header as state_append_record writes it (version, the byte 1, type,
  // 32-bit length) followed by its data.
  while (r.pos < r.size) {
    uint8_t h[kStateHeaderSize];
    ++r.record;
    r.record_at = r.pos;
    if (r.size - r.pos < kStateHeaderSize || !pread_all(r.fd, h, sizeof h, r.pos))
      return damaged(r, "is cut short: the file ends inside its header");
    if (le::get_i16(h) != kStateVersion) return damaged(r, "has the version %lld, not 16001", le::get_i16(h) & 0xFFFF);
    if (h[2] != 1) return damaged(r, "has %lld in its header's third byte, not 1", h[2]);
    uint8_t type = h[3];
    uint32_t len = le::get_u32(h + 4);
    // A type that has no destination is damage too, not a lack of memory.
    if (type == SR_UNUSED || type == 0 || type > SR_POOL_TABLE) return damaged(r, "has the unknown type %lld", type);
    // The check subtracts rather than adds, so a huge length cannot overflow. For example, with a
    // 100-byte file, the header at 80 and an 8-byte header, at most 12 bytes of data fit.
    if (len > r.size - r.pos - kStateHeaderSize)
      return damaged(r, "is cut short: its length (%lld bytes) runs past the end of the file", len);
    // With the cache active, the second group of data records stays on disk.
    if (r.is_state && r.names_ready && cache_limit(in) != 0 && r.next_data == r.split && r.next_data < r.order.size() &&
        (type == SR_MODULE || type == SR_STARTUP_MODULE || type == SR_EVENT_TABLE || type == SR_PICTURE ||
         type == SR_TEMPLATE))
      return stop_early(r);
    std::vector<uint8_t> data;
    // A length within the file can still be too large to allocate. That is reported as a lack of
    // memory, not as damage.
    try {
      data.resize(len);
    } catch (...) {
      return ERR_INTERPRETER_OUT_OF_MEMORY;
    }
    uint64_t data_off = r.pos + kStateHeaderSize;
    if (len && !pread_all(r.fd, data.data(), len, data_off)) return damaged(r, "could not be read in full");
    r.pos = data_off + len;
    int e = handle_record(r, name, type, data, data_off);
    // Handlers return this code for content that does not fit its type. Because damaged keeps the
    // first finding, a more specific message set by a handler survives.
    if (e == ERR_INCORRECT_VERSION) return damaged(r, "(type %lld) does not hold what its type says", type);
    if (e) return e;
  }
  return 0;
}

}  // namespace

// Clears the flag so that another state file's record 1 is accepted.
void state_reset_read_flag(Interp& in) { in.state_file.state_read = false; }

// Reading copies the settings record into this block, and writing saves it from here.
void state_register_settings(Interp& in, uint8_t* block, uint32_t size) {
  in.state_file.settings = block;
  in.state_file.settings_size = size;
}

// The length is written as 32 bits. state_write refuses any output over 4 GiB.
void state_append_record(std::vector<uint8_t>& out, uint8_t type, std::span<const uint8_t> data) {
  le::append_u16(out, uint16_t(kStateVersion));
  out.push_back(1);
  out.push_back(type);
  le::append_u32(out, uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

ErrorResult state_read(Interp& in, const std::string& name, uint32_t* index, bool* module_file) {
  // The size cap and the regular-file check come before any record is read. Damage from an earlier
  // read is cleared so this file's first finding is the one kept.
  RegularFile file = regular_file_open(name.c_str(), kStateFileMax);
  in.state_file.damage.clear();
  if (file.refused != RegularFileRefusal::NotRefused) {  // no state file can be that
    in.state_file.damage = file.refused == RegularFileRefusal::TooLarge ? "the file is too large for a state file"
                                                                        : "it is not a regular file";
    return ERR_INCORRECT_VERSION;
  }
  if (file.error) return file.error;
  UniqueFd& f = file.fd;
  Reader r;
  r.in = &in;
  r.fd = f.get();
  r.size = uint64_t(file.size);
  int e = read_records(r, name);
  r.record = 0;  // what follows is about the whole file
  if (!e && r.is_state) {
    if (!r.names_ready || (!r.stopped && r.next_data != r.order.size()))
      e = damaged(r, "the file ends before all of its records");
  }
  // A module file is complete only when its module is linked and no table name is left waiting for
  // its table.
  if (!e && r.is_module && (!r.module_index || r.table_name))
    e = damaged(r, "the module file ends before all of its records");
  if (!e && !r.is_state && !r.is_module) e = damaged(r, "the file holds no records of a state file or a module");
  // The variable records must come as a pair or not at all, which matches what state_write writes.
  if (!e && r.is_state && r.have[SR_VAR_HEADER] != r.have[SR_VAR_AREA])
    e = damaged(r, "the file holds only one of the two records of the variables");
  const StateVarHooks& hooks = in.state_file.var_hooks;
  if (!e && r.is_state && r.have[SR_VAR_HEADER] && hooks.restore) {
    e = hooks.restore(in, r.rec[SR_VAR_HEADER], r.rec[SR_VAR_AREA]);
    if (e == ERR_INCORRECT_VERSION) damaged(r, "the variables' records do not agree with each other");
  }
  if (e) {
    // On failure, a state file leaves the names table empty, and a module file's linked module is
    // unlinked and deleted.
    if (r.is_state)
      name_pool_init(in);  // leave an empty, consistent table
    else if (r.module_index) {
      mod_unlink(in, r.module_index);
      name_delete(in, r.module_index, true);
    }
    return e;
  }
  if (r.is_state) {
    in.state_file.state_read = true;
    // DLL modules and functions are resolved again on use.
    for (int i = 1; i < name_count(in); ++i) {
      NameEntry* n = name_entry(in, uint32_t(i));
      if (n && (n->flags & NF_DLL_MODULE)) n->data = 0;
      if (n && (n->flags & NF_DLL_FUNC)) n->state = 0;
    }
    // With the cache on, the open descriptor is handed over for loading entries left on disk. A
    // relative name is made absolute with the current directory, and stays relative when getcwd
    // fails.
    if (cache_limit(in) != 0) {
      char buf[4096];
      std::string abs = name;
      if (!abs.empty() && abs[0] != '/' && getcwd(buf, sizeof buf)) abs = std::string(buf) + "/" + abs;
      cache_set_state_file(in, f.release(), abs);
    }
  }
  if (module_file) *module_file = r.is_module;
  if (index) *index = r.is_module ? r.module_index : 0;
  return 0;
}

// ---- writing --------------------------------------------------------------------

namespace {

int sys_open_temp(const std::string& dir, unsigned mode, std::string& path) {
  // Up to 1000 names, starting from the process id modulo 1000. For example, pid 4321 tries 321,
  // 322 and so on, wrapping after 999. O_EXCL never reuses an existing file. Any error other than
  // EEXIST ends the search, and all names taken ends with EEXIST.
  for (int n = 0; n < 1000; ++n) {
    char tail[32];
    std::snprintf(tail, sizeof tail, "$zorvexsv.%d", (int(getpid()) + n) % 1000);
    path = dir + "/" + tail;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 07777);
    if (fd >= 0) return fd;
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}
// These thin wrappers are the system calls that state_system_file_ops hands to state_write through
// kept.ops.
long sys_write(int fd, const void* p, size_t n) { return long(write(fd, p, n)); }
int sys_fsync(int fd) { return fsync(fd); }
int sys_rename(const char* a, const char* b) { return rename(a, b); }

// The data record of one entry: from memory, or copied from the open file.
int data_record(Interp& in, uint32_t index, std::vector<uint8_t>& out) {
  NameEntry* e = name_entry(in, index);
  // A resident block is encoded afresh, and `stored` is updated to the new compressed length that
  // record 4 will then carry. A block that is not resident is copied raw from the open state file
  // at its saved offset.
  if (e->state & NS_RESIDENT) {
    const uint8_t* b = name_block(in, index);
    std::span<const uint8_t> src(b, e->size);
    if (encoded(*e)) {
      out.resize(rle_compress(nullptr, src));
      rle_compress(out.data(), src);
      e->stored = uint32_t(out.size());
    } else {
      out.assign(src.begin(), src.end());
    }
    return 0;
  }
  uint32_t len = encoded(*e) ? e->stored : e->size;
  int fd = cache_state_fd(in);
  out.resize(len);
  if (fd < 0 || !pread_all(fd, out.data(), len, e->data)) return ERR_READING_FILE;
  return 0;
}

// A FIFO or device named as the state file is written into as it is: a
// rename would replace the node, and there is nothing to sync or read back.
int write_into(const std::string& name, const std::vector<uint8_t>& out) {
  // The data goes in as one stream, and the close result counts as part of the write.
  UniqueFd f(open(name.c_str(), O_WRONLY | O_CLOEXEC));
  if (!f) return os_errno_code(errno, ERR_OPENING_FILE);
  if (fd_write_all(f.get(), out.data(), out.size()) != 0) return ERR_WRITING_FILE;
  return f.close() == 0 ? 0 : ERR_WRITING_FILE;
}

}  // namespace

StateFileOps state_system_file_ops() { return {sys_open_temp, sys_write, sys_fsync, sys_rename}; }

ErrorResult state_write(Interp& in, const std::string& name) {
  const StateFileState& kept = in.state_file;
  struct stat st;
  const FileTarget kind = file_target_kind(name.c_str(), &st);
  const bool exists = kind != FileTarget::Missing;
  // Anything that is neither missing, a regular file nor a stream is refused before any work is
  // done. An existing file must be writable, and a relink in progress blocks saving.
  if (kind == FileTarget::Other) return ERR_ACCESS_DENIED;  // a directory, socket or block device
  if (exists && access(name.c_str(), W_OK) != 0) return ERR_ACCESS_DENIED;
  if (!mod_pending(in).empty()) return ERR_WRITE_STATE_DURING_RELINK;

  // Everything is built in memory first: record 4 carries the `stored`
  // lengths that encoding the data records sets.
  std::vector<uint32_t> order;
  data_order(in, order);
  std::vector<std::vector<uint8_t>> data(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    int e = data_record(in, order[k], data[k]);
    if (e) return e;
  }
  std::vector<uint8_t> out;
  // The pool is compacted before the header and pool records are taken, so all four records
  // describe the same compacted pool.
  name_pool_compact(in);
  state_append_record(out, SR_NAMES_HEADER, name_table_header_record(in));
  state_append_record(out, SR_POOL_DESCRIPTOR, name_pool_descriptor_record(in));
  state_append_record(out, SR_POOL_AREA, name_pool_area_record(in));
  state_append_record(out, SR_POOL_TABLE, name_pool_table_record(in));
  state_append_record(out, SR_NAMES, name_table_entries_record(in));
  if (kept.var_hooks.save) {
    std::vector<uint8_t> r2, r6;
    if (!kept.var_hooks.save(in, r2, r6)) return ERR_INSUFFICIENT_MEMORY;
    state_append_record(out, SR_VAR_HEADER, r2);
    state_append_record(out, SR_VAR_AREA, r6);
  }
  if (kept.settings) state_append_record(out, SR_SETTINGS, {kept.settings, kept.settings_size});
  // Each offset is where an entry's data, not its header, begins in the new file. For example, if
  // 500 bytes come before the record, the data starts at 500 plus the header. These offsets become
  // the entries' file offsets once the new file replaces the old.
  std::vector<uint32_t> offsets(order.size());
  for (size_t k = 0; k < order.size(); ++k) {
    NameEntry* e = name_entry(in, order[k]);
    offsets[k] = uint32_t(out.size() + kStateHeaderSize);
    state_append_record(out, data_record_type(*e), data[k]);
  }
  if (out.size() > 0xFFFFFFFFu) return ERR_WRITING_FILE;
  if (kind == FileTarget::Stream) return write_into(name, out);

  std::string dir = ".";
  size_t slash = name.rfind('/');
  // The temporary file goes in the target's directory, so the rename stays within one file system:
  // "a/b" gives "a", "/x" gives "/", and "x" gives ".".
  if (slash != std::string::npos) dir = slash == 0 ? "/" : name.substr(0, slash);
  std::string temp;
  // The new file keeps an existing file's mode; a new state file gets 0644.
  UniqueFd fd(kept.ops.open_temp(dir, exists ? unsigned(st.st_mode) : 0644u, temp));
  if (!fd) return os_errno_code(errno, ERR_OPENING_FILE);
  if (exists && fchown(fd.get(), st.st_uid, st.st_gid) != 0) {
    // Keeping the owner needs privileges; the content matters more.
  }
  // The data must be written in full and synced before the rename. A failed close also counts, and
  // the temporary file is removed while the old state file stays as it was.
  bool ok = fd_write_all(fd.get(), out.data(), out.size(), kept.ops.write) == 0 && kept.ops.fsync(fd.get()) == 0;
  ok = fd.close() == 0 && ok;
  if (!ok) {
    unlink(temp.c_str());
    return ERR_WRITING_FILE;
  }
  // The rename replaces the old file in one step. Its errno is turned into an error code, and the
  // temporary file is removed.
  if (kept.ops.rename(temp.c_str(), name.c_str()) != 0) {
    const int e = os_errno_code(errno, ERR_PATH_NOT_FOUND);  // as the system layer's rename
    unlink(temp.c_str());
    return e;
  }

  // The new file now backs the cache: locked blocks are its contents now.
  if (cache_limit(in) != 0 || cache_state_fd(in) >= 0) {
    int nfd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (nfd >= 0) {
      char buf[4096];
      std::string abs = name;
      if (!abs.empty() && abs[0] != '/' && getcwd(buf, sizeof buf)) abs = std::string(buf) + "/" + abs;
      cache_set_state_file(in, nfd, abs);
      for (size_t k = 0; k < order.size(); ++k) {
        NameEntry* e = name_entry(in, order[k]);
        if (e->state & NS_RESIDENT) {
          cache_set_file_offset(in, order[k], offsets[k]);
          cache_unlock(in, order[k]);
        } else {
          e->data = offsets[k];
        }
      }
    }
  }
  return 0;
}
