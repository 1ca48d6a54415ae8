// What a click on a status field may count on from the frame, whoever
// answers: with no editor window to run as, the click runs nothing (the
// message line stays as it was) and returns.
#include <gtest/gtest.h>

#include "display/msgline.h"
#include "display/status_click_port.h"
#include "macro/interpreter.h"
#include "tests/display/display_state_scope.h"

#ifdef ZVX_CONTRACT_real
#include "forms/objects.h"
#include "tests/forms/forms_state_scope.h"
#include "tests/text/text_state_scope.h"
#include "text/buffer.h"
#endif

namespace {

TEST(StatusClickPort, WithNoEditorWindowAClickRunsNothing) {
#ifdef ZVX_CONTRACT_real
  texttest::FreshTextState text;  // a window table no earlier case filled
  formstest::FreshFormsState forms;
  ASSERT_EQ(0, objects_init(forms_of(interp_current()), text.state(), 1024,
                            768));  // the frame holds only its placeholder window
#endif
  displaytest::FreshDisplayState display;
  msgline_show(displaytest::installed(), "before");
  for (const char* command : {"gui_goto_line", "gui_goto_col", "select_mode", "insert_toggle"})
    status_run_field_command(interp_current(), command);
  EXPECT_EQ("before", msgline_get_text(displaytest::installed()));
#ifdef ZVX_CONTRACT_real
  objects_shutdown(forms_of(interp_current()), text.state());
  buf_shutdown(text.state());  // the fresh window table's memory goes with it
#endif
}

}  // namespace
