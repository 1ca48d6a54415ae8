// What the editor options may count on from the program's editor windows,
// whoever answers: the same expectations run against the headless answer
// and the editor's own (with no editor window open).
#include <gtest/gtest.h>

#include "forms/option_port.h"
#include "forms/options.h"
#include "tests/forms/forms_state_scope.h"

namespace {

TEST(OptionPort, EveryOptionMayChangeWithNoEditorWindowOpen) {
  formstest::FreshFormsState forms;
  Interp& in = interp_current();
  for (const char* l = kEditorOptionLetters; *l; ++l) option_changed(in, *l);
  forms.state().options.flags = 0;
  option_changed(in, 'T');
  option_changed(in, 'V');
  SUCCEED() << "no window to change";
}

}  // namespace
