// Undo and redo of store edits: steps, redo runs, the modified flag, the step
// limit, spilled undo blocks, and changes refused when no record can be written.

#include "text/undo.h"
#include "base/file_io.h"

#include <string>
#include <vector>

#include "base/mem.h"
#include "store_fixture.h"
#include "text/text_state.h"

namespace {

using storetest::lines_forward;
using storetest::StoreTest;

class UndoTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    undo_install(ts());
  }
  void TearDown() override {
    for (auto& b : bufs_) undo_free_blocks(ts(), b.get());
    mem_fail_after(0);
    StoreTest::TearDown();
  }
  BufferRec* text(const std::string& s, int32_t steps = kUndoDefaultSteps) {
    BufferRec* b = load(s);
    undo_enable(ts(), b, steps);
    undo_checkpoint(ts(), nullptr, b);
    return b;
  }
  // A buffer of n rows with every text page dirty, so that none can be
  // dropped without a write, and its undo log on; null when an edit failed.
  BufferRec* all_pages_dirty(int n) {
    std::string content;
    for (int i = 0; i < n; ++i) content += "row " + std::to_string(i) + "\n";
    BufferRec* b = load(content);
    PosRecord p{};
    pos_top(ts(), &p, b);
    while (pos_next_line(ts(), &p, b) == 0) {
      std::string s = line_get_string(ts(), &p, b);
      int32_t rc = line_replace_text(ts(), s.data(), static_cast<int32_t>(s.size()), &p, b);
      if (rc) {
        ADD_FAILURE() << "rewriting a line: " << rc;
        return nullptr;
      }
    }
    undo_enable(ts(), b, kUndoDefaultSteps);
    undo_checkpoint(ts(), nullptr, b);
    return b;
  }
  PosRecord at(BufferRec* b, int32_t line) {
    PosRecord p{};
    p.buffer = b;
    EXPECT_EQ(0, pos_goto_line(ts(), line, &p, b));
    return p;
  }
  void replace(BufferRec* b, int32_t line, const std::string& s) {
    PosRecord p = at(b, line);
    ASSERT_EQ(0, line_replace_text(ts(), s.data(), static_cast<int32_t>(s.size()), &p, b));
  }
};

using Lines = std::vector<std::string>;

TEST_F(UndoTest, ThreeTypedCharactersUndoAndRedoInOrder) {
  BufferRec* b = text("ab\n");
  for (const char* s : {"abx", "abxy", "abxyz"}) {
    replace(b, 1, s);
    undo_checkpoint(ts(), nullptr, b);
  }
  for (const char* want : {"abxy", "abx", "ab"}) {
    EXPECT_GT(undo_step(ts(), 'U', nullptr, b), 0);
    EXPECT_EQ(Lines{want}, lines_forward(ts(), b));
  }
  EXPECT_EQ(ERR_NOTHING_TO_UNDO, undo_step(ts(), 'U', nullptr, b));
  for (const char* want : {"abx", "abxy", "abxyz"}) {
    EXPECT_GT(undo_step(ts(), 'R', nullptr, b), 0);
    EXPECT_EQ(Lines{want}, lines_forward(ts(), b));
  }
  EXPECT_EQ(ERR_NOTHING_TO_REDO, undo_step(ts(), 'R', nullptr, b));
}

TEST_F(UndoTest, AChangeBetweenUndoAndRedoForgetsTheRedo) {
  BufferRec* b = text("one\ntwo\n");
  replace(b, 1, "ONE");
  undo_checkpoint(ts(), nullptr, b);
  ASSERT_GT(undo_step(ts(), 'U', nullptr, b), 0);
  EXPECT_EQ(0, undo_can_step(ts(), 'R', b));
  replace(b, 2, "TWO");
  undo_checkpoint(ts(), nullptr, b);
  EXPECT_EQ(ERR_NOTHING_TO_REDO, undo_can_step(ts(), 'R', b));
  EXPECT_EQ(ERR_NOTHING_TO_REDO, undo_step(ts(), 'R', nullptr, b));
  ASSERT_GT(undo_step(ts(), 'U', nullptr, b), 0);
  EXPECT_EQ((Lines{"one", "two"}), lines_forward(ts(), b));
}

TEST_F(UndoTest, OneStepOfInsertsDeletesAndChangesUndoesAsAWhole) {
  BufferRec* b = text("a\nb\nc\nd\n");
  PosRecord p = at(b, 2);
  ASSERT_EQ(0, line_insert_text(ts(), "new", 3, &p, b));  // after b
  p = at(b, 1);
  ASSERT_EQ(0, line_delete(ts(), &p, b));  // a
  replace(b, 3, "cc");
  p = at(b, 4);
  ASSERT_EQ(ERR_BOTTOM_OF_FILE, line_delete(ts(), &p, b));  // d, the last line
  p = at(b, 0);
  ASSERT_EQ(0, line_insert_text(ts(), "top", 3, &p, b));
  undo_checkpoint(ts(), nullptr, b);
  const Lines after{"top", "b", "new", "cc"};
  ASSERT_EQ(after, lines_forward(ts(), b));
  int32_t mask = undo_step(ts(), 'U', nullptr, b);
  EXPECT_EQ(kUndoLinesRestored | kUndoTextRestored | kUndoLinesRemoved | kUndoUnmodified, mask);
  EXPECT_EQ((Lines{"a", "b", "c", "d"}), lines_forward(ts(), b));
  EXPECT_EQ(0, b->modified);
  EXPECT_GT(undo_step(ts(), 'R', nullptr, b), 0);
  EXPECT_EQ(after, lines_forward(ts(), b));
  EXPECT_EQ(1, b->modified);
}

// Edits of a piece of an over-long line come back byte for byte: a piece
// that grew past the limit into new pieces, and a line put in after a piece
// (which ends the file line there), and lines copied after a piece, each
// undone and redone as one step.
TEST_F(UndoTest, EditsOfAPieceOfALongLineUndoToTheSameBytes) {
  std::string longline;
  for (int i = 0; i < 2500; ++i) longline += static_cast<char>('a' + i % 26);
  const std::string before = "x\n" + longline + "\ny\n";
  BufferRec* b = text(before);
  ASSERT_TRUE(storetest::same_bytes(before, storetest::raw_text(ts(), b)));
  PosRecord q = at(b, 2);
  std::string grown = line_get_string(ts(), &q, b);
  ASSERT_EQ(1024u, grown.size());
  grown.insert(5, "12345");
  replace(b, 2, grown);
  undo_checkpoint(ts(), nullptr, b);
  const std::string after_grow = "x\n" + std::string(longline).insert(5, "12345") + "\ny\n";
  ASSERT_TRUE(storetest::same_bytes(after_grow, storetest::raw_text(ts(), b)));
  PosRecord p = at(b, 3);  // the piece the growth made
  ASSERT_EQ(0, line_insert_text(ts(), "new", 3, &p, b));
  undo_checkpoint(ts(), nullptr, b);
  const std::string after_insert = "x\n" + std::string(longline).insert(5, "12345").insert(1029, "\nnew") + "\ny\n";
  ASSERT_TRUE(storetest::same_bytes(after_insert, storetest::raw_text(ts(), b)));
  // Lines copied after the first piece go in whole: the long line ends before them.
  PosRecord dst = at(b, 2), src = at(b, 1), first{};
  ASSERT_EQ(0, lines_copy(ts(), &dst, &src, &src, &first, b));
  undo_checkpoint(ts(), nullptr, b);
  const std::string after_copy = std::string(after_insert).insert(1026, "\nx\n");
  ASSERT_TRUE(storetest::same_bytes(after_copy, storetest::raw_text(ts(), b)));
  for (const std::string* want : {&after_insert, &after_grow, &before}) {
    ASSERT_GT(undo_step(ts(), 'U', nullptr, b), 0);
    EXPECT_TRUE(storetest::same_bytes(*want, storetest::raw_text(ts(), b)));
  }
  for (const std::string* want : {&after_grow, &after_insert, &after_copy}) {
    ASSERT_GT(undo_step(ts(), 'R', nullptr, b), 0);
    EXPECT_TRUE(storetest::same_bytes(*want, storetest::raw_text(ts(), b)));
  }
  EXPECT_EQ("", store_check(ts().store, b));
}

// The modified byte says whether the buffer differs from its file. A save
// makes no step of its own; undoing back past it leaves the buffer modified
// (the file holds the newer text), and redoing up to it clears it again.
TEST_F(UndoTest, TheModifiedByteFollowsTheFileAcrossASave) {
  BufferRec* b = text("x\n");
  replace(b, 1, "x1");
  undo_checkpoint(ts(), nullptr, b);
  undo_note_save(ts(), b);  // saved here: the file holds x1
  b->modified = 0;
  undo_checkpoint(ts(), nullptr, b);
  replace(b, 1, "x2");
  undo_checkpoint(ts(), nullptr, b);
  EXPECT_EQ(kUndoTextRestored | kUndoUnmodified, undo_step(ts(), 'U', nullptr, b));
  EXPECT_EQ(0, b->modified) << "x1, as the file holds";
  EXPECT_EQ(kUndoTextRestored, undo_step(ts(), 'U', nullptr, b)) << "past the save at once";
  EXPECT_EQ(1, b->modified) << "x, the file holds x1";
  EXPECT_EQ(Lines{"x"}, lines_forward(ts(), b));
  EXPECT_EQ(ERR_NOTHING_TO_UNDO, undo_step(ts(), 'U', nullptr, b));
  EXPECT_GT(undo_step(ts(), 'R', nullptr, b), 0);
  EXPECT_EQ(Lines{"x1"}, lines_forward(ts(), b));
  EXPECT_EQ(0, b->modified);
  EXPECT_GT(undo_step(ts(), 'R', nullptr, b), 0);
  EXPECT_EQ(Lines{"x2"}, lines_forward(ts(), b));
  EXPECT_EQ(1, b->modified);
}

// A save in the middle of a command (a macro that edits and saves): what
// the command changed before the save stays in its step, and undoing that
// step leaves the buffer modified.
TEST_F(UndoTest, ASaveInsideACommandKeepsItsChangesUndoable) {
  BufferRec* b = text("x\n");
  replace(b, 1, "y");
  undo_note_save(ts(), b);
  b->modified = 0;
  undo_checkpoint(ts(), nullptr, b);
  EXPECT_EQ(kUndoTextRestored, undo_step(ts(), 'U', nullptr, b));
  EXPECT_EQ(Lines{"x"}, lines_forward(ts(), b));
  EXPECT_EQ(1, b->modified) << "the file holds y";
}

// Undo, a new change, its undo: the text is back where the first undo
// stopped, so the next undo goes on from there instead of replaying that
// undo's inverse (which would bring back what it took).
TEST_F(UndoTest, UndoingAgainAfterANewChangeNeverRedoes) {
  BufferRec* b = text("x\n");
  replace(b, 1, "x1");
  undo_checkpoint(ts(), nullptr, b);
  replace(b, 1, "x2");
  undo_checkpoint(ts(), nullptr, b);
  for (const char mode : {'U', 'G'}) {
    SCOPED_TRACE(mode);
    EXPECT_GT(undo_step(ts(), mode, nullptr, b), 0);
    EXPECT_EQ(Lines{mode == 'U' ? "x1" : "x"}, lines_forward(ts(), b));
    replace(b, 1, "y");
    undo_checkpoint(ts(), nullptr, b);
    EXPECT_GT(undo_step(ts(), mode, nullptr, b), 0);
    EXPECT_EQ(Lines{mode == 'U' ? "x1" : "x"}, lines_forward(ts(), b));
  }
  EXPECT_EQ(ERR_NOTHING_TO_UNDO, undo_step(ts(), 'U', nullptr, b)) << "x2 or x1 came back";
  EXPECT_EQ(Lines{"x"}, lines_forward(ts(), b));
  EXPECT_EQ(0, b->modified) << "as loaded";
}

TEST_F(UndoTest, TheCursorReturnsToWhereItWasBeforeTheCommand) {
  BufferRec* b = text("l1\nl2\nl3\n");
  PosRecord view = at(b, 1);
  view.column = 1;
  view.row = 0;
  pos_link_to_buffer(&view, b);
  undo_checkpoint(ts(), &view, b);
  ASSERT_EQ(0, pos_goto_line(ts(), 3, &view, b));
  view.column = 2;
  view.row = 2;
  PosRecord p = at(b, 3);
  ASSERT_EQ(0, line_replace_text(ts(), "L3", 2, &p, b));
  undo_checkpoint(ts(), &view, b);
  ASSERT_GT(undo_step(ts(), 'U', &view, b), 0);
  EXPECT_EQ(1, view.line);
  EXPECT_EQ(1, view.column);
  EXPECT_EQ(0, view.row);
  ASSERT_GT(undo_step(ts(), 'R', &view, b), 0);
  EXPECT_EQ(3, view.line);
  EXPECT_EQ(2, view.column);
  pos_unlink_from_buffer(&view);
}

TEST_F(UndoTest, ModeCUndoesARunOfCursorStepsAndStopsAtText) {
  BufferRec* b = text("l1\nl2\nl3\nl4\n");
  PosRecord view = at(b, 1);
  pos_link_to_buffer(&view, b);
  undo_checkpoint(ts(), &view, b);
  replace(b, 1, "L1");
  undo_checkpoint(ts(), &view, b);
  for (int32_t line : {2, 3, 4}) {  // three commands that only move the cursor
    ASSERT_EQ(0, pos_goto_line(ts(), line, &view, b));
    view.row = line - 1;
    undo_checkpoint(ts(), &view, b);
  }
  int32_t mask = undo_step(ts(), 'C', &view, b);
  EXPECT_EQ(kUndoCursorRestored, mask);
  EXPECT_EQ(1, view.line);
  EXPECT_EQ(0, view.row);
  EXPECT_EQ((Lines{"L1", "l2", "l3", "l4"}), lines_forward(ts(), b));
  mask = undo_step(ts(), 'U', &view, b);
  EXPECT_TRUE(mask & kUndoTextRestored);
  EXPECT_EQ((Lines{"l1", "l2", "l3", "l4"}), lines_forward(ts(), b));
  pos_unlink_from_buffer(&view);
}

// Mode G takes back the cursor moves since the last change together with
// that change, as one replay: each redo then brings back exactly what one
// undo took, the text and the cursor, until nothing is left to redo.
TEST_F(UndoTest, ModeGAndRedoRetraceTheSameSteps) {
  BufferRec* b = text("l1\nl2\nl3\nl4\n");
  PosRecord view = at(b, 1);
  pos_link_to_buffer(&view, b);
  undo_checkpoint(ts(), &view, b);
  auto move = [&](int32_t line, int32_t col) {
    ASSERT_EQ(0, pos_goto_line(ts(), line, &view, b));
    view.row = line - 1;
    view.column = col;
    undo_checkpoint(ts(), &view, b);
  };
  auto change = [&](int32_t line, const char* s) {
    replace(b, line, s);
    undo_checkpoint(ts(), &view, b);
  };
  change(1, "L1");
  move(2, 1);
  move(3, 2);
  change(3, "L3");
  change(3, "LL3");  // two changes with no move between
  move(4, 1);
  change(4, "L4");
  move(1, 0);
  move(2, 2);
  struct State {
    Lines text;
    int32_t line, column;
    bool operator==(const State&) const = default;
  };
  auto now = [&] { return State{lines_forward(ts(), b), view.line, view.column}; };
  std::vector<State> before;
  for (;;) {
    State s = now();
    const int32_t mask = undo_step(ts(), 'G', &view, b);
    if (mask < 0) {
      EXPECT_EQ(ERR_NOTHING_TO_UNDO, mask);
      break;
    }
    EXPECT_TRUE(mask & kUndoTextMask) << "each undo takes back a change";
    before.push_back(s);
  }
  EXPECT_EQ(4u, before.size());  // each change with the moves after it
  EXPECT_EQ((Lines{"l1", "l2", "l3", "l4"}), lines_forward(ts(), b));
  for (size_t i = before.size(); i-- > 0;) {
    SCOPED_TRACE(i);
    ASSERT_GT(undo_step(ts(), 'R', &view, b), 0);
    EXPECT_EQ(before[i], now());
  }
  EXPECT_EQ(ERR_NOTHING_TO_REDO, undo_step(ts(), 'R', &view, b));
  pos_unlink_from_buffer(&view);
}

TEST_F(UndoTest, TheStepLimitDropsOldBlocksAndStopsAtTheFirstStepLeft) {
  init(storetest::kThreePagesKb);
  undo_install(ts());
  BufferRec* b = text("seed\n", 3);
  std::vector<Lines> states{lines_forward(ts(), b)};
  for (int i = 0; i < 40; ++i) {  // each step logs about 1 KB: blocks fill and get dropped
    PosRecord p = at(b, 1);
    std::string s(900, static_cast<char>('a' + i % 26));  // no common part: ~900 bytes logged
    ASSERT_EQ(0, line_replace_text(ts(), s.data(), static_cast<int32_t>(s.size()), &p, b));
    undo_checkpoint(ts(), nullptr, b);
    states.push_back(lines_forward(ts(), b));
  }
  EXPECT_LE(undo_block_count(ts(), b), 2);
  int undone = 0;
  while (undo_step(ts(), 'U', nullptr, b) > 0) {
    ++undone;
    ASSERT_EQ(states[states.size() - 1 - static_cast<size_t>(undone)], lines_forward(ts(), b)) << undone;
  }
  EXPECT_GE(undone, 3);
  EXPECT_LT(undone, 40);
}

TEST_F(UndoTest, SpilledUndoBlocksAreReadBack) {
  init(storetest::kThreePagesKb);
  undo_install(ts());
  std::string content;
  for (int i = 0; i < 3000; ++i) content += "line " + std::to_string(i) + "\n";
  BufferRec* b = text(content);
  Lines original = lines_forward(ts(), b);
  for (int i = 1; i <= 2900; i += 97) {
    PosRecord p = at(b, i);
    ASSERT_EQ(0, line_delete(ts(), &p, b));
    undo_checkpoint(ts(), nullptr, b);
  }
  Lines edited = lines_forward(ts(), b);  // reads every page: undo blocks go to the spill file
  EXPECT_FALSE(store_spill_path(ts().store).empty());
  while (undo_step(ts(), 'U', nullptr, b) > 0) {
  }
  EXPECT_TRUE(storetest::same_lines(original, lines_forward(ts(), b)));
  while (undo_step(ts(), 'R', nullptr, b) > 0) {
  }
  EXPECT_TRUE(storetest::same_lines(edited, lines_forward(ts(), b)));
}

TEST_F(UndoTest, AnUndoBlockThatCannotBeReadBackStopsTheUndoAndLosesNothing) {
  init(storetest::kThreePagesKb);
  undo_install(ts());
  std::string content;
  for (int i = 0; i < 3000; ++i) content += "line " + std::to_string(i) + "\n";
  BufferRec* b = text(content);
  replace(b, 2, "changed");
  undo_checkpoint(ts(), nullptr, b);
  Lines edited = lines_forward(ts(), b);  // the undo block goes to the spill file
  uitest::ui.spill_answer = [] { return false; };
  base_.io.ops.pread = [](int, void*, size_t, int64_t) -> long { return -1; };
  EXPECT_EQ(ERR_SPILL_IO, undo_step(ts(), 'U', nullptr, b));
  base_.io = FileIo{};  // the system's operations again
  EXPECT_TRUE(storetest::same_lines(edited, lines_forward(ts(), b)));
  EXPECT_GT(undo_step(ts(), 'U', nullptr, b), 0);
  EXPECT_EQ("line 1", lines_forward(ts(), b)[1]);
}

// With no page to be had for the log, the change is refused and the buffer
// and its log stay as they were; the log still undoes the earlier steps.
TEST_F(UndoTest, AChangeWhoseRecordCannotBeWrittenIsRefused) {
  BufferRec* b = all_pages_dirty(4000);
  ASSERT_NE(nullptr, b);
  Lines original = lines_forward(ts(), b);
  replace(b, 5, "changed");
  undo_checkpoint(ts(), nullptr, b);
  Lines before = lines_forward(ts(), b);
  int32_t blocks = undo_block_count(ts(), b);

  uitest::ui.spill_answer = [] { return false; };
  base_.io.ops.pwrite = [](int, const void*, size_t, int64_t) -> long { return -1; };
  // Fill the undo block until a new one is needed, with page allocation failing.
  int32_t rc = 0;
  {
    MemFaultGuard guard(1, true);
    for (int i = 0; i < 5000; ++i) {
      PosRecord p = at(b, 10);
      rc = line_insert_text(ts(), "inserted", 8, &p, b);
      if (rc) break;
      before.insert(before.begin() + 10, "inserted");
      PosRecord d = at(b, 11);
      rc = line_delete(ts(), &d, b);
      if (rc) break;
      before.erase(before.begin() + 10);
    }
  }
  base_.io = FileIo{};  // the system's operations again
  EXPECT_EQ(ERR_SPILL_IO, rc);
  EXPECT_EQ(blocks, undo_block_count(ts(), b));
  undo_checkpoint(ts(), nullptr, b);
  EXPECT_TRUE(storetest::same_lines(before, lines_forward(ts(), b)));
  while (undo_step(ts(), 'U', nullptr, b) > 0) {
  }
  EXPECT_TRUE(storetest::same_lines(original, lines_forward(ts(), b)));
}

// A record written for a change that then fails (no page for a split) is
// taken back: undoing afterwards does not replay a change that never was.
TEST_F(UndoTest, ARecordOfAChangeThatFailedIsTakenBack) {
  BufferRec* b = all_pages_dirty(4000);
  ASSERT_NE(nullptr, b);
  Lines original = lines_forward(ts(), b);
  replace(b, 1, "first");  // the log has its block now
  undo_checkpoint(ts(), nullptr, b);
  Lines want = lines_forward(ts(), b);
  uitest::ui.spill_answer = [] { return false; };
  base_.io.ops.pwrite = [](int, const void*, size_t, int64_t) -> long { return -1; };
  int32_t rc = 0;
  {
    MemFaultGuard guard(1, true);
    const std::string grown(600, 'g');
    for (int i = 2; i < 40 && rc == 0; ++i) {  // the page fills until a split needs a page
      PosRecord p = at(b, i);
      rc = line_replace_text(ts(), grown.data(), static_cast<int32_t>(grown.size()), &p, b);
      if (rc == 0) want[static_cast<size_t>(i - 1)] = grown;
    }
  }
  base_.io = FileIo{};          // the system's operations again
  EXPECT_EQ(ERR_SPILL_IO, rc);  // no page could be evicted for the split
  EXPECT_TRUE(storetest::same_lines(want, lines_forward(ts(), b)));
  undo_checkpoint(ts(), nullptr, b);
  EXPECT_GT(undo_step(ts(), 'U', nullptr, b), 0);  // the grown lines
  EXPECT_GT(undo_step(ts(), 'U', nullptr, b), 0);  // "first"
  EXPECT_TRUE(storetest::same_lines(original, lines_forward(ts(), b)));
}

// Fixed-length records: empty lines have no byte of their own and share a
// point with the line after them; the zero-line counts keep them apart.
TEST_F(UndoTest, EmptyRecordsAreAddressedByTheirZeroLineCount) {
  BufferRec* b = new_buffer();
  b->record_len = 4;
  load("abcdwxyzqrstmnop", {}, nullptr, b);
  undo_enable(ts(), b, kUndoDefaultSteps);
  undo_checkpoint(ts(), nullptr, b);
  const Lines original{"abcd", "wxyz", "qrst", "mnop"};
  ASSERT_EQ(original, lines_forward(ts(), b));
  replace(b, 2, "");
  replace(b, 3, "");
  undo_checkpoint(ts(), nullptr, b);
  const Lines s1{"abcd", "", "", "mnop"};
  ASSERT_EQ(s1, lines_forward(ts(), b));
  PosRecord p = at(b, 3);
  ASSERT_EQ(0, line_delete(ts(), &p, b));
  undo_checkpoint(ts(), nullptr, b);
  const Lines s2{"abcd", "", "mnop"};
  ASSERT_EQ(s2, lines_forward(ts(), b));
  p = at(b, 2);
  ASSERT_EQ(0, line_insert_text(ts(), "NEW", 3, &p, b));
  undo_checkpoint(ts(), nullptr, b);
  const Lines s3{"abcd", "", "NEW", "mnop"};
  ASSERT_EQ(s3, lines_forward(ts(), b));
  for (const Lines* want : {&s2, &s1, &original}) {
    ASSERT_GT(undo_step(ts(), 'U', nullptr, b), 0);
    EXPECT_EQ(*want, lines_forward(ts(), b));
  }
  for (const Lines* want : {&s1, &s2, &s3}) {
    ASSERT_GT(undo_step(ts(), 'R', nullptr, b), 0);
    EXPECT_EQ(*want, lines_forward(ts(), b));
  }
}

TEST_F(UndoTest, UndoOffWritesNothingAndAnswersNothingToUndo) {
  BufferRec* b = load("a\n");
  replace(b, 1, "b");
  undo_checkpoint(ts(), nullptr, b);
  EXPECT_EQ(ERR_NOTHING_TO_UNDO, undo_step(ts(), 'U', nullptr, b));
  EXPECT_EQ(ERR_NOTHING_TO_REDO, undo_step(ts(), 'R', nullptr, b));
  EXPECT_EQ(0, undo_block_count(ts(), b));
}

}  // namespace
