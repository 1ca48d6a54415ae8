// The fixture of the screen, pointer and wait built-ins: the fake key
// source, the headless screen answers, default settings, and a fake window
// layer a test installs when it wants one.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "macro/bi_screen.h"
#include "macro/state_settings.h"
#include "tests/macro/builtin_fixture.h"
#include "tests/macro/key_fixture.h"
#include "tests/support/headless/screen_fakes.h"

namespace screenwait {

// The screen options the fake window's answer was asked with.
inline std::vector<char> asked_options;

class ScreenWaitTest : public bitest::BuiltinTest {
 protected:
  void SetUp() override {
    BuiltinTest::SetUp();
    keytest::install_fakes();
    screentest::install();
    asked_options.clear();
    interp_.settings = settings_defaults();
    key_input_.macro.mouse_move_events = false;
    interp_.macro_int = 0;
  }
  void TearDown() override {
    screentest::install();
    evtest::install();
    key_input_.macro.mouse_move_events = false;
    interp_.settings = settings_defaults();
    BuiltinTest::TearDown();
  }
  static void install_fake_window() {
    screentest::screen.dimension = [](bool height, char option) {
      asked_options.push_back(option);
      const int32_t px = height ? 600 : 800;
      return option == 'D' ? px : option == 'M' ? px * 15 : px - 100;
    };
    screentest::screen.pointer_x = 12;
    screentest::screen.pointer_y = 34;
  }
};

}  // namespace screenwait
