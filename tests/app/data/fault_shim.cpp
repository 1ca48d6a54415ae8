// Preloaded into the editor by the failed-save tests, it plays a disk that
// fills up under one file. ZVX_FAULT_FILE names the file (a relative name
// from the directory the editor starts in); while
// "<file>.fail" exists and holds a number n, the n-th write into that file
// (by device and inode, whatever name it was opened by) fails with ENOSPC,
// and the fail file goes, so one save fails part-way and the next one runs
// on a sound disk. A fail file that holds "rename" fails the next rename
// over the file instead (by the name the editor gives, which must be the
// absolute one), as a busy file would; one that holds "unlink" fails the
// next removal of a copy named after the file ("<file>.$s<n>"); one that
// holds "dirsync" fails the next fsync of the file's directory with EIO. With
// ZVX_FAULT_STOP set, the n-th write stops the editor (SIGSTOP) instead of
// failing, so that a test can kill it half-way through writing the file.
// With ZVX_FAULT_STOP_AT set to a path, the first opening of that path (as
// the editor names it) stops the editor before it opens it.
// With ZVX_FAULT_CRASH_AT set to a path and ZVX_FAULT_CRASH_SIG to a signal
// number, the first opening of that path crashes the editor for real: a
// null write for SIGSEGV, abort() for SIGABRT, a division by zero for
// SIGFPE, an invalid instruction for SIGILL, a breakpoint for SIGTRAP, and
// a raise of its own for the others.
// With ZVX_FAULT_NO_TIMES set, setting the file's times
// is refused, as for a user who may write another user's file but not set
// its times.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string& the_file() {
  static std::string name;
  return name;
}

// Taken once at load: the editor may change its directory later.
__attribute__((constructor)) void take_the_name() {
  const char* file = std::getenv("ZVX_FAULT_FILE");
  if (!file || !*file) return;
  std::string name = file;
  char cwd[4096];
  if (name[0] != '/' && ::getcwd(cwd, sizeof cwd)) name = std::string(cwd) + "/" + name;
  the_file() = name;
}

bool is_the_file(int fd) {
  const char* file = the_file().c_str();
  if (!*file) return false;
  struct stat want {};
  struct stat have {};
  return ::stat(file, &want) == 0 && ::fstat(fd, &have) == 0 && want.st_dev == have.st_dev &&
         want.st_ino == have.st_ino;
}

// True when this write into fd is the one to fail.
bool fails(int fd) {
  if (the_file().empty()) return false;
  const std::string arm = the_file() + ".fail";
  struct stat st {};
  if (::stat(arm.c_str(), &st) != 0 || !is_the_file(fd)) return false;
  // A new fail file starts a new count.
  static ino_t armed = 0;
  static int seen = 0;
  if (st.st_ino != armed) armed = st.st_ino, seen = 0;
  int n = 0;
  if (FILE* f = std::fopen(arm.c_str(), "r")) {
    if (std::fscanf(f, "%d", &n) != 1) n = 0;  // no count: not a write's fault
    std::fclose(f);
  }
  if (n < 1 || ++seen < n) return false;
  ::unlink(arm.c_str());
  armed = 0;
  return true;
}

// True when this rename over the file is the one to fail: the fail file
// holds "rename".
bool rename_fails(const char* to) {
  if (the_file().empty() || !to || the_file() != to) return false;
  const std::string arm = the_file() + ".fail";
  char word[16] = {};
  FILE* f = std::fopen(arm.c_str(), "r");
  if (!f) return false;
  const bool armed = std::fscanf(f, "%15s", word) == 1 && std::string(word) == "rename";
  std::fclose(f);
  if (armed) ::unlink(arm.c_str());
  return armed;
}

// True when this removal is the one to fail: the fail file holds "unlink"
// and the name is a copy taken of the file.
bool unlink_fails(const char* path) {
  if (the_file().empty() || !path || std::string(path).rfind(the_file() + ".$s", 0) != 0) return false;
  const std::string arm = the_file() + ".fail";
  char word[16] = {};
  FILE* f = std::fopen(arm.c_str(), "r");
  if (!f) return false;
  const bool armed = std::fscanf(f, "%15s", word) == 1 && std::string(word) == "unlink";
  std::fclose(f);
  if (armed) ::unlink(arm.c_str());
  return armed;
}

// True when this fsync is the one to fail: the fail file holds "dirsync"
// and fd is the file's directory.
bool dir_sync_fails(int fd) {
  const std::string& file = the_file();
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string arm = file + ".fail";
  struct stat want {};
  struct stat have {};
  if (::stat(file.substr(0, slash + 1).c_str(), &want) != 0 || ::fstat(fd, &have) != 0 || !S_ISDIR(have.st_mode) ||
      want.st_dev != have.st_dev || want.st_ino != have.st_ino)
    return false;
  char word[16] = {};
  FILE* f = std::fopen(arm.c_str(), "r");
  if (!f) return false;
  const bool armed = std::fscanf(f, "%15s", word) == 1 && std::string(word) == "dirsync";
  std::fclose(f);
  if (armed) ::unlink(arm.c_str());
  return armed;
}

template <typename Fn>
Fn real(const char* name) {
  return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t n) {
  using Fn = ssize_t (*)(int, const void*, size_t);
  static const Fn next = real<Fn>("write");
  if (fails(fd)) {
    if (!std::getenv("ZVX_FAULT_STOP")) return errno = ENOSPC, -1;
    ::raise(SIGSTOP);
  }
  return next(fd, buf, n);
}

extern "C" ssize_t copy_file_range(int in, off64_t* in_off, int out, off64_t* out_off, size_t n, unsigned flags) {
  using Fn = ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned);
  static const Fn next = real<Fn>("copy_file_range");
  if (fails(out)) {
    if (!std::getenv("ZVX_FAULT_STOP")) return errno = ENOSPC, -1;
    ::raise(SIGSTOP);
  }
  return next(in, in_off, out, out_off, n, flags);
}

extern "C" int rename(const char* from, const char* to) {
  using Fn = int (*)(const char*, const char*);
  static const Fn next = real<Fn>("rename");
  if (rename_fails(to)) return errno = EBUSY, -1;
  return next(from, to);
}

extern "C" int fsync(int fd) {
  using Fn = int (*)(int);
  static const Fn next = real<Fn>("fsync");
  if (dir_sync_fails(fd)) return errno = EIO, -1;
  return next(fd);
}

extern "C" int futimens(int fd, const struct timespec times[2]) {
  using Fn = int (*)(int, const struct timespec*);
  static const Fn next = real<Fn>("futimens");
  if (std::getenv("ZVX_FAULT_NO_TIMES") && is_the_file(fd)) return errno = EPERM, -1;
  return next(fd, times);
}

extern "C" int unlink(const char* path) {
  using Fn = int (*)(const char*);
  static const Fn next = real<Fn>("unlink");
  if (unlink_fails(path)) return errno = EBUSY, -1;
  return next(path);
}

namespace {

void stop_if_named(const char* path) {
  static bool done = false;
  const char* at = std::getenv("ZVX_FAULT_STOP_AT");
  if (done || !at || !path || std::string(at) != path) return;
  done = true;
  ::raise(SIGSTOP);
}

volatile int* volatile g_nowhere = nullptr;
volatile int g_zero = 0;
volatile int g_seven = 7;  // not 1: a compiler turns 1 / x into compares

// The sanitizers would end the process at the fault themselves.
__attribute__((no_sanitize("undefined", "address"))) void crash_if_named(const char* path) {
  static bool done = false;
  const char* at = std::getenv("ZVX_FAULT_CRASH_AT");
  const char* sig = std::getenv("ZVX_FAULT_CRASH_SIG");
  if (done || !at || !sig || !path || std::string(at) != path) return;
  done = true;
  switch (std::atoi(sig)) {
    case SIGSEGV:
      *g_nowhere = 1;
      break;
    case SIGABRT:
      std::abort();
    case SIGFPE:
      g_zero = g_seven / g_zero;
      break;
    case SIGILL:
      __builtin_trap();
#if defined(__x86_64__) || defined(__i386__)
    case SIGTRAP:
      __asm__ volatile("int3");
      break;
#endif
    default:
      ::raise(std::atoi(sig));
  }
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  using Fn = int (*)(const char*, int, ...);
  static const Fn next = real<Fn>("open");
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  stop_if_named(path);
  crash_if_named(path);
  return next(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
  using Fn = int (*)(const char*, int, ...);
  static const Fn next = real<Fn>("open64");
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  stop_if_named(path);
  crash_if_named(path);
  return next(path, flags, mode);
}
