// The whole of a file as bytes, for tests that check what was written.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

// Appends the file's bytes to out (a std::string or a byte vector); false
// when it cannot be opened. Read straight into out, sized from the file:
// tests read files of many megabytes, and often in a loop that waits for
// them to change. What a file that grows meanwhile adds comes after.
template <class Bytes>
bool read_whole_file(const std::string& path, Bytes& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t have = out.size();
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.resize(have + static_cast<size_t>(st.st_size));
  char more[65536];
  for (;;) {
    const bool room = have < out.size();
    const ssize_t n = room ? ::read(fd, reinterpret_cast<char*>(out.data()) + have, out.size() - have)
                           : ::read(fd, more, sizeof more);
    if (n > 0) {
      if (room) {
        have += static_cast<size_t>(n);
      } else {
        out.insert(out.end(), more, more + n);
        have = out.size();
      }
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  out.resize(have);
  ::close(fd);
  return true;
}

// Empty when the file cannot be read.
inline std::string slurp(const std::string& path) {
  std::string out;
  read_whole_file(path, out);
  return out;
}

inline std::vector<uint8_t> slurp_bytes(const std::string& path) {
  std::vector<uint8_t> out;
  read_whole_file(path, out);
  return out;
}
