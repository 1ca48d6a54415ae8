// The store core: page sizing, page limits, eviction to and from the spill
// file, the spill file itself, slot reuse, table growth, retry boxes.

#include <sys/stat.h>

#include <cstring>

#include "base/file_io.h"
#include "base/fs_fixture.h"
#include "base/mem.h"
#include "store_fixture.h"
#include "text/text_state.h"

using namespace storetest;

namespace {

struct Sizing {
  int32_t max_mb;
  int page_size;
  int alloc_size;
  int image_size;  // what a spill slot holds
};

class StoreSizingTest : public StoreTest, public ::testing::WithParamInterface<Sizing> {};

TEST_P(StoreSizingTest, PageSizeFollowsTheMaximumFileSize) {
  init(-1, GetParam().max_mb);
  EXPECT_EQ(GetParam().page_size, store_page_size(ts().store));
  EXPECT_EQ(GetParam().alloc_size, store_alloc_size(ts().store));
  EXPECT_EQ(GetParam().image_size, store_image_size(ts().store));
}

// Sizes and boundaries as the rule gives them; 1 MB behaves like 2, 1000 like 900.
INSTANTIATE_TEST_SUITE_P(Table, StoreSizingTest,
                         ::testing::Values(Sizing{1, 8192, 10060, 10040}, Sizing{2, 8192, 10060, 10040},
                                           Sizing{23, 8192, 10060, 10040}, Sizing{24, 16384, 20100, 20080},
                                           Sizing{94, 16384, 20100, 20080}, Sizing{95, 32768, 40168, 40148},
                                           Sizing{305, 32768, 40168, 40148}, Sizing{306, 53248, 65256, 65236},
                                           Sizing{900, 53248, 65256, 65236}, Sizing{1000, 53248, 65256, 65236}));

TEST_F(StoreTest, PageLimitFromKilobytes) {
  int32_t kb = 20, limit = 0;
  ASSERT_EQ(0, store_set_page_limit(ts().store, kb, limit));
  EXPECT_EQ(3, limit);  // 20 * 1024 / 10060 + 1
  EXPECT_EQ(29, kb);    // what three pages hold, rounded down
  kb = 10;              // 2 pages: refused, the limit stays
  EXPECT_EQ(ERR_NOT_ENOUGH_MEMORY, store_set_page_limit(ts().store, kb, limit));
  EXPECT_EQ(3, store_page_limit(ts().store));
  kb = 0;
  EXPECT_EQ(ERR_NOT_ENOUGH_MEMORY, store_set_page_limit(ts().store, kb, limit));
  kb = -5;
  ASSERT_EQ(0, store_set_page_limit(ts().store, kb, limit));
  EXPECT_EQ(-1, limit);
  EXPECT_EQ(-1, kb);
  EXPECT_EQ(-1, store_page_limit(ts().store));
}

// Many pages of new text under a three-page limit: they spill and come back.
TEST_F(StoreTest, DirtyPagesSpillToAPrivateFileAndComeBack) {
  init(kThreePagesKb);
  BufferRec* b = new_text();
  PosRecord p{};
  pos_first_line(ts(), &p, b);
  std::vector<std::string> want{""};
  for (int i = 0; i < 2000; ++i) {
    std::string t = "line " + std::to_string(i) + std::string(static_cast<size_t>(i % 70), 'x');
    ASSERT_EQ(0, line_insert_text(ts(), t.data(), static_cast<int32_t>(t.size()), &p, b));
    want.push_back(t);
  }
  EXPECT_LE(store_pages_allocated(ts().store), 3);
  ASSERT_FALSE(store_spill_path(ts().store).empty());
  struct stat st {};
  ASSERT_EQ(0, ::stat(store_spill_path(ts().store).c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777u);
  std::string name = store_spill_path(ts().store).substr(store_spill_path(ts().store).rfind('/') + 1);
  EXPECT_EQ(0u, name.find("$zvx."));
  EXPECT_EQ(dir_.path + "/" + name, store_spill_path(ts().store));
  EXPECT_TRUE(same_lines(want, lines_forward(ts(), b)));
  EXPECT_TRUE(same_lines(want, lines_backward(ts(), b)));
  EXPECT_EQ("", store_check(ts().store, b));
  std::string path = store_spill_path(ts().store);
  store_close_spill(ts().store);
  EXPECT_NE(0, ::access(path.c_str(), F_OK)) << "the spill file is removed";
}

// The store is the text record's: a record made inside a case starts with
// no table, pages or spill file of its own, the case's store is as it was
// after it, and a record that goes gives its pages and spill file back.
TEST_F(StoreTest, EachTextRecordHasAStoreOfItsOwn) {
  init(kThreePagesKb);
  auto fill = [](TextState& rec, BufferRec* b, std::vector<std::string>& lines) {
    PosRecord p{};
    ASSERT_EQ(0, pos_first_line(rec, &p, b));
    lines = {""};
    for (int i = 0; i < 2000; ++i) {
      const std::string t = "line " + std::to_string(i) + std::string(static_cast<size_t>(i % 70), 'x');
      ASSERT_EQ(0, line_insert_text(rec, t.data(), static_cast<int32_t>(t.size()), &p, b));
      lines.push_back(t);
    }
  };
  BufferRec* b = new_text();
  std::vector<std::string> want;
  fill(ts(), b, want);
  const std::string spill = store_spill_path(ts().store);
  ASSERT_FALSE(spill.empty());
  const int32_t high = store_block_high_water(ts().store);
  const int pages = store_pages_allocated(ts().store);
  std::string inner_spill;
  {
    texttest::FreshTextState inner;
    EXPECT_EQ(0, store_pages_allocated(inner.state().store));
    EXPECT_EQ(0, store_block_capacity(inner.state().store));
    EXPECT_EQ(-1, store_block_high_water(inner.state().store));
    EXPECT_TRUE(store_spill_path(inner.state().store).empty());
    ASSERT_EQ(0, store_init(inner.state().store, kThreePagesKb, dir_.path, 20));
    BufferRec c{};
    buf_store_defaults(&c);
    PosRecord q{};
    ASSERT_EQ(0, store_load_file(inner.state(), &q, &c, StoreLoadOptions{false, false, 0, true}));
    std::vector<std::string> lines;
    fill(inner.state(), &c, lines);
    EXPECT_TRUE(same_lines(lines, lines_forward(inner.state(), &c)));
    inner_spill = store_spill_path(inner.state().store);
    ASSERT_FALSE(inner_spill.empty());
    EXPECT_NE(spill, inner_spill);
  }
  EXPECT_NE(0, ::access(inner_spill.c_str(), F_OK)) << "the inner record's spill file is removed";
  EXPECT_EQ(0, ::access(spill.c_str(), F_OK));
  EXPECT_EQ(spill, store_spill_path(ts().store));
  EXPECT_EQ(high, store_block_high_water(ts().store));
  EXPECT_EQ(pages, store_pages_allocated(ts().store));
  EXPECT_TRUE(same_lines(want, lines_forward(ts(), b)));
  EXPECT_EQ("", store_check(ts().store, b));
}

TEST_F(StoreTest, ShutdownRemovesTheSpillFile) {
  init(kThreePagesKb);
  BufferRec* b = new_text();
  PosRecord p{};
  pos_first_line(ts(), &p, b);
  std::string t(60, 'q');
  for (int i = 0; i < 800; ++i) ASSERT_EQ(0, line_insert_text(ts(), t.data(), 60, &p, b));
  std::string path = store_spill_path(ts().store);
  ASSERT_FALSE(path.empty());
  TearDown();
  EXPECT_NE(0, ::access(path.c_str(), F_OK));
  SetUp();
}

// A name that exists (here a planted link to a victim file) is never opened.
TEST_F(StoreTest, SpillFileIsCreatedExclusively) {
  std::string victim = dir_.file("victim");
  write_file(victim, "keep me");
  std::string planted = dir_.file("$zvx." + std::to_string(::getpid()));
  ASSERT_EQ(0, ::symlink(victim.c_str(), planted.c_str()));
  init(kThreePagesKb);
  BufferRec* b = new_text();
  PosRecord p{};
  pos_first_line(ts(), &p, b);
  std::string t(80, 'z');
  for (int i = 0; i < 800; ++i) ASSERT_EQ(0, line_insert_text(ts(), t.data(), 80, &p, b));
  EXPECT_EQ(dir_.file("$zvx." + std::to_string(::getpid() + 1)), store_spill_path(ts().store));
  char got[16] = {};
  int fd = ::open(victim.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(7, ::read(fd, got, sizeof got));
  ::close(fd);
  EXPECT_STREQ("keep me", got);
  store_close_spill(ts().store);
  ::unlink(planted.c_str());
}

TEST_F(StoreTest, UnusableSpillDirectoryFallsBackToTmp) {
  TempDir tmp;
  const char* old = std::getenv("TMP");
  std::string saved = old ? old : "";
  ::setenv("TMP", tmp.path.c_str(), 1);
  ASSERT_EQ(0, store_init(ts().store, kThreePagesKb, "/nonexistent-zvx-dir", 20));
  BufferRec* b = new_text();
  PosRecord p{};
  pos_first_line(ts(), &p, b);
  std::string t(80, 'z');
  for (int i = 0; i < 800; ++i) ASSERT_EQ(0, line_insert_text(ts(), t.data(), 80, &p, b));
  EXPECT_EQ(0u, store_spill_path(ts().store).find(tmp.path + "/$zvx."));
  if (old)
    ::setenv("TMP", saved.c_str(), 1);
  else
    ::unsetenv("TMP");
  for (auto& x : bufs_) store_close_buffer(ts(), x.get());
  bufs_.clear();
  store_shutdown(ts().store);
}

// Every name from the process id on taken in the temporary directory (by
// links another user planted), or a relative TMP: the spill file is still
// made in the temporary directory, under a number nobody could guess,
// 0600, and never in the current directory.
TEST_F(StoreTest, TakenSpillNamesNeverSendTheFileToTheCurrentDirectory) {
  TempDir tmp, cwd;
  const char* old = std::getenv("TMP");
  const std::string saved = old ? old : "";
  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(0, ::chdir(cwd.path.c_str()));
  const std::string victim = tmp.path + "/victim";
  write_file(victim, "keep me");
  for (int i = 0; i < kTempNameTries; ++i)
    ASSERT_EQ(0, ::symlink(victim.c_str(), (tmp.path + "/$zvx." + std::to_string(::getpid() + i)).c_str()));
  struct Case {
    const char* name;
    std::string tmp_value, where;
  };
  const Case cases[] = {{"names taken", tmp.path, tmp.path + "/$zvx."}, {"relative TMP", ".", "/tmp/$zvx."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::setenv("TMP", c.tmp_value.c_str(), 1);
    ASSERT_EQ(0, store_init(ts().store, kThreePagesKb, "", 20));
    BufferRec* b = new_text();
    PosRecord p{};
    pos_first_line(ts(), &p, b);
    std::string t(80, 'z');
    for (int i = 0; i < 800; ++i) ASSERT_EQ(0, line_insert_text(ts(), t.data(), 80, &p, b));
    const std::string spill = store_spill_path(ts().store);
    EXPECT_EQ(0u, spill.find(c.where)) << spill;
    struct stat st {};
    ASSERT_EQ(0, ::lstat(spill.c_str(), &st)) << spill;
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    for (auto& x : bufs_) store_close_buffer(ts(), x.get());
    bufs_.clear();
    store_shutdown(ts().store);
  }
  ASSERT_EQ(0, ::chdir(here));
  const bool empty = ::rmdir(cwd.path.c_str()) == 0;  // made again for its owner to remove
  EXPECT_TRUE(empty) << "a file was left in the current directory";
  if (empty) ::mkdir(cwd.path.c_str(), 0700);
  if (old)
    ::setenv("TMP", saved.c_str(), 1);
  else
    ::unsetenv("TMP");
  EXPECT_EQ(fstest::read_file(victim), "keep me");
}

// Clean pages read from a file are dropped and read again, never written.
TEST_F(StoreTest, CleanSourcePagesAreNeverWritten) {
  init(kThreePagesKb);
  std::string text;
  std::vector<std::string> want;
  for (int i = 0; i < 3000; ++i) {
    want.push_back("source line " + std::to_string(i));
    text += want.back() + "\n";
  }
  static int writes;
  writes = 0;
  base_.io.ops.pwrite = [](int fd, const void* p, size_t n, int64_t off) -> long {
    ++writes;
    return ::pwrite(fd, p, n, off);
  };
  BufferRec* b = load(text);
  EXPECT_TRUE(same_lines(want, lines_forward(ts(), b)));
  EXPECT_TRUE(same_lines(want, lines_backward(ts(), b)));
  EXPECT_TRUE(same_lines(want, lines_forward(ts(), b)));
  EXPECT_EQ(0, writes);
  EXPECT_TRUE(store_spill_path(ts().store).empty());
}

// A slot given back by a deleted block is used again before the file grows.
TEST_F(StoreTest, FreedSlotsAreReusedBeforeTheFileGrows) {
  init(kThreePagesKb);
  BufferRec* b = new_text();
  PosRecord p{};
  pos_first_line(ts(), &p, b);
  std::string t(100, 'y');
  for (int i = 0; i < 600; ++i) ASSERT_EQ(0, line_insert_text(ts(), t.data(), 100, &p, b));
  ASSERT_GT(store_spill_end(ts().store), 0);
  // Delete the first lines until at least one spilled block has been emptied.
  PosRecord d{};
  pos_first_line(ts(), &d, b);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(0, line_delete(ts(), &d, b));
  int64_t freed = store_spill_free_head(ts().store);
  ASSERT_GE(freed, 0) << "a freed slot is on the list";
  int64_t end = store_spill_end(ts().store);
  // New text at the end makes pages spill, one at a time: the first slot
  // taken is the freed one, and the file has not grown by then.
  PosRecord q{};
  pos_last_line(ts(), &q, b);
  for (int i = 0; i < 2000 && store_spill_free_head(ts().store) == freed; ++i)
    ASSERT_EQ(0, line_insert_text(ts(), t.data(), 100, &q, b));
  EXPECT_NE(freed, store_spill_free_head(ts().store));
  EXPECT_EQ(end, store_spill_end(ts().store));
  EXPECT_EQ("", store_check(ts().store, b));
}

TEST_F(StoreTest, BlockTableGrowsByFourHundredAndKeepsNumbers) {
  init(-1, 2);
  int32_t cap = store_block_capacity(ts().store);
  EXPECT_EQ(256, cap);  // 2 MB of 8,192-byte pages
  std::vector<int32_t> blocks;
  int32_t prev = -1;
  for (int i = 0; i < cap + 1; ++i) {
    int32_t blk = block_alloc(ts(), -1, prev);
    ASSERT_GE(blk, 0);
    if (prev >= 0) store_block(ts().store, prev).next = blk;
    blocks.push_back(blk);
    prev = blk;
  }
  EXPECT_EQ(cap + kBlockGrowStep, store_block_capacity(ts().store));
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(static_cast<int32_t>(i), blocks[i]);
    EXPECT_EQ(i ? blocks[i - 1] : -1, store_block(ts().store, blocks[i]).prev);
  }
  store_free_blocks(ts(), blocks.front());
}

// A spill read that fails asks the user; retry can succeed, cancel gives up.
TEST_F(StoreTest, SpillReadErrorsAskToRetry) {
  init(kThreePagesKb);
  BufferRec* b = new_text();
  PosRecord p{};
  pos_first_line(ts(), &p, b);
  std::vector<std::string> want{""};
  for (int i = 0; i < 900; ++i) {
    std::string t = "r" + std::to_string(i) + std::string(50, '-');
    ASSERT_EQ(0, line_insert_text(ts(), t.data(), static_cast<int32_t>(t.size()), &p, b));
    want.push_back(t);
  }
  static int failures;
  base_.io.ops.pread = [](int fd, void* d, size_t n, int64_t off) -> long {
    if (failures > 0) {
      --failures;
      return -1;
    }
    return ::pread(fd, d, n, off);
  };
  failures = 2;
  uitest::ui.spill_answer = [] { return true; };
  int shown = uitest::ui.spill_asked;
  EXPECT_TRUE(same_lines(want, lines_forward(ts(), b)));
  EXPECT_EQ(shown + 2, uitest::ui.spill_asked);

  failures = 1000000;
  uitest::ui.spill_answer = [] { return false; };
  uitest::reset_errors();
  PosRecord q{};
  pos_top(ts(), &q, b);
  int32_t rc = pos_goto_line(ts(), 1, &q, b);
  EXPECT_EQ(ERR_SPILL_IO, rc);
  EXPECT_EQ(ERR_SPILL_IO, uitest::ui.last_error);
  failures = 0;
  EXPECT_TRUE(same_lines(want, lines_forward(ts(), b))) << "nothing was lost";
}

// A failed spill write fails the eviction with -2031; the text stays whole.
TEST_F(StoreTest, SpillWriteErrorsKeepThePage) {
  init(kThreePagesKb);
  BufferRec* b = new_text();
  PosRecord p{};
  pos_first_line(ts(), &p, b);
  base_.io.ops.pwrite = [](int, const void*, size_t, int64_t) -> long { return -1; };
  std::string t(100, 'w');
  int32_t rc = 0;
  int inserted = 0;
  while (rc == 0 && inserted < 1000) {
    rc = line_insert_text(ts(), t.data(), 100, &p, b);
    if (rc == 0) ++inserted;
  }
  EXPECT_EQ(ERR_SPILL_IO, rc);
  EXPECT_EQ("", store_check(ts().store, b));
  base_.io = FileIo{};  // the system's operations again
  EXPECT_EQ(static_cast<size_t>(inserted + 1), lines_forward(ts(), b).size());
}

// A page whose write to a new slot at the file's end fails gives nothing
// back: the slot was never the file's, so the file does not grow by a
// free-list link and no later page is put past its end.
TEST_F(StoreTest, AFailedWriteAtTheSpillFilesEndLeavesTheFileAsItWas) {
  init(kThreePagesKb);
  BufferRec* b = new_text();
  PosRecord p{};
  pos_first_line(ts(), &p, b);
  base_.io.ops.pwrite = [](int fd, const void* buf, size_t n, int64_t off) -> long {
    return n > sizeof(int64_t) ? -1 : ::pwrite(fd, buf, n, off);  // pages fail, links do not
  };
  std::string t(100, 'w');
  int32_t rc = 0;
  for (int i = 0; rc == 0 && i < 1000; ++i) rc = line_insert_text(ts(), t.data(), 100, &p, b);
  ASSERT_EQ(ERR_SPILL_IO, rc);
  base_.io = FileIo{};  // the system's operations again
  struct stat st {};
  ASSERT_EQ(0, ::stat(store_spill_path(ts().store).c_str(), &st));
  EXPECT_EQ(store_spill_end(ts().store), static_cast<int64_t>(st.st_size));
  for (int i = 0; i < 300; ++i) ASSERT_EQ(0, line_insert_text(ts(), t.data(), 100, &p, b));
  EXPECT_EQ("", store_check(ts().store, b));
  ASSERT_EQ(0, ::stat(store_spill_path(ts().store).c_str(), &st));
  EXPECT_EQ(store_spill_end(ts().store), static_cast<int64_t>(st.st_size));
}

TEST_F(StoreTest, StoreMallocEvictsPagesWhenTheSystemRefuses) {
  BufferRec* b = new_text();
  PosRecord p{};
  pos_first_line(ts(), &p, b);
  std::string t(100, 'm');
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(0, line_insert_text(ts(), t.data(), 100, &p, b));
  int before = store_pages_allocated(ts().store);
  ASSERT_GT(before, 6);
  {
    MemFaultGuard fail(1);  // the next system allocation fails once
    void* m = store_malloc(3 * static_cast<size_t>(store_alloc_size(ts().store)));
    ASSERT_NE(nullptr, m);
    mem_free(m);
  }
  EXPECT_LT(store_pages_allocated(ts().store), before);
  EXPECT_EQ(static_cast<size_t>(1001), lines_forward(ts(), b).size());
}

// Under a page limit of several megabytes the pages come from slabs, a few
// allocations for many pages. Text read past the limit, edited (spilled and
// read back) and walked both ways stays what it was; memory the system
// asks back is given back; closing the store gives back every slab.
TEST_F(StoreTest, PagesOfALargeLimitComeFromSlabsAndGoBack) {
  store_shutdown(ts().store);
  const int64_t before = mem_live_blocks();
  init(12 << 10);
  std::string text;
  std::vector<std::string> want;
  for (int i = 0; text.size() < (16u << 20); ++i) {
    want.push_back("slab line " + std::to_string(i) + std::string(static_cast<size_t>(i % 50), 'x'));
    text += want.back() + "\n";
  }
  BufferRec* b = load(text);
  EXPECT_TRUE(same_lines(want, lines_forward(ts(), b)));
  const int pages = store_pages_allocated(ts().store);
  ASSERT_GT(pages, 500);
  EXPECT_LT(mem_live_blocks() - before, pages / 20) << "a page is an allocation of its own";
  // Lines inserted at both ends and in the middle: dirty pages spill and come back.
  for (const size_t at : {size_t{1}, want.size() / 2, want.size()}) {
    PosRecord p{};
    ASSERT_EQ(0, pos_goto_line(ts(), static_cast<int32_t>(at), &p, b));
    const std::string t = "inserted after " + std::to_string(at);
    ASSERT_EQ(0, line_insert_text(ts(), t.data(), static_cast<int32_t>(t.size()), &p, b));
    want.insert(want.begin() + static_cast<std::ptrdiff_t>(at), t);
  }
  EXPECT_TRUE(same_lines(want, lines_backward(ts(), b)));
  {
    MemFaultGuard fail(1);  // the next system allocation fails once: pages go back
    void* m = store_malloc(3 * static_cast<size_t>(store_alloc_size(ts().store)));
    ASSERT_NE(nullptr, m);
    mem_free(m);
  }
  EXPECT_LT(store_pages_allocated(ts().store), pages);
  EXPECT_TRUE(same_lines(want, lines_forward(ts(), b)));
  EXPECT_EQ("", store_check(ts().store, b));
  store_close_buffer(ts(), b);
  store_shutdown(ts().store);
  EXPECT_EQ(before, mem_live_blocks());
}

TEST_F(StoreTest, ReadRawBytesAcrossBlocks) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "raw " + std::to_string(i) + "\n";
  BufferRec* b = load(text);
  lines_forward(ts(), b);
  std::string got(text.size(), '\0');
  int32_t first = b->first_block;
  EXPECT_EQ(static_cast<int64_t>(text.size()),
            buf_read_bytes(ts(), got.data(), static_cast<int64_t>(text.size()), first, 1, b));
  EXPECT_EQ(text, got);
  EXPECT_EQ(ERR_INVALID_ARGUMENT, buf_read_bytes(ts(), got.data(), -1, first, 1, b));
  std::string part(100, '\0');
  EXPECT_EQ(100, buf_read_bytes_at(ts(), part.data(), 100, 9000, b));
  EXPECT_EQ(text.substr(9000, 100), part);
  EXPECT_EQ(ERR_INVALID_POINT, buf_read_bytes_at(ts(), part.data(), 1, static_cast<int64_t>(text.size()) + 5, b));
  int64_t end = 0;
  int32_t last = -1;
  buf_end_info(ts().store, b, end, last);
  EXPECT_EQ(static_cast<int64_t>(text.size()), end);
  EXPECT_EQ(-1, store_block(ts().store, last).next);
}

}  // namespace

// A buffer that was never loaded has no blocks: moves answer "bottom of
// file" instead of reading before the start of the block table.
TEST_F(StoreTest, ABufferWithNoTextHasNoLinesToMoveTo) {
  init(-1);
  BufferRec* b = new_buffer();
  ASSERT_EQ(-1, b->first_block);
  PosRecord pos{};
  EXPECT_EQ(0, pos_first_line(ts(), &pos, b));
  EXPECT_EQ(ERR_BOTTOM_OF_FILE, pos_next_line(ts(), &pos, b));
  EXPECT_EQ(ERR_BOTTOM_OF_FILE, pos_goto_line(ts(), 3, &pos, b));
  Page* page = nullptr;
  EXPECT_EQ(ERR_BOTTOM_OF_FILE, store_get_page(ts(), page, b->first_block, b));
}
