// Macro text that many probes share, for a probe's module to take in where
// it would have written the same lines itself.
#pragma once

#include <string>

namespace probe {

// proc make(type, parent, caption, x, y, w, h, flags): create_object with
// those eight values, the new object's id left in $rc (and, with
// kMakeReturnsId, returned: `call make ...` then leaves it on the stack).
enum class MakeResult { InRc, ReturnsId };
inline constexpr MakeResult kMakeReturnsId = MakeResult::ReturnsId;
inline std::string make_proc(MakeResult result = MakeResult::InRc) {
  return std::string(R"(
proc make(type, parent, caption, x, y, w, h, flags)
  push_var $type
  push_var $parent
  push_var $caption
  push_var $x
  push_var $y
  push_var $w
  push_var $h
  push_var $flags
  create_object 8
)") + (result == MakeResult::ReturnsId ? "  push_var $rc\n  return_value\n" : "  return\n") +
         "end\n";
}

// proc probe-peek(): the message line's text, when there is one, as the
// note "message" (a timer calls it).
inline std::string peek_message_proc() {
  return R"(
proc probe-peek()
  get_message 0
  push_const ""
  str_eq
  jump_if_true @peek_done
  push_const "message"
  get_message 0
  call_link 2, note
peek_done:
  return
end
)";
}

// A probe() for a state file planted where the editor must not run it: if
// it runs, it notes "planted-state-ran" and leaves.
inline std::string planted_state_probe() {
  return R"(
private probe()
  push_const "planted-state-ran"
  push_const "1"
  call_link 2, note
  exit 0
  return
end
)";
}

}  // namespace probe
