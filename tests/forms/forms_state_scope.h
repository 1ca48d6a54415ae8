// A fresh forms state for a test case: installed while the object lives,
// and the record it found put back after, with its options' copies in the
// display and the text engine.
#pragma once

#include "forms/forms_state.h"
#include "forms/options.h"

namespace formstest {

class FreshFormsState {
 public:
  FreshFormsState() : outer_(&forms_state()) { forms_install(state_); }
  ~FreshFormsState() {
    forms_install(*outer_);
    editor_options_apply();
  }
  FreshFormsState(const FreshFormsState&) = delete;
  FreshFormsState& operator=(const FreshFormsState&) = delete;
  FormsState& state() { return state_; }

 private:
  FormsState* outer_;
  FormsState state_;
};

}  // namespace formstest
