// The file-operation seam and its fault countdown.
#include "base/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// Thin wrappers over the system calls, so that each one has a plain function pointer.
int sys_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int sys_close(int fd) { return ::close(fd); }
ssize_t sys_read(int fd, void* buf, size_t n) { return ::read(fd, buf, n); }
ssize_t sys_write(int fd, const void* buf, size_t n) { return ::write(fd, buf, n); }
off_t sys_seek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
ssize_t sys_pread(int fd, void* buf, size_t n, int64_t off) { return ::pread(fd, buf, n, off); }
ssize_t sys_pwrite(int fd, const void* buf, size_t n, int64_t off) { return ::pwrite(fd, buf, n, off); }
int sys_fsync(int fd) { return ::fsync(fd); }
int sys_rename(const char* from, const char* to) { return ::rename(from, to); }
// *off is written back only when bytes were copied, so a failure or a copy of 0 leaves the
// caller's offset unchanged.
ssize_t sys_copy_range(int in, int64_t* off, int out, size_t n) {
  loff_t o = *off;
  ssize_t r = ::copy_file_range(in, &o, out, nullptr, n, 0);
  if (r > 0) *off = o;
  return r;
}
int sys_link(const char* from, const char* to) { return ::link(from, to); }

}  // namespace

// Constant-initialized, so a record made during start-up copies it whole.
const FileOps file_io_system = {sys_open,   sys_close, sys_read,   sys_write,      sys_seek, sys_pread,
                                sys_pwrite, sys_fsync, sys_rename, sys_copy_range, sys_link};

bool FileIo::fires(FileOp op) {
  // A disarmed countdown or another kind of call passes. Each call of the armed kind takes one
  // off, and only the call that brings it to 0 fails; with Write armed at 3 the third write fails
  // and later ones pass.
  if (fault.countdown <= 0 || op != fault.op) return false;
  if (--fault.countdown != 0) return false;
  fault.fired = true;
  // Indexed in FileOp's order: Open, Write, Fsync, Rename.
  static constexpr int kErrno[] = {EACCES, ENOSPC, EIO, EBUSY};
  errno = kErrno[static_cast<int>(op)];
  return true;
}

// Arming also clears fired.
void file_fault_arm(FileIo& io, FileOp op, int n) { io.fault = FileFault{op, n, false}; }
// Disarming leaves fired as it was, so a test can still ask about it.
void file_fault_disarm(FileIo& io) { io.fault.countdown = 0; }
bool file_fault_fired(const FileIo& io) { return io.fault.fired; }
