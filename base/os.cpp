// Operating-system layer. Start with os_open (file modes and the read-only
// fallback), then the directory search at the end of the file (find handles
// over a table of search records).
#include "base/os.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/base_state.h"
#include "base/env_port.h"
#include "base/fd.h"
#include "base/file_io.h"
#include "base/find_pattern_port.h"
#include "base/program_path.h"

namespace {

// Codes of the message table used here, by their short local names.
constexpr ErrorCode kFileNotFound = ERR_FILE_NOT_FOUND;
constexpr ErrorCode kPathNotFound = ERR_PATH_NOT_FOUND;
constexpr ErrorCode kTooManyFiles = ERR_TOO_MANY_OPEN_FILES;
constexpr ErrorCode kAccessDenied = ERR_ACCESS_DENIED;
constexpr ErrorCode kNoMemory = ERR_INSUFFICIENT_MEMORY;
constexpr ErrorCode kNoMoreFiles = ERR_NO_MORE_FILES;
constexpr ErrorCode kOpenError = ERR_OPENING_FILE;
constexpr ErrorCode kReadError = ERR_READING_FILE;
constexpr ErrorCode kWriteError = ERR_WRITING_FILE;
constexpr ErrorCode kCloseError = ERR_CLOSING_FILE;
constexpr ErrorCode kDiskFull = ERR_INSUFFICIENT_DISK_SPACE;
constexpr ErrorCode kMkdirError = ERR_CREATING_DIRECTORY_ENTRY;
constexpr ErrorCode kInvalidArgument = ERR_INVALID_ARGUMENT_OS;
constexpr ErrorCode kBadRegex = ERR_INVALID_REGEX;

bool is_sep(char c) { return c == '/' || c == '\\'; }

// Index of the extension's '.', or npos: the last '.' after the last separator.
size_t extension_dot(std::string_view path) {
  // Walks backwards from the end, so a separator reached before any '.' means the last name has no
  // extension. For "dir.d/file" the '/' at index 5 comes first and gives npos. For "a/x.tar.gz"
  // the result is the index of the last '.', so the extension is ".gz". For ".profile" the result
  // is 0.
  for (size_t i = path.size(); i-- > 0;) {
    if (is_sep(path[i])) return std::string_view::npos;
    if (path[i] == '.') return i;
  }
  return std::string_view::npos;
}

// Copies s into out (size bytes) when it fits with its NUL.
bool put(char* out, size_t size, std::string_view s) {
  // Needs one byte more than the text for the NUL: "abc" needs size 4. A size of 0 returns false
  // without writing anything, and on any failure out is left untouched.
  if (s.size() + 1 > size) return false;
  if (!s.empty()) std::memcpy(out, s.data(), s.size());
  out[s.size()] = '\0';
  return true;
}

bool is_dir_mode(uint32_t mode) { return (mode & OS_TYPE_MASK) == OS_TYPE_DIR; }

// Retries while a signal interrupts the open. O_CLOEXEC is always added, so the descriptor is
// closed across an exec. perm only matters when flags include O_CREAT.
int open_retry(FileIo& io, const char* path, int flags, mode_t perm = 0) {
  int fd;
  do fd = io.open(path, flags | O_CLOEXEC, perm);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// Opens an existing file for reading and writing, or falls back to read-only with open_state set
// to 3. Returns the descriptor, or the ErrorCode of the read-only attempt when that fails too.
int open_existing_rw(BaseState& bs, const char* path) {
  OsOpenState& st = bs.open;
  // Both flags are reset on every call so that an earlier open's read-only or root marks never
  // carry over.
  st.open_state = 0;
  st.root_override = 0;
  int fd = open_retry(bs.io, path, O_RDWR);
  if (fd >= 0) {
    struct stat sb;
    // An effective root opens O_RDWR even when the mode has no owner write bit, so that bit is
    // tested separately. root_override records that the write access came only from being root.
    if (fstat(fd, &sb) == 0 && (sb.st_mode & S_IWUSR) == 0) {  // owner may not write?
      ::close(fd);
      fd = -1;
      if (geteuid() == 0) st.root_override = 1;
    }
  }
  if (fd < 0) {
    // Reached after any read/write failure, not only EACCES, so a missing file is reported by the
    // read-only attempt's errno.
    st.open_state = 3;
    fd = open_retry(bs.io, path, O_RDONLY);
    if (fd < 0) return os_open_error(path, errno);
    return fd;
  }
  // Region locking is a no-op on this platform; only the seek remains.
  lseek(fd, 0, SEEK_SET);
  return fd;
}

// Keeps the saved owner and mode on a file a save just created or truncated.
// Best-effort: the target is already truncated, so failing the open here would
// lose the user's file. Owner first, because a change of owner may clear the
// set-id bits that the mode restores.
void apply_kept_attributes(const OsOpenState& st, int fd) {
  struct stat sb;
  bool known = fstat(fd, &sb) == 0;
  // Owner and group are only changed when they differ from the kept ones, or when the current
  // values could not be read.
  if (st.keep_owner && (!known || sb.st_uid != st.uid_to_keep || sb.st_gid != st.gid_to_keep)) {
    if (fchown(fd, st.uid_to_keep, st.gid_to_keep) != 0) {
      // A user may not give a file away, but may still set one of their groups.
      if (fchown(fd, static_cast<uid_t>(-1), st.gid_to_keep) != 0) { /* keep what we have */
      }
    }
  }
  // Compares the low twelve bits: the permissions plus the set-user-id, set-group-id and sticky
  // bits.
  if (st.keep_mode && (!known || (sb.st_mode & 07777) != st.mode_to_keep)) {
    if (fchmod(fd, st.mode_to_keep) != 0) { /* keep the default permissions */
    }
  }
}

// ---- current directory cache ----
ErrorCode fill_cwd(OsCwd& c) {
  // Served from the cache until os_cwd_cache_clear (also called by os_chdir) marks it stale.
  if (c.valid) return 0;
  if (getcwd(c.path, sizeof c.path) == nullptr) {
    // valid stays false on failure, so the next call asks getcwd again.
    c.path[0] = '\0';
    return os_errno_code(errno, kPathNotFound);
  }
  c.valid = true;
  return 0;
}

// Joins a, a '/' unless a is empty or ends with one, and b into out.
bool join(char* out, size_t size, std::string_view a, std::string_view b) {
  // A slash is inserted only between a non-empty a and b. For a="/usr" and b="bin": need is
  // 4+1+3+1=9 and the result is "/usr/bin". For a="/" the result is "/bin", and for a="" it is
  // just "bin".
  bool slash = !a.empty() && a.back() != '/';
  size_t need = a.size() + (slash ? 1 : 0) + b.size() + 1;
  if (need > size) return false;
  if (!a.empty()) std::memcpy(out, a.data(), a.size());
  size_t n = a.size();
  if (slash) out[n++] = '/';
  if (!b.empty()) std::memcpy(out + n, b.data(), b.size());
  out[n + b.size()] = '\0';
  return true;
}

}  // namespace

const char* os_env_get(const char* name) { return env_lookup(name); }

// errno 0 maps to 0, so a caller can pass errno straight through. Any errno not listed becomes the
// caller's fallback, such as kReadError or kOpenError.
ErrorCode os_errno_code(int err, ErrorCode fallback) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return kFileNotFound;
    case ENOMEM:
      return kNoMemory;
    case EACCES:
    case EPERM:
    case ETXTBSY:
    case EROFS:
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    case ENOTDIR:
    case ENAMETOOLONG:
      return kPathNotFound;
    case ENFILE:
    case EMFILE:
      return kTooManyFiles;
    default:
      return fallback;
  }
}

// ---------------------------------------------------------------------------
// Path text

size_t os_path_name_offset(const char* path) {
  // Gives the offset just past the last '/' or '\\', or 0 when there is none. For "a/b\\c" the
  // result is 4.
  size_t off = 0;
  for (size_t i = 0; path[i] != '\0'; ++i)
    if (is_sep(path[i])) off = i + 1;
  return off;
}

void os_path_extension(const char* path, char* out, size_t size) {
  if (size == 0) return;
  std::string_view p(path);
  size_t dot = extension_dot(p);
  // With no extension the view is empty, so out gets "". A long extension is cut to size-1 bytes:
  // ".html" with size 4 gives ".ht".
  std::string_view ext = dot == std::string_view::npos ? p.substr(p.size()) : p.substr(dot);
  if (ext.size() > size - 1) ext = ext.substr(0, size - 1);
  std::memcpy(out, ext.data(), ext.size());
  out[ext.size()] = '\0';
}

// 'E' drops the extension, 'P' keeps only the name, 'B' keeps the name without its extension, and
// 'N' keeps only the directory part with its separator. Any other letter leaves the path alone.
// For "/a/b.c" these give "/a/b", "b.c", "b" and "/a/" respectively.
void os_path_strip(char* path, char letter) {
  if (letter == 'E' || letter == 'B') {
    size_t dot = extension_dot(path);
    if (dot != std::string_view::npos) path[dot] = '\0';
  }
  size_t off = os_path_name_offset(path);
  if (letter == 'P' || letter == 'B') {
    // memmove, because source and destination overlap; the +1 carries the NUL along.
    std::memmove(path, path + off, std::strlen(path + off) + 1);
  } else if (letter == 'N') {
    path[off] = '\0';
  }
}

// On this platform a drive prefix always measures 0, and case folding leaves text unchanged.
int os_drive_length(const char*) { return 0; }
void os_fold_case(char*) {}
void os_fold_case_n(char*, size_t) {}

// Looks at exactly n bytes, so an embedded NUL does not stop the scan. Besides '?' and '*', any
// expression metacharacter or backslash in the list counts as a wildcard.
int os_has_wildcards_n(const char* bytes, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    switch (bytes[i]) {
      case '?':
      case '*':
      case '(':
      case ')':
      case '[':
      case ']':
      case '^':
      case '\\':
      case '|':
        return 1;
      default:
        break;
    }
  }
  return 0;
}

int os_has_wildcards(const char* path) { return os_has_wildcards_n(path, std::strlen(path)); }

int cstr_eq(const char* a, const char* b) { return std::strcmp(a, b) == 0 ? 1 : 0; }

// Radixes outside 2..16 fall back to 10. The buffer must hold a sign, up to 32 digits and a NUL,
// which is 34 bytes for -2147483648 in base 2. For -255 in radix 16 the result is "-ff".
char* cstr_itoa(int32_t value, char* buffer, int radix) {
  static constexpr char digits[] = "0123456789abcdef";
  if (radix < 2 || radix > 16) radix = 10;
  // The magnitude is computed in unsigned arithmetic, so INT32_MIN negates to 0x80000000 without
  // signed overflow.
  uint32_t mag = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char tmp[33];
  int n = 0;
  // Digits come out least significant first into tmp, and the loop below copies them back in
  // reverse order.
  do {
    tmp[n++] = digits[mag % static_cast<uint32_t>(radix)];
    mag /= static_cast<uint32_t>(radix);
  } while (mag != 0);
  char* p = buffer;
  if (value < 0) *p++ = '-';
  while (n > 0) *p++ = tmp[--n];
  *p = '\0';
  return buffer;
}

// The same conversion as cstr_itoa, since both take a 32-bit value.
char* cstr_ltoa(int32_t value, char* buffer, int radix) { return cstr_itoa(value, buffer, radix); }

// ---------------------------------------------------------------------------
// Files

ErrorCode os_open_error(const char* path, int err) {
  // A missing file whose parent directory is also missing reports kPathNotFound. For "/no/such/f"
  // with no "/no/such", that code is returned. A path with no '/' or with its only '/' at index 0
  // skips this test.
  if (err == ENOENT) {
    std::string_view p(path);
    size_t slash = p.rfind('/');
    if (slash != std::string_view::npos && slash > 0) {
      std::string dir(p.substr(0, slash));  // directory part without its final '/'
      if (!os_exists(dir.c_str())) return kPathNotFound;
    }
  }
  return os_errno_code(err, kOpenError);
}

// Modes: 0 opens an existing file read/write with the read-only fallback. 1 creates or truncates
// with 0666 before the umask, then restores the kept owner and mode. 2 creates or truncates with
// 0644. 3 opens read/write with no fallback. 4 opens write-only. Only mode 0 resets open_state and
// root_override.
int os_open(BaseState& bs, const char* path, int mode) {
  int fd;
  switch (mode) {
    case 0:
      return open_existing_rw(bs, path);
    case 1:
      fd = open_retry(bs.io, path, O_RDWR | O_CREAT | O_TRUNC, 0666);
      // Runs only after a successful open; the uid, gid and mode to keep come from bs.open as set
      // by its other users.
      if (fd >= 0) apply_kept_attributes(bs.open, fd);
      break;
    case 2:
      fd = open_retry(bs.io, path, O_RDWR | O_CREAT | O_TRUNC, 0644);
      break;
    case 3:
      fd = open_retry(bs.io, path, O_RDWR);
      break;
    case 4:
      fd = open_retry(bs.io, path, O_WRONLY);
      break;
    default:
      return kInvalidArgument;
  }
  if (fd < 0) return os_open_error(path, errno);
  return fd;
}

int os_open_to_read(BaseState& bs, const char* path, uint32_t* type) {
  OsOpenState& st = bs.open;
  st.open_state = 0;
  st.root_override = 0;
  // Read-only and without waiting: a FIFO or a device is found out by its
  // type before anything reads it, and nothing is opened for writing.
  const int fd = open_retry(bs.io, path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  // On success type receives the S_IFMT bits, or 0 if fstat failed. Anything but a regular file is
  // closed and reported as ERR_NOT_REGULAR_FILE.
  if (fd < 0) return os_open_error(path, errno);
  struct stat sb {};
  const bool known = fstat(fd, &sb) == 0;
  if (type) *type = known ? (sb.st_mode & S_IFMT) : 0;
  if (!known || !S_ISREG(sb.st_mode)) {
    // errno is saved before the close, which may overwrite it.
    const int err = errno;
    bs.io.close(fd);
    return known ? ERR_NOT_REGULAR_FILE : os_errno_code(err, kOpenError);
  }
  const int flags = fcntl(fd, F_GETFL);
  // Blocking mode is restored for the reads that follow; if F_GETFL fails the flags are left as
  // they are.
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // What a read/write open would have found, without making one.
  const bool may_write = faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
  // Sets the same marks open_existing_rw would: read-only when writing is refused or the owner
  // write bit is clear, and root_override when only root's access allowed writing.
  if (!may_write || (sb.st_mode & S_IWUSR) == 0) {
    st.open_state = 3;
    if (may_write && geteuid() == 0) st.root_override = 1;
  }
  return fd;
}

ErrorResult os_close(FileIo& io, int handle) { return io.close(handle) == 0 ? 0 : kCloseError; }

// Returns the byte count (0 at end of file) or, on failure, the mapped ErrorCode in the same
// value; interrupted reads are retried.
int64_t os_read(FileIo& io, int handle, void* buffer, size_t n) {
  ssize_t r;
  do r = io.read(handle, buffer, n);
  while (r < 0 && errno == EINTR);
  return r < 0 ? os_errno_code(errno, kReadError) : r;
}

int64_t os_write(FileIo& io, int handle, const void* buffer, size_t n) {
  ssize_t r;
  do r = io.write(handle, buffer, n);
  while (r < 0 && errno == EINTR);
  return r < 0 ? os_errno_code(errno, kWriteError) : r;
}

// fd_write_all reports an errno value, with 0 meaning every byte was written.
ErrorResult os_write_all(int handle, const void* buffer, size_t n) {
  const int e = fd_write_all(handle, buffer, n);
  if (e == 0) return 0;
  if (e == ENOSPC || e == EDQUOT) return kDiskFull;  // a write that took nothing counts as ENOSPC
  return os_errno_code(e, kWriteError);
}

off_t os_seek(FileIo& io, int handle, off_t offset, int whence) {
  // whence 1 seeks from the current position, 2 from the end, and any other value from the start.
  int w = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
  return io.seek(handle, offset, w);
}

// Region locking always reports success here.
ErrorCode os_lock_region(int, int, off_t) { return 0; }

// Follows links; -1 means stat failed.
off_t os_file_size(const char* path) {
  struct stat sb;
  return stat(path, &sb) == 0 ? sb.st_size : -1;
}

int os_exists(const char* path) {
  struct stat sb;
  return stat(path, &sb) == 0 ? 1 : 0;
}

// Unlisted errno values from unlink become kAccessDenied.
ErrorResult os_delete(const char* path) { return unlink(path) == 0 ? 0 : os_errno_code(errno, kAccessDenied); }

ErrorResult os_rename(const char* new_name, const char* old_name) {
  // The kernel's no-replace rename is one step and also moves directories;
  // file systems without it get the link-and-unlink of old.
  if (renameat2(AT_FDCWD, old_name, AT_FDCWD, new_name, RENAME_NOREPLACE) == 0) return 0;
  // EEXIST from an existing new_name lands here and is not overwritten. Only a file system without
  // the call (EINVAL or ENOSYS) goes on to link, which also refuses an existing target.
  if (errno != EINVAL && errno != ENOSYS) return os_errno_code(errno, kPathNotFound);
  if (link(old_name, new_name) != 0) return os_errno_code(errno, kPathNotFound);
  if (unlink(old_name) != 0) {
    int err = errno;
    // Removes the new link so the file is not left under both names, and returns the first
    // unlink's error.
    unlink(new_name);
    return os_errno_code(err, kPathNotFound);
  }
  return 0;
}

// Local time with whole seconds only: ms is seconds times 1000, so 59 s gives 59000. year is the
// full year and month runs 1..12.
void os_filetime_from_time(time_t t, FileTime* out) {
  struct tm tm {};
  localtime_r(&t, &tm);
  out->ms = static_cast<uint16_t>(tm.tm_sec * 1000);
  out->minute = static_cast<uint8_t>(tm.tm_min);
  out->hour = static_cast<uint8_t>(tm.tm_hour);
  out->day = static_cast<uint8_t>(tm.tm_mday);
  out->month = static_cast<uint8_t>(tm.tm_mon + 1);
  out->year = static_cast<uint16_t>(tm.tm_year + 1900);
}

ErrorCode os_file_time(const char* path, FileTime* out) {
  struct stat sb;
  if (stat(path, &sb) != 0) return os_errno_code(errno, kReadError);
  os_filetime_from_time(sb.st_mtime, out);
  return 0;
}

ErrorCode os_file_mtime(const char* path, time_t* out) {
  struct stat sb;
  if (stat(path, &sb) != 0) return os_errno_code(errno, kReadError);
  *out = sb.st_mtime;
  return 0;
}

// ---------------------------------------------------------------------------
// Directories, programs and the process

void os_cwd_cache_clear(BaseState& bs) { bs.cwd.valid = false; }

// The cache is cleared before the change, so even a failed chdir forces a fresh getcwd.
ErrorResult os_chdir(BaseState& bs, const char* path) {
  os_cwd_cache_clear(bs);
  return chdir(path) == 0 ? 0 : os_errno_code(errno, kPathNotFound);
}

ErrorCode os_getcwd(BaseState& bs, char* out, size_t out_size) {
  // A zero-sized buffer is refused before anything is written.
  if (out_size == 0) return kPathNotFound;
  out[0] = '\0';
  if (ErrorCode rc = fill_cwd(bs.cwd); rc != 0) return rc;
  // A buffer too small for the path yields kPathNotFound, with out left as "".
  return put(out, out_size, bs.cwd.path) ? 0 : kPathNotFound;
}

namespace {

ErrorCode absolute_of(OsCwd& cwd, char* out, size_t out_size, const char* path);

}  // namespace

// Rewrites path in place before resolving it: '\\' becomes '/' and leading and trailing double
// quotes are stripped. For "\"a\\b\"" the result is "a/b", and "\"\"" becomes "".
ErrorCode os_absolute(BaseState& bs, char* out, size_t out_size, char* path) {
  if (out_size == 0) return kPathNotFound;
  out[0] = '\0';
  for (char* p = path; *p; ++p)
    if (*p == '\\') *p = '/';
  size_t len = std::strlen(path);
  size_t lead = 0;
  while (lead < len && path[lead] == '"') ++lead;
  while (len > lead && path[len - 1] == '"') --len;
  std::memmove(path, path + lead, len - lead);
  path[len - lead] = '\0';
  return absolute_of(bs.cwd, out, out_size, path);
}

ErrorCode os_absolute_literal(BaseState& bs, char* out, size_t out_size, const char* path) {
  if (out_size == 0) return kPathNotFound;
  out[0] = '\0';
  return absolute_of(bs.cwd, out, out_size, path);
}

namespace {

// A bare name is joined to the cached current directory. Otherwise the directory part goes through
// realpath, so links in it are resolved, and the name is appended. For cwd /home/u, "../x" gives
// "/home/x".
ErrorCode absolute_of(OsCwd& cwd, char* out, size_t out_size, const char* path) {
  const std::string_view p(path);
  size_t name_off = os_path_name_offset(path);
  if (name_off == 0) {
    if (ErrorCode rc = fill_cwd(cwd); rc != 0) return rc;
    return join(out, out_size, cwd.path, p) ? 0 : kPathNotFound;
  }
  std::string dir(p.substr(0, name_off));
  // "a/" becomes "a", but "/" is kept, since an empty string would not resolve.
  if (dir.size() > 1) dir.pop_back();  // drop the final '/' unless it is the root
  char real[PATH_MAX];
  struct stat sb;
  // What a change of directory would accept: an existing, searchable directory.
  if (realpath(dir.c_str(), real) != nullptr && stat(real, &sb) == 0 && S_ISDIR(sb.st_mode) &&
      euidaccess(real, X_OK) == 0) {
    if (!join(out, out_size, real, p.substr(name_off))) {
      out[0] = '\0';
      return kPathNotFound;
    }
    return 0;
  }
  // When the directory part does not qualify, the path is copied unchanged, so a relative path
  // stays relative.
  return put(out, out_size, p) ? 0 : kPathNotFound;
}

}  // namespace

// *flag on entry asks for extension trials; on return it is 1 only when an appended extension was
// found. Without trials the path must simply exist and not be a directory. Otherwise an executable
// non-directory whose extension is neither given one is taken as it is.
ErrorCode os_try_candidate_with(char* path, size_t size, int executable, int* flag, std::string_view source_ext,
                                std::string_view compiled_ext) {
  int asked = flag ? *flag : 0;
  if (flag) *flag = 0;
  struct stat sb;
  if (!executable || !asked) return (stat(path, &sb) == 0 && !S_ISDIR(sb.st_mode)) ? 0 : kNoMoreFiles;

  size_t len = std::strlen(path);
  size_t dot = extension_dot(std::string_view(path, len));
  std::string ext = dot == std::string_view::npos ? std::string() : std::string(path + dot, len - dot);
  if (ext != source_ext && ext != compiled_ext && stat(path, &sb) == 0 && (sb.st_mode & 0111) != 0 &&
      !S_ISDIR(sb.st_mode))
    return 0;
  // Extension trials replace the current extension, or append at the end. For "prog" the names
  // tried are "prog.e" and then "prog.ex"; for "x.e", "x.e" and then "x.ex". A trial name only
  // needs to exist.
  size_t base = dot == std::string_view::npos ? len : dot;
  for (std::string_view e : {source_ext, compiled_ext}) {
    if (base + e.size() + 1 > size) continue;  // would not fit: not a candidate
    std::memcpy(path + base, e.data(), e.size());
    path[base + e.size()] = '\0';
    if (stat(path, &sb) == 0) {
      if (flag) *flag = 1;
      return 0;
    }
  }
  // Puts the original extension back so path is unchanged on failure; it fits because it was there
  // before.
  std::memcpy(path + base, ext.data(), ext.size());  // put the old extension back
  path[base + ext.size()] = '\0';
  return kNoMoreFiles;
}

ErrorCode os_try_candidate(char* path, size_t size, int executable, int* flag) {
  return os_try_candidate_with(path, size, executable, flag, ".e", ".ex");
}

ErrorCode os_search_env_path_with(char* out, const char* name, const char* variable, int executable, size_t size,
                                  int* flag, int* extra, std::string_view source_ext, std::string_view compiled_ext) {
  // Names containing '/' are tried directly. Bare names are joined to each absolute entry of the
  // list (default PATH), split at ':' with leading spaces skipped. A missing variable gives
  // kNoMoreFiles, and a name that is not found gives kFileNotFound with out holding the plain name
  // again.
  if (extra) *extra = 0;
  int entry_flag = flag ? *flag : 0;
  std::string_view n(name);
  if (n.size() > 255 || !put(out, size, n)) {  // over-long names are refused, never cut
    if (size > 0) out[0] = '\0';
    if (flag) *flag = 0;
    return kPathNotFound;
  }
  if (n.find('/') != std::string_view::npos)
    return os_try_candidate_with(out, size, executable, flag, source_ext, compiled_ext) == 0 ? 0 : kFileNotFound;
  // Only absolute entries count: an empty or relative one (and a missing
  // list) would mean the current directory, whose files anybody may have
  // put there.
  const char* value = os_env_get(variable ? variable : "PATH");
  if (value == nullptr) {
    if (flag) *flag = 0;
    return kNoMoreFiles;
  }

  std::string_view list(value);
  size_t pos = 0;
  for (;;) {
    while (pos < list.size() && list[pos] == ' ') ++pos;
    // The last entry has no ':', so its end is the list's size.
    size_t end = list.find(':', pos);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view entry = list.substr(pos, end - pos);
    // An entry too long to join with the name is skipped.
    if (!entry.empty() && entry.front() == '/' && join(out, size, entry, n)) {
      // The caller's request is restored for each entry, because each trial sets *flag to 0 first.
      if (flag) *flag = entry_flag;
      if (os_try_candidate_with(out, size, executable, flag, source_ext, compiled_ext) == 0) return 0;
    }
    if (end >= list.size()) break;
    pos = end + 1;
  }
  if (flag) *flag = 0;
  put(out, size, n);
  return kFileNotFound;
}

ErrorCode os_search_env_path_ex(char* out, const char* name, const char* variable, int executable, size_t size,
                                int* flag, int* extra) {
  return os_search_env_path_with(out, name, variable, executable, size, flag, extra, ".e", ".ex");
}

// Passing flag 0 disables extension trials. Every failure except kPathNotFound, including an unset
// variable, becomes kFileNotFound.
ErrorCode os_search_env_path(char* out, size_t size, const char* name, const char* variable, int executable) {
  int flag = 0, extra = 0;
  ErrorCode rc = os_search_env_path_ex(out, name, variable, executable, size, &flag, &extra);
  return rc == 0 || rc == kPathNotFound ? rc : kFileNotFound;
}

std::string os_find_program(std::string_view name) { return program_along(name, os_env_get("PATH")); }

// Uses SHELL or "/bin/sh". A buffer too small leaves "" and returns kPathNotFound.
ErrorCode os_shell(char* out, size_t size) {
  const char* v = os_env_get("SHELL");
  if (put(out, size, v ? v : "/bin/sh")) return 0;
  if (size > 0) out[0] = '\0';
  return kPathNotFound;
}

// Mode 0777 is then reduced by the umask; every failure becomes kMkdirError regardless of errno.
ErrorResult os_mkdir(const char* path) { return mkdir(path, 0777) == 0 ? 0 : kMkdirError; }
ErrorResult os_rmdir(const char* path) { return rmdir(path) == 0 ? 0 : kPathNotFound; }

namespace {

// Nobody but the owner can change the directory's entries (the sticky bit
// keeps them to their own owners).
bool only_owner_writes(const struct stat& st) {
  // True when neither group nor others may write, or when the sticky bit is set.
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0;
}

bool owned_by_root_or(const struct stat& st, uid_t me) { return st.st_uid == 0 || st.st_uid == me; }

bool trusted_dir(const struct stat& st, uid_t me) { return owned_by_root_or(st, me) && only_owner_writes(st); }

}  // namespace

// Walks the path one name at a time through openat on the directory opened so far, creating
// missing directories as 0700. Empty names and "." are skipped, so "a//./b" means "a/b". An empty
// path succeeds at once. As root, every directory on the way must belong to root.
ErrorResult os_make_private_dirs(std::string_view path) {
  constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  if (path.empty()) return 0;
  const uid_t me = geteuid();
  UniqueFd dir(open(path.front() == '/' ? "/" : ".", kDirFlags));
  struct stat here {};
  if (!dir || fstat(dir.get(), &here) != 0) return kMkdirError;
  if (me == 0 && !owned_by_root_or(here, me)) return kMkdirError;
  int links = 0;
  size_t pos = 0;
  while (pos < path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    const std::string name(path.substr(pos, end - pos));
    pos = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") return kMkdirError;  // the names the editor builds never climb
    bool made = false;
    int next = openat(dir.get(), name.c_str(), kDirFlags | O_NOFOLLOW);
    // EEXIST means the directory appeared between the open and the mkdir; it is then opened like
    // an existing one.
    if (next < 0 && errno == ENOENT) {
      if (mkdirat(dir.get(), name.c_str(), 0700) == 0)
        made = true;
      else if (errno != EEXIST)
        return kMkdirError;
      next = openat(dir.get(), name.c_str(), kDirFlags | O_NOFOLLOW);
    }
    // O_NOFOLLOW turns a link into ELOOP or ENOTDIR. fstatat confirms a real link, so a plain file
    // by that name still fails. A link is followed only inside a directory owned by root or this
    // user that others cannot write to unless it is sticky. At most 40 links are followed over the
    // whole path.
    if (next < 0 && (errno == ELOOP || errno == ENOTDIR)) {
      struct stat link {};
      if (fstatat(dir.get(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode) ||
          !trusted_dir(here, me) || ++links > 40)
        return kMkdirError;
      next = openat(dir.get(), name.c_str(), kDirFlags);
    }
    if (next < 0) return kMkdirError;
    // UniqueFd closes the previous directory's descriptor as the next one replaces it.
    dir.reset(next);
    if (fstat(dir.get(), &here) != 0) return kMkdirError;
    // A directory this call created must belong to this user.
    if (made && here.st_uid != me) return kMkdirError;
    if (me == 0 && !owned_by_root_or(here, me)) return kMkdirError;
  }
  return 0;
}

namespace {

// The absolute form of path, "." and ".." taken off by their names.
std::string lexical_absolute(std::string_view path) {
  // Purely textual: "." is dropped and ".." removes the previous name, never climbing above "/",
  // and links are not resolved. "/a/./b/../c" gives "/a/c". A getcwd failure yields "", which
  // distrust reports as an unknown place.
  std::string in(path);
  if (in.empty() || in.front() != '/') {
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) return {};
    in = std::string(here) + "/" + in;
  }
  std::vector<std::string> parts;
  for (size_t pos = 0; pos < in.size();) {
    size_t end = in.find('/', pos);
    if (end == std::string::npos) end = in.size();
    const std::string name = in.substr(pos, end - pos);
    pos = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(name);
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// "/a/b" gives "/a"; "/a", and text with no '/', give "/".
std::string parent_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// "/home/ux" is not below "/home/u", because the next character must be '/'. A top of "/" covers
// every absolute path.
bool at_or_below(const std::string& path, const std::string& top) {
  return path == top ||
         (path.size() > top.size() && path.compare(0, top.size(), top) == 0 && (top == "/" || path[top.size()] == '/'));
}

}  // namespace

namespace {

enum class Trusted { ConfigDir, File, SweptDir };

// The one trust check for what gives code or settings: the configuration
// directory, or a file named for them (`file`), which must then be a
// regular one or missing, and whose own directory is held to the same rule
// as the configuration directory. A directory the start-up sweep looks
// through may itself be sticky (as /tmp): the sweep touches only this
// user's files, which the sticky bit keeps this user's.
std::string distrust(std::string_view path, std::string_view home, Trusted what) {
  const bool file = what == Trusted::File;
  const uid_t me = geteuid();
  const std::string abs = lexical_absolute(path);
  if (abs.empty()) return "its place cannot be told";
  // A link on the way that somebody else made could point it anywhere.
  for (std::string p = abs; p != "/"; p = parent_of(p)) {
    struct stat st {};
    // Tests every lexical ancestor, before realpath removes the links from view.
    if (lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && !owned_by_root_or(st, me))
      return p + " is a link another user made";
  }
  // The nearest part that exists: only a missing name is passed over, not
  // one this user may not look at.
  std::string at = abs;
  struct stat st {};
  // Only ENOENT climbs to the parent; any other error, or a failure at "/", stops with a reason.
  while (stat(at.c_str(), &st) != 0) {
    if (errno != ENOENT || at == "/") return at + " cannot be examined";
    at = parent_of(at);
  }
  char real[PATH_MAX];
  if (!realpath(at.c_str(), real)) return "its place cannot be told";
  const bool exists = at == abs;
  // A file's directory (or the nearest part of its path there is) decides
  // who may put another file under its name.
  const std::string file_dir = !file ? std::string() : exists ? parent_of(real) : std::string(real);
  // HOME is resolved too, so a linked home directory still compares equal to the real path.
  std::string top = home.empty() ? std::string() : lexical_absolute(home);
  if (char home_real[PATH_MAX]; !top.empty() && realpath(top.c_str(), home_real)) top = home_real;
  const bool inside = !top.empty() && at_or_below(real, top);
  for (std::string p = real;; p = parent_of(p)) {
    // The existing target must be a directory, or a regular file for Trusted::File. Every part
    // must belong to root or this user.
    if (stat(p.c_str(), &st) != 0) return p + " cannot be examined";
    if (p == real && exists && !file && !S_ISDIR(st.st_mode)) return p + " is no directory";
    if (p == real && exists && file && !S_ISREG(st.st_mode)) return p + " is no regular file";
    if (!owned_by_root_or(st, me)) return p + " belongs to another user";
    // Up to HOME nobody else may write at all; above a directory outside
    // HOME a sticky one (as /tmp) keeps what is ours in it ours.
    const bool strict = what == Trusted::SweptDir && exists && p == real
                            ? false
                            : (inside && at_or_below(p, top)) || (exists && p == real) || p == file_dir;
    // Strict parts may not be writable by group or others at all: parts inside HOME, the existing
    // target itself, and the file's directory. Other parts, and a SweptDir's own directory, pass
    // when sticky. For /tmp/sweep the target and the sticky /tmp pass, and the check ends at
    // root-owned "/".
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (strict || !(st.st_mode & S_ISVTX)))
      return p + " may be written by others";
    // The loop ends only through a return: at HOME when inside it, otherwise at "/".
    if ((inside && p == top) || p == "/") return {};
  }
}

}  // namespace

std::string os_config_dir_distrust(std::string_view dir, std::string_view home) {
  return distrust(dir, home, Trusted::ConfigDir);
}

std::string os_config_file_distrust(std::string_view file, std::string_view home) {
  return distrust(file, home, Trusted::File);
}

std::string os_sweep_dir_distrust(std::string_view dir, std::string_view home) {
  return distrust(dir, home, Trusted::SweptDir);
}

namespace {

std::string user_words(uid_t uid) {
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::vector<char> buf(16384);
  // A fixed 16 KiB buffer; an ERANGE or missing entry falls back to the bare uid text.
  if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_name && *found->pw_name)
    return std::string(found->pw_name) + " (uid " + std::to_string(uid) + ")";
  return "uid " + std::to_string(uid);
}

// Walks `path` one name at a time, following links as the system would,
// and gives the first link `stop` picks, in words; "" when none is picked
// (or the walk ends at a name that is missing or cannot be read).
template <typename Stop>
std::string walk_links(std::string_view path, Stop stop) {
  // More hops than this end the walk with "".
  constexpr int kMaxHops = 40;  // as many as the system follows
  // at is the resolved prefix without a trailing '/', and "" stands for the root, so at + "/" +
  // name is always absolute.
  std::string at;
  if (path.empty() || path.front() != '/') {
    char here[PATH_MAX];
    if (!getcwd(here, sizeof here)) return {};
    at = here;
  }
  std::vector<std::string> todo;  // names still to walk, the next one last
  const auto push_names = [&todo](std::string_view p) {
    std::vector<std::string> names;
    for (size_t pos = 0; pos <= p.size();) {
      size_t end = p.find('/', pos);
      if (end == std::string_view::npos) end = p.size();
      if (end > pos) names.emplace_back(p.substr(pos, end - pos));
      pos = end + 1;
    }
    todo.insert(todo.end(), names.rbegin(), names.rend());
  };
  push_names(path);
  for (int hops = 0; !todo.empty();) {
    const std::string name = todo.back();
    todo.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      // ".." climbs from the resolved prefix, since links before it are already expanded; climbing
      // from the root stays at the root.
      at = parent_of(at.empty() ? "/" : at);
      if (at == "/") at.clear();
      continue;
    }
    const std::string next = at + "/" + name;
    struct stat ls {};
    // A missing or unreadable name ends the walk with "".
    if (lstat(next.c_str(), &ls) != 0) return {};
    if (!S_ISLNK(ls.st_mode)) {
      at = next;
      continue;
    }
    std::string to(PATH_MAX, '\0');
    const ssize_t n = readlink(next.c_str(), to.data(), to.size());
    // A target of PATH_MAX bytes or more could be cut off, so it also ends the walk.
    if (n <= 0 || n >= PATH_MAX || ++hops > kMaxHops) return {};
    to.resize(static_cast<size_t>(n));
    struct stat dir {};
    // The stop test gets the link's own lstat and the stat of the directory holding it.
    if (stat(at.empty() ? "/" : at.c_str(), &dir) != 0) return {};
    if (stop(ls, dir)) return next + " is a link owned by " + user_words(ls.st_uid) + " to " + to;
    // An absolute target restarts from the root; a relative one goes on from the link's directory.
    if (to.front() == '/') at.clear();
    push_names(to);
  }
  return {};
}

}  // namespace

std::string os_link_distrust(std::string_view path) {
  const uid_t me = geteuid();
  // Picks a link that lies in a directory writable by group or others and belongs neither to this
  // user nor to that directory's owner.
  return walk_links(path, [me](const struct stat& link, const struct stat& dir) {
    return (dir.st_mode & (S_IWGRP | S_IWOTH)) != 0 && link.st_uid != me && link.st_uid != dir.st_uid;
  });
}

std::string os_link_words(std::string_view link) {
  const std::string name(link);
  struct stat ls {};
  // Describes only this link without walking it; "" when it is not a link. A failed readlink
  // leaves the target text empty.
  if (lstat(name.c_str(), &ls) != 0 || !S_ISLNK(ls.st_mode)) return {};
  std::string to(PATH_MAX, '\0');
  const ssize_t n = readlink(name.c_str(), to.data(), to.size());
  to.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return name + " is a link owned by " + user_words(ls.st_uid) + " to " + to;
}

std::string os_first_link_words(std::string_view path) {
  return walk_links(path, [](const struct stat&, const struct stat&) { return true; });
}

int os_getpid() { return static_cast<int>(getpid()); }

// Returns the exit status, the signal number times 256 for a killed child (SIGKILL 9 gives 2304),
// or -32 for a waitpid error or any other status.
int32_t os_wait_child(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -32;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return WTERMSIG(status) * 256;
  return -32;
}

void os_sleep_ms(int ms) {
  if (ms <= 0) return;
  // 1500 ms becomes {1 s, 500000000 ns}. nanosleep writes the time left back into ts, so a resumed
  // sleep covers only the remainder.
  struct timespec ts {
    ms / 1000, static_cast<long>(ms % 1000) * 1000000L
  };
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

void os_beep(int frequency, int ms) {
  // Frequency 0 is a silent pause. Any other frequency writes BEL to stdout and ignores ms.
  if (frequency == 0) {
    os_sleep_ms(ms);
    return;
  }
  std::fputc(7, stdout);
  std::fflush(stdout);
}

void os_get_time(SysTime* out) {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm tm {};
  localtime_r(&ts.tv_sec, &tm);
  // year here is years since 1900, unlike FileTime's full year; the two conversions below add or
  // subtract 1900. ms is seconds plus milliseconds: 12.345 s gives 12345.
  out->year = static_cast<uint16_t>(tm.tm_year);
  out->month = static_cast<uint16_t>(tm.tm_mon + 1);
  out->day = static_cast<uint16_t>(tm.tm_mday);
  out->hour = static_cast<uint16_t>(tm.tm_hour);
  out->minute = static_cast<uint16_t>(tm.tm_min);
  out->ms = static_cast<uint16_t>(tm.tm_sec * 1000 + ts.tv_nsec / 1000000);
  out->weekday = static_cast<uint16_t>(tm.tm_wday);
}

void os_filetime_to_systime(const FileTime* in, SysTime* out) {
  // weekday is left as it was, since FileTime has none.
  out->year = static_cast<uint16_t>(in->year - 1900);
  out->month = in->month;
  out->day = in->day;
  out->hour = in->hour;
  out->minute = in->minute;
  out->ms = in->ms;
}

void os_systime_to_filetime(const SysTime* in, FileTime* out) {
  out->year = static_cast<uint16_t>(in->year + 1900);
  out->month = static_cast<uint8_t>(in->month);
  out->day = static_cast<uint8_t>(in->day);
  out->hour = static_cast<uint8_t>(in->hour);
  out->minute = static_cast<uint8_t>(in->minute);
  out->ms = in->ms;
}

// ---------------------------------------------------------------------------
// Directory search

// One open directory search. The stream is null whenever it is closed, so no
// path can close it twice.
struct OsSearch {
  // Null while no directory is open; scan then reports FIND_NO_MORE.
  DIR* stream = nullptr;
  // The entry found last, which os_find_first and os_find_next copy out.
  FindData match{};
  std::string expr;  // the wildcard as an expression
  std::string dir;   // directory part: empty or ending in '/'
  // Directories are reported only when its type bits equal OS_TYPE_DIR; other entries pass either
  // way.
  uint32_t attr = 0;
  bool match_all = false;  // "^?*$": no matcher needed
  // Matcher from find_pattern_compile, released by close.
  void* compiled = nullptr;
  // Marks a slot handed out by os_find_first and not yet closed through os_find_close.
  bool live = false;
  int next_free = -1;  // index of the next free record

  // Can be called any number of times and leaves live as it is, so an ended search keeps its
  // handle.
  void close() {
    if (stream) closedir(stream);
    stream = nullptr;
    if (compiled) find_pattern_release(compiled);
    compiled = nullptr;
  }
};

OsSearches::OsSearches() = default;
// Releases every stream and matcher still held by the table.
OsSearches::~OsSearches() {
  for (OsSearch& r : table) r.close();
}

namespace {

// Handles are 1-based, so handle h maps to table[h-1]; handle 1 is the shared record. Out-of-range
// handles give null.
OsSearch* record_of(OsSearches& searches, int handle) {
  std::vector<OsSearch>& table = searches.table;
  if (handle < 1 || static_cast<size_t>(handle) > table.size()) return nullptr;
  return &table[static_cast<size_t>(handle) - 1];
}

bool name_matches(const OsSearch& r, std::string_view name) {
  if (r.match_all) return true;
  return r.compiled && find_pattern_match(r.compiled, name) != 0;
}

// Reads entries until one matches the pattern and the attribute rule. stat follows links; when
// only lstat succeeds, the entry is a dangling link and gets OS_MODE_DANGLING. Creation and access
// times copy the write time.
int scan(OsSearch& r) {
  if (!r.stream) return FIND_NO_MORE;
  std::string full;
  for (;;) {
    struct dirent* e = readdir(r.stream);
    if (e == nullptr) return FIND_NO_MORE;
    std::string_view name(e->d_name);
    if (!name_matches(r, name)) continue;
    full.assign(r.dir).append(name);
    struct stat sb;
    uint32_t mode;
    if (stat(full.c_str(), &sb) == 0) {
      mode = sb.st_mode;
    } else if (lstat(full.c_str(), &sb) == 0) {
      mode = sb.st_mode | OS_MODE_DANGLING;
    } else if (errno == ENOENT) {
      continue;  // vanished meanwhile
    } else if (errno == EACCES) {
      return FIND_DENIED;
    } else if (errno == ENAMETOOLONG) {
      continue;  // cannot be named from here
    } else {
      return FIND_NOT_FOUND;
    }
    if (is_dir_mode(mode) && (r.attr & OS_TYPE_MASK) != OS_TYPE_DIR) continue;
    FindData& m = r.match;
    m.mode = mode;
    m.size = sb.st_size;
    os_filetime_from_time(sb.st_mtime, &m.written);
    m.created = m.accessed = m.written;
    put(m.name, sizeof m.name, name);  // names are at most 255 bytes
    return 0;
  }
}

// Prepares a search record for pattern and scans for its first match.
int find_open(const char* pattern, uint32_t attr, OsSearch& r) {
  // name_off + 2 leaves room for the directory part, the "." and the NUL.
  std::string_view p(pattern);
  size_t name_off = os_path_name_offset(pattern);
  if (name_off + 2 > PATH_MAX) return FIND_TOO_LONG;
  r.dir.assign(p.substr(0, name_off));
  // A bare pattern gives "" + ".", the current directory; "a/x*" gives "a/.".
  std::string dot = r.dir + ".";
  r.stream = opendir(dot.c_str());
  if (r.stream == nullptr) {
    switch (errno) {
      case EACCES:
        // An unreadable directory counts as one with no matches rather than an error.
        return FIND_NO_MORE;
      case EMFILE:
        return FIND_TOO_MANY;
      case ENAMETOOLONG:
        return FIND_TOO_LONG;
      default:
        return FIND_NOT_FOUND;
    }
  }
  r.attr = attr;
  // Holds the longest accepted expression: OS_EXPR_MAX characters, the closing '$' and the NUL. If
  // this fails after opendir, the caller closes the record.
  char expr[OS_EXPR_MAX + 2];
  if (!os_wildcard_to_expr(p.substr(name_off), expr, sizeof expr)) return FIND_TOO_LONG;
  r.expr = expr;
  // A lone "*" becomes "^?*$" and needs no compiled matcher.
  r.match_all = r.expr == "^?*$";
  if (!r.match_all) {
    ErrorCode err = 0;
    r.compiled = find_pattern_compile(r.expr, &err);
    if (r.compiled == nullptr) return err == kNoMemory ? FIND_NO_MEMORY : FIND_BAD_PATTERN;
  }
  return scan(r);
}

// FIND_NO_MORE, FIND_DENIED, FIND_TOO_MANY and FIND_NO_MEMORY all become kNoMoreFiles.
ErrorCode path_status_code(int status) {
  switch (status) {
    case FIND_NOT_FOUND:
      return kFileNotFound;
    case FIND_TOO_LONG:
      return kPathNotFound;
    case FIND_BAD_PATTERN:
      return kBadRegex;
    default:
      return kNoMoreFiles;
  }
}

// Replaces the name part of path by the match, '/' after a directory.
bool put_match(char* path, size_t path_size, const FindData& fd) {
  // After a directory match the path ends in '/': the name part is still the
  // text before that '/'.
  size_t len = std::strlen(path);
  // A trailing '/' is cut briefly so the offset finds the directory's own name. For "/d/sub/" the
  // offset is 3, so a next match "f" gives "/d/f".
  bool trailing = len > 0 && path[len - 1] == '/';
  if (trailing) path[len - 1] = '\0';
  size_t off = os_path_name_offset(path);
  if (trailing) path[len - 1] = '/';
  size_t n = std::strlen(fd.name);
  bool dir = is_dir_mode(fd.mode);
  // Room for the name, a '/' after a directory, and the NUL. On failure path is left as it was.
  if (off + n + (dir ? 1 : 0) + 1 > path_size) return false;
  std::memcpy(path + off, fd.name, n);
  if (dir) path[off + n++] = '/';
  path[off + n] = '\0';
  return true;
}

}  // namespace

// '*' becomes "?*", each character of kEscaped gets a backslash, and all others, '?' included,
// pass as they are. A character after a backslash is taken as given. "a*.c" becomes "^a?*.c$".
bool os_wildcard_to_expr(std::string_view wildcard, char* out, size_t out_size) {
  static constexpr std::string_view kEscaped = "+@#${}^~:";
  std::string e = "^";
  for (size_t i = 0; i < wildcard.size(); ++i) {
    char c = wildcard[i];
    bool after_backslash = i > 0 && wildcard[i - 1] == '\\';
    if (c == '*' && !after_backslash) {
      e += "?*";
    } else if (kEscaped.find(c) != std::string_view::npos && !after_backslash) {
      e += '\\';
      e += c;
    } else {
      e += c;
    }
    if (e.size() > OS_EXPR_MAX) return false;  // refused, not cut
  }
  e += '$';
  return put(out, out_size, e);
}

// Compiles anew on every call. Returns 1 or 0 for a match, or an error code when compiling fails,
// with kBadRegex when none was given.
int os_wildcard_match(std::string_view expr, std::string_view name) {
  if (expr == "^?*$") return 1;
  ErrorCode err = 0;
  void* c = find_pattern_compile(expr, &err);
  if (c == nullptr) return err == 0 ? kBadRegex : err;
  int r = find_pattern_match(c, name) != 0 ? 1 : 0;
  find_pattern_release(c);
  return r;
}

// *handle -1 asks for a new handle, taken from the free list or appended. Any other value closes
// that search and reuses the shared record 1. The record is built locally, so a failed open leaves
// the table and *handle untouched.
int os_find_first(BaseState& bs, const char* pattern, int* handle, uint32_t attr, FindData* out) {
  if (*handle != -1)
    if (OsSearch* old = record_of(bs.searches, *handle)) old->close();
  OsSearch r;
  int status = find_open(pattern, attr, r);
  if (status != 0) {
    r.close();
    return status;
  }
  std::vector<OsSearch>& search_table = bs.searches.table;
  int& free_head = bs.searches.free_head;
  int h;
  try {
    // Index 0 is created first for the shared handle 1, so new handles start at 2.
    if (search_table.empty()) search_table.emplace_back();  // the shared record
    if (*handle != -1) {
      h = 1;
    } else if (free_head >= 0) {
      // free_head holds an index; its handle is one more.
      h = free_head + 1;
      free_head = search_table[static_cast<size_t>(free_head)].next_free;
    } else {
      search_table.emplace_back();
      h = static_cast<int>(search_table.size());
    }
  } catch (const std::bad_alloc&) {
    r.close();
    return FIND_NO_MEMORY;
  }
  OsSearch& slot = search_table[static_cast<size_t>(h) - 1];
  // A reused slot may still hold a stream, whether from the shared record's earlier search or from
  // an ended one.
  slot.close();  // the shared record may still hold an earlier search
  r.live = true;
  // The copy takes over the stream and matcher; r's pointers are then nulled so r no longer refers
  // to them.
  slot = r;
  r.stream = nullptr;  // now owned by the table
  r.compiled = nullptr;
  *handle = h;
  *out = slot.match;
  return 0;
}

int os_find_next(BaseState& bs, int handle, FindData* out) {
  OsSearch* r = record_of(bs.searches, handle);
  // An unknown or closed handle reports FIND_NO_MORE.
  if (r == nullptr || !r->live) return FIND_NO_MORE;
  int status = scan(*r);
  if (status == 0) {
    *out = r->match;
  } else {
    // The record stays live after this, so later calls get FIND_NO_MORE through scan's null-stream
    // check until os_find_close.
    r->close();  // nothing more to read: give the descriptor back now
  }
  return status;
}

void os_find_close(BaseState& bs, int handle) {
  // The shared handle 1 never joins the free list, and -1 names no search.
  if (handle == 1 || handle == -1) return;
  int& free_head = bs.searches.free_head;
  OsSearch* r = record_of(bs.searches, handle);
  // The live check keeps a second close from linking the slot into the free list twice.
  if (r == nullptr || !r->live) return;  // already closed
  r->close();
  r->live = false;
  r->next_free = free_head;
  free_head = handle - 1;
}

void os_find_close_all(BaseState& bs) {
  std::vector<OsSearch>& search_table = bs.searches.table;
  for (size_t i = 0; i < search_table.size(); ++i) {
    search_table[i].close();
    search_table[i].live = false;
  }
  // Everything is dropped; the next os_find_first rebuilds the shared record.
  search_table.clear();
  bs.searches.free_head = -1;
}

void os_closedir(void* stream) {
  if (stream) closedir(static_cast<DIR*>(stream));
}

// Ended and closed searches hold no stream and are not counted.
int os_find_open_streams(const BaseState& bs) {
  int n = 0;
  for (const OsSearch& r : bs.searches.table)
    if (r.stream) ++n;
  return n;
}

ErrorCode os_find_first_path(BaseState& bs, int* handle, char* path, size_t path_size, uint32_t attr) {
  // path is both the pattern and the result buffer. On success its name part becomes the first
  // match, with '/' after a directory. Patterns over 1023 bytes are refused and *handle becomes
  // -1.
  if (std::strlen(path) > 1023) {
    *handle = -1;
    return kPathNotFound;
  }
  FindData found;
  int status = os_find_first(bs, path, handle, attr, &found);
  if (status != 0) {
    *handle = -1;
    return path_status_code(status);
  }
  if (!put_match(path, path_size, found)) {
    // A match too long for path ends the search. A handle other than 1 goes back to the free list;
    // the shared record is only closed.
    if (*handle != 1)
      os_find_close(bs, *handle);
    else if (OsSearch* r = record_of(bs.searches, 1))
      r->close();
    *handle = -1;
    return kPathNotFound;
  }
  return 0;
}

ErrorCode os_find_next_path(BaseState& bs, int handle, char* path, size_t path_size) {
  FindData found;
  int status = os_find_next(bs, handle, &found);
  if (status != 0) return path_status_code(status);
  // path must still hold the previous result, whose name part is replaced. A failed copy leaves
  // the search open.
  return put_match(path, path_size, found) ? 0 : kPathNotFound;
}
