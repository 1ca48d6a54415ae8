// The editor as an unprivileged user can start it. Tests that run the editor
// as user nobody need every directory above the program to be searchable by
// others; a checkout in root's home (0700 on Debian) is not. Then the
// program and the files it finds beside it are copied into a directory of
// the test's own (which the test makes reachable).
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace zvxtest {

// True when every directory on the way to `path` lets others through.
inline bool others_can_reach(const std::filesystem::path& path) {
  std::filesystem::path at;
  for (const auto& part : path.parent_path()) {
    at /= part;
    struct stat st {};
    if (::stat(at.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH)) return false;
  }
  return true;
}

// `program` itself when others can reach it, else a copy under `dir` with
// the state, lexer, help and dictionary files beside it; "" when the copy
// fails.
inline std::string program_for_others(const std::string& program, const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  if (others_can_reach(program)) return program;
  const fs::path from = fs::path(program).parent_path(), to = dir / "program";
  std::error_code ec;
  fs::create_directories(to, ec);
  fs::permissions(to,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                      fs::perms::others_exec,
                  ec);
  for (const auto& e : fs::directory_iterator(from, ec))
    if (e.is_regular_file())
      fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing, ec);
  const fs::path copy = to / fs::path(program).filename();
  return fs::exists(copy) ? copy.string() : std::string();
}

}  // namespace zvxtest
