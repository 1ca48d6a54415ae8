// The backups the shipped editor makes are private: ~/.zorvex and its tree
// 0700, the file's own mode kept, and the super-user's backups never go
// where another user points them.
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
#include "tests/support/probe_start.h"
#include "tests/support/xvfb.h"

namespace {

using namespace std::chrono_literals;
using probe::ProbeResult;
using probe::slurp;
using probe::start;

mode_t backup_mode(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Changes a.txt and saves it: its backup is made.
constexpr const char* kSaveProbe = R"(
private probe()
  push_const "changed"
  insert_line
  save 0
  push_const "save"
  push_var $rc
  call_link 2, note
  exit 0
  return
end
)";

// The directories from `top` down to the one holding `file`, each with its
// mode; empty when file is not below top.
std::vector<std::pair<std::string, mode_t>> dirs_down_to(const std::string& top, const std::string& file) {
  std::vector<std::pair<std::string, mode_t>> out;
  if (file.compare(0, top.size() + 1, top + "/") != 0) return out;
  for (size_t at = top.size(); at != std::string::npos; at = file.find('/', at + 1)) {
    const std::string d = file.substr(0, at);
    out.emplace_back(d, backup_mode(d));
  }
  return out;
}

// ~/.zorvex and every directory of the backup tree below it are the user's
// alone (0700), made by the first save; the backup keeps the file's mode.
TEST(ProbeTrust, TheBackupTreeIsPrivate) {
  auto p = start({.source = kSaveProbe,
                  .files = {{"a.txt", "old text\n"}},
                  .prepare = [](const std::string& dir) { ::chmod((dir + "/a.txt").c_str(), 0640); },
                  .args = {"a.txt"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("save"), "0") << r.describe();
  const std::string top = p->path(".zorvex"), backup = top + "/backup" + p->path("a.txt");
  EXPECT_EQ(slurp(backup), "old text\n");
  EXPECT_EQ(backup_mode(backup), 0640u);
  const auto dirs = dirs_down_to(top, backup);
  ASSERT_FALSE(dirs.empty());
  for (const auto& [d, mode] : dirs) EXPECT_EQ(mode, 0700u) << d;
}

// The super-user whose HOME belongs to somebody else: that user planted a
// link in the backup tree of their home, pointing at a directory only root
// can read, where a file of root's has the name the backup would get.
// Root's backup goes where root's configuration is, the planted link is
// never followed, and root's file stays as it was.
TEST(ProbeTrust, RootsBackupsNeverGoWhereAnotherUserPoints) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, as CI runs";
  auto p = start({.source = kSaveProbe,
                  .files = {{"a.txt", "old text\n"}},
                  .prepare =
                      [](const std::string& dir) {
                        const std::string home = dir + "/home", backup = home + "/.zorvex/backup";
                        ASSERT_EQ(std::system(("mkdir -p '" + backup + "'").c_str()), 0);
                        // The backup of <dir>/a.txt would be <backup><dir>/a.txt:
                        // the first name of <dir> is made a link to the vault.
                        const size_t second = dir.find('/', 1);
                        ASSERT_NE(second, std::string::npos);
                        const std::string first = dir.substr(1, second - 1), rest = dir.substr(second + 1);
                        const std::string vault = dir + "/vault";
                        ASSERT_EQ(::mkdir(vault.c_str(), 0700), 0);
                        ASSERT_EQ(std::system(("mkdir -p '" + vault + "/" + rest + "'").c_str()), 0);
                        const std::string secret = vault + "/" + rest + "/a.txt";
                        std::ofstream(secret) << "root's secret\n";
                        ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
                        ASSERT_EQ(::symlink(vault.c_str(), (backup + "/" + first).c_str()), 0);
                        for (const std::string& theirs : {home, home + "/.zorvex", backup, backup + "/" + first})
                          ASSERT_EQ(::lchown(theirs.c_str(), 65534, 65534), 0) << theirs;
                      },
                  .args = {"a.txt"},
                  .env = {"HOME={dir}/home", "ZORVEXCONFIG={dir}/rootconfig"}});
  ASSERT_TRUE(p);
  const ProbeResult r = p->finish();
  ASSERT_TRUE(r.ended) << r.describe();
  EXPECT_EQ(r.note("save"), "0") << r.describe();
  const std::string dir = p->dir(), rest = dir.substr(dir.find('/', 1) + 1);
  const std::string secret = dir + "/vault/" + rest + "/a.txt";
  EXPECT_EQ(slurp(secret), "root's secret\n") << "the backup followed the planted link";
  EXPECT_EQ(backup_mode(secret), 0600u);
  const std::string backup = dir + "/rootconfig/backup" + p->path("a.txt");
  EXPECT_EQ(slurp(backup), "old text\n");
  for (const auto& [d, mode] : dirs_down_to(dir + "/rootconfig", backup)) EXPECT_EQ(mode, 0700u) << d;
}

}  // namespace
