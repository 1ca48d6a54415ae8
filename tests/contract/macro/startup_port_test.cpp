// What the macro start-up may count on from the screen, whoever answers:
// the same expectations run against the headless answers and the editor's
// own (without a display, as a program started with no screen has it).
#include <gtest/gtest.h>

#include <string>

#include "macro/interpreter.h"
#include "macro/startup_port.h"
#include "macro/state_settings.h"

namespace {

TEST(StartupPort, WithoutAScreenABoxIsALineOnStandardError) {
  testing::internal::CaptureStderr();
  startup_message_box(interp_current(), "Macro file zorvex.stu not found");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "zorvex: Macro file zorvex.stu not found\n");
}

TEST(StartupPort, BeforeTheObjectsExistTheScreenStartsAndFirstInitRunsAsTheCurrentWindow) {
  Interp& in = interp_current();
  EXPECT_EQ(startup_screen_start(in), 0);
  EXPECT_EQ(startup_first_child(in), nullptr);
}

TEST(StartupPort, SettingsAreTakenWithoutAScreen) {
  startup_apply_settings(interp_current(), settings_defaults());
  SUCCEED() << "the screen half of the settings needs no display";
}

}  // namespace
