// What the loop benchmarks share: their count and the nine loop shapes of
// bench/loop_forms.e, the one copy every loop benchmark and test reads.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace bench {

// The count of the loops; ZVX_LOOP_COUNT may set another, for a whole
// process that runs one loop of, say, 10^7 (bench/compare.sh).
inline int loop_count() {
  static const int n = [] {
    const char* e = std::getenv("ZVX_LOOP_COUNT");
    const int v = e ? std::atoi(e) : 0;
    return v > 0 ? v : 1000000;
  }();
  return n;
}

inline std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Every quoted "1000000" of the source becomes the count, and every quoted
// "500000" (the branch's middle) half of it.
inline void put_loop_count(std::string& source) {
  const auto put = [&source](const std::string& from, const std::string& to) {
    const std::string q = "\"" + from + "\"";
    for (size_t at = 0; (at = source.find(q, at)) != std::string::npos; at += to.size() + 2)
      source.replace(at + 1, from.size(), to);
  };
  put("1000000", std::to_string(loop_count()));
  put("500000", std::to_string(loop_count() / 2));
}

// bench/loop_forms.e as written (empty when it cannot be read).
inline std::string loop_forms_source() { return slurp(std::string(ZVX_SOURCE_DIR) + "/bench/loop_forms.e"); }

}  // namespace bench
