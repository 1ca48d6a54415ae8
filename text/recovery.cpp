// Recovery copies (see recovery.h).
#include "text/recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "text/buffer.h"
#include "text/curline.h"
#include "text/save.h"
#include "text/store.h"

namespace {

constexpr const char* kSuffix = ".recovered";
constexpr const char* kUntitled = "untitled";
// Numbered names tried before giving up: far more copies of one file than
// anyone keeps, few enough to look through at once.
constexpr int kMaxNumbered = 999;

bool taken(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// The first free "<base>.recovered[-n]".
std::string free_name(const std::string& base) {
  std::string p = base + kSuffix;
  for (int n = 2; taken(p); ++n) {
    if (n > kMaxNumbered) return {};
    p = base + kSuffix + "-" + std::to_string(n);
  }
  return p;
}

std::string_view base_name(std::string_view file) {
  const size_t slash = file.rfind('/');
  return slash == std::string_view::npos ? file : file.substr(slash + 1);
}

// Writes the buffer to `path` (never its own file): 0 or the save's code.
ErrorResult write_copy(BufferRec* buf, const std::string& path) {
  if (path.empty()) return ERR_FILE_NOT_FOUND;
  // No backup: nothing stood there. The name is quoted, so blanks stay in it.
  return buf_save_buffer(buf, "+o \"" + path + "\"");
}

constexpr std::string_view kTemp = "$s";
constexpr std::string_view kSpill = "$zvx.";
constexpr std::string_view kOld = ".$s";
constexpr std::string_view kNew = ".$n";
constexpr std::string_view kOldLong = ".old";
constexpr int kMaxDepth = 32;  // of the backup tree

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The number of a "<dir>/$s<n>" name.
std::string temp_number(const std::string& temp) {
  const size_t at = temp.rfind(kTemp);
  return at == std::string::npos ? std::string() : temp.substr(at + kTemp.size());
}

std::string dir_part(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

enum class Leftover { None, Partial, Old, New, OldNameless };

// What a directory entry's name says it is; *file gets the file a complete
// text belongs to (its name in the same directory).
Leftover classify(std::string_view name, std::string* file) {
  if (name.substr(0, kTemp.size()) == kTemp) {
    const std::string_view rest = name.substr(kTemp.size());
    if (all_digits(rest)) return Leftover::Partial;
    if (rest.size() > kOldLong.size() && rest.substr(rest.size() - kOldLong.size()) == kOldLong &&
        all_digits(rest.substr(0, rest.size() - kOldLong.size())))
      return Leftover::OldNameless;
  }
  if (name.substr(0, kSpill.size()) == kSpill && all_digits(name.substr(kSpill.size()))) return Leftover::Partial;
  for (const auto& [tag, kind] : {std::pair{kOld, Leftover::Old}, std::pair{kNew, Leftover::New}}) {
    const size_t at = name.rfind(tag);
    if (at == std::string_view::npos || at == 0 || !all_digits(name.substr(at + tag.size()))) continue;
    file->assign(name.substr(0, at));
    return kind;
  }
  return Leftover::None;
}

// True when path is a regular file of this user that no live process
// holds (the lock every holder keeps while it has the file open).
bool abandoned(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool free =
      ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// Gives a complete text the first free recovery name of file; "" when
// none could be taken.
std::string keep_as_recovery_copy(const std::string& path, const std::string& file) {
  for (int tries = 0; tries < 4; ++tries) {
    const std::string to = recovery_copy_path(file);
    if (to.empty()) return {};
    // A new name only: never over a copy that appeared meanwhile.
    if (::link(path.c_str(), to.c_str()) == 0) {
      ::unlink(path.c_str());
      return to;
    }
    if (errno == EEXIST) continue;
    if (::rename(path.c_str(), to.c_str()) == 0) return to;  // a file system without links
    return {};
  }
  return {};
}

void sweep(const std::string& dir, int depth, LeftoverSweep& out) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names, subdirs;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    if (depth > 0 && (e->d_type == DT_DIR || e->d_type == DT_UNKNOWN)) {
      struct stat st {};
      const std::string sub = dir + "/" + std::string(n);
      if (::lstat(sub.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        subdirs.push_back(sub);
        continue;
      }
    }
    names.emplace_back(n);
  }
  ::closedir(d);
  for (const std::string& n : names) {
    std::string file;
    const Leftover kind = classify(n, &file);
    if (kind == Leftover::None) continue;
    const std::string path = dir + "/" + n;
    if (!abandoned(path)) continue;
    if (kind == Leftover::Partial) {
      if (::unlink(path.c_str()) == 0) out.removed.push_back(path);
      continue;
    }
    const std::string to = keep_as_recovery_copy(path, dir + "/" + (kind == Leftover::OldNameless ? kUntitled : file));
    if (!to.empty()) out.recovered.emplace_back(path, to);
  }
  for (const std::string& sub : subdirs) sweep(sub, depth - 1, out);
}

}  // namespace

void leftover_lock(int fd) { ::flock(fd, LOCK_EX | LOCK_NB); }

std::string leftover_old_name(const std::string& file, const std::string& temp) {
  const std::string n = temp_number(temp);
  const size_t slash = file.rfind('/');
  const size_t base = file.size() - (slash == std::string::npos ? 0 : slash + 1);
  if (base + kOld.size() + n.size() <= NAME_MAX) return file + std::string(kOld) + n;
  return temp + std::string(kOldLong);
}

std::string leftover_new_name(const std::string& file, const std::string& temp) {
  const std::string n = temp_number(temp);
  const size_t slash = file.rfind('/');
  const size_t base = file.size() - (slash == std::string::npos ? 0 : slash + 1);
  return base + kNew.size() + n.size() <= NAME_MAX ? file + std::string(kNew) + n : temp;
}

void recovery_sweep_dir(const std::string& dir, bool deep, LeftoverSweep& out) {
  sweep(dir.empty() ? "." : dir, deep ? kMaxDepth : 0, out);
}

LeftoverSweep recovery_sweep(const std::vector<std::string>& files) {
  // Named in full, so that what is reported can be found from anywhere.
  char cwd[PATH_MAX];
  const std::string here = ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : ".";
  std::vector<std::pair<std::string, bool>> places = {{here, false}};
  for (const std::string& f : files) {
    if (f.empty()) continue;
    const std::string d = dir_part(f[0] == '/' ? f : here + "/" + f);
    places.emplace_back(d, false);
    places.emplace_back(d + "/backup", false);
  }
  std::string backups = buf_backup_name("", 'S', kSaveDir);
  while (backups.size() > 1 && backups.back() == '/') backups.pop_back();
  if (!backups.empty()) places.emplace_back(backups, true);
  if (!store_spill_dir().empty()) places.emplace_back(store_spill_dir(), false);
  const char* tmp = std::getenv("TMP");
  places.emplace_back((tmp && *tmp) ? tmp : "/tmp", false);
  // Each directory once, by what it is.
  LeftoverSweep out;
  std::vector<std::pair<dev_t, ino_t>> seen;
  for (const auto& [dir, deep] : places) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    const std::pair<dev_t, ino_t> id{st.st_dev, st.st_ino};
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
    seen.push_back(id);
    recovery_sweep_dir(dir, deep, out);
  }
  return out;
}

std::string recovery_copy_path(std::string_view file) {
  return free_name(file.empty() ? std::string(kUntitled) : std::string(file));
}

std::string recovery_write_buffer(BufferRec* buf) {
  if (!buf) return {};
  line_flush_if(buf);
  const std::string name(buf->name.view());
  std::string path = recovery_copy_path(name);
  if (!path.empty() && path != name && write_copy(buf, path) == 0) return path;
  // The file's own directory took nothing: the home directory then.
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  const std::string_view base = name.empty() ? std::string_view(kUntitled) : base_name(name);
  path = free_name(std::string(home) + "/" + std::string(base));
  if (!path.empty() && path != name && write_copy(buf, path) == 0) return path;
  return {};
}

std::vector<std::string> recovery_write_modified(std::vector<std::string>* failed) {
  line_flush_current();
  // The buffers first: writing a copy must not move the walk's cursor.
  std::vector<BufferRec*> modified;
  for (BufferRec* b = buf_match_next("", true, 0); b; b = buf_match_next("", false, 0))
    if (b->modified && !(b->flags & kBufHidden)) modified.push_back(b);
  std::vector<std::string> written;
  for (BufferRec* b : modified) {
    const uint8_t was = b->modified;
    std::string path = recovery_write_buffer(b);
    b->modified = was;  // the file itself still lacks the changes
    if (!path.empty())
      written.push_back(std::move(path));
    else if (failed)
      failed->emplace_back(b->name.view());
  }
  return written;
}
