// The pool is the interpreter's (macro/names_state.h).
#include "macro/name_pool.h"

#include <cstring>

#include "base/handle_heap.h"
#include "base/le.h"
#include "macro/names_state.h"

namespace namepool {
namespace {

// Pool handles live in 16-bit fields.
constexpr uint32_t kMaxHandle = 65535;

// Widens a 16-bit handle field back to the heap's handle type; the callers here reject 0 before
// using it.
HeapHandle hh(uint16_t h) { return static_cast<HeapHandle>(h); }

}  // namespace

// A pool that is already set up is released first, so calling this empties it. `ready` reflects
// whether heap_init returned 0, so after a failure every other function here treats the pool as
// absent until a later init succeeds.
int init(NamePool& p, uint32_t area_bytes, uint32_t handles) {
  if (p.ready) heap_release(&p.heap);
  p.ready = heap_init(&p.heap, area_bytes, handles) == 0;
  return p.ready ? 0 : -1;
}

uint16_t put(NamePool& p, std::string_view s) {
  // A pool that was never set up is created on first use with 20000 bytes and 1000 handles; 0
  // doubles as the failure result because handle 0 is never handed out.
  if (!p.ready && init(p, 20000, 1000) != 0) return 0;
  HeapHandle h = heap_alloc(&p.heap, s.data(), uint32_t(s.size()));
  if (h == HeapHandle::none) return 0;
  if (uint32_t(h) > kMaxHandle) {  // would not fit its field: refuse, never wrap
    heap_free(&p.heap, h);
    return 0;
  }
  return uint16_t(h);
}

std::string_view get(const NamePool& p, uint16_t h) {
  // An empty view comes back both for a missing handle and for an empty text; use live() to tell
  // them apart.
  if (!p.ready || h == 0) return {};
  const uint8_t* text = heap_data(&p.heap, hh(h));
  if (!text) return {};
  return {reinterpret_cast<const char*>(text), heap_length(&p.heap, hh(h))};
}

bool live(const NamePool& p, uint16_t h) { return p.ready && h != 0 && heap_data(&p.heap, hh(h)) != nullptr; }

void drop(NamePool& p, uint16_t h) {
  if (live(p, h)) heap_free(&p.heap, hh(h));
}

void compact(NamePool& p) {
  if (p.ready) heap_compact(&p.heap);
}

uint32_t handle_count(const NamePool& p) { return p.ready ? p.heap.count : 0; }

// The record is always kHeapDescriptorBytes long, all zero when the pool is not ready.
std::vector<uint8_t> descriptor_record(const NamePool& p) {
  std::vector<uint8_t> d(kHeapDescriptorBytes, 0);
  if (p.ready) heap_write_descriptor(&p.heap, std::span<uint8_t, kHeapDescriptorBytes>(d.data(), kHeapDescriptorBytes));
  return d;
}

std::vector<uint8_t> area_record(const NamePool& p) {
  if (!p.ready) return {};
  std::span<const uint8_t> a = heap_area_image(&p.heap);
  return {a.begin(), a.end()};
}

std::vector<uint8_t> table_record(const NamePool& p) {
  std::vector<uint8_t> t;
  if (!p.ready) return t;
  // Each table word becomes 4 little-endian bytes, so the record is 4 bytes per handle word.
  for (uint32_t w : heap_table_image(&p.heap)) le::append_u32(t, w);
  return t;
}

bool restore(NamePool& p, std::span<const uint8_t> pool_descriptor, std::span<const uint8_t> pool_area,
             std::span<const uint8_t> pool_table) {
  // The image is loaded into a local heap and checked there; `p` is replaced only after every
  // check passes, and on failure it is left as it was.
  HandleHeap loaded{};
  if (heap_load(&loaded, pool_descriptor, pool_table, pool_area) != 0) return false;
  // A count of 65536 is allowed because the count is one past the highest handle, and 65535 still
  // fits a 16-bit field.
  if (loaded.count > kMaxHandle + 1 || !heap_check(&loaded)) {
    heap_release(&loaded);
    return false;
  }
  if (p.ready) heap_release(&p.heap);
  p.heap = loaded;
  p.ready = true;
  return true;
}

}  // namespace namepool
