// Status-field clicks in programs without the frame: the commands they ask
// for are kept, and nothing runs.
#pragma once

#include <string>
#include <vector>

namespace statusclickfake {

struct FakeFrame {
  std::vector<std::string> commands;
};
inline FakeFrame frame;

inline void install() { frame = FakeFrame{}; }

}  // namespace statusclickfake
