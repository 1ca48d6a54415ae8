// What a settings change may count on from the owners of the windows,
// whoever answers: with no window a redraw returns at once.
#include <gtest/gtest.h>

#include "display/redraw_port.h"
#include "macro/interpreter.h"

namespace {

TEST(RedrawPort, WithNoWindowARedrawReturns) {
  Interp& in = interp_current();
  redraw_views(in);
  redraw_objects(in);
  SUCCEED();
}

}  // namespace
