// What the key readers and the key dispatch may count on from the layers
// above, whoever answers: the same expectations run against the headless
// answers and the editor's own (without a display, before any window or
// object exists).
#include <gtest/gtest.h>

#include "base/messages.h"
#include "display/window_object.h"
#include "macro/event_port.h"
#include "macro/interpreter.h"
#include "text/buffer.h"

namespace {

TEST(EventPort, BeforeAnyWindowThereIsNoEditorAndTheFocusCounts) {
  Interp& in = interp_current();  // the record the ports reach
  EXPECT_EQ(evt_active_editor(in), nullptr);
  EXPECT_TRUE(evt_focus_on_editor(in)) << "nothing else could hold the focus: playback proceeds";
  EXPECT_FALSE(evt_iconized(in, nullptr));
}

TEST(EventPort, OnlyATextControlTakesTypedText) {
  Interp& in = interp_current();  // the record the ports reach
  WindowObject plain{};
  LStrLine text("abc");
  EXPECT_EQ(evt_text_insert(in, &plain, text), ERR_NOT_ALLOWED_ON_OBJECT);
  EXPECT_EQ(evt_text_insert(in, nullptr, text), ERR_NOT_ALLOWED_ON_OBJECT);
}

TEST(EventPort, TheWindowOptionsAreTheTwoBitsTheDispatchReads) {
  EXPECT_EQ(evt_window_options(interp_current()) & ~(1 | 8), 0);
}

TEST(EventPort, RequestsWithoutAWindowReturnToTheCaller) {
  Interp& in = interp_current();  // the program's, whose record the ports reach
  TextState& ts = in.text;
  LStrLine prefix("Ctrl+X");
  evt_show_key_prefix(in, prefix);
  LStrLine none;
  evt_show_key_prefix(in, none);
  evt_clear_message(in);
  evt_refresh(in);
  evt_scroll_to_cursor(ts);
  evt_restore_scroll_point(ts, nullptr);
  evt_reset_pointer(nullptr);
  SUCCEED() << "feedback never stops a key";
}

}  // namespace
