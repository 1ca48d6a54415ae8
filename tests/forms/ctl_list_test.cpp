// List boxes' buffers without a screen: the buffer a list gets, items
// added and removed by the line built-ins while the list is current, the
// chosen item as the list's cursor line, and the buffer closed with the
// list (or its form) but never with another object.
#include <gtest/gtest.h>

#include "forms/ctl_list.h"
#include "tests/forms/forms_fixture.h"
#include "text/buffer_rec.h"
#include "text/curline.h"
#include "text/cursor.h"
#include "text/text_state.h"

namespace {

using namespace formstest;

// Fixture for the list-buffer tests; both helpers drive the text state and built-ins through
// FormsTest's ts() and call().
class ListBuffer : public FormsTest {
 protected:
  // The list's items, top to bottom.
  std::vector<std::string> items(WindowObject* list) {
    // Flushes the current line first, so an item still held in the line buffer is read along with
    // the rest rather than left out or stale.
    line_flush_current(ts());
    std::vector<std::string> out;
    PosRecord p{};
    BufferRec* b = list->view->buffer;
    p.buffer = b;
    // Walks a copy of the view's place, so reading the items leaves the list's chosen item where
    // it was.
    pos_copy_place(&p, list->view);
    int32_t total = 0;
    // Returns no items when the count fails or the buffer has no lines at all.
    if (pos_count_lines(ts(), &p, b, total) != 0 || total == 0) return out;
    if (pos_goto_line(ts(), 1, &p, b) < 0) return out;
    for (int32_t i = 0; i < total; ++i) {
      out.push_back(line_get_string(ts(), &p, b));
      // Stops early if the next line cannot be reached, so the result holds at most total items.
      if (pos_next_line(ts(), &p, b) != 0) break;
    }
    return out;
  }
  // Runs a line built-in with the list current.
  bitest::Out on(WindowObject* list, std::string_view mnemonic, const std::vector<std::string>& args = {}) {
    // The line built-ins act on the current object, so the list is made current before every call.
    window_set_current(ts(), list, 0);
    return call(mnemonic, args);
  }
};

TEST_F(ListBuffer, AListGetsAHiddenBufferOfItsOwn) {
  frame();
  WindowObject* f = form();
  WindowObject* list = control(f, kObjList);
  WindowObject* text_list = control(f, kObjList);
  // Display mode 3 makes this list a text window; the test later checks that it keeps a first
  // empty line while a plain list starts with none.
  text_list->display_mode = 3;
  WindowObject* label = control(f, kObjLabel);
  window_set_current(ts(), f, 0);
  const int before = buf_live_count(ts());

  ASSERT_EQ(list_create_buffer(ts(), list), 0);
  ASSERT_EQ(list_create_buffer(ts(), text_list), 0);
  // A label gets no buffer, yet the call still succeeds with 0.
  ASSERT_EQ(list_create_buffer(ts(), label), 0);
  EXPECT_EQ(object_current(ts()), f) << "the current object stays";
  // Only the two lists add buffers, so the count grows by exactly two.
  EXPECT_EQ(buf_live_count(ts()), before + 2);
  EXPECT_EQ(label->view, nullptr) << "only lists get one";
  ASSERT_NE(list->view, nullptr);
  EXPECT_EQ(list->type, kObjList) << "the list stays a list, not an editor window";
  EXPECT_EQ(get(list->handle, 66).value, "9") << "its type property too";
  // Creating the buffer leaves the list's display mode other than 3, unlike text_list.
  EXPECT_NE(list->display_mode, 3);
  BufferRec* b = list->view->buffer;
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b, text_list->view->buffer) << "one buffer per list";
  // Both flags must be set: the buffer is hidden and is closed with its window.
  EXPECT_EQ(b->flags & (kBufHidden | kBufDeleteWithWindow), kBufHidden | kBufDeleteWithWindow);
  EXPECT_EQ(b->undo_limit, kListUndoSteps);
  EXPECT_TRUE(b->name.view().empty()) << "unnamed, without a file";
  EXPECT_TRUE(items(list).empty()) << "a list starts without items";
  EXPECT_EQ(items(text_list), std::vector<std::string>{""}) << "a text window keeps its first line";

  // A second call changes nothing: the list keeps the same buffer and the count stays at before +
  // 2.
  ASSERT_EQ(list_create_buffer(ts(), list), 0);
  EXPECT_EQ(list->view->buffer, b) << "a list that has one keeps it";
  EXPECT_EQ(buf_live_count(ts()), before + 2);
}

TEST_F(ListBuffer, MacrosAddRemoveAndChooseItems) {
  frame();
  WindowObject* f = form();
  WindowObject* list = control(f, kObjList);
  ASSERT_EQ(list_create_buffer(ts(), list), 0);
  for (const char* item : {"alpha", "beta", "gamma", "delta"}) EXPECT_EQ(on(list, "insert_line", {item}).raised, 0);
  EXPECT_EQ(items(list), (std::vector<std::string>{"alpha", "beta", "gamma", "delta"}));

  // The chosen item is the cursor line, read and set through "line".
  EXPECT_EQ(get(list->handle, 107).value, "4");
  // Property 107 holds the chosen item; after four inserts it reads "4", the last item inserted,
  // and setting "2" moves the cursor to beta.
  EXPECT_EQ(set(list->handle, 107, "2").raised, 0);
  EXPECT_EQ(list->view->line, 2);
  EXPECT_EQ(on(list, "delete_line").raised, 0);
  EXPECT_EQ(items(list), (std::vector<std::string>{"alpha", "gamma", "delta"}));
  EXPECT_EQ(on(list, "insert_line", {"omega"}).raised, 0);
  EXPECT_EQ(items(list), (std::vector<std::string>{"alpha", "gamma", "omega", "delta"}))
      << "an item goes after the chosen one";

  // Clearing empties the items but keeps the buffer usable, as the single insert after it shows.
  list_clear(ts(), list);
  EXPECT_TRUE(items(list).empty());
  EXPECT_EQ(on(list, "insert_line", {"again"}).raised, 0);
  EXPECT_EQ(items(list), std::vector<std::string>{"again"});
}

TEST_F(ListBuffer, TheBufferGoesWithItsList) {
  frame();
  // An editor buffer that must outlive every list.
  BufCreateArgs a;
  a.name = "keep.txt";
  BufferRec* keep = nullptr;
  ASSERT_EQ(buf_create_from_file(ts(), &keep, a), 0);
  const int base = buf_live_count(ts());

  WindowObject* f = form();
  WindowObject* first = control(f, kObjList);
  WindowObject* second = control(f, kObjList);
  ASSERT_EQ(list_create_buffer(ts(), first), 0);
  ASSERT_EQ(list_create_buffer(ts(), second), 0);
  // Keeps the handle number rather than the pointer, so the lookup after first is destroyed proves
  // the second buffer's record still resolves.
  const int32_t second_buffer = second->view->buffer->handle;
  ASSERT_EQ(buf_live_count(ts()), base + 2);

  ASSERT_EQ(obj_destroy(interp_, first), 0);
  EXPECT_EQ(buf_live_count(ts()), base + 1) << "the list's buffer is closed";
  EXPECT_EQ(buf_record(ts(), second_buffer), second->view->buffer) << "the other list keeps its own";
  // Destroying the form closes the remaining list's buffer as well; keep has no delete-with-window
  // flag, so it survives.
  ASSERT_EQ(obj_destroy(interp_, f), 0);
  EXPECT_EQ(buf_live_count(ts()), base) << "a form takes its lists' buffers along";
  EXPECT_EQ(buf_record(ts(), keep->handle), keep);
}

TEST_F(ListBuffer, ABufferShownByChoiceStaysWhenItsObjectGoes) {
  frame();
  // A list that shows a buffer the user made (not marked to close with it).
  BufCreateArgs a;
  a.name = "shown.txt";
  BufferRec* shown = nullptr;
  ASSERT_EQ(buf_create_from_file(ts(), &shown, a), 0);
  WindowObject* f = form();
  WindowObject* list = control(f, kObjList);
  window_set_current(ts(), list, 0);
  // Shows the user's buffer in the current object, the list; since it is not marked to close with
  // the list, destroying the list leaves the count unchanged.
  ASSERT_EQ(view_show_buffer(ts(), shown, 0), 0);
  const int before = buf_live_count(ts());
  ASSERT_EQ(obj_destroy(interp_, list), 0);
  EXPECT_EQ(buf_live_count(ts()), before);
  EXPECT_EQ(buf_record(ts(), shown->handle), shown);
}

}  // namespace
