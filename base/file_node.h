// What a name on disk is, as a writer of whole files needs to know it.
//
// A file that is replaced whole (a saved buffer, the state file, a compiled
// module) is written to a new file beside it and renamed over it. That is
// right only for a regular file: a FIFO or a character device named as the
// target is written into, since a rename would replace the node itself, and
// any other kind (a directory, a socket, a block device) is no place for a
// file's text.
//
// A stamp tells whether a file is still the one seen before: another device,
// inode, size or modification time means that something changed it. The
// status change time is kept beside it, not compared: any program may put
// the modification time back after writing, but none can put that one back,
// though permissions and links move it too (the link count tells the last).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

enum class FileTarget : uint8_t {
  Missing,  // nothing there, a dangling link, or stat failed (errno says why)
  Regular,  // replaced through a new file and a rename
  Stream,   // a FIFO or character device: written into, never replaced
  Other,    // refused
};

// The kind of the node a path names, following symbolic links; st (optional)
// receives what stat gave.
FileTarget file_target_kind(const char* path, struct stat* st = nullptr);

struct FileStamp {
  bool known = false;   // taken at all
  bool exists = false;  // a file was there when it was taken
  uint64_t dev = 0;
  uint64_t ino = 0;
  int64_t size = 0;
  int64_t mtime_ns = 0;
  int64_t ctime_ns = 0;  // status change time: not part of file_stamp_same
  uint64_t nlink = 0;    // link count: not part of file_stamp_same
  uint32_t mode = 0;     // type and permissions: not part of file_stamp_same
};

// The stamp of an open file, of a path (following links; exists false when
// nothing is there), or of what stat already gave.
FileStamp file_stamp_of_fd(int fd);
FileStamp file_stamp_of_path(const char* path);
FileStamp file_stamp_of_stat(const struct stat& st);
// True when both stamps were taken and name the same, unchanged file (or
// both found nothing).
bool file_stamp_same(const FileStamp& a, const FileStamp& b);
// file_stamp_same, and neither the change time nor the mode moved: nothing
// at all happened to the file. The last look before a file is written over.
bool file_stamp_untouched(const FileStamp& a, const FileStamp& b);

// Where a name led when its file was read or saved: its directory (device
// and inode, links followed) and, when the name itself is a symbolic link,
// what the link holds. Another program (another user) may swap a directory
// on the way for a link, or the file for one, after the file was read; a
// save to the name then refuses rather than write where it now leads.
struct PathStamp {
  bool known = false;
  uint64_t name_sum = 0;  // of the name the stamp was taken for
  uint64_t dir_dev = 0;
  uint64_t dir_ino = 0;
  uint64_t link_sum = 0;  // of the link's text; 0 when the name is no link
};
// The stamp of a name (an absolute one, as buffers' names are); not known
// when its directory cannot be examined.
PathStamp path_stamp_of(std::string_view name);
// True when the stamp was taken for this name.
bool path_stamp_for(const PathStamp& seen, std::string_view name);
// "" when the name leads where it did when seen was taken; otherwise what
// changed, in words that name the link responsible, its owner and target.
std::string path_stamp_moved(const PathStamp& seen, std::string_view name);
