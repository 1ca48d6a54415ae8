// The allocation seam: system allocator, memory given back, fault countdown.
#include "base/mem.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "base/mem_port.h"

namespace {

int64_t live_blocks = 0;  // the allocator's own: process-wide
constexpr unsigned char kScribble = 0xA5;
MemTestHooks first_hooks;  // what the program runs on: nothing armed, ever

// One seam call: true when this call must fail.
bool inject_failure() {
  MemTestHooks& h = mem_test_hooks();
  // Once a persistent fault has fired, every later call fails. The countdown is then 0, so without
  // persist later calls pass.
  if (h.fired && h.persist) return true;
  if (h.countdown <= 0) return false;
  // With countdown 2, the first call drops it to 1 and passes, and the second drops it to 0 and
  // fails.
  if (--h.countdown > 0) return false;
  h.fired = true;
  return true;
}

}  // namespace

MemTestHooks* mem_test_hooks_installed = &first_hooks;

void mem_test_hooks_install(MemTestHooks& h) { mem_test_hooks_installed = &h; }

void* mem_alloc(size_t n) {
  if (inject_failure()) return nullptr;
  void* p = std::malloc(n ? n : 1);
  if (p) {
    ++live_blocks;
    // Fills the whole usable block, which may be larger than n.
    if (mem_test_hooks().scribble) std::memset(p, kScribble, malloc_usable_size(p));
  }
  return p;
}

void* mem_realloc(void* p, size_t n) {
  if (!p) return mem_alloc(n);
  if (inject_failure()) return nullptr;
  const bool scribble = mem_test_hooks().scribble;
  // The old usable size is read before realloc because p may be freed or moved.
  size_t old = scribble ? malloc_usable_size(p) : 0;
  void* q = std::realloc(p, n ? n : 1);
  if (q && scribble && n > old) std::memset(static_cast<unsigned char*>(q) + old, kScribble, n - old);
  return q;
}

void mem_free(void* p) {
  if (!p) return;
  // Only mem_alloc counts up; a realloc of a non-null block leaves the count unchanged.
  --live_blocks;
  std::free(p);
}

void* mem_retry_alloc(size_t n) {
  for (;;) {
    if (void* p = mem_alloc(n)) return p;
    // Each failed try also uses up the countdown. The loop ends only on success or when
    // mem_release frees nothing.
    if (!mem_release(n)) return nullptr;
  }
}

void* mem_retry_realloc(void* p, size_t n) {
  for (;;) {
    if (void* q = mem_realloc(p, n)) return q;
    if (!mem_release(n)) return nullptr;
  }
}

void mem_fail_after(int n, bool persist) {
  MemTestHooks& h = mem_test_hooks();
  // A negative n disarms, as 0 does.
  h.countdown = n > 0 ? n : 0;
  h.persist = n > 0 && persist;
  h.fired = false;
}

void mem_set_scribble(bool on) { mem_test_hooks().scribble = on; }

bool mem_fault_fired() { return mem_test_hooks().fired; }

int64_t mem_live_blocks() { return live_blocks; }
