// Recovery copies: what the editor writes of the buffers the user changed
// when it has to end without asking (SIGTERM, SIGHUP), or what is found of
// a save that died half-way. A recovery copy is never the file itself: it
// lies beside it, named so that a person knows what it is:
//
//   <file>.recovered, or <file>.recovered-2, -3, ... when that name is taken
//
// A copy is readable by no more people than its file (the file's
// permission bits; 0600 for a buffer without a file). A buffer without a
// file name is written as "untitled.recovered" (with the same numbering)
// in the working directory. When the file's directory takes
// no new file, the copy goes to $HOME under the file's own name instead.
//
// What saves and the text store leave while they work, and what a process
// that ended without finishing (killed, crashed, the machine down) leaves
// behind:
//
//   $s<n>             a file being written; partial until renamed
//   <file>.$s<n>      a complete copy of <file> taken before an in-place save
//                     ($s<n>.old when that name would be too long)
//   <file>.$n<n>      the complete new text of <file>, about to replace it
//   $zvx.<n>          a spill file
//
// A live process holds a lock on each while it has it open, so that the
// sweep (recovery_sweep) tells a dead process's leftovers from a live one's.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/buffer_rec.h"

struct TextState;

// The first free recovery name for a file ("" for a buffer without one);
// "" when every numbered name is taken.
std::string recovery_copy_path(std::string_view file);

// One buffer's text written to its recovery copy; the buffer keeps its name
// and its modified state. The path written, or "" when no copy could be
// written anywhere.
std::string recovery_write_buffer(TextState& ts, BufferRec* buf);

// Locks a new leftover-named file as this process's while fd (or a copy of
// it) is open.
void leftover_lock(int fd);
// The name of temp (a "$s<n>" file) once it holds a complete copy of file's
// old text, and once it holds file's complete new text (temp itself when
// the name would be too long).
std::string leftover_old_name(const std::string& file, const std::string& temp);
std::string leftover_new_name(const std::string& file, const std::string& temp);

// What a sweep did: complete texts kept as recovery copies (from, to) and
// partial files removed.
struct LeftoverSweep {
  std::vector<std::pair<std::string, std::string>> recovered;
  std::vector<std::string> removed;
};
// Looks through dir (and, when deep, the directories below it) for leftovers
// of this user's processes that no longer hold them: partial files and
// spill files are removed, complete texts renamed to recovery copies. The
// directory must pass the trust check of the configuration directory (a
// sticky one is let through: only this user's files are touched); no link
// is followed and no directory of another user entered. What is named is
// under dir's real path. "", or why dir was not looked through.
std::string recovery_sweep_dir(TextState& ts, const std::string& dir, bool deep, LeftoverSweep& out);
// The places saves and the store leave files: the working directory, the
// directories of the named files, the global backup directory and
// everything below it, the spill directory and the temporary directory;
// each that fails the check above is passed over.
LeftoverSweep recovery_sweep(TextState& ts, const std::vector<std::string>& files);

// Every modified buffer the user edits (not hidden ones) written to its
// recovery copy: the paths written, and in `failed` the names of buffers
// that could not be written. For an editor about to end: from here on
// no save asks anything (ts.writing_recovery), whatever its file's state.
std::vector<std::string> recovery_write_modified(TextState& ts, std::vector<std::string>* failed = nullptr);

// A copy of a file's text lying beside it: a recovery copy, or what an
// interrupted save left that no running editor holds.
struct RecoveryCopy {
  std::string path;
  std::string kind;  // what it is, in a few words for the user
  time_t written = 0;
  int64_t size = 0;
};
// The copies of file's text beside it, oldest first.
std::vector<RecoveryCopy> recovery_copies_of(TextState& ts, const std::string& file);
// Every recovery copy in dir (and below it, when deep): each with the file
// it belongs to.
std::vector<std::pair<RecoveryCopy, std::string>> recovery_copies_in(const std::string& dir, bool deep);
// What the user is told of file's copies: which, when written, and how to
// compare or take one; "" when there are none.
std::string recovery_copies_notice(const std::string& file, const std::vector<RecoveryCopy>& copies);
// A file just opened: the user hears of its copies (a box of its own and a
// line on standard error). Nothing is removed.
void recovery_tell_copies(TextState& ts, const std::string& file);

// What each leftover this process kept as a recovery copy was, by the
// copy's path: its new name alone would hide that an old text is older than
// its file. The file itself must still be the one kept (same device, inode
// and time): a copy deleted and its name or inode used again is another.
struct KeptLeftover {
  dev_t dev;
  ino_t ino;
  time_t written;
  const char* kind;
};
