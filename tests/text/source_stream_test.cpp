// Counting a large unread file with its bytes read ahead on worker threads:
// every block gets the count, range and marks an ordinary read gives it, go
// to line lands on the right line, and a file changed under the count is
// refused as any read of it is.

#include "text/source_stream.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>

#include "store_fixture.h"
#include "text/source_check.h"
#include "text/text_state.h"

using namespace storetest;

namespace {

// About `bytes` of lines of many lengths, some with a blank before the end
// of line, and now and then one over the line limit (counting from the
// file's bytes refuses its block, which is read the ordinary way).
std::string big_text(size_t bytes, const char* eol) {
  std::string s;
  uint32_t r = 12345;
  for (int i = 0; s.size() < bytes; ++i) {
    r = r * 1103515245u + 12345u;
    size_t len = (r >> 8) % 90;
    if (i % 40000 == 39999) len = 2500;
    std::string line = "L" + std::to_string(i) + " ";
    line.resize(std::max(line.size(), len), static_cast<char>('a' + i % 26));
    if (i % 7 == 0) line += ' ';
    s += line + eol;
  }
  return s;
}

bool two_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) >= 2;
}

struct BlockState {
  uint32_t lines, bytes, flags;
  int64_t loc;  // kLocNone for a block in memory (its page holds the location)
  bool operator==(const BlockState&) const = default;
};

std::vector<BlockState> chain(TextState& ts, BufferRec* b) {
  std::vector<BlockState> out;
  for (int32_t k = b->first_block; k >= 0; k = store_block(ts.store, k).next) {
    const BlockEntry& e = store_block(ts.store, k);
    out.push_back({e.count & kCountLinesMask, e.bytes, e.flags, e.count & kCountInMemory ? kLocNone : e.loc});
  }
  return out;
}

// Counts every block in order: from the file's bytes where it may (through
// the stream when given), else by reading it.
void count_all(TextState& ts, BufferRec* b, SourceStream* stream) {
  for (int32_t k = b->first_block; k >= 0; k = store_block(ts.store, k).next) {
    if ((store_block(ts.store, k).count & kCountLinesMask) != kCountUnknown) continue;
    const int32_t rc = store_count_unread(ts, k, b, stream);
    ASSERT_GE(rc, 0);
    if (rc == 0) {
      Page* p = nullptr;
      ASSERT_EQ(0, store_get_page_counted(ts, p, k, b));
    }
  }
}

class SourceStreamTest : public StoreTest {
 protected:
  BufferRec* open(const std::string& path) {
    BufferRec* b = new_buffer();
    b->source_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    PosRecord pos{};
    EXPECT_EQ(0, store_load_file(ts(), &pos, b, {}));
    return b;
  }
};

// Counted through a stream or block by block, a buffer ends with the same
// blocks, counts and marks; the stream read ahead on its workers.
TEST_F(SourceStreamTest, CountsEveryBlockAsAPlainCountDoes) {
  for (const char* eol : {"\n", "\r\n"}) {
    SCOPED_TRACE(eol[0] == '\r' ? "CRLF" : "LF");
    const std::string path = dir_.file(eol[0] == '\r' ? "crlf" : "lf");
    write_file(path, big_text(6 << 20, eol));
    BufferRec* plain = open(path);
    BufferRec* streamed = open(path);
    count_all(ts(), plain, nullptr);
    SourceStream stream(ts());
    count_all(ts(), streamed, &stream);
    EXPECT_TRUE(chain(ts(), plain) == chain(ts(), streamed));
    EXPECT_EQ("", store_check(ts().store, streamed));
    if (two_cores()) {
      EXPECT_GT(stream.windows_read_ahead(), 0);
    }
  }
}

// Go to line from a fresh buffer lands on the line and its text for lines
// in the first window, either side of window ends, after an over-long line
// and at the end; past the end it stops on the last line.
TEST_F(SourceStreamTest, GoToLineReachesTheLineThroughTheWindows) {
  const std::string text = big_text(5 << 20, "\n");
  const std::string path = dir_.file("f");
  write_file(path, text);
  const std::vector<std::string> want = lines_forward(ts(), open(path));
  ASSERT_GT(want.size(), 60000u);
  const auto line_at = [&](size_t byte) {
    return static_cast<int32_t>(std::count(text.begin(), text.begin() + static_cast<long>(byte), '\n')) + 1;
  };
  const int32_t n = static_cast<int32_t>(want.size());
  const int32_t targets[] = {1,
                             1000,
                             line_at(SourceStream::kWindow) - 1,
                             line_at(SourceStream::kWindow),
                             line_at(SourceStream::kWindow) + 1,
                             line_at(3 * SourceStream::kWindow),
                             40001,  // past the first over-long line's pieces
                             n - 1,
                             n};
  for (int32_t t : targets) {
    SCOPED_TRACE("line " + std::to_string(t));
    BufferRec* b = open(path);
    PosRecord p{};
    p.buffer = b;
    ASSERT_EQ(0, pos_goto_line(ts(), t, &p, b));
    EXPECT_EQ(t, p.line);
    EXPECT_EQ(want[static_cast<size_t>(t - 1)], line_get_string(ts(), &p, b));
    int32_t total = 0;
    ASSERT_EQ(0, pos_count_lines(ts(), nullptr, b, total));
    EXPECT_EQ(n, total);
    EXPECT_EQ("", store_check(ts().store, b));
  }
  BufferRec* b = open(path);
  PosRecord p{};
  p.buffer = b;
  EXPECT_EQ(ERR_BOTTOM_OF_FILE, pos_goto_line(ts(), n + 5, &p, b));
  EXPECT_EQ(want.back(), line_get_string(ts(), &p, b));
}

// A file changed after loading, with a new time or with its time put back
// but other bytes where the buffer read already: the count through the
// windows fails as a read does, and the buffer keeps the text it read.
TEST_F(SourceStreamTest, ChangedFileStopsTheCount) {
  const std::string text = big_text(5 << 20, "\n");
  for (bool time_back : {false, true}) {
    SCOPED_TRACE(time_back ? "time put back" : "new time");
    const std::string path = dir_.file(time_back ? "back" : "new");
    write_file(path, text);
    BufferRec* b = open(path);
    // A page read in the middle: the chunks it touches get their sums.
    PosRecord mid{};
    mid.buffer = b;
    ASSERT_EQ(0, pos_seek_offset(ts(), &mid, static_cast<int64_t>(text.size() / 2)));
    const std::string held = line_get_string(ts(), &mid, b);
    const int64_t page_start = mid.base;  // the page's first byte in the file
    ASSERT_GT(page_start % kSourceSumChunk, 0) << "the chunk before the page must be shared with it";

    struct stat st {};
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    std::string changed = text;
    const size_t at = static_cast<size_t>(page_start - 1 - (time_back ? 0 : 1000));
    changed[at] = changed[at] == 'x' ? 'y' : 'x';  // in the unread block before the page
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(changed.size()), ::pwrite(fd, changed.data(), changed.size(), 0));
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (!time_back) times[1].tv_sec += 10;
    ASSERT_EQ(0, ::futimens(fd, times));
    ::close(fd);

    PosRecord p{};
    p.buffer = b;
    EXPECT_EQ(ERR_READING_FILE,
              pos_goto_line(ts(), static_cast<int32_t>(std::count(text.begin(), text.end(), '\n')), &p, b));
    EXPECT_EQ(1, b->source_changed);
    EXPECT_EQ(held, line_get_string(ts(), &mid, b)) << "the buffer lost what it read";
    EXPECT_EQ("", store_check(ts().store, b));
  }
}

}  // namespace
