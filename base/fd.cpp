// File descriptors: see fd.h.

#include "base/fd.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

void UniqueFd::reset(int fd) {
  // The old descriptor is closed before the new one is taken, and close errors are ignored.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

int UniqueFd::close() {
  const int f = release();
  // Releasing first means the descriptor is never closed twice, even when the close fails; holding
  // nothing counts as success.
  if (f < 0 || ::close(f) == 0) return 0;
  return errno;
}

int fd_write_all(int fd, const void* p, size_t n, FdWriteCall write) {
  const auto* b = static_cast<const char*>(p);
  while (n > 0) {
    const ssize_t w = write(fd, b, n);
    // An interrupted write is retried.
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return errno;
    // A write that takes nothing would loop forever, so it is treated as a full device, with errno
    // set to match.
    if (w == 0) return errno = ENOSPC;  // nothing more would go in
    b += w;
    n -= static_cast<size_t>(w);
  }
  return 0;
}

int64_t fd_pread_all(int fd, void* p, size_t n, int64_t offset, FdPreadCall pread) {
  auto* b = static_cast<char*>(p);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = pread(fd, b + got, n - got, static_cast<off_t>(offset + static_cast<int64_t>(got)));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;  // end of file
    got += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(got);
}

mode_t fd_umask() {
  // The umask can only be read by setting it, so it is set to 077 for a moment and put back.
  const mode_t m = ::umask(077);
  ::umask(m);
  return m;
}

int fd_replace_file(const std::string& path, std::string_view text, mode_t default_mode, bool* created, mode_t cap) {
  std::string tmp = path + ".zvx-XXXXXX";
  UniqueFd fd(::mkostemp(tmp.data(), O_CLOEXEC));
  *created = static_cast<bool>(fd);
  if (!fd) return errno;
  struct stat st {};
  // An existing file's bits, including setuid, setgid and sticky, are kept; a new file gets
  // default_mode less the umask; either is then limited by cap.
  const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : (default_mode & ~fd_umask());
  ::fchmod(fd.get(), mode & cap);
  int err = fd_write_all(fd.get(), text.data(), text.size());
  // The data is synced before the rename, so the name never points at a file whose bytes are still
  // in flight.
  if (err == 0 && ::fsync(fd.get()) != 0) err = errno;
  if (err == 0) err = fd.close();
  if (err == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
  // On any failure the temporary file is removed and path is left as it was.
  if (err != 0) ::unlink(tmp.c_str());
  return err;
}
