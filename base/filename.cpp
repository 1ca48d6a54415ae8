// File-name layer. The wrappers come first; the directory listing
// (dirlist_run and its line builders) is at the end.
#include "base/filename.h"

#include "base/ascii.h"
#include "base/base_state.h"

#include <unistd.h>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// A name as a NUL-terminated path, or refused when it cannot be passed on
// whole (too long, or a NUL byte inside that would silently shorten it).
class CPath {
 public:
  // Delegates to the view constructor, so a counted name and a plain view are checked by the same
  // rules.
  explicit CPath(const LStr* name) : CPath(name->view()) {}
  explicit CPath(std::string_view v) {
    // The length must be strictly below the buffer size to leave room for the terminator, and an
    // inner NUL refuses the name because the C form would stop there and name a shorter path.
    ok_ = v.size() < sizeof buf_ && v.find('\0') == std::string_view::npos;
    // A refused name copies nothing, so buf_ holds the empty string and get() never yields
    // unterminated or cut text.
    size_t n = ok_ ? v.size() : 0;
    if (n) std::memcpy(buf_, v.data(), n);
    buf_[n] = '\0';
  }
  bool ok() const { return ok_; }
  char* get() { return buf_; }
  // Recomputed from the terminator each time, so it stays right after an os_ call has written a
  // new path into get().
  size_t size() const { return std::strlen(buf_); }

 private:
  char buf_[PATH_MAX];
  bool ok_;
};

void set(LStr* out, std::string_view s, int32_t cap) {
  lstr_set_mem(out, s.data(), static_cast<int32_t>(s.size()), cap);
}

// Strips double quotes from both ends of name, in place.
void strip_quotes(LStr* name) { lstr_strip(name, 'B', '"'); }

// Capacity of an out LStr plus the NUL of the C form.
size_t c_size(int32_t cap) { return cap < 0 ? 1 : static_cast<size_t>(cap) + 1; }

}  // namespace

// ---------------------------------------------------------------------------
// Names and paths

int file_open(BaseState& bs, const LStr* name, int mode) {
  // A refused name returns ERR_PATH_NOT_FOUND without calling os_open, so the empty buffer is
  // never opened.
  CPath p(name);
  return p.ok() ? os_open(bs, p.get(), mode) : ERR_PATH_NOT_FOUND;
}

int file_exists(const LStr* name) {
  CPath p(name);
  return p.ok() ? os_exists(p.get()) : 0;
}

ErrorCode file_absolute(BaseState& bs, LStr* out, const LStr* name, int32_t cap) {
  CPath p(name);
  // out is emptied before anything can fail, so every error leaves it empty.
  out->len = 0;
  if (!p.ok()) return ERR_PATH_NOT_FOUND;
  char buf[PATH_MAX];
  // The room passed is the smaller of the local buffer and cap + 1, so os_absolute refuses a
  // result too long for out: cap 10 allows 11 bytes, ten characters and the NUL; a negative cap
  // allows only the NUL.
  ErrorCode rc = os_absolute(bs, buf, std::min(sizeof buf, c_size(cap)), p.get());
  if (rc == 0) set(out, buf, cap);
  return rc;
}

ErrorCode file_absolute_literal(BaseState& bs, LStr* out, const LStr* name, int32_t cap) {
  CPath p(name);
  out->len = 0;
  if (!p.ok()) return ERR_PATH_NOT_FOUND;
  char buf[PATH_MAX];
  ErrorCode rc = os_absolute_literal(bs, buf, std::min(sizeof buf, c_size(cap)), p.get());
  if (rc == 0) set(out, buf, cap);
  return rc;
}

ErrorCode file_relative(BaseState& bs, LStr* out, LStr* name, int32_t cap) {
  // The quotes go from the caller's name first, so both out and the prefix test below see the bare
  // name.
  strip_quotes(name);
  lstr_copy(out, name, cap);
  std::string_view n = name->view();
  // A relative name, or "/" alone, stays as copied; the result is still 0.
  if (n.size() < 2 || n[0] != '/') return 0;
  char cwd[PATH_MAX];
  // Without a current directory the full copy stands and 0 is still returned.
  if (os_getcwd(bs, cwd, sizeof cwd) != 0) return 0;
  std::string dir = cwd;
  // The trailing '/' keeps "/home/a" from matching "/home/ab/x": the prefix must end at a
  // separator.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  size_t d = static_cast<size_t>(file_dir_length(name));
  // d >= dir.size() means the name's directory part reaches at least to the current directory.
  // With cwd "/home/a" (dir "/home/a/", 8 characters) and name "/home/a/x.c", d is 8, the prefix
  // matches and the first 8 characters go, leaving "x.c".
  if (d >= dir.size() && n.substr(0, dir.size()) == dir) lstr_delete(out, 1, static_cast<int32_t>(dir.size()));
  return 0;
}

ErrorCode file_getcwd(BaseState& bs, LStr* out, int32_t cap) {
  char buf[PATH_MAX];
  out->len = 0;
  ErrorCode rc = os_getcwd(bs, buf, std::min(sizeof buf, c_size(cap)));
  if (rc == 0) set(out, buf, cap);
  return rc;
}

ErrorCode file_chdir(BaseState& bs, const LStr* name) {
  CPath p(name);
  if (!p.ok()) return ERR_PATH_NOT_FOUND;
  return os_chdir(bs, p.get());
}

// op selects the action after quotes are stripped and the name checked; an unknown op is refused
// only after those steps.
ErrorCode file_dir_op(BaseState& bs, int op, LStr* name) {
  strip_quotes(name);
  CPath p(name);
  if (!p.ok()) return ERR_PATH_NOT_FOUND;
  switch (op) {
    case 0:
      return os_delete(p.get());
    case 1:
      return os_mkdir(p.get());
    case 2:
      return os_chdir(bs, p.get());
    case 3:
      return os_rmdir(p.get());
    default:
      return ERR_INVALID_ARGUMENT_OS;
  }
}

int file_drive_length(const LStr*) { return 0; }

int32_t file_dir_length(const LStr* name) {
  // Only '/' counts here, unlike extension_start and name_offset, which also stop at a backslash.
  // "a/b/c.txt" gives 4.
  size_t slash = name->view().rfind('/');
  return slash == std::string_view::npos ? 0 : static_cast<int32_t>(slash + 1);
}

namespace {

// Index of the extension's '.', or npos.
size_t extension_start(std::string_view v) {
  // Scans backwards, so the last dot wins and a separator met first means none: "a/b.tar.gz" gives
  // the dot of ".gz", "dir.d/file" gives npos, and "/home/.rc" gives ".rc".
  for (size_t i = v.size(); i-- > 0;) {
    if (v[i] == '/' || v[i] == '\\') return std::string_view::npos;
    if (v[i] == '.') return i;
  }
  return std::string_view::npos;
}

// The offset just past the last '/' or backslash, 0 when there is none.
size_t name_offset(std::string_view v) {
  size_t off = 0;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == '/' || v[i] == '\\') off = i + 1;
  return off;
}

}  // namespace

void file_extension(const LStr* name, LStr* out, int32_t cap) {
  std::string_view v = name->view();
  size_t dot = extension_start(v);
  set(out, dot == std::string_view::npos ? std::string_view() : v.substr(dot), cap);
}

void file_strip(LStr* name, char letter) {
  // Each step looks at the name as it stands then: 'E' only cuts at the dot, 'P' only removes the
  // directory part, and any other letter turns "src/a.c" into "a".
  if (letter != 'P') {
    size_t dot = extension_start(name->view());
    if (dot != std::string_view::npos) name->len = static_cast<int32_t>(dot);
  }
  if (letter != 'E') lstr_delete(name, 1, static_cast<int32_t>(name_offset(name->view())));
}

ErrorCode file_take_name(LStr* line, LStr* out, int32_t cap) {
  // Blanks are stripped from both ends first, so v[0] is the name's first character and the quoted
  // case is seen.
  lstr_strip(line, 'B', ' ');
  std::string_view v = line->view();
  std::string_view name;
  size_t used;
  if (!v.empty() && v[0] == '"') {
    // The closing quote is the one before a blank or the line's end: a
    // quote inside the name is part of it.
    size_t close = 1;
    // A quote followed by another character is passed over and the search resumes after it. For
    // "a"b c" d: the quote at 2 is followed by 'b', the one at 6 by a blank, so the name is a"b c
    // and 7 characters are used.
    while ((close = v.find('"', close)) != std::string_view::npos && close + 1 < v.size() &&
           !is_blank_or_tab(v[close + 1]))
      ++close;
    // Without a closing quote the name runs to the end of the line and the whole line is used.
    name = v.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
    used = close == std::string_view::npos ? v.size() : close + 1;
  } else {
    size_t end = 0;
    while (end < v.size() && !is_blank_or_tab(v[end])) ++end;
    name = v.substr(0, end);
    used = end;
  }
  // The fit test comes before anything is deleted from line, so a refusal leaves the rest of the
  // line for the caller.
  if (cap < 0 || name.size() > static_cast<size_t>(cap)) {
    out->len = 0;
    return ERR_PATH_NOT_FOUND;
  }
  while (used < v.size() && is_blank_or_tab(v[used])) ++used;
  set(out, name, cap);
  // Removes the name, its quotes and the blanks after it, so the next call starts at the next
  // word.
  lstr_delete(line, 1, static_cast<int32_t>(used));
  return 0;
}

ErrorCode file_quote(LStr* name, int32_t cap) {
  int32_t n = name->len < 0 ? 0 : name->len;
  // Two spare bytes are needed: with cap 10 a name of up to 8 characters becomes 10.
  if (cap < 2 || n > cap - 2) return ERR_PATH_NOT_FOUND;
  // memmove, because the shifted text overlaps its old place.
  std::memmove(name->text + 1, name->text, static_cast<size_t>(n));
  name->text[0] = '"';
  name->text[n + 1] = '"';
  name->len = n + 2;
  return 0;
}

int file_name_eq(const LStr* a, const LStr* b) { return a->view() == b->view() ? 1 : 0; }
void file_fold_case(LStr*) {}

int file_has_wildcards(const LStr* name) {
  std::string_view v = name->view();
  // Passes data and size, so the name needs no terminator.
  return os_has_wildcards_n(v.data(), v.size());
}

ErrorCode file_find_first(BaseState& bs, int* handle, LStr* name, uint32_t attr, int32_t cap) {
  // The 1023-character limit on the pattern applies whatever cap is; every refusal sets *handle to
  // -1.
  if (name->view().size() > 1023) {
    *handle = -1;
    return ERR_PATH_NOT_FOUND;
  }
  CPath p(name);
  if (!p.ok()) {
    *handle = -1;
    return ERR_PATH_NOT_FOUND;
  }
  // The CPath buffer is passed to os_find_first_path to be filled; capping the room at PATH_MAX
  // keeps the write inside it, and only on success is the match copied back into name.
  ErrorCode rc = os_find_first_path(bs, handle, p.get(), std::min(size_t{PATH_MAX}, c_size(cap)), attr);
  if (rc == 0) set(name, p.get(), cap);
  return rc;
}

ErrorCode file_find_next(BaseState& bs, int handle, LStr* name, int32_t cap) {
  CPath p(name);
  if (!p.ok()) return ERR_PATH_NOT_FOUND;
  // name's current text, the previous match, is passed in the buffer that receives the next match.
  ErrorCode rc = os_find_next_path(bs, handle, p.get(), std::min(size_t{PATH_MAX}, c_size(cap)));
  if (rc == 0) set(name, p.get(), cap);
  return rc;
}

// ---------------------------------------------------------------------------
// Searches

ErrorCode file_try_candidate(BaseState& bs, LStr* path, int32_t cap, int executable, int* flag) {
  CPath p(path);
  // A name that cannot be passed counts as a candidate not found.
  if (!p.ok()) return ERR_NO_MORE_FILES;
  // The configured source and compiled extensions go with each test; path is afterwards refreshed
  // from the buffer whatever rc is.
  ErrorCode rc = os_try_candidate_with(p.get(), std::min(size_t{PATH_MAX}, c_size(cap)), executable, flag,
                                       bs.macro_ext.source.view(), bs.macro_ext.compiled.view());
  set(path, p.get(), cap);
  return rc;
}

ErrorCode file_search_env_path(BaseState& bs, LStr* out, const LStr* name, const LStr* variable, int executable,
                               int32_t cap, int* flag, int* extra) {
  CPath n(name), var(variable);
  // Both names are checked before searching; on refusal the outputs are cleared so callers never
  // read stale values.
  if (!n.ok() || !var.ok()) {
    out->len = 0;
    if (flag) *flag = 0;
    if (extra) *extra = 0;
    return ERR_PATH_NOT_FOUND;
  }
  char buf[PATH_MAX];
  ErrorCode rc = os_search_env_path_with(buf, n.get(), var.get(), executable, std::min(sizeof buf, c_size(cap)), flag,
                                         extra, bs.macro_ext.source.view(), bs.macro_ext.compiled.view());
  set(out, buf, cap);
  return rc;
}

ErrorCode file_search_path(BaseState& bs, LStr* out, const LStr* name, int executable, int32_t cap, int* flag,
                           int* extra) {
  // *flag is both request and result, so its value on entry is kept to give the PATH search the
  // same request after a failed ZORVEXPATH search.
  int entry_flag = flag ? *flag : 0;
  if (os_env_get("ZORVEXPATH") != nullptr) {
    LStrBuf<16> var(std::string_view("ZORVEXPATH"));
    // Success along ZORVEXPATH ends the search; on failure PATH is tried and its result is the one
    // returned.
    if (file_search_env_path(bs, out, name, var, executable, cap, flag, extra) == 0) return 0;
    if (flag) *flag = entry_flag;
  }
  LStrBuf<16> path(std::string_view("PATH"));
  return file_search_env_path(bs, out, name, path, executable, cap, flag, extra);
}

// ---------------------------------------------------------------------------
// Directory listing

namespace {

// Longest directory text a listing builds: its buffer holds 1,024 bytes with
// the terminator. A longer start directory is not found; a longer
// subdirectory is skipped.
constexpr size_t kListDirMax = 1023;

// Shared by every directory of one run; result starts as ERR_FILE_NOT_FOUND and deliver sets it to
// 0.
struct ListContext {
  BaseState& bs;
  uint32_t flags;
  DirListConsumer consumer;
  void* user;
  uint32_t attr;
  ErrorCode result;
  std::vector<std::string> visited;  // absolute directories listed, each ending in '/'
};

// The absolute, link-resolved form of a directory text ending in '/'.
std::string absolute_dir(BaseState& bs, const std::string& dir) {
  char in[PATH_MAX], out[PATH_MAX];
  // A directory text too long to copy, or one os_absolute cannot resolve, comes back unchanged.
  if (dir.size() >= sizeof in) return dir;
  std::memcpy(in, dir.c_str(), dir.size() + 1);
  if (os_absolute(bs, out, sizeof out, in) != 0) return dir;
  std::string r = out;
  // The trailing '/' makes results compare equal with the entries of ListContext::visited.
  if (r.empty() || r.back() != '/') r += '/';
  return r;
}

void deliver(ListContext& ctx, const std::string& dir, const FindData& fd) {
  LStrBuf<LSTR_CAP_LINE> line;
  if (ctx.flags & DIRLIST_LONG) {
    file_list_line(line, (ctx.flags & DIRLIST_WITH_DIR) ? dir.c_str() : nullptr, &fd);
  } else {
    if (ctx.flags & DIRLIST_LEAD_BLANK) lstr_append_mem(line, " ", 1, line.cap);
    if (ctx.flags & DIRLIST_WITH_DIR) lstr_append_mem(line, dir.data(), static_cast<int32_t>(dir.size()), line.cap);
    lstr_append_mem(line, fd.name, static_cast<int32_t>(std::strlen(fd.name)), line.cap);
  }
  // The consumer's return value is not looked at; any delivered line makes the run succeed.
  ctx.consumer(line, ctx.user);
  ctx.result = 0;
}

// One directory; returns 0 or a positive search status.
int list_one(ListContext& ctx, const std::string& dir, const std::string& pattern) {
  try {
    // Newest first; a failed allocation only means this directory cannot be matched by
    // seen_through_link later.
    ctx.visited.insert(ctx.visited.begin(), absolute_dir(ctx.bs, dir));
  } catch (const std::bad_alloc&) {
    // a node that cannot be allocated is simply not added
  }
  std::string full = dir + pattern;
  // The combined search text must fit PATH_MAX with its NUL, else the positive FIND_TOO_LONG ends
  // the run.
  if (full.size() >= PATH_MAX) return FIND_TOO_LONG;
  int handle = 1;  // the shared search
  FindData fd{};
  int status = os_find_first(ctx.bs, full.c_str(), &handle, ctx.attr, &fd);
  while (status == 0) {
    deliver(ctx, dir, fd);
    status = os_find_next(ctx.bs, handle, &fd);
  }
  // FIND_NO_MORE is the normal end of the matches and becomes 0.
  return status == FIND_NO_MORE ? 0 : status;
}

// A subdirectory reached through a symbolic link to a directory listed
// already in this run is not entered again.
bool seen_through_link(const ListContext& ctx, const std::string& entry) {
  char target[PATH_MAX];
  ssize_t n = readlink(entry.c_str(), target, sizeof target);
  // readlink fails on anything but a symbolic link; a target too long for the buffer is treated
  // the same way.
  if (n < 0 || static_cast<size_t>(n) >= sizeof target) return false;  // not a link
  // Resolving the link's own path follows it to the real directory, whether
  // its target is relative or absolute.
  std::string real = absolute_dir(ctx.bs, entry + "/");
  for (const std::string& v : ctx.visited)
    if (v == real) return true;
  return false;
}

int list_tree(ListContext& ctx, const std::string& dir, const std::string& pattern) {
  // Matches in this directory come first, then each subdirectory depth-first; any failure stops
  // the whole tree.
  if (int st = list_one(ctx, dir, pattern); st != 0) return st;
  int handle = -1;
  FindData fd{};
  std::string all = dir + "*";
  // A second search over every entry, with its own handle kept open while subdirectories are
  // listed.
  int status = os_find_first(ctx.bs, all.c_str(), &handle, OS_TYPE_DIR, &fd);
  if (status != 0) return status == FIND_NO_MORE ? 0 : status;
  while (status == 0) {
    std::string_view name(fd.name);
    bool is_dir = (fd.mode & OS_TYPE_MASK) == OS_TYPE_DIR;
    // "." and ".." are skipped, else the walk would return to this directory or its parent and
    // never end.
    if (is_dir && name != "." && name != "..") {
      std::string entry = dir + std::string(name);
      std::string sub = entry + "/";
      // The '/'-ended subpath must stay within kListDirMax; a longer one is skipped without error.
      if (sub.size() <= kListDirMax && !seen_through_link(ctx, entry)) {
        // The open search is closed before a failure from below is passed up.
        if (int st = list_tree(ctx, sub, pattern); st != 0) {
          os_find_close(ctx.bs, handle);
          return st;
        }
      }
    }
    status = os_find_next(ctx.bs, handle, &fd);
  }
  os_find_close(ctx.bs, handle);
  return status == FIND_NO_MORE ? 0 : status;
}

void append(LStr* line, std::string_view s) {
  lstr_append_mem(line, s.data(), static_cast<int32_t>(s.size()), LSTR_CAP_LINE);
}

// Pads on the left: "123" at width 9 gets six blanks. Longer text is appended whole, not cut.
void append_right(LStr* line, std::string_view s, size_t width) {
  if (s.size() < width) append(line, std::string(width - s.size(), ' '));
  append(line, s);
}

}  // namespace

ErrorCode dirlist_run(BaseState& bs, const LStr* directory, const LStr* pattern, uint32_t flags,
                      DirListConsumer consumer, uint32_t attr, void* user) {
  // result begins as ERR_FILE_NOT_FOUND, so a run that delivers nothing returns it.
  ListContext ctx{bs, flags, consumer, user, attr, ERR_FILE_NOT_FOUND, {}};
  std::string dir(directory->view()), pat(pattern->view());
  if (dir.size() > kListDirMax) return ERR_PATH_NOT_FOUND;
  int status = (flags & DIRLIST_RECURSE) ? list_tree(ctx, dir, pat) : list_one(ctx, dir, pat);
  // Search statuses are positive and returned negated; 0 returns the delivery result.
  if (status > 0) return -status;
  return ctx.result;
}

void file_mode_string(char* out, const FindData* fd) {
  uint32_t m = fd->mode;
  char type;
  // The type bits give the leading letter; 0 is shown as a regular file.
  switch (m & OS_TYPE_MASK) {
    case 0x4000:
      type = 'd';
      break;
    case 0x1000:
      type = 'p';
      break;
    case 0x2000:
      type = 'c';
      break;
    case 0x6000:
      type = 'b';
      break;
    case 0xA000:
      type = 'l';
      break;
    case 0xC000:
      type = 's';
      break;
    case 0x8000:
    case 0:
      type = '-';
      break;
    default:
      type = 'u';
      break;  // e.g. a dangling link (0xA000 | 0x4000)
  }
  // Execute places: the special bit shows as a letter, lower case with
  // execute, upper case without.
  auto exec = [m](uint32_t x, uint32_t special, char with, char without) {
    if (m & special) return (m & x) ? with : without;
    return (m & x) ? 'x' : '-';
  };
  out[0] = type;
  out[1] = (m & 0400) ? 'r' : '-';
  out[2] = (m & 0200) ? 'w' : '-';
  out[3] = exec(0100, 04000, 's', 'S');
  out[4] = (m & 040) ? 'r' : '-';
  out[5] = (m & 020) ? 'w' : '-';
  out[6] = exec(010, 02000, 's', 'S');
  out[7] = (m & 04) ? 'r' : '-';
  out[8] = (m & 02) ? 'w' : '-';
  out[9] = exec(01, 01000, 't', 'T');
  out[10] = '\0';
}

void file_list_size_date(LStr* line, const FindData* fd) {
  // " <DIR>   " is nine characters, the width the right-aligned size takes, so later fields stay
  // in their columns.
  if ((fd->mode & OS_TYPE_MASK) == OS_TYPE_DIR) {
    append(line, " <DIR>   ");
  } else {
    char size[24];
    // 24 bytes hold any long long in decimal with sign and NUL.
    std::snprintf(size, sizeof size, "%lld", static_cast<long long>(fd->size));
    append_right(line, size, 9);
  }
  LStrBuf<LSTR_CAP_LINE> date;
  LStrBuf<LSTR_CAP_TIME> time;
  const FileTime& t = fd->written;
  lstr_format_date_time(date, time, t.year, t.month, t.day, t.hour, t.minute, "-", 1);
  append_right(line, date.view(), 10);
  append_right(line, time.view(), 8);
  char mode[11];
  file_mode_string(mode, fd);
  // Ten mode characters at width 11 leave one blank before them.
  append_right(line, mode, 11);
}

void file_list_line(LStr* line, const char* directory, const FindData* fd) {
  line->len = 0;
  append(line, "  ");
  file_list_size_date(line, fd);
  // At the usual widths the line is 2 + 9 + 10 + 8 + 11 = 40 characters, so two blanks bring it to
  // column 42; a longer line gets no padding.
  if (line->len < 42) append(line, std::string(static_cast<size_t>(42 - line->len), ' '));
  if (directory) append(line, directory);
  append(line, fd->name);
}
