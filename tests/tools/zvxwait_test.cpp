// zvxwait runs its program with the arguments as given and passes the exit
// status on; with no terminal on standard input it does not wait.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/temp_dir.h"

namespace {

struct Result {
  int code;
  std::string out;
};

// `before` goes in front of the command (a change of directory, PATH).
Result zvxwait(const std::string& args, const std::string& before = "") {
  const std::string cmd = before + std::string(ZVX_BINARY_DIR) + "/tools/zvxwait/zvxwait " + args + " </dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(Zvxwait, RunsTheProgramAndPassesItsStatusOn) {
  struct Case {
    const char* args;
    int code;
    const char* out;
  };
  const Case cases[] = {
      {"/bin/echo 'a b' c", 0, "a b c\n"},
      {"/bin/sh -c 'exit 3'", 3, ""},
      {"/bin/sh -c 'kill -TERM $$'", 128 + 15, ""},
      {"zvx-no-such-program", 127, ""},
      {"", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const Result r = zvxwait(c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.out, c.out);
  }
}

// A bare name is found along PATH's absolute entries only: a program of
// that name in the current directory never runs, whether PATH names it as
// ".", by a relative name, or with an empty entry.
TEST(Zvxwait, ABareNameNeverRunsAProgramOfTheCurrentDirectory) {
  zvxtest::TempDir dir("zvx-zvxwait");
  const std::string planted = dir.path() + "/sh", mark = dir.path() + "/planted-ran";
  std::ofstream(planted) << "#!/bin/sh\ntouch '" << mark << "'\n";
  ASSERT_EQ(::chmod(planted.c_str(), 0755), 0);
  for (const char* path : {".:/usr/bin:/bin", "/usr/bin:/bin:", "::/usr/bin:/bin", "sub/..:/usr/bin:/bin"}) {
    SCOPED_TRACE(path);
    const Result r = zvxwait("sh -c 'echo ran'", "cd '" + dir.path() + "' && PATH='" + std::string(path) + "' ");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "ran\n") << "the shell along PATH ran";
    struct stat st {};
    EXPECT_NE(::stat(mark.c_str(), &st), 0) << "./sh ran";
  }
}

}  // namespace
