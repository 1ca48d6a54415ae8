// The window system's application in programs without one: the other-key
// flag a closing frame sets is kept here for a test to read, and a test may
// give the text of a primary selection.
#pragma once

#include <optional>
#include <string>

namespace appfake {

struct FakeApp {
  bool other_key_flag = false;              // the last value set
  int other_key_sets = 0;                   // times it was set
  std::optional<std::string> primary_text;  // none: nothing selected
  int primary_asks = 0;                     // times the text was asked for
};
inline FakeApp app;

// Nothing set yet.
inline void install() { app = FakeApp{}; }

}  // namespace appfake
