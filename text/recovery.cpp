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
#include <ctime>
#include <map>
#include <utility>

#include "base/os.h"
#include "text/buffer.h"
#include "text/curline.h"
#include "text/save.h"
#include "text/store.h"
#include "text/text_state.h"
#include "text/ui_port.h"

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

// What a copy of `file` may be read by: no more people than the file
// itself (its permission bits), and only the user for a text without one.
mode_t copy_mode(std::string_view file) {
  struct stat st {};
  if (!file.empty() && ::stat(std::string(file).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
  return 0600;
}

// Writes the buffer to a new file `base`.recovered[-n] (never its own
// file), readable as `mode` allows: the path written, or "" and *rc the
// save's code.
std::string write_copy(TextState& ts, BufferRec* buf, const std::string& base, mode_t mode, ErrorResult* rc) {
  *rc = ERR_FILE_NOT_FOUND;
  // Not even an empty name goes through another user's link in a shared
  // directory: the copy then goes home.
  if (!os_link_distrust(base + kSuffix).empty()) return {};
  for (int tries = 0; tries < 4; ++tries) {
    const std::string path = free_name(base);
    if (path.empty() || path == std::string(buf->name.view())) return {};
    // The name is taken first, with the mode: the save writes beside it and
    // takes its place, and keeps the mode of what it replaces.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) continue;  // taken meanwhile: the next name
    if (fd < 0) {
      *rc = os_errno_code(errno, ERR_OPENING_FILE);
      return {};
    }
    ::close(fd);
    // No backup: nothing stood there. The name is quoted, so blanks stay in it.
    *rc = buf_save_buffer(ts, buf, "+o \"" + path + "\"");
    if (*rc == 0) return path;
    ::unlink(path.c_str());
    return {};
  }
  return {};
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

// True when the entry `name` of the open directory dir (AT_FDCWD: a path)
// is a regular file of this user that no live process holds (the lock
// every holder keeps while it has the file open).
bool abandoned_at(int dir, const std::string& name) {
  const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool free =
      ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

bool abandoned(const std::string& path) { return abandoned_at(AT_FDCWD, path); }

// The first free "<base>.recovered[-n]" among the entries of dir; "" when
// every numbered name is taken.
std::string free_name_at(int dir, const std::string& base) {
  struct stat st {};
  std::string n = base + kSuffix;
  for (int i = 2; ::fstatat(dir, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0; ++i) {
    if (i > kMaxNumbered) return {};
    n = base + kSuffix + "-" + std::to_string(i);
  }
  return n;
}

// Gives the complete text `name` in dir the first free recovery name of
// `file` there: that name, or "" when none could be taken.
std::string keep_as_recovery_copy_at(int dir, const std::string& name, const std::string& file) {
  for (int tries = 0; tries < 4; ++tries) {
    const std::string to = free_name_at(dir, file);
    if (to.empty()) return {};
    // A new name only: never over a copy that appeared meanwhile.
    if (::linkat(dir, name.c_str(), dir, to.c_str(), 0) == 0) {
      ::unlinkat(dir, name.c_str(), 0);
      return to;
    }
    if (errno == EEXIST) continue;
    if (::renameat(dir, name.c_str(), dir, to.c_str()) == 0) return to;  // a file system without links
    return {};
  }
  return {};
}

// One spelling per file for that table: the sweep and a later open may
// name one directory differently.
std::string resolved(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) ? std::string(buf) : path;
}

constexpr const char* kOldTextKind = "the old text an interrupted save in place kept";
constexpr const char* kNewTextKind = "the new text of an interrupted save";

// A directory below a swept one is entered only when it is this user's or
// root's and nobody else may change its entries (the sticky bit keeps them
// to their owners).
bool enterable(const struct stat& st) {
  const uid_t me = ::geteuid();
  return S_ISDIR(st.st_mode) && (st.st_uid == me || st.st_uid == 0) &&
         ((st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (st.st_mode & S_ISVTX) != 0);
}

// Sweeps the open directory fd, whose real path is dir. Every name is taken
// inside the open directory and no link is followed, so nothing another
// user renames or links meanwhile leads the sweep elsewhere.
void sweep(TextState& ts, int fd, const std::string& dir, int depth, LeftoverSweep& out) {
  const int listing = ::dup(fd);
  if (listing < 0) return;
  DIR* d = ::fdopendir(listing);
  if (!d) {
    ::close(listing);
    return;
  }
  const std::string prefix = dir == "/" ? "" : dir;
  std::vector<std::string> names, subdirs;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    if (depth > 0 && (e->d_type == DT_DIR || e->d_type == DT_UNKNOWN)) {
      struct stat st {};
      if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
        subdirs.emplace_back(n);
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
    if (!abandoned_at(fd, n)) continue;
    if (kind == Leftover::Partial) {
      if (::unlinkat(fd, n.c_str(), 0) == 0) out.removed.push_back(prefix + "/" + n);
      continue;
    }
    const std::string to = keep_as_recovery_copy_at(fd, n, kind == Leftover::OldNameless ? kUntitled : file);
    if (to.empty()) continue;
    out.recovered.emplace_back(prefix + "/" + n, prefix + "/" + to);
    struct stat st {};
    if (::fstatat(fd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
      ts.kept_leftovers[resolved(prefix + "/" + to)] = {st.st_dev, st.st_ino, st.st_mtime,
                                                        kind == Leftover::New ? kNewTextKind : kOldTextKind};
  }
  for (const std::string& sub : subdirs) {
    const int below = ::openat(fd, sub.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (below < 0) continue;
    struct stat st {};
    if (::fstat(below, &st) == 0 && enterable(st)) sweep(ts, below, prefix + "/" + sub, depth - 1, out);
    ::close(below);
  }
}

// Opens the directory a sweep or a listing is to look through: "" and *fd
// and *real set, or why it is not looked through. It must pass the trust
// check (no other user's link on the way, no other user's directory, none
// that others may change but a sticky one), and is then opened by its real
// path, without following a link, as the directory that was checked.
std::string open_swept_dir(const std::string& dir, int* fd, std::string* real) {
  *fd = -1;
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return "it cannot be examined";
  if (!S_ISDIR(st.st_mode)) return "it is no directory";
  const char* home = std::getenv("HOME");
  if (std::string why = os_sweep_dir_distrust(dir, home ? home : ""); !why.empty()) return why;
  *real = resolved(dir);
  const int opened = ::open(real->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat now {};
  if (opened < 0 || ::fstat(opened, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
    if (opened >= 0) ::close(opened);
    return "it changed while it was examined";
  }
  *fd = opened;
  return {};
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

std::string recovery_sweep_dir(TextState& ts, const std::string& dir, bool deep, LeftoverSweep& out) {
  int fd = -1;
  std::string real;
  if (std::string why = open_swept_dir(dir.empty() ? "." : dir, &fd, &real); !why.empty()) return why;
  sweep(ts, fd, real, deep ? kMaxDepth : 0, out);
  ::close(fd);
  return {};
}

LeftoverSweep recovery_sweep(TextState& ts, const std::vector<std::string>& files) {
  // Named in full, so that what is reported can be found from anywhere.
  char cwd[PATH_MAX];
  const std::string here = ::getcwd(cwd, sizeof cwd) ? std::string(cwd) : ".";
  std::vector<std::pair<std::string, bool>> places = {{here, false}};
  for (const std::string& f : files)
    if (!f.empty()) places.emplace_back(dir_part(f[0] == '/' ? f : here + "/" + f), false);
  std::string backups = buf_backup_name("", 'S', kSaveDir);
  while (backups.size() > 1 && backups.back() == '/') backups.pop_back();
  if (!backups.empty()) places.emplace_back(backups, true);
  if (const std::string& spill = store_spill_dir(ts.store); !spill.empty()) places.emplace_back(spill, false);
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
    // A directory that fails the check is passed over: start-up names
    // nothing of what it did not look at.
    recovery_sweep_dir(ts, dir, deep, out);
  }
  return out;
}

std::string recovery_copy_path(std::string_view file) {
  return free_name(file.empty() ? std::string(kUntitled) : std::string(file));
}

std::string recovery_write_buffer(TextState& ts, BufferRec* buf) {
  if (!buf) return {};
  line_flush_if(ts, buf);
  const std::string name(buf->name.view());
  const mode_t mode = copy_mode(name);
  ErrorResult rc = 0;
  std::string path = write_copy(ts, buf, name.empty() ? std::string(kUntitled) : name, mode, &rc);
  if (!path.empty()) return path;
  // The file's own directory took nothing: the home directory then.
  const char* home = std::getenv("HOME");
  if (!home || !*home) return {};
  const std::string_view base = name.empty() ? std::string_view(kUntitled) : base_name(name);
  return write_copy(ts, buf, std::string(home) + "/" + std::string(base), mode, &rc);
}

std::vector<std::string> recovery_write_modified(TextState& ts, std::vector<std::string>* failed) {
  ts.writing_recovery = true;  // the editor ends after this: no question is asked
  line_flush_current(ts);
  // The buffers first: writing a copy must not move the walk's cursor.
  std::vector<BufferRec*> modified;
  for (BufferRec* b = buf_match_next(ts, "", true, 0); b; b = buf_match_next(ts, "", false, 0))
    if (b->modified && !(b->flags & kBufHidden)) modified.push_back(b);
  std::vector<std::string> written;
  for (BufferRec* b : modified) {
    const uint8_t was = b->modified;
    std::string path = recovery_write_buffer(ts, b);
    b->modified = was;  // the file itself still lacks the changes
    if (!path.empty())
      written.push_back(std::move(path));
    else if (failed)
      failed->emplace_back(b->name.view());
  }
  return written;
}

namespace {

constexpr std::string_view kRecovered = ".recovered";

// What name n in file's directory is of file (base its name there): "" when
// nothing of it.
std::string copy_kind(std::string_view n, std::string_view base, const std::string& path) {
  if (n.size() <= base.size() || n.substr(0, base.size()) != base) return {};
  const std::string_view rest = n.substr(base.size());
  if (rest == kRecovered) return "a recovery copy";
  if (rest.substr(0, kRecovered.size() + 1) == std::string(kRecovered) + "-" &&
      all_digits(rest.substr(kRecovered.size() + 1)))
    return "a recovery copy";
  const bool old_text = rest.substr(0, kOld.size()) == kOld && all_digits(rest.substr(kOld.size()));
  const bool new_text = rest.substr(0, kNew.size()) == kNew && all_digits(rest.substr(kNew.size()));
  if (!(old_text || new_text) || !abandoned(path)) return {};
  return old_text ? kOldTextKind : kNewTextKind;
}

bool stat_copy(TextState& ts, RecoveryCopy& c) {
  struct stat st {};
  if (::lstat(c.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  c.written = st.st_mtime;
  c.size = st.st_size;
  // A leftover kept at start-up says what it was, not only its new name.
  const auto kept = ts.kept_leftovers.find(resolved(c.path));
  if (kept != ts.kept_leftovers.end() && kept->second.dev == st.st_dev && kept->second.ino == st.st_ino &&
      kept->second.written == st.st_mtime)
    c.kind = std::string(kept->second.kind) + ", kept as a recovery copy";
  return true;
}

// The name a recovery copy's name says it is of ("" when it is none).
std::string recovered_of(std::string_view n) {
  size_t at = n.rfind(kRecovered);
  if (at == std::string_view::npos || at == 0) return {};
  const std::string_view rest = n.substr(at + kRecovered.size());
  if (!rest.empty() && !(rest[0] == '-' && all_digits(rest.substr(1)))) return {};
  return std::string(n.substr(0, at));
}

// The backup tree's root, without a trailing '/': below it, each file's
// copies lie under the file's own path.
std::string backup_tree() {
  std::string root = buf_backup_name("", 'S', kSaveDir);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

// The file a copy named after `of` in dir belongs to: beside it, or, in a
// directory below the backup tree's root, the file at that path (an
// in-place save whose file's directory took no new file keeps the old text
// there).
std::string file_of_copy_in(const std::string& dir, const std::string& of) {
  const std::string root = resolved(backup_tree());
  const std::string here = resolved(dir);
  if (root.size() > 1 && here.size() > root.size() + 1 && here.compare(0, root.size(), root) == 0 &&
      here[root.size()] == '/')
    return here.substr(root.size()) + "/" + of;
  return dir + "/" + of;
}

void copies_in(const std::string& dir, int depth, std::vector<std::pair<RecoveryCopy, std::string>>& out) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
  ::closedir(d);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    if (n == "." || n == "..") continue;
    const std::string path = dir + "/" + n;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (depth > 0 && enterable(st)) copies_in(path, depth - 1, out);
      continue;
    }
    const std::string of = recovered_of(n);
    if (of.empty() || !S_ISREG(st.st_mode)) continue;
    RecoveryCopy c{path, "a recovery copy", st.st_mtime, st.st_size};
    out.emplace_back(std::move(c), file_of_copy_in(dir, of));
  }
}

std::string local_time(time_t t) {
  struct tm tm {};
  char text[64] = "";
  if (::localtime_r(&t, &tm)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

}  // namespace

std::vector<RecoveryCopy> recovery_copies_of(TextState& ts, const std::string& file) {
  std::vector<RecoveryCopy> out;
  if (file.empty()) return out;
  const std::string base(base_name(file));
  // Beside the file, and where an in-place save keeps the old text when the
  // file's directory takes no new file: under its path in the backup tree.
  char cwd[PATH_MAX];
  const std::string full = file[0] == '/' ? file : std::string(::getcwd(cwd, sizeof cwd) ? cwd : ".") + "/" + file;
  std::vector<std::string> dirs = {dir_part(file)};
  std::vector<std::string> seen = {resolved(dirs[0])};
  // The save names the file as given, or by its directory's real path.
  for (const std::string& name : {full, resolved(dir_part(full)) + "/" + base}) {
    const std::string tree = dir_part(buf_backup_name(name, 'S', 0));
    if (std::find(seen.begin(), seen.end(), resolved(tree)) != seen.end()) continue;
    seen.push_back(resolved(tree));
    dirs.push_back(tree);
  }
  for (const std::string& dir : dirs) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) continue;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string& n : names) {
      RecoveryCopy c;
      c.path = (dir == "/" ? "" : dir) + "/" + n;
      c.kind = copy_kind(n, base, c.path);
      if (!c.kind.empty() && stat_copy(ts, c)) out.push_back(std::move(c));
    }
  }
  std::sort(out.begin(), out.end(), [](const RecoveryCopy& a, const RecoveryCopy& b) {
    return a.written != b.written ? a.written < b.written : a.path < b.path;
  });
  return out;
}

std::vector<std::pair<RecoveryCopy, std::string>> recovery_copies_in(const std::string& dir, bool deep) {
  std::vector<std::pair<RecoveryCopy, std::string>> out;
  // Only where a sweep would look, by the directory's real path.
  int fd = -1;
  std::string real;
  if (!open_swept_dir(dir.empty() ? "." : dir, &fd, &real).empty()) return out;
  ::close(fd);
  copies_in(real, deep ? kMaxDepth : 0, out);
  return out;
}

std::string recovery_copies_notice(const std::string& file, const std::vector<RecoveryCopy>& copies) {
  if (copies.empty()) return {};
  const std::string dir = dir_part(file);
  std::string text = file + (copies.size() == 1 ? " has a copy of its text that was never saved into it:\n"
                                                : " has copies of its text that were never saved into it:\n");
  std::string old_text;
  for (const RecoveryCopy& c : copies) {
    // Beside the file by its name alone; elsewhere in full.
    const std::string where = dir_part(c.path) == dir ? std::string(base_name(c.path)) : c.path;
    text += "  " + where + ": " + c.kind + ", written " + local_time(c.written) + ", " + std::to_string(c.size) +
            " bytes\n";
    if (c.kind.compare(0, std::string_view(kOldTextKind).size(), kOldTextKind) == 0) old_text = c.path;
  }
  if (!old_text.empty()) text += file + " may hold a half-written save: its old text is in " + old_text + ".\n";
  text +=
      "To compare, open a copy in a window of its own (Ctrl+O). To take one, save that window under this file's "
      "name. The editor deletes no copy: delete it yourself once you are done.";
  return text;
}

void recovery_tell_copies(TextState& ts, const std::string& file) {
  const std::string text = recovery_copies_notice(file, recovery_copies_of(ts, file));
  if (!text.empty()) ui_show_notice(ts, "Recovery copies", text.c_str());
}
