// A fresh interpreter for one test case. It is installed for the code that
// still looks the interpreter up, and the one found before is put back when
// the case ends. It works on the text record it is given, else on the one
// found before works on, and keeps the upper layers' records the one found
// before held (the fresh ones a case installed before it).
#pragma once

#include "macro/interpreter.h"
#include "text/text_state.h"

class OwnInterp {
 public:
  OwnInterp() : OwnInterp(interp_current().text) {}
  explicit OwnInterp(TextState& text) : outer_(&interp_current()), state_(text) {
    state_.layers = outer_->layers;
    interp_install(state_);
  }
  ~OwnInterp() { interp_install(*outer_); }
  OwnInterp(const OwnInterp&) = delete;
  OwnInterp& operator=(const OwnInterp&) = delete;
  Interp& state() { return state_; }

 private:
  Interp* outer_;
  Interp state_;
};
