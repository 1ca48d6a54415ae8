// A fresh display state for a test case: installed while the object lives,
// and the record it found put back after.
#pragma once

#include "display/display_state.h"

namespace displaytest {

class FreshDisplayState {
 public:
  FreshDisplayState() : outer_(&display_state()) { display_install(state_); }
  ~FreshDisplayState() { display_install(*outer_); }
  FreshDisplayState(const FreshDisplayState&) = delete;
  FreshDisplayState& operator=(const FreshDisplayState&) = delete;
  DisplayState& state() { return state_; }

 private:
  DisplayState* outer_;
  DisplayState state_;
};

}  // namespace displaytest
