// Selections: a table of operations on line, character and block selections
// (buffer start and end, empty lines, tabs, lines at the length limit), each
// undone and redone; marks following edits; copies between buffers.

#include "text/selection.h"

#include <string>
#include <vector>

#include "text/search.h"
#include "text/text_state.h"
#include "undo_sel_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Fixture for the selection tests. Every buffer it makes has undo switched on, and one cursor
// record is reused across calls, so a test holds at most one linked cursor at a time.
class SelectionTest : public buftest::UndoSelTest {
 protected:
  // Frees the undo blocks of every buffer that text() made, and unlinks the cursor if cursor() was
  // ever called, before the base fixture's own tear-down runs. cursor_ stays null until that first
  // call, so a test that never asks for a cursor unlinks nothing.
  void TearDown() override {
    for (BufferRec* b : bufs_) undo_free_blocks(ts(), b);
    if (cursor_) pos_unlink_from_buffer(cursor_);
    UndoSelTest::TearDown();
  }
  // Every line, the last included, gets a line break, so Lines{"ab"} makes the one-line buffer
  // "ab\n". Names run b0, b1, ... by how many buffers the test has made so far, so two buffers in
  // one test never share a name. The checkpoint right after undo is enabled makes the starting
  // text the state the first undo step returns to, which the table test checks.
  BufferRec* text(const Lines& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    BufferRec* b = make("b" + std::to_string(bufs_.size()), s);
    undo_enable(ts(), b, kUndoDefaultSteps);
    undo_checkpoint(ts(), nullptr, b);
    bufs_.push_back(b);
    return b;
  }
  // Allocates a new pair of selection marks on each call and keeps its pointer in sels_, which the
  // base fixture declares.
  SelectionMarks* sel() {
    sels_.push_back(sel_alloc_pair(ts()));
    return sels_.back();
  }
  // A cursor linked into b's ring, as a view is.
  PosRecord* cursor(BufferRec* b, int32_t line, int32_t col) {
    // The first call points cursor_ at the member record. Each later call unlinks that record from
    // the ring it was in before clearing it, so the same record is never linked twice. Any pointer
    // a test got from an earlier call is this same record and moves with the new call.
    if (!cursor_) {
      cursor_ = &cursor_rec_;
    } else {
      pos_unlink_from_buffer(cursor_);
    }
    *cursor_ = PosRecord{};
    cursor_->buffer = b;
    cursor_->kind[0] = 1;
    EXPECT_EQ(0, pos_goto_line(ts(), line, cursor_, b));
    cursor_->column = col;
    // Linked only once it holds its final line and column; this link pairs with the unlink in the
    // next call or in TearDown.
    pos_link_to_buffer(cursor_, b);
    return cursor_;
  }
  // The first extend sets the anchor at (l1, c1), and the second stretches the selection to (l2,
  // c2), with the same cursor record moved between the two calls. On failure, ASSERT_EQ in this
  // void helper leaves only the helper; the calling test goes on.
  void select(SelectionMarks* s, BufferRec* b, uint8_t kind, int32_t l1, int32_t c1, int32_t l2, int32_t c2) {
    ASSERT_EQ(0, sel_extend(ts(), s, kind, cursor(b, l1, c1)));
    ASSERT_EQ(0, sel_extend(ts(), s, kind, cursor(b, l2, c2)));
  }
  // Reads the buffer top to bottom as a list of lines without their breaks, the form every
  // expectation here is written in.
  Lines all(BufferRec* b) { return storetest::lines_forward(ts(), b); }
  std::vector<BufferRec*> bufs_;
  PosRecord cursor_rec_{};
  PosRecord* cursor_ = nullptr;
};

// Each value maps to one selection call in run().
enum class SelOp { kDelete, kCopy, kMove, kFill, kShiftLeft, kShiftRight, kUpper, kLower, kToggle };

// Line numbers are 1-based, with 0 as the top-of-file line; columns are 0-based. CHAR ends are
// exclusive and BLOCK end columns inclusive: "block delete at start" over columns 1..2 turns "abc"
// into "a" and "defgh" into "dgh". LINE rows ignore the columns and pass 0.
struct SelCase {
  const char* name;
  Lines text;
  uint8_t kind;
  int32_t l1, c1, l2, c2;  // begin and end (0-based columns)
  SelOp op;
  int32_t cl, cc;  // cursor
  Lines want;
};

// Four lines with an empty third one, so rows can cross an empty line, end on one, or reach the
// last line.
const Lines kT = {"abc", "defgh", "", "ij"};
const std::string kLong(1023, 'x');  // with its end of line a line at the length limit

std::vector<SelCase> cases() {
  return {
      // LINE
      {"line delete at start", kT, kSelLine, 1, 0, 1, 0, SelOp::kDelete, 1, 0, {"defgh", "", "ij"}},
      {"line delete at end over an empty line", kT, kSelLine, 3, 0, 4, 0, SelOp::kDelete, 1, 0, {"abc", "defgh"}},
      {"line copy after the last line",
       kT,
       kSelLine,
       1,
       0,
       2,
       0,
       SelOp::kCopy,
       4,
       0,
       {"abc", "defgh", "", "ij", "abc", "defgh"}},
      {"line copy to the top-of-file line",
       kT,
       kSelLine,
       2,
       0,
       3,
       0,
       SelOp::kCopy,
       0,
       0,
       {"defgh", "", "abc", "defgh", "", "ij"}},
      {"line move down", kT, kSelLine, 1, 0, 2, 0, SelOp::kMove, 4, 0, {"", "ij", "abc", "defgh"}},
      {"line move up", kT, kSelLine, 3, 0, 4, 0, SelOp::kMove, 1, 0, {"abc", "", "ij", "defgh"}},
      {"line fill", kT, kSelLine, 1, 0, 2, 0, SelOp::kFill, 1, 0, {"###", "#####", "", "ij"}},
      {"line shift right with an empty line",
       kT,
       kSelLine,
       1,
       0,
       3,
       0,
       SelOp::kShiftRight,
       1,
       0,
       {" abc", " defgh", " ", "ij"}},
      {"line shift left", kT, kSelLine, 1, 0, 2, 0, SelOp::kShiftLeft, 1, 0, {"bc", "efgh", "", "ij"}},
      {"line upper", kT, kSelLine, 1, 0, 4, 0, SelOp::kUpper, 1, 0, {"ABC", "DEFGH", "", "IJ"}},
      {"line lower leaves 8-bit bytes",
       {"AbC\xC4\xE4", "X-Y"},
       kSelLine,
       1,
       0,
       2,
       0,
       SelOp::kLower,
       1,
       0,
       {"abc\xC4\xE4", "x-y"}},
      {"line copy of a line at the limit", {kLong, "s"}, kSelLine, 1, 0, 1, 0, SelOp::kCopy, 2, 0, {kLong, "s", kLong}},
      // CHAR (exclusive end)
      {"char delete inside a line", kT, kSelChar, 1, 1, 1, 2, SelOp::kDelete, 1, 0, {"ac", "defgh", "", "ij"}},
      {"char delete to column 0 joins", kT, kSelChar, 1, 1, 3, 0, SelOp::kDelete, 1, 0, {"a", "ij"}},
      {"char end past the line takes no break",
       kT,
       kSelChar,
       2,
       3,
       2,
       9,
       SelOp::kDelete,
       1,
       0,
       {"abc", "def", "", "ij"}},
      {"char begin past the end joins at the end, no blanks",
       kT,
       kSelChar,
       1,
       6,
       2,
       1,
       SelOp::kDelete,
       1,
       0,
       {"abcefgh", "", "ij"}},
      {"char both past the ends takes the break only",
       kT,
       kSelChar,
       1,
       5,
       2,
       8,
       SelOp::kDelete,
       1,
       0,
       {"abc", "", "ij"}},
      {"char at the end of the buffer", kT, kSelChar, 4, 1, 4, 5, SelOp::kDelete, 1, 0, {"abc", "defgh", "", "i"}},
      {"char copy over two lines", kT, kSelChar, 1, 0, 2, 2, SelOp::kCopy, 4, 1, {"abc", "defgh", "", "iabc", "dej"}},
      {"char copy inside a line", kT, kSelChar, 2, 1, 2, 3, SelOp::kCopy, 1, 3, {"abcef", "defgh", "", "ij"}},
      {"char move", kT, kSelChar, 2, 1, 2, 3, SelOp::kMove, 4, 2, {"abc", "dgh", "", "ijef"}},
      {"char move forward on its own line", {"abcdef"}, kSelChar, 1, 1, 1, 3, SelOp::kMove, 1, 5, {"adebcf"}},
      {"char move backward on its own line", {"abcdef"}, kSelChar, 1, 1, 1, 3, SelOp::kMove, 1, 0, {"bcadef"}},
      {"char fill", kT, kSelChar, 1, 1, 2, 2, SelOp::kFill, 1, 0, {"a##", "##fgh", "", "ij"}},
      {"char upper", kT, kSelChar, 1, 1, 2, 2, SelOp::kUpper, 1, 0, {"aBC", "DEfgh", "", "ij"}},
      {"char toggle", {"aBc", "DeF"}, kSelChar, 1, 1, 2, 2, SelOp::kToggle, 1, 0, {"abC", "dEF"}},
      {"char shift leaves an end line at column 0 out",
       kT,
       kSelChar,
       1,
       2,
       3,
       0,
       SelOp::kShiftRight,
       1,
       0,
       {" abc", " defgh", "", "ij"}},
      {"char delete over a tab", {"a\tb"}, kSelChar, 1, 0, 1, 8, SelOp::kDelete, 1, 0, {"b"}},
      {"char copy into a line at the limit is cut",
       {kLong, "yy"},
       kSelChar,
       2,
       0,
       2,
       2,
       SelOp::kCopy,
       1,
       500,
       {std::string(500, 'x') + "yy" + std::string(520, 'x'), "yy"}},  // 1025 bytes cut to 1022
      // BLOCK
      {"block delete at start", kT, kSelBlock, 1, 1, 2, 2, SelOp::kDelete, 1, 0, {"a", "dgh", "", "ij"}},
      {"block delete over empty and short lines",
       kT,
       kSelBlock,
       2,
       3,
       4,
       4,
       SelOp::kDelete,
       1,
       0,
       {"abc", "def", "", "ij"}},
      {"block copy onto an empty line", kT, kSelBlock, 1, 0, 2, 1, SelOp::kCopy, 3, 0, {"abc", "defgh", "ab", "deij"}},
      {"block copy past the end appends lines",
       kT,
       kSelBlock,
       1,
       1,
       2,
       2,
       SelOp::kCopy,
       4,
       3,
       {"abc", "defgh", "", "ij bc", "   ef"}},
      {"block fill pads short lines", kT, kSelBlock, 2, 1, 3, 2, SelOp::kFill, 1, 0, {"abc", "d**gh", " **", "ij"}},
      {"block shift left", kT, kSelBlock, 1, 1, 2, 1, SelOp::kShiftLeft, 1, 0, {"ac", "dfgh", "", "ij"}},
      {"block move to another line", kT, kSelBlock, 1, 0, 1, 0, SelOp::kMove, 2, 5, {"bc", "defgha", "", "ij"}},
      {"block move right on its own lines",
       {"abcdef", "ghijkl"},
       kSelBlock,
       1,
       1,
       2,
       2,
       SelOp::kMove,
       1,
       5,
       {"adebcf", "gjkhil"}},
      {"block copy into itself reads the source first",
       {"abcdef", "ghijkl"},
       kSelBlock,
       1,
       1,
       2,
       2,
       SelOp::kCopy,
       2,
       2,
       {"abcdef", "ghbcijkl", "  hi"}},
      {"block delete inside a tab splits it", {"a\tb"}, kSelBlock, 1, 3, 1, 4, SelOp::kDelete, 1, 0, {"a     b"}},
      {"block upper over a tab", {"a\tb"}, kSelBlock, 1, 0, 1, 8, SelOp::kUpper, 1, 0, {"A\tB"}},
      {"block toggle of its columns only",
       {"a\xE9"
        "Bz",
        "QrSt"},
       kSelBlock,
       1,
       1,
       2,
       2,
       SelOp::kToggle,
       1,
       0,
       {"a\xE9"
        "bz",
        "QRst"}},
      {"block shift right of a line at the limit is cut",
       {kLong},
       kSelBlock,
       1,
       0,
       1,
       0,
       SelOp::kShiftRight,
       1,
       0,
       {" " + std::string(1021, 'x')}},
      {"block fill stops at the line limit",
       {kLong},
       kSelBlock,
       1,
       1020,
       1,
       1025,
       SelOp::kFill,
       1,
       0,
       {std::string(1020, 'x') + "***"}},
  };
}

// Fill uses '*' for a BLOCK selection and '#' for the others, read from the kind the begin mark
// holds in kind[1]. The case modes passed are upper-case letters; ErrorsForKindsAndConflicts shows
// that lower-case ones are rejected. The final return is reached only for a value outside the
// enum's list.
int32_t run(TextState& ts, SelOp op, SelectionMarks* s, PosRecord* cur) {
  switch (op) {
    case SelOp::kDelete:
      return sel_delete(ts, s, cur);
    case SelOp::kCopy:
      return sel_copy_to_cursor(ts, s, cur);
    case SelOp::kMove:
      return sel_move_to_cursor(ts, s, cur);
    case SelOp::kFill:
      return sel_fill(ts, s, s->begin->kind[1] == kSelBlock ? '*' : '#');
    case SelOp::kShiftLeft:
      return sel_shift(ts, s, -1);
    case SelOp::kShiftRight:
      return sel_shift(ts, s, 1);
    case SelOp::kUpper:
      return sel_change_case(ts, s, 'U');
    case SelOp::kLower:
      return sel_change_case(ts, s, 'L');
    case SelOp::kToggle:
      return sel_change_case(ts, s, 'T');
  }
  return 0;
}

// Each row gets its own buffer and its own selection, and the buffers stay until TearDown. The
// operation must return 0 and leave a store for which store_check reports nothing (an empty
// string).
TEST_F(SelectionTest, TableOfOperationsUndoAndRedo) {
  for (const SelCase& c : cases()) {
    SCOPED_TRACE(c.name);
    BufferRec* b = text(c.text);
    SelectionMarks* s = sel();
    select(s, b, c.kind, c.l1, c.c1, c.l2, c.c2);
    PosRecord* cur = cursor(b, c.cl, c.cc);
    int32_t rc = run(ts(), c.op, s, cur);
    EXPECT_EQ(0, rc);
    EXPECT_EQ(c.want, all(b));
    EXPECT_EQ("", store_check(ts().store, b));
    // The checkpoint closes the operation as one undo step, so one undo must bring back the whole
    // starting text and one redo the whole result.
    undo_checkpoint(ts(), nullptr, b);
    EXPECT_GT(undo_step(ts(), 'U', nullptr, b), 0);
    EXPECT_EQ(c.text, all(b));
    EXPECT_GT(undo_step(ts(), 'R', nullptr, b), 0);
    EXPECT_EQ(c.want, all(b));
    // Clears the row's selection before the next row, so only one selection at a time is set.
    sel_clear(ts(), s);
  }
}

// Columns past a line's end hold no text: a CHAR selection reaching there
// takes, copies and deletes only the text it covers and no line break of
// its own, pads nothing, and a cursor in it goes where the selected text
// began (on one line the begin mark's column, over several lines the first
// line's end).
TEST_F(SelectionTest, ColumnsPastALineEndHoldNoText) {
  // copied is what the clipboard gets, and its byte count must equal the size that sel_clip_size
  // reports. The cursor starts on the end mark.
  struct Case {
    const char* name;
    Lines text;
    int32_t l1, c1, l2, c2;  // the marks (exclusive end), the cursor at the end
    Lines want;
    std::string copied;  // what the clipboard gets
    int32_t cursor_line, cursor_col;
  };
  const std::vector<Case> cases = {
      {"an empty line", {"", "next"}, 1, 0, 1, 2, {"", "next"}, "", 1, 0},
      {"past the end of a line", {"ab", "cd"}, 1, 1, 1, 5, {"a", "cd"}, "b", 1, 1},
      {"wholly past the end", {"ab", "cd"}, 1, 4, 1, 6, {"ab", "cd"}, "", 1, 4},
      {"to past the end of the last line", {"ab", "cd"}, 2, 0, 2, 9, {"ab", ""}, "cd", 2, 0},
      {"from past the end over a break", {"ab", "cd"}, 1, 5, 2, 1, {"abd"}, "\nc", 1, 2},
      {"over a break to past the end", {"ab", "cd", "ef"}, 1, 1, 2, 4, {"a", "ef"}, "b\ncd", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BufferRec* b = text(c.text);
    SelectionMarks* s = sel();
    select(s, b, kSelChar, c.l1, c.c1, c.l2, c.c2);
    std::string clip;
    int64_t size = 0;
    int32_t lines = 0;
    // The size and line count are asked for first, and the text is then read with that size.
    ASSERT_EQ(0, sel_clip_size(ts(), s, &size, &lines));
    ASSERT_EQ(0, sel_clip_text(ts(), s, clip, size));
    EXPECT_EQ(c.copied, clip);
    EXPECT_EQ(static_cast<int64_t>(c.copied.size()), size);
    PosRecord* cur = cursor(b, c.l2, c.c2);
    // Kept to show that a deletion which takes nothing leaves the buffer unmodified.
    const auto modified = b->modified;
    ASSERT_EQ(0, sel_delete(ts(), s, cur));
    EXPECT_EQ(c.want, all(b));
    EXPECT_EQ("", store_check(ts().store, b));
    if (c.want == c.text) {
      EXPECT_EQ(modified, b->modified) << "nothing taken, nothing changed";
    }
    // The line number is asked for before cur->line is read, since the deletion may have moved the
    // cursor to another line.
    ASSERT_EQ(0, pos_line_number(ts(), cur, b, 1));
    EXPECT_EQ(c.cursor_line, cur->line);
    EXPECT_EQ(c.cursor_col, cur->column);
  }
}

TEST_F(SelectionTest, ACopyIsSelectedAfterwards) {
  BufferRec* b = text(kT);
  SelectionMarks* s = sel();
  select(s, b, kSelChar, 2, 1, 2, 3);
  ASSERT_EQ(0, sel_copy_to_cursor(ts(), s, cursor(b, 1, 3)));
  std::vector<std::string> t;
  ASSERT_EQ(0, sel_text(ts(), s, t));
  EXPECT_EQ(Lines{"ef"}, t);
  EXPECT_EQ(1, s->begin->line);
}

// After a CHAR copy the selection covers the copy when the marks can hold
// it exactly; on a line that tabs make wider than column 1023 a copy ending
// at or past that column short of the line's end is left unselected, so a
// deletion of the selection never takes the text after it.
TEST_F(SelectionTest, ACopyOnAWideLineIsSelectedOnlyWhereTheMarksHoldIt) {
  // 127 tabs reach column 1016, so text after them starts there. In row "over column 1023", "abcd"
  // ends at column 1020 and "xyz" fills 1020..1022, with "tail" after it. An end mark at 1023
  // would stand for the rest of the line, so the copy stays unselected. In "to its end from column
  // 1023", "abcdefg" ends at 1023 and nothing follows, so the end mark can hold it. 120 tabs plus
  // "ab" end at 962, well short of 1023.
  const std::string tabs127(127, '\t');  // columns 0..1015
  struct Case {
    const char* name;
    std::string head, tail;  // the line; "xyz" goes between them
    int32_t col;             // the column where head ends
    bool selected;
  };
  const std::vector<Case> cases = {
      {"a narrow line", "ab", "cd", 2, true},
      {"a wide line, before column 1023", std::string(120, '\t') + "ab", "cd" + std::string(10, '\t') + "x", 962, true},
      {"a wide line, to its end from column 1023", tabs127 + "abcdefg", "", 1023, true},
      {"a wide line, over column 1023", tabs127 + "abcd", "tail", 1020, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BufferRec* b = text({"xyz", c.head + c.tail});
    SelectionMarks* s = sel();
    select(s, b, kSelChar, 1, 0, 1, 3);
    PosRecord* at = cursor(b, 2, c.col);
    ASSERT_EQ(0, sel_copy_to_cursor(ts(), s, at));
    ASSERT_EQ((Lines{"xyz", c.head + "xyz" + c.tail}), all(b));
    // An unselected copy must make sel_delete refuse with ERR_TEXT_NOT_SELECTED and change
    // nothing.
    if (!c.selected) {
      EXPECT_EQ(kSelNone, sel_kind(s));
      EXPECT_EQ(ERR_TEXT_NOT_SELECTED, sel_delete(ts(), s, at));
      EXPECT_EQ((Lines{"xyz", c.head + "xyz" + c.tail}), all(b));
      continue;
    }
    ASSERT_EQ(0, sel_delete(ts(), s, at));
    EXPECT_EQ((Lines{"xyz", c.head + c.tail}), all(b)) << "the copy, and nothing else, went";
  }
}

// With no selection set, delete fails even with a null cursor, and a selection cannot start on the
// top-of-file line. A LINE selection refuses a CHAR extension and a copy onto its own middle line.
// sel_check_kind takes a mask of allowed kinds and names them in its error. A CHAR copy to a
// cursor inside the selection, or to the top-of-file line, is also a conflict. Lower-case modes,
// other letters and NUL are all invalid, and none of these calls changes the text.
TEST_F(SelectionTest, ErrorsForKindsAndConflicts) {
  BufferRec* b = text(kT);
  SelectionMarks* s = sel();
  EXPECT_EQ(ERR_TEXT_NOT_SELECTED, sel_delete(ts(), s, nullptr));
  EXPECT_EQ(ERR_TEXT_NOT_SELECTED, sel_extend(ts(), s, kSelChar, cursor(b, 0, 0)));  // the top-of-file line
  select(s, b, kSelLine, 1, 0, 3, 0);
  EXPECT_EQ(ERR_TEXT_ALREADY_SELECTED, sel_extend(ts(), s, kSelChar, cursor(b, 2, 0)));
  EXPECT_EQ(ERR_SOURCE_DESTINATION_CONFLICT, sel_copy_to_cursor(ts(), s, cursor(b, 2, 0)));
  EXPECT_EQ(ERR_BLOCK_SELECTION_REQUIRED, sel_check_kind(s, kSelBlock));
  EXPECT_EQ(ERR_BLOCK_SELECTION_REQUIRED, sel_check_kind(s, kSelChar | kSelBlock));
  sel_clear(ts(), s);
  select(s, b, kSelChar, 1, 0, 2, 2);
  EXPECT_EQ(ERR_SOURCE_DESTINATION_CONFLICT, sel_copy_to_cursor(ts(), s, cursor(b, 1, 2)));
  EXPECT_EQ(ERR_SOURCE_DESTINATION_CONFLICT, sel_copy_to_cursor(ts(), s, cursor(b, 0, 0)));
  EXPECT_EQ(ERR_LINE_SELECTION_REQUIRED, sel_check_kind(s, kSelLine));
  EXPECT_EQ(ERR_LINE_OR_BLOCK_SELECTION_REQUIRED, sel_check_kind(s, kSelLine | kSelBlock));
  for (char mode : {'u', 'l', 't', 'X', '\0'}) EXPECT_EQ(ERR_INVALID_ARGUMENT, sel_change_case(ts(), s, mode)) << mode;
  EXPECT_EQ(kT, all(b));
}

// Extending to (1,1), above the anchor at (2,3), makes the anchor the end and drops the earlier
// far end at (4,1); begin always comes before end. For BLOCK the columns are ordered on their own,
// giving begin column 1 and end column 4 whatever order they came in.
TEST_F(SelectionTest, ExtendingKeepsTheAnchor) {
  BufferRec* b = text(kT);
  SelectionMarks* s = sel();
  select(s, b, kSelChar, 2, 3, 4, 1);
  EXPECT_EQ(2, s->begin->line);
  EXPECT_EQ(3, s->begin->column);
  ASSERT_EQ(0, sel_extend(ts(), s, kSelChar, cursor(b, 1, 1)));  // back above the anchor
  EXPECT_EQ(1, s->begin->line);
  EXPECT_EQ(1, s->begin->column);
  EXPECT_EQ(2, s->end->line);
  EXPECT_EQ(3, s->end->column);
  sel_clear(ts(), s);
  select(s, b, kSelBlock, 1, 4, 3, 1);  // BLOCK columns are always ordered
  EXPECT_EQ(1, s->begin->column);
  EXPECT_EQ(4, s->end->column);
}

// Each edit goes through the line calls, not the selection calls, so only the marks' own tracking
// moves the selection. The explicit sel_check_after_adjust runs after the edit that removes the
// selection's last line, and before sel_kind is read.
TEST_F(SelectionTest, MarksFollowLineEdits) {
  BufferRec* b = text({"l1", "l2", "l3", "l4", "l5", "l6"});
  SelectionMarks* s = sel();
  select(s, b, kSelLine, 3, 0, 4, 0);
  PosRecord p{};
  p.buffer = b;
  ASSERT_EQ(0, pos_goto_line(ts(), 1, &p, b));
  ASSERT_EQ(0, line_insert_text(ts(), "new", 3, &p, b));  // above: both marks move down
  EXPECT_EQ(4, s->begin->line);
  EXPECT_EQ(5, s->end->line);
  ASSERT_EQ(0, pos_goto_line(ts(), 4, &p, b));
  ASSERT_EQ(0, line_delete(ts(), &p, b));  // its first line: it starts at the line after
  EXPECT_EQ(kSelLine, sel_kind(s));
  EXPECT_EQ(4, s->begin->line);
  EXPECT_EQ(4, s->end->line);
  std::vector<std::string> t;
  ASSERT_EQ(0, sel_text(ts(), s, t));
  EXPECT_EQ(Lines{"l4"}, t);
  ASSERT_EQ(0, pos_goto_line(ts(), 4, &p, b));
  ASSERT_EQ(0, line_delete(ts(), &p, b));  // its last line: the selection goes
  sel_check_after_adjust(ts(), s);
  EXPECT_EQ(kSelNone, sel_kind(s));
}

// A selection whose lines all go ends with them: none is left in the ring
// with vanished marks for the invariant check to find. One line deleted, and
// a run of lines, each holding a whole selection of each kind.
TEST_F(SelectionTest, ASelectionWhoseLinesAllGoEnds) {
  struct Case {
    const char* what;
    uint8_t kind;
    int32_t first, last, lines;  // the selection's lines, the lines deleted from `first`
  };
  for (const Case& c :
       {Case{"CHAR on the line deleted", kSelChar, 3, 3, 1}, Case{"LINE on the line deleted", kSelLine, 3, 3, 1},
        Case{"BLOCK on the line deleted", kSelBlock, 3, 3, 1}, Case{"CHAR over a run deleted", kSelChar, 2, 4, 3},
        Case{"LINE inside a run deleted", kSelLine, 3, 4, 3}}) {
    SCOPED_TRACE(c.what);
    BufferRec* b = text({"l1", "l2", "l3", "l4", "l5", "l6"});
    SelectionMarks* s = sel();
    select(s, b, c.kind, c.first, 0, c.last, 1);
    PosRecord p{};
    p.buffer = b;
    ASSERT_EQ(0, pos_goto_line(ts(), std::min(c.first, 3), &p, b));
    // A single line goes through line_delete and a run through lines_delete_run, so both paths are
    // checked.
    if (c.lines == 1)
      ASSERT_EQ(0, line_delete(ts(), &p, b));
    else
      ASSERT_EQ(0, lines_delete_run(ts(), &p, c.lines, b));
    // The begin mark's kind and sel_kind must both read as none, and sel_check_rings must report
    // nothing (an empty string).
    EXPECT_EQ(kSelNone, s->begin->kind[1]) << "the selection is still set";
    EXPECT_EQ("", sel_check_rings(ts()));
    EXPECT_EQ(kSelNone, sel_kind(s));
  }
}

TEST_F(SelectionTest, AnEndMarkOnADeletedLineGoesToTheLineAbove) {
  BufferRec* b = text({"one", "two", "three", "four"});
  SelectionMarks* s = sel();
  select(s, b, kSelChar, 1, 1, 3, 2);
  PosRecord p{};
  p.buffer = b;
  ASSERT_EQ(0, pos_goto_line(ts(), 3, &p, b));
  ASSERT_EQ(0, line_delete(ts(), &p, b));
  EXPECT_EQ(2, s->end->line);
  EXPECT_EQ(4, s->end->column);  // past the end of "two", which takes no break
  std::vector<std::string> t;
  ASSERT_EQ(0, sel_text(ts(), s, t));
  EXPECT_EQ((Lines{"ne", "two"}), t);
}

TEST_F(SelectionTest, CopyAndMoveBetweenBuffers) {
  BufferRec* a = text({"a1", "a2", "a3"});
  BufferRec* b = text({"b1", "b2"});
  SelectionMarks* s = sel();
  select(s, a, kSelLine, 2, 0, 3, 0);
  ASSERT_EQ(0, sel_copy_to_cursor(ts(), s, cursor(b, 1, 0)));
  EXPECT_EQ((Lines{"b1", "a2", "a3", "b2"}), all(b));
  EXPECT_EQ(b, sel_buffer(s));
  sel_clear(ts(), s);
  select(s, a, kSelChar, 1, 1, 2, 1);
  ASSERT_EQ(0, sel_move_to_cursor(ts(), s, cursor(b, 4, 2)));
  EXPECT_EQ((Lines{"a2", "a3"}), all(a));
  EXPECT_EQ((Lines{"b1", "a2", "a3", "b21", "a"}), all(b));
  // Each buffer is checkpointed on its own, so the undo in a takes back only a's part of the move.
  undo_checkpoint(ts(), nullptr, a);
  undo_checkpoint(ts(), nullptr, b);
  EXPECT_GT(undo_step(ts(), 'U', nullptr, a), 0);
  EXPECT_EQ((Lines{"a1", "a2", "a3"}), all(a));
  sel_clear(ts(), s);
  select(s, b, kSelBlock, 1, 0, 2, 1);
  ASSERT_EQ(0, sel_copy_to_cursor(ts(), s, cursor(a, 3, 2)));
  EXPECT_EQ((Lines{"a1", "a2", "a3b1", "  a2"}), all(a));  // a line appended past the end
}

// The active selection changes between checkpoints while the text stays the same, so each step
// reports kUndoSelRestored. The first undo brings back the extent before the last extension (end
// at 2,3), the second clears it, and redo sets it again.
TEST_F(SelectionTest, UndoRestoresTheActiveSelection) {
  BufferRec* b = text(kT);
  SelectionMarks* s = sel_active(ts());
  undo_checkpoint(ts(), nullptr, b);
  select(s, b, kSelChar, 1, 1, 2, 3);
  undo_checkpoint(ts(), nullptr, b);
  ASSERT_EQ(0, sel_extend(ts(), s, kSelChar, cursor(b, 4, 1)));
  undo_checkpoint(ts(), nullptr, b);
  EXPECT_EQ(4, s->end->line);
  EXPECT_EQ(kUndoSelRestored, undo_step(ts(), 'U', nullptr, b));
  ASSERT_EQ(kSelChar, sel_kind(s));
  EXPECT_EQ(1, s->begin->line);
  EXPECT_EQ(1, s->begin->column);
  EXPECT_EQ(2, s->end->line);
  EXPECT_EQ(3, s->end->column);
  EXPECT_EQ(kUndoSelRestored, undo_step(ts(), 'U', nullptr, b));
  EXPECT_EQ(kSelNone, sel_kind(s));  // it had just appeared
  EXPECT_EQ(kUndoSelRestored, undo_step(ts(), 'R', nullptr, b));
  ASSERT_EQ(kSelChar, sel_kind(s));
  EXPECT_EQ(2, s->end->line);
  EXPECT_EQ(kT, all(b));
}

// Columns of CHAR marks (and views) on a line after a change inside it.
TEST_F(SelectionTest, ColumnAdjustmentsOfMarksOnALine) {
  // col, delta and direction go to marks_adjust_columns; the last four fields are where the marks
  // end up.
  struct Row {
    const char* name;
    int32_t col, delta, direction;
    int32_t begin_line, begin_col, end_line, end_col;  // afterwards
  };
  // The selection runs from column 2 to column 6 of line 2 ("defgh" and more).
  const Row rows[] = {
      {"insert before both", 1, 3, 0, 2, 5, 2, 9},
      {"insert at the begin moves it, an end mark only when past", 2, 1, 0, 2, 3, 2, 7},
      {"insert at the end column leaves the end", 6, 2, 0, 2, 2, 2, 6},
      {"delete over the begin: it goes to the start of the range", 1, -3, 0, 2, 1, 2, 3},
      {"delete inside: the end moves left", 3, -2, 0, 2, 2, 2, 4},
      {"split before both: they go down", 1, 0, 1, 3, 1, 3, 5},
      {"split between: only the end goes down", 4, 0, 1, 2, 2, 3, 2},
      {"join to the line above at column 10", 0, 10, -1, 1, 12, 1, 16},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    BufferRec* b = text({"abcdefghijklmn", "defghijklmnop", "xyz"});
    SelectionMarks* s = sel();
    select(s, b, kSelChar, 2, 2, 2, 6);
    PosRecord p{};
    p.buffer = b;
    ASSERT_EQ(0, pos_goto_line(ts(), 2, &p, b));
    ASSERT_EQ(0, marks_adjust_columns(ts(), r.col, r.delta, r.direction, &p, b));
    EXPECT_EQ(r.begin_line, s->begin->line);
    EXPECT_EQ(r.begin_col, s->begin->column);
    EXPECT_EQ(r.end_line, s->end->line);
    EXPECT_EQ(r.end_col, s->end->column);
    sel_clear(ts(), s);
  }
}

// A position that keeps its column for text inserted right at it (the
// process mark): what is typed there goes after it; other edits move it as
// they move any position.
TEST_F(SelectionTest, APositionThatStaysAtInsertKeepsItsColumnForTextAtIt) {
  struct Row {
    const char* name;
    int32_t col, delta, direction;
    int32_t line, column;  // afterwards
  };
  const Row rows[] = {
      {"insert at its column: text after it", 4, 3, 0, 2, 4},
      {"insert before it", 2, 3, 0, 2, 7},
      {"insert after it", 5, 3, 0, 2, 4},
      {"delete before it", 2, -1, 0, 2, 3},
      {"delete from its column on", 4, -2, 0, 2, 4},
      {"split at its column: it stays", 4, 0, 1, 2, 4},
      {"split before it: it goes down", 1, 0, 1, 3, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    BufferRec* b = text({"abcdefghijklmn", "defghijklmnop", "xyz"});
    // The position is allocated on its own rather than as part of a selection, and it is freed at
    // the end of each row.
    PosRecord* m = pos_alloc(ts());
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(0, pos_goto_line(ts(), 2, m, b));
    m->column = 4;
    m->owner = -1;
    m->kind[0] = 1 | kTrackStaysAtInsert;
    pos_link_new(m, b);
    PosRecord p{};
    p.buffer = b;
    ASSERT_EQ(0, pos_goto_line(ts(), 2, &p, b));
    ASSERT_EQ(0, marks_adjust_columns(ts(), r.col, r.delta, r.direction, &p, b));
    EXPECT_EQ(r.line, m->line);
    EXPECT_EQ(r.column, m->column);
    pos_free(ts(), m);
  }
}

// The search's selection hook reports nothing while no active selection is set, and again after it
// is cleared.
TEST_F(SelectionTest, TheSearchSeesTheActiveSelection) {
  BufferRec* b = text(kT);
  SearchSelection out{};
  EXPECT_FALSE(search_hooks(text_state_.state()).selection(text_state_.state(), b, &out));
  SelectionMarks* s = sel_active(ts());
  select(s, b, kSelChar, 1, 1, 2, 3);
  ASSERT_TRUE(search_hooks(text_state_.state()).selection(text_state_.state(), b, &out));
  EXPECT_EQ(kSelChar, out.kind);
  EXPECT_EQ(1, out.begin_col);
  EXPECT_EQ(3, out.end_col);  // exclusive
  EXPECT_EQ(2, out.last->line);
  // A replacement on the begin line that grows it by 2 before the end moves nothing
  // before the begin column and the end mark not at all (another line).
  PosRecord p{};
  p.buffer = b;
  ASSERT_EQ(0, pos_goto_line(ts(), 2, &p, b));
  search_hooks(text_state_.state()).shift_marks(text_state_.state(), &p, 1, 2);  // two bytes more at column 1 of line 2
  EXPECT_EQ(5, s->end->column);
  EXPECT_EQ(1, s->begin->column);
  sel_clear(ts(), s);
  EXPECT_FALSE(search_hooks(text_state_.state()).selection(text_state_.state(), b, &out));
}

// The last search match becomes a CHAR selection. Marks stop at column 1023,
// where an end stands for the rest of the line; on a line that tabs make
// wider, a match they cannot hold exactly is not selected, so nothing that
// acts on the selection takes text beside it.
TEST_F(SelectionTest, TheSearchMatchIsSelectedOnlyWhereTheMarksHoldItExactly) {
  // 127 tabs reach column 1016. In "ending at column 1023", "a" fills 1016 and "needle"
  // 1017..1022, with " tail" after it, so nothing is selected. In "to its end from before column
  // 1023", "needle" starts at 1020 and runs to the line's end, so it is selected. 130 tabs reach
  // 1040, past every column a mark can hold.
  const std::string tabs127(127, '\t');  // columns 0..1015
  struct Case {
    const char* name;
    std::string line;
    std::string match;  // found at its first place in the line
    std::string left;   // the line after deleting the selection; empty: nothing selected
  };
  const std::vector<Case> cases = {
      {"a narrow line", "\t\tneedle tail", "needle", "\t\t tail"},
      {"the end of a line of 1023 columns", tabs127 + "abcdefg", "defg", tabs127 + "abc"},
      {"a wide line, before column 1023", std::string(120, '\t') + "needle" + std::string(10, '\t') + "x", "needle",
       std::string(130, '\t') + "x"},
      {"a wide line, to its end from before column 1023", tabs127 + "abcdneedle", "needle", tabs127 + "abcd"},
      {"a wide line, to its end from column 1023", tabs127 + "abcdefgneedle", "needle", tabs127 + "abcdefg"},
      {"a wide line, wholly past column 1023", std::string(130, '\t') + "needle tail", "needle", ""},
      {"a wide line, over column 1023", tabs127 + "abcdneedle tail", "needle", ""},
      {"a wide line, ending at column 1023", tabs127 + "aneedle tail", "needle", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BufferRec* b = text({"one", c.line, "two"});
    SelectionMarks* s = sel();
    TextState& ts = text_state_.state();
    // The search state is set directly instead of running a search. match_column is 1-based, hence
    // the 0-based find plus one, and match_length counts bytes.
    ts.search.match_column = static_cast<int32_t>(c.line.find(c.match)) + 1;
    ts.search.match_length = static_cast<int32_t>(c.match.size());
    PosRecord* view = cursor(b, 2, 0);
    const int32_t rc = sel_select_match(ts, s, view);
    // An empty left means the match must not be selected; a delete must then refuse and leave all
    // three lines as they were.
    if (c.left.empty()) {
      EXPECT_EQ(ERR_TEXT_NOT_SELECTED, rc);
      EXPECT_EQ(kSelNone, sel_kind(s));
      EXPECT_EQ(ERR_TEXT_NOT_SELECTED, sel_delete(ts, s, view));
      EXPECT_EQ((Lines{"one", c.line, "two"}), all(b));
      continue;
    }
    ASSERT_EQ(0, rc);
    std::string clip;
    int64_t size = 0;
    int32_t lines = 0;
    // Where the match is selected, the clipboard text must equal it exactly, and deleting the
    // selection removes just that text.
    ASSERT_EQ(0, sel_clip_size(ts, s, &size, &lines));
    ASSERT_EQ(0, sel_clip_text(ts, s, clip, size));
    EXPECT_EQ(c.match, clip);
    ASSERT_EQ(0, sel_delete(ts, s, view));
    EXPECT_EQ((Lines{"one", c.left, "two"}), all(b));
  }
}

// Tabs absorb the width of text put before them on their line, so a copy or
// move onto a line with tabs must keep the source, and the selection after
// it, over the same bytes: the move takes exactly the source text, and the
// selection and the cursor end over the copy (its start for the cursor).
TEST_F(SelectionTest, CopyAndMoveKeepTheirTextAcrossTabs) {
  // bl and bc are checked for both the selection's begin mark and the cursor.
  struct Case {
    const char* name;
    Lines text;
    int32_t l1, c1, l2, c2;  // the marks (exclusive end)
    SelOp op;
    int32_t cl, cc;  // the cursor
    Lines want;
    Lines selected;
    int32_t bl, bc;  // where the selection (and the cursor) begins afterwards
  };
  // Worked row "move forward over a tab on its line": in "XYZ\tab" the tab spans 3..7, "ab" is at
  // 8..9 and the cursor at 10. Taking out "XYZ" widens the tab to 0..7, so "ab" keeps columns
  // 8..9, the insert lands at 10, and the selection and cursor both begin there. In "move back
  // over a tab", inserting "XYZ" at 0 narrows the tab to 5..7, so "123" stays at column 8.
  const std::vector<Case> cases = {
      {"move back over a tab on its line",
       {"ab\tXYZ123"},
       1,
       8,
       1,
       11,
       SelOp::kMove,
       1,
       0,
       {"XYZab\t123"},
       {"XYZ"},
       1,
       0},
      {"move forward over a tab on its line",
       {"XYZ\tab"},
       1,
       0,
       1,
       3,
       SelOp::kMove,
       1,
       10,
       {"\tabXYZ"},
       {"XYZ"},
       1,
       10},
      {"move a tab forward past text", {"X\tY ab"}, 1, 0, 1, 9, SelOp::kMove, 1, 12, {" abX\tY"}, {"X\tY"}, 1, 3},
      {"move a tab back past text", {"abX\tY1"}, 1, 2, 1, 9, SelOp::kMove, 1, 0, {"X\tYab1"}, {"X\tY"}, 1, 0},
      {"move a line break back over a tab",
       {"ab\tXY", "Z1"},
       1,
       8,
       2,
       1,
       SelOp::kMove,
       1,
       0,
       {"XY", "Zab\t1"},
       {"XY", "Z"},
       1,
       0},
      {"move a line break forward to after a tab",
       {"abcd", "cd\tef"},
       1,
       3,
       2,
       1,
       SelOp::kMove,
       2,
       8,
       {"abcd\td", "cef"},
       {"d", "c"},
       1,
       8},
      {"move up from after a tab",
       {"ab", "cd\tXYZ123"},
       2,
       8,
       2,
       11,
       SelOp::kMove,
       1,
       1,
       {"aXYZb", "cd\t123"},
       {"XYZ"},
       1,
       1},
      {"move up to before a tab", {"a\tb", "XYZ"}, 2, 0, 2, 3, SelOp::kMove, 1, 1, {"aXYZ\tb", ""}, {"XYZ"}, 1, 1},
      {"copy back over a tab on its line",
       {"ab\tXYZ123"},
       1,
       8,
       1,
       11,
       SelOp::kCopy,
       1,
       0,
       {"XYZab\tXYZ123"},
       {"XYZ"},
       1,
       0},
      {"copy forward over a tab on its line",
       {"XYZ\tab"},
       1,
       0,
       1,
       3,
       SelOp::kCopy,
       1,
       10,
       {"XYZ\tabXYZ"},
       {"XYZ"},
       1,
       10},
      {"copy a line break back over a tab",
       {"ab\tXY", "Z1"},
       1,
       8,
       2,
       1,
       SelOp::kCopy,
       1,
       0,
       {"XY", "Zab\tXY", "Z1"},
       {"XY", "Z"},
       1,
       0},
      {"copy up to before a tab", {"a\tb", "XYZ"}, 2, 0, 2, 3, SelOp::kCopy, 1, 1, {"aXYZ\tb", "XYZ"}, {"XYZ"}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BufferRec* b = text(c.text);
    SelectionMarks* s = sel();
    select(s, b, kSelChar, c.l1, c.c1, c.l2, c.c2);
    PosRecord* cur = cursor(b, c.cl, c.cc);
    // The operation must succeed, the text and store must match, and the selection must hold
    // exactly the source text. One undo step must then restore the start.
    ASSERT_EQ(0, run(ts(), c.op, s, cur));
    EXPECT_EQ(c.want, all(b));
    EXPECT_EQ("", store_check(ts().store, b));
    Lines t;
    ASSERT_EQ(0, sel_text(ts(), s, t));
    EXPECT_EQ(c.selected, t);
    // Both positions' line numbers are asked for before their line fields are read, since the edit
    // may have moved them.
    ASSERT_EQ(0, pos_line_number(ts(), s->begin, b, 1));
    EXPECT_EQ(c.bl, s->begin->line);
    EXPECT_EQ(c.bc, s->begin->column);
    ASSERT_EQ(0, pos_line_number(ts(), cur, b, 1));
    EXPECT_EQ(c.bl, cur->line);
    EXPECT_EQ(c.bc, cur->column);
    undo_checkpoint(ts(), nullptr, b);
    EXPECT_GT(undo_step(ts(), 'U', nullptr, b), 0);
    EXPECT_EQ(c.text, all(b));
    sel_clear(ts(), s);
  }
}

}  // namespace
