// What the text engine may count on from its user interface, whoever answers:
// the same expectations run against the headless answers and the editor's
// own (without a display, as a program started with no screen has it).
#include <gtest/gtest.h>

#include "text/text_state.h"
#include "text/ui_port.h"

namespace {

TEST(TextUiPort, WithNobodyToAskEveryQuestionIsCancelled) {
  TextState& ts = text_state();
  EXPECT_FALSE(ui_ask_spill_retry(ts)) << "a retry nobody asked for could loop";
  EXPECT_FALSE(ui_ask_save_changed_file(ts, "/tmp/changed.c")) << "a changed file is never replaced unasked";
  EXPECT_FALSE(ui_ask_save_changing_file(ts, "/tmp/a.out")) << "a binary is never changed unasked";
  EXPECT_FALSE(ui_ask_save_touched_file(ts, "/tmp/touched.c"))
      << "text that may be another program's is never saved unasked";
}

TEST(TextUiPort, NoBreakUntilTheUserAsks) {
  TextState& ts = text_state();
  ui_clear_break(ts);
  ui_poll_break_soon(ts);
  EXPECT_FALSE(ui_break_pressed());
  for (int i = 0; i < 1000; ++i) ASSERT_FALSE(ui_break_pressed()) << i;
  ui_clear_break(ts);
  EXPECT_FALSE(ui_break_pressed());
}

TEST(TextUiPort, ReportingAnErrorReturnsToTheCaller) {
  TextState& ts = text_state();
  ui_show_error(ts, -32);
  ui_show_error(ts, 0);
  SUCCEED() << "a report never stops the engine";
}

TEST(TextUiPort, NotesAndNoticesReturnToTheCallerWithNobodyToTell) {
  TextState& ts = text_state();
  ui_show_note(ts, -2140);
  ui_show_note(ts, 0);
  ui_show_notice(ts, "Recovery copies", "/tmp/a.txt has a copy of its text beside it");
  ui_show_notice(ts, nullptr, nullptr);
  SUCCEED() << "a save that succeeded, or a file opened, goes on after telling";
}

}  // namespace
