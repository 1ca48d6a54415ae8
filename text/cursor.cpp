// Moves of positions over lines and pages, line numbers, points, line text.
//
// Lines are reached through the per-block line counts without touching pages
// where possible; pages are fetched counted (store_get_page_counted), so the
// first touch of a lazily loaded block reads and counts it.

#include "text/cursor.h"

#include <algorithm>
#include <cstring>

#include "text/load.h"
#include "text/source_stream.h"
#include "text/store_edit.h"
#include "text/text_state.h"
#include "text/ui_port.h"

namespace {

// The top-of-file line is one record long for fixed-length records and one end-of-line byte
// otherwise; the first block's base is minus this length, so the file's first byte is at point 0.
// With record_len 80 the base is -80.
int64_t tof_len(const BufferRec* b) { return b->record_len ? b->record_len : 1; }

int32_t counted(TextState& ts, Page*& p, int32_t b, BufferRec* buf) { return store_get_page_counted(ts, p, b, buf); }

// Makes block b's line count known: from the file's bytes while it is
// unread, without a page; otherwise by reading and counting its page. A
// walk over many blocks passes its stream, which reads the file ahead.
int32_t count_block(TextState& ts, int32_t b, BufferRec* buf, SourceStream* stream = nullptr) {
  // A positive result means the line count came from the file's bytes and no page was needed; 0
  // means the block has to be read and counted as a page.
  int32_t rc = store_count_unread(ts, b, buf, stream);
  if (rc > 0) return 0;
  if (rc < 0) return rc;
  Page* p = nullptr;
  return counted(ts, p, b, buf);
}

// Sets only the place; the caller keeps or sets pos->line itself. Index is the negated entry
// number within the page, offset is the byte within the page text, and base is the block's first
// point.
void place(PosRecord* pos, int32_t block, int32_t offset, int32_t index, int64_t base) {
  pos->block = block;
  pos->offset = offset;
  pos->index = index;
  pos->base = base;
}

// The counted page of b's predecessor, looked up again when counting it split
// it (which changes b's previous link). pb = -1 when b is first.
int32_t pred_page(TextState& ts, Page*& q, int32_t& pb, int32_t b, BufferRec* buf) {
  // The loop repeats because counting the predecessor may split it, so that b's previous link now
  // names a new block; the loop ends only when the link is unchanged after the count.
  for (;;) {
    pb = store_block(ts.store, b).prev;
    if (pb < 0) return 0;
    int32_t rc = counted(ts, q, pb, buf);
    if (rc) return rc;
    if (store_block(ts.store, b).prev == pb) return 0;
  }
}

// Moves to the first line that starts after block b. pos is changed only by place, so on
// ERR_BOTTOM_OF_FILE it stays where it was. cont says the line at the end of the current page goes
// on into the next block.
int32_t next_block(TextState& ts, PosRecord* pos, BufferRec* buf, uint32_t cont) {
  int32_t b = pos->block;
  int64_t base = pos->base;
  for (;;) {
    int32_t nb = store_block(ts.store, b).next;
    if (nb < 0) return ERR_BOTTOM_OF_FILE;
    int64_t nbase = base + store_block(ts.store, b).bytes;
    Page* q = nullptr;
    int32_t rc = counted(ts, q, nb, buf);
    if (rc) return rc;
    // Nothing continues, so the next line is entry 0 of the next block.
    if (!cont) {
      place(pos, nb, 0, 0, nbase);
      break;
    }
    // Entry 0 is the tail of the continued line, so the next line starts at entry 1. A page with a
    // single entry holds only part of that line, and the walk goes on with that page's own cont
    // flag.
    if (q->nlines >= 2) {
      place(pos, nb, page_entry(ts.store, q, 0)->length, -1, nbase);
      break;
    }
    cont = q->cont;  // the page holds only the continued part
    b = nb;
    base = nbase;
  }
  // A line of -1 means unknown and is left that way.
  if (pos->line >= 0) ++pos->line;
  return 0;
}

// Fixed-length records carry no end-of-line bytes. Otherwise the last byte is dropped when it
// equals eol[1], and the byte before it when it equals eol[0] and the two bytes differ, so a
// one-byte end of line is stripped only once.
void strip_eol(const uint8_t* text, int32_t& len, const BufferRec* buf) {
  if (buf->record_len) return;
  if (len > 0 && text[len - 1] == buf->eol[1]) --len;
  if (buf->eol[0] != buf->eol[1] && len > 0 && text[len - 1] == buf->eol[0]) --len;
}

}  // namespace

// ---- ring ----

void pos_link_to_buffer(PosRecord* pos, BufferRec* buf) {
  // Inserts pos just before the head, which makes it the last member of the circular ring; in an
  // empty ring pos is its own neighbour and becomes the head.
  pos->buffer = buf;
  PosRecord* h = buf->pos_ring;
  if (!h) {
    pos->buf_next = pos->buf_prev = pos;
    buf->pos_ring = pos;
    return;
  }
  pos->buf_next = h;
  pos->buf_prev = h->buf_prev;
  h->buf_prev->buf_next = pos;
  h->buf_prev = pos;
}

void pos_unlink_from_buffer(PosRecord* pos) {
  BufferRec* buf = pos->buffer;
  // pos is the only member. A null buf_next means it is in no ring, and then nothing is unlinked.
  if (pos->buf_next == pos) {
    if (buf && buf->pos_ring == pos) buf->pos_ring = nullptr;
  } else if (pos->buf_next) {
    pos->buf_prev->buf_next = pos->buf_next;
    pos->buf_next->buf_prev = pos->buf_prev;
    if (buf && buf->pos_ring == pos) buf->pos_ring = pos->buf_next;
  }
  // Clearing the links makes a second unlink do nothing.
  pos->buf_next = pos->buf_prev = nullptr;
}

// Walks the ring once from its head, so it costs one step per linked position.
bool pos_in_ring(const PosRecord* pos, const BufferRec* buf) {
  const PosRecord* h = buf->pos_ring;
  if (!h) return false;
  const PosRecord* q = h;
  do {
    if (q == pos) return true;
    q = q->buf_next;
  } while (q != h);
  return false;
}

// ---- moves ----

int32_t pos_top(TextState&, PosRecord* pos, BufferRec* buf) {
  pos->buffer = buf;
  place(pos, buf->first_block, 0, 0, -tof_len(buf));
  pos->line = 0;
  return 0;
}

// In an empty file there is no next line, and pos stays on the top-of-file line with result 0.
int32_t pos_first_line(TextState& ts, PosRecord* pos, BufferRec* buf) {
  pos_top(ts, pos, buf);
  int32_t rc = pos_next_line(ts, pos, buf);
  return rc == ERR_BOTTOM_OF_FILE ? 0 : rc;
}

// Finds where the last line that ends in block b starts; base is b's first point. With n entries,
// the last entry starts at the block's byte count minus its length and has index 1 - n.
int32_t pos_start_of_last_line(TextState& ts, PosRecord* pos, int32_t b, int64_t base, BufferRec* buf) {
  for (;;) {
    Page* q = nullptr;
    int32_t rc = counted(ts, q, b, buf);
    if (rc) return rc;
    int n = static_cast<int>(q->nlines);
    if (n >= 2) {
      place(pos, b, static_cast<int32_t>(store_block(ts.store, b).bytes) - page_entry(ts.store, q, n - 1)->length,
            1 - n, base);
      return 0;
    }
    int32_t pb = -1;
    Page* pq = nullptr;
    rc = pred_page(ts, pq, pb, b, buf);
    if (rc) return rc;
    // With no predecessor, or one that does not continue, the single entry starts its own line at
    // offset 0.
    if (pb < 0 || !pq->cont) {
      place(pos, b, 0, 0, base);
      return 0;
    }
    base -= store_block(ts.store, pb).bytes;  // the single line is a continued part: its line starts earlier
    b = pb;
  }
}

// Walks the next links to the last block, summing bases, then counts its page; counting may split
// that page, so the walk is repeated until the block really is last.
int32_t pos_last_line(TextState& ts, PosRecord* pos, BufferRec* buf) {
  if (buf->first_block < 0) return ERR_BOTTOM_OF_FILE;  // never loaded: no lines
  int64_t base = -tof_len(buf);
  int32_t b = buf->first_block;
  for (;;) {
    while (store_block(ts.store, b).next >= 0) {
      base += store_block(ts.store, b).bytes;
      b = store_block(ts.store, b).next;
    }
    Page* p = nullptr;
    int32_t rc = store_get_page_counted_at(ts, p, b, base, buf);
    if (rc) return rc;
    if (store_block(ts.store, b).next < 0) break;  // counting it split the page: the end moved on
  }
  pos->buffer = buf;
  int32_t rc = pos_start_of_last_line(ts, pos, b, base, buf);
  if (rc) return rc;
  // Unknown line, so pos_line_number works it out; in mode 0 it may leave it at -1.
  pos->line = -1;
  return pos_line_number(ts, pos, buf, 0);
}

int32_t pos_next_line(TextState& ts, PosRecord* pos, BufferRec* buf) {
  Page* p = nullptr;
  int32_t rc = counted(ts, p, pos->block, buf);
  if (rc) return rc;
  int k = -pos->index;
  // An entry that is not the page's last one is followed by another line start in the same page.
  if (k < static_cast<int>(p->nlines) - 1) {
    pos->offset += page_entry(ts.store, p, k)->length;
    --pos->index;
    if (pos->line >= 0) ++pos->line;
    return 0;
  }
  // The last entry of the page may go on into the next block; next_block handles that through the
  // page's cont flag.
  return next_block(ts, pos, buf, p->cont);
}

int32_t pos_prev_line(TextState& ts, PosRecord* pos, BufferRec* buf) {
  int k = -pos->index;
  // Entries 1 and above always start lines, so the previous entry k - 1 is a line start when k >
  // 1.
  if (k > 1) {
    Page* p = nullptr;
    int32_t rc = counted(ts, p, pos->block, buf);
    if (rc) return rc;
    ++pos->index;
    pos->offset -= page_entry(ts.store, p, k - 1)->length;
    if (pos->line > 0) --pos->line;
    return 0;
  }
  int32_t pb = -1;
  Page* q = nullptr;
  int32_t rc = pred_page(ts, q, pb, pos->block, buf);
  if (rc) return rc;
  // Entry 0 starts a line only when no predecessor continues into it.
  if (k == 1 && (pb < 0 || !q->cont)) {  // index 0 of this page starts a line
    pos->index = 0;
    pos->offset = 0;
  } else if (pb < 0) {
    pos->line = 0;
    return ERR_TOP_OF_FILE;
  } else {
    // The previous line is the last one that ends in the predecessor, which may have started even
    // earlier.
    rc = pos_start_of_last_line(ts, pos, pb, pos->base - store_block(ts.store, pb).bytes, buf);
    if (rc) return rc;
  }
  if (pos->line > 0) --pos->line;
  return 0;
}

// Uses block line counts to skip whole blocks. Unknown counts are made known through one stream
// that reads the file ahead. Only then does it step line by line within the block that was found.
int32_t pos_goto_line(TextState& ts, int32_t n, PosRecord* pos, BufferRec* buf) {
  if (buf->first_block < 0) return ERR_BOTTOM_OF_FILE;  // never loaded: no lines
  if (n < 0) n = 0;
  pos->buffer = buf;
  int64_t sum = 0, base = -tof_len(buf);
  int32_t b = buf->first_block;
  SourceStream stream(ts);
  for (;;) {
    if ((store_block(ts.store, b).count & kCountLinesMask) == kCountUnknown) {
      int32_t rc = count_block(ts, b, buf, &stream);
      if (rc) return rc;
    }
    int64_t cnt = store_block(ts.store, b).count & kCountLinesMask;
    if (sum + cnt >= n) break;
    // The target is past the end: pos goes to the last line, whose number is the total count minus
    // 1, and the result is ERR_BOTTOM_OF_FILE.
    if (store_block(ts.store, b).next < 0) {
      int32_t rc = pos_last_line(ts, pos, buf);
      if (rc) return rc;
      pos->line = static_cast<int32_t>(sum + cnt - 1);
      return ERR_BOTTOM_OF_FILE;
    }
    sum += cnt;
    base += store_block(ts.store, b).bytes;
    b = store_block(ts.store, b).next;
  }
  int32_t pb = -1;
  Page* q = nullptr;
  int32_t rc = pred_page(ts, q, pb, b, buf);
  if (rc) return rc;
  bool pred_cont = pb >= 0 && q->cont;
  Page* p = nullptr;
  rc = counted(ts, p, b, buf);
  if (rc) return rc;
  // Three cases pick the first line that starts in b. Entry 0 is used when nothing continues into
  // it. Entry 1 is used when entry 0 is a continued tail. A block holding only a tail falls back
  // to the start of the line it belongs to.
  if (!pred_cont) {
    place(pos, b, 0, 0, base);
    pos->line = static_cast<int32_t>(sum);
  } else if (p->nlines >= 2) {
    place(pos, b, page_entry(ts.store, p, 0)->length, -1, base);
    pos->line = static_cast<int32_t>(sum + 1);
  } else {
    rc = pos_start_of_last_line(ts, pos, pb, base - store_block(ts.store, pb).bytes, buf);
    if (rc) return rc;
    pos->line = static_cast<int32_t>(sum);
  }
  // Steps forward from that line to line n; an error stops here with pos on the line it had
  // reached.
  while (pos->line < n) {
    rc = pos_next_line(ts, pos, buf);
    if (rc) return rc;
  }
  return 0;
}

// Turns a point into a place: the block holding it, then the entry holding it, then the line's
// true start when that entry is a continued tail.
int32_t pos_seek_offset(TextState& ts, PosRecord* pos, int64_t offset) {
  BufferRec* buf = pos->buffer;
  if (buf->first_block < 0) return ERR_INVALID_POINT;
  int64_t base = -tof_len(buf);
  // Points before the top-of-file line's start are rejected.
  if (offset < base) return ERR_INVALID_POINT;
  int32_t b = buf->first_block;
  Page* p = nullptr;
  for (;;) {
    while (b >= 0 && offset >= base + store_block(ts.store, b).bytes) {
      base += store_block(ts.store, b).bytes;
      b = store_block(ts.store, b).next;
    }
    if (b < 0) return ERR_INVALID_POINT;
    int32_t rc = store_get_page_counted_at(ts, p, b, base, buf);
    if (rc) return rc;
    if (offset < base + store_block(ts.store, b).bytes) break;  // else counting moved the offset on
  }
  int32_t rc = 0;
  // With entries of lengths 10 and 20 and rel 15, the scan passes the first entry (o = 10, k = 1)
  // and stops, so pos gets offset 10 and index -1.
  int64_t o = 0, rel = offset - base;
  int k = 0, n = static_cast<int>(p->nlines);
  while (k < n && rel >= o + page_entry(ts.store, p, k)->length) o += page_entry(ts.store, p, k++)->length;
  if (k >= n) return ERR_INVALID_POINT;
  place(pos, b, static_cast<int32_t>(o), -k, base);
  // Entry 0 may be the tail of a line that began in the predecessor; then that line's start is
  // used.
  if (k == 0) {
    int32_t pb = -1;
    Page* q = nullptr;
    rc = pred_page(ts, q, pb, b, buf);
    if (rc) return rc;
    if (pb >= 0 && q->cont) {
      rc = pos_start_of_last_line(ts, pos, pb, base - store_block(ts.store, pb).bytes, buf);
      if (rc) return rc;
    }
  }
  pos->line = -1;
  return pos_line_number(ts, pos, buf, 0);
}

namespace {
// Raw length of the line's first part; 0 only for an empty record.
int32_t entry_length(TextState& ts, PosRecord* pos, BufferRec* buf, int32_t& len) {
  Page* p = nullptr;
  int32_t rc = counted(ts, p, pos->block, buf);
  if (rc) return rc;
  int k = -pos->index;
  len = page_entry(ts.store, p, k)->length;
  // The continued last entry gets one extra byte, so a tail that begins in the next block is not
  // taken for an empty record.
  if (k == static_cast<int>(p->nlines) - 1 && p->cont) len += 1;  // continues: not empty
  return 0;
}
}  // namespace

// A point alone can name several lines when empty records share it, so zero_lines counts the empty
// lines just before pos that start at the same point. A copy is walked, and pos itself does not
// move.
int32_t pos_get_point(TextState& ts, int64_t& point, int32_t& zero_lines, PosRecord* pos) {
  BufferRec* buf = pos->buffer;
  point = pos->base + pos->offset;
  zero_lines = 0;
  PosRecord q = *pos;
  q.line = -1;
  // The walk stops at the top, at a different point, or at a non-empty line.
  while (pos_prev_line(ts, &q, buf) == 0 && q.base + q.offset == point) {
    int32_t len = 0;
    int32_t rc = entry_length(ts, &q, buf, len);
    if (rc) return rc;
    if (len != 0) break;
    ++zero_lines;
  }
  return 0;
}

// The inverse of pos_get_point. It finds a line at the point and backs up to the first line
// starting there. It then steps forward zero_lines times while lines still start at that point.
int32_t pos_goto_point(TextState& ts, PosRecord* pos, int64_t point, int32_t zero_lines) {
  BufferRec* buf = pos->buffer;
  int64_t end = 0;
  int32_t last = -1;
  buf_end_info(ts.store, buf, end, last);
  int32_t rc = 0;
  // At or past the end, only the last line's start is accepted.
  if (point >= end) {
    rc = pos_last_line(ts, pos, buf);
    if (rc) return rc;
    if (pos->base + pos->offset != point) return ERR_INVALID_POINT;
  } else {
    rc = pos_seek_offset(ts, pos, point);
    if (rc) {
      // On a bad point pos is left on the last line, and the error is still returned.
      if (rc == ERR_INVALID_POINT) pos_last_line(ts, pos, buf);
      return rc;
    }
  }
  // Back to the first line that starts at the point (empty records come first).
  for (;;) {
    PosRecord q = *pos;
    if (pos_prev_line(ts, &q, buf) != 0 || q.base + q.offset != point) break;
    *pos = q;
  }
  for (int32_t i = 0; i < zero_lines; ++i) {
    PosRecord q = *pos;
    if (pos_next_line(ts, &q, buf) != 0 || q.base + q.offset != point) break;
    *pos = q;
  }
  pos->line = -1;
  return pos_line_number(ts, pos, buf, 0);
}

// Copies the place and line number only; the buffer and ring links of dst are kept.
void pos_copy_place(PosRecord* dst, const PosRecord* src) {
  dst->block = src->block;
  dst->offset = src->offset;
  dst->index = src->index;
  dst->base = src->base;
  dst->line = src->line;
}

// The base is not compared because the block number already fixes it.
bool pos_same_place(const PosRecord* a, const PosRecord* b) {
  return a->block == b->block && a->offset == b->offset && a->index == b->index;
}

// Orders by block base, then by entry: a more negative index is later. With a at index -3 and b at
// -1 the result is 2, so a is after b; the result is a difference, not only a sign.
int pos_compare(const PosRecord* a, const PosRecord* b) {
  if (a->base != b->base) return a->base < b->base ? -1 : 1;
  return b->index - a->index;
}

// Line = the summed counts of the blocks before pos's block minus its index. Mode 0 returns a
// known line at once. It gives up with -1 rather than read a block whose count is unknown and
// which is not in memory; any other mode counts such blocks.
int32_t pos_line_number(TextState& ts, PosRecord* pos, BufferRec* buf, int mode) {
  if (pos->line >= 0 && mode == 0) return 0;
  int64_t sum = 0;
  SourceStream stream(ts);
  for (int32_t b = buf->first_block; b >= 0 && b != pos->block; b = store_block(ts.store, b).next) {
    uint32_t c = store_block(ts.store, b).count;
    if ((c & kCountLinesMask) == kCountUnknown) {
      if (mode == 0 && !(c & kCountInMemory)) {
        pos->line = -1;
        return 0;
      }
      int32_t rc = count_block(ts, b, buf, &stream);
      if (rc) return rc;
    }
    sum += store_block(ts.store, b).count & kCountLinesMask;
  }
  pos->line = static_cast<int32_t>(sum - pos->index);
  return 0;
}

// For buffers with long pieces and no fixed records, the file line is the number of eol[1] bytes
// before pos. They are counted page by page up to pos's offset, because entries there do not match
// file lines one to one.
int32_t pos_file_line(TextState& ts, PosRecord* pos, BufferRec* buf, int mode, int32_t& line) {
  line = -1;
  int32_t rc = pos->line < 0 ? pos_line_number(ts, pos, buf, mode) : 0;
  if (rc || pos->line < 0) return rc;
  line = pos->line;
  // Otherwise the entry-based line number is the file line.
  if (!buf->long_pieces || buf->record_len) return 0;
  // The top-of-file line is one end-of-line byte, so the count starts at 0.
  int64_t n = 0;
  for (int32_t b = buf->first_block; b >= 0; b = store_block(ts.store, b).next) {
    const bool here = b == pos->block;
    if (!here && mode == 0 && !(store_block(ts.store, b).count & kCountInMemory)) {
      line = -1;
      return 0;
    }
    Page* p = nullptr;
    if ((rc = counted(ts, p, b, buf))) return rc;
    const int64_t len = here ? pos->offset : static_cast<int64_t>(store_block(ts.store, b).bytes);
    n += std::count(p->text, p->text + len, buf->eol[1]);
    if (here) break;
  }
  line = static_cast<int32_t>(n);
  return 0;
}

// Counts unknown blocks above pos a slice at a time: 1 means the byte budget was spent with more
// to count, 0 means all are known, and negative is an error.
int32_t pos_count_above(TextState& ts, const PosRecord* pos, BufferRec* buf, int64_t budget) {
  int64_t done = 0;
  // From the first block each time: an edit between slices may have changed
  // the chain, and the counts it keeps are right.
  for (int32_t b = buf->first_block; b >= 0 && b != pos->block; b = store_block(ts.store, b).next) {
    if ((store_block(ts.store, b).count & kCountLinesMask) != kCountUnknown) continue;
    if (done >= budget) return 1;
    const int32_t rc = count_block(ts, b, buf);
    if (rc) return rc;
    // b and the unread blocks the same count made known after it.
    done += store_block(ts.store, b).bytes;
    for (int32_t n = store_block(ts.store, b).next; n >= 0 && n != pos->block; n = store_block(ts.store, b).next) {
      const uint32_t c = store_block(ts.store, n).count;
      // An in-memory or still unknown block ends the run that this count made known.
      if ((c & kCountLinesMask) == kCountUnknown || (c & kCountInMemory)) break;
      done += store_block(ts.store, n).bytes;
      b = n;
    }
  }
  return 0;
}

// Counts every block, so afterwards the mode 1 line number of pos needs no further reading.
int32_t pos_count_lines(TextState& ts, PosRecord* pos, BufferRec* buf, int32_t& total) {
  int64_t sum = 0;
  SourceStream stream(ts);
  for (int32_t b = buf->first_block; b >= 0; b = store_block(ts.store, b).next) {
    if ((store_block(ts.store, b).count & kCountLinesMask) == kCountUnknown) {
      int32_t rc = count_block(ts, b, buf, &stream);
      if (rc) return rc;
    }
    sum += store_block(ts.store, b).count & kCountLinesMask;
  }
  // The top-of-file line is not in the total.
  total = static_cast<int32_t>(sum - 1);
  if (pos) {
    pos->line = -1;
    return pos_line_number(ts, pos, buf, 1);
  }
  return 0;
}

// ---- reading ----

int32_t line_get_ptr(TextState& ts, const uint8_t*& text, PosRecord* pos, BufferRec* buf, LineInfo* info) {
  Page* p = nullptr;
  int32_t rc = counted(ts, p, pos->block, buf);
  if (rc) return rc;
  int k = -pos->index;
  if (k < 0 || k >= static_cast<int>(p->nlines)) return ERR_INVALID_POINT;  // never read past the table
  LineEntry* e = page_entry(ts.store, p, k);
  LineInfo got{e->flags, e->length};
  int32_t len = e->length;
  if (k == static_cast<int>(p->nlines) - 1 && p->cont) {
    uint8_t* const join_buf = ts.cursor.join;  // only here: most lines are read in place
    std::memcpy(join_buf, p->text + pos->offset, static_cast<size_t>(len));
    int32_t b = pos->block;
    bool cut = false;
    for (;;) {  // append continued parts while the line goes on
      b = store_block(ts.store, b).next;
      if (b < 0) break;
      Page* q = nullptr;
      rc = counted(ts, q, b, buf);
      if (rc) return rc;
      int32_t part = page_entry(ts.store, q, 0)->length;
      got.raw += part;
      // The joined text is capped at kMaxLineBytes and the truncation is reported, while got.raw
      // keeps the full raw length.
      int32_t room = kMaxLineBytes - len;
      int32_t n = part < room ? part : room;
      if (n < part) cut = true;
      std::memcpy(join_buf + len, q->text, static_cast<size_t>(n));
      len += n;
      // The line goes on only while each next page is a single continued entry.
      if (!(q->nlines == 1 && q->cont)) break;
    }
    if (cut) report_line_truncation(ts, buf);
    text = join_buf;
  } else {
    text = p->text + pos->offset;
  }
  // ended is worked out before stripping, from the last byte that was copied.
  got.ended = buf->record_len || (len > 0 && text[len - 1] == buf->eol[1]);
  if (info) *info = got;
  strip_eol(text, len, buf);
  return len;
}

// Copies at most cap bytes and adds no NUL, but returns the full length, so a result above cap
// shows the copy was cut.
int32_t line_get_text_n(TextState& ts, char* out, int32_t cap, PosRecord* pos, BufferRec* buf) {
  const uint8_t* t = nullptr;
  int32_t len = line_get_ptr(ts, t, pos, buf);
  if (len < 0) return len;
  if (len > 0 && cap > 0) std::memcpy(out, t, static_cast<size_t>(len < cap ? len : cap));
  return len;
}

// The length is given to lstr_set_mem together with LSTR_CAP_LINE.
int32_t line_get_text(TextState& ts, LStr* out, PosRecord* pos, BufferRec* buf) {
  const uint8_t* t = nullptr;
  int32_t len = line_get_ptr(ts, t, pos, buf);
  if (len < 0) return len;
  lstr_set_mem(out, t, len, LSTR_CAP_LINE);
  return len;
}

std::string line_get_string(TextState& ts, PosRecord* pos, BufferRec* buf, LineInfo* info) {
  const uint8_t* t = nullptr;
  int32_t len = line_get_ptr(ts, t, pos, buf, info);
  if (len < 0) return {};
  return std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(len));
}

// For a line that goes on across blocks these are the flags of its first entry.
int32_t line_get_flags(TextState& ts, PosRecord* pos, BufferRec* buf) {
  Page* p = nullptr;
  int32_t rc = counted(ts, p, pos->block, buf);
  if (rc) return rc;
  return page_entry(ts.store, p, -pos->index)->flags;
}

namespace {

// Bits set in keep come from the old flags and the rest from flags, so keep 0 replaces all of
// them. Nothing is written or logged when the flags do not change.
int32_t set_flags(TextState& ts, uint16_t flags, uint16_t keep, bool logged, PosRecord* pos, BufferRec* buf) {
  Page* p = nullptr;
  int32_t rc = counted(ts, p, pos->block, buf);
  if (rc) return rc;
  const uint16_t old = page_entry(ts.store, p, -pos->index)->flags;
  flags = static_cast<uint16_t>((flags & ~keep) | (old & keep));
  if (old == flags) return 0;
  // The undo record names the line by point and zero-line count, which stay valid after page
  // moves, and it holds the old flags.
  if (logged && buf->undo_enable && ts.store_edit.undo.flags) {  // the old flags go into the undo log
    int64_t point = 0;
    int32_t zero = 0;
    if ((rc = pos_get_point(ts, point, zero, pos)) != 0) return rc;
    if ((rc = ts.store_edit.undo.flags(ts, buf, point, zero, old)) != 0) return rc;
    if ((rc = counted(ts, p, pos->block, buf)) != 0) return rc;  // the record may have taken the page
  }
  page_entry(ts.store, p, -pos->index)->flags = flags;
  store_mark_dirty(p);
  return 0;
}

}  // namespace

// All flags are replaced and the change is logged for undo.
int32_t line_set_flags(TextState& ts, uint16_t flags, PosRecord* pos, BufferRec* buf) {
  return set_flags(ts, flags, 0, true, pos, buf);
}

// Only the colour-state bits change, and the change is not logged.
int32_t line_set_colour_state(TextState& ts, uint16_t state, PosRecord* pos, BufferRec* buf) {
  return set_flags(ts, state & kLineColourState, static_cast<uint16_t>(~kLineColourState), false, pos, buf);
}

// ---- page iteration ----

int32_t page_iter_init(TextState& ts, PageIter& it, int dir, PosRecord* pos, BufferRec* buf) {
  int32_t pb = -1;
  Page* q = nullptr;
  bool first_is_line = true;
  if (dir < 0 && pos->index != 0) {
    int32_t rc = pred_page(ts, q, pb, pos->block, buf);
    if (rc) return rc;
    first_is_line = pb < 0 || !q->cont;
  }
  Page* p = nullptr;
  int32_t rc = counted(ts, p, pos->block, buf);
  if (rc) return rc;
  int n = static_cast<int>(p->nlines);
  it.page = p;
  it.dir = dir < 0 ? -1 : 1;
  it.first = page_entry(ts.store, p, 0);
  it.last = page_entry(ts.store, p, n - 1);
  it.cur = page_entry(ts.store, p, -pos->index);
  it.text = p->text + pos->offset;
  if (it.dir > 0)
    it.end = it.last;
  else
    it.end = first_is_line ? it.first : page_entry(ts.store, p, 1);
  return 0;
}

namespace {
// Moves the record onto the iterator's current line (same page).
void pos_from_iter(const PageIter& it, PosRecord* pos) {
  int32_t index = -static_cast<int32_t>(it.first - it.cur);
  if (pos->line >= 0) pos->line += pos->index - index;
  pos->index = index;
  pos->offset = static_cast<int32_t>(it.text - it.page->text);
}
}  // namespace

// Works on a copy, so pos and the iterator do not move.
int32_t page_iter_line_joined(TextState& ts, PageIter& it, const uint8_t*& text, PosRecord* pos, BufferRec* buf) {
  PosRecord q = *pos;
  pos_from_iter(it, &q);
  int32_t len = line_get_ptr(ts, text, &q, buf);
  if (len >= 0) {  // the join may have loaded pages: keep this one the most recent
    Page* p = nullptr;
    int32_t rc = counted(ts, p, q.block, buf);
    if (rc) return rc;
  }
  return len;
}

// Moves pos to the iterator's line, steps one line in the iterator's direction into the
// neighbouring block, and starts the iterator again there; an end of file or other error is
// returned as it stands.
int32_t page_iter_next_page(TextState& ts, PageIter& it, PosRecord* pos, BufferRec* buf) {
  pos_from_iter(it, pos);
  int32_t rc = it.dir > 0 ? pos_next_line(ts, pos, buf) : pos_prev_line(ts, pos, buf);
  if (rc) return rc;
  return page_iter_init(ts, it, it.dir, pos, buf);
}
