// The shipped editor's spill file: never in the current directory, 0600,
// even when another user took the names it tries first.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/probe.h"
#include "tests/support/probe_macros.h"
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::slurp;
using probe::start;

mode_t spill_mode(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Another user took every "$zvx.<n>" name in the temporary directory that
// the editor tries first (from its process id on), with links. The spill
// file is still made there, under a name nobody could take, 0600, and
// never in the current directory; the links and what they point at are
// left alone.
TEST(ProbeTrust, TheSpillFileNeverFallsBackToTheCurrentDirectory) {
  auto p = start({.source = R"(
global probe-n = "0"

command probe-spill()
  push_const "24"
  cache_size 1
  pop
fill:
  incr $probe-n
  push_const "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
  insert_line
  push_var $probe-n
  push_const "400"
  num_lt
  jump_if_true @fill
  push_const "spilled"
  push_const "1"
  call_link 2, note
  return
end

)" + probe::quit_on("F11", probe::Quit::SaveFirst, "", "command") +
                            R"(
bind "default-keys" F12 probe-spill

)" + probe::ready_probe(),
                  .files = {{"big.txt", "first\n"}, {"tmp/victim", "another user's file\n"}},
                  .args = {"big.txt"},
                  .env = {"TMP={dir}/tmp"}});
  ASSERT_TRUE(p);
  ASSERT_EQ(p->wait_note("ready"), "1") << p->notes();
  const std::string tmp = p->path("tmp"), victim = tmp + "/victim";
  for (int i = 0; i < 500; ++i)
    ASSERT_EQ(::symlink(victim.c_str(), (tmp + "/$zvx." + std::to_string(p->pid() + i)).c_str()), 0);

  ASSERT_TRUE(p->keys(p->frame(), {"F12"}));
  ASSERT_EQ(p->wait_note("spilled", 30s), "1") << p->notes();

  std::string spill;
  const std::string fds = "/proc/" + std::to_string(p->pid()) + "/fd";
  if (DIR* dir = ::opendir(fds.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      char target[4096];
      const ssize_t n = ::readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
      if (n > 0 && std::string(target, static_cast<size_t>(n)).find("/$zvx.") != std::string::npos)
        spill.assign(target, static_cast<size_t>(n));
    }
    ::closedir(dir);
  }
  EXPECT_EQ(spill.rfind(tmp + "/$zvx.", 0), 0u) << "the spill file: " << spill;
  EXPECT_EQ(spill_mode(spill), 0600u) << spill;
  bool in_current = false;
  if (DIR* dir = ::opendir(p->dir().c_str())) {
    while (dirent* e = ::readdir(dir)) in_current |= std::string(e->d_name).rfind("$zvx.", 0) == 0;
    ::closedir(dir);
  }
  EXPECT_FALSE(in_current) << "a spill file in the current directory";
  EXPECT_EQ(slurp(victim), "another user's file\n");
  for (int i = 0; i < 500; i += 99) {
    struct stat st {};
    EXPECT_TRUE(::lstat((tmp + "/$zvx." + std::to_string(p->pid() + i)).c_str(), &st) == 0 && S_ISLNK(st.st_mode));
  }

  ASSERT_TRUE(p->keys(p->frame(), {"F11"}));
  const ProbeResult r = p->finish(30s);
  EXPECT_TRUE(r.ended) << r.describe();
}

}  // namespace
