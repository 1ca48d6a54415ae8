// What the text built-ins may count on from the windows above them, whoever
// answers: rows of a window without a display are its own line height (16
// pixels when it has none), an editor window is no text box, closing the
// current editor window quits its views while a part of another object is
// refused, a window in no ring has no siblings, and the focus and the
// clipboard take what they are given. The same expectations run against the
// headless answers and the editor's own.
#include <gtest/gtest.h>

#include <string>

#include "base/messages.h"
#include "display/window_object.h"
#include "macro/interpreter.h"
#include "macro/window_port.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/text_state.h"

namespace {

TEST(WindowPort, AWindowWithoutADisplayHasItsOwnRowHeight) {
  Interp& in = interp_current();
  WindowObject w{};
  EXPECT_EQ(window_line_height(in, &w), 16) << "no height of its own";
  w.line_height = 21;
  EXPECT_EQ(window_line_height(in, &w), 21);
  EXPECT_EQ(window_line_height(in, nullptr), 16);
}

TEST(WindowPort, AnEditorWindowTakesNoCaretKeys) {
  WindowObject w{};
  w.type = kObjTypeEditor;
  EXPECT_FALSE(window_is_text_box(&w));
  for (TextBoxKey k : {TextBoxKey::Home, TextBoxKey::End, TextBoxKey::Left, TextBoxKey::Right, TextBoxKey::Backspace,
                       TextBoxKey::Delete})
    EXPECT_EQ(window_textbox_key(interp_current(), &w, k), ERR_NOT_ALLOWED_ON_OBJECT) << static_cast<int>(k);
}

TEST(WindowPort, ClosingTheCurrentEditorWindowQuitsItsViews) {
  Interp& in = interp_current();
  TextState& ts = in.text;  // the record the ports reach
  WindowObject* w = object_alloc(ts);
  ASSERT_NE(w, nullptr);
  const int32_t id = w->handle;
  window_set_current(ts, w, 0);
  BufferRec* b = buf_new(ts);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(view_show_buffer(ts, b, 0), 0);
  ASSERT_NE(w->view, nullptr);
  const std::string result = "done";
  EXPECT_EQ(window_close_result(in, &result, -1), 0);
  const WindowObject* after = object_record(ts, id);
  EXPECT_TRUE(after == nullptr || after->view == nullptr) << "no view is left";
  EXPECT_EQ(buf_check(ts), "");
  buf_shutdown(ts);
}

TEST(WindowPort, APartOfAnotherObjectIsNotClosed) {
  Interp& in = interp_current();
  TextState& ts = in.text;  // the record the ports reach
  WindowObject* owner = object_alloc(ts);
  WindowObject* part = object_alloc(ts);
  ASSERT_NE(owner, nullptr);
  ASSERT_NE(part, nullptr);
  part->owner = owner->handle;
  part->type = kObjTypeEditor;
  window_set_current(ts, part, 0);
  EXPECT_EQ(window_close_result(in, nullptr, -1), ERR_NOT_ALLOWED_ON_OBJECT);
  EXPECT_EQ(object_current(ts), part) << "the part stays current";
  window_set_current(ts, nullptr, 0);
}

TEST(WindowPort, AWindowInNoRingHasNoSiblings) {
  TextState& ts = interp_current().text;  // the record the ports reach
  WindowObject* w = object_alloc(ts);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(window_sibling(w, 1), nullptr);
  EXPECT_EQ(window_sibling(w, -1), nullptr);
  window_free_record(ts, w);
}

TEST(WindowPort, FocusAndClipboardTakeWhatTheyAreGiven) {
  Interp& in = interp_current();
  WindowObject w{};
  window_focus(in, &w);
  window_focus(in, nullptr);
  EXPECT_EQ(clip_put_text(in, "pid=1 line", "a\nb\n"), 0);
  EXPECT_EQ(clip_put_text(in, "pid=1 char", ""), 0);
}

}  // namespace
