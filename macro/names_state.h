// The names table with its name pool and the code cache, as one record of
// the interpreter: the cache's slots are indexed by the table's entries, so
// the two only make sense together.
//
// Invariants: those of names.h (the table), name_pool.h (the pool) and
// code_cache.h (the cache); `by_folded` and `by_exact` index exactly the
// live entries of `table`; `picture_cache` holds images only at the
// indexes of picture entries.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/fd.h"
#include "base/handle_heap.h"
#include "macro/names.h"

struct Interp;

// The texts behind the 16-bit name handles. The heap is owned here.
struct NamePool {
  HandleHeap heap{};
  bool ready = false;
  NamePool() = default;
  NamePool(const NamePool&) = delete;
  NamePool& operator=(const NamePool&) = delete;
  ~NamePool() {
    if (ready) heap_release(&heap);
  }
};

// One cache slot per names index: the resident block and the ring links.
struct CacheSlot {
  uint8_t* block = nullptr;
  uint32_t file_offset = 0;
  uint32_t prev = 0, next = 0;  // ring links by names index
};

// The resident blocks (owned here) and the state file they are read from.
struct CodeCache {
  std::vector<CacheSlot> slots;
  uint32_t head = 0;  // most recently used; 0 = empty ring
  uint64_t resident_total = 0;
  int64_t limit = -1;
  UniqueFd fd;  // the state file the blocks are read from
  std::string state_name;
  uint64_t loads = 0;
  // Asked before a module block is dropped: true while the module runs (a
  // call frame or catch context is in its image). Unset: never in use.
  bool (*module_in_use)(Interp& in, uint32_t index) = nullptr;
  CodeCache() = default;
  CodeCache(const CodeCache&) = delete;
  CodeCache& operator=(const CodeCache&) = delete;
  ~CodeCache() { release(); }
  // Frees every block and closes the state file; the limit stays.
  void release();
};

struct NamesTable {
  std::vector<NameEntry> entries;  // size() == capacity
  int count = 0;                   // 0 until the first insert, then >= 2
  uint16_t free_head = 0;
};

struct NamesState {
  NamesTable table;
  // Lookup index: folded name -> indexes in ascending order, and for file
  // names the exact text -> indexes. It only speeds name_find up: the answer
  // is the same first match in index order that a scan gives.
  std::unordered_map<std::string, std::vector<uint32_t>> by_folded, by_exact;
  std::vector<uintptr_t> picture_cache;  // by names index
  std::string joined;                    // name_text's "form.control", up to 1 KB
  NamePool pool;
  CodeCache cache;
};
