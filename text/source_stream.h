// Reading a buffer's source file ahead of a long count, a window at a time
// in file order. Counting the lines of a large unread file is mostly copying
// it out of the page cache; while the calling thread counts one window, two
// worker threads read the next ones. The workers only read (through a
// descriptor of their own, into buffers of their own): the file checks, the
// sums and the block table stay with the calling thread, which takes the
// windows in order. A stream lives for one walk over a buffer's blocks; it
// starts its workers only once the walk has taken two windows one after the
// other, and its end waits for the reads in flight.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "text/buffer_rec.h"

struct TextState;

class SourceStream {
 public:
  // The windows are read through the record's file operations and checked
  // against its sums.
  explicit SourceStream(TextState& ts) : ts_(ts) {}
  ~SourceStream();
  SourceStream(const SourceStream&) = delete;
  SourceStream& operator=(const SourceStream&) = delete;

  // At least `need` bytes of buf's source from off on, checked as a read of
  // them is (the stamp before and after, the sums of the chunks they touch),
  // readable 64 bytes past what is given; avail gets how many follow off in
  // one piece (need or more). Null when the file changed, a read came up
  // short, or need is longer than a window: the caller then reads the
  // ordinary way, which reports what went wrong.
  const uint8_t* get(BufferRec* buf, int64_t off, int64_t need, int64_t& avail);

  // Windows the workers read (tests look at it).
  int64_t windows_read_ahead() const { return ahead_; }

  // A whole number of sum chunks; a window and what may be read past it
  // take a megabyte, so that the buffers fill two huge pages.
  static constexpr int64_t kWindow = (1 << 20) - (16 << 10);

 private:
  enum class State : uint8_t { Empty, Queued, Reading, Done };
  struct Slot {
    uint8_t* data = nullptr;
    int64_t window = -1;  // the window it holds, is reading or will read
    int64_t off = 0, len = 0, got = 0;
    int fd = -1;
    ssize_t (*pread)(int, void*, size_t, int64_t) = nullptr;
    State state = State::Empty;
    bool checked = false;  // the stamp and the sums were checked after the read
  };
  static constexpr int kSlots = 4;
  static constexpr int kWorkers = 2;
  static constexpr int64_t kSlotBytes = 1 << 20;

  bool restart(BufferRec* buf, int64_t off);
  bool have_memory();
  void drain();
  bool ready(int64_t w);
  bool issue(int64_t w);
  void read_ahead(int64_t w);
  bool start_workers();
  void work();
  int64_t win_off(int64_t w) const { return base_ + w * kWindow; }
  Slot& slot(int64_t w) { return slots_[w % kSlots]; }

  TextState& ts_;
  BufferRec* buf_ = nullptr;
  int src_fd_ = -1;  // the buffer's descriptor when the windows were placed
  int fd_ = -1;      // the workers' own
  FileStamp stamp_{};
  int64_t base_ = 0, size_ = 0;
  int64_t cur_ = -1;    // the window the last get fell in
  int64_t issued_ = 0;  // windows before this one went to the workers
  int in_order_ = 0;    // windows taken one right after the other
  int64_t ahead_ = 0;
  Slot slots_[kSlots];
  uint8_t* mem_ = nullptr;      // the slots' buffers, one after the other
  std::vector<uint8_t> joint_;  // a range across two windows
  std::mutex m_;
  std::condition_variable work_cv_, done_cv_;
  std::vector<int> queue_;  // slots to read, oldest first
  std::vector<std::thread> workers_;
  bool stop_ = false;
  bool workers_tried_ = false;
};
