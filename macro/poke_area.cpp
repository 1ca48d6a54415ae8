// The peek and poke built-ins (see poke_area.h).
#include "macro/poke_area.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string_view>

#include "base/messages.h"
#include "macro/bi_args.h"
#include "macro/core_ops.h"
#include "macro/interpreter.h"
#include "macro/opcode_handlers.h"
#include "macro/stack.h"

// peek: address length -> at most 1024 bytes of the area from the address
// (fewer at its end; none for a negative length). An address outside the
// area is -3015.
void bi_peek(Interp& in) {
  if (!core_have(in, 2)) return;
  int32_t address = 0, length = 0;
  if (!bi_arg_to_int(in, 2, 0, &address) || !bi_arg_to_int(in, 2, 1, &length))
    return bi_fail(in, 2, ERR_INVALID_NUMBER_ARGUMENT);
  core_drop(in, 2);
  if (address < 0 || address >= kPokeAreaBytes) {
    vm_raise_error(in, ERR_INVALID_ARGUMENT);
    return;
  }
  const int32_t n = std::clamp(length, 0, std::min(kPeekMax, kPokeAreaBytes - address));
  const std::vector<uint8_t>& area = in.poke.bytes;
  if (area.empty()) {
    const std::array<uint8_t, kPeekMax> zeros{};
    vm_push_bytes(in, zeros.data(), n);
    return;
  }
  vm_push_bytes(in, area.data() + address, n);
}

// poke: address text: writes the text's bytes into the area. A write that
// would not fit whole is refused with -3015 and writes nothing.
void bi_poke(Interp& in) {
  if (!core_have(in, 2)) return;
  int32_t address = 0;
  if (!bi_arg_to_int(in, 2, 0, &address)) return bi_fail(in, 2, ERR_INVALID_NUMBER_ARGUMENT);
  const std::string_view text = bi_arg(in, 2, 1);
  if (address < 0 || address > kPokeAreaBytes || text.size() > static_cast<size_t>(kPokeAreaBytes - address))
    return bi_fail(in, 2, ERR_INVALID_ARGUMENT);
  std::vector<uint8_t>& area = in.poke.bytes;
  if (area.empty()) {
    try {
      area.assign(kPokeAreaBytes, 0);
    } catch (const std::bad_alloc&) {
      return bi_fail(in, 2, ERR_INTERPRETER_OUT_OF_MEMORY);
    }
  }
  if (!text.empty()) std::memcpy(area.data() + address, text.data(), text.size());
  core_drop(in, 2);
}
