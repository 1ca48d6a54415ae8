// What every probe test starts with: a probe whose module zozu refuses, or
// whose editor cannot start, fails the test with the reason.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/support/probe.h"

namespace probe {

inline std::unique_ptr<Probe> start(const ProbeSpec& spec) {
  std::string why;
  std::unique_ptr<Probe> p = Probe::start(spec, &why);
  EXPECT_TRUE(p) << why;
  return p;
}

// A file's bytes ("" when it cannot be read).
inline std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace probe
