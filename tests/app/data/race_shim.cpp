// Preloaded into the editor by the save race tests, it plays another program
// that appends a line to the file named by ZVX_RACE_FILE. It runs at the
// first read or copy of that file after the test creates "<file>.arm", that
// is, inside the save the test starts next; the file is changed by a child
// process, and the read goes on once it has. With ZVX_RACE_AFTER_LOOK set,
// it runs instead right after the editor's first look (fstat) at that file
// opened for writing: between the last look of a save in place at the file
// it opened and its first write. With ZVX_RACE_AT_RENAME set, it runs when
// the editor renames a complete new text to a name beside the file
// ("<file>.$..."), before a save by rename looks at the file a last time.
// ZVX_RACE_ACTION says what the other program does: "append" (the default)
// a line; "chmod" flips the group read bit; "rewrite" writes the file's
// first byte again, another letter of the same size, and puts the
// modification time back, so that only the change time tells.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string& the_file() {
  static std::string name;
  return name;
}

// Taken once at load, a relative name from the directory the editor
// starts in: the editor may change its directory later.
__attribute__((constructor)) void take_the_name() {
  const char* file = std::getenv("ZVX_RACE_FILE");
  if (!file || !*file) return;
  std::string name = file;
  char cwd[PATH_MAX];
  if (name[0] != '/' && ::getcwd(cwd, sizeof cwd)) name = std::string(cwd) + "/" + name;
  the_file() = name;
}

// What the other program does to the file, in a process of its own.
bool act(const char* file) {
  const char* what = std::getenv("ZVX_RACE_ACTION");
  const std::string action = what ? what : "append";
  if (action == "chmod") {
    struct stat st {};
    return ::stat(file, &st) == 0 && ::chmod(file, (st.st_mode & 07777) ^ S_IRGRP) == 0;
  }
  if (action == "rewrite") {
    const int out = ::open(file, O_RDWR);
    struct stat st {};
    char c = 0;
    bool ok = out >= 0 && ::fstat(out, &st) == 0 && ::pread(out, &c, 1, 0) == 1;
    c = c == 'Q' ? 'R' : 'Q';
    ok = ok && ::pwrite(out, &c, 1, 0) == 1;
    const struct timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    return ok && ::futimens(out, times) == 0;
  }
  static const char kLine[] = "a line appended by another program\n";
  const int out = ::open(file, O_WRONLY | O_APPEND);
  return out >= 0 && ::write(out, kLine, sizeof kLine - 1) == static_cast<ssize_t>(sizeof kLine - 1);
}

void act_if_armed() {
  const char* file = the_file().c_str();
  const std::string arm = std::string(file) + ".arm";
  if (::unlink(arm.c_str()) != 0) return;  // not armed, or done already
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(act(file) ? 0 : 1);
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
}

void append_if_armed(int fd) {
  if (the_file().empty()) return;
  const char* file = the_file().c_str();
  char link[64];
  char target[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n < 0) return;
  target[n] = '\0';
  if (std::strcmp(target, file) != 0) return;
  act_if_armed();
}

bool after_look() { return std::getenv("ZVX_RACE_AFTER_LOOK") != nullptr; }

}  // namespace

extern "C" int fstat(int fd, struct stat* st) {
  using Fn = int (*)(int, struct stat*);
  static const Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "fstat"));
  const int rc = real(fd, st);
  const int mode = ::fcntl(fd, F_GETFL);
  if (rc == 0 && after_look() && mode >= 0 && (mode & O_ACCMODE) != O_RDONLY) append_if_armed(fd);
  return rc;
}

extern "C" ssize_t pread(int fd, void* buf, size_t n, off_t off) {
  using Fn = ssize_t (*)(int, void*, size_t, off_t);
  static const Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "pread"));
  if (!after_look()) append_if_armed(fd);
  return real(fd, buf, n, off);
}

extern "C" ssize_t copy_file_range(int in, off64_t* in_off, int out, off64_t* out_off, size_t n, unsigned flags) {
  using Fn = ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned);
  static const Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "copy_file_range"));
  if (!after_look()) append_if_armed(in);
  return real(in, in_off, out, out_off, n, flags);
}

extern "C" int rename(const char* from, const char* to) {
  using Fn = int (*)(const char*, const char*);
  static const Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "rename"));
  const int rc = real(from, to);
  const std::string beside = the_file() + ".$";
  if (rc == 0 && std::getenv("ZVX_RACE_AT_RENAME") && !the_file().empty() &&
      std::strncmp(to, beside.c_str(), beside.size()) == 0)
    act_if_armed();
  return rc;
}
