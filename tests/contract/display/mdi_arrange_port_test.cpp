// What the MDI arrangement built-ins may count on from the application,
// whoever answers: the frame object (or none, before a frame exists) stays
// the same object however the windows are arranged, and an arrangement with
// nothing to arrange returns at once.
#include <gtest/gtest.h>

#include "display/mdi_arrange_port.h"
#include "macro/interpreter.h"

namespace {

TEST(MdiArrangePort, TheFrameObjectStaysWhateverIsArranged) {
  Interp& in = interp_current();
  WindowObject* const frame = app_mdi_frame_object(in);
  app_mdi_tile(in, 1);
  app_mdi_tile(in, 2);
  app_mdi_cascade(in);
  app_mdi_arrange_icons(in);
  app_mdi_save_child_layout(in, 0);
  app_mdi_save_child_layout(in, 1);
  EXPECT_EQ(frame, app_mdi_frame_object(in));
}

}  // namespace
