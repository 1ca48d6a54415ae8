// The editor's error box in programs without the forms: no box shows (the
// message line takes the text), and the codes it was asked for are kept.
#pragma once

#include <cstdint>
#include <vector>

namespace errorboxfake {

struct FakeBox {
  std::vector<int32_t> codes;
};
inline FakeBox box;

inline void install() { box = FakeBox{}; }

}  // namespace errorboxfake
