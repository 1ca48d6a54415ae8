// The failure report of the check mode and of ZVX_ASSERT (see check.h).
#include "base/check.h"

#include <cstdio>
#include <cstdlib>

void check_fail(const char* what, std::string_view fault, const char* file, int line) {
  std::fprintf(stderr, "zorvex: %s broken: %.*s (%s:%d)\n", what, static_cast<int>(fault.size()), fault.data(), file,
               line);
  std::fflush(stderr);
  std::abort();
}

void assert_fail(const char* cond, const char* what, const char* file, int line) {
  std::fprintf(stderr, "zorvex: assertion `%s` failed: %s (%s:%d)\n", cond, what, file, line);
  std::fflush(stderr);
  std::abort();
}
