// A fresh record of one layer's state for a test case: installed while the
// object lives, and the record it found put back after (then `restored`
// runs, for state whose copies live elsewhere).
#pragma once

#include <utility>

inline void fresh_state_nothing_more() {}

template <class State, State& (*current)(), void (*install)(State&), void (*restored)() = fresh_state_nothing_more>
class FreshState {
 public:
  // args: what the record is made with (an interpreter's text record).
  template <class... Args>
  explicit FreshState(Args&&... args) : outer_(&current()), state_(std::forward<Args>(args)...) {
    install(state_);
  }
  ~FreshState() {
    install(*outer_);
    restored();
  }
  FreshState(const FreshState&) = delete;
  FreshState& operator=(const FreshState&) = delete;
  State& state() { return state_; }

 private:
  State* outer_;
  State state_;
};
