// Saving: option parsing, backup names, the three ways a file is written
// (temporary file and rename, in place behind a secured copy, directly into
// a FIFO or device), and the writer that turns the buffer's pages into bytes.

#include "text/save.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "base/fd.h"
#include "base/file_io.h"
#include "base/file_node.h"
#include "base/filename.h"
#include "base/mem.h"
#include "base/os.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/cursor.h"
#include "text/load.h"
#include "text/recovery.h"
#include "text/source_check.h"
#include "text/store.h"
#include "text/store_edit.h"
#include "text/tabs.h"
#include "text/text_state.h"
#include "text/ui_port.h"
#include "text/undo.h"

namespace {

constexpr uint8_t kEofMark = 26;
// Output buffer sizes, largest first: a big buffer keeps system calls few on
// large files; the smaller ones are the fall-backs when memory is short.
constexpr size_t kOutSizes[] = {1 << 20, 15000, 8000};
constexpr size_t kOutStatic = 2000;
constexpr size_t kCopyChunk = 1 << 20;
// Runs of unchanged lines at least this long go from the page to the file
// without a copy into the output buffer.
constexpr size_t kDirectRun = 16384;
// Unread text is read and checked this much at a time before it is copied.
constexpr int64_t kScanRun = 1 << 20;
constexpr int64_t kScanRunMin = 16 << 10;

ErrorCode write_errno(int err) { return os_errno_code(err, ERR_WRITING_FILE); }

ErrorCode write_all(FileIo& io, int fd, const void* p, size_t n) {
  auto* b = static_cast<const char*>(p);
  while (n > 0) {
    ssize_t w = io.write(fd, b, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return write_errno(errno);
    }
    if (w == 0) return ERR_INSUFFICIENT_DISK_SPACE;
    b += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

// Closes a descriptor once, whatever path is taken.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  // A close error on a written file means the data may not be there.
  ErrorCode close_checked() {
    int f = fd;
    fd = -1;
    return ::close(f) == 0 ? 0 : write_errno(errno);
  }
};

// The output buffer: appended to, written out when full; large runs go
// straight from the page to the file.
class Out {
 public:
  Out(TextState& ts, int fd) : ts_(ts), fd_(fd) {
    // The large one is the store's, kept from save to save.
    if ((buf_ = reinterpret_cast<char*>(store_save_area(ts.store, SaveArea::Out, kOutSizes[0])))) {
      cap_ = kOutSizes[0];
      own_ = false;
      return;
    }
    for (size_t n : kOutSizes) {
      buf_ = static_cast<char*>(n > 15000 ? mem_alloc(n) : store_malloc(n));
      if (buf_) {
        cap_ = n;
        return;
      }
    }
    buf_ = fallback_;
    cap_ = kOutStatic;
    own_ = false;
  }
  ~Out() {
    if (own_) mem_free(buf_);
  }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  // Run once, right before the first byte goes to the file; an error it
  // gives stops the write with nothing written.
  void look_before_writing(std::function<ErrorCode()> look) { look_ = std::move(look); }
  // Writing over a file in place: before each write the file must still
  // hold at least what was written so far. Another program that cuts it
  // short meanwhile (a log rotated by copy and truncate) would otherwise
  // see the writes after the cut land at their old offsets, past a run of
  // NUL bytes, in a file of the right size.
  void guard_in_place() { guard_ = true; }

  ErrorCode put(const void* p, size_t n) {
    if (err_) return err_;
    total_ += static_cast<int64_t>(n);
    if (n > 0) last_ = static_cast<const uint8_t*>(p)[n - 1];
    if (n >= kDirectRun || used_ + n > cap_) {
      if ((err_ = flush())) return err_;
      if (n >= kDirectRun || n >= cap_ / 2) {
        if ((err_ = look()) || (err_ = send(p, n))) return err_;
        start_writeback();
        return 0;
      }
    }
    std::memcpy(buf_ + used_, p, n);
    used_ += n;
    start_writeback();
    return 0;
  }
  ErrorCode flush() {
    if (used_ == 0) return err_;
    ErrorCode rc = look();
    if (!rc) rc = send(buf_, used_);
    used_ = 0;
    if (rc && !err_) err_ = rc;
    return err_;
  }
  // After the last write of a guarded one: the file holds at least all
  // that was written, no gap below that (a cut and the writes after it
  // leave one, where the file system keeps gaps) and the first bytes as
  // written. ERR_SAVE_IN_PLACE_SPOILED otherwise.
  ErrorCode verify_written() {
    if (!guard_) return 0;
    if (ErrorCode rc = still_whole()) return rc;
    const off_t hole = ::lseek(fd_, 0, SEEK_HOLE);  // a file system that cannot tell gives the end
    if (hole >= 0 && hole < sent_) return ERR_SAVE_IN_PLACE_SPOILED;
    std::string now(head_.size(), '\0');
    if (ts_.io.pread(fd_, now.data(), now.size(), 0) != static_cast<ssize_t>(now.size()) || now != head_)
      return ERR_SAVE_IN_PLACE_SPOILED;
    return 0;
  }
  int64_t total() const { return total_; }
  // The last byte written, or -1 when it came from another file.
  int last() const { return last_; }
  FileIo& io() { return ts_.io; }
  TextState& ts() { return ts_; }

  // A save that ends in fsync starts the disk writes as the file grows, so
  // that the fsync waits for the last stretch only. Only a hint: errors
  // show at the fsync.
  void start_writeback() {
    if (!ts_.save.sync) return;
    const int64_t written = total_ - static_cast<int64_t>(used_);
    if (written - kicked_ < kWritebackRun) return;
    ::sync_file_range(fd_, kicked_, written - kicked_, SYNC_FILE_RANGE_WRITE);
    kicked_ = written;
  }

  // Copies a range of another file, in the kernel when it can.
  ErrorCode copy_from(int in, int64_t off, int64_t n) {
    if (err_ || (err_ = flush()) || (n > 0 && (err_ = look()))) return err_;
    last_ = -1;
    while (n > 0) {
      // With a flush to come, in pieces: the disk writes of one go on while
      // the next is copied.
      const int64_t piece = ts_.save.sync ? std::min(n, kCopyPiece) : n;
      if ((err_ = still_whole())) return err_;
      ssize_t r = ts_.io.copy_range(in, &off, fd_, static_cast<size_t>(piece));
      if (r > 0) {
        n -= r;
        total_ += r;
        sent_ += r;
        start_writeback();
        continue;
      }
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) break;
      return err_ = (r == 0 ? ERR_READING_FILE : write_errno(errno));
    }
    // The fall-back: through the output buffer.
    while (n > 0) {
      size_t want = static_cast<size_t>(n) < cap_ ? static_cast<size_t>(n) : cap_;
      ssize_t r = ts_.io.pread(in, buf_, want, off);
      if (r <= 0) return err_ = ERR_READING_FILE;
      if ((err_ = send(buf_, static_cast<size_t>(r)))) return err_;
      off += r;
      n -= r;
      total_ += r;
    }
    start_writeback();
    return 0;
  }

 private:
  // Copies in the kernel go this much at a time when the file is flushed
  // after: few calls, and the disk busy meanwhile.
  static constexpr int64_t kCopyPiece = 64 << 20;
  static constexpr int64_t kWritebackRun = 8 << 20;
  // What the file must hold before a guarded write: all that was written.
  ErrorCode still_whole() {
    if (!guard_) return 0;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return os_errno_code(errno, ERR_WRITING_FILE);
    return st.st_size < sent_ ? ERR_SAVE_IN_PLACE_SPOILED : 0;
  }
  ErrorCode send(const void* p, size_t n) {
    if (ErrorCode rc = still_whole()) return rc;
    if (ErrorCode rc = write_all(ts_.io, fd_, p, n)) return rc;
    if (guard_ && sent_ == static_cast<int64_t>(head_.size()) && head_.size() < kHead)
      head_.append(static_cast<const char*>(p), std::min(n, kHead - head_.size()));
    sent_ += static_cast<int64_t>(n);
    return 0;
  }
  ErrorCode look() {
    if (!look_) return 0;
    const std::function<ErrorCode()> once = std::move(look_);
    look_ = nullptr;
    return once();
  }
  std::function<ErrorCode()> look_;
  TextState& ts_;
  int fd_;
  bool guard_ = false;
  int64_t sent_ = 0;  // bytes the file has taken
  // The first bytes written, when they were written from memory: a cut
  // after them and the writes after it leave other bytes there.
  static constexpr size_t kHead = 4096;
  std::string head_;
  int64_t kicked_ = 0;
  char* buf_ = nullptr;
  bool own_ = true;  // allocated here, freed with the Out
  size_t cap_ = 0;
  size_t used_ = 0;
  int64_t total_ = 0;
  int last_ = -1;
  ErrorCode err_ = 0;
  char fallback_[kOutStatic];  // the last resort when no heap block can be had
};

// A line whose trailing blanks the save removed, to be removed in the buffer too.
struct StripEdit {
  int32_t line;
  std::string text;
};

// Turns the buffer's lines into file bytes.
//
// A line that ends with the buffer's second end-of-line byte is complete: its
// text is written (processed as the flags say) followed by the buffer's end
// of line. A piece of an over-long line that loading had to cut has no end
// of line and is written as it is, so the file keeps the line whole. A line
// continued over pages is joined first, without any length limit.
class Writer {
 public:
  // skip_lost: text lost with a changed source is left out (a save under
  // another name); otherwise it fails the write (-33).
  Writer(BufferRec* buf, Out& out, uint32_t flags, bool skip_lost)
      : buf_(buf), out_(out), ts_(out.ts()), flags_(flags), skip_lost_(skip_lost) {
    two_byte_ = buf->record_len == 0 && buf->eol[0] != buf->eol[1];
    eol_len_ = buf->record_len ? 0 : (two_byte_ ? 2 : 1);
    raw_ = flags & kSaveRaw;
    strip_ = (flags & kSaveStrip) && !raw_;
    expand_ = (flags & (kSaveExpand | kSaveEntab)) && !raw_;
    entab_ = (flags & kSaveEntab) && !raw_;
    // Lines that can go out byte for byte: only the default processing allows it.
    run_ok_ = !expand_;
  }

  // Fast mode: nothing is processed, so every block goes out as its bytes:
  // blocks still unread straight from the source file, the others from their
  // pages. No source block is read, so no block range moves meanwhile. Text
  // lost with a changed source fails the write (-33).
  bool fast() const {
    // Records are stored without ends of line: raw bytes only while B holds.
    return !strip_ && !expand_ && (buf_->record_len ? raw_ : !raw_);
  }

  ErrorCode run_fast() {
    const int64_t tof = buf_->record_len ? buf_->record_len : 1;
    int64_t run_off = 0, run_len = 0;  // adjacent unread ranges go out in one copy
    for (int32_t b = buf_->first_block; b >= 0; b = store_block(ts_.store, b).next) {
      const BlockEntry& e = store_block(ts_.store, b);
      const int64_t lead = b == buf_->first_block ? tof : 0;
      ErrorCode rc = 0;
      if (store_block_lost(ts_, buf_, b)) {
        if (run_len) rc = copy_source(run_off, run_len);
        run_len = 0;
        if (rc || (rc = leave_out(b))) return rc;
        continue;
      }
      if (!(e.count & kCountInMemory) && store_loc_is_source(e.loc) && buf_->source_fd >= 0) {
        int64_t off = store_loc_source_offset(e.loc), len = static_cast<int64_t>(e.bytes) - lead;
        if (run_len && off == run_off + run_len) {
          run_len += len;
          continue;
        }
        if (run_len) rc = copy_source(run_off, run_len);
        run_off = off;
        run_len = len;
      } else {
        if (run_len) rc = copy_source(run_off, run_len);
        run_len = 0;
        if (rc) return rc;
        Page* p = nullptr;
        if ((rc = store_get_page(ts_, p, b, buf_)) != 0) return rc;
        p = store_block(ts_.store, b).page;
        rc = out_.put(p->text + lead, static_cast<size_t>(store_block(ts_.store, b).bytes - lead));
      }
      if (rc) return rc;
    }
    if (run_len) {
      if (ErrorCode rc = copy_source(run_off, run_len)) return rc;
    }
    if ((flags_ & kSaveCtrlZ) && !raw_ && two_byte_ && buf_->eol[0] == '\r' && buf_->eol[1] == '\n')
      return out_.put(&kEofMark, 1);
    return 0;
  }

  // With the default processing, unread text whose lines need no change
  // (no blank before an end of line, none cut at the line limit, with
  // two-byte ends every end both bytes) goes from
  // the old file by the kernel, up to the end of a line near a block's end:
  // the rest of that block's range moves to the start of the next one, still
  // unread, as reading that one would do. b becomes the first block left for
  // the ordinary walk, up to the block of a line that needs processing.
  // Blocks that an earlier read (a search, a count) found clean are copied
  // without reading them again.
  ErrorCode copy_unread(int32_t& b) {
    if (!strip_ || expand_ || raw_ || buf_->record_len || pending_cr_ || buf_->source_changed) return 0;
    SourceRun run;
    for (;;) {
      if (ErrorCode rc = copy_marked(b)) return rc;
      if (!store_source_run(ts_, b, buf_, window_, run)) break;
      // 64 bytes to spare past the end for the scan's wide loads.
      scan_ = store_save_area(out_.ts().store, SaveArea::Read, static_cast<size_t>(run.bytes + 64));
      if (!scan_) return ERR_INSUFFICIENT_MEMORY;
      if (ErrorCode rc = store_read_source_bytes(out_.ts(), buf_, scan_, run.bytes, run.file_off)) return rc;
      std::memset(scan_ + run.bytes, 0, 64);
      LineScan sc;
      // Two-byte ends of line are checked apart (two_byte_clean).
      sc.want_blanks = !two_byte_;
      int64_t done = 0, lines = 0, at = 0, tail = 0;
      int32_t cut = -1;  // the block the copy ends in
      int32_t bad = -1;  // the block of a line that needs processing
      bool clean = true;
      for (int32_t x = run.first;; x = store_block(ts_.store, x).next) {
        const int64_t end = at + store_block(ts_.store, x).bytes;
        line_scan(sc, scan_, at, end, buf_->eol[1]);
        if (sc.blank_end || sc.over_limit || (two_byte_ && !two_byte_clean(scan_, at, end))) {
          clean = false;
          bad = x;
          break;
        }
        const int32_t next = store_block(ts_.store, x).next;
        if (sc.line_start == end || (sc.line_start > at && end - sc.line_start < kMaxLineBytes && next >= 0 &&
                                     store_unread_source(ts_, next))) {
          done = sc.line_start;
          lines = sc.eols;
          tail = end - sc.line_start;
          cut = x;
        }
        at = end;
        if (x == run.last) break;
      }
      if (cut >= 0) {
        if (ErrorCode rc = copy_scanned(run.file_off, done)) return rc;
        line_no_ += static_cast<int32_t>(lines);
        if (tail > 0) store_shift_to_next(ts_, cut, tail);
        b = store_block(ts_.store, cut).next;
      }
      if (!clean) {
        // Up to the line that needs it; runs read after one are shorter, so
        // text read but not copied stays a small part of what is read.
        ordinary_until_ = bad;
        window_ = std::max<int64_t>(window_ / 2, kScanRunMin);
        break;
      }
      window_ = std::min<int64_t>(window_ * 2, kScanRun);
      if (cut != run.last) {
        ordinary_until_ = run.last;
        break;
      }
    }
    return flush_fresh();
  }

  ErrorCode run() {
    if (buf_->empty_file && !buf_->modified) return 0;  // the empty file it was loaded from
    if (fast()) return run_fast();
    bool skip_first = false;  // entry 0 continues a line already written
    for (int32_t b = buf_->first_block; b >= 0;) {
      if (ordinary_until_ < 0 && !skip_first) {
        if (ErrorCode rc = copy_unread(b)) return rc;
        if (b < 0) break;
      }
      if (b == ordinary_until_) ordinary_until_ = -1;
      if (store_block_lost(ts_, buf_, b)) {  // its text went with the changed source file
        if (ErrorCode rc = leave_out(b)) return rc;
        skip_first = false;  // what follows starts on a line of its own
        b = store_block(ts_.store, b).next;
        continue;
      }
      Page* p = nullptr;
      int32_t rc = store_get_page_counted(ts_, p, b, buf_);
      if (rc) return rc;
      p = store_block(ts_.store, b).page;
      const int n = static_cast<int>(p->nlines);
      int k = 0;
      int64_t off = 0;
      if (b == buf_->first_block && n > 0) {  // the top-of-file line
        off += page_entry(ts_.store, p, 0)->length;
        k = 1;
      }
      if (skip_first && k == 0 && n > 0) {
        off += page_entry(ts_.store, p, 0)->length;
        k = 1;
      }
      const int last = p->cont ? n - 1 : n;  // a continued last line is joined below
      int64_t run_start = off;
      for (; k < last; ++k) {
        const int32_t len = page_entry(ts_.store, p, k)->length;
        const uint8_t* t = p->text + off;
        ++line_no_;
        if (run_ok_ && plain(t, len)) {
          off += len;
          continue;
        }
        if ((rc = out_.put(p->text + run_start, static_cast<size_t>(off - run_start)))) return rc;
        if ((rc = line(t, len))) return rc;
        off += len;
        run_start = off;
      }
      if ((rc = out_.put(p->text + run_start, static_cast<size_t>(off - run_start)))) return rc;
      int32_t next = store_block(ts_.store, b).next;
      skip_first = p->cont != 0;  // the next page's entry 0 belongs to a line written here
      if (p->cont && k < n) {
        std::string joined(reinterpret_cast<const char*>(p->text + off), page_entry(ts_.store, p, k)->length);
        if ((rc = join(joined, next))) return rc;
        ++line_no_;
        if ((rc = line(reinterpret_cast<const uint8_t*>(joined.data()), static_cast<int32_t>(joined.size()))))
          return rc;
      }
      b = next;
    }
    if (pending_cr_) {
      if (ErrorCode rc = put_eol()) return rc;
    }
    if (!raw_ && (flags_ & kSaveCtrlZ) && two_byte_ && buf_->eol[0] == '\r' && buf_->eol[1] == '\n')
      return out_.put(&kEofMark, 1);
    return 0;
  }

  std::vector<StripEdit>& strips() { return strips_; }
  // Whether any line went out other than as the buffer holds it.
  bool changed() const { return changed_; }
  // Bytes left out with lost blocks.
  int64_t left_out() const { return left_out_; }

 private:
  // A lost block: fails the write, or is left out, the text before it
  // ending its line so that no two pieces of text are joined into one line.
  ErrorCode leave_out(int32_t b) {
    if (!skip_lost_) return ERR_READING_FILE;
    const int64_t lead = b == buf_->first_block ? (buf_->record_len ? buf_->record_len : 1) : 0;
    left_out_ += static_cast<int64_t>(store_block(ts_.store, b).bytes) - lead;
    if (pending_cr_) return put_eol();
    if (buf_->record_len || raw_ || out_.total() == 0 || out_.last() == buf_->eol[1]) return 0;
    return put_eol();
  }

  // The blocks from b on that counting marked kBlockNoBlankEnd, their
  // ranges following each other in the file, go out in one copy; b becomes
  // the first block after them. Each holds whole lines (counting gave its
  // last line's start to the next block); the last block of the text is
  // left to the walk, whose last line may lack its end.
  ErrorCode copy_marked(int32_t& b) {
    int64_t off = 0, len = 0, lines = 0;
    int32_t x = b;
    for (; x >= 0 && x != buf_->first_block; x = store_block(ts_.store, x).next) {
      const BlockEntry& e = store_block(ts_.store, x);
      if (e.next < 0 || !(e.flags & kBlockNoBlankEnd) || (e.count & kCountInMemory) || !store_loc_is_source(e.loc) ||
          (e.count & kCountLinesMask) == kCountUnknown || store_block_lost(ts_, buf_, x))
        break;
      const int64_t o = store_loc_source_offset(e.loc);
      if (len == 0) off = o;
      if (o != off + len) break;
      len += e.bytes;
      lines += e.count & kCountLinesMask;
    }
    if (len == 0 || buf_->source_fd < 0) return 0;
    if (ErrorCode rc = flush_fresh()) return rc;
    if (ErrorCode rc = copy_source(off, len)) return rc;
    line_no_ += static_cast<int32_t>(lines);
    b = x;
    return 0;
  }

  // Copies a range of the source file. The file is checked before and after:
  // bytes copied while another program changed it may be a mix (-33). Text
  // read before has sums: it goes through memory and must match them (a
  // change that kept the size and time); text never read goes in the kernel.
  ErrorCode copy_source(int64_t off, int64_t n) {
    if (store_source_check(ts_, buf_) != 0) return ERR_READING_FILE;
    while (n > 0) {
      bool known = false;
      const int64_t len = store_source_sum_run(ts_, buf_, off, n, known);
      if (ErrorCode rc = known ? copy_checked(off, len) : out_.copy_from(buf_->source_fd, off, len)) return rc;
      off += len;
      n -= len;
    }
    return store_source_check(ts_, buf_) != 0 ? ERR_READING_FILE : 0;
  }

  // Copies n bytes at off that the scan just read into scan_ (checked there
  // against the sums of text the buffer showed): that text goes as read, the
  // text it never showed by the kernel.
  // The kernel's copies wait in fresh_ while the scan goes on, so that
  // ranges scanned one after the other go in one copy (flush_fresh).
  ErrorCode copy_scanned(int64_t off, int64_t n) {
    for (int64_t at = 0; at < n;) {
      bool known = false;
      const int64_t len = store_source_sum_run(ts_, buf_, off + at, n - at, known);
      if (known) {
        if (ErrorCode rc = flush_fresh()) return rc;
        if (ErrorCode rc = out_.put(scan_ + at, static_cast<size_t>(len))) return rc;
      } else if (fresh_len_ > 0 && fresh_off_ + fresh_len_ == off + at) {
        fresh_len_ += len;
      } else {
        if (ErrorCode rc = flush_fresh()) return rc;
        fresh_off_ = off + at;
        fresh_len_ = len;
      }
      at += len;
    }
    return 0;
  }

  ErrorCode flush_fresh() {
    if (fresh_len_ == 0) return 0;
    const int64_t n = fresh_len_;
    fresh_len_ = 0;
    return copy_fresh(fresh_off_, n);
  }

  // Copies source text the buffer never showed: only the stamp can speak
  // for it.
  ErrorCode copy_fresh(int64_t off, int64_t n) {
    if (store_source_check(ts_, buf_) != 0) return ERR_READING_FILE;
    if (ErrorCode rc = out_.copy_from(buf_->source_fd, off, n)) return rc;
    return store_source_check(ts_, buf_) != 0 ? ERR_READING_FILE : 0;
  }

  // Source text with sums, through memory: what goes out is what was checked.
  ErrorCode copy_checked(int64_t off, int64_t n) {
    constexpr int64_t kPiece = 64 * kSourceSumChunk;
    uint8_t* checked = store_save_area(out_.ts().store, SaveArea::Read, static_cast<size_t>(std::min(n, kPiece)));
    if (!checked) return ERR_INSUFFICIENT_MEMORY;
    while (n > 0) {
      const int64_t want = std::min(n, kPiece - off % kSourceSumChunk);
      int64_t got = 0;
      while (got < want) {
        const ssize_t r = out_.io().pread(buf_->source_fd, checked + got, static_cast<size_t>(want - got), off + got);
        if (r <= 0) return ERR_READING_FILE;
        got += r;
      }
      if (store_source_verify(out_.ts(), buf_, checked, want, off) != 0) return ERR_READING_FILE;
      if (ErrorCode rc = out_.put(checked, static_cast<size_t>(want))) return rc;
      off += want;
      n -= want;
    }
    return 0;
  }

  // Appends the continued parts that follow in the next pages.
  ErrorCode join(std::string& s, int32_t b) {
    for (; b >= 0; b = store_block(ts_.store, b).next) {
      if (store_block_lost(ts_, buf_, b)) {
        if (!skip_lost_) return ERR_READING_FILE;
        break;  // the line ends where its text is lost
      }
      Page* q = nullptr;
      int32_t rc = store_get_page_counted(ts_, q, b, buf_);
      if (rc) return rc;
      q = store_block(ts_.store, b).page;
      if (q->nlines == 0) break;
      s.append(reinterpret_cast<const char*>(q->text), page_entry(ts_.store, q, 0)->length);
      if (!(q->nlines == 1 && q->cont)) break;
    }
    return 0;
  }

  // With two-byte ends of line: whether every second byte in s[from, to)
  // ends a line as the save writes it back unchanged, after the first byte
  // and no blank. s holds the run read from its start; a line end too near
  // that start to see the bytes before it counts as not clean.
  bool two_byte_clean(const uint8_t* s, int64_t from, int64_t to) const {
    for (int64_t j = from; j < to; ++j) {
      const void* nl = std::memchr(s + j, buf_->eol[1], static_cast<size_t>(to - j));
      if (nl == nullptr) return true;
      j = static_cast<const uint8_t*>(nl) - s;
      if (j < 2 || s[j - 1] != buf_->eol[0] || s[j - 2] == ' ') return false;
    }
    return true;
  }

  // Length of the end of line the raw line carries (0: a piece without one).
  int32_t term_length(const uint8_t* t, int32_t len) const {
    if (buf_->record_len) return 0;
    if (len == 0 || t[len - 1] != buf_->eol[1]) return 0;
    return (two_byte_ && len >= 2 && t[len - 2] == buf_->eol[0]) ? 2 : 1;
  }

  // The line can be written as its raw bytes.
  bool plain(const uint8_t* t, int32_t len) const {
    if (pending_cr_) return false;
    if (buf_->record_len) return raw_;
    int32_t tl = term_length(t, len);
    if (tl == 0) return !(two_byte_ && len > 0 && t[len - 1] == buf_->eol[0]);  // a piece
    if (raw_ || tl != eol_len_) return false;
    return !(strip_ && len > tl && t[len - tl - 1] == ' ');
  }

  ErrorCode put_eol() {
    pending_cr_ = false;
    if (raw_ || eol_len_ == 0) return 0;
    if (two_byte_) return out_.put(buf_->eol, 2);
    return out_.put(&buf_->eol[1], 1);
  }

  ErrorCode line(const uint8_t* t, int32_t len) {
    if (pending_cr_) {
      // The piece before ended in the first end-of-line byte; together with a
      // line that holds just the second byte it was one end of line.
      if (len == 1 && t[0] == buf_->eol[1]) return put_eol();
      changed_ = true;  // a lone first byte gets the second
      if (ErrorCode rc = put_eol()) return rc;
    }
    bool complete = buf_->record_len != 0;
    int32_t text_len = len;
    if (!complete) {
      int32_t tl = 0;
      if (len > 0 && t[len - 1] == buf_->eol[1]) tl = (two_byte_ && len >= 2 && t[len - 2] == buf_->eol[0]) ? 2 : 1;
      complete = tl > 0;
      text_len = len - tl;
      if (complete && !raw_ && tl != eol_len_) changed_ = true;  // a lone second byte gets the first
      if (!complete) {
        if (two_byte_ && len > 0 && t[len - 1] == buf_->eol[0]) {
          pending_cr_ = true;
          return out_.put(t, static_cast<size_t>(len - 1));
        }
        return out_.put(t, static_cast<size_t>(len));
      }
    }
    const char* text = reinterpret_cast<const char*>(t);
    if (strip_) {
      int32_t n = text_len;
      while (n > 0 && text[n - 1] == ' ') --n;
      if (n != text_len) {
        text_len = n;
        changed_ = true;
        strips_.push_back({line_no_, std::string(text, static_cast<size_t>(n))});
      }
    }
    ErrorCode rc = 0;
    if (expand_ && std::memchr(text, '\t', static_cast<size_t>(text_len))) {
      expanded_.len = 0;
      tab_expand_range(expanded_, LSTR_CAP_LINE, std::string_view(text, static_cast<size_t>(text_len)), 1, -1, 'E',
                       tab_stops_current(ts_));
      text = expanded_.text;
      text_len = expanded_.size();
      changed_ = true;
    }
    if (entab_ && !after_backslash_) {
      char tmp[LSTR_CAP_LINE];
      int32_t n = entab_line(tmp, text, text_len);
      if (n != text_len || std::memcmp(tmp, text, static_cast<size_t>(n)) != 0) changed_ = true;
      after_backslash_ = text_len > 0 && text[text_len - 1] == '\\';
      rc = out_.put(tmp, static_cast<size_t>(n));
    } else {
      after_backslash_ = text_len > 0 && text[text_len - 1] == '\\';
      rc = out_.put(text, static_cast<size_t>(text_len));
    }
    if (rc) return rc;
    return put_eol();
  }

  BufferRec* buf_;
  Out& out_;
  TextState& ts_;
  uint32_t flags_;
  bool skip_lost_ = false;
  int64_t left_out_ = 0;
  bool two_byte_ = false;
  int32_t eol_len_ = 1;
  bool raw_ = false, strip_ = false, expand_ = false, entab_ = false, run_ok_ = true;
  bool pending_cr_ = false;
  bool changed_ = false;
  bool after_backslash_ = false;
  int32_t line_no_ = 0;
  int32_t ordinary_until_ = -1;            // the walk reads up to this block before copying again
  int64_t window_ = kScanRun;              // how much unread text is read at a time
  uint8_t* scan_ = nullptr;                // the unread text copy_unread read last (the store's save area)
  int64_t fresh_off_ = 0, fresh_len_ = 0;  // scanned source text still to be copied
  std::vector<StripEdit> strips_;
  LStrLine expanded_;
};

// Writes the buffer's text to fd with the tab settings a save uses. -33
// when text the buffer had still to read went with a changed source file.
// look_first, when set, runs right before the first byte is written.
ErrorCode write_buffer(TextState& ts, BufferRec* buf, int fd, uint32_t flags, std::vector<StripEdit>& strips,
                       int64_t* total, bool skip_lost = false, int64_t* left_out = nullptr, bool* changed = nullptr,
                       std::function<ErrorCode()> look_first = nullptr) {
  BufferRec* saved_tab_buf = ts.tabs.processed;
  uint8_t saved_switch = buf->no_tab_expand;
  ts.tabs.processed = buf;
  if (!(flags & kSaveRaw)) buf->no_tab_expand = 0;
  Out out(ts, fd);
  if (look_first) out.guard_in_place();  // only a save in place looks before it writes
  out.look_before_writing(std::move(look_first));
  Writer w(buf, out, flags, skip_lost);
  ErrorCode rc = w.run();
  if (!rc) rc = out.flush();
  if (!rc) rc = out.verify_written();
  ts.tabs.processed = saved_tab_buf;
  buf->no_tab_expand = saved_switch;
  if (!rc) {
    strips = std::move(w.strips());
    if (total) *total = out.total();
    if (left_out) *left_out = w.left_out();
    if (changed) *changed = w.changed();
  }
  return rc;
}

// ---- files -------------------------------------------------------------------

std::string dir_of(const std::string& path) {
  size_t s = path.rfind('/');
  if (s == std::string::npos) return ".";
  if (s == 0) return "/";
  return path.substr(0, s);
}

// A new file prefix + <n>, created exclusively with mode 0600 and locked
// while it is open (a live process's files are never taken for leftovers);
// the descriptor, or an error code with name empty.
int make_temp_named(FileIo& io, const std::string& prefix, std::string& name) {
  int base = os_getpid();
  int err = EEXIST;
  for (int i = 0; i < kTempNameTries; ++i) {
    name = prefix + std::to_string(base + i);
    int fd = io.open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      leftover_lock(fd);
      return fd;
    }
    err = errno;
    if (err != EEXIST) break;
  }
  name.clear();
  return err == EEXIST ? ERR_READING_FILE : os_errno_code(err, ERR_OPENING_FILE);
}

std::string temp_prefix(const std::string& dir) { return dir + (dir.empty() || dir.back() == '/' ? "" : "/") + "$s"; }

// A new file "<dir>/$s<n>".
int make_temp(FileIo& io, const std::string& dir, std::string& name) {
  return make_temp_named(io, temp_prefix(dir), name);
}

mode_t current_umask() { return fd_umask(); }

// Copies src into the open descriptor (from its start); the number of bytes or an error.
ErrorCode copy_into(TextState& ts, int dst, const char* src, int64_t* copied) {
  FileIo& io = ts.io;
  Fd in(io.open(src, O_RDONLY | O_CLOEXEC, 0));
  if (in.fd < 0) return os_errno_code(errno, ERR_OPENING_FILE);
  uint8_t* chunk = store_save_area(ts.store, SaveArea::Read, kCopyChunk);
  if (!chunk) return ERR_INSUFFICIENT_MEMORY;
  int64_t total = 0;
  for (;;) {
    ssize_t r = io.read(in.fd, chunk, kCopyChunk);
    if (r < 0) {
      if (errno == EINTR) continue;
      return ERR_READING_FILE;
    }
    if (r == 0) break;
    if (ErrorCode rc = write_all(io, dst, chunk, static_cast<size_t>(r))) return rc;
    total += r;
  }
  if (copied) *copied = total;
  return 0;
}

// The whole of file into out, with the file's permissions less the umask, synced when saves
// sync, and out closed: 0, or the error (`fallback` for a failed look at the
// file that errno does not name).
ErrorCode copy_whole(TextState& ts, Fd& out, const std::string& file, ErrorCode fallback) {
  struct stat st;
  ErrorCode rc = ::stat(file.c_str(), &st) == 0 ? 0 : os_errno_code(errno, fallback);
  if (!rc) rc = copy_into(ts, out.fd, file.c_str(), nullptr);
  if (!rc) ::fchmod(out.fd, st.st_mode & 07777 & ~current_umask());  // no more open than the file
  if (!rc && ts.save.sync && ts.io.fsync(out.fd) != 0) rc = write_errno(errno);
  if (!rc) rc = out.close_checked();
  return rc;
}

// Copies src to dest through a temporary file beside dest, keeping the mode.
ErrorCode copy_file_safely(TextState& ts, const std::string& dest, const char* src) {
  struct stat st;
  if (::stat(src, &st) != 0) return os_errno_code(errno, ERR_FILE_NOT_FOUND);
  std::string tmp;
  int fd = make_temp(ts.io, dir_of(dest), tmp);
  if (fd < 0) return fd;
  Fd out(fd);
  ErrorCode rc = copy_into(ts, out.fd, src, nullptr);
  if (!rc) ::fchmod(out.fd, st.st_mode & 07777 & ~current_umask());
  if (!rc && ts.save.sync && ts.io.fsync(out.fd) != 0) rc = write_errno(errno);
  if (!rc) rc = out.close_checked();
  if (!rc && ts.io.rename(tmp.c_str(), dest.c_str()) != 0) rc = write_errno(errno);
  if (rc) ::unlink(tmp.c_str());
  return rc;
}

ErrorCode copy_move_error(TextState& ts, ErrorCode rc, const char* src, const char* dest) {
  MessageArgs& m = ts.base.msg;
  m.arg.assign(src);
  m.arg2.assign(dest);
  return rc == ERR_ACCESS_DENIED ? ERR_COPY_MOVE_ACCESS : ERR_COPY_MOVE;
}

// False when the system did not confirm that the directory's names are on
// disk (a directory that cannot be synced at all, EINVAL, is no failure).
bool sync_dir(const SaveSettings& settings, const std::string& dir) {
  if (!settings.sync) return true;
  // After the new name is in place: outside the I/O seam, so an injected
  // fault never lands on a step whose failure nothing can undo.
  Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return d.fd >= 0 && (::fsync(d.fd) == 0 || errno == EINVAL);
}

// Makes the backup of file ready beside its final name: a second name for
// the same file, or a synced copy when the backup lives on another file
// system, under a new name in the backup's directory (*pending). The
// previous backup stays until finish_backup, which only a save whose new
// text is in place calls; a failed save drops the pending one. 0, -2101 or
// -2105; nothing new is left behind on failure.
ErrorCode prepare_backup(TextState& ts, const std::string& file, const std::string& backup, bool may_link,
                         std::string* pending) {
  const std::string bdir = dir_of(backup);
  (void)file_make_dirs(bdir);  // without it the temporary names below fail, and give the code
  const std::string prefix = temp_prefix(bdir);
  const int base = os_getpid();
  for (int i = 0; may_link && i < kTempNameTries; ++i) {
    std::string tmp = prefix + std::to_string(base + i);
    if (ts.io.link(file.c_str(), tmp.c_str()) == 0) {
      *pending = tmp;
      return 0;
    }
    if (errno != EEXIST) break;  // no second name here (another file system, say): copy instead
  }
  std::string tmp;
  int fd = make_temp(ts.io, bdir, tmp);
  if (fd < 0) return copy_move_error(ts, fd, file.c_str(), backup.c_str());
  Fd out(fd);
  ErrorCode rc = copy_whole(ts, out, file, ERR_FILE_NOT_FOUND);
  if (rc) {
    out.reset();
    ::unlink(tmp.c_str());
    return copy_move_error(ts, rc, file.c_str(), backup.c_str());
  }
  *pending = tmp;
  return 0;
}

// The pending backup takes the backup's name, replacing the previous one.
// 0, or -2101/-2105 with the pending copy gone.
ErrorCode finish_backup(TextState& ts, const std::string& file, const std::string& pending, const std::string& backup) {
  if (ts.io.rename(pending.c_str(), backup.c_str()) == 0) return 0;
  ErrorCode rc = write_errno(errno);
  ::unlink(pending.c_str());
  return copy_move_error(ts, rc, file.c_str(), backup.c_str());
}

// Copies a file that is about to be written in place, synced, and names the
// copy after the file once it is complete (leftover_old_name), so that the
// old text survives anything that happens to the file. hold keeps the copy
// locked as this process's until the save is over. 0 or an error; on error
// nothing is left behind.
ErrorCode secure_copy(TextState& ts, const std::string& file, std::string& copy, Fd& hold) {
  std::string named_after = file;
  std::string tmp;
  int fd = make_temp(ts.io, dir_of(file), tmp);
  if (fd < 0 && ::faccessat(AT_FDCWD, dir_of(file).c_str(), W_OK, AT_EACCESS) != 0) {
    // The file's directory takes no new file: the copy goes where the
    // file's backup would.
    named_after = buf_backup_name(file, 'S', 0);
    if (named_after.empty()) return ERR_CREATING_DIRECTORY_ENTRY;  // no place anybody else cannot change
    (void)file_make_dirs(dir_of(named_after));                     // without it make_temp fails, and gives the code
    fd = make_temp(ts.io, dir_of(named_after), tmp);
  }
  if (fd < 0) return fd;
  Fd out(fd);
  hold.fd = ::dup(fd);
  ErrorCode rc = copy_whole(ts, out, file, ERR_OPENING_FILE);
  copy = leftover_old_name(named_after, tmp);
  if (!rc && ts.io.rename(tmp.c_str(), copy.c_str()) != 0) rc = write_errno(errno);
  if (rc) {
    out.reset();
    hold.reset();
    ::unlink(tmp.c_str());
    copy.clear();
    return rc;
  }
  (void)sync_dir(ts.save, dir_of(copy));  // only a safety copy: the file itself is not touched yet
  return 0;
}

// Follows a chain of symbolic links to the name of the file itself (which
// need not exist). 0 or the error of reading a link (-32 for a loop).
constexpr int kMaxLinkHops = 40;  // as many as the system follows

ErrorCode resolve_links(std::string& name) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return 0;
    std::string to(PATH_MAX, '\0');
    ssize_t n = ::readlink(name.c_str(), to.data(), to.size());
    if (n < 0) return os_errno_code(errno, ERR_OPENING_FILE);
    if (n == 0 || n >= PATH_MAX) return ERR_PATH_NOT_FOUND;
    to.resize(static_cast<size_t>(n));
    name = to[0] == '/' ? to : dir_of(name) + "/" + to;
  }
  return ERR_OPENING_FILE;
}

// ---- options -------------------------------------------------------------------

struct SaveCommand {
  uint32_t flags;
  char style = 'S';
  std::string name;
  std::string given;  // the name before it was made absolute (links in it not followed)
  // Under another name, text lost with a changed source is left out (and
  // counted here) instead of failing the save.
  bool partial_ok = false;
  int64_t* left_out = nullptr;
};

ErrorCode parse_command(TextState& ts, std::string_view cmd, const BufferRec* buf, SaveCommand& sc) {
  sc.flags = kSaveDefaults | (buf->record_len ? kSaveRaw : 0);
  LStrLine line(cmd);
  LStrLine word;
  for (;;) {
    while (line.len > 0 && line.text[0] == ' ') {
      std::memmove(line.text, line.text + 1, static_cast<size_t>(--line.len));
    }
    if (line.len == 0) break;
    if (line.text[0] == '+' || line.text[0] == '-') {
      int32_t n = 0;
      while (n < line.len && line.text[n] != ' ') ++n;
      std::string w(line.text, static_cast<size_t>(n));
      std::memmove(line.text, line.text + n, static_cast<size_t>(line.len - n));
      line.len -= n;
      bool set = w[0] == '+';
      for (size_t i = 1; i < w.size(); ++i) {
        uint32_t bit = 0;
        switch (std::toupper(static_cast<unsigned char>(w[i]))) {
          case 'B':
            bit = kSaveRaw;
            break;
          case 'O':
            bit = kSaveNoBackup;
            break;
          case 'T':
            bit = kSaveEntab;
            break;
          case 'Z':
            bit = kSaveCtrlZ;
            break;
          case 'E':
            bit = kSaveExpand;
            break;
          case 'A':
            bit = kSaveAbsolute;
            break;
          case 'S':
            bit = kSaveStrip;
            break;
          case 'U':
            bit = kSaveRootOver;
            break;
          case 'D': {
            char next = i + 1 < w.size() ? static_cast<char>(std::toupper(static_cast<unsigned char>(w[i + 1]))) : 0;
            if (next == 'B' || next == 'K') {
              sc.style = next;
              sc.flags &= ~kSaveDir;
              ++i;
            } else {
              sc.style = 'S';
              bit = kSaveDir;
            }
            break;
          }
          default:
            return ERR_INVALID_OPTION;
        }
        if (set)
          sc.flags |= bit;
        else
          sc.flags &= ~bit;
      }
      continue;
    }
    if (ErrorCode rc = file_take_name(line, word)) return rc;
    sc.name.assign(word.text, static_cast<size_t>(word.size()));
  }
  if (sc.name.empty()) sc.name.assign(buf->name.view());
  if (sc.name.empty()) return ERR_MISSING_FILENAME;
  sc.given = sc.name;
  if (sc.flags & kSaveAbsolute) {
    LStrName in(sc.name), out;
    if (sc.name.size() > static_cast<size_t>(LSTR_CAP_NAME)) return ERR_PATH_NOT_FOUND;
    // The name is the one file_take_name gave: its quotes and backslashes
    // are its own.
    if (ErrorCode rc = file_absolute_literal(ts.base, out, in)) return rc;
    sc.name.assign(out.view());
  }
  return 0;
}

// ---- the three ways of writing ----------------------------------------------------

struct Target {
  bool exists = false;
  bool shared = false;   // several hard links: the file must keep its inode
  bool special = false;  // FIFO or character device: written directly
  bool writable = true;
  struct stat st {};
};

// The file at the target as the save found it (or found nothing). Another
// program may change it while the save runs; the save looks again before
// it replaces or overwrites the file.
struct TargetWatch {
  std::string name;
  FileStamp seen;

  // True to go on: the file is as seen, or the user says to save over the
  // change (what the user accepted is what is seen from then on).
  // A change that moved only the change time or the mode (a write with the
  // time put back, a chmod) counts.
  bool confirmed(TextState& ts) {
    const FileStamp now = file_stamp_of_path(name.c_str());
    if (file_stamp_untouched(now, seen)) return true;
    if (!ui_ask_save_changed_file(ts, name.c_str())) return false;
    seen = now;
    return true;
  }
  // Right after the save itself gave the file another name (its backup):
  // the change time and the link count that moved with it are its own.
  void own_link() {
    const FileStamp now = file_stamp_of_path(name.c_str());
    if (file_stamp_same(now, seen) && now.mode == seen.mode && now.nlink == seen.nlink + 1) seen = now;
  }
};

// Before the new text takes the file's place: a source that changed meanwhile
// took text the buffer had still to read, and the text written may miss it
// (-33). A save that may leave lost text out goes on when what it wrote was
// whole then. A source touched (its change time alone moved) may have given
// text other than the loaded one: the user is asked (MSG_SOURCE_TOUCHED).
ErrorCode source_still_whole(TextState& ts, BufferRec* buf, const SaveCommand& sc) {
  if (buf->source_fd >= 0) store_source_check(ts, buf);
  // Text it read already speaks for itself: changed there, it is changed.
  if (buf->source_touched && buf->source_fd >= 0) store_source_verify_summed(ts, buf);
  if (!sc.partial_ok && store_text_lost(ts, buf)) return ERR_READING_FILE;
  return buf->source_touched ? MSG_SOURCE_TOUCHED : 0;
}

// A step of the save that links, unlinks or renames a name of what may be
// the buffer's source moves the file's change time: that move is the save's
// own. The source is looked at right before, so that another program's
// change is not taken for it.
template <typename Step>
auto own_step(TextState& ts, BufferRec* buf, Step&& step) {
  if (buf->source_fd >= 0) store_source_check(ts, buf);
  auto r = step();
  store_source_own_change(buf);
  return r;
}

// What is at a target whose symbolic links are resolved already.
ErrorCode examine(const std::string& name, Target& t) {
  switch (file_target_kind(name.c_str(), &t.st)) {
    case FileTarget::Missing:
      return errno == ENOENT ? 0 : os_errno_code(errno, ERR_OPENING_FILE);
    case FileTarget::Other:
      return ERR_ACCESS_DENIED;  // directories, sockets, block devices
    case FileTarget::Stream:
      t.exists = t.special = true;
      return 0;
    case FileTarget::Regular:
      break;
  }
  t.exists = true;
  t.shared = t.st.st_nlink > 1;
  t.writable = ::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) == 0;
  return 0;
}

// After an in-place save: the old text it secured beside the file becomes
// the backup, renamed there, or copied when the backup lives on another
// file system. The copy is gone either way; the save stands when the
// backup fails, and the user is told that the old text was not kept. True
// when the backup is made.
bool secured_copy_to_backup(TextState& ts, const std::string& target, const std::string& copy,
                            const std::string& backup) {
  (void)file_make_dirs(dir_of(backup));  // without it the rename and the copy fail, and give the code
  if (ts.io.rename(copy.c_str(), backup.c_str()) == 0) return true;
  const ErrorCode rc = errno == EXDEV ? copy_file_safely(ts, backup, copy.c_str()) : write_errno(errno);
  ::unlink(copy.c_str());
  if (rc) ui_show_error(ts, copy_move_error(ts, rc, target.c_str(), backup.c_str()));
  return rc == 0;
}

// After the new text is in place: the pending backup takes the backup's
// name. The save stands when that fails; the user is told that the old
// text was not kept. True when the backup is made.
bool backup_done(TextState& ts, const std::string& target, const std::string& pending, const std::string& backup) {
  const ErrorCode rc = finish_backup(ts, target, pending, backup);
  if (rc) ui_show_error(ts, rc);
  return rc == 0;
}

// Temporary file beside the target, then (backup and) rename over it. The
// source and the target are looked at again before the backup and before
// the rename: a change by another program fails the save (-33, or -2038
// when the user does not save over it) and the temporary file goes.
ErrorCode save_by_rename(TextState& ts, BufferRec* buf, const SaveCommand& sc, TargetWatch& watch, const Target& t,
                         const std::string& backup, std::vector<StripEdit>& strips, bool* backup_made) {
  const std::string& target = watch.name;
  std::string tmp;
  int fd = make_temp(ts.io, dir_of(target), tmp);
  if (fd < 0) return fd;
  Fd out(fd);
  Fd hold(::dup(fd));  // the new text is this process's until it is in place
  if (tmp == target) {
    out.reset();
    ::unlink(tmp.c_str());
    return ERR_INVALID_ARGUMENT;
  }
  ErrorCode rc = write_buffer(ts, buf, out.fd, sc.flags, strips, nullptr, sc.partial_ok, sc.left_out);
  if (!rc) {
    mode_t mode = t.exists ? (t.st.st_mode & 07777) : (0666 & ~current_umask());
    ::fchmod(out.fd, mode);
    // Keeping the owner is best-effort: a user may not give files away.
    if (t.exists && ::fchown(out.fd, t.st.st_uid, t.st.st_gid) != 0) {
      if (::fchown(out.fd, static_cast<uid_t>(-1), t.st.st_gid) == 0) ::fchmod(out.fd, mode);
    }
    if (ts.save.sync && ts.io.fsync(out.fd) != 0) rc = write_errno(errno);
  }
  if (!rc) rc = out.close_checked();
  // Complete: a crash from here on leaves the new text under a name that
  // says whose it is (leftover_new_name), not as a nameless temporary file.
  const std::string done = leftover_new_name(target, tmp);
  if (!rc && ts.io.rename(tmp.c_str(), done.c_str()) != 0) rc = write_errno(errno);
  if (!rc) tmp = done;
  if (!rc) rc = source_still_whole(ts, buf, sc);
  if (!rc && !watch.confirmed(ts)) rc = ERR_COMMAND_CANCELLED;
  // The old file stays where it is until the rename; the backup is another
  // name for it, made ready beside the previous backup, which stays until
  // the new text is in place.
  std::string pending;
  if (!rc && !backup.empty()) {
    // Made before the last look, to keep the look and the link close; without
    // it prepare_backup fails and gives the code.
    (void)file_make_dirs(dir_of(backup));
    rc = source_still_whole(ts, buf, sc);
    // Looked at right before the link, so that only the link's own change
    // is taken as the save's.
    if (!rc && !watch.confirmed(ts)) rc = ERR_COMMAND_CANCELLED;
    if (!rc) rc = own_step(ts, buf, [&] { return prepare_backup(ts, target, backup, true, &pending); });
    if (!rc) watch.own_link();
  }
  if (!rc) rc = source_still_whole(ts, buf, sc);
  if (!rc && !watch.confirmed(ts)) rc = ERR_COMMAND_CANCELLED;
  if (!rc && own_step(ts, buf, [&] { return ts.io.rename(tmp.c_str(), target.c_str()); }) != 0) rc = write_errno(errno);
  if (rc) {
    out.reset();
    ::unlink(tmp.c_str());
    // Never left as a second name of the file: the next save would go in place.
    if (!pending.empty()) own_step(ts, buf, [&] { return ::unlink(pending.c_str()); });
    return rc;
  }
  if (!sync_dir(ts.save, dir_of(target))) {
    // The save stands and the file is whole; a crash soon may still bring
    // back the old one.
    ts.base.msg.arg.assign(target);
    ui_show_note(ts, MSG_SAVED_NOT_SYNCED);
  }
  *backup_made = !pending.empty() && own_step(ts, buf, [&] { return backup_done(ts, target, pending, backup); });
  return 0;
}

// Puts the secured copy back into the target after a failed in-place write,
// with the modification time it had before (st): the file must not look
// changed by another program, or every later save would ask about it. True
// when the old text is back on disk.
bool restore_in_place(TextState& ts, const std::string& target, const std::string& copy, const struct stat& st) {
  Fd fd(ts.io.open(target.c_str(), O_WRONLY | O_CLOEXEC, 0));
  if (fd.fd < 0) return false;
  int64_t n = 0;
  if (copy_into(ts, fd.fd, copy.c_str(), &n) != 0 || ::ftruncate(fd.fd, n) != 0) return false;
  const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
  ::futimens(fd.fd, times);  // only the owner may; the caller takes the new stamp otherwise
  if (ts.io.fsync(fd.fd) != 0) return false;
  return fd.close_checked() == 0;
}

// Once cut to the new length: it is that long, and the name still leads to
// the file opened (before).
ErrorCode in_place_still_there(int fd, const std::string& target, int64_t total, const struct stat& before) {
  struct stat st {};
  struct stat named {};
  if (::fstat(fd, &st) != 0) return os_errno_code(errno, ERR_WRITING_FILE);
  if (st.st_size != total) return ERR_SAVE_IN_PLACE_SPOILED;
  if (::stat(target.c_str(), &named) != 0 || named.st_dev != before.st_dev || named.st_ino != before.st_ino)
    return ERR_SAVE_IN_PLACE_SPOILED;
  return 0;
}

// In place (several hard links, the save-direct option, the super-user over
// a read-only file): the target keeps its inode. Every buffer still reading
// from it lets it go first, and a copy of it is secured beside it, named
// after it (whatever ends the editor meanwhile, the next start tells of it
// when the file is opened), and kept until the new text is complete and
// synced; then it becomes the backup, when one is made. A failed write puts
// the old text back. A copy that could not be
// put back stays, as the only old text. A change by another program before
// the write starts fails the save as the rename does; one while the file is
// being written cannot be told from the save's own writes.
ErrorCode save_in_place(TextState& ts, BufferRec* buf, const SaveCommand& sc, TargetWatch& watch,
                        const std::string& backup, std::vector<StripEdit>& strips, bool* backup_made) {
  const std::string& target = watch.name;
  if (ErrorCode rc = buffers_detach_from(ts, target.c_str())) return rc;
  if (ErrorCode rc = source_still_whole(ts, buf, sc)) return rc;
  if (!watch.confirmed(ts)) return ERR_COMMAND_CANCELLED;
  // The old text is secured first, as a copy named after the file: a copy
  // named after the backup would not tell whose old text it is.
  std::string copy;
  Fd hold;  // the copy is this process's until the save is over
  if (ErrorCode rc = secure_copy(ts, target, copy, hold)) return rc;
  // Looked at again: the copy must be of the file that is written over, and
  // so must the file opened.
  ErrorCode rc = watch.confirmed(ts) ? 0 : ERR_COMMAND_CANCELLED;
  // Read too: what was written is read back before the save stands.
  Fd out(rc ? -1 : ts.io.open(target.c_str(), O_RDWR | O_CLOEXEC, 0));
  if (!rc && out.fd < 0) rc = os_errno_code(errno, ERR_OPENING_FILE);
  struct stat before {};
  if (!rc && ::fstat(out.fd, &before) != 0) rc = os_errno_code(errno, ERR_OPENING_FILE);
  if (!rc && !file_stamp_same(file_stamp_of_stat(before), watch.seen)) rc = ERR_COMMAND_CANCELLED;
  // Nothing of the save has touched the file yet: a change time moved under
  // the same size, time and links may be another program's write with the
  // time put back, which this write would lose unasked.
  const FileStamp now = file_stamp_of_stat(before);
  if (!rc && now.ctime_ns != watch.seen.ctime_ns && now.nlink == watch.seen.nlink) rc = MSG_SOURCE_TOUCHED;
  // The last look, right before the first byte goes over the file: a change
  // by another program up to here is asked about; one made while the save
  // writes cannot be told from its own writes.
  bool writing = false;
  const auto look = [&]() -> ErrorCode {
    struct stat at {};
    if (::fstat(out.fd, &at) != 0) return os_errno_code(errno, ERR_OPENING_FILE);
    if (!file_stamp_untouched(file_stamp_of_stat(at), now) && !ui_ask_save_changed_file(ts, target.c_str()))
      return ERR_COMMAND_CANCELLED;
    writing = true;
    return 0;
  };
  int64_t total = 0;
  if (!rc) rc = write_buffer(ts, buf, out.fd, sc.flags, strips, &total, sc.partial_ok, sc.left_out, nullptr, look);
  if (!rc && !writing) rc = look();  // nothing written (no text): the truncation is the first change
  if (!rc && ::ftruncate(out.fd, total) != 0) rc = write_errno(errno);
  if (!rc && ts.save.sync && ts.io.fsync(out.fd) != 0) rc = write_errno(errno);
  // And it is still the file at the name, as long as the new text.
  if (!rc) rc = in_place_still_there(out.fd, target, total, before);
  if (rc == ERR_SAVE_IN_PLACE_SPOILED) {
    // Another program's file now: left as it is, with the old text kept
    // beside it for the user (the next start names it too).
    MessageArgs& m = ts.base.msg;
    m.arg.assign(target + (file_stamp_same(file_stamp_of_path(target.c_str()), file_stamp_of_fd(out.fd))
                               ? " was cut short by another program while it was saved in place"
                               : " was replaced by another file while it was saved in place"));
    m.arg2.assign(copy);
    return rc;
  }
  if (!rc) rc = out.close_checked();
  if (!rc) {
    if (!backup.empty()) {
      *backup_made = secured_copy_to_backup(ts, target, copy, backup);
    } else if (::unlink(copy.c_str()) != 0) {
      // The save stands; the user hears of the copy it could not remove.
      MessageArgs& m = ts.base.msg;
      m.arg.assign(target);
      m.arg2.assign(copy);
      ui_show_note(ts, MSG_SAVE_COPY_LEFT);
    }
    return 0;
  }
  if (writing) {
    out.reset();
    if (!restore_in_place(ts, target, copy, before)) return rc;  // the copy holds the only old text: it stays
    // The old text is back: where its time could not be, the buffer takes
    // the file as it is now as the one it last saw.
    if (file_stamp_same(buf->disk_stamp, file_stamp_of_stat(before)))
      buf->disk_stamp = file_stamp_of_path(target.c_str());
  }
  ::unlink(copy.c_str());
  return rc;
}

// A FIFO or character device: opened for writing as it is.
ErrorCode save_direct(TextState& ts, BufferRec* buf, const SaveCommand& sc, const std::string& target,
                      std::vector<StripEdit>& strips) {
  int fd = ts.io.open(target.c_str(), O_WRONLY | O_CLOEXEC, 0);
  if (fd < 0) return os_errno_code(errno, ERR_OPENING_FILE);
  Fd out(fd);
  ErrorCode rc = write_buffer(ts, buf, out.fd, sc.flags, strips, nullptr, sc.partial_ok, sc.left_out);
  if (!rc) rc = out.close_checked();
  return rc;
}

// Before a save replaces the buffer's own file: the user is asked when the
// file changed on disk since the buffer last loaded or saved it; true to go on.
bool replace_confirmed(TextState& ts, BufferRec* buf, const std::string& target, const Target& t) {
  // A renamed buffer never saw the file now at its name.
  const bool changed =
      buf->backup_state != 2 && buf->disk_stamp.known && !file_stamp_same(file_stamp_of_stat(t.st), buf->disk_stamp);
  return !changed || ui_ask_save_changed_file(ts, target.c_str());
}

// A buffer whose load cut lines at the limit is most likely no text file:
// before a save changes bytes of it the user did not edit (blanks at line
// ends, ends of line, the end of the file), the user is asked. The text is
// written once to nowhere to find out; true to go on.
bool changing_save_confirmed(TextState& ts, BufferRec* buf, const SaveCommand& sc, const std::string& target,
                             ErrorCode& rc) {
  rc = 0;
  if (!buf->load_cut_lines || buf->record_len || (sc.flags & kSaveRaw)) return true;
  if (ts.writing_recovery) return true;  // a copy beside the file changes nothing of it
  Fd sink(::open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (sink.fd < 0) return ui_ask_save_changing_file(ts, target.c_str());
  std::vector<StripEdit> strips;
  bool changed = false;
  if ((rc = write_buffer(ts, buf, sink.fd, sc.flags, strips, nullptr, sc.partial_ok, nullptr, &changed))) return false;
  return !(changed || buf->load_fixed_end) || ui_ask_save_changing_file(ts, target.c_str());
}

// Removes the trailing blanks the file lost from the buffer's lines too.
void apply_strips(TextState& ts, BufferRec* buf, const std::vector<StripEdit>& strips) {
  if (strips.empty()) return;
  PosRecord p{};
  p.line = -1;
  p.buffer = buf;
  if (pos_first_line(ts, &p, buf) != 0) return;
  int32_t at = 1;
  for (const StripEdit& s : strips) {
    while (at < s.line) {
      if (pos_next_line(ts, &p, buf) != 0) return;
      ++at;
    }
    if (line_replace_text(ts, s.text.data(), static_cast<int32_t>(s.text.size()), &p, buf) != 0) return;
  }
}

}  // namespace

std::string buf_backup_name(std::string_view file, char style, uint32_t flags, std::string* unsafe) {
  std::string f(file);
  size_t slash = f.rfind('/');
  std::string dir = slash == std::string::npos ? "" : f.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? f : f.substr(slash + 1);
  if (style == 'K') return dir + "backup/" + name;
  if (style == 'B') {
    size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return dir + name + ".BAK";
  }
  std::string g;
  if (const char* env = os_env_get("ZORVEXBACKUP")) {
    g = env;
  } else {
    const char* home = os_env_get("HOME");
    std::string h = home ? home : "";
    if (!h.empty() && h.back() != '/') h += '/';
    const bool root = ::geteuid() == 0;
    constexpr std::string_view kRootConfig = "/.zorvex/";
    std::string config = h.empty() ? std::string() : h + ".zorvex/";
    struct stat st {};
    if (root && !h.empty() && ::stat((h + ".").c_str(), &st) == 0 && st.st_uid != 0) {
      // The super-user in somebody else's home: that user could point the
      // backups anywhere. They go where root's configuration does.
      const char* c = os_env_get("ZORVEXCONFIG");
      config = c && *c ? c : std::string(kRootConfig);
      if (config.back() != '/') config += '/';
    }
    // The tree belongs to the configuration directory: one that somebody
    // else can change takes no backup (root's go to its own instead).
    if (config.empty() || !os_config_dir_distrust(config, h).empty()) {
      if (unsafe) *unsafe = config.empty() ? std::string("~/.zorvex") : config;
      const char* c = os_env_get("ZORVEXCONFIG");
      config = !root ? std::string() : c && *c ? std::string(c) : std::string(kRootConfig);
      if (!config.empty() && config.back() != '/') config += '/';
      if (config.empty() || !os_config_dir_distrust(config, h).empty()) return {};
    }
    g = config + "backup/";
  }
  if (!g.empty() && g.back() != '/') g += '/';
  if (flags & kSaveDir) return g + name;
  size_t start = 0;
  while (start < f.size() && f[start] == '/') ++start;
  return g + f.substr(start);
}

ErrorResult file_make_dirs(std::string_view path) {
  return os_make_private_dirs(path) == 0 ? 0 : ERR_CREATING_DIRECTORY_ENTRY;
}

int32_t entab_line(char* out, const char* text, int32_t len) {
  int32_t i = 0, o = 0;
  while (len - i > 8) {
    int32_t kept = 8;
    while (kept > 0 && text[i + kept - 1] == ' ') --kept;
    if (std::memchr(text + i, '"', static_cast<size_t>(kept)) || std::memchr(text + i, '\'', static_cast<size_t>(kept)))
      break;  // the rest is copied as it is
    if (kept >= 7) {
      std::memcpy(out + o, text + i, 8);
      o += 8;
    } else {
      std::memcpy(out + o, text + i, static_cast<size_t>(kept));
      o += kept;
      out[o++] = '\t';
    }
    i += 8;
  }
  std::memcpy(out + o, text + i, static_cast<size_t>(len - i));
  return o + len - i;
}

int file_is_link(const char* name) {
  struct stat st;
  if (::lstat(name, &st) != 0) return errno == ENOENT ? 0 : 1;
  return S_ISLNK(st.st_mode) || st.st_nlink > 1 ? 1 : 0;
}

ErrorResult buf_copy_or_move(TextState& ts, const char* dest, const char* src, bool copy, bool delete_source) {
  // The destination is replaced by the rename or the copy's own rename,
  // never deleted first: a failure leaves it as it was.
  std::string d(dest);
  if (!copy) {
    if (::rename(src, dest) == 0) return 0;
    if (errno == ENOENT) {
      (void)file_make_dirs(dir_of(d));  // without it the rename fails again and the copy reports it
      if (::rename(src, dest) == 0) return 0;
    }
  } else {
    (void)file_make_dirs(dir_of(d));  // without it the copy fails and reports it
  }
  ErrorCode rc = copy_file_safely(ts, d, src);
  if (rc) return copy_move_error(ts, rc, src, dest);
  if (!copy && delete_source) ::unlink(src);
  return 0;
}

ErrorResult buffers_detach_from(TextState& ts, const char* name) {
  struct stat st;
  if (::stat(name, &st) != 0) return 0;
  BufferRec* head = buf_ring_head(ts);
  if (!head) return 0;
  BufferRec* b = head;
  do {
    struct stat bs;
    if (b->source_fd >= 0 && ::fstat(b->source_fd, &bs) == 0 && bs.st_dev == st.st_dev && bs.st_ino == st.st_ino) {
      // A source that changed already is never read again: nothing to keep.
      if (store_source_check(ts, b) == 0) {
        if (ErrorCode rc = store_detach_source(ts, b)) return rc;
        b->source_name.clear();
      }
    }
    b = b->ring_next;
  } while (b && b != head);
  return 0;
}

namespace {

// Whether t is the file the buffer reads its unread text from.
bool is_source(const BufferRec* buf, const Target& t) {
  return t.exists && buf->source_stamp.known && static_cast<uint64_t>(t.st.st_dev) == buf->source_stamp.dev &&
         static_cast<uint64_t>(t.st.st_ino) == buf->source_stamp.ino;
}

// A save failed for text lost with its changed file: the message names the
// file and what the user can do.
ErrorCode lost_text_error(TextState& ts, BufferRec* buf, ErrorCode rc) {
  if (rc != ERR_READING_FILE) return rc;
  store_source_check(ts, buf);  // a read cut short by the change itself
  if (!buf->source_changed) return rc;
  ts.base.msg.arg.assign(buf->name.view());
  return ERR_SOURCE_CHANGED;
}

ErrorCode save_buffer(TextState& ts, BufferRec* buf, std::string_view cmd, std::string& touched);

// Where another user could have turned the name toward a file of the
// user's: a save to the name the buffer read (or last saved) whose path now
// leads elsewhere (a directory swapped, the file swapped for a link), or a
// path through another user's link where others can write, is refused
// before anything is written (ERR_SAVE_PATH_REFUSED, arg says why).
ErrorCode path_refused(TextState& ts, const BufferRec* buf, const std::string& name) {
  std::string why;
  if (path_stamp_for(buf->path_stamp, name)) why = path_stamp_moved(buf->path_stamp, name);
  if (why.empty()) {
    why = os_link_distrust(name);
    if (!why.empty()) why = name + " leads through another user's link: " + why;
  }
  if (why.empty()) return 0;
  ts.base.msg.arg.assign(why);
  return ERR_SAVE_PATH_REFUSED;
}

}  // namespace

ErrorResult buf_save_buffer(TextState& ts, BufferRec* buf, std::string_view cmd) {
  for (;;) {
    std::string touched;
    const ErrorCode rc = save_buffer(ts, buf, cmd, touched);
    if (rc != MSG_SOURCE_TOUCHED) {
      // Too long for the message line alone: a box shows all of it.
      const ErrorCode e = lost_text_error(ts, buf, rc);
      if (e == ERR_SAVE_PATH_REFUSED || e == ERR_SAVE_IN_PLACE_SPOILED) {
        // Also on standard error: the box may be answered unread.
        std::fprintf(stderr, "zorvex: %s\n", std::string(msg_text(ts.base.msg, e)).c_str());
      }
      if (e == ERR_SOURCE_CHANGED || e == ERR_SAVE_PATH_REFUSED || e == ERR_SAVE_IN_PLACE_SPOILED) ui_show_error(ts, e);
      return e;
    }
    // The file may hold other text than was read: saved only when the user
    // says so, with what it holds now, from the start again.
    // A recovery copy takes what the file holds now: nobody is left to ask.
    if (!ts.writing_recovery && !ui_ask_save_touched_file(ts, touched.c_str())) return ERR_COMMAND_CANCELLED;
    store_source_accept_touch(buf);
  }
}

namespace {

// touched: the file a MSG_SOURCE_TOUCHED is about.
ErrorCode save_buffer(TextState& ts, BufferRec* buf, std::string_view cmd, std::string& touched) {
  line_flush_if(ts, buf);
  buf->redraw = 1;
  ts.curline.redraw |= kRedrawCaption;
  SaveCommand sc;
  if (ErrorCode rc = parse_command(ts, cmd, buf, sc)) return rc;
  if (ErrorCode rc = path_refused(ts, buf, sc.given)) return rc;
  const bool same = sc.name == buf->name.view();
  // A link is saved as the file it names: the link stays as it is.
  std::string target = sc.name;
  if (ErrorCode rc = resolve_links(target)) return rc;

  Target t;
  if (ErrorCode rc = examine(target, t)) return rc;
  bool in_place = t.exists && (t.shared || ts.save.in_place);
  if (t.exists && !t.special && !t.writable) {
    if (!((sc.flags & kSaveRootOver) && ::geteuid() == 0)) return ERR_ACCESS_DENIED;
    in_place = true;
  }
  // A file the user may write in a directory that takes no new file cannot
  // be replaced by a new one: it is written in place, behind a copy of its
  // old text secured elsewhere.
  if (t.exists && !t.special && !in_place && ::faccessat(AT_FDCWD, dir_of(target).c_str(), W_OK, AT_EACCESS) != 0)
    in_place = true;
  // Unread text comes from the source only while it is the file that was
  // loaded: without it the buffer holds only part of its text, and no save
  // writes a part in place of the whole. Under another name what the buffer
  // holds is written, with a warning that says how much is missing.
  int64_t left_out = 0;
  sc.partial_ok = !same && !is_source(buf, t) && sc.name != buf->source_name.view();
  sc.left_out = &left_out;
  // The file the buffer reads unread text from, when the question is of it.
  touched.assign(buf->source_name.view().empty() ? buf->name.view() : buf->source_name.view());
  if (ErrorCode rc = source_still_whole(ts, buf, sc)) return rc;
  if (same && t.exists && !t.special && !replace_confirmed(ts, buf, target, t)) return ERR_COMMAND_CANCELLED;
  {
    ErrorCode rc = 0;
    if (!changing_save_confirmed(ts, buf, sc, target, rc)) return rc ? rc : ERR_COMMAND_CANCELLED;
  }
  TargetWatch watch{target, {}};
  watch.seen.known = true;  // nothing there, unless examine found a file
  if (t.exists) watch.seen = file_stamp_of_stat(t.st);

  std::string backup, unsafe;
  if (t.exists && !t.special && !(sc.flags & kSaveNoBackup) && (buf->backup_state != 0 || !same)) {
    backup = buf_backup_name(sc.name, sc.style, sc.flags, &unsafe);
    if (backup == sc.name || backup == target) backup.clear();  // turns into a plain replace
    if (!backup.empty()) {
      if (const std::string why = os_link_distrust(backup); !why.empty()) {
        ts.base.msg.arg.assign("The backup " + backup + " of " + sc.given +
                               " would go through another user's link: " + why);
        return ERR_SAVE_PATH_REFUSED;
      }
    }
  }

  const uint8_t was_modified = buf->modified;
  std::vector<StripEdit> strips;
  bool backup_made = false;
  ErrorCode rc;
  if (t.special)
    rc = save_direct(ts, buf, sc, target, strips);
  else if (in_place)
    rc = save_in_place(ts, buf, sc, watch, backup, strips, &backup_made);
  else
    rc = save_by_rename(ts, buf, sc, watch, t, backup, strips, &backup_made);
  if (rc == MSG_SOURCE_TOUCHED && !buf->source_touched) touched = target;  // the file about to be written in place
  if (rc) return rc;

  if (!strips.empty()) undo_record_save_strip(ts, buf);
  apply_strips(ts, buf, strips);
  if (same) {
    undo_note_save(ts, buf, !strips.empty());
    buf->modified = 0;
    buf->backup_state = 0;
    buf->load_cut_lines = buf->load_fixed_end = buf->empty_file = 0;  // the file now is what the buffer writes
    buf->file_read_only = 0;                                          // it was written
    if (backup_made && buf->source_fd >= 0) buf->source_name.assign(backup);
    FileTime ft;
    if (os_file_time(target.c_str(), &ft) == 0) buf->file_time = ft;
    buf->disk_stamp = file_stamp_of_path(target.c_str());
  } else {
    buf->modified = was_modified;
  }
  // Saved under another name, the buffer goes by it from now on (Save As).
  buf->path_stamp = path_stamp_of(sc.given);
  if (!unsafe.empty()) {
    // The save stands; the user hears where its backup went, if anywhere.
    MessageArgs& m = ts.base.msg;
    m.arg.assign(unsafe);
    m.arg2.assign(backup);
    ui_show_note(ts, backup.empty() ? MSG_SAVED_WITHOUT_BACKUP : MSG_BACKUP_ELSEWHERE);
  }
  if (left_out > 0) {
    MessageArgs& m = ts.base.msg;
    m.arg.assign(std::to_string(left_out));
    m.arg2.assign(buf->name.view());
    ui_show_error(ts, ERR_SAVED_PART);
  }
  return 0;
}

}  // namespace

ErrorResult buf_save(TextState& ts, std::string_view cmd) {
  BufferRec* buf = buf_current(ts);
  // The command line's history is no file of the user's.
  if (!buf || buf == buf_cmdline(ts)) return ERR_NOT_ALLOWED_ON_OBJECT;
  line_flush_current(ts);
  return buf_save_buffer(ts, buf, cmd);
}
