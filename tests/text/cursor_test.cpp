// The line cursor: moves at the ends, continued lines, line numbers, points,
// byte offsets, ordering and page iteration.

#include <algorithm>

#include "store_fixture.h"

using namespace storetest;

namespace {

using Lines = std::vector<std::string>;

std::string numbered_text(int n, Lines& want) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    want.push_back("line " + std::to_string(i) + std::string(static_cast<size_t>(i % 50), '.'));
    text += want.back() + "\n";
  }
  return text;
}

// Fixed-length records of 100 bytes: pages hold a whole number of bytes that
// is not a multiple of 100, so records continue from one page into the next.
BufferRec* load_records(BufferRec* b, int n, Lines& want, std::string& text) {
  // The record length is set on the buffer before its text is loaded, and the records carry no
  // newline. Each is padded to 100 bytes with one letter: record 0 with 'a', record 27 with 'b'.
  b->record_len = 100;
  for (int i = 0; i < n; ++i) {
    std::string r = "record " + std::to_string(i);
    r.resize(100, static_cast<char>('a' + i % 26));
    want.push_back(r);
    text += r;
  }
  return b;
}

class CursorTest : public StoreTest {
 protected:
  BufferRec* records(int n, Lines& want) {
    std::string text;
    // A fresh buffer gets the fixed record length first, and the concatenated records are then
    // loaded into that same buffer.
    BufferRec* b = load_records(new_buffer(), n, want, text);
    return load(text, {}, nullptr, b);
  }
};

TEST_F(CursorTest, MovesStopAtTheEnds) {
  BufferRec* b = load("one\ntwo\n");
  PosRecord p{};
  ASSERT_EQ(0, pos_first_line(ts(), &p, b));
  EXPECT_EQ(1, p.line);
  ASSERT_EQ(0, pos_prev_line(ts(), &p, b));  // onto the top-of-file line
  EXPECT_EQ(0, p.line);
  EXPECT_EQ(0, p.index);
  EXPECT_EQ(ERR_TOP_OF_FILE, pos_prev_line(ts(), &p, b));
  EXPECT_EQ(0, p.line);
  ASSERT_EQ(0, pos_last_line(ts(), &p, b));
  PosRecord before = p;
  // A failed step past the last line leaves the position unchanged, which pos_same_place confirms
  // against the copy taken before.
  EXPECT_EQ(ERR_BOTTOM_OF_FILE, pos_next_line(ts(), &p, b));
  EXPECT_TRUE(pos_same_place(&before, &p));
  EXPECT_EQ(2, p.line);
}

TEST_F(CursorTest, GotoLinePastTheEndStopsOnTheLastLine) {
  Lines want;
  BufferRec* b = load(numbered_text(3000, want));
  PosRecord p{};
  // Going past the end reports ERR_BOTTOM_OF_FILE but still leaves p on the last line, 3000.
  EXPECT_EQ(ERR_BOTTOM_OF_FILE, pos_goto_line(ts(), 5000, &p, b));
  EXPECT_EQ(3000, p.line);
  EXPECT_EQ(want.back(), line_get_string(ts(), &p, b));
  ASSERT_EQ(0, pos_goto_line(ts(), 0, &p, b));
  EXPECT_EQ(0, p.index);
  EXPECT_EQ(b->first_block, p.block);
  int32_t total = 0;
  // With no position given, the count covers the whole buffer and excludes the top-of-file line.
  ASSERT_EQ(0, pos_count_lines(ts(), nullptr, b, total));
  EXPECT_EQ(3000, total);
}

TEST_F(CursorTest, LineNumbersAreKnownOnlyWhereCounted) {
  Lines want;
  BufferRec* b = load(numbered_text(5000, want));
  PosRecord p{};
  p.buffer = b;
  // Jumping to the last line does not count the blocks above it, so the line stays -1 until
  // pos_line_number is asked to count.
  ASSERT_EQ(0, pos_last_line(ts(), &p, b));
  EXPECT_EQ(-1, p.line) << "blocks above are not counted yet";
  ASSERT_EQ(0, pos_line_number(ts(), &p, b, 1));
  EXPECT_EQ(5000, p.line);
  EXPECT_EQ(want.back(), line_get_string(ts(), &p, b));
}

// Counted a slice at a time (a page's bytes each), the lines above the last
// line give the number a whole count gives; a line inserted above between
// slices is in the number, and a file another program changed meanwhile
// ends the count with the read error instead of a number.
TEST_F(CursorTest, CountingAboveInSlicesGivesTheWholeCountsNumber) {
  enum class Between { Nothing, InsertAbove, FileChanged };
  const struct {
    const char* what;
    Between between;
  } cases[] = {{"left alone", Between::Nothing},
               {"a line inserted above", Between::InsertAbove},
               {"the file changed", Between::FileChanged}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lines want;
    // With 200000 lines, one page's worth of bytes per call cannot finish the count, so it must
    // take several slices.
    const std::string text = numbered_text(200000, want);
    BufferRec* b = load(text);
    const std::string path = dir_.file("f" + std::to_string(files_));
    PosRecord p{};
    p.buffer = b;
    ASSERT_EQ(0, pos_last_line(ts(), &p, b));
    ASSERT_EQ(-1, p.line);
    int32_t rc = 0;
    int slices = 0;
    // pos_count_above returns 1 while lines above are still uncounted and 0 when done. The change
    // for the case happens once, right after the second slice.
    while ((rc = pos_count_above(ts(), &p, b, store_page_size(ts().store))) == 1) {
      if (++slices != 2) continue;
      if (c.between == Between::InsertAbove) {
        PosRecord top{};
        top.buffer = b;
        ASSERT_EQ(0, pos_top(ts(), &top, b));
        // The new line goes in below the top-of-file line, so the last line's number becomes
        // 200001.
        ASSERT_EQ(0, line_insert_text(ts(), "new", 3, &top, b));
      } else if (c.between == Between::FileChanged) {
        std::string other = text;
        // Swapping each '.' for '\n' keeps the byte count but changes the lines. The later slices
        // then read bytes that differ, and the loop ends with ERR_READING_FILE.
        std::replace(other.begin(), other.end(), '.', '\n');
        write_file(path, other);
      }
    }
    EXPECT_GE(slices, 2) << "the count went in slices";
    if (c.between == Between::FileChanged) {
      EXPECT_EQ(ERR_READING_FILE, rc);
      continue;
    }
    ASSERT_EQ(0, rc);
    // The line is cleared to -1 so the number must come from the finished count; 0 as the last
    // argument asks for it without counting further.
    p.line = -1;
    ASSERT_EQ(0, pos_line_number(ts(), &p, b, 0));
    EXPECT_EQ(c.between == Between::InsertAbove ? 200001 : 200000, p.line) << "known without reading more";
    EXPECT_EQ(want.back(), line_get_string(ts(), &p, b));
    EXPECT_EQ("", store_check(ts().store, b));
  }
}

TEST_F(CursorTest, RecordsContinueAcrossPagesAndReadWhole) {
  Lines want;
  BufferRec* b = records(400, want);
  EXPECT_TRUE(same_lines(want, lines_forward(ts(), b)));
  EXPECT_TRUE(same_lines(want, lines_backward(ts(), b)));
  bool continued = false;
  // The blocks are walked through their next links until a negative index ends the chain. Each
  // page is fetched counted so its cont flag is set.
  for (int32_t k = b->first_block; k >= 0; k = store_block(ts().store, k).next) {
    Page* pg = nullptr;
    ASSERT_EQ(0, store_get_page_counted(ts(), pg, k, b));
    continued = continued || pg->cont;
  }
  EXPECT_TRUE(continued) << "the case needs a record split over two pages";
  EXPECT_EQ("", store_check(ts().store, b));
}

TEST_F(CursorTest, PointsRoundTripIncludingEmptyRecords) {
  Lines want;
  BufferRec* b = records(300, want);
  PosRecord p{};
  ASSERT_EQ(0, pos_goto_line(ts(), 5, &p, b));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(0, line_insert_text(ts(), "", 0, &p, b));  // three empty records
  want.insert(want.begin() + 5, 3, "");
  EXPECT_TRUE(same_lines(want, lines_forward(ts(), b)));
  for (int32_t n = 1; n <= static_cast<int32_t>(want.size()); ++n) {
    PosRecord q{};
    ASSERT_EQ(0, pos_goto_line(ts(), n, &q, b));
    int64_t point = 0;
    int32_t zero = 0;
    ASSERT_EQ(0, pos_get_point(ts(), point, zero, &q));
    EXPECT_EQ(100LL * (n <= 5 ? n - 1 : (n <= 8 ? 5 : n - 4)), point) << n;
    if (n >= 6 && n <= 9) {
      EXPECT_EQ(n - 6, zero) << n;
    }
    PosRecord r{};
    r.buffer = b;
    ASSERT_EQ(0, pos_goto_point(ts(), &r, point, zero));
    EXPECT_TRUE(pos_same_place(&q, &r)) << n;
    EXPECT_EQ(n, r.line);
  }
  PosRecord r{};
  r.buffer = b;
  // A point beyond the end fails with ERR_INVALID_POINT but still leaves r on the last line.
  EXPECT_EQ(ERR_INVALID_POINT, pos_goto_point(ts(), &r, 1 << 30, 0));
  EXPECT_EQ(want.back(), line_get_string(ts(), &r, b)) << "an invalid point goes to the last line";
}

TEST_F(CursorTest, SeekOffsetFindsTheLineHoldingAByte) {
  BufferRec* b = load("ab\ncdef\n\nxyz\n");
  PosRecord p{};
  p.buffer = b;
  struct {
    int64_t off;
    const char* line;
  } cases[] = {{0, "ab"}, {2, "ab"}, {3, "cdef"}, {7, "cdef"}, {8, ""}, {9, "xyz"}, {12, "xyz"}};
  for (auto& c : cases) {
    ASSERT_EQ(0, pos_seek_offset(ts(), &p, c.off)) << c.off;
    EXPECT_EQ(c.line, line_get_string(ts(), &p, b)) << c.off;
  }
  EXPECT_EQ(ERR_INVALID_POINT, pos_seek_offset(ts(), &p, 13));
  EXPECT_EQ(ERR_INVALID_POINT, pos_seek_offset(ts(), &p, -2));
}

TEST_F(CursorTest, PositionsCompareByBaseThenIndex) {
  Lines want;
  BufferRec* b = load(numbered_text(3000, want));
  PosRecord a{}, c{};
  ASSERT_EQ(0, pos_goto_line(ts(), 1, &a, b));
  ASSERT_EQ(0, pos_goto_line(ts(), 3, &c, b));
  EXPECT_LT(pos_compare(&a, &c), 0);
  EXPECT_GT(pos_compare(&c, &a), 0);
  EXPECT_EQ(0, pos_compare(&a, &a));
  ASSERT_EQ(0, pos_goto_line(ts(), 2900, &c, b));
  EXPECT_NE(a.block, c.block);
  EXPECT_LT(pos_compare(&a, &c), 0);
}

TEST_F(CursorTest, PageIteratorVisitsEveryLineInBothDirections) {
  Lines want;
  BufferRec* b = load(numbered_text(2500, want));
  Lines fwd;
  PosRecord p{};
  ASSERT_EQ(0, pos_first_line(ts(), &p, b));
  PageIter it{};
  // page_iter_advance stays within the current page; page_iter_next_page moves to the next page in
  // the chosen direction and returns nonzero when none is left.
  ASSERT_EQ(0, page_iter_init(ts(), it, 1, &p, b));
  for (;;) {
    const uint8_t* t = nullptr;
    int32_t len = page_iter_line(ts(), it, t, &p, b);
    ASSERT_GE(len, 0);
    fwd.emplace_back(reinterpret_cast<const char*>(t), static_cast<size_t>(len));
    if (page_iter_advance(it)) continue;
    if (page_iter_next_page(ts(), it, &p, b) != 0) break;
  }
  EXPECT_TRUE(same_lines(want, fwd));
  Lines bwd;
  ASSERT_EQ(0, pos_last_line(ts(), &p, b));
  ASSERT_EQ(0, page_iter_init(ts(), it, -1, &p, b));
  for (;;) {
    const uint8_t* t = nullptr;
    int32_t len = page_iter_line(ts(), it, t, &p, b);
    ASSERT_GE(len, 0);
    // Backward lines arrive last-first, so each is put at the front. The walk ends on the empty
    // top-of-file line, which is dropped before the comparison.
    bwd.insert(bwd.begin(), std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(len)));
    if (page_iter_advance(it)) continue;
    if (page_iter_next_page(ts(), it, &p, b) != 0) break;
  }
  ASSERT_FALSE(bwd.empty());
  EXPECT_EQ("", bwd.front()) << "backwards the walk ends on the top-of-file line";
  bwd.erase(bwd.begin());
  EXPECT_TRUE(same_lines(want, bwd));
}

TEST_F(CursorTest, ReplacingAContinuedRecordKeepsLineNumbersBelow) {
  Lines want;
  BufferRec* b = records(300, want);
  // Find a record that continues into the next page.
  PosRecord p{};
  ASSERT_EQ(0, pos_first_line(ts(), &p, b));
  int32_t line = 0;
  for (;;) {
    Page* pg = nullptr;
    ASSERT_EQ(0, store_get_page_counted(ts(), pg, p.block, b));
    // The negated index is compared with nlines - 1, so this stops on the last line of a page
    // whose cont flag is set: the record that runs on into the next page.
    if (pg->cont && -p.index == static_cast<int>(pg->nlines) - 1) {
      line = p.line;
      break;
    }
    ASSERT_EQ(0, pos_next_line(ts(), &p, b));
  }
  PosRecord below{};
  ASSERT_EQ(0, pos_goto_line(ts(), line + 2, &below, b));
  // Linking below to the buffer lets the replace update it. The test then expects its line number
  // to stay line + 2 and its place to match a fresh goto.
  below.kind[0] = 1;
  pos_link_to_buffer(&below, b);
  std::string t = "short now";
  ASSERT_EQ(0, line_replace_text(ts(), t.data(), static_cast<int32_t>(t.size()), &p, b));
  // want is 0-based and line numbers are 1-based, so line's text sits at line - 1 and the text of
  // line + 2 at line + 1.
  want[static_cast<size_t>(line - 1)] = t;
  EXPECT_TRUE(same_lines(want, lines_forward(ts(), b)));
  EXPECT_EQ(line + 2, below.line);
  EXPECT_EQ(want[static_cast<size_t>(line + 1)], line_get_string(ts(), &below, b));
  PosRecord check{};
  ASSERT_EQ(0, pos_goto_line(ts(), line + 2, &check, b));
  EXPECT_TRUE(pos_same_place(&check, &below));
  EXPECT_EQ("", store_check(ts().store, b));
  // below was linked above, so it is unlinked before it goes out of scope.
  pos_unlink_from_buffer(&below);
}

}  // namespace

namespace {

// Pages of very short lines overflow their line table when first counted and
// split; a position found before the count must look again.
TEST_F(CursorTest, PagesSplitWhenCountedAreFollowed) {
  Lines want;
  std::string text;
  // Lines of one to three digits put many lines on each page, which overflows a page's line table
  // on its first count.
  for (int i = 0; i < 5000; ++i) {
    want.push_back(std::to_string(i % 1000));
    text += want.back() + "\n";
  }
  BufferRec* b = load(text);
  PosRecord p{};
  p.buffer = b;
  ASSERT_EQ(0, pos_last_line(ts(), &p, b));  // the last block is split by its first count
  EXPECT_EQ(want.back(), line_get_string(ts(), &p, b));
  ASSERT_EQ(0, line_insert_text(ts(), "end", 3, &p, b));
  want.push_back("end");
  // A second buffer, c, is loaded from the original text so that its pages are still uncounted and
  // it lacks the "end" line added to b.
  BufferRec* c = load(text);
  PosRecord q{};
  q.buffer = c;
  // size - 1 is the final newline, so size - 2 is inside "999", the original last line. That line
  // is want[size - 2] because "end" was appended to want.
  int64_t off = static_cast<int64_t>(text.size()) - 2;  // inside the last line of a page not yet counted
  ASSERT_EQ(0, pos_seek_offset(ts(), &q, off));
  EXPECT_EQ(want[want.size() - 2], line_get_string(ts(), &q, c));
  EXPECT_TRUE(same_lines(want, lines_forward(ts(), b)));
  EXPECT_EQ("", store_check(ts().store, b));
}

}  // namespace
