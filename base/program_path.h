// The one search for a program to run. A bare name is looked up along a
// ':'-separated list of directories as a shell would, except that only
// absolute entries count: an empty or relative entry (".", "bin", a
// trailing ':') would mean the current directory, where anybody may have
// put a program of that name. A name holding a '/' is taken as it is.
//
// Header-only, on plain POSIX, so that a tool which links nothing else
// (zvxwait) searches exactly as the editor does.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

// The program `name` runs: the name itself when it holds a '/', else the
// first "entry/name" along `list` (absolute entries only) that is an
// executable file; empty when there is none (also for a missing list and
// an empty name).
inline std::string program_along(std::string_view name, const char* list) {
  if (name.empty()) return {};
  if (name.find('/') != std::string_view::npos) return std::string(name);
  if (!list) return {};
  const std::string_view dirs(list);
  for (size_t pos = 0; pos <= dirs.size();) {
    size_t end = dirs.find(':', pos);
    if (end == std::string_view::npos) end = dirs.size();
    const std::string_view dir = dirs.substr(pos, end - pos);
    pos = end + 1;
    if (dir.empty() || dir.front() != '/') continue;  // the current directory, by another name
    std::string candidate(dir);
    if (candidate.back() != '/') candidate += '/';
    candidate += name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return {};
}
