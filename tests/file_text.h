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
// when it cannot be opened. Sized from the file and read in large blocks:
// tests read files of many megabytes, and often in a loop that waits for
// them to change.
template <class Bytes>
bool read_whole_file(const std::string& path, Bytes& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(out.size() + static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.insert(out.end(), buf, buf + n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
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
