// Buffered file streams: BufFile (one window, read/write/seek) and BufWriter
// (write-behind).
#include "base/buffile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/base_state.h"
#include "base/filename.h"
#include "base/mem.h"
#include "base/os.h"

namespace {

// The bytes the window mirrors; while the stream is clean the file's own offset sits this far past
// window_pos.
size_t window_len(const BufFile* s) { return static_cast<size_t>(s->valid_end - s->base); }

// Reads up to n bytes, going on after partial reads until the end of the
// file. Returns the bytes read, or a negative ErrorCode when the first read
// fails.
int64_t read_fully(FileIo& io, int handle, char* p, size_t n) {
  size_t got = 0;
  while (got < n) {
    int64_t r = os_read(io, handle, p + got, n - got);
    // A failure after some bytes arrived reports those bytes as the count; the error code comes
    // back only when the very first read fails.
    if (r < 0) return got ? static_cast<int64_t>(got) : r;
    // A read of 0 is the end of the file: the loop stops and returns the short count.
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(got);
}

// Writes n bytes; the bytes written, or a negative ErrorCode when nothing
// could be written.
int64_t write_fully(FileIo& io, int handle, const char* p, size_t n) {
  size_t put = 0;
  while (put < n) {
    int64_t w = os_write(io, handle, p + put, n - put);
    if (w < 0) return put ? static_cast<int64_t>(put) : w;
    // A write that takes nothing stops the loop, so the caller sees a short count rather than
    // looping forever.
    if (w == 0) break;
    put += static_cast<size_t>(w);
  }
  return static_cast<int64_t>(put);
}

// An empty window at the start of the file on handle h.
void start_stream(BufFile* s, FileIo& io, int h, uint32_t size) {
  s->io = &io;
  s->handle = h;
  // The buffer lies right after the header in the same allocation, so base is s + 1 and one
  // mem_free releases both.
  s->base = s->cur = s->valid_end = reinterpret_cast<char*>(s + 1);
  s->end = s->base + size;
  s->size = size;
  s->window_pos = 0;
  s->error = 0;
  s->dirty = 0;
}

bool mul_overflows(size_t a, size_t b, size_t* out) { return __builtin_mul_overflow(a, b, out); }

}  // namespace

BufFile* bufio_open(BaseState& bs, const char* path, const char* mode, ErrorCode* error, uint32_t size) {
  int os_mode;
  if (std::strcmp(mode, "rb") == 0)
    os_mode = 0;
  else if (std::strcmp(mode, "wb") == 0)
    os_mode = 1;
  else if (std::strcmp(mode, "a+") == 0)
    os_mode = 2;
  else if (std::strcmp(mode, "a") == 0)
    os_mode = 3;
  else {
    *error = ERR_INVALID_ARGUMENT_OS;
    return nullptr;
  }
  if (size == 0) size = 1;  // a window needs room for one byte
  // One block holds the header followed by size buffer bytes; start_stream relies on that layout.
  auto* s = static_cast<BufFile*>(mem_retry_alloc(sizeof(BufFile) + size));
  if (s == nullptr) {
    *error = ERR_INSUFFICIENT_MEMORY;
    return nullptr;
  }
  // On failure h is a negative ErrorCode, which is handed on through *error once the block is
  // freed.
  int h = os_open(bs, path, os_mode);
  if (h < 0) {
    mem_free(s);
    *error = h;
    return nullptr;
  }
  start_stream(s, bs.io, h, size);
  *error = 0;
  return s;
}

BufFile* bufio_adopt(FileIo& io, int handle, ErrorCode* error, uint32_t size) {
  if (size == 0) size = 1;
  auto* s = static_cast<BufFile*>(mem_retry_alloc(sizeof(BufFile) + size));
  if (s == nullptr) {
    *error = ERR_INSUFFICIENT_MEMORY;
    return nullptr;
  }
  // The handle's offset is put at 0 to match the window's position 0, because a clean stream takes
  // the file offset to be the end of its window.
  os_seek(io, handle, 0, 0);
  start_stream(s, io, handle, size);
  *error = 0;
  return s;
}

BufFile* bufio_open_default(BaseState& bs, const char* path, const char* mode) {
  ErrorCode ignored;
  return bufio_open(bs, path, mode, &ignored, BUFIO_DEFAULT_SIZE);
}

int bufio_flush(BufFile* s) {
  if (!s->dirty) return 0;
  // The window is rewritten from window_pos, because earlier reads may have left the file offset
  // anywhere up to the window's end; after the write the offset is that end again.
  if (os_seek(*s->io, s->handle, s->window_pos, 0) < 0) {
    s->error = os_errno_code(errno, ERR_SEEK);
    return -1;
  }
  // The whole window up to valid_end goes out, not just up to cur.
  size_t n = window_len(s);
  int64_t w = write_fully(*s->io, s->handle, s->base, n);
  if (w < 0) {
    s->error = static_cast<ErrorCode>(w);
    return -1;
  }
  // A short write is recorded as end of file (-53).
  if (static_cast<size_t>(w) < n) {
    s->error = ERR_END_OF_FILE;
    return -1;
  }
  s->dirty = 0;
  return 0;
}

size_t bufio_read(void* destination, size_t item_size, size_t count, BufFile* s) {
  size_t n;
  // A zero item size, or an item_size * count that overflows size_t, reads nothing and records no
  // error.
  if (item_size == 0 || mul_overflows(item_size, count, &n)) return 0;
  char* dst = static_cast<char*>(destination);
  // First serve whatever the window still holds past cur.
  size_t take = std::min(n, static_cast<size_t>(s->valid_end - s->cur));
  if (take) std::memcpy(dst, s->cur, take);
  s->cur += take;
  size_t done = take;
  if (done < n) {
    // Dirty bytes must reach the file before the window moves, or the refill would overwrite them.
    if (bufio_flush(s) != 0) return 0;
    size_t rest = n - done;
    // For example, with size 512 and rest 600 the 600 bytes go straight into dst; the window is
    // left empty at the file offset just past them.
    if (rest > s->size) {
      // Larger than the buffer: straight into the destination.
      s->window_pos += static_cast<off_t>(window_len(s));
      s->cur = s->valid_end = s->base;
      int64_t r = read_fully(*s->io, s->handle, dst + done, rest);
      if (r < 0) {
        s->error = static_cast<ErrorCode>(r);
        return 0;
      }
      s->window_pos += r;
      done += static_cast<size_t>(r);
    } else {
      // Refill the window from the end of the old one.
      s->window_pos += static_cast<off_t>(window_len(s));
      s->cur = s->valid_end = s->base;
      // The whole window is filled even when rest is smaller, so later small reads are served from
      // memory.
      int64_t r = read_fully(*s->io, s->handle, s->base, s->size);
      if (r < 0) {
        s->error = static_cast<ErrorCode>(r);
        return 0;
      }
      s->valid_end = s->base + r;
      size_t more = std::min(rest, static_cast<size_t>(r));
      if (more) std::memcpy(dst + done, s->base, more);
      s->cur += more;
      done += more;
    }
  }
  // A short total is end of file; the division drops a partial item, so item_size 4 with 10 bytes
  // read returns 2.
  if (done < n) s->error = ERR_END_OF_FILE;
  return done / item_size;
}

size_t bufio_write(const void* source, size_t item_size, size_t count, BufFile* s) {
  size_t n;
  if (item_size == 0 || mul_overflows(item_size, count, &n)) return 0;
  const char* src = static_cast<const char*>(source);
  size_t room = static_cast<size_t>(s->end - s->cur);
  // Strictly less than room: the quick path never leaves cur at end, and a write that exactly
  // fills the buffer takes the flush path.
  if (n < room) {
    if (n) std::memcpy(s->cur, src, n);
    s->dirty = 1;
    s->cur += n;
    if (s->cur > s->valid_end) s->valid_end = s->cur;
    return count;
  }
  // Fill the buffer up to its end and write it out.
  if (room) std::memcpy(s->cur, src, room);
  s->dirty = 1;
  s->cur = s->valid_end = s->end;
  // The flush writes the full window at window_pos, leaving the file offset at window_pos + size.
  if (bufio_flush(s) != 0) return 0;
  size_t rest = n - room;
  // For example, with size 512, cur at 500 and n 700: room is 12, the window is flushed, and the
  // remaining 688 bytes exceed 512, so they are written directly after it and window_pos advances
  // by 512 + 688.
  if (rest > s->size) {
    int64_t w = write_fully(*s->io, s->handle, src + room, rest);
    if (w < 0) {
      s->error = static_cast<ErrorCode>(w);
      return 0;
    }
    if (static_cast<size_t>(w) < rest) s->error = ERR_END_OF_FILE;
    s->window_pos += static_cast<off_t>(s->size) + w;
    s->cur = s->valid_end = s->base;
    return (room + static_cast<size_t>(w)) / item_size;
  }
  // Otherwise the new window starts right after the flushed one and holds the rest of the bytes as
  // dirty.
  s->window_pos += static_cast<off_t>(s->size);
  if (rest) std::memcpy(s->base, src + room, rest);
  // With nothing left over the new window is empty and clean.
  s->dirty = rest ? 1 : 0;
  s->cur = s->valid_end = s->base + rest;
  return count;
}

int bufio_getc(BufFile* s) {
  // Fast path: an unread byte already in the window needs no call.
  if (s->cur < s->valid_end) return static_cast<unsigned char>(*s->cur++);
  unsigned char c;
  return bufio_read(&c, 1, 1, s) == 1 ? c : -1;
}

int bufio_putc(int byte, BufFile* s) {
  unsigned char c = static_cast<unsigned char>(byte);
  // At least two bytes of room keeps one byte free after the put, the same rule bufio_write's
  // quick path keeps.
  if (s->end - s->cur >= 2) {
    *s->cur++ = static_cast<char>(c);
    s->dirty = 1;
    if (s->cur > s->valid_end) s->valid_end = s->cur;
    return c;
  }
  return bufio_write(&c, 1, 1, s) == 1 ? c : -1;
}

ErrorResult bufio_seek(BufFile* s, off_t offset, int whence) {
  if (whence == 0 || whence == 1) {
    // whence 1 is turned into an absolute target from the logical position.
    off_t target = whence == 0 ? offset : bufio_tell(s) + offset;
    // Any target from window_pos up to and including the window's end only moves cur, and dirty
    // bytes stay buffered.
    if (target >= s->window_pos && target <= s->window_pos + static_cast<off_t>(window_len(s))) {
      s->cur = s->base + (target - s->window_pos);  // inside the window: no file operation
      return 0;
    }
    // Outside the window the target is sought from the start of the file.
    offset = target;
  }
  if (bufio_flush(s) != 0) return s->error;
  // whence 2 passes the offset as relative to the end; every other value is sought from the start.
  off_t pos = os_seek(*s->io, s->handle, offset, whence == 2 ? 2 : 0);
  if (pos < 0) {
    s->error = os_errno_code(errno, ERR_SEEK);
    return s->error;
  }
  // The window is emptied at the new position, so the file offset again equals the window's end.
  s->cur = s->valid_end = s->base;
  s->window_pos = pos;
  return 0;
}

int bufio_close(BufFile* s) {
  int rc = bufio_flush(s);
  // The handle is closed and the block freed even when the flush failed; a failure in either step
  // gives -1.
  if (os_close(*s->io, s->handle) != 0) rc = -1;
  mem_free(s);
  return rc;
}

off_t bufio_tell(const BufFile* s) { return s->window_pos + (s->cur - s->base); }
ErrorCode bufio_error(const BufFile* s) { return s->error; }
void bufio_clear_error(BufFile* s) { s->error = 0; }

// ---------------------------------------------------------------------------
// BufWriter

int bwriter_open(BaseState& bs, const LStr* name, int mode, BufWriter* w, uint32_t size) {
  // A size of 0 becomes 1, so the buffer always has room for one byte.
  if (size == 0) size = 1;
  w->base = static_cast<char*>(mem_retry_alloc(size));
  if (w->base == nullptr) return ERR_INSUFFICIENT_MEMORY;
  w->cur = w->base;
  w->end = w->base + size;
  w->size = size;
  w->io = &bs.io;
  w->handle = 0;
  if (name != nullptr) {
    int h = file_open(bs, name, mode);
    if (h < 0) {
      mem_free(w->base);
      w->base = w->cur = w->end = nullptr;
      return h;
    }
    w->handle = h;
  }
  return w->handle;
}

ErrorResult bwriter_flush(BufWriter* w) {
  // With nothing buffered there is no write at all.
  if (w->cur == w->base) return 0;
  ErrorCode rc = os_write_all(w->handle, w->base, static_cast<size_t>(w->cur - w->base));
  // The buffer is emptied whether or not the write worked, so the failed bytes are dropped.
  w->cur = w->base;
  return rc;
}

ErrorResult bwriter_write(BufWriter* w, const void* data, size_t n) {
  // For example, with size 512, 500 bytes buffered and n 20, the 500 bytes are flushed and the 20
  // are copied into the empty buffer; with n 600 they are written directly instead.
  if (n >= static_cast<size_t>(w->end - w->cur)) {
    if (ErrorCode rc = bwriter_flush(w); rc != 0) return rc;
    if (n >= w->size) return os_write_all(w->handle, data, n);
  }
  if (n) std::memcpy(w->cur, data, n);
  w->cur += n;
  return 0;
}

off_t bwriter_seek(BufWriter* w, off_t offset, int whence) {
  // A failed flush is returned as the offset, which is then negative.
  if (ErrorCode rc = bwriter_flush(w); rc != 0) return rc;
  return os_seek(*w->io, w->handle, offset, whence);
}

ErrorResult bwriter_close(BufWriter* w) {
  ErrorCode rc = bwriter_flush(w);
  mem_free(w->base);
  w->base = w->cur = w->end = nullptr;
  // The close runs even after a failed flush, and the flush's error takes precedence over the
  // close's.
  ErrorCode closed = os_close(*w->io, w->handle);
  return rc != 0 ? rc : closed;
}
