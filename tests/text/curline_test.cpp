// Editing the cursor line: typing in insert and overwrite mode, tabs, wrap at
// the margin with and without a join, deleting, line moves and pages, the
// redraw bits, and the flush before anything else sees the buffer.

#include <string>

#include "buffer_fixture.h"
#include "tests/support/headless/process_fakes.h"
#include "text/text_state.h"
#include "text/undo.h"

using namespace buftest;

namespace {

class CurlineTest : public BufferTest {
 protected:
  // One window showing a buffer with the given text, cursor on line `line`.
  PosRecord* open(const std::string& text, int32_t line = 1, int rows = 20) {
    w_ = window(rows);
    b_ = make("t" + std::to_string(++n_), text);
    PosRecord* v = show(w_, b_);
    if (line != 1) {
      EXPECT_EQ(0, pos_goto_line(ts(), line, v, b_));
      view_fix_rows(ts(), v, b_);
    }
    return v;
  }
  void type(const std::string& s) {
    for (char c : s) ASSERT_EQ(0, line_type_char(ts(), static_cast<uint8_t>(c)));
  }
  std::vector<std::string> store_lines() { return storetest::lines_forward(ts(), b_); }
  std::string cur() { return std::string(current_line(ts()).text.view()); }
  TextWindow* w_ = nullptr;
  BufferRec* b_ = nullptr;
  int n_ = 0;
};

TEST_F(CurlineTest, TypingEditsTheCurrentLineUntilTheFlush) {
  PosRecord* v = open("abc\ndef\n");
  redraw_bits(ts()) = 0;
  type("xy");
  EXPECT_EQ("xyabc", cur());
  EXPECT_EQ(1, current_line(ts()).dirty);
  EXPECT_EQ(2, v->column);
  EXPECT_EQ("abc", store_lines()[0]);  // not yet in the store
  EXPECT_NE(0u, redraw_bits(ts()) & kRedrawCursorLine);
  EXPECT_NE(0u, redraw_bits(ts()) & kRedrawCaption);  // first change of an unmodified buffer
  EXPECT_EQ(1, b_->redraw);
  char out[16];
  EXPECT_EQ(5, line_get_current_cstr(ts(), out, sizeof out));
  EXPECT_STREQ("xyabc", out);
  ASSERT_EQ(0, line_flush_current(ts()));
  EXPECT_EQ(0, current_line(ts()).dirty);
  EXPECT_EQ((std::vector<std::string>{"xyabc", "def"}), store_lines());
  EXPECT_EQ(1, b_->modified);
}

TEST_F(CurlineTest, OverwriteReplacesAndPadsPastTheEnd) {
  PosRecord* v = open("abc\n");
  edit_settings(ts()).insert_mode = 0;
  v->column = 1;
  type("X");
  EXPECT_EQ("aXc", cur());
  v->column = 5;
  type("Z");
  EXPECT_EQ("aXc  Z", cur());
  EXPECT_EQ(6, v->column);
}

TEST_F(CurlineTest, TabsMoveToTheNextStopAndSplitUnderTheCursor) {
  PosRecord* v = open("\tx\n");
  v->column = 3;  // inside the tab's blanks
  type("y");
  EXPECT_EQ("   y     x", cur());
  EXPECT_EQ(4, v->column);
  v->column = 0;
  type("\t");
  EXPECT_EQ("\t   y     x", cur());
  EXPECT_EQ(8, v->column);
}

TEST_F(CurlineTest, WrapCarriesTheWordToANewLine) {
  PosRecord* v = open("aaaa bbbb cccc dddd\n");
  b_->margins[1] = 20;
  v->column = 19;
  type("e");
  EXPECT_EQ("aaaa bbbb cccc dddde", cur());  // width 20: no wrap yet
  type("f");
  EXPECT_EQ((std::vector<std::string>{"aaaa bbbb cccc ", "ddddef"}), store_lines());
  EXPECT_EQ(2, v->line);
  EXPECT_EQ(6, v->column);  // after the f
  EXPECT_NE(0u, redraw_bits(ts()) & kRedrawLines);
  type("g");
  EXPECT_EQ("ddddefg", cur());
}

TEST_F(CurlineTest, WrapJoinsTheNextLineInInsertModeOnly) {
  for (uint8_t mode : {1, 0}) {
    SCOPED_TRACE(mode ? "insert" : "overwrite");
    edit_settings(ts()).insert_mode = mode;
    PosRecord* v = open("aaaa bbbb cccc dddd\ngggg hhhh  \n");
    b_->margins[1] = 20;
    v->column = 19;
    type("ef");
    if (mode)
      EXPECT_EQ((std::vector<std::string>{"aaaa bbbb cccc ", "ddddef gggg hhhh  "}), store_lines());
    else
      EXPECT_EQ((std::vector<std::string>{"aaaa bbbb cccc ", "ddddef", "gggg hhhh  "}), store_lines());
    EXPECT_EQ(2, v->line);
    EXPECT_EQ(6, v->column);
    line_flush_current(ts());
    buf_close(ts(), b_);
  }
}

TEST_F(CurlineTest, NoJoinWhenTheJoinedLinePassesTheMargin) {
  PosRecord* v = open("aaaa bbbb cccc dddd\ngggg hhhh iiii jjjj\n");
  b_->margins[1] = 20;
  v->column = 19;
  type("ef");
  EXPECT_EQ((std::vector<std::string>{"aaaa bbbb cccc ", "ddddef", "gggg hhhh iiii jjjj"}), store_lines());
}

TEST_F(CurlineTest, WrapIndentsToTheLeftMargin) {
  PosRecord* v = open("aaaa bbbb cccc dddd\n");
  b_->margins[0] = 4;  // indent of 3 columns
  b_->margins[1] = 20;
  v->column = 19;
  type("ef");
  EXPECT_EQ((std::vector<std::string>{"aaaa bbbb cccc ", "   ddddef"}), store_lines());
  EXPECT_EQ(9, v->column);
}

TEST_F(CurlineTest, TypingPastColumn1022WrapsEvenWithWrapOff) {
  PosRecord* v = open(std::string(1022, 'a') + "\n");
  b_->wrap_flags = 0;
  v->column = 1000;
  type("b");  // width 1023
  auto lines = store_lines();
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(std::string(72, 'a'), lines[0]);
  EXPECT_EQ(std::string(928, 'a') + "b" + std::string(22, 'a'), lines[1]);
  EXPECT_EQ(2, v->line);
  EXPECT_EQ(929, v->column);
  EXPECT_EQ(0, uitest::ui.error_count);
}

TEST_F(CurlineTest, AFullLineReportsTruncationAndKeepsWhatFits) {
  PosRecord* v = open("x\n");
  b_->record_len = 0;
  std::string full(LSTR_CAP_LINE, 'q');
  line_replace_current(ts(), full.data(), static_cast<int32_t>(full.size()));
  b_->wrap_flags = 0;
  v->column = 10;
  uitest::reset_errors();
  line_type_char(ts(), 'Z');
  EXPECT_EQ(ERR_LINES_TRUNCATED, uitest::ui.last_error);
  EXPECT_EQ(1, uitest::ui.error_count);
}

TEST_F(CurlineTest, BackspaceAndDelete) {
  PosRecord* v = open("abc\ndef\n");
  line_backspace(ts());  // column 0: nothing
  EXPECT_EQ(0, current_line(ts()).dirty);
  v->column = 2;
  line_backspace(ts());
  EXPECT_EQ("ac", cur());
  EXPECT_EQ(1, v->column);
  v->column = 2;
  line_delete_char(ts());  // at the end: no join
  EXPECT_EQ("ac", cur());
  line_flush_current(ts());
  EXPECT_EQ((std::vector<std::string>{"ac", "def"}), store_lines());
  v->column = 0;
  line_delete_char(ts());
  EXPECT_EQ("c", cur());
}

TEST_F(CurlineTest, BackspaceOverATabGoesToItsStart) {
  PosRecord* v = open("a\tx\n");
  v->column = 8;  // on the x
  line_backspace(ts());
  EXPECT_EQ("ax", cur());
  EXPECT_EQ(1, v->column);
  v->column = 5;  // inside a tab: it is split first
  line_replace_current(ts(), "a\tx", -1);
  line_backspace(ts());
  EXPECT_EQ("a      x", cur());
  EXPECT_EQ(4, v->column);
}

TEST_F(CurlineTest, WithUndoOnEachDeletionIsWrittenThroughAndUndoneAlone) {
  undo_install(ts());  // the record the store writes for a change
  PosRecord* v = open("abbc\n");
  undo_enable(ts(), b_, 100);
  ASSERT_EQ(0, undo_checkpoint(ts(), v, b_));
  v->column = 1;
  line_delete_char(ts());  // the first of the two b's
  EXPECT_EQ(0, current_line(ts()).dirty);
  EXPECT_EQ((std::vector<std::string>{"abc"}), store_lines());
  ASSERT_EQ(0, undo_checkpoint(ts(), v, b_));
  v->column = 2;
  line_backspace(ts());  // the other b
  EXPECT_EQ(0, current_line(ts()).dirty);
  EXPECT_EQ((std::vector<std::string>{"ac"}), store_lines());
  ASSERT_EQ(0, undo_checkpoint(ts(), v, b_));
  EXPECT_EQ(1, b_->undo_enable);
  for (const char* want : {"abc", "abbc"}) {
    ASSERT_GE(undo_step(ts(), 'U', v, b_), 0);
    EXPECT_EQ((std::vector<std::string>{want}), store_lines());
  }
}

TEST_F(CurlineTest, TheTopOfFileLineIsNeverEdited) {
  PosRecord* v = open("abc\n");
  ASSERT_EQ(0, pos_top(ts(), v, b_));
  EXPECT_EQ(0, line_type_char(ts(), 'x'));
  line_replace_current(ts(), "zzz", 3);
  EXPECT_EQ(0, line_delete_current(ts()));
  EXPECT_EQ(0, current_line(ts()).dirty);
  EXPECT_EQ((std::vector<std::string>{"abc"}), store_lines());
}

TEST_F(CurlineTest, TheLineIsFlushedBeforeSwitchingOrClosing) {
  PosRecord* v = open("abc\n");
  BufferRec* a = b_;
  BufferRec* other = make("other", "zzz\n");
  type("1");
  ASSERT_EQ(0, view_show_buffer(ts(), other, 0));
  EXPECT_EQ(0, current_line(ts()).dirty);
  EXPECT_EQ("1abc", storetest::lines_forward(ts(), a)[0]);
  type("2");
  EXPECT_EQ("2zzz", cur());
  window_set_current(ts(), window(), 0);
  EXPECT_EQ("2zzz", storetest::lines_forward(ts(), other)[0]);
  window_set_current(ts(), w_, 0);
  type("3");
  ASSERT_EQ(0, buf_close(ts(), other));  // its views go back to a
  EXPECT_EQ(0, current_line(ts()).dirty);
  EXPECT_EQ(a, v->buffer);
}

TEST_F(CurlineTest, WholeLineOperations) {
  PosRecord* v = open("one\ntwo\nthree\n");
  ASSERT_EQ(0, line_insert_after_cursor(ts(), "new\tx", 5));
  EXPECT_EQ(2, v->line);
  EXPECT_EQ(1, v->row);
  EXPECT_EQ(9, v->column);  // after the inserted text
  EXPECT_EQ((std::vector<std::string>{"one", "new\tx", "two", "three"}), store_lines());
  type("!");
  processtest::install();
  ASSERT_EQ(0, line_delete_current(ts()));         // drops the pending edit with the line
  EXPECT_EQ(1, processtest::process.mark_resets);  // the process mark follows deleted lines
  EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), store_lines());
  EXPECT_EQ("two", text_at(v));
  line_replace_current(ts(), "TWO", 3);
  EXPECT_EQ(0x2040u, redraw_bits(ts()) & 0x2040u);
  ASSERT_EQ(0, line_flush_current(ts()));
  EXPECT_EQ((std::vector<std::string>{"one", "TWO", "three"}), store_lines());
  ASSERT_EQ(0, pos_last_line(ts(), v, b_));
  EXPECT_EQ(0, line_delete_current(ts()));  // the last line: -2024 is no error
  EXPECT_EQ((std::vector<std::string>{"one", "TWO"}), store_lines());
}

TEST_F(CurlineTest, CursorMovesWithinTheLine) {
  PosRecord* v = open("ab\tc\n");
  cursor_end_line(ts());
  EXPECT_EQ(9, v->column);
  cursor_left(ts());
  EXPECT_EQ(8, v->column);
  cursor_left(ts());
  EXPECT_EQ(2, v->column);  // the tab's start
  cursor_right(ts());
  EXPECT_EQ(8, v->column);
  cursor_begin_line(ts());
  EXPECT_EQ(0, v->column);
  EXPECT_NE(0u, redraw_bits(ts()) & 0x2010);
}

TEST_F(CurlineTest, TabStopMoves) {
  PosRecord* v = open("x\n");
  for (int i = 0; i < kTabStopCount; ++i) b_->tab_stops[i] = 0;
  b_->tab_stops[0] = 5;
  b_->tab_stops[1] = 12;
  v->column = 1;
  cursor_prev_tab_stop(ts());  // left of the first stop: to the first stop
  EXPECT_EQ(4, v->column);
  cursor_next_tab_stop(ts());
  EXPECT_EQ(11, v->column);
  cursor_next_tab_stop(ts());  // past the last stop: nothing
  EXPECT_EQ(11, v->column);
  cursor_prev_tab_stop(ts());
  EXPECT_EQ(4, v->column);
  v->column = 30;
  cursor_prev_tab_stop(ts());  // none at or right: the last stop
  EXPECT_EQ(11, v->column);
}

TEST_F(CurlineTest, LineMovesAndRows) {
  PosRecord* v = open(lines(50), 1, 10);
  EXPECT_EQ(0, view_cursor_lines(ts(), pos_next_line, 3));
  EXPECT_EQ(4, v->line);
  EXPECT_EQ(3, v->row);
  EXPECT_NE(0u, redraw_bits(ts()) & 0x2008);
  // Down past the limit: the window scrolls, the row stays two rows (the
  // scroll margin) above the bottom.
  redraw_bits(ts()) = 0;
  EXPECT_EQ(0, view_cursor_lines(ts(), pos_next_line, 10));
  EXPECT_EQ(14, v->line);
  EXPECT_EQ(7, v->row);
  EXPECT_NE(0u, redraw_bits(ts()) & kRedrawWindow);
  EXPECT_EQ(0, view_cursor_lines(ts(), pos_next_line, 1));
  EXPECT_EQ(1, w_->scroll_count);  // the row did not change
  EXPECT_EQ(ERR_TOP_OF_FILE, view_cursor_lines(ts(), pos_prev_line, 100));
  EXPECT_EQ(0, v->line);  // on the top-of-file line
  EXPECT_EQ(0, v->row);
}

// A long move goes by line number; it must end where stepping line by line
// ends, with the same result code and the same count of lines moved, on a
// buffer of many pages, read lazily and edited.
TEST_F(CurlineTest, LongMovesEndWhereSteppingEnds) {
  kb_ = 64;  // a few pages: most of the file stays unread
  store_shutdown(ts().store);
  ASSERT_EQ(0, store_init(ts().store, kb_, dir_.path, 20));
  std::string text;
  std::vector<std::string> model{""};  // line 0 is the top-of-file line
  for (int i = 1; i <= 6000; ++i) {
    std::string l = i % 17 == 0 ? "" : "line" + std::to_string(i) + std::string(static_cast<size_t>(i % 250), 'x');
    text += l + "\n";
    model.push_back(l);
  }
  PosRecord* v = open(text, 1, 20);
  struct Case {
    int32_t from, n;
    bool down;
  };
  const Case cases[] = {{1, 64, true},       {1, 5999, true},     {1, 6000, true},     {1, 100000, true},
                        {3000, 2999, true},  {3000, 3001, true},  {5990, 64, true},    {6000, 64, true},
                        {6000, 5999, false}, {6000, 6000, false}, {6000, 6001, false}, {100, 99, false},
                        {100, 64, false},    {65, 64, false},     {64, 64, false},     {2500, 2000, false}};
  auto check_all = [&](const char* when) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(when) + ": from " + std::to_string(k.from) + (k.down ? " down " : " up ") +
                   std::to_string(k.n));
      const PosStepFn step = k.down ? pos_next_line : pos_prev_line;
      // Stepping: a column stop that never stops keeps the line-by-line walk.
      ASSERT_EQ(0, pos_goto_line(ts(), k.from, v, b_));
      ASSERT_TRUE(view_select_current(ts()));
      int32_t moved_steps = 0;
      const int32_t rc_steps = view_step_lines(ts(), step, k.n, &moved_steps, LineStop{1, 1 << 30});
      const int32_t line_steps = v->line;
      const std::string text_steps = text_at(v);
      ASSERT_EQ(0, pos_goto_line(ts(), k.from, v, b_));
      ASSERT_TRUE(view_select_current(ts()));
      int32_t moved = 0;
      EXPECT_EQ(rc_steps, view_step_lines(ts(), step, k.n, &moved));
      EXPECT_EQ(moved_steps, moved);
      EXPECT_EQ(line_steps, v->line);
      EXPECT_EQ(text_steps, text_at(v));
      ASSERT_GE(v->line, 0);
      ASSERT_LT(static_cast<size_t>(v->line), model.size());
      if (v->line > 0) {
        EXPECT_EQ(model[static_cast<size_t>(v->line)], text_at(v));
      }
      // The line number the move left agrees with a count from the top.
      PosRecord counted = *v;
      counted.line = -1;
      ASSERT_EQ(0, pos_line_number(ts(), &counted, b_, 1));
      EXPECT_EQ(counted.line, v->line);
    }
  };
  check_all("unread");
  // Lines inserted and deleted in the middle change the counts of pages in memory.
  ASSERT_EQ(0, pos_goto_line(ts(), 2000, v, b_));
  ASSERT_EQ(0, line_insert_text(ts(), "added", 5, v, b_));
  model.insert(model.begin() + 2001, "added");
  ASSERT_EQ(0, pos_goto_line(ts(), 4000, v, b_));
  ASSERT_TRUE(view_select_current(ts()));
  ASSERT_EQ(0, line_delete_current(ts()));
  model.erase(model.begin() + 4000);
  check_all("edited");
}

TEST_F(CurlineTest, CursorDownStopsAtAWideEnoughLine) {
  PosRecord* v = open("ab\nabc\nabcdef\nx\n", 1, 10);
  EXPECT_EQ(0, view_cursor_lines(ts(), pos_next_line, 100, LineStop{1, 5}));
  EXPECT_EQ(3, v->line);
  // The current line counts too.
  EXPECT_EQ(0, view_cursor_lines(ts(), pos_next_line, 100, LineStop{1, 5}));
  EXPECT_EQ(3, v->line);
  // Mode 2: a non-blank within the first columns.
  ASSERT_EQ(0, line_replace_text(ts(), "      y", 7, v, b_));
  EXPECT_EQ(0, view_cursor_lines(ts(), pos_next_line, 100, LineStop{2, 3}));
  EXPECT_EQ(4, v->line);
}

TEST_F(CurlineTest, PagesAndTheEndsOfTheBuffer) {
  PosRecord* v = open(lines(25), 1, 10);
  EXPECT_EQ(0, view_page(ts(), pos_next_line));
  EXPECT_EQ(10, v->line);
  EXPECT_EQ(0, v->row);
  EXPECT_EQ(0, view_page(ts(), pos_next_line));
  EXPECT_EQ(19, v->line);
  // At the end the cursor row moves down instead.
  EXPECT_EQ(ERR_BOTTOM_OF_FILE, view_page(ts(), pos_next_line));
  EXPECT_EQ(25, v->line);
  EXPECT_EQ(6, v->row);
  EXPECT_EQ(0, view_top_of_buffer(ts()));
  EXPECT_EQ(1, v->line);
  EXPECT_EQ(0, v->row);
  EXPECT_EQ(0, view_bottom_of_buffer(ts()));
  EXPECT_EQ(25, v->line);
  EXPECT_EQ(7, v->row);  // the scroll margin
  EXPECT_EQ(6, v->column);
  EXPECT_EQ(0, view_page(ts(), pos_prev_line));
  EXPECT_EQ(16, v->line);
}

TEST_F(CurlineTest, TextAtTheCursorAndAtOffsets) {
  PosRecord* v = open("ab\tcd\nef\n");
  v->column = 8;  // on the c
  char out[8];
  EXPECT_EQ(3, buf_get_text_at(ts(), 3, 0x7fffffff, out));
  EXPECT_STREQ("cd\n", out);
  EXPECT_EQ(2, buf_get_text_at(ts(), 2, 6, out));
  EXPECT_STREQ("ef", out);
  EXPECT_EQ(ERR_INVALID_POINT, buf_get_text_at(ts(), 2, 100, out));
}

}  // namespace

namespace {

TEST_F(CurlineTest, EditorApiEntriesMoveTheCursor) {
  PosRecord* v = open(lines(10), 5);
  EXPECT_EQ(0, api_cursor_down(ts(), 2));
  EXPECT_EQ(7, v->line);
  EXPECT_EQ(0, api_cursor_up(ts(), 3));
  EXPECT_EQ(4, v->line);
  EXPECT_EQ(ERR_BOTTOM_OF_FILE, api_cursor_down(ts(), 50));
  EXPECT_EQ(10, v->line);
  EXPECT_EQ(0, api_top_of_buffer(ts()));
  EXPECT_EQ(1, v->line);
  EXPECT_EQ(0, api_bottom_of_buffer(ts()));
  EXPECT_EQ(10, v->line);
  void* p = store_alloc(100);
  ASSERT_NE(nullptr, p);
  store_free(p);
  store_free(nullptr);
}

}  // namespace

namespace {

// Cursor moves after a switch to another window move that window's cursor,
// never the one of the window that had an edit before the switch.
TEST_F(CurlineTest, MovesAfterAWindowSwitchActOnTheNewWindow) {
  PosRecord* first = open("abc\n");
  type("x");  // the first window's view is the last one edited
  ASSERT_EQ(1, first->column);
  PosRecord* second = open("def\n");
  ASSERT_EQ(window_current(ts()), w_);
  struct Move {
    const char* name;
    void (*move)(TextState&);
    int32_t want;
  };
  const Move moves[] = {{"end", cursor_end_line, 3},
                        {"left", cursor_left, 2},
                        {"begin", cursor_begin_line, 0},
                        {"right", cursor_right, 1}};
  for (const Move& m : moves) {
    SCOPED_TRACE(m.name);
    m.move(ts());
    EXPECT_EQ(m.want, second->column);
    EXPECT_EQ(1, first->column);
  }
}

// A buffer without a file holds one empty line, and its position starts on
// it, so typing works from the first key.
TEST_F(CurlineTest, ANewBufferTakesTypingAtOnce) {
  const std::string name = dir_.file("new.txt");
  BufCreateArgs a;
  a.name = name;
  BufferRec* b = nullptr;
  ASSERT_EQ(0, buf_create_from_file(ts(), &b, a));
  b_ = b;
  PosRecord* v = show(window(), b);
  type("hi");
  ASSERT_EQ(0, line_flush_current(ts()));
  EXPECT_EQ(std::vector<std::string>{"hi"}, store_lines());
  EXPECT_EQ(2, v->column);
}

// A line over the limit is held as pieces without an end of line. Typing,
// deleting and splitting inside a piece change the file's bytes exactly as
// the same edit in one long line would: no end of line appears where none
// was and no byte falls out of a full piece.
TEST_F(CurlineTest, EditsInsideAPieceOfAnOverLongLineKeepTheFileLine) {
  std::string longline;
  for (int i = 0; i < 3000; ++i) longline += static_cast<char>('a' + (i * 7) % 26);
  enum class Op { kType, kOverwrite, kDelete, kBackspace, kSplit, kTypeThenSplit };
  struct Case {
    const char* name;
    const char* eol;
    int32_t row;  // 2-4 are the pieces [0,1024), [1024,2048), [2048,3000)
    int32_t col;
    Op op;
    const char* text;
    std::string want;  // the long line afterwards
  };
  auto ins = [&](size_t at, const std::string& t) { return std::string(longline).insert(at, t); };
  auto del = [&](size_t at) { return std::string(longline).erase(at, 1); };
  const Case cases[] = {
      {"a byte typed into a full piece", "\n", 2, 10, Op::kType, "Q", ins(10, "Q")},
      {"five typed into a middle piece", "\n", 3, 100, Op::kType, "ABCDE", ins(1124, "ABCDE")},
      {"typed at the very end of a full piece", "\n", 2, 1024, Op::kType, "XY", ins(1024, "XY")},
      {"typed into the last piece", "\n", 4, 5, Op::kType, "Z", ins(2053, "Z")},
      {"typed into a piece of a CR LF file", "\r\n", 3, 0, Op::kType, "Q", ins(1024, "Q")},
      {"overwritten in a piece", "\n", 3, 0, Op::kOverwrite, "OO", std::string(longline).replace(1024, 2, "OO")},
      {"deleted in a piece", "\n", 2, 3, Op::kDelete, "", del(3)},
      {"backspace in a piece", "\n", 3, 1, Op::kBackspace, "", del(1024)},
      {"split inside a piece", "\n", 2, 10, Op::kSplit, "", ins(10, "\n")},
      {"split at the end of a full piece", "\n", 2, 1024, Op::kSplit, "", ins(1024, "\n")},
      {"split in a piece of a CR LF file", "\r\n", 3, 7, Op::kSplit, "", ins(1031, "\r\n")},
      {"typed into a full piece, then split after it", "\n", 2, 3, Op::kTypeThenSplit, "Q", ins(3, "Q\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string eol = c.eol;
    PosRecord* v = open("head" + eol + longline + eol + "tail" + eol, c.row);
    ASSERT_EQ(c.row, v->line);
    v->column = c.col;
    edit_settings(ts()).insert_mode = c.op == Op::kOverwrite ? 0 : 1;
    switch (c.op) {
      case Op::kType:
      case Op::kOverwrite:
        type(c.text);
        break;
      case Op::kDelete:
        line_delete_char(ts());
        break;
      case Op::kBackspace:
        line_backspace(ts());
        break;
      case Op::kTypeThenSplit:
        type(c.text);
        [[fallthrough]];
      case Op::kSplit: {  // what Enter does: the head stays, the rest goes on a new line
        ASSERT_EQ(0, line_load_current(ts()));
        const std::string line = cur();
        const int32_t col = v->column;
        line_replace_current(ts(), line.data(), col);
        ASSERT_EQ(0, line_insert_after_cursor(ts(), line.data() + col, static_cast<int32_t>(line.size()) - col));
        break;
      }
    }
    ASSERT_EQ(0, line_flush_current(ts()));
    EXPECT_TRUE(storetest::same_bytes("head" + eol + c.want + eol + "tail" + eol, storetest::raw_text(ts(), b_)));
    EXPECT_EQ("", store_check(ts().store, b_));
    edit_settings(ts()).insert_mode = 1;
  }
}

}  // namespace
