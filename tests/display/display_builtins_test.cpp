// The display's built-ins that reach the application through its ports: the
// screen refresh, the MDI arrangements, the editor views a colour change
// redraws, and the current object following its cursor. Without the
// application these get the headless answers, whose records show what was
// asked of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/colours.h"
#include "display/display_settings.h"
#include "display/window_object.h"
#include "macro/interpreter.h"
#include "macro/opcodes.h"
#include "tests/display/display_state_scope.h"
#include "tests/macro/builtin_fixture.h"
#include "tests/support/headless/mdi_arrange_fakes.h"
#include "tests/support/headless/redraw_fakes.h"
#include "tests/support/headless/refresh_fakes.h"

namespace {

using bitest::Out;

// Each test gets the buffer built-ins with the display's opcodes added. The headless refresh,
// MDI-arrangement and redraw answers are installed in place of the application's, so their records
// show what each built-in asked for.
class DisplayBuiltins : public bitest::BufferBuiltinTest {
 protected:
  void SetUp() override {
    BufferBuiltinTest::SetUp();
    ASSERT_TRUE(display_register_opcodes(interp_.dispatch));
    refreshfake::install();
    mdiarrangefake::install();
    redrawfake::install();
  }
  void TearDown() override { BufferBuiltinTest::TearDown(); }
  // A window object of its own, made current.
  WindowObject* object(int32_t type = 0) {
    WindowObject* w = object_alloc(ts());
    w->type = type;
    window_set_current(ts(), w, 0);
    return w;
  }
  displaytest::FreshDisplayState display_;
};

TEST_F(DisplayBuiltins, RefreshRefreshesTheScreenUnlessItsLetterSaysWindowsOnly) {
  struct Case {
    std::vector<std::string> args;
    ErrorCode code;
    int screens;
  };
  // Each case resets the refresh record first. "W" refreshes the windows only, so no screen is
  // counted, and "Z" raises before anything is refreshed.
  const Case cases[] = {{{}, 0, 1}, {{"A"}, 0, 1}, {{"W"}, 0, 0}, {{"f"}, 0, 1}, {{"Z"}, ERR_INVALID_ARGUMENT, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
    refreshfake::install();
    EXPECT_EQ(c.code, call("refresh", c.args).raised);
    EXPECT_EQ(c.screens, refreshfake::refresh.screens);
    if (c.screens) {
      EXPECT_EQ(1, refreshfake::refresh.depth_seen) << "the built-in's refresh is marked as such";
    }
  }
  // Depth 1 during the built-in's refresh and 0 afterwards: the built-in must put the depth back.
  EXPECT_EQ(0, displaytest::installed().settings.refresh_depth);
}

TEST_F(DisplayBuiltins, OnlyTheFrameObjectArrangesAndTheLettersAreChecked) {
  struct Case {
    const char* mnemonic;
    std::vector<std::string> args;
    bool on_frame;
    ErrorCode stop;
    std::vector<std::string> calls;
  };
  // Each letter adds its own value to the tile call, so "HS" gives 6. A bad letter or a clashing
  // pair such as "VC" stops before any call is made.
  const Case cases[] = {
      {"tile_windows", {}, true, 0, {"tile 0", "save 0"}},
      {"tile_windows", {"V"}, true, 0, {"tile 1", "save 0"}},
      {"tile_windows", {"h"}, true, 0, {"tile 2", "save 0"}},
      {"tile_windows", {"HS"}, true, 0, {"tile 6", "save 0"}},
      {"tile_windows", {"X"}, true, -3015, {}},
      {"tile_windows", {"VC"}, true, -3015, {}},
      {"tile_windows", {"V"}, false, -2073, {}},
      {"tile_windows", {"X"}, false, -2073, {}},
      {"cascade_windows", {}, true, 0, {"cascade", "save 1"}},
      {"cascade_windows", {"S"}, true, 0, {"cascade", "save 1"}},
      {"cascade_windows", {"V"}, true, -3015, {}},
      {"cascade_windows", {}, false, -2073, {}},
      {"arrange_icons", {}, true, 0, {"arrange"}},
      {"arrange_icons", {}, false, -2073, {}},
  };
  WindowObject* other = object();
  WindowObject* frame = object();
  mdiarrangefake::arrange.frame = frame;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mnemonic) + " " + (c.args.empty() ? "" : c.args[0]) + (c.on_frame ? " frame" : ""));
    window_set_current(ts(), c.on_frame ? frame : other, 0);
    mdiarrangefake::arrange.calls.clear();
    EXPECT_EQ(c.stop, call(c.mnemonic, c.args).stop);
    EXPECT_EQ(c.calls, mdiarrangefake::arrange.calls);
  }
}

// The record's frame is unset here, so no object is the frame and each arrangement stops without
// calling the application.
TEST_F(DisplayBuiltins, WithoutAFrameObjectEveryArrangementIsRefused) {
  object();
  for (const char* m : {"tile_windows", "cascade_windows", "arrange_icons"}) EXPECT_EQ(-2073, call(m, {}).stop) << m;
  EXPECT_TRUE(mdiarrangefake::arrange.calls.empty());
}

TEST_F(DisplayBuiltins, AColourChangeOfTheTextRedrawsEveryEditorView) {
  struct Case {
    std::vector<std::string> args;
    int views;
  };
  // Only a text colour or a colour class's slot redraws editor views, and a query with no value or
  // only empty values redraws nothing.
  const Case cases[] = {
      {{"1", "255"}, 1},      // a text colour
      {{"20", "", "0"}, 1},   // a colour class's slot
      {{"4", "255"}, 0},      // the message line's: the bands alone
      {{"6", "", "255"}, 0},  // window text: the objects
      {{"1"}, 0},             // a query redraws nothing
      {{"1", "", ""}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + std::to_string(c.args.size()));
    redrawfake::install();
    const Out o = call("color", c.args);
    EXPECT_EQ(0, o.raised);
    EXPECT_EQ(c.views, redrawfake::redraw.views);
  }
  EXPECT_EQ("255 16777215", call("color", {"1"}).value) << "the change itself stays";
}

// An editor view and a text box both scroll to their cursor. An editor-type object without a view
// is refused, so exactly two scrolls are recorded.
TEST_F(DisplayBuiltins, TheCurrentObjectFollowsItsCursorWhenItHasOne) {
  open("text\n");
  WindowObject* editor = object_current(ts());
  EXPECT_EQ(0, call("scroll_to_cursor", {}).stop);
  EXPECT_EQ(editor, refreshfake::refresh.scrolled);
  WindowObject* box = object(kObjTypeTextBox);
  EXPECT_EQ(0, call("scroll_to_cursor", {}).stop);
  EXPECT_EQ(box, refreshfake::refresh.scrolled) << "a text box scrolls its field";
  object(kObjTypeEditor);
  EXPECT_EQ(ERR_NOT_ALLOWED_ON_OBJECT, call("scroll_to_cursor", {}).stop) << "a form without a view";
  EXPECT_EQ(2, refreshfake::refresh.scrolls);
}

}  // namespace
