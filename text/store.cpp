// The text store: block table, page pool with LRU and reserve, spill file.
//
// Pages are allocated with their in-memory header in front of the image; the
// image alone is what the spill file holds, one fixed-size slot per page.
// Free slots are chained through their first 8 bytes. Clean pages that came
// from a source file are never written: they are dropped and read again.

#include "text/store.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/check.h"
#include "base/file_io.h"
#include "base/mem.h"
#include "base/os.h"
#include "text/recovery.h"
#include "text/source_check.h"
#include "text/text_state.h"
#include "text/ui_port.h"

namespace {

// The page text sizes the store chooses from, smallest first.
constexpr int kPageSizes[] = {8192, 16384, 32768, 53248};
constexpr int kMinFileMb = 2;
constexpr int kMaxFileMb = 900;
constexpr int32_t kMaxTableEntries = kLazyBlockBase - 1;
constexpr int64_t kMaxLazyEntries = int64_t{INT32_MAX} - kLazyBlockBase + 1;
constexpr int64_t kLazyFirstMap = 1 << 18;  // entries; address space only until touched
// A run whose made entries fill at least this much gives their pages back
// to the system when it goes.
constexpr size_t kLazyGiveBackBytes = 64 << 10;

using LazyRun = StoreLazyRun;

// Under a page limit of a slab or more, pages come from slabs in huge pages:
// a walk writes every page it reads into memory it used long ago, and with
// small pages each 4 KiB of that costs a fault on first use and a TLB miss
// on later ones. A slab is one allocation through the memory seam, given
// back when its last page goes.
constexpr size_t kSlabBytes = 8 << 20;
constexpr size_t kHugePage = 2 << 20;

using Slab = StoreSlab;

int64_t lazy_entries(const StoreState& s) { return s.lazy_total; }

// The run holding lazy index i, or lazy_runs.size().
size_t lazy_run_of(StoreState& s, int64_t i) {
  auto it = std::upper_bound(s.lazy_runs.begin(), s.lazy_runs.end(), i,
                             [](int64_t v, const LazyRun& r) { return v < r.start; });
  if (it == s.lazy_runs.begin()) return s.lazy_runs.size();
  --it;
  return i < it->start + it->n ? static_cast<size_t>(it - s.lazy_runs.begin()) : s.lazy_runs.size();
}

// The first entry at or after k (run-relative) that was made; run.n if none.
int64_t lazy_next_made(const LazyRun& run, int64_t k) {
  const int64_t words = (static_cast<int64_t>(run.n) + 63) / 64;
  int64_t w = k >> 6;
  if (w >= words) return run.n;
  uint64_t bits = run.made[w] & (~uint64_t{0} << (k & 63));
  while (!bits) {
    if (++w >= words) return run.n;
    bits = run.made[w];
  }
  const int64_t m = w * 64 + __builtin_ctzll(bits);
  return m < run.n ? m : run.n;
}

// Maps room for lazy indices below `end`. The mapping grows in place or
// moves (mremap keeps what was written); new parts read as zero.
int32_t lazy_map(StoreState& s, int64_t end) {
  if (end <= s.lazy_cap) return 0;
  if (end > kMaxLazyEntries) return ERR_NOT_ENOUGH_MEMORY;
  int64_t cap = std::max(end, std::max(2 * s.lazy_cap, kLazyFirstMap));
  cap = std::min(cap, kMaxLazyEntries);
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t bytes = (static_cast<size_t>(cap) * sizeof(BlockEntry) + page - 1) / page * page;
  void* m = MAP_FAILED;
  if (s.lazy) {
    const size_t old = (static_cast<size_t>(s.lazy_cap) * sizeof(BlockEntry) + page - 1) / page * page;
    m = ::mremap(s.lazy, old, bytes, MREMAP_MAYMOVE);
  } else {
    m = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  }
  if (m == MAP_FAILED) return ERR_NOT_ENOUGH_MEMORY;
  s.lazy = static_cast<BlockEntry*>(m);
  s.lazy_cap = static_cast<int64_t>(bytes / sizeof(BlockEntry));
  return 0;
}

// The lowest gap of n indices between the runs held (or after the last).
int32_t lazy_take(StoreState& s, int32_t n, int64_t& start) {
  int64_t at = 0;
  for (const LazyRun& r : s.lazy_runs) {
    if (r.start - at >= n) break;
    at = r.start + r.n;
  }
  if (int32_t rc = lazy_map(s, at + n)) return rc;
  start = at;
  return 0;
}

// Gives run r's numbers back: its made entries read as never visited again,
// and a long stretch of them returns its pages to the system.
void lazy_release(StoreState& s, size_t r) {
  LazyRun& run = s.lazy_runs[r];
  const int64_t words = (static_cast<int64_t>(run.n) + 63) / 64;
  for (int64_t w = 0; w < words; ++w) {
    for (uint64_t bits = run.made[w]; bits; bits &= bits - 1)
      s.lazy[run.start + w * 64 + __builtin_ctzll(bits)].made = 0;
  }
  if (static_cast<size_t>(run.made_count) * sizeof(BlockEntry) >= kLazyGiveBackBytes) {
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto from = reinterpret_cast<uintptr_t>(s.lazy + run.start);
    const auto to = reinterpret_cast<uintptr_t>(s.lazy + run.start + run.n);
    const uintptr_t lo = (from + page - 1) / page * page, hi = to / page * page;
    if (hi > lo) ::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED);
  }
  s.lazy_made -= run.made_count;
  s.lazy_total -= run.n;
  mem_free(run.made);
  s.lazy_runs.erase(s.lazy_runs.begin() + static_cast<std::ptrdiff_t>(r));
}

void lazy_release_all(StoreState& s) {
  while (!s.lazy_runs.empty()) lazy_release(s, s.lazy_runs.size() - 1);
  if (s.lazy) {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    ::munmap(s.lazy, (static_cast<size_t>(s.lazy_cap) * sizeof(BlockEntry) + page - 1) / page * page);
  }
  s.lazy = nullptr;
  s.lazy_cap = 0;
}

int alloc_size_for(int s) {
  int a = s + 4 * (s / 20) + 28 + s / 40;
  return (a + 3) & ~3;
}

size_t page_bytes(const StoreState& s) { return sizeof(Page) + static_cast<size_t>(s.image); }

// ---- LRU list ----

void lru_push_front(StoreState& s, Page* p) {
  if (!s.lru) {
    p->lru_next = p->lru_prev = p;
  } else {
    p->lru_next = s.lru;
    p->lru_prev = s.lru->lru_prev;
    s.lru->lru_prev->lru_next = p;
    s.lru->lru_prev = p;
  }
  s.lru = p;
  ++s.lru_n;
}

void lru_remove(StoreState& s, Page* p) {
  if (p->lru_next == p) {
    s.lru = nullptr;
  } else {
    p->lru_prev->lru_next = p->lru_next;
    p->lru_next->lru_prev = p->lru_prev;
    if (s.lru == p) s.lru = p->lru_next;
  }
  p->lru_next = p->lru_prev = nullptr;
  --s.lru_n;
}

void lru_touch(StoreState& s, Page* p) {
  if (s.lru == p) return;
  lru_remove(s, p);
  lru_push_front(s, p);
}

void init_page(Page* p) {
  p->lru_next = p->lru_prev = nullptr;
  p->loc = kLocNone;
  p->owner = -1;
  p->dirty = 0;
  p->counted_before = kCountUnknown;
  p->cont = 0;
  p->nlines = 0;
}

// ---- spill file ----

int32_t ensure_spill(TextStoreBase& ts) {
  StoreState& s = ts.store;
  if (s.spill_fd >= 0) return 0;
  std::string dir = s.spill_dir;
  int fd = file_make_temp(ts.io, dir, "$zvx.", 0600, 2);
  if (fd < 0) {  // the spill directory setting is unusable: forget it and try once more
    s.spill_dir.clear();
    dir.clear();
    fd = file_make_temp(ts.io, dir, "$zvx.", 0600, 2);
  }
  if (fd < 0) {
    ui_show_error(text_record_of(ts), fd);
    return fd;
  }
  ZVX_ASSERT(s.spill_end == 0 && s.spill_free == -1, "spill file: slots before it was made");
  s.spill_fd = fd;
  s.spill_path = dir;
  return 0;
}

// Gives a slot back: its first 8 bytes link to the old head. A failed write
// leaks the slot; nothing else depends on it.
void spill_free_slot(TextStoreBase& ts, int64_t slot) {
  StoreState& s = ts.store;
  if (s.spill_fd < 0 || slot < 0) return;
  ZVX_ASSERT(slot < s.spill_end && slot % s.image == 0, "spill file: freeing no slot");
  ZVX_ASSERT(slot != s.spill_free, "spill file: a slot freed twice");
  int64_t head = s.spill_free;
  if (ts.io.pwrite(s.spill_fd, &head, sizeof head, slot) == static_cast<long>(sizeof head)) s.spill_free = slot;
}

int32_t spill_take_slot(TextStoreBase& ts, int64_t& slot) {
  StoreState& s = ts.store;
  if (s.spill_free >= 0) {
    int64_t next = -1;
    int32_t rc = spill_read_at(ts, &next, sizeof next, s.spill_free);
    if (rc) return rc;
    slot = s.spill_free;
    s.spill_free = next;
    ZVX_ASSERT(next == -1 || (next >= 0 && next < s.spill_end && next % s.image == 0),
               "spill file: the free list links outside the file");
    return 0;
  }
  slot = s.spill_end;
  if (slot > s.spill_limit) {  // warned once; offsets are 64-bit, so going on is safe
    ui_show_error(text_record_of(ts), ERR_SPILL_TOO_LARGE);
    s.spill_limit = INT64_MAX;
  }
  return 0;
}

// ---- pages ----

Page* evict_page(TextStoreBase& ts, int32_t* err) {
  StoreState& s = ts.store;
  if (!s.lru) {
    *err = ERR_NOT_ENOUGH_MEMORY;
    return nullptr;
  }
  Page* v = s.lru->lru_prev;
  if (v->loc == kLocNone || v->dirty) {
    int32_t rc = ensure_spill(ts);
    if (rc) {
      *err = rc;
      return nullptr;
    }
    int64_t slot = v->loc;
    if (slot < 0) {
      rc = spill_take_slot(ts, slot);
      if (rc) {
        *err = rc;
        return nullptr;
      }
    }
    rc = spill_write_at(ts, &v->cont, static_cast<size_t>(s.image), slot);
    if (rc) {
      // A slot at the file's end was never written: there is nothing to give back.
      if (v->loc < 0 && slot < s.spill_end) spill_free_slot(ts, slot);
      ui_show_error(text_record_of(ts), rc);
      *err = rc;
      return nullptr;
    }
    if (slot + s.image > s.spill_end) s.spill_end = slot + s.image;
    ZVX_ASSERT(slot >= 0 && slot % s.image == 0, "spill file: a page written between slots");
    v->loc = slot;
    v->dirty = 0;
  }
  if (v->owner < 0 && s.undo_hook) {
    int32_t rc = s.undo_hook(v, v->loc);
    if (rc) {
      ui_show_error(text_record_of(ts), rc);
      *err = rc;
      return nullptr;
    }
  }
  lru_remove(s, v);
  if (v->owner >= 0) {
    BlockEntry& e = store_block(s, v->owner);
    e.loc = v->loc;
    e.page = nullptr;
    e.count &= ~kCountInMemory;
    // Same range, same text: the count from before still holds.
    if ((e.count & kCountLinesMask) == kCountUnknown && v->counted_before != kCountUnknown) e.count = v->counted_before;
  }
  return v;
}

// Pages sit a whole number of cache lines apart in a slab.
size_t slab_stride(const StoreState& s) { return (page_bytes(s) + 63) & ~size_t{63}; }

bool use_slabs(const StoreState& s) {
  return s.page_limit >= 0 && static_cast<size_t>(s.page_limit) * slab_stride(s) >= kSlabBytes;
}

Page* slab_page(StoreState& ss) {
  const size_t stride = slab_stride(ss);
  const auto per = static_cast<int32_t>(kSlabBytes / stride);
  Slab* s = nullptr;
  for (Slab& x : ss.slabs)
    if (x.mem && (x.free || x.carved < per)) {
      s = &x;
      break;
    }
  if (!s) {
    void* mem = mem_alloc(kSlabBytes + kHugePage);
    if (!mem) return nullptr;
    auto it = std::find_if(ss.slabs.begin(), ss.slabs.end(), [](const Slab& x) { return !x.mem; });
    if (it == ss.slabs.end()) it = ss.slabs.insert(it, Slab{});
    s = &*it;
    *s = Slab{};
    s->mem = mem;
    const auto at = (reinterpret_cast<uintptr_t>(mem) + kHugePage - 1) & ~uintptr_t{kHugePage - 1};
    s->base = reinterpret_cast<uint8_t*>(at);
    ::madvise(s->base, kSlabBytes, MADV_HUGEPAGE);  // a hint: small pages work too
  }
  Page* p = s->free;
  if (p) {
    s->free = p->lru_next;
  } else {
    p = reinterpret_cast<Page*>(s->base + static_cast<size_t>(s->carved++) * stride);
    p->slab = static_cast<uint32_t>(s - ss.slabs.data()) + 1;
  }
  ++s->used;
  return p;
}

Page* sys_new_page(StoreState& s) {
  if (use_slabs(s)) return slab_page(s);
  Page* p = static_cast<Page*>(mem_alloc(page_bytes(s)));
  if (p) p->slab = 0;
  return p;
}

// Gives a page's memory back: to the system, or to its slab (the slab to the
// system with its last page). `release`: the memory is wanted elsewhere, so
// a slab page's small pages go back at once.
void sys_free_page(StoreState& ss, Page* p, bool release = false) {
  if (p->slab == 0) {
    mem_free(p);
    return;
  }
  Slab& s = ss.slabs[p->slab - 1];
  if (--s.used == 0) {
    mem_free(s.mem);
    s = Slab{};
    return;
  }
  if (release) {
    const size_t small = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const auto lo = (reinterpret_cast<uintptr_t>(p) + sizeof(Page) + small - 1) & ~(small - 1);
    const auto hi = (reinterpret_cast<uintptr_t>(p) + page_bytes(ss)) & ~(small - 1);
    if (hi > lo) ::madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED);
  }
  p->lru_next = s.free;
  s.free = p;
}

void drop_block_page(TextStoreBase& ts, int32_t b) {
  StoreState& s = ts.store;
  BlockEntry& e = store_block(s, b);
  if (e.count & kCountInMemory) {
    Page* p = e.page;
    if (p->loc >= 0) spill_free_slot(ts, p->loc);
    lru_remove(s, p);
    store_release_page(s, p);
  } else if (e.loc >= 0) {
    spill_free_slot(ts, e.loc);
  }
  e.count = 0;
  e.loc = kLocNone;
  e.page = nullptr;
}

void free_all_pages(StoreState& s) {
  while (s.lru) {
    Page* p = s.lru;
    lru_remove(s, p);
    sys_free_page(s, p);
  }
  while (s.reserve) {
    Page* p = s.reserve;
    s.reserve = p->lru_next;
    sys_free_page(s, p);
  }
  s.pages = 0;
  for (Slab& x : s.slabs)
    if (x.mem) mem_free(x.mem);  // none is left: every page was in the lists above
  s.slabs.clear();
}

}  // namespace

// ---- parameters ----

namespace store_detail {

// Makes lazy entry b as the load would have: its share of the file counted
// from the run's start, linked to the numbers beside it, not counted. A
// number no run holds (a stale one) reads as a freed entry and stays unmade.
void make_lazy_entry(StoreState& s, int32_t b) {
  const int64_t i = static_cast<int64_t>(b) - kLazyBlockBase;
  BlockEntry& e = s.lazy[i];
  const size_t r = lazy_run_of(s, i);
  if (r >= s.lazy_runs.size()) {
    e = BlockEntry{0, -1, -1, 0, kLocNone, nullptr, 0, 0};
    return;
  }
  LazyRun& run = s.lazy_runs[r];
  const int64_t k = i - run.start;
  const int64_t head = k == 0 ? run.lead : 0;
  const int64_t off = k == 0 ? 0 : std::min(k * run.per - run.lead, run.size);
  const int64_t cover = std::max<int64_t>(0, std::min(run.per - head, run.size - off));
  e.count = kCountUnknown;
  e.next = k + 1 < run.n ? b + 1 : -1;
  e.prev = k > 0 ? b - 1 : -1;
  e.bytes = static_cast<uint32_t>(cover + head);
  e.loc = store_loc_source(off);
  e.page = nullptr;
  e.made = 1;
  e.flags = 0;
  run.made[k >> 6] |= uint64_t{1} << (k & 63);
  ++run.made_count;
  ++s.lazy_made;
}
}  // namespace store_detail

int store_page_size(const StoreState& s) { return s.S; }
int store_alloc_size(const StoreState& s) { return s.A; }
int store_page_limit(const StoreState& s) { return s.page_limit; }
int store_pages_allocated(const StoreState& s) { return s.pages; }
int store_pages_in_lru(const StoreState& s) { return s.lru_n; }
int32_t store_block_capacity(const StoreState& s) { return s.cap; }
int32_t store_block_high_water(const StoreState& s) { return s.high; }
int32_t store_lazy_runs(const StoreState& s) { return static_cast<int32_t>(s.lazy_runs.size()); }
int64_t store_lazy_entries(const StoreState& s) { return s.lazy_total; }
int64_t store_lazy_made(const StoreState& s) { return s.lazy_made; }
bool store_block_valid(const StoreState& s, int32_t b) {
  if (b < 0) return false;
  if (b < kLazyBlockBase) return b <= s.high;
  return b - kLazyBlockBase < s.lazy_cap;
}
void* store_work_selection(const StoreState& s) { return s.work_sel; }
StoreLoadState& store_load_state(StoreState& s) { return s.load; }
void store_set_undo_evict_hook(StoreState& s, StoreUndoEvictHook hook) { s.undo_hook = hook; }
void store_set_close_hook(StoreState& s, StoreCloseHook hook) { s.close_hook = hook; }
const std::string& store_spill_path(const StoreState& s) { return s.spill_path; }

bool store_set_spill_dir(StoreState& s, std::string_view dir) {
  if (s.spill_fd >= 0) return false;
  s.spill_dir.assign(dir.substr(0, 255));
  return true;
}

const std::string& store_spill_dir(const StoreState& s) { return s.spill_dir; }
int64_t store_spill_end(const StoreState& s) { return s.spill_end; }
int64_t store_spill_free_head(const StoreState& s) { return s.spill_free; }

// ---- set-up ----

ErrorResult store_init(StoreState& s, int32_t memory_kb, std::string_view spill_dir, int32_t max_file_mb,
                       void* work_selection) {
  store_shutdown(s);
  int64_t mb = max_file_mb < kMinFileMb ? kMinFileMb : (max_file_mb > kMaxFileMb ? kMaxFileMb : max_file_mb);
  int best_s = kPageSizes[0];
  int64_t best_cost = INT64_MAX, best_entries = 0;
  for (int s : kPageSizes) {
    int64_t entries = mb * 1048576 / s;
    int64_t cost = 3 * static_cast<int64_t>(alloc_size_for(s)) + 20 * entries;
    if (cost >= best_cost) break;
    best_cost = cost;
    best_s = s;
    best_entries = entries;
  }
  s.S = best_s;
  s.A = alloc_size_for(best_s);
  s.image = s.A - 20;
  s.table = static_cast<BlockEntry*>(mem_alloc(sizeof(BlockEntry) * static_cast<size_t>(best_entries)));
  if (!s.table) return ERR_NOT_ENOUGH_MEMORY;
  s.cap = static_cast<int32_t>(best_entries);
  s.spill_dir.assign(spill_dir.substr(0, 255));
  s.work_sel = work_selection;
  int32_t kb = memory_kb, limit = 0;
  if (store_set_page_limit(s, kb, limit)) s.page_limit = -1;
  s.high = -1;
  s.free_head = -1;
  s.free_count = 0;
  s.load = StoreLoadState{};
  return store_fill_reserve(s);
}

void store_shutdown(StoreState& s) {
  store_close_spill(s);
  free_all_pages(s);
  mem_free(s.table);
  s.table = nullptr;
  lazy_release_all(s);
  s.lazy_made = 0;
  s.lazy_total = 0;
  s.cap = 0;
  s.high = -1;
  s.free_head = -1;
  s.free_count = 0;
  s.page_limit = -1;
  s.spill_end = 0;
  s.spill_free = -1;
  s.spill_limit = kSpillSoftLimit;
  s.undo_hook = nullptr;
  for (int i = 0; i < 2; ++i) {
    mem_free(s.save_area[i]);
    s.save_area[i] = nullptr;
    s.save_area_size[i] = 0;
  }
}

uint8_t* store_save_area(StoreState& s, SaveArea which, size_t n) {
  const auto i = static_cast<size_t>(which);
  if (n <= s.save_area_size[i]) return s.save_area[i];
  // Replaced, not grown: the old contents are of no use.
  mem_free(s.save_area[i]);
  s.save_area[i] = static_cast<uint8_t*>(mem_alloc(n));
  s.save_area_size[i] = s.save_area[i] ? n : 0;
  return s.save_area[i];
}

ErrorResult store_set_page_limit(StoreState& s, int32_t& kb, int32_t& limit) {
  if (kb < 0) {
    kb = -1;
    limit = -1;
    s.page_limit = -1;
    return 0;
  }
  int64_t pages = kb == 0 ? 0 : static_cast<int64_t>(kb) * 1024 / s.A + 1;
  if (pages < kMinPages) return ERR_NOT_ENOUGH_MEMORY;
  limit = static_cast<int32_t>(pages);
  kb = static_cast<int32_t>(pages * s.A / 1024);
  s.page_limit = limit;
  return 0;
}

// ---- pages ----

Page* store_new_page(TextStoreBase& ts, int32_t* err) {
  StoreState& s = ts.store;
  int32_t dummy;
  if (!err) err = &dummy;
  Page* p = nullptr;
  if (s.reserve) {
    p = s.reserve;
    s.reserve = p->lru_next;
  } else if (s.page_limit < 0 || s.pages < s.page_limit) {
    p = sys_new_page(s);
    if (p) ++s.pages;
  }
  if (!p) p = evict_page(ts, err);
  if (p) init_page(p);
  return p;
}

void store_release_page(StoreState& s, Page* p) {
  if (s.pages < kReservePages) {
    p->lru_next = s.reserve;
    s.reserve = p;
  } else {
    sys_free_page(s, p);
    --s.pages;
  }
}

bool store_adopt_page(StoreState& s, Page* p, int32_t block) {
  BlockEntry& e = store_block(s, block);
  p->owner = block;
  e.page = p;
  e.count |= kCountInMemory;
  lru_push_front(s, p);
  return true;
}

ErrorResult store_fill_reserve(StoreState& s) {
  while (s.pages <= 2) {
    Page* p = sys_new_page(s);
    if (!p) return ERR_NOT_ENOUGH_MEMORY;
    ++s.pages;
    p->lru_next = s.reserve;
    s.reserve = p;
  }
  return 0;
}

namespace {
// Grows the table to hold at least `need` entries, in steps of 400; a failed
// allocation is tried once more.
int32_t grow_table(StoreState& s, int64_t need) {
  if (need <= s.cap) return 0;
  int64_t cap = s.cap + (need - s.cap + kBlockGrowStep - 1) / kBlockGrowStep * kBlockGrowStep;
  if (cap > kMaxTableEntries) return ERR_NOT_ENOUGH_MEMORY;
  size_t n = sizeof(BlockEntry) * static_cast<size_t>(cap);
  void* t = mem_realloc(s.table, n);
  if (!t) t = mem_realloc(s.table, n);
  if (!t) return ERR_NOT_ENOUGH_MEMORY;
  s.table = static_cast<BlockEntry*>(t);
  s.cap = static_cast<int32_t>(cap);
  return 0;
}

// Takes the head of the free list (which must not be empty), giving back the
// spill slot a swapped-out block still held.
int32_t pop_free_block(TextStoreBase& ts) {
  StoreState& s = ts.store;
  int32_t b = s.free_head;
  s.free_head = s.table[b].next;
  --s.free_count;
  if (!(s.table[b].count & kCountInMemory) && s.table[b].loc >= 0) spill_free_slot(ts, s.table[b].loc);
  return b;
}
}  // namespace

int32_t store_reserve_blocks(StoreState& s, int32_t n) {
  int64_t from_free = s.free_count < n ? s.free_count : n;
  return grow_table(s, static_cast<int64_t>(s.high) + 1 + (n - from_free));
}

int32_t store_new_chain(StoreState& s, int32_t n, int32_t* first, int64_t size, int64_t lead, int64_t per) {
  *first = -1;
  if (n <= 0) return 0;
  int64_t start = 0;
  int32_t rc = lazy_take(s, n, start);
  if (rc) return rc;
  const int64_t words = (static_cast<int64_t>(n) + 63) / 64;
  auto* made = static_cast<uint64_t*>(mem_alloc(static_cast<size_t>(words) * sizeof(uint64_t)));
  if (!made) return ERR_NOT_ENOUGH_MEMORY;
  std::memset(made, 0, static_cast<size_t>(words) * sizeof(uint64_t));
  LazyRun r{start, n, n, 0, size, lead, per, made};
  auto at = std::lower_bound(s.lazy_runs.begin(), s.lazy_runs.end(), start,
                             [](const LazyRun& x, int64_t at) { return x.start < at; });
  s.lazy_runs.insert(at, r);
  s.lazy_total += n;
  *first = static_cast<int32_t>(kLazyBlockBase + start);
  return 0;
}

int32_t block_alloc(TextStoreBase& ts, int32_t next, int32_t prev) {
  StoreState& s = ts.store;
  int32_t b;
  if (s.free_head >= 0) {
    b = pop_free_block(ts);
  } else {
    int32_t rc = grow_table(s, static_cast<int64_t>(s.high) + 2);
    if (rc) return rc;
    b = ++s.high;
  }
  BlockEntry& e = s.table[b];
  e.count = 0;
  e.next = next;
  e.prev = prev;
  e.bytes = 0;
  e.loc = kLocNone;
  e.page = nullptr;
  e.made = 1;
  e.flags = 0;
  return b;
}

int32_t store_new_block(TextStoreBase& ts, int32_t block, int32_t next, int32_t prev) {
  StoreState& s = ts.store;
  int32_t b = block;
  if (b < 0) {
    b = block_alloc(ts, next, prev);
    if (b < 0) return b;
  }
  int32_t err = 0;
  Page* p = store_new_page(ts, &err);
  if (!p) {
    if (block < 0) store_free_block(ts, b);
    return err;
  }
  BlockEntry& e = store_block(s, b);
  e.next = next;
  e.prev = prev;
  e.bytes = 0;
  e.count = kCountInMemory;
  e.loc = kLocNone;
  e.page = p;
  p->owner = b;
  lru_push_front(s, p);
  return b;
}

void store_free_block(TextStoreBase& ts, int32_t b) {
  StoreState& s = ts.store;
  drop_block_page(ts, b);
  if (b >= kLazyBlockBase) {
    // Its number stays with its run until the whole run is given back.
    BlockEntry& e = store_block(s, b);
    e.next = e.prev = -1;
    const size_t r = lazy_run_of(s, b - kLazyBlockBase);
    if (r < s.lazy_runs.size() && --s.lazy_runs[r].live == 0) lazy_release(s, r);
    return;
  }
  s.table[b].next = s.free_head;
  s.table[b].prev = -1;
  s.free_head = b;
  ++s.free_count;
}

void store_free_blocks(TextStoreBase& ts, int32_t first) {
  StoreState& s = ts.store;
  while (first >= 0) {
    if (first >= kLazyBlockBase && !s.lazy[first - kLazyBlockBase].made) {
      // Entries never visited hold no page and no slot and still link to
      // the numbers beside them: the whole stretch up to the next entry
      // made goes at once.
      const int64_t i = first - kLazyBlockBase;
      const size_t r = lazy_run_of(s, i);
      if (r < s.lazy_runs.size()) {
        LazyRun& run = s.lazy_runs[r];
        const int64_t k = i - run.start;
        const int64_t m = lazy_next_made(run, k);
        const int32_t next = m < run.n ? static_cast<int32_t>(kLazyBlockBase + run.start + m) : -1;
        run.live -= m - k;
        if (run.live == 0) lazy_release(s, r);
        first = next;
        continue;
      }
    }
    int32_t next = store_block(s, first).next;
    store_free_block(ts, first);
    first = next;
  }
}

void store_close_buffer(TextState& ts, BufferRec* buf) {
  if (StoreState& s = ts.store; s.close_hook) s.close_hook(ts, buf);
  store_free_blocks(ts, buf->first_block);
  buf->first_block = -1;
  buf->bytes = 0;
  if (buf->source_fd >= 0) ::close(buf->source_fd);
  buf->source_fd = -1;
  store_source_forget(ts, buf);
  if (buf->keep_open & 0x80000000) ::close(buf->keep_open & 0x7fffffff);
  buf->keep_open = 0;
}

ErrorResult store_get_page(TextState& ts, Page*& page, int32_t block, BufferRec* buf) {
  StoreState& s = ts.store;
  // A buffer never loaded has no blocks: it has no lines either.
  if (!store_block_valid(s, block)) return ERR_BOTTOM_OF_FILE;
  BlockEntry* e = &store_block(s, block);
  if (e->count & kCountInMemory) {
    lru_touch(s, e->page);
    page = e->page;
    return 0;
  }
  buf->load_state = 1;
  int32_t rc = 0;
  if (store_loc_is_source(e->loc)) {
    // Never splice in text of a file changed since loading.
    rc = store_source_read_ahead(ts, block, buf) ? 0 : store_source_check(ts, buf);
    if (!rc) rc = store_read_source_page(ts, block, buf);
  } else {
    Page* p = store_new_page(ts, &rc);
    if (p) {
      e = &store_block(s, block);
      if (e->loc >= 0) {
        rc = spill_read_at(ts, &p->cont, static_cast<size_t>(ts.store.image), e->loc);
        if (rc) {
          store_release_page(s, p);
          p = nullptr;
        }
      }
      if (p) {
        p->owner = block;
        p->loc = e->loc;
        e->page = p;
        e->count |= kCountInMemory;
        lru_push_front(s, p);
      }
    }
  }
  if (rc == ERR_READING_FILE && buf->source_changed) {
    // The file changed under the text not read yet: the report names it,
    // says how it changed and what the user can do. The callers still get
    // the read error.
    ts.base.msg.arg.assign(buf->name.view());
    ts.base.msg.arg2.assign(store_source_change_words(buf));
    ui_show_error(ts, ERR_SOURCE_CHANGED_UNREAD);
    return rc;
  }
  if (rc) {
    ui_show_error(ts, rc);
    return rc;
  }
  // Counting records as they are read can split the page often enough to
  // push it out again; it is counted by then and comes back from spill.
  if (!(store_block(s, block).count & kCountInMemory)) return store_get_page(ts, page, block, buf);
  page = store_block(s, block).page;
  return 0;
}

ErrorResult store_get_page_counted(TextState& ts, Page*& page, int32_t block, BufferRec* buf) {
  StoreState& s = ts.store;
  int32_t rc = store_get_page(ts, page, block, buf);
  if (rc) return rc;
  if ((store_block(s, block).count & kCountLinesMask) == kCountUnknown) {
    rc = page_count_lines(ts, page, block, buf);
    if (rc) return rc;
    // The pages split off while counting may have pushed this one out; a
    // clean page from the file is then read and counted again, the same way.
    if (!(store_block(s, block).count & kCountInMemory)) return store_get_page_counted(ts, page, block, buf);
    page = store_block(s, block).page;
    lru_touch(s, page);
  }
  return 0;
}

ErrorResult store_get_page_counted_at(TextState& ts, Page*& page, int32_t block, int64_t& base, BufferRec* buf) {
  StoreState& s = ts.store;
  if (!store_block_valid(s, block)) return ERR_BOTTOM_OF_FILE;
  const BlockEntry& e = store_block(s, block);
  if (!(e.count & kCountInMemory) && store_loc_is_source(e.loc) && (e.count & kCountLinesMask) == kCountUnknown) {
    // Never read: only its start may move, and only while it is read.
    const int64_t before = e.bytes;
    int32_t rc = store_get_page(ts, page, block, buf);
    if (rc) return rc;
    const int64_t grown = static_cast<int64_t>(store_block(s, block).bytes) - before;
    if (grown > 0) base -= grown;
  }
  return store_get_page_counted(ts, page, block, buf);
}

// ---- allocation with eviction ----

bool store_release_memory(TextStoreBase& ts, size_t n) {
  StoreState& s = ts.store;
  size_t freed = 0;
  while (freed < n) {
    if (s.pages < kReservePages) return false;
    int32_t err = 0;
    Page* p = evict_page(ts, &err);
    if (!p) return false;
    sys_free_page(s, p, true);
    --s.pages;
    freed += page_bytes(s);
  }
  return true;
}

void* store_malloc(size_t n) { return mem_retry_alloc(n); }

void* store_realloc(void* old, size_t n) { return mem_retry_realloc(old, n); }

// ---- spill file ----

void store_close_spill(StoreState& s) {
  if (s.spill_fd >= 0) {
    ::close(s.spill_fd);
    ::unlink(s.spill_path.c_str());
  }
  s.spill_fd = -1;
  s.spill_path.clear();
  s.spill_end = 0;
  s.spill_free = -1;
  // Pages of blocks that named slots can no longer be read back: forget the slots.
  if (Page* p = s.lru) {
    do {
      if (p->owner >= 0 && p->loc >= 0) {
        p->loc = kLocNone;
        p->dirty = 1;
      }
      p = p->lru_next;
    } while (p != s.lru);
  }
}

ErrorResult spill_read_at(TextStoreBase& ts, void* dst, size_t n, int64_t off) {
  for (;;) {
    if (ts.io.pread(ts.store.spill_fd, dst, n, off) == static_cast<long>(n)) return 0;
    if (!ui_ask_spill_retry(text_record_of(ts))) return ERR_SPILL_IO;
  }
}

ErrorResult spill_write_at(TextStoreBase& ts, const void* src, size_t n, int64_t off) {
  for (;;) {
    if (ts.io.pwrite(ts.store.spill_fd, src, n, off) == static_cast<long>(n)) return 0;
    if (!ui_ask_spill_retry(text_record_of(ts))) return ERR_SPILL_IO;
  }
}

int file_make_temp_in(FileIo& io, std::string& dir, std::string_view prefix, int perms) {
  std::string base = dir;
  if (!base.empty() && base.back() != '/') base += '/';
  long pid = static_cast<long>(::getpid());
  for (int i = 0; i < kTempNameTries; ++i) {
    std::string name = base + std::string(prefix) + std::to_string(pid + i);
    int fd = io.open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(perms));
    if (fd >= 0) {
      leftover_lock(fd);  // this process's while open, never a dead one's leftover
      dir = name;
      return fd;
    }
    if (errno != EEXIST) return os_errno_code(errno, ERR_READING_FILE);
  }
  return ERR_READING_FILE;
}

int file_make_temp(FileIo& io, std::string& dir, std::string_view prefix, int perms, int fallback) {
  int fd = -1;
  if (!(fallback == 2 && dir.empty())) {
    std::string d = dir;
    fd = file_make_temp_in(io, d, prefix, perms);
    if (fd >= 0) {
      dir = d;
      return fd;
    }
    if (fallback == 0) return fd;
  }
  // A relative TMP would be the current directory, whoever filled it.
  const char* tmp = std::getenv("TMP");
  std::string d = (tmp && *tmp == '/') ? tmp : "/tmp";
  std::string named = d;
  fd = file_make_temp_in(io, named, prefix, perms);
  if (fd >= 0) {
    dir = named;
    return fd;
  }
  if (fd != ERR_READING_FILE) return fd;
  // Every name after the process id is taken, maybe on purpose by another
  // user: names nobody can guess, still created exclusively.
  if (!d.empty() && d.back() != '/') d += '/';
  for (int i = 0; i < kTempNameTries; ++i) {
    uint32_t n = 0;
    if (::getrandom(&n, sizeof n, 0) != static_cast<ssize_t>(sizeof n)) break;
    std::string name = d + std::string(prefix) + std::to_string(n);
    fd = io.open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(perms));
    if (fd >= 0) {
      leftover_lock(fd);
      dir = name;
      return fd;
    }
    if (errno != EEXIST) return os_errno_code(errno, ERR_READING_FILE);
  }
  return ERR_READING_FILE;
}

// ---- raw bytes ----

int64_t buf_read_bytes(TextState& ts, void* dst, int64_t count, int32_t block, int64_t offset, BufferRec* buf) {
  StoreState& s = ts.store;
  if (count < 0) return ERR_INVALID_ARGUMENT;
  int64_t done = 0;
  auto* out = static_cast<uint8_t*>(dst);
  while (done < count && block >= 0) {
    if (store_block(s, block).bytes > 0) {
      // Counted first: counting moves a block's unfinished last line into
      // an unread next block, whose page then holds it; read before, it
      // would be copied twice.
      Page* p = nullptr;
      int32_t rc = store_get_page_counted(ts, p, block, buf);
      if (rc) return done ? done : rc;
    }
    const int64_t avail = static_cast<int64_t>(store_block(s, block).bytes) - offset;
    if (avail > 0) {
      const int64_t n = avail < count - done ? avail : count - done;
      std::memcpy(out + done, store_block(s, block).page->text + offset, static_cast<size_t>(n));
      done += n;
      offset = 0;
    } else {
      offset = -avail;  // counting moved the offset into the next block
    }
    block = store_block(s, block).next;
  }
  return done;
}

int64_t buf_read_bytes_at(TextState& ts, void* dst, int64_t count, int64_t offset, BufferRec* buf) {
  StoreState& s = ts.store;
  if (count < 0) return ERR_INVALID_ARGUMENT;
  int64_t base = -(buf->record_len ? buf->record_len : 1);
  if (offset < base) return ERR_INVALID_POINT;
  int32_t b = buf->first_block;
  for (;;) {
    while (b >= 0 && offset >= base + store_block(s, b).bytes) {
      base += store_block(s, b).bytes;
      b = store_block(s, b).next;
    }
    if (b < 0) return count == 0 ? 0 : ERR_INVALID_POINT;
    Page* p = nullptr;
    int32_t rc = store_get_page_counted_at(ts, p, b, base, buf);
    if (rc) return rc;
    if (offset < base + store_block(s, b).bytes) break;  // else counting moved the offset on
  }
  return buf_read_bytes(ts, dst, count, b, offset - base, buf);
}

void buf_end_info(StoreState& s, BufferRec* buf, int64_t& end, int32_t& last_block) {
  int64_t sum = 0;
  last_block = -1;
  for (int32_t b = buf->first_block; b >= 0; b = store_block(s, b).next) {
    sum += store_block(s, b).bytes;
    last_block = b;
  }
  end = sum - (buf->record_len ? buf->record_len : 1);
}

// ---- checks ----

std::string store_check(StoreState& s, BufferRec* buf) {
  int64_t sum = 0;
  int32_t prev = -1;
  int guard = 0;
  for (int32_t b = buf->first_block; b >= 0; b = store_block(s, b).next) {
    if (++guard > s.high + 2 + lazy_entries(s)) return "chain loops";
    const BlockEntry& e = store_block(s, b);
    if (e.prev != prev) return "block " + std::to_string(b) + ": prev link " + std::to_string(e.prev);
    sum += e.bytes;
    if (e.count & kCountInMemory) {
      Page* p = e.page;
      if (!p || p->owner != b) return "block " + std::to_string(b) + ": page owner";
      if ((e.count & kCountLinesMask) != kCountUnknown) {
        if (p->nlines == 0) return "block " + std::to_string(b) + ": empty page in chain";
        int64_t len = 0;
        for (uint32_t k = 0; k < p->nlines; ++k) len += page_entry(s, p, static_cast<int>(k))->length;
        if (len != e.bytes)
          return "block " + std::to_string(b) + ": table sums to " + std::to_string(len) + ", bytes " +
                 std::to_string(e.bytes);
        if ((e.count & kCountLinesMask) != p->nlines - p->cont) return "block " + std::to_string(b) + ": count word";
        if (page_free_space(s, p, e.bytes) < 0) return "block " + std::to_string(b) + ": page overfull";
        if (e.next < 0 && p->cont) return "last block continues";
      }
    }
    prev = b;
  }
  int64_t tof = buf->record_len ? buf->record_len : 1;
  if (sum - tof != buf->bytes)
    return "buffer bytes " + std::to_string(buf->bytes) + " but blocks hold " + std::to_string(sum - tof);
  return {};
}

namespace {
// Pages whose line tables the check sums: the most recently used, which the
// last command touched, so the check costs the same on a file of any size.
constexpr int kCheckedTables = 32;

std::string block_fault(int32_t b, const char* what) { return "block " + std::to_string(b) + ": " + what; }

// A neighbour named by a link, read without making a lazy entry.
const BlockEntry* peek_block(StoreState& s, int32_t b) {
  if (!store_block_valid(s, b)) return nullptr;
  if (b >= kLazyBlockBase && !s.lazy[b - kLazyBlockBase].made) return nullptr;
  return &store_block(s, b);
}

std::string check_page(StoreState& s, const Page* p, bool table) {
  if (p->loc >= 0 && (s.spill_fd < 0 || p->loc >= s.spill_end || p->loc % s.image != 0))
    return "page names a slot outside the spill file";
  if (p->owner < 0) return {};
  const int32_t b = p->owner;
  if (!store_block_valid(s, b)) return block_fault(b, "page owner is no block");
  const BlockEntry& e = store_block(s, b);
  if (!(e.count & kCountInMemory) || e.page != p) return block_fault(b, "page in memory but not its block's");
  if (const BlockEntry* n = peek_block(s, e.next); n && n->prev != b)
    return block_fault(b, "next block links back elsewhere");
  if (const BlockEntry* q = peek_block(s, e.prev); q && q->next != b)
    return block_fault(b, "prev block links on elsewhere");
  // An undo block (no text, no neighbours) holds records, not lines.
  const bool undo_block = e.bytes == 0 && e.next < 0 && e.prev < 0;
  if (!table || undo_block || (e.count & kCountLinesMask) == kCountUnknown) return {};
  int64_t len = 0;
  for (uint32_t k = 0; k < p->nlines; ++k) len += page_entry(s, const_cast<Page*>(p), static_cast<int>(k))->length;
  if (len != e.bytes) return block_fault(b, "line table does not sum to the block's bytes");
  if ((e.count & kCountLinesMask) != p->nlines - p->cont) return block_fault(b, "count word");
  if (page_free_space(s, p, e.bytes) < 0) return block_fault(b, "page overfull");
  return {};
}
}  // namespace

std::string store_check_memory(StoreState& s) {
  if (s.spill_fd < 0 && (s.spill_end != 0 || s.spill_free != -1)) return "spill slots without a spill file";
  if (s.spill_fd >= 0 && s.spill_path.empty()) return "spill file without a name";
  if (s.spill_end % s.image != 0) return "spill end between slots";
  if (s.spill_free >= 0 && (s.spill_free >= s.spill_end || s.spill_free % s.image != 0))
    return "free slot list head outside the spill file";
  if (!s.lru) return s.lru_n == 0 ? std::string() : "LRU count without pages";
  int n = 0;
  const Page* p = s.lru;
  do {
    if (p->lru_next->lru_prev != p) return "LRU links disagree";
    if (++n > s.lru_n) return "LRU list longer than its count";
    if (std::string f = check_page(s, p, n <= kCheckedTables); !f.empty()) return f;
    p = p->lru_next;
  } while (p != s.lru);
  return n == s.lru_n ? std::string() : "LRU list shorter than its count";
}

std::string store_check_head(StoreState& s, const BufferRec* buf) {
  if (buf->first_block < 0) return buf->bytes == 0 ? std::string() : "bytes without blocks";
  if (!store_block_valid(s, buf->first_block)) return "first block is no block";
  const BlockEntry* e = peek_block(s, buf->first_block);
  if (e && e->prev != -1) return "first block has a predecessor";
  if (buf->bytes < 0) return "negative byte count";
  return {};
}
