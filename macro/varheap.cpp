// The variable heap: slot array, string heap, assignment and compaction.
// Start reading at var_assign_bytes_at; var_compact is the only mover.
#include "macro/varheap.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "macro/catch.h"
#include "macro/interpreter.h"

namespace {

constexpr int32_t kGarbage = -1;

uint32_t rd32(Interp& in, uint32_t off) {
  uint32_t v;
  std::memcpy(&v, in.vars.heap.data() + off, 4);
  return v;
}
void wr32(Interp& in, uint32_t off, uint32_t v) { std::memcpy(in.vars.heap.data() + off, &v, 4); }

uint32_t round4(uint32_t n) { return (n + 3u) & ~3u; }

bool is_ref(uint32_t w) { return (w & kSlotRef) != 0; }

bool is_num(uint32_t w) { return (w & (kSlotRef | kSlotNumber)) == kSlotNumber; }

// Offset of the block that a value word points into (the word is the offset
// of the length field, 8 bytes into the block).
uint32_t block_of(uint32_t value) { return (value & kSlotOffset) - 8; }
uint32_t capacity_of(Interp& in, uint32_t value) { return rd32(in, (value & kSlotOffset) - 4); }

// Write a number slot's text into its block (which can hold it).
void make_text(Interp& in, int32_t index) {
  VarNumSlot& n = in.vars.nums[static_cast<size_t>(index)];
  if (n.text_made) return;
  const uint32_t at = in.vars.slots[static_cast<size_t>(index)] & kSlotOffset;
  char t[kNumTextMax];
  const int32_t len = var_num_text(VarNum{n.mant, n.scale}, t);
  wr32(in, at, static_cast<uint32_t>(len));
  std::memcpy(in.vars.heap.data() + at + 4, t, static_cast<size_t>(len));
  n.text_made = 1;
}

// Give up the number form of a slot: its block holds the text from now on.
void to_text(Interp& in, int32_t index) {
  uint32_t& w = in.vars.slots[static_cast<size_t>(index)];
  if (!is_num(w)) return;
  make_text(in, index);
  w &= ~kSlotNumber;
}

bool heap_fits(Interp& in, uint32_t bytes) {
  return static_cast<uint64_t>(in.vars.heap_free) + bytes <= in.vars.heap.size();
}

// Append a block with room for n bytes; the caller made sure it fits.
// Returns the value word (offset of the length field).
uint32_t alloc_block(Interp& in, const void* p, int32_t n) {
  const uint32_t cap = round4(static_cast<uint32_t>(n));
  const uint32_t at = in.vars.heap_free;
  wr32(in, at, static_cast<uint32_t>(kGarbage));
  wr32(in, at + 4, cap);
  wr32(in, at + 8, static_cast<uint32_t>(n));
  if (n > 0) std::memcpy(in.vars.heap.data() + at + 12, p, static_cast<size_t>(n));
  in.vars.heap_free = at + kBlockHeader + cap;
  in.vars.heap_used += kBlockHeader + cap;
  return at + 8;
}

// Give n consecutive slots from index `at` an empty block each; room was
// checked.
void fill_empty(Interp& in, int32_t at, int32_t n) {
  for (int32_t i = 0; i < n; ++i) in.vars.slots[static_cast<size_t>(at + i)] = alloc_block(in, nullptr, 0);
}

const LStr* empty_value() {
  static const int32_t zero = 0;
  return reinterpret_cast<const LStr*>(&zero);
}

}  // namespace

ErrorCode var_init(Interp& in, int32_t slot_capacity, int32_t heap_size) {
  // Slot 0 (the end of the free list) and globals 1 and 2; heap room for
  // their empty blocks.
  if (slot_capacity < 3 || heap_size < 3 * kBlockHeader || heap_size > kMaxHeapSize)
    return ERR_INTERPRETER_OUT_OF_MEMORY;
  // A fresh start keeps the areas' storage: a start again (a reset) then
  // only clears them.
  std::vector<uint32_t> slots = std::move(in.vars.slots);
  std::vector<VarNumSlot> nums = std::move(in.vars.nums);
  std::vector<uint8_t> heap = std::move(in.vars.heap);
  in.vars = VarSlots{};
  in.vars.slots = std::move(slots);
  in.vars.nums = std::move(nums);
  in.vars.heap = std::move(heap);
  in.vars.slots.assign(static_cast<size_t>(slot_capacity), 0);
  in.vars.nums.assign(static_cast<size_t>(slot_capacity), VarNumSlot{});
  in.vars.heap.assign(static_cast<size_t>(heap_size), 0);
  in.vars.max_slot = slot_capacity - 1;
  fill_empty(in, 0, 3);
  in.vars.last_slot = 2;
  in.vars.local_base = 3;
  in.vars.global_high = 2;
  in.vars.free_globals = 0;
  return ERR_OK;
}

const LStr* var_value_at(Interp& in, int32_t index) {
  if (index < 0 || index > in.vars.last_slot) return empty_value();
  uint32_t w = in.vars.slots[static_cast<size_t>(index)];
  if (is_ref(w)) {
    index = var_index(in, w & ~kSlotRef);
    if (index < 0) return empty_value();
    w = in.vars.slots[static_cast<size_t>(index)];
    if (is_ref(w)) return empty_value();  // a reference to a reference?
  }
  if (w & kSlotNumber) make_text(in, index);
  return reinterpret_cast<const LStr*>(in.vars.heap.data() + (w & kSlotOffset));
}

const LStr* var_value(Interp& in, uint32_t number) { return var_value_at(in, var_index(in, number)); }

ErrorCode var_assign_bytes_at(Interp& in, int32_t index, const void* p, int32_t n) {
  if (index < 0 || index > in.vars.last_slot || n < 0) return ERR_ILLEGAL_OPCODE;
  uint32_t& w = in.vars.slots[static_cast<size_t>(index)];
  if (!is_ref(w) && capacity_of(in, w) >= static_cast<uint32_t>(n)) {
    w &= ~kSlotNumber;  // the value is text from here on
    wr32(in, w, static_cast<uint32_t>(n));
    if (n > 0) std::memmove(in.vars.heap.data() + w + 4, p, static_cast<size_t>(n));
    return ERR_OK;
  }
  const uint32_t need = kBlockHeader + round4(static_cast<uint32_t>(n));
  if (!heap_fits(in, need)) {
    // Compaction moves heap values, and the source may be one of them.
    std::string copy(static_cast<const char*>(p), static_cast<size_t>(n));
    if (var_room(in, 0, static_cast<int32_t>(need)) != 0) {
      vm_raise_error(in, ERR_OUT_OF_STRING_SPACE);
      return ERR_OUT_OF_STRING_SPACE;
    }
    in.vars.slots[static_cast<size_t>(index)] = alloc_block(in, copy.data(), n);
    return ERR_OK;
  }
  w = alloc_block(in, p, n);
  return ERR_OK;
}

namespace {

int64_t fit_hi(uint32_t cap) { return var_fit_hi(cap); }
int64_t fit_lo(uint32_t cap) { return var_fit_lo(cap); }

// The number form of slot index with a block of capacity cap.
void set_num(Interp& in, int32_t index, VarNum v, uint32_t cap, bool text_made) {
  VarNumSlot& n = in.vars.nums[static_cast<size_t>(index)];
  n.mant = v.mant;
  n.scale = static_cast<uint8_t>(v.scale);
  n.text_made = text_made;
  n.cap = cap;
  n.fit_hi = fit_hi(cap);
  n.fit_lo = fit_lo(cap);
  in.vars.slots[static_cast<size_t>(index)] |= kSlotNumber;
}

}  // namespace

bool var_set_num_scaled(Interp& in, int32_t index, VarNum v) {
  VarNumSlot& n = in.vars.nums[static_cast<size_t>(index)];
  if (var_num_length(v) > static_cast<int32_t>(n.cap)) return false;
  n.mant = v.mant;
  n.scale = static_cast<uint8_t>(v.scale);
  n.text_made = 0;
  return true;
}

ErrorCode var_assign_num_slow(Interp& in, int32_t index, VarNum v) {
  if (index < 0 || index > in.vars.last_slot || !var_num_ok(v)) return ERR_ILLEGAL_OPCODE;
  const uint32_t w = in.vars.slots[static_cast<size_t>(index)];
  // Only the length decides whether the block takes the number: its text
  // is written when something reads it.
  if (!is_ref(w) && capacity_of(in, w) >= static_cast<uint32_t>(var_num_length(v))) {
    set_num(in, index, v, capacity_of(in, w), false);
    return ERR_OK;
  }
  // A new block, allocated as for the text (and with it).
  char t[kNumTextMax];
  const int32_t len = var_num_text(v, t);
  const ErrorCode rc = var_assign_bytes_at(in, index, t, len);
  if (rc == ERR_OK) set_num(in, index, v, capacity_of(in, in.vars.slots[static_cast<size_t>(index)]), true);
  return rc;
}

ErrorCode var_copy_at(Interp& in, int32_t dst, int32_t src) {
  VarNum v;
  if (src >= 0 && src <= in.vars.last_slot && var_num_at(in, src, &v)) return var_assign_num_at(in, dst, v);
  const LStr* s = var_value_at(in, src);
  return var_assign_bytes_at(in, dst, s->text, s->len);
}

ErrorCode var_concat_at(Interp& in, int32_t a, int32_t b, bool swapped, int32_t limit) {
  if (a < 0 || a > in.vars.last_slot || limit < 0) return ERR_ILLEGAL_OPCODE;
  // Reading the values writes a number's text into its own block: no move.
  const LStr* va = var_value_at(in, a);
  const LStr* vb = var_value_at(in, b);
  uint8_t* heap = in.vars.heap.data();
  const LStr* first = swapped ? vb : va;
  const LStr* second = swapped ? va : vb;
  const uint32_t n1 = static_cast<uint32_t>(std::min(first->len, limit));
  const uint32_t n2 = static_cast<uint32_t>(std::min(second->len, limit - static_cast<int32_t>(n1)));
  const uint32_t n = n1 + n2;
  uint32_t& w = in.vars.slots[static_cast<size_t>(a)];
  const char* own = is_ref(w) ? nullptr : reinterpret_cast<const char*>(heap + (w & kSlotOffset) + 4);
  if (own && own != vb->text && capacity_of(in, w) >= n) {
    // In place: a's text stays where it is (behind b's when swapped).
    char* t = reinterpret_cast<char*>(heap + (w & kSlotOffset) + 4);
    if (swapped) {
      std::memmove(t + n1, t, n2);
      std::memcpy(t, vb->text, n1);
    } else {
      std::memcpy(t + n1, vb->text, n2);
    }
    w &= ~kSlotNumber;
    wr32(in, w, n);
    return ERR_OK;
  }
  const uint32_t need = kBlockHeader + round4(n);
  if (heap_fits(in, need)) {
    // A new block at the end of the heap: the parts stay where they are.
    const uint32_t at = in.vars.heap_free;
    wr32(in, at, static_cast<uint32_t>(kGarbage));
    wr32(in, at + 4, round4(n));
    wr32(in, at + 8, n);
    std::memcpy(heap + at + 12, first->text, n1);
    std::memcpy(heap + at + 12 + n1, second->text, n2);
    in.vars.heap_free = at + need;
    in.vars.heap_used += need;
    w = at + 8;
    return ERR_OK;
  }
  // Compaction may move both parts (or the two are one block): join them
  // aside first.
  std::string joined;
  joined.reserve(n);
  joined.append(first->text, n1).append(second->text, n2);
  return var_assign_bytes_at(in, a, joined.data(), static_cast<int32_t>(n));
}

void var_swap_at(Interp& in, int32_t a, int32_t b) {
  std::swap(in.vars.slots[static_cast<size_t>(a)], in.vars.slots[static_cast<size_t>(b)]);
  std::swap(in.vars.nums[static_cast<size_t>(a)], in.vars.nums[static_cast<size_t>(b)]);
}

ErrorCode var_assign_bytes(Interp& in, uint32_t number, const void* p, int32_t n) {
  return var_assign_bytes_at(in, var_index(in, number), p, n);
}

ErrorCode var_assign(Interp& in, uint32_t number, const LStr* v) {
  const std::string_view s = lstr_view(v);
  return var_assign_bytes(in, number, s.data(), static_cast<int32_t>(s.size()));
}

void var_set_ref_at(Interp& in, int32_t index, uint32_t target) {
  if (index < 0 || index > in.vars.last_slot) return;
  in.vars.slots[static_cast<size_t>(index)] = kSlotRef | target;
}

int32_t var_room(Interp& in, int32_t slots, int32_t bytes) {
  if (static_cast<int64_t>(in.vars.last_slot) + slots > in.vars.max_slot) return -1;
  if (bytes < 0) return -1;
  if (heap_fits(in, static_cast<uint32_t>(bytes))) return 0;
  var_compact(in);
  return heap_fits(in, static_cast<uint32_t>(bytes)) ? 0 : -1;
}

void var_compact(Interp& in) {
  for (int32_t i = 0; i <= in.vars.last_slot; ++i) to_text(in, i);
  // Mark: each live block learns its owner.
  for (int32_t i = 0; i <= in.vars.last_slot; ++i) {
    const uint32_t w = in.vars.slots[static_cast<size_t>(i)];
    if (!is_ref(w)) wr32(in, block_of(w), static_cast<uint32_t>(i));
  }
  // Slide live blocks down, shrunk to their length.
  uint32_t src = 0, dst = 0;
  while (src < in.vars.heap_free) {
    const int32_t owner = static_cast<int32_t>(rd32(in, src));
    const uint32_t cap = rd32(in, src + 4);
    const uint32_t next = src + kBlockHeader + cap;
    if (owner != kGarbage) {
      const uint32_t len = rd32(in, src + 8);
      const uint32_t newcap = round4(len);
      if (dst != src) std::memmove(in.vars.heap.data() + dst + 8, in.vars.heap.data() + src + 8, 4 + len);
      wr32(in, dst, static_cast<uint32_t>(kGarbage));
      wr32(in, dst + 4, newcap);
      in.vars.slots[static_cast<size_t>(owner)] = dst + 8;
      dst += kBlockHeader + newcap;
    }
    src = next;
  }
  in.vars.heap_free = dst;
  in.vars.heap_used = dst;
  ++in.vars.compactions;
}

int32_t var_grow(Interp& in, int32_t n, Scope scope, int32_t min) {
  if (n <= 0) return 0;
  if (var_room(in, n, n * kBlockHeader) != 0) {
    n = min;
    if (n <= 0 || var_room(in, n, n * kBlockHeader) != 0) return -1;
  }
  if (scope == Scope::Stack) {
    fill_empty(in, in.vars.last_slot + 1, n);
    in.vars.last_slot += n;
    return 0;
  }
  // Globals end at local_base: shift the stack scope up by n.
  const int32_t at = in.vars.local_base;
  std::memmove(&in.vars.slots[static_cast<size_t>(at + n)], &in.vars.slots[static_cast<size_t>(at)],
               sizeof(uint32_t) * static_cast<size_t>(in.vars.last_slot - at + 1));
  std::memmove(&in.vars.nums[static_cast<size_t>(at + n)], &in.vars.nums[static_cast<size_t>(at)],
               sizeof(VarNumSlot) * static_cast<size_t>(in.vars.last_slot - at + 1));
  fill_empty(in, at, n);
  in.vars.local_base += n;
  in.vars.last_slot += n;
  return 0;
}

void var_trim_stack(Interp& in, int32_t keep) {
  if (keep < 0) keep = 0;
  if (keep < var_stack_capacity(in)) in.vars.last_slot = in.vars.local_base + keep - 1;
}

int32_t var_heap_alloc_global(Interp& in) {
  if (in.vars.free_globals == 0) {
    const int32_t room = kLastGlobalNumber - (in.vars.local_base - 1);
    if (room <= 0) return ERR_OUT_OF_STRING_SPACE;
    const int32_t first = in.vars.local_base;
    const int32_t n = room < kGlobalGrowStep ? room : kGlobalGrowStep;
    if (var_grow(in, n, Scope::Globals, 1) != 0) return ERR_OUT_OF_STRING_SPACE;
    // Chain the new slots into the free list, lowest first.
    const int32_t got = in.vars.local_base - first;
    for (int32_t i = got - 1; i >= 0; --i) {
      in.vars.slots[static_cast<size_t>(first + i)] = kSlotRef | in.vars.free_globals;
      in.vars.free_globals = static_cast<uint32_t>(first + i);
    }
  }
  const uint32_t g = in.vars.free_globals;
  in.vars.free_globals = in.vars.slots[g] & ~kSlotRef;
  if (var_assign_bytes_at(in, static_cast<int32_t>(g), "", 0) != ERR_OK) {
    in.vars.slots[g] = kSlotRef | in.vars.free_globals;
    in.vars.free_globals = g;
    return ERR_OUT_OF_STRING_SPACE;
  }
  if (g > in.vars.global_high) in.vars.global_high = static_cast<uint16_t>(g);
  return static_cast<int32_t>(g);
}

void var_heap_free_global(Interp& in, uint32_t number) {
  if (number == 0 || number >= static_cast<uint32_t>(in.vars.local_base)) return;
  in.vars.slots[number] = kSlotRef | in.vars.free_globals;
  in.vars.free_globals = number;
}

const char* var_check(Interp& in) {
  if (in.vars.last_slot > in.vars.max_slot || in.vars.local_base > in.vars.last_slot + 1) return "scopes";
  if (in.vars.local_base - 1 > kLastGlobalNumber) return "globals past 8000";
  if (in.vars.heap_free > in.vars.heap.size()) return "heap_free";
  // Walk the blocks; remember where each starts.
  // Bits, not bytes, and only as far as the heap is used: every offset
  // looked at lies below heap_free, and the check runs after every command.
  const size_t used = in.vars.heap_free;
  std::vector<bool> starts(used + 1, false);
  uint32_t at = 0;
  while (at < in.vars.heap_free) {
    if (at + kBlockHeader > in.vars.heap_free) return "block header past heap_free";
    const uint32_t cap = rd32(in, at + 4), len = rd32(in, at + 8);
    if (cap % 4 != 0 || len > cap) return "block capacity";
    if (static_cast<int32_t>(rd32(in, at)) != kGarbage) return "block marker";
    starts[at] = true;
    at += kBlockHeader + cap;
  }
  if (at != in.vars.heap_free) return "blocks do not end at heap_free";
  std::vector<bool> owned(used + 1, false);
  for (int32_t i = 0; i <= in.vars.last_slot; ++i) {
    const uint32_t w = in.vars.slots[static_cast<size_t>(i)];
    if (is_ref(w)) continue;
    const uint32_t off = w & kSlotOffset;
    if (off < 8 || off >= in.vars.heap_free || !starts[block_of(w)]) return "slot points outside a block";
    if (owned[block_of(w)]) return "two slots own one block";
    owned[block_of(w)] = true;
    if (w & kSlotNumber) {
      const VarNumSlot& n = in.vars.nums[static_cast<size_t>(i)];
      const VarNum v{n.mant, n.scale};
      if (!var_num_ok(v)) return "a number out of range";
      if (n.cap != capacity_of(in, w) || n.fit_lo != fit_lo(n.cap) || n.fit_hi != fit_hi(n.cap))
        return "a number's capacity";
      if (var_num_length(v) > static_cast<int32_t>(n.cap)) return "a number's text does not fit its block";
      char t[kNumTextMax];
      const std::string_view text(t, static_cast<size_t>(var_num_text(v, t)));
      if (n.text_made && lstr_view(reinterpret_cast<const LStr*>(in.vars.heap.data() + off)) != text)
        return "a number's text";
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- numbers

int32_t var_num_length(VarNum v) {
  uint64_t m = v.mant < 0 ? 0 - static_cast<uint64_t>(v.mant) : static_cast<uint64_t>(v.mant);
  int32_t digits = 1;
  while (m >= 10) m /= 10, ++digits;
  const int32_t sign = v.mant < 0;
  if (v.scale == 0) return sign + digits;
  // "0." and leading zeros when the number is below 1.
  return sign + (digits > v.scale ? digits + 1 : v.scale + 2);
}

int32_t var_num_text(VarNum v, char* out) {
  char d[24];
  int32_t nd = 0;
  uint64_t m = v.mant < 0 ? 0 - static_cast<uint64_t>(v.mant) : static_cast<uint64_t>(v.mant);
  do d[nd++] = static_cast<char>('0' + m % 10), m /= 10;  // reversed
  while (m != 0);
  int32_t len = 0;
  if (v.mant < 0) out[len++] = '-';
  if (v.scale >= nd) {  // below 1
    out[len++] = '0';
    out[len++] = '.';
    for (int32_t i = nd; i < v.scale; ++i) out[len++] = '0';
  }
  for (int32_t i = nd - 1; i >= 0; --i) {
    out[len++] = d[i];
    if (i == v.scale && i > 0) out[len++] = '.';
  }
  return len;
}

bool var_num_from_text(std::string_view s, VarNum* out) {
  size_t i = 0, n = s.size();
  const bool neg = n > 0 && s[0] == '-';
  i = neg;
  const size_t int_start = i;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
  const size_t int_digits = i - int_start;
  if (int_digits == 0 || (int_digits > 1 && s[int_start] == '0')) return false;  // none, or a leading zero
  size_t frac = 0;
  if (i < n && s[i] == '.') {
    const size_t f0 = ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
    frac = i - f0;
    if (frac == 0) return false;
  }
  if (i != n || frac > static_cast<size_t>(kNumScaleMax) || int_digits + frac > 17) return false;
  int64_t m = 0;
  for (size_t k = int_start; k < n; ++k)
    if (s[k] != '.') m = m * 10 + (s[k] - '0');
  VarNum v{neg ? -m : m, static_cast<int32_t>(frac)};
  if (!var_num_ok(v) || (neg && m == 0)) return false;  // "-0" and "0.0" are not written back so
  *out = v;
  return true;
}
