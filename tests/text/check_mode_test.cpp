// The check mode's text check: each broken state, made by hand in a buffer
// under a three-page limit (so pages spill), is named by text_check, and
// the report ends the process with that name.
#include "text/text_check.h"

#include <functional>
#include <string>

#include "base/check.h"
#include "text/text_state.h"
#include "undo_sel_fixture.h"

namespace {

struct Ctx {
  BufferRec* b;
  SelectionMarks* s;
};

// The page of the buffer's first block, in memory and most recently used.
Page* first_page(TextState& ts, BufferRec* b) {
  Page* p = nullptr;
  EXPECT_EQ(0, store_get_page_counted(ts, p, b->first_block, b));
  return p;
}
UndoBlockHeader* newest_undo_header(TextState& ts, BufferRec* b) {
  Page* p = nullptr;
  EXPECT_EQ(0, store_get_page(ts, p, undo_state(ts.undo, b).newest, b));
  return reinterpret_cast<UndoBlockHeader*>(&p->cont);
}

class CheckMode : public buftest::UndoSelTest {
 protected:
  CheckMode() { kb_ = storetest::kThreePagesKb; }
  void TearDown() override {
    undo_free_blocks(ts(), b_);
    UndoSelTest::TearDown();
  }
  // A buffer of several blocks with an undo log of rewritten lines (spilled
  // pages and undo blocks) and a character selection over lines 2..5.
  Ctx broken_free() {
    b_ = make("t", lines(3000));
    undo_enable(ts(), b_, kUndoDefaultSteps);
    undo_checkpoint(ts(), nullptr, b_);
    for (int32_t line = 1; line <= 3000; line += 7) {
      PosRecord p{};
      p.buffer = b_;
      EXPECT_EQ(0, pos_goto_line(ts(), line, &p, b_));
      const std::string s = "rewritten " + std::to_string(line);
      EXPECT_EQ(0, line_replace_text(ts(), s.data(), static_cast<int32_t>(s.size()), &p, b_));
    }
    undo_checkpoint(ts(), nullptr, b_);
    SelectionMarks* s = sel_alloc_pair(ts());
    sels_.push_back(s);
    for (int32_t line : {2, 5}) {
      cursor_ = PosRecord{};
      cursor_.buffer = b_;
      EXPECT_EQ(0, pos_goto_line(ts(), line, &cursor_, b_));
      cursor_.column = 3;
      EXPECT_EQ(0, sel_extend(ts(), s, kSelChar, &cursor_));
    }
    EXPECT_FALSE(store_spill_path(ts().store).empty()) << "pages spilled";
    return Ctx{b_, s};
  }
  BufferRec* b_ = nullptr;
  PosRecord cursor_{};
};

TEST_F(CheckMode, EachBrokenStateIsNamed) {
  struct Case {
    const char* fault;  // a pattern of the report
    std::function<void(Ctx)> breaks;
  };
  const Case cases[] = {
      {"store: block [0-9]+: line table does not sum",
       [this](Ctx c) { ++page_entry(ts().store, first_page(ts(), c.b), 0)->length; }},
      {"store: block [0-9]+: count word",
       [this](Ctx c) {
         first_page(ts(), c.b);
         store_block(ts().store, c.b->first_block).count ^= 1;
       }},
      {"store: LRU links disagree", [this](Ctx c) { first_page(ts(), c.b)->lru_next->lru_prev = nullptr; }},
      {"store: page names a slot outside the spill file", [this](Ctx c) { first_page(ts(), c.b)->loc = 3; }},
      {"store: page names a slot outside the spill file",
       [this](Ctx c) { first_page(ts(), c.b)->loc = store_spill_end(ts().store); }},
      {"store: block [0-9]+: page in memory but not its block",
       [this](Ctx c) { store_block(ts().store, first_page(ts(), c.b)->owner).count &= ~kCountInMemory; }},
      {"store: block [0-9]+: next block links back elsewhere",
       [this](Ctx c) {
         store_block(ts().store, store_block(ts().store, first_page(ts(), c.b)->owner).next).prev = -1;
       }},
      {"buffer: negative byte count", [](Ctx c) { c.b->bytes = -3; }},
      {"undo: newest and oldest block disagree", [this](Ctx c) { undo_state(ts().undo, c.b).oldest = -1; }},
      {"undo: negative step count", [this](Ctx c) { undo_state(ts().undo, c.b).total_steps = -1; }},
      {"undo: reading offset outside", [this](Ctx c) { undo_state(ts().undo, c.b).reading_off = -4; }},
      {"undo: the newest block has a newer one", [this](Ctx c) { newest_undo_header(ts(), c.b)->newer = 1; }},
      {"selections: an unknown kind", [](Ctx c) { c.s->begin->kind[1] = 3; }},
      {"selections: a mark column outside 0..1023", [](Ctx c) { c.s->end->column = 1024; }},
      {"selections: a set mark outside its buffer's ring",
       [](Ctx c) {
         pos_unlink_from_buffer(c.s->end);
         c.s->end->buf_next = c.s->end->buf_prev = nullptr;
       }},
      {"buffers: position names another buffer", [](Ctx c) { c.s->begin->buffer = nullptr; }},
  };
  const Ctx c = broken_free();
  ASSERT_EQ("", text_check(ts())) << "whole before";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.fault);
    // The state breaks in the dying child only.
    EXPECT_DEATH(
        {
          k.breaks(c);
          ZVX_CHECK_REPORT("text", text_check(ts()));
        },
        std::string("text broken: ") + k.fault);
  }
  EXPECT_EQ("", text_check(ts())) << "whole after";
}

// The check costs what is in memory: on a file of 1 GiB read lazily it
// visits no block the editing did not, so it can run after every command.
TEST_F(CheckMode, TheCheckOfAHugeFileVisitsOnlyWhatIsInMemory) {
  const std::string path = dir_.file("huge");
  const std::string head = lines(200);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(static_cast<ssize_t>(head.size()), ::write(fd, head.data(), head.size()));
  const int64_t size = int64_t{1} << 30;
  if (::ftruncate(fd, size - 1) != 0) {
    ::close(fd);
    GTEST_SKIP() << "no sparse files here";
  }
  ASSERT_EQ(1, ::pwrite(fd, "\n", 1, size - 1));
  ::close(fd);
  b_ = buftest::load_buffer(ts(), path);
  ASSERT_NE(nullptr, b_);
  PosRecord p{};
  p.buffer = b_;
  ASSERT_EQ(0, pos_goto_line(ts(), 100, &p, b_));
  const std::string s = "edited";
  ASSERT_EQ(0, line_replace_text(ts(), s.data(), static_cast<int32_t>(s.size()), &p, b_));
  ASSERT_GT(store_lazy_entries(ts().store), 10000) << "the file is held as lazy entries";
  const int64_t made = store_lazy_made(ts().store);
  EXPECT_EQ("", text_check(ts()));
  EXPECT_EQ(made, store_lazy_made(ts().store)) << "the check made no entry";
}

TEST_F(CheckMode, AStepClosedOnABrokenLogAsserts) {
  if (!kAssertsOn) GTEST_SKIP() << "asserts are compiled out in this build";
  const Ctx c = broken_free();
  EXPECT_DEATH(
      {
        undo_state(ts().undo, c.b).oldest = -1;
        undo_checkpoint(ts(), nullptr, c.b);
      },
      "failed: undo log: a step closed");
}

}  // namespace
