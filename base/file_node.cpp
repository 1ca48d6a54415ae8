/*
 * Records what stat says about a file (identity, size, times, mode) and about the way to it (its
 * directory's identity, a sum of the name and of any link text), and compares an earlier record
 * with the present state. file_stamp_same and file_stamp_untouched decide from two FileStamps
 * whether the file changed. path_stamp_moved sets a fresh stat of the directory and link beside a
 * PathStamp and describes any change in words, or returns empty text when nothing changed.
 */
#include "base/file_node.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>

#include "base/os.h"

FileTarget file_target_kind(const char* path, struct stat* out) {
  struct stat st;
  // stat follows links, and any failure counts as Missing.
  if (::stat(path, &st) != 0) return FileTarget::Missing;
  // out is filled only when the stat succeeded.
  if (out) *out = st;
  if (S_ISREG(st.st_mode)) return FileTarget::Regular;
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) return FileTarget::Stream;
  return FileTarget::Other;
}

FileStamp file_stamp_of_stat(const struct stat& st) {
  FileStamp s;
  s.known = true;
  s.exists = true;
  s.dev = static_cast<uint64_t>(st.st_dev);
  s.ino = static_cast<uint64_t>(st.st_ino);
  s.size = static_cast<int64_t>(st.st_size);
  // Times are held as nanoseconds since the epoch.
  s.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.ctime_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  s.nlink = static_cast<uint64_t>(st.st_nlink);
  s.mode = static_cast<uint32_t>(st.st_mode);
  return s;
}

FileStamp file_stamp_of_fd(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return FileStamp{};
  return file_stamp_of_stat(st);
}

FileStamp file_stamp_of_path(const char* path) {
  struct stat st;
  if (::stat(path, &st) == 0) return file_stamp_of_stat(st);
  FileStamp s;
  // Only a missing file or path component counts as known absence; EACCES, for instance, leaves
  // known false, and an unknown stamp never matches anything.
  s.known = errno == ENOENT || errno == ENOTDIR;  // otherwise nothing is known
  return s;
}

bool file_stamp_same(const FileStamp& a, const FileStamp& b) {
  if (!a.known || !b.known || a.exists != b.exists) return false;
  // Two known absences match.
  if (!a.exists) return true;
  return a.dev == b.dev && a.ino == b.ino && a.size == b.size && a.mtime_ns == b.mtime_ns;
}

bool file_stamp_untouched(const FileStamp& a, const FileStamp& b) {
  // Beyond file_stamp_same, ctime and mode are compared too, which catches a chmod or other
  // metadata change with the same contents and mtime.
  return file_stamp_same(a, b) && (!a.exists || (a.ctime_ns == b.ctime_ns && a.mode == b.mode));
}

namespace {

// FNV-1a; never 0, which stands for "none".
uint64_t name_sum_of(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  // 0 is reserved for "none", so a hash of 0 is mapped to 1.
  return h ? h : 1;
}

std::string dir_part(std::string_view name) {
  const size_t slash = name.rfind('/');
  // A name without a slash lives in the current directory; "/x" gives "/".
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? std::string("/") : std::string(name.substr(0, slash));
}

// The text of the link at name; false when it is no link.
bool link_text(const std::string& name, std::string& to) {
  struct stat ls {};
  if (::lstat(name.c_str(), &ls) != 0 || !S_ISLNK(ls.st_mode)) return false;
  // readlink does not terminate its text, so the string is cut to the length it returns. A failed
  // readlink still returns true, with empty text.
  to.assign(PATH_MAX, '\0');
  const ssize_t n = ::readlink(name.c_str(), to.data(), to.size());
  to.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return true;
}

}  // namespace

PathStamp path_stamp_of(std::string_view name) {
  PathStamp p;
  struct stat dir {};
  // If the directory cannot be stat'ed, the stamp stays unknown.
  if (::stat(dir_part(name).c_str(), &dir) != 0) return p;
  p.known = true;
  p.name_sum = name_sum_of(name);
  p.dir_dev = static_cast<uint64_t>(dir.st_dev);
  p.dir_ino = static_cast<uint64_t>(dir.st_ino);
  std::string to;
  // link_sum stays 0 when the name is not a link.
  if (link_text(std::string(name), to)) p.link_sum = name_sum_of(to);
  return p;
}

bool path_stamp_for(const PathStamp& seen, std::string_view name) {
  // The name is compared by its sum only.
  return seen.known && seen.name_sum == name_sum_of(name);
}

std::string path_stamp_moved(const PathStamp& seen, std::string_view name) {
  const std::string file(name), dir = dir_part(name);
  struct stat now {};
  if (::stat(dir.c_str(), &now) != 0) return {};  // gone: the save fails by itself, and says where
  // A different device or inode means the directory itself was replaced or moved.
  if (static_cast<uint64_t>(now.st_dev) != seen.dir_dev || static_cast<uint64_t>(now.st_ino) != seen.dir_ino) {
    const std::string how = os_first_link_words(dir);
    return dir + " is no longer the directory the file was read from" + (how.empty() ? "" : ": " + how);
  }
  std::string to;
  const bool is_link = link_text(file, to);
  // Neither then nor now a link: nothing moved.
  if (!is_link && seen.link_sum == 0) return {};
  if (is_link && seen.link_sum == name_sum_of(to)) return {};
  // It was a link and now it is not.
  if (!is_link) return file + " is no longer the link it was";
  // A nonzero link_sum means the link was re-aimed; otherwise a plain file was replaced by a link.
  return (seen.link_sum ? file + " now leads elsewhere: " : file + " was replaced by a link: ") + os_link_words(file);
}
