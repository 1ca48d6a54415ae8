// The one allocation seam of the foundation.
//
// Every allocator of the program (record pools, handle heaps, handle tables,
// growable and dynamic arrays, the sub-allocator, chain tables) gets its
// memory here, so that tests can make any allocation fail and check that the
// structure is left as it was.
//
// Two families:
//  - mem_alloc / mem_realloc / mem_free: the system allocator, no retry.
//  - mem_retry_alloc / mem_retry_realloc: on failure they ask for memory
//    to be given back (base/mem_port.h: the text store evicts pages) and
//    try again while some was.
#pragma once

#include <cstddef>
#include <cstdint>

// The system allocator through the seam. A size of 0 is served as 1 byte so
// that a null result always means "out of memory".
void* mem_alloc(size_t n);
// Like realloc: on failure returns null and `p` stays valid and unchanged.
void* mem_realloc(void* p, size_t n);
void mem_free(void* p);  // null is ignored

// Allocators that retry after memory was given back (mem_release); null
// when nothing more can be released. mem_retry_realloc leaves `p` valid on failure.
void* mem_retry_alloc(size_t n);
void* mem_retry_realloc(void* p, size_t n);

// ---- fault injection (tests) -------------------------------------------
// The test hooks of the seam, in a record a test installs (MemFaultGuard
// does); the program's own never arms. Invariants: countdown is 0 (disarmed)
// or counts down to the call that fails; fired holds from that call until
// the next arming.
struct MemTestHooks {
  int countdown = 0;
  bool persist = false;
  bool fired = false;
  bool scribble = false;
};
// The record in use, the one installed last.
extern MemTestHooks* mem_test_hooks_installed;
inline MemTestHooks& mem_test_hooks() { return *mem_test_hooks_installed; }
void mem_test_hooks_install(MemTestHooks& h);

// The countdown counts calls of mem_alloc and mem_realloc (also those made by
// the retrying functions). mem_fail_after(n) makes the n-th call from now fail
// (n = 1: the very next one); with `persist` every call after it fails too.
// mem_fail_after(0) switches injection off.
void mem_fail_after(int n, bool persist = false);
// True when an injected failure happened since the last mem_fail_after.
bool mem_fault_fired();

// When on, every new block and the new part of a grown block is filled with
// 0xA5 bytes, so that code relying on fresh memory being zero shows up.
void mem_set_scribble(bool on);

// Blocks obtained through the seam and not yet given back (leak checks).
int64_t mem_live_blocks();

// RAII guard for tests: installs hooks of its own with the countdown armed,
// and puts back the record it found on scope exit.
struct MemFaultGuard {
  explicit MemFaultGuard(int n, bool persist = false) : outer_(&mem_test_hooks()) {
    hooks_.scribble = outer_->scribble;
    mem_test_hooks_install(hooks_);
    mem_fail_after(n, persist);
  }
  ~MemFaultGuard() { mem_test_hooks_install(*outer_); }
  MemFaultGuard(const MemFaultGuard&) = delete;
  MemFaultGuard& operator=(const MemFaultGuard&) = delete;

 private:
  MemTestHooks hooks_;
  MemTestHooks* outer_;
};
