// What targets that read files by name share: one private directory for the
// run, and a splitter for inputs made of fields.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// A fresh directory under TMPDIR, named after `name`, removed when the run
// ends. The run ends with exit(), so its name is kept where no destructor
// reaches before the handler runs. One per program; aborts when it cannot
// be made.
inline std::string fuzz_private_dir(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + ".XXXXXX";
  const char* d = mkdtemp(tmpl.data());
  if (!d) std::abort();
  static char path[4096];
  std::snprintf(path, sizeof path, "%s", d);
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  });
  return std::string(d);
}

// `s` cut at `sep` into at most `most` fields; the last holds the rest.
inline std::vector<std::string_view> fuzz_split(std::string_view s, char sep, size_t most) {
  std::vector<std::string_view> out;
  while (out.size() + 1 < most) {
    const size_t at = s.find(sep);
    if (at == std::string_view::npos) break;
    out.push_back(s.substr(0, at));
    s.remove_prefix(at + 1);
  }
  out.push_back(s);
  return out;
}
