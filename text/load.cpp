// Loading: the lazy block chain, reading a block from its source file,
// counting a page's lines, whole-file reads and tab expansion.
//
// Counting keeps lines at most 1024 bytes: a longer line is cut and the rest
// starts a new line. A page that ends inside a line would continue into the
// next page; when that page is still unread its file range simply starts
// earlier instead, so the line is read whole with it. Only pages read out of
// order keep a continued line, and one that would pass 1024 bytes is cut
// there rather than joined (nothing is lost).

#include "text/load.h"

#include <emmintrin.h>
#include <immintrin.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_io.h"
#include "text/source_check.h"
#include "text/source_stream.h"
#include "text/store_edit.h"
#include "text/text_state.h"
#include "text/ui_port.h"

namespace {

// Fixed-length records are counted as soon as they are read.
bool R_counted_at_once(const BufferRec* buf) { return buf->record_len > 0; }

constexpr uint8_t kCtrlZ = 26;
constexpr int kEolScanBytes = 1025;
constexpr int kTabWidth = 8;

int64_t tof_fill_len(const BufferRec* b) { return b->record_len ? b->record_len : 1; }

// A block never read from its file: only its range may still move. A block
// read before keeps its count when its clean page is dropped, and its range
// is final from then on: lines were counted (and continued) across it.
bool unread_source(TextState& ts, int32_t b) {
  const BlockEntry& e = store_block(ts.store, b);
  return !(e.count & kCountInMemory) && store_loc_is_source(e.loc) && (e.count & kCountLinesMask) == kCountUnknown;
}

int64_t read_fully(FileIo& io, int fd, uint8_t* dst, int64_t n, int64_t off) {
  int64_t got = 0;
  while (got < n) {
    long r = io.pread(fd, dst + got, static_cast<size_t>(n - got), off + got);
    if (r <= 0) break;
    got += r;
  }
  return got;
}

constexpr int64_t kReadAheadBytes = 256 << 10;

using ReadAhead = SourceReadAhead;

bool same_stamp(const FileStamp& a, const FileStamp& b) {
  return a.known && b.known && a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtime_ns == b.mtime_ns;
}

// The end of the chunk holding the byte before at, or the file's end in the
// last chunk.
int64_t chunk_end(int64_t at, int64_t size) {
  const int64_t e = (at + kSourceSumChunk - 1) / kSourceSumChunk * kSourceSumChunk;
  return e > size && at <= size ? size : e;
}

// n bytes of the source at off into dst; the number read, or -1 when the
// file changed (and, read or not, nothing of it may be used). A writer
// stamps the file before it puts bytes in, so a stamp still unchanged after
// the read proves that the bytes are the loaded file's.
int64_t read_source(TextState& ts, BufferRec* buf, uint8_t* dst, int64_t n, int64_t off) {
  ReadAhead& ra = ts.load.read_ahead;
  if (!same_stamp(ra.stamp, buf->source_stamp)) {
    ra = ReadAhead{};
    ra.stamp = buf->source_stamp;
  }
  const int64_t size = ra.stamp.known ? static_cast<int64_t>(ra.stamp.size) : -1;
  // In order: from the end of the last page read, or a little before it when
  // counting that page gave its last line to this one.
  if (ra.stamp.known && off <= ra.expect && off >= ra.expect - kMaxLineBytes && n <= kReadAheadBytes) {
    if (off < ra.off || off + n > ra.off + ra.len) {
      // From a chunk's start, so that chunks are seen whole for their sums.
      const int64_t want = kReadAheadBytes + 2 * kSourceSumChunk;
      ra.data.resize(static_cast<size_t>(want));
      ra.off = off - off % kSourceSumChunk;
      ra.len = read_fully(ts.io, buf->source_fd, ra.data.data(), want, ra.off);
      if (store_source_check(ts, buf) != 0 ||
          store_source_verify(ts, buf, ra.data.data(), ra.len, ra.off, false) != 0) {
        ra = ReadAhead{};
        return -1;
      }
    }
    if (off >= ra.off && off + n <= ra.off + ra.len) {
      std::memcpy(dst, ra.data.data() + (off - ra.off), static_cast<size_t>(n));
      ra.expect = off + n;
      // The chunks this page touches get their sums, read whole from the
      // chunk read ahead.
      const int64_t lo = std::max<int64_t>({off - off % kSourceSumChunk, ra.off, ra.recorded});
      int64_t hi = chunk_end(off + n, size);
      if (hi > ra.off + ra.len) hi = (off + n) - (off + n) % kSourceSumChunk;
      if (hi > lo) {
        if (store_source_verify(ts, buf, ra.data.data() + (lo - ra.off), hi - lo, lo) != 0) {
          ra = ReadAhead{};
          return -1;
        }
        ra.recorded = hi;
      }
      return n;
    }
  }
  if (!ra.stamp.known) {
    const int64_t got = read_fully(ts.io, buf->source_fd, dst, n, off);
    if (store_source_check(ts, buf) != 0) return -1;
    ra.expect = -1;
    return got;
  }
  // Alone: the whole chunks around the page are read, so that each gets (or
  // is checked against) its sum.
  const int64_t lo = off - off % kSourceSumChunk;
  const int64_t hi = std::max(chunk_end(off + n, size), off + n);
  ra.alone.resize(static_cast<size_t>(hi - lo));
  const int64_t all = read_fully(ts.io, buf->source_fd, ra.alone.data(), hi - lo, lo);
  if (store_source_check(ts, buf) != 0 || store_source_verify(ts, buf, ra.alone.data(), all, lo) != 0) return -1;
  const int64_t got = std::clamp<int64_t>(all - (off - lo), 0, n);
  std::memcpy(dst, ra.alone.data() + (off - lo), static_cast<size_t>(got));
  ra.expect = off + got;
  ra.recorded = lo + all;
  return got;
}

}  // namespace

bool store_source_read_ahead(TextState& ts, int32_t block, const BufferRec* buf) {
  const ReadAhead& ra = ts.load.read_ahead;
  const BlockEntry& e = store_block(ts.store, block);
  if (buf->source_changed || !store_loc_is_source(e.loc) || !same_stamp(ra.stamp, buf->source_stamp)) return false;
  const int64_t off = store_loc_source_offset(e.loc);
  return off <= ra.expect && off >= ra.expect - kMaxLineBytes && off >= ra.off && off + e.bytes <= ra.off + ra.len;
}

namespace {

void detect_eol(BufferRec* buf, const uint8_t* t, int64_t n) {
  if (n > kEolScanBytes) n = kEolScanBytes;
  for (int64_t i = 0; i < n; ++i) {
    if (t[i] == '\n') {
      buf->eol[0] = buf->eol[1] = '\n';
      return;
    }
    if (t[i] == '\r') {
      bool lf = i + 1 < n && t[i + 1] == '\n';
      buf->eol[0] = '\r';
      buf->eol[1] = lf ? '\n' : '\r';
      return;
    }
  }
}

void fill_tof(uint8_t* t, const BufferRec* buf) { std::memset(t, buf->eol[1], static_cast<size_t>(tof_fill_len(buf))); }

void add_entry(TextState& ts, Page* p, uint32_t n, int64_t len) {
  LineEntry* e = page_entry(ts.store, p, static_cast<int>(n));
  e->flags = 0;
  e->length = static_cast<uint16_t>(len);
}

int64_t fixed_block_bytes(TextState& ts, int32_t r) {
  int64_t room = store_alloc_size(ts.store) - 28 - store_page_size(ts.store) / 40 - 4;
  int64_t n = room * r / (r + 4);
  return n < r ? r : n;
}

// Text of one page from pos on moves to a fresh block after `block`; the new
// page is in memory and uncounted. Both keep their file ranges when the page
// came from the source file, so neither ever needs writing while clean.
int32_t split_rest(TextState& ts, int32_t block, int64_t pos, int64_t bytes, BufferRec* buf) {
  int32_t next = store_block(ts.store, block).next;
  int32_t nb = store_new_block(ts, -1, next, block);
  if (nb < 0) return nb;
  if (next >= 0) store_block(ts.store, next).prev = nb;
  store_block(ts.store, block).next = nb;
  Page* src = store_block(ts.store, block).page;
  Page* dst = store_block(ts.store, nb).page;
  std::memcpy(dst->text, src->text + pos, static_cast<size_t>(bytes - pos));
  store_block(ts.store, nb).bytes = static_cast<uint32_t>(bytes - pos);
  store_block(ts.store, nb).count = kCountInMemory | kCountUnknown;
  if (store_loc_is_source(src->loc)) {
    int64_t lead = block == buf->first_block ? tof_fill_len(buf) : 0;
    dst->loc = store_loc_source(store_loc_source_offset(src->loc) + pos - lead);
  } else {
    src->loc = kLocNone;  // a slot's image no longer matches: written afresh on eviction
    src->dirty = 1;
    dst->dirty = 1;
  }
  return 0;
}

// The common case of counting, 64 bytes at a time: every line that ends with
// an end of line (over-long ones cut at 1024), while the table has room.
// Leaves pos at the first byte not yet in a line; the careful loop below
// takes over from there (the table split, the last line, Ctrl-Z).
bool have_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

// Bit i set where q[i] equals the byte of v, for 64 bytes.
__attribute__((target("avx2"))) inline uint64_t eq_mask64_avx2(const uint8_t* q, __m256i v) {
  const auto lo = static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q)), v)));
  const auto hi = static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32)), v)));
  return static_cast<uint64_t>(hi) << 32 | lo;
}

// Adds the lines ending in one 64-byte step the careful way: over-long ones
// cut at the limit, stopping when the table is full (false).
inline bool add_step_lines(uint64_t mask, int64_t base, int64_t max_n, LineEntry*& e, uint32_t& n, int64_t& pos,
                           bool* truncated) {
  while (mask) {
    int64_t end = base + __builtin_ctzll(mask) + 1;
    mask &= mask - 1;
    int64_t len = end - pos;
    while (len > 0) {
      if (static_cast<int64_t>(n) + 1 > max_n) return false;  // the table is full: split there
      int64_t piece = len > kMaxLineBytes ? kMaxLineBytes : len;
      if (piece < len) *truncated = true;
      e->flags = 0;
      e->length = static_cast<uint16_t>(piece);
      --e;
      ++n;
      pos += piece;
      len -= piece;
    }
  }
  return true;
}

// The same with 32-byte compares, and the lines of a step written without a
// branch per line while the table has room to spare and the step's first
// line (the only one that can be long) is within the limit.
__attribute__((target("avx2,popcnt,lzcnt,bmi"))) void count_terminated_lines_avx2(const StoreState& s, Page* page,
                                                                                  const uint8_t* t, int64_t bytes,
                                                                                  uint8_t eol2, uint32_t& n_out,
                                                                                  int64_t& pos_out, bool* truncated) {
  const int64_t max_n = (static_cast<int64_t>(store_image_size(s)) - 8 - bytes) / 4;
  const __m256i needle = _mm256_set1_epi8(static_cast<char>(eol2));
  // Kept in registers: the table's stores could otherwise alias them.
  int64_t n = n_out, pos = pos_out;
  LineEntry* e = page_entry(s, page, static_cast<int>(n));
  // One entry: flags 0 and the length, as one 32-bit store.
  auto put = [](LineEntry* at, int64_t len) {
    const uint32_t v = static_cast<uint32_t>(len) << 16;
    std::memcpy(at, &v, sizeof v);
  };
  for (int64_t base = pos; base < bytes; base += 64) {
    uint64_t mask = eq_mask64_avx2(t + base, needle);
    if (bytes - base < 64) mask &= (uint64_t{1} << (bytes - base)) - 1;
    if (!mask) continue;
    const int cnt = static_cast<int>(_mm_popcnt_u64(mask));
    if (n + cnt + 4 <= max_n && base + static_cast<int64_t>(_tzcnt_u64(mask)) + 1 - pos <= kMaxLineBytes) [[likely]] {
      // Four entries always (those past cnt are free table space, written
      // over later), then the rest of a step of many short lines. The ends
      // are found from the mask alone, so the four do not wait on each other.
      const uint64_t m1 = _blsr_u64(mask), m2 = _blsr_u64(m1), m3 = _blsr_u64(m2);
      const int64_t e0 = base + static_cast<int64_t>(_tzcnt_u64(mask)) + 1;
      const int64_t e1 = base + static_cast<int64_t>(_tzcnt_u64(m1)) + 1;
      const int64_t e2 = base + static_cast<int64_t>(_tzcnt_u64(m2)) + 1;
      const int64_t e3 = base + static_cast<int64_t>(_tzcnt_u64(m3)) + 1;
      put(e, e0 - pos);
      put(e - 1, e1 - e0);
      put(e - 2, e2 - e1);
      put(e - 3, e3 - e2);
      if (cnt > 4) [[unlikely]] {
        int64_t prev = e3;
        uint64_t m = _blsr_u64(m3);
        for (int i = 4; i < cnt; ++i) {
          const int64_t end = base + static_cast<int64_t>(_tzcnt_u64(m)) + 1;
          put(e - i, end - prev);
          prev = end;
          m = _blsr_u64(m);
        }
      }
      e -= cnt;
      n += cnt;
      pos = base + 64 - static_cast<int64_t>(_lzcnt_u64(mask));
      continue;
    }
    uint32_t n32 = static_cast<uint32_t>(n);
    const bool room = add_step_lines(mask, base, max_n, e, n32, pos, truncated);
    n = n32;
    if (!room) break;
  }
  n_out = static_cast<uint32_t>(n);
  pos_out = pos;
}

void count_terminated_lines(const StoreState& s, Page* page, const uint8_t* t, int64_t bytes, uint8_t eol2, uint32_t& n,
                            int64_t& pos, bool* truncated, ScanWidth width = ScanWidth::Widest) {
  if (width == ScanWidth::Widest && have_avx2()) {
    count_terminated_lines_avx2(s, page, t, bytes, eol2, n, pos, truncated);
    return;
  }
  const int64_t max_n = (static_cast<int64_t>(store_image_size(s)) - 8 - bytes) / 4;
  const __m128i needle = _mm_set1_epi8(static_cast<char>(eol2));
  LineEntry* e = page_entry(s, page, static_cast<int>(n));
  for (int64_t base = pos; base < bytes; base += 64) {
    // The image has room past the text, so a whole 64-byte load stays inside it.
    uint64_t m0 = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + base)), needle)));
    uint64_t m1 = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + base + 16)), needle)));
    uint64_t m2 = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + base + 32)), needle)));
    uint64_t m3 = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t + base + 48)), needle)));
    uint64_t mask = m0 | m1 << 16 | m2 << 32 | m3 << 48;
    if (bytes - base < 64) mask &= (uint64_t{1} << (bytes - base)) - 1;
    if (!add_step_lines(mask, base, max_n, e, n, pos, truncated)) return;
  }
}

// Counts one page; sets *rest_block when the table filled the page and the
// remaining text went to a new block that must be counted in turn.
int32_t count_one(TextState& ts, Page* page, int32_t block, BufferRec* buf, int32_t* rest_block, bool* truncated) {
  StoreLoadState& ls = store_load_state(ts.store);
  *rest_block = -1;
  const int64_t bytes = store_block(ts.store, block).bytes;
  const bool was_slot = page->loc >= 0;
  const int64_t image = store_image_size(ts.store);
  uint8_t* t = page->text;
  uint32_t n = 0;
  int64_t pos = 0;
  uint32_t cont = 0;
  bool ended = false;
  const int32_t R = buf->record_len;
  int64_t first_rec = R;
  if (R > 0 && block != buf->first_block && store_loc_is_source(page->loc)) {
    int64_t phase = store_loc_source_offset(page->loc) % R;
    if (phase) first_rec = R - phase;
  }
  if (R == 0 && ls.ctrlz_mode != 2 && bytes + 64 <= image - 8)
    count_terminated_lines(ts.store, page, t, bytes, buf->eol[1], n, pos, truncated);
  while (pos < bytes) {
    if (8 + bytes + 4 * static_cast<int64_t>(n + 1) > image) {  // the table meets the text
      const int32_t nb = store_block(ts.store, block).next;
      const int64_t rest = bytes - pos;
      if (R == 0 && !ls.raw && nb >= 0 && unread_source(ts, nb) && rest < kMaxLineBytes &&
          !std::memchr(t + pos, buf->eol[1], static_cast<size_t>(rest))) {
        // Only the start of a line is left: a block of that alone would
        // continue into the next one unchecked, so the next block's file
        // range takes it and the line is counted whole there.
        BlockEntry& ne = store_block(ts.store, nb);
        ne.loc = store_loc_source(store_loc_source_offset(ne.loc) - rest);
        ne.bytes += static_cast<uint32_t>(rest);
        break;
      }
      int32_t rc = split_rest(ts, block, pos, bytes, buf);
      if (rc) return rc;
      *rest_block = store_block(ts.store, block).next;
      break;
    }
    int64_t rem = bytes - pos;
    int64_t len;
    if (R > 0) {
      int64_t want = n == 0 ? first_rec : R;
      len = rem < want ? rem : want;
      if (len < want) cont = 1;
    } else {
      int64_t lim = rem < kMaxLineBytes ? rem : kMaxLineBytes;
      const uint8_t* e = static_cast<const uint8_t*>(std::memchr(t + pos, buf->eol[1], static_cast<size_t>(lim)));
      int64_t upto = e ? (e - (t + pos)) + 1 : lim;
      if (ls.ctrlz_mode == 2) {
        const uint8_t* z = static_cast<const uint8_t*>(std::memchr(t + pos, kCtrlZ, static_cast<size_t>(upto)));
        if (z) {
          int64_t zl = z - (t + pos);
          if (zl > 0) add_entry(ts, page, n++, zl);
          pos += zl;
          ls.ctrlz_mode = 1;
          ls.ctrlz_block = block;
          ended = true;
          break;
        }
      }
      if (e) {
        len = upto;
      } else if (rem >= kMaxLineBytes) {  // a full-length piece is a line of its own
        len = kMaxLineBytes;
        if (rem > kMaxLineBytes) *truncated = true;
      } else {
        len = rem;
        cont = 1;
      }
    }
    add_entry(ts, page, n++, len);
    pos += len;
  }
  int32_t next = store_block(ts.store, block).next;
  if (ls.raw || next < 0 || ended) cont = 0;
  int64_t join_tail = 0;  // > 0: the last line may join the next page's first part
  if (cont && R == 0 && *rest_block < 0 && n >= 2) {
    int64_t tail = page_entry(ts.store, page, static_cast<int>(n - 1))->length;
    if (unread_source(ts, next)) {
      BlockEntry& ne = store_block(ts.store, next);
      // The next block is unread: let its file range start at this line instead.
      ne.loc = store_loc_source(store_loc_source_offset(ne.loc) - tail);
      ne.bytes += static_cast<uint32_t>(tail);
      --n;
      pos -= tail;
      cont = 0;
    } else {
      join_tail = tail;
    }
  }
  page->nlines = n;
  page->cont = cont;
  if (pos != bytes) {
    if (ended) buf->bytes -= bytes - pos;  // the text after a Ctrl-Z is not used
    store_block(ts.store, block).bytes = static_cast<uint32_t>(pos);
  }
  store_block(ts.store, block).count = kCountInMemory | (n - cont);
  if (was_slot) page->dirty = 1;
  if (join_tail > 0) {
    // Join only when the whole line keeps within the limit; the decision
    // depends on the text alone, so a page read again is counted the same.
    // Counting the next page may split it and push this one out of memory:
    // this one is complete first and fetched again after.
    Page* np = nullptr;
    int32_t rc = store_get_page_counted(ts, np, next, buf);
    if (rc) return rc;
    if (join_tail + page_entry(ts.store, np, 0)->length > kMaxLineBytes) {
      *truncated = true;
      rc = store_get_page_counted(ts, page, block, buf);
      if (rc) return rc;
      if (page->cont) {
        page->cont = 0;
        store_block(ts.store, block).count = kCountInMemory | page->nlines;
      }
    }
  }
  return 0;
}

}  // namespace

void page_table_in_steps(const StoreState& s, Page* page, int64_t bytes, uint8_t eol2, uint32_t& n, int64_t& pos,
                         bool* truncated, ScanWidth width) {
  count_terminated_lines(s, page, page->text, bytes, eol2, n, pos, truncated, width);
}

int64_t store_lazy_block_bytes(TextState& ts, const BufferRec* buf) {
  return buf->record_len ? fixed_block_bytes(ts, buf->record_len) : store_page_size(ts.store);
}

int32_t page_count_lines(TextState& ts, Page* page, int32_t block, BufferRec* buf) {
  bool truncated = false;
  int32_t b = block;
  for (;;) {
    int32_t rest = -1;
    int32_t rc = count_one(ts, page, b, buf, &rest, &truncated);
    if (rc) return rc;
    if (rest < 0) break;
    b = rest;
    page = store_block(ts.store, b).page;
  }
  if (truncated) buf->long_pieces = 1;
  if (truncated && !store_load_state(ts.store).raw) buf->load_cut_lines = 1;
  if (truncated && !buf->trunc_reported && !store_load_state(ts.store).raw) {
    buf->trunc_reported = 1;
    ui_show_error(ts, ERR_LINES_TRUNCATED);
  }
  return 0;
}

namespace {

// Moves the last r bytes of unread block p's file range to the start of b's.
void shift_range(TextState& ts, int32_t p, int32_t b, int64_t r) {
  if (r <= 0) return;
  store_block(ts.store, p).bytes -= static_cast<uint32_t>(r);
  BlockEntry& e = store_block(ts.store, b);
  e.loc = store_loc_source(store_loc_source_offset(e.loc) - r);
  e.bytes += static_cast<uint32_t>(r);
}

// Bytes at the end of unread block p that belong to a line piece going on in
// the next block: after the last end of line, modulo the line limit; -1 when
// p's range holds no end of line at all.
int64_t open_piece(TextState& ts, int32_t p, BufferRec* buf, std::string& scratch) {
  int64_t lead = p == buf->first_block ? tof_fill_len(buf) : 0;
  int64_t len = store_block(ts.store, p).bytes - lead;
  int64_t off = store_loc_source_offset(store_block(ts.store, p).loc);
  int64_t want = len < kMaxLineBytes ? len : kMaxLineBytes;  // most lines end near the end
  for (;;) {
    scratch.resize(static_cast<size_t>(want));
    auto* t = reinterpret_cast<uint8_t*>(scratch.data());
    if (read_fully(ts.io, buf->source_fd, t, want, off + len - want) != want ||
        store_source_verify(ts, buf, t, want, off + len - want, false) != 0)
      return 0;
    const void* e = ::memrchr(t, buf->eol[1], static_cast<size_t>(want));
    if (e)
      return (static_cast<const uint8_t*>(e) - t + 1 == want)
                 ? 0
                 : (want - (static_cast<const uint8_t*>(e) - t + 1)) % kMaxLineBytes;
    if (want == len) return lead ? len % kMaxLineBytes : -1;  // the first block starts a line
    want = len;
  }
}

// Before block b is read from its file: make its range start where a line,
// or a piece of an over-long line, starts, so that a page never ends inside
// a line whatever order pages are read in. Usually only the previous block's
// last bytes are looked at; a run of blocks without any end of line is walked
// back to the block where the pieces start, at most kAlignWalk blocks: in a
// longer run (a binary file) pieces simply restart at that block's start.
constexpr int kAlignWalk = 4;

int32_t align_block_start(TextState& ts, int32_t b, BufferRec* buf) {
  std::vector<int32_t> run;  // blocks whose start is not known yet, newest first
  std::string scratch;
  int32_t cur = b;
  for (;;) {
    int32_t p = store_block(ts.store, cur).prev;
    if (p < 0) break;
    if (!unread_source(ts, p)) {
      if ((store_block(ts.store, p).count & kCountLinesMask) == kCountUnknown) {
        Page* pg = nullptr;  // counting it moves an open piece into cur while cur is unread
        int32_t rc = store_get_page_counted(ts, pg, p, buf);
        if (rc) return rc;
      }
      break;
    }
    int64_t r = open_piece(ts, p, buf, scratch);
    if (r >= 0) {
      shift_range(ts, p, cur, r);
      break;
    }
    run.push_back(cur);
    cur = p;
    if (static_cast<int>(run.size()) >= kAlignWalk) break;
  }
  // cur's start is known; walk forward through blocks made of one long piece.
  while (!run.empty()) {
    int32_t next = run.back();
    run.pop_back();
    int64_t lead = cur == buf->first_block ? tof_fill_len(buf) : 0;
    shift_range(ts, cur, next, (store_block(ts.store, cur).bytes - lead) % kMaxLineBytes);
    cur = next;
  }
  return 0;
}

}  // namespace

ErrorResult store_read_source_page(TextState& ts, int32_t block, BufferRec* buf) {
  StoreLoadState& ls0 = store_load_state(ts.store);
  const uint32_t counted_before = store_block(ts.store, block).count & kCountLinesMask;
  if (counted_before == kCountUnknown && block != buf->first_block && buf->record_len == 0 && !ls0.raw &&
      ls0.ctrlz_mode != 2) {
    int32_t rc = align_block_start(ts, block, buf);
    if (rc) return rc;
  }
  int64_t off = store_loc_source_offset(store_block(ts.store, block).loc);
  int64_t n = store_block(ts.store, block).bytes;
  int32_t err = 0;
  Page* p = store_new_page(ts, &err);
  if (!p) return err;
  int64_t lead = block == buf->first_block ? tof_fill_len(buf) : 0;
  int64_t got = buf->source_fd >= 0 ? read_source(ts, buf, p->text + lead, n - lead, off) : 0;
  if (got < 0 || (got < 1 && n - lead > 0)) {
    store_release_page(ts.store, p);
    return ERR_READING_FILE;
  }
  StoreLoadState& ls = store_load_state(ts.store);
  if (ls.detect_eol) {
    if (buf->record_len == 0) detect_eol(buf, p->text + lead, got);
    ls.detect_eol = 0;
  }
  if (lead) fill_tof(p->text, buf);
  BlockEntry& e = store_block(ts.store, block);
  if (lead + got != n) {  // the file is shorter than when it was opened
    buf->bytes -= n - (lead + got);
    e.bytes = static_cast<uint32_t>(lead + got);
  }
  p->owner = block;
  p->loc = buf->no_reread ? kLocNone : store_loc_source(off);
  p->dirty = 0;
  p->counted_before = lead + got == n ? counted_before : kCountUnknown;
  e.count = kCountUnknown;
  store_adopt_page(ts.store, p, block);
  if (R_counted_at_once(buf)) return page_count_lines(ts, p, block, buf);
  return 0;
}

namespace {

void release(TextState& ts, BufferRec* buf) {
  store_free_blocks(ts, buf->first_block);
  buf->first_block = -1;
  buf->bytes = 0;
}

// A buffer without a file: the top-of-file line and one empty line.
int32_t make_new_text(TextState& ts, BufferRec* buf, bool with_empty_line) {
  int32_t b = store_new_block(ts, -1, -1, -1);
  if (b < 0) return b;
  buf->first_block = b;
  Page* p = store_block(ts.store, b).page;
  int64_t tof = tof_fill_len(buf);
  fill_tof(p->text, buf);
  add_entry(ts, p, 0, tof);
  int64_t total = tof;
  uint32_t n = 1;
  if (with_empty_line) {
    int64_t el = 0;
    if (!buf->record_len) {
      el = buf->eol[0] == buf->eol[1] ? 1 : 2;
      p->text[tof] = buf->eol[0];
      p->text[tof + el - 1] = buf->eol[1];
    }
    add_entry(ts, p, n++, el);
    total += el;
  }
  p->nlines = n;
  p->dirty = 1;
  store_block(ts.store, b).bytes = static_cast<uint32_t>(total);
  store_block(ts.store, b).count = kCountInMemory | n;
  buf->bytes = total - tof;
  return 0;
}

int32_t build_lazy_chain(TextState& ts, BufferRec* buf, int64_t size) {
  if (size == 0) return make_new_text(ts, buf, false);
  const int64_t tof = tof_fill_len(buf);
  const int64_t per = store_lazy_block_bytes(ts, buf);
  const int64_t n = (size + tof + per - 1) / per;
  if (n > INT32_MAX) return ERR_NOT_ENOUGH_MEMORY;
  int32_t first = -1;
  int32_t rc = store_new_chain(ts.store, static_cast<int32_t>(n), &first, size, tof, per);
  if (rc) return rc;
  buf->first_block = first;
  buf->bytes = size;  // the top-of-file line is in the first block but not in the count
  return 0;
}

// Appends a line (raw bytes, end of line included) after pos.
int32_t append_raw(TextState& ts, PosRecord* pos, BufferRec* buf, const uint8_t* t, int64_t n) {
  return line_insert_raw(ts, t, static_cast<int32_t>(n), pos, buf);
}

int32_t load_expanding(TextState& ts, BufferRec* buf, int64_t size, bool detect) {
  int32_t rc = make_new_text(ts, buf, false);
  if (rc) return rc;
  PosRecord at{};
  pos_top(ts, &at, buf);
  const int64_t chunk = store_page_size(ts.store);
  std::string scratch(static_cast<size_t>(chunk), '\0');
  uint8_t line[kMaxLineBytes + kTabWidth];
  int64_t len = 0, col = 0;
  bool first = true, truncated = false;
  int64_t off = 0;
  while (off < size) {
    int64_t n = chunk < size - off ? chunk : size - off;
    auto* s = reinterpret_cast<uint8_t*>(scratch.data());
    int64_t got = read_fully(ts.io, buf->source_fd, s, n, off);
    if (got < 1 || store_source_verify(ts, buf, s, got, off) != 0) return ERR_READING_FILE;
    if (first) {
      if (detect) detect_eol(buf, s, got);
      first = false;
    }
    off += got;
    for (int64_t i = 0; i < got; ++i) {
      uint8_t c = s[i];
      if (c == kCtrlZ) {  // the text ends here: its last line gets an end of line like any other
        store_load_state(ts.store).ctrlz_mode = 1;
        off = size;
        break;
      }
      if (c == '\t') {
        int64_t stop = col + kTabWidth - col % kTabWidth;
        if (stop > kMaxLineBytes - 1) {
          rc = append_raw(ts, &at, buf, line, len);
          if (rc) return rc;
          len = col = 0;
          truncated = true;
          stop = kTabWidth;
        }
        while (col < stop) line[len++] = ' ', ++col;
      } else {
        line[len++] = c;
        ++col;
      }
      if (c == buf->eol[1] || len >= kMaxLineBytes - 1) {
        if (c != buf->eol[1]) truncated = true;
        rc = append_raw(ts, &at, buf, line, len);
        if (rc) return rc;
        len = col = 0;
      }
    }
  }
  if (len > 0) {
    rc = append_raw(ts, &at, buf, line, len);
    if (rc) return rc;
  }
  if (truncated) buf->load_cut_lines = buf->long_pieces = 1;
  if (truncated && !buf->trunc_reported) {
    buf->trunc_reported = 1;
    ui_show_error(ts, ERR_LINES_TRUNCATED);
  }
  buf->no_reread = 1;
  buf->modified = 0;  // loading is no change
  ::close(buf->source_fd);
  buf->source_fd = -1;
  return 0;
}

// Adds the end of line a file's last line lacks, leaving the buffer
// unmodified and every byte of the file in place. A last line with no room
// left for it (a piece that the line limit cut) stays as it is, and the end
// of line follows as a line of its own: what the file with its end of line
// would load as. A lone first byte of a two-byte end of line at the very end
// only gets the second byte.
int32_t supply_final_eol(TextState& ts, BufferRec* buf) {
  PosRecord q{};
  q.buffer = buf;
  int32_t rc = pos_last_line(ts, &q, buf);
  if (rc) return rc;
  if (q.line <= 0 && q.index == 0 && q.block == buf->first_block) return 0;  // only the top-of-file line
  int64_t end = 0;
  int32_t last_block = -1;
  buf_end_info(ts.store, buf, end, last_block);
  uint8_t last = 0;
  if (end < 1 || buf_read_bytes_at(ts, &last, 1, end - 1, buf) != 1) return ERR_READING_FILE;
  if (last == buf->eol[1]) return 0;  // it has one
  buf->load_fixed_end = 1;
  const uint8_t* t = nullptr;
  LineInfo info;
  int32_t len = line_get_ptr(ts, t, &q, buf, &info);
  if (len < 0) return len;
  const int32_t raw = info.raw;
  const bool two = buf->eol[0] != buf->eol[1];
  uint8_t suffix[2] = {buf->eol[0], buf->eol[1]};
  int32_t add = two ? 2 : 1;
  const uint8_t* add_bytes = two ? suffix : suffix + 1;
  if (two && last == buf->eol[0]) {  // the lone first byte stays and takes the second
    add = 1;
    add_bytes = suffix + 1;
  }
  uint8_t saved = buf->modified;
  if (raw + add <= kMaxLineBytes) {
    uint8_t text[kMaxLineBytes];
    if (len > 0) std::memcpy(text, t, static_cast<size_t>(len));
    rc = line_replace_text(ts, text, len, &q, buf);  // strip_eol took off a lone first byte: it comes back
  } else {
    rc = line_insert_raw(ts, add_bytes, add, &q, buf);
  }
  buf->modified = saved;
  return rc;
}

// After a Ctrl-Z ended the text: the chain ends with the block it was found
// in (counting may have split the page it was read into, so that block can
// lie after the one being read), or with the block before when the Ctrl-Z
// was its first byte. The last block never continues.
int32_t end_chain_at_ctrlz(TextState& ts, BufferRec* buf, int32_t read) {
  int32_t last = store_load_state(ts.store).ctrlz_block >= 0 ? store_load_state(ts.store).ctrlz_block : read;
  store_free_blocks(ts, store_block(ts.store, last).next);
  store_block(ts.store, last).next = -1;
  if (store_block(ts.store, last).bytes == 0 && last != buf->first_block) {
    int32_t prev = store_block(ts.store, last).prev;
    store_free_block(ts, last);
    store_block(ts.store, prev).next = -1;
    last = prev;
  }
  Page* p = nullptr;
  int32_t rc = store_get_page_counted(ts, p, last, buf);
  if (rc) return rc;
  p = store_block(ts.store, last).page;
  if (p->cont) {
    p->cont = 0;
    store_block(ts.store, last).count = kCountInMemory | p->nlines;
    p->dirty = 1;
  }
  return 0;
}

}  // namespace

ErrorResult store_read_all(TextState& ts, BufferRec* buf, bool count) {
  buf->no_reread = 1;
  int32_t rc = 0;
  for (int32_t b = buf->first_block; b >= 0; b = store_block(ts.store, b).next) {
    Page* p = nullptr;
    rc = count ? store_get_page_counted(ts, p, b, buf) : store_get_page(ts, p, b, buf);
    if (rc) break;
    p = store_block(ts.store, b).page;
    if (store_loc_is_source(p->loc)) p->loc = kLocNone;
    if (store_load_state(ts.store).ctrlz_mode == 1) {
      rc = end_chain_at_ctrlz(ts, buf, b);
      break;
    }
  }
  int64_t end = 0;
  int32_t last = -1;
  buf_end_info(ts.store, buf, end, last);
  buf->bytes = end;
  if (buf->source_fd >= 0) {
    if (buf->keep_open & 0x80000000)
      buf->keep_open = static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(buf->source_fd));
    else
      ::close(buf->source_fd);
    buf->source_fd = -1;
  }
  return rc;
}

ErrorResult store_detach_source(TextState& ts, BufferRec* buf) {
  if (buf->source_fd < 0) return 0;
  buf->no_reread = 1;
  for (int32_t b = buf->first_block; b >= 0; b = store_block(ts.store, b).next) {
    Page* p = nullptr;
    int32_t rc = store_get_page_counted(ts, p, b, buf);
    if (rc) return rc;
    p = store_block(ts.store, b).page;
    if (store_loc_is_source(p->loc)) p->loc = kLocNone;
  }
  ::close(buf->source_fd);
  buf->source_fd = -1;
  return 0;
}

ErrorResult store_load_file(TextState& ts, PosRecord* pos, BufferRec* buf, const StoreLoadOptions& opt) {
  store_source_opened(ts, buf);
  StoreLoadState& ls = store_load_state(ts.store);
  const bool raw = opt.mode == 2;
  int32_t undo = buf->undo_enable;
  buf->undo_enable = 0;
  buf->modified = 0;
  buf->backup_state = 1;
  buf->trunc_reported = raw ? 1 : 0;
  buf->load_cut_lines = buf->load_fixed_end = buf->long_pieces = buf->empty_file = 0;
  buf->no_reread = 0;
  const bool ctrlz = opt.ctrlz_stop && !raw;
  const bool expand = buf->expand_tabs_load && !raw && buf->record_len == 0;
  ls = StoreLoadState{};
  int32_t rc = 0;
  bool fix_last = false;
  pos->buffer = buf;
  if (buf->source_fd < 0) {
    rc = make_new_text(ts, buf, true);
    // The position starts on the one empty line, never unplaced: typing
    // into a new buffer works from the first key.
    if (!rc) rc = pos_first_line(ts, pos, buf);
  } else {
    buf->load_state = 1;
    if (!opt.eol_given) buf->eol[0] = buf->eol[1] = '\n';
    off_t size = ts.io.seek(buf->source_fd, 0, SEEK_END);
    if (size < 0) rc = ERR_READING_FILE;
    uint8_t tail[3] = {0, 0, 0};
    int64_t tn = size < 3 ? size : 3;
    if (!rc && tn > 0 && read_fully(ts.io, buf->source_fd, tail, tn, size - tn) != tn) rc = ERR_READING_FILE;
    if (!rc && tn > 0 && buf->record_len == 0 && tail[tn - 1] == kCtrlZ && !raw) {
      --size;
      --tn;
    }
    if (!rc) {
      if (expand) {
        rc = load_expanding(ts, buf, size, !opt.eol_given);
      } else {
        rc = build_lazy_chain(ts, buf, size);
        // Raw text must never be counted again as records: read it all now.
        if (!rc && (opt.whole || ctrlz || raw) && size > 0) {
          ls.ctrlz_mode = ctrlz ? 2 : 0;
          ls.detect_eol = buf->record_len == 0 && !opt.eol_given;
          ls.raw = raw;
          rc = store_read_all(ts, buf, opt.mode == 1 || ctrlz || raw);
        }
      }
    }
    // An empty file takes typing as a new buffer does: the cursor needs a
    // line to stand on. A save writes it as the empty file it was.
    if (!rc && size == 0 && !raw) {
      release(ts, buf);
      rc = make_new_text(ts, buf, true);
      buf->empty_file = 1;
    }
    if (!rc) {
      ls.detect_eol = buf->record_len == 0 && !opt.eol_given && !expand && !opt.whole && !ctrlz;
      rc = pos_first_line(ts, pos, buf);
      ls.detect_eol = 0;
      // Only now is the end-of-line convention known.
      if (!rc && size > 0 && !raw && buf->record_len == 0)
        fix_last = tn == 0 || tail[tn - 1] != buf->eol[1] || ls.ctrlz_mode == 1;
      if (ls.ctrlz_mode == 1) buf->load_fixed_end = 1;
    }
  }
  if (!rc) {
    if (raw && buf->record_len == 0) {
      buf->record_len = 1;  // lines keep their end-of-line bytes as data from now on
    } else if (fix_last) {
      rc = supply_final_eol(ts, buf);
      if (!rc) rc = pos_first_line(ts, pos, buf);
    }
  }
  ls = StoreLoadState{};
  if (rc) {
    release(ts, buf);
    if (buf->source_fd >= 0) ::close(buf->source_fd);
    buf->source_fd = -1;
    buf->undo_enable = undo;
    return rc;
  }
  pos->row = pos->line;
  buf->modified_at_checkpoint = buf->modified;
  buf->undo_enable = undo;
  return 0;
}

// ---- unread text straight from the source file ----

namespace {

bool only_in_source(TextState& ts, int32_t b, const BufferRec* buf) {
  const BlockEntry& e = store_block(ts.store, b);
  return b != buf->first_block && !(e.count & kCountInMemory) && store_loc_is_source(e.loc) &&
         !store_block_lost(ts, buf, b);
}

constexpr int64_t kCountChunk = 1 << 20;

}  // namespace

// One copy for processors with a population-count instruction, one without
// (g++ only: clang's clones do not link in the sanitized fuzz builds).
#if defined(__clang__)
#define ZVX_POPCNT_CLONES
#else
#define ZVX_POPCNT_CLONES __attribute__((target_clones("popcnt", "default")))
#endif
namespace {

// line_scan with 32-byte compares, for processors that have them: counting
// the lines of a large file is mostly this loop.
__attribute__((target("avx2,popcnt,lzcnt,bmi"))) void line_scan_avx2(LineScan& sc, const uint8_t* t, int64_t from,
                                                                     int64_t to, uint8_t eol) {
  const __m256i needle = _mm256_set1_epi8(static_cast<char>(eol));
  const __m256i blank = _mm256_set1_epi8(' ');
  uint64_t carry = from > 0 && t[from - 1] == ' ';
  for (int64_t base = from; base < to; base += 64) {
    uint64_t mask = eq_mask64_avx2(t + base, needle);
    if (to - base < 64) mask &= (uint64_t{1} << (to - base)) - 1;
    if (sc.want_blanks) {
      const uint64_t sp = eq_mask64_avx2(t + base, blank);
      if (mask & (sp << 1 | carry)) sc.blank_end = true;
      carry = sp >> 63;
    }
    if (!mask) continue;
    if (base + __builtin_ctzll(mask) + 1 - sc.line_start > kMaxLineBytes) sc.over_limit = true;
    sc.eols += __builtin_popcountll(mask);
    sc.line_start = base + 64 - __builtin_clzll(mask);
  }
}

bool have_avx512() {
  static const bool yes = __builtin_cpu_supports("avx512bw");
  return yes;
}

// Counting, 512 bytes a step: a line within the limit leaves at most 1023
// bytes between two ends of line, so a step that holds an end and starts
// near enough to the last line start cannot hold an over-long line; only the
// others go 64 bytes at a time with the check. Blanks before an end of line
// are looked for only when asked (Blanks).
template <bool Blanks>
__attribute__((target("avx512bw,avx512f,popcnt,lzcnt,bmi"))) void line_count_avx512(LineScan& sc, const uint8_t* t,
                                                                                    int64_t from, int64_t to,
                                                                                    uint8_t eol) {
  const __m512i needle = _mm512_set1_epi8(static_cast<char>(eol));
  const __m512i blank = _mm512_set1_epi8(' ');
  constexpr int64_t kStep = 512;
  static_assert(2 * kStep <= kMaxLineBytes + 1);
  uint64_t carry = from > 0 && t[from - 1] == ' ';  // a blank right before the first byte
  uint64_t blank_ends = 0;
  int64_t base = from;
  for (; to - base >= kStep; base += kStep) {
    uint64_t m[8];
    uint64_t any = 0;
    for (int i = 0; i < 8; ++i) {
      m[i] = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(t + base + 64 * i), needle));
      any |= m[i];
      if constexpr (Blanks) {
        const uint64_t sp = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(t + base + 64 * i), blank));
        blank_ends |= m[i] & (sp << 1 | carry);
        carry = sp >> 63;
      }
    }
    if (any && sc.line_start + kMaxLineBytes >= base + kStep) {
      int64_t n = 0;
      for (int i = 0; i < 8; ++i) n += _mm_popcnt_u64(m[i]);
      sc.eols += n;
      int last = 7;
      while (!m[last]) --last;
      sc.line_start = base + 64 * last + 64 - __builtin_clzll(m[last]);
      continue;
    }
    for (int i = 0; i < 8; ++i) {
      if (!m[i]) continue;
      const int64_t at = base + 64 * i;
      if (at + __builtin_ctzll(m[i]) + 1 - sc.line_start > kMaxLineBytes) sc.over_limit = true;
      sc.eols += _mm_popcnt_u64(m[i]);
      sc.line_start = at + 64 - __builtin_clzll(m[i]);
    }
  }
  for (; base < to; base += 64) {
    uint64_t mask = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(t + base), needle));
    if (to - base < 64) mask &= (uint64_t{1} << (to - base)) - 1;
    if constexpr (Blanks) {
      const uint64_t sp = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(_mm512_loadu_si512(t + base), blank));
      blank_ends |= mask & (sp << 1 | carry);
      carry = sp >> 63;
    }
    if (!mask) continue;
    if (base + __builtin_ctzll(mask) + 1 - sc.line_start > kMaxLineBytes) sc.over_limit = true;
    sc.eols += _mm_popcnt_u64(mask);
    sc.line_start = base + 64 - __builtin_clzll(mask);
  }
  if (blank_ends) sc.blank_end = true;
}

}  // namespace

ZVX_POPCNT_CLONES void line_scan(LineScan& sc, const uint8_t* t, int64_t from, int64_t to, uint8_t eol,
                                 ScanWidth width) {
  if (width == ScanWidth::Widest && have_avx512()) {
    if (sc.want_blanks)
      line_count_avx512<true>(sc, t, from, to, eol);
    else
      line_count_avx512<false>(sc, t, from, to, eol);
    return;
  }
  if (width == ScanWidth::Widest && have_avx2()) {
    line_scan_avx2(sc, t, from, to, eol);
    return;
  }
  const __m128i needle = _mm_set1_epi8(static_cast<char>(eol));
  const __m128i blank = _mm_set1_epi8(' ');
  uint64_t carry = from > 0 && t[from - 1] == ' ';  // a blank right before the first byte
  auto mask64 = [&](const uint8_t* q, __m128i v) {
    uint64_t m = 0;
    for (int i = 0; i < 4; ++i)
      m |= static_cast<uint64_t>(static_cast<uint32_t>(
               _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16 * i)), v))))
           << (16 * i);
    return m;
  };
  for (int64_t base = from; base < to; base += 64) {
    uint64_t mask = mask64(t + base, needle);
    if (to - base < 64) mask &= (uint64_t{1} << (to - base)) - 1;
    if (sc.want_blanks) {
      const uint64_t sp = mask64(t + base, blank);
      if (mask & (sp << 1 | carry)) sc.blank_end = true;
      carry = sp >> 63;
    }
    if (!mask) continue;
    // Lines inside one 64-byte step are short: only the first can be long.
    if (base + __builtin_ctzll(mask) + 1 - sc.line_start > kMaxLineBytes) sc.over_limit = true;
    sc.eols += __builtin_popcountll(mask);
    sc.line_start = base + 64 - __builtin_clzll(mask);
  }
}

bool store_unread_source(TextState& ts, int32_t b) { return unread_source(ts, b); }

void store_shift_to_next(TextState& ts, int32_t b, int64_t r) { shift_range(ts, b, store_block(ts.store, b).next, r); }

bool store_source_run(TextState& ts, int32_t b, const BufferRec* buf, int64_t max_bytes, SourceRun& run) {
  if (b < 0 || buf->source_fd < 0 || buf->no_reread || !only_in_source(ts, b, buf)) return false;
  run.first = run.last = b;
  run.file_off = store_loc_source_offset(store_block(ts.store, b).loc);
  run.bytes = store_block(ts.store, b).bytes;
  for (int32_t x = store_block(ts.store, b).next; x >= 0 && only_in_source(ts, x, buf);
       x = store_block(ts.store, x).next) {
    const BlockEntry& e = store_block(ts.store, x);
    if (store_loc_source_offset(e.loc) != run.file_off + run.bytes || run.bytes + e.bytes > max_bytes) break;
    run.last = x;
    run.bytes += e.bytes;
  }
  return true;
}

int32_t store_read_source_bytes(TextState& ts, BufferRec* buf, uint8_t* dst, int64_t n, int64_t off) {
  buf->load_state = 1;
  if (int32_t rc = store_source_check(ts, buf)) return rc;
  const bool whole = read_fully(ts.io, buf->source_fd, dst, n, off) == n;
  // Checked again: the file may have changed while it was read.
  if (int32_t rc = store_source_check(ts, buf)) return rc;
  if (int32_t rc = whole ? store_source_verify(ts, buf, dst, n, off, false) : 0) return rc;
  return whole ? 0 : ERR_READING_FILE;
}

namespace {

// Counts unread blocks from b (its predecessor counted) whose bytes lie in
// s, the run read from run.file_off, exactly as reading them would.
int32_t count_from_bytes(TextState& ts, int32_t b, BufferRec* buf, const SourceRun& run, const uint8_t* s) {
  const StoreLoadState& ls = store_load_state(ts.store);
  if (buf->record_len || ls.raw || ls.ctrlz_mode == 2 || ls.detect_eol || !unread_source(ts, b)) return 0;
  const int32_t p = store_block(ts.store, b).prev;
  if (p < 0 || (store_block(ts.store, p).count & kCountLinesMask) == kCountUnknown)
    return 0;  // b's start may still move
  const int64_t image = store_image_size(ts.store);
  const int64_t run_end = run.file_off + run.bytes;
  int32_t done = 0;
  const int32_t end = store_block(ts.store, run.last).next;
  for (int32_t cur = b; cur != end && unread_source(ts, cur);) {
    BlockEntry& e = store_block(ts.store, cur);
    const int64_t at = store_loc_source_offset(e.loc) - run.file_off;
    const int64_t len = e.bytes;
    if (at < 0 || run.file_off + at + len > run_end) break;  // moved out of what was read
    LineScan sc;
    sc.line_start = at;
    // Whether a blank ends a line is seen for a save (kBlockNoBlankEnd),
    // with one-byte ends of line only.
    sc.want_blanks = buf->eol[0] == buf->eol[1];
    line_scan(sc, s, at, at + len, buf->eol[1]);
    if (sc.over_limit) break;
    const int64_t eols = sc.eols, tail = at + len - sc.line_start;
    // The byte before the run was not read, but the block starts a line:
    // its predecessor is counted, so it ends with an end of line.
    const bool no_blank_end = sc.want_blanks && !sc.blank_end;
    if (tail >= kMaxLineBytes || 8 + len + 4 * (eols + (tail > 0) + 1) > image) break;  // counting would split the page
    const int32_t next = e.next;
    int64_t lines = eols;
    if (tail > 0) {
      if (next < 0) {
        lines = eols + 1;  // the last line, without an end of line
      } else if (eols > 0 && unread_source(ts, next)) {
        shift_range(ts, cur, next, tail);  // the next block takes the line's start, as counting does
      } else {
        break;
      }
    }
    store_block(ts.store, cur).count = static_cast<uint32_t>(lines);
    store_block(ts.store, cur).flags = no_blank_end ? kBlockNoBlankEnd : 0;
    ++done;
    cur = next;
  }
  return done;
}

}  // namespace

int32_t store_count_unread(TextState& ts, int32_t b, BufferRec* buf, SourceStream* stream) {
  const StoreLoadState& ls = store_load_state(ts.store);
  if (buf->record_len || ls.raw || ls.ctrlz_mode == 2 || ls.detect_eol || !unread_source(ts, b)) return 0;
  const int32_t p = store_block(ts.store, b).prev;
  if (p < 0 || (store_block(ts.store, p).count & kCountLinesMask) == kCountUnknown)
    return 0;  // b's start may still move
  SourceRun run;
  if (!store_source_run(ts, b, buf, kCountChunk, run)) return 0;
  if (stream) {
    // The blocks that lie whole in the window read ahead.
    int64_t avail = 0;
    const uint8_t* s = stream->get(buf, run.file_off, store_block(ts.store, b).bytes, avail);
    if (s && store_source_run(ts, b, buf, avail, run)) return count_from_bytes(ts, b, buf, run, s);
  }
  std::vector<uint8_t>& s = ts.load.count_scan;
  if (s.size() < static_cast<size_t>(run.bytes + 64)) s.resize(static_cast<size_t>(run.bytes + 64));
  if (store_read_source_bytes(ts, buf, s.data(), run.bytes, run.file_off) != 0) return 0;  // a read reports it
  return count_from_bytes(ts, b, buf, run, s.data());
}

int32_t store_count_read(TextState& ts, BufferRec* buf, const SourceRun& run, const uint8_t* bytes) {
  return count_from_bytes(ts, run.first, buf, run, bytes);
}
