// The screen and pointer built-ins run as byte code, through a fake window
// layer and through the headless defaults: the screen's size, the
// pointer, the reserved and type-checked slots, and the integer settings.
#include "macro/bi_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/le.h"
#include "macro/state_settings.h"
#include "tests/keys/screen_wait_fixture.h"
#include "tests/support/window_object_fakes.h"
#include "text/ui_port.h"

namespace {

using bitest::Out;
using keytest::fakes;
using screentest::screen;
using screenwait::asked_options;

class ScreenBi : public screenwait::ScreenWaitTest {};

TEST_F(ScreenBi, ScreenSizeThroughTheWindowLayerAndHeadless) {
  struct Case {
    const char* mnemonic;
    std::vector<std::string> args;
    std::string value;
    ErrorCode raised;
  };
  // Without a window layer: the size the forms assume before measuring.
  for (const Case& c : {Case{"screen_width", {}, "1024", 0}, Case{"screen_height", {"D"}, "768", 0},
                        Case{"screen_width", {"m"}, "1024", 0}}) {
    const Out o = call(c.mnemonic, c.args);
    EXPECT_EQ(o.value, c.value) << c.mnemonic;
  }
  install_fake_window();
  const Case cases[] = {
      {"screen_width", {"D"}, "800", 0},
      {"screen_height", {"d"}, "600", 0},
      {"screen_width", {}, "700", 0},
      {"screen_height", {"M"}, "9000", 0},
      {"screen_width", {"X"}, "", ERR_INVALID_ARGUMENT},
  };
  for (const Case& c : cases) {
    const Out o = call(c.mnemonic, c.args);
    EXPECT_EQ(o.raised, c.raised) << c.mnemonic;
    if (!c.raised) {
      EXPECT_EQ(o.value, c.value) << c.mnemonic << " " << (c.args.empty() ? "" : c.args[0]);
    }
  }
  EXPECT_EQ(asked_options, (std::vector<char>{'D', 'D', 0, 'M'}));
  EXPECT_EQ(call("screen_width", {"D", "D"}).raised, ERR_INVALID_ARGUMENT);  // one option at most
}

TEST_F(ScreenBi, PointerMovesAndReads) {
  install_fake_window();
  Out o = call("set_pointer_pos", {"5", "-7"});
  EXPECT_EQ(o.raised, 0);
  EXPECT_EQ(screen.moves, (std::vector<std::pair<int32_t, int32_t>>{{5, -7}}));
  EXPECT_EQ(call("set_pointer_pos", {"x", "1"}).raised, ERR_INVALID_NUMBER_ARGUMENT);
  EXPECT_EQ(screen.moves.size(), 1u);
  o = call("get_pointer_pos", {});
  EXPECT_EQ(o.vars, (std::vector<std::string>{"12", "34"}));
  screentest::install();
  EXPECT_EQ(call("get_pointer_pos", {}).vars, (std::vector<std::string>{"0", "0"}));
}

// An editor window passes the type check; an object of no typed kind (type
// 0) is refused, whoever answers (forms by the type, or the fakes record).
TEST_F(ScreenBi, ReservedAndTypeCheckedSlots) {
  Interp& in = interp_;
  EXPECT_EQ(call("reserved_ext109", {}).stop, ERR_ILLEGAL_OPCODE);
  install_fake_window();
  TextWindow* w = window_alloc_record(ts());
  ASSERT_NE(w, nullptr);
  winobjtest::type(w) = winobjtest::editor_type();
  window_set_current(ts(), w, 0);
  vm_set_rc(in, 0);
  Out o = call("map_rect_ext143", {"1", "2", "3", "4"});
  EXPECT_EQ(o.stop, 0);
  EXPECT_EQ(o.raised, 0);
  winobjtest::type(w) = 0;
  screen.typed = false;
  o = call("map_rect_ext143", {"1", "2", "3", "4"});
  EXPECT_EQ(o.stop, ERR_NOT_ALLOWED_ON_OBJECT);
  window_set_current(ts(), nullptr, 0);
}

TEST_F(ScreenBi, IntegerSettings) {
  install_fake_window();
  // 15 twips a pixel both ways (the forms' measure before a display, and
  // the fakes record's); the repaints of the forms in design mode are the
  // forms' (tests/forms/small_builtins_test.cpp).
  struct Case {
    const char* mnemonic;
    std::vector<std::string> args;
    std::string value;
  };
  const Case cases[] = {
      {"grid_width", {}, "120"},         {"grid_width", {"1"}, "1"},
      {"grid_width", {"29"}, "1"},       {"grid_width", {"30"}, "30"},
      {"grid_width", {}, "30"},          {"grid_height", {"29"}, "1"},
      {"grid_height", {"40"}, "40"},     {"grid_height", {}, "40"},
      {"int_setting_ext175", {}, "0"},   {"int_setting_ext175", {"-9"}, "-9"},
      {"int_setting_ext175", {}, "-9"},  {"mouse_move_events", {}, "0"},
      {"mouse_move_events", {"1"}, "1"}, {"mouse_move_events", {}, "1"},
      {"mouse_move_events", {"0"}, "0"},
  };
  for (const Case& c : cases) {
    const Out o = call(c.mnemonic, c.args);
    EXPECT_EQ(o.raised, 0) << c.mnemonic;
    EXPECT_EQ(o.value, c.value) << c.mnemonic << " " << (c.args.empty() ? "-" : c.args[0]);
  }
  EXPECT_EQ(le::get_u32(interp_.settings.data() + SET_GRID_X), 30u);
  EXPECT_EQ(le::get_u32(interp_.settings.data() + SET_GRID_Y), 40u);
  EXPECT_EQ(call("grid_width", {"wide"}).raised, ERR_INVALID_NUMBER_ARGUMENT);
  EXPECT_EQ(call("grid_width", {}).value, "30");
}

}  // namespace
