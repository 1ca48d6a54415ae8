// What a shell command prints, for tests that read another tool's answer.
#pragma once

#include <cstdio>
#include <string>

// The command's standard output; "" when it cannot be started.
inline std::string output_of(const std::string& cmd) {
  std::string out;
  if (FILE* f = ::popen(cmd.c_str(), "r")) {
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    ::pclose(f);
  }
  return out;
}
