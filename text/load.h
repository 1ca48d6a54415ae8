// Loading files into a buffer's chain of blocks.
//
// By default only the file's size and its last three bytes are read at load
// time: the file is cut into page-sized blocks that remember their offset in
// the file, and each block is read and its lines counted when a position first
// needs it. Options read the whole file at once, count its lines, stop at a
// Ctrl-Z, keep it raw or expand tabs while reading.
#pragma once

#include <cstdint>
#include <vector>

#include "base/file_node.h"
#include "text/buffer_rec.h"
#include "text/cursor.h"

class SourceStream;
struct TextState;

struct StoreLoadOptions {
  bool whole = false;       // read every block now
  bool ctrlz_stop = false;  // the text ends at the first Ctrl-Z
  int mode = 0;             // 0 normal, 1 count lines while reading the whole file, 2 raw
  bool eol_given = false;   // the buffer's end-of-line bytes are already set
};

// Loads the file open on buf->source_fd (-1: a new buffer without a file),
// through the record's file operations, and puts pos on the first line. Returns 0 or a negative code (-33 "Error
// reading file", -2029); on failure the buffer's storage is released.
ErrorResult store_load_file(TextState& ts, PosRecord* pos, BufferRec* buf, const StoreLoadOptions& opt);
// Reads every block of the buffer into pages (counting them when asked) and
// lets the source file go; pages then spill instead of being read again.
ErrorResult store_read_all(TextState& ts, BufferRec* buf, bool count);
// Makes the buffer independent of its source file before it is overwritten.
ErrorResult store_detach_source(TextState& ts, BufferRec* buf);
// Text bytes of one lazily read block (the first covers the top-of-file line too).
int64_t store_lazy_block_bytes(TextState& ts, const BufferRec* buf);

// ---- unread text straight from the source file, without pages ----

// A run of blocks whose text is still only in the source file: consecutive
// blocks not in memory (the first block excepted), their ranges following
// each other in the file, none lost to a changed source.
struct SourceRun {
  int32_t first = -1;
  int32_t last = -1;
  int64_t file_off = 0;  // the first block's offset in the file
  int64_t bytes = 0;     // the run's text bytes
};
// The run starting at block b, at most max_bytes long (its first block
// always); false when b does not start one.
bool store_source_run(TextState& ts, int32_t b, const BufferRec* buf, int64_t max_bytes, SourceRun& run);
// A block never read from its file, whose range may still move.
bool store_unread_source(TextState& ts, int32_t b);
// Moves the last r bytes of block b's file range to the start of the next
// block's; both unread. Reading the next block does the same when b's range
// ends inside a line.
void store_shift_to_next(TextState& ts, int32_t b, int64_t r);
// Reads n bytes of the source file at off into dst, through the record's
// file operations, after checking that the file is the one loaded; 0 or -33 (a short read is an error too).
int32_t store_read_source_bytes(TextState& ts, BufferRec* buf, uint8_t* dst, int64_t n, int64_t off);
// Scans raw text for ends of line (their second byte eol) 64 bytes at a
// time, going on from the state of an earlier part: how many, where the
// line after the last one starts, whether a line from line_start on passes
// the line limit, and (when asked) whether a blank comes right before one.
// t must be readable up to the next multiple of 64 past `to` (from on).
struct LineScan {
  bool want_blanks = false;
  int64_t eols = 0;
  int64_t line_start = 0;  // offset in t
  bool over_limit = false;
  bool blank_end = false;
};
// The compare width of the scans: the widest the processor has, or 16 bytes
// on any processor (tests run both on the same bytes).
enum class ScanWidth : uint8_t { Widest, Narrow };
void line_scan(LineScan& sc, const uint8_t* t, int64_t from, int64_t to, uint8_t eol,
               ScanWidth width = ScanWidth::Widest);
// The start of a page's line table as counting builds it, 64 bytes at a
// time: from pos on, the lines of the page's `bytes` of text that end with
// eol2 (over-long ones cut at the limit), while the table has room; n and
// pos go on from there. The text must be readable 64 bytes past its end.
void page_table_in_steps(const StoreState& s, Page* page, int64_t bytes, uint8_t eol2, uint32_t& n, int64_t& pos,
                         bool* truncated, ScanWidth width = ScanWidth::Widest);
// Counts the lines of block b, still unread with its predecessor counted,
// and of the unread blocks after it (about a megabyte at a time), from their
// bytes without building pages: each gets exactly the count a read would
// give it. Returns the number of blocks counted; 0 when b has to be read
// the ordinary way (a line over the limit, fixed-length records, a page
// whose table would fill); or a negative code.
// With a stream, the bytes come from the windows it reads ahead.
int32_t store_count_unread(TextState& ts, int32_t b, BufferRec* buf, SourceStream* stream = nullptr);
// The same count from bytes already read: run as store_source_run gave it,
// its bytes at `bytes`, readable 64 bytes past the run's end. Blocks from
// run.first on are counted while they are unread and follow a counted one.
int32_t store_count_read(TextState& ts, BufferRec* buf, const SourceRun& run, const uint8_t* bytes);

// ---- the loading's state (the text record's) ------------------------------

// Reading a file's pages in order, as a walk over every line does: once a
// page's range starts where the one read before ended (or within a line of
// it), the file is read a chunk at a time and the following pages come from
// the chunk. It belongs to the file of one stamp (the source check refuses a
// changed file before any read), so a page read out of order or from
// another file reads alone.
struct SourceReadAhead {
  FileStamp stamp;
  int64_t expect = -1;  // where the last page read ended
  int64_t off = 0;      // the chunk's range in the file
  int64_t len = 0;
  std::vector<uint8_t> data;
  // Every sum chunk a page touches gets its sum with that page: the chunks
  // up to recorded have theirs. Page ranges rarely start or end on a chunk
  // boundary (the first page is one byte short for the top-of-file line), so
  // a chunk a page covers in part is summed whole, or its other part, taken
  // with a later read of the changed file, would never be checked.
  int64_t recorded = 0;
  std::vector<uint8_t> alone;  // a page read out of order, widened to whole chunks
};

struct LoadState {
  SourceReadAhead read_ahead;
  std::vector<uint8_t> count_scan;  // the bytes store_count_unread counts, kept from call to call
};
