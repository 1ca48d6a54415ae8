// Edits on the store: page splits, removal of emptied blocks, truncation,
// end-of-line conversion on copies, line flags, overlapping copies, undo hooks.

#include "store_fixture.h"
#include "tests/text/text_state_scope.h"
#include "text/undo.h"

using namespace storetest;

namespace {

using Lines = std::vector<std::string>;

int count_blocks(TextState& ts, BufferRec* b) {
  int n = 0;
  for (int32_t k = b->first_block; k >= 0; k = store_block(ts.store, k).next) ++n;
  return n;
}

// Sizes the string to b->bytes and checks that buf_read_bytes fills all of it, so the result is
// exactly the stored bytes of every block in order, ends of line included.
std::string stored_text(TextState& ts, BufferRec* b) {
  std::string s(static_cast<size_t>(b->bytes), '\0');
  int64_t lead = b->record_len ? b->record_len : 1;
  EXPECT_EQ(b->bytes, buf_read_bytes(ts, s.data(), b->bytes, b->first_block, lead, b));
  return s;
}

// Inserts 99-byte lines one after another below the position until the first page splits. want
// starts with "" because the new text buffer already holds one empty line before the inserts.
TEST_F(StoreTest, InsertAfterTheLastLineOfAFullPageSplitsIt) {
  BufferRec* b = new_text();
  PosRecord p{};
  ASSERT_EQ(0, pos_first_line(ts(), &p, b));
  Lines want{""};
  std::string t(99, 'f');
  // The loop stops at the first split, so exactly two blocks exist afterwards.
  while (count_blocks(ts(), b) == 1) {
    ASSERT_EQ(0, line_insert_text(ts(), t.data(), 99, &p, b));
    want.push_back(t);
  }
  EXPECT_EQ(2, count_blocks(ts(), b));
  EXPECT_EQ(static_cast<int32_t>(want.size()), p.line);
  // The position follows the line it just inserted into the second block, and its line number
  // counts every inserted line plus the first empty one.
  EXPECT_EQ(store_block(ts().store, b->first_block).next, p.block) << "the new line is in the new page";
  EXPECT_TRUE(same_lines(want, lines_forward(ts(), b)));
  EXPECT_EQ("", store_check(ts().store, b));
  // Both pages have room again for following inserts.
  Page* first = nullptr;
  ASSERT_EQ(0, store_get_page_counted(ts(), first, b->first_block, b));
  // A split that moved only the new line would leave the first page full. More than 1000 free
  // bytes shows the lines were shared between the two pages.
  EXPECT_GT(page_free_space(ts().store, first, store_block(ts().store, b->first_block).bytes), 1000);
}

TEST_F(StoreTest, DeletingTheOnlyLineOfAPageRemovesTheBlock) {
  BufferRec* b = new_text();
  PosRecord p{};
  ASSERT_EQ(0, pos_first_line(ts(), &p, b));
  Lines want{""};
  std::string t(500, 'd');
  // Sixty 500-byte lines, each starting with a different letter so that a wrongly removed line
  // shows up, take more than two pages, as the next assert requires.
  for (int i = 0; i < 60; ++i) {
    t[0] = static_cast<char>('A' + i % 26);
    ASSERT_EQ(0, line_insert_text(ts(), t.data(), 500, &p, b));
    want.push_back(t);
  }
  int blocks = count_blocks(ts(), b);
  ASSERT_GT(blocks, 2);
  // Empty the second block line by line from its first line.
  int32_t victim = store_block(ts().store, b->first_block).next;
  Page* pg = nullptr;
  ASSERT_EQ(0, store_get_page_counted(ts(), pg, victim, b));
  int n = static_cast<int>(pg->nlines);
  PosRecord d{};
  ASSERT_EQ(0, pos_goto_line(
                   ts(), static_cast<int32_t>(store_block(ts().store, b->first_block).count & kCountLinesMask), &d, b));
  ASSERT_EQ(victim, d.block);
  int32_t line = d.line;
  // Each delete leaves the position on the next line with the same number, so n deletes at one
  // place empty the victim block. want drops the same index each time.
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(0, line_delete(ts(), &d, b));
    want.erase(want.begin() + line - 1);
  }
  EXPECT_EQ(blocks - 1, count_blocks(ts(), b));
  EXPECT_NE(victim, store_block(ts().store, b->first_block).next);
  EXPECT_EQ(line, d.line);
  // Once the victim block is gone, the position keeps its line number and now shows the first line
  // of the block that followed.
  EXPECT_EQ(want[static_cast<size_t>(line - 1)], line_get_string(ts(), &d, b)) << "the position went to the next line";
  EXPECT_TRUE(same_lines(want, lines_forward(ts(), b)));
  EXPECT_EQ("", store_check(ts().store, b));
}

// Each delete of the last line steps up and reports bottom of file. Once only the top-of-file line
// is left, a delete is refused with ERR_INVALID_ARGUMENT and the buffer holds 0 bytes.
TEST_F(StoreTest, DeletingTheLastLineMovesUpAndReportsBottom) {
  BufferRec* b = load("a\nb\n");
  PosRecord p{};
  ASSERT_EQ(0, pos_last_line(ts(), &p, b));
  EXPECT_EQ(ERR_BOTTOM_OF_FILE, line_delete(ts(), &p, b));
  EXPECT_EQ(1, p.line);
  EXPECT_EQ("a", line_get_string(ts(), &p, b));
  EXPECT_EQ(ERR_BOTTOM_OF_FILE, line_delete(ts(), &p, b));
  EXPECT_EQ(0, p.line) << "on the top-of-file line";
  EXPECT_EQ(ERR_INVALID_ARGUMENT, line_delete(ts(), &p, b)) << "the top-of-file line stays";
  EXPECT_TRUE(same_lines({}, lines_forward(ts(), b)));
  EXPECT_EQ(0, b->bytes);
}

// In a CRLF buffer, each 1100-byte line is kept as 1022 text bytes plus two end-of-line bytes,
// 1024 raw bytes. Two cuts raise the truncation error only once.
TEST_F(StoreTest, OverLongLinesAreCutOnceReported) {
  BufferRec* b = new_text('\r', '\n');
  PosRecord p{};
  ASSERT_EQ(0, pos_first_line(ts(), &p, b));
  uitest::reset_errors();
  std::string t(1100, 'L');
  ASSERT_EQ(0, line_insert_text(ts(), t.data(), 1100, &p, b));
  ASSERT_EQ(0, line_insert_text(ts(), t.data(), 1100, &p, b));
  LineInfo info;
  EXPECT_EQ(std::string(1022, 'L'), line_get_string(ts(), &p, b, &info));
  EXPECT_EQ(1024, info.raw);
  EXPECT_EQ(1, uitest::ui.error_count);
  EXPECT_EQ(ERR_LINES_TRUNCATED, uitest::ui.last_error);
}

// Copying LF lines into a CRLF buffer stores them with "\r\n".
TEST_F(StoreTest, CopiesConvertEndsOfLine) {
  BufferRec* lf = load("one\ntwo\n");
  BufferRec* crlf = new_text('\r', '\n');
  PosRecord s{}, e{}, d{};
  ASSERT_EQ(0, pos_goto_line(ts(), 1, &s, lf));
  ASSERT_EQ(0, pos_goto_line(ts(), 2, &e, lf));
  ASSERT_EQ(0, pos_goto_line(ts(), 1, &d, crlf));
  ASSERT_EQ(0, lines_copy(ts(), &d, &s, &e, nullptr, crlf));
  EXPECT_EQ("\r\none\r\ntwo\r\n", stored_text(ts(), crlf));
  EXPECT_EQ(2, s.line) << "the source stays on the range's last line at the end of the buffer";

  BufferRec* rec = new_buffer();
  rec->record_len = 4;
  load("abcdwxyz", {}, nullptr, rec);
  PosRecord rs{}, re{}, ld{};
  ASSERT_EQ(0, pos_goto_line(ts(), 1, &rs, rec));
  ASSERT_EQ(0, pos_goto_line(ts(), 2, &re, rec));
  ASSERT_EQ(0, pos_goto_line(ts(), 2, &ld, lf));
  ASSERT_EQ(0, lines_copy(ts(), &ld, &rs, &re, nullptr, lf));
  EXPECT_EQ("one\ntwo\nabcd\nwxyz\n", stored_text(ts(), lf));
  EXPECT_EQ(4, ld.line);
}

TEST_F(StoreTest, LineFlagsMarkInsertedCopiedAndChangedLines) {
  BufferRec* b = load("a\nb\nc\n");
  PosRecord p{};
  ASSERT_EQ(0, pos_goto_line(ts(), 1, &p, b));
  EXPECT_EQ(0, line_get_flags(ts(), &p, b));
  // The copy below yields 0x23: it adds 0x20 and keeps the 0x03 already set on the source line.
  ASSERT_EQ(0, line_set_flags(ts(), 0x03, &p, b));  // a colour state
  PosRecord d{};
  ASSERT_EQ(0, pos_goto_line(ts(), 3, &d, b));
  PosRecord first{};
  ASSERT_EQ(0, lines_copy(ts(), &d, &p, &p, &first, b));
  EXPECT_EQ(0x23, line_get_flags(ts(), &d, b)) << "copied lines keep their other bits";
  ASSERT_EQ(0, pos_goto_line(ts(), 2, &p, b));
  ASSERT_EQ(0, line_replace_text(ts(), "B", 1, &p, b));
  EXPECT_EQ(kLineChanged, line_get_flags(ts(), &p, b));
  ASSERT_EQ(0, line_insert_text(ts(), "new", 3, &p, b));
  EXPECT_EQ(kLineInserted, line_get_flags(ts(), &p, b));
  EXPECT_EQ(1, b->modified);
  // The copy of "a" went after "c", and "new" was inserted after the replaced line "B".
  EXPECT_TRUE(same_lines((Lines{"a", "B", "new", "c", "a"}), lines_forward(ts(), b)));
}

// A copy whose destination lies inside its own range copies the original lines.
TEST_F(StoreTest, CopyOntoItselfCopiesTheOriginalRange) {
  BufferRec* b = load("A\nB\nC\nD\n");
  PosRecord s{}, e{}, d{};
  ASSERT_EQ(0, pos_goto_line(ts(), 1, &s, b));
  ASSERT_EQ(0, pos_goto_line(ts(), 4, &e, b));
  ASSERT_EQ(0, pos_goto_line(ts(), 2, &d, b));
  PosRecord first{};
  ASSERT_EQ(0, lines_copy(ts(), &d, &s, &e, &first, b));
  EXPECT_TRUE(same_lines((Lines{"A", "B", "A", "B", "C", "D", "C", "D"}), lines_forward(ts(), b)));
  EXPECT_EQ(6, d.line);
  EXPECT_EQ("A", line_get_string(ts(), &first, b));
  EXPECT_EQ("", store_check(ts().store, b));
}

// The place of the first copied line stays right while the rest of the copy
// splits its page, also when the copy lands inside its own range.
TEST_F(StoreTest, FirstCopiedLineIsFoundAfterTheCopySplitsItsPage) {
  std::string text;
  Lines want;
  for (int i = 0; i < 400; ++i) {
    want.push_back("line " + std::to_string(i) + std::string(static_cast<size_t>(i % 30), '.'));
    text += want.back() + "\n";
  }
  for (int32_t into = 0; into < 400; into += 7) {  // before the range, inside it, after it
    SCOPED_TRACE("copied after line " + std::to_string(into));
    BufferRec* b = load(text);
    PosRecord s{}, e{}, d{}, first{};
    ASSERT_EQ(0, pos_goto_line(ts(), 100, &s, b));
    ASSERT_EQ(0, pos_goto_line(ts(), 399, &e, b));
    ASSERT_EQ(0, pos_goto_line(ts(), into, &d, b));
    ASSERT_EQ(0, lines_copy(ts(), &d, &s, &e, &first, b));
    EXPECT_EQ(want[99], line_get_string(ts(), &first, b));
    ASSERT_EQ(0, pos_line_number(ts(), &first, b, 1));
    EXPECT_EQ(into + 1, first.line);
    EXPECT_EQ("", store_check(ts().store, b));
  }
}

TEST_F(StoreTest, PositionsInTheRingFollowEdits) {
  BufferRec* b = load("1\n2\n3\n4\n5\n");
  PosRecord view{}, mark{};
  ASSERT_EQ(0, pos_goto_line(ts(), 4, &view, b));
  ASSERT_EQ(0, pos_goto_line(ts(), 2, &mark, b));
  pos_link_to_buffer(&view, b);
  pos_link_to_buffer(&mark, b);
  PosRecord p{};
  ASSERT_EQ(0, pos_goto_line(ts(), 1, &p, b));
  ASSERT_EQ(0, line_insert_text(ts(), "x", 1, &p, b));  // after line 1
  EXPECT_EQ(5, view.line);
  EXPECT_EQ(3, mark.line);
  EXPECT_EQ("4", line_get_string(ts(), &view, b));
  ASSERT_EQ(0, line_delete(ts(), &mark, b));  // mark's own line: it moves to the next
  EXPECT_EQ(3, mark.line);
  EXPECT_EQ("3", line_get_string(ts(), &mark, b));
  EXPECT_EQ(4, view.line);
  EXPECT_EQ("4", line_get_string(ts(), &view, b));
  // Both positions are unlinked before these stack records go out of scope.
  pos_unlink_from_buffer(&view);
  pos_unlink_from_buffer(&mark);
}

// The hook lambdas capture nothing, so they record into these static members. The test clears them
// first so that earlier runs leave nothing behind.
struct UndoLog {
  static inline std::vector<std::string> calls;
  static inline std::vector<const TextState*> handed;  // the record each call was handed
};

TEST_F(StoreTest, UndoHooksSeeEachEditWhileUndoIsOn) {
  UndoLog::calls.clear();
  UndoLog::handed.clear();
  StoreUndoHooks& hooks = ts().store_edit.undo;
  hooks.inserted = [](TextState& t, BufferRec*, int64_t point, int32_t) {
    UndoLog::handed.push_back(&t);
    UndoLog::calls.push_back("ins@" + std::to_string(point));
    return 0;
  };
  hooks.deleted = [](TextState& t, BufferRec*, int64_t point, int32_t, const uint8_t* raw, int32_t len,
                     const LineEntry*, int32_t) {
    UndoLog::handed.push_back(&t);
    UndoLog::calls.push_back("del@" + std::to_string(point) + ":" +
                             std::string(reinterpret_cast<const char*>(raw), static_cast<size_t>(len)));
    return 0;
  };
  hooks.changed = [](TextState& t, BufferRec*, int64_t point, int32_t, const uint8_t* old, int32_t len, const uint8_t*,
                     int32_t, uint16_t) {
    UndoLog::handed.push_back(&t);
    UndoLog::calls.push_back("chg@" + std::to_string(point) + ":" +
                             std::string(reinterpret_cast<const char*>(old), static_cast<size_t>(len)));
    return 0;
  };
  BufferRec* b = load("ab\ncd\n");
  PosRecord p{};
  ASSERT_EQ(0, pos_goto_line(ts(), 1, &p, b));
  ASSERT_EQ(0, line_insert_text(ts(), "zz", 2, &p, b));  // undo off: nothing recorded
  b->undo_enable = 1;
  ASSERT_EQ(0, line_replace_text(ts(), "Z", 1, &p, b));
  ASSERT_EQ(0, line_delete(ts(), &p, b));
  ASSERT_EQ(0, line_insert_text(ts(), "q", 1, &p, b));
  // All three edits are at byte 3. The replace reports the old text "zz" without its end of line,
  // the delete reports "Z\n" with it, and the insert reports only its place.
  EXPECT_EQ((std::vector<std::string>{"chg@3:zz", "del@3:Z\n", "ins@3"}), UndoLog::calls);
  // Each hook is handed the same TextState that the edit call was given.
  EXPECT_EQ((std::vector<const TextState*>{&ts(), &ts(), &ts()}), UndoLog::handed);
}

}  // namespace
