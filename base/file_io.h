// The file operations of the store, saves and buffered streams, in one
// replaceable record, and the fault countdown tests use to make one chosen
// call fail.
//
// The program makes one record with the system's operations in its
// composition root and installs it; nothing in it changes there. A test
// owns a fresh one per case and injects its own operations or arms the
// countdown in it.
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

struct FileIo {
  FileIo();  // the system's operations, nothing armed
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
  FileFault fault;
};

// The system's operations, each failing first when the installed record's
// countdown says so.
extern const FileIo file_io_system;

// Transitional: the operations in use, the record the program (or a test)
// installed last; tests replace members of their own record. It goes once
// every function that needs the operations takes them.
extern FileIo* file_io_installed;
inline FileIo& file_io() { return *file_io_installed; }
// Makes io the record file_io answers.
void file_io_install(FileIo& io);

// The installed record's countdown.
void file_fault_arm(FileOp op, int n);
void file_fault_disarm();
bool file_fault_fired();
