// What the text-control built-ins may count on from the forms, whoever
// answers: an object that is no text control has no field, so it reads as
// empty and nothing changes it; with no editor window there is none to find.
#include <gtest/gtest.h>

#include "display/textctl_port.h"
#include "display/window_object.h"
#include "macro/interpreter.h"
#include "text/buffer.h"

namespace {

TEST(TextCtlPort, AnObjectWithoutAFieldReadsEmptyAndIgnoresChanges) {
  Interp& in = interp_current();  // the program's, whose forms the ports reach
  TextState& ts = in.text;
  WindowObject* plain = object_alloc(ts);
  ASSERT_NE(plain, nullptr);
  plain->type = 2;  // a form, not a text box
  textctl_set_text(in, plain, "typed");
  textctl_set_sel(in, plain, 1, 3);
  textctl_set_insert(in, plain, 0);
  EXPECT_EQ("", textctl_get_text(in, plain));
  int32_t anchor = -7, caret = -7;
  textctl_get_sel(in, plain, &anchor, &caret);
  EXPECT_EQ(-7, anchor) << "the ends are left as the caller had them";
  EXPECT_EQ(-7, caret);
  EXPECT_EQ(1, textctl_get_insert(in, plain)) << "insert mode unless a field says otherwise";
  EXPECT_EQ(nullptr, textctl_edit_part(in, plain)) << "no combo box, no edit part";
  window_free_record(ts, plain);
}

TEST(TextCtlPort, NoEditorWindowMeansNoneIsFoundAndFocusingReturns) {
  Interp& in = interp_current();
  EXPECT_EQ(nullptr, textctl_active_editor(in));
  textctl_focus_current(in);
  SUCCEED();
}

}  // namespace
