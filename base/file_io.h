// The file operations of the store, saves and buffered streams, in one
// replaceable record, and the fault countdown tests use to make one chosen
// call fail.
//
// The base record (base/base_state.h) holds one with the system's
// operations; the text record and the os_ layer's file calls use that one.
// A test owns a fresh base record per case and injects its own operations
// or arms the countdown in its record.
//
// Invariants: every operation is set; the countdown is 0 (disarmed) or
// counts down to the one call of `fault.op` that fails.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// The countdown: the n-th call of the armed kind fails (write and
// copy_range count as writes) with the kind's errno: open EACCES, write
// ENOSPC, fsync EIO, rename EBUSY.
enum class FileOp : uint8_t { Open, Write, Fsync, Rename };
struct FileFault {
  FileOp op = FileOp::Write;
  int countdown = 0;
  bool fired = false;
};

// The operations themselves, what a test replaces.
struct FileOps {
  int (*open)(const char* path, int flags, mode_t mode);
  int (*close)(int fd);
  ssize_t (*read)(int fd, void* buf, size_t n);
  ssize_t (*write)(int fd, const void* buf, size_t n);
  off_t (*seek)(int fd, off_t offset, int whence);
  ssize_t (*pread)(int fd, void* buf, size_t n, int64_t off);
  ssize_t (*pwrite)(int fd, const void* buf, size_t n, int64_t off);
  int (*fsync)(int fd);
  int (*rename)(const char* from, const char* to);
  // Copies n bytes of file in at *off to out (copy_file_range(2)); -1 with
  // errno as the system call sets it.
  ssize_t (*copy_range)(int in, int64_t* off, int out, size_t n);
  int (*link)(const char* from, const char* to);
};

// The system's operations.
extern const FileOps file_io_system;

// The operations in use and the countdown. Callers go through the member
// functions, which fail a call first when the countdown says so.
struct FileIo {
  FileOps ops = file_io_system;
  FileFault fault;

  int open(const char* path, int flags, mode_t mode) { return fires(FileOp::Open) ? -1 : ops.open(path, flags, mode); }
  int close(int fd) { return ops.close(fd); }
  ssize_t read(int fd, void* buf, size_t n) { return ops.read(fd, buf, n); }
  ssize_t write(int fd, const void* buf, size_t n) { return fires(FileOp::Write) ? -1 : ops.write(fd, buf, n); }
  off_t seek(int fd, off_t offset, int whence) { return ops.seek(fd, offset, whence); }
  ssize_t pread(int fd, void* buf, size_t n, int64_t off) { return ops.pread(fd, buf, n, off); }
  ssize_t pwrite(int fd, const void* buf, size_t n, int64_t off) { return ops.pwrite(fd, buf, n, off); }
  int fsync(int fd) { return fires(FileOp::Fsync) ? -1 : ops.fsync(fd); }
  int rename(const char* from, const char* to) { return fires(FileOp::Rename) ? -1 : ops.rename(from, to); }
  ssize_t copy_range(int in, int64_t* off, int out, size_t n) {
    return fires(FileOp::Write) ? -1 : ops.copy_range(in, off, out, n);
  }
  int link(const char* from, const char* to) { return ops.link(from, to); }

  // True when this call of op is the one to fail; errno is set for it.
  bool fires(FileOp op);
};

// The record's countdown.
void file_fault_arm(FileIo& io, FileOp op, int n);
void file_fault_disarm(FileIo& io);
bool file_fault_fired(const FileIo& io);
