// The variable area's records: the slot array with the number form beside
// each slot and the heap the values live in (varheap.h works on them).
#pragma once

#include <cstdint>
#include <vector>

// The number form of a slot: its value, and the capacity of its block
// (mirrored, so that assigning a number reads nothing from the heap) with
// the range of integers whose text fits it.
struct VarNumSlot {
  int64_t mant = 0;
  int64_t fit_lo = 1;  // integers fit the block from fit_lo to fit_hi
  int64_t fit_hi = -1;
  uint32_t cap = 0;
  uint8_t scale = 0;
  uint8_t text_made = 0;  // the block holds the number's text
};

struct VarSlots {
  std::vector<uint32_t> slots;   // slot_capacity words; [0, last_slot] in use
  std::vector<VarNumSlot> nums;  // beside slots: the number of a kSlotNumber slot
  std::vector<uint8_t> heap;     // heap_size bytes
  uint32_t heap_free = 0;        // offset of the first free heap byte
  uint32_t heap_used = 0;        // bytes of blocks allocated since the last compaction
  int32_t local_base = 0;        // index of slot number 8001
  int32_t last_slot = -1;        // highest index in use (end of the stack scope)
  int32_t max_slot = -1;         // highest index the array may hold
  uint16_t global_high = 0;      // highest global slot handed out so far
  uint32_t free_globals = 0;     // first free global slot (0 ends the list)
  int32_t compactions = 0;       // how often the heap was compacted (for tests)
};
