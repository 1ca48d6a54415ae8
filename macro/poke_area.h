// The area that the peek and poke built-ins read and write.
//
// Peek and poke do not address the process's own memory: a macro could
// read or overwrite anything with them. They work on a private area of
// kPokeAreaBytes bytes instead, zero at start, so macros that use them as
// scratch storage keep working and nothing else can be touched.
#pragma once

#include <cstdint>
#include <vector>

// The peek and poke area.
inline constexpr int32_t kPokeAreaBytes = 65536;
// Longest peek result.
inline constexpr int32_t kPeekMax = 1024;
// The area the peek and poke built-ins share (Interp::poke). Its bytes are
// made at the first poke; until then every byte reads as 0.
// Invariant: empty, or exactly kPokeAreaBytes bytes.
struct PokeArea {
  std::vector<uint8_t> bytes;
};
