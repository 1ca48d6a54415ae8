// What every probe test starts with: a probe whose module zozu refuses, or
// whose editor cannot start, fails the test with the reason.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/file_text.h"
#include "tests/support/probe.h"

namespace probe {

inline std::unique_ptr<Probe> start(const ProbeSpec& spec) {
  std::string why;
  std::unique_ptr<Probe> p = Probe::start(spec, &why);
  EXPECT_TRUE(p) << why;
  return p;
}

using ::slurp;  // a file's bytes ("" when it cannot be read): tests/file_text.h

}  // namespace probe
