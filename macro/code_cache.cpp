// Code cache: the LRU ring of resident data blocks and on-demand loading
// from the open state file.
#include "macro/code_cache.h"
#include "macro/code_cache_block.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/fd.h"
#include "macro/interpreter.h"
#include "macro/module.h"
#include "macro/names.h"
#include "macro/names_state.h"
#include "macro/rle.h"

namespace {

// Grows the slot array on demand, so any names index can be given a slot before its entry first
// gets a block.
CacheSlot& slot(CodeCache& c, uint32_t index) {
  if (c.slots.size() <= index) c.slots.resize(size_t(index) + 1);
  return c.slots[index];
}

// Locked and start-up blocks stay out of resident_total, so they never count against the limit.
bool counted(const NameEntry& e) { return !(e.state & (NS_LOCKED | NS_STARTUP)); }

// Index 0 means an empty ring, so a lone member (next pointing to itself) empties it by clearing
// head. Otherwise the neighbours are linked past it, and head moves on when it was head. The
// cleared links mark the slot as off the ring.
void ring_remove(CodeCache& c, uint32_t index) {
  CacheSlot& s = slot(c, index);
  if (s.next == index) {
    c.head = 0;
  } else {
    slot(c, s.prev).next = s.next;
    slot(c, s.next).prev = s.prev;
    if (c.head == index) c.head = s.next;
  }
  s.prev = s.next = 0;
}

// The ring is circular and doubly linked, and the block goes in before head and becomes head.
// Example: for ring 5,7 with head 5, pushing 9 takes tail 7 and links 7→9→5, giving the order
// 9,5,7.
void ring_push_front(CodeCache& c, uint32_t index) {
  CacheSlot& s = slot(c, index);
  if (c.head == 0) {
    s.prev = s.next = index;
  } else {
    uint32_t tail = slot(c, c.head).prev;
    s.next = c.head;
    s.prev = tail;
    slot(c, c.head).prev = index;
    slot(c, tail).next = index;
  }
  c.head = index;
}

// The head is already the most recently used block, so it is left where it is.
void touch(CodeCache& c, uint32_t index) {
  if (c.head == index) return;
  ring_remove(c, index);
  ring_push_front(c, index);
}

// Reads exactly n bytes at `offset` of the state file.
bool read_at(CodeCache& c, uint32_t offset, uint8_t* dest, uint32_t n) {
  // Fails both when no state file is open and on a short read.
  return c.fd && fd_pread_all(c.fd.get(), dest, n, offset) == int64_t(n);
}

// Drops unlocked blocks, least recently used first, until under the limit.
void evict_for_room(Interp& in, CodeCache& c) {
  // A negative limit means no limit. The walk starts at the tail (least recently used) and moves
  // toward head, and stops once the total is within the limit. prev is read before cache_evict
  // unlinks i. Reaching the head means every block has been seen once. Templates, pictures and
  // event tables can always be dropped; a module can be dropped only when the module_in_use
  // callback, if one is set, does not report it in use.
  if (c.limit < 0 || c.head == 0) return;
  uint32_t i = slot(c, c.head).prev;  // least recently used
  while (c.head && int64_t(c.resident_total) > c.limit) {
    uint32_t prev = slot(c, i).prev;
    bool was_head = (i == c.head);
    NameEntry* e = name_entry(in, i);
    if (e && counted(*e)) {
      bool droppable = (e->flags & (NF_TEMPLATE | NF_PICTURE | NF_EVENT_TABLE)) ||
                       ((e->flags & NF_MODULE) && !(c.module_in_use && c.module_in_use(in, i)));
      if (droppable) cache_evict(in, i);
    }
    if (was_head) break;
    i = prev;
  }
}

}  // namespace

// Frees every block and closes the state file, but keeps the limit.
void CodeCache::release() {  // the limit stays: start-up sets it before the table is set up
  for (CacheSlot& s : slots) std::free(s.block);
  slots.clear();
  fd.reset();
  head = 0;
  resident_total = 0;
  state_name.clear();
  loads = 0;
}

uint8_t* name_block(Interp& in, uint32_t index) {
  CodeCache& c = in.names.cache;
  NameEntry* e = name_entry(in, index);
  // Null when the entry is not resident or has no slot.
  if (!e || !(e->state & NS_RESIDENT) || index >= c.slots.size()) return nullptr;
  return c.slots[index].block;
}

// n is counted only for a moment, so that the eviction makes room for the block about to arrive. A
// null out therefore only evicts. A zero n still allocates one byte, so a successful call returns
// a non-null pointer.
int name_data_alloc(Interp& in, uint8_t** out, uint32_t n) {
  CodeCache& c = in.names.cache;
  c.resident_total += n;
  evict_for_room(in, c);
  if (out) {
    *out = static_cast<uint8_t*>(std::malloc(n ? n : 1));
    if (!*out) {
      c.resident_total -= n;
      return ERR_INTERPRETER_OUT_OF_MEMORY;
    }
  }
  c.resident_total -= n;  // cache_register counts it again when it is unlocked
  return 0;
}

void name_data_block_free(uint8_t* block) { std::free(block); }

// The block is freed even when the entry is missing, so the caller gives up ownership either way.
// An old resident block is freed first, so that it does not sit on the ring twice or count twice.
// data goes to 0 because the slot now holds the file offset.
void cache_register(Interp& in, uint32_t index, uint8_t* block, uint32_t file_offset, uint32_t size, uint32_t stored,
                    uint32_t state) {
  CodeCache& c = in.names.cache;
  NameEntry* e = name_entry(in, index);
  if (!e) {
    std::free(block);
    return;
  }
  if (e->state & NS_RESIDENT) name_data_free(in, index);
  CacheSlot& s = slot(c, index);
  s.block = block;
  s.file_offset = file_offset;
  e->size = size;
  e->stored = stored;
  e->state = state | NS_RESIDENT;
  e->data = 0;
  ring_push_front(c, index);
  if (counted(*e)) c.resident_total += size;
}

namespace {

// name_load_data, then the entry's block and size in *out, with the entry e
// of index already looked up: one lookup when the block is resident.
int load_block(Interp& in, CodeCache& c, uint32_t index, const NameEntry* e, std::span<const uint8_t>* out) {
  // A resident block takes the fast path: it is marked most recently used and returned without a
  // second lookup.
  if (e && (e->flags & NF_HAS_DATA) && (e->state & NS_RESIDENT) && index < c.slots.size()) {
    touch(c, index);
    *out = {c.slots[index].block, e->size};
    return 0;
  }
  if (const int r = name_load_data(in, index); r != 0) return r;
  *out = {name_block(in, index), name_entry(in, index)->size};
  return 0;
}

}  // namespace

int name_load_module_block(Interp& in, uint32_t index, std::span<const uint8_t>* out) {
  const NameEntry* e = name_entry(in, index);
  if (!e || !(e->flags & NF_MODULE)) return ERR_INVALID_ARGUMENT;
  return load_block(in, in.names.cache, index, e, out);
}

// While a block is not resident, e->data holds its offset in the state file. Event tables and
// templates are stored encoded. For them, `stored` bytes are read into a staging buffer and
// expanded into `size` bytes. Example: stored 40 and size 100 read 40 bytes; if the expansion
// yields 99 bytes instead of 100, the result is ERR_INCORRECT_VERSION. The block is allocated, and
// so other blocks are evicted, before anything is read.
int name_load_data(Interp& in, uint32_t index) {
  CodeCache& c = in.names.cache;
  NameEntry* e = name_entry(in, index);
  if (!e || !(e->flags & NF_HAS_DATA)) return ERR_INVALID_NAME_INDEX;
  if (e->state & NS_RESIDENT) {
    touch(c, index);
    return 0;
  }
  bool encoded = e->flags & (NF_EVENT_TABLE | NF_TEMPLATE);
  uint32_t offset = e->data, size = e->size, stored = e->stored;
  std::vector<uint8_t> staging;
  if (encoded) {
    try {
      staging.resize(stored);
    } catch (...) {
      return ERR_INSUFFICIENT_MEMORY;
    }
  }
  uint8_t* block = nullptr;
  if (name_data_alloc(in, &block, size) != 0) return ERR_INTERPRETER_OUT_OF_MEMORY;
  e = name_entry(in, index);  // eviction never deletes entries, but stay safe
  ++c.loads;
  if (encoded) {
    if (!read_at(c, offset, staging.data(), stored)) {
      std::free(block);
      return ERR_READING_FILE;
    }
    int64_t n = rle_expand(block, size, staging);
    if (n != int64_t(size)) {  // corrupt record?
      std::free(block);
      return ERR_INCORRECT_VERSION;
    }
  } else if (!read_at(c, offset, block, size)) {
    std::free(block);
    return ERR_READING_FILE;
  }
  // A module image that fails the link check is freed and not registered.
  if ((e->flags & NF_MODULE) && module_verify_linked(in, {block, size}) != 0) {
    std::free(block);
    return ERR_INCORRECT_VERSION;
  }
  uint32_t state = e->state;
  // The offset is kept in the slot, so cache_evict can put it back in data.
  cache_register(in, index, block, offset, size, stored, state);
  return 0;
}

// The size is taken off the total before NS_LOCKED is set, so that a second pin finds the block
// already uncounted. The offset is cleared because the copy in memory is now the one that counts.
void name_pin_data(Interp& in, uint32_t index) {
  CodeCache& c = in.names.cache;
  NameEntry* e = name_entry(in, index);
  if (!e || !(e->state & NS_RESIDENT)) return;
  if (counted(*e)) c.resident_total -= e->size;
  e->state |= NS_LOCKED;
  slot(c, index).file_offset = 0;
}

// The size counts toward the limit again, but nothing is evicted until the next allocation.
void cache_unlock(Interp& in, uint32_t index) {
  CodeCache& c = in.names.cache;
  NameEntry* e = name_entry(in, index);
  if (!e || !(e->state & NS_RESIDENT) || !(e->state & NS_LOCKED) || (e->state & NS_STARTUP)) return;
  e->state &= ~NS_LOCKED;
  c.resident_total += e->size;
}

// Only the init, main and start-up bits survive. Offset 0 and stored 0 mark a block that exists
// only in memory, and the lock keeps it from being dropped.
void name_data_replace(Interp& in, uint32_t index, uint8_t* block, uint32_t size) {
  NameEntry* e = name_entry(in, index);
  if (!e) {
    std::free(block);
    return;
  }
  uint32_t keep = e->state & (NS_HAS_INIT | NS_HAS_MAIN | NS_STARTUP);
  name_data_free(in, index);
  cache_register(in, index, block, 0, size, 0, keep | NS_LOCKED);
}

// Clearing state and data also clears the file offset of a block that is not resident, so the
// entry no longer reads from the state file.
void name_data_free(Interp& in, uint32_t index) {
  CodeCache& c = in.names.cache;
  NameEntry* e = name_entry(in, index);
  if (!e) return;
  if (e->state & NS_RESIDENT) {
    if (counted(*e)) c.resident_total -= e->size;
    ring_remove(c, index);
    std::free(slot(c, index).block);
    slot(c, index).block = nullptr;
  }
  slot(c, index).file_offset = 0;
  e->state = 0;
  e->data = 0;
}

// Moving the offset back into data lets name_load_data read the block again later.
void cache_evict(Interp& in, uint32_t index) {
  CodeCache& c = in.names.cache;
  NameEntry* e = name_entry(in, index);
  if (!e || !(e->state & NS_RESIDENT)) return;
  CacheSlot& s = slot(c, index);
  if (counted(*e)) c.resident_total -= e->size;
  ring_remove(c, index);
  std::free(s.block);
  s.block = nullptr;
  e->data = s.file_offset;
  e->state &= ~NS_RESIDENT;
}

// Ring links belong to indexes, so both entries leave the ring before the swap. Each one goes back
// to the front under its new index. resident_total does not change, because sizes and states move
// together.
void cache_swap(Interp& in, uint32_t a, uint32_t b) {
  CodeCache& c = in.names.cache;
  NameEntry* ea = name_entry(in, a);
  NameEntry* eb = name_entry(in, b);
  if (!ea || !eb) return;
  bool ra = ea->state & NS_RESIDENT, rb = eb->state & NS_RESIDENT;
  if (ra) ring_remove(c, a);
  if (rb) ring_remove(c, b);
  std::swap(slot(c, a).block, slot(c, b).block);
  std::swap(slot(c, a).file_offset, slot(c, b).file_offset);
  std::swap(ea->size, eb->size);
  std::swap(ea->stored, eb->stored);
  std::swap(ea->data, eb->data);
  std::swap(ea->state, eb->state);
  if (rb) ring_push_front(c, a);
  if (ra) ring_push_front(c, b);
}

// 0 for an index that has no slot.
uint32_t cache_file_offset(const Interp& in, uint32_t index) {
  const CodeCache& c = in.names.cache;
  return index < c.slots.size() ? c.slots[index].file_offset : 0;
}
void cache_set_file_offset(Interp& in, uint32_t index, uint32_t offset) {
  slot(in.names.cache, index).file_offset = offset;
}

// A new limit takes effect at the next allocation; nothing is evicted here.
void cache_set_limit(Interp& in, int64_t limit) { in.names.cache.limit = limit; }
int64_t cache_limit(const Interp& in) { return in.names.cache.limit; }
uint64_t cache_resident_total(const Interp& in) { return in.names.cache.resident_total; }

void cache_set_state_file(Interp& in, int fd, const std::string& absolute_name) {
  CodeCache& c = in.names.cache;
  // Passing the descriptor already held does not close it.
  if (c.fd.get() != fd) c.fd.reset(fd);
  c.state_name = absolute_name;
}
int cache_state_fd(const Interp& in) { return in.names.cache.fd.get(); }
const std::string& cache_state_name(const Interp& in) { return in.names.cache.state_name; }
uint64_t cache_load_count(const Interp& in) { return in.names.cache.loads; }

// Walks the ring once. It checks that each member is resident, has a block and has consistent
// links, and it sums the counted sizes. A count above the number of slots catches a ring that
// never returns to head. It then counts the resident entries that have data, from index 1 on, and
// compares both the count and the total.
bool cache_check(Interp& in) {
  CodeCache& c = in.names.cache;
  uint64_t total = 0;
  size_t on_ring = 0;
  if (c.head) {
    uint32_t i = c.head;
    do {
      NameEntry* e = name_entry(in, i);
      if (!e || !(e->state & NS_RESIDENT) || !c.slots[i].block) return false;
      if (slot(c, slot(c, i).next).prev != i) return false;
      if (counted(*e)) total += e->size;
      if (++on_ring > c.slots.size()) return false;
      i = slot(c, i).next;
    } while (i != c.head);
  }
  size_t resident = 0;
  for (int i = 1; i < name_count(in); ++i) {
    NameEntry* e = name_entry(in, uint32_t(i));
    if (e && (e->state & NS_RESIDENT) && (e->flags & NF_HAS_DATA)) ++resident;
  }
  return resident == on_ring && total == c.resident_total;
}
