// What the view properties may count on from the application: only an
// editor window has a text display. The same expectations run against the
// headless answer and the editor's own.
#include <gtest/gtest.h>

#include "display/window_object.h"
#include "forms/view_port.h"
#include "macro/interpreter.h"
#include "text/buffer.h"

namespace {

TEST(ViewPort, AnObjectThatIsNoEditorWindowHasNoDisplay) {
  Interp& in = interp_current();
  EXPECT_EQ(view_editor_display(in, nullptr), nullptr);
  WindowObject form{};
  form.type = 2;
  EXPECT_EQ(view_editor_display(in, &form), nullptr);
}

}  // namespace
