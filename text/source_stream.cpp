#include "text/source_stream.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/file_io.h"
#include "text/source_check.h"
#include "text/store.h"
#include "text/text_state.h"

namespace {

int64_t read_all(ssize_t (*rd)(int, void*, size_t, int64_t), int fd, uint8_t* dst, int64_t n, int64_t off) {
  int64_t got = 0;
  while (got < n) {
    const ssize_t r = rd(fd, dst + got, static_cast<size_t>(n - got), off + got);
    if (r <= 0) break;
    got += r;
  }
  return got;
}

// Workers only pay when another core can run them beside the counting.
bool two_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) >= 2;
}

}  // namespace

SourceStream::~SourceStream() {
  {
    std::lock_guard<std::mutex> lk(m_);
    stop_ = true;
    queue_.clear();
  }
  work_cv_.notify_all();
  for (std::thread& t : workers_) t.join();
  if (fd_ >= 0) ::close(fd_);
  std::free(mem_);
}

// The buffers in huge pages where the system allows: a first touch of each
// small page costs more than reading it.
bool SourceStream::have_memory() {
  if (mem_) return true;
  constexpr size_t kBytes = kSlots * kSlotBytes;
  mem_ = static_cast<uint8_t*>(std::aligned_alloc(2 << 20, kBytes));
  if (!mem_) return false;
  ::madvise(mem_, kBytes, MADV_HUGEPAGE);
  for (int i = 0; i < kSlots; ++i) slots_[i].data = mem_ + i * kSlotBytes;
  return true;
}

void SourceStream::work() {
  std::unique_lock<std::mutex> lk(m_);
  for (;;) {
    work_cv_.wait(lk, [&] { return stop_ || !queue_.empty(); });
    if (stop_) return;
    Slot& s = slots_[queue_.front()];
    queue_.erase(queue_.begin());
    s.state = State::Reading;
    const auto rd = s.pread;
    const int fd = s.fd;
    const int64_t off = s.off, len = s.len;
    uint8_t* dst = s.data;
    lk.unlock();
    const int64_t got = read_all(rd, fd, dst, len, off);
    lk.lock();
    s.got = got;
    s.state = State::Done;
    done_cv_.notify_all();
  }
}

// Waits for the reads in flight and drops the ones not started.
void SourceStream::drain() {
  std::unique_lock<std::mutex> lk(m_);
  for (int i : queue_) slots_[i].state = State::Empty;
  queue_.clear();
  done_cv_.wait(lk, [&] {
    return std::none_of(slots_, slots_ + kSlots, [](const Slot& s) { return s.state == State::Reading; });
  });
}

// Windows placed afresh, the first holding off.
bool SourceStream::restart(BufferRec* buf, int64_t off) {
  drain();
  for (Slot& s : slots_) {
    s.window = -1;
    s.state = State::Empty;
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buf_ = buf;
  src_fd_ = buf->source_fd;
  stamp_ = buf->source_stamp;
  size_ = static_cast<int64_t>(stamp_.size);
  // From a chunk's start, so that each chunk is seen whole for its sum.
  base_ = off - off % kSourceSumChunk;
  cur_ = 0;
  issued_ = 0;
  in_order_ = 0;
  return stamp_.known;
}

bool SourceStream::start_workers() {
  if (workers_tried_) return !workers_.empty();
  workers_tried_ = true;
  if (!two_cores()) return false;
  // The workers take no signals: the editor's handlers run where they did.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  try {
    for (int i = 0; i < kWorkers; ++i) workers_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return !workers_.empty();
}

// Window w to the workers, unless its slot holds it already. The file is
// checked before, as before any read.
bool SourceStream::issue(int64_t w) {
  Slot& s = slot(w);
  std::unique_lock<std::mutex> lk(m_);
  if (s.window == w && s.state != State::Empty) return true;
  if (s.state == State::Queued) {  // an older window nobody waits for now
    queue_.erase(std::find(queue_.begin(), queue_.end(), static_cast<int>(w % kSlots)));
    s.state = State::Empty;
  }
  done_cv_.wait(lk, [&] { return s.state != State::Reading; });
  if (store_source_check(ts_, buf_) != 0) return false;
  if (fd_ < 0) fd_ = ::fcntl(buf_->source_fd, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) return false;
  s.window = w;
  s.off = win_off(w);
  s.len = std::min(kWindow, size_ - s.off);
  s.fd = fd_;
  s.pread = ts_.io.ops.pread;
  s.state = State::Queued;
  s.checked = false;
  queue_.push_back(static_cast<int>(w % kSlots));
  ++ahead_;
  lk.unlock();
  work_cv_.notify_one();
  return true;
}

// Window w read whole and checked: by a worker, or here.
bool SourceStream::ready(int64_t w) {
  Slot& s = slot(w);
  if (!workers_.empty()) {
    if (!issue(w)) return false;
    std::unique_lock<std::mutex> lk(m_);
    done_cv_.wait(lk, [&] { return s.state == State::Done; });
  } else if (s.window != w || s.state != State::Done) {
    if (store_source_check(ts_, buf_) != 0) return false;
    s.window = w;
    s.off = win_off(w);
    s.len = std::min(kWindow, size_ - s.off);
    s.got = read_all(ts_.io.ops.pread, buf_->source_fd, s.data, s.len, s.off);
    s.state = State::Done;
    s.checked = false;
  }
  if (!s.checked) {
    // Checked again after the read: the file may have changed while it ran.
    if (s.got != s.len || store_source_check(ts_, buf_) != 0 ||
        store_source_verify(ts_, buf_, s.data, s.len, s.off, false) != 0)
      return false;
    s.checked = true;
  }
  return true;
}

void SourceStream::read_ahead(int64_t w) {
  if (in_order_ < 1) return;
  if (workers_.empty() && !start_workers()) return;
  int64_t x = std::max(issued_, w + 1);
  for (; x < w + kSlots && win_off(x) < size_; ++x)
    if (!issue(x)) break;
  issued_ = x;
}

const uint8_t* SourceStream::get(BufferRec* buf, int64_t off, int64_t need, int64_t& avail) {
  avail = 0;
  if (need <= 0 || need > kWindow || buf->source_fd < 0 || !buf->source_stamp.known) return nullptr;
  const bool same = buf == buf_ && buf->source_fd == src_fd_ && file_stamp_same(buf->source_stamp, stamp_);
  int64_t w = off >= base_ ? (off - base_) / kWindow : -1;
  if (!same || w < cur_ || w > cur_ + kSlots) {
    if (!restart(buf, off)) return nullptr;
    w = 0;
  }
  if (off + need > size_ || !have_memory()) return nullptr;
  buf->load_state = 1;
  if (w == cur_ + 1)
    ++in_order_;
  else if (w != cur_)
    in_order_ = 0;
  cur_ = w;
  if (!ready(w)) return nullptr;
  read_ahead(w);
  const Slot& s = slot(w);
  const int64_t end = s.off + s.len;
  if (off + need <= end) {
    avail = end - off;
    return s.data + (off - s.off);
  }
  // Across the window's end: the two pieces joined.
  if (!ready(w + 1)) return nullptr;
  const Slot& n = slot(w + 1);
  joint_.resize(static_cast<size_t>(need + 64));
  std::memcpy(joint_.data(), s.data + (off - s.off), static_cast<size_t>(end - off));
  std::memcpy(joint_.data() + (end - off), n.data, static_cast<size_t>(off + need - end));
  avail = need;
  return joint_.data();
}
