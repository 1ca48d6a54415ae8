// What an editor window shows around its text as the text changes, on a
// private X server with the real zorvex program: the vertical scroll bar
// is there only while lines lie outside the window, and the text takes its
// place while it is gone. Driven with XTest input, checked by the windows and
// pixels read back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/app/editor_x_fixture.h"

#include "winsys/xlib.h"

namespace {

using editor_x::eventually;
using editor_x::kFirstLineRow;
using editor_x::kLineH;
using editor_x::slurp;

using editor_x::Box;

class EditorDisplayX : public editor_x::EditorXFixture {
 protected:
  EditorDisplayX() : EditorXFixture("zvx-display") {}

  int pane_width() {
    XWindowAttributes a{};
    return XGetWindowAttributes(d_, pane_, &a) ? a.width : 0;
  }
  // Ink (anything but the text's white paper) on a text row, over the
  // pane's rightmost `strip` pixels.
  int ink_at_right_end(int row, int strip) {
    const int w = pane_width();
    return ink_in(pane_, w - strip, row * kLineH + 1, w, (row + 1) * kLineH - 1);
  }
};

// Three short lines fit the window: no vertical bar, and the text reaches
// the pane's right end (the long first line is drawn there, the short
// second leaves white paper). Lines added below the window's last row
// bring the bar, and the text area gives it its width; deleting them and
// going back to the top takes it away again. The file comes back as it was.
TEST_F(EditorDisplayX, TheVerticalBarShowsOnlyWhileLinesLieOutsideTheWindow) {
  const std::string path = dir_ / "bars.txt";
  const std::string text = std::string(300, '#') + "\nab\nab\n";
  std::ofstream(path) << text;
  start({path});
  ASSERT_FALSE(HasFatalFailure());
  constexpr int kStrip = 10;  // narrower than a scroll bar
  const int line1 = kFirstLineRow, line2 = kFirstLineRow + 1;
  auto bar_gone = [&] {
    return vertical_bar().w == 0 && text_area().width == pane_width() && ink_at_right_end(line1, kStrip) > 0 &&
           ink_at_right_end(line2, kStrip) == 0;
  };
  ASSERT_TRUE(eventually(bar_gone)) << "bar at x " << vertical_bar().x << ", text " << text_area().width << " of "
                                    << pane_width() << ", ink " << ink_at_right_end(line1, kStrip) << " and "
                                    << ink_at_right_end(line2, kStrip);
  const int rows = text_area().height / kLineH;
  ASSERT_GT(rows, 5);

  // Enough new lines at the end to pass the last row.
  ASSERT_TRUE(keys({"ctrl+End"}));
  std::vector<std::string> returns(static_cast<size_t>(rows), "Return");
  ASSERT_TRUE(keys(returns));
  Box bar;
  ASSERT_TRUE(eventually([&] { return (bar = vertical_bar()).w != 0; })) << "no bar with " << rows + 3 << " lines";
  EXPECT_EQ(text_area().width, bar.x) << "the text ends where the bar begins";
  EXPECT_EQ(bar.x + bar.width, pane_width());
  EXPECT_TRUE(eventually([&] { return ink_at_right_end(line2, kStrip) > 0; })) << "the bar is drawn there";

  std::vector<std::string> back(static_cast<size_t>(rows), "BackSpace");
  ASSERT_TRUE(keys(back));
  ASSERT_TRUE(keys({"ctrl+Home"}));
  EXPECT_TRUE(eventually(bar_gone)) << "bar at x " << vertical_bar().x << ", text " << text_area().width << " of "
                                    << pane_width();

  ASSERT_TRUE(keys({"F2"}));
  ASSERT_TRUE(synced());
  EXPECT_EQ(slurp(path), text);
  ASSERT_TRUE(keys({"F3"}));
  EXPECT_EQ(exit_status(), 0);
}

}  // namespace
